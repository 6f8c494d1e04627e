#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// ComputeDispatchTotals: the construction-team dispatch of item itemCode,
// slots 16 (调遣人数) and 17 (单位调遣费定额) of the fee totals, as the fee
// formulas name them (调遣人数×单位调遣费定额×2).
//  - People: the item's skilled labour days W (结算技工 of its quota rows,
//    rounded to whole days half away from zero) choose a band of the people
//    table of its 工程类型 (setting C5; 通信线路工程 429, 设备安装工程 425,
//    管道 571); the open-ended band evaluates its formula with W.
//  - Fee per person: the dispatch distance D (setting T4 施工调遣里程, km,
//    rounded the same way; 0 without the setting) chooses a band of table 427
//    by the edition's standard and family; within the
//    first bound there is normally no row and the fee is 0.
// A band without a row, or a 工程类型 without a people table, gives 0. The
// computation only reads; when a query fails both slots become 0 and false
// is returned with the failure in error.
bool ComputeDispatchTotals(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
                           QString *error = nullptr);

} // namespace Quadrel
