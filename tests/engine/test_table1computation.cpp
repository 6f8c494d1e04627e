#include "computeproject.h"

#include "common/rowkinds.h"
#include "engine/table1computation.h"
#include "projectfiles/itemtree.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

double amount(ComputeProject &p, qint64 id, const char *column)
{
    return p.value("b1", id, column).toDouble();
}

double itemCost(ComputeProject &p)
{
    return p.state.projectConnection.queryValue(u("SELECT 造价 FROM gcxx WHERE 项目编号=?"), {p.state.currentItemCode})
        .toDouble();
}

void addItem(ComputeProject &p, QVariant cost = QVariant())
{
    p.insert("gcxx", row({{"索引", u("010101")}, {"项目名称", u("[T1]线路")}, {"造价", cost}}));
}

} // namespace

// The standard 表一 without VAT: every source, the formula rows, the chained
// subtotals and the discount, which takes 建筑安装工程费 (not 工程费, which
// already holds the equipment) into 安装工程.
TEST(Table1Computation, StandardRowsChainTheirSubtotalsIntoTheItemCost)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.vatMode.clear();
    Table1Settings settings;
    settings.t27 = u("5");
    settings.k13 = true;
    settings.contractFormula = u("工程费×2%");
    settings.k12 = true;
    settings.reserveFormula = u("(工程费+其他费)×3%");
    settings.k32 = true;
    const QHash<QString, qint64> ids = p.writeTable1(settings);
    addItem(p, 1);
    p.totals.set(FeeTotals::BuildingAndInstallation, 1000000);
    p.totals.set(FeeTotals::InstalledEquipment, 200000);
    p.totals.set(FeeTotals::LooseEquipment, 40000);
    p.totals.set(FeeTotals::OtherCosts, 100000);
    setStale(p.state, StaleKind::Table1, true);

    QString error;
    ASSERT_TRUE(
        jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();
    EXPECT_FALSE(stale(p.state, StaleKind::Table1));

    //  小计(工程费) = 1,000,000 + 200,000 + (国内)不需安装的设备 40,000
    //   = 1,240,000: the 工程费 the formulas read, as the row prints it;
    //   其他费 = 100,000.
    //  折扣*-0.05: 安装工程 -0.05 × 1,000,000 = -50,000, 需要安装的设备
    //   -0.05 × 200,000 = -10,000, 不需安装的设备 -0.05 × 40,000 = -2,000,
    //   其他费用 -0.05 × 100,000 = -5,000; total -67,000. It is the second
    //   RecType 3 row, so it keeps these and takes no sums.
    //  施工项目承包费[工程费×2%] = 1,240,000 × 2% = 24,800 in 其他费用;
    //  预备费[(工程费+其他费)×3%] = 1,340,000 × 3% = 40,200 in 预备费;
    //  建设期利息[(工程费+其他费)×0%] = 0 in 预备费.
    //  小计(工程费+其他费) = 1,240,000 + 100,000 = 1,340,000;
    //  总计 = 1,340,000 - 67,000 + 24,800 + 40,200 + 0 = 1,338,000:
    //   安装工程 950,000, 需要安装的设备 190,000, 不需安装的设备
    //   40,000 - 2,000 = 38,000, 其他费用 100,000 - 5,000 + 24,800 = 119,800,
    //   预备费 40,200.
    struct Expected
    {
        const char *row;
        const char *column;
        double value;
    };
    const Expected cases[] = {
        {"建筑安装工程费", "安装工程", 1000000},
        {"建筑安装工程费", "总价值_人民币", 1000000},
        {"(国内)需要安装的设备", "需要安装的设备", 200000},
        {"小计(工程费)", "安装工程", 1000000},
        {"小计(工程费)", "需要安装的设备", 200000},
        {"(国内)不需安装的设备", "不需安装的设备", 40000},
        {"小计(工程费)", "不需安装的设备", 40000},
        {"小计(工程费)", "总价值_人民币", 1240000},
        {"工程建设其它费", "其他费用", 100000},
        {"小计(工程费+其他费)", "其他费用", 100000},
        {"小计(工程费+其他费)", "总价值_人民币", 1340000},
        {"折扣", "安装工程", -50000},
        {"折扣", "需要安装的设备", -10000},
        {"折扣", "不需安装的设备", -2000},
        {"折扣", "其他费用", -5000},
        {"折扣", "总价值_人民币", -67000},
        {"施工项目承包费", "其他费用", 24800},
        {"施工项目承包费", "预备费", 0},
        {"预备费", "预备费", 40200},
        {"预备费", "其他费用", 0},
        {"建设期利息", "预备费", 0},
        {"建设期利息", "总价值_人民币", 0},
        {"总计", "安装工程", 950000},
        {"总计", "需要安装的设备", 190000},
        {"总计", "不需安装的设备", 38000},
        {"总计", "其他费用", 119800},
        {"总计", "预备费", 40200},
        {"总计", "总价值_人民币", 1338000},
        {"总计", "总价值_外币", 0},
    };
    for (const Expected &c : cases) {
        ASSERT_TRUE(ids.contains(u(c.row))) << c.row;
        EXPECT_NEAR(amount(p, ids.value(u(c.row)), c.column), c.value, 1e-6) << c.row << " " << c.column;
    }
    EXPECT_DOUBLE_EQ(itemCost(p), 1338000);
}

