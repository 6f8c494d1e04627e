// Fee formulas (jsgs), fee variables (jsbl) and the fee totals restored from
// the saved tables (LoadFeeTotals). Every amount is worked by hand in the
// comment beside it.
#include "computeproject.h"

#include "engine/feeformulas.h"
#include "common/rowkinds.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

using Slots = std::vector<std::pair<int, double>>;

// Builds a FeeTotals with only the listed slots set, each pair being a slot index and a value; an
// unlisted slot, such as InstalledEquipment in the (工程费+其他费) case, reads as 0 in a formula.
FeeTotals totalsWith(const Slots &values)
{
    FeeTotals totals;
    for (const auto &entry : values)
        totals.set(entry.first, entry.second);
    return totals;
}

// Inserts one 表二 row for the given item; sort defaults to 0 and OPTION to 1, so a row is the root
// only when a caller passes B2Option::Root.
void b2Row(ComputeProject &p, const char *item, const char *name, double total, int sort = 0, int option = 1)
{
    p.insert("b2", row({{"项目编号", u(item)}, {"费用名称", u(name)}, {"合计", total}, {"sort", sort}, {"OPTION", option}}));
}

} // namespace

TEST(Jsgs, EvaluatesFeeFormulaTextsByTheirRules)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Another item's rows stand first in the table and never count.
    b2Row(p, "T2", "其它", 999);
    b2Row(p, "T2", "二", 999);
    // T1's rows give the amounts the cases expect: 250 for the formula 其它 and 7 for the second 二
    // in 二+二, while T2's 999 would show if the item were ignored.
    b2Row(p, "T1", "其它", 250);
    b2Row(p, "T1", "二", 7);

    // Each case gives a formula, the text replacements jsgs applies to it, the slots set
    // beforehand, the expected amount and the worked reason printed on failure.
    const struct
    {
        const char *formula;
        std::vector<FormulaReplacement> replacements;
        Slots given;
        double expected;
        const char *why;
    } cases[] = {
        {"(一+二+三)×3.5% 按规定计取", {{u("一"), u("100")}, {u("二"), u("50")}, {u("三"), u("10")}}, {}, 5.6,
         "cut at the blank: (100+50+10)*3.5*0.01 = 160*0.035 = 5.6"},
        {"人工费[技工总工日×114]元", {}, {{FeeTotals::SkilledDays, 12.5}, {FeeTotals::LabourFee, 999}}, 1425,
         "only 技工总工日×114 between the brackets counts: 12.5*114 = 1425"},
        {"(运价:120×运距:50+运价:80×运距:10)×2", {}, {}, 13600,
         "labels before numbers vanish: (120*50+80*10)*2 = (6000+800)*2 = 13600"},
        {"一+一", {{u("一"), u("5")}}, {}, 5,
         "only the first 一 becomes 5; the second is the 表二 row named 一, none: 5+0 = 5"},
        {"二+二", {{u("二"), u("5")}}, {}, 12, "the second 二 is the item's 表二 row named 二: 5+7 = 12"},
        {"人工费", {}, {{FeeTotals::LabourFee, 1234.567}}, 1234.567, "a single number is not rounded"},
        {"人工费×1", {}, {{FeeTotals::LabourFee, 1234.567}}, 1234.57, "1234.567*1 rounds to two decimals"},
        {"人工费×10%/按规定", {}, {{FeeTotals::LabourFee, 100}}, 10, "cut at the /: 100*10*0.01 = 10"},
        {"人工费×2 按实计列", {}, {{FeeTotals::LabourFee, 100}}, 200, "the note after the blank is cut: 100*2"},
        {"人工费×2/3", {}, {{FeeTotals::LabourFee, 100}}, 200, "a formula cannot divide: /3 is cut, 100*2"},
        {"人工费5×2", {}, {{FeeTotals::LabourFee, 100}}, 10,
         "a name directly before a number is a label, even a fee variable: 5*2"},
        {"100元×2", {}, {}, 200, "元 is ignored: 100*2"},
        {"按实计列", {}, {}, 0, "no variable and no 表二 row of that name: 0"},
        {"其它", {}, {}, 250, "no fee variable: the 合计 of this item's 表二 row 其它"},
        {"工程费×2%", {}, {{FeeTotals::BuildingAndInstallation, 20000}, {FeeTotals::InstalledEquipment, 5000}}, 500,
         "工程费 = slot 12 + slot 6 = 25000; *2*0.01 = 500"},
        {"(工程费+其他费)×3%", {}, {{FeeTotals::BuildingAndInstallation, 1000}, {FeeTotals::OtherCosts, 500}}, 45,
         "(1000+0+500)*3*0.01 = 45"},
        {"技工总工日×114+普工总工日×61", {}, {{FeeTotals::SkilledDays, 21.55}, {FeeTotals::OrdinaryDays, 18.06}},
         3558.36, "21.55*114 + 18.06*61 = 2456.70 + 1101.66 = 3558.36"},
        {"主要材料费×0.3%", {}, {{FeeTotals::DomesticMaterials, 6993}}, 20.98,
         "主要材料费 is slot 3: 6993*0.3*0.01 = 20.979, rounded 20.98"},
        {"10.8元/km", {}, {}, 10.8, "元 is ignored, the unit after / cut: 10.8"},
        {"1.005元", {}, {}, 1.005, "a single number stays as it is"},
        {"1.005×1", {}, {}, 1.01, "1.005 rounds half away from zero to 1.01"},
        {"10-人工费", {}, {{FeeTotals::LabourFee, -50}}, 60, "a negative value joins as 10--50 = 60"},
        {"  人工费×1%", {}, {{FeeTotals::LabourFee, 300}}, 3, "blanks in front are no note: 300*1*0.01 = 3"},
        {"(人工费", {}, {{FeeTotals::LabourFee, 300}}, 0, "(300 does not evaluate: 0"},
        {"", {}, {}, 0, "an empty formula is 0"},
    };
    // Every case gets fresh totals and a fresh FeeFormulas, so a slot or share written while one
    // formula is read cannot carry into the next.
    for (const auto &c : cases) {
        FeeTotals totals = totalsWith(c.given);
        FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals);
        // The replacements are kept in a std::vector in the case table and are copied into the
        // QVector that jsgs takes.
        EXPECT_DOUBLE_EQ(formulas.jsgs(u(c.formula), QVector<FormulaReplacement>(c.replacements.begin(),
                                                                                  c.replacements.end())),
                         c.expected)
            << c.formula << ": " << c.why;
    }
}

