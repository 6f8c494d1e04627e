#include "computeproject.h"

#include "engine/feeformulas.h"
#include "engine/fullcomputation.h"
#include "engine/materialtables.h"
#include "common/rowkinds.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

void writeFeeSettings(ComputeProject &p)
{
    QString error;
    EXPECT_TRUE(ComputeTest::writeFeeSettings(p.state, &error)) << error.toStdString();
}

// A material row of a print table as a copy from b4 would make it.
void material(ComputeProject &p, const char *table, const char *code, const char *category, const QString &source,
              double quantity, double price, double vatRate)
{
    const VatAmounts vat = vatAmounts(price, vatRate, quantity);
    p.insert(table, row({{"材料编号", u(code)}, {"名称", u(code)}, {"TYPE", u(category)}, {"SOURCE", source},
                         {"数量", quantity}, {"单价", price}, {"合计", vat.total}, {"税率", vatRate},
                         {"增值税", vat.vat}, {"含税价", vat.withTax}, {"合计_增值税", vat.totalVat},
                         {"合计_含税价", vat.totalWithTax}, {"subsort", 1}, {"auto", 1},
                         {"sort1", printSort1ForSource(source)}}));
}

// 合计, 合计_增值税 and 合计_含税价 of the rows of a print table named so, in
// row order.
QVector<QVariantList> amounts(ComputeProject &p, const char *table, const char *name)
{
    return p.state.projectConnection.queryRows(u("SELECT 合计, 合计_增值税, 合计_含税价 FROM ") + u(table)
                                                   + u(" WHERE 项目编号=? AND 名称=? ORDER BY id"),
                                               {p.state.currentItemCode, u(name)});
}

double amount(ComputeProject &p, const char *table, const char *name)
{
    const QVector<QVariantList> rows = amounts(p, table, name);
    EXPECT_EQ(rows.size(), 1) << name;
    return rows.isEmpty() ? -1 : rows.first().value(0).toDouble();
}

int count(ComputeProject &p, const QString &sql, const QVariantList &values = {})
{
    return p.state.projectConnection.queryValue(sql, values).toInt();
}

} // namespace

// 光缆 1000 (10 × 100, VAT 13 %: 130), 钢材及其它 200 (4 × 50, VAT 13 %: 26)
// and a reused 光缆 of 500 in B4j:
//   光缆(小计) 1000, 光缆运杂费 1000 × 1.5 % = 15;
//   钢材及其它(小计) 200, 钢材及其它运杂费 200 × 3.6 % = 7.2;
//   分类小计 T = 1200 (the reused cable stays out);
//   运输保险费 1200 × 0.1 % = 1.2, 采购及保管费 1200 × 1.1 % = 13.2;
//   合计 F = 15 + 7.2 + 1.2 + 13.2 = 36.6; 总计 1200 + 36.6 = 1236.6 → slot 3.
// The VAT columns are charged alike, each fee rounded to the cent as it is
// charged and its 含税价 = 除税价 + 增值税, so every row adds up on paper:
//   增值税: 光缆 130 × 1.5 % = 1.95, 钢材 26 × 3.6 % = 0.936 → 0.94; T = 156,
//     fees on it 0.156 → 0.16 and 1.716 → 1.72; 合计 1.95 + 0.94 + 0.16 +
//     1.72 = 4.77; 总计 156 + 4.77 = 160.77.
//   含税价: 光缆 15 + 1.95 = 16.95, 钢材 7.2 + 0.94 = 8.14; T = 1356, fees
//     on it 1.2 + 0.16 = 1.36 and 13.2 + 1.72 = 14.92; 合计 16.95 + 8.14 +
//     1.36 + 14.92 = 41.37; 总计 1356 + 41.37 = 1397.37 (= 1236.6 + 160.77).
// Rows nobody charges (局领, agency) are not copied. A second pass, after
// the freight rates changed in the settings, copies nothing again and gives
// the same amounts.
TEST(Jsb4, CopiesTheChargedFeesAndComputesTheTotals)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    material(p, "B4j", "GL1", "光缆", Sources::selfPurchased(), 10, 100, 13);
    material(p, "B4j", "GC1", "钢材及其它", Sources::selfPurchased(), 4, 50, 13);
    material(p, "B4j", "GL2", "光缆", Sources::reused(), 5, 100, 13);
    p.totals.set(FeeTotals::DomesticMaterials, 99);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        setStale(p.state, StaleKind::Table2, false);
        QString error;
        ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("B4J"), u("光缆"),
                         Sources::selfPurchased(), &error))
            << error.toStdString();
        ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("B4j"),
                         u("钢材及其它"), Sources::selfPurchased(), &error))
            << error.toStdString();
        EXPECT_TRUE(stale(p.state, StaleKind::Table2));

        const struct
        {
            const char *name;
            double total;
            double vat;
            double withTax;
        } expected[] = {
            {"光缆(小计)", 1000, 130, 1130},
            {"光缆运杂费(类小计×1.5%)", 15, 1.95, 16.95},
            {"钢材及其它(小计)", 200, 26, 226},
            {"钢材及其它运杂费(类小计×3.6%)", 7.2, 0.94, 8.14},
            {"分类小计", 1200, 156, 1356},
            {"运输保险费(材料原价×0.1%)", 1.2, 0.16, 1.36},
            {"采购及保管费(材料原价×1.1%)", 13.2, 1.72, 14.92},
            {"合计", 36.6, 4.77, 41.37},
            {"总计", 1236.6, 160.77, 1397.37},
        };
        for (const auto &e : expected) {
            const QVector<QVariantList> rows = amounts(p, "B4j", e.name);
            ASSERT_EQ(rows.size(), 1) << e.name;
            EXPECT_NEAR(rows.first().value(0).toDouble(), e.total, 1e-9) << e.name;
            EXPECT_NEAR(rows.first().value(1).toDouble(), e.vat, 1e-9) << e.name;
            EXPECT_NEAR(rows.first().value(2).toDouble(), e.withTax, 1e-9) << e.name;
        }
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 1236.6);
        // Reopened, the item reads the same total back from the saved rows.
        FeeTotals reopened;
        ASSERT_TRUE(LoadFeeTotals(p.state.projectConnection, p.state.currentItemCode, reopened));
        EXPECT_DOUBLE_EQ(reopened.value(FeeTotals::DomesticMaterials), 1236.6);
        EXPECT_DOUBLE_EQ(amount(p, "B4j", "GL2"), 500);
        EXPECT_EQ(count(p, u("SELECT count(*) FROM B4j WHERE 名称 LIKE '(局领)%' OR 名称 LIKE '采购代理%'")), 0);
        EXPECT_EQ(count(p, u("SELECT count(*) FROM B4j WHERE subsort=0")), 2);
        // A rate changed in the settings afterwards reaches a category that
        // already has its fee rows only through the rebuild.
        p.state.projectConnection.exec(u("UPDATE yfset SET 费率=9 WHERE subsort=3"));
    }
}

