// The 表二 the settings write from the shipped telecom fee-rate tree
// (data/libraries/db/feilv.tsv): which fee rows, their outline numbers and
// parents, and the formula each fee takes from the rate rows that fit the
// item. Every expected formula was read off the tree by hand: the rate rows
// of a fee that fit the settings, the last of them in outline order.
#include "computeproject.h"

#include "engine/table2computation.h"
#include "settings/feerows/feerowphases.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QVector>

#include <functional>
#include <vector>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// The dialog's defaults for a telecom 通信线路工程 item: 三级施工企业,
// 三类工程, 市区丘陵, 计算表二税金时扣除光缆电缆费用 checked; no province.
SettingsValues defaultValues()
{
    SettingsValues values;
    values.combo(Combo::ContractMode) = u("包工包料");
    values.combo(Combo::ContractorGrade) = u("三级施工企业");
    values.combo(Combo::ProjectType) = u("通信线路工程");
    values.combo(Combo::ProjectClass) = u("三类工程");
    values.combo(Combo::RegionAdjustment) = u("市区丘陵");
    // A non-empty dispatch distance keeps writeTable2Rows from writing "0" into it and raising the
    // Table2 and Table5j rebuild flags, as PreparationEmptyTreeDistanceAndFailures shows; the 150
    // km value also places 施工队伍调遣费 in the 100–200 km bracket used in the Guangdong amounts test.
    values.text(Text::DispatchDistance) = u("150");
    values.check(Check::TaxWithoutCables) = true;
    return values;
}

// One b2 row as readTable2 selects it; the fields follow the SELECT's column order, so a new
// column must be added to both in the same position.
struct Table2Row
{
    qint64 id = 0;
    QString number;
    QString name;
    QString formula;
    // Outline level as written by the settings: 0 for the root, 1 for 一…, up to 4 for " (1)" rows;
    // -1 is only the default before readTable2 fills it.
    int option = -1;
    // Kept as a QVariant so a NULL subsort (the root, which has no parent) stays distinct from a
    // parent whose sort is 0.
    QVariant subsort;
    // The b2 id of the parent row, so tests compare it with rows[parentSort - 1].id.
    qint64 base = 0;
    int sort = 0;
};

// Sets up the telecom 2017 rules in the VAT layout, the fixture's own.
void useTelecom2017(ComputeProject &p)
{
    // Later tests overwrite editionFamily, quotaStandardCode and vatMode after this call ("1" for
    // the oldest rules, "#2" for older ones, an empty vatMode for no VAT), so it must run before
    // those overrides.
    p.state.editionFamily.clear();
    p.state.quotaStandardCode = u("#3");
    p.state.vatMode = u("营改增");
}

// Hands writeTable2Rows a fresh flags object that is thrown away; tests that check the rebuild
// flags call writeTable2Rows themselves.
bool write(ComputeProject &p, SettingsValues &values, QString *error = nullptr)
{
    SettingsRebuildFlags flags;
    return writeTable2Rows(p.state, values, flags, u("9"), error);
}

// Returns only the current item's rows, ordered by sort, so rows[i] has sort i + 1 after a
// regeneration; rows of other items are filtered out by 项目编号.
QVector<Table2Row> readTable2(ComputeProject &p)
{
    QVector<Table2Row> rows;
    const auto found = p.state.projectConnection.queryRows(
        u("SELECT id, 序号, 费用名称, 依据和算法, OPTION, subsort, base, sort FROM b2 WHERE 项目编号=? ORDER BY sort"),
        {p.state.currentItemCode});
    // Columns are read by position: 0 id, 1 序号, 2 费用名称, 3 依据和算法, 4 OPTION, 5 subsort (left as a
    // QVariant), 6 base, 7 sort.
    for (const QVariantList &r : found)
        rows.append({r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toInt(), r[5],
                     r[6].toLongLong(), r[7].toInt()});
    return rows;
}

// Maps fee name to formula; QHash::insert replaces on a duplicate name, so a name written twice
// reports the formula of its last row in sort order. A missing name yields an empty string from
// value(), which is why the tests check contains() before comparing.
QHash<QString, QString> formulasByName(ComputeProject &p)
{
    QHash<QString, QString> formulas;
    for (const Table2Row &r : readTable2(p))
        formulas.insert(r.name, r.formula);
    return formulas;
}

// A row added to the fee-rate tree of the fixture's library copy.
struct TreeRow
{
    // Also written into the 编号 column, so each added row's 编号 equals its id.
    qint64 id;
    qint64 parent;
    // Outline path; the tests extend the parent's syid by two digits per level, e.g. 010101010216
    // and its children 01010101021601 and 01010101021602.
    const char *syid;
    const char *name;
    const char *formula;
    // Names the fee a rate row belongs to, e.g. "远征费" or "仪器仪表使用费"; fee rows themselves leave it
    // empty.
    const char *mainIndex = "";
    // Rows with sc set become fee rows of 表二; the first test counts exactly those rows.
    bool shown = false;           // sc
    // With sc1 set, the row's children are shown only when the row is selected, as
    // MarksShowTheChildrenOfTheSelectedRowsOnly exercises.
    bool childrenShown = false;   // sc1
    QVariant rate = QVariant();
    const char *unit = "";
};

// Inserts into the library copy's feilv table, writing sc2 as 0 so no added row starts marked. An
// ASSERT_TRUE failure inside this void helper returns only from the helper, not from the calling
// test.
void addTreeRows(ComputeProject &p, std::initializer_list<TreeRow> rows)
{
    for (const TreeRow &r : rows)
        ASSERT_TRUE(p.state.libraryConnection.exec(
            u("INSERT INTO feilv (id, PARENT, syid, 编号, 费率名称, 费率, 依据和算法, MainIndex, sc, sc1, sc2, 单位) "
              "VALUES (?,?,?,?,?,?,?,?,?,?,0,?)"),
            {r.id, r.parent, u(r.syid), r.id, u(r.name), r.rate, u(r.formula), u(r.mainIndex), r.shown ? 1 : 0,
             r.childrenShown ? 1 : 0, u(r.unit)}));
}

} // namespace

