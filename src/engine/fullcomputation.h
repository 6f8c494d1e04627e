#pragma once

#include "common/projectcontext.h"
#include "common/staleness.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// The computations of item itemCode in the order its tables feed one
// another. Each runs as one transaction (a savepoint inside a
// caller's): the first computation that fails stops it, everything it wrote
// is rolled back with what it marked stale or cleared, the fee totals are
// left as they were, and the failure is reported in error for the window to
// show. exchangeRate is the item's 汇率 setting, which 表一 reads.

// The settle values of 表三乙 and 表三丙: on every line (subsort 1) 结算数量 =
// 数量 × 单位数量 and 结算合价 = 结算数量 × 单位单价, unrounded; an empty number
// counts as 0.
bool settleShiftLines(Database &project, const QString &itemCode, QString *error = nullptr);

// jsall: 表三甲 (jsb3), the settle values of 表三乙/丙, their totals (jsb32),
// 表二 (jsb2), 表五甲 (jsb5) and 表一 with the item total (jsb1). 表五乙 is
// computed only by its own edits.
bool jsall(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
           QString *error = nullptr);

// One step of the pending schedule (common/staleness.h): rejxb, rcj, jsb2,
// jsb5 or jsb1. Each clears its own kind and marks the tables after it.
bool runPending(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                PendingComputation computation, QString *error = nullptr);

// zjs: the pending recomputation, in the order of pendingSchedule(): 表三乙/丙
// from the consumption lists, 表四, then 表二, 表五甲 and 表一, each when its
// kind is stale at its turn, so that nothing saved or left behind keeps a
// stale 表一 or item total. Nothing stale: nothing is written.
bool zjs(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
         QString *error = nullptr);

// 造价计算: every step of the schedule whether stale or not, with 表三甲 and
// the settle values of 表三乙/丙 computed before 表二 (as jsall), 表三乙/丙
// rebuilt from the consumption lists and totalled once with 表三甲. Leaves
// nothing stale.
bool computeCost(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                 QString *error = nullptr);

} // namespace Quadrel
