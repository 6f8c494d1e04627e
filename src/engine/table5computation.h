#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// 表五甲 and 表五乙 of item itemCode: the other construction costs and the
// other costs of imported works. Each runs as one transaction (a savepoint
// inside a caller's): a failing statement rolls it back, leaves the fee
// totals as they were and is reported in error. Both mark StaleKind::Table1,
// since 表一 carries their totals.

// jsb5: 表五甲. Rows are computed children first: stage rows (option 2),
// then the fee rows (an empty option counts as 1), the root 总计 (option 0)
// last. A row with children takes the sums of their 合计 (and VAT columns),
// whatever it is marked; otherwise a row marked NEEDED evaluates its 备注 as
// a fee formula, or, without one, takes 单价 × 数量 when both are filled, and
// in the VAT layout gets 合计_增值税 = 合计 × 税率 / 100 to two decimals and
// 合计_含税价 = 合计 + 合计_增值税. Other rows stay as typed. The root's 合计
// becomes slot 13 (工程建设其它费); an item without a root leaves it as it was.
// The management fee (建设单位管理费, 项目建设管理费) first gets the formula of
// the band 工程费 now falls in, in 备注 too, unless its formula is one the
// user typed rather than a band's.
bool jsb5(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
          QString *error = nullptr);

// jsb52: 表五乙. The total row (subsort 2) gets, column by column, the sums
// of the detail rows (subsort 1): 合计_外币, 合计_折合人民币 and in the VAT
// layout 合计_增值税 and 合计_含税价; an empty sum is 0. The RMB total becomes
// slot 14 (引进其它费). The foreign-currency total has no slot: whoever
// needs it reads the total row.
bool jsb52(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
           QString *error = nullptr);

} // namespace Quadrel
