#include "computeproject.h"

#include "engine/celledits.h"
#include "engine/materialtables.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "engine/shifttables.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

CellEditResult edit(ComputeProject &p, const char *table, qint64 id, const char *field, const QVariant &value,
                    double previousQuantity = 0)
{
    ScriptedPrompter prompter;
    QString error;
    const CellEditResult result
        = storeCell(p.state.projectContext(), prompter, p.totals, p.state.currentItemCode, p.state.exchangeRate,
                    u(table), id, u(field), value, previousQuantity, nullptr, &error);
    EXPECT_TRUE(prompter.messages().isEmpty()) << error.toStdString();
    return result;
}

double amount(ComputeProject &p, const char *table, qint64 id, const char *field)
{
    return p.value(table, id, field).toDouble();
}

double grandTotal(ComputeProject &p, const char *table)
{
    return p.state.projectConnection
        .queryValue(u("SELECT 结算合价 FROM ") + u(table) + u(" WHERE 项目编号=? AND subsort=?"),
                    {p.state.currentItemCode, ShiftSubsort::GrandTotal})
        .toDouble();
}

} // namespace

// 结算技工 = 数量 × 单位技工 × 系数1, 结算普工 = 数量 × 单位普工 × 系数2, an empty
// or zero coefficient counting 1: whichever input is typed last, 2 × 3 × 1.2
// = 7.2 and 2 × 5 × 1 = 10.
TEST(AfterCellEdit, QuotaLabourFollowsEachInput)
{
    const struct
    {
        const char *field;
        const char *typed;
        QVariant before;    // the field before the edit
    } cases[] = {
        {"数量", "2", 1.0},
        {"单位技工", "3", 1.0},
        {"单位普工", "5", 0.0},
        {"rate", "1.2", QVariant()},
        {"rate1", "", 3.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        QVariantMap values = row({{"定额编号", u("TXL1-001")}, {"章号", u("TXL1")}, {"数量", 2}, {"单位技工", 3},
                                  {"单位普工", 5}, {"rate", 1.2}, {"rate1", QVariant()}});
        values.insert(u(c.field), c.before);
        const qint64 id = p.insert("b3j", values);
        ASSERT_EQ(edit(p, "b3j", id, c.field, u(c.typed), c.before.toDouble()), CellEditResult::Saved);
        EXPECT_NEAR(amount(p, "b3j", id, "结算技工"), 7.2, 1e-12);
        EXPECT_NEAR(amount(p, "b3j", id, "结算普工"), 10, 1e-12);
    }
}

// Machine TXJ001 (1038 a shift, 0.8 shifts a unit) on quota rows of
// quantity 2 and 1, and a line the user typed:
//   typed line 数量 2: 结算数量 0.8 × 2 = 1.6, 结算合价 1.6 × 1038 = 1660.80;
//   price 2000 on it: 1.6 × 2000 = 3200.00 there and on the quota-2 line,
//   0.8 × 2000 = 1600.00 on the quota-1 line; 总计 3200 + 3200 + 1600 = 8000
//   and machine use (slot 2) 8000 at once. The consumption list holds 2000,
//   so rebuilding the generated lines keeps the price and the total.
TEST(AfterCellEdit, ShiftPriceReachesEveryLineOfTheMachineAndSurvivesTheRebuild)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.quotaStandardCode.clear();
    QVector<qint64> lists;
    for (const int quantity : {2, 1}) {
        const qint64 quota = p.insert("b3j", row({{"定额编号", u("TXL2-001")}, {"数量", quantity}, {"sort", quantity}}));
        lists << p.insert("hlb", row({{"bh", quota}, {"材料编号", u("TXJ001")}, {"材料名称", u("汽车")},
                                      {"单价", 1038}, {"数量", 0.8}, {"系数", 1}, {"类别", u("机械费")}, {"输出", 1}}));
    }
    p.insert("hlb", row({{"bh", 1}, {"材料编号", u("TXJ002")}, {"单价", 300}, {"数量", 1}, {"类别", u("机械费")},
                         {"输出", 1}}));
    for (int subsort : {ShiftSubsort::Subtotal, ShiftSubsort::Total, ShiftSubsort::GrandTotal})
        p.insert("b3y", row({{"subsort", subsort}}));
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals));
    const qint64 typed = p.insert("b3y", row({{"机械编号", u("TXJ001")}, {"单位数量", 0.8}, {"单位单价", 1038},
                                             {"subsort", ShiftSubsort::Line}, {"auto", 0}, {"sort", 9}}));

    ASSERT_EQ(edit(p, "b3y", typed, "数量", u("2")), CellEditResult::Saved);
    EXPECT_NEAR(amount(p, "b3y", typed, "结算数量"), 1.6, 1e-12);
    EXPECT_DOUBLE_EQ(amount(p, "b3y", typed, "结算合价"), 1660.80);

    ASSERT_EQ(edit(p, "b3y", typed, "单位单价", u("2000")), CellEditResult::Saved);
    const auto linesOf = [&p](const char *code) {
        return p.state.projectConnection.queryRows(
            u("SELECT 数量, 单位单价, 结算合价 FROM b3y WHERE 机械编号=? AND subsort=1 ORDER BY 数量 DESC, auto"),
            {u(code)});
    };
    const auto checkLines = [&] {
        const QVector<QVariantList> lines = linesOf("TXJ001");
        ASSERT_EQ(lines.size(), 3);
        const double expected[] = {3200, 3200, 1600};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(lines.at(i).value(1).toDouble(), 2000) << i;
            EXPECT_NEAR(lines.at(i).value(2).toDouble(), expected[i], 1e-9) << i;
        }
        for (const qint64 list : lists)
            EXPECT_DOUBLE_EQ(amount(p, "hlb", list, "单价"), 2000);
        // The other machine keeps its price: 1 × 300 × 2 on the first row.
        EXPECT_DOUBLE_EQ(linesOf("TXJ002").value(0).value(1).toDouble(), 300);
        EXPECT_NEAR(grandTotal(p, "b3y"), 8600, 1e-9);
        EXPECT_NEAR(p.totals.value(FeeTotals::MachineUse), 8600, 1e-9);
    };
    checkLines();
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals));
    checkLines();
}

