// The 表五甲 rows the settings write from the fee-rate tree. Every formula
// and amount below is read off data/libraries/db/feilv.tsv by hand: the
// people, per-person, management and supervision band tables and the
// shown rows under 0102.
#include "computeproject.h"

#include "common/rowkinds.h"
#include "engine/table5computation.h"
#include "feerules/managementfee.h"
#include "settings/feerows/feerowphases.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

struct WrittenRow
{
    QVariant number;
    QString name;
    QString note;
    QVariant quantity, price, total;
    int needed = 0;
    QVariant option;
    int subsort = 0;
    int sort = 0;
    qint64 id = 0;
    QVariant base;
};

QVector<WrittenRow> writtenRows(ComputeProject &p, const QString &item = QString())
{
    QVector<WrittenRow> rows;
    const QVector<QVariantList> values = p.state.projectConnection.queryRows(
        u("SELECT 序号, 费用名称, 备注, 数量, 单价, 合计, NEEDED, option, subsort, sort, id, base FROM B5j "
          "WHERE 项目编号=? ORDER BY sort, id"),
        {item.isEmpty() ? p.state.currentItemCode : item});
    for (const QVariantList &v : values)
        rows.append({v.value(0), v.value(1).toString(), v.value(2).toString(), v.value(3), v.value(4), v.value(5),
                     v.value(6).toInt(), v.value(7), v.value(8).toInt(), v.value(9).toInt(), v.value(10).toLongLong(),
                     v.value(11)});
    return rows;
}

std::optional<WrittenRow> rowNamed(const QVector<WrittenRow> &rows, const QString &name)
{
    for (const WrittenRow &r : rows)
        if (r.name == name)
            return r;
    return std::nullopt;
}

SettingsValues lineItem()
{
    SettingsValues values;
    values.combo(Combo::ProjectType) = u("通信线路工程");
    return values;
}

bool run(ComputeProject &p, const SettingsValues &values, QString *error)
{
    return writeTable5Rows(p.state, values, p.totals, error);
}

void addFeeRow(ComputeProject &p, qint64 id, qint64 parent, const char *syid, const char *name, const char *formula)
{
    ASSERT_TRUE(p.state.libraryConnection.exec(
        u("INSERT INTO feilv (id, PARENT, syid, 编号, 费率名称, 依据和算法, sc, sc1, sc2) VALUES (?, ?, ?, ?, ?, ?, 1, 0, 0)"),
        {id, parent, u(syid), id, u(name), u(formula)}));
}

// The crew dispatch fee of the older telecom trees, its two stages, and the
// large-machinery dispatch: rows the shipped tree lists under 表二 only.
void addDispatchFees(ComputeProject &p)
{
    addFeeRow(p, 5001, 123, "010216", "施工队伍调遣费", "");
    addFeeRow(p, 5002, 5001, "01021601", "技工调遣费", "");
    addFeeRow(p, 5003, 5001, "01021602", "成建制普工", "");
    addFeeRow(p, 5004, 123, "010217", "大型施工机械调遣费", "(大型施工机械调遣总吨位×调遣里程+200)×0.5");
}

} // namespace

