// 表五甲 (jsb5) and 表五乙 (jsb52). Every amount is worked by hand in the
// comment beside it, from the shipped fee-rate tree where the rows come
// from it.
#include "computeproject.h"

#include "engine/feeparents.h"
#include "common/rowkinds.h"
#include "engine/table5computation.h"
#include "support/staleness.h"

#include "feerules/managementfee.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

QVariant otherCost(ComputeProject &p, const char *name, const char *column)
{
    return p.state.projectConnection.queryValue(u("SELECT ") + quoteIdentifier(u(column))
                                                    + u(" FROM B5j WHERE 项目编号=? AND 费用名称=? ORDER BY id LIMIT 1"),
                                                {p.state.currentItemCode, u(name)});
}

// A hand-made 表五甲 row of the current item; option and NEEDED stay as
// the table leaves them unless given.
qint64 feeRow(ComputeProject &p, const char *name, int sort, QVariantMap values)
{
    values.insert(u("费用名称"), u(name));
    values.insert(u("sort"), sort);
    return p.insert("B5j", values);
}

} // namespace

TEST(Jsb5, GeneratedFeeRowsTakeTheirFormulasAndTheRootAddsThemUpInOneRun)
{
    // 表五甲 written from the shipped tree for a 通信线路工程 item; one jsb5
    // run. The generated fee rows leave option empty: they must be computed
    // before the root, or 工程建设其它费 shows the previous run's amounts.
    // 项目建设管理费 takes the band of 工程费 in 万元 and evaluates it on 工程费
    // as 表一 prints it: 建安工程费(除税价) + the equipment (slot 6), this
    // item having no 表一 yet; 安全生产费 = 建安费_除税价×1.5% at VAT 9 %;
    // the other fees are 按实计列 (0) at 6 %; 项目建设管理费 is rated 0 %.
    const struct
    {
        double table2Root;
        double building;        // slot 12
        double equipment;       // slot 6
        double beforeTax;       // 表二 建安工程费(除税价)
        double management;
        double safety, safetyVat;
        double total, totalVat, totalWithTax;
        const char *why;
    } cases[] = {
        {20127.61, 20127.61, 0, 18465.70, 369.31, 276.99, 24.93, 646.30, 24.93, 671.23,
         "工程费 18465.70 is band 1, ×2%: 369.314 -> 369.31; 18465.70*0.015 = 276.9855 -> 276.99, VAT "
         "276.99*0.09 = 24.9291 -> 24.93; 总计 369.31+276.99 = 646.30, VAT 24.93, 含税 671.23"},
        {15000000, 15000000, 1000000, 13761467.89, 271422.02, 206422.02, 18577.98, 477844.04, 18577.98, 496422.02,
         "工程费 13761467.89+1000000 = 14761467.89, 1476万 is band 5: 200000+4761467.89×1.5% = "
         "200000+71422.018 -> 271422.02; 13761467.89*0.015 = 206422.01835 -> 206422.02, VAT *0.09 = "
         "18577.9818 -> 18577.98; 总计 271422.02+206422.02 = 477844.04, 含税 +18577.98 = 496422.02"},
        {2500000000.0, 2500000000.0, 0, 2293577981.65, 14574311.93, 34403669.72, 3096330.27, 48977981.65,
         3096330.27, 52074311.92,
         "工程费 2293577981.65 is the last band, 12: 9400000+1293577981.65×0.4% = 9400000+5174311.927 -> "
         "14574311.93; 2293577981.65*0.015 = 34403669.72475 -> 34403669.72, VAT *0.09 = 3096330.2748 -> "
         "3096330.27; 总计 14574311.93+34403669.72 = 48977981.65, 含税 +3096330.27 = 52074311.92"},
    };
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.setSetting("C", 5, u("通信线路工程"));
        p.insert("b2", row({{"费用名称", u("建筑安装工程费")}, {"合计", c.table2Root}, {"sort", 1}, {"OPTION", 0}}));
        p.insert("b2", row({{"费用名称", u("建安工程费(除税价)")}, {"合计", c.beforeTax}, {"sort", 30}, {"OPTION", 1}}));
        ASSERT_TRUE(p.writeTable5FromTree()) << p.errorText().toStdString();
        p.totals.set(FeeTotals::BuildingAndInstallation, c.building);
        p.totals.set(FeeTotals::InstalledEquipment, c.equipment);

        QString error;
        ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        EXPECT_DOUBLE_EQ(otherCost(p, "项目建设管理费", "合计").toDouble(), c.management) << c.why;
        EXPECT_DOUBLE_EQ(otherCost(p, "项目建设管理费", "合计_增值税").toDouble(), 0) << c.why;
        EXPECT_DOUBLE_EQ(otherCost(p, "安全生产费", "合计").toDouble(), c.safety) << c.why;
        EXPECT_DOUBLE_EQ(otherCost(p, "安全生产费", "合计_增值税").toDouble(), c.safetyVat) << c.why;
        EXPECT_DOUBLE_EQ(otherCost(p, "勘察设计费", "合计").toDouble(), 0) << "按实计列: " << c.why;
        EXPECT_DOUBLE_EQ(otherCost(p, "总计", "合计").toDouble(), c.total) << c.why;
        EXPECT_DOUBLE_EQ(otherCost(p, "总计", "合计_增值税").toDouble(), c.totalVat) << c.why;
        EXPECT_DOUBLE_EQ(otherCost(p, "总计", "合计_含税价").toDouble(), c.totalWithTax) << c.why;
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OtherCosts), c.total) << c.why;
    }
}

