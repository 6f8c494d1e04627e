#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"
#include "platform/ui/prompter.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace Quadrel {

// What became of one cell edit.
enum class CellEditResult {
    Saved,      // the value is in the row
    Refused,    // the value was refused and the message shown; the caller restores the old text
    NoRow,      // no row to store into (empty grid, a row deleted meanwhile): nothing happened
};

// editxx: stores one cell of a row of an estimate table of the open project.
// table is the table on screen (CurrentTableName), field the column behind
// the grid cell (field n of the view's select list), id the row's id.
//
// A numeric column takes only a number: an empty text stores an empty
// value, a number text the number, and anything else is refused with
// "当前数据无法保存！请检查输入是否有误！" through prompter, the row keeping
// its value (SQLite would store the text as it stands). The one exception is
// the quantity (数量) of 表三甲, which is evaluated as a formula ("2/3"
// stores 0.67); a formula that does not evaluate is refused the same way.
// shown receives the text the cell shows afterwards (the formula's result).
// A table or field outside the project's estimate tables is refused.
CellEditResult editxx(Database &project, Prompter &prompter, const QString &table, qint64 id, const QString &field,
                      const QVariant &value, QString *shown = nullptr);

// After editxx saved a cell of a 表三甲 row: what that column asks for. 定额编号
// gives the row its 章号 when it has none; 数量 (unless it equals
// previousQuantity, the quantity the grid showed before the edit), 单位技工,
// 单位普工, rate and rate1 recompute the row's settled labour and then the
// table (jsb3); a new quantity also marks the consumption-based tables stale
// (StaleKind::Materials, Machines). One transaction: its own, or a step of
// the caller's, which then takes the whole action back on failure. The row
// belongs to item itemCode.
bool afterQuotaCellEdit(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, qint64 id,
                        const QString &field, double previousQuantity, QString *error = nullptr);

// A cell edit of table (of item itemCode) with everything it recomputes, as one
// transaction: editxx, then what the edited field asks for (AfterCellEdit,
// engine/celledits.h); any other table than 表三甲 also marks the tables
// computed from it stale (StaleKind::Table2, Table1). previousQuantity goes
// to afterQuotaCellEdit for an edit of 表三甲's 数量. When the recomputation
// fails, the new value goes back with it, totals and what is stale stay as
// they were, and cellNotSavedMessage with the reason is shown through
// prompter (Refused). exchangeRate is the item's (表五乙 converts its prices
// with it).
CellEditResult storeCell(const ProjectContext &ctx, Prompter &prompter, FeeTotals &totals,
                         const QString &itemCode, double exchangeRate, const QString &table, qint64 id,
                         const QString &field, const QVariant &value, double previousQuantity,
                         QString *shown = nullptr, QString *error = nullptr);

// How newbh numbers the rows of a table other than 表三甲.
enum class Renumbering {
    Whole,        // every row from 1, with one number free before grid row row + 1
    BelowCurrent, // only the rows below the current one, freeing its successor's number
};

// newbh: renumbers the rows of table (a stored table name) of item itemCode.
//
// 表三甲: how, row and the grid are not needed; the item's quota and chapter
// rows (SUBSORT 1) get sort 1, 2, … in their present order (SUBSORT, sort,
// id) and every row with a 定额编号 the next printed number 序号, in one
// statement.
//
// Every other table follows the grid: gridRowIds are the ids of grid rows
// 1 … n in order. Whole numbers every row from 1, leaving one number free
// before grid row row + 1 when row is not 0; BelowCurrent gives the rows
// below currentRow the sort i + 1 (i their grid row), so the number after
// the current row is free.
bool newbh(Database &project, const QString &itemCode, const QString &table, Renumbering how, int row,
           const QVector<qint64> &gridRowIds = {}, int currentRow = 0, QString *error = nullptr);

// An empty 表三甲 row starts with the code prefix of the row above ("TXL1-",
// "Tx-") only to help typing a code; a row that holds nothing else (no
// library code, name, unit, remark, quantity, labour, consumption or take-off
// lines) is no row. Deletes such rows of itemCode (of every item when it is
// empty) but the row keepId, and renumbers their items' rows as a delete
// does. One transaction; removed receives how many went.
bool removePrefixRows(Database &db, const QString &itemCode, qint64 keepId = 0, int *removed = nullptr,
                      QString *error = nullptr);

// "当前数据无法保存！请检查输入是否有误！"
QString cellNotSavedMessage();
// A cell the file would not take (a full or read-only disk): not the
// user's input, so the message gives the reason instead of asking him to
// check it. "当前数据无法保存！\n" + reason
QString cellNotWrittenMessage(const QString &reason);

// The refusal of a value typed into a cell of a material's 材料来源 (SOURCE,
// 来源) or 类别 (TYPE) that is none of the list's, naming the list; empty when
// the value may be stored or the cell is no such cell. table is a stored
// table name (b4, a 表四 print table, hlb).
QString listedMaterialValueRefusal(const QString &table, const QString &column, const QVariant &value);

} // namespace Quadrel