// The table, its materials and what its 总计 and slot must hold:
//   all reused: every subtotal, fee and total 0 (slot 3 from 99 to 0);
//   B4y, 设备 300 引进设备: no fee is charged → 总计 300 in slot 15, never
//     in slot 10 (普工费);
//   B4j_XY, 设备 1000 需要安装设备: its freight (0.8 %) is written but not
//     charged, so it is not copied: 总计 1000 in slot 6, not 1008.

// A fee charged on the amounts the category prints, each to the cent: 镀锌
// 铁线 3.05 × 6.8 = 20.74, 增值税 13 % of the row's 20.74 = 2.6962 → 2.70
// (not a unit tax of 0.88 times 3.05 = 2.68), 含税价 20.74 + 2.70 = 23.44.
// 运杂费 3.6 %: 20.74 → 0.74664 → 0.75, 2.70 → 0.0972 → 0.10, and 含税价
// 0.75 + 0.10 = 0.85 (charged on 23.44 alone it would print 0.84, a row
// that does not add up).
TEST(Jsb4, AFeeRowAddsUpToTheCentsItPrints)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    material(p, "B4j", "GC1", "钢材及其它", Sources::selfPurchased(), 3.05, 6.8, 13);
    QString error;
    ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("B4j"), u("钢材及其它"),
                     Sources::selfPurchased(), &error))
        << error.toStdString();
    const QVector<QVariantList> subtotal = amounts(p, "B4j", "钢材及其它(小计)");
    ASSERT_EQ(subtotal.size(), 1);
    EXPECT_NEAR(subtotal.first().value(0).toDouble(), 20.74, 1e-9);
    EXPECT_NEAR(subtotal.first().value(1).toDouble(), 2.70, 1e-9);
    EXPECT_NEAR(subtotal.first().value(2).toDouble(), 23.44, 1e-9);
    const QVector<QVariantList> fee = amounts(p, "B4j", "钢材及其它运杂费(类小计×3.6%)");
    ASSERT_EQ(fee.size(), 1);
    EXPECT_NEAR(fee.first().value(0).toDouble(), 0.75, 1e-9);
    EXPECT_NEAR(fee.first().value(1).toDouble(), 0.10, 1e-9);
    EXPECT_NEAR(fee.first().value(2).toDouble(), 0.85, 1e-9);
}
// A material row prints its amount to the cent and its tax on that amount,
// whoever wrote it: an older version stored the unit tax times the
// quantity (塑料子管 3264 m at 2.50: 0.33 × 3264 = 1077.12) and an import
// an amount of three decimals (2.44 kg at 6.8 = 16.592). Computed, the rows
// print 8160.00 / 1060.80 / 9220.80 and 16.59 / 2.16 / 18.75, and the
// category's subtotal adds what they print: 8176.59 / 1062.96 / 9239.55.
TEST(Jsb4, AMaterialRowPrintsItsTaxOnItsOwnAmountWhoeverWroteIt)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    const auto add = [&p](const char *code, double quantity, double price, double total, double vat) {
        p.insert("B4j", row({{"材料编号", u(code)}, {"名称", u(code)}, {"TYPE", u("塑料及塑料制品")},
                             {"SOURCE", Sources::selfPurchased()}, {"数量", quantity}, {"单价", price},
                             {"税率", 13}, {"合计", total}, {"合计_增值税", vat}, {"合计_含税价", total + vat},
                             {"subsort", PrintSubsort::Material}}));
    };
    add("SL002", 3264, 2.5, 8160, 1077.12);
    add("GC001", 2.44, 6.8, 16.592, 2.1567);
    // No fee is charged on the category here: its fee rows are left as
    // the settings have them, and only the materials are looked at.
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE yfset SET 是否=0")));
    QString error;
    ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("B4j"), u("塑料及塑料制品"),
                     Sources::selfPurchased(), &error))
        << error.toStdString();
    const struct
    {
        const char *name;
        double total, vat, withTax;
    } expected[] = {
        {"SL002", 8160.00, 1060.80, 9220.80},
        {"GC001", 16.59, 2.16, 18.75},
        {"塑料及塑料制品(小计)", 8176.59, 1062.96, 9239.55},
    };
    for (const auto &e : expected) {
        const QVector<QVariantList> printed = amounts(p, "B4j", e.name);
        ASSERT_EQ(printed.size(), 1) << e.name;
        EXPECT_NEAR(printed.first().value(0).toDouble(), e.total, 1e-9) << e.name;
        EXPECT_NEAR(printed.first().value(1).toDouble(), e.vat, 1e-9) << e.name;
        EXPECT_NEAR(printed.first().value(2).toDouble(), e.withTax, 1e-9) << e.name;
    }
}

