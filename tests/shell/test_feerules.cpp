// Fees by the published rules, as a user meets them through the windows: a
// base-station item whose 工程干扰费 follows the 干扰地区 setting, and the
// 表五甲 of that item in the grid, the printed report and the export.
#include "common/appstate.h"
#include "common/programfolder.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "exchange/templateexport.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmnewgc.h"
#include "projectfiles/ui/frmtree.h"
#include "reports/reportexport.h"
#include "reports/ui/frmview.h"
#include "settings/settingsmodel.h"
#include "shell/tips.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/pdftext.h"
#include "support/runningprogram.h"
#include "support/settingsrunner.h"
#include "support/newunititem.h"
#include "support/testhome.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::RunningProgram;
using QuadrelTest::TestHome;

namespace {

// A new project with item 01 and, through the settings' 新建工程, the unit
// item A1: 无线通信 设备安装工程 without the small-labour adjustment, outside
// a 干扰地区. Ten 馈线密封窗 (TSW1-005, 0.7 技工 and one 120-yuan
// window each) from the library panel. Returns the estimate window.
Frmys *newWirelessItem(RunningProgram &program, TestHome &home)
{
    Frmys *window = QuadrelTest::newProjectWithUnitItem(
        program, home, home.file(u("我的工程/基站工程.qdrp")), QStringLiteral("A1"), u("基站设备"), [](SettingsModel &m) {
            EXPECT_TRUE(m.selectCombo(Combo::ProjectType, u("设备安装工程")));
            EXPECT_TRUE(m.selectCombo(Combo::InstallationType, u("无线通信")));
            m.setChecked(Check::SmallLabourAdjustment, false);
        });
    if (!window)
        return nullptr;
    window->openTableBand(QStringLiteral("but3"));
    program.scripts.answer<Frmhs>([](Frmhs &d) {
        d.quantityBox()->setText(QStringLiteral("10"));
        d.okButton()->click();
        return true;
    });
    emit window->libraryPanel()->quotaActivated(QStringLiteral("TSW1-005"));
    return window;
}

double amountOf(const AppState &state, const char *table, const char *name, const char *column = "合计")
{
    return state.projectConnection
        .queryValue(QStringLiteral("SELECT ") + u(column) + QStringLiteral(" FROM ") + u(table)
                        + QStringLiteral(" WHERE 项目编号='A1' AND 费用名称=?"),
                    {u(name)})
        .toDouble();
}

// The wireless item of a new project, in the program's windows.
class FeeRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(seedProgramFolder());
        setTipsShownAtStartup(false);
        m_program = std::make_unique<RunningProgram>();
        main = m_program->main;
        window = newWirelessItem(*m_program, home);
        ASSERT_NE(window, nullptr);
    }

    TestHome home;
    std::unique_ptr<RunningProgram> m_program;
    MDIForm1 *main = nullptr;
    Frmys *window = nullptr;
};

} // namespace