TEST(Table5Rows, ShippedTreeGivesTheFeesInOutlineOrderAndTheTotalLast)
{
    // 16 shown fees under 0102 plus the root: 17 rows, the root as 总计 with
    // sort 17+1 = 18. No 表二 yet: A = 0 is 项目建设管理费 band 1, 工程费×2%
    // (bands 1-4 all read ×2% in the corrected tree), its 计算依据 saying
    // the base is 工程费 without tax. The two stages of 建设工程监理费 hang
    // under it (sort 7) without a number; 计取监理费 is off, so their 备注
    // stay empty. 生产准备费 without staff: 0, below 总计 (sort 19) and
    // outside it, numbered after every counted fee.
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QString error;
    ASSERT_TRUE(run(p, lineItem(), &error)) << error.toStdString();

    const struct
    {
        const char *number;
        const char *name;
        const char *note;
        int option;     // -1: empty
        int subsort;
        int sort;
    } expected[] = {
        {"1", "建设用地及综合赔补费", "按实计列", -1, 1, 1},
        {"2", "项目建设管理费", "工程费(除税价)×2%", -1, 1, 2},
        {"3", "可行性研究费", "按实计列", -1, 1, 3},
        {"4", "研究试验费", "按实计列", -1, 1, 4},
        {"5", "勘察设计费", "按实计列", -1, 1, 5},
        {"6", "环境影响评价费", "按实计列", -1, 1, 6},
        {"7", "建设工程监理费", "", -1, 1, 7},
        {"", "(1)设计阶段(含设计招标)", "", 2, 7, 8},
        {"", "(2)施工(含施工招标)及保修阶段", "", 2, 7, 9},
        {"8", "安全生产费", "建安费_除税价×1.5%", -1, 1, 10},
        {"9", "引进技术及进口设备其他费", "按实计列", -1, 1, 11},
        {"10", "工程保险费", "按实计列", -1, 1, 12},
        {"11", "工程招标代理费", "按实计列", -1, 1, 13},
        {"12", "专利及专用技术使用费", "按实计列", -1, 1, 14},
        {"13", "其他费用", "按实计列", -1, 1, 15},
        {"", "总计", "", 0, 0, 18},
        {"14", "生产准备费", "新增定员人数×生产准备费指标", -1, 0, 19},
    };
    const QVector<WrittenRow> rows = writtenRows(p);
    ASSERT_EQ(rows.size(), 17);
    for (int i = 0; i < rows.size(); ++i) {
        const auto &e = expected[i];
        const WrittenRow &r = rows.at(i);
        EXPECT_EQ(r.number.toString(), u(e.number)) << e.name;
        EXPECT_EQ(r.name, u(e.name));
        EXPECT_EQ(r.note, u(e.note)) << e.name;
        EXPECT_EQ(r.option.isNull() ? -1 : r.option.toInt(), e.option) << e.name;
        EXPECT_EQ(r.subsort, e.subsort) << e.name;
        EXPECT_EQ(r.sort, e.sort) << e.name;
        EXPECT_EQ(r.needed, u(e.name) == u("生产准备费") ? 0 : 1) << e.name;
    }
    const std::optional<WrittenRow> root = rowNamed(rows, u("总计"));
    const std::optional<WrittenRow> supervision = rowNamed(rows, u("建设工程监理费"));
    ASSERT_TRUE(root && supervision);
    EXPECT_EQ(rowNamed(rows, u("(1)设计阶段(含设计招标)"))->base.toLongLong(), supervision->id) << "sjfyb ran";
    EXPECT_EQ(rowNamed(rows, u("安全生产费"))->base.toLongLong(), root->id);
    EXPECT_EQ(rowNamed(rows, u("生产准备费"))->total.toDouble(), 0);
}

