#include "engine/table1computation.h"

#include "common/staleness.h"
#include "common/formula.h"
#include "common/progresssteps.h"
#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "engine/computationtransaction.h"
#include "engine/feeformulas.h"
#include "common/rowkinds.h"
#include "platform/base/errortext.h"
#include "platform/base/utf8.h"
#include "projectfiles/itemcopy.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <array>
#include <optional>

namespace Quadrel {

namespace {

double number(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toDouble() : 0.0;
}

// The six amount columns, in the order the totals add them up.
enum AmountColumn { Building, Installation, InstalledEquipment, LooseEquipment, Other, Reserve, AmountCount };

const char *const amountColumns[AmountCount] = {"建筑工程", "安装工程", "需要安装的设备", "不需安装的设备", "其他费用", "预备费"};

// One 表一 row as the computation holds it. Amount columns the row does not
// compute keep what they hold, an empty field included.
struct Table1Row
{
    qint64 id = 0;
    QString code;            // 表编号 before "*", upper case
    double multiplier = 1;   // the number after "*"; 1 when there is none or it is no number
    QString name;            // 工程或费用名称
    std::array<QVariant, AmountCount> amounts;
    double rmb = 0;          // 总价值_人民币
    QVariant foreign;        // 总价值_外币: only an imported row has one
    QVariant vat;            // 总价值_增值税
    double withTax = 0;      // 总价值_含税价
    double rate = 0;         // 税率
    QVariant recType;
    QVariant subsort;
    double sort = 0;
    bool automatic = false;

    double amount(AmountColumn column) const { return number(amounts[column]); }
    void setAmount(AmountColumn column, double value) { amounts[column] = value; }
    double amountTotal() const
    {
        double total = 0;
        for (const QVariant &value : amounts)
            total += number(value);
        return total;
    }
};

bool holds(const QVariant &code, int value)
{
    return !code.isNull() && code.isValid() && code.toInt() == value;
}

class Table1Computation
{
public:
    Table1Computation(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                      QString *error)
        : m_ctx(ctx),
          m_db(ctx.project),
          m_formulas(ctx, itemCode, totals),
          m_item(itemCode),
          m_vat(ctx.edition.isVatLayout()),
          m_exchangeRate(exchangeRate),
          m_error(error)
    {
    }

    bool run();
    // 工程费 as run() would print it, nothing written.
    bool worksCost(ColumnAmounts *cost);

private:
    bool readRows();
    // A cost table with an amount and no row of its own in 表一 gets one
    // (written only when write is true): nothing the tables price is left
    // out of the item's total without a word.
    bool addMissingCostRows(bool write);
    bool isFormulaRow(const Table1Row &row) const;
    void computeSource(Table1Row &row);
    void computeFormula(Table1Row &row);
    void computeTotals(Table1Row &row);
    ColumnAmounts groupSum(int subsort, const Table1Row *except) const;
    QVariant foreignPart(const Table1Row &row, double total);
    void sumGroups();
    bool writeRows();
    bool writeItemCost();
    double variable(const char *name) { return m_formulas.jsbl(utf8(name)); }

