#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// jsb1: 表一 of item itemCode, the last step of every computation chain,
// and the item's cost.
//  - A row marked automatic takes its amount from its 表编号 (B2, B4J_XY,
//    B4J_BX, B4Y_ZC, B4Y_XY, B4Y_BX, B5J, B5Y, any case, an optional "*m"
//    multiplier; 折扣*-r discounts 建筑安装工程费, both equipment totals and
//    其它费 in their own columns), or from the fee formula in brackets in its
//    name (to 预备费 when the name holds 预备费 or 利息, else to 其他费用).
//    Typed rows keep their amounts.
//  - Every row gets its totals: 总价值_人民币 and, in the VAT layout,
//    总价值_增值税 and 总价值_含税价; there the B2 row shows 建安工程费 without
//    tax and the 销项税额 of 表二.
//  - 总价值_外币 holds only what is paid in foreign currency: the imported
//    equipment rows (B4Y_ZC, B4Y_XY, B4Y_BX) their total at exchangeRate,
//    the automatic B5Y row m × 合计_外币 of 表五乙's total row (a typed B5Y
//    row its total at the rate). Every other row, and an imported row
//    without a rate, leaves it empty; a subtotal sums the rows that have one.
//  - The first row of each RecType 2, 3, 4, 5 (in sort order) receives the
//    sums of the rows whose subsort equals it; the groups chain upwards.
//  - The 总计 (RecType 4) becomes 造价 of the item's gcxx row: 总价值_人民币,
//    in the VAT layout 总价值_含税价. An item without 表一 rows keeps its cost.
// One transaction (a savepoint inside a caller's): a failing statement rolls
// it back, keeps what is stale and the fee totals as they were and is reported
// in error. Clears StaleKind::Table1 on success.
// exchangeRate is the item's 汇率 setting as the window holds it.
bool jsb1(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
          QString *error = nullptr);

// An amount in the three columns a VAT-layout form prints; without the VAT
// layout only withoutTax (总价值_人民币) counts.
struct ColumnAmounts
{
    double withoutTax = 0;   // 除税价
    double vat = 0;          // 增值税
    double withTax = 0;      // 含税价
};

// 工程费 of item itemCode as jsb1 prints it on 表一, without writing: the sums
// of the rows of its 工程费 group (建筑安装工程费 without tax, the equipment
// of both origins, imported materials, each at its multiplier), counting a
// cost table with an amount and no row as jsb1 would add it. An item whose
// 表一 has no such group counts 建筑安装工程费 and every cost table.
// The fee totals are read, never changed.
bool worksCost(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, ColumnAmounts *cost,
               QString *error = nullptr);

} // namespace Quadrel
