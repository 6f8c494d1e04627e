// The parameters a report prints for the current item.
#include "reportproject.h"

#include "reports/reportparameters.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ReportTest;

namespace {

// Checks the key as its own non-fatal expectation before returning the value, because QHash::value
// gives an empty QString for an absent key, and that would pass silently wherever an empty result
// is expected.
QString param(const QHash<QString, QString> &p, const char *name)
{
    EXPECT_TRUE(p.contains(u(name))) << name;
    return p.value(u(name));
}

} // namespace

// Worked: kind 结算 turns 工程预算表 into 工程结算表 with the number 表三甲 alone; kind 概算 with prefix A turns
// 竣工决算表 into 竣工概算表, since it has no 预算, and the number becomes A-表三甲.
TEST(ReportParameters, TheTitleTakesTheDocumentKindAndTheNumberItsPrefix)
{
    struct Case
    {
        const char *kind;     // C 13; nullptr: no setting
        const char *title;    // bgset 报表标题 of B3J
        const char *prefix;   // T 29; nullptr: no setting
        const char *expectedTitle;
        const char *expectedNumber;
    };
    // The fourth case writes an empty prefix, and the number still has no dash, so an empty prefix
    // prints like no prefix; its title holds neither word and is kept as is.
    const Case cases[] = {
        {"结算", "工程预算表", nullptr, "工程结算表", "表三甲"},
        {"概算", "竣工决算表", "A", "竣工概算表", "A-表三甲"},
        // Only the first 预算 changes, and 决算 only when there is no 预算.
        {"结算", "预算决算预算", nullptr, "结算决算预算", "表三甲"},
        {"概算", "建筑安装工程量表", "", "建筑安装工程量表", "表三甲"},
        // Without a document kind the title keeps its word.
        {nullptr, "工程预算表", nullptr, "工程预算表", "表三甲"},
    };
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    for (const Case &c : cases) {
        // Emptying xtbl first keeps one case's settings out of the next: without it the last case,
        // which has no kind, would still see 概算 from the case before.
        ASSERT_TRUE(project.state.projectConnection.exec(u("DELETE FROM xtbl")));
        // Settings are written only for non-null fields, so nullptr stands for no xtbl row at all,
        // while "" stands for a row whose value is empty.
        if (c.kind)
            project.setSetting("C", 13, u(c.kind));
        if (c.prefix)
            project.setSetting("T", 29, u(c.prefix));
        ASSERT_TRUE(project.state.projectConnection.exec(u("UPDATE bgset SET 报表标题=? WHERE 数据表='B3J'"),
                                                         {u(c.title)}));
        const QHash<QString, QString> p = loadbl(project.state, project.totals, u("B3J"));
        EXPECT_EQ(param(p, "表格标题"), u(c.expectedTitle)) << c.title;
        EXPECT_EQ(param(p, "表格编号"), u(c.expectedNumber)) << c.title;
        // 文件类型 repeats the kind exactly as set, and is an empty QString when there is no setting.
        EXPECT_EQ(param(p, "文件类型"), c.kind ? u(c.kind) : QString());
    }

    // A table without a bgset row has neither; the project summary, which
    // has none either, has the standard title and is numbered 汇总表.
    QHash<QString, QString> p = loadbl(project.state, project.totals, u("B9"));
    EXPECT_EQ(param(p, "表格标题"), QString());
    EXPECT_EQ(param(p, "表格编号"), QString());
    p = loadbl(project.state, project.totals, u("GCXX"));
    EXPECT_EQ(param(p, "表格标题"), u("建设项目总预算表（汇总表）"));
    EXPECT_EQ(param(p, "表格编号"), u("汇总表"));
}

// C 1 alone gives 施工单位, and C 2 gives both 编制单位 and 注册单位; a non-empty state.compilingUnit then
// replaces all three.
TEST(ReportParameters, TheCompilingUnitPrintsAsContractorCompilerAndRegisteredUnit)
{
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    project.setSetting("C", 1, u("甲施工公司"));
    project.setSetting("C", 2, u("乙设计院"));

    QHash<QString, QString> p = loadbl(project.state, project.totals, u("B1"));
    EXPECT_EQ(param(p, "施工单位"), u("甲施工公司"));
    EXPECT_EQ(param(p, "编制单位"), u("乙设计院"));
    EXPECT_EQ(param(p, "注册单位"), u("乙设计院"));

    // Only the state changes here and xtbl keeps both settings, so the expectations show that the
    // state's value takes precedence over the stored ones.
    project.state.compilingUnit = u("丙咨询公司");
    p = loadbl(project.state, project.totals, u("B1"));
    EXPECT_EQ(param(p, "施工单位"), u("丙咨询公司"));
    EXPECT_EQ(param(p, "编制单位"), u("丙咨询公司"));
    EXPECT_EQ(param(p, "注册单位"), u("丙咨询公司"));
}