    const ProjectContext &m_ctx;
    Database &m_db;
    FeeFormulas m_formulas;
    const QString m_item;
    const bool m_vat;
    const double m_exchangeRate;
    QString *m_error;
    QVector<Table1Row> m_rows;
    double m_outputVat = 0;   // 销项税额 of 表二
    // 表五甲's 生产准备费, when it has the row: 合计 and 合计_增值税.
    double m_preparationTotal = 0;
    std::optional<double> m_preparationVat;
    QVariant m_importedOtherForeign;   // 合计_外币 of 表五乙's total row
};

// The cost tables of the 工程费 group and the other-cost group, with the
// fee variable of their total and the name and group of the row a missing
// one gets.
struct CostTable
{
    const char *code;
    const char *variable;
    const char *name;
    int subsort;
};

const CostTable costTables[] = {
    {"B4J_XY", "需要安装设备", "(国内)需要安装的设备", B1RecType::WorksSubtotal},
    {"B4J_BX", "不需安装设备", "(国内)不需安装的设备", B1RecType::WorksSubtotal},
    {"B4Y_ZC", "引进主材", "(引进)主要材料", B1RecType::WorksSubtotal},
    {"B4Y_XY", "引进需要安装设备", "(引进)需要安装的设备", B1RecType::WorksSubtotal},
    {"B4Y_BX", "引进不需安装设备", "(引进)不需安装的设备", B1RecType::WorksSubtotal},
    {"B5Y", "引进其它费", "引进工程建设其它费", B1RecType::WorksAndOther},
};

bool isImportedEquipmentCode(const QString &code)
{
    return code == QLatin1String("B4Y_ZC") || code == QLatin1String("B4Y_XY") || code == QLatin1String("B4Y_BX");
}

bool Table1Computation::readRows()
{
    QStringList columns {QStringLiteral("id"), QStringLiteral("表编号"), QStringLiteral("工程或费用名称")};
    for (const char *column : amountColumns)
        columns << utf8(column);
    columns << QStringLiteral("RecType") << QStringLiteral("subsort") << QStringLiteral("auto") << QStringLiteral("sort");
    if (m_vat)
        columns << QStringLiteral("税率") << QStringLiteral("总价值_增值税");
    QStringList quoted;
    for (const QString &column : qAsConst(columns))
        quoted << quoteIdentifier(column);

    QString failure;
    const QVector<QVariantList> rows =
        m_db.queryRows(QStringLiteral("SELECT ") + quoted.join(QLatin1Char(','))
                           + QStringLiteral(" FROM b1 WHERE 项目编号=? ORDER BY sort, id"),
                       {m_item}, &failure);
    if (!failure.isEmpty()) {
        setError(m_error, failure);
        return false;
    }
    m_rows.reserve(rows.size());
    for (const QVariantList &fields : rows) {
        Table1Row row;
        int at = 0;
        row.id = fields.value(at++).toLongLong();
        QString code = fields.value(at++).toString().toUpper();
        const int star = code.indexOf(QLatin1Char('*'));
        if (star >= 0) {
            double multiplier = 0;
            if (toFiniteNumber(code.mid(star + 1).trimmed(), &multiplier))
                row.multiplier = multiplier;
            code.truncate(star);
        }
        row.code = code.trimmed();
        row.name = fields.value(at++).toString();
        for (QVariant &amount : row.amounts)
            amount = fields.value(at++);
        row.recType = fields.value(at++);
        row.subsort = fields.value(at++);
        row.automatic = number(fields.value(at++)) != 0;
        row.sort = number(fields.value(at++));
        if (m_vat) {
            row.rate = number(fields.value(at++));
            row.vat = fields.value(at++);
        }
        m_rows.append(row);
    }
    return true;
}

bool Table1Computation::addMissingCostRows(bool write)
{
    for (const CostTable &table : costTables) {
        const QString code = QLatin1String(table.code);
        if (variable(table.variable) == 0)
            continue;
        const bool present = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                         [&code](const Table1Row &row) { return row.code == code; });
        if (present)
            continue;
        // After the last row of its group, before the group's subtotal.
        int at = -1;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (holds(m_rows.at(i).subsort, table.subsort) && !holds(m_rows.at(i).recType, table.subsort - 1))
                at = i;
        }
        if (at < 0) {
            // No group to join: a 表一 the settings never wrote is left as it is.
            continue;
        }
        Table1Row row;
        row.code = code;
        row.name = utf8(table.name);
        row.subsort = table.subsort;
        row.automatic = true;
        row.sort = m_rows.at(at).sort + 1;
        if (write) {
            // The rows after it move down one place; a 序号 that counted
            // with its place counts on.
            if (!m_db.exec(QStringLiteral("UPDATE b1 SET 序号=CASE WHEN 序号=CAST(sort AS TEXT) "
                                          "THEN CAST(sort+1 AS TEXT) ELSE 序号 END, sort=sort+1 "
                                          "WHERE 项目编号=? AND sort>=?"),
                           {m_item, row.sort}, m_error)
                || !m_db.exec(QStringLiteral("INSERT INTO b1 (项目编号, 序号, sort, 工程或费用名称, 表编号, subsort, auto) "
                                             "VALUES (?, ?, ?, ?, ?, ?, 1)"),
                              {m_item, plainDecimal(row.sort), row.sort, row.name, code, table.subsort}, m_error))
                return false;
            row.id = m_db.lastInsertId();
        }
        for (int i = at + 1; i < m_rows.size(); ++i)
            m_rows[i].sort += 1;
        m_rows.insert(at + 1, row);
    }
    return true;
}

// A row whose amount is the formula in brackets in its name.
bool Table1Computation::isFormulaRow(const Table1Row &row) const
{
    static const QStringList codes {QStringLiteral("B2"), QStringLiteral("B4J_XY"), QStringLiteral("B4Y_ZC"),
                                    QStringLiteral("B4Y_XY"), QStringLiteral("B4Y_BX"), QStringLiteral("B4J_BX"),
                                    QStringLiteral("B5J"), QStringLiteral("B5Y")};
    return row.automatic && !codes.contains(row.code) && row.code != utf8("折扣")
        && row.name.contains(QLatin1Char('['));
}