TEST(Jsgs, BothDispatchNamesRunTheDispatchComputationFirst)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Stands in for the dispatch computation: 5 people at 174 yuan each.
    int runs = 0;
    // Counts its runs and fills both dispatch slots; FeeFormulas takes it as its fourth argument
    // and calls it when a dispatch name is read.
    const auto dispatch = [&runs](FeeTotals &totals) {
        ++runs;
        totals.set(FeeTotals::DispatchPeople, 5);
        totals.set(FeeTotals::DispatchFeePerPerson, 174);
    };
    // Right after opening slots 16 and 17 are empty: either order of the
    // names gives 174*5*2 = 1740.
    for (const char *formula : {"单位调遣费定额×调遣人数×2", "调遣人数×单位调遣费定额×2"}) {
        FeeTotals totals;
        FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals, dispatch);
        runs = 0;
        EXPECT_DOUBLE_EQ(formulas.jsgs(u(formula)), 1740) << formula;
        // Two runs for the two names: each name runs the computation itself, rather than the first
        // run's slots serving the second name.
        EXPECT_EQ(runs, 2) << formula;
    }
    // Without a dispatch computation the names read their slots as they stand.
    FeeTotals totals = totalsWith({{FeeTotals::DispatchPeople, 3}, {FeeTotals::DispatchFeePerPerson, 100}});
    // A default-constructed DispatchComputation runs nothing, so the names read the values 3 and
    // 100 that totalsWith set.
    FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals, FeeFormulas::DispatchComputation());
    EXPECT_DOUBLE_EQ(formulas.jsgs(u("调遣人数×单位调遣费定额×2")), 600);   // 3*100*2
}

