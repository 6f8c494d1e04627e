#pragma once

#include "feerules/bands.h"
#include "feerules/feeratetree.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

// The band table of 建设单位管理费 (项目建设管理费) a library gives an item:
// in edition family "1" the table of the oldest rules for its 工程类型,
// otherwise the rows of category "建设单位管理费". Each band row holds the
// formula of its band, written on 工程费.
class ManagementFeeTable
{
public:
    ManagementFeeTable(const FeeRateTree &tree, const QString &editionFamily, WorkKind kind);

    // The formula of the band an amount in 万元 falls in; empty when the
    // table has no row for that band.
    QString formulaFor(double tenThousandYuan, QString *error = nullptr) const;

    // Whether a text is the formula of one of the table's bands, so that it
    // is the program's choice and not one the user typed.
    bool isBandFormula(const QString &formula, QString *error = nullptr) const;

private:
    const FeeRateTree &m_tree;
    bool m_oldRules = false;
    WorkKind m_kind = WorkKind::Other;
};

// The reduction the oldest rules make without a project office of the
// owner's own, written after the band formula.
QString managementFeeHalfSuffix();

// The names the fee row of 表五甲 goes by: 建设单位管理费, and
// 项目建设管理费 as the 2016 rules call it.
bool isManagementFeeName(const QString &name);

} // namespace Quadrel
