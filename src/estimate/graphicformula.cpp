/*
 * Backs the graphic formula window. It converts the three-row variables grid to and from its
 * tab-and-return clip text, builds the calculation text and the stored record from a formula and
 * its variables, and reads such a record back into values for each symbol.
 * GraphicFormulaCalculator keeps the variables as named constants of one expression parser, so
 * calculate() clears them, defines the current ones and only then evaluates. evaluateQuantityText
 * uses a fresh parser with no constants instead. The last three functions read the gs table's
 * groups and entries and write a design back inside a transaction.
 */
#include "estimate/graphicformula.h"

#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "common/formula.h"
#include "platform/base/errortext.h"

#include <cmath>

namespace Quadrel {

namespace {

// Every number check in this file goes through here, for variable values and the count alike.
bool isNumber(const QString &text, double *value)
{
    return toFiniteNumber(text, value);
}

} // namespace

QVector<QStringList> formulaGridFromClipText(const QString &text)
{
    QString rows = text;
    // Both line-end styles are folded into "\r" first, so "a\tb\r\nc" splits into two lines, not
    // three with an empty one between.
    rows.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    rows.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList lines = rows.split(QLatin1Char('\r'));
    QVector<QStringList> cells;
    for (int row = 0; row < FormulaGridRows; ++row) {
        // Rows past the text's last line get an empty parts list, and QStringList::value yields an
        // empty cell for each missing column. For "a\tb\r\nc" row 0 is [a, b, "", …], row 1 is [c,
        // "", …] and row 2 is all empty.
        const QStringList parts = row < lines.size() ? lines.at(row).split(QLatin1Char('\t')) : QStringList();
        QStringList line;
        for (int column = 0; column < FormulaGridColumns; ++column)
            line.append(parts.value(column));
        cells.append(line);
    }
    return cells;
}

QString formulaGridClipText(const QVector<QStringList> &cells)
{
    QStringList rows;
    for (int row = 0; row < FormulaGridRows; ++row) {
        QStringList line;
        // Missing rows or cells come back empty from value(), so even an empty cells vector gives
        // three rows of fifteen cells, fourteen tabs each.
        for (int column = 0; column < FormulaGridColumns; ++column)
            line.append(cells.value(row).value(column));
        rows.append(line.join(QLatin1Char('\t')));
    }
    // No "\r" follows the last row; formulaGridFromClipText reads the same three rows back.
    return rows.join(QLatin1Char('\r'));
}

QString putValuesIntoFormula(const QString &formula, const QVector<FormulaVariable> &variables)
{
    QString text = formula;
    for (const FormulaVariable &variable : variables) {
        // Symbols are trimmed for the search, and a blank one is skipped, so its value never
        // appears.
        const QString symbol = variable.first.trimmed();
        if (symbol.isEmpty())
            continue;
        const QString value = variable.second.isEmpty() ? QStringLiteral("0") : variable.second;
        int from = 0;
        // Bounded by the formula's length, as each look moves on.
        for (int looks = 0; looks < formula.size(); ++looks) {
            const int at = text.indexOf(symbol, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            const int after = at + symbol.size();
            // For formula "L*L1" with L=2 and L1=3: the L at 0 is followed by '*', giving "2*L1";
            // the L at 2 is followed by '1' and skipped; then L1 at 2 ends the text and becomes 3,
            // giving "2*3".
            if (after < text.size() && text.at(after).isDigit()) {
                from = after;
                continue;
            }
            text.replace(at, symbol.size(), value);
            // Searching resumes after the inserted value, so a value that contains the symbol is
            // not replaced again.
            from = at + value.size();
        }
    }
    return text;
}

FormulaRecordValues readFormulaRecord(const QString &record, const QStringList &symbols)
{
    FormulaRecordValues values;
    // One entry per symbol up front keeps values[n] aligned with symbols[n], even when the record
    // lacks some symbols or has no ':' at all.
    for (int n = 0; n < symbols.size(); ++n)
        values.values.append(QString());
    const int colon = record.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return values;
    values.name = record.left(colon);
    QString rest = record;
    for (int n = 0; n < symbols.size(); ++n) {
        const QString symbol = symbols.at(n).trimmed();
        if (symbol.isEmpty())
            continue;
        const QString key = symbol + QLatin1Char('=');
        // Matching is case-sensitive and moves forward. For "Box:L*W:L=2:W=3:sl:4" with symbols L
        // and W, "L=" is first found at "L=2", rest becomes "2:W=3:sl:4" and gives "2", then "W="
        // gives "3". A symbol that is not found leaves rest where it was for the next one.
        const int at = rest.indexOf(key);
        if (at < 0)
            continue;
        rest = rest.mid(at + key.size());
        const int end = rest.indexOf(QLatin1Char(':'));
        // A value with no ':' after it stays empty.
        if (end >= 0)
            values.values[n] = rest.left(end);
    }
    // The count is whatever follows the first "sl:", which is "4" in the example above.
    const int count = record.indexOf(QLatin1String("sl:"));
    if (count >= 0) {
        values.hasCount = true;
        values.count = record.mid(count + 3);
    }
    return values;
}

void GraphicFormulaCalculator::clsbl()
{
    m_parser.clsConstant();
}

bool GraphicFormulaCalculator::jrbl(const QString &bl, const QString &blz)
{
    double value = 0;
    // A blank name, or a value that is not a number, leaves the parser untouched.
    if (bl.trimmed().isEmpty() || !isNumber(blz, &value))
        return false;
    return m_parser.AddConstant(bl, value);
}

bool GraphicFormulaCalculator::rebl(const QString &bl, const QString &blz)
{
    double value = 0;
    if (bl.trimmed().isEmpty() || !isNumber(blz, &value))
        return false;
    // Removing first turns the add into a replacement; a refused value has already returned, so
    // the old value stays.
    m_parser.RemoveConstant(bl);
    return m_parser.AddConstant(bl, value);
}

void GraphicFormulaCalculator::scbl(const QString &bl)
{
    m_parser.RemoveConstant(bl);
}

QString GraphicFormulaCalculator::jsbl(const QString &jss)
{
    const double value = m_parser.ParseExpression(jss);
    // A non-finite value gives empty text, which calculate() takes as no result to scale.
    if (!std::isfinite(value))
        return QString();
    // Two decimals always: 0.5 shows as 0.50.
    return QString::number(roundHalfAway(value, 2), 'f', 2);
}

FormulaCalculation GraphicFormulaCalculator::calculate(const QString &name, const QString &formula,
                                                       const QVector<FormulaVariable> &variables,
                                                       const QString &count)
{
    FormulaCalculation calculation;
    // Clearing first keeps the previous formula's variables from reaching this one.
    clsbl();
    QVector<FormulaVariable> used;
    for (const FormulaVariable &variable : variables) {
        if (variable.first.trimmed().isEmpty())
            continue;
        const QString value = variable.second.isEmpty() ? QStringLiteral("0") : variable.second;
        // jrbl's result is ignored. A non-numeric value leaves its symbol undefined in the parser,
        // yet it is still written into inputs, the record and the calculation text.
        jrbl(variable.first, value);
        calculation.inputs += variable.first + QLatin1Char('=') + value + QLatin1Char(':');
        used.append({variable.first, value});
    }
    // The record is built before the empty-formula check, so an empty formula still gets inputs
    // and a record. Name "Box", formula "L*W", L=2, W=3 and count "3" give "Box:L*W:L=2:W=3:sl:3".
    calculation.record = name + QLatin1Char(':') + formula + QLatin1Char(':') + calculation.inputs
        + QStringLiteral("sl:") + count;
    if (formula.isEmpty())
        return calculation;
    calculation.calculation = putValuesIntoFormula(formula, used);
    // The parser evaluates the formula itself against its constants; the substituted text is only
    // shown.
    calculation.result = jsbl(formula);
    double times = 0;
    // Only a numeric count above 1 scales. With result "6.00" and count "3", the calculation
    // becomes "(2*3)*3" and the result plainDecimal(18). A count of "1", "0", blank or non-numeric
    // leaves both unchanged.
    if (!calculation.result.isEmpty() && isNumber(count, &times) && times > 1) {
        calculation.calculation = QLatin1Char('(') + calculation.calculation + QStringLiteral(")*") + count;
        calculation.result = plainDecimal(times * calculation.result.toDouble());
    }
    return calculation;
}

bool evaluateQuantityText(const QString &text, double *value)
{
    if (text.trimmed().isEmpty()) {
        *value = 0;
        return true;
    }
    // A parser of its own: whatever the calculator holds is no variable here.
    clsExpressionParser parser;
    parser.clsConstant();
    const double result = parser.ParseExpression(text);
    // value is written only on success, so on false the caller's old value stays.
    if (parser.hasError() || !std::isfinite(result))
        return false;
    *value = roundHalfAway(result, 2);
    return true;
}

QVector<FormulaGroup> formulaGroups(const Database &library, QString *error)
{
    QVector<FormulaGroup> groups;
    // A closed library, or one without gs, gives no groups and leaves error untouched.
    if (!library.isOpen() || !library.hasTable(QStringLiteral("gs")))
        return groups;
    QString failure;
    Statement statement = library.prepare(QStringLiteral("SELECT * FROM gs ORDER BY id"), &failure);
    if (!statement.isValid()) {
        setError(error, failure);
        return groups;
    }
    int nameColumn = -1;
    for (int column = 0; column < statement.columnCount(); ++column) {
        // The name column is matched without regard to case. If several match, the last one wins;
        // if none match, the list is empty.
        if (statement.columnName(column).compare(QLatin1String("gsmc"), Qt::CaseInsensitive) == 0)
            nameColumn = column;
    }
    if (nameColumn < 0)
        return groups;
    bool first = true;
    QString previous;
    while (statement.next()) {
        // Column 0 is the group key. A group starts whenever the key differs from the previous
        // row's, so equal keys that are not adjacent form separate groups.
        const QString group = statement.value(0).toString().trimmed();
        const QString name = statement.value(nameColumn).toString();
        if (first || group != previous)
            groups.append({group, {}});
        first = false;
        previous = group;
        // A row with an empty name still opens its group, which may then hold no names.
        if (!name.isEmpty())
            groups.last().names.append(name);
    }
    return groups;
}

bool readFormula(const Database &library, const QString &name, FormulaEntry *entry)
{
    if (!library.isOpen() || !library.hasTable(QStringLiteral("gs")))
        return false;
    // Rows sharing a name are ordered by id, and only the first is used.
    const QVector<QVariantList> rows =
        library.queryRows(QStringLiteral("SELECT gsmc, jsgs, bt1, pic FROM gs WHERE gsmc=? ORDER BY id"), {name});
    if (rows.isEmpty())
        return false;
    const QVariantList &row = rows.first();
    // Name and formula are trimmed, while the grid text is kept exactly as stored.
    entry->name = row.value(0).toString().trimmed();
    entry->formula = row.value(1).toString().trimmed();
    entry->grid = row.value(2).toString();
    entry->picture = row.value(3).toByteArray();
    // entry is written only when a row was found.
    return true;
}

bool saveFormulaDesign(Database &library, const FormulaEntry &entry, QString *error)
{
    Transaction transaction(library);
    if (!transaction.isActive()) {
        setError(error, library.errorString());
        return false;
    }
    // An empty picture is bound as a null QVariant, so the column gets NULL rather than an empty
    // blob.
    const QVariant picture = entry.picture.isEmpty() ? QVariant() : QVariant(entry.picture);
    // commit runs only after the update succeeded. An update that matches no gsmc row still
    // commits and changes nothing.
    return library.exec(QStringLiteral("UPDATE gs SET jsgs=?, bt1=?, pic=? WHERE gsmc=?"),
                        {entry.formula, entry.grid, picture, entry.name}, error)
        && transaction.commit(error);
}

} // namespace Quadrel