TEST(Table2Rows, DefaultsWriteTheWholeTreeWithOutlineNumbersAndParents)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    useTelecom2017(p);
    // Another item's 表二 and the item's old rows: only the latter go.
    p.insert("b2", row({{"项目编号", u("T2")}, {"费用名称", u("其它项目的费用")}, {"sort", 1}}));
    p.insert("b2", row({{"费用名称", u("旧的费用")}, {"sort", 1}}));
    SettingsValues values = defaultValues();
    QString error;
    ASSERT_TRUE(write(p, values, &error)) << error.toStdString();

    // The 38 rows of the tree with sc set (010100 and the fees under
    // 010101), in outline order. 序号 by level: 一… (8 characters), (一)…
    // (10), 1. (12), " (1)" (14); the root counts as a fifth-level row
    // under no fourth level: option 0, " (1)". The parent column gives the
    // sort of the row subsort names; 特殊地区施工增加费 stays under the 2017
    // rules though 计取特殊地区施工增加费 is unchecked.
    const struct
    {
        const char *number;
        const char *name;
        int option;
        int parent;   // sort of the parent; 0: none
    } expected[] = {
        {" (1)", "建筑安装工程费", 0, 0},      // 1
        {"一", "直接费", 1, 1},                // 2
        {"(一)", "直接工程费", 2, 2},          // 3
        {"1.", "人工费", 3, 3},                // 4
        {" (1)", "技工费", 4, 4},              // 5
        {" (2)", "普工费", 4, 4},              // 6
        {"2.", "材料费", 3, 3},                // 7
        {" (1)", "主要材料费", 4, 7},          // 8
        {" (2)", "辅助材料费", 4, 7},          // 9
        {"3.", "机械使用费", 3, 3},            // 10
        {"4.", "仪表使用费", 3, 3},            // 11
        {"(二)", "措施项目费", 2, 2},          // 12
        {"1.", "文明施工费", 3, 12},           // 13
        {"2.", "工地器材搬运费", 3, 12},
        {"3.", "工程干扰费", 3, 12},
        {"4.", "工程点交场地清理费", 3, 12},
        {"5.", "临时设施费", 3, 12},
        {"6.", "工程车辆使用费", 3, 12},
        {"7.", "夜间施工增加费", 3, 12},
        {"8.", "冬雨季施工增加费", 3, 12},
        {"9.", "生产工具用具使用费", 3, 12},
        {"10.", "施工用水电蒸汽费", 3, 12},
        {"11.", "特殊地区施工增加费", 3, 12},
        {"12.", "已完工程及设备保护费", 3, 12},
        {"13.", "运土费", 3, 12},
        {"14.", "施工队伍调遣费", 3, 12},
        {"15.", "大型施工机械调遣费", 3, 12},  // 27
        {"二", "间接费", 1, 1},                // 28
        {"(一)", "规费", 2, 28},               // 29
        {"1.", "工程排污费", 3, 29},
        {"2.", "社会保障费", 3, 29},
        {"3.", "住房公积金", 3, 29},
        {"4.", "危险作业意外伤害保险费", 3, 29},
        {"(二)", "企业管理费", 2, 28},         // 34
        {"三", "利润", 1, 1},
        {"四", "销项税额", 1, 1},
        {"五", "建安工程费(含税价)", 1, 1},
        {"六", "建安工程费(除税价)", 1, 1},    // 38
    };
    const QVector<Table2Row> rows = readTable2(p);
    // Asserting the count first keeps the loop below, and the rows[e.parent - 1] lookup, inside
    // the vector.
    ASSERT_EQ(rows.size(), int(std::size(expected)));
    for (int i = 0; i < rows.size(); ++i) {
        const Table2Row &r = rows[i];
        const auto &e = expected[i];
        // sort is renumbered from 1 with no gaps, whatever the old rows' sort values were (the old
        // row also had sort 1).
        EXPECT_EQ(r.sort, i + 1);
        EXPECT_EQ(r.name, u(e.name)) << i + 1;
        EXPECT_EQ(r.number, u(e.number)) << e.name;
        EXPECT_EQ(r.option, e.option) << e.name;
        // A parent of 0 in the table marks the root, whose subsort must be NULL rather than 0.
        if (e.parent == 0) {
            EXPECT_TRUE(r.subsort.isNull()) << e.name;
        } else {
            EXPECT_EQ(r.subsort.toInt(), e.parent) << e.name;
            // sjfyb linked the row to its parent's id.
            EXPECT_EQ(r.base, rows[e.parent - 1].id) << e.name;
        }
    }
    // rows[6] is sort 7, 材料费, whose formula is the sum of its two children's names.
    EXPECT_EQ(rows[6].formula, u("主要材料费+辅助材料费"));
    // rows[25] is sort 26, 施工队伍调遣费.
    EXPECT_EQ(rows[25].formula, u("单位调遣费定额×调遣人数×2"));
    // A count of exactly 1 shows the write deleted nothing from item T2.
    const qint64 others = p.state.projectConnection
                              .queryValue(u("SELECT count(*) FROM b2 WHERE 项目编号='T2'"))
                              .toLongLong();
    EXPECT_EQ(others, 1);

    // Older rules drop the special-area fee unless it is charged.
    ComputeProject older;
    ASSERT_TRUE(older.isReady());
    useTelecom2017(older);
    // Set after useTelecom2017, which would otherwise restore "#3".
    older.state.quotaStandardCode = u("#2");
    SettingsValues olderValues = defaultValues();
    ASSERT_TRUE(write(older, olderValues));
    // 37 is the 38 rows above minus 特殊地区施工增加费.
    EXPECT_EQ(readTable2(older).size(), 37);
    EXPECT_FALSE(formulasByName(older).contains(u("特殊地区施工增加费")));
    olderValues.check(Check::SpecialAreaFee) = true;
    ASSERT_TRUE(write(older, olderValues));
    // Rewriting the same item gives 38, not 37 + 38 = 75, so a second write replaces the item's
    // rows instead of adding to them.
    EXPECT_EQ(readTable2(older).size(), 38);
}