// The amount of an automatic row from its 表编号. Every amount is taken to
// the cent, as the form prints it.
void Table1Computation::computeSource(Table1Row &row)
{
    const double m = row.multiplier;
    const QString &code = row.code;
    const auto set = [&row](AmountColumn column, double value) { row.setAmount(column, roundHalfAway(value)); };
    // A multiplied row stands for that share of its table, tax included.
    if (code == QLatin1String("B2")) {
        set(Installation, m * variable("建筑安装工程费"));
    } else if (code == QLatin1String("B4J_XY")) {
        set(InstalledEquipment, m * variable("需要安装设备"));
        if (m_vat)
            row.vat = roundHalfAway(m * variable("需要安装设备_增值税"));
    } else if (code == QLatin1String("B4Y_ZC")) {
        set(InstalledEquipment, m * variable("引进主材"));
    } else if (code == QLatin1String("B4Y_XY")) {
        set(InstalledEquipment, m * variable("引进需要安装设备"));
    } else if (code == QLatin1String("B4Y_BX")) {
        set(LooseEquipment, m * variable("引进不需安装设备"));
    } else if (code == QLatin1String("B4J_BX")) {
        set(LooseEquipment, m * variable("不需安装设备"));
        if (m_vat)
            row.vat = roundHalfAway(m * variable("不需安装设备_增值税"));
    } else if (code == QLatin1String("B5J")) {
        set(Other, m * variable("其它费"));
        if (m_vat)
            row.vat = roundHalfAway(m * variable("其它费_增值税"));
    } else if (code == QLatin1String("B5Y")) {
        set(Other, m * variable("引进其它费"));
    } else if (code == utf8("折扣")) {
        // 建筑安装工程费, not 工程费: 工程费 already holds the equipment
        // needing installation, which the row discounts in its own column.
        set(Installation, m * variable("建筑安装工程费"));
        set(InstalledEquipment, m * variable("需要安装设备"));
        set(LooseEquipment, m * variable("不需安装设备"));
        set(Other, m * variable("其它费"));
    }
}

// A row computed from the formula in its name, once the rows of 工程费 and
// of the other costs have their amounts: 工程费 and 其他费 in the formula are
// those rows as the form prints them. A reserve (预备费, 利息) is charged on
// each printed column of them, so its 除税价 and its 增值税 are the rate of
// the same columns above it; any other fee pays the tax of its own rate.
void Table1Computation::computeFormula(Table1Row &row)
{
    const bool reserve = row.name.contains(utf8("预备费")) || row.name.contains(utf8("利息"));
    if (row.name.startsWith(utf8("生产准备费")) && m_preparationVat) {
        // The same amount and tax as 表五甲's row, which 表一 repeats.
        row.setAmount(Other, m_preparationTotal);
        row.vat = *m_preparationVat;
        return;
    }
    // A 表一 without its subtotal rows (never given its settings) reads the
    // fee variables as they stand.
    const Table1Row *worksRow = nullptr;
    const Table1Row *otherRow = nullptr;
    for (const Table1Row &candidate : qAsConst(m_rows)) {
        if (!worksRow && holds(candidate.recType, B1RecType::WorksSubtotal))
            worksRow = &candidate;
        if (!otherRow && holds(candidate.recType, B1RecType::WorksAndOther))
            otherRow = &candidate;
    }
    const ColumnAmounts works = groupSum(B1RecType::WorksSubtotal, nullptr);
    const ColumnAmounts other = groupSum(B1RecType::WorksAndOther, worksRow);
    const QStringList otherNames {utf8("其他费"), utf8("其它费"), utf8("工程建设其它费")};
    const auto evaluate = [&](double worksValue, double otherValue) {
        if (worksRow)
            m_formulas.setVariable(utf8("工程费"), worksValue);
        if (otherRow) {
            for (const QString &name : otherNames)
                m_formulas.setVariable(name, otherValue);
        }
        const double value = m_formulas.jsgs(row.name);
        m_formulas.clearVariables();
        return roundHalfAway(value);
    };
    const double value = evaluate(works.withoutTax, other.withoutTax);
    row.setAmount(reserve ? Reserve : Other, value);
    if (!m_vat)
        return;
    if (reserve && worksRow && otherRow)
        row.vat = evaluate(works.vat, other.vat);
    else if (row.rate != 0)
        row.vat = roundHalfAway(row.amountTotal() * row.rate / 100);
}

