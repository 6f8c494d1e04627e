#include "engine/table1computation.h"

#include "common/staleness.h"
#include "common/formula.h"
#include "common/progresssteps.h"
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

#include <array>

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

private:
    bool readRows();
    void computeSource(Table1Row &row);
    void computeTotals(Table1Row &row);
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
    QVariant m_importedOtherForeign;   // 合计_外币 of 表五乙's total row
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
    columns << QStringLiteral("RecType") << QStringLiteral("subsort") << QStringLiteral("auto");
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
        if (m_vat) {
            row.rate = number(fields.value(at++));
            row.vat = fields.value(at++);
        }
        m_rows.append(row);
    }
    return true;
}

// The amount of an automatic row from its 表编号 or from its formula.
void Table1Computation::computeSource(Table1Row &row)
{
    const double m = row.multiplier;
    const QString &code = row.code;
    // A multiplied row stands for that share of its table, tax included.
    if (code == QLatin1String("B2")) {
        const double building = m * variable("建筑安装工程费");
        row.setAmount(Installation, building);
        // Its tax is set with the totals, from 表二's 销项税额.
        if (m_vat)
            row.withTax = building;
    } else if (code == QLatin1String("B4J_XY")) {
        row.setAmount(InstalledEquipment, m * variable("需要安装设备"));
        if (m_vat)
            row.vat = m * variable("需要安装设备_增值税");
    } else if (code == QLatin1String("B4Y_ZC")) {
        row.setAmount(InstalledEquipment, m * variable("引进主材"));
    } else if (code == QLatin1String("B4Y_XY")) {
        row.setAmount(InstalledEquipment, m * variable("引进需要安装设备"));
    } else if (code == QLatin1String("B4Y_BX")) {
        row.setAmount(LooseEquipment, m * variable("引进不需安装设备"));
    } else if (code == QLatin1String("B4J_BX")) {
        row.setAmount(LooseEquipment, m * variable("不需安装设备"));
        if (m_vat)
            row.vat = m * variable("不需安装设备_增值税");
    } else if (code == QLatin1String("B5J")) {
        row.setAmount(Other, m * variable("其它费"));
        if (m_vat)
            row.vat = m * variable("其它费_增值税");
    } else if (code == QLatin1String("B5Y")) {
        row.setAmount(Other, m * variable("引进其它费"));
    } else if (code == utf8("折扣")) {
        // 建筑安装工程费, not 工程费: 工程费 already holds the equipment
        // needing installation, which the row discounts in its own column.
        row.setAmount(Installation, m * variable("建筑安装工程费"));
        row.setAmount(InstalledEquipment, m * variable("需要安装设备"));
        row.setAmount(LooseEquipment, m * variable("不需安装设备"));
        row.setAmount(Other, m * variable("其它费"));
    } else if (row.name.contains(QLatin1Char('['))) {
        const double value = m_formulas.jsgs(row.name);
        const bool reserve = row.name.contains(utf8("预备费")) || row.name.contains(utf8("利息"));
        row.setAmount(reserve ? Reserve : Other, value);
        if (m_vat && row.rate != 0)
            row.vat = roundHalfAway(row.amountTotal() * row.rate / 100);
    }
}

void Table1Computation::computeTotals(Table1Row &row)
{
    row.rmb = row.amountTotal();
    if (!m_vat) {
        row.foreign = foreignPart(row, row.rmb);
        return;
    }
    if (row.automatic && row.code == QLatin1String("B2")) {
        // 表二 holds the building cost with its tax: the row shows it
        // without, and the tax as 表二's 销项税额.
        const double m = row.multiplier;
        row.vat = m * m_outputVat;
        const double withoutTax = variable("建安费_除税价");
        if (withoutTax != 0) {
            row.setAmount(Installation, m * withoutTax);
            row.withTax = m * variable("建安费_含税价");
        } else {
            row.setAmount(Installation, row.amount(Installation) - m * m_outputVat);
        }
        row.rmb = row.amount(Installation);
    } else {
        row.withTax = row.rmb + number(row.vat);
    }
    row.foreign = foreignPart(row, row.withTax);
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
        return row.multiplier * m_importedOtherForeign.toDouble();
    }
    if (!isImportedEquipmentCode(row.code) && row.code != QLatin1String("B5Y"))
        return QVariant();
    const double rate = m_exchangeRate;
    return rate != 0 ? QVariant(total / rate) : QVariant();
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
        for (int column = 0; column < AmountCount; ++column)
            subtotal->setAmount(AmountColumn(column), amounts[column]);
        subtotal->rmb = rmb;
        subtotal->foreign = foreign;
        if (m_vat) {
            subtotal->vat = vat;
            subtotal->withTax = withTax;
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
    // A step per row, then the four subtotal groups.
    ProgressSteps progress(m_ctx, int(m_rows.size()) + 5);
    for (Table1Row &row : m_rows) {
        if (row.automatic)
            computeSource(row);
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

} // namespace Quadrel