TEST(Table2Rows, EachFeeTakesTheRateOfTheRowsThatFitTheSettings)
{
    using Change = std::function<void(SettingsValues &)>;
    using Formulas = std::vector<std::pair<const char *, const char *>>;
    // Builds a Change for an installation case; type is captured as a pointer to a string literal,
    // so it stays valid for the lifetime of the cases.
    const auto equipment = [](const char *type, bool outdoor) {
        return [type, outdoor](SettingsValues &v) {
            v.combo(Combo::ProjectType) = u("设备安装工程");
            v.combo(Combo::InstallationType) = u(type);
            v.check(Check::OutdoorAntennaFeeder) = outdoor;
        };
    };
    // Each case lists only the fees it checks; fees not named in a case are not compared.
    const struct
    {
        const char *why;
        Change change;
        Formulas formulas;
    } cases[] = {
        {"defaults: 冬雨季 rows naming 通信线路工程 are Ⅰ, Ⅱ, Ⅲ类地区 and the last (Ⅲ) counts; 临时设施费 "
         "通信线路工程(35km内); 工程干扰费 and 夜间 have no default and no fitting row",
         [](SettingsValues &) {},
         {{"冬雨季施工增加费", "人工费×1.8%"}, {"临时设施费", "人工费×2.6%"}, {"工程干扰费", ""},
          {"夜间施工增加费", ""}, {"辅助材料费", "主要材料费×0.3%"}, {"文明施工费", "人工费×1.5%"},
          {"工地器材搬运费", "人工费×3.4%"}, {"工程点交场地清理费", "人工费×3.3%"},
          {"工程车辆使用费", "人工费×5%"}, {"生产工具用具使用费", "人工费×1.5%"},
          {"已完工程及设备保护费", "人工费×2%"}, {"企业管理费", "人工费×27.4%"}, {"特殊地区施工增加费", ""},
          {"普工费", "普工总工日×61"}, {"主要材料费", "国内主材"}, {"建筑安装工程费", "一+二+三+四"}}},
        {"广东 is a Ⅱ类地区 province", [](SettingsValues &v) { v.combo(Combo::Province) = u("广东"); },
         {{"冬雨季施工增加费", "人工费×2.5%"}}},
        {"黑龙江 is a Ⅰ类地区 province", [](SettingsValues &v) { v.combo(Combo::Province) = u("黑龙江"); },
         {{"冬雨季施工增加费", "人工费×3.6%"}}},
        {"beyond 35 km: 通信线路工程(35km外)", [](SettingsValues &v) { v.check(Check::SiteBeyond35Km) = true; },
         {{"临时设施费", "人工费×5%"}}},
        {"干扰地区 on a line", [](SettingsValues &v) { v.check(Check::DisturbedArea) = true; }, {{"工程干扰费", "人工费×6%"}}},
        {"夜间施工 on a line: every 夜间 row fits, the last is 通信线路工程(城区部分)",
         [](SettingsValues &v) { v.check(Check::NightWork) = true; }, {{"夜间施工增加费", "人工费×2.5%"}}},
        {"cables as installed equipment: 费率 0.3 as 0.30", [](SettingsValues &v) { v.check(Check::CablesAsEquipment) = true; },
         {{"辅助材料费", "主要材料费×0.3%+光电缆设备费×0.30%"}}},
        {"局领材料 adds to 国内主材", [](SettingsValues &v) { v.check(Check::IssuedMaterialFee) = true; },
         {{"主要材料费", "国内主材+局领主材"}}},
        {"成建制普工 days mark every formula with 普工", [](SettingsValues &v) { v.text(Text::OrganisedLabourDays) = u("120"); },
         {{"普工费", "普工总工日×61 (含成建制)"}, {"技工费", "技工总工日×114"}}},
        {"a special area",
         [](SettingsValues &v) {
             // A special area alone is not enough; the case also sets SpecialAreaFee, while the
             // next case reaches a rate through the altitude without that check.
             v.combo(Combo::RegionAdjustment) = u("原始森林地区(室外)及沼泽地区");
             v.check(Check::SpecialAreaFee) = true;
         },
         {{"特殊地区施工增加费", "总工日×17"}}},
        {"a special area and an altitude: the altitude row comes later and counts", [](SettingsValues &v) {
             v.combo(Combo::RegionAdjustment) = u("原始森林地区(室外)及沼泽地区");
             v.combo(Combo::Altitude) = u("海拔4000米以上");
         },
         {{"特殊地区施工增加费", "总工日×25"}}},
        {"wireless installation: its own rows, 设备安装工程 rows where the fee has no type rows; indoors no 冬雨季; "
         "no 工程干扰费 outside a disturbed area",
         equipment("无线通信", false),
         {{"工程干扰费", ""}, {"辅助材料费", "主要材料费×3%"}, {"文明施工费", "人工费×1.1%"},
          {"工程车辆使用费", "人工费×5%"}, {"已完工程及设备保护费", "人工费×1.5%"},
          {"临时设施费", "人工费×3.8%"}, {"夜间施工增加费", "人工费×2.1%"}, {"工地器材搬运费", "人工费×1.1%"},
          {"工程点交场地清理费", "人工费×2.5%"}, {"生产工具用具使用费", "人工费×0.8%"},
          {"冬雨季施工增加费", ""}, {"企业管理费", "人工费×27.4%"}}},
        {"wireless installation in a disturbed area: its 工程干扰费 row",
         [&](SettingsValues &v) {
             // Captured by reference; equipment is a local lambda that outlives the cases array,
             // so the reference stays valid during the loop.
             equipment("无线通信", false)(v);
             v.check(Check::DisturbedArea) = true;
         },
         {{"工程干扰费", "人工费×4%"}}},
        {"wired installation indoors: no 已完工程 rate, the fee keeps its empty formula",
         equipment("有线通信", false),
         {{"已完工程及设备保护费", ""}, {"工程车辆使用费", "人工费×2.2%"}, {"文明施工费", "人工费×0.8%"},
          {"辅助材料费", "主要材料费×3%"}, {"工程干扰费", ""}}},
        {"wired installation with its outdoor part: the (室外部分) row; every 冬雨季 row fits, the last is Ⅲ",
         equipment("有线通信", true),
         {{"已完工程及设备保护费", "人工费×1.8%"}, {"冬雨季施工增加费", "人工费×1.8%"}}},
        {"power installation outdoors in 广东: Ⅱ类地区 rows only", [&](SettingsValues &v) {
             equipment("通信电源", true)(v);
             v.combo(Combo::Province) = u("广东");
         },
         {{"已完工程及设备保护费", "人工费×1.8%"}, {"冬雨季施工增加费", "人工费×2.5%"},
          {"辅助材料费", "主要材料费×5%"}, {"工程车辆使用费", "人工费×2.2%"}}},
        {"installation without a type: the plain 设备安装工程 rows", equipment("", false),
         {{"文明施工费", "人工费×0.8%"}, {"工程车辆使用费", "人工费×2.2%"}, {"已完工程及设备保护费", ""},
          {"辅助材料费", "主要材料费×3%"}, {"工程干扰费", ""}}},
        {"pipeline, beyond 35 km, disturbed",
         [](SettingsValues &v) {
             v.combo(Combo::ProjectType) = u("通信管道工程");
             v.check(Check::SiteBeyond35Km) = true;
             v.check(Check::DisturbedArea) = true;
         },
         {{"临时设施费", "人工费×7.6%"}, {"工程干扰费", "人工费×6%"}, {"夜间施工增加费", "人工费×2.5%"},
          {"辅助材料费", "主要材料费×0.5%"}, {"工程车辆使用费", "人工费×2.2%"},
          {"已完工程及设备保护费", "人工费×1.8%"}, {"冬雨季施工增加费", "人工费×1.8%"}}},
    };
    // One item regenerated case after case, as the settings do it.
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    useTelecom2017(p);
    // One project is reused for every case, so each write also has to replace the previous case's
    // rows cleanly.
    for (const auto &c : cases) {
        // Each case starts from the defaults, so its change is the only setting that differs and
        // nothing leaks from the case before it.
        SettingsValues values = defaultValues();
        c.change(values);
        QString error;
        ASSERT_TRUE(write(p, values, &error)) << c.why << " " << error.toStdString();
        const QHash<QString, QString> formulas = formulasByName(p);
        for (const auto &[name, formula] : c.formulas) {
            // Asserting presence separates a missing fee from one whose expected formula is "",
            // since value() returns "" in both situations.
            ASSERT_TRUE(formulas.contains(u(name))) << c.why << ": " << name;
            EXPECT_EQ(formulas.value(u(name)), u(formula)) << c.why << ": " << name;
        }
    }
}