// The VAT chain of a 表四 row (数量 2, 税率 13 %), by hand:
//   含税价 113: 除税价 113 / 1.13 = 100.00, 增值税 13.00, 含税价 113.00;
//     totals 200, 26, 226.
//   含税价 100: 除税价 100 / 1.13 = 88.4956… → 88.50, 增值税 88.50 × 13 % =
//     11.505 → 11.51 (halves away from zero), 含税价 88.50 + 11.51 = 100.01;
//     totals 177, the row's tax on its own amount 177 × 13 % = 23.01 (not
//     2 × 11.51 = 23.02), 200.01.
//   含税价 50: 除税价 50 / 1.13 = 44.2478… → 44.25, 增值税 5.7525 → 5.75, 含税价
//     50.00; totals 88.5, 88.5 × 13 % = 11.505 → 11.51, 100.01.
//   单价 200, 数量 3 (typed last): 增值税 26, 含税价 226; totals 600, 78, 678.
//   税率 9 on 单价 100: 增值税 9, 含税价 109; totals 200, 18, 218.
// The paired B4j row and the consumption list take the new price; B4j's
// total (no fees charged) is the row's 除税价合计, in slot 3 at once.
TEST(AfterCellEdit, VatChainOfAMaterialRowAndItsPair)
{
    const struct
    {
        const char *field;
        const char *typed;
        double quantity;
        double price, vat, withTax, total, totalVat, totalWithTax;
    } cases[] = {
        {"含税价", "113", 2, 100, 13, 113, 200, 26, 226},
        {"含税价", "100", 2, 88.5, 11.51, 100.01, 177, 23.01, 200.01},
        {"含税价", "50", 2, 44.25, 5.75, 50, 88.5, 11.51, 100.01},
        {"数量", "3", 3, 200, 26, 226, 600, 78, 678},
        {"税率", "9", 2, 100, 9, 109, 200, 18, 218},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.state.vatMode = vatLayoutMode();
        const double price = QString::fromUtf8(c.field) == u("数量") ? 200 : 100;
        const QVariantMap values = row({{"材料编号", u("GL1")}, {"名称", u("光缆")}, {"TYPE", u("光缆")},
                                        {"SOURCE", Sources::selfPurchased()}, {"数量", 2}, {"单价", price},
                                        {"税率", 13}, {"subsort", 1}, {"auto", 1}});
        const qint64 master = p.insert("b4", values);
        QVariantMap printed = values;
        printed.insert(u("sort1"), PrintSort1::Ordinary);
        const qint64 print = p.insert("B4j", printed);
        const qint64 list = p.insert("hlb", row({{"bh", 1}, {"材料编号", u("GL1")}, {"单价", price}, {"税率", 13},
                                                {"输出", 0}}));

        ASSERT_EQ(edit(p, "b4", master, c.field, u(c.typed)), CellEditResult::Saved);
        for (const auto &[table, id] : {std::pair<const char *, qint64> {"b4", master}, {"B4j", print}}) {
            SCOPED_TRACE(table);
            EXPECT_NEAR(amount(p, table, id, "单价"), c.price, 1e-9);
            EXPECT_NEAR(amount(p, table, id, "增值税"), c.vat, 1e-9);
            EXPECT_NEAR(amount(p, table, id, "含税价"), c.withTax, 1e-9);
            EXPECT_NEAR(amount(p, table, id, "合计"), c.total, 1e-9);
            EXPECT_NEAR(amount(p, table, id, "合计_增值税"), c.totalVat, 1e-9);
            EXPECT_NEAR(amount(p, table, id, "合计_含税价"), c.totalWithTax, 1e-9);
        }
        if (QString::fromUtf8(c.field) != u("数量")) {
            EXPECT_NEAR(amount(p, "hlb", list, "单价"), c.price, 1e-9);
        }
        EXPECT_NEAR(p.totals.value(FeeTotals::DomesticMaterials), c.total, 1e-9);
    }
}

