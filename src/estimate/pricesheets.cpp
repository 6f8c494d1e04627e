/*
 * Lists the spreadsheet price files of a folder and loads the first table of one into captions and
 * rows of exactly PriceSheetColumns cells. Each table column is placed by sheetColumnIndex of its
 * name. findPriceSheetRow then looks rows up by an exact, case-sensitive match on their third
 * cell.
 */
#include "estimate/pricesheets.h"

#include <QDir>
#include <QFileInfo>

namespace Quadrel {

namespace {

// A row of the sheet in the sheet's own columns (A first): a column the
// table leaves out, empty from top to bottom, stays empty here.
QStringList fitted(const TableData &data, const QStringList &cells)
{
    QStringList row;
    row.resize(PriceSheetColumns);
    for (int c = 0; c < data.columns.size(); ++c) {
        const int at = sheetColumnIndex(data.columns.at(c));
        // A column that maps to no index, or to one past the last sheet column, is dropped; unset
        // cells stay empty.
        if (at >= 0 && at < PriceSheetColumns)
            row[at] = cells.value(c);
    }
    return row;
}

} // namespace

QVector<PriceSheetFile> priceSheetFiles(const QString &folder)
{
    QVector<PriceSheetFile> files;
    const QDir dir(folder);
    // completeBaseName drops only the last extension, and sorting ignores case.
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.xls"), QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries)
        files.append({entry.completeBaseName(), entry.absoluteFilePath()});
    return files;
}

bool loadPriceSheet(const QString &path, PriceSheet *sheet, QString *error)
{
    const std::unique_ptr<TableSource> source = openTableSource(path, error);
    if (!source)
        return false;
    TableData data;
    // A file without tables fails here without setting error.
    if (source->tableNames().isEmpty() || !source->readTable(0, &data, error))
        return false;
    PriceSheet loaded;
    // With no rows at all, the captions are empty cells and the list is empty.
    loaded.captions = fitted(data, data.rows.empty() ? QStringList() : data.rows.front());
    for (std::size_t n = 1; n < data.rows.size(); ++n)
        loaded.rows.append(fitted(data, data.rows.at(n)));
    *sheet = loaded;
    return true;
}

int findPriceSheetRow(const PriceSheet &sheet, const QString &text)
{
    for (int row = 0; row < sheet.rows.size(); ++row) {
        if (sheet.rows.at(row).value(2) == text)
            return row;
    }
    return -1;
}

} // namespace Quadrel