TEST(ReportParameters, SettingsWithUnitsPersonsAndTheItemTree)
{
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    QHash<QString, QString> p = loadbl(project.state, project.totals, u("B1"));
    // No setting: empty, not a bare unit.
    EXPECT_EQ(param(p, "施工调遣里程"), QString());
    EXPECT_EQ(param(p, "成建制普工"), QString());
    EXPECT_EQ(param(p, "外币名称"), QString());
    EXPECT_EQ(param(p, "编制证号"), QString());
    // Even with nothing set the hash has 51 keys: every parameter is present, only empty.
    EXPECT_EQ(p.size(), 51);

    // The unit is appended to the stored text: 120 becomes 120公里 and 35.5 becomes 35.5工日.
    project.setSetting("T", 4, u("120"));
    project.setSetting("T", 5, u("35.5"));
    // T 2 fills both 单项工程名称 and 工程名称.
    project.setSetting("T", 2, u("某光缆线路工程"));
    project.setSetting("T", 1, u("某建设项目"));
    project.setSetting("C", 9, u("张三"));
    project.setSetting("C", 10, u("李四"));
    // 编制证号 and 审核证号 are looked up in list_bz of the library connection by the names set in C 9 and
    // C 10, so the 王五 row never matches.
    ASSERT_TRUE(project.state.libraryConnection.exec(
        u("INSERT INTO list_bz (姓名, 资格证号) VALUES ('王五', 'X-1'), ('张三', '通信(概)01001'), ('李四', '通信(概)02002')")));
    // Another item's settings stay out.
    project.insert("xtbl", row({{"项目编号", u("T2")}, {"变量", u("C")}, {"编号", 9}, {"值", u("赵六")}}));
    p = loadbl(project.state, project.totals, u("B1"));
    EXPECT_EQ(param(p, "施工调遣里程"), u("120公里"));
    EXPECT_EQ(param(p, "成建制普工"), u("35.5工日"));
    EXPECT_EQ(param(p, "单项工程名称"), u("某光缆线路工程"));
    EXPECT_EQ(param(p, "工程名称"), u("某光缆线路工程"));
    EXPECT_EQ(param(p, "建设项目名称"), u("某建设项目"));
    EXPECT_EQ(param(p, "编制人"), u("张三"));
    EXPECT_EQ(param(p, "编制证号"), u("通信(概)01001"));
    EXPECT_EQ(param(p, "审核证号"), u("通信(概)02002"));
    // The blank project's root: 索引 01, no code, named 空白工程.
    EXPECT_EQ(param(p, "建设编号"), QString());
    EXPECT_EQ(param(p, "建设名称"), u("空白工程"));
}