TEST(Table5Rows, TheTable2TotalPicksManagementAndSupervisionBands)
{
    // A = the 表二 root (sort 1) in 万元. Management bands (SubIndex1):
    // ≤100, 300, 500, 1000 → ×2%, ≤2000 → band 5; supervision bands: ≤500
    // → 4, ≤800 → 5, ≤3000 → 7; design stage from 632, construction stage
    // by 工程类型 (线路 1015).
    const struct
    {
        std::optional<double> table2Root;
        bool k24;
        const char *type;
        const char *management, *design, *construction;
        const char *why;
    } cases[] = {
        {std::nullopt, true, "通信线路工程", "工程费×2%", "工程费×0.33%", "工程费×3.3%", "no 表二: A 0, band 1 each"},
        {5000000, true, "通信线路工程", "工程费×2%", "9900+(工程费-3000000)×0.33%", "99000+(工程费-3000000)×3.3%",
         "500万 stays in band 3 and supervision band 4: bounds hold their own amount"},
        {6000000, true, "通信线路工程", "工程费×2%", "16500+(工程费-5000000)×0.272%",
         "165000+(工程费-5000000)×2.72%", "600万: management band 4, supervision band 5"},
        {6000000, false, "通信线路工程", "工程费×2%", "", "", "计取监理费 off: both stages empty"},
        {20000000, true, "通信线路工程", "200000+(工程费-10000000)×1.5%", "30100+(工程费-10000000)×0.24%",
         "301000+(工程费-10000000)×2.4%", "2000万: management band 5, supervision band 7"},
        {6000000, true, "", "工程费×2%", "16500+(工程费-5000000)×0.272%", "",
         "no 工程类型: no construction-stage table"},
    };
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        if (c.table2Root)
            p.insert("b2", row({{"费用名称", u("建筑安装工程费")}, {"合计", *c.table2Root}, {"sort", 1}, {"OPTION", 0}}));
        SettingsValues values = lineItem();
        values.combo(Combo::ProjectType) = u(c.type);
        values.check(Check::SupervisionFee) = c.k24;
        QString error;
        ASSERT_TRUE(run(p, values, &error)) << error.toStdString();
        const QVector<WrittenRow> rows = writtenRows(p);
        // Each 计算依据 says its base is 工程费 without tax.
        EXPECT_EQ(rowNamed(rows, u("项目建设管理费"))->note, withWorksCostColumn(u(c.management))) << c.why;
        EXPECT_EQ(rowNamed(rows, u("(1)设计阶段(含设计招标)"))->note, withWorksCostColumn(u(c.design))) << c.why;
        EXPECT_EQ(rowNamed(rows, u("(2)施工(含施工招标)及保修阶段"))->note, withWorksCostColumn(u(c.construction)))
            << c.why;
    }
}

TEST(Table5Rows, SupervisionAtSixMillionComputesToTheBandFiveAmount)
{
    // 表二 6,000,000 with 计取监理费: construction stage band 5,
    // 165000+(6000000-5000000)×2.72% = 165000+27200 = 192200 (band 1's
    // ×3.3% would give 198000); design stage 16500+1000000×0.272% = 19220.
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.insert("b2", row({{"费用名称", u("建筑安装工程费")}, {"合计", 6000000}, {"sort", 1}, {"OPTION", 0}}));
    SettingsValues values = lineItem();
    values.check(Check::SupervisionFee) = true;
    QString error;
    ASSERT_TRUE(run(p, values, &error)) << error.toStdString();
    p.totals.set(FeeTotals::BuildingAndInstallation, 6000000);
    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    const QVector<WrittenRow> rows = writtenRows(p);
    EXPECT_DOUBLE_EQ(rowNamed(rows, u("(2)施工(含施工招标)及保修阶段"))->total.toDouble(), 192200);
    EXPECT_DOUBLE_EQ(rowNamed(rows, u("(1)设计阶段(含设计招标)"))->total.toDouble(), 19220);
}

