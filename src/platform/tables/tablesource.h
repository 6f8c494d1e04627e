#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Quadrel {

// One table read as text. For a spreadsheet's sheet the columns are the
// letters A, B, C… up to the last column holding a value and the rows are
// every row from the sheet's first (row 0) to the last holding a value, each
// with one text per column ("" for an empty cell). For a database table the
// columns are the field names and the rows the records.
struct TableData
{
    QStringList columns;
    std::vector<QStringList> rows;
};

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