void Table1Computation::computeTotals(Table1Row &row)
{
    row.rmb = roundHalfAway(row.amountTotal());
    if (!m_vat) {
        row.foreign = foreignPart(row, row.rmb);
        return;
    }
    if (row.automatic && row.code == QLatin1String("B2")) {
        // 表二 holds the building cost with its tax: the row shows it
        // without, and the tax as 表二's 销项税额.
        const double m = row.multiplier;
        row.vat = roundHalfAway(m * m_outputVat);
        const double withoutTax = variable("建安费_除税价");
        if (withoutTax != 0)
            row.setAmount(Installation, roundHalfAway(m * withoutTax));
        else
            row.setAmount(Installation, roundHalfAway(row.amount(Installation) - m * m_outputVat));
        row.rmb = row.amount(Installation);
    }
    // Every row foots: 除税价 + 增值税 = 含税价.
    row.withTax = row.rmb + number(row.vat);
    row.foreign = foreignPart(row, row.withTax);
}

// The sums of a group's rows in the three printed columns.
ColumnAmounts Table1Computation::groupSum(int subsort, const Table1Row *except) const
{
    ColumnAmounts sum;
    for (const Table1Row &row : m_rows) {
        if (&row == except || !holds(row.subsort, subsort))
            continue;
        sum.withoutTax += row.rmb;
        sum.vat += number(row.vat);
        sum.withTax += row.withTax;
    }
    sum.withoutTax = roundHalfAway(sum.withoutTax);
    sum.vat = roundHalfAway(sum.vat);
    sum.withTax = roundHalfAway(sum.withTax);
    return sum;
}

// 其中外币 is the part of the cost paid abroad: the imported equipment of
// 表四乙, priced at ExchangeRate, and 表五乙, which keeps its own total in
// foreign currency. Domestic rows have none, so the column stays empty
// rather than restating their RMB amounts in another currency.
QVariant Table1Computation::foreignPart(const Table1Row &row, double total)
{
    if (row.automatic && row.code == QLatin1String("B5Y")) {
        if (m_importedOtherForeign.isNull())
            return QVariant();
        return roundHalfAway(row.multiplier * m_importedOtherForeign.toDouble());
    }
    if (!isImportedEquipmentCode(row.code) && row.code != QLatin1String("B5Y"))
        return QVariant();
    const double rate = m_exchangeRate;
    return rate != 0 ? QVariant(roundHalfAway(total / rate)) : QVariant();
}

// Each subtotal row receives the sums of its group; a group may hold the
// subtotal of the group before it, so the order 2, 3, 4, 5 matters.
void Table1Computation::sumGroups()
{
    for (const int group : {B1RecType::WorksSubtotal, B1RecType::WorksAndOther, B1RecType::GrandTotal,
                            B1RecType::Operating}) {
        Table1Row *subtotal = nullptr;
        for (Table1Row &row : m_rows) {
            if (holds(row.recType, group)) {
                subtotal = &row;
                break;
            }
        }
        if (!subtotal)
            continue;
        std::array<double, AmountCount> amounts {};
        double rmb = 0, vat = 0, withTax = 0;
        QVariant foreign;
        for (const Table1Row &row : qAsConst(m_rows)) {
            if (!holds(row.subsort, group))
                continue;
            for (int column = 0; column < AmountCount; ++column)
                amounts[column] += row.amount(AmountColumn(column));
            rmb += row.rmb;
            if (!row.foreign.isNull())
                foreign = number(foreign) + row.foreign.toDouble();
            vat += number(row.vat);
            withTax += row.withTax;
        }
        // Sums of what the rows print, to the cent, so that a subtotal adds
        // up on paper and still foots.
        for (int column = 0; column < AmountCount; ++column)
            subtotal->setAmount(AmountColumn(column), roundHalfAway(amounts[column]));
        subtotal->rmb = roundHalfAway(rmb);
        subtotal->foreign = foreign.isNull() ? foreign : QVariant(roundHalfAway(foreign.toDouble()));
        if (m_vat) {
            subtotal->vat = roundHalfAway(vat);
            subtotal->withTax = roundHalfAway(withTax);
        }
    }
}