TEST(Table2Rows, DiscountTaxAndOrganisedLabourVariants)
{
    // The shipped tree has neither 税金 nor 成建制普工费: the case adds both
    // as fee rows, to see what the settings write into them.
    const char *vatDeduction = "(直接费-文明施工费+企业管理费+利润+销项税额)×";
    const char *vatDeductionWholeMaterials = "(直接费-主材费-文明施工费+企业管理费+利润+销项税额)×";
    const struct
    {
        const char *why;
        bool vat;
        const char *standard;
        const char *family;
        const char *discount;
        bool wholeMaterials;   // K35 主材不打折
        bool k23, k25;
        const char *organisedDays;
        // For root, withTax and withoutTax, nullptr means the VAT form built from the deduction
        // below; tax and organised are compared as exact strings, "" meaning an empty formula.
        const char *root, *withTax, *withoutTax, *tax, *organised;
    } cases[] = {
        {"no discount, no tax option", true, "#3", "", "", false, false, false, "",
         "一+二+三+四", "一+二+三+四", "一+二+三", "税金默认", ""},
        {"VAT: both totals with tax and, under the 2017 rules, the one without", true, "#3", "", "5", false, false,
         false, "120", nullptr, nullptr, nullptr, "税金默认", "120×11.00"},
        {"VAT with 主材不打折", true, "#3", "", "5", true, false, false, "0", nullptr, nullptr, nullptr, "税金默认", ""},
        {"VAT under older rules: 除税价 untouched", true, "#2", "", "5", false, false, false, "", nullptr, nullptr,
         "一+二+三", "税金默认", ""},
        {"without VAT: 100 − 5 as a plain number", false, "#3", "", "5", false, false, false, "",
         "(一+二+三+四)×95%", "一+二+三+四", "一+二+三", "税金默认", ""},
        {"without VAT, materials undiscounted", false, "#3", "", "5", true, false, false, "",
         "(一+二+三+四-主材费)×95%+主材费", "一+二+三+四", "一+二+三", "税金默认", ""},
        {"without VAT, 2.5 %: 97.5 as it reads", false, "#3", "", "2.5", false, false, false, "",
         "(一+二+三+四)×97.5%", "一+二+三+四", "一+二+三", "税金默认", ""},
        {"a discount that is no number changes nothing", false, "#3", "", "abc", false, false, false, "",
         "一+二+三+四", "一+二+三+四", "一+二+三", "税金默认", ""},
        {"K23 alone", true, "#3", "", "", false, true, false, "", "一+二+三+四", "一+二+三+四", "一+二+三",
         "(材料费+机械费)×9%", ""},
        {"K23 and K25 in the telecom family: K25 comes last", true, "#3", "", "", false, true, true, "",
         "一+二+三+四", "一+二+三+四", "一+二+三", "(一+二+三-光电缆费)×9%", ""},
        {"K23 and K25 under the oldest rules: K25 means no tax there", true, "#3", "1", "", false, true, true, "",
         "一+二+三+四", "一+二+三+四", "一+二+三", "(材料费+机械费)×9%", ""},
    };
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Added once, before the loop; every case regenerates the same item from this tree.
    addTreeRows(p, {{9001, 7, "01010101010103", "成建制普工费", "成建制普工总工日×61", "", true},
                    {9002, 4, "01010108", "税金", "税金默认", "", true}});
    for (const auto &c : cases) {
        // Called on every pass so that a non-VAT case's cleared vatMode and the last case's family
        // do not carry over into the next case.
        useTelecom2017(p);
        p.state.quotaStandardCode = u(c.standard);
        p.state.editionFamily = u(c.family);
        if (!c.vat)
            p.state.vatMode.clear();
        SettingsValues values = defaultValues();
        // Cases without a discount store an empty text, which the first case shows leaves every
        // total at its plain sum.
        values.text(Text::Table2Discount) = u(c.discount);
        values.check(Check::MainMaterialsUndiscounted) = c.wholeMaterials;
        values.check(Check::TaxOnMaterialsAndMachines) = c.k23;
        values.check(Check::TaxWithoutCables) = c.k25;
        values.text(Text::OrganisedLabourDays) = u(c.organisedDays);
        QString error;
        ASSERT_TRUE(write(p, values, &error)) << c.why << " " << error.toStdString();
        const QHash<QString, QString> formulas = formulasByName(p);
        const QString discount = u(c.discount);
        // K35 adds 主材费 to the deduction, as in "(直接费-主材费-文明施工费+…)×"; the 除税价 form uses the same
        // deduction, starting from "(一+二+三)-".
        const QString deduction = u(c.wholeMaterials ? vatDeductionWholeMaterials : vatDeduction);
        const QString vatRoot = u("(一+二+三+四)-") + deduction + discount + u("%");
        // Without VAT the discount is turned into the remaining percentage: 5 gives ×95% (100 − 5)
        // and 2.5 gives ×97.5%; the text "abc" leaves the formula unchanged.
        EXPECT_EQ(formulas.value(u("建筑安装工程费")), c.root ? u(c.root) : vatRoot) << c.why;
        EXPECT_EQ(formulas.value(u("建安工程费(含税价)")), c.withTax ? u(c.withTax) : vatRoot) << c.why;
        EXPECT_EQ(formulas.value(u("建安工程费(除税价)")),
                  c.withoutTax ? u(c.withoutTax) : u("(一+二+三)-") + deduction + discount + u("%"))
            << c.why;
        EXPECT_EQ(formulas.value(u("税金")), u(c.tax)) << c.why;
        // 成建制普工费 is written as a row in every case; only its formula varies, e.g. "120" days give
        // "120×11.00" and "0" days give "".
        ASSERT_TRUE(formulas.contains(u("成建制普工费"))) << c.why;
        EXPECT_EQ(formulas.value(u("成建制普工费")), u(c.organised)) << c.why;
    }
}

