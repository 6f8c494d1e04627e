#pragma once

#include "platform/grid/gridquery.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace Quadrel {

class Database;

// What the library maintenance windows change in the open quota library,
// decided without widgets. Every command is one transaction: it is written
// whole or, on a failure, not at all and the reason is returned. Refusals
// the user must read come back as the program's message text.

// A consumption row of a quota item: a material (dezck) or a machine (dejxk).
// The picker hands the kind over as lb: "0" materials, anything else machines.
enum class ResourceKind { Material, Machine };
ResourceKind resourceKindOf(const QString &lb);

// The outcome of a command: done, refused with a message for the user, or
// failed (a statement did not run; error says why).
struct EditOutcome
{
    enum class Result { Done, Refused, Failed, Nothing };
    Result result = Result::Nothing;
    QString message;          // the user's message of a refusal, the reason of a failure

    bool done() const { return result == Result::Done; }
    static EditOutcome ok() { return {Result::Done, QString()}; }
    static EditOutcome refused(const QString &text) { return {Result::Refused, text}; }
    static EditOutcome failed(const QString &text) { return {Result::Failed, text}; }
};

// Columns that hold numbers take a number only; any other text is refused.
// An empty cell is no number either: it would read as 0 in every amount.
// "对不起！[" + column + "]只能输入数字！"
QString numbersOnlyMessage(const QString &column);
// The number a cell's text stands for, or nothing.
bool cellNumber(const QVariant &value, double *number);

// ---- quota items (dek) and their consumption

// The items of a chapter for the maintenance grid: 序号 (id), 编号, 名称, 单位,
// 技工工日, 普工工日, 说明 (hidden), 标志 (check box, read-only), and the row's
// id last, hidden (the grid's key). 编号 is edited only on user items.
GridQuery chapterItemsQuery(const QString &chapterKey);
// The items whose 编号 contains text, or when none does, those whose 名称
// contains it; an empty text lists every item. found is false when nothing
// matched.
GridQuery itemSearchQuery(const Database &library, const QString &text, bool *found);

// One line of an item's consumption as the detail grid shows it.
struct ConsumptionLine
{
    ResourceKind kind = ResourceKind::Material;
    QString code;             // 材料编号 / 机械编号
    QString name;
    QString unit;
    QVariant price;           // 单价 / 台班单价
    QVariant quantity;        // 数量 / 台班数量
    QVariant type;            // TYPE of a material; null for a machine
};
// The item's materials, then its machines, each in table order.
QVector<ConsumptionLine> consumptionLines(const Database &library, const QString &itemCode, QString *error = nullptr);

// addjg: puts library material or machine cjid into the consumption of item
// itemCode. replacedCode names the item's row that cjid takes over; when the
// item has no row with that code, cjid is added. Whatever the route, an item
// never holds a code twice: a row that already has cjid is refreshed from the
// library instead of getting a second line, and replacing another row by a
// code the item already has is refused. A code in no library table writes
// nothing (Result::Nothing).
EditOutcome addjg(Database &library, const QString &itemCode, ResourceKind kind, const QString &replacedCode,
                  const QString &cjid);

// A new user item "BC-nnn" in chapter chapterKey, not shipped. The code is
// the next of the series; a full series is refused.
EditOutcome newUserItem(Database &library, const QString &chapterKey, QString *code);
// Deletes an item with its consumption rows; a shipped item is refused.
EditOutcome deleteItem(Database &library, const QString &itemCode);
// Deletes consumption rows of an item.
struct ConsumptionKey
{
    ResourceKind kind = ResourceKind::Material;
    QString code;
};
EditOutcome deleteConsumption(Database &library, const QString &itemCode, const QVector<ConsumptionKey> &rows);

// A cell of the item grid: field is the column's field. A new 编号 (user
// items only) carries over to the item's consumption rows; a code in use is
// refused. The labour columns take numbers only.
EditOutcome writeItemCell(Database &library, qint64 rowId, const QString &field, const QVariant &value);
// A cell of a consumption line other than its code: column is the detail
// grid's column (2 name, 3 unit, 4 price, 5 quantity, 6 category; a
// machine has no category).
EditOutcome writeConsumptionCell(Database &library, const QString &itemCode, const ConsumptionKey &row, int column,
                                 const QVariant &value);
// The chapter's work content, into its desyb row.
EditOutcome writeWorkContent(Database &library, qint64 chapterRowId, const QString &text);

// Copies the user items (标志 clear) of the library file sourcePath that the
// open library does not have, with their consumption rows. The source is
// opened read-only and must be a quota library.
EditOutcome importUserItems(Database &library, const QString &sourcePath, int *count);
// "导入定额成功！共计导入[" + count + "]项子目", or "无法导入可能定额格式不对".
QString itemImportMessage(int count);

// ---- materials (clk, clk_yh) and machines (jxk)

// The maintenance list of materials of category syid in table (clk or
// clk_yh), or of every machine: 序号, code, name, … as the window shows them,
// the row's id last and hidden. withTaxRate adds 税率 (VAT-era libraries).
GridQuery materialMaintenanceQuery(const QString &table, const QString &syid, bool withTaxRate);
GridQuery machineMaintenanceQuery();
// Search of the whole table by code, then by name; an empty text or
// "显示全部" lists everything.
GridQuery resourceSearchQuery(const Database &library, ResourceKind kind, const QString &table, bool withTaxRate,
                              const QString &text, bool *found);

// A new user material "BCL-nnn" named "补充材料" in category syid (clk_yh),
// or a new user machine "BJX-nnn" named "补充机械" (jxk).
EditOutcome newUserMaterial(Database &library, const QString &syid, QString *code);
EditOutcome newUserMachine(Database &library, QString *code);
// Deletes the material or machine of table with code. Shipped rows are
// refused, and so are codes that quota items use (one item is named).
EditOutcome deleteResource(Database &library, ResourceKind kind, const QString &table, const QString &code);
// A cell of the material or machine list. A new code carries over to the
// consumption rows that use the old one; a code in use is refused. 单价,
// 台班单价 and 税率 take numbers, 类别 one of the seven category codes.
EditOutcome writeResourceCell(Database &library, ResourceKind kind, const QString &table, qint64 rowId,
                              const QString &field, const QVariant &value);

// Copies the user materials (clk_yh, 标志 clear) of the library file
// sourcePath whose codes the open library does not have.
EditOutcome importUserMaterials(Database &library, const QString &sourcePath, int *count);
// "导入补充材料成功！共计导入[" + count + "]项", or "无法导入可能材料格式不对".
QString materialImportMessage(int count);

// The message of a series with every code from 001 to 999 in use.
QString fullSeriesMessage(const QString &prefix);

} // namespace Quadrel