// 人工费 = 10 × 0.7 = 7 技工工日 × 114 = 798.00 (no 普工, machines or
// instruments); 主要材料费 10 × 120 = 1200, 辅助材料费 3 % 36: 直接工程费
// 2034.00. The 无线 rates of 措施项目费 on 798: 文明 1.1 %
// 8.78, 搬运 1.1 % 8.78, 点交 2.5 % 19.95, 临时 (35 km 内) 3.8 % 30.32, 车辆
// 5 % 39.90, 夜间 2.1 % 16.76, 工具 0.8 % 6.38, 保护 1.5 % 11.97: 142.84; in a
// 干扰地区 also 工程干扰费 4 % 31.92: 174.76.
// 间接费: 规费 28.5 % 227.43 + 4.19 % 33.44 + 1 % 7.98 = 268.85, 企业管理费
// 27.4 % 218.65: 487.50. 利润 20 % 159.60.
//   not disturbed: 直接费 2176.84; 一+二+三 2823.94, 销项税额 9 % 254.15
//   (254.1546), 含税 3078.09; 表五甲 安全生产费 2823.94 × 1.5 % = 42.36
//   (42.3591), 项目建设管理费 on 工程费 without tax 2823.94 × 2 % = 56.48
//   (56.4788).
//   disturbed: 直接费 2208.76; 一+二+三 2855.86, 销项税额 257.03 (257.0274),
//   含税 3112.89; 安全生产费 42.84 (42.8379), 项目建设管理费 57.12 (57.1172).
TEST_F(FeeRules, WirelessItemPaysDisturbanceOnlyInADisturbedArea)
{
    RunningProgram &program = *m_program;
    // The item as created, then 干扰地区 ticked in its settings, then
    // cleared again: each settings OK and 造价计算 gives the amounts above.
    const struct
    {
        bool disturbed;
        double disturbance, measures, direct, vat, withTax, safety, management;
    } cases[] = {
        {false, 0, 142.84, 2176.84, 254.15, 3078.09, 42.36, 56.48},
        {true, 31.92, 174.76, 2208.76, 257.03, 3112.89, 42.84, 57.12},
        {false, 0, 142.84, 2176.84, 254.15, 3078.09, 42.36, 56.48},
    };
    bool first = true;
    for (const auto &c : cases) {
        if (!first) {
            QuadrelTest::SettingsAnswer answer(QString(), QString(), [&c](SettingsModel &m) {
                m.setChecked(Check::DisturbedArea, c.disturbed);
            });
            main->tool(QStringLiteral("miFname"))->trigger();
            ASSERT_EQ(answer.shown, 1);
        }
        first = false;
        main->tool(QStringLiteral("miEzjs"))->trigger();
        EXPECT_TRUE(program.answers->messages().isEmpty()) << qPrintable(program.answers->texts().join(u("|")));
        const AppState &state = program.state;
        EXPECT_NEAR(amountOf(state, "b2", "人工费"), 798.00, 0.001) << c.disturbed;
        EXPECT_NEAR(amountOf(state, "b2", "工程干扰费"), c.disturbance, 0.001) << c.disturbed;
        EXPECT_NEAR(amountOf(state, "b2", "措施项目费"), c.measures, 0.001) << c.disturbed;
        EXPECT_NEAR(amountOf(state, "b2", "直接费"), c.direct, 0.001) << c.disturbed;
        EXPECT_NEAR(amountOf(state, "b2", "销项税额"), c.vat, 0.001) << c.disturbed;
        EXPECT_NEAR(amountOf(state, "b2", "建安工程费(含税价)"), c.withTax, 0.001) << c.disturbed;
        EXPECT_NEAR(amountOf(state, "B5j", "安全生产费"), c.safety, 0.001) << c.disturbed;
        EXPECT_NEAR(amountOf(state, "B5j", "项目建设管理费"), c.management, 0.001) << c.disturbed;
    }
    ASSERT_TRUE(main->close());
}

