/*
 * Builds the read-only list queries and the two outline trees that a quota library browser shows,
 * and runs its searches against an open library. The anonymous helpers shape each GridQuery in
 * steps: readOnlyList sets the table, the columns and id order, and quotaList, machineList and
 * materialList add filters and the column layout. The tree loaders read desyb and cjsyb in id
 * order and link each node to its parent through attach, which remembers the index of the last
 * node seen at each level. searchLibrary tries the code query first and switches to the name query
 * only when hasRows finds no match.
 */
#include "libraries/librarybrowser.h"

#include "platform/grid/columnlayout.h"
#include "platform/db/database.h"

#include <QTextDocument>

#include <array>

namespace Quadrel {

namespace {

const Qt::Alignment centre = Qt::AlignCenter;

// Layout indices in quotaList and machineList follow these lists: 0 is the id shown as 序号 and 3 is
// 单位.
const char *const quotaColumns = "id as 序号,编号,名称,单位,技工工日,普工工日";
const char *const machineColumns = "id as 序号,机械编号,机械名称,单位,台班单价,备注";

// A search text as a LIKE pattern that matches it anywhere, literally.
QVariant containing(const QString &text)
{
    // With both ends open, the text "12" matches a code such as "TX12-3" as well as "12".
    return QVariant(QLatin1Char('%') + escapeLike(text) + QLatin1Char('%'));
}

// Every column of the result is read-only and rows come in id order; callers add filters and
// layout afterwards.
GridQuery readOnlyList(const char *table, const char *columns)
{
    GridQuery query;
    query.table = QString::fromUtf8(table);
    query.columns = parseSelectList(columns);
    for (GridColumn &column : query.columns)
        column.editable = false;
    // Library lists come in the order the library keeps its rows.
    query.orderBy = {QStringLiteral("id")};
    return query;
}

GridQuery quotaList(const QVector<GridFilter> &filters)
{
    // Column indices follow quotaColumns: 1 编号, 2 名称, 3 单位, 4 and 5 the two 工日 columns.
    GridQuery query = readOnlyList("dek", quotaColumns);
    query.filters = filters;
    ColumnLayout(query.columns).align(0, centre).align(3, centre).width(1, 1000).width(2, 4000).width(3, 800).width(
        4, 5, 850);
    return query;
}

GridQuery machineList(const GridFilter &filter)
{
    GridQuery query = readOnlyList("jxk", machineColumns);
    // A machine list always carries exactly one filter.
    query.filters = {filter};
    ColumnLayout(query.columns).align(0, centre).align(3, centre).width(2, 4000);
    return query;
}

bool isMaterialTable(const QString &table)
{
    // Only these two names may reach materialList, because the name becomes the query's table.
    return table == QLatin1String("clk") || table == QLatin1String("clk_yh");
}

GridQuery materialList(const QString &table, bool withTaxRate, const QVector<GridFilter> &filters)
{
    // The header documents the default GridQuery as invalid, so hasRows answers false for it
    // without running anything.
    if (!isMaterialTable(table))
        return GridQuery();
    // The select list is the same for both material tables, so the query is built for clk and then
    // pointed at table.
    GridQuery query = readOnlyList("clk",
                                   withTaxRate ? "id as 序号,材料编号,材料名称,规格程式,单位,单价,税率,type"
                                               : "id as 序号,材料编号,材料名称,规格程式,单位,单价,type");
    query.table = table;
    query.filters = filters;
    // type is always the last column: index 6 without 税率 (7 columns) and index 7 with it (8
    // columns), so columnCount() - 1 hides it either way.
    ColumnLayout(query.columns).align(0, centre).align(4, centre).width(2, 4000).hide(query.columnCount() - 1);
    return query;
}

bool hasRows(const Database &library, const GridQuery &query)
{
    // An invalid query never reaches the database.
    if (!query.isValid())
        return false;
    QVariantList params;
    // Wrapping the list's own statement in EXISTS makes the check use the same filters and bound
    // values as the list will; sql() fills params with those values.
    const QString sql = QStringLiteral("SELECT EXISTS(") + query.sql(&params) + QLatin1Char(')');
    return library.queryValue(sql, params).toInt() == 1;
}

// Hangs a node of level under the last node one level up, or, when the
// current branch skipped that level, under the nearest shallower one.
// Deeper slots are cleared, so a new branch never reaches into an old one.
template<typename Node, std::size_t Levels>
void attach(QVector<Node> &nodes, Node node, std::array<int, Levels> &lastAt)
{
    // A node whose level has no filled slot above it becomes a root with parent -1.
    node.parent = -1;
    // Example: with nodes of level 1 at index 0 and level 2 at index 1, a level-4 node finds
    // lastAt[3] = -1, then lastAt[2] = 1, and hangs under node 1.
    for (int level = node.level - 1; level >= 1; --level) {
        if (lastAt[std::size_t(level)] >= 0) {
            node.parent = lastAt[std::size_t(level)];
            break;
        }
    }
    // The size before appending is the index the new node will have.
    const int index = int(nodes.size());
    nodes.append(node);
    // node.level must be from 1 to Levels - 1, because it indexes lastAt directly; slot 0 is never
    // used.
    lastAt[std::size_t(node.level)] = index;
    // Example: after a level-2 node, slots 3 and up become -1, so a following level-4 node cannot
    // attach to a level-3 node from the previous branch.
    for (std::size_t level = std::size_t(node.level) + 1; level < Levels; ++level)
        lastAt[level] = -1;
}

} // namespace

QVector<ChapterNode> loadChapterTree(const Database &library, QString *error,
                                     const std::function<void(int value, int maximum)> &progress)
{
    QVector<ChapterNode> nodes;
    const auto rows = library.queryRows(
        QStringLiteral("SELECT id, 内容, parent, 起始定额编号 FROM desyb ORDER BY id"), {}, error);
    // Seven slots let levels 1 to 6 index the array directly.
    std::array<int, 7> lastAt;
    lastAt.fill(-1);
    const int count = int(rows.size());
    // The maximum is the count of rows read, including rows that will be skipped.
    if (progress)
        progress(0, count);
    int done = 0;
    for (const QVariantList &row : rows) {
        // done grows before the caption check, so skipped rows still move the progress on.
        if (progress)
            progress(++done, count);
        ChapterNode node;
        node.caption = row.value(1).toString();
        if (node.caption.isEmpty())
            continue;
        node.rowId = row.value(0).toLongLong();
        bool isNumber = false;
        const int parent = row.value(2).toInt(&isNumber);
        // The parent column holds the level itself: "3" gives level 3, while "0", "9" or text that
        // is not a number give level 6.
        node.level = isNumber && parent >= 1 && parent <= 5 ? parent : 6;
        node.chapterKey = row.value(3).toString();
        attach(nodes, node, lastAt);
    }
    // Reset to zero once the pass is over.
    if (progress)
        progress(0, count);
    return nodes;
}

bool chapterContent(const Database &library, qint64 rowId, ChapterContent *content)
{
    const auto rows = library.queryRows(
        QStringLiteral("SELECT 起始定额编号, 工作内容 FROM desyb WHERE id = ? ORDER BY id LIMIT 1"), {rowId});
    if (rows.isEmpty())
        return false;
    // content may be null when only the row's existence matters.
    if (content) {
        content->chapterKey = rows.first().value(0).toString();
        content->workContent = rows.first().value(1).toString();
    }
    return true;
}

QVector<CategoryNode> loadCategoryTree(const Database &library, QString *error)
{
    QVector<CategoryNode> nodes;
    const auto rows = library.queryRows(QStringLiteral("SELECT id, syid, mc FROM cjsyb ORDER BY id"), {}, error);
    // Six slots cover levels 1 to 5, the most a 10-character code allows.
    std::array<int, 6> lastAt;
    lastAt.fill(-1);
    for (const QVariantList &row : rows) {
        CategoryNode node;
        node.rowId = row.value(0).toLongLong();
        node.syid = row.value(1).toString();
        node.caption = row.value(2).toString();
        // Example: "03" is level 1 and "0301" is level 2; "030", an empty code or a 12-character
        // code gets no node.
        const int length = int(node.syid.size());
        if (node.caption.isEmpty() || length < 2 || length > 10 || length % 2 != 0)
            continue;
        node.level = length / 2;
        attach(nodes, node, lastAt);
    }
    return nodes;
}

QString categoryPath(const QVector<CategoryNode> &nodes, int index)
{
    QStringList captions;
    // A parent always stands before its child, so the walk ends.
    while (index >= 0 && index < nodes.size()) {
        captions.prepend(nodes.at(index).caption);
        index = nodes.at(index).parent;
    }
    // A node three levels deep gives "A\B\C".
    return captions.join(QLatin1Char('\\'));
}

QString materialTableForCategory(const QString &syid)
{
    return syid.startsWith(QLatin1String("05")) ? QStringLiteral("clk_yh") : QStringLiteral("clk");
}

QString materialTableForSearch(const QVector<CategoryNode> &nodes, int selected)
{
    // Any caption on the path counts, the selected node's own caption included; an empty path
    // gives clk.
    return categoryPath(nodes, selected).contains(QStringLiteral("用户主材")) ? QStringLiteral("clk_yh")
                                                                               : QStringLiteral("clk");
}

GridQuery firstQuotasQuery()
{
    // No filters; limit cuts the id-ordered list to its first ten rows.
    GridQuery query = quotaList({});
    query.limit = 10;
    return query;
}

GridQuery chapterQuotasQuery(const QString &chapterKey)
{
    // Equals compares the key exactly, so a chapter key is never read as a pattern.
    return quotaList({{QStringLiteral("索引"), GridFilter::Op::Equals, chapterKey}});
}

GridQuery quotaCodeSearchQuery(const QString &text)
{
    return quotaList({{QStringLiteral("编号"), GridFilter::Op::Like, containing(text)}});
}

GridQuery quotaNameSearchQuery(const QString &text)
{
    return quotaList({{QStringLiteral("名称"), GridFilter::Op::Like, containing(text)}});
}

GridQuery machineListQuery(bool machinesNotInstruments)
{
    // 备注 holds 机械费 for machines and 仪表费 for instruments.
    return machineList({QStringLiteral("备注"), GridFilter::Op::Equals,
                        machinesNotInstruments ? QStringLiteral("机械费") : QStringLiteral("仪表费")});
}

GridQuery machineCodeSearchQuery(const QString &text)
{
    return machineList({QStringLiteral("机械编号"), GridFilter::Op::Like, containing(text)});
}

GridQuery machineNameSearchQuery(const QString &text)
{
    return machineList({QStringLiteral("机械名称"), GridFilter::Op::Like, containing(text)});
}

GridQuery materialCategoryQuery(const QString &table, const QString &syid, bool withTaxRate)
{
    // The category is matched through 序号 compared exactly with the category's syid.
    return materialList(table, withTaxRate, {{QStringLiteral("序号"), GridFilter::Op::Equals, syid}});
}

// A search lists materials of every category, which share no VAT era, so
// it never shows 税率.
GridQuery materialCodeSearchQuery(const QString &table, const QString &text)
{
    return materialList(table, false, {{QStringLiteral("材料编号"), GridFilter::Op::Like, containing(text)}});
}

GridQuery materialNameSearchQuery(const QString &table, const QString &text)
{
    return materialList(table, false, {{QStringLiteral("材料名称"), GridFilter::Op::Like, containing(text)}});
}

bool sameQuery(const GridQuery &a, const GridQuery &b)
{
    QVariantList paramsA;
    QVariantList paramsB;
    // Two searches for different texts build the same statement text, so the bound values must be
    // compared as well.
    return a.sql(&paramsA) == b.sql(&paramsB) && paramsA == paramsB;
}

QString showAllEntry()
{
    return QStringLiteral("显示全部");
}

SearchResult searchLibrary(const Database &library, LibrarySearch what, const QString &text,
                           const QString &materialTable)
{
    SearchResult result;
    GridQuery byName;
    switch (what) {
    case LibrarySearch::Quotas:
        result.query = quotaCodeSearchQuery(text);
        byName = quotaNameSearchQuery(text);
        break;
    case LibrarySearch::Machines:
        result.query = machineCodeSearchQuery(text);
        byName = machineNameSearchQuery(text);
        break;
    case LibrarySearch::Materials:
        // The show-all entry skips the code/name fallback and lists the whole table without a
        // filter.
        if (text == showAllEntry()) {
            result.query = materialList(materialTable, false, {});
            result.found = hasRows(library, result.query);
            return result;
        }
        result.query = materialCodeSearchQuery(materialTable, text);
        byName = materialNameSearchQuery(materialTable, text);
        break;
    }
    // Example: "钢" matches no material code, so the list switches to materials whose name contains
    // "钢"; found tells whether even that has rows.
    result.found = hasRows(library, result.query);
    if (!result.found) {
        result.query = byName;
        result.found = hasRows(library, result.query);
    }
    return result;
}

bool addToSearchHistory(QStringList &history, const QString &text, bool found)
{
    // Texts that found nothing are kept out, so the history only offers searches that list
    // something; new texts go to the end.
    if (text.isEmpty() || !found || history.contains(text))
        return false;
    history.append(text);
    return true;
}

WorkContent workContent(const QString &stored)
{
    WorkContent content;
    content.text = stored;
    // Qt::mightBeRichText only guesses from the text's start, so a plain text with tag-like
    // content can be shown as rich text.
    content.richText = Qt::mightBeRichText(stored);
    return content;
}

} // namespace Quadrel
