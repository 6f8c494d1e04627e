/*
 * Turns the table codes of an item's forms into the numbers those forms print. Each number is the
 * 表格编号 of the first bgset row for the table, with the item's speciality code in front. That code
 * comes from the item's stored setting, or else from the library's fee-rate tree.
 * describeFormNumbers runs each 表一 row's 表编号 through table1FormTable and writes the resulting
 * number back into the row. It computes the speciality once and caches each table's number, so
 * each table is queried at most once per call.
 */
#include "engine/formnumbers.h"

#include "feerules/feeratetree.h"
#include "projectfiles/itemsettings.h"

#include <QHash>

namespace Quadrel {

namespace {

// The 表格编号 the table settings give a form; found false without a row.
QString settingsNumber(const Database &project, const QString &table, bool *found)
{
    // found reports whether a row exists at all, so an existing row with an empty 表格编号 is still
    // found; with several rows the lowest id wins.
    return project
        .queryValue(QStringLiteral("SELECT 表格编号 FROM bgset WHERE 数据表=? COLLATE NOCASE ORDER BY id LIMIT 1"),
                    {table}, found)
        .toString();
}

} // namespace

QString itemSpecialityCode(const Database &project, const Database &library, const QString &itemCode)
{
    const QString stored = itemSetting(project, itemCode, Text::SpecialityCode);
    // A stored code always wins; with the library closed the stored value is returned even when
    // empty, and the tree is never built.
    if (!stored.isEmpty() || !library.isOpen())
        return stored;
    const FeeRateTree tree(library);
    // An unavailable tree gives an empty code, so numbers then go without a prefix.
    if (!tree.isAvailable())
        return QString();
    return tree.specialityCode(itemSetting(project, itemCode, Combo::ProjectType),
                               itemSetting(project, itemCode, Combo::InstallationType));
}

QString itemFormNumber(const QString &specialityCode, const QString &number)
{
    // For example "TXL" and "表二" give "TXL-表二", and an empty code gives "表二" unchanged.
    return specialityCode.isEmpty() ? number : specialityCode + QLatin1Char('-') + number;
}

QString itemFormNumber(const Database &project, const Database &library, const QString &itemCode,
                       const QString &table)
{
    bool found = false;
    const QString number = settingsNumber(project, table, &found);
    // Without a settings row the result is empty, even when the item has a speciality code.
    if (!found)
        return QString();
    return itemFormNumber(itemSpecialityCode(project, library, itemCode), number);
}

QString table1FormTable(const QString &code, bool *found)
{
    static const QHash<QString, QString> tables {
        {QStringLiteral("B2"), QStringLiteral("B2")},         {QStringLiteral("B3J"), QStringLiteral("B3J")},
        {QStringLiteral("B3Y"), QStringLiteral("B3Y")},       {QStringLiteral("B3B"), QStringLiteral("B3B")},
        {QStringLiteral("B4"), QStringLiteral("B4")},         {QStringLiteral("B4J"), QStringLiteral("B4J")},
        {QStringLiteral("B4J_JL"), QStringLiteral("B4J_JL")}, {QStringLiteral("B4J_XY"), QStringLiteral("B4J_XY")},
        {QStringLiteral("B4J_BX"), QStringLiteral("B4J_BX")}, {QStringLiteral("B4Y_ZC"), QStringLiteral("B4Y_ZC")},
        {QStringLiteral("B4Y_XY"), QStringLiteral("B4Y")},    {QStringLiteral("B4Y"), QStringLiteral("B4Y")},
        {QStringLiteral("B4Y_BX"), QStringLiteral("B4Y_BX")}, {QStringLiteral("B5J"), QStringLiteral("B5J")},
        {QStringLiteral("B5Y"), QStringLiteral("B5Y")},       {QStringLiteral("折扣"), QString()},
    };
    const int star = code.indexOf(QLatin1Char('*'));
    // The multiplier and spaces go before the lookup, for example " b4j_xy *2" becomes " b4j_xy "
    // and then "B4J_XY".
    const QString source = (star < 0 ? code : code.left(star)).trimmed().toUpper();
    const auto table = tables.constFind(source);
    // found is true for the discount code too, though it maps to an empty table; callers tell the
    // two apart by the returned text.
    if (found)
        *found = table != tables.constEnd();
    return table == tables.constEnd() ? QString() : *table;
}

void describeFormNumbers(const Database &project, const Database &library, const QString &itemCode,
                         const QStringList &columns, QVector<QVariantList> &rows)
{
    const int column = int(columns.indexOf(QStringLiteral("表编号")));
    // Without a 表编号 column the rows are left exactly as read.
    if (column < 0)
        return;
    const QString speciality = itemSpecialityCode(project, library, itemCode);
    QHash<QString, QString> numbers;
    for (QVariantList &row : rows) {
        // Rows too short for the column, and null cells, are skipped rather than cleared.
        if (column >= row.size() || row.at(column).isNull())
            continue;
        bool found = false;
        const QString table = table1FormTable(row.at(column).toString(), &found);
        // Text that is no known code, such as a typed number, keeps its value.
        if (!found)
            continue;
        if (table.isEmpty()) {
            // The discount row cites no form, so its cell is emptied.
            row[column] = QString();
            continue;
        }
        auto number = numbers.constFind(table);
        if (number == numbers.constEnd()) {
            bool known = false;
            const QString own = settingsNumber(project, table, &known);
            // A table without a settings row caches an empty number, so its later rows are blanked
            // without another query.
            number = numbers.insert(table, known ? itemFormNumber(speciality, own) : QString());
        }
        row[column] = *number;
    }
}

} // namespace Quadrel