// Each source code, in any case and with or without a multiplier, fills its
// own column from its fee variable; a formula in the name fills 预备费 or
// 其他费用; a typed row keeps what was typed.
TEST(Table1Computation, RowsTakeTheirSourceTimesTheirMultiplier)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.vatMode.clear();
    p.totals.set(FeeTotals::BuildingAndInstallation, 1000);
    p.totals.set(FeeTotals::InstalledEquipment, 200);
    p.totals.set(FeeTotals::ImportedMaterials, 70);
    p.totals.set(FeeTotals::ImportedInstalledEquipment, 150);
    p.totals.set(FeeTotals::ImportedLooseEquipment, 110);
    p.totals.set(FeeTotals::LooseEquipment, 40);
    p.totals.set(FeeTotals::OtherCosts, 10000);
    p.totals.set(FeeTotals::ImportedOtherCosts, 140);
    struct Case
    {
        const char *code;
        const char *name;
        bool automatic;
        const char *column;
        QVariant typed;    // typed into column before the computation
        double expected;
    };
    const Case cases[] = {
        {"b5j*0.5", "其它费的一半", true, "其他费用", QVariant(), 5000},
        {"b4j_xy*2", "设备两倍", true, "需要安装的设备", QVariant(), 400},
        {"B2*x", "乘数不是数", true, "安装工程", QVariant(), 1000},
        {"B2", "建筑安装工程费", true, "安装工程", QVariant(), 1000},
        {"B4Y_ZC", "引进主材", true, "需要安装的设备", QVariant(), 70},
        {"B4Y_XY", "引进需要安装设备", true, "需要安装的设备", QVariant(), 150},
        {"B4Y_BX", "引进不需安装设备", true, "不需安装的设备", QVariant(), 110},
        {"B4J_BX*3", "不需安装设备", true, "不需安装的设备", QVariant(), 120},
        {"B5Y", "引进其它费", true, "其他费用", QVariant(), 140},
        // No 工程费 group in this 表一: 工程费 is the building cost and every
        // equipment total, 1,000 + 200 + 40 + 70 + 150 + 110 = 1,570; with
        // 其他费 10,000: 11,570.
        {"", "预备费[(工程费+其他费)×3%]", true, "预备费", QVariant(), 347.10},
        {"", "建设期利息[(工程费+其他费)×1%]", true, "预备费", QVariant(), 115.70},
        {"", "施工项目承包费[工程费×2%]", true, "其他费用", QVariant(), 31.40},
        {"B3", "没有来源", true, "其他费用", 7, 7},
        {"B5J", "手填的其它费", false, "其他费用", 12, 12},
    };
    QVector<qint64> ids;
    int sort = 1;
    for (const Case &c : cases) {
        QVariantMap values = row({{"表编号", u(c.code)}, {"工程或费用名称", u(c.name)}, {"auto", c.automatic ? 1 : 0},
                                  {"sort", sort++}});
        if (c.typed.isValid())
            values.insert(u(c.column), c.typed);
        ids.append(p.insert("b1", values));
    }
    QString error;
    ASSERT_TRUE(
        jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();
    for (int i = 0; i < ids.size(); ++i) {
        const Case &c = cases[i];
        EXPECT_NEAR(amount(p, ids[i], c.column), c.expected, 1e-9) << c.code << " " << c.name;
        EXPECT_NEAR(amount(p, ids[i], "总价值_人民币"), c.expected, 1e-9) << c.code << " " << c.name;
    }
}

