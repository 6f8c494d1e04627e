/*
 * Edits the take-off lines of one quota row in the project's gcl table and keeps the row in step
 * with them. Every public edit except copyLine runs its work through finish(). finish() opens a
 * transaction, recomputes the row's 数量 from the lines if asked, recomputes labour, runs jsb3 into
 * a copy of the fee totals, marks materials and machines stale and commits; the shared totals are
 * replaced only after the commit. Lines are addressed by position in lineIds' order, and
 * insertAfter and renumber keep 行号 equal to that position. The text checks in saveCell and
 * storeFormulaResult run before any transaction opens.
 */
#include "estimate/quantitysheet.h"

#include "common/staleness.h"
#include "platform/numbers/rounding.h"
#include "common/texthelpers.h"
#include "engine/table3computation.h"
#include "estimate/graphicformula.h"
#include "platform/base/errortext.h"

namespace Quadrel {

namespace {

// Prefix that tells pasteLine the shared copiedRowMarker holds a copied line.
const QString kCopyMarker = QStringLiteral("copy:");

// The typed columns and their fields; 行号 and 工程量 are the program's.
QString textField(SheetColumn column)
{
    // Line and Quantity map to an empty field. saveCell refuses those columns, and the other
    // callers pass only Drawing, Note or Formula.
    switch (column) {
    case SheetColumn::Drawing:
        return QStringLiteral("图号");
    case SheetColumn::Calculation:
        return QStringLiteral("计算式");
    case SheetColumn::Note:
        return QStringLiteral("备注");
    case SheetColumn::Formula:
        return QStringLiteral("公式");
    case SheetColumn::Line:
    case SheetColumn::Quantity:
        break;
    }
    return QString();
}

} // namespace

// Both are references, so the state and the totals must outlive the sheet; finish() writes into
// the caller's totals.
QuantitySheet::QuantitySheet(AppState &state, FeeTotals &totals) : m_state(state), m_totals(totals) {}

double QuantitySheet::rowQuantity(const QVector<double> &quantities, const QString &unit)
{
    double sum = 0;
    for (double quantity : quantities)
        sum += quantity;
    // The lines carry two decimals, so does their sum; the rounding only
    // drops the binary remainder (0.1 + 0.2).
    QString unitCopy = unit;
    return roundHalfAway(sum, 2) / UnitMultiplier(unitCopy);
}

QVector<qint64> QuantitySheet::lineIds(qint64 rowId, QString *error) const
{
    QVector<qint64> ids;
    // Ordering by 行号 and then by id gives lines with equal numbers a fixed order, so position n is
    // always ids[n-1].
    const QVector<QVariantList> rows = m_state.projectConnection.queryRows(
        QStringLiteral("SELECT id FROM gcl WHERE 记录号=? ORDER BY 行号, id"), {rowId}, error);
    for (const QVariantList &row : rows)
        ids.append(row.value(0).toLongLong());
    return ids;
}

QVector<SheetLine> QuantitySheet::lines(qint64 rowId) const
{
    QVector<SheetLine> lines;
    const QVector<QVariantList> rows = m_state.projectConnection.queryRows(
        QStringLiteral("SELECT 行号, 图号, 计算式, 工程量, 备注, 公式 FROM gcl WHERE 记录号=? ORDER BY 行号, id"), {rowId});
    for (const QVariantList &row : rows) {
        SheetLine line;
        line.number = row.value(0).toInt();
        line.drawing = row.value(1).toString();
        line.calculation = row.value(2).toString();
        line.quantity = row.value(3);
        line.note = row.value(4).toString();
        line.formula = row.value(5).toString();
        lines.append(line);
    }
    return lines;
}

// Every line gets its position as 行号, which also mends two lines that
// an older file numbered alike.
bool QuantitySheet::renumber(qint64 rowId, QString *error)
{
    QString failure;
    const QVector<qint64> ids = lineIds(rowId, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    for (int n = 0; n < ids.size(); ++n) {
        // IS NOT, unlike !=, also matches a NULL 行号, and rows that already hold their position are
        // skipped. Numbers 1, 1, 3 become 1, 2, 3 with a single update.
        if (!m_state.projectConnection.exec(QStringLiteral("UPDATE gcl SET 行号=? WHERE id=? AND (行号 IS NOT ?)"),
                                            {n + 1, ids.at(n), n + 1}, error))
            return false;
    }
    return true;
}

bool QuantitySheet::insertAfter(qint64 rowId, int after, int *inserted, QString *error)
{
    Database &db = m_state.projectConnection;
    QString failure;
    const QVector<qint64> ids = lineIds(rowId, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    const int position = qBound(0, after, ids.size()) + 1;
    // Moving from the bottom up means each line's new number is already free when it moves.
    for (int n = ids.size(); n >= position; --n) {
        if (!db.exec(QStringLiteral("UPDATE gcl SET 行号=? WHERE id=?"), {n + 1, ids.at(n - 1)}, error))
            return false;
    }
    // The new line gets only its row and number; its text and 工程量 stay unset.
    if (!db.exec(QStringLiteral("INSERT INTO gcl (记录号, 行号) VALUES (?, ?)"), {rowId, position}, error))
        return false;
    if (inserted)
        *inserted = position;
    return true;
}

bool QuantitySheet::writeText(qint64 lineId, SheetColumn column, const QString &text, QString *error)
{
    const QString field = textField(column);
    // The field name cannot be a bound parameter, so it is quoted as an identifier and built into
    // the statement.
    return m_state.projectConnection.exec(
        QStringLiteral("UPDATE gcl SET ") + quoteIdentifier(field) + QStringLiteral("=? WHERE id=?"), {text, lineId},
        error);
}

SheetEdit QuantitySheet::writeCalculation(qint64 lineId, const QString &text, QString *error)
{
    double value = 0;
    // A refused text writes nothing. Text and 工程量 are stored in one statement, so the stored 工程量
    // is the value of the stored 计算式.
    if (!evaluateQuantityText(text, &value))
        return SheetEdit::Refused;
    Database &db = m_state.projectConnection;
    if (!db.exec(QStringLiteral("UPDATE gcl SET 计算式=?, 工程量=? WHERE id=?"), {text, value, lineId}, error))
        return SheetEdit::Failed;
    return SheetEdit::Saved;
}

bool QuantitySheet::updateRowQuantity(qint64 rowId, bool always, bool *written, double *quantity, QString *error)
{
    Database &db = m_state.projectConnection;
    QString failure;
    QVector<double> quantities;
    const QVector<QVariantList> rows =
        db.queryRows(QStringLiteral("SELECT 工程量 FROM gcl WHERE 记录号=?"), {rowId}, &failure);
    // A NULL 工程量 counts as 0.
    for (const QVariantList &row : rows)
        quantities.append(row.value(0).isNull() ? 0.0 : row.value(0).toDouble());
    const QVector<QVariantList> quota =
        db.queryRows(QStringLiteral("SELECT 单位, 数量 FROM b3j WHERE id=?"), {rowId}, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    // A row missing from b3j is not an error: nothing is written, and quantity stays unchanged.
    if (quota.isEmpty())
        return true;
    *quantity = rowQuantity(quantities, quota.first().value(0).toString());
    const QVariant stored = quota.first().value(1);
    // Unless always is set, an unchanged non-NULL 数量 is left alone; a NULL one is always written.
    if (!always && !stored.isNull() && stored.toDouble() == *quantity)
        return true;
    *written = true;
    // written is set before the update, so it also reports an attempt that then failed.
    return db.exec(QStringLiteral("UPDATE b3j SET 数量=? WHERE id=?"), {*quantity, rowId}, error);
}

SheetEdit QuantitySheet::finish(qint64 rowId, bool quantityChanges, bool alwaysWrite, QString *error,
                                const std::function<SheetEdit(QString *)> &work)
{
    Database &db = m_state.projectConnection;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return SheetEdit::Failed;
    }
    QString failure;
    const SheetEdit edit = work(&failure);
    // Any result other than Saved returns at once without a commit, so nothing work wrote is kept.
    if (edit != SheetEdit::Saved) {
        setError(error, failure);
        return edit;
    }
    bool written = false;
    double quantity = 0;
    // jsb3 works on a copy, and m_totals is replaced only after the commit, so any failure in the
    // chain leaves it as it was.
    FeeTotals computed = m_totals;
    // The steps run in order and stop at the first failure: row quantity (if asked), labour, jsb3,
    // the stale marks, then the commit.
    if ((quantityChanges && !updateRowQuantity(rowId, alwaysWrite, &written, &quantity, &failure))
        || !recomputeQuotaLabour(m_state.projectConnection, rowId, &failure)
        || !jsb3(m_state.projectContext(), m_state.currentItemCode, computed, &failure)
        || !Staleness(db).mark({StaleKind::Materials, StaleKind::Machines}, &failure)
        || !transaction.commit(&failure)) {
        setError(error, failure);
        return SheetEdit::Failed;
    }
    m_totals = computed;
    return SheetEdit::Saved;
}

SheetEdit QuantitySheet::insertLine(qint64 rowId, int after, int *inserted, QString *error)
{
    // An empty line adds no 工程量, so the row quantity is not recomputed.
    return finish(rowId, false, false, error, [&](QString *failure) {
        return insertAfter(rowId, after, inserted, failure) ? SheetEdit::Saved : SheetEdit::Failed;
    });
}

SheetEdit QuantitySheet::deleteLines(qint64 rowId, int first, int last, QString *error)
{
    // Arguments in either order select the same range.
    if (first > last)
        std::swap(first, last);
    // alwaysWrite writes 数量 even when it looks unchanged, for instance 0 after every line is
    // deleted.
    return finish(rowId, true, true, error, [&](QString *failure) {
        const QVector<qint64> ids = lineIds(rowId, failure);
        if (!failure->isEmpty())
            return SheetEdit::Failed;
        for (int n = qMin(last, int(ids.size())); n >= qMax(first, 1); --n) {
            if (!m_state.projectConnection.exec(QStringLiteral("DELETE FROM gcl WHERE id=?"), {ids.at(n - 1)},
                                                failure))
                return SheetEdit::Failed;
        }
        // Renumbering closes the gap the deleted lines left.
        return renumber(rowId, failure) ? SheetEdit::Saved : SheetEdit::Failed;
    });
}

SheetEdit QuantitySheet::copyLine(qint64 rowId, int line)
{
    // Nothing is written to the project, so no transaction or recomputation is needed; the marker
    // replaces any earlier copy.
    const QVector<SheetLine> all = lines(rowId);
    if (line < 1 || line > all.size())
        return SheetEdit::Nothing;
    const SheetLine &copied = all.at(line - 1);
    // The cells go in column order, with 工程量 as text (empty when NULL); pasteLine ignores that
    // third cell.
    const QStringList cells {copied.drawing, copied.calculation,
                             copied.quantity.isNull() ? QString() : copied.quantity.toString(), copied.note,
                             copied.formula};
    m_state.copiedRowMarker = kCopyMarker + cells.join(QLatin1Char('\t'));
    return SheetEdit::Saved;
}

SheetEdit QuantitySheet::pasteLine(qint64 rowId, int line, int *pastedInto, QString *error)
{
    const QString marker = m_state.copiedRowMarker;
    if (!marker.startsWith(kCopyMarker))
        return SheetEdit::Nothing;
    // The cells are split at tabs before the transaction, in the order copyLine joined them.
    const QStringList cells = marker.mid(kCopyMarker.size()).split(QLatin1Char('\t'));
    return finish(rowId, true, false, error, [&](QString *failure) {
        Database &db = m_state.projectConnection;
        QVector<qint64> ids = lineIds(rowId, failure);
        if (!failure->isEmpty())
            return SheetEdit::Failed;
        int target = line;
        const bool hasLine = target >= 1 && target <= ids.size();
        const bool hasCalculation = hasLine
            && !db.queryValue(QStringLiteral("SELECT 计算式 FROM gcl WHERE id=?"), {ids.at(target - 1)})
                    .toString()
                    .isEmpty();
        if (!hasLine || hasCalculation) {
            if (!insertAfter(rowId, hasLine ? target : ids.size(), &target, failure))
                return SheetEdit::Failed;
            // ids is reloaded because the insertion shifted positions.
            ids = lineIds(rowId, failure);
        }
        const qint64 id = ids.value(target - 1);
        if (!writeText(id, SheetColumn::Drawing, cells.value(0), failure)
            || !writeText(id, SheetColumn::Note, cells.value(3), failure)
            || !writeText(id, SheetColumn::Formula, cells.value(4), failure))
            return SheetEdit::Failed;
        // The 计算式 is written last, through writeCalculation, which also sets 工程量. If the copied
        // text is refused, none of the earlier writes are committed.
        const SheetEdit edit = writeCalculation(id, cells.value(1), failure);
        if (edit == SheetEdit::Saved && pastedInto)
            *pastedInto = target;
        return edit;
    });
}

SheetEdit QuantitySheet::saveCell(qint64 rowId, int line, SheetColumn column, const QString &text, QString *error)
{
    // These checks run before any transaction, so a refused cell touches nothing.
    if (textField(column).isEmpty())
        return SheetEdit::Refused;
    double unused = 0;
    if (column == SheetColumn::Calculation && !evaluateQuantityText(text, &unused))
        return SheetEdit::Refused;
    // An out-of-range line returns Nothing without opening a transaction.
    const QVector<qint64> ids = lineIds(rowId, error);
    if (line < 1 || line > ids.size())
        return SheetEdit::Nothing;
    const qint64 id = ids.at(line - 1);
    // Only a 计算式 changes 工程量, so only then is the row quantity recomputed.
    return finish(rowId, column == SheetColumn::Calculation, false, error, [&](QString *failure) {
        if (column == SheetColumn::Calculation)
            return writeCalculation(id, text, failure);
        return writeText(id, column, text, failure) ? SheetEdit::Saved : SheetEdit::Failed;
    });
}

SheetEdit QuantitySheet::storeFormulaResult(qint64 rowId, int line, const QString &calculation, const QString &name,
                                            const QString &record, QString *error)
{
    double unused = 0;
    // The calculation is checked here and again inside the work by writeCalculation.
    if (!evaluateQuantityText(calculation, &unused))
        return SheetEdit::Refused;
    const QVector<qint64> ids = lineIds(rowId, error);
    if (line < 1 || line > ids.size())
        return SheetEdit::Nothing;
    const qint64 id = ids.at(line - 1);
    // 备注 and 公式 are written first; if the 计算式 is then refused or fails, none of it is committed.
    return finish(rowId, true, false, error, [&](QString *failure) {
        if (!writeText(id, SheetColumn::Note, name, failure) || !writeText(id, SheetColumn::Formula, record, failure))
            return SheetEdit::Failed;
        return writeCalculation(id, calculation, failure);
    });
}

} // namespace Quadrel
