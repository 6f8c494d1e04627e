// The structure rows of 表三甲, 表三乙 and 表三丙 as the settings write them
// from the shipped fee-rate trees, and what the 表三甲 computation makes of
// the small-labour row.
#include "computeproject.h"

#include "common/quotalibrary.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "settings/feerows/feerowphases.h"
#include "support/projectfixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// A new 通信线路工程 item: 新建工程, 市区丘陵, 调整小工日 checked.
SettingsValues defaultSettings()
{
    SettingsValues values;
    values.combo(Combo::ProjectType) = u("通信线路工程");
    values.combo(Combo::RegionAdjustment) = u("市区丘陵");
    values.check(Check::SmallLabourAdjustment) = true;
    return values;
}

struct StructureRow
{
    QString name;
    int subsort = 0;
    int mainSort = 0;       // 表三甲; 0 in the others
    QVariant rate;          // 表三甲 rate (rate1 must equal it); 表三乙/丙 数量

    bool operator==(const StructureRow &o) const
    {
        return name == o.name && subsort == o.subsort && mainSort == o.mainSort && rate.isNull() == o.rate.isNull()
            && qFuzzyCompare(1 + rate.toDouble(), 1 + o.rate.toDouble());
    }
};

void PrintTo(const StructureRow &row, std::ostream *os)
{
    *os << row.name.toStdString() << " subsort " << row.subsort << " mainsort " << row.mainSort << " rate "
        << (row.rate.isNull() ? std::string("-") : row.rate.toString().toStdString());
}

// The item's structure rows in the order written. In 表三甲 rate and rate1
// are both checked, and rate reads as empty on rows that keep the column's
// default of 1.
QVector<StructureRow> structureRows(AppState &state, const char *table)
{
    QVector<StructureRow> rows;
    const bool quota = QString::fromUtf8(table) == QString(Tables::b3j);
    const QString sql = quota
        ? u("SELECT 项目名称, SUBSORT, MainSORT, rate, rate1 FROM b3j WHERE 项目编号=? AND SUBSORT>=2 ORDER BY id")
        : u("SELECT 项目名称, subsort, 0, 数量, 数量 FROM ") + u(table) + u(" WHERE 项目编号=? AND subsort>=2 ORDER BY id");
    for (const QVariantList &v : state.projectConnection.queryRows(sql, {state.currentItemCode})) {
        EXPECT_EQ(v[3], v[4]) << "rate and rate1 differ on " << v[0].toString().toStdString();
        const bool defaultRate = quota && v[3].toDouble() == 1.0;
        rows.append({v[0].toString(), v[1].toInt(), v[2].toInt(), defaultRate ? QVariant() : v[3]});
    }
    return rows;
}

QVector<StructureRow> list(std::initializer_list<std::tuple<const char *, int, int, QVariant>> rows)
{
    QVector<StructureRow> out;
    for (const auto &[name, subsort, mainSort, rate] : rows)
        out.append({u(name), subsort, mainSort, rate});
    return out;
}

// A quota row of the item with its settled labour.
qint64 addQuota(ComputeProject &p, const char *chapter, double skilled, double ordinary)
{
    return p.insert("b3j", row({{"定额编号", QString(u(chapter) + u("-001"))},
                                {"章号", u(chapter)},
                                {"结算技工", skilled},
                                {"结算普工", ordinary},
                                {"MainSORT", B3jMainSort::Quota},
                                {"SUBSORT", B3jSubSort::Quota}}));
}

bool openBroadcastLibrary(ComputeProject &p, QString *error)
{
    const QString library = p.home.file(u("定额文件/广电定额2016.qdlb"));
    if (!QFile::copy(QuadrelTest::shareDir() + u("/定额文件/广电定额2016.qdlb"), library)) {
        *error = u("library not copied");
        return false;
    }
    QFile::setPermissions(library, QFile::ReadOwner | QFile::WriteOwner);
    p.state.projectLibraryName = u("广电定额2016");
    return SelectQuotaLibrary(p.state, u("广电定额2016"), error);
}

const QVariant none;

} // namespace

