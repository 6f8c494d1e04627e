#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"

#include <QHash>
#include <QString>

namespace Quadrel {

// loadbl: the 51 parameters a report prints ("[#工程名称#]", "[#表格标题#]", …)
// for the current item (CurrentItemCode), all as texts:
//  - the item's settings (xtbl C n / T n); a setting without a row gives an
//    empty parameter, and the unit words (公里, 工日) only follow a setting
//    that exists;
//  - 表格标题 and 表格编号 from the bgset row of table (the upper-case table
//    the template keys on): the title's first 预算 (else 决算) becomes the
//    document kind (C 13) when one is set; the number gets the item's
//    专业代号 and a hyphen (itemFormNumber); the project summary (GCXX),
//    which has no row there, is 建设项目总预算表（汇总表） (its 预算 the
//    document kind as well), numbered 汇总表;
//  - 总造价 from the item's 表一 total row (含税价 in the VAT layout), in
//    figures and in capitals; 项目总造价 from the root of the item tree, or
//    the sum of the tree's amounts while the root has none;
//  - CompilingUnit, when set, as 施工单位, 编制单位 and 注册单位;
//  - the certificate numbers of 编制人 and 审核人 from the library's list_bz;
//  - the fee totals as plain numbers, the 表五乙 foreign-currency total read
//    from its 总计 row;
//  - 总页: the running page number (PageNumber);
//  - 编制说明概况, 编制说明依据 and 编制说明取费, the facts of 编制说明 in sentences
//    (putCompilationNotes).
// Queries that fail leave their parameters empty.
QHash<QString, QString> loadbl(const AppState &state, const FeeTotals &totals, const QString &table);

// "汇总表": the number the project summary prints.
QString projectSummaryNumber();

} // namespace Quadrel
