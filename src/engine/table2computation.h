#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// jsb2: computes 表二 (b2) of item itemCode, the building and installation
// cost tree, and publishes its totals.
//  - Under the 2017 telecom rules (QuotaStandardCode "#3") the 大型施工机械
//    调遣费 row first gets its formula from the 表三乙 lines that carry both a
//    tonnage and a distance: "(运价:r×运距:d+…)×2", r the transport rate of
//    the fee-rate tree for that distance and tonnage. Without such a line
//    the row keeps the formula it has.
//  - Two passes, the first in sort order, the second bottom-up (deepest
//    outline level first, the root last), so that parents and the row
//    numbers 一 … 四 settle. Every amount is cleared first; a row other than
//    the root whose children carry a 合计 takes the sums of their 技工费,
//    普工费 and 合计; any other row with a formula evaluates it, with the
//    labour parts split by the formula's words (技工, 普工, 人工费, 总工日).
//  - Slots: 8 主要材料费 and 9 技工费 from the first row of that name with an
//    amount; 10 the rows 成建制普工费, 非成建制普工费 and 普工费 in sort order
//    up to and including the first 非成建制普工费; 21 人工费; 12 the root, or
//    the row 建安工程费(含税价) where the item has one.
// One transaction (a savepoint inside a caller's): a failing statement rolls
// everything back, leaves the totals and what is stale as they were and is
// reported in error. On success clears StaleKind::Table2 and marks Table1.
bool jsb2(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error = nullptr);

} // namespace Quadrel