TEST(Jsbl, LabourNamesLeaveTheirSharesForTheTable2Split)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Skilled labour 2456.70 of the 3558.36 labour fee, and 21.55 skilled of 39.61 total days,
    // give the two shares read back below.
    FeeTotals totals = totalsWith({{FeeTotals::SkilledLabourFee, 2456.70},
                                   {FeeTotals::LabourFee, 3558.36},
                                   {FeeTotals::SkilledDays, 21.55},
                                   {FeeTotals::OrdinaryDays, 18.06}});
    FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals);

    EXPECT_DOUBLE_EQ(formulas.jsbl(u("人工费")), 3558.36);
    // Reading 人工费 through jsbl stores the skilled share of the labour fee in totals, rounded to
    // two decimals.
    EXPECT_DOUBLE_EQ(totals.labourCostSkilledShare, 0.69);   // 2456.70 / 3558.36 = 0.6904
    // 总工日 = 21.55 + 18.06 = 39.61, a single number, unrounded.
    EXPECT_DOUBLE_EQ(formulas.jsgs(u("总工日")), 39.61);
    // 总工日 is evaluated through jsgs, not jsbl, and still records workdaySkilledShare.
    EXPECT_DOUBLE_EQ(totals.workdaySkilledShare, 0.54);      // 21.55 / 39.61 = 0.5441

    // A zero total gives 0 and leaves the share it had.
    totals.set(FeeTotals::LabourFee, 0);
    totals.set(FeeTotals::SkilledDays, 0);
    totals.set(FeeTotals::OrdinaryDays, 0);
    EXPECT_DOUBLE_EQ(formulas.jsbl(u("人工费")), 0);
    EXPECT_DOUBLE_EQ(formulas.jsbl(u("总工日")), 0);
    // Both shares still hold 0.69 and 0.54 from the reads above: a zero total neither changes them
    // nor clears them.
    EXPECT_DOUBLE_EQ(totals.labourCostSkilledShare, 0.69);
    EXPECT_DOUBLE_EQ(totals.workdaySkilledShare, 0.54);
}