// Without VAT: 数量 × 单价 is 合计 on the row and its pair, a price reaches the
// consumption list, and the print table of the row's source is recomputed.
// A reused material is printed in B4j (its print table, as everywhere), but
// counts in no total there. A new category recomputes the print table; a
// new source moves the material.
TEST(AfterCellEdit, MaterialRowPairsWithThePrintTableOfItsSource)
{
    const struct
    {
        const char *source;
        const char *field;
        const char *typed;
        const char *printTable;    // where the material stands afterwards
        double total;              // 合计 of the row (5 × 40 = 200, 2 × 60 = 120)
        double slotTotal;          // the fee-total slot of that table
    } cases[] = {
        {"自购主材", "数量", "5", "B4j", 200, 200},
        {"自购主材", "单价", "60", "B4j", 120, 120},
        {"利旧主材", "数量", "5", "B4j", 200, 0},
        {"自购主材", "TYPE", "电缆", "B4j", 80, -1},
        {"自购主材", "SOURCE", "不需安装设备", "B4j_BX", 80, 80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.field);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        const bool category = QString::fromUtf8(c.field) == u("TYPE");
        // The category rows come from the material fee settings.
        if (category) {
            ASSERT_TRUE(writeFeeSettings(p.state));
        }
        const QString source = u(c.source);
        const QString firstTable = printTableForSource(source);
        const QVariantMap values = row({{"材料编号", u("M1")}, {"名称", u("材料")}, {"TYPE", u("光缆")},
                                        {"SOURCE", source}, {"数量", 2}, {"单价", 40}, {"合计", 80}, {"subsort", 1},
                                        {"auto", 1}});
        const qint64 master = p.insert("b4", values);
        QVariantMap printed = values;
        printed.insert(u("sort1"), printSort1ForSource(source));
        p.insert(firstTable.toUtf8().constData(), printed);
        const qint64 list = p.insert("hlb", row({{"bh", 1}, {"材料编号", u("M1")}, {"单价", 40}, {"输出", 0}}));
        QString error;
        ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, firstTable, QString(),
                         QString(), &error))
            << error.toStdString();

        ASSERT_EQ(edit(p, "b4", master, c.field, u(c.typed)), CellEditResult::Saved);
        EXPECT_NEAR(amount(p, "b4", master, "合计"), c.total, 1e-9);
        const QVector<QVariantList> rows = p.state.projectConnection.queryRows(
            u("SELECT TYPE, 合计 FROM ") + u(c.printTable) + u(" WHERE 材料编号='M1'"));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_NEAR(rows.first().value(1).toDouble(), c.total, 1e-9);
        if (category) {
            EXPECT_EQ(rows.first().value(0).toString(), u("电缆"));
            const auto subtotal = [&p](const char *type) {
                return p.state.projectConnection
                    .queryValue(u("SELECT sum(合计) FROM B4j WHERE TYPE=? AND subsort=?"),
                                {u(type), PrintSubsort::CategorySubtotal})
                    .toDouble();
            };
            EXPECT_DOUBLE_EQ(subtotal("电缆"), 80);
            EXPECT_DOUBLE_EQ(subtotal("光缆"), 0);
        }
        if (QString::fromUtf8(c.printTable) != firstTable) {
            EXPECT_EQ(p.state.projectConnection
                          .queryValue(u("SELECT count(*) FROM ") + firstTable + u(" WHERE 材料编号='M1'"))
                          .toInt(),
                      0);
        }
        if (c.slotTotal >= 0) {
            EXPECT_NEAR(p.totals.value(feeTotalSlotForSource(sourceOfPrintTable(u(c.printTable)))), c.slotTotal, 1e-9);
        }
        EXPECT_DOUBLE_EQ(amount(p, "hlb", list, "单价"), QString::fromUtf8(c.field) == u("单价") ? 60 : 40);
    }
}