// 造价计算 computes every print table of every item again; a table must
// cost one pass over it, whatever its number of categories and fees, and
// nothing is written where nothing changed. The materials of the first
// test: 光缆 1000 and 钢材及其它 200 (a reused 光缆 aside) give 总计 1236.6,
// 增值税 160.77, 含税价 1397.37, the same after every pass.
TEST(Jsb4, AComputedTableIsReadOnceAndOnlyItsChangesWritten)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    material(p, "B4j", "GL1", "光缆", Sources::selfPurchased(), 10, 100, 13);
    material(p, "B4j", "GC1", "钢材及其它", Sources::selfPurchased(), 4, 50, 13);
    material(p, "B4j", "GL2", "光缆", Sources::reused(), 5, 100, 13);
    QString error;
    for (const char *category : {"光缆", "钢材及其它"})
        ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("B4j"), u(category),
                         Sources::selfPurchased(), &error))
            << error.toStdString();

    struct Seen
    {
        int reads = 0;
        int writes = 0;
    };
    const auto count = [](unsigned, void *context, void *statement, void *) -> int {
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (sql.contains(u("B4j"), Qt::CaseInsensitive))
            ++(sql.startsWith(u("SELECT")) ? static_cast<Seen *>(context)->reads : static_cast<Seen *>(context)->writes);
        return 0;
    };
    const struct
    {
        const char *why;
        double cableQuantity;   // GL1 at 100 a unit, VAT 13 %
        int writes;
        double grandTotal;
    } passes[] = {
        {"nothing changed", 10, 0, 1236.6},
        // 光缆 1100: 光缆(小计), its freight 16.5, 分类小计 1300, insurance
        // 1.3, storage 14.3, 合计 39.3 and 总计 1339.3: seven rows.
        {"one price changed", 11, 7, 1339.3},
    };
    for (const auto &pass : passes) {
        SCOPED_TRACE(pass.why);
        const VatAmounts vat = vatAmounts(100, 13, pass.cableQuantity);
        ASSERT_TRUE(p.state.projectConnection.exec(
            u("UPDATE B4j SET 合计=?, 合计_增值税=?, 合计_含税价=? WHERE 材料编号='GL1'"),
            {vat.total, vat.totalVat, vat.totalWithTax}));
        Seen seen;
        sqlite3_trace_v2(p.state.projectConnection.handle(), SQLITE_TRACE_STMT, count, &seen);
        const bool computed = jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("B4j"),
                                   QString(), QString(), &error);
        sqlite3_trace_v2(p.state.projectConnection.handle(), 0, nullptr, nullptr);
        ASSERT_TRUE(computed) << error.toStdString();
        EXPECT_EQ(seen.reads, 1);
        EXPECT_EQ(seen.writes, pass.writes);
        EXPECT_NEAR(amount(p, "B4j", "总计"), pass.grandTotal, 1e-9);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), pass.grandTotal);
    }
}

TEST(Jsb4, TotalsLandInTheSlotOfTheirTable)
{
    const struct
    {
        const char *table;
        const char *category;
        QString source;
        double quantity, price;
        double grandTotal;
        int slot;
    } cases[] = {
        {"B4j", "光缆", Sources::reused(), 5, 100, 0, FeeTotals::DomesticMaterials},
        {"B4y", "设备", Sources::importedEquipment(), 1, 300, 300, FeeTotals::ImportedInstalledEquipment},
        {"B4j_XY", "设备", Sources::installedEquipment(), 2, 500, 1000, FeeTotals::InstalledEquipment},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        writeFeeSettings(p);
        material(p, c.table, "M1", c.category, c.source, c.quantity, c.price, 13);
        for (int slot = 0; slot < FeeTotals::SlotCount; ++slot)
            p.totals.set(slot, 99);

        QString error;
        ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u(c.table),
                         u(c.category), c.source, &error))
            << error.toStdString();
        const QVector<QVariantList> totals = p.state.projectConnection.queryRows(
            u("SELECT 合计 FROM ") + u(c.table) + u(" WHERE subsort=7"));
        ASSERT_EQ(totals.size(), 1);
        EXPECT_DOUBLE_EQ(totals.first().value(0).toDouble(), c.grandTotal);
        EXPECT_EQ(count(p, u("SELECT count(*) FROM ") + u(c.table) + u(" WHERE subsort>1 AND 合计<>0")),
                  c.grandTotal == 0 ? 0 : 2);   // (小计) and 总计; the fees' 合计 stays 0
        for (int slot = 0; slot < FeeTotals::SlotCount; ++slot)
            EXPECT_DOUBLE_EQ(p.totals.value(slot), slot == c.slot ? c.grandTotal : 99) << slot;
        EXPECT_DOUBLE_EQ(amount(p, c.table, "M1"), c.quantity * c.price);
    }
}

