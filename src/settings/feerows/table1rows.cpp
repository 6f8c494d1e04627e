#include "settings/feerows/feerowphases.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"
#include "engine/feeformulas.h"
#include "common/rowkinds.h"
#include "platform/base/utf8.h"
#include "feerules/feeratetree.h"
#include "settings/feerows/phaseerror.h"

#include <QVariant>
#include <QVector>

namespace Quadrel {

namespace {

// One candidate row of 表一. An invalid QVariant leaves its column empty.
struct Table1Candidate
{
    bool written = false;
    QString name;
    QVariant code;          // 表编号
    QVariant subsort;
    QVariant recType;
    QVariant otherFees;     // 其他费用
};

// The 表编号 of the discount row: the factor the 表一 computation multiplies
// by, with every digit the percentage needs (2.5 % is 0.025, which two
// decimals would round to 0.03 while the name says 2.5 %). A negative
// percentage is a surcharge and gives a positive factor, so the code stays
// one the computation can read. A percentage that is not a number gives no
// code.
QVariant discountCode(const QString &percent)
{
    double value = 0;
    if (!toFiniteNumber(percent, &value))
        return QString();
    return QString(utf8("折扣*") + plainDecimal(-value / 100));
}

// The bracketed formula of a 表一 name: the library row's formula, nothing
// when the library has none.
QString bracketed(const char *name, const std::optional<FeeRateRow> &rate)
{
    return utf8(name) + QLatin1Char('[') + (rate ? rate->formula : QString()) + QLatin1Char(']');
}

} // namespace

bool writeTable1Rows(AppState &state, const SettingsValues &values, FeeTotals &totals, QString *error)
{
    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    const QString &projectType = values.combo(Combo::ProjectType);
    const QString &discount = values.text(Text::Table1Discount);
    const QString &staff = values.text(Text::NewStaff);
    const bool staffCounted = textAfterZero(staff);

    // The library look-ups first: a query that cannot run ends the phase
    // before anything is deleted.
    const FeeRateTree tree(state.libraryConnection);
    QString failure;
    std::optional<FeeRateRow> contract, reserve, preparation;
    if (values.check(Check::ContractFee)) {
        const int contractKind = values.combo(Combo::ContractMode) == utf8("包工不包料") ? 2 : 1;
        contract = tree.rowByCategoryNameAndSelector(utf8("施工项目承包费"), projectType,
                                                     FeeRateTree::Selector::SubIndex, contractKind, &failure);
    }
    if (failure.isEmpty() && values.check(Check::ReserveFee))
        reserve = tree.rowByCategoryAndName(utf8("预备费"), projectType, &failure);
    if (failure.isEmpty() && staffCounted)
        preparation = tree.firstRowOfCategory(utf8("生产准备费"), &failure);
    if (!failure.isEmpty())
        return phaseFailed(error, failure);

    QVariant preparationAmount;
    if (preparation) {
        // This OK's values, not the saved ones: 生产准备指标 typed together
        // with 新增定员人数 counts at once.
        const QString perPerson = values.text(Text::PreparationPerPerson).trimmed().isEmpty()
                                      ? QStringLiteral("0")
                                      : values.text(Text::PreparationPerPerson);
        FeeFormulas formulas(state.projectContext(), state.currentItemCode, totals);
        preparationAmount = formulas.jsgs(preparation->formula,
                                          {{utf8("新增定员人数"), staff}, {utf8("生产准备费指标"), perPerson}});
    }

    const QVariant none;
    const Table1Candidate candidates[] = {
        {true, utf8("建筑安装工程费"), QStringLiteral("B2"), 2, none, none},
        {values.check(Check::DomesticEquipmentInstalled), utf8("(国内)需要安装的设备"), QStringLiteral("B4J_XY"), 2,
         none, none},
        // Equipment bought without installation is part of 工程费, so the
        // item's total counts it like the rest of the equipment.
        {values.check(Check::DomesticEquipmentLoose), utf8("(国内)不需安装的设备"), QStringLiteral("B4J_BX"), 2, none,
         none},
        {values.check(Check::ImportedEquipmentInstalled), utf8("(引进)需要安装的设备"), QStringLiteral("B4Y_XY"), 2,
         none, none},
        {values.check(Check::ImportedEquipmentLoose), utf8("(引进)不需安装的设备"), QStringLiteral("B4Y_BX"), 2, none,
         none},
        {true,
         values.check(Check::ImportedEquipmentInstalled) ? utf8("工程费(建筑安装工程费+设备费)") : utf8("小计(工程费)"),
         none, 3, B1RecType::WorksSubtotal, none},
        {true, utf8("工程建设其它费"), QStringLiteral("B5J"), 3, none, none},
        {values.check(Check::ImportedProject), utf8("引进工程建设其它费"), QStringLiteral("B5y"), 3, none, none},
        {true, utf8("小计(工程费+其他费)"), none, 4, B1RecType::WorksAndOther, none},
        {!discount.isEmpty(), utf8("折扣[(工程费+其他费)×") + discount + utf8("%]"), discountCode(discount), 4,
         B1RecType::WorksAndOther, none},
        {values.check(Check::ContractFee), bracketed("施工项目承包费", contract), none, 4, none, none},
        {values.check(Check::ReserveFee), bracketed("预备费", reserve), none, 4, none, none},
        {values.check(Check::ConstructionInterest), utf8("建设期利息[(工程费+其他费)×0%]"), none, 4, none, none},
        {true, utf8("总计"), none, B1Subsort::GrandTotal, B1RecType::GrandTotal, none},
        // Below 总计 and not in it, as the rules list it; once: a 企业运营费
        // row summing it would print the same cost a second time.
        {preparation.has_value(), bracketed("生产准备费", preparation), none, 5, none, preparationAmount},
    };

    Transaction transaction(db);
    if (!transaction.isActive())
        return phaseFailed(error, db.errorString());
    if (!db.exec(QStringLiteral("DELETE FROM b1 WHERE 项目编号=?"), {item}, error))
        return false;
    Statement insert = db.prepare(
        QStringLiteral("INSERT INTO b1 (项目编号, 序号, sort, 工程或费用名称, 表编号, subsort, RecType, 其他费用, auto) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        error);
    if (!insert.isValid())
        return false;
    int number = 1;
    for (const Table1Candidate &row : candidates) {
        if (!row.written)
            continue;
        // Only the 总计 is not computed from its source.
        const bool automatic = row.recType != QVariant(B1RecType::GrandTotal);
        insert.reset();
        insert.bindAll({item, QString::number(number), number, row.name, row.code, row.subsort, row.recType,
                        row.otherFees, automatic ? 1 : 0});
        if (!insert.exec(error))
            return false;
        ++number;
    }
    return transaction.commit(error);
}

} // namespace Quadrel