// 表三甲 from the settings (rates of the shipped tree: 442 扩建工程 10 %,
// 437 海拔3000米以上 labour 0.3, 433 原始森林… 0.3, 444 总工日小于100 15 %).
// A new item has no labour yet, so the small-labour row takes the band
// below 100 days.
TEST(Table3Rows, QuotaTableRowsFollowTheSettings)
{
    struct Case
    {
        const char *what;
        std::function<void(SettingsValues &)> set;
        QVector<StructureRow> rows;
    };
    const Case cases[] = {
        {"new item", [](SettingsValues &) {},
         list({{"小计", 2, 1, none}, {"小工日调整(小计×15%)", 2, 8, 0.15}, {"合计", 3, 2, none}, {"总计", 4, 3, none}})},
        {"调整小工日 unchecked", [](SettingsValues &v) { v.check(Check::SmallLabourAdjustment) = false; },
         list({{"小计", 2, 1, none}, {"合计", 3, 2, none}, {"总计", 4, 3, none}})},
        {"改扩建工程",
         [](SettingsValues &v) {
             v.o2 = {false, true};
             v.check(Check::SmallLabourAdjustment) = false;
         },
         list({{"小计", 2, 1, none}, {"扩建工程调整(小计×10%)", 2, 7, 0.1}, {"合计", 3, 2, none}, {"总计", 4, 3, none}})},
        {"高原地区 at 海拔3000米以上: the labour factor",
         [](SettingsValues &v) {
             v.combo(Combo::RegionAdjustment) = u("高原地区");
             v.combo(Combo::Altitude) = u("海拔3000米以上");
             v.check(Check::SmallLabourAdjustment) = false;
         },
         list({{"小计", 2, 1, none}, {"高原地区人工调整[系数×0.3]", 2, 7, 0.3}, {"合计", 3, 2, none},
               {"总计", 4, 3, none}})},
        {"高原地区 without altitude",
         [](SettingsValues &v) {
             v.combo(Combo::RegionAdjustment) = u("高原地区");
             v.check(Check::SmallLabourAdjustment) = false;
         },
         list({{"小计", 2, 1, none}, {"合计", 3, 2, none}, {"总计", 4, 3, none}})},
        {"原始森林地区 by its own name",
         [](SettingsValues &v) {
             v.combo(Combo::RegionAdjustment) = u("原始森林地区(室外)及沼泽地区");
             v.check(Check::SmallLabourAdjustment) = false;
         },
         list({{"小计", 2, 1, none}, {"原始森林地区(室外)及沼泽地区人工调整[系数×0.3]", 2, 7, 0.3}, {"合计", 3, 2, none},
               {"总计", 4, 3, none}})},
        {"表三甲折扣 -5 is a discount too",
         [](SettingsValues &v) {
             v.text(Text::Table3jDiscount) = u("-5");
             v.check(Check::SmallLabourAdjustment) = false;
         },
         list({{"小计", 2, 1, none}, {"合计", 3, 2, none}, {"折扣(-5%)", 3, 6, -0.05}, {"总计", 4, 3, none}})},
        {"表三甲折扣 0 is none",
         [](SettingsValues &v) {
             v.text(Text::Table3jDiscount) = u("0");
             v.check(Check::SmallLabourAdjustment) = false;
         },
         list({{"小计", 2, 1, none}, {"合计", 3, 2, none}, {"总计", 4, 3, none}})},
        {"everything, in its order",
         [](SettingsValues &v) {
             v.o2 = {false, true};
             v.combo(Combo::RegionAdjustment) = u("高原地区");
             v.combo(Combo::Altitude) = u("海拔4000米以上");
             v.text(Text::Table3jDiscount) = u("110");
         },
         list({{"小计", 2, 1, none}, {"扩建工程调整(小计×10%)", 2, 7, 0.1}, {"高原地区人工调整[系数×0.37]", 2, 7, 0.37},
               {"小工日调整(小计×15%)", 2, 8, 0.15}, {"合计", 3, 2, none}, {"折扣(110%)", 3, 6, 1.1},
               {"总计", 4, 3, none}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        SettingsValues values = defaultSettings();
        c.set(values);
        QString error;
        ASSERT_TRUE(writeTable3jRows(p.state, values, &error)) << error.toStdString();
        EXPECT_EQ(structureRows(p.state, "b3j"), c.rows);
    }
}

// 表三乙 carries the machine factor of the region (438 海拔3000米以上
// machines 0.54); 表三丙 has no regional row. Their discounts count only
// when the text comes after "0": -5 gives none.
TEST(Table3Rows, ShiftTableRowsFollowTheSettings)
{
    struct Case
    {
        const char *what;
        std::function<void(SettingsValues &)> set;
        QVector<StructureRow> machines, instruments;
    };
    const QVector<StructureRow> plain = list({{"小计", 2, 0, none}, {"合计", 4, 0, none}, {"总计", 6, 0, none}});
    const Case cases[] = {
        {"new item", [](SettingsValues &) {}, plain, plain},
        {"高原地区 at 海拔3000米以上: the machine factor",
         [](SettingsValues &v) {
             v.combo(Combo::RegionAdjustment) = u("高原地区");
             v.combo(Combo::Altitude) = u("海拔3000米以上");
         },
         list({{"小计", 2, 0, none}, {"高原地区机械调整[系数×0.54]", 3, 0, 0.54}, {"合计", 4, 0, none},
               {"总计", 6, 0, none}}),
         plain},
        {"高原地区 without altitude", [](SettingsValues &v) { v.combo(Combo::RegionAdjustment) = u("高原地区"); }, plain, plain},
        {"非固定沙漠地带 by its own name",
         [](SettingsValues &v) { v.combo(Combo::RegionAdjustment) = u("非固定沙漠地带(室外)"); },
         list({{"小计", 2, 0, none}, {"非固定沙漠地带(室外)机械调整[系数×0.2]", 3, 0, 0.2}, {"合计", 4, 0, none},
               {"总计", 6, 0, none}}),
         plain},
        {"discounts of 5 and 2.5 %",
         [](SettingsValues &v) {
             v.text(Text::Table3yDiscount) = u("5");
             v.text(Text::Table3bDiscount) = u("2.5");
         },
         list({{"小计", 2, 0, none}, {"合计", 4, 0, none}, {"折扣(5%)", 5, 0, 0.05}, {"总计", 6, 0, none}}),
         list({{"小计", 2, 0, none}, {"合计", 4, 0, none}, {"折扣(2.5%)", 5, 0, 0.025}, {"总计", 6, 0, none}})},
        {"表三乙折扣 -5 and 表三丙折扣 0",
         [](SettingsValues &v) {
             v.text(Text::Table3yDiscount) = u("-5");
             v.text(Text::Table3bDiscount) = u("0");
         },
         plain, plain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        SettingsValues values = defaultSettings();
        c.set(values);
        QString error;
        ASSERT_TRUE(writeTable3ybRows(p.state, values, &error)) << error.toStdString();
        EXPECT_EQ(structureRows(p.state, "b3y"), c.machines);
        EXPECT_EQ(structureRows(p.state, "b3b"), c.instruments);
    }
}

// The phases replace the structure rows and nothing else: quota, chapter
// and machine lines stay, another item's rows stay; a failing statement
// ends the phase with the database's message.
TEST(Table3Rows, ReplaceOnlyTheStructureRowsAndReportAFailure)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const qint64 quota = addQuota(p, "TXL1", 1, 2);
    const qint64 chapter = p.insert("b3j", row({{"项目名称", u("chapter")}, {"MainSORT", B3jMainSort::Chapter}}));
    const qint64 machine = p.insert("b3y", row({{"项目名称", u("machine")}, {"subsort", ShiftSubsort::Line}}));
    p.insert("b3j", row({{"项目名称", u("old 小计")}, {"MainSORT", 1}, {"SUBSORT", 2}}));
    p.insert("b3y", row({{"项目名称", u("old 合计")}, {"subsort", 4}}));
    p.insert("b3b", row({{"项目名称", u("old 总计")}, {"subsort", 6}}));
    p.insert("b3j", row({{"项目编号", u("T2")}, {"项目名称", u("other item")}, {"SUBSORT", 2}}));

    QString error;
    ASSERT_TRUE(writeTable3jRows(p.state, defaultSettings(), &error)) << error.toStdString();
    ASSERT_TRUE(writeTable3ybRows(p.state, defaultSettings(), &error)) << error.toStdString();
    EXPECT_EQ(structureRows(p.state, "b3j").size(), 4);
    EXPECT_EQ(structureRows(p.state, "b3y").size(), 3);
    EXPECT_EQ(structureRows(p.state, "b3b").size(), 3);
    EXPECT_EQ(p.value("b3j", quota, "章号").toString(), u("TXL1"));
    EXPECT_EQ(p.value("b3j", chapter, "项目名称").toString(), u("chapter"));
    EXPECT_EQ(p.value("b3y", machine, "项目名称").toString(), u("machine"));
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT count(*) FROM b3j WHERE 项目编号='T2'")).toInt(), 1);

    ASSERT_TRUE(p.state.projectConnection.exec(u("DROP TABLE b3b")));
    error.clear();
    EXPECT_FALSE(writeTable3ybRows(p.state, defaultSettings(), &error));
    EXPECT_FALSE(error.isEmpty());
    // 表三乙 rolled back with it.
    EXPECT_EQ(structureRows(p.state, "b3y").size(), 3);
    ASSERT_TRUE(p.state.projectConnection.exec(u("DROP TABLE b3j")));
    error.clear();
    EXPECT_FALSE(writeTable3jRows(p.state, defaultSettings(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The small-labour row is named after the band of the item's labour when
// the settings are applied: 99.5 days the band below 100, 100 days the band
// below 250 (445 10 %), from 250 days rate 0.
TEST(Table3Rows, SmallLabourRowTakesTheBandOfTheLabourDays)
{
    struct Case
    {
        double skilled, ordinary;
        const char *name;
        double rate;
    };
    const Case cases[] = {
        {60, 39.5, "小工日调整(小计×15%)", 0.15},
        {60, 40, "小工日调整(小计×10%)", 0.10},
        {200, 49.99, "小工日调整(小计×10%)", 0.10},
        {200, 50, "小工日调整(小计×0%)", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.skilled + c.ordinary);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        addQuota(p, "TXL1", c.skilled, c.ordinary);
        QString error;
        ASSERT_TRUE(writeTable3jRows(p.state, defaultSettings(), &error)) << error.toStdString();
        const QVector<StructureRow> rows = structureRows(p.state, "b3j");
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[1], (StructureRow {u(c.name), 2, 8, c.rate}));
    }
}

// An item of 260 labour days gets the small-labour row though nothing is
// charged on it yet; once edits bring the labour below 250 days, the 表三甲
// computation charges the adjustment again without the settings being
// applied anew. 260 days: 200 技工 + 60 普工, rate 0. Down to 120 days (80 +
// 40): the band below 250, 10 %: 8 技工 and 4 普工 days; 合计 and 总计 88 and
// 44.
TEST(Table3Rows, SmallLabourAdjustmentReturnsWhenTheLabourFalls)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.setSetting("C", 5, u("通信线路工程"));
    const qint64 quota = addQuota(p, "TXL1", 200, 60);
    QString error;
    ASSERT_TRUE(writeTable3jRows(p.state, defaultSettings(), &error)) << error.toStdString();
    const qint64 smallLabour =
        p.state.projectConnection
            .queryValue(u("SELECT id FROM b3j WHERE 项目编号=? AND MainSORT=?"),
                        {p.state.currentItemCode, B3jMainSort::SmallLabour})
            .toLongLong();
    ASSERT_NE(smallLabour, 0) << "no small-labour row at 260 days";

    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    EXPECT_DOUBLE_EQ(p.value("b3j", smallLabour, "结算技工").toDouble(), 0);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 200);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OrdinaryDays), 60);

    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE b3j SET 结算技工=80, 结算普工=40 WHERE id=?"), {quota}));
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    EXPECT_EQ(p.value("b3j", smallLabour, "项目名称").toString(), u("市话工程小工日调整(小计×10%)"));
    EXPECT_DOUBLE_EQ(p.value("b3j", smallLabour, "rate").toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(p.value("b3j", smallLabour, "结算技工").toDouble(), 8);
    EXPECT_DOUBLE_EQ(p.value("b3j", smallLabour, "结算普工").toDouble(), 4);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 88);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OrdinaryDays), 44);
}

// In the broadcast family only the pole-line chapters (5YD…) count: 300
// days of transmitters and 60 days of pole line take the band below 100 of
// the 广电管道线路工程 table (300 in the shipped broadcast tree, 15 %).
TEST(Table3Rows, BroadcastSmallLabourCountsThePoleLineChaptersOnly)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QString error;
    ASSERT_TRUE(openBroadcastLibrary(p, &error)) << error.toStdString();
    ASSERT_EQ(p.state.editionFamily, u("2"));
    addQuota(p, "GFS1", 200, 100);
    addQuota(p, "5yd2", 40, 20);
    SettingsValues values = defaultSettings();
    values.combo(Combo::ProjectType) = u("广电管道线路工程");
    ASSERT_TRUE(writeTable3jRows(p.state, values, &error)) << error.toStdString();
    const QVector<StructureRow> rows = structureRows(p.state, "b3j");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], (StructureRow {u("小工日调整(小计×15%)"), 2, 8, 0.15}));
}