TEST(Table2Rows, MarksShowTheChildrenOfTheSelectedRowsOnly)
{
    // A fee whose children are shown when it is selected (sc1), named after
    // 通信线路工程; a rate row marked by an earlier regeneration.
    const struct
    {
        const char *projectType;
        int rows;
    } cases[] = {{"通信线路工程", 41}, {"通信管道工程", 39}};
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        useTelecom2017(p);
        addTreeRows(p, {{9010, 21, "010101010216", "通信线路工程附加费", "甲+乙", "", true, true},
                        {9011, 9010, "01010101021601", "甲", "人工费×1%"},
                        {9012, 9010, "01010101021602", "乙", "人工费×2%"}});
        // Marks an unrelated rate row first; the results show the write clears this mark, leaving
        // only 9011 and 9012 marked for the line project and no marks at all for the pipeline
        // project.
        ASSERT_TRUE(p.state.libraryConnection.exec(u("UPDATE feilv SET sc2=1 WHERE id=24")));
        SettingsValues values = defaultValues();
        values.combo(Combo::ProjectType) = u(c.projectType);
        QString error;
        ASSERT_TRUE(write(p, values, &error)) << error.toStdString();

        const QVector<Table2Row> rows = readTable2(p);
        EXPECT_EQ(rows.size(), c.rows) << c.projectType;
        // sc2<>0 catches any non-zero mark, not only 1.
        const auto marked = p.state.libraryConnection.queryRows(u("SELECT id FROM feilv WHERE sc2<>0 ORDER BY id"));
        QVector<qint64> ids;
        for (const QVariantList &r : marked)
            ids << r[0].toLongLong();
        if (c.rows == 41) {
            // 附加费 is the 16th third-level fee of 措施项目费 (sort 28), its
            // children fourth-level rows under it.
            EXPECT_EQ(ids, (QVector<qint64> {9011, 9012}));
            // rows[27] is sort 28: the 16th third-level fee follows the 15 fees of 措施项目费 that end
            // at sort 27.
            EXPECT_EQ(rows[27].name, u("通信线路工程附加费"));
            EXPECT_EQ(rows[27].number, u("16."));
            EXPECT_EQ(rows[28].name, u("甲"));
            EXPECT_EQ(rows[28].number, u(" (1)"));
            EXPECT_EQ(rows[29].number, u(" (2)"));
            // The second child's base also points at 附加费, not at its sibling.
            EXPECT_EQ(rows[29].base, rows[27].id);
        } else {
            EXPECT_TRUE(ids.isEmpty());
        }
    }
}

