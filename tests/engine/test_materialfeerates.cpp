// The grid of 材料价格计算费率设置 over the material fee settings (yfset) and
// the distance settings T6–T12, and its OK. The settings are those of
// ComputeTest::writeFeeSettings: freight on 光缆 (1.5 %), 钢材及其它 (3.6 %)
// and 设备 (0.8 %); insurance, storage and agency on the subtotals.
#include "computeproject.h"

#include "engine/materialtables.h"
#include "common/rowkinds.h"
#include "settings/feerows/materialfeerates.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

using Fee = MaterialFeeRates::Fee;

// The ASSERT inside this void helper returns only from the helper on failure, so the calling test
// carries on; the failure is still recorded and the error text is printed.
void writeFeeSettings(ComputeProject &p)
{
    QString error;
    ASSERT_TRUE(ComputeTest::writeFeeSettings(p.state, &error)) << error.toStdString();
}

// EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function returning a
// value; on a failed load the test continues with whatever `rates` holds.
MaterialFeeRates load(ComputeProject &p)
{
    MaterialFeeRates rates;
    QString error;
    EXPECT_TRUE(loadMaterialFeeRates(p.state, rates, &error)) << error.toStdString();
    return rates;
}

// 费率 of the yfset row of that name and source; "none" when absent, ""
// when its rate is empty.
QString rate(ComputeProject &p, const char *name, const QString &source)
{
    // `found` tells an absent row from a row whose 费率 is NULL. The first gives "none", the second
    // an empty string, so a case can expect either one.
    bool found = false;
    // Several rows can share name and source, for example the two 设备 sources of one fee. ORDER BY
    // id LIMIT 1 takes the oldest matching row.
    const QVariant value = p.state.projectConnection.queryValue(
        u("SELECT 费率 FROM yfset WHERE 项目编号=? AND 费用名称=? AND 来源=? ORDER BY id LIMIT 1"),
        {p.state.currentItemCode, u(name), source}, &found);
    if (!found)
        return u("none");
    return value.isNull() ? QString() : value.toString();
}

QString setting(ComputeProject &p, int number)
{
    // group_concat joins every T row of that number with '|', so a duplicate shows up as "a|b". No
    // row at all gives NULL, which reads as an empty QString.
    return p.state.projectConnection
        .queryValue(u("SELECT group_concat(值, '|') FROM xtbl WHERE 项目编号=? AND 变量='T' AND 编号=?"),
                    {p.state.currentItemCode, number})
        .toString();
}

int feeSettingRows(ComputeProject &p)
{
    // Counts yfset across all items with no item filter. The saving cases use it to check that the
    // OK neither adds nor deletes rows.
    return p.state.projectConnection.queryValue(u("SELECT count(*) FROM yfset")).toInt();
}

} // namespace

TEST(MaterialFeeRates, LoadShowsEveryCategoryAndWhereItsRatesAreTaken)
{
    // Freight rows exist for 光缆, 钢材 and 设备 only. Storage, insurance
    // and agency are charged on the subtotals: the 自购主材 rates fill rows
    // 1-6 and are taken in row 1 alone; row 7 shows 需要安装设备 (0.82, not
    // 不需安装设备's 0.41).
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    // The distances live in the T settings, row r+5 for category row r: T6 is 光缆, T8 is 钢材及其它.
    // Only these two are set, so the other categories show no distance.
    p.setSetting("T", 6, u("150"));
    p.setSetting("T", 8, u("80"));
    // One entry per category in grid order; `rates` and `editable` are indexed by Fee. Rows 2-6
    // repeat row 1's subtotal rates but are read-only, because those rates are taken from row 1
    // only. 电缆 to 水泥 have no freight row, so their freight cell is empty and not editable.
    const struct
    {
        const char *name, *distance;
        std::array<const char *, 4> rates;
        std::array<bool, 4> editable;
    } expected[] = {
        {"光缆", "150", {"1.5", "1.1", "0.1", ""}, {true, true, true, true}},
        {"电缆", "", {"", "1.1", "0.1", ""}, {false, false, false, false}},
        {"钢材及其它", "80", {"3.6", "1.1", "0.1", ""}, {true, false, false, false}},
        {"塑料及塑料制品", "", {"", "1.1", "0.1", ""}, {false, false, false, false}},
        {"木材及木制品", "", {"", "1.1", "0.1", ""}, {false, false, false, false}},
        {"水泥及水泥制品", "", {"", "1.1", "0.1", ""}, {false, false, false, false}},
        {"设备", "", {"0.8", "0.82", "0.4", ""}, {true, true, true, true}},
    };
    const MaterialFeeRates rates = load(p);
    // Relies on `expected` having exactly CategoryCount entries (seven) in the same order as
    // `rates.categories`.
    for (int r = 0; r < MaterialFeeRates::CategoryCount; ++r) {
        const auto &e = expected[r];
        const MaterialFeeRates::Category &c = rates.categories[size_t(r)];
        EXPECT_EQ(c.name, u(e.name));
        EXPECT_EQ(c.distance, u(e.distance)) << e.name;
        for (int f = 0; f < MaterialFeeRates::FeeCount; ++f) {
            EXPECT_EQ(c.rates[size_t(f)], u(e.rates[size_t(f)])) << e.name << " fee " << f;
            EXPECT_EQ(c.editable[size_t(f)], e.editable[size_t(f)]) << e.name << " fee " << f;
        }
    }
}

