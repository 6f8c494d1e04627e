#include "feerules/bands.h"
#include "feerules/managementfee.h"

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

struct QuantityCase
{
    double quantity;
    int band;
};

} // namespace

TEST(Bands, DispatchPeopleByLabourDays)
{
    const QuantityCase line[] = {{0, 1},       {500, 1},     {500.5, 2},   {501, 2},     {1000, 2},
                                 {1001, 3},    {5200, 7},    {10000, 11},  {10001, 12},  {30000, 15},
                                 {30000.5, 99}, {45000, 99}};
    for (const QuantityCase &c : line) {
        EXPECT_EQ(dispatchPeopleBand(c.quantity, WorkKind::Line), c.band) << c.quantity;
        EXPECT_EQ(dispatchPeopleBand(c.quantity, WorkKind::Pipeline), c.band) << c.quantity;
    }
    const QuantityCase equipment[] = {{500, 1}, {501, 2}, {4000, 5}, {5000, 6}, {5001, 99}, {5200, 99}};
    for (const QuantityCase &c : equipment)
        EXPECT_EQ(dispatchPeopleBand(c.quantity, WorkKind::Equipment), c.band) << c.quantity;

    const QuantityCase organised[] = {{0, 1}, {1000, 1}, {1001, 2}, {4000, 3}, {4001, 4}, {20000, 11},
                                      {20001, 99}};
    for (const QuantityCase &c : organised)
        EXPECT_EQ(organisedLabourPeopleBand(c.quantity), c.band) << c.quantity;
}