TEST(Table2Rows, PreparationEmptyTreeDistanceAndFailures)
{
    // No 表二 tree: the item's rows, T4 and the flags stay.
    {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        useTelecom2017(p);
        // Removes the root (010100) and every row under 010101, leaving the item without a 表二
        // tree.
        ASSERT_TRUE(p.state.libraryConnection.exec(u("DELETE FROM feilv WHERE syid LIKE '010101%' OR syid='010100'")));
        const qint64 kept = p.insert("b2", row({{"费用名称", u("手工费用")}, {"sort", 1}}));
        SettingsValues values = defaultValues();
        // With an empty distance and no tree, the check below shows the distance is not filled
        // with "0"; with a tree present the next block shows it is.
        values.text(Text::DispatchDistance).clear();
        SettingsRebuildFlags flags;
        QString error;
        ASSERT_TRUE(writeTable2Rows(p.state, values, flags, u("9"), &error)) << error.toStdString();
        EXPECT_EQ(p.value("b2", kept, "费用名称").toString(), u("手工费用"));
        EXPECT_EQ(readTable2(p).size(), 1);
        EXPECT_TRUE(values.text(Text::DispatchDistance).isEmpty());
        // No tree means nothing was written, so no table is marked for rebuilding.
        EXPECT_FALSE(flags.anyTable());
    }
    // An empty dispatch distance becomes 0, which 表五甲 reads as well.
    for (const char *distance : {"", "150"}) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        useTelecom2017(p);
        SettingsValues values = defaultValues();
        values.text(Text::DispatchDistance) = u(distance);
        SettingsRebuildFlags flags;
        ASSERT_TRUE(writeTable2Rows(p.state, values, flags, u("9")));
        // Tests the literal itself, since u(distance) and the settings value may differ after the
        // write.
        const bool wasEmpty = *distance == '\0';
        EXPECT_EQ(values.text(Text::DispatchDistance), wasEmpty ? u("0") : u(distance));
        // Only the empty distance raises Table2 and Table5j; "150" is written back unchanged and
        // raises neither, and Table1 stays clear in both cases.
        EXPECT_EQ(flags[RebuildFlag::Table2], wasEmpty) << distance;
        EXPECT_EQ(flags[RebuildFlag::Table5j], wasEmpty) << distance;
        EXPECT_FALSE(flags[RebuildFlag::Table1]);
    }
    // The oldest rules key the distance at 26 km. Without a 工程类型 only the
    // distance part of the key names the rows.
    const struct
    {
        const char *distance;
        const char *formula;
    } oldest[] = {{"", "人工费×1%"}, {"26", "人工费×1%"}, {"27", "人工费×2%"}, {"abc", "人工费×1%"}};
    for (const auto &c : oldest) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        useTelecom2017(p);
        // Family "1" selects the oldest rules, which key the dispatch distance at 26 km.
        p.state.editionFamily = u("1");
        addTreeRows(p, {{9020, 21, "010101010216", "远征费", "", "", true},
                        {9021, 9020, "01010101021601", "远征(26km内)", "人工费×1%", "远征费"},
                        {9022, 9020, "01010101021602", "远征(26km外)", "人工费×2%", "远征费"}});
        SettingsValues values = defaultValues();
        // With no 工程类型 the rate rows' names must carry only the distance part, as 远征(26km内) and
        // 远征(26km外) do.
        values.combo(Combo::ProjectType).clear();
        values.text(Text::DispatchDistance) = u(c.distance);
        ASSERT_TRUE(write(p, values));
        EXPECT_EQ(formulasByName(p).value(u("远征费")), u(c.formula)) << c.distance;
    }
    // A statement that fails: false with the message, the item's 表二 and
    // the library's marks as they were.
    {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        useTelecom2017(p);
        const qint64 kept = p.insert("b2", row({{"费用名称", u("手工费用")}, {"sort", 1}}));
        ASSERT_TRUE(p.state.libraryConnection.exec(u("UPDATE feilv SET sc2=1 WHERE id=24")));
        ASSERT_TRUE(p.state.projectConnection.exec(
            u("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.b2 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        SettingsValues values = defaultValues();
        QString error;
        // The unchanged row, the single-row count and the sc2 mark on row 24 show that nothing the
        // write did before the refused update remains in either database.
        EXPECT_FALSE(write(p, values, &error));
        EXPECT_TRUE(error.contains(u("refused"))) << error.toStdString();
        EXPECT_EQ(p.value("b2", kept, "费用名称").toString(), u("手工费用"));
        EXPECT_EQ(readTable2(p).size(), 1);
        EXPECT_EQ(p.state.libraryConnection.queryValue(u("SELECT sc2 FROM feilv WHERE id=24")).toInt(), 1);
    }
}

TEST(Table2Rows, LatchedFeesFollowTheirKeyRow)
{
    // 现场管理费 as the oldest rules keep it: under its key row (工程类型),
    // the labour rows 技工, 普工, 成建制普工, each with its rates by 工程类别.
    // 企业管理费 gets a 三类工程 row under its 通信线路工程 row; 财务费 a
    // key row and two 三类工程 rows.
    const auto addTree = [](ComputeProject &p) {
        addTreeRows(p, {
            {9030, 21, "010101010216", "现场经费", "现场管理费", "", true},
            {9031, 9030, "01010101021601", "现场管理费", "技工+普工", "", true},
            {9032, 9031, "0101010102160101", "通信线路工程", "", "现场管理费"},
            {9033, 9032, "010101010216010101", "技工", "", "现场管理费"},
            {9034, 9033, "01010101021601010101", "二类工程", "技工费×6%", "现场管理费"},
            {9035, 9033, "01010101021601010102", "三类工程", "技工费×5%", "现场管理费"},
            {9036, 9032, "010101010216010102", "普工", "", "现场管理费"},
            {9037, 9036, "01010101021601010201", "二类工程", "普工费×3.5%", "现场管理费"},
            {9038, 9036, "01010101021601010202", "三类工程", "普工费×4%", "现场管理费"},
            {9039, 9032, "010101010216010103", "成建制普工", "", "现场管理费"},
            {9040, 9039, "01010101021601010301", "三类工程", "普工费×3%", "现场管理费"},
            {9041, 9039, "01010101021601010302", "二类工程", "普工费×3%", "现场管理费"},
            {9042, 94, "01010102020101", "三类工程", "人工费×30%", "企业管理费"},
            {9043, 86, "0101010203", "财务费", "人工费×2%", "", true},
            {9044, 9043, "010101020301", "通信线路工程", "人工费×9%", "财务费"},
            {9045, 9043, "010101020302", "三类工程", "人工费×1%", "财务费"},
            {9046, 9043, "010101020303", "三类工程", "人工费×7%", "财务费"},
        });
    };
    const struct
    {
        const char *why;
        const char *family;
        const char *projectType;
        const char *category;
        // nullptr: the labour rows 技工 and 普工 must be absent from 表二.
        const char *skilled, *ordinary;   // nullptr: no such row
        const char *management, *finance, *temporary;
    } cases[] = {
        {"oldest rules: each labour row its 三类工程 rate; the latch closes after 普工, so 成建制普工's rates "
         "reach no row; 企业管理费 and 财务费 take the first 三类工程 row after their key; no 临时设施费 "
         "from rate rows",
         "1", "通信线路工程", "三类工程", "技工费×5%", "普工费×4%", "人工费×30%", "人工费×1%", "人工费×2.6%"},
        {"oldest rules, 二类工程: no 二类 row for 企业管理费 or 财务费, they keep their own", "1", "通信线路工程",
         "二类工程", "技工费×6%", "普工费×3.5%", "人工费×27.4%", "人工费×2%", "人工费×2.6%"},
        {"telecom: the key row of 企业管理费 matches itself and closes the latch; beyond 35 km", "",
         "通信线路工程", "三类工程", "技工费×5%", "普工费×4%", "人工费×27.4%", "人工费×1%", "人工费×5%"},
        {"no key row for 通信管道工程 among the 现场管理费 rows: no labour rows", "1", "通信管道工程", "三类工程",
         nullptr, nullptr, "人工费×27.4%", "人工费×2%", "人工费×2.6%"},
    };
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    useTelecom2017(p);
    addTree(p);
    // The same project and tree serve all cases; only the family and the settings change, each
    // write replacing the previous rows.
    for (const auto &c : cases) {
        p.state.editionFamily = u(c.family);
        SettingsValues values = defaultValues();
        values.combo(Combo::ProjectType) = u(c.projectType);
        values.combo(Combo::ProjectClass) = u(c.category);
        // Set in every case, which is why 临时设施费 is 5% under the telecom family but 2.6% under the
        // oldest rules, where rate rows give no 临时设施费.
        values.check(Check::SiteBeyond35Km) = true;
        QString error;
        ASSERT_TRUE(write(p, values, &error)) << c.why << " " << error.toStdString();
        const QVector<Table2Row> rows = readTable2(p);
        const QHash<QString, QString> formulas = formulasByName(p);
        // The labour rows appear exactly when a rate is expected for them.
        EXPECT_EQ(formulas.contains(u("技工")), c.skilled != nullptr) << c.why;
        if (c.skilled) {
            EXPECT_EQ(formulas.value(u("技工")), u(c.skilled)) << c.why;
            EXPECT_EQ(formulas.value(u("普工")), u(c.ordinary)) << c.why;
            // 现场经费 (28) "16.", 现场管理费 (29) " (1)" under it, the labour
            // rows unnumbered under 现场管理费.
            ASSERT_GE(rows.size(), 31);
            EXPECT_EQ(rows[27].name, u("现场经费"));
            EXPECT_EQ(rows[28].number, u(" (1)"));
            EXPECT_EQ(rows[28].base, rows[27].id);
            for (int i : {29, 30}) {
                EXPECT_TRUE(rows[i].number.isEmpty()) << c.why;
                // The labour rows carry level 4 even though they get no number.
                EXPECT_EQ(rows[i].option, 4) << c.why;
                EXPECT_EQ(rows[i].base, rows[28].id) << c.why;
            }
            EXPECT_EQ(rows[29].name, u("技工"));
            EXPECT_EQ(rows[30].name, u("普工"));
        }
        // 成建制普工 never appears as a row in these cases, even though its rate rows exist.
        EXPECT_FALSE(formulas.contains(u("成建制普工"))) << c.why;
        EXPECT_EQ(formulas.value(u("企业管理费")), u(c.management)) << c.why;
        EXPECT_EQ(formulas.value(u("财务费")), u(c.finance)) << c.why;
        EXPECT_EQ(formulas.value(u("临时设施费")), u(c.temporary)) << c.why;
    }
}

TEST(Table2Rows, OptionalFeesInstrumentsAndLongDistanceRules)
{
    // Rows the shipped tree lacks: 新技术培训费 and 仪器仪表使用费 as fees,
    // the long-distance instrument rates, the long-distance rows of 工地器材
    // 搬运费 and 工程点交场地清理费, and 环境保护费 with a 市话线路工程 row.
    const auto addTree = [](ComputeProject &p) {
        // Rate rows 9052–9057 hang under existing library rows (101, 26, 34) and carry the fee
        // they belong to in MainIndex; 9050, 9051 and 9058 are new fee rows.
        addTreeRows(p, {
            {9050, 21, "010101010216", "新技术培训费", "人工费×0.5%", "", true},
            {9051, 21, "010101010217", "仪器仪表使用费", "", "", true},
            {9052, 101, "0101010704", "长途光缆线路工程24芯以下", "100", "仪器仪表使用费"},
            {9053, 101, "0101010705", "长途光缆线路工程24芯以上", "150", "仪器仪表使用费"},
            {9054, 101, "0101010706", "长途电缆线路工程", "80", "仪器仪表使用费"},
            {9055, 26, "01010101020204", "长途光、电缆(直埋)线路工程", "人工费×5%", "工地器材搬运费"},
            {9056, 26, "01010101020205", "长途架空线路工程", "人工费×4%", "工地器材搬运费"},
            {9057, 34, "01010101020404", "长途线路工程(直埋光、电缆、架空线路)", "人工费×2.8%", "工程点交场地清理费"},
            {9058, 21, "010101010218", "环境保护费", "", "", true},
            {9059, 9058, "01010101021801", "市话线路工程", "人工费×1.2%", "环境保护费"},
        });
    };
    using Change = std::function<void(SettingsValues &)>;
    using Formulas = std::vector<std::pair<const char *, const char *>>;
    // Clears the station type so the instrument fee is taken from the long-distance rows instead.
    const auto longDistance = [](SettingsValues &v) {
        v.check(Check::LongDistanceLine) = true;
        v.combo(Combo::InstrumentStation).clear();
    };
    const struct
    {
        const char *why;
        const char *family;
        Change change;
        Formulas formulas;
        std::vector<const char *> absent;
    } cases[] = {
        {"neither charged: no rows; 市话线路工程 counts as 通信线路工程", "", [](SettingsValues &) {},
         {{"环境保护费", "人工费×1.2%"}, {"工地器材搬运费", "人工费×3.4%"}}, {"新技术培训费", "仪器仪表使用费"}},
        {"charged: the station type's amount per station times the stations", "", [](SettingsValues &v) {
             v.check(Check::NewTechnologyTraining) = true;
             v.check(Check::InstrumentFee) = true;
             v.combo(Combo::InstrumentStation) = u("通信线路工程－光(电)缆中继段测试（中继段）");
             v.text(Text::InstrumentStationCount) = u("3");
         },
         {{"新技术培训费", "人工费×0.5%"}, {"仪器仪表使用费", "3×450"}}, {}},
        {"another station type", "", [](SettingsValues &v) {
             v.check(Check::InstrumentFee) = true;
             v.combo(Combo::InstrumentStation) = u("数字微波通信设备安装工程－中继站（站）");
             v.text(Text::InstrumentStationCount) = u("2");
         },
         {{"仪器仪表使用费", "2×1500"}}, {}},
        {"long distance, more than 24 cores: the buried line's rows", "1", [&](SettingsValues &v) {
             longDistance(v);
             v.check(Check::InstrumentFee) = true;
             v.text(Text::CableCores) = u("36");
             v.o3 = {true, false, false, true};
         },
         {{"仪器仪表使用费", "36×150"}, {"工地器材搬运费", "人工费×5%"}, {"工程点交场地清理费", "人工费×2.8%"}}, {}},
        {"long distance, up to 24 cores, overhead", "1", [&](SettingsValues &v) {
             longDistance(v);
             v.check(Check::InstrumentFee) = true;
             v.text(Text::CableCores) = u("12");
             v.o3 = {false, true, true, false};
         },
         {{"仪器仪表使用费", "12×100"}, {"工地器材搬运费", "人工费×4%"}}, {}},
        {"long distance without a core count: the cable relay sections", "1", [&](SettingsValues &v) {
             longDistance(v);
             v.check(Check::InstrumentFee) = true;
             v.text(Text::CableRelays) = u("4");
         },
         {{"仪器仪表使用费", "4×80"}}, {}},
        {"oldest rules, pipeline: 工程车辆使用费 by the generic match", "1",
         [](SettingsValues &v) { v.combo(Combo::ProjectType) = u("通信管道工程"); }, {{"工程车辆使用费", "人工费×2.2%"}}, {}},
        {"oldest rules, pipeline, long distance: no 工程车辆使用费 rate, the fee keeps its own", "1",
         [&](SettingsValues &v) {
             v.combo(Combo::ProjectType) = u("通信管道工程");
             longDistance(v);
         },
         {{"工程车辆使用费", "人工费×5%"}}, {}},
        {"oldest rules, wireless installation: 文明施工费 by the generic match, the last row naming "
         "设备安装工程 (通信电源, 0.8 %)", "1", [](SettingsValues &v) {
             v.combo(Combo::ProjectType) = u("设备安装工程");
             v.combo(Combo::InstallationType) = u("无线通信");
         },
         {{"文明施工费", "人工费×0.8%"}}, {}},
    };
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    useTelecom2017(p);
    addTree(p);
    for (const auto &c : cases) {
        p.state.editionFamily = u(c.family);
        SettingsValues values = defaultValues();
        c.change(values);
        QString error;
        ASSERT_TRUE(write(p, values, &error)) << c.why << " " << error.toStdString();
        const QHash<QString, QString> formulas = formulasByName(p);
        for (const auto &[name, formula] : c.formulas) {
            ASSERT_TRUE(formulas.contains(u(name))) << c.why << ": " << name;
            EXPECT_EQ(formulas.value(u(name)), u(formula)) << c.why << ": " << name;
        }
        // Fees that must not be written at all in this case.
        for (const char *name : c.absent)
            EXPECT_FALSE(formulas.contains(u(name))) << c.why << ": " << name;
    }
}

TEST(Table2Rows, ImportedWorkShowsItsOwnRowsInsteadOfTheDomesticHeading)
{
    // A selected fee (its name holds 通信线路工程) shows its children: the
    // heading 引进工程 with its own child, and 采用国产设备. An imported
    // project shows 引进工程's child and drops 采用国产设备; a domestic one
    // shows 采用国产设备 only.
    for (const bool imported : {true, false}) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        useTelecom2017(p);
        // 9071 is not shown itself but shows its children; 9073 is neither shown nor showing its
        // children; both hang under the selected fee 9070.
        addTreeRows(p, {
            {9070, 21, "010101010216", "通信线路工程设备来源", "", "", true, true},
            {9071, 9070, "01010101021601", "引进工程", "", "", false, true},
            {9072, 9071, "0101010102160101", "引进设备检验费", "人工费×1%"},
            {9073, 9070, "01010101021602", "采用国产设备", "", "", false, false},
        });
        SettingsValues values = defaultValues();
        values.check(Check::ImportedProject) = imported;
        ASSERT_TRUE(write(p, values));
        const QHash<QString, QString> formulas = formulasByName(p);
        EXPECT_TRUE(formulas.contains(u("通信线路工程设备来源")));
        // The heading 引进工程 is not written as a row in either case; only its child can appear.
        EXPECT_FALSE(formulas.contains(u("引进工程"))) << imported;
        EXPECT_EQ(formulas.contains(u("引进设备检验费")), imported);
        EXPECT_EQ(formulas.contains(u("采用国产设备")), !imported);
    }
}

TEST(Table2Rows, TheEleventhFirstLevelFeeHasNoNumeral)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    useTelecom2017(p);
    // Five more first-level fees after 六 建安工程费(除税价); the last has a
    // second-level child.
    addTreeRows(p, {
        {9080, 4, "01010108", "七号费", "1", "", true},
        {9081, 4, "01010109", "八号费", "1", "", true},
        {9082, 4, "01010110", "九号费", "1", "", true},
        {9083, 4, "01010111", "十号费", "1", "", true},
        {9084, 4, "01010112", "十一号费", "1", "", true},
        {9085, 9084, "0101011201", "十一号子费", "1", "", true},
    });
    SettingsValues values = defaultValues();
    ASSERT_TRUE(write(p, values));
    const QVector<Table2Row> rows = readTable2(p);
    // 44 = the default 38 + the five added fees + one child.
    ASSERT_EQ(rows.size(), 44);
    // rows[41] is sort 42, 十号费: 七号费 through 十号费 take 七 to 十 at sorts 39–42.
    EXPECT_EQ(rows[41].number, u("十"));
    EXPECT_EQ(rows[42].name, u("十一号费"));
    // The eleventh first-level fee has no numeral but keeps level 1.
    EXPECT_TRUE(rows[42].number.isEmpty());
    EXPECT_EQ(rows[42].option, 1);
    // The child of the unnumbered fee is still numbered at level 2 and linked to it through base.
    EXPECT_EQ(rows[43].number, u("(一)"));
    EXPECT_EQ(rows[43].base, rows[42].id);
}