TEST(MaterialFeeRates, SavingWritesWhatWasChangedWhereItIsCharged)
{
    // Rows of one fee often share a name across sources, for example the two 设备 storage rows. The
    // source picks which row each expectation reads.
    const QString own = Sources::selfPurchased(), issued = Sources::issued();
    const QString installed = Sources::installedEquipment(), loose = Sources::looseEquipment();
    struct Expect
    {
        const char *name;
        QString source;
        const char *rate;
    };
    const struct
    {
        const char *why;
        std::function<void(MaterialFeeRates &)> edit;
        std::vector<Expect> rows;
    } cases[] = {
        {"光缆 freight 2: both of its rows and their names follow",
         [](MaterialFeeRates &r) { r.categories[0].rates[Fee::Freight] = u("2"); },
         {{"光缆运杂费(类小计×2%)", own, "2"},
          {"(局领)光缆运杂费(类小计×2%)", issued, "2"},
          {"钢材及其它运杂费(类小计×3.6%)", own, "3.6"}}},
        {"row 1 storage reaches every source but equipment; equipment keeps its two rates",
         [](MaterialFeeRates &r) { r.categories[0].rates[Fee::PurchaseStorage] = u("1.25"); },
         {{"采购及保管费(材料原价×1.25%)", own, "1.25"},
          {"(局领)采购及保管费(材料原价×1.25%)", issued, "1.25"},
          {"采购及保管费(设备原价×0.82%)", installed, "0.82"},
          {"采购及保管费(设备原价×0.41%)", loose, "0.41"}}},
        {"row 7 storage reaches both equipment sources",
         [](MaterialFeeRates &r) { r.categories[6].rates[Fee::PurchaseStorage] = u("1"); },
         {{"采购及保管费(设备原价×1%)", installed, "1"},
          {"采购及保管费(设备原价×1%)", loose, "1"},
          {"采购及保管费(材料原价×1.1%)", own, "1.1"}}},
        {"a rate cleared is a rate of 0, and the name says so",
         [](MaterialFeeRates &r) { r.categories[2].rates[Fee::Freight] = QString(); },
         {{"钢材及其它运杂费(类小计×0%)", own, "0"}, {"(局领)钢材及其它运杂费(类小计×0%)", issued, "0"}}},
        {"a rate without ×: the name stays",
         [](MaterialFeeRates &r) { r.categories[0].rates[Fee::PurchasingAgency] = u("0.5"); },
         {{"采购代理服务费(按实计列)", own, "0.5"},
          {"(局领)采购代理服务费(按实计列)", issued, "0.5"},
          {"采购代理服务费(设备)(按实计列)", installed, ""}}},
        {"rows 2-6 of a subtotal fee are not taken: nothing changes",
         [](MaterialFeeRates &r) {
             // Indexes 1-5 are grid rows 2-6. Their storage edits must be ignored, because the
             // subtotal rate is read from row 1 alone.
             for (int c = 1; c < 6; ++c)
                 r.categories[size_t(c)].rates[Fee::PurchaseStorage] = u("9");
         },
         {{"采购及保管费(材料原价×1.1%)", own, "1.1"}, {"(局领)采购及保管费(材料原价×1.1%)", issued, "1.1"}}},
        {"no change at all: nothing is rewritten", [](MaterialFeeRates &) {},
         {{"采购及保管费(设备原价×0.41%)", loose, "0.41"}, {"设备运杂费(类小计×0.8%)", loose, "0.8"}}},
    };
    for (const auto &c : cases) {
        // A fresh project for each case, so one case's edits never carry into the next.
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        writeFeeSettings(p);
        // Taken before the edit and compared after the apply. Renaming and rewriting rates happen
        // in place, so the row count must not change.
        const int before = feeSettingRows(p);
        MaterialFeeRates rates = load(p);
        c.edit(rates);
        QString error;
        ASSERT_TRUE(applyMaterialFeeRates(p.state, p.totals, rates, &error)) << error.toStdString();
        // The expected names carry the new percentage, for example 光缆运杂费(类小计×2%). Finding the row
        // under that name proves it was renamed, not only re-rated. Rows listed with the old rate
        // prove they were left alone.
        for (const Expect &e : c.rows)
            EXPECT_EQ(rate(p, e.name, e.source), u(e.rate)) << c.why << ": " << e.name;
        EXPECT_EQ(feeSettingRows(p), before) << c.why;
    }
}