// 表五甲 names the management fee 项目建设管理费 and cites each basis in
// the engineer's words in the grid, the PDF and the export workbook, while
// the cell's editor keeps the formula that computes. The management fee
// shows its band's formula on 工程费 without tax, which a reviewer
// recomputes from 表一.
TEST_F(FeeRules, Table5ShowsNamesAndBasesAsTheEngineerWritesThem)
{
    RunningProgram &program = *m_program;
    main->tool(QStringLiteral("miEzjs"))->trigger();

    const struct
    {
        const char *name;
        const char *basis;    // what the table shows
        const char *formula;  // what it computes
    } rows[] = {
        {"项目建设管理费", "工程费(除税价)×2%", "工程费(除税价)×2%"},
        {"安全生产费", "建筑安装工程费(除税价)×1.5%", "建安费_除税价×1.5%"},
        {"勘察设计费", "按实计列", "按实计列"},
    };

    window->openTableBand(QStringLiteral("but5"));
    SqlTableModel &model = window->model();
    const int name = window->currentView().query.columnOf(u("费用名称"));
    const int basis = window->currentView().query.columnOf(u("计算依据及方法"));
    ASSERT_GE(basis, 0);
    for (const auto &r : rows) {
        int found = -1;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.value(row, name).toString() == u(r.name))
                found = row;
        }
        ASSERT_GE(found, 0) << r.name;
        EXPECT_EQ(model.data(model.index(found, basis), Qt::DisplayRole).toString(), u(r.basis)) << r.name;
        EXPECT_EQ(model.data(model.index(found, basis), Qt::EditRole).toString(), u(r.formula)) << r.name;
    }

    Frmview *reports = window->reportView();
    ASSERT_NE(reports, nullptr);
    reports->setOpener([](const QString &) { return true; });
    window->openTableBand(QStringLiteral("but6"));
    program.answers->setDefaultAnswer(Prompter::Answer::Yes);
    main->tool(QStringLiteral("miFpdf"))->trigger();
    program.answers->setDefaultAnswer(Prompter::Answer::No);
    const QDir exported(reportExportFolder());
    QString table5;
    for (const QString &pdf : exported.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        const QString text = QuadrelTest::pdfText(exported.filePath(pdf));
        if (text.contains(u("安全生产费")))
            table5 = text;
    }
    ASSERT_FALSE(table5.isEmpty());
    for (const auto &r : rows) {
        EXPECT_TRUE(table5.contains(u(r.name))) << r.name;
        EXPECT_TRUE(table5.contains(u(r.basis))) << r.basis;
    }
    EXPECT_FALSE(table5.contains(u("建安费_除税价")));
    EXPECT_FALSE(table5.contains(u("建设单位管理费")));

    QHash<QString, QString> parameters;
    TemplateFill fill;
    QString error;
    ASSERT_TRUE(fillExportTemplate(program.state, parameters, programFile(u("导出格式/D1表五甲.xlsx")),
                                   home.file(u("表五甲.xlsx")), &fill, &error))
        << qPrintable(error);
    const int exportedName = int(fill.columns.indexOf(u("费用名称")));
    const int exportedBasis = int(fill.columns.indexOf(u("备注")));
    ASSERT_GE(exportedBasis, 0);
    for (const auto &r : rows) {
        bool seen = false;
        for (const QVariantList &record : fill.records) {
            if (record.value(exportedName).toString() == u(r.name)) {
                seen = true;
                EXPECT_EQ(record.value(exportedBasis).toString(), u(r.basis)) << r.name;
            }
        }
        EXPECT_TRUE(seen) << r.name;
    }
    ASSERT_TRUE(main->close());
}