TEST(Jsb4, RefusesATableThatIsNoPrintTable)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady());
    QString error;
    EXPECT_FALSE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("b4"), u("光缆"),
                      Sources::selfPurchased(), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

qint64 quota(ComputeProject &p, double quantity, int sort)
{
    return p.insert("b3j", row({{"定额编号", u("TXL4-010")}, {"数量", quantity}, {"sort", sort}}));
}

void consumption(ComputeProject &p, qint64 quotaRow, const char *code, const char *category, const QString &source,
                 double perUnit, double price, double coefficient = 1)
{
    p.insert("hlb", row({{"bh", quotaRow}, {"材料编号", u(code)}, {"材料名称", u(code)}, {"单位", u("m")},
                         {"单价", price}, {"数量", perUnit}, {"系数", coefficient}, {"类别", u(category)}, {"来源", source},
                         {"输出", 0}, {"税率", 13}}));
}

// 数量, 单价, 合计 and SOURCE of a material in a table; empty when absent.
QVector<QVariantList> materialRows(ComputeProject &p, const char *table, const char *code)
{
    return p.state.projectConnection.queryRows(u("SELECT 数量, 单价, 合计, SOURCE, auto, sort1 FROM ")
                                                   + u(table) + u(" WHERE 材料编号=? ORDER BY id"),
                                               {u(code)});
}

QVector<QVariantList> b4Rows(ComputeProject &p, const char *code)
{
    return p.state.projectConnection.queryRows(
        u("SELECT 数量, 单价, 合计, SOURCE, auto, 序号, 增值税, 合计_增值税 FROM b4 WHERE 材料编号=? ORDER BY id"),
        {u(code)});
}

} // namespace

// A pending 表四 and 表二 run in the one order of the pending schedule: 表四
// first, whose print table B4j marks 表二 stale again, then 表二, so that
// nothing is left stale. 2 × 10 = 20 at 5 yuan = 100 in B4j: freight
// 100 × 3.6 % = 3.6, insurance 0.1, storage 100 × 1.1 % = 1.1; 合计 4.8,
// 总计 104.8 in slot 3.
TEST(Rcj, APending表四RunsBefore表二AndNothingStaysStale)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    consumption(p, quota(p, 10, 1), "GC1", "钢材及其它", Sources::selfPurchased(), 2, 5);
    setStale(p.state, StaleKind::Materials, true);
    setStale(p.state, StaleKind::Table2, true);

    QString error;
    ASSERT_TRUE(zjs(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();
    EXPECT_NEAR(amount(p, "B4j", "总计"), 104.8, 1e-9);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 104.8);
    EXPECT_FALSE(stale(p.state, StaleKind::Materials));
    EXPECT_FALSE(stale(p.state, StaleKind::Table2));
    EXPECT_FALSE(stale(p.state, StaleKind::Table1));
}