// 表五乙 with ExchangeRate 7: 数量 3, 单价_外币 10.
//   Without VAT: 合计_外币 30, 单价_折合人民币 70, 合计_折合人民币 210.
//   VAT 6 %: 单价_增值税 0.60, 单价_含税价 10.60, 单价_折合人民币 70,
//     合计_外币 30, 合计_增值税 1.80, 合计_含税价 31.80, 合计_折合人民币 210.
//   VAT 6 % on 单价 10.25, 数量 3: 增值税 0.615 → 0.62 (halves away from zero),
//     含税价 10.87, 合计_外币 30.75, 合计_增值税 30.75 × 6 % = 1.845 → 1.85 (the
//     row's tax on its amount, not 3 × 0.62), 合计_含税价 32.60,
//     单价_折合人民币 71.75, 合计_折合人民币 215.25.
// The total row follows (jsb52) and slot 14 holds its RMB total.
TEST(AfterCellEdit, ImportedCostRowWithAndWithoutVat)
{
    const struct
    {
        bool vat;
        double price;
        const char *field;
        const char *typed;
        double vatAmount, withTax, rmbPrice, total, totalVat, totalWithTax, totalRmb;
    } cases[] = {
        {false, 10, "数量", "3", 0, 0, 70, 30, 0, 0, 210},
        {true, 10, "数量", "3", 0.6, 10.6, 70, 30, 1.8, 31.8, 210},
        {true, 10.25, "税率", "6", 0.62, 10.87, 71.75, 30.75, 1.85, 32.60, 215.25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.vat ? " VAT" : ""));
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        if (c.vat)
            p.state.vatMode = vatLayoutMode();
        p.state.exchangeRate = 7;
        const qint64 id = p.insert("B5y", row({{"费用名称", u("技术服务费")}, {"数量", 3}, {"单价_外币", c.price},
                                               {"税率", 6}, {"subsort", B5ySubsort::Detail}}));
        const qint64 total = p.insert("B5y", row({{"费用名称", u("总计")}, {"subsort", B5ySubsort::Total}}));
        ASSERT_EQ(edit(p, "B5y", id, c.field, u(c.typed)), CellEditResult::Saved);
        EXPECT_NEAR(amount(p, "B5y", id, "单价_折合人民币"), c.rmbPrice, 1e-9);
        EXPECT_NEAR(amount(p, "B5y", id, "合计_外币"), c.total, 1e-9);
        EXPECT_NEAR(amount(p, "B5y", id, "合计_折合人民币"), c.totalRmb, 1e-9);
        if (c.vat) {
            EXPECT_NEAR(amount(p, "B5y", id, "单价_增值税"), c.vatAmount, 1e-9);
            EXPECT_NEAR(amount(p, "B5y", id, "单价_含税价"), c.withTax, 1e-9);
            EXPECT_NEAR(amount(p, "B5y", id, "合计_增值税"), c.totalVat, 1e-9);
            EXPECT_NEAR(amount(p, "B5y", id, "合计_含税价"), c.totalWithTax, 1e-9);
        }
        EXPECT_NEAR(amount(p, "B5y", total, "合计_折合人民币"), c.totalRmb, 1e-9);
        EXPECT_NEAR(p.totals.value(FeeTotals::ImportedOtherCosts), c.totalRmb, 1e-9);
    }
}