TEST(Jsbl, ReadsVariablesFromTheItemsSavedRowsAndSettings)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Another item's rows and settings, first in every table, never count.
    p.insert("B4j", row({{"项目编号", u("T2")}, {"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal},
                         {"合计_增值税", 999}}));
    p.insert("xtbl", row({{"项目编号", u("T2")}, {"变量", u("T")}, {"编号", 4}, {"值", u("300")}}));
    b2Row(p, "T2", "销项税额", 999);

    // 表四 print tables: the VAT of the 总计 row (subsort 7), not of 合计 (6).
    p.insert("B4j", row({{"名称", u("合计")}, {"subsort", PrintSubsort::FeeTotal}, {"合计_增值税", 5}}));
    // 630.37 is the 总计 VAT that 国内主材_增值税 expects; the 合计 row's 5 would show if the subsort were
    // ignored.
    p.insert("B4j", row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}, {"合计_增值税", 630.37}}));
    // Each other print table has its own 总计 VAT, so each _增值税 name is shown reading its own table:
    // 局领主材 from B4j_JL (12), 需要安装设备 from B4j_XY (13) and 不需安装设备 from B4j_BX (14).
    p.insert("B4j_JL", row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}, {"合计_增值税", 12}}));
    p.insert("B4j_XY", row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}, {"合计_增值税", 13}}));
    p.insert("B4j_BX", row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}, {"合计_增值税", 14}}));
    // 光电缆费 sums B4j's 光缆 and 电缆 subtotals, 1000+200, while 光电缆设备费 reads B4j_XY, which has only a
    // 光缆 subtotal, 50.
    p.insert("B4j", row({{"名称", u("光缆(小计)")}, {"subsort", PrintSubsort::CategorySubtotal}, {"合计", 1000}}));
    p.insert("B4j", row({{"名称", u("电缆(小计)")}, {"subsort", PrintSubsort::CategorySubtotal}, {"合计", 200}}));
    p.insert("B4j_XY", row({{"名称", u("光缆(小计)")}, {"subsort", PrintSubsort::CategorySubtotal}, {"合计", 50}}));
    // 表三甲: the 合计 row holds the days before the discount, 总计 after it.
    p.insert("b3j", row({{"项目名称", u("合计")}, {"SUBSORT", B3jSubSort::Total}, {"MainSORT", B3jMainSort::Total},
                         {"结算技工", 20}, {"结算普工", 16}}));
    // The _折扣前 names read the 合计 row, 20 and 16 days, not the discounted 18 and 14.4 of 总计.
    p.insert("b3j", row({{"项目名称", u("总计")}, {"SUBSORT", B3jSubSort::GrandTotal},
                         {"MainSORT", B3jMainSort::GrandTotal}, {"结算技工", 18}, {"结算普工", 14.4}}));
    // These 表二 rows feed the 建安费 names; 建安费_增值税 and 销项税额 both read 1661.91 from T1's 销项税额, not
    // T2's 999.
    b2Row(p, "T1", "建安工程费(除税价)", 18465.70);
    b2Row(p, "T1", "建安工程费(含税价)", 20127.61);
    b2Row(p, "T1", "销项税额", 1661.91);
    b2Row(p, "T1", "辅助材料费", 20.98);
    // 表五甲's root row gives 其它费_增值税 from 合计_增值税 and 其它费_含税价 from 合计_含税价.
    p.insert("B5j", row({{"费用名称", u("总计")}, {"option", B5jOption::Root}, {"合计", 679.54},
                         {"合计_增值税", 24.93}, {"合计_含税价", 704.47}}));
    // Settings T4, T16, T14 and T25 feed 调遣运距, 总吨位, 设计定员 and 生产准备费指标; 新增定员人数 reads T14 as well.
    p.setSetting("T", 4, u("150"));
    p.setSetting("T", 16, u("14"));
    p.setSetting("T", 14, u("6"));
    p.setSetting("T", 25, u("800"));

    // ImportedInstalledEquipment is set directly, so 引进需要安装设备 is shown reading a slot, not a
    // table.
    FeeTotals totals = totalsWith({{FeeTotals::ImportedInstalledEquipment, 600}});
    FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals);
    const struct
    {
        const char *name;
        double expected;
    } cases[] = {
        {"国内主材_增值税", 630.37},
        {"局领主材_增值税", 12},
        {"需要安装设备_增值税", 13},
        {"不需安装设备_增值税", 14},
        {"技工总工日_折扣前", 20},
        {"普工总工日_折扣前", 16},
        {"建安费_除税价", 18465.70},
        {"建安费_含税价", 20127.61},
        {"建安费_增值税", 1661.91},
        {"销项税额", 1661.91},
        {"其它费_增值税", 24.93},
        {"其它费_含税价", 704.47},
        {"调遣运距", 150},
        {"总吨位", 14},
        {"设计定员", 6},
        {"新增定员人数", 6},
        {"生产准备费指标", 800},
        {"光电缆费", 1200},          // 1000 + 200
        {"光电缆设备费", 50},        // 50 + no 电缆(小计) row
        {"引进需要安装设备", 600},   // slot 15
        {"12.5", 12.5},
        {"辅助材料费", 20.98},       // a 表二 row
        {"施工用水电蒸汽费", 0},     // nothing of that name
    };
    // The last three cases show a name matching no variable: a number gives itself (12.5), a
    // same-named 表二 row gives its 合计 (辅助材料费), and otherwise the result is 0.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(formulas.jsbl(u(c.name)), c.expected) << c.name;
}

