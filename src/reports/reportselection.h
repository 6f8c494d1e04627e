#pragma once

#include "reports/reporttree.h"

#include <QVector>

namespace Quadrel {

// The reports an export takes when the user ticked none, one flag per node
// of tree: every report whose name holds 表一, 表二, 表三 or 国内主要材料表,
// and the first report holding 封面 and the first holding 工程其他费用 (a
// project lists the cover and the other fees once; copies added later stay
// out). Folders are never taken.
QVector<bool> defaultExportReports(const ReportTree &tree);

} // namespace Quadrel