// The detail pane's consumption rows: a material's new name, 规格程式 or
// price gives it a variant of its code (C001 → C001-001, the item holding no
// other variant), a unit or quantity keeps the code, a machine keeps its
// code whatever is typed, and text in a number column is refused with the
// row unchanged.
TEST(ConsumptionCellEdit, NewDescriptionOrPriceRenewsAMaterialsCodeOnly)
{
    const struct
    {
        bool machines;
        const char *field;
        const char *typed;
        ConsumptionEdit result;
        const char *code;
    } cases[] = {
        {false, "材料名称", "光缆接头盒", ConsumptionEdit::Saved, "C001-001"},
        {false, "规格程式", "GYTA-24", ConsumptionEdit::Saved, "C001-001"},
        {false, "单价", "12.5", ConsumptionEdit::Saved, "C001-001"},
        {false, "单位", "个", ConsumptionEdit::Saved, "C001"},
        {false, "数量", "abc", ConsumptionEdit::Refused, "C001"},
        {true, "材料名称", "吊车", ConsumptionEdit::Saved, "C001"},
        {true, "规格程式", "x", ConsumptionEdit::Refused, "C001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.machines ? " machine" : ""));
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        const qint64 id = p.insert("hlb", row({{"bh", 1}, {"材料编号", u("C001")}, {"材料名称", u("接头盒")},
                                              {"单价", 10}, {"数量", 2}, {"输出", c.machines ? 1 : 0}}));
        setStale(p.state, StaleKind::Materials, false);
        setStale(p.state, StaleKind::Machines, false);
        QString code;
        EXPECT_EQ(storeConsumptionCell(p.state.projectConnection, p.state.currentItemCode, c.machines, id,
                                       u(c.field), u(c.typed), &code),
                  c.result);
        EXPECT_EQ(p.value("hlb", id, "材料编号").toString(), u(c.code));
        if (c.result == ConsumptionEdit::Saved) {
            EXPECT_EQ(code, u(c.code));
            EXPECT_EQ(p.value("hlb", id, c.field).toString(), u(c.typed));
            EXPECT_EQ(c.machines ? stale(p.state, StaleKind::Machines) : stale(p.state, StaleKind::Materials), true);
        } else {
            EXPECT_DOUBLE_EQ(p.value("hlb", id, "数量").toDouble(), 2);
            EXPECT_FALSE(stale(p.state, StaleKind::Materials) || stale(p.state, StaleKind::Machines));
        }
    }
}

// 表五甲: a fee of 单价 10 typed to 数量 4 is 40, and the root 总计 with it (slot
// 13) at once. In the oldest rules a row whose formula (备注) is emptied has
// no amount left (99 → 0); elsewhere the typed amount stays.
TEST(AfterCellEdit, Table5RowsFollowTheirInputs)
{
    const struct
    {
        const char *family;
        const char *field;
        const char *typed;
        double fee;          // 合计 of the edited row
        double kept;         // 合计 of the row typed by hand
    } cases[] = {
        {"", "数量", "4", 40, 99},
        {"1", "数量", "4", 40, 99},
        {"1", "备注", "", 30, 0},
        {"", "备注", "", 30, 99},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.field);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.state.editionFamily = u(c.family);
        const qint64 root = p.insert("B5j", row({{"费用名称", u("总计")}, {"option", B5jOption::Root},
                                                 {"subsort", B5jSubsort::NotCounted}, {"sort", 3}}));
        const qint64 fee = p.insert("B5j", row({{"费用名称", u("勘察费")}, {"单价", 10}, {"数量", 3}, {"NEEDED", 1},
                                                {"subsort", B5jSubsort::RootChild}, {"sort", 1}, {"base", root}}));
        const qint64 typed = p.insert("B5j", row({{"费用名称", u("其他")}, {"合计", 99}, {"备注", u("x")},
                                                  {"NEEDED", 0}, {"subsort", B5jSubsort::NotCounted}, {"sort", 2}}));
        const qint64 edited = QString::fromUtf8(c.field) == u("备注") ? typed : fee;
        ASSERT_EQ(edit(p, "B5j", edited, c.field, u(c.typed)), CellEditResult::Saved);
        EXPECT_DOUBLE_EQ(amount(p, "B5j", fee, "合计"), c.fee);
        EXPECT_DOUBLE_EQ(amount(p, "B5j", typed, "合计"), c.kept);
        EXPECT_DOUBLE_EQ(amount(p, "B5j", root, "合计"), c.fee);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OtherCosts), c.fee);
    }
}

