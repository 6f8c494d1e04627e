#pragma once

#include "platform/tables/tablesource.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// The price sheets the library panel offers below the material categories:
// every .xls and .xlsx file of the folder (定额文件 of the program folder),
// by file name.
struct PriceSheetFile
{
    QString caption;   // the file name without its extension
    QString path;
};
QVector<PriceSheetFile> priceSheetFiles(const QString &folder);

// The columns a price sheet shows.
constexpr int PriceSheetColumns = 6;

// The first sheet of a price file: its first row as the captions, the rows
// below it as the list, each cut or padded to PriceSheetColumns cells.
struct PriceSheet
{
    QStringList captions;
    QVector<QStringList> rows;
};
// False, with the reason in error, for a file that cannot be read (sheet
// left as it was).
bool loadPriceSheet(const QString &path, PriceSheet *sheet, QString *error = nullptr);

// The first list row whose column 2 holds exactly text; -1 when none does.
int findPriceSheetRow(const PriceSheet &sheet, const QString &text);

} // namespace Quadrel
