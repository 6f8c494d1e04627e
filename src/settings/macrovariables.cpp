/*
 * Builds the grid query over xtbl and styles the rows it loads. macroVariableQuery fixes the
 * columns and orders rows by syid, then id. styleMacroVariables blanks the 序号 cell and sets each
 * row's outline level from its syid. When an amountOf callback is given, it also replaces the 合计
 * cell with that callback's amount for the named variable.
 */
#include "settings/macrovariables.h"

namespace Quadrel {

GridQuery macroVariableQuery()
{
    GridQuery query;
    query.table = QStringLiteral("xtbl");
    // syid stands in the 序号 column: it orders the outline, but is not shown.
    query.columns = {
        {QStringLiteral("syid"), QStringLiteral("序号"), -1, false, false, 600},
        {QStringLiteral("bl"), QStringLiteral("宏变量名"), -1, false, false, 2000},
        {QStringLiteral("mc"), QStringLiteral("名称"), -1, false, false, 3600},
        {QStringLiteral("je"), QStringLiteral("合计"), 2, false, false, 1400},
        {QStringLiteral("id"), QString(), -1, false, false, 0, false, true},
    };
    query.orderBy = {QStringLiteral("syid"), QStringLiteral("id")};
    return query;
}

int macroVariableLevel(const QString &syid)
{
    const QString code = syid.trimmed();
    // Level is half the trimmed length, rounded down: "0102" gives 2 and "010" gives 1.
    return code.isEmpty() ? 1 : int(code.size() / 2);
}

void styleMacroVariables(const QVector<QVariantList> &rows, GridStyle &style, const MacroVariableAmount &amountOf)
{
    style.setOutlineColumn(MacroVariableNameColumn);
    for (int r = 0; r < rows.size(); ++r) {
        style.setCellValue(r, 0, QString());
        style.setOutlineLevel(r, macroVariableLevel(fieldText(rows.at(r), 0)));
        const QString name = fieldText(rows.at(r), MacroVariableNameColumn).trimmed();
        // Unnamed rows, and every row when no callback is given, keep the je value loaded from the
        // library.
        if (!amountOf || name.isEmpty())
            continue;
        if (const std::optional<double> amount = amountOf(name))
            style.setCellValue(r, MacroVariableAmountColumn, *amount);
    }
}

} // namespace Quadrel
