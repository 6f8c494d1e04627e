/*
 * Keeps the project's item tree in gcxx, where each row's 索引 is made of two-digit groups: two
 * characters for the project, four for a single item under it, and longer for a unit item. Free
 * functions read the tree into an ItemListing, plan index numbers, work out command states and
 * compute the property frame's totals. ItemTree carries out the item commands on AppState's
 * project connection. It checks input through its Prompter, wraps each change in a Transaction and
 * reports database failures through report. The commands that add an item or switch to another run
 * the pending-recomputation hook first, and after a commit they update AppState's current, source
 * and root item fields to match.
 */
#include "projectfiles/itemtree.h"

#include "common/staleness.h"
#include "common/askfilename.h"
#include "platform/base/errortext.h"
#include "projectfiles/itemcopy.h"
#include "projectfiles/itemsettings.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/projectschema.h"
#include "projectfiles/settingcodes.h"

#include <QDir>

#include <algorithm>

namespace Quadrel {

namespace {

// Pads to two digits: 3 gives "03" and 12 gives "12". A number above 99 would give three digits,
// so callers keep numbers within 1..99.
QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// The sibling prefix of an 索引: its parent's 索引.
QString parentOf(const QString &index)
{
    // Drops the last two characters: "010203" gives "0102", and a two-character index gives an
    // empty prefix.
    return index.left(index.size() - 2);
}

// Messages of the item dialog and the tree.
QString textCodeMissing() { return QStringLiteral("请输入项目编号!"); }
QString textNameMissing() { return QStringLiteral("请输入项目名称!"); }
QString textCodeTaken() { return QStringLiteral("项目编号已存在,请重新输入!"); }
QString textNameTaken(const QString &name) { return name + QStringLiteral("的工程已存在！"); }
QString textRenameEmpty() { return QStringLiteral("项目名称不能为空！"); }
QString textCannotDelete() { return QStringLiteral("对不起！当前项目不能删除"); }
QString textDeleteQuestion(const QString &name)
{
    return QStringLiteral("是否删除[") + name + QStringLiteral("]项目,删除后文件不能恢复！");
}
QString textSortQuestion() { return QStringLiteral("排序提示!按项目名称排序,[否]不排序"); }
QString textNoRoom() { return QStringLiteral("该项目下的工程编号已到99,不能再增加!"); }
QString textNoSingleItem() { return QStringLiteral("请先新建单项工程!"); }
QString textFailed() { return QStringLiteral("操作没有完成,工程文件未作改动!"); }

QString unitItemName(const QString &code, const QString &name)
{
    // Unit items are stored as "[code]name", so code A1 with name Cable is stored as "[A1]Cable".
    return QLatin1Char('[') + code + QLatin1Char(']') + name;
}

// The frame's two totals of the unit items a query lists as "code": 工程造价,
// the first 总计 row of each item's 表一, and 工程费, its 表二 building cost
// as the 表二 computation publishes it (建安工程费(含税价) where the item has
// that row, else the root).
void frameTotals(const Database &db, bool vatLayout, const QString &unitsSql, const QVariantList &unitParams,
                 double *totalCost, double *worksCost)
{
    // unitsSql must yield a code column. For each code, the first RecType 4 row of b1 by sort,
    // then id, gives the cost, the same row storeItemCost uses. The 表二 figure takes the row named
    // by the first ? and otherwise the first OPTION=0 row. That name is bound before unitParams
    // because its ? comes before any placeholder in unitsSql. SUM skips codes with no rows, and
    // COALESCE turns an empty sum into 0.
    const QString total = itemCostAmount(db, vatLayout);
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT COALESCE(SUM((SELECT ") + total
            + QStringLiteral(" FROM b1 WHERE 项目编号=u.code AND RecType=4 ORDER BY sort, id LIMIT 1)), 0), "
                             "COALESCE(SUM(COALESCE("
                             "(SELECT 合计 FROM b2 WHERE 项目编号=u.code AND 费用名称=? ORDER BY id LIMIT 1), "
                             "(SELECT 合计 FROM b2 WHERE 项目编号=u.code AND OPTION=0 ORDER BY sort, id LIMIT 1))), 0) "
                             "FROM (")
            + unitsSql + QStringLiteral(") u"),
        QVariantList {QStringLiteral("建安工程费(含税价)")} + unitParams);
    // When the query returns nothing, both outputs keep the values the caller set.
    if (rows.isEmpty())
        return;
    *totalCost = rows.first().value(0).toDouble();
    *worksCost = rows.first().value(1).toDouble();
}

} // namespace

ItemKind itemKindOfIndex(const QString &index)
{
    // The kind depends only on index length: "01" is the project, "0101" a single item, and
    // anything else, including an empty or odd-length index, a unit item.
    if (index.size() == 2)
        return ItemKind::Project;
    if (index.size() == 4)
        return ItemKind::SingleItem;
    return ItemKind::UnitItem;
}

int ItemListing::findCode(const QString &code) const
{
    for (int i = 0; i < nodes.size(); ++i) {
        const ItemNode &node = nodes.at(i);
        // An empty code matches only a project node whose code is also empty. Any other code
        // matches case-insensitively. The first match wins, and -1 means none.
        if (code.isEmpty() ? (node.kind == ItemKind::Project && node.code.isEmpty())
                           : node.code.compare(code, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ItemListing readItemListing(const Database &db, QString *error)
{
    ItemListing listing;
    QString readError;
    // Ordering by 索引 puts each parent directly before its descendants, because a prefix sorts
    // before its extensions. The lastRoot and lastSingle tracking below depends on that order.
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT id, 索引, 项目编号, 项目名称, 造价 FROM gcxx ORDER BY 索引, id"), {}, &readError);
    if (!readError.isEmpty()) {
        setError(error, readError);
        return listing;
    }
    int lastRoot = -1;
    int lastSingle = -1;
    for (const QVariantList &row : rows) {
        ItemNode node;
        node.id = row.value(0).toLongLong();
        node.index = row.value(1).toString();
        node.code = row.value(2).toString();
        node.name = row.value(3).toString();
        node.cost = row.value(4).toDouble();
        node.kind = itemKindOfIndex(node.index);
        // A nameless row is dropped before it gets a position, so it never appears in the listing
        // and never becomes a parent.
        if (node.name.isEmpty())
            continue;
        const int position = int(listing.nodes.size());
        switch (node.kind) {
        case ItemKind::Project:
            lastRoot = position;
            lastSingle = -1;
            break;
        case ItemKind::SingleItem:
            node.parent = lastRoot;
            lastSingle = position;
            break;
        case ItemKind::UnitItem:
            // A unit item with no single item since the last project hangs directly under the
            // project. The parent's position is already fixed, so its childCount is raised as each
            // child is appended.
            node.parent = lastSingle >= 0 ? lastSingle : lastRoot;
            break;
        }
        if (node.parent >= 0)
            ++listing.nodes[node.parent].childCount;
        listing.nodes.append(node);
    }
    return listing;
}

bool insertItemNode(Database &db, const QString &index, const QString &code, const QString &name, QString *error)
{
    return db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"), {index, code, name},
                   error);
}

ItemListing loadlist(AppState &state, const QString &gcmc, QString *error)
{
    // Records the first node's name as the root name, then selects the node named gcmc, or else
    // the first unit item. Only a found node changes the current item in state. Otherwise index 0
    // is selected and the current item stays as it was.
    ItemListing listing = readItemListing(state.projectConnection, error);
    if (listing.nodes.isEmpty())
        return listing;
    state.rootItemName = listing.nodes.first().name;
    int firstUnit = -1;
    for (int i = 0; i < listing.nodes.size(); ++i) {
        const ItemNode &node = listing.nodes.at(i);
        if (listing.selected < 0 && !gcmc.isEmpty() && node.name == gcmc)
            listing.selected = i;
        if (firstUnit < 0 && node.kind == ItemKind::UnitItem)
            firstUnit = i;
    }
    if (listing.selected < 0 && firstUnit >= 0)
        listing.selected = firstUnit;
    if (listing.selected >= 0) {
        state.currentItemCode = listing.nodes.at(listing.selected).code;
        state.currentItemName = listing.nodes.at(listing.selected).name;
    } else {
        listing.selected = 0;
    }
    return listing;
}

// ---------------------------------------------------------------- 索引

int indexNumber(const QString &index)
{
    // Returns the last two characters as a number, or -1 when the index is shorter than two
    // characters or they are not both digits. "0107" gives 7 and "01a7" gives -1.
    if (index.size() < 2)
        return -1;
    bool ok = false;
    const QString digits = index.right(2);
    if (!digits.at(0).isDigit() || !digits.at(1).isDigit())
        return -1;
    const int number = digits.toInt(&ok);
    return ok ? number : -1;
}

QString childIndex(const QString &parentIndex, int number)
{
    // Only 1..99 fit in two digits. Outside that range the empty string tells the caller there is
    // no room.
    if (number < 1 || number > 99)
        return QString();
    return parentIndex + twoDigits(number);
}

QString nextChildIndex(const QStringList &indexes, const QString &parentIndex)
{
    int highest = 0;
    for (const QString &index : indexes) {
        // Only direct children count, that is indexes exactly two characters longer that start
        // with the parent. The result is one past the highest, so gaps are not reused: children 01
        // and 05 give 06, and past 99 the result is empty.
        if (index.size() == parentIndex.size() + 2 && index.startsWith(parentIndex))
            highest = std::max(highest, indexNumber(index));
    }
    return childIndex(parentIndex, highest + 1);
}

bool planInsertAfter(const QStringList &indexes, const QString &selectedIndex, IndexPlan *plan)
{
    // Plans a new sibling right after selectedIndex. It takes number selected+1, and the unbroken
    // run of used numbers from there each moves up by one. Example: siblings 03, 04, 05 and 07
    // with 03 selected. The new node gets 04, then 05 moves to 06 and 04 to 05, and 07 stays where
    // it is.
    const QString parent = parentOf(selectedIndex);
    const int selected = indexNumber(selectedIndex);
    if (selected < 0)
        return false;
    QVector<int> taken;
    for (const QString &index : indexes) {
        // taken collects the numbers of the same-length siblings under the same parent.
        if (index.size() == selectedIndex.size() && index.startsWith(parent))
            taken.append(indexNumber(index));
    }
    IndexPlan result;
    result.newIndex = childIndex(parent, selected + 1);
    if (result.newIndex.isEmpty())
        return false;
    int last = selected + 1;
    while (taken.contains(last))
        ++last;
    // Numbers selected+1 .. last-1 are in use and move up by one, highest first.
    for (int number = last - 1; number > selected; --number) {
        // Moving the highest number first means each target index is already free when a row moves
        // onto it. An UPDATE by 索引 would otherwise move two rows at once.
        const QString moved = childIndex(parent, number + 1);
        if (moved.isEmpty())
            return false;
        result.renumbered.append({childIndex(parent, number), moved});
    }
    // plan is written only on success, so a failure leaves the caller's plan as it was.
    if (plan)
        *plan = result;
    return true;
}

// ---------------------------------------------------------------- commands, frame

QHash<QString, bool> itemCommandStates(ItemKind kind, bool hasChildren, bool canPaste)
{
    QHash<QString, bool> states;
    states.insert(QStringLiteral("minew0"), kind == ItemKind::Project);
    states.insert(QStringLiteral("minew1"), kind == ItemKind::SingleItem);
    states.insert(QStringLiteral("miopen"), kind == ItemKind::UnitItem);
    states.insert(QStringLiteral("miedit"), true);
    // Only unit items have rows to copy.
    states.insert(QStringLiteral("miecopy"), kind == ItemKind::UnitItem);
    states.insert(QStringLiteral("miepaste"), canPaste);
    // Deletion is allowed for a unit item or a single item without children, and never for the
    // project.
    states.insert(QStringLiteral("midele"),
                  kind == ItemKind::UnitItem || (kind == ItemKind::SingleItem && !hasChildren));
    states.insert(QStringLiteral("miline"), true);
    states.insert(QStringLiteral("miesort"), true);
    return states;
}

ItemFrame itemFrame(const Database &db, const QString &itemCode, bool vatLayout)
{
    ItemFrame frame;
    frame.caption = QStringLiteral("项目属性");
    // An empty itemCode selects the project row, meaning a two-character index with no code.
    // Otherwise it selects the row with that code, the lowest index first.
    const QString sql = itemCode.isEmpty()
                            ? QStringLiteral("SELECT 索引, 项目编号, 项目名称 FROM gcxx WHERE length(索引)=2 "
                                             "AND COALESCE(项目编号, '')='' ORDER BY 索引, id LIMIT 1")
                            : QStringLiteral("SELECT 索引, 项目编号, 项目名称 FROM gcxx WHERE 项目编号=? "
                                             "ORDER BY 索引, id LIMIT 1");
    const QVector<QVariantList> rows =
        db.queryRows(sql, itemCode.isEmpty() ? QVariantList() : QVariantList {itemCode});
    if (rows.isEmpty())
        return frame;
    const QString index = rows.first().value(0).toString();
    const QString code = rows.first().value(1).toString();
    frame.found = true;
    frame.name = rows.first().value(2).toString();
    frame.kind = itemKindOfIndex(index);
    // The project itself has no code: its name stands in the brackets, and
    // a project without a name shows the bare caption, not "()".
    const QString named = code.isEmpty() ? frame.name.trimmed() : code;
    if (!named.isEmpty())
        frame.caption = QStringLiteral("项目属性(") + named + QLatin1Char(')');

    // A unit item sums only itself, and a unit item without a code gets no totals. A project or
    // single item sums every distinct coded unit item whose index starts with its own;
    // length(索引)>4 leaves out single items. For index "01" with bound length 2, substr(索引, 1,
    // 2)='01' takes every unit item of the project.
    if (frame.kind == ItemKind::UnitItem) {
        if (!code.isEmpty())
            frameTotals(db, vatLayout, QStringLiteral("SELECT ? AS code"), {code}, &frame.totalCost, &frame.worksCost);
    } else {
        frameTotals(db, vatLayout,
                    QStringLiteral("SELECT DISTINCT 项目编号 AS code FROM gcxx WHERE length(索引)>4 "
                                   "AND substr(索引, 1, ?)=? AND COALESCE(项目编号, '')<>''"),
                    {index.size(), index}, &frame.totalCost, &frame.worksCost);
    }
    return frame;
}

QStringList perItemTables()
{
    return itemTables(ItemTableRole::Item);
}

NewUnitItemPreset newUnitItemPreset(const AppState &state, const QDate &today)
{
    NewUnitItemPreset preset;
    // The project name comes from the root name that loadlist, renameItem and setItemProperties
    // keep up to date. The date comes from compileDateText.
    preset.projectName = state.rootItemName;
    preset.compileDate = compileDateText(today);
    preset.tab = 0;
    return preset;
}

int settingsTabForTable(const QString &tableKey)
{
    // Maps a table button key to a settings tab. Any key not listed here goes to tab 2.
    if (tableKey == QLatin1String("but11") || tableKey == QLatin1String("but31") || tableKey == QLatin1String("but51"))
        return 3;
    if (tableKey == QLatin1String("but21"))
        return 1;
    if (tableKey == QLatin1String("but61"))
        return 0;
    return 2;
}

// ---------------------------------------------------------------- ItemTree

ItemTree::ItemTree(AppState &state, Prompter &prompter) : m_state(state), m_prompter(prompter) {}

void ItemTree::runPendingRecomputation()
{
    // The hook is optional; when none is set, nothing runs.
    if (m_hooks.pendingRecomputation)
        m_hooks.pendingRecomputation();
}

bool ItemTree::findRow(const QString &code, Row *row, QString *error) const
{
    // An empty code looks up the root row and succeeds only if that row really has no code, so a
    // project with a code cannot be found by "".
    if (code.isEmpty())
        return findRootRow(row, error) && row->code.isEmpty();
    QString readError;
    const QVector<QVariantList> rows = m_state.projectConnection.queryRows(
        QStringLiteral("SELECT id, 索引, 项目编号, 项目名称 FROM gcxx WHERE 项目编号=? ORDER BY 索引, id LIMIT 1"),
        {code}, &readError);
    // No row and no read error means the code is unknown. A read error is passed on unchanged.
    if (rows.isEmpty()) {
        setError(error, readError.isEmpty() ? QStringLiteral("没有项目编号为") + code + QStringLiteral("的项目") : readError);
        return false;
    }
    *row = {rows.first().value(0).toLongLong(), rows.first().value(1).toString(), rows.first().value(2).toString(),
            rows.first().value(3).toString()};
    return true;
}

bool ItemTree::findRootRow(Row *row, QString *error) const
{
    QString readError;
    // The root is the row with the first two-character index, even when there are several.
    const QVector<QVariantList> rows = m_state.projectConnection.queryRows(
        QStringLiteral("SELECT id, 索引, 项目编号, 项目名称 FROM gcxx WHERE length(索引)=2 ORDER BY 索引, id LIMIT 1"),
        {}, &readError);
    if (rows.isEmpty()) {
        setError(error, readError.isEmpty() ? QStringLiteral("工程中没有根项目") : readError);
        return false;
    }
    *row = {rows.first().value(0).toLongLong(), rows.first().value(1).toString(), rows.first().value(2).toString(),
            rows.first().value(3).toString()};
    return true;
}

bool ItemTree::codeTaken(const QString &code, qint64 exceptId) const
{
    bool found = false;
    // exceptId lets an edit keep its own code; -1 excludes no row. Only whether a row was found
    // matters, and the comparison is left to the database.
    m_state.projectConnection.queryValue(QStringLiteral("SELECT 1 FROM gcxx WHERE 项目编号=? AND id<>?"),
                                         {code, exceptId}, &found);
    return found;
}

bool ItemTree::nameTaken(const QString &name, qint64 exceptId) const
{
    bool found = false;
    m_state.projectConnection.queryValue(QStringLiteral("SELECT 1 FROM gcxx WHERE 项目名称=? AND id<>?"),
                                         {name, exceptId}, &found);
    return found;
}

QStringList ItemTree::allIndexes(QString *error) const
{
    QStringList indexes;
    const QVector<QVariantList> rows =
        m_state.projectConnection.queryRows(QStringLiteral("SELECT 索引 FROM gcxx ORDER BY 索引, id"), {}, error);
    for (const QVariantList &row : rows)
        indexes.append(row.value(0).toString());
    return indexes;
}

bool ItemTree::report(const QString &error)
{
    // Every database failure ends here. The user sees the unchanged-file message followed by the
    // error, and false is returned for the caller to pass on.
    m_prompter.exclamation(textFailed() + QLatin1Char('\n') + error);
    return false;
}

void ItemTree::makeCurrent(const QString &code, const QString &name, bool notify)
{
    m_state.currentItemCode = code;
    m_state.currentItemName = name;
    // newUnitItem passes notify as false, so the current item changes without the hook firing.
    if (notify && m_hooks.currentItemChanged)
        m_hooks.currentItemChanged();
}

bool ItemTree::SwitchItem(const QString &itemCode)
{
    Row row;
    // An unknown code changes nothing. Otherwise the pending recomputation runs while the old item
    // is still current, and only then does the switch happen.
    if (!findRow(itemCode, &row))
        return false;
    runPendingRecomputation();
    makeCurrent(row.code, row.name, true);
    return true;
}

bool ItemTree::checkNewItem(const QString &code, const QString &name, ItemKind kind)
{
    const QString itemCode = code.trimmed();
    const QString itemName = name.trimmed();
    if (itemCode.isEmpty()) {
        m_prompter.info(textCodeMissing());
        return false;
    }
    if (itemName.isEmpty()) {
        m_prompter.info(textNameMissing());
        return false;
    }
    if (codeTaken(itemCode, -1)) {
        m_prompter.info(textCodeTaken());
        return false;
    }
    // A unit item is stored as "[code]name", so its name is checked for uniqueness in that form. A
    // single item's name is checked as typed.
    const QString stored = kind == ItemKind::UnitItem ? unitItemName(itemCode, itemName) : itemName;
    if (nameTaken(stored, -1)) {
        m_prompter.info(textNameTaken(stored));
        return false;
    }
    return true;
}

bool ItemTree::checkItemProperties(const QString &itemCode, const QString &code, const QString &name)
{
    const QString newCode = code.trimmed();
    const QString newName = name.trimmed();
    if (newCode.isEmpty()) {
        m_prompter.info(textCodeMissing());
        return false;
    }
    if (newName.isEmpty()) {
        m_prompter.info(textNameMissing());
        return false;
    }
    // Checks the edit dialog's values against every other row, excluding the item's own id. Unlike
    // checkNewItem, the name is checked bare whatever the kind.
    Row row;
    QString error;
    if (!findRow(itemCode, &row, &error))
        return report(error);
    if (codeTaken(newCode, row.id)) {
        m_prompter.info(textCodeTaken());
        return false;
    }
    if (nameTaken(newName, row.id)) {
        m_prompter.info(textNameTaken(newName));
        return false;
    }
    return true;
}

bool ItemTree::newSingleItem(const QString &code, const QString &name)
{
    if (!checkNewItem(code, name, ItemKind::SingleItem))
        return false;
    QString error;
    Row root;
    if (!findRootRow(&root, &error))
        return report(error);
    // The single item is appended after the root's last child and becomes current, with the hook
    // notified.
    return appendChild(root.index, code.trimmed(), name.trimmed(), true);
}

bool ItemTree::appendChild(const QString &parentIndex, const QString &code, const QString &name, bool notify)
{
    Database &db = m_state.projectConnection;
    QString error;
    const QStringList indexes = allIndexes(&error);
    if (!error.isEmpty())
        return report(error);
    // The index is chosen before any write. When the parent already has a child numbered 99, the
    // user is told and nothing is written.
    const QString index = nextChildIndex(indexes, parentIndex);
    if (index.isEmpty()) {
        m_prompter.info(textNoRoom());
        return false;
    }
    runPendingRecomputation();
    Transaction transaction(db);
    if (!transaction.isActive())
        return report(db.errorString());
    // Insert and commit failures take the same report path, and on failure the current item does
    // not change.
    if (!insertItemNode(db, index, code, name, &error) || !transaction.commit(&error))
        return report(error);
    makeCurrent(code, name, notify);
    return true;
}

// The single item a new unit item goes into: the selected one, the one of a
// selected unit item, or the first one when the project is selected.
bool ItemTree::unitParentIndex(const Row &selected, QString *parent)
{
    switch (itemKindOfIndex(selected.index)) {
    case ItemKind::SingleItem:
        *parent = selected.index;
        return true;
    case ItemKind::UnitItem:
        *parent = parentOf(selected.index);
        return true;
    case ItemKind::Project:
        break;
    }
    // For the project, this finds the first single item under it by index prefix. If there is
    // none, the user must create a single item first.
    const QVariant first = m_state.projectConnection.queryValue(
        QStringLiteral("SELECT 索引 FROM gcxx WHERE length(索引)=4 AND substr(索引, 1, 2)=? ORDER BY 索引, id LIMIT 1"),
        {selected.index});
    // queryValue gives a null or invalid QVariant when no row matches.
    if (first.isNull() || !first.isValid()) {
        m_prompter.info(textNoSingleItem());
        return false;
    }
    *parent = first.toString();
    return true;
}

bool ItemTree::newUnitItem(const QString &selectedCode, const QString &code, const QString &name)
{
    if (!checkNewItem(code, name, ItemKind::UnitItem))
        return false;
    QString error;
    Row selected;
    if (!findRow(selectedCode, &selected, &error))
        return report(error);
    QString parent;
    if (!unitParentIndex(selected, &parent))
        return false;
    const QString itemCode = code.trimmed();
    // The node is stored as "[code]name" and becomes current without notification.
    return appendChild(parent, itemCode, unitItemName(itemCode, name.trimmed()), false);
}

bool ItemTree::pasteItem(const QString &selectedCode, const QString &code, const QString &name)
{
    if (!checkNewItem(code, name, ItemKind::UnitItem))
        return false;
    const QString itemCode = code.trimmed();
    const QString typedName = name.trimmed();
    const QString itemName = unitItemName(itemCode, typedName);
    Database &db = m_state.projectConnection;
    QString error;
    Row selected;
    if (!findRow(selectedCode, &selected, &error))
        return report(error);
    const QStringList indexes = allIndexes(&error);
    if (!error.isEmpty())
        return report(error);

    IndexPlan plan;
    // Pasting onto a unit item places the copy right after it and moves the later siblings up.
    // Pasting onto a single item or the project appends the copy at the end of that single item.
    if (itemKindOfIndex(selected.index) == ItemKind::UnitItem) {
        if (!planInsertAfter(indexes, selected.index, &plan)) {
            m_prompter.info(textNoRoom());
            return false;
        }
    } else {
        QString parent;
        if (!unitParentIndex(selected, &parent))
            return false;
        plan.newIndex = nextChildIndex(indexes, parent);
        if (plan.newIndex.isEmpty()) {
            m_prompter.info(textNoRoom());
            return false;
        }
    }

    // The source's totals must be current before they are copied.
    runPendingRecomputation();
    // The source is read after recomputation. An empty source makes paste add a plain node with no
    // rows.
    const QString source = m_state.sourceItemCode;
    Transaction transaction(db);
    if (!transaction.isActive())
        return report(db.errorString());
    // Renumbering runs before the insert so that the planned index is free. All of it is in the
    // same transaction, so nothing is committed if any step fails.
    for (const auto &move : plan.renumbered) {
        if (!db.exec(QStringLiteral("UPDATE gcxx SET 索引=? WHERE 索引=?"), {move.second, move.first}, &error))
            return report(error);
    }
    if (!insertItemNode(db, plan.newIndex, itemCode, itemName, &error))
        return report(error);
    // copyItemRows nests its own transaction inside this one. storeItemCost then sets 造价 from the
    // copied 表一 rows. Finally the copied settings get the new code and the name as typed, without
    // brackets.
    if (!source.isEmpty()) {
        if (!copyItemRows(db, source, itemCode, m_state.editionFamily, nullptr, &error))
            return report(error);
        if (!storeItemCost(db, itemCode, m_state.isVatLayout(), &error))
            return report(error);
        if (!nameCopiedItemSettings(db, itemCode, typedName, &error))
            return report(error);
    }
    if (!transaction.commit(&error))
        return report(error);
    // The marked source is used once and is cleared only after a successful commit.
    m_state.sourceItemCode.clear();
    makeCurrent(itemCode, itemName, true);
    return true;
}

bool ItemTree::setItemProperties(const QString &itemCode, const QString &code, const QString &name)
{
    if (!checkItemProperties(itemCode, code, name))
        return false;
    const QString newCode = code.trimmed();
    const QString newName = name.trimmed();
    Database &db = m_state.projectConnection;
    QString error;
    Row row;
    if (!findRow(itemCode, &row, &error))
        return report(error);
    // wasCurrent is decided before the update: the same code ignoring case, and for a row without
    // a code also the same name, because every row without a code would match an empty current
    // code.
    const bool wasCurrent = row.code.compare(m_state.currentItemCode, Qt::CaseInsensitive) == 0
                            && (!row.code.isEmpty() || m_state.currentItemName == row.name);

    Transaction transaction(db);
    if (!transaction.isActive())
        return report(db.errorString());
    if (!db.exec(QStringLiteral("UPDATE gcxx SET 项目编号=?, 项目名称=? WHERE id=?"), {newCode, newName, row.id},
                 &error))
        return report(error);
    // Rows keyed by the old code follow the item; an empty old code names no rows of its own.
    if (!row.code.isEmpty() && row.code != newCode) {
        // gcxx is skipped because its row was already updated by id. moveItemRows moves the code
        // in each other per-item table the file has.
        for (const QString &table : perItemTables()) {
            if (table == QLatin1String("gcxx") || !db.hasTable(table))
                continue;
            if (!moveItemRows(db, table, row.code, newCode, &error))
                return report(error);
        }
    }
    // This runs in the same transaction as the gcxx update, so a failure leaves both names
    // unchanged.
    if (!db.exec(QStringLiteral("UPDATE xtxx SET nr=? WHERE mc='工程名称' AND nr=?"), {newName, row.name}, &error)
        || !transaction.commit(&error))
        return report(error);

    // In-memory state changes only after the commit. The root name, a marked copy source and the
    // current item each follow the new code and name.
    if (itemKindOfIndex(row.index) == ItemKind::Project)
        m_state.rootItemName = newName;
    if (!row.code.isEmpty() && m_state.sourceItemCode.compare(row.code, Qt::CaseInsensitive) == 0)
        m_state.sourceItemCode = newCode;
    if (wasCurrent) {
        m_state.currentItemCode = newCode;
        m_state.currentItemName = newName;
    }
    return true;
}

bool ItemTree::renameItem(const QString &itemCode, const QString &name)
{
    const QString newName = name.trimmed();
    if (newName.isEmpty()) {
        m_prompter.info(textRenameEmpty());
        return false;
    }
    Database &db = m_state.projectConnection;
    QString error;
    Row row;
    if (!findRow(itemCode, &row, &error))
        return report(error);
    // An unchanged name returns true without writing. The code never changes here, so no other
    // table has to follow.
    if (newName == row.name)
        return true;
    if (nameTaken(newName, row.id)) {
        m_prompter.info(textNameTaken(newName));
        return false;
    }
    Transaction transaction(db);
    if (!transaction.isActive())
        return report(db.errorString());
    // xtxx 工程名称 names the item to show at the next opening.
    if (!db.exec(QStringLiteral("UPDATE gcxx SET 项目名称=? WHERE id=?"), {newName, row.id}, &error)
        || !db.exec(QStringLiteral("UPDATE xtxx SET nr=? WHERE mc='工程名称' AND nr=?"), {newName, row.name}, &error)
        || !transaction.commit(&error))
        return report(error);
    if (itemKindOfIndex(row.index) == ItemKind::Project)
        m_state.rootItemName = newName;
    // The current name follows only if it was this item's old name.
    if (m_state.currentItemName == row.name)
        m_state.currentItemName = newName;
    return true;
}

bool ItemTree::deleteItem(const QString &itemCode)
{
    Database &db = m_state.projectConnection;
    QString error;
    Row row;
    if (!findRow(itemCode, &row, &error))
        return report(error);
    const ItemKind kind = itemKindOfIndex(row.index);
    bool hasChildren = false;
    // A single item has children when any longer index starts with its four characters.
    if (kind == ItemKind::SingleItem)
        db.queryValue(QStringLiteral("SELECT 1 FROM gcxx WHERE length(索引)>4 AND substr(索引, 1, 4)=?"), {row.index},
                      &hasChildren);
    // Rows of other tables are found through the code: without one, the item
    // cannot be told apart from the project.
    if (kind == ItemKind::Project || hasChildren || row.code.isEmpty()) {
        m_prompter.exclamation(textCannotDelete());
        return false;
    }
    if (m_prompter.yesNo(textDeleteQuestion(row.name)) != Prompter::Answer::Yes)
        return false;

    // The item shown next is the node listed just before the deleted one, read before the delete.
    // When the item is first or not found, nextCode is empty and SwitchItem goes to the root
    // without a code.
    const ItemListing before = readItemListing(db);
    const int position = before.findCode(row.code);
    const QString nextCode = position > 0 ? before.nodes.at(position - 1).code : QString();

    Transaction transaction(db);
    if (!transaction.isActive())
        return report(db.errorString());
    // Take-off lines hang on the item's 表三甲 rows, so they go first.
    if (db.hasTable(QStringLiteral("gcl")) && db.hasTable(QStringLiteral("b3j"))
        && !db.exec(QStringLiteral("DELETE FROM gcl WHERE 记录号 IN (SELECT id FROM b3j WHERE 项目编号=?)"), {row.code},
                    &error))
        return report(error);
    for (const QString &table : perItemTables()) {
        if (!db.hasTable(table))
            continue;
        // Every per-item table the file has loses the rows keyed by the item's code, in the same
        // transaction as the gcl delete above.
        if (!deleteItemRows(db, table, row.code, &error))
            return report(error);
    }
    // The deleted item's pending recomputation has nothing left to work on.
    if (m_state.currentItemCode.compare(row.code, Qt::CaseInsensitive) == 0
        && !Staleness(db).clear({StaleKind::Machines, StaleKind::Materials, StaleKind::Table2, StaleKind::Table1},
                                &error))
        return report(error);
    if (!transaction.commit(&error))
        return report(error);

    // A deleted copy source can no longer be pasted, so the mark is dropped.
    if (m_state.sourceItemCode.compare(row.code, Qt::CaseInsensitive) == 0)
        m_state.sourceItemCode.clear();
    SwitchItem(nextCode);
    return true;
}

bool ItemTree::sortItems()
{
    if (m_prompter.yesNo(textSortQuestion()) != Prompter::Answer::Yes)
        return false;
    Database &db = m_state.projectConnection;
    QString error;
    // Takes all unit items by name, then id. Each one gets the next number under its single item
    // (the first four index characters), so siblings are renumbered 01, 02, ... in name order.
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT id, 索引 FROM gcxx WHERE length(索引)>4 ORDER BY 项目名称, id"), {}, &error);
    if (!error.isEmpty())
        return report(error);
    QHash<QString, int> counters;
    QVector<QPair<qint64, QString>> updates;
    // All new indexes are worked out before anything is written, so a single item with more than
    // 99 unit items aborts with nothing changed.
    for (const QVariantList &row : rows) {
        const QString single = row.value(1).toString().left(4);
        const int number = ++counters[single];
        const QString index = childIndex(single, number);
        if (index.isEmpty()) {
            m_prompter.info(textNoRoom());
            return false;
        }
        updates.append({row.value(0).toLongLong(), index});
    }
    Transaction transaction(db);
    if (!transaction.isActive())
        return report(db.errorString());
    for (const auto &update : updates) {
        if (!db.exec(QStringLiteral("UPDATE gcxx SET 索引=? WHERE id=?"), {update.second, update.first}, &error))
            return report(error);
    }
    if (!transaction.commit(&error))
        return report(error);
    return true;
}

bool ItemTree::copyItem(const QString &itemCode)
{
    Row row;
    // Only a unit item with a code can be marked. The mark is just the code kept in state for
    // pasteItem, and no rows are copied yet.
    if (itemCode.isEmpty() || !findRow(itemCode, &row) || itemKindOfIndex(row.index) != ItemKind::UnitItem)
        return false;
    m_state.sourceItemCode = row.code;
    return true;
}

QString ItemTree::askSharedFile(FileDialogs &dialogs)
{
    const QString extension = m_state.projectExtension;
    // Opens a file with the project's own extension, starting in the current directory.
    return AskFileName(dialogs, m_prompter, QString(), FileDialogMode::Open, QDir::currentPath(),
                       QStringLiteral("打开局域网文件"), QStringLiteral("通信工程|*.") + extension, extension,
                       extension);
}

} // namespace Quadrel