// The 2017 standard in the VAT layout: 表二 holds 建安工程费 with and
// without tax; the B2 row shows it without tax and the tax of 表二, other
// rows add their own tax, and the item costs the total with tax.
TEST(Table1Computation, VatLayoutShowsTheBuildingCostWithoutTaxAndTheItemWithTax)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.quotaStandardCode = u("#3");
    Table1Settings settings;
    settings.k14 = false;
    settings.k15 = false;
    settings.k13 = true;
    settings.contractFormula = u("建安费_除税价×1%");
    const QHash<QString, qint64> ids = p.writeTable1(settings);
    p.state.projectConnection.exec(u("UPDATE b1 SET 税率=6 WHERE id=?"), {ids.value(u("施工项目承包费"))});
    addItem(p);
    p.insert("b2", row({{"费用名称", u("建筑安装工程费")}, {"合计", 900000}, {"OPTION", 0}, {"sort", 1}}));
    p.insert("b2", row({{"费用名称", u("建安工程费(除税价)")}, {"合计", 900000}, {"OPTION", 1}, {"sort", 2}}));
    p.insert("b2", row({{"费用名称", u("销项税额")}, {"合计", 81000}, {"OPTION", 1}, {"sort", 3}}));
    p.insert("b2", row({{"费用名称", u("建安工程费(含税价)")}, {"合计", 981000}, {"OPTION", 1}, {"sort", 4}}));
    p.insert("B5j", row({{"费用名称", u("总计")}, {"合计", 679.54}, {"合计_增值税", 24.93}, {"合计_含税价", 704.47},
                         {"option", 0}}));
    // As the 表二 and 表五甲 computations publish them.
    p.totals.set(FeeTotals::BuildingAndInstallation, 981000);
    p.totals.set(FeeTotals::OtherCosts, 679.54);

    QString error;
    ASSERT_TRUE(
        jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();
    // B2: 安装工程 = 建安工程费(除税价) 900,000, 增值税 = 销项税额 81,000,
    //     含税价 = 建安工程费(含税价) 981,000.
    // B5J: 其他费用 679.54, 增值税 24.93, 含税价 704.47.
    // 施工项目承包费[建安费_除税价×1%] = 9,000 at 6 %: 增值税 540, 含税价 9,540.
    // 小计(工程费) = B2; 小计(工程费+其他费) = 900,679.54 / 81,024.93 / 981,704.47;
    // 总计 = 909,679.54, 增值税 81,564.93, 含税价 991,244.47 = 造价.
    struct Expected
    {
        const char *row;
        const char *column;
        double value;
    };
    const Expected cases[] = {
        {"建筑安装工程费", "安装工程", 900000},
        {"建筑安装工程费", "总价值_人民币", 900000},
        {"建筑安装工程费", "总价值_增值税", 81000},
        {"建筑安装工程费", "总价值_含税价", 981000},
        {"小计(工程费)", "总价值_含税价", 981000},
        {"工程建设其它费", "其他费用", 679.54},
        {"工程建设其它费", "总价值_增值税", 24.93},
        {"工程建设其它费", "总价值_含税价", 704.47},
        {"小计(工程费+其他费)", "总价值_人民币", 900679.54},
        {"小计(工程费+其他费)", "总价值_增值税", 81024.93},
        {"施工项目承包费", "其他费用", 9000},
        {"施工项目承包费", "总价值_增值税", 540},
        {"施工项目承包费", "总价值_含税价", 9540},
        {"总计", "安装工程", 900000},
        {"总计", "其他费用", 9679.54},
        {"总计", "总价值_人民币", 909679.54},
        {"总计", "总价值_增值税", 81564.93},
        {"总计", "总价值_含税价", 991244.47},
        {"总计", "总价值_外币", 0},
    };
    for (const Expected &c : cases)
        EXPECT_NEAR(amount(p, ids.value(u(c.row)), c.column), c.value, 1e-6) << c.row << " " << c.column;
    EXPECT_NEAR(itemCost(p), 991244.47, 1e-6);

    // The tree's frame shows the same totals: 工程造价 with tax, 工程费 the
    // building cost with tax that 表二 publishes.
    const ItemFrame frame = itemFrame(p.state.projectConnection, u("T1"), true);
    EXPECT_NEAR(frame.totalCost, 991244.47, 1e-6);
    EXPECT_DOUBLE_EQ(frame.worksCost, 981000);
    EXPECT_NEAR(itemFrame(p.state.projectConnection, u("T1"), false).totalCost, 909679.54, 1e-6);
}