TEST(Bands, DispatchDistanceByStandard)
{
    struct Case
    {
        double km;
        const char *standard;
        const char *family;
        int band;
    };
    const Case cases[] = {
        // The 2017 telecom bands: 35, 100, 200, then 200-km steps to 2000 and
        // 400-km steps to 4400.
        {0, "#3", "", 0},       {35, "#3", "", 0},      {36, "#3", "", 1},     {100, "#3", "", 1},
        {101, "#3", "", 2},     {200, "#3", "", 2},     {201, "#3", "", 3},    {2000, "#3", "", 11},
        {2001, "#3", "", 12},   {2100, "#3", "", 12},   {2400, "#3", "", 12},  {2401, "#3", "", 13},
        {4400, "#3", "", 17},   {4401, "#3", "", 99},
        // The older bands: a first bound of 35 km (26 km in the oldest
        // family), then 200-km steps to 4400.
        {35, "#2", "", 0},      {36, "#2", "", 1},      {200, "#2", "", 1},    {201, "#2", "", 2},
        {2100, "#2", "", 11},   {4400, "#1", "2", 22},  {4401, "#1", "2", 99}, {30, "?", "1", 1},
        {26, "?", "1", 0},      {30, "#1", "2", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dispatchDistanceBandFor(c.km, QString::fromUtf8(c.standard), QString::fromUtf8(c.family)), c.band)
            << c.km << " " << c.standard << " family " << c.family;
}

TEST(Bands, SettingsAndOrganisedLabourDistance)
{
    // The settings count from 26 km whatever the family.
    const QuantityCase settings[] = {{20, 0}, {26, 0}, {30, 1}, {200, 1}, {2000, 10}, {2001, 11}, {4500, 99}};
    for (const QuantityCase &c : settings) {
        EXPECT_EQ(settingsDispatchDistanceBand(c.quantity), c.band) << c.quantity;
        EXPECT_EQ(organisedLabourDistanceBand(c.quantity, false), c.band) << c.quantity;
    }
    EXPECT_EQ(organisedLabourDistanceBand(2000, true), 10);
    EXPECT_EQ(organisedLabourDistanceBand(2001, true), 99);
    EXPECT_EQ(organisedLabourDistanceBand(2500, true), 99);
}

TEST(Bands, FreightAndAmountBands)
{
    const QuantityCase freight[] = {{0, 1},     {100, 1},   {101, 2},   {500, 5},  {750, 6},
                                    {751, 7},   {1750, 10}, {2000, 11}, {2001, 99}, {2500, 99}};
    for (const QuantityCase &c : freight)
        EXPECT_EQ(freightDistanceBand(c.quantity), c.band) << c.quantity;

    // Neither amount table is open-ended: beyond the last bound is an
    // ordinary band of its own.
    // 项目建设管理费: the older bands 1 to 7 up to 5000万, then 1亿, 5亿, 10亿,
    // 20亿 and above.
    const QuantityCase management[] = {{0, 1},         {100, 1},      {100.01, 2},  {1000, 4},
                                       {5000, 7},      {5000.01, 8},  {10000, 8},   {10000.01, 9},
                                       {50000, 9},     {90000, 10},   {100000, 10}, {150000, 11},
                                       {200000, 11},   {200000.01, 12}, {900000, 12}};
    for (const QuantityCase &c : management)
        EXPECT_EQ(managementFeeBand(c.quantity), c.band) << c.quantity;

    const QuantityCase supervision[] = {{0, 1},      {50, 1},        {51, 2},      {800, 5},
                                        {801, 6},    {100000, 13},   {100001, 14}, {500000, 14}};
    for (const QuantityCase &c : supervision)
        EXPECT_EQ(supervisionFeeBand(c.quantity), c.band) << c.quantity;
}

TEST(Bands, SmallLabourRow)
{
    EXPECT_EQ(smallLabourRowName(0), QStringLiteral("总工日小于100"));
    EXPECT_EQ(smallLabourRowName(99.5), QStringLiteral("总工日小于100"));
    EXPECT_EQ(smallLabourRowName(100), QStringLiteral("总工日小于250"));
    EXPECT_EQ(smallLabourRowName(249.99), QStringLiteral("总工日小于250"));
    EXPECT_TRUE(smallLabourRowName(250).isEmpty());
}

TEST(Bands, OpenEndedFormula)
{
    struct Case
    {
        const char *formula;
        double quantity;
        const char *value;   // empty: does not evaluate
    };
    const Case cases[] = {
        // The rules add whole steps: every step begun counts whole.
        // 5200 days: 200 over 5000 begins one step of 1000, 35 + 1×3 = 38.
        {"35+(n-5000)/1000*3", 5200, "38"},
        // 6000 days fill exactly one step: 38; one day more begins a
        // second: 35 + 2×3 = 41.
        {"35+(n-5000)/1000*3", 6000, "38"},
        {"35+(n-5000)/1000*3", 6001, "41"},
        // 4500 km: 100 over 4400 begins one step of 200 km, 1271 + 48 = 1319.
        {"1271+(n-4400)/200*48", 4500, "1319"},
        // Material freight 2300 km: 300 over 2000 begins two steps of 250 km,
        // 2.8 + 2×0.3 = 3.4.
        {"2.8+(n-2000)/250*0.3", 2300, "3.4"},
        {"120+(n-30000)/5000*3", 30000, "120"},
        {"120 + ( n - 30000 ) / 5000 * 3", 30001, "123"},
        // n used otherwise stands for the quantity itself.
        {"(n-5000)*3", 5200, "600"},
        {"n*2", 0.25, "0.5"},
        {"10-n", -5, "15"},
        // Only the first n stands for the quantity.
        {"n+n", 5, ""},
        // A formula without n is evaluated as it is.
        {"42", 7, "42"},
        {"", 7, ""},
    };
    for (const Case &c : cases) {
        bool ok = false;
        const QString value = evaluateBandFormula(QString::fromUtf8(c.formula), c.quantity, &ok);
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.formula << " n=" << c.quantity;
        EXPECT_EQ(ok, !value.isEmpty()) << c.formula;
    }
}

TEST(Bands, WorkKindsOfTheProjectTypes)
{
    EXPECT_EQ(workKindOf(QStringLiteral("通信线路工程")), WorkKind::Line);
    EXPECT_EQ(workKindOf(QStringLiteral("设备安装工程")), WorkKind::Equipment);
    EXPECT_EQ(workKindOf(QStringLiteral("广电网络设备安装工程")), WorkKind::Equipment);
    EXPECT_EQ(workKindOf(QStringLiteral("通信管道工程")), WorkKind::Pipeline);
    EXPECT_EQ(workKindOf(QStringLiteral("广电管道线路工程")), WorkKind::Pipeline);
    EXPECT_EQ(workKindOf(QStringLiteral("无线通信设备安装工程")), WorkKind::Other);
    EXPECT_EQ(workKindOf(QString()), WorkKind::Other);
}

// A 计算依据 on 工程费 says its column where 表一 prints three: only the name
// 工程费 itself, never the 工程费 inside 建筑安装工程费, and once.
TEST(Bands, WorksCostColumnInAFormula)
{
    const struct
    {
        const char *tree;
        const char *written;
    } cases[] = {
        {"工程费×2%", "工程费(除税价)×2%"},
        {"301000+(工程费-10000000)×2.4%", "301000+(工程费(除税价)-10000000)×2.4%"},
        {"(工程费+其他费)×3%", "(工程费(除税价)+其他费)×3%"},
        {"建筑安装工程费×2%", "建筑安装工程费×2%"},
        {"工程费×1%+建筑安装工程费×1%", "工程费(除税价)×1%+建筑安装工程费×1%"},
        {"按实计列", "按实计列"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString tree = QString::fromUtf8(c.tree);
        const QString written = QString::fromUtf8(c.written);
        EXPECT_EQ(withWorksCostColumn(tree), written) << c.tree;
        EXPECT_EQ(withWorksCostColumn(written), written) << "said once: " << c.written;
        EXPECT_EQ(withoutWorksCostColumn(written), tree) << c.written;
    }
    EXPECT_EQ(withoutWorksCostColumn(QString::fromUtf8("建筑安装工程费(除税价)×2%")),
              QString::fromUtf8("建筑安装工程费(除税价)×2%"));
}
