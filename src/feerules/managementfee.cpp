/*
 * Finds the band formulas of two fee-rate tables in a fee-rate tree, and adds or strips the column
 * qualifier on the 工程费 base of a fee formula. ManagementFeeTable reads its rows either under the
 * parent row that oldManagementFeeParent gives for the work kind, or by the category 建设单位管理费.
 * SupervisionFeeTable reads its rows under a parent fixed at construction from the stage and the
 * work kind. Both classes turn an amount in 万元 into a band number and take the row whose SubIndex1
 * is that band. Both keep a reference to the tree, so the tree must outlive them.
 */
#include "feerules/managementfee.h"

namespace Quadrel {

namespace {

QString category()
{
    return QString::fromUtf8("建设单位管理费");
}

} // namespace

// Only the exact text "1" turns on the old rules; any other family, including an empty one, reads
// by category.
ManagementFeeTable::ManagementFeeTable(const FeeRateTree &tree, const QString &editionFamily, WorkKind kind)
    : m_tree(tree), m_oldRules(editionFamily == QStringLiteral("1")), m_kind(kind)
{
}

QString ManagementFeeTable::formulaFor(double tenThousandYuan, QString *error) const
{
    const int band = managementFeeBand(tenThousandYuan);
    std::optional<FeeRateRow> found;
    // When oldManagementFeeParent gives 0 for the kind, found stays empty and the result is an
    // empty formula, without any lookup.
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
    // Blank text never counts as a band formula, even if a band row itself holds an empty formula.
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
        // Only rows with a nonzero subIndex1 are band rows; the comparison is exact, so a formula
        // with extra spaces or different case is treated as the user's own.
        if (row.subIndex1 && row.formula == formula)
            return true;
    }
    return false;
}

SupervisionFeeTable::SupervisionFeeTable(const FeeRateTree &tree, SupervisionStage stage, WorkKind kind)
    : m_tree(tree),
      m_parent(stage == SupervisionStage::Design ? FeeRateId::SupervisionDesignStage
                                                 : constructionSupervisionParent(kind))
{
}

QString SupervisionFeeTable::formulaFor(double tenThousandYuan, QString *error) const
{
    // A missing table gives an empty formula without touching the tree.
    if (m_parent == 0)
        return QString();
    const std::optional<FeeRateRow> found
        = m_tree.childByBand(m_parent, FeeRateTree::Selector::SubIndex1, supervisionFeeBand(tenThousandYuan), error);
    return found ? found->formula : QString();
}

bool SupervisionFeeTable::isBandFormula(const QString &formula, QString *error) const
{
    if (m_parent == 0 || formula.trimmed().isEmpty())
        return false;
    for (const FeeRateRow &row : m_tree.children(m_parent, error)) {
        if (row.subIndex1 && row.formula == formula)
            return true;
    }
    return false;
}

namespace {

QString worksCostName()
{
    return QString::fromUtf8("工程费");
}

QString withoutTaxColumn()
{
    return QString::fromUtf8("(除税价)");
}

// Whether a character ends a name in a fee formula.
bool endsName(QChar c)
{
    // Letters end no name, CJK ones included. So the 工程费 inside 建筑安装工程费, which follows 装, is not
    // taken as the name on its own. × (U+00D7) counts as an operator.
    return c.isDigit() || c.isSpace() || QStringLiteral("+-*()%./[]").contains(c) || c == QChar(0x00D7);
}

// Where the name 工程费 stands on its own in a formula, at or after from; -1
// when it does not.
int worksCostAt(const QString &formula, int from)
{
    const QString name = worksCostName();
    // The search resumes one character after each rejected match, so a later standalone occurrence
    // is still found.
    for (int at = formula.indexOf(name, from); at >= 0; at = formula.indexOf(name, at + 1)) {
        const int after = at + int(name.size());
        if ((at == 0 || endsName(formula.at(at - 1))) && (after == formula.size() || endsName(formula.at(after))))
            return at;
    }
    return -1;
}

} // namespace

QString withWorksCostColumn(const QString &formula)
{
    QString text = formula;
    const int length = int(worksCostName().size());
    // Example: "工程费×2%" becomes "工程费(除税价)×2%". Running it again changes nothing, because the
    // suffix is already in place. The next search starts just after the name, so it passes over
    // the inserted suffix.
    for (int at = worksCostAt(text, 0); at >= 0; at = worksCostAt(text, at + length)) {
        if (QStringView(text).mid(at + length).startsWith(withoutTaxColumn()))
            continue;
        text.insert(at + length, withoutTaxColumn());
    }
    return text;
}

QString withoutWorksCostColumn(const QString &formula)
{
    QString text = formula;
    const int length = int(worksCostName().size());
    // Example: "工程费(除税价)×2%" gives back "工程费×2%"; a bare 工程费 is left as it is.
    for (int at = worksCostAt(text, 0); at >= 0; at = worksCostAt(text, at + length)) {
        if (QStringView(text).mid(at + length).startsWith(withoutTaxColumn()))
            text.remove(at + length, int(withoutTaxColumn().size()));
    }
    return text;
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