TEST(Jsb5, ManagementFeeTakesTheBandOfTheComputedProjectCost)
{
    // The settings wrote 表五甲 while 表二 had no total yet (A = 0, band 1,
    // 工程费×2%); jsb5 picks the band again from 工程费 = slot 12 + slot 6.
    // The 504号 bands, progressive in 万元: 2 % up to 1000, 1.5 % to 5000,
    // 1.2 % to 10000, 1 % to 50000, 0.8 % to 100000, 0.4 % above, so the
    // fee at each bound is 20, 80, 140, 540 and 940万.
    const struct
    {
        double building;    // slot 12
        double equipment;   // slot 6
        const char *formula;
        double management;
        const char *why;
    } cases[] = {
        {5000000, 0, "工程费×2%", 100000, "500万 × 2% = 10万"},
        {10000000, 0, "工程费×2%", 200000, "1000万 is still the first rate: 20万"},
        {10000000, 690000, "200000+(工程费-10000000)×1.5%", 210350,
         "1069万 with 69万 of it equipment: 20万 + 69万 × 1.5% = 20万 + 1.035万 = 21.035万"},
        {80000000, 0, "800000+(工程费-50000000)×1.2%", 1160000, "8000万: 80万 + 3000万 × 1.2% = 80万 + 36万 = 116万"},
        {300000000, 0, "1400000+(工程费-100000000)×1%", 3400000, "3亿: 140万 + 2亿 × 1% = 340万"},
        {1500000000, 0, "9400000+(工程费-1000000000)×0.4%", 11400000, "15亿: 940万 + 5亿 × 0.4% = 1140万"},
        {2000000000, 0, "9400000+(工程费-1000000000)×0.4%", 13400000, "20亿: 940万 + 10亿 × 0.4% = 1340万"},
        {3000000000.0, 0, "9400000+(工程费-1000000000)×0.4%", 17400000, "30亿: 940万 + 20亿 × 0.4% = 1740万"},
    };
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.setSetting("C", 5, u("通信线路工程"));
        ASSERT_TRUE(p.writeTable5FromTree()) << p.errorText().toStdString();
        ASSERT_EQ(otherCost(p, "项目建设管理费", "备注").toString().toStdString(), "工程费×2%");
        p.totals.set(FeeTotals::BuildingAndInstallation, c.building);
        p.totals.set(FeeTotals::InstalledEquipment, c.equipment);

        QString error;
        ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        EXPECT_DOUBLE_EQ(otherCost(p, "项目建设管理费", "合计").toDouble(), c.management) << c.why;
        // The 计算依据 says the base as it is used: 工程费 without tax.
        EXPECT_EQ(otherCost(p, "项目建设管理费", "备注").toString(), withWorksCostColumn(u(c.formula))) << c.why;
    }
}