bool Table1Computation::writeRows()
{
    QStringList assigned;
    for (const char *column : amountColumns)
        assigned << quoteIdentifier(utf8(column)) + QStringLiteral("=?");
    assigned << QStringLiteral("总价值_人民币=?") << QStringLiteral("总价值_外币=?");
    if (m_vat)
        assigned << QStringLiteral("总价值_增值税=?") << QStringLiteral("总价值_含税价=?");
    const QString sql = QStringLiteral("UPDATE b1 SET ") + assigned.join(QLatin1Char(',')) + QStringLiteral(" WHERE id=?");
    for (const Table1Row &row : qAsConst(m_rows)) {
        QVariantList params;
        for (const QVariant &amount : row.amounts)
            params << amount;
        params << row.rmb << row.foreign;
        if (m_vat)
            params << row.vat << row.withTax;
        params << row.id;
        if (!m_db.exec(sql, params, m_error))
            return false;
    }
    return true;
}

// Read back from the rows just written, so that a pasted or merged copy of
// the item, which has only those rows, gets the same 造价.
bool Table1Computation::writeItemCost()
{
    return storeItemCost(m_db, m_item, m_vat, m_error);
}

bool Table1Computation::worksCost(ColumnAmounts *cost)
{
    if (!readRows())
        return false;
    if (m_vat)
        m_outputVat = variable("销项税额");
    // Without a 工程费 group (no settings applied yet) 工程费 is the building
    // cost and every cost table that has an amount.
    const bool grouped = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Table1Row &row) {
        return holds(row.subsort, B1RecType::WorksSubtotal);
    });
    if (!grouped) {
        m_rows.clear();
        Table1Row building;
        building.code = QStringLiteral("B2");
        building.subsort = B1RecType::WorksSubtotal;
        building.automatic = true;
        Table1Row subtotal;
        subtotal.recType = B1RecType::WorksSubtotal;
        subtotal.subsort = B1RecType::WorksAndOther;
        subtotal.sort = 1;
        m_rows = {building, subtotal};
    }
    if (!addMissingCostRows(false))
        return false;
    for (Table1Row &row : m_rows) {
        if (!holds(row.subsort, B1RecType::WorksSubtotal) || isFormulaRow(row))
            continue;
        if (row.automatic)
            computeSource(row);
        computeTotals(row);
    }
    *cost = groupSum(B1RecType::WorksSubtotal, nullptr);
    return true;
}

bool Table1Computation::run()
{
    if (!readRows())
        return false;
    if (m_rows.isEmpty())
        return true;
    if (m_vat)
        m_outputVat = variable("销项税额");
    m_importedOtherForeign = m_db.queryValue(
        QStringLiteral("SELECT 合计_外币 FROM B5y WHERE 项目编号=? AND subsort=? ORDER BY id LIMIT 1"),
        {m_item, B5ySubsort::Total});
    const QVector<QVariantList> preparation = m_db.queryRows(
        QStringLiteral("SELECT ifnull(合计,0), ") + (m_vat ? QStringLiteral("ifnull(合计_增值税,0)") : QStringLiteral("0"))
            + QStringLiteral(" FROM B5j WHERE 项目编号=? AND 费用名称=? ORDER BY id LIMIT 1"),
        {m_item, utf8("生产准备费")}, m_error);
    if (m_error && !m_error->isEmpty())
        return false;
    if (!preparation.isEmpty()) {
        m_preparationTotal = preparation.first().value(0).toDouble();
        m_preparationVat = preparation.first().value(1).toDouble();
    }
    if (!addMissingCostRows(true))
        return false;
    // A step per row, then the four subtotal groups.
    ProgressSteps progress(m_ctx, int(m_rows.size()) + 5);
    // The rows of the tables first, then the fees charged on them.
    for (Table1Row &row : m_rows) {
        if (isFormulaRow(row))
            continue;
        if (row.automatic)
            computeSource(row);
        computeTotals(row);
        progress.step();
    }
    for (Table1Row &row : m_rows) {
        if (!isFormulaRow(row))
            continue;
        computeFormula(row);
        computeTotals(row);
        progress.step();
    }
    sumGroups();
    progress.setValue(int(m_rows.size()) + 4);
    return writeRows() && writeItemCost();
}

} // namespace

bool jsb1(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
          QString *error)
{
    // The fee formulas may leave labour shares and dispatch slots behind:
    // they reach the caller only with the rows that were computed from them.
    return runComputation(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        return Table1Computation(ctx, itemCode, exchangeRate, computed, failure).run()
            && Staleness(ctx.project).clear(StaleKind::Table1, failure);
    });
}

bool worksCost(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, ColumnAmounts *cost,
               QString *error)
{
    *cost = ColumnAmounts();
    FeeTotals copy = totals;
    return Table1Computation(ctx, itemCode, 0, copy, error).worksCost(cost);
}

} // namespace Quadrel
