#pragma once

#include "estimate/detailpane.h"
#include "estimate/tableviews.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// The drop-down lists cells offer; an empty list means the cell is typed.

// The units of UnitList ("m|km|…|"), then one empty entry so a unit can be
// cleared.
QStringList unitChoices(const QString &unitList);

// A cell of the main grid, by the field behind the column: units in 表三甲
// and the 表四 tables, categories in 类别 of the 表四 tables, sources in
// 材料来源 of b4.
QStringList cellChoices(const TableView &view, int column, const QString &unitList);

// A cell of the detail grid showing query on tab: units, and in the
// materials tab categories and sources, in the machines tab the two machine
// categories. The quantity sheet offers none.
QStringList detailCellChoices(DetailTab tab, const GridQuery &query, int column, const QString &unitList);

} // namespace Quadrel
