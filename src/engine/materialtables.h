#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>

namespace Quadrel {

// 表四 of item itemCode: the master list b4 and the
// seven print tables that show its materials by source with their fee rows.
// Each procedure runs as one transaction (a savepoint inside a caller's):
// a failing statement rolls it back, leaves the fee totals as they were and
// is reported in error.

// jsb4: the fee and total rows of the print table tname. With a category lb
// the fee rows of that category and of the whole source ly are first copied
// from the material fee settings (yfset) when the table has none of that
// category yet; then every category subtotal, fee, 分类小计, 合计 and 总计 is
// computed, and the 总计 goes to the fee-total slot of the table (B4j slot 3,
// B4y slot 15, ...). Marks StaleKind::Table2. A table that is not a print table is
// refused.
bool jsb4(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, const QString &tname,
          const QString &lb, const QString &ly, QString *error = nullptr);

// rercj: material cjid changed its source from mc1 (empty: new to b4) to mc2.
// Its copy leaves the print table of mc1, a copy of its b4 row as it stands
// now enters the print table of mc2, and both tables are recomputed. Callers
// write the new SOURCE into b4 first.
bool rercj(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, const QString &cjid,
           const QString &mc1, const QString &mc2, QString *error = nullptr);

// rcj: rebuilds the automatic materials of b4 and of their print tables from
// the consumption lists of the item's 表三甲 rows (K34 不自动根据定额生成主材
// removes them, K38 自动根据定额重新生成主材 makes them anew from the lists'
// prices), applies the cable rule (CablesAsInstalledEquipment,
// CablesAsIssuedMaterial), regenerates the fee rows of the domestic print
// tables and recomputes every print table that holds a material. Clears
// StaleKind::Materials.
bool rcj(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
         QString *error = nullptr);

} // namespace Quadrel
