#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>
#include <QVariant>

namespace Quadrel {

// What a saved cell of the table on screen asks for, keyed by the field
// behind the edited column (the view's select-list field, so 除税价 is 单价,
// 类别 TYPE, 材料来源 SOURCE). Runs after editxx stored the new value; the
// caller holds the edit's transaction, so a failure here takes the value
// back with everything derived from it.
//
// 表一: jsb1. 表二, 依据和算法: jsb2. 表三甲: afterQuotaCellEdit.
// 表三乙/丙, 数量, 单位数量, 单位单价: 结算数量 and 结算合价 of the row; a new
// price goes to the consumption list (hlb) and to every line of that machine
// in the item, so the next rebuild of the lines keeps it; then jsb32.
// 表四 (b4 and the print tables): the row's pair (b4 ↔ the print table of the
// row's source, printTableForSource) takes the edited field; an amount field
// derives 合计 (and in the VAT layout 增值税, 含税价 and the VAT totals
// through vatAmounts), a price reaches hlb, and the print table holding the
// row is recomputed (jsb4); a new source moves the material between print
// tables (rercj). 表五甲: jsb5. 表五乙, 数量 and prices: the row's amounts
// with exchangeRate, then jsb52.
//
// The row belongs to item itemCode.
class AfterCellEdit
{
public:
    // previousQuantity: 数量 of a 表三甲 row as it stood before the edit.
    AfterCellEdit(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                  double previousQuantity);

    // table: CurrentTableName; oldValue: what the field held before the edit.
    bool run(const QString &table, qint64 id, const QString &field, const QVariant &oldValue,
             QString *error = nullptr);

private:
    bool shiftLine(const QString &table, qint64 id, const QString &field, QString *error);
    bool materialRow(const QString &table, qint64 id, const QString &field, const QVariant &oldValue,
                     QString *error);
    bool table5Row(qint64 id, const QString &field, const QVariant &oldValue, QString *error);
    bool importedCostRow(qint64 id, const QString &field, QString *error);

    const ProjectContext m_ctx;
    const QString m_itemCode;
    const double m_exchangeRate;
    FeeTotals &m_totals;
    double m_previousQuantity = 0;
};

// A cell of the consumption list (hlb) typed in the detail pane: materials
// (tab 2) or machines and instruments (tab 3). The field must be one the tab
// shows; a number column takes only a number or nothing, anything else is
// refused with cellNotSavedMessage through the caller. A new name, price or
// 规格程式 of a material gives the row the code newcjid derives from its old
// one (a machine keeps its code); code receives the row's code afterwards.
// The row belongs to item itemCode. Marks StaleKind::Materials or Machines.
// One transaction.
// NotInList: a material's 类别 or 来源 outside its list, the message in error.
enum class ConsumptionEdit { Saved, Refused, NotInList };
ConsumptionEdit storeConsumptionCell(Database &project, const QString &itemCode, bool machines,
                                     qint64 id, const QString &field, const QVariant &value, QString *code = nullptr,
                                     QString *error = nullptr);

// The source a print table shows (the one jsb4 copies fee rows for); empty
// for any other table.
QString sourceOfPrintTable(const QString &table);

} // namespace Quadrel