TEST(Table2Rows, LineItemInGuangdongComputesToTheIssuedAmounts)
{
    // A 通信线路工程 item in 广东, dispatched 150 km, as the settings write it;
    // then the 表二 computation on the item's 表三 and 表四 totals:
    //  人工费 21.55×114 + 18.06×61 = 2456.70 + 1101.66 = 3558.36.
    //  材料费 6993 + 6993×0.3% (20.979 → 20.98) = 7013.98; 机械 2462.40,
    //  仪表 29.75: 直接工程费 3558.36+7013.98+2462.40+29.75 = 13064.49.
    //  措施项目费 on 人工费: 文明 1.5% 53.38, 工地器材搬运 3.4% 120.98,
    //  工程点交 3.3% 117.43, 临时设施 (35km内) 2.6% 92.52, 工程车辆 5% 177.92,
    //  冬雨季 (Ⅱ类地区) 2.5% 88.96, 生产工具用具 1.5% 53.38, 已完工程 2% 71.17
    //  = 775.74; 调遣 174 (100–200 km) × 5 people (22 skilled days) × 2 =
    //  1740; 干扰, 夜间, 特殊地区 empty, 按实计列 0: 2515.74.
    //  一 13064.49+2515.74 = 15580.23.
    //  二 社会保障 28.5% 1014.13 + 公积金 4.19% 149.10 + 危险作业 1% 35.58 +
    //  企业管理 27.4% 974.99 = 2173.80. 三 利润 20% 711.67.
    //  四 (15580.23+2173.80+711.67)×9% = 18465.70×9% = 1661.913 → 1661.91.
    //  建安工程费(含税价) 18465.70+1661.91 = 20127.61; (除税价) 18465.70.
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    useTelecom2017(p);
    SettingsValues values = defaultValues();
    values.combo(Combo::Province) = u("广东");
    values.text(Text::DispatchDistance) = u("150");
    QString error;
    ASSERT_TRUE(write(p, values, &error)) << error.toStdString();

    // The dispatch reads the item's settings and quota rows.
    p.setSetting("C", 5, values.combo(Combo::ProjectType));
    p.setSetting("T", 4, values.text(Text::DispatchDistance));
    // Supplies the quota row with the skilled and ordinary days that the dispatch reads.
    p.insert("b3j", row({{"定额编号", u("TXL1-002")}, {"结算技工", 21.55}, {"结算普工", 18.06}}));
    // The totals are cleared before setting the 表三 and 表四 figures, so the computation sees only
    // these five values.
    p.totals.reset();
    p.totals.set(FeeTotals::SkilledDays, 21.55);
    p.totals.set(FeeTotals::OrdinaryDays, 18.06);
    p.totals.set(FeeTotals::DomesticMaterials, 6993);
    p.totals.set(FeeTotals::MachineUse, 2462.40);
    p.totals.set(FeeTotals::InstrumentUse, 29.75);
    // Computes 合计 for the item's 表二 rows from these totals and writes the
    // building-and-installation total back into p.totals.
    ASSERT_TRUE(jsb2(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();

    const auto amount = [&](const char *name) {
        return p.state.projectConnection
            .queryValue(u("SELECT 合计 FROM b2 WHERE 项目编号='T1' AND 费用名称=?"), {u(name)})
            .toDouble();
    };
    const std::pair<const char *, double> expected[] = {
        {"人工费", 3558.36},           {"直接工程费", 13064.49},
        {"冬雨季施工增加费", 88.96},   {"施工队伍调遣费", 1740},
        {"措施项目费", 2515.74},       {"直接费", 15580.23},
        {"间接费", 2173.80},           {"利润", 711.67},
        {"销项税额", 1661.91},         {"建安工程费(含税价)", 20127.61},
        {"建安工程费(除税价)", 18465.70},
    };
    for (const auto &[name, value] : expected)
        EXPECT_NEAR(amount(name), value, 1e-9) << name;
    // jsb2 also writes the 含税价 total, 15580.23 + 2173.80 + 711.67 + 1661.91 = 20127.61, back into
    // the totals.
    EXPECT_NEAR(p.totals.value(FeeTotals::BuildingAndInstallation), 20127.61, 1e-9);
}