namespace {

// The rows an item keeps after a computation: 表三 totals, every 表四 print
// table's 总计, 表二 with its labour and material rows, 表五甲 and 表五乙.
void savedTotals(ComputeProject &p, const char *item, double scale)
{
    const QString code = u(item);
    // add stamps every row with the item code, so the same rows can be written for two items;
    // scale multiplies the amounts so the two items' values differ by that factor.
    const auto add = [&](const char *table, QVariantMap values) {
        values.insert(u("项目编号"), code);
        p.insert(table, values);
    };
    // 合计 holds 20 skilled days and 总计 21.55, so a load that picked 合计 for SkilledDays would show
    // 20.
    add("b3j", row({{"项目名称", u("合计")}, {"MainSORT", B3jMainSort::Total}, {"结算技工", 20 * scale}}));
    add("b3j", row({{"项目名称", u("总计")}, {"MainSORT", B3jMainSort::GrandTotal}, {"结算技工", 21.55 * scale},
                    {"结算普工", 18.06 * scale}}));
    // 表三乙 has the same pair, 合计 2400 and 总计 2462.40, and only 总计 reaches MachineUse.
    add("b3y", row({{"项目名称", u("合计")}, {"subsort", ShiftSubsort::Total}, {"结算合价", 2400 * scale}}));
    add("b3y", row({{"项目名称", u("总计")}, {"subsort", ShiftSubsort::GrandTotal}, {"结算合价", 2462.40 * scale}}));
    add("b3b", row({{"项目名称", u("总计")}, {"subsort", ShiftSubsort::GrandTotal}, {"结算合价", 29.75 * scale}}));
    // A material row of 6000 beside B4j's 总计 of 6993 shows that DomesticMaterials comes from 总计.
    add("B4j", row({{"名称", u("光缆")}, {"subsort", PrintSubsort::Material}, {"合计", 6000 * scale}}));
    // Each print table's scaled 总计 maps to one slot: B4j to DomesticMaterials, B4j_BX to
    // LooseEquipment, B4j_JL to IssuedMaterials, B4j_XY to InstalledEquipment, B4y_ZC to
    // ImportedMaterials, B4y_BX to ImportedLooseEquipment and B4y to ImportedInstalledEquipment.
    const struct
    {
        const char *table;
        double total;
    } printTotals[] = {{"B4j", 6993},      {"B4j_BX", 100}, {"B4j_JL", 200}, {"B4j_XY", 300},
                       {"B4y_ZC", 400},    {"B4y_BX", 500}, {"B4y", 600}};
    for (const auto &t : printTotals)
        add(t.table, row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}, {"合计", t.total * scale}}));
    add("b2", row({{"费用名称", u("建筑安装工程费")}, {"OPTION", B2Option::Root}, {"sort", 1}, {"合计", 18465.70 * scale}}));
    add("b2", row({{"费用名称", u("人工费")}, {"OPTION", 4}, {"sort", 4}, {"合计", 3558.36 * scale}}));
    // Two rows of a name: the first with an amount counts, in sort order.
    add("b2", row({{"费用名称", u("技工费")}, {"OPTION", 4}, {"sort", 3}, {"合计", QVariant()}}));
    // 2456.70 at sort 5 is the first 技工费 with an amount: the NULL at sort 3 is passed over, and 11
    // at sort 7 never counts.
    add("b2", row({{"费用名称", u("技工费")}, {"OPTION", 4}, {"sort", 5}, {"合计", 2456.70 * scale}}));
    add("b2", row({{"费用名称", u("技工费")}, {"OPTION", 4}, {"sort", 7}, {"合计", 11 * scale}}));
    add("b2", row({{"费用名称", u("普工费")}, {"OPTION", 4}, {"sort", 6}, {"合计", 1101.66 * scale}}));
    // This 0 at sort 8 is passed over like a NULL: MainMaterialFee expects 6993 from sort 9, not 0
    // and not 5.
    add("b2", row({{"费用名称", u("主要材料费")}, {"OPTION", 4}, {"sort", 8}, {"合计", 0}}));
    add("b2", row({{"费用名称", u("主要材料费")}, {"OPTION", 4}, {"sort", 9}, {"合计", 6993 * scale}}));
    add("b2", row({{"费用名称", u("主要材料费")}, {"OPTION", 4}, {"sort", 10}, {"合计", 5 * scale}}));
    // 建安工程费(含税价) at sort 40 gives BuildingAndInstallation 20127.61 ahead of the root 建筑安装工程费 at
    // 18465.70.
    add("b2", row({{"费用名称", u("建安工程费(含税价)")}, {"OPTION", 1}, {"sort", 40}, {"合计", 20127.61 * scale}}));
    add("B5j", row({{"费用名称", u("建设单位管理费")}, {"option", 1}, {"合计", 402.55 * scale}}));
    add("B5j", row({{"费用名称", u("总计")}, {"option", B5jOption::Root}, {"合计", 679.54 * scale}}));
    // 表五乙's 总计 has 300 in foreign currency and 2040 in RMB; ImportedOtherCosts takes the RMB
    // amount.
    add("B5y", row({{"费用名称", u("总计")}, {"subsort", B5ySubsort::Total}, {"合计_外币", 300 * scale},
                    {"合计_折合人民币", 2040 * scale}}));
}

} // namespace