// One material consumed at 2 per unit by a quota row of quantity 10 and at
// 3 per unit (1.5 at coefficient 2, a merged quota's second part) by one of
// quantity 1: 2 × 10 + 3 × 1 = 23 at 5 yuan = 115
// (VAT 13 %: 0.65 a unit, 14.95 in all). The user's own material of the
// list, 2 at 10 = 20, which no print table showed yet, is copied into B4j:
// nothing of the list stays out of the total. B4j: 钢材及其它(小计) 135,
// freight 135 × 3.6 % = 4.86, insurance 0.135 → 0.14, storage 135 × 1.1 % =
// 1.485 → 1.49 (each fee to the cent, half away from zero); 合计 6.49, 总计
// 141.49 in slot 3.
TEST(Rcj, SumsTheConsumptionIntoTheMasterListAndItsPrintTable)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    const qint64 first = quota(p, 10, 1);
    consumption(p, first, "GC1", "钢材及其它", Sources::selfPurchased(), 2, 5);
    consumption(p, quota(p, 1, 2), "GC1", "钢材及其它", Sources::selfPurchased(), 1.5, 5, 2);
    // A user's material keeps its quantity; its price is not the lists'.
    p.insert("b4", row({{"材料编号", u("OWN")}, {"名称", u("自备材料")}, {"TYPE", u("钢材及其它")},
                        {"SOURCE", Sources::selfPurchased()}, {"数量", 2}, {"单价", 10}, {"合计", 20}, {"auto", 0}}));
    // Also when the lists consume the same material: no automatic twin.
    consumption(p, first, "OWN", "钢材及其它", Sources::selfPurchased(), 1, 10);
    // An imported material, numbered after the first new one.
    consumption(p, first, "YJ1", "塑料及塑料制品", Sources::importedMaterial(), 1, 1);
    setStale(p.state, StaleKind::Materials, true);
    // A table without materials publishes nothing: its old total goes.
    p.totals.set(FeeTotals::IssuedMaterials, 99);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        QString error;
        ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        EXPECT_FALSE(stale(p.state, StaleKind::Materials));
        const QVector<QVariantList> master = b4Rows(p, "GC1");
        ASSERT_EQ(master.size(), 1);
        EXPECT_DOUBLE_EQ(master.first().value(0).toDouble(), 23);
        EXPECT_DOUBLE_EQ(master.first().value(2).toDouble(), 115);
        EXPECT_TRUE(master.first().value(4).toBool());
        EXPECT_EQ(master.first().value(5).toString(), u("2"));   // after the user's row
        EXPECT_DOUBLE_EQ(master.first().value(6).toDouble(), 0.65);
        EXPECT_NEAR(master.first().value(7).toDouble(), 14.95, 1e-9);
        const QVector<QVariantList> printed = materialRows(p, "B4j", "GC1");
        ASSERT_EQ(printed.size(), 1);
        EXPECT_DOUBLE_EQ(printed.first().value(0).toDouble(), 23);
        EXPECT_DOUBLE_EQ(printed.first().value(2).toDouble(), 115);
        EXPECT_EQ(printed.first().value(5).toInt(), 1);
        ASSERT_EQ(b4Rows(p, "YJ1").size(), 1);
        EXPECT_EQ(b4Rows(p, "YJ1").first().value(5).toString(), u("3"));
        EXPECT_EQ(materialRows(p, "B4y_ZC", "YJ1").size(), 1);
        // The user's row is never the engine's to change.
        ASSERT_EQ(b4Rows(p, "OWN").size(), 1);
        EXPECT_DOUBLE_EQ(b4Rows(p, "OWN").first().value(0).toDouble(), 2);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::IssuedMaterials), 0);

        // Both materials are in B4j, the user's once: 135 → 总计 141.49.
        EXPECT_EQ(materialRows(p, "B4j", "OWN").size(), 1);
        EXPECT_NEAR(amount(p, "B4j", "钢材及其它运杂费(类小计×3.6%)"), 4.86, 1e-9);
        EXPECT_NEAR(amount(p, "B4j", "合计"), 6.49, 1e-9);
        EXPECT_NEAR(amount(p, "B4j", "总计"), 141.49, 1e-9);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 141.49);
    }

    // The rebuild copies the fee rows anew: a freight rate changed in the
    // settings to 4 % now counts, 135 × 4 % = 5.40; 合计 5.40 + 0.14 + 1.49
    // = 7.03, 总计 142.03.
    p.state.projectConnection.exec(u("UPDATE yfset SET 费率=4 WHERE subsort=3 AND 材料类别=?"), {u("钢材及其它")});
    ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_NEAR(amount(p, "B4j", "钢材及其它运杂费(类小计×3.6%)"), 5.4, 1e-9);
    EXPECT_NEAR(amount(p, "B4j", "总计"), 142.03, 1e-9);
}

// A material the lists consume for the first time enters the print table of
// its source, and only that one; on the next computation the same single
// row carries the quantity, and a print row the user deleted comes back.
// Each consumed 2 per unit by a quota row of quantity 3: 6 at 10 = 60.
TEST(Rcj, EveryGeneratedMaterialEntersThePrintTableOfItsSource)
{
    const struct
    {
        const char *code;
        QString source;
        const char *table;
    } cases[] = {
        {"ZG1", Sources::selfPurchased(), "B4j"},         {"JL1", Sources::issued(), "B4j_JL"},
        {"LJ1", Sources::reused(), "B4j"},                {"XY1", Sources::installedEquipment(), "B4j_XY"},
        {"BX1", Sources::looseEquipment(), "B4j_BX"},     {"YZ1", Sources::importedMaterial(), "B4y_ZC"},
        {"YS1", Sources::importedEquipment(), "B4y"},     {"YB1", Sources::importedLoose(), "B4y_BX"},
    };
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    const qint64 line = quota(p, 3, 1);
    for (const auto &c : cases)
        consumption(p, line, c.code, "钢材及其它", c.source, 2, 10);
    // Without a name a material has no line on the form.
    p.insert("hlb", row({{"bh", line}, {"材料编号", u("NN1")}, {"单价", 10}, {"数量", 2}, {"类别", u("钢材及其它")},
                         {"来源", Sources::selfPurchased()}, {"输出", 0}}));

    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 2)
            p.state.projectConnection.exec(u("DELETE FROM B4j_XY WHERE 材料编号='XY1'"));
        setStale(p.state, StaleKind::Materials, true);
        QString error;
        ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.code);
            for (const QString &table : printTables()) {
                const QVector<QVariantList> rows = materialRows(p, table.toUtf8().constData(), c.code);
                if (table.compare(u(c.table), Qt::CaseInsensitive) != 0) {
                    EXPECT_TRUE(rows.isEmpty()) << table.toStdString();
                    continue;
                }
                ASSERT_EQ(rows.size(), 1) << table.toStdString();
                EXPECT_DOUBLE_EQ(rows.first().value(0).toDouble(), 6);
                EXPECT_DOUBLE_EQ(rows.first().value(2).toDouble(), 60);
                EXPECT_EQ(rows.first().value(3).toString(), c.source);
                EXPECT_EQ(rows.first().value(5).toInt(), printSort1ForSource(c.source));
            }
        }
        ASSERT_EQ(b4Rows(p, "NN1").size(), 1);
        EXPECT_TRUE(materialRows(p, "B4j", "NN1").isEmpty());
    }
}