// 表二: a formula typed into 依据和算法 is computed at once: 10 skilled days
// at 100 instead of 114 give 技工费 1000, and 人工费 with it (1000 + 5 × 61).
TEST(AfterCellEdit, Table2FormulaIsComputedAtOnce)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QVector<qint64> ids;
    QString error;
    ASSERT_TRUE(writeTable2(p.state, standardTable2(), &ids, &error)) << error.toStdString();
    p.totals.set(FeeTotals::SkilledDays, 10);
    p.totals.set(FeeTotals::OrdinaryDays, 5);
    ASSERT_EQ(edit(p, "b2", ids.at(4), "依据和算法", u("技工总工日×100")), CellEditResult::Saved);
    EXPECT_DOUBLE_EQ(amount(p, "b2", ids.at(4), "合计"), 1000);
    EXPECT_DOUBLE_EQ(amount(p, "b2", ids.at(3), "合计"), 1305);
}

// The edit and what it recomputes are one transaction: when the price cannot
// reach the consumption list, the line keeps its old price and amount, and
// the failure is shown.
TEST(AfterCellEdit, AFailedRecomputationTakesTheTypedPriceBack)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const qint64 line = p.insert("b3y", row({{"机械编号", u("TXJ001")}, {"数量", 2}, {"单位数量", 0.8},
                                            {"单位单价", 1038}, {"结算合价", 1660.8}, {"subsort", 1}, {"auto", 0}}));
    p.insert("hlb", row({{"bh", 1}, {"材料编号", u("TXJ001")}, {"单价", 1038}, {"输出", 1}}));
    ASSERT_TRUE(p.state.projectConnection.exec(
        u("CREATE TEMP TRIGGER failing BEFORE UPDATE OF 单价 ON main.hlb BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")));
    ScriptedPrompter prompter;
    EXPECT_EQ(storeCell(p.state.projectContext(), prompter, p.totals, p.state.currentItemCode, p.state.exchangeRate,
                        u("b3y"), line, u("单位单价"), u("2000"), 0),
              CellEditResult::Refused);
    EXPECT_DOUBLE_EQ(amount(p, "b3y", line, "单位单价"), 1038);
    EXPECT_DOUBLE_EQ(amount(p, "b3y", line, "结算合价"), 1660.8);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.texts().first().startsWith(cellNotSavedMessage()));
}

// 表一: an amount typed into a row is computed at once: 13,000 of imported
// material at the exchange rate 6.5 is 2,000 in foreign currency on the row
// and the 总计.
TEST(AfterCellEdit, Table1IsComputedAtOnce)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.vatMode.clear();
    p.state.exchangeRate = 6.5;
    const qint64 id = p.insert("b1", row({{"表编号", u("B4Y_ZC")}, {"工程或费用名称", u("手填引进主材")},
                                          {"需要安装的设备", 6500}, {"auto", 0}, {"subsort", 4}, {"sort", 1}}));
    const qint64 total = p.insert("b1", row({{"工程或费用名称", u("总计")}, {"auto", 0}, {"subsort", 0},
                                             {"RecType", B1RecType::GrandTotal}, {"sort", 2}}));
    ASSERT_EQ(edit(p, "b1", id, "需要安装的设备", u("13000")), CellEditResult::Saved);
    EXPECT_DOUBLE_EQ(amount(p, "b1", id, "总价值_外币"), 2000);
    EXPECT_DOUBLE_EQ(amount(p, "b1", total, "总价值_外币"), 2000);
}