TEST(LoadFeeTotals, RestoresEverySlotATableKeepsFromTheItemsSavedRows)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // With a scale of 10, any value read from T2 instead of T1 shows up as a tenfold amount.
    savedTotals(p, "T2", 10);   // another item, first in every table
    savedTotals(p, "T1", 1);

    // What the last item left: every slot and both shares are replaced.
    FeeTotals totals;
    // Every slot and both shares hold leftovers (77 and 0.5), so the checks prove LoadFeeTotals
    // overwrites them rather than only filling empty ones.
    for (int slot = 0; slot < FeeTotals::SlotCount; ++slot)
        totals.set(slot, 77);
    totals.labourCostSkilledShare = 0.5;
    totals.workdaySkilledShare = 0.5;

    QString error;
    ASSERT_TRUE(LoadFeeTotals(p.state.projectConnection, p.state.currentItemCode, totals, &error))
        << error.toStdString();
    const struct
    {
        int slot;
        double expected;
        const char *from;
    } expected[] = {
        {FeeTotals::SkilledDays, 21.55, "表三甲 总计, not 合计"},
        {FeeTotals::OrdinaryDays, 18.06, "表三甲 总计"},
        {FeeTotals::MachineUse, 2462.40, "表三乙 总计"},
        {FeeTotals::DomesticMaterials, 6993, "B4j 总计, not the material row"},
        {FeeTotals::LooseEquipment, 100, "B4j_BX"},
        {FeeTotals::IssuedMaterials, 200, "B4j_JL"},
        {FeeTotals::InstalledEquipment, 300, "B4j_XY"},
        {FeeTotals::ImportedMaterials, 400, "B4y_ZC"},
        {FeeTotals::MainMaterialFee, 6993, "表二 主要材料费, the first with an amount"},
        {FeeTotals::SkilledLabourFee, 2456.70, "表二 技工费, the first with an amount"},
        {FeeTotals::OrdinaryLabourFee, 1101.66, "表二 普工费, never the B4y total"},
        {FeeTotals::ImportedLooseEquipment, 500, "B4y_BX"},
        {FeeTotals::BuildingAndInstallation, 20127.61, "建安工程费(含税价) before the root"},
        {FeeTotals::OtherCosts, 679.54, "表五甲 总计"},
        {FeeTotals::ImportedOtherCosts, 2040, "表五乙 总计 in RMB"},
        {FeeTotals::ImportedInstalledEquipment, 600, "B4y 总计, never the 表五乙 foreign total 300"},
        {FeeTotals::InstrumentUse, 29.75, "表三丙 总计"},
        {FeeTotals::LabourFee, 3558.36, "表二 人工费"},
    };
    for (const auto &e : expected)
        EXPECT_DOUBLE_EQ(totals.value(e.slot), e.expected) << "slot " << e.slot << ": " << e.from;
    // No table keeps the dispatch or the antenna and feeder days.
    for (int slot : {FeeTotals::DispatchPeople, FeeTotals::DispatchFeePerPerson, FeeTotals::AntennaSkilledDays,
                     FeeTotals::AntennaOrdinaryDays})
        EXPECT_TRUE(totals.isEmpty(slot)) << "slot " << slot;
    // Loading resets both shares to 0; a later jsbl read of 人工费 or a jsgs read of 总工日 sets them
    // again.
    EXPECT_EQ(totals.labourCostSkilledShare, 0.0);
    EXPECT_EQ(totals.workdaySkilledShare, 0.0);

    // A formula computed right after opening reads what 表二 shows.
    FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals);
    // Loaded slots go through the same two-decimal rounding as any computed formula: 53.3754
    // becomes 53.38 and 110.166 becomes 110.17.
    EXPECT_DOUBLE_EQ(formulas.jsgs(u("人工费×1.5%")), 53.38);   // 3558.36*0.015 = 53.3754
    EXPECT_DOUBLE_EQ(formulas.jsgs(u("普工费×10%")), 110.17);   // 1101.66*0.1 = 110.166
    EXPECT_DOUBLE_EQ(formulas.jsgs(u("引进需要安装设备")), 600);
}