// 工程监理费 takes its band from 工程费 at every computation of 表五甲, as
// 项目建设管理费 does. The settings OK chose band 1 (表二 not computed yet:
// 工程费×3.3% and ×0.33%); an equipment item whose 工程费 is computed at
// 10,749,927.71 is in band 7 of both stages (1000万 to 3000万):
//   construction (1016): 301000 + 749927.71 × 2.4 % = 301000 + 17998.265
//     → 318998.27 (band 1 would charge 354747.61);
//   design (632): 30100 + 749927.71 × 0.24 % = 30100 + 1799.8265 → 31899.83.
// A formula the user typed stays as typed.
TEST(Table5Rows, SupervisionTakesTheBandOfTheComputedProjectCost)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.setSetting("C", 5, u("设备安装工程"));
    SettingsValues values = lineItem();
    values.combo(Combo::ProjectType) = u("设备安装工程");
    values.check(Check::SupervisionFee) = true;
    QString error;
    ASSERT_TRUE(run(p, values, &error)) << error.toStdString();
    const QString construction = u("(2)施工(含施工招标)及保修阶段");
    const QString design = u("(1)设计阶段(含设计招标)");
    EXPECT_EQ(rowNamed(writtenRows(p), construction)->note, u("工程费(除税价)×3.3%"));

    p.totals.set(FeeTotals::BuildingAndInstallation, 10749927.71);
    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
    QVector<WrittenRow> rows = writtenRows(p);
    EXPECT_EQ(rowNamed(rows, construction)->note, u("301000+(工程费(除税价)-10000000)×2.4%"));
    EXPECT_DOUBLE_EQ(rowNamed(rows, construction)->total.toDouble(), 318998.27);
    EXPECT_EQ(rowNamed(rows, design)->note, u("30100+(工程费(除税价)-10000000)×0.24%"));
    EXPECT_DOUBLE_EQ(rowNamed(rows, design)->total.toDouble(), 31899.83);
    // 318998.27 + 31899.83 = 350898.10 in the fee above the stages.
    EXPECT_DOUBLE_EQ(rowNamed(rows, u("建设工程监理费"))->total.toDouble(), 350898.10);

    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE B5j SET 备注='100000' WHERE 费用名称=?"), {construction}));
    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
    rows = writtenRows(p);
    EXPECT_EQ(rowNamed(rows, construction)->note, u("100000"));
    EXPECT_DOUBLE_EQ(rowNamed(rows, construction)->total.toDouble(), 100000);
}

// 技工调遣费's people follow the labour days at every computation: written
// at the OK with 480 days (band 1, 5 people at 141 yuan, 30 km), the item
// then gets 300 more days: 780 is band 2, 10 people, 10 × 2 × 141 = 2820
// (not 5 × 2 × 141 = 1410). A text the user typed stays.
TEST(Table5Rows, CrewDispatchFollowsTheComputedLabourDays)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    addDispatchFees(p);
    p.setSetting("C", 5, u("通信线路工程"));
    p.setSetting("T", 4, u("30"));
    p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"结算技工", 480}, {"MainSORT", 0}}));
    SettingsValues values = lineItem();
    values.text(Text::DispatchDistance) = u("30");
    QString error;
    ASSERT_TRUE(run(p, values, &error)) << error.toStdString();
    const QString crew = u("(1)技工调遣费");
    ASSERT_EQ(rowNamed(writtenRows(p), crew)->note, u("5×2×141元/人"));

    p.insert("b3j", row({{"定额编号", u("TXL1-002")}, {"结算技工", 300}, {"MainSORT", 0}}));
    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
    QVector<WrittenRow> rows = writtenRows(p);
    EXPECT_EQ(rowNamed(rows, crew)->note, u("10×2×141元/人"));
    EXPECT_DOUBLE_EQ(rowNamed(rows, crew)->quantity.toDouble(), 10);
    EXPECT_DOUBLE_EQ(rowNamed(rows, crew)->total.toDouble(), 2820);

    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE B5j SET 备注='3×2×141元/人' WHERE 费用名称=?"), {crew}));
    ASSERT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
    rows = writtenRows(p);
    EXPECT_EQ(rowNamed(rows, crew)->note, u("3×2×141元/人"));
    EXPECT_DOUBLE_EQ(rowNamed(rows, crew)->total.toDouble(), 846);
}