// A 通信管道工程 unit item from the settings' 新建工程, 150 km from the
// crew's base in 广东 (Ⅱ类), outside a 干扰地区, with the small-labour
// adjustment: 4 百米 施工测量 (TGD1-001), 3 × 100m³ 机械开挖 (TGD1-020) and
// 5 百米 4-孔 plastic pipe (TGD2-010) from the library panel, then 造价计算.
//   表三甲: 技工 2.60 + 1.05 + 4.20 = 7.85, 普工 0.80 + 17.25 + 9.20 = 27.25;
//   35.10 工日 < 100: 小工日调整 15 % 1.1775 → 1.18 and 4.0875 → 4.09, so
//   总计 9.03 and 31.34. 技工费 9.03 × 114 = 1029.42, 普工费 31.34 × 61 =
//   1911.74: 人工费 2941.16.
//   主要材料费 2040 m × 16 + 4 kg × 25 + 150 × 1.2 = 32920, 辅助材料费 管道
//   0.5 % 164.60: 材料费 33084.60. 机械 0.84 挖掘机 × 768 = 645.12; 仪表
//   0.16 × 119 = 19.04. 直接工程费 36689.92.
//   措施项目费 on 2941.16 at the 管道 rates: 文明 1.5 % 44.12, 搬运 1.2 % 35.29,
//   干扰 0, 点交 1.4 % 41.18, 临时 (35 km 内) 6.1 % 179.41, 车辆 2.2 % 64.71,
//   夜间 2.5 % 73.53, 冬雨季 Ⅱ类 2.5 % 73.53, 工具 1.5 % 44.12, 保护 1.8 %
//   52.94, 调遣 174 × 5 × 2 = 1740 (技工 ≤ 500 工日: 5 人): 2348.83.
//   一 直接费 39038.75. 二 规费 838.23 + 123.23 + 29.41 = 990.87, 企业管理费
//   27.4 % 805.88: 1796.75. 三 利润 20 % 588.23. 除税价 41423.73, 四 销项税额
//   9 % 3728.1357 → 3728.14, 含税价 45151.87.
//   表五甲: 项目建设管理费 on 工程费 without tax 41423.73 × 2 % = 828.4746 →
//   828.47 (VAT 0), 安全生产费 41423.73 × 1.5 % = 621.35595 → 621.36 (VAT
//   9 % 55.92): 总计 1449.83, 含税 1505.75.
//   表一: 41423.73 + 1449.83 = 42873.56, 增值税 3728.14 + 55.92 = 3784.06,
//   含税价 45151.87 + 1505.75 = 46657.62, the item's 造价.
TEST(PipeItem, SettingsQuotasAndCostComputationGiveTheItemTotal)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    RunningProgram program;
    MDIForm1 *main = program.main;
    Frmys *window = QuadrelTest::newProjectWithUnitItem(
        program, home, home.file(u("我的工程/管道工程.qdrp")), QStringLiteral("A1"), u("塑料管道"),
        [](SettingsModel &m) {
            EXPECT_TRUE(m.selectCombo(Combo::ProjectType, u("通信管道工程")));
            m.setText(Text::DispatchDistance, QStringLiteral("150"));
            EXPECT_TRUE(m.selectCombo(Combo::Province, u("广东")));
        });
    ASSERT_NE(window, nullptr);
    window->openTableBand(QStringLiteral("but3"));
    const struct
    {
        const char *code, *quantity;
    } quotas[] = {{"TGD1-001", "4"}, {"TGD1-020", "3"}, {"TGD2-010", "5"}};
    for (const auto &q : quotas) {
        program.scripts.answer<Frmhs>([&q](Frmhs &d) {
            d.quantityBox()->setText(u(q.quantity));
            d.okButton()->click();
            return true;
        });
        emit window->libraryPanel()->quotaActivated(u(q.code));
    }
    main->tool(QStringLiteral("miEzjs"))->trigger();
    EXPECT_TRUE(program.answers->messages().isEmpty()) << qPrintable(program.answers->texts().join(u("|")));

    const AppState &state = program.state;
    const Database &project = state.projectConnection;
    const auto total3 = project.queryRows(
        QStringLiteral("SELECT 结算技工, 结算普工 FROM b3j WHERE 项目编号='A1' AND 项目名称='总计'"));
    ASSERT_EQ(total3.size(), 1);
    EXPECT_NEAR(total3[0][0].toDouble(), 9.03, 0.001);
    EXPECT_NEAR(total3[0][1].toDouble(), 31.34, 0.001);

    const struct
    {
        const char *table, *name;
        double amount;
    } fees[] = {
        {"b2", "技工费", 1029.42},
        {"b2", "普工费", 1911.74},
        {"b2", "人工费", 2941.16},
        {"b2", "主要材料费", 32920},
        {"b2", "辅助材料费", 164.60},
        {"b2", "材料费", 33084.60},
        {"b2", "机械使用费", 645.12},
        {"b2", "仪表使用费", 19.04},
        {"b2", "直接工程费", 36689.92},
        {"b2", "文明施工费", 44.12},
        {"b2", "工地器材搬运费", 35.29},
        {"b2", "工程干扰费", 0},
        {"b2", "工程点交场地清理费", 41.18},
        {"b2", "临时设施费", 179.41},
        {"b2", "工程车辆使用费", 64.71},
        {"b2", "夜间施工增加费", 73.53},
        {"b2", "冬雨季施工增加费", 73.53},
        {"b2", "生产工具用具使用费", 44.12},
        {"b2", "已完工程及设备保护费", 52.94},
        {"b2", "施工队伍调遣费", 1740},
        {"b2", "措施项目费", 2348.83},
        {"b2", "直接费", 39038.75},
        {"b2", "规费", 990.87},
        {"b2", "企业管理费", 805.88},
        {"b2", "间接费", 1796.75},
        {"b2", "利润", 588.23},
        {"b2", "销项税额", 3728.14},
        {"b2", "建安工程费(含税价)", 45151.87},
        {"b2", "建安工程费(除税价)", 41423.73},
        {"B5j", "项目建设管理费", 828.47},
        {"B5j", "安全生产费", 621.36},
        {"B5j", "总计", 1449.83},
    };
    for (const auto &fee : fees)
        EXPECT_NEAR(amountOf(state, fee.table, fee.name), fee.amount, 0.001) << fee.name;
    EXPECT_NEAR(amountOf(state, "B5j", "安全生产费", "合计_增值税"), 55.92, 0.001);
    EXPECT_NEAR(amountOf(state, "B5j", "总计", "合计_含税价"), 1505.75, 0.001);

    const auto total1 = project.queryRows(QStringLiteral(
        "SELECT 总价值_人民币, 总价值_增值税, 总价值_含税价 FROM b1 WHERE 项目编号='A1' AND 工程或费用名称='总计'"));
    ASSERT_EQ(total1.size(), 1);
    EXPECT_NEAR(total1[0][0].toDouble(), 42873.56, 0.001);
    EXPECT_NEAR(total1[0][1].toDouble(), 3784.06, 0.001);
    EXPECT_NEAR(total1[0][2].toDouble(), 46657.62, 0.001);
    EXPECT_NEAR(project.queryValue(QStringLiteral("SELECT 造价 FROM gcxx WHERE 项目编号='A1'")).toDouble(), 46657.62,
                0.001);
    ASSERT_TRUE(main->close());
}