// The totals and the fee variables are those of the item named, while the
// window shows another: T2 keeps ten times T1's amounts.
TEST(LoadFeeTotals, TheItemNamedIsReadWhicheverIsOnScreen)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    savedTotals(p, "T1", 1);
    savedTotals(p, "T2", 10);
    b2Row(p, "T1", "辅助材料费", 20.98);
    b2Row(p, "T2", "辅助材料费", 209.80);
    // The current item is T1, so every T2 value below shows that the item passed in is read, not
    // the one shown.
    ASSERT_EQ(p.state.currentItemCode, u("T1"));

    FeeTotals totals;
    QString error;
    ASSERT_TRUE(LoadFeeTotals(p.state.projectConnection, u("T2"), totals, &error)) << error.toStdString();
    // EXPECT_NEAR, because the scaled inserts such as 21.55*10 need not land exactly on the
    // decimal literal.
    EXPECT_NEAR(totals.value(FeeTotals::SkilledDays), 215.5, 1e-9);           // 21.55 × 10
    EXPECT_NEAR(totals.value(FeeTotals::OtherCosts), 6795.4, 1e-9);           // 679.54 × 10
    EXPECT_NEAR(totals.value(FeeTotals::BuildingAndInstallation), 201276.1, 1e-9);   // 20127.61 × 10
    // FeeFormulas is built for T2 too, so jsbl's fallback to a 表二 row of that name searches T2's
    // rows.
    FeeFormulas formulas(p.state.projectContext(), u("T2"), totals);
    EXPECT_DOUBLE_EQ(formulas.jsbl(u("辅助材料费")), 209.80);   // T2's 表二 row, not T1's 20.98
}