TEST(Jsb5, ManagementFeeBandKeepsTheHalfOfTheOldestRulesAndLeavesATypedFormula)
{
    // The oldest rules' 通信线路工程 table (parent 261), halved without a
    // project office: 1069万 is band 5, 15万 + 69万 × 1.2% = 158280, the whole
    // of it halved: 79140 (not 15万 + 8280 / 2 = 154140).
    // A formula the user typed is no band's and stays: 30000.
    const struct
    {
        const char *family;
        const char *typed;
        const char *formula;
        double management;
    } cases[] = {
        {"1", "工程费×1.5%×50%", "(150000+(工程费(除税价)-10000000)×1.2%)×50%", 79140},
        {"", "30000", "30000", 30000},
    };
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.setSetting("C", 5, u("通信线路工程"));
        ASSERT_TRUE(p.writeTable5FromTree()) << p.errorText().toStdString();
        p.state.editionFamily = u(c.family);
        p.state.projectConnection.exec(u("UPDATE B5j SET 备注=? WHERE 费用名称=?"), {u(c.typed), u("项目建设管理费")});
        p.totals.set(FeeTotals::BuildingAndInstallation, 10690000);

        QString error;
        ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        EXPECT_EQ(otherCost(p, "项目建设管理费", "备注").toString().toStdString(), c.formula) << c.typed;
        EXPECT_DOUBLE_EQ(otherCost(p, "项目建设管理费", "合计").toDouble(), c.management) << c.typed;
    }
}

TEST(Jsb5, TypedAndUncountedRowsOfTheGeneratedTable)
{
    // The survey fee the calculator wrote (NEEDED off, 12345.6) counts in the
    // root; 生产准备费, generated as 5 people × 2000 = 10000 with subsort 0,
    // is listed but stays out, since 表一 carries it in a row of its own.
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.setSetting("T", 14, u("5"));
    p.setSetting("T", 25, u("2000"));
    ASSERT_TRUE(p.writeTable5FromTree()) << p.errorText().toStdString();
    p.state.projectConnection.exec(u("UPDATE B5j SET NEEDED=0, 合计=12345.6 WHERE 费用名称=?"), {u("勘察设计费")});
    p.totals.set(FeeTotals::BuildingAndInstallation, 10000);

    QString error;
    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    EXPECT_DOUBLE_EQ(otherCost(p, "生产准备费", "合计").toDouble(), 10000);
    EXPECT_DOUBLE_EQ(otherCost(p, "项目建设管理费", "合计").toDouble(), 200) << "10000*2% = 200";
    // 200 + 12345.6 = 12545.6; 安全生产费 0 without a 除税价 row.
    EXPECT_DOUBLE_EQ(otherCost(p, "总计", "合计").toDouble(), 12545.6);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OtherCosts), 12545.6);
}

TEST(Jsb5, RowsAreComputedByTheirCodes)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const QVariant empty;
    const qint64 root = feeRow(p, "总计", 10, row({{"option", 0}, {"subsort", 0}}));
    const qint64 priced = feeRow(p, "单价乘数量", 1, row({{"数量", 2}, {"单价", 150.5}, {"税率", 0}}));
    const qint64 formula = feeRow(p, "公式", 2, row({{"备注", u("1000 按合同")}, {"税率", 6}}));
    const qint64 parent = feeRow(p, "有子目", 3, row({{"备注", u("999")}, {"税率", 6}}));
    const qint64 stage1 = feeRow(p, "(1)阶段", 4, row({{"option", 2}, {"subsort", 3}, {"备注", u("100")}, {"税率", 6}}));
    const qint64 stage2 =
        feeRow(p, "(2)阶段", 5, row({{"option", 2}, {"subsort", 3}, {"数量", 4}, {"单价", 50}, {"税率", 9}}));
    const qint64 kept = feeRow(p, "无单价", 6, row({{"数量", 3}, {"合计", 55}, {"税率", 6}}));
    const qint64 typed =
        feeRow(p, "手填", 7, row({{"NEEDED", false}, {"合计", 70}, {"合计_增值税", 1}, {"合计_含税价", 71}}));
    const qint64 byName = feeRow(p, "按实", 8, row({{"备注", u("按实计列")}, {"税率", 6}, {"合计", 33}}));
    const qint64 uncounted = feeRow(p, "不计", 9, row({{"subsort", 0}, {"备注", u("5000")}}));
    // A user's row added below 总计 copies its codes; it is no second root.
    const qint64 besideRoot = feeRow(p, "其后", 11, row({{"option", 0}, {"subsort", 0}, {"合计", 12}}));
    const qint64 otherItem =
        p.insert("B5j", row({{"项目编号", u("T2")}, {"费用名称", u("别项")}, {"备注", u("5")}, {"sort", 1}}));
    ASSERT_TRUE(sjfyb(p.state.projectConnection, FeeParentScope::Table5j, p.state.currentItemCode));
    p.totals.set(FeeTotals::OtherCosts, 42);
    setStale(p.state, StaleKind::Table1, false);

    QString error;
    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    const struct
    {
        qint64 id;
        QVariant total, vat, withTax;
        const char *why;
    } cases[] = {
        {priced, 301.0, 0.0, 301.0, "2 × 150.5 = 301, to the cent; rate 0"},
        {formula, 1000.0, 60.0, 1060.0, "备注 1000 (the note after the blank cut); 1000*6/100 = 60, 1060"},
        {stage1, 100.0, 6.0, 106.0, "stage row from its 备注: 100, 6, 106"},
        {stage2, 200.0, 18.0, 218.0, "4 × 50 = 200, 200*9/100 = 18, 218"},
        {parent, 300.0, 24.0, 324.0, "the children win over its formula 999: 100+200, 6+18, 106+218"},
        {kept, 55.0, 3.3, 58.3, "no 单价: 合计 stays 55; VAT 55*6/100 = 3.3, 58.3"},
        {typed, 70.0, 1.0, 71.0, "NEEDED off: the typed amount and tax stay, and foot: 70 + 1 = 71"},
        {byName, 0.0, 0.0, 0.0, "按实计列 names no 表二 row: 0"},
        {uncounted, 5000.0, 0.0, 5000.0, "computed all the same"},
        {besideRoot, 12.0, 0.0, 12.0, "no children, nothing to compute from: 合计 stays"},
        {root, 1726.0, 88.3, 1814.3,
         "301+1000+300+55+70+0 = 1726 (subsort 0 rows outside); VAT 0+60+24+3.3+1+0 = 88.3; "
         "含税 301+1060+324+58.3+71+0 = 1814.3"},
        {otherItem, empty, empty, empty, "another item's row is not touched"},
    };
    for (const auto &c : cases) {
        const QVariant total = p.value("B5j", c.id, "合计");
        EXPECT_EQ(total.isNull(), c.total.isNull()) << c.why;
        EXPECT_DOUBLE_EQ(total.toDouble(), c.total.toDouble()) << c.why;
        EXPECT_DOUBLE_EQ(p.value("B5j", c.id, "合计_增值税").toDouble(), c.vat.toDouble()) << c.why;
        EXPECT_DOUBLE_EQ(p.value("B5j", c.id, "合计_含税价").toDouble(), c.withTax.toDouble()) << c.why;
    }
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OtherCosts), 1726) << "slot 13 from the root, not the row beside it";
    EXPECT_TRUE(stale(p.state, StaleKind::Table1));
}

