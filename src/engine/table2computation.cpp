#include "engine/table2computation.h"

#include "common/staleness.h"
#include "platform/numbers/numberformat.h"
#include "common/progresssteps.h"
#include "platform/numbers/rounding.h"
#include "common/texthelpers.h"
#include "engine/computationtransaction.h"
#include "engine/feeformulas.h"
#include "common/rowkinds.h"
#include "platform/base/errortext.h"
#include "platform/base/utf8.h"
#include "feerules/feeratetree.h"

#include <QHash>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <array>
#include <optional>

namespace Quadrel {

namespace {

using Amount = std::optional<double>;

Amount amount(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDouble();
}

QVariant stored(const Amount &value)
{
    return value ? QVariant(*value) : QVariant();
}

// An amount a computation has touched is cleared to 0; one that was never
// filled stays empty, so an empty child does not make its parent a sum.
void clearAmount(Amount &value)
{
    if (value && *value != 0)
        value = 0.0;
}

// Adds like SQL's sum(): empty while every term is empty.
void addAmount(Amount &sum, const Amount &term)
{
    if (term)
        sum = sum.value_or(0.0) + *term;
}

struct FeeRow
{
    qint64 id = 0;
    QString number;     // 序号
    QString name;       // 费用名称
    QString formula;    // 依据和算法
    Amount skilled;     // 技工费
    Amount ordinary;    // 普工费
    Amount total;       // 合计
    int option = 0;     // outline level; 0 the root
    qint64 parent = 0;  // base
    // The three amounts as read, unless a field held no number: a row
    // written only where they changed keeps the file as it would be.
    std::optional<std::array<Amount, 3>> read;
};

class Table2Computation
{
public:
    Table2Computation(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
        : m_ctx(ctx)
        , m_item(itemCode)
        , m_db(ctx.project)
        , m_totals(totals)
        , m_formulas(ctx, itemCode, totals)
        , m_error(error)
    {
    }

    bool run()
    {
        if (m_ctx.edition.standardCode == QStringLiteral("#3") && !rebuildLargeMachineryFormula())
            return false;
        if (!readRows())
            return false;
        m_write = m_db.prepareCached(QStringLiteral("UPDATE b2 SET 技工费=?, 普工费=?, 合计=? WHERE id=?"), m_error);
        if (!m_write.isValid())
            return false;

        // The formulas read the rows of this table as they are computed.
        m_formulas.setTable2Row([this](const QString &name) {
            const int index = m_firstByName.value(NoCaseKey(name), -1);
            return index < 0 ? 0.0 : m_rows.at(index).total.value_or(0.0);
        });

        m_totals.set(FeeTotals::MainMaterialFee, 0);
        m_totals.set(FeeTotals::SkilledLabourFee, 0);
        m_totals.set(FeeTotals::OrdinaryLabourFee, 0);

        // Both passes share the bar of row count + 10: it moves one step
        // every second row computed, the first with the first row.
        ProgressSteps progress(m_ctx, int(m_rows.size()) + 10);
        int computed = 0;

        // First in sort order: parents see their children's previous
        // amounts and formulas may read stale row numbers. Then bottom-up,
        // the root last, which settles both.
        QVector<int> order(m_rows.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        for (int index : qAsConst(order)) {
            if (!computeRow(index, true))
                return false;
            progress.setValue((++computed + 1) / 2);
        }
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return m_rows.at(a).option > m_rows.at(b).option; });
        for (int index : qAsConst(order)) {
            if (!computeRow(index, false))
                return false;
            progress.setValue((++computed + 1) / 2);
        }

        publishBuildingAndInstallation();
        return writeRows();
    }

private:
    // Under the 2017 rules the large machines of 表三乙 price their own
    // dispatch: each line with a tonnage and a distance adds the transport
    // rate for both, there and back.
    bool rebuildLargeMachineryFormula()
    {
        const FeeRateTree tree(m_ctx.library);
        if (!tree.isAvailable())
            return true;
        Statement lines = m_db.prepareCached(
            QStringLiteral("SELECT 吨位, 运距 FROM b3y WHERE 项目编号=? AND 吨位>0 AND 运距>0 ORDER BY id"), m_error);
        if (!lines.isValid())
            return false;
        lines.bindAll({m_item});
        QStringList parts;
        while (lines.next()) {
            const double tonnage = lines.value(0).toDouble();
            const double distance = lines.value(1).toDouble();
            QString failure;
            const std::optional<FeeRateRow> rate = tree.largeMachineryRate(distance, tonnage, &failure);
            if (!failure.isEmpty()) {
                setError(m_error, failure);
                return false;
            }
            // A rate row without a rate prices nothing.
            if (rate && rate->rate)
                parts << utf8("运价:") + plainDecimal(*rate->rate) + utf8("×运距:") + plainDecimal(distance);
        }
        if (!lines.errorString().isEmpty()) {
            setError(m_error, lines.errorString());
            return false;
        }
        if (parts.isEmpty())
            return true;
        return m_db.exec(QStringLiteral("UPDATE b2 SET 依据和算法=? WHERE 项目编号=? AND 费用名称=?"),
                         {QString(QLatin1Char('(') + parts.join(QLatin1Char('+')) + utf8(")×2")),
                          m_item, utf8("大型施工机械调遣费")},
                         m_error);
    }

