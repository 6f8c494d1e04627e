#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// rejxb: rebuilds the generated lines of 表三乙 (machines) and 表三丙
// (instruments) of item itemCode from the consumption lists of its 表三甲
// rows, one line per quota row and machine in the order of the quota rows
// (the shifts of a machine a row's list holds twice, as a step quota's base
// and step do, summed on that line), then recomputes their totals (jsb32). A line's 单位 is its quota row's, the
// unit of the quantity beside it. Lines the user entered and the
// structure rows stay. Under the quota standard "#3" the machine lines carry
// the library tonnage, and the transport distance and tonnage typed on a
// machine's lines survive the rebuild. Clears StaleKind::Machines. One transaction:
// a failing statement rolls the rebuild back and is reported in error.
bool rejxb(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
           QString *error = nullptr);

// rejxb without the totals, for 造价计算: its 表三 computation, which follows,
// computes them once the lines are settled. Lines that already stand as
// they would be written are left unwritten; with settledAfter, their
// 结算数量 and 结算合价 are left to the settling that follows.
bool rebuildShiftLines(const ProjectContext &ctx, const QString &itemCode, bool settledAfter,
                       QString *error = nullptr);

} // namespace Quadrel
