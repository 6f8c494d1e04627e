/*
 * Describes how each estimate table key is shown. keyTables gives the project table and sort
 * order. selectList picks the columns for the edition family, the VAT mode and the quota standard,
 * and layOut sets widths, decimals, alignment, read-only and hidden columns. Every column list
 * ends in id, preceded by a column other code reads by position (自动, OPTION/option or 定额编号1).
 * loadbg builds the view from AppState, first deleting zero-quantity detail rows of the machine
 * tables, and records the table name. isCellEditable is the per-cell rule the grid model asks.
 */
#include "estimate/tableviews.h"

#include "common/appstate.h"
#include "common/rowkinds.h"
#include "platform/grid/columnlayout.h"
#include "platform/db/database.h"

namespace Quadrel {

namespace {

// order is a comma-separated ORDER BY column list; tableView splits it.
struct KeyTable
{
    const char *key;
    const char *table;
    const char *order;
};

// The tables carry the names the project schema gives them.
const KeyTable keyTables[] = {
    {"but11", "b1", "SORT"},
    {"but21", "b2", "SORT"},
    {"but31", "b3j", "SUBSORT,SORT,id"},
    {"but32", "b3y", "SUBSORT,SORT,id"},
    {"but33", "b3b", "SUBSORT,SORT,id"},
    {"but41", "b4", "SORT"},
    {"but42", "B4j", "sort1,type,subSORT,SORT,id"},
    {"but43", "B4j_JL", "type,subSORT,SORT,id"},
    {"but44", "B4j_XY", "type,subSORT,SORT,id"},
    {"but45", "B4j_BX", "type,subSORT,SORT,id"},
    {"but46", "B4y_ZC", "type,subSORT,SORT,id"},
    {"but47", "B4y", "type,subSORT,SORT,id"},
    {"but48", "B4y_BX", "type,subSORT,SORT,id"},
    {"but51", "B5j", "SORT"},
    {"but52", "B5y", "SUBSORT,SORT"},
};

// Exact, case-sensitive lookup. It returns null for unknown keys, including the report key but61.
const KeyTable *findKey(const QString &key)
{
    for (const KeyTable &entry : keyTables) {
        if (key == QLatin1String(entry.key))
            return &entry;
    }
    return nullptr;
}

bool isImportedKey(const QString &key)
{
    return key == QLatin1String("but46") || key == QLatin1String("but47") || key == QLatin1String("but48");
}

bool isShiftKey(const QString &key)
{
    return key == QLatin1String("but32") || key == QLatin1String("but33");
}

// Every key in keyTables has a branch here; any other key gives null. tableView calls this only
// after findKey succeeds. Imported keys are tested before isMaterialKey because they also start
// with but4.
const char *selectList(const QString &key, const ViewContext &context)
{
    const bool vat = context.vat();
    const bool one = context.familyOne();
    if (key == QLatin1String("but11")) {
        // Family one keeps the stored column names. The other families rename 建筑工程 and 安装工程 and
        // move 安装工程 after the equipment columns. VAT adds 税率, 增值税 and 含税价 after the RMB total.
        if (one)
            return vat ? "序号,表编号,工程或费用名称,建筑工程,需要安装的设备,安装工程,不需安装的设备,其他费用,预备费,"
                         "总价值_人民币 as 总价值_除税价,税率,总价值_增值税,总价值_含税价,总价值_外币,auto as 自动,id"
                       : "序号,表编号,工程或费用名称,建筑工程,需要安装的设备,安装工程,不需安装的设备,其他费用,预备费,"
                         "总价值_人民币,总价值_外币,auto as 自动,id";
        return vat ? "序号,表编号,工程或费用名称,建筑工程 as 小型建筑工程费,需要安装的设备,不需安装的设备,"
                     "安装工程 as 建筑安装工程费,其他费用,预备费,总价值_人民币 as 总价值_除税价,税率,总价值_增值税,"
                     "总价值_含税价,总价值_外币,auto as 自动,id"
                   : "序号,表编号,工程或费用名称,建筑工程 as 小型建筑工程费,需要安装的设备,不需安装的设备,"
                     "安装工程 as 建筑安装工程费,其他费用,预备费,总价值_人民币,总价值_外币,auto as 自动,id";
    }
    if (key == QLatin1String("but21"))
        return one ? "序号,费用名称,依据和算法,技工费,普工费,合计,备注,OPTION,id"
                   : "序号,费用名称,依据和算法,合计,备注,OPTION,id";
    if (key == QLatin1String("but31"))
        return "序号,定额编号,项目名称,单位,数量,单位技工,单位普工,结算技工,结算普工,rate as 系数1,rate1 as 系数2,备注,"
               "定额编号1,id";
    if (key == QLatin1String("but32"))
        return context.quotaStandardCode == QLatin1String("#3")
                   ? "序号,定额编号,项目名称,机械名称,单位,数量,单位数量,单位单价,结算数量,结算合价,吨位,运距,备注,auto as 自动,id"
                   : "序号,定额编号,项目名称,机械名称,单位,数量,单位数量,单位单价,结算数量,结算合价,备注,auto as 自动,id";
    if (key == QLatin1String("but33"))
        return "序号,定额编号,项目名称,机械名称 as 仪表名称,单位,数量,单位数量,单位单价,结算数量,结算合价,备注,auto as 自动,id";
    if (isImportedKey(key)) {
        if (one)
            return vat ? "序号,材料编号,名称,规格程式,单位,数量,单价 as 除税价,税率,增值税,含税价,合计 as 除税价合计,"
                         "合计_增值税 as 增值税合计,合计_含税价 as 含税价合计,TYPE as 类别,备注,auto as 自动,id"
                       : "序号,材料编号,名称,规格程式,单位,数量,单价,合计,TYPE as 类别,备注,auto as 自动,id";
        return vat ? "序号,材料编号,名称,外文名称,单位,数量,单价 as 除税价,税率,增值税,含税价,合计 as 除税价合计,"
                     "合计_增值税 as 增值税合计,合计_含税价 as 含税价合计,TYPE as 类别,备注,auto as 自动,id"
                   : "序号,材料编号,名称,外文名称,单位,数量,单价,合计,TYPE as 类别,备注,auto as 自动,id";
    }
    if (isMaterialKey(key))
        return vat ? "序号,材料编号,名称,规格程式,单位,数量,单价 as 除税价,税率,增值税,含税价,合计 as 除税价合计,"
                     "合计_增值税 as 增值税合计,合计_含税价 as 含税价合计,TYPE as 类别,SOURCE as 材料来源,备注,auto as 自动,id"
                   : "序号,材料编号,名称,规格程式,单位,数量,单价,合计,TYPE as 类别,SOURCE as 材料来源,备注,auto as 自动,id";
    if (key == QLatin1String("but51")) {
        if (one)
            return vat ? "序号,费用名称,单位,数量,单价,合计 as 合计_除税价,税率,合计_增值税,合计_含税价,备注,NEEDED as 自动,"
                         "option,id"
                       : "序号,费用名称,单位,数量,单价,合计,备注,NEEDED as 自动,option,id";
        return vat ? "序号,费用名称,备注 as 计算依据及方法,合计 as 合计_除税价,税率,合计_增值税,合计_含税价,note as 备注,"
                     "NEEDED as 自动,option,id"
                   : "序号,费用名称,备注 as 计算依据及方法,合计 as 金额,note as 备注,NEEDED as 自动,option,id";
    }
    if (key == QLatin1String("but52"))
        return vat ? "序号,费用名称,单位,数量,单价_外币 as 单价_除税价,税率,单价_增值税,单价_含税价,单价_折合人民币,"
                     "合计_外币 as 合计_除税价,合计_增值税,合计_含税价,合计_折合人民币,备注,NEEDED as 自动,id"
                   : "序号,费用名称,单位,数量,单价_外币,单价_折合人民币,合计_外币,合计_折合人民币,备注,NEEDED as 自动,id";
    return nullptr;
}

const Qt::Alignment centre = Qt::AlignCenter;
const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

void layOut(TableView &view)
{
    QVector<GridColumn> &columns = view.query.columns;
    const int last = int(columns.size()) - 1;
    const bool vat = view.context.vat();
    const bool one = view.context.familyOne();
    ColumnLayout layout(columns);
    // Every layout hides the last column, id.
    layout.width(0, 600).hide(last);

    const QString &key = view.key;
    if (key == QLatin1String("but11")) {
        view.headerHeight = 400;
        // width(first, last, w) sizes a whole range; here columns 3–10 are given 2 decimals, and
        // 11–13 as well under VAT.
        layout.width(1, 800).width(2, 4000).autoSize(2).width(3, 8, 1000).width(9, 10, 1200).decimals(3, 10, 2);
        if (vat)
            layout.decimals(11, 13, 2);
    } else if (key == QLatin1String("but21")) {
        layout.width(1, 3500).autoSize(1).width(2, 5000);
        if (one)
            layout.width(3, 4, 1100).width(5, 1200).decimals(3, 5, 2);
        else
            layout.width(3, 1500).decimals(3, 3, 2).width(4, 4000);
        // The amounts are computed from the formulas and the outline.
        layout.readOnly(3).readOnly(4).readOnly(5);
        view.outline = true;
        // Hides OPTION, which loadtree still reads as the outline level.
        layout.hide(last - 1);
    } else if (key == QLatin1String("but31")) {
        layout.width(1, 1000).width(2, 5000).autoSize(2).align(3, centre).decimals(4, 4, 3).decimals(7, 8, 2);
        // 结算技工 and 结算普工 are read-only, and 定额编号1 is hidden.
        layout.readOnly(7).readOnly(8).hide(last - 1);
    } else if (isShiftKey(key)) {
        layout.width(1, 1000).width(2, 4000).width(3, 2300).autoSize(2).autoSize(3).align(4, centre);
        layout.decimals(8, 9, 2);
        view.libraryList = LibraryList::Machines;
    } else if (isMaterialKey(key)) {
        layout.width(2, 3000).width(3, 1000).width(4, 800).autoSize(2).autoSize(3).align(4, centre);
        layout.decimals(5, 5, 3);
        if (vat) {
            // Under VAT the price and total columns 5–12 are sized together; 类别 (13) and 材料来源 or
            // 备注 (14) are right-aligned.
            layout.width(5, 12, 1000).width(13, 1300).width(14, 1000).align(13, right).align(14, right);
            layout.decimals(6, 12, 2);
        } else {
            layout.width(8, 9, 1000).align(8, centre).align(9, centre).decimals(6, 7, 2);
        }
        view.libraryList = LibraryList::Materials;
    } else if (key == QLatin1String("but51")) {
        if (one) {
            layout.width(1, vat ? 3500 : 4500).width(6, vat ? 3000 : 4000).width(7, 500).autoSize(6);
            layout.decimals(5, 5, 2);
        } else if (vat) {
            layout.width(1, 3500).width(2, 3000).width(3, 6, 1200).decimals(3, 6, 2).decimals(7, 7, -1).autoSize(2);
        } else {
            layout.width(1, 4500).width(2, 4000).width(3, 1200).decimals(3, 3, 2).width(4, 3500);
            layout.decimals(4, 4, -1).autoSize(2);
        }
        view.outline = true;
        // Hides option, the outline level of 表五甲.
        layout.hide(last - 1);
    } else if (key == QLatin1String("but52")) {
        view.headerHeight = 400;
        layout.width(1, 3000).autoSize(1);
        if (vat)
            layout.width(3, 12, 1200).decimals(3, 12, 2);
        else
            layout.width(6, 7, 1200).decimals(6, 7, 2).width(8, 2000);
    }
}

} // namespace

// Exact comparison with "营改增"; any other mode, including empty, is the plain layout.
bool ViewContext::vat() const
{
    return vatMode == QStringLiteral("营改增");
}

// Copies the state's values, so a view built from it keeps the item code it was built with.
ViewContext ViewContext::of(const AppState &state)
{
    ViewContext context;
    context.editionFamily = state.editionFamily;
    context.vatMode = state.vatMode;
    context.quotaStandardCode = state.quotaStandardCode;
    context.itemCode = state.currentItemCode;
    return context;
}

const QStringList &tableKeys()
{
    // Built once, in keyTables order.
    static const QStringList keys = [] {
        QStringList list;
        for (const KeyTable &entry : keyTables)
            list.append(QString::fromUtf8(entry.key));
        return list;
    }();
    return keys;
}

QString tableForKey(const QString &key)
{
    const KeyTable *entry = findKey(key);
    return entry ? QString::fromUtf8(entry->table) : QString();
}

bool isMaterialKey(const QString &key)
{
    // Needs both the but4 prefix and a known key, so only but41 … but48 pass. The imported tables
    // but46 … but48 count as material tables too.
    return key.startsWith(QLatin1String("but4")) && findKey(key);
}

GridFilter itemFilter(const QString &itemCode)
{
    const QString field = QStringLiteral("项目编号");
    // An empty item code gets the Nothing operator instead of an equality test against an empty
    // string.
    if (itemCode.isEmpty())
        return {field, GridFilter::Op::Nothing, QVariant()};
    // Compared as it stands: "*", "%" or "_" in a code are part of the code,
    // so item "A*" never shows or edits the rows of A1.
    return {field, GridFilter::Op::Equals, itemCode};
}

TableView tableView(const QString &key, const ViewContext &context)
{
    TableView view;
    const KeyTable *entry = findKey(key);
    // An unknown key returns a default view, which loadbg rejects through isValid.
    if (!entry)
        return view;
    view.key = key;
    view.table = QString::fromUtf8(entry->table);
    view.context = context;
    view.query.table = view.table;
    view.query.columns = parseSelectList(selectList(key, context));
    view.query.filters = {itemFilter(context.itemCode)};
    view.query.orderBy = QString::fromUtf8(entry->order).split(QLatin1Char(','));
    // The print tables list their categories as the form does.
    const qsizetype category = view.query.orderBy.indexOf(QStringLiteral("type"));
    if (category >= 0)
        view.query.orderBy.insert(category, printCategoryPlace());
    layOut(view);
    return view;
}

bool loadbg(AppState &state, const QString &key, TableView *view, QString *error)
{
    TableView shown = tableView(key, ViewContext::of(state));
    // Unknown keys leave the state untouched.
    if (!shown.isValid())
        return false;
    // Detail rows whose quantity fell to 0 disappear before the table is
    // shown; an item without a code has no rows to clean.
    if (isShiftKey(key) && !state.currentItemCode.isEmpty() && state.projectConnection.isOpen()) {
        state.projectConnection.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(shown.table)
                                         + QStringLiteral(" WHERE \"数量\" = 0 AND \"项目编号\" = ? AND \"subsort\" = 1"),
                                     {state.currentItemCode}, error);
    }
    // Records the project table name, for example "B4j" for but42; view is optional.
    state.currentTableName = shown.table;
    if (view)
        *view = shown;
    return true;
}

