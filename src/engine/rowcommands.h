#pragma once

#include "common/projectcontext.h"
#include "common/rowclipboard.h"
#include "engine/feetotals.h"
#include "platform/ui/prompter.h"

#include <QString>
#include <QVector>

#include <array>

namespace Quadrel {

// The table a row command works on, of one item: its key (but11 … but61)
// and its stored name (CurrentTableName; the print tables of 表四 share the
// key but41 and differ by name).
struct ItemTable
{
    QString itemCode;
    QString key;
    QString name;
};

// The rows of the table as the grid lists them, and the block the
// user selected. The commands take the block top to bottom whichever way it
// was selected.
struct GridRows
{
    QVector<qint64> ids;       // the id of every grid row, in grid order
    QVector<int> levels;       // outline level of every grid row (表二, 表五甲); empty without an outline
    int current = -1;          // the current row, from 0; -1 none
    int selectionEnd = -1;     // the other end of the selection; -1: the current row

    int upper() const;
    int lower() const;
    bool hasBlock() const { return current >= 0 && current < ids.size(); }
    // The last row of the branch that row heads (row itself without children).
    int branchEnd(int row) const;
};

// Cut (miECut) and copy (miECopy): the block's ids, table and item (of the
// project file projectPath) replace clipboard. A copy on the 表四 master list
// also sets copiedRowMarker to "but41:" + id of the current row for the
// supplementary material dialog; any other cut or copy clears it. Without a
// block nothing changes.
void takeRows(const ItemTable &table, const QString &projectPath, const GridRows &grid, RowClipboard::Mode mode,
              RowClipboard &clipboard, QString &copiedRowMarker);

// What a row command changed, for the window's reload.
struct RowCommandOutcome
{
    bool changed = false;          // rows were written: reload the table
    QVector<qint64> selectIds;     // the rows to select after the reload (top to bottom)
};

// PasteRows: the clipboard's 表三甲 rows of this project (wherever they now
// stand, in any item) with their consumption rows join table's item as
// one block after the current row (at the end of the quota rows when the
// current row is none of them). A copy leaves the source rows as they are;
// a cut moves them: the pasted rows take over the take-off lines (gcl), the
// source rows and their consumption rows go, and the clipboard is emptied.
// Rows that no longer exist are skipped. Only on 表三甲 (key but31) with rows
// taken from 表三甲 of project file projectPath; anything else changes
// nothing. One transaction with the renumbering and jsb3; the
// consumption-based tables are marked stale. After a cut from another item
// that item is computed again as a whole, 表一 at that item's own 汇率.
bool pasteRows(const ProjectContext &ctx, FeeTotals &totals, const ItemTable &table, const QString &projectPath,
               RowClipboard &clipboard, const GridRows &grid, RowCommandOutcome *outcome = nullptr,
               QString *error = nullptr);

// MoveRows: direction 0 up, 1 down, one place.
//  - 表二 and 表五甲: the outline node of the current row with its children
//    changes place with its neighbouring sibling; nothing without one.
//  - 表三甲: the block changes place with the quota row above or below it.
// Every row of the table gets its own sort number in the new order (parent
// links of 表二 and 表五甲 follow their parent), so no two rows tie. Other
// tables change nothing. One transaction.
bool moveRows(const ProjectContext &ctx, FeeTotals &totals, const ItemTable &table, const GridRows &grid,
              int direction, RowCommandOutcome *outcome = nullptr, QString *error = nullptr);

// SortTable: after "是否对子目按章节进行排序？" the item's quota rows are
// ordered by 定额编号 and the old chapter headings replaced by new ones from
// the library's chapter list (desyb), a heading before the first row of each
// chapter (and of its part, when the chapter is the part's first). Rows
// without 章号 get the code's prefix (TX1 without a "-"). Only on 表三甲.
// One transaction with the renumbering and jsb3.
bool sortTable(const ProjectContext &ctx, Prompter &prompter, FeeTotals &totals,
               const ItemTable &table, RowCommandOutcome *outcome = nullptr, QString *error = nullptr);

// Delete (miEDelete) by table.key, after the table's question, with
// the clean-up each table needs and its computation, as one transaction:
//  - 表一: the current row when it is not an automatic row;
//  - 表二, 表五甲: the block with every descendant of its last row;
//  - 表三甲: the quota rows of the block with their take-off and consumption rows;
//  - 表三乙/丙: the detail lines of the block; 表五乙: the block;
//  - 表四: Yes deletes the rows from the table shown and from the print
//    table of their source, No also from every consumption list of the item;
//    every print table touched is recomputed.
// exchangeRate is the 汇率 of table's item, which 表一 reads.
bool deleteRows(const ProjectContext &ctx, Prompter &prompter, FeeTotals &totals, const ItemTable &table,
                double exchangeRate, const GridRows &grid, RowCommandOutcome *outcome = nullptr,
                QString *error = nullptr);

// Bookmarks: four slots holding grid rows counted from 1; 0 is free.
using BookmarkRows = std::array<int, 4>;
// miEsetbq: gridRow (from 0) is bookmarked, or its bookmark removed. With
// all four slots taken a new one is refused (false).
bool toggleBookmark(BookmarkRows &bookmarks, int gridRow);
// miEsetbq1 (direction -1) and miEsetbq2 (+1): the nearest bookmarked row
// above or below gridRow (from 0), or -1.
int nextBookmark(const BookmarkRows &bookmarks, int gridRow, int direction, int rowCount);

// The questions, with their list of rows.
QString deleteFeeRowQuestion();                            // 是否删除当前费用行？
QString sortQuestion();                                    // 是否对子目按章节进行排序？

} // namespace Quadrel
