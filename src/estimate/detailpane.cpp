/*
 * Describes the tabs of the detail pane: their captions, the grid query behind tabs 2 to 4 (table,
 * columns, filters, order, layout), and which library rows a table row should select. Materials
 * and machines both read hlb and are told apart by the 输出 flag; the take-off lines read gcl
 * ordered by 行号.
 */
#include "estimate/detailpane.h"

#include "platform/grid/columnlayout.h"

namespace Quadrel {

namespace {

const Qt::Alignment centre = Qt::AlignCenter;
const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

GridFilter rowFilter(const QString &field, const QVariant &rowId)
{
    // A null, invalid or empty-text id gets the Nothing filter instead of an equality test on an
    // empty value.
    if (rowId.isNull() || !rowId.isValid() || rowId.toString().isEmpty())
        return {field, GridFilter::Op::Nothing, QVariant()};
    return {field, GridFilter::Op::Equals, rowId};
}

} // namespace

QString detailTabCaption(DetailTab tab)
{
    switch (tab) {
    case DetailTab::Library:
        return QStringLiteral("选择子目");
    case DetailTab::Materials:
        return QStringLiteral("子目主材");
    case DetailTab::Machines:
        return QStringLiteral("机械仪表");
    case DetailTab::Quantities:
        return QStringLiteral("子目工程量");
    }
    // Reached only for a value outside the four tabs.
    return QString();
}

GridQuery detailQuery(DetailTab tab, const QVariant &rowId, const ViewContext &context)
{
    GridQuery query;
    switch (tab) {
    case DetailTab::Library:
        // The library tab returns the default query, with no table set.
        return query;
    case DetailTab::Materials: {
        query.table = QStringLiteral("hlb");
        // With VAT, 税率 is column 10; the layout below reaches only column 9, so 税率 keeps the
        // default layout.
        query.columns = parseSelectList(context.vat() ? "id,材料编号,材料名称,规格程式,单位,单价,数量,系数,类别,来源,税率"
                                                      : "id,材料编号,材料名称,规格程式,单位,单价,数量,系数,类别,来源");
        // Materials are the hlb lines with 输出 false; the machines tab takes those with 输出 true.
        query.filters = {rowFilter(QStringLiteral("bh"), rowId), {QStringLiteral("输出"), GridFilter::Op::IsFalse, {}}};
        ColumnLayout layout(query.columns);
        layout.hide(0).width(1, 900).width(2, 2500).width(3, 1000).width(4, 800).width(5, 800).width(6, 900);
        layout.width(7, 600).width(8, 9, 1000);
        layout.align(1, 3, left).align(8, 9, left).align(4, centre).align(5, 7, right);
        // 单价 (column 5) shows two decimals and 数量 (column 6) three.
        layout.decimals(5, 5, 2).decimals(6, 6, 3);
        break;
    }
    case DetailTab::Machines: {
        query.table = QStringLiteral("hlb");
        query.columns = parseSelectList(
            "id,材料编号 as 机械编号,材料名称 as 机械名称,单位,单价 as 台班单价,数量 as 台班数量,系数,类别");
        query.filters = {rowFilter(QStringLiteral("bh"), rowId), {QStringLiteral("输出"), GridFilter::Op::IsTrue, {}}};
        ColumnLayout layout(query.columns);
        layout.hide(0).width(1, 900).width(2, 2500).width(3, 6, 900).width(7, 1000);
        // Column 5 here is 台班数量, shown with three decimals.
        layout.align(1, 2, left).align(7, left).align(3, centre).align(4, 6, right).decimals(5, 5, 3);
        break;
    }
    case DetailTab::Quantities: {
        query.table = QStringLiteral("gcl");
        query.columns = parseSelectList("行号,图号,计算式,工程量,备注,公式");
        query.filters = {rowFilter(QStringLiteral("记录号"), rowId)};
        query.orderBy = {QStringLiteral("行号")};
        ColumnLayout layout(query.columns);
        layout.align(0, centre).align(2, left).align(3, right).align(4, left);
        // 公式 (column 5) is fetched but hidden; 计算式 grows with the grid.
        layout.width(1, 1000).width(2, 4000).width(4, 2000).autoSize(2).hide(5);
        // Returns early so the ordering by 行号 is not replaced by id below.
        return query;
    }
    }
    // Consumption lines are listed in the order they were entered.
    query.orderBy = {QStringLiteral("id")};
    return query;
}

QVector<LibraryLookup> libraryLookups(const TableView &view, const QVariantList &row, DetailTab tab)
{
    QVector<LibraryLookup> lookups;
    // Empty codes add nothing, and a lookup equal in list, column and code to one already there is
    // dropped.
    const auto add = [&lookups](LibraryGrid list, int column, const QString &code) {
        if (code.isEmpty())
            return;
        const LibraryLookup lookup {list, column, code};
        for (const LibraryLookup &known : lookups) {
            if (known.list == list && known.listColumn == column && known.code == code)
                return;
        }
        lookups.append(lookup);
    };
    if (tab == DetailTab::Library) {
        if (view.key == QLatin1String("but31"))
            add(LibraryGrid::QuotaList, 1, fieldText(row, view.query.columnCount() - 2));
        else if (view.key == QLatin1String("but32") || view.key == QLatin1String("but33"))
            add(LibraryGrid::MachineList, 2, fieldText(row, 3));
        else
            add(LibraryGrid::MaterialList, 1, fieldText(row, 1));
    }
    // Material tables look the row up on every tab; if tab 1 already added the same lookup, add
    // drops the repeat.
    if (isMaterialKey(view.key))
        add(LibraryGrid::MaterialList, 1, fieldText(row, 1));
    return lookups;
}

} // namespace Quadrel