bool isCellEditable(const TableView &view, const QVector<QVariantList> &rows, int row, int column)
{
    const QVector<GridColumn> &columns = view.query.columns;
    // Out-of-range cells, columns not marked editable and hidden columns are always refused.
    if (column < 0 || column >= columns.size() || row < 0 || row >= rows.size())
        return false;
    const GridColumn &spec = columns.at(column);
    if (!spec.editable || spec.hidden)
        return false;
    const QVariantList &values = rows.at(row);
    const int count = int(columns.size());
    const QString &key = view.key;

    if (key == QLatin1String("but31")) {
        // Structure rows (no quota code) are computed, unless they are a
        // percentage row the user keeps by hand.
        return !(fieldText(values, 1).isEmpty() && fieldText(values, count - 2).isEmpty())
               || fieldText(values, 2).contains(QLatin1Char('%'));
    }
    // Prices and the 自动 box of generated rows stay editable: that is how a
    // generated row is priced or taken over by hand.
    const bool keepsEditable = spec.check || spec.title().contains(QStringLiteral("单价"));
    if (isShiftKey(key)) {
        // Rows whose 自动 is not set are kept by hand, so every editable column is open.
        if (!isYesValue(values.value(count - 2)))
            return true;
        if (key == QLatin1String("but32") && view.context.quotaStandardCode == QLatin1String("#3")
            && (column == 10 || column == 11))
            return true;
        return keepsEditable;
    }
    if (isMaterialKey(key)) {
        if (!isYesValue(values.value(count - 2)))
            return true;
        // A generated material row with an empty name (column 2) is fully locked.
        if (fieldText(values, 2).isEmpty())
            return false;
        // These indices are 材料编号, 数量 and the totals: 合计 in the plain layout, and the 除税价, 增值税 and
        // 含税价 totals under VAT. They match both the material and the imported lists.
        const QVector<int> computed = view.context.vat() ? QVector<int> {1, 5, 10, 11, 12} : QVector<int> {1, 5, 7};
        return !computed.contains(column) || keepsEditable;
    }
    if (key == QLatin1String("but51") || key == QLatin1String("but52"))
        return row != rows.size() - 1;
    return true;
}

QVector<qint64> computedQuotaRowIds(const Database &db, const QString &itemCode, QString *error)
{
    QVector<qint64> ids;
    // Ids of the item's b3j rows whose MainSORT is not 0, in the order the database returns them,
    // since there is no ORDER BY.
    for (const QVariantList &row : db.queryRows(QStringLiteral("SELECT id FROM b3j WHERE 项目编号=? AND MainSORT<>0"),
                                                {itemCode}, error))
        ids.append(row.value(0).toLongLong());
    return ids;
}

} // namespace Quadrel
