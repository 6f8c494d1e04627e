#pragma once

#include "estimate/tableviews.h"
#include "platform/grid/gridquery.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace Quadrel {

// The tabs of the detail pane below the grid (DetailTab).
enum class DetailTab { Library = 1, Materials = 2, Machines = 3, Quantities = 4 };

// "选择子目", "子目主材", "机械仪表", "子目工程量"
QString detailTabCaption(DetailTab tab);

// The rows a detail tab lists for the table row whose id is rowId: the
// consumption materials, the machines and instruments, or the take-off
// lines of a 表三甲 row. Tab 1 lists the library instead: invalid query.
GridQuery detailQuery(DetailTab tab, const QVariant &rowId, const ViewContext &context);

// The library lists of the panel a table row is looked up in.
enum class LibraryGrid { QuotaList, MachineList, MaterialList };

struct LibraryLookup
{
    LibraryGrid list = LibraryGrid::QuotaList;
    int listColumn = 1;   // the list column the code is searched in
    QString code;
};

// seletab: the library rows to select for a table row. Tab 1 looks the row
// up in the list of its table (quota, machine or material); in 表四 the
// material is looked up whatever the tab. Rows without a code look up
// nothing.
QVector<LibraryLookup> libraryLookups(const TableView &view, const QVariantList &row, DetailTab tab);

} // namespace Quadrel
