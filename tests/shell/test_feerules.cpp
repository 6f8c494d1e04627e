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

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::RunningProgram;
using QuadrelTest::TestHome;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A new project with item 01 and, through the settings' 新建工程, the unit
// item A1: 无线通信 设备安装工程 without the small-labour adjustment, outside
// a 干扰地区. Ten 馈线密封窗 (TSW1-005, 0.7 技工 and one 120-yuan
// window each) from the library panel. Returns the estimate window.
Frmys *newWirelessItem(RunningProgram &program, TestHome &home)
{
    Frmys *window = QuadrelTest::newProjectWithUnitItem(
        program, home, home.file(u("我的工程/基站工程.qdrp")), QStringLiteral("A1"), u("基站设备"), [](SettingsModel &m) {
            EXPECT_TRUE(m.selectCombo(5, u("设备安装工程")));
            EXPECT_TRUE(m.selectCombo(14, u("无线通信")));
            m.setChecked(21, false);
        });
    if (!window)
        return nullptr;
    window->openTableBand(QStringLiteral("but3"));
    window->setQuantityDialogRunner([](Frmhs &d) {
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
//   (42.3591), 项目建设管理费 3078.09 × 2 % = 61.56 (61.5618).
//   disturbed: 直接费 2208.76; 一+二+三 2855.86, 销项税额 257.03 (257.0274),
//   含税 3112.89; 安全生产费 42.84 (42.8379), 项目建设管理费 62.26 (62.2578).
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
        {false, 0, 142.84, 2176.84, 254.15, 3078.09, 42.36, 61.56},
        {true, 31.92, 174.76, 2208.76, 257.03, 3112.89, 42.84, 62.26},
        {false, 0, 142.84, 2176.84, 254.15, 3078.09, 42.36, 61.56},
    };
    bool first = true;
    for (const auto &c : cases) {
        if (!first) {
            QuadrelTest::SettingsAnswer answer(QString(), QString(), [&c](SettingsModel &m) {
                m.setChecked(30, c.disturbed);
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
// the cell's editor keeps the formula that computes.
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
        {"项目建设管理费", "财建〔2016〕504号", "工程费×2%"},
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