TEST(Table5Rows, EditionFamilyDecidesManagementAndQualitySupervisionRows)
{
    // 工程质量监督费 (shown here) takes its formula by 工程类型 from parent 92:
    // 线路 建筑安装工程费×0.15%. Telecom lists it as a numbered fee; the other
    // families list it within the fee above, unnumbered and uncounted, so
    // the fee after it takes its number (生产准备费, below 总计, is numbered
    // last). The oldest family takes the management fee from 261 (线路, band 1
    // 工程费×1.5%), halved without 成立筹建机构; its tree names the row
    // 建设单位管理费, the 2016 tree 项目建设管理费.
    const struct
    {
        const char *family;
        bool k28;
        const char *managementName;
        const char *management;
        const char *qualityName;
        const char *qualityNumber;
        int qualitySubsort;
        const char *nextNumber;   // a fee listed after it
    } cases[] = {
        {"", false, "项目建设管理费", "工程费(除税价)×2%", "工程质量监督费", "14", 1, "15"},
        {"1", false, "项目建设管理费", "工程费(除税价)×1.5%×50%", "其中:工程质量监督费", "", 0, "14"},
        {"1", true, "项目建设管理费", "工程费(除税价)×1.5%", "其中:工程质量监督费", "", 0, "14"},
        {"1", false, "建设单位管理费", "工程费(除税价)×1.5%×50%", "其中:工程质量监督费", "", 0, "14"},
        {"2", false, "项目建设管理费", "工程费(除税价)×2%", "其中:工程质量监督费", "", 0, "14"},
    };
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        ASSERT_TRUE(p.state.libraryConnection.exec(u("UPDATE feilv SET sc=1 WHERE id=143")));
        addFeeRow(p, 5010, 123, "010216", "其他费用(二)", "按实计列");
        ASSERT_TRUE(p.state.libraryConnection.exec(u("UPDATE feilv SET 费率名称=? WHERE id=125"),
                                                   {u(c.managementName)}));
        p.state.editionFamily = u(c.family);
        SettingsValues values = lineItem();
        values.check(Check::PreparatoryOffice) = c.k28;
        QString error;
        ASSERT_TRUE(run(p, values, &error)) << error.toStdString();
        const QVector<WrittenRow> rows = writtenRows(p);
        EXPECT_EQ(rows.size(), 19) << c.family;
        ASSERT_TRUE(rowNamed(rows, u(c.managementName))) << c.family << c.managementName;
        EXPECT_EQ(rowNamed(rows, u(c.managementName))->note, u(c.management)) << c.family << c.managementName;
        const std::optional<WrittenRow> quality = rowNamed(rows, u(c.qualityName));
        ASSERT_TRUE(quality) << c.family;
        EXPECT_EQ(quality->note, u("建筑安装工程费×0.15%"));
        EXPECT_EQ(quality->number.toString(), u(c.qualityNumber)) << c.family;
        EXPECT_EQ(quality->subsort, c.qualitySubsort) << c.family;
        EXPECT_EQ(rowNamed(rows, u("其他费用(二)"))->number.toString(), u(c.nextNumber)) << c.family;
    }
}

