#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Quadrel {

// One table read as text. For a spreadsheet's sheet the columns are those
// holding a value, named by their letters (A, B, D, XFD: a column empty
// from top to bottom is left out), and the rows are every row from the
// sheet's first (row 0) to the last holding a value, each with one text per
// column ("" for an empty cell). For a database table the columns are the
// field names and the rows the records.
struct TableData
{
    QStringList columns;
    std::vector<QStringList> rows;
};

// The most cells (rows × columns) a table may have: a hundred thousand rows
// of twenty columns. A file whose table would have more is refused as
// damaged rather than fill the memory: a few kilobytes of workbook can name
// a cell two million rows down or sixteen thousand columns across.
constexpr qint64 maxTableCells = 2000000;

// The position in its sheet (0 for A, 25 for Z, 26 for AA) of a column of a
// spreadsheet's table, by its letters; -1 for a name that is no column's.
int sheetColumnIndex(const QString &letters);

// An import names, above each column of a table, the field it holds (its
// "设置" row); "无" leaves a column out. Field → column (0-based): the last
// column naming a field wins; "无" and empty names map nothing.
QHash<QString, int> mappedColumns(const QStringList &mapping);

// A file of tables from another program, opened read-only: a workbook's
// sheets, a dBase or Paradox file's one table, an Access file's user tables.
//
// Texts are UTF-8 whatever the file's code page; numbers are plain decimals
// without exponent or trailing zeros (0.05, 12, -3.5) to 15 significant
// digits; dates "yyyy-MM-dd" (with " HH:mm:ss" where the value has a time);
// yes/no fields "1" or "0"; an empty or Null value "".
class TableSource
{
public:
    virtual ~TableSource();
    virtual QStringList tableNames() const = 0;
    virtual bool isSpreadsheet() const = 0;
    // Reads table index of tableNames(); false with error set when the index
    // is out of range or the table cannot be read.
    virtual bool readTable(int index, TableData *out, QString *error) = 0;
};

// Opens path by its extension (case ignored): .xlsx, .xls, .dbf, .db
// (Paradox) or .mdb (Access). nullptr with error set for another extension,
// a missing file, or a file that is not of its extension's kind. All but
// .xlsx are read by the reader program (platform/tables/outsidereader.h):
// a file that makes it fail is refused with damagedFileMessage.
std::unique_ptr<TableSource> openTableSource(const QString &path, QString *error);

} // namespace Quadrel