TEST(MaterialFeeRates, DistancesGoToTheirSettingsAndAMissingOneIsCreated)
{
    // 钢材及其它 is row 3: T8. 电缆 (T7) has no row yet: the OK creates it.
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    p.setSetting("T", 8, u("80"));
    p.setSetting("T", 6, u("150"));
    MaterialFeeRates rates = load(p);
    // Index 2 is grid row 3, so its distance goes to T8. Index 1 (电缆) goes to T7, which has no row
    // yet.
    rates.categories[2].distance = u("120");
    rates.categories[1].distance = u("50");
    QString error;
    ASSERT_TRUE(applyMaterialFeeRates(p.state, p.totals, rates, &error)) << error.toStdString();
    EXPECT_EQ(setting(p, 8), u("120"));
    EXPECT_EQ(setting(p, 7), u("50"));
    EXPECT_EQ(setting(p, 6), u("150"));
    EXPECT_EQ(setting(p, 9), QString()) << "an unchanged empty distance creates no row";
    // Reloading reads the newly created T7 row back into the 电缆 distance.
    EXPECT_EQ(load(p).categories[1].distance, u("50"));
}

TEST(MaterialFeeRates, AgencyChargedPerCategoryLeavesTheSubtotalRowAlone)
{
    // A category carries a fee besides freight (采购代理服务费 on 光缆): the
    // agency fee of the materials is then charged per category. Row 1 edits
    // 光缆's own row; the materials' subtotal agency row is neither shown nor
    // written; equipment's still belongs to row 7.
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    // Subsort 3 is the per-category position that freight rows take. A 光缆 agency row there makes
    // agency a per-category fee for the materials.
    p.insert("yfset", row({{"费用名称", u("采购代理服务费(材料原价×0.5%)")}, {"费率", 0.5}, {"材料类别", u("光缆")},
                           {"来源", Sources::selfPurchased()}, {"subsort", 3}}));
    MaterialFeeRates rates = load(p);
    EXPECT_EQ(rates.categories[0].rates[Fee::PurchasingAgency], u("0.5"));
    EXPECT_TRUE(rates.categories[0].editable[Fee::PurchasingAgency]);
    // Only 光缆 has its own agency row, so 电缆's cell stays read-only.
    EXPECT_FALSE(rates.categories[1].editable[Fee::PurchasingAgency]);
    EXPECT_TRUE(rates.categories[6].editable[Fee::PurchasingAgency]);

    rates.categories[0].rates[Fee::PurchasingAgency] = u("0.6");
    rates.categories[6].rates[Fee::PurchasingAgency] = u("0.7");
    QString error;
    ASSERT_TRUE(applyMaterialFeeRates(p.state, p.totals, rates, &error)) << error.toStdString();
    EXPECT_EQ(rate(p, "采购代理服务费(材料原价×0.6%)", Sources::selfPurchased()), u("0.6"));
    // An empty string, not "none": the materials' subtotal agency row still exists, keeps its name
    // and its NULL rate.
    EXPECT_EQ(rate(p, "采购代理服务费(按实计列)", Sources::selfPurchased()), QString());
    EXPECT_EQ(rate(p, "采购代理服务费(设备)(按实计列)", Sources::installedEquipment()), u("0.7"));
    EXPECT_EQ(rate(p, "采购代理服务费(设备)(按实计列)", Sources::looseEquipment()), u("0.7"));
}

namespace {

// 钢材及其它 consumed 2 per unit by a quota row of quantity 10 and 3 by one
// of quantity 1: 23 × 5 = 115 in B4j.
void steelConsumption(ComputeProject &p)
{
    // Two quota rows of one norm with quantities 10 and 1. The hlb rows link to them through `bh`.
    const qint64 first = p.insert("b3j", row({{"定额编号", u("TXL4-010")}, {"数量", 10}, {"sort", 1}}));
    const qint64 second = p.insert("b3j", row({{"定额编号", u("TXL4-010")}, {"数量", 1}, {"sort", 2}}));
    // 系数 1 keeps each consumption at perUnit × 数量: 2 × 10 + 3 × 1 = 23 kg at a unit price of 5,
    // which is 115.
    for (const auto &[bh, perUnit] : {std::pair<qint64, double> {first, 2}, {second, 3}})
        p.insert("hlb", row({{"bh", bh}, {"材料编号", u("GC1")}, {"材料名称", u("GC1")}, {"单位", u("kg")}, {"单价", 5},
                             {"数量", perUnit}, {"系数", 1}, {"类别", u("钢材及其它")},
                             {"来源", Sources::selfPurchased()}, {"输出", 0}, {"税率", 13}}));
}

double printedAmount(ComputeProject &p, const char *name)
{
    // The first B4j row with that name. An absent row reads as 0, so a missing line fails the
    // EXPECT_NEAR rather than passing.
    return p.state.projectConnection
        .queryValue(u("SELECT 合计 FROM B4j WHERE 项目编号=? AND 名称=? ORDER BY id LIMIT 1"),
                    {p.state.currentItemCode, u(name)})
        .toDouble();
}

} // namespace