TEST(Table5Rows, DispatchStagesByLabourDaysAndDistance)
{
    // People by the item's quota labour days (结算技工, MainSORT 0, whole
    // days), table 429 (线路) or 425 (设备); fee per person from 427 by the
    // settings' distance band (26 km first bound, then 200 km steps: 150 km
    // is band 1, 2500 km band 13). Open-ended bands count the steps begun.
    // 成建制普工 only for 线路: people from 700 by T5, fee from 428, open-ended
    // beyond 2000 km.
    const struct
    {
        const char *type;
        std::vector<double> days;
        const char *distance;
        const char *organisedDays;
        const char *crewNote;
        std::optional<double> people, fee;
        const char *organisedNote;
        std::optional<double> organisedPeople, organisedFee;
        const char *why;
    } cases[] = {
        {"通信线路工程", {480}, "30", "", "5×2×141元/人", 5, 141, "×2×80元/人", std::nullopt, 80,
         "480 days band 1 (5), 30 km band 1 (141); no 成建制 days: no people, 428 band 1 80"},
        {"通信线路工程", {480}, "150", "", "5×2×141元/人", 5, 141, "×2×80元/人", std::nullopt, 80,
         "150 km still band 1 of the settings' bands"},
        {"通信线路工程", {480}, "4500", "", "5×2×1319元/人", 5, 1319, "×2×520元/人", std::nullopt, 520,
         "4500 km band 99: 1271+ceil(100/200)×48 = 1319; 428 band 99 too: 500+ceil(100/200)×20 = 520"},
        {"通信线路工程", {480}, "20", "", "5×2×0元/人", 5, std::nullopt, "×2×0元/人", std::nullopt, std::nullopt,
         "20 km band 0: no row in 427 or 428"},
        {"通信线路工程", {300.4, 299.8}, "30", "", "10×2×141元/人", 10, 141, "×2×80元/人", std::nullopt, 80,
         "300.4+299.8 = 600.2, 600 days: band 2 (10)"},
        {"通信线路工程", {35000}, "30", "", "123×2×141元/人", 123, 141, "×2×80元/人", std::nullopt, 80,
         "35000 days band 99: 120+ceil(5000/5000)×3 = 123"},
        {"设备安装工程", {5200}, "30", "1500", "38×2×141元/人", 38, 141, "", std::nullopt, std::nullopt,
         "设备 5200 days band 99: 35+ceil(200/1000)×3 = 38; no 成建制 outside 线路"},
        {"通信线路工程", {480}, "2500", "1500", "5×2×918元/人", 5, 918, "15×2×500元/人", 15, 500,
         "2500 km: 427 band 13 (918); 1500 成建制 days band 2 (15), 428 band 99 "
         "500+max(0, ceil(-1900/200))×20 = 500"},
        {"通信线路工程", {480}, "", "1500", "", std::nullopt, std::nullopt, "", std::nullopt, std::nullopt,
         "施工调遣里程 empty: no dispatch values at all"},
    };
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        addDispatchFees(p);
        for (const double d : c.days)
            p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"结算技工", d}, {"MainSORT", 0}}));
        // A subtotal row carries days too; only quota rows count.
        p.insert("b3j", row({{"项目名称", u("合计")}, {"结算技工", 9000}, {"MainSORT", 2}}));
        SettingsValues values = lineItem();
        values.combo(Combo::ProjectType) = u(c.type);
        values.text(Text::DispatchDistance) = u(c.distance);
        values.text(Text::OrganisedLabourDays) = u(c.organisedDays);
        QString error;
        ASSERT_TRUE(run(p, values, &error)) << error.toStdString();
        const QVector<WrittenRow> rows = writtenRows(p);
        const std::optional<WrittenRow> crew = rowNamed(rows, u("(1)技工调遣费"));
        const std::optional<WrittenRow> organised = rowNamed(rows, u("(2)成建制普工"));
        const std::optional<WrittenRow> parent = rowNamed(rows, u("施工队伍调遣费"));
        ASSERT_TRUE(crew && organised && parent) << c.why;
        EXPECT_EQ(crew->note, u(c.crewNote)) << c.why;
        EXPECT_EQ(crew->quantity.isNull() ? std::nullopt : std::optional<double>(crew->quantity.toDouble()), c.people)
            << c.why;
        EXPECT_EQ(crew->price.isNull() ? std::nullopt : std::optional<double>(crew->price.toDouble()), c.fee) << c.why;
        EXPECT_EQ(organised->note, u(c.organisedNote)) << c.why;
        EXPECT_EQ(organised->quantity.isNull() ? std::nullopt
                                               : std::optional<double>(organised->quantity.toDouble()),
                  c.organisedPeople)
            << c.why;
        EXPECT_EQ(organised->price.isNull() ? std::nullopt : std::optional<double>(organised->price.toDouble()),
                  c.organisedFee)
            << c.why;
        for (const WrittenRow &stage : {*crew, *organised}) {
            EXPECT_EQ(stage.option.toInt(), B5jOption::Stage);
            EXPECT_EQ(stage.subsort, parent->sort) << "both stages hang under the dispatch fee";
            EXPECT_EQ(stage.base.toLongLong(), parent->id);
            EXPECT_TRUE(stage.number.toString().isEmpty());
        }
    }
}