// A name in a formula that is no variable reads the 合计 of the item's first
// 表二 row of that name, the name compared without regard to the case of
// its Latin letters: not another item's row, not a later row of the name.
TEST(Jsb5, FormulasReadTheItemsFirstTable2RowOfAName)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.insert("b2", row({{"项目编号", u("T2")}, {"费用名称", u("Fee")}, {"合计", 5000}}));
    p.insert("b2", row({{"费用名称", u("Fee")}, {"合计", 100}}));
    p.insert("b2", row({{"费用名称", u("fee")}, {"合计", 999}}));
    p.insert("b2", row({{"费用名称", u("空合计")}, {"合计", QVariant()}}));
    const struct
    {
        const char *formula;
        double total;
        const char *why;
    } cases[] = {
        {"FEE*2", 200, "the first row named Fee of this item: 100 × 2"},
        {"fee+1", 101, "the same row whatever the case: 100 + 1"},
        {"空合计+1", 1, "an empty 合计 counts 0: 0 + 1"},
        {"无此费+3", 3, "no row of that name: 0 + 3"},
    };
    QVector<qint64> ids;
    int sort = 1;
    for (const auto &c : cases)
        ids << feeRow(p, c.formula, sort++, row({{"备注", u(c.formula)}, {"税率", 0}}));
    QString error;
    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_DOUBLE_EQ(p.value("B5j", ids[i], "合计").toDouble(), cases[i].total) << cases[i].why;
}

TEST(Jsb5, WithoutTheVatLayoutOnlyTheTotalIsComputed)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.vatMode.clear();
    const qint64 root = feeRow(p, "总计", 2, row({{"option", 0}, {"subsort", 0}}));
    const qint64 fee = feeRow(p, "单价乘数量", 1, row({{"数量", 2}, {"单价", 150.5}, {"税率", 6}, {"合计_增值税", 7}}));
    ASSERT_TRUE(sjfyb(p.state.projectConnection, FeeParentScope::Table5j, p.state.currentItemCode));

    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_DOUBLE_EQ(p.value("B5j", fee, "合计").toDouble(), 301);
    EXPECT_DOUBLE_EQ(p.value("B5j", fee, "合计_增值税").toDouble(), 7) << "the VAT columns are not the layout's";
    EXPECT_DOUBLE_EQ(p.value("B5j", root, "合计").toDouble(), 301);
}

