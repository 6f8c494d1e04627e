#pragma once

#include "feerules/feeratetree.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// The page the Help menu's 工程概算、预算编制办法 and 工程费用定额说明 open: every
// fee of a library's fee-rate tree, with its rate or bands and the base it
// is charged on, as the settings and the computations take them, and the
// rule each follows (工信部通信〔2016〕451号; 项目建设管理费 财建〔2016〕504号).
// Written at build time from the shipped library, so that a reviewer reads
// the rules behind the program's numbers, and no table is typed twice.
// A self-contained HTML page (UTF-8, no scripts, no outside files); empty,
// with error set, when the tree cannot be read.
QString feeRulesPage(const FeeRateTree &tree, const QString &libraryName, QString *error = nullptr);

// The rule a row of the tree follows, by the row's name and the names of
// the branches above it (outermost first): the management fee of 504号,
// the tables of older rules and the fees no longer charged, the VAT rates,
// and 451号 for every other fee.
QString feeRuleOf(const FeeRateRow &row, const QStringList &branches);

// An open-ended band's formula read out: "2.8+(n-2000)/250*0.3" says that
// above 2000 every 250 begun adds 0.3 to 2.8, as the computation counts
// the steps. Any other formula comes back as it stands.
QString describeBandFormula(const QString &formula);

} // namespace Quadrel