// The B2 row in the VAT layout: 表二's rows with and without tax when it has
// them, else the tax taken off the building cost 表二 published.
TEST(Table1Computation, VatLayoutTakesTheBuildingCostWithoutTaxFromTable2)
{
    struct Case
    {
        const char *label;
        const char *code;
        QVariant typed;     // 安装工程 of a typed row; none: an automatic row
        double published;   // fee total 建筑安装工程费
        QVariant net;       // 表二 建安工程费(除税价)
        QVariant gross;     // 表二 建安工程费(含税价)
        double installation;
        double vat;
        double withTax;
    };
    const Case cases[] = {
        // 1,090 - 90 = 1,000 without tax; with tax the 1,090 表二 published.
        {"no net row", "B2", QVariant(), 1090, QVariant(), QVariant(), 1000, 90, 1090},
        // The rows, not a fee total published before the last 表二 edit.
        {"net and gross rows", "B2", QVariant(), 1100, 1000, 1090, 1000, 90, 1090},
        // Half of 表二, tax included: 500, 45, 545.
        {"multiplied", "b2*0.5", QVariant(), 1090, 1000, 1090, 500, 45, 545},
        {"multiplied, no net row", "B2*0.5", QVariant(), 1090, QVariant(), QVariant(), 500, 45, 545},
        // A typed row keeps its amount and has no tax of its own.
        {"typed", "B2", 800, 1090, 1000, 1090, 800, 0, 800},
    };
    for (const Case &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        QVariantMap values = row({{"表编号", u(c.code)}, {"工程或费用名称", u("建筑安装工程费")}, {"sort", 1}});
        if (c.typed.isValid()) {
            values.insert(u("auto"), 0);
            values.insert(u("安装工程"), c.typed);
        }
        const qint64 b2 = p.insert("b1", values);
        p.insert("b2", row({{"费用名称", u("销项税额")}, {"合计", 90}, {"OPTION", 1}, {"sort", 2}}));
        if (c.net.isValid()) {
            p.insert("b2", row({{"费用名称", u("建安工程费(除税价)")}, {"合计", c.net}, {"OPTION", 1}, {"sort", 1}}));
            p.insert("b2", row({{"费用名称", u("建安工程费(含税价)")}, {"合计", c.gross}, {"OPTION", 1}, {"sort", 3}}));
        }
        p.totals.set(FeeTotals::BuildingAndInstallation, c.published);
        QString error;
        ASSERT_TRUE(
            jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
            << error.toStdString();
        EXPECT_DOUBLE_EQ(amount(p, b2, "安装工程"), c.installation) << c.label;
        EXPECT_DOUBLE_EQ(amount(p, b2, "总价值_人民币"), c.installation) << c.label;
        EXPECT_DOUBLE_EQ(amount(p, b2, "总价值_增值税"), c.vat) << c.label;
        EXPECT_DOUBLE_EQ(amount(p, b2, "总价值_含税价"), c.withTax) << c.label;
    }
}

// 其中外币 (总价值_外币) holds only what is paid abroad: imported equipment at
// ExchangeRate and 表五乙's own foreign total. Domestic rows leave it empty,
// and so does a subtotal over nothing imported.
TEST(Table1Computation, ForeignCurrencyHoldsOnlyTheImportedParts)
{
    struct Case
    {
        const char *label;
        bool vat;
        double rate;
        bool imported;        // the item has 引进主材 and 表五乙
        QVariant equipment;   // 总价值_外币 of the B4Y_ZC row
        QVariant other;       // of the B5Y row
        QVariant domestic;    // of the B2 row
        QVariant total;       // of 总计
    };
    const QVariant empty;
    const Case cases[] = {
        // Nothing imported: the column stays empty, whatever the rate.
        {"domestic at 6.5", false, 6.5, false, empty, empty, empty, empty},
        {"domestic, VAT", true, 6.5, false, empty, empty, empty, empty},
        // 引进主材 6,500 / 6.5 = 1,000; 表五乙 has 300 in foreign currency
        // (1,950 in RMB); 总计 = 1,000 + 300 = 1,300.
        {"imported at 6.5", false, 6.5, true, 1000.0, 300.0, empty, 1300.0},
        {"imported, VAT", true, 6.5, true, 1000.0, 300.0, empty, 1300.0},
        // Without a rate the equipment cannot be priced abroad; 表五乙 still
        // holds its 300.
        {"imported, no rate", false, 0, true, empty, 300.0, empty, 300.0},
    };
    for (const Case &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        if (!c.vat)
            p.state.vatMode.clear();
        p.state.exchangeRate = c.rate;
        p.totals.set(FeeTotals::BuildingAndInstallation, 10000);
        p.totals.set(FeeTotals::OtherCosts, 500);
        const qint64 building = p.insert("b1", row({{"表编号", u("B2")}, {"工程或费用名称", u("建筑安装工程费")},
                                                    {"subsort", 4}, {"sort", 1}}));
        p.insert("b1", row({{"表编号", u("B5J")}, {"工程或费用名称", u("工程建设其它费")}, {"subsort", 4}, {"sort", 2}}));
        qint64 equipment = 0, other = 0;
        if (c.imported) {
            p.totals.set(FeeTotals::ImportedMaterials, 6500);
            p.totals.set(FeeTotals::ImportedOtherCosts, 1950);
            p.insert("B5y", row({{"费用名称", u("总计")}, {"合计_外币", 300}, {"合计_折合人民币", 1950},
                                 {"subsort", B5ySubsort::Total}}));
            equipment = p.insert("b1", row({{"表编号", u("B4Y_ZC")}, {"工程或费用名称", u("引进主材")},
                                            {"subsort", 4}, {"sort", 3}}));
            other = p.insert("b1", row({{"表编号", u("B5y")}, {"工程或费用名称", u("引进工程建设其它费")},
                                        {"subsort", 4}, {"sort", 4}}));
        }
        const qint64 total = p.insert("b1", row({{"工程或费用名称", u("总计")}, {"auto", 0}, {"subsort", 0},
                                                 {"RecType", 4}, {"sort", 5}}));
        QString error;
        ASSERT_TRUE(
            jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
            << error.toStdString();
        const auto expectForeign = [&](qint64 id, const QVariant &expected, const char *what) {
            const QVariant value = p.value("b1", id, "总价值_外币");
            if (expected.isNull())
                EXPECT_TRUE(value.isNull()) << c.label << " " << what << " " << value.toString().toStdString();
            else
                EXPECT_NEAR(value.toDouble(), expected.toDouble(), 1e-9) << c.label << " " << what;
        };
        expectForeign(building, c.domestic, "B2");
        expectForeign(total, c.total, "总计");
        if (c.imported) {
            expectForeign(equipment, c.equipment, "B4Y_ZC");
            expectForeign(other, c.other, "B5Y");
        }
    }
}

TEST(Table1Computation, AnItemWithoutRowsKeepsItsCost)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    addItem(p, 123.45);
    setStale(p.state, StaleKind::Table1, true);
    QString error;
    ASSERT_TRUE(
        jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();
    EXPECT_DOUBLE_EQ(itemCost(p), 123.45);
    EXPECT_FALSE(stale(p.state, StaleKind::Table1));
}

// A statement that fails rolls the whole computation back: no row shows an
// amount the item's cost does not, and 表一 stays stale.
TEST(Table1Computation, AFailureRollsBackAndKeepsTheTableStale)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.vatMode.clear();
    const QHash<QString, qint64> ids = p.writeTable1();
    addItem(p, 5);
    ASSERT_TRUE(p.state.projectConnection.exec(
        u("CREATE TRIGGER refuse BEFORE UPDATE ON gcxx BEGIN SELECT RAISE(ABORT, 'gcxx is read-only'); END")));
    p.totals.set(FeeTotals::BuildingAndInstallation, 1000);
    setStale(p.state, StaleKind::Table1, true);
    QString error;
    EXPECT_FALSE(
        jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error));
    EXPECT_TRUE(error.contains(u("read-only"))) << error.toStdString();
    EXPECT_TRUE(stale(p.state, StaleKind::Table1));
    EXPECT_TRUE(p.value("b1", ids.value(u("建筑安装工程费")), "安装工程").isNull());
    EXPECT_TRUE(p.value("b1", ids.value(u("总计")), "总价值_人民币").isNull());
    EXPECT_DOUBLE_EQ(itemCost(p), 5);
}