namespace {

// An equipment-installation item of a new project, from the settings'
// 新建工程 (the kind of 设备安装工程 given, indoors, within 35 km, 预备费
// charged) to 造价计算 with quotas from the library panel, and its amounts
// checked against those worked by hand.
struct AmountRow
{
    const char *table, *name, *column;
    double amount;
};

struct EquipmentItem
{
    const char *file, *item, *kind;
    std::vector<std::pair<const char *, const char *>> quotas;   // code, quantity
    double skilled, ordinary;                                     // 表三甲 总计
    std::vector<AmountRow> rows;
    double reserve, total, vat, withTax;                          // 表一
};

void checkEquipmentItem(const EquipmentItem &c)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    RunningProgram program;
    Frmys *window = QuadrelTest::newProjectWithUnitItem(
        program, home, home.file(u("我的工程/") + u(c.file)), QStringLiteral("A1"), u(c.item),
        [&c](SettingsModel &m) {
            EXPECT_TRUE(m.selectCombo(Combo::ProjectType, u("设备安装工程")));
            EXPECT_TRUE(m.selectCombo(Combo::InstallationType, u(c.kind)));
            m.setChecked(Check::ReserveFee, true);
        });
    ASSERT_NE(window, nullptr);
    window->openTableBand(QStringLiteral("but3"));
    QString quantity;
    program.scripts.answer<Frmhs>([&quantity](Frmhs &d) {
        d.quantityBox()->setText(quantity);
        d.okButton()->click();
        return true;
    });
    for (const auto &q : c.quotas) {
        quantity = u(q.second);
        emit window->libraryPanel()->quotaActivated(u(q.first));
    }
    program.main->tool(QStringLiteral("miEzjs"))->trigger();
    EXPECT_TRUE(program.answers->messages().isEmpty()) << qPrintable(program.answers->texts().join(u("|")));

    const Database &project = program.state.projectConnection;
    const auto labour = project.queryRows(
        QStringLiteral("SELECT 结算技工, 结算普工 FROM b3j WHERE 项目编号='A1' AND 项目名称='总计'"));
    ASSERT_EQ(labour.size(), 1);
    EXPECT_NEAR(labour[0][0].toDouble(), c.skilled, 0.001);
    EXPECT_NEAR(labour[0][1].toDouble(), c.ordinary, 0.001);
    for (const AmountRow &r : c.rows)
        EXPECT_NEAR(amountOf(program.state, r.table, r.name, r.column), r.amount, 0.001) << r.table << ' ' << r.name;

