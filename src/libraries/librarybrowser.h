#pragma once

#include "platform/grid/gridquery.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Quadrel {

class Database;

// What the library windows and the estimate window's library panel read
// from the open quota library, decided without widgets: the chapter and
// material category trees, the list queries and the searches.

// One node of the chapter tree (desyb). The node keeps its row's id and its
// chapter key, so what a click shows never depends on where the node stands
// in the tree: libraries with gaps in their ids or rows without a caption
// list the right quotas all the same.
struct ChapterNode
{
    qint64 rowId = 0;        // desyb.id
    QString caption;         // 内容
    QString chapterKey;      // 起始定额编号: the 索引 the chapter's quotas carry
    int level = 1;           // parent 1 to 5; any other value is level 6
    int parent = -1;         // index of the parent node in the list; -1 for a root
};

// The chapter tree in id order. A row without 内容 gets no node. A node
// hangs under the last node one level up read before it; when its own root
// has no such node (a level skipped), under the nearest shallower one, so
// no chapter is lost. progress, when given, follows the one pass over the
// rows: (0, rows) first, (n, rows) after row n, (0, rows) at the end.
QVector<ChapterNode> loadChapterTree(const Database &library, QString *error = nullptr,
                                     const std::function<void(int value, int maximum)> &progress = {});

// 起始定额编号 and 工作内容 of the chapter row rowId; false when the row is
// not there.
struct ChapterContent
{
    QString chapterKey;
    QString workContent;
};
bool chapterContent(const Database &library, qint64 rowId, ChapterContent *content);

// One node of the material category tree (cjsyb).
struct CategoryNode
{
    qint64 rowId = 0;        // cjsyb.id
    QString caption;         // mc
    QString syid;            // outline code, two characters a level
    int level = 1;           // syid length / 2
    int parent = -1;
};

// The category tree in id order: codes of length 2, 4, 6, 8 and 10 with a
// caption; other rows get no node.
QVector<CategoryNode> loadCategoryTree(const Database &library, QString *error = nullptr);

// The captions from the root down to node index, joined by "\".
QString categoryPath(const QVector<CategoryNode> &nodes, int index);

// The materials of a category live in clk_yh when its code begins "05"
// (the user-material branch), otherwise in clk.
QString materialTableForCategory(const QString &syid);
// A material search looks in clk_yh when the selected category lies under
// "用户主材", otherwise in clk.
QString materialTableForSearch(const QVector<CategoryNode> &nodes, int selected);

// The lists of the panel. Every value is a bound parameter; search texts
// are LIKE patterns with % and _ escaped, so they match literally.
GridQuery firstQuotasQuery();                            // the first ten quotas
GridQuery chapterQuotasQuery(const QString &chapterKey); // 索引 = the chapter key
GridQuery quotaCodeSearchQuery(const QString &text);     // 编号 contains text
GridQuery quotaNameSearchQuery(const QString &text);     // 名称 contains text
// Machines (表三乙 on screen) or instruments (any other table).
GridQuery machineListQuery(bool machinesNotInstruments);
// Machines and instruments together.
GridQuery machineCodeSearchQuery(const QString &text);
GridQuery machineNameSearchQuery(const QString &text);
// table is clk or clk_yh; any other name gives an invalid query. withTaxRate
// adds 税率 after 单价 (VAT-era libraries); the type column comes last and is
// hidden.
GridQuery materialCategoryQuery(const QString &table, const QString &syid, bool withTaxRate);
GridQuery materialCodeSearchQuery(const QString &table, const QString &text);
GridQuery materialNameSearchQuery(const QString &table, const QString &text);

// Whether two queries ask for the same rows (same statement, same values).
bool sameQuery(const GridQuery &a, const GridQuery &b);

// The searches of the panel: codes first; when no code matches, names.
enum class LibrarySearch { Quotas, Materials, Machines };

struct SearchResult
{
    GridQuery query;         // the query whose rows the list shows
    bool found = false;      // it has rows
};

// materialTable names the table of a material search (clk or clk_yh).
SearchResult searchLibrary(const Database &library, LibrarySearch what, const QString &text,
                           const QString &materialTable = QString());

// The material search box's design entry "显示全部": choosing it lists every
// material of the table.
QString showAllEntry();

// Adds a search text to a search box's history: only a text that is not
// empty, found rows and is not in the list yet. True when it was added.
bool addToSearchHistory(QStringList &history, const QString &text, bool found);

// The work content of a chapter as the panel shows it: Qt rich text when
// the stored text is marked up, plain text otherwise.
struct WorkContent
{
    QString text;
    bool richText = false;
};
WorkContent workContent(const QString &stored);

} // namespace Quadrel
