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
#include "feerules/managementfee.h"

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

// The management fee's band follows 工程费 as computed now. At the settings
// OK 表二 may not be computed yet (its regeneration in the same OK leaves
// its total empty), so the band written then can be the wrong one. Only a
// formula the program chose is replaced: one the user typed stays.
bool rechooseManagementFeeBands(const ProjectContext &ctx, const QString &item, QVector<OtherCostRow> &rows,
                                FeeFormulas &formulas, QString *error)
{
    std::optional<FeeRateTree> tree;
    std::optional<ManagementFeeTable> table;
    for (OtherCostRow &row : rows) {
        if (!row.needed || !isManagementFeeName(row.name))
            continue;
        if (!table) {
            tree.emplace(ctx.library);
            if (!tree->isAvailable())
                return true;
            table.emplace(*tree, ctx.edition.family, workKindOf(itemProjectType(ctx.project, item)));
        }
        // The half of the oldest rules stands after the band formula, in
        // brackets where the formula adds the fee at the band's lower bound:
        // the whole fee is halved, not only the part above the bound.
        QString band = row.formula;
        const bool halved = band.endsWith(managementFeeHalfSuffix());
        if (halved) {
            band.chop(managementFeeHalfSuffix().size());
            if (band.startsWith(QLatin1Char('(')) && band.endsWith(QLatin1Char(')')))
                band = band.mid(1, band.size() - 2);
        }
        QString failure;
        if (!table->isBandFormula(band, &failure)) {
            if (!failure.isEmpty()) {
                setError(error, failure);
                return false;
            }
            continue;
        }
        const QString chosen = table->formulaFor(formulas.jsbl(QStringLiteral("工程费")) / 10000, &failure);
        if (!failure.isEmpty()) {
            setError(error, failure);
            return false;
        }
        // A table without a row for the band keeps the formula written before.
        if (chosen.isEmpty())
            continue;
        QString written = chosen;
        if (halved) {
            if (chosen.contains(QLatin1Char('+')))
                written = QLatin1Char('(') + chosen + QLatin1Char(')');
            written += managementFeeHalfSuffix();
        }
        if (written != row.formula) {
            row.formula = written;
            row.formulaChanged = true;
        }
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
    if (!rechooseManagementFeeBands(ctx, item, rows, formulas, error))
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
        if (sum) {
            row.total = sum;
            if (vat) {
                row.vat = vatSum;
                row.withTax = withTaxSum;
            }
            row.changed = true;
        } else if (row.needed) {
            if (!row.formula.trimmed().isEmpty())
                row.total = formulas.jsgs(row.formula);
            else if (row.quantity && row.price)
                row.total = *row.price * *row.quantity;
            if (vat) {
                const double amount = row.total.value_or(0.0);
                row.vat = roundHalfAway(amount * row.rate / 100.0);
                row.withTax = *row.vat + amount;
            }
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
            && !db.exec(QStringLiteral("UPDATE B5j SET 备注=? WHERE id=?"), {row.formula, row.id}, error))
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