    EXPECT_NEAR(project
                    .queryValue(QStringLiteral("SELECT sum(预备费) FROM b1 WHERE 项目编号='A1' "
                                               "AND 工程或费用名称 LIKE '预备费%'"))
                    .toDouble(),
                c.reserve, 0.001);
    const auto total = project.queryRows(QStringLiteral(
        "SELECT 总价值_人民币, 总价值_增值税, 总价值_含税价 FROM b1 WHERE 项目编号='A1' AND 工程或费用名称='总计'"));
    ASSERT_EQ(total.size(), 1);
    EXPECT_NEAR(total[0][0].toDouble(), c.total, 0.001);
    EXPECT_NEAR(total[0][1].toDouble(), c.vat, 0.001);
    EXPECT_NEAR(total[0][2].toDouble(), c.withTax, 0.001);
    EXPECT_NEAR(project.queryValue(QStringLiteral("SELECT 造价 FROM gcxx WHERE 项目编号='A1'")).toDouble(), c.withTax,
                0.001);
    ASSERT_TRUE(program.main->close());
}

} // namespace

// A power-installation item of a new project, from the settings' 新建工程
// (通信电源 设备安装工程, indoors, within 35 km, 预备费 charged) to 造价计算,
// with three quotas from the library panel:
//   TSD4-001 × 10 (0.15 技工, 0.15 普工; 10.15 m RVVZ 1×16mm² at 14.5 each),
//   TSD1-010 × 1 (3.5 技工; 0.5 台班 万用表 at 117 and 0.5 绝缘电阻测试仪 at 120),
//   TSD5-001 × 4 (0.36 技工, 0.36 普工; one 78-yuan 角钢接地极 and 0.1 台班
//   交流弧焊机 at 120 each).
// 表三甲: 技工 1.50 + 3.50 + 1.44 = 6.44, 普工 1.50 + 1.44 = 2.94; under 100
//   工日, so 小工日调整 15 %: 0.97 (0.966) and 0.44 (0.441): 总计 7.41 and 3.38.
// 表二: 技工费 7.41 × 114 = 844.74, 普工费 3.38 × 61 = 206.18, 人工费 1050.92.
//   主要材料费 101.5 m × 14.5 = 1471.75 + 4 × 78 = 312: 1783.75; the power
//   rate of 辅助材料费 5 %: 89.19 (89.1875); 材料费 1872.94. 机械使用费
//   0.4 × 120 = 48.00; 仪表使用费 0.5 × 117 + 0.5 × 120 = 118.50.
//   直接工程费 1050.92 + 1872.94 + 48 + 118.50 = 3090.36.
//   措施项目费 on 1050.92: 文明 0.8 % 8.41 (8.40736), 搬运 1.1 % 11.56
//   (11.56012), 点交 2.5 % 26.27 (26.273), 临时 (35 km 内) 3.8 % 39.93
//   (39.93496), 车辆 2.2 % 23.12 (23.12024), 夜间 2.1 % 22.07 (22.06932),
//   工具 0.8 % 8.41; no 工程干扰费 for power, no 冬雨季 and no 保护 indoors,
//   no 调遣 within 35 km: 139.77. 直接费 3230.13.
//   间接费: 规费 28.5 % 299.51 (299.5122) + 4.19 % 44.03 (44.033548) + 1 %
//   10.51 (10.5092) = 354.05, 企业管理费 27.4 % 287.95 (287.95208): 642.00.
//   利润 20 % 210.18 (210.184). 一+二+三 = 建安工程费(除税价) 4082.31;
//   销项税额 9 % 367.41 (367.4079); 建安工程费(含税价) 4449.72.
// 表五甲: 项目建设管理费 on 工程费 as 表一 prints it, without tax: 4082.31 ×
//   2 % = 81.65 (81.6462); 安全生产费 4082.31 × 1.5 % = 61.23 (61.23465), its
//   VAT 9 % 5.51 (5.5107): 总计 142.88, 含税 148.39.
// 表一: 预备费 (设备安装工程 3 %) of each column of 工程费 + 其他费: 除税价
//   (4082.31 + 142.88) × 3 % = 126.76 (126.7557), 增值税 (367.41 + 5.51) ×
//   3 % = 11.19 (11.1876). 总计 4082.31 + 142.88 + 126.76 = 4351.95, 增值税
//   367.41 + 5.51 + 11.19 = 384.11, 含税价 4351.95 + 384.11 = 4736.06, the
//   item's 造价.
TEST(FeeRulesByKind, PowerInstallationItemCostsByThePublishedRules)
{
    checkEquipmentItem({"电源工程.qdrp", "电源设备", "通信电源",
                        {{"TSD4-001", "10"}, {"TSD1-010", "1"}, {"TSD5-001", "4"}},
                        7.41, 3.38,
                        {
            {"b2", "技工费", "合计", 844.74},
            {"b2", "普工费", "合计", 206.18},
            {"b2", "人工费", "合计", 1050.92},
            {"b2", "主要材料费", "合计", 1783.75},
            {"b2", "辅助材料费", "合计", 89.19},
            {"b2", "材料费", "合计", 1872.94},
            {"b2", "机械使用费", "合计", 48.00},
            {"b2", "仪表使用费", "合计", 118.50},
            {"b2", "直接工程费", "合计", 3090.36},
            {"b2", "文明施工费", "合计", 8.41},
            {"b2", "工地器材搬运费", "合计", 11.56},
            {"b2", "工程干扰费", "合计", 0},
            {"b2", "工程点交场地清理费", "合计", 26.27},
            {"b2", "临时设施费", "合计", 39.93},
            {"b2", "工程车辆使用费", "合计", 23.12},
            {"b2", "夜间施工增加费", "合计", 22.07},
            {"b2", "冬雨季施工增加费", "合计", 0},
            {"b2", "生产工具用具使用费", "合计", 8.41},
            {"b2", "已完工程及设备保护费", "合计", 0},
            {"b2", "施工队伍调遣费", "合计", 0},
            {"b2", "措施项目费", "合计", 139.77},
            {"b2", "直接费", "合计", 3230.13},
            {"b2", "规费", "合计", 354.05},
            {"b2", "企业管理费", "合计", 287.95},
            {"b2", "间接费", "合计", 642.00},
            {"b2", "利润", "合计", 210.18},
            {"b2", "销项税额", "合计", 367.41},
            {"b2", "建安工程费(除税价)", "合计", 4082.31},
            {"b2", "建安工程费(含税价)", "合计", 4449.72},
            {"B5j", "项目建设管理费", "合计", 81.65},
            {"B5j", "安全生产费", "合计", 61.23},
            {"B5j", "安全生产费", "合计_增值税", 5.51},
            {"B5j", "总计", "合计", 142.88},
            {"B5j", "总计", "合计_含税价", 148.39},
                        },
                        126.76, 4351.95, 384.11, 4736.06});
}