// A multiplied row stands for that share of its table, its tax included.
TEST(Table1Computation, VatLayoutMultipliesTheTaxOfATableWithItsAmount)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.insert("B4j_XY", row({{"名称", u("总计")}, {"合计", 100}, {"合计_增值税", 13}, {"subsort", PrintSubsort::GrandTotal}}));
    p.insert("B4j_BX", row({{"名称", u("总计")}, {"合计", 50}, {"合计_增值税", 6.5}, {"subsort", PrintSubsort::GrandTotal}}));
    p.insert("B5j", row({{"费用名称", u("总计")}, {"合计", 200}, {"合计_增值税", 12}, {"option", 0}}));
    p.totals.set(FeeTotals::InstalledEquipment, 100);
    p.totals.set(FeeTotals::LooseEquipment, 50);
    p.totals.set(FeeTotals::OtherCosts, 200);
    struct Case
    {
        const char *code;
        double amount;
        double vat;
    };
    // 2 × (100 + 13), 1 × (50 + 6.5), 0.5 × (200 + 12).
    const Case cases[] = {{"B4J_XY*2", 200, 26}, {"B4J_BX", 50, 6.5}, {"B5J*0.5", 100, 6}};
    QVector<qint64> ids;
    for (const Case &c : cases)
        ids.append(p.insert("b1", row({{"表编号", u(c.code)}, {"工程或费用名称", u(c.code)}, {"sort", int(ids.size()) + 1}})));
    QString error;
    ASSERT_TRUE(
        jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();
    for (int i = 0; i < ids.size(); ++i) {
        const Case &c = cases[i];
        EXPECT_DOUBLE_EQ(amount(p, ids[i], "总价值_人民币"), c.amount) << c.code;
        EXPECT_DOUBLE_EQ(amount(p, ids[i], "总价值_增值税"), c.vat) << c.code;
        EXPECT_DOUBLE_EQ(amount(p, ids[i], "总价值_含税价"), c.amount + c.vat) << c.code;
    }
}

