#pragma once

#include "platform/tables/tablesource.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace Quadrel {

class PriceFile;

// 导入价格: a price workbook (a provincial 信息价 bulletin, .xlsx or .xls)
// brought into a price file. The user names above the sheet's columns the
// fields they hold, as every import does (mappedColumns); 材料编号 and 单价
// are needed, 名称, 规格 and 单位 are only shown in the preview.
//
// Which rows count: a row with an empty 单价 (a title, a section heading, a
// note, a material without a quote) is passed over; a row whose 单价 is a
// number sets the price of its 材料编号, a later row of the same code
// (case aside, as the file compares codes) winning. Before the first such
// row, a 单价 cell without any digit is the heading row ("单价(元)") and is
// passed over too. Any other 单价 that is no number, and a number without a
// 材料编号, stop the import at that row.

// The fields of the "设置" row, "无" first.
QStringList priceImportFields();

// The mapping the sheet's heading suggests: in the rows above the first
// number, a short cell ending with a field's word (编号, 编码 or 代码;
// 名称 or 品名; 规格 or 型号; 单位; 单价, 价格, 除税价, 信息价 or 市场价, as
// in "材料名称" or "除税价(元)") names its column, the first such cell of a
// field counting; every other column "无". A price with tax in it (含税价)
// is never taken for 单价: estimates price materials without VAT. A cell
// that says something (为, 均, 是, 按: "价格为除税价") is a note, not a heading.
QStringList suggestedPriceMapping(const TableData &sheet);

// The heading of a sheet (its width and the cells of its rows above the
// first number), by which a workbook of the same layout is known again.
QString priceSheetHeading(const TableData &sheet);

// "请选择相关材料编号列!" or "请选择相关单价列!"; empty when the mapping will do.
QString priceMappingMessage(const QStringList &mapping);

// One price of the workbook as the import will write it.
struct PriceImportRow
{
    int sheetRow = 0;        // the row as the spreadsheet numbers it (1 the first)
    QString code;            // 材料编号
    QString name;            // 名称
    QString modelSize;       // 规格
    QString unit;            // 单位
    double price = 0;        // 单价
    bool hasFilePrice = false;  // the file has a market price for the code
    double filePrice = 0;       // that price

    bool adds() const { return !hasFilePrice; }
    bool changes() const { return !hasFilePrice || filePrice != price; }
};

// The preview: the prices in sheet order, and how many the import adds,
// changes and finds already set.
struct PriceImport
{
    QVector<PriceImportRow> rows;
    int added = 0;
    int updated = 0;
    int unchanged = 0;
};

// Reads the prices of sheet under mapping and sets each against the file's
// market price. False with the message (naming the row) when the mapping
// lacks a field, a row is wrong (above) or the sheet holds no price.
bool readPriceImport(const TableData &sheet, const QStringList &mapping, const PriceFile &file, PriceImport *out,
                     QString *error = nullptr);

// Writes the prices that change, as one transaction: the code's first jgk
// row (a new one when it has none) and every jgsy row linked to it (cjid1)
// take the price, as a price typed in the editor does. Nothing is written
// on a failure.
bool writePriceImport(PriceFile &file, const PriceImport &import, QString *error = nullptr);

// The whole command on the table sheet of the workbook at path: read, set
// against the file, written. done (may be null) receives what was written.
bool importPriceWorkbook(PriceFile &file, const QString &path, int sheet, const QStringList &mapping,
                         PriceImport *done = nullptr, QString *error = nullptr);

// The codes of import that no quota library in libraryFolder (its *.qdlb,
// materials of clk and clk_yh, case aside) knows, in sheet order: their
// prices would reach no material.
QStringList codesInNoLibrary(const PriceImport &import, const QString &libraryFolder, QString *error = nullptr);
// The question before such prices are imported, naming the codes (the
// first 20, then how many more).
QString codesInNoLibraryQuestion(const QStringList &codes);

// "无法读取价格工作簿！\n" + reason
QString unreadablePriceWorkbookMessage(const QString &reason);
// "第" + row + "行的单价[" + text + "]不是数字，没有导入任何价格！"
QString priceRowNotNumberMessage(int row, const QString &text);
// "第" + row + "行有单价而没有材料编号，没有导入任何价格！"
QString priceRowWithoutCodeMessage(int row);
// "工作表中没有可导入的价格！"
QString noPricesInSheetMessage();
// "导入价格成功！新增[" + added + "]项，更新[" + updated + "]项"
QString pricesImportedMessage(const PriceImport &import);

} // namespace Quadrel