// The cable rule moves cables bought, issued or installed as equipment to
// the target source, in b4 and between print tables. A cable set apart as
// loose equipment or reused keeps its source and its one table: it is never
// counted in B4j as well.
TEST(Rcj, CableRuleMovesOnlyCablesOfTheThreeSources)
{
    const struct
    {
        const char *what;
        bool asEquipment, asIssued;
        QString source;            // the consumption lists' source
        QString expectedSource;    // in b4 after the rule
        const char *expectedTable;
        const char *leftTable;     // where it must no longer be
    } cases[] = {
        {"issued cable → bought", false, false, Sources::issued(), Sources::selfPurchased(), "B4j", "B4j_JL"},
        {"bought cable → equipment", true, false, Sources::selfPurchased(), Sources::installedEquipment(), "B4j_XY",
         "B4j"},
        {"bought cable → issued", false, true, Sources::selfPurchased(), Sources::issued(), "B4j_JL", "B4j"},
        {"loose-equipment cable stays", false, false, Sources::looseEquipment(), Sources::looseEquipment(), "B4j_BX",
         "B4j"},
        {"reused cable stays", true, false, Sources::reused(), Sources::reused(), "B4j", "B4j_XY"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        writeFeeSettings(p);
        consumption(p, quota(p, 10, 1), "GL1", "光缆", c.source, 101, 2);
        // The first rebuild enters the cable under the lists' source; the
        // rule applies from the next one on.
        const auto copies = [&p] {
            int n = 0;
            for (const QString &table : printTables())
                n += count(p, u("SELECT count(*) FROM ") + table + u(" WHERE 材料编号='GL1'"));
            return n;
        };
        ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals));
        ASSERT_EQ(copies(), 1);
        p.setSetting("K", 29, c.asEquipment ? u("1") : u("0"));
        p.setSetting("K", 40, c.asIssued ? u("1") : u("0"));
        QString error;
        ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();

        ASSERT_EQ(b4Rows(p, "GL1").size(), 1);
        EXPECT_EQ(b4Rows(p, "GL1").first().value(3).toString(), c.expectedSource);
        EXPECT_EQ(copies(), 1);
        const QVector<QVariantList> printed = materialRows(p, c.expectedTable, "GL1");
        ASSERT_EQ(printed.size(), 1);
        EXPECT_EQ(printed.first().value(3).toString(), c.expectedSource);
        EXPECT_EQ(printed.first().value(5).toInt(), printSort1ForSource(c.expectedSource));
        EXPECT_DOUBLE_EQ(printed.first().value(2).toDouble(), 2020);   // 101 × 10 × 2
        EXPECT_TRUE(materialRows(p, c.leftTable, "GL1").isEmpty());
        // 1010 m × 2 = 2020 counts once, in its own table's slot only. In
        // B4j_BX the cable takes the 光缆 freight of bought materials
        // (2020 × 1.5 % = 30.3) and no fee of loose equipment is charged:
        // 2050.3 in slot 4, nothing in slot 3.
        const double loose = p.totals.value(FeeTotals::LooseEquipment);
        if (c.expectedSource == Sources::looseEquipment()) {
            EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 0);
            EXPECT_NEAR(loose, 2050.3, 1e-9);
        } else {
            EXPECT_DOUBLE_EQ(loose, 0);
        }
    }
}