TEST(Table5Rows, FormulasBoundToThisOksSettings)
{
    // The values typed in this OK count, not the rows saved before it (here
    // 2 people, index 5, 99 t): 10 people × 1000 = 10000; a count that is
    // not above "0" in text order gives 0. The machinery dispatch binds its
    // tonnage and distance: (20 t × 150 km + 200) × 0.5 = 1600; no tonnage
    // gives 0, not the formula's (0 + 200) × 0.5.
    const struct
    {
        const char *staff, *index, *tonnage, *distance;
        double preparation, machinery;
    } cases[] = {
        {"10", "1000", "20", "150", 10000, 1600},
        {"0", "1000", "", "150", 0, 0},
        {"-5", "1000", "4", "", 0, 100},
        {"", "1000", "4", "30", 0, 160},
    };
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        addDispatchFees(p);
        p.setSetting("T", 14, u("2"));
        p.setSetting("T", 25, u("5"));
        p.setSetting("T", 16, u("99"));
        p.setSetting("T", 4, u("99"));
        SettingsValues values = lineItem();
        values.text(Text::NewStaff) = u(c.staff);
        values.text(Text::PreparationPerPerson) = u(c.index);
        values.text(Text::MachineDispatchTonnage) = u(c.tonnage);
        values.text(Text::DispatchDistance) = u(c.distance);
        QString error;
        ASSERT_TRUE(run(p, values, &error)) << error.toStdString();
        const QVector<WrittenRow> rows = writtenRows(p);
        EXPECT_DOUBLE_EQ(rowNamed(rows, u("生产准备费"))->total.toDouble(), c.preparation) << c.staff;
        const std::optional<WrittenRow> machinery = rowNamed(rows, u("大型施工机械调遣费"));
        EXPECT_DOUBLE_EQ(machinery->total.toDouble(), c.machinery) << c.tonnage;
        EXPECT_EQ(machinery->needed, 0);
        EXPECT_EQ(machinery->note, u("(大型施工机械调遣总吨位×调遣里程+200)×0.5"));
    }
}

TEST(Table5Rows, ReplacesOnlyTheCurrentItemsRowsAndKeepsThemWithoutFeeRows)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.insert("B5j", row({{"费用名称", u("勘察设计费(计算器)")}, {"sort", 1}}));
    p.insert("B5j", row({{"项目编号", u("T2")}, {"费用名称", u("其他项目")}, {"sort", 1}}));
    QString error;
    ASSERT_TRUE(run(p, lineItem(), &error)) << error.toStdString();
    EXPECT_EQ(writtenRows(p).size(), 17);
    EXPECT_FALSE(rowNamed(writtenRows(p), u("勘察设计费(计算器)")));
    EXPECT_EQ(writtenRows(p, u("T2")).size(), 1) << "another item keeps its rows";

    // A library without shown 表五甲 rows leaves the table as it stands.
    ASSERT_TRUE(p.state.libraryConnection.exec(u("UPDATE feilv SET sc=0 WHERE syid LIKE '0102%'")));
    p.state.projectConnection.exec(u("DELETE FROM B5j WHERE 费用名称<>?"), {u("总计")});
    ASSERT_TRUE(run(p, lineItem(), &error)) << error.toStdString();
    ASSERT_EQ(writtenRows(p).size(), 1);
    EXPECT_EQ(writtenRows(p).first().name, u("总计"));
}

TEST(Table5Rows, AFailingStatementLeavesTheOldRowsAndReportsIt)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.insert("B5j", row({{"费用名称", u("旧行")}, {"sort", 1}}));
    ASSERT_TRUE(p.state.projectConnection.exec(
        u("CREATE TRIGGER refuse BEFORE INSERT ON B5j WHEN NEW.费用名称='生产准备费' "
          "BEGIN SELECT RAISE(ABORT, 'refused here'); END")));
    QString error;
    EXPECT_FALSE(run(p, lineItem(), &error));
    EXPECT_TRUE(error.contains(u("refused here"))) << error.toStdString();
    const QVector<WrittenRow> rows = writtenRows(p);
    ASSERT_EQ(rows.size(), 1) << "the half-written table is rolled back";
    EXPECT_EQ(rows.first().name, u("旧行"));
}
