#include "engine/table5computation.h"

#include "common/staleness.h"
#include "common/progresssteps.h"
#include "platform/numbers/rounding.h"
#include "engine/computationtransaction.h"
#include "engine/feeformulas.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "platform/base/errortext.h"
#include "feerules/feeratetree.h"
#include "feerules/crewdispatch.h"
#include "feerules/managementfee.h"
#include "common/formula.h"
#include "projectfiles/itemsettings.h"

#include <QHash>
#include <QStringList>
#include <QVector>

#include <optional>

namespace Quadrel {

namespace {

// A stored number; empty (NULL or blank text) gives no value.
std::optional<double> stored(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toDouble();
}

QVariant toField(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Adds a child's amount to a sum that stays empty until one child has one.
void addTo(std::optional<double> &sum, const std::optional<double> &amount)
{
    if (amount)
        sum = sum.value_or(0.0) + *amount;
}

// One row of 表五甲 as it is read, computed and written back.
struct OtherCostRow
{
    qint64 id = 0;
    qint64 base = 0;
    int option = 0;
    bool needed = false;
    QString name;                       // 费用名称
    QString formula;                    // 备注
    std::optional<double> quantity;     // 数量
    std::optional<double> price;        // 单价
    double rate = 0;                    // 税率
    std::optional<double> total;        // 合计
    std::optional<double> vat;          // 合计_增值税
    std::optional<double> withTax;      // 合计_含税价
    bool changed = false;
    bool formulaChanged = false;
};

// The rows of 表五甲 whose amount hangs on a band of a total that the
// computation changes: 项目建设管理费 and both stages of 工程监理费 by
// 工程费, 技工调遣费 by the item's skilled labour days. At the settings OK
// that total may not be computed yet (表二 regenerated in the same OK has no
// total, quota rows entered later add labour), so the band written then can
// be the wrong one: each computation chooses it again. Only a text the
// program wrote is replaced; one the user typed stays.
class BandRows
{
public:
    BandRows(const ProjectContext &ctx, const QString &item, FeeFormulas &formulas)
        : m_ctx(ctx), m_item(item), m_formulas(formulas)
    {
    }

    bool rechoose(QVector<OtherCostRow> &rows, QString *error);

private:
    bool prepare();
    bool management(OtherCostRow &row, QString *error);
    bool supervision(OtherCostRow &row, SupervisionStage stage, QString *error);
    bool crew(OtherCostRow &row, QString *error);
    // row's formula, when it is band (the formula without what dress adds)
    // of one of table's bands, becomes the band of 工程费 as computed now,
    // dressed as the row writes it.
    template<typename Table, typename Dress>
    bool rechooseBand(OtherCostRow &row, const QString &band, const Table &table, Dress dress, QString *error);
    double worksCost() { return m_formulas.jsbl(QStringLiteral("工程费")); }
    // The formula as written into 备注: 工程费 said with its column in the
    // VAT layout.
    QString written(const QString &formula) const
    {
        return m_ctx.edition.isVatLayout() ? withWorksCostColumn(formula) : formula;
    }

    const ProjectContext &m_ctx;
    const QString m_item;
    FeeFormulas &m_formulas;
    std::optional<FeeRateTree> m_tree;
    WorkKind m_kind = WorkKind::Other;
};

bool BandRows::prepare()
{
    if (!m_tree) {
        m_tree.emplace(m_ctx.library);
        m_kind = workKindOf(itemProjectType(m_ctx.project, m_item));
    }
    return m_tree->isAvailable();
}

bool BandRows::rechoose(QVector<OtherCostRow> &rows, QString *error)
{
    for (OtherCostRow &row : rows) {
        if (row.formula.trimmed().isEmpty())
            continue;
        const bool stage = row.option == B5jOption::Stage;
        bool ok = true;
        if (row.needed && isManagementFeeName(row.name)) {
            ok = prepare() && management(row, error);
        } else if (stage && row.name.endsWith(QStringLiteral("设计阶段(含设计招标)"))) {
            ok = prepare() && supervision(row, SupervisionStage::Design, error);
        } else if (stage && row.name.endsWith(QStringLiteral("施工(含施工招标)及保修阶段"))) {
            ok = prepare() && supervision(row, SupervisionStage::Construction, error);
        } else if (stage && row.name.endsWith(QStringLiteral("技工调遣费"))) {
            ok = prepare() && crew(row, error);
        }
        if (!ok && error && !error->isEmpty())
            return false;
    }
    return true;
}

bool BandRows::management(OtherCostRow &row, QString *error)
{
    const ManagementFeeTable table(*m_tree, m_ctx.edition.family, m_kind);
    // The half of the oldest rules stands after the band formula, in
    // brackets where the formula adds the fee at the band's lower bound:
    // the whole fee is halved, not only the part above the bound.
    QString band = withoutWorksCostColumn(row.formula);
    const bool halved = band.endsWith(managementFeeHalfSuffix());
    if (halved) {
        band.chop(managementFeeHalfSuffix().size());
        if (band.startsWith(QLatin1Char('(')) && band.endsWith(QLatin1Char(')')))
            band = band.mid(1, band.size() - 2);
    }
    return rechooseBand(row, band, table, [halved](const QString &chosen) -> QString {
        if (!halved)
            return chosen;
        const QString whole = chosen.contains(QLatin1Char('+')) ? QLatin1Char('(') + chosen + QLatin1Char(')') : chosen;
        return whole + managementFeeHalfSuffix();
    }, error);
}

bool BandRows::supervision(OtherCostRow &row, SupervisionStage stage, QString *error)
{
    return rechooseBand(row, withoutWorksCostColumn(row.formula), SupervisionFeeTable(*m_tree, stage, m_kind),
                        [](const QString &chosen) { return chosen; }, error);
}

template<typename Table, typename Dress>
bool BandRows::rechooseBand(OtherCostRow &row, const QString &band, const Table &table, Dress dress, QString *error)
{
    QString failure;
    if (!table.isBandFormula(band, &failure)) {
        setError(error, failure);
        return failure.isEmpty();
    }
    const QString chosen = table.formulaFor(worksCost() / 10000, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    // A table without a row for the band keeps the formula written before.
    if (chosen.isEmpty())
        return true;
    const QString text = written(dress(chosen));
    if (text != row.formula) {
        row.formula = text;
        row.formulaChanged = true;
    }
    return true;
}

bool BandRows::crew(OtherCostRow &row, QString *error)
{
    // The program's text says the people and fee it holds in 数量 and 单价.
    const CrewDispatch held {row.quantity, row.price};
    if (!row.quantity || row.formula != held.text(true))
        return true;
    QString failure;
    const QVariant days = m_ctx.project.queryValue(
        QStringLiteral("SELECT SUM(结算技工) FROM b3j WHERE 项目编号=? AND MainSORT=?"),
        {m_item, B3jMainSort::Quota}, nullptr, &failure);
    double distance = 0;
    const QString distanceText = itemSetting(m_ctx.project, m_item, Text::DispatchDistance, nullptr, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    toFiniteNumber(distanceText, &distance);
    // Whole days choose the band, as at the settings OK.
    const double labourDays = days.isNull() ? 0.0 : roundHalfAway(days.toDouble(), 0);
    const CrewDispatch now = crewDispatch(*m_tree, m_kind, labourDays, distance, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    if (!now.people)
        return true;
    const QString text = now.text(true);
    if (text != row.formula || now.people != row.quantity || now.feePerPerson != row.price) {
        row.formula = text;
        row.quantity = now.people;
        row.price = now.feePerPerson;
        row.formulaChanged = true;
    }
    return true;
}

bool computeOtherCosts(const ProjectContext &ctx, const QString &item, FeeTotals &totals, QString *error)
{
    Database &db = ctx.project;
    const bool vat = ctx.edition.vatMode == vatLayoutMode();

    // Children before their parents: stage rows (option 2), then the fee
    // rows, the root (option 0) last. The generated fee rows leave option
    // empty; counted as 1 they come before the root, which would otherwise
    // add up the amounts of the previous computation.
    Statement read = db.prepareCached(
        QStringLiteral("SELECT id, base, CASE WHEN ifnull(option,'')='' THEN 1 ELSE option END AS rowOption, "
                       "NEEDED, 备注, 数量, 单价, 合计, 费用名称")
            + (vat ? QStringLiteral(", 税率, 合计_增值税, 合计_含税价") : QString())
            + QStringLiteral(" FROM B5j WHERE 项目编号=? ORDER BY rowOption DESC, sort, id"),
        error);
    if (!read.isValid())
        return false;
    read.bindAll({item});
    QVector<OtherCostRow> rows;
    QHash<qint64, QVector<int>> children;
    while (read.next()) {
        OtherCostRow row;
        row.id = read.value(0).toLongLong();
        row.base = stored(read.value(1)).value_or(0.0);
        row.option = int(read.value(2).toDouble());
        row.needed = stored(read.value(3)).value_or(0.0) != 0;
        row.formula = read.value(4).toString();
        row.quantity = stored(read.value(5));
        row.price = stored(read.value(6));
        row.total = stored(read.value(7));
        row.name = read.value(8).toString();
        if (vat) {
            row.rate = stored(read.value(9)).value_or(0.0);
            row.vat = stored(read.value(10));
            row.withTax = stored(read.value(11));
        }
        if (row.base != NoParentBase)
            children[row.base].append(int(rows.size()));
        rows.append(row);
    }
    if (!read.errorString().isEmpty()) {
        setError(error, read.errorString());
        return false;
    }

    FeeFormulas formulas(ctx, item, totals);
    formulas.readTable2Rows();
    if (!BandRows(ctx, item, formulas).rechoose(rows, error))
        return false;
    ProgressSteps progress(ctx, int(rows.size()) + 10);
    int root = -1;
    for (int i = 0; i < rows.size(); ++i) {
        progress.step();
        OtherCostRow &row = rows[i];
        std::optional<double> sum, vatSum, withTaxSum;
        for (const int child : children.value(row.id)) {
            addTo(sum, rows.at(child).total);
            addTo(vatSum, rows.at(child).vat);
            addTo(withTaxSum, rows.at(child).withTax);
        }
        // Every amount to the cent as the form prints it, its tax charged on
        // that amount, and a parent the sum of what its rows print: each row
        // foots and the column adds up.
        if (sum) {
            row.total = roundHalfAway(*sum);
            if (vat) {
                row.vat = vatSum ? std::optional<double>(roundHalfAway(*vatSum)) : std::nullopt;
                row.withTax = withTaxSum ? std::optional<double>(roundHalfAway(*withTaxSum)) : std::nullopt;
            }
            row.changed = true;
        } else if (row.needed) {
            if (!row.formula.trimmed().isEmpty())
                row.total = roundHalfAway(formulas.jsgs(row.formula));
            else if (row.quantity && row.price)
                row.total = roundHalfAway(*row.price * *row.quantity);
            if (vat) {
                const RowAmounts amounts = rowAmounts(row.total.value_or(0.0), row.rate);
                row.vat = amounts.vat;
                row.withTax = amounts.withTax;
            }
            row.changed = true;
        } else if (vat && row.total) {
            // An amount the settings or the user gave (生产准备费, 大型施工
            // 机械调遣费, the survey fee) pays the tax of its rate unless one
            // was typed, and foots like every other row.
            row.total = roundHalfAway(*row.total);
            if (!row.vat)
                row.vat = rowAmounts(*row.total, row.rate).vat;
            row.withTax = roundHalfAway(*row.total + *row.vat);
            row.changed = true;
        }
        // The root the parent links lead to is the first in sort order; a
        // row the user added beside it copies its option but is no total.
        if (row.option == B5jOption::Root && root < 0)
            root = i;
    }

    Statement write = db.prepareCached(vat ? QStringLiteral("UPDATE B5j SET 合计=?, 合计_增值税=?, 合计_含税价=? WHERE id=?")
                                     : QStringLiteral("UPDATE B5j SET 合计=? WHERE id=?"),
                                 error);
    if (!write.isValid())
        return false;
    for (const OtherCostRow &row : qAsConst(rows)) {
        if (row.formulaChanged
            && !db.exec(QStringLiteral("UPDATE B5j SET 备注=?, 数量=?, 单价=? WHERE id=?"),
                        {row.formula, toField(row.quantity), toField(row.price), row.id}, error))
            return false;
        if (!row.changed)
            continue;
        write.reset();
        write.bindAll(vat ? QVariantList {toField(row.total), toField(row.vat), toField(row.withTax), row.id}
                          : QVariantList {toField(row.total), row.id});
        if (!write.exec(error))
            return false;
    }
    if (root >= 0)
        totals.set(FeeTotals::OtherCosts, rows.at(root).total.value_or(0.0));
    return true;
}

bool computeImportedOtherCosts(Database &db, bool vat, const QString &item, FeeTotals &totals, QString *error)
{
    QStringList columns {QStringLiteral("合计_外币"), QStringLiteral("合计_折合人民币")};
    if (vat)
        columns << QStringLiteral("合计_增值税") << QStringLiteral("合计_含税价");

    QStringList sums, assigned;
    for (const QString &column : qAsConst(columns)) {
        sums << QStringLiteral("total(") + quoteIdentifier(column) + QLatin1Char(')');
        assigned << quoteIdentifier(column) + QStringLiteral("=?");
    }
    Statement read = db.prepareCached(QStringLiteral("SELECT ") + sums.join(QLatin1Char(','))
                                    + QStringLiteral(" FROM B5y WHERE 项目编号=? AND subsort=?"),
                                error);
    if (!read.isValid())
        return false;
    read.bindAll({item, B5ySubsort::Detail});
    if (!read.next() && !read.errorString().isEmpty()) {
        setError(error, read.errorString());
        return false;
    }
    // total() of no rows is 0: an empty sum is written as 0.
    QVariantList values;
    for (int i = 0; i < columns.size(); ++i)
        values << read.value(i).toDouble();
    const double rmb = values.at(1).toDouble();
    read.reset();

    if (!db.exec(QStringLiteral("UPDATE B5y SET ") + assigned.join(QLatin1Char(','))
                     + QStringLiteral(" WHERE 项目编号=? AND subsort=?"),
                 values + QVariantList {item, B5ySubsort::Total}, error))
        return false;
    totals.set(FeeTotals::ImportedOtherCosts, rmb);
    return true;
}

} // namespace

bool jsb5(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
{
    return runComputation(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        return Staleness(ctx.project).mark(StaleKind::Table1, failure)
            && computeOtherCosts(ctx, itemCode, computed, failure);
    });
}

bool jsb52(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
{
    return runComputation(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        return Staleness(ctx.project).mark(StaleKind::Table1, failure)
            && computeImportedOtherCosts(ctx.project, ctx.edition.vatMode == vatLayoutMode(), itemCode, computed,
                                         failure);
    });
}

} // namespace Quadrel