// A wired-installation item of a new project, from the settings' 新建工程
// (有线通信 设备安装工程, indoors, within 35 km, 预备费 charged) to 造价计算,
// with three quotas from the library panel:
//   TSY1-001 × 20 m (0.12 技工, 0.12 普工; 1.01 m 铝合金走线架 at 85 and 0.6
//   M10 膨胀螺栓 at 0.85 each),
//   TSY2-005 × 2 (1.4 技工; 0.2 台班 数字传输分析仪 at 1181, 0.2 光功率计 at
//   116, 0.1 光谱分析仪 at 138 and 0.2 光可变衰耗器 at 129 each),
//   TSY3-001 × 1 (3 技工; 0.5 台班 网络测试仪 at 166).
// 表三甲: 技工 2.40 + 2.80 + 3.00 = 8.20, 普工 2.40; under 100 工日, so
//   小工日调整 15 %: 1.23 and 0.36: 总计 9.43 and 2.76.
// 表二: 技工费 9.43 × 114 = 1075.02, 普工费 2.76 × 61 = 168.36, 人工费 1243.38.
//   主要材料费 20.2 m × 85 = 1717.00 + 12 × 0.85 = 10.20: 1727.20; the wired
//   rate of 辅助材料费 3 %: 51.82 (51.816); 材料费 1779.02. No machines;
//   仪表使用费 0.4 × 1181 + 0.4 × 116 + 0.2 × 138 + 0.4 × 129 = 598.00, plus
//   0.5 × 166 = 83.00: 681.00.
//   直接工程费 1243.38 + 1779.02 + 0 + 681.00 = 3703.40.
//   措施项目费 on 1243.38: 文明 0.8 % 9.95 (9.94704), 搬运 1.1 % 13.68
//   (13.67718), 点交 2.5 % 31.08 (31.0845), 临时 (35 km 内) 3.8 % 47.25
//   (47.24844), 车辆 2.2 % 27.35 (27.35436), 夜间 2.1 % 26.11 (26.11098),
//   工具 0.8 % 9.95; no 工程干扰费 for wired installation, no 冬雨季 and no
//   保护 indoors, no 调遣 within 35 km: 165.37. 直接费 3868.77.
//   间接费: 规费 28.5 % 354.36 (354.3633) + 4.19 % 52.10 (52.097622) + 1 %
//   12.43 (12.4338) = 418.89, 企业管理费 27.4 % 340.69 (340.68612): 759.58.
//   利润 20 % 248.68 (248.676). 一+二+三 = 建安工程费(除税价) 4877.03;
//   销项税额 9 % 438.93 (438.9327); 建安工程费(含税价) 5315.96.
// 表五甲: 项目建设管理费 on 工程费 without tax 4877.03 × 2 % = 97.54
//   (97.5406); 安全生产费 4877.03 × 1.5 % = 73.16 (73.15545), its VAT 9 %
//   6.58 (6.5844): 总计 170.70, 含税 177.28.
// 表一: 预备费 (设备安装工程 3 %) of each column of 工程费 + 其他费: 除税价
//   (4877.03 + 170.70) × 3 % = 151.43 (151.4319), 增值税 (438.93 + 6.58) ×
//   3 % = 13.37 (13.3653). 总计 4877.03 + 170.70 + 151.43 = 5199.16, 增值税
//   438.93 + 6.58 + 13.37 = 458.88, 含税价 5199.16 + 458.88 = 5658.04, the
//   item's 造价.
TEST(FeeRulesByKind, WiredInstallationItemCostsByThePublishedRules)
{
    checkEquipmentItem({"传输工程.qdrp", "传输设备", "有线通信",
                        {{"TSY1-001", "20"}, {"TSY2-005", "2"}, {"TSY3-001", "1"}},
                        9.43, 2.76,
                        {
            {"b2", "技工费", "合计", 1075.02},
            {"b2", "普工费", "合计", 168.36},
            {"b2", "人工费", "合计", 1243.38},
            {"b2", "主要材料费", "合计", 1727.20},
            {"b2", "辅助材料费", "合计", 51.82},
            {"b2", "材料费", "合计", 1779.02},
            {"b2", "机械使用费", "合计", 0},
            {"b2", "仪表使用费", "合计", 681.00},
            {"b2", "直接工程费", "合计", 3703.40},
            {"b2", "文明施工费", "合计", 9.95},
            {"b2", "工地器材搬运费", "合计", 13.68},
            {"b2", "工程干扰费", "合计", 0},
            {"b2", "工程点交场地清理费", "合计", 31.08},
            {"b2", "临时设施费", "合计", 47.25},
            {"b2", "工程车辆使用费", "合计", 27.35},
            {"b2", "夜间施工增加费", "合计", 26.11},
            {"b2", "冬雨季施工增加费", "合计", 0},
            {"b2", "生产工具用具使用费", "合计", 9.95},
            {"b2", "已完工程及设备保护费", "合计", 0},
            {"b2", "施工队伍调遣费", "合计", 0},
            {"b2", "措施项目费", "合计", 165.37},
            {"b2", "直接费", "合计", 3868.77},
            {"b2", "规费", "合计", 418.89},
            {"b2", "企业管理费", "合计", 340.69},
            {"b2", "间接费", "合计", 759.58},
            {"b2", "利润", "合计", 248.68},
            {"b2", "销项税额", "合计", 438.93},
            {"b2", "建安工程费(除税价)", "合计", 4877.03},
            {"b2", "建安工程费(含税价)", "合计", 5315.96},
            {"B5j", "项目建设管理费", "合计", 97.54},
            {"B5j", "安全生产费", "合计", 73.16},
            {"B5j", "安全生产费", "合计_增值税", 6.58},
            {"B5j", "总计", "合计", 170.70},
            {"B5j", "总计", "合计_含税价", 177.28},
                        },
                        151.43, 5199.16, 458.88, 5658.04});
}
