#pragma once

#include "platform/grid/gridquery.h"
#include "platform/grid/gridstyle.h"

#include <QString>
#include <QVariantList>
#include <QVector>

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

// The styling of the loaded rows: 序号 shown empty, each row's outline level.
void styleMacroVariables(const QVector<QVariantList> &rows, GridStyle &style);

} // namespace Quadrel