    bool readRows()
    {
        // An empty OPTION is an ordinary row, never the root: it counts as
        // level 1, so the bottom-up pass still meets the root last.
        Statement rows = m_db.prepareCached(
            QStringLiteral("SELECT id, 序号, 费用名称, 依据和算法, 技工费, 普工费, 合计, ifnull(OPTION, ?), base "
                           "FROM b2 WHERE 项目编号=? ORDER BY sort, id"),
            m_error);
        if (!rows.isValid())
            return false;
        rows.bindAll({B2Option::FirstLevel, m_item});
        while (rows.next()) {
            FeeRow row;
            row.id = rows.value(0).toLongLong();
            row.number = rows.value(1).toString().trimmed();
            row.name = rows.value(2).toString();
            row.formula = rows.value(3).toString();
            row.skilled = amount(rows.value(4));
            row.ordinary = amount(rows.value(5));
            row.total = amount(rows.value(6));
            row.option = rows.value(7).toInt();
            row.parent = rows.value(8).toLongLong();
            bool numbers = true;
            for (int column : {4, 5, 6}) {
                const QVariant value = rows.value(column);
                numbers = numbers && (value.isNull() || value.typeId() == QMetaType::Double
                                      || value.typeId() == QMetaType::LongLong);
            }
            if (numbers)
                row.read = std::array<Amount, 3> {row.skilled, row.ordinary, row.total};
            // A name reads the first row of that name in the file's order;
            // a row without a name is read by none.
            if (!rows.value(2).isNull()) {
                const QString key = NoCaseKey(row.name);
                const int first = m_firstByName.value(key, -1);
                if (first < 0 || m_rows.at(first).id > row.id)
                    m_firstByName.insert(key, m_rows.size());
            }
            m_children[row.parent].append(m_rows.size());
            m_rows.append(row);
        }
        if (!rows.errorString().isEmpty()) {
            setError(m_error, rows.errorString());
            return false;
        }
        return true;
    }

    bool computeRow(int index, bool firstPass)
    {
        FeeRow &row = m_rows[index];
        clearAmount(row.skilled);
        clearAmount(row.ordinary);
        clearAmount(row.total);

        Amount skilled, ordinary, total;
        for (int child : m_children.value(row.id)) {
            addAmount(skilled, m_rows.at(child).skilled);
            addAmount(ordinary, m_rows.at(child).ordinary);
            addAmount(total, m_rows.at(child).total);
        }

        if (row.option != B2Option::Root && total) {
            row.skilled = skilled;
            row.ordinary = ordinary;
            row.total = total;
        } else if (!row.formula.isEmpty()) {
            evaluate(row);
        }

        const int rowNumber = rowNumberNames().indexOf(row.number);
        if (rowNumber >= 0)
            m_rowNumbers[rowNumber] = row.total.value_or(0.0);

        publish(row, firstPass);
        return true;
    }

    // Each row once, after both passes, and only where it changed.
    bool writeRows()
    {
        for (const FeeRow &row : qAsConst(m_rows)) {
            if (row.read && *row.read == std::array<Amount, 3> {row.skilled, row.ordinary, row.total})
                continue;
            m_write.bindAll({stored(row.skilled), stored(row.ordinary), stored(row.total), row.id});
            if (!m_write.exec(m_error))
                return false;
        }
        return true;
    }