TEST(Jsb5, AFailureRollsBackAndLeavesTheFeeTotals)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.totals.set(FeeTotals::OtherCosts, 42);

    // No 表五甲 rows: nothing to publish, slot 13 stays.
    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OtherCosts), 42);

    feeRow(p, "总计", 2, row({{"option", 0}, {"subsort", 0}}));
    const qint64 fee = feeRow(p, "单价乘数量", 1, row({{"数量", 2}, {"单价", 150.5}}));
    ASSERT_TRUE(sjfyb(p.state.projectConnection, FeeParentScope::Table5j, p.state.currentItemCode));
    ASSERT_TRUE(p.state.projectConnection.exec(
        u("CREATE TRIGGER refuse BEFORE UPDATE ON B5j WHEN NEW.费用名称='总计' "
          "BEGIN SELECT RAISE(ABORT, 'total refused'); END")));
    QString error;
    EXPECT_FALSE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error));
    EXPECT_NE(error.indexOf(u("total refused")), -1) << error.toStdString();
    EXPECT_TRUE(p.value("B5j", fee, "合计").isNull()) << "the row written before the failure is rolled back";
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OtherCosts), 42);
}

TEST(Jsb52, TheTotalRowSumsTheDetailsAndOnlyTheRmbTotalIsPublished)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const qint64 total = p.insert("B5y", row({{"费用名称", u("总计")}, {"NEEDED", true}, {"subsort", 2}, {"sort", 1},
                                              {"合计_外币", 5}, {"合计_折合人民币", 5}}));
    p.insert("B5y", row({{"subsort", 1}, {"sort", 2}, {"合计_外币", 100}, {"合计_折合人民币", 680},
                         {"合计_增值税", 40.8}, {"合计_含税价", 720.8}}));
    p.insert("B5y", row({{"subsort", 1}, {"sort", 3}, {"合计_外币", 200}, {"合计_折合人民币", 1360},
                         {"合计_增值税", 81.6}, {"合计_含税价", 1441.6}}));
    p.insert("B5y", row({{"项目编号", u("T2")}, {"subsort", 1}, {"合计_外币", 999}, {"合计_折合人民币", 999}}));
    // Slot 15 holds the B4y total (引进需要安装设备), which 表一 reads.
    p.totals.set(FeeTotals::ImportedInstalledEquipment, 777);
    setStale(p.state, StaleKind::Table1, false);

    QString error;
    ASSERT_TRUE(jsb52(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    // 100+200 = 300; 680+1360 = 2040; 40.8+81.6 = 122.4; 720.8+1441.6 = 2162.4.
    EXPECT_DOUBLE_EQ(p.value("B5y", total, "合计_外币").toDouble(), 300);
    EXPECT_DOUBLE_EQ(p.value("B5y", total, "合计_折合人民币").toDouble(), 2040);
    EXPECT_DOUBLE_EQ(p.value("B5y", total, "合计_增值税").toDouble(), 122.4);
    EXPECT_DOUBLE_EQ(p.value("B5y", total, "合计_含税价").toDouble(), 2162.4);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::ImportedOtherCosts), 2040);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::ImportedInstalledEquipment), 777) << "the 300 foreign stays out";
    EXPECT_TRUE(stale(p.state, StaleKind::Table1));

    // Without details every sum is 0.
    p.state.projectConnection.exec(u("DELETE FROM B5y WHERE 项目编号=? AND subsort=1"), {p.state.currentItemCode});
    ASSERT_TRUE(jsb52(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    EXPECT_EQ(p.value("B5y", total, "合计_外币"), QVariant(0.0));
    EXPECT_EQ(p.value("B5y", total, "合计_含税价"), QVariant(0.0));
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::ImportedOtherCosts), 0);

    // A failing write leaves the row and the slot as they were.
    p.insert("B5y", row({{"subsort", 1}, {"合计_折合人民币", 50}}));
    ASSERT_TRUE(p.state.projectConnection.exec(
        u("CREATE TRIGGER refuse BEFORE UPDATE ON B5y BEGIN SELECT RAISE(ABORT, 'total refused'); END")));
    EXPECT_FALSE(jsb52(p.state.projectContext(), p.state.currentItemCode, p.totals, &error));
    EXPECT_NE(error.indexOf(u("total refused")), -1) << error.toStdString();
    EXPECT_DOUBLE_EQ(p.value("B5y", total, "合计_折合人民币").toDouble(), 0);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::ImportedOtherCosts), 0);
}
