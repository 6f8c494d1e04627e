#pragma once

#include "platform/grid/gridquery.h"
#include "platform/grid/gridstyle.h"

#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <optional>

namespace Quadrel {

// 系统宏变量: the macro variables of the open quota library (its table
// xtbl), the names fee formulas may use. Grid columns: 序号 (left empty),
// 宏变量名, 名称, 合计, and the row id hidden; rows in syid order.
GridQuery macroVariableQuery();

// Column of the 宏变量名 in macroVariableQuery.
constexpr int MacroVariableNameColumn = 1;

// The outline level of a variable: its syid has two characters a level; an
// empty syid is level 1.
int macroVariableLevel(const QString &syid);

// Column of the 合计 in macroVariableQuery.
constexpr int MacroVariableAmountColumn = 3;

// A variable's amount in the item on screen; nullopt keeps the library's je.
using MacroVariableAmount = std::function<std::optional<double>(const QString &name)>;

// The styling of the loaded rows: 序号 shown empty, each row's outline level,
// and, when amountOf is given, each named variable's amount in its 合计.
void styleMacroVariables(const QVector<QVariantList> &rows, GridStyle &style,
                         const MacroVariableAmount &amountOf = {});

} // namespace Quadrel
