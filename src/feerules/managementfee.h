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

// The band tables of 工程监理费, one per stage: the design stage's, and the
// construction stage's of the item's 工程类型. Each band row holds the
// formula of its band, written on 工程费, chosen by 工程费 in 万元.
enum class SupervisionStage { Design, Construction };

class SupervisionFeeTable
{
public:
    SupervisionFeeTable(const FeeRateTree &tree, SupervisionStage stage, WorkKind kind);

    // The formula of the band an amount in 万元 falls in; empty when the
    // table has no row for that band.
    QString formulaFor(double tenThousandYuan, QString *error = nullptr) const;
    // Whether a text is the formula of one of the table's bands.
    bool isBandFormula(const QString &formula, QString *error = nullptr) const;

private:
    const FeeRateTree &m_tree;
    qint64 m_parent = 0;
};

// The reduction the oldest rules make without a project office of the
// owner's own, written after the band formula.
QString managementFeeHalfSuffix();

// A fee formula on 工程费 as its 计算依据 says it where 表一 prints 工程费 in
// three columns: the base is 工程费's 除税价, so the text reads
// 工程费(除税价)×2%. Only the name 工程费 itself is qualified, never the
// 工程费 inside 建筑安装工程费; a qualified name stays as it is.
QString withWorksCostColumn(const QString &formula);
// The formula as the fee-rate tree writes it, 工程费 without its column.
QString withoutWorksCostColumn(const QString &formula);

// The names the fee row of 表五甲 goes by: 建设单位管理费, and
// 项目建设管理费 as the 2016 rules call it.
bool isManagementFeeName(const QString &name);

} // namespace Quadrel
