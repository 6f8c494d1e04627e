#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// The structure rows of the 表三 tables of item itemCode are computed from
// the detail rows here; the rows themselves are written by the settings,
// these procedures only fill them. Each runs as one
// transaction (a savepoint when the caller's action already holds one): a
// statement that fails rolls the computation back, leaves the fee totals as
// they were and is reported in error. Both mark StaleKind::Table2.

// jsb3: 表三甲. Chapter rows, 小计, the coefficient and small-labour
// adjustments, 合计, the discount or surcharge and 总计; publishes the labour
// totals (slots 0 and 1) and the antenna and feeder labour (slots 19, 20).
bool jsb3(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
          QString *error = nullptr);

// jsb32: the 小计, coefficient, 合计, discount and 总计 rows of 表三乙 and
// 表三丙; publishes machine use (slot 2) and instrument use (slot 18).
bool jsb32(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
           QString *error = nullptr);

// The settled labour of one quota row of 表三甲 from its quantity, unit labour
// and coefficients (结算技工 = 数量 × 单位技工 × rate, 结算普工 likewise with
// rate1). An empty or zero coefficient counts as 1, an empty number as 0.
bool recomputeQuotaLabour(Database &project, qint64 rowId, QString *error = nullptr);

// The item's 工程类型 setting (C5), which picks the fee tables split by work
// kind (small labour, the oldest rules' management fee).
QString itemProjectType(const Database &project, const QString &itemCode);

} // namespace Quadrel