TEST(MaterialFeeRates, TheOkRebuildsTable4WithTheNewRates)
{
    // 钢材 freight 3.6 % → 4 %: 115 × 4 % = 4.6 in the rebuilt B4j; 合计
    // 4.6 + 115 × 0.1 % + 115 × 1.1 % = 4.6 + 0.12 + 1.27 = 5.99 (each fee
    // to the cent), 总计 120.99.
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    writeFeeSettings(p);
    steelConsumption(p);
    MaterialFeeRates rates = load(p);
    rates.categories[2].rates[Fee::Freight] = u("4");
    QString error;
    ASSERT_TRUE(applyMaterialFeeRates(p.state, p.totals, rates, &error)) << error.toStdString();
    EXPECT_NEAR(printedAmount(p, "钢材及其它运杂费(类小计×4%)"), 4.6, 1e-9);
    EXPECT_NEAR(printedAmount(p, "总计"), 120.99, 1e-9);
    // The totals handed to apply are refreshed too: DomesticMaterials equals the printed 总计.
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 120.99);
}

TEST(MaterialFeeRates, AnItemWithoutFeeSettingsShowsNamesAndStillRebuildsTable4)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    steelConsumption(p);
    setStale(p.state, StaleKind::Materials, true);
    MaterialFeeRates rates = load(p);
    for (const MaterialFeeRates::Category &c : rates.categories) {
        EXPECT_FALSE(c.name.isEmpty());
        for (int f = 0; f < MaterialFeeRates::FeeCount; ++f) {
            EXPECT_TRUE(c.rates[size_t(f)].isEmpty()) << c.name.toStdString();
            EXPECT_FALSE(c.editable[size_t(f)]) << c.name.toStdString();
        }
    }
    EXPECT_EQ(rates.categories[6].name, u("设备"));
    rates.categories[0].rates[Fee::Freight] = u("3");
    QString error;
    ASSERT_TRUE(applyMaterialFeeRates(p.state, p.totals, rates, &error)) << error.toStdString();
    EXPECT_EQ(feeSettingRows(p), 0);
    EXPECT_FALSE(stale(p.state, StaleKind::Materials));
    EXPECT_NEAR(p.state.projectConnection.queryValue(u("SELECT 数量 FROM b4 WHERE 材料编号='GC1'")).toDouble(), 23,
                1e-9)
        << "表四 rebuilt from the consumption: 2 × 10 + 3 × 1";
}

TEST(MaterialFeeRates, AFailureWritesNothing)
{
    // A rate that is no number, and a 表四 rebuild that fails: the distance
    // and the rate typed beside them are not kept.
    const struct
    {
        const char *why;
        const char *freight;
        bool refuseTable4;
    } cases[] = {
        {"rate no number", "abc", false},
        {"rebuild fails", "2", true},
    };
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        writeFeeSettings(p);
        steelConsumption(p);
        p.setSetting("T", 8, u("80"));
        // The trigger aborts every insert into b4, so the 表四 rebuild fails even though the freight
        // rate "2" is valid.
        if (c.refuseTable4)
            ASSERT_TRUE(p.state.projectConnection.exec(
                u("CREATE TRIGGER refuse BEFORE INSERT ON b4 BEGIN SELECT RAISE(ABORT, 'b4 refused'); END")));
        MaterialFeeRates rates = load(p);
        rates.categories[2].distance = u("500");
        rates.categories[0].rates[Fee::Freight] = u(c.freight);
        QString error;
        EXPECT_FALSE(applyMaterialFeeRates(p.state, p.totals, rates, &error)) << c.why;
        EXPECT_FALSE(error.isEmpty()) << c.why;
        // Both checks need the whole apply undone. T8 keeps 80 despite the 500 typed, and the 光缆
        // freight row keeps its 1.5 name and rate.
        EXPECT_EQ(setting(p, 8), u("80")) << c.why;
        EXPECT_EQ(rate(p, "光缆运杂费(类小计×1.5%)", Sources::selfPurchased()), u("1.5")) << c.why;
    }
}