// 表一 as a reviewer recomputes it, in the VAT layout: 表二 with and without
// tax, both kinds of domestic equipment, imported equipment (引进设备, 30000)
// for which the settings wrote no row, 表五甲 and its 生产准备费:
//  (引进)需要安装的设备 gets a row of its own in the 工程费 group, after the
//   last equipment row, so that nothing priced drops out of 总计;
//  小计(工程费) 100000 + 50000 + 20000 + 30000 = 200000, 增值税 9000 + 6500 +
//   2600 = 18100, 含税价 218100;
//  小计(工程费+其他费) 210000 / 18700 / 228700;
//  预备费[(工程费+其他费)×3%] is 3 % of each column of the row above:
//   6300 / 561 / 6861;
//  总计 216300 / 19261 / 235561, the item's 造价;
//  生产准备费 below 总计 prints 表五甲's 5000 and its 300 of tax, 5300.
TEST(Table1Computation, EveryCostTableReachesTable1AndTheReserveTakesEachColumn)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    Table1Settings settings;
    settings.k12 = true;
    settings.reserveFormula = u("(工程费+其他费)×3%");
    QHash<QString, qint64> ids = p.writeTable1(settings);
    ids.insert(u("生产准备费"), p.insert("b1", row({{"工程或费用名称", u("生产准备费[新增定员人数×生产准备费指标]")},
                                                 {"subsort", 5}, {"sort", 99}, {"序号", u("99")}, {"税率", 6}})));
    addItem(p);
    p.insert("b2", row({{"费用名称", u("建筑安装工程费")}, {"合计", 109000}, {"OPTION", 0}, {"sort", 1}}));
    p.insert("b2", row({{"费用名称", u("建安工程费(除税价)")}, {"合计", 100000}, {"OPTION", 1}, {"sort", 2}}));
    p.insert("b2", row({{"费用名称", u("销项税额")}, {"合计", 9000}, {"OPTION", 1}, {"sort", 3}}));
    p.insert("b2", row({{"费用名称", u("建安工程费(含税价)")}, {"合计", 109000}, {"OPTION", 1}, {"sort", 4}}));
    p.insert("B4j_XY", row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}, {"合计", 50000},
                            {"合计_增值税", 6500}}));
    p.insert("B4j_BX", row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}, {"合计", 20000},
                            {"合计_增值税", 2600}}));
    p.insert("B5j", row({{"费用名称", u("总计")}, {"合计", 10000}, {"合计_增值税", 600}, {"合计_含税价", 10600},
                         {"option", 0}}));
    p.insert("B5j", row({{"费用名称", u("生产准备费")}, {"合计", 5000}, {"合计_增值税", 300}, {"合计_含税价", 5300},
                         {"subsort", 0}, {"NEEDED", 0}}));
    p.totals.set(FeeTotals::BuildingAndInstallation, 109000);
    p.totals.set(FeeTotals::InstalledEquipment, 50000);
    p.totals.set(FeeTotals::LooseEquipment, 20000);
    p.totals.set(FeeTotals::ImportedInstalledEquipment, 30000);
    p.totals.set(FeeTotals::OtherCosts, 10000);

    QString error;
    ASSERT_TRUE(jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();
    const QVector<QVariantList> rows = p.state.projectConnection.queryRows(
        u("SELECT 工程或费用名称, 序号, sort, 表编号, 需要安装的设备 FROM b1 WHERE 项目编号=? ORDER BY sort"),
        {p.state.currentItemCode});
    QStringList names;
    for (const QVariantList &r : rows)
        names << r.value(0).toString().section(QLatin1Char('['), 0, 0);
    EXPECT_EQ(names, (QStringList {u("建筑安装工程费"), u("(国内)需要安装的设备"), u("(国内)不需安装的设备"),
                                   u("(引进)需要安装的设备"), u("小计(工程费)"), u("工程建设其它费"),
                                   u("小计(工程费+其他费)"), u("预备费"), u("总计"), u("生产准备费")}));
    EXPECT_EQ(rows.at(3).value(1).toString(), u("4"));
    EXPECT_EQ(rows.at(3).value(3).toString(), u("B4Y_XY"));
    EXPECT_DOUBLE_EQ(rows.at(3).value(4).toDouble(), 30000);
    EXPECT_EQ(rows.at(4).value(1).toString(), u("5")) << "the rows below move down one number";

    const auto totals = [&](const char *name) {
        const QVector<QVariantList> found = p.state.projectConnection.queryRows(
            u("SELECT 总价值_人民币, 总价值_增值税, 总价值_含税价 FROM b1 WHERE 项目编号=? AND 工程或费用名称 LIKE ?"),
            {p.state.currentItemCode, QString(u(name) + u("%"))});
        return found.value(0);
    };
    const struct
    {
        const char *row;
        double withoutTax, vat, withTax;
    } expected[] = {
        {"小计(工程费)", 200000, 18100, 218100},
        {"小计(工程费+其他费)", 210000, 18700, 228700},
        {"预备费", 6300, 561, 6861},
        {"总计", 216300, 19261, 235561},
        {"生产准备费", 5000, 300, 5300},
    };
    for (const auto &e : expected) {
        const QVariantList r = totals(e.row);
        ASSERT_EQ(r.size(), 3) << e.row;
        EXPECT_DOUBLE_EQ(r.at(0).toDouble(), e.withoutTax) << e.row;
        EXPECT_DOUBLE_EQ(r.at(1).toDouble(), e.vat) << e.row;
        EXPECT_DOUBLE_EQ(r.at(2).toDouble(), e.withTax) << e.row;
    }
    EXPECT_DOUBLE_EQ(itemCost(p), 235561);

    // Computed again, nothing moves and no second row is added.
    ASSERT_TRUE(jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error));
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT count(*) FROM b1 WHERE 表编号='B4Y_XY'")).toInt(), 1);
    EXPECT_DOUBLE_EQ(itemCost(p), 235561);
}
