#pragma once

// Shared by the readers of platform/tables: how values become text, and the
// per-format openers behind openTableSource.

#include "platform/tables/outsidereader.h"
#include "platform/tables/tablesource.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace Quadrel {
namespace TableText {

// A plain decimal to 15 significant digits, without exponent or trailing
// zeros: 0.05 → "0.05", 12 → "12", 0.1 + 0.2 → "0.3"; "" for NaN or
// infinity.
QString numberText(double value);

// A decimal as stored in a file ("  0.0500", "12.", "-.5") without padding
// and trailing zeros ("0.05", "12", "-0.5"), digit for digit; other text is
// only trimmed.
QString decimalText(const QByteArray &stored);

// The sheet column name of a 0-based index: 0 → "A", 25 → "Z", 26 → "AA".
QString columnLetters(int index);

// The name QStringDecoder takes for a Windows/DOS code page number; GB18030
// (which reads GBK and GB2312) for 0 and for a page it does not know.
QByteArray encodingOfCodePage(int codePage);

// Bytes of the named encoding as text; an encoding Qt cannot decode is read
// as GB18030.
QString decode(const QByteArray &bytes, const QByteArray &encoding);

struct SheetCell
{
    int row = 0;
    int column = 0;
    QString text;
};

// A sheet from its cells as TableData lays it out; empty texts count as no
// cell. False when the table would pass maxTableCells.
bool sheetTable(const std::vector<SheetCell> &cells, TableData *table);

// openTableSource with every reader in this process: what the reader
// program runs.
std::unique_ptr<TableSource> openTableSourceInProcess(const QString &path, QString *error);
// A source read by the reader program (.xls, .dbf, .db, .mdb).
std::unique_ptr<TableSource> openOutsideSource(const QString &path, QString *error);

std::unique_ptr<TableSource> openXlsxSource(const QString &path, QString *error);
std::unique_ptr<TableSource> openXlsSource(const QString &path, QString *error);
std::unique_ptr<TableSource> openDbfSource(const QString &path, QString *error);
std::unique_ptr<TableSource> openParadoxSource(const QString &path, QString *error);
std::unique_ptr<TableSource> openAccessSource(const QString &path, QString *error);

} // namespace TableText
} // namespace Quadrel
