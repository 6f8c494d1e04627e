#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// The computations of item itemCode in the order its tables feed one
// another. Each runs as one transaction (a savepoint inside a
// caller's): the first computation that fails stops it, everything it wrote
// is rolled back, the fee totals and the recompute flags are left as they
// were, and the failure is reported in error for the window to show.
// exchangeRate is the item's 汇率 setting, which 表一 reads; flags is read
// for the recompute flags only.

// The settle values of 表三乙 and 表三丙: on every line (subsort 1) 结算数量 =
// 数量 × 单位数量 and 结算合价 = 结算数量 × 单位单价, unrounded; an empty number
// counts as 0.
bool settleShiftLines(Database &project, const QString &itemCode, QString *error = nullptr);

// jsall: 表三甲 (jsb3), the settle values of 表三乙/丙, their totals (jsb32),
// 表二 (jsb2), 表五甲 (jsb5) and 表一 with the item total (jsb1). 表五乙 is
// computed only by its own edits.
bool jsall(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
           AppState &flags, QString *error = nullptr);

// zjs: the pending recomputation, by the recompute flags: 表三乙/丙 from the
// consumption lists (MachinesDirty), 表四 (MaterialsDirty), then 表二, 表五甲
// and 表一 (Table2Dirty), or 表五甲 and 表一 when only Table1Dirty is set, so
// that nothing saved or left behind keeps a stale 表一 or item total. Nothing
// stale: nothing is written.
bool zjs(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals, AppState &flags,
         QString *error = nullptr);

// 造价计算: 表三乙/丙 and 表四 rebuilt from the consumption lists (rejxb,
// rcj), then jsall. Leaves all four recompute flags cleared.
bool computeCost(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                 AppState &flags, QString *error = nullptr);

} // namespace Quadrel
