#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// A table of one item kept in a file of its own: 表一 (qdt1), 表二 (qdt2)
// and 表五甲 (qdt5).
struct TableFileKind
{
    QString key;         // CurrentTableKey: but11, but21, but51
    QString table;       // the project table and the file's table
    QString extension;   // without the dot
    QString saveTitle;   // "另存为表一文件"
    QString openTitle;   // "打开表一文件"
    QString filter;      // "表一文件|*.qdt1|"
};

// The kind of table file for the table on screen; null for a table that has
// none.
const TableFileKind *tableFileKind(const QString &key);

// The empty database every table file starts from: 模板文件/模板设置.qdts of
// the program folder. Without it the program writes no table files.
QString tableFileSeedPath();

// "对不起！导入数据没有内容！"
QString tableFileEmptyMessage();

// Writes the item's rows of kind's table to path, every column as the
// project has it, in a table of the same name. The file is made from the
// seed and written whole or not at all: a failure leaves path as it was.
bool saveTableFile(const Database &project, const TableFileKind &kind, const QString &itemCode,
                   const QString &seedPath, const QString &path, QString *error = nullptr);

enum class TableFileLoad {
    Loaded,     // the item's rows replaced and computed
    NoContent,  // not a table file of this table, or no rows: nothing changed
    Failed      // a write or the computation failed: rolled back, error says why
};

// Replaces item itemCode's rows of kind's table with the rows of the
// table file at path, opened read-only. Columns are matched by name, so a
// file from a project without VAT columns (or with its columns in another
// order) loads into any item; columns the file lacks take their defaults.
// Then the fee parents are linked again (表二, 表五甲) and the table is
// computed, all in one transaction; exchangeRate is the item's 汇率, which
// 表一 reads.
TableFileLoad loadTableFile(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                            const TableFileKind &kind, const QString &path, QString *error = nullptr);

} // namespace Quadrel