// Settings K34 and K38 and a consumption that falls to 0.
TEST(Rcj, AutomaticRowsFollowTheSettingsAndTheConsumption)
{
    enum class Step { TypedPriceKept, NoConsumption, NoAutomatic, MadeAnew, FirstOfTwoK34Rows };
    const struct
    {
        const char *what;
        Step step;
        int rows;          // GC1 rows in b4 and B4j after the rebuild
        double price;
    } cases[] = {
        {"typed price kept", Step::TypedPriceKept, 1, 9},
        {"consumption 0 → row gone", Step::NoConsumption, 0, 0},
        {"K34: automatic rows gone, none made", Step::NoAutomatic, 0, 0},
        {"K38: typed price back to the lists'", Step::MadeAnew, 1, 5},
        {"K34 given twice: its first row (0) counts", Step::FirstOfTwoK34Rows, 1, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        writeFeeSettings(p);
        const qint64 quotaRow = quota(p, 10, 1);
        consumption(p, quotaRow, "GC1", "钢材及其它", Sources::selfPurchased(), 2, 5);
        p.insert("b4", row({{"材料编号", u("OWN")}, {"名称", u("自备材料")}, {"TYPE", u("钢材及其它")},
                            {"SOURCE", Sources::selfPurchased()}, {"数量", 2}, {"单价", 10}, {"合计", 20},
                            {"auto", 0}}));
        ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals));
        // The user types a price on the generated material, as the cell
        // edit writes it into b4 and the print table.
        for (const char *table : {"b4", "B4j"})
            p.state.projectConnection.exec(u("UPDATE ") + u(table) + u(" SET 单价=9, 合计=180 WHERE 材料编号='GC1'"));

        switch (c.step) {
        case Step::TypedPriceKept:
            break;
        case Step::NoConsumption:
            p.state.projectConnection.exec(u("UPDATE b3j SET 数量=0 WHERE id=?"), {quotaRow});
            break;
        case Step::NoAutomatic:
            p.setSetting("K", 34, u("1"));
            break;
        case Step::MadeAnew:
            p.setSetting("K", 38, u("1"));
            break;
        case Step::FirstOfTwoK34Rows:
            p.setSetting("K", 34, u("0"));
            p.insert("xtbl", row({{"项目编号", p.state.currentItemCode}, {"变量", u("K")}, {"编号", 34}, {"值", u("1")}}));
            break;
        }
        QString error;
        ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();

        const QVector<QVariantList> master = b4Rows(p, "GC1");
        const QVector<QVariantList> printed = materialRows(p, "B4j", "GC1");
        ASSERT_EQ(master.size(), c.rows);
        ASSERT_EQ(printed.size(), c.rows);
        if (c.rows > 0) {
            EXPECT_DOUBLE_EQ(master.first().value(1).toDouble(), c.price);
            EXPECT_DOUBLE_EQ(master.first().value(2).toDouble(), 20 * c.price);
            EXPECT_DOUBLE_EQ(printed.first().value(2).toDouble(), 20 * c.price);
        } else {
            // B4j keeps only the user's own material of the list, 2 at 10 =
            // 20, with its fees 20 × 3.6 % = 0.72, 0.02 and 20 × 1.1 % =
            // 0.22: 总计 20.96.
            EXPECT_EQ(count(p, u("SELECT count(*) FROM B4j WHERE subsort=1")), 1);
            EXPECT_NEAR(amount(p, "B4j", "总计"), 20.96, 1e-9);
            EXPECT_NEAR(p.totals.value(FeeTotals::DomesticMaterials), 20.96, 1e-9);
        }
        EXPECT_EQ(b4Rows(p, "OWN").size(), 1);
    }
}

// A material the lists consume no more, its quota row gone, leaves b4 and
// its print table; so does a second generated row of a material, and a
// print row of a material whose source in b4 sends it to another table
// (which takes it): only the rows the consumption still makes are
// rebuilt. GC1 stays, 2 × 10 = 20 at 5 = 100 in B4j.
TEST(Rcj, RowsOfMaterialsNoLongerConsumedGoWhateverTheirTable)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    consumption(p, quota(p, 10, 1), "GC1", "钢材及其它", Sources::selfPurchased(), 2, 5);
    const qint64 gone = quota(p, 3, 2);
    consumption(p, gone, "GC2", "钢材及其它", Sources::selfPurchased(), 1, 7);
    consumption(p, gone, "SB1", "设备", Sources::selfPurchased(), 1, 500);
    consumption(p, quota(p, 1, 3), "SB1", "设备", Sources::selfPurchased(), 1, 500);
    ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals));
    ASSERT_EQ(b4Rows(p, "GC2").size(), 1);
    ASSERT_EQ(materialRows(p, "B4j", "GC2").size(), 1);
    ASSERT_EQ(materialRows(p, "B4j", "SB1").size(), 1);
    // A second generated row of GC1, as an older version could leave.
    p.insert("b4", row({{"材料编号", u("GC1")}, {"名称", u("GC1")}, {"TYPE", u("钢材及其它")},
                        {"SOURCE", Sources::selfPurchased()}, {"数量", 20}, {"单价", 5}, {"合计", 100}, {"auto", 1}}));
    // SB1 set apart as loose equipment in b4 alone.
    p.state.projectConnection.exec(u("UPDATE b4 SET SOURCE=? WHERE 材料编号='SB1'"), {Sources::looseEquipment()});
    p.state.projectConnection.exec(u("DELETE FROM hlb WHERE bh=?"), {gone});
    p.state.projectConnection.exec(u("DELETE FROM b3j WHERE id=?"), {gone});

    QString error;
    ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
    EXPECT_TRUE(b4Rows(p, "GC2").isEmpty());
    EXPECT_TRUE(materialRows(p, "B4j", "GC2").isEmpty());
    ASSERT_EQ(b4Rows(p, "GC1").size(), 1);
    EXPECT_DOUBLE_EQ(b4Rows(p, "GC1").first().value(0).toDouble(), 20);
    ASSERT_EQ(materialRows(p, "B4j", "GC1").size(), 1);
    EXPECT_DOUBLE_EQ(materialRows(p, "B4j", "GC1").first().value(2).toDouble(), 100);
    EXPECT_TRUE(materialRows(p, "B4j", "SB1").isEmpty());
    const QVector<QVariantList> loose = materialRows(p, "B4j_BX", "SB1");
    ASSERT_EQ(loose.size(), 1);
    EXPECT_DOUBLE_EQ(loose.first().value(0).toDouble(), 1);
    EXPECT_DOUBLE_EQ(loose.first().value(2).toDouble(), 500);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM B4j WHERE subsort=1")), 1);
}

