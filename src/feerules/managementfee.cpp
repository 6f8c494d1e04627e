#include "feerules/managementfee.h"

namespace Quadrel {

namespace {

QString category()
{
    return QString::fromUtf8("建设单位管理费");
}

} // namespace

ManagementFeeTable::ManagementFeeTable(const FeeRateTree &tree, const QString &editionFamily, WorkKind kind)
    : m_tree(tree), m_oldRules(editionFamily == QStringLiteral("1")), m_kind(kind)
{
}

QString ManagementFeeTable::formulaFor(double tenThousandYuan, QString *error) const
{
    const int band = managementFeeBand(tenThousandYuan);
    std::optional<FeeRateRow> found;
    if (m_oldRules) {
        if (const qint64 parent = oldManagementFeeParent(m_kind))
            found = m_tree.childByBand(parent, FeeRateTree::Selector::SubIndex1, band, error);
    } else {
        found = m_tree.rowByCategoryAndSelector(category(), FeeRateTree::Selector::SubIndex1, band, error);
    }
    return found ? found->formula : QString();
}

bool ManagementFeeTable::isBandFormula(const QString &formula, QString *error) const
{
    if (formula.trimmed().isEmpty())
        return false;
    QVector<FeeRateRow> rows;
    if (m_oldRules) {
        if (const qint64 parent = oldManagementFeeParent(m_kind))
            rows = m_tree.children(parent, error);
    } else {
        rows = m_tree.rowsOfCategory(category(), error);
    }
    for (const FeeRateRow &row : qAsConst(rows)) {
        if (row.subIndex1 && row.formula == formula)
            return true;
    }
    return false;
}

QString managementFeeHalfSuffix()
{
    return QString::fromUtf8("×50%");
}

bool isManagementFeeName(const QString &name)
{
    return name == QString::fromUtf8("建设单位管理费") || name == QString::fromUtf8("项目建设管理费");
}

} // namespace Quadrel
