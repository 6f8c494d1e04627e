#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace Quadrel {

// The columns of a take-off line (gcl) as the sheet shows them.
enum class SheetColumn { Line = 0, Drawing = 1, Calculation = 2, Quantity = 3, Note = 4, Formula = 5 };

// What became of a sheet operation.
enum class SheetEdit {
    Saved,      // written, the quota row and 表三甲 recomputed
    Refused,    // the typed text was refused: cellNotSavedMessage, the old text stays
    Nothing,    // nothing to do (no such line, nothing copied)
    Failed,     // a statement failed: everything rolled back, the reason in error
};

// One take-off line.
struct SheetLine
{
    int number = 0;        // 行号
    QString drawing;       // 图号
    QString calculation;   // 计算式
    QVariant quantity;     // 工程量
    QString note;          // 备注
    QString formula;       // 公式: the graphic formula record
};

// gs: the quantity take-off sheet of one 表三甲 quota row of the open
// project (table gcl, lines keyed by 记录号 = the row's id). Lines are
// addressed by their position 1, 2, …; 行号 always equals it, so two lines
// never share a number. Each operation is one transaction and ends with
// the row's labour recomputed, 表四 and 表三乙/丙 marked stale
// (StaleKind::Materials, Machines) and jsb3; operations that change
// quantities first set the row's 数量 to the sheet total divided by
// UnitMultiplier of its 单位. A failure rolls everything back, the marks
// with it, and leaves the totals as they were.
class QuantitySheet
{
public:
    QuantitySheet(AppState &state, FeeTotals &totals);

    // The lines of row rowId in order.
    QVector<SheetLine> lines(qint64 rowId) const;

    // lb 1: an empty line after line `after` (0: at the top), the lines
    // below moving down one number. inserted receives its number.
    SheetEdit insertLine(qint64 rowId, int after, int *inserted = nullptr, QString *error = nullptr);
    // lb 2: deletes lines first to last; the rest are numbered again from 1
    // and the row quantity follows (0 without lines).
    SheetEdit deleteLines(qint64 rowId, int first, int last, QString *error = nullptr);
    // lb 3: the line's cells from 图号 to 公式 behind the "copy:" marker in
    // the program's own clipboard (AppState::copiedRowMarker).
    SheetEdit copyLine(qint64 rowId, int line);
    // lb 4: the copied cells into line `line`; a line that already has a
    // 计算式 (or no line at all) gets a new line after it that takes them.
    // 工程量 is not taken over but worked out from the 计算式. pastedInto
    // receives the line written.
    SheetEdit pasteLine(qint64 rowId, int line, int *pastedInto = nullptr, QString *error = nullptr);
    // lb 5: one cell typed. 图号, 备注 and 公式 are stored as typed; a
    // 计算式 gives the line its 工程量 (evaluateQuantityText) and the row its
    // quantity when the total changed; a faulty 计算式 is Refused and
    // nothing is written. 行号 and 工程量 are not typed (Refused).
    SheetEdit saveCell(qint64 rowId, int line, SheetColumn column, const QString &text, QString *error = nullptr);
    // A graphic formula's result into line `line`: 计算式 the calculation
    // text, 备注 the formula's name, 公式 the stored inputs, then as
    // saveCell; all or nothing.
    SheetEdit storeFormulaResult(qint64 rowId, int line, const QString &calculation, const QString &name,
                                 const QString &record, QString *error = nullptr);

    // The row quantity the lines give: the sum of 工程量 over the lines
    // divided by UnitMultiplier of unit.
    static double rowQuantity(const QVector<double> &quantities, const QString &unit);

private:
    QVector<qint64> lineIds(qint64 rowId, QString *error) const;
    bool renumber(qint64 rowId, QString *error);
    bool insertAfter(qint64 rowId, int after, int *inserted, QString *error);
    bool writeText(qint64 lineId, SheetColumn column, const QString &text, QString *error);
    SheetEdit writeCalculation(qint64 lineId, const QString &text, QString *error);
    bool updateRowQuantity(qint64 rowId, bool always, bool *written, double *quantity, QString *error);
    SheetEdit finish(qint64 rowId, bool quantityChanges, bool alwaysWrite, QString *error,
                     const std::function<SheetEdit(QString *)> &work);

    AppState &m_state;
    FeeTotals &m_totals;
};

} // namespace Quadrel