TEST(LoadFeeTotals, OrdinaryLabourRootAndMissingRowsFollowTheTable2Computation)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Without 建安工程费(含税价) the root (OPTION 0, wherever it was moved) is 建筑安装工程费.
    b2Row(p, "T1", "直接费", 4000, 1, 1);
    b2Row(p, "T1", "建筑安装工程费", 5000, 2, B2Option::Root);
    // 普工费 adds the rows up to and including the first 非成建制普工费:
    // 100 + 50 = 150; the 普工费 row after it adds nothing.
    b2Row(p, "T1", "成建制普工费", 100, 3);
    b2Row(p, "T1", "非成建制普工费", 50, 4);
    // This row's 30 would make the total 180 if the sum ran past 非成建制普工费.
    b2Row(p, "T1", "普工费", 30, 5);

    FeeTotals totals;
    ASSERT_TRUE(LoadFeeTotals(p.state.projectConnection, p.state.currentItemCode, totals));
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::BuildingAndInstallation), 5000);
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::OrdinaryLabourFee), 150);

    // An item without saved rows: every loaded slot is 0, not left over.
    p.state.currentItemCode = u("T9");
    // OtherCosts holds 5 before T9, which has no saved rows, is loaded, so a leftover is shown
    // being replaced.
    totals.set(FeeTotals::OtherCosts, 5);
    ASSERT_TRUE(LoadFeeTotals(p.state.projectConnection, p.state.currentItemCode, totals));
    for (int slot : {FeeTotals::SkilledDays, FeeTotals::DomesticMaterials, FeeTotals::OrdinaryLabourFee,
                     FeeTotals::BuildingAndInstallation, FeeTotals::OtherCosts, FeeTotals::ImportedInstalledEquipment,
                     FeeTotals::LabourFee}) {
        // A slot with no saved row is loaded as 0, not left empty, unlike the dispatch and antenna
        // slots in the first LoadFeeTotals test.
        EXPECT_FALSE(totals.isEmpty(slot)) << "slot " << slot;
        EXPECT_EQ(totals.value(slot), 0.0) << "slot " << slot;
    }
}

// 工程费 is what 表一 prints as 工程费 in its 除税价 column: 建筑安装工程费
// without tax, both kinds of domestic equipment and the imported equipment
// of 表四乙 (a cost table with an amount and no 表一 row counts as the row
// 表一 gives it). A name may say the column it means.
TEST(Jsbl, WorksCostIsTheWorksOfTable1InTheColumnNamed)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.writeTable1();   // the dialog's defaults: both domestic equipment rows
    b2Row(p, "T1", "建安工程费(除税价)", 100000);
    b2Row(p, "T1", "建安工程费(含税价)", 109000);
    b2Row(p, "T1", "销项税额", 9000);
    // The VAT of both domestic equipment tables, 6500 from B4j_XY and 2600 from B4j_BX, joins 表二's
    // 销项税额 9000 in 工程费(增值税) = 18100.
    p.insert("B4j_XY", row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}, {"合计_增值税", 6500}}));
    p.insert("B4j_BX", row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}, {"合计_增值税", 2600}}));
    // BuildingAndInstallation holds the taxed 109000, but 工程费 takes the untaxed 100000 from 表二,
    // plus 50000, 20000 and 30000 of equipment, for 200000.
    FeeTotals totals = totalsWith({{FeeTotals::BuildingAndInstallation, 109000},
                                   {FeeTotals::InstalledEquipment, 50000},
                                   {FeeTotals::LooseEquipment, 20000},
                                   {FeeTotals::ImportedInstalledEquipment, 30000}});
    const struct
    {
        const char *name;
        double expected;
        const char *why;
    } cases[] = {
        {"工程费", 200000, "100000 + 50000 + 20000 + (引进)需要安装的设备 30000"},
        {"工程费(除税价)", 200000, "the same column, named"},
        {"工程费(增值税)", 18100, "9000 + 6500 + 2600; 表四乙 has none"},
        {"工程费(含税价)", 218100, "200000 + 18100"},
        {"建筑安装工程费(除税价)", 100000, "表二's 建安工程费(除税价)"},
        {"建筑安装工程费(含税价)", 109000, "slot 12"},
        {"建筑安装工程费", 109000, "unnamed, the slot as before"},
    };
    // A fresh FeeFormulas for each name, so nothing an earlier read left behind carries into the
    // next.
    for (const auto &c : cases) {
        FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals);
        EXPECT_DOUBLE_EQ(formulas.jsbl(u(c.name)), c.expected) << c.name << ": " << c.why;
    }
    // In a formula: 2 % of 200000 = 4000, and the 计算依据 as the form says it.
    FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals);
    EXPECT_DOUBLE_EQ(formulas.jsgs(u("工程费(除税价)×2%")), 4000);
    // (18100-100)*10*0.01 = 1800: the name's own parentheses nest inside the formula's
    // parentheses.
    EXPECT_DOUBLE_EQ(formulas.jsgs(u("(工程费(增值税)-100)×10%")), 1800);
}