// A source changed from 自购主材 to 不需安装设备: out of B4j (recomputed
// to 0), into B4j_BX (recomputed: no fee of loose equipment is charged, so
// 总计 = the material's 2 × 500 = 1000 in slot 4).
TEST(Rercj, MovesAMaterialBetweenThePrintTablesOfItsSources)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    consumption(p, quota(p, 1, 1), "SB1", "设备", Sources::selfPurchased(), 2, 500);
    ASSERT_TRUE(rcj(p.state.projectContext(), p.state.currentItemCode, p.totals));
    ASSERT_EQ(materialRows(p, "B4j", "SB1").size(), 1);
    // 1000 + 1000 × (0.1 % + 1.1 %) = 1012.
    EXPECT_NEAR(p.totals.value(FeeTotals::DomesticMaterials), 1012, 1e-9);

    p.state.projectConnection.exec(u("UPDATE b4 SET SOURCE=? WHERE 材料编号='SB1'"), {Sources::looseEquipment()});
    QString error;
    ASSERT_TRUE(rercj(p.state.projectContext(), p.state.currentItemCode, p.totals, u("SB1"),
                      Sources::selfPurchased(), Sources::looseEquipment(), &error))
        << error.toStdString();
    EXPECT_TRUE(materialRows(p, "B4j", "SB1").isEmpty());
    const QVector<QVariantList> printed = materialRows(p, "B4j_BX", "SB1");
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed.first().value(3).toString(), Sources::looseEquipment());
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 0);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::LooseEquipment), 1000);
    EXPECT_DOUBLE_EQ(amount(p, "B4j_BX", "总计"), 1000);
}

// The rebuild copies the fee rows of every category of a print table from
// the settings: each category's heading, subtotal and charged fees in the
// order the materials were first consumed, then the charged whole-source
// rows once, last. However many categories the table holds, the settings
// are read once and the table written once: 造价计算 of a project of a
// thousand items pays no statement per category.
TEST(Rcj, CopiesTheFeeRowsOfEveryCategoryInOneWrite)
{
    const QStringList wholeSource {u("分类小计"), u("运输保险费(材料原价×0.1%)"), u("采购及保管费(材料原价×1.1%)"),
                                   u("合计"), u("总计")};
    const struct
    {
        const char *why;
        QStringList categories;   // consumed in this order
        QStringList feeRows;      // B4j's rows other than materials, in row order
    } cases[] = {
        {"one category", {u("钢材及其它")},
         QStringList {u("钢材及其它"), u("钢材及其它(小计)"), u("钢材及其它运杂费(类小计×3.6%)")} + wholeSource},
        {"two, in the order consumed", {u("光缆"), u("钢材及其它")},
         QStringList {u("光缆"), u("光缆(小计)"), u("光缆运杂费(类小计×1.5%)"), u("钢材及其它"),
                      u("钢材及其它(小计)"), u("钢材及其它运杂费(类小计×3.6%)")}
             + wholeSource},
        // 塑料 has no fee of its own in the settings: its heading and subtotal.
        {"three", {u("塑料及塑料制品"), u("光缆"), u("钢材及其它")},
         QStringList {u("塑料及塑料制品"), u("塑料及塑料制品(小计)"), u("光缆"), u("光缆(小计)"),
                      u("光缆运杂费(类小计×1.5%)"), u("钢材及其它"), u("钢材及其它(小计)"),
                      u("钢材及其它运杂费(类小计×3.6%)")}
             + wholeSource},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        writeFeeSettings(p);
        const qint64 line = quota(p, 1, 1);
        int n = 0;
        for (const QString &category : c.categories)
            consumption(p, line, QStringLiteral("M%1").arg(++n).toUtf8().constData(), category.toUtf8().constData(),
                        Sources::selfPurchased(), 1, 10);
        setStale(p.state, StaleKind::Materials, true);

        int settingsStatements = 0;
        const auto count = [](unsigned, void *context, void *statement, void *) -> int {
            if (QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))).contains(u("yfset")))
                ++*static_cast<int *>(context);
            return 0;
        };
        sqlite3_trace_v2(p.state.projectConnection.handle(), SQLITE_TRACE_STMT, count, &settingsStatements);
        QString error;
        const bool computed = rcj(p.state.projectContext(), p.state.currentItemCode, p.totals, &error);
        sqlite3_trace_v2(p.state.projectConnection.handle(), 0, nullptr, nullptr);
        ASSERT_TRUE(computed) << error.toStdString();
        // One read of the settings, one copy into B4j.
        EXPECT_EQ(settingsStatements, 2);

        QStringList feeRows;
        for (const QVariantList &fee : p.state.projectConnection.queryRows(
                 u("SELECT 名称 FROM B4j WHERE subsort<>1 ORDER BY id")))
            feeRows << fee.value(0).toString();
        EXPECT_EQ(feeRows, c.feeRows);
    }
}