TEST(ReportParameters, TheProjectTotalIsTheRootsOrElseTheSumOfTheTree)
{
    struct Case
    {
        // QVariant fields let a case bind NULL (an invalid QVariant) as well as 0.0, so an empty
        // root and a zero root are both tried.
        QVariant root, single, unit;  // 造价 of 01, 0101, 010101
        const char *figures;
        const char *capitals;
    };
    // Totals other than the empty one keep two decimals (5000 prints 5000.00), while the case with
    // nothing anywhere prints a bare 0; a null root acts like 0 and falls back to the sum.
    const Case cases[] = {
        // The root holds the total: 5000 with two decimals.
        {5000.0, 1000.5, 200.25, "5000.00", "伍仟元整"},
        // Rounded half away from zero, as every amount: 1000.005 is 1000.01.
        {1000.005, 0.0, 0.0, "1000.01", "壹仟元零壹分"},
        // No total at the root yet: 0 + 1000.5 + 200.25 = 1200.75.
        {0.0, 1000.5, 200.25, "1200.75", "壹仟贰佰元柒角伍分"},
        {QVariant(), 1000.5, 200.25, "1200.75", "壹仟贰佰元柒角伍分"},
        // Nothing anywhere: "0".
        {QVariant(), QVariant(), QVariant(), "0", "零元整"},
    };
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    Database &db = project.state.projectConnection;
    for (const Case &c : cases) {
        // Every row but the root is deleted before each case, so the sum only ever covers the 0101
        // and 010101 rows inserted for that case.
        ASSERT_TRUE(db.exec(u("DELETE FROM gcxx WHERE 索引<>'01'")));
        ASSERT_TRUE(db.exec(u("UPDATE gcxx SET 造价=? WHERE 索引='01'"), {c.root}));
        project.insert("gcxx", row({{"索引", u("0101")}, {"项目编号", u("S1")}, {"造价", c.single}}));
        project.insert("gcxx", row({{"索引", u("010101")}, {"项目编号", u("T1")}, {"造价", c.unit}}));
        // The parameters are read for B1, and the project total still comes from the gcxx tree.
        const QHash<QString, QString> p = loadbl(project.state, project.totals, u("B1"));
        EXPECT_EQ(param(p, "项目总造价"), u(c.figures));
        EXPECT_EQ(param(p, "项目总造价大写"), u(c.capitals));
    }
}

// 总造价 comes from the RecType 4 row of b1, the fee totals from FeeTotals, and the foreign-currency
// fee from the 总计 row of B5y.
TEST(ReportParameters, TheItemTotalAndTheFeeTotals)
{
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    project.insert("b1", row({{"RecType", 4}, {"总价值_人民币", 10205.5}, {"总价值_含税价", 11124.0}}));
    // This row is marked T2 and the expected 总造价 is 10205.5, so its 99 never counts.
    project.insert("b1", row({{"项目编号", u("T2")}, {"RecType", 4}, {"总价值_人民币", 99.0}}));
    // 合计_外币 of this 总计 row gives 引进其他费(外币) 300.5; the rupee-side value printed comes from the
    // FeeTotals slot set below.
    project.insert("B5y", row({{"费用名称", u("总计")}, {"合计_外币", 300.5}, {"合计_折合人民币", 1953.25}}));
    FeeTotals &t = project.totals;
    t.set(FeeTotals::SkilledDays, 10.5);
    t.set(FeeTotals::OrdinaryDays, 2.25);
    t.set(FeeTotals::ImportedInstalledEquipment, 4000);
    t.set(FeeTotals::ImportedOtherCosts, 1953.25);
    // An explicit zero prints "0", whereas 机械费 and 工程其他费, never set, print nothing.
    t.set(FeeTotals::BuildingAndInstallation, 0);

    QHash<QString, QString> p = loadbl(project.state, t, u("B1"));
    // Amounts here print without trailing zeros (10205.5, not 10205.50), unlike 项目总造价, which keeps
    // two decimals.
    EXPECT_EQ(param(p, "总造价"), u("10205.5"));
    EXPECT_EQ(param(p, "总造价大写"), u("壹万零贰佰零伍元伍角整"));
    EXPECT_EQ(param(p, "结算技工"), u("10.5"));
    EXPECT_EQ(param(p, "结算普工"), u("2.25"));
    EXPECT_EQ(param(p, "总工日"), u("12.75")); // 10.5 + 2.25
    EXPECT_EQ(param(p, "引进需要安装主材"), u("4000"));
    EXPECT_EQ(param(p, "引进其他费(人民币)"), u("1953.25"));
    EXPECT_EQ(param(p, "引进其他费(外币)"), u("300.5"));
    EXPECT_EQ(param(p, "建筑安装工程费"), u("0"));
    EXPECT_EQ(param(p, "机械费"), QString()); // an empty slot prints nothing
    EXPECT_EQ(param(p, "工程其他费"), QString());

    // The VAT layout prints the total with tax.
    project.state.vatMode = u("营改增");
    p = loadbl(project.state, t, u("B1"));
    EXPECT_EQ(param(p, "总造价"), u("11124"));
    EXPECT_EQ(param(p, "总造价大写"), u("壹万壹仟壹佰贰拾肆元整"));

    // The page number on the state is printed as plain text under 总页.
    project.state.pageNumber = 7;
    p = loadbl(project.state, t, u("B1"));
    EXPECT_EQ(param(p, "总页"), u("7"));
}