    void evaluate(FeeRow &row)
    {
        QVector<FormulaReplacement> replacements;
        const QStringList &names = rowNumberNames();
        for (int i = 0; i < names.size(); ++i)
            replacements.append({names.at(i), plainDecimal(m_rowNumbers[i])});
        const double value = m_formulas.jsgs(row.formula, replacements);

        row.total = value;
        if (row.formula.contains(QStringLiteral("技工")))
            row.skilled = value;
        if (row.formula.contains(QStringLiteral("普工")))
            row.ordinary = value;
        // The shares are those the evaluation of value itself left behind.
        if (row.formula.contains(QStringLiteral("人工费"))) {
            row.skilled = roundHalfAway(m_totals.labourCostSkilledShare * value);
            row.ordinary = value - *row.skilled;
        }
        if (row.formula == QStringLiteral("总工日")) {
            row.skilled = roundHalfAway(m_totals.workdaySkilledShare * value);
            row.ordinary = value - *row.skilled;
        }
    }

    void publish(const FeeRow &row, bool firstPass)
    {
        const double total = row.total.value_or(0.0);
        if (row.name == QStringLiteral("主要材料费")) {
            if (m_totals.value(FeeTotals::MainMaterialFee) == 0)
                m_totals.set(FeeTotals::MainMaterialFee, total);
        } else if (row.name == QStringLiteral("技工费")) {
            if (m_totals.value(FeeTotals::SkilledLabourFee) == 0)
                m_totals.set(FeeTotals::SkilledLabourFee, total);
        } else if (row.name == QStringLiteral("人工费")) {
            m_totals.set(FeeTotals::LabourFee, total);
        } else if (firstPass && !m_ordinaryClosed
                   && (row.name == QStringLiteral("成建制普工费") || row.name == QStringLiteral("非成建制普工费")
                       || row.name == QStringLiteral("普工费"))) {
            // 普工费 adds up once, in sort order, as far as the first
            // 非成建制普工费: the rows after it are parts of rows already met.
            if (row.total)
                m_totals.set(FeeTotals::OrdinaryLabourFee, m_totals.value(FeeTotals::OrdinaryLabourFee) + total);
            m_ordinaryClosed = row.name == QStringLiteral("非成建制普工费");
        }
    }

    // Slot 12 as LoadFeeTotals restores it: the first root in sort order, or
    // the first row 建安工程费(含税价) of a VAT item.
    void publishBuildingAndInstallation()
    {
        const FeeRow *root = nullptr;
        const FeeRow *withTax = nullptr;
        for (const FeeRow &row : qAsConst(m_rows)) {
            if (!root && row.option == B2Option::Root)
                root = &row;
            if (row.name == QStringLiteral("建安工程费(含税价)") && (!withTax || row.id < withTax->id))
                withTax = &row;
        }
        const FeeRow *source = withTax ? withTax : root;
        m_totals.set(FeeTotals::BuildingAndInstallation, source ? source->total.value_or(0.0) : 0.0);
    }

    static const QStringList &rowNumberNames()
    {
        static const QStringList names {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四")};
        return names;
    }

    const ProjectContext &m_ctx;
    const QString m_item;
    Database &m_db;
    FeeTotals &m_totals;
    FeeFormulas m_formulas;
    QString *m_error;
    Statement m_write;
    QVector<FeeRow> m_rows;                  // in sort order
    QHash<qint64, QVector<int>> m_children;  // by base
    QHash<QString, int> m_firstByName;       // NoCaseKey of 费用名称 → its row of least id
    double m_rowNumbers[4] = {0, 0, 0, 0};   // 一, 二, 三, 四
    bool m_ordinaryClosed = false;
};

} // namespace

bool jsb2(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
{
    return runComputation(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        Staleness staleness(ctx.project);
        return Table2Computation(ctx, itemCode, computed, failure).run() && staleness.clear(StaleKind::Table2, failure)
            && staleness.mark(StaleKind::Table1, failure);
    });
}

} // namespace Quadrel
