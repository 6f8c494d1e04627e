// The facts 编制说明 states: one basis for the total and its parts, and no
// clause left standing without its value.
#include "reportproject.h"

#include "platform/report/reportlayout.h"
#include "reports/reportparameters.h"
#include "support/projectfixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ReportTest;

namespace {

// The texts of the shipped 编制说明 laid out with parameters.
QString laidNotes(const QHash<QString, QString> &parameters)
{
    ReportTemplate form;
    QString error;
    EXPECT_TRUE(form.loadFromFile(QuadrelTest::shareDir() + u("/报表文件/编制说明.qdrt"), &error))
        << error.toStdString();
    QStringList texts;
    for (const ReportLaidPage &page : layoutReport(form, parameters, ReportData()).pages) {
        for (const ReportLaidText &box : page.boxes)
            texts << box.text;
    }
    return texts.join(u("\n"));
}

} // namespace

// 表一's total row: 安装工程 90,000 + 需要安装的设备 20,000 + 其他费用 5,000
// = 115,000 without tax; with 10,000 of VAT 125,000. The parts are stated
// without tax, as the columns of 表一 hold them, so they add up to the
// amount without tax; the VAT layout states its total with tax and splits
// it first: 115,000 + 10,000 = 125,000.
TEST(CompilationNotes, TheTotalAndItsPartsShareOneBasis)
{
    struct Case
    {
        const char *label;
        bool vat;
        const char *overview;
    };
    const Case cases[] = {
        {"without VAT", false,
         "　　本工程为建设项目“城区光缆扩容项目”中的单项工程“城区光缆线路工程”，建设单位为某市分公司，编制单位为某设计院。"
         "本预算总造价为115000.00元，人民币大写：壹拾壹万伍仟元整。"
         "其中建筑安装工程费90000.00元，需要安装的设备费20000.00元，工程建设其他费5000.00元。"
         "本工程总工日12.75工日，其中技工10.5工日，普工2.25工日。"},
        {"VAT layout", true,
         "　　本工程为建设项目“城区光缆扩容项目”中的单项工程“城区光缆线路工程”，建设单位为某市分公司，编制单位为某设计院。"
         "本预算总造价（含税价）为125000.00元，人民币大写：壹拾贰万伍仟元整。其中除税价115000.00元，增值税10000.00元。"
         "除税价中建筑安装工程费90000.00元，需要安装的设备费20000.00元，工程建设其他费5000.00元。"
         "本工程总工日12.75工日，其中技工10.5工日，普工2.25工日。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ReportProject project;
        ASSERT_TRUE(project.ready) << project.error.toStdString();
        ASSERT_TRUE(project.state.projectConnection.exec(u("DELETE FROM xtbl")));
        project.state.vatMode = c.vat ? u("营改增") : QString();
        project.setSetting("T", 1, u("城区光缆扩容项目"));
        project.setSetting("T", 2, u("城区光缆线路工程"));
        project.setSetting("C", 0, u("某市分公司"));
        project.setSetting("C", 2, u("某设计院"));
        project.setSetting("C", 13, u("预算"));
        project.insert("b1", row({{"工程或费用名称", u("总计")}, {"RecType", 4}, {"安装工程", 90000},
                                  {"需要安装的设备", 20000}, {"不需安装的设备", 0}, {"其他费用", 5000}, {"预备费", 0},
                                  {"总价值_人民币", 115000}, {"总价值_增值税", 10000}, {"总价值_含税价", 125000}}));
        project.totals.set(FeeTotals::SkilledDays, 10.5);
        project.totals.set(FeeTotals::OrdinaryDays, 2.25);
        const QHash<QString, QString> p = loadbl(project.state, project.totals, u("B1"));
        EXPECT_EQ(p.value(u("编制说明概况")).toStdString(), c.overview);
        EXPECT_TRUE(laidNotes(p).contains(u(c.overview)));
    }
}

// Settings left empty leave out their clause with its words; the lines
// that remain are numbered on.
TEST(CompilationNotes, EmptyFactsLeaveNoEmptyClause)
{
    struct Case
    {
        const char *label;
        std::vector<std::pair<int, const char *>> c;   // C settings
        const char *overview;
        const char *fees;
    };
    const Case cases[] = {
        {"nothing set", {}, "", ""},
        {"some set",
         {{2, "某设计院"}, {3, "包工包料"}, {6, "一类工程"}, {7, "非特殊地区"}},
         "　　编制单位为某设计院。",
         // 工程类别 (and 施工企业资质) no longer decide a fee (451号): not cited.
         "　　1. 项目承包方式：包工包料；\n　　2. 施工地区调整：非特殊地区。"},
        {"only the altitude",
         {{8, "2000米以下"}},
         "",
         "　　1. 海拔高度：2000米以下。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ReportProject project;
        ASSERT_TRUE(project.ready) << project.error.toStdString();
        ASSERT_TRUE(project.state.projectConnection.exec(u("DELETE FROM xtbl")));
        for (const auto &setting : c.c)
            project.setSetting("C", setting.first, u(setting.second));
        const QHash<QString, QString> p = loadbl(project.state, project.totals, u("B1"));
        EXPECT_EQ(p.value(u("编制说明概况")).toStdString(), c.overview);
        EXPECT_EQ(p.value(u("编制说明取费")).toStdString(), c.fees);
        const QString laid = laidNotes(p);
        for (const char *gap : {"为，", "为。", "：；", "：。", "“”", "本工程为中", "元，人民币大写：。", "其中技工工日"})
            EXPECT_FALSE(laid.contains(u(gap))) << gap << "\n" << laid.toStdString();
    }
}

// A unit item of the tree (T1 under the single item 0101 一标段 of project
// 01) is called a 单位工程 of its 单项工程. The rules are the 2016 ones of a
// telecom VAT-era library, prices taken at the month of 编制日期. 预备费
// (3 % on 工程费+其他费, 3450.00) and 生产准备费 (10 staff at 500 = 5000.00)
// are stated with their bases; numbers keep their units on their line.
TEST(CompilationNotes, AUnitItemStatesItsRulesReserveAndPreparation)
{
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    ASSERT_TRUE(project.state.projectConnection.exec(u("DELETE FROM xtbl")));
    project.state.editionFamily.clear();
    project.state.quotaStandardCode = u("#3");
    project.state.projectConnection.exec(u("DELETE FROM gcxx"));
    project.insert("gcxx", row({{"索引", u("01")}, {"项目编号", u("P")}, {"项目名称", u("城区光缆扩容项目")}}));
    project.insert("gcxx", row({{"索引", u("0101")}, {"项目编号", u("S1")}, {"项目名称", u("一标段")}}));
    project.insert("gcxx", row({{"索引", u("010101")}, {"项目名称", u("[T1]架空光缆")}}));
    project.setSetting("T", 1, u("城区光缆扩容项目"));
    project.setSetting("T", 2, u("架空光缆"));
    project.setSetting("T", 3, u("2026年12月15日"));
    project.setSetting("C", 3, u("包工包料"));
    project.setSetting("C", 4, u("三级施工企业"));
    project.setSetting("C", 5, u("通信线路工程"));
    project.setSetting("C", 6, u("三类工程"));
    project.setSetting("T", 14, u("10"));
    project.setSetting("T", 25, u("500"));
    project.insert("b1", row({{"工程或费用名称", u("预备费[(工程费+其他费)×3%]")}, {"预备费", 3450}, {"sort", 1}}));
    project.insert("B5j", row({{"费用名称", u("生产准备费")}, {"合计", 5000}}));
    const QHash<QString, QString> p = loadbl(project.state, project.totals, u("B1"));
    EXPECT_TRUE(p.value(u("编制说明概况")).startsWith(
        u("　　本工程为建设项目“城区光缆扩容项目”单项工程“一标段”中的单位工程“架空光缆”。")))
        << p.value(u("编制说明概况")).toStdString();
    EXPECT_EQ(p.value(u("编制说明依据")).toStdString(),
              u("　　1. 工业和信息化部《信息通信建设工程概预算编制规程》《信息通信建设工程费用定额》"
                "《信息通信建设工程预算定额》（工信部通信〔2016〕451号）；\n"
                "　　2. 建设单位提供的设计任务书、工程委托及有关资料；\n"
                "　　3. 本工程设计图纸及工程量统计；\n"
                "　　4. 主要材料、设备价格按编制期（2026年12月）市场价格计取。")
                  .toStdString());
    EXPECT_EQ(p.value(u("编制说明取费")).toStdString(),
              u("　　1. 项目承包方式：包工包料；工程类型：通信线路工程；\n"
                "　　2. 预备费按(工程费+其他费)×3%计列；\n"
                "　　3. 生产准备费5000.00元（新增定员10人，每人500元）。")
                  .toStdString());

    // Laid out, no line ends between a number and its unit.
    ReportTemplate form;
    ASSERT_TRUE(form.loadFromFile(QuadrelTest::shareDir() + u("/报表文件/编制说明.qdrt")));
    static const QRegularExpression split(QStringLiteral("\\d$"));
    const ReportLayout layout = layoutReport(form, p, ReportData());
    for (const ReportLaidText &box : layout.pages.first().boxes) {
        for (int i = 0; i + 1 < box.lines.size(); ++i) {
            const bool unitNext = box.lines.at(i + 1).startsWith(u("元")) || box.lines.at(i + 1).startsWith(u("工日"))
                                  || box.lines.at(i + 1).startsWith(u("人"));
            EXPECT_FALSE(split.match(box.lines.at(i)).hasMatch() && unitNext)
                << box.lines.at(i).toStdString() << " | " << box.lines.at(i + 1).toStdString();
        }
    }
    // 编制说明 names the project and the item as the forms do.
    EXPECT_TRUE(laidNotes(p).contains(u("单项工程名称：架空光缆")));
}
