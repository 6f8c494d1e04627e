// The main road through the program's windows: a new project from the blank
// template, an item tree with a unit item, three quotas taken from the
// library panel with their quantities, 表三甲 to 表三丙 computed, saved,
// closed and opened again from the recent list.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/detailpane.h"
#include "estimate/ui/celldelegate.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/projectbrowser.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmnewgc.h"
#include "projectfiles/ui/frmtree.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/pdftext.h"
#include "support/projectfixture.h"
#include "support/settingsrunner.h"
#include "settings/settingsmodel.h"
#include "platform/xlsx/workbookreader.h"
#include "reports/reportexport.h"
#include "reports/ui/frmview.h"
#include "support/runningprogram.h"
#include "support/onefeeproject.h"
#include "support/testhome.h"
#include "support/staleness.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QTimer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using QuadrelTest::TestHome;
using QuadrelTest::RunningProgram;

namespace {

// Fills in the item dialog's code and name, then clicks OK. The result is true only if the dialog
// ended as Accepted, and that value is what the scripted answer hands back for the dialog.
bool answerItemDialog(Frmnewgc &dialog, const QString &code, const QString &name)
{
    dialog.codeEdit()->setText(code);
    dialog.nameEdit()->setText(name);
    dialog.okButton()->click();
    return dialog.result() == QDialog::Accepted;
}

// One library quota to enter. Code and quantity are kept as text because they are typed into the
// program as they stand. The two day rates are multiplied by the parsed quantity to predict the
// row's 结算技工 and 结算普工.
struct Quota
{
    // Matched against 定额编号 in b3j, both to find the entered row and to emit the panel's
    // activation.
    const char *code;
    const char *quantity;
    double skilled;   // 单位技工 of the library
    double ordinary;  // 单位普工
};

// A new project from the blank template with the single item 01 一标段 and,
// through the settings dialog's 新建工程, the unit item A1 架空光缆 with the
// settings edit gives it. Returns the estimate window.
Frmys *newLineItem(RunningProgram &program, TestHome &home, const QuadrelTest::SettingsAnswer::Edit &edit = {})
{
    // Each assertion here is EXPECT rather than ASSERT because the function returns a pointer. A
    // failed creation shows up as a null window, which the callers assert on.
    AppState &state = program.state;
    ProjectController &projects = program.main->projects();
    NewProjectPlan plan;
    plan.name = QStringLiteral("光缆工程");
    plan.target = home.file(QStringLiteral("我的工程/光缆工程.qdrp"));
    plan.templatePath = home.file(QStringLiteral("模板文件/空白工程.qdrp"));
    // The target and template both lie under the test home. The target path is the one the first
    // test later expects the save to write.
    EXPECT_TRUE(projects.session().createProject(plan));
    Frmys *window = projects.window();
    // With no estimate window nothing further can be driven. The caller's ASSERT_NE turns this
    // into a stop.
    if (!window)
        return nullptr;
    // The project's root item takes the plan's name, not the template's.
    EXPECT_EQ(state.rootItemName, QStringLiteral("光缆工程"));

    Frmtree *tree = window->itemTree();
    // The answer is queued before the tool is triggered so that the modal Frmnewgc opened by
    // minew0 finds it waiting. The single item is 01 一标段.
    program.scripts.answer<Frmnewgc>([](Frmnewgc &d) { return answerItemDialog(d, QStringLiteral("01"), QStringLiteral("一标段")); });
    tree->tool(QStringLiteral("minew0"))->trigger();
    // Built before minew1 is triggered, so the settings dialog that tool opens is answered with
    // code A1, name 架空光缆 and the caller's edit.
    QuadrelTest::SettingsAnswer answer(QStringLiteral("A1"), QStringLiteral("架空光缆"), edit);
    tree->tool(QStringLiteral("minew1"))->trigger();
    // The settings must open exactly once, as 新建工程, on its first page.
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.caption, QStringLiteral("新建工程"));
    EXPECT_EQ(answer.page, 0);
    // After the settings OK the new unit item is the current one. Every later query filters on
    // 项目编号='A1'.
    EXPECT_EQ(state.currentItemCode, QStringLiteral("A1"));
    return window;
}

// Worked through the rates: 技工 0.46×5 = 2.3, 5.62×2 = 11.24 and 0.52×10 = 5.2, so 18.74 in all. 普工
// 0.12×5 = 0.6, 4.8×2 = 9.6 and 0.55×10 = 5.5, so 15.70. These are the 小计 figures the tests check.
const Quota lineQuotas[] = {
    {"TXL1-002", "5", 0.46, 0.12},
    {"TXL2-020", "2", 5.62, 4.8},
    {"TXL3-010", "10", 0.52, 0.55},
};

// The quotas double-clicked in the library panel, each quantity typed into
// the quantity dialog.
void enterQuotas(Frmys *window)
{
    // These answers are held by a local ScriptedDialogs, not by the program's.
    ScriptedDialogs scripts;
    // Opens the 表三 band, which shows the library panel. Activated quotas then land in b3j as rows
    // of the current item.
    window->openTableBand(QStringLiteral("but3"));
    for (const Quota &quota : lineQuotas) {
        // One answer is queued per quota, right before its activation, so each quantity dialog
        // gets its own quantity. &quota refers to an element of the static array, so the capture
        // stays valid whenever the answer runs.
        scripts.answer<Frmhs>([&quota](Frmhs &d) {
            d.quantityBox()->setText(QString::fromUtf8(quota.quantity));
            d.okButton()->click();
            return true;
        });
        // Emitting the panel's signal stands in for the double-click on the library row.
        emit window->libraryPanel()->quotaActivated(QString::fromUtf8(quota.code));
    }
}

} // namespace

TEST(EndToEnd, NewProjectTakesQuotasAndComputesTable3)
{
    // Each test starts from its own TestHome. Project paths are built through home.file.
    TestHome home;
    // The program folder is seeded before RunningProgram starts, so the blank template and the
    // libraries are in place.
    ASSERT_TRUE(seedProgramFolder());
    // Startup tips are switched off before the program is constructed, so no tips window appears
    // in the way of the scripted dialogs.
    setTipsShownAtStartup(false);
    RunningProgram program;
    AppState &state = program.state;
    MDIForm1 *main = program.main;
    ScriptedPrompter *answers = program.answers;
    ProjectController &projects = main->projects();
    // The default edit leaves the settings as the dialog proposes them. The 15 % 调整小工日 in the
    // check below comes from those settings.
    Frmys *window = newLineItem(program, home);
    ASSERT_NE(window, nullptr);
    // The same path newLineItem gave the plan. The save step checks that the file exists there.
    const QString target = home.file(QStringLiteral("我的工程/光缆工程.qdrp"));
    ASSERT_TRUE(window->isTableBandShown());
    // A newly created project can be saved at once.
    EXPECT_TRUE(main->tool(QStringLiteral("miFSave"))->isEnabled());

    enterQuotas(window);
    // After the quotas are taken, the current table is 表三甲 (but31) and the library band stays
    // shown.
    EXPECT_EQ(state.currentTableKey, QStringLiteral("but31"));
    EXPECT_TRUE(window->isLibraryBandShown());

    // A reference, not a copy: after the close and reopen below, state.projectConnection is
    // queried again directly.
    const Database &project = state.projectConnection;
    for (const Quota &quota : lineQuotas) {
        const QString code = QString::fromUtf8(quota.code);
        // Selects by item and quota code. The id in column 3 keys the quota's consumption rows in
        // hlb through bh.
        const auto rows = project.queryRows(
            QStringLiteral("SELECT 数量, 结算技工, 结算普工, id FROM b3j WHERE 项目编号='A1' AND 定额编号=?"), {code});
        // Exactly one row per quota: no duplicate rows from repeated activation.
        ASSERT_EQ(rows.size(), 1) << quota.code;
        const double quantity = QString::fromUtf8(quota.quantity).toDouble();
        EXPECT_DOUBLE_EQ(rows[0][0].toDouble(), quantity) << quota.code;
        // For example TXL2-020: 5.62 × 2 = 11.24 days, compared to 1e-9.
        EXPECT_NEAR(rows[0][1].toDouble(), quota.skilled * quantity, 1e-9) << quota.code;
        EXPECT_NEAR(rows[0][2].toDouble(), quota.ordinary * quantity, 1e-9) << quota.code;
        // Taking a quota also copies its consumption list. At least one hlb row must carry this
        // b3j row's id.
        EXPECT_GT(project.queryValue(QStringLiteral("SELECT count(*) FROM hlb WHERE bh=?"), {rows[0][3]}).toInt(), 0)
            << quota.code;
    }
    // 小计: 技工 2.3 + 11.24 + 5.2 = 18.74 and 普工 0.6 + 9.6 + 5.5 = 15.70. The
    // settings gave the new item 调整小工日: under 100 days 15 % more,
    // 18.74 × 0.15 = 2.811 → 2.81 and 15.70 × 0.15 = 2.355 → 2.36, so 总计
    // 21.55 and 18.06.
    const auto total = project.queryRows(
        QStringLiteral("SELECT 结算技工, 结算普工 FROM b3j WHERE 项目编号='A1' AND 项目名称='总计'"));
    // The 总计 row is one row per item, found by name, with an empty quota code.
    ASSERT_EQ(total.size(), 1);
    EXPECT_NEAR(total[0][0].toDouble(), 21.55, 1e-9);
    EXPECT_NEAR(total[0][1].toDouble(), 18.06, 1e-9);
    // Entering quotas marks the machines table stale. 表三乙 is not computed until its tool is
    // clicked.
    EXPECT_TRUE(stale(state, StaleKind::Machines));

    // The right mouse button: the edit menu on the grid; on the consumption
    // tabs the list's menu, captioned for what the tab lists.
    EXPECT_EQ(window->editPopup(), main->popupMenu(QStringLiteral("popEdit")));
    // Switches the library panel's detail tab, then reads the two captions of the pophl menu if
    // the window offers a consumption popup for that tab. With no popup the list is empty.
    const auto captions = [&](DetailTab tab) {
        window->libraryPanel()->setDetailTab(tab);
        QStringList texts;
        if (QMenu *menu = window->consumptionPopup()) {
            EXPECT_EQ(menu, main->popupMenu(QStringLiteral("pophl")));
            texts << main->tool(QStringLiteral("popaddcl"))->text() << main->tool(QStringLiteral("popdel"))->text();
        }
        return texts;
    };
    // The captions below depend on this flag being set for the project.
    ASSERT_TRUE(state.hasConsumptionList);
    EXPECT_EQ(captions(DetailTab::Materials), QStringList({QStringLiteral("增加主材"), QStringLiteral("删除主材")}));
    EXPECT_EQ(captions(DetailTab::Machines),
              QStringList({QStringLiteral("增加机械或仪表"), QStringLiteral("删除机械或仪表")}));
    // The quantities tab offers no consumption menu.
    EXPECT_TRUE(captions(DetailTab::Quantities).isEmpty());
    // With the flag cleared, not even the materials tab offers the menu. The flag is restored
    // right after so the later steps see the project as it was.
    state.hasConsumptionList = false;
    EXPECT_TRUE(captions(DetailTab::Materials).isEmpty());
    state.hasConsumptionList = true;
    // The panel is put back on the library tab so the rest of the test sees its normal state.
    window->libraryPanel()->setDetailTab(DetailTab::Library);

    // 表三乙 from the consumption lists when its tool is clicked: the machines
    // of TXL2-020 (TXJ018, TXJ020: 0.8 shifts a 千米条) and TXL3-010 (TXJ008:
    // 0.04 a pole).
    window->clickTableTool(QStringLiteral("but32"));
    // Clicking the 表三乙 tool recomputes the machines from the consumption lists and clears their
    // stale mark.
    EXPECT_FALSE(stale(state, StaleKind::Machines));
    // Ordered by code so the rows have fixed places: TXJ008 is first.
    const auto machines = project.queryRows(
        QStringLiteral("SELECT 机械编号, 结算数量 FROM b3y WHERE 项目编号='A1' AND subsort=1 ORDER BY 机械编号"));
    // Three machine lines for item A1 at subsort 1.
    ASSERT_EQ(machines.size(), 3);
    EXPECT_EQ(machines[0][0].toString(), QStringLiteral("TXJ008"));
    // TXJ008 at 0.04 a pole × 10 poles = 0.4 shifts.
    EXPECT_NEAR(machines[0][1].toDouble(), 0.4, 1e-9);
    // The second line, TXJ018: 0.8 × 2 千米条 of TXL2-020 = 1.6.
    EXPECT_NEAR(machines[1][1].toDouble(), 1.6, 1e-9);
    // Instruments are written to b3b, not b3y.
    const auto instruments = project.queryRows(
        QStringLiteral("SELECT 机械编号, 结算数量 FROM b3b WHERE 项目编号='A1' AND subsort=1"));
    ASSERT_EQ(instruments.size(), 1);
    EXPECT_EQ(instruments[0][0].toString(), QStringLiteral("TXY018"));
    // TXY018 sums to 0.25 shifts.
    EXPECT_NEAR(instruments[0][1].toDouble(), 0.25, 1e-9);

    // A quantity typed as a formula into the grid's cell editor.
    window->clickTableTool(QStringLiteral("but31"));
    SqlTableModel &model = window->model();
    // Columns are looked up by name in the current view's query, so a change of column order does
    // not break the test.
    const int quantityColumn = window->currentView().query.columnOf(QStringLiteral("数量"));
    ASSERT_GE(quantityColumn, 0);
    // Stays −1 if no row holds TXL3-010. The scan keeps the last matching row.
    int poleRow = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.value(row, window->currentView().query.columnOf(QStringLiteral("定额编号"))).toString()
            == QLatin1String("TXL3-010"))
            poleRow = row;
    }
    ASSERT_GE(poleRow, 0);
    const QModelIndex cell = model.index(poleRow, quantityColumn);
    // The grid's delegate must be a CellDelegate, the editor that accepts formulas.
    CellDelegate *delegate = qobject_cast<CellDelegate *>(window->grid()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The editor is made directly through the delegate, outside the view's own editing, so the
    // test owns it and the unique_ptr deletes it.
    std::unique_ptr<QWidget> editor(delegate->createEditor(window->grid()->viewport(), QStyleOptionViewItem(), cell));
    delegate->setEditorData(editor.get(), cell);
    // The editor opens showing the stored quantity, 10.
    EXPECT_EQ(static_cast<QLineEdit *>(editor.get())->text(), QStringLiteral("10"));
    // A formula is typed in place of a number.
    static_cast<QLineEdit *>(editor.get())->setText(QStringLiteral("2*4"));
    // Committing through the delegate stores the formula's value: 2*4 = 8.
    delegate->setModelData(editor.get(), &model, cell);
    // Lets the queued updates that follow the commit run before the database is read.
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(project.queryValue(QStringLiteral("SELECT 数量 FROM b3j WHERE 定额编号='TXL3-010'")).toDouble(), 8);
    // The settled days follow the new quantity: 0.52 × 8 = 4.16.
    EXPECT_NEAR(project.queryValue(QStringLiteral("SELECT 结算技工 FROM b3j WHERE 定额编号='TXL3-010'")).toDouble(),
                4.16, 1e-9);
    // The quantity change marks the machines stale again.
    EXPECT_TRUE(stale(state, StaleKind::Machines));

    // Save writes the project file; closing then asks nothing.
    main->tool(QStringLiteral("miFSave"))->trigger();
    EXPECT_TRUE(QFileInfo::exists(target));
    // Clears the prompts recorded so far, so only what the close asks is counted.
    answers->clear();
    ASSERT_TRUE(projects.session().closeProject());
    // Right after a save, closing asks no save question. On failure the recorded texts are joined
    // with | for the message.
    EXPECT_TRUE(answers->messages().isEmpty()) << qPrintable(answers->texts().join(QLatin1Char('|')));
    // The project connection is closed once the project is closed.
    EXPECT_FALSE(state.projectConnection.isOpen());

    // The recent list brings it back with its rows.
    main->refreshRecentTools();
    QAction *recent = main->tool(QStringLiteral("file1"));
    ASSERT_TRUE(recent->isVisible());
    EXPECT_TRUE(recent->isEnabled());
    // Opening from the recent entry reopens the saved file.
    recent->trigger();
    ASSERT_TRUE(state.projectConnection.isOpen());
    // The three quota rows survive the save. Rows with a null or empty 定额编号, such as 总计, are left
    // out of the count.
    EXPECT_EQ(state.projectConnection.queryValue(
                  QStringLiteral("SELECT count(*) FROM b3j WHERE 项目编号='A1' AND 定额编号 IS NOT NULL AND 定额编号<>''"))
                  .toInt(),
              3);
    // Closing the main window must succeed with the project open.
    ASSERT_TRUE(main->close());
}

// The whole road to the item's cost: a line item of 150 km dispatch in 广东
// from the settings dialog, three quotas, 造价计算.
//   表三甲: 技工 18.74 and 普工 15.70, 小工日调整 15 % 2.81 and 2.36: 21.55, 18.06.
//   技工费 21.55 × 114 = 2456.70, 普工费 18.06 × 61 = 1101.66, 人工费 3558.36.
//   主要材料费 2020 m × 2.15 + 10 × 265 = 6993, 辅助材料费 20.98; 机械 2462.40;
//   仪表 0.25 × 119 = 29.75. 直接工程费 13064.49.
//   措施项目费 2515.74: 文明 53.38, 搬运 120.98, 点交 117.43, 临时 92.52, 车辆
//   177.92, 冬雨季 广东 2.5 % 88.96, 工具 53.38, 保护 71.17, 调遣 174 × 5 × 2 = 1740.
//   一 15580.23, 二 1198.81 + 974.99 = 2173.80, 三 711.67,
//   四 18465.70 × 9 % = 1661.91: 建安工程费(含税价) 20127.61, (除税价) 18465.70.
//   表五甲: 项目建设管理费 on 工程费 as 表一 prints it, without tax: 18465.70
//   × 2 % = 369.314 → 369.31; 安全生产费 18465.70 × 1.5 % = 276.99 (VAT 9 %:
//   24.93): 总计 646.30, 含税 671.23.
//   表一: 18465.70 + 646.30 = 19112.00, 增值税 1661.91 + 24.93 = 1686.84,
//   含税价 20127.61 + 671.23 = 20798.84, the item's 造价.
TEST(EndToEnd, SettingsQuotasAndCostComputationGiveTheItemTotal)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    RunningProgram program;
    AppState &state = program.state;
    MDIForm1 *main = program.main;
    // The settings edit sets a 150 km dispatch and the province 广东. These give the 调遣 and 冬雨季
    // amounts in the header.
    Frmys *window = newLineItem(program, home, [](SettingsModel &m) {
        m.setText(Text::DispatchDistance, QStringLiteral("150"));
        EXPECT_TRUE(m.selectCombo(Combo::Province, QStringLiteral("广东")));
    });
    ASSERT_NE(window, nullptr);
    const Database &project = state.projectConnection;
    // The settings OK for a new unit item writes 7 rows of 表一 and 17 rows of 表五甲.
    EXPECT_EQ(project.queryValue(QStringLiteral("SELECT count(*) FROM b1 WHERE 项目编号='A1'")).toInt(), 7);
    EXPECT_EQ(project.queryValue(QStringLiteral("SELECT count(*) FROM B5j WHERE 项目编号='A1'")).toInt(), 17);
    enterQuotas(window);

    // The cost computation command must be enabled once a unit item is open.
    QAction *compute = main->tool(QStringLiteral("miEzjs"));
    ASSERT_TRUE(compute->isEnabled());
    compute->trigger();
    // The computation completes without any message from the prompter.
    EXPECT_TRUE(program.answers->messages().isEmpty()) << qPrintable(program.answers->texts().join(QLatin1Char('|')));

    // Reads 合计 of one 表二 fee by its name, passed as a bound parameter.
    auto b2 = [&](const char *name) {
        return project.queryValue(QStringLiteral("SELECT 合计 FROM b2 WHERE 项目编号='A1' AND 费用名称=?"),
                                  {QString::fromUtf8(name)})
            .toDouble();
    };
    // Computing does not change 表三甲: its 总计 stays 21.55 and 18.06.
    const auto total3 = project.queryRows(
        QStringLiteral("SELECT 结算技工, 结算普工 FROM b3j WHERE 项目编号='A1' AND 项目名称='总计'"));
    ASSERT_EQ(total3.size(), 1);
    EXPECT_NEAR(total3[0][0].toDouble(), 21.55, 1e-9);
    EXPECT_NEAR(total3[0][1].toDouble(), 18.06, 1e-9);
    // The expected 表二 amounts, worked out in the test's header. 建筑安装工程费 is expected to equal the
    // tax-inclusive figure.
    const struct
    {
        const char *name;
        double amount;
    } fees[] = {
        {"技工费", 2456.70},           {"普工费", 1101.66},         {"人工费", 3558.36},
        {"主要材料费", 6993},          {"辅助材料费", 20.98},       {"机械使用费", 2462.40},
        {"仪表使用费", 29.75},         {"直接工程费", 13064.49},    {"冬雨季施工增加费", 88.96},
        {"施工队伍调遣费", 1740},      {"措施项目费", 2515.74},     {"直接费", 15580.23},
        {"间接费", 2173.80},           {"利润", 711.67},            {"销项税额", 1661.91},
        {"建安工程费(含税价)", 20127.61}, {"建安工程费(除税价)", 18465.70}, {"建筑安装工程费", 20127.61},
    };
    // A tolerance of 0.001 against amounts in cents still requires every cent to match.
    for (const auto &fee : fees)
        EXPECT_NEAR(b2(fee.name), fee.amount, 0.001) << fee.name;

    // The column name is joined into the SQL text because a column cannot be a bound parameter.
    // Only the literals below are ever passed.
    auto b5 = [&](const char *name, const char *column) {
        return project.queryValue(QStringLiteral("SELECT ") + QString::fromUtf8(column)
                                      + QStringLiteral(" FROM B5j WHERE 项目编号='A1' AND 费用名称=?"),
                                  {QString::fromUtf8(name)})
            .toDouble();
    };
    // 18465.70 × 2 % = 369.314, rounded to 369.31.
    EXPECT_NEAR(b5("项目建设管理费", "合计"), 369.31, 0.001);
    EXPECT_NEAR(b5("安全生产费", "合计"), 276.99, 0.001);
    EXPECT_NEAR(b5("总计", "合计"), 646.30, 0.001);
    // 646.30 plus the 24.93 VAT of the safety fee gives 671.23.
    EXPECT_NEAR(b5("总计", "合计_含税价"), 671.23, 0.001);

    // The 总计 row of 表一, found by its name.
    const auto total1 = project.queryRows(QStringLiteral(
        "SELECT 总价值_人民币, 总价值_增值税, 总价值_含税价 FROM b1 WHERE 项目编号='A1' AND 工程或费用名称='总计'"));
    ASSERT_EQ(total1.size(), 1);
    EXPECT_NEAR(total1[0][0].toDouble(), 19112.00, 0.001);
    EXPECT_NEAR(total1[0][1].toDouble(), 1686.84, 0.001);
    EXPECT_NEAR(total1[0][2].toDouble(), 20798.84, 0.001);
    // The item's 造价 in gcxx is 表一's tax-inclusive total.
    EXPECT_NEAR(project.queryValue(QStringLiteral("SELECT 造价 FROM gcxx WHERE 项目编号='A1'")).toDouble(), 20798.84,
                0.001);

    // The reports of the computed item: the default set to PDF (pdftotext
    // reads back the amounts above) and to one workbook whose cells read back
    // equal as numbers.
    Frmview *reports = window->reportView();
    ASSERT_NE(reports, nullptr);
    QStringList opened;
    // Replaces opening exported files with recording their paths, and reports success. The export
    // counts below are read from this list.
    reports->setOpener([&opened](const QString &file) {
        opened.append(file);
        return true;
    });
    // Opens the report band, the state the export tools work from.
    window->openTableBand(QStringLiteral("but6"));
    // Each export names its files and is asked to open them.
    program.answers->setDefaultAnswer(Prompter::Answer::Yes);
    main->tool(QStringLiteral("miFpdf"))->trigger();
    // Exported files are looked for in reportExportFolder, sorted by name.
    const QDir exported(reportExportFolder());
    const QStringList pdfs = exported.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    // The default set gives eight PDF files. On failure the prompts are shown.
    ASSERT_EQ(pdfs.size(), 8) << qPrintable(program.answers->texts().join(QLatin1Char('|')));
    QString allText;
    // The text of every PDF is joined into one string, so each amount can be found in any report.
    for (const QString &pdf : pdfs)
        allText += QuadrelTest::pdfText(exported.filePath(pdf));
    for (const char *amount : {"21.55", "18.06", "2456.70", "3558.36", "13064.49", "2515.74", "15580.23", "2173.80",
                               "711.67", "1661.91", "20127.61", "18465.70", "369.31", "276.99", "646.30",
                               "19112.00", "1686.84", "20798.84"})
        EXPECT_TRUE(allText.contains(QString::fromUtf8(amount))) << amount;
    // The Excel export runs with the default still Yes. The default is then set back to No for the
    // rest of the test.
    main->tool(QStringLiteral("miFexcel"))->trigger();
    program.answers->setDefaultAnswer(Prompter::Answer::No);
    // Across both exports the opener is called twice. The workbook is the last file opened.
    ASSERT_EQ(opened.size(), 2);
    WorkbookContents book;
    QString error;
    // Reads the workbook back. On failure the reader's error text is shown.
    ASSERT_TRUE(readWorkbook(opened.last(), &book, &error)) << qPrintable(error);
    QVector<double> numbersRead;
    // Only cells typed as numbers are collected. Amounts written as text would not count.
    for (const ReadSheet &sheet : book.sheets) {
        for (const ReadCell &cell : sheet.cells) {
            if (cell.type == ReadCell::Type::Number)
                numbersRead.append(cell.number);
        }
    }
    // contains compares exactly, so each amount must be stored as the same double the test writes.
    for (const double amount : {21.55, 3558.36, 20127.61, 18465.70, 646.30, 19112.00, 20798.84})
        EXPECT_TRUE(numbersRead.contains(amount)) << amount;
    // Leaves the report band for 表二's band before the settings are opened.
    window->openTableBand(QStringLiteral("but2"));

    // 工程设置 on the toolbar opens on the page of the table shown: 表二's
    // settings page is 工程信息. Changing the province regenerates 表二 and
    // computes it at once: 黑龙江 charges 冬雨季 at 3.6 %, 3558.36 × 3.6 % = 128.10.
    window->clickTableTool(QStringLiteral("but21"));
    {
        // No code and no name are entered; only the province is changed, to 黑龙江.
        QuadrelTest::SettingsAnswer answer(QString(), QString(), [](SettingsModel &m) {
            EXPECT_TRUE(m.selectCombo(Combo::Province, QStringLiteral("黑龙江")));
        });
        main->tool(QStringLiteral("miFname"))->trigger();
        EXPECT_EQ(answer.shown, 1);
        // Opened for an existing item, the dialog is captioned 工程属性 rather than 新建工程.
        EXPECT_EQ(answer.caption, QStringLiteral("工程属性"));
        EXPECT_EQ(answer.page, 1);
    }
    // 3558.36 × 3.6 % = 128.10096, rounded to 128.10.
    EXPECT_NEAR(b2("冬雨季施工增加费"), 128.10, 0.001);
    // Regenerating 表二 leaves 表一 at its 7 rows.
    EXPECT_EQ(project.queryValue(QStringLiteral("SELECT count(*) FROM b1 WHERE 项目编号='A1'")).toInt(), 7);
    ASSERT_TRUE(main->close());
}

// The management fee takes its band from 工程费 as computed, not from 表二 as
// it stood when the settings wrote 表五甲. The line item of the test above
// (表二 regenerated by the OK that created it, so its total was 0 then) gets
// its 10 poles at 1076000 typed in 表四甲: only the material fees move.
//   主要材料费 2020 × 2.15 + 10 × 1076000 = 10764343, 辅助材料费 × 0.3 % =
//   32293.029 → 32293.03; the other parts of 除税价 as above: 18465.70 −
//   6993 − 20.98 = 11451.72, so 除税价 = 工程费 10808087.75 (no equipment),
//   销项税额 × 9 % = 972727.8975 → 972727.90, 含税价 11780815.65.
//   1080.81万 is over 1000万: 200000 + 808087.75 × 1.5 % = 212121.31625 →
//   212121.32 (2 % of all would be 216161.76).
// Then the settings OK regenerates 表二 for 黑龙江: 冬雨季 128.10 instead of
// 88.96, +39.14: 除税价 = 工程费 10808126.89, 销项税额 972731.4201 →
// 972731.42, 含税价 11780858.31, fee 200000 + 808126.89 × 1.5 % =
// 212121.90335 → 212121.90.
TEST(EndToEnd, ManagementFeeFollowsTheComputedProjectCostThroughTheSettingsOk)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    RunningProgram program;
    MDIForm1 *main = program.main;
    Frmys *window = newLineItem(program, home, [](SettingsModel &m) {
        m.setText(Text::DispatchDistance, QStringLiteral("150"));
        EXPECT_TRUE(m.selectCombo(Combo::Province, QStringLiteral("广东")));
    });
    ASSERT_NE(window, nullptr);
    enterQuotas(window);
    QAction *compute = main->tool(QStringLiteral("miEzjs"));
    // The first computation fills 表二 and 表五甲 before the price is edited.
    compute->trigger();

    // 表四甲, the materials table where the pole's price is typed.
    window->openTableBand(QStringLiteral("but4"));
    SqlTableModel &model = window->model();
    // The price column is looked for as 单价 and, failing that, as 除税价.
    int priceColumn = model.columnOf(QStringLiteral("单价"));
    if (priceColumn < 0)
        priceColumn = model.columnOf(QStringLiteral("除税价"));
    ASSERT_GE(priceColumn, 0);
    int pole = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        // The pole is the row priced at exactly 265, as in the material sum 10 × 265. The last
        // such row is kept.
        if (model.index(row, priceColumn).data().toDouble() == 265)
            pole = row;
    }
    ASSERT_GE(pole, 0);
    QTableView *grid = window->grid();
    const QModelIndex price = model.index(pole, priceColumn);
    // The cell is made current, then edited. The view's editor for it is then reached through
    // indexWidget.
    grid->setCurrentIndex(price);
    grid->edit(price);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(price));
    ASSERT_NE(editor, nullptr);
    // The new price is typed into the open editor.
    editor->setText(QStringLiteral("1076000"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return commits the editor as the grid's own key handling would. processEvents then lets the
    // write and any follow-up run.
    QCoreApplication::sendEvent(editor, &enter);
    QCoreApplication::processEvents();
    // Computing again takes 工程费 as it now stands for the 表五甲 fee band.
    compute->trigger();
    EXPECT_TRUE(program.answers->messages().isEmpty()) << qPrintable(program.answers->texts().join(QLatin1Char('|')));

    const Database &project = program.state.projectConnection;
    auto amount = [&](const char *table, const char *name) {
        return project.queryValue(QStringLiteral("SELECT 合计 FROM ") + QString::fromUtf8(table)
                                      + QStringLiteral(" WHERE 项目编号='A1' AND 费用名称=?"),
                                  {QString::fromUtf8(name)})
            .toDouble();
    };
    // 2020 × 2.15 = 4343, plus 10 × 1076000 = 10764343.
    EXPECT_NEAR(amount("b2", "主要材料费"), 10764343, 0.001);
    EXPECT_NEAR(amount("b2", "建安工程费(除税价)"), 10808087.75, 0.001);
    EXPECT_NEAR(amount("b2", "建安工程费(含税价)"), 11780815.65, 0.001);
    // Over 1000万: 200000 + 808087.75 × 1.5 % = 212121.31625, rounded to 212121.32.
    EXPECT_NEAR(amount("B5j", "项目建设管理费"), 212121.32, 0.001);

    {
        // The settings OK alone, with 黑龙江, regenerates 表二 and recomputes the fee.
        QuadrelTest::SettingsAnswer answer(QString(), QString(), [](SettingsModel &m) {
            EXPECT_TRUE(m.selectCombo(Combo::Province, QStringLiteral("黑龙江")));
        });
        main->tool(QStringLiteral("miFname"))->trigger();
        EXPECT_EQ(answer.shown, 1);
    }
    // 冬雨季 rises by 39.14, so the tax-inclusive total goes from 11780815.65 to 11780858.31.
    EXPECT_NEAR(amount("b2", "建安工程费(含税价)"), 11780858.31, 0.001);
    // 200000 + 808126.89 × 1.5 % = 212121.90335, rounded to 212121.90.
    EXPECT_NEAR(amount("B5j", "项目建设管理费"), 212121.90, 0.001);
    ASSERT_TRUE(main->close());
}

// A template whose first item is a unit item: the new project opens it in
// the settings as 工程属性, named after the project and dated today.
TEST(EndToEnd, ANewProjectOnAUnitItemOpensItsSettingsWithTheProjectName)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    // A second template, copied from the blank one and then given a unit item as its first item.
    const QString templatePath = home.file(QStringLiteral("模板文件/单位工程.qdrp"));
    ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("模板文件/空白工程.qdrp")), templatePath));
    {
        // The connection is scoped so that it is closed before the program opens the template.
        Database db;
        ASSERT_TRUE(db.open(templatePath));
        // The index codes nest: 010101 sits under 0101. So A1 is a unit item under single item S1.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项')")));
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')")));
        // The stored project name is the unit item's name. The new project is expected to replace
        // it with the plan's name.
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'")));
    }
    RunningProgram program;
    QString projectName;
    QString compileDate;
    // Nothing is entered; the edit only records what the dialog shows for the project name and the
    // compile date.
    QuadrelTest::SettingsAnswer answer(QString(), QString(), [&](SettingsModel &m) {
        projectName = m.values().text(Text::ConstructionProjectName);
        compileDate = m.values().text(Text::CompileDate);
    });
    NewProjectPlan plan;
    plan.name = QStringLiteral("新光缆工程");
    plan.target = home.file(QStringLiteral("我的工程/新光缆工程.qdrp"));
    plan.templatePath = templatePath;
    // Creating a project whose first item is a unit item opens that item's settings.
    ASSERT_TRUE(program.main->projects().session().createProject(plan));
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.caption, QStringLiteral("工程属性"));
    EXPECT_EQ(answer.page, 0);
    EXPECT_EQ(projectName, QStringLiteral("新光缆工程"));
    // The compile date is today, in the format compileDateText gives.
    EXPECT_EQ(compileDate, compileDateText(QDate::currentDate()));
    // The project name is also written to xtbl as variable T, number 1, of item A1.
    EXPECT_EQ(program.state.projectConnection
                  .queryValue(QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号='A1' AND 变量='T' AND 编号=1"))
                  .toString(),
              QStringLiteral("新光缆工程"));
    ASSERT_TRUE(program.main->close());
}

TEST(EndToEnd, OldProjectWithFeeRowsIsUpgradedOnOpening)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString path = home.file(QStringLiteral("我的工程/旧工程.qdrp"));
    // The file is created at format version 3, so opening it must upgrade it.
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("3")));
    {
        Database old;
        ASSERT_TRUE(old.open(path));
        // One single item and one unit item under it.
        ASSERT_TRUE(old.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', '01', '一标段'), "
                                            "('010101', 'A1', '[A1]管道')")));
        // Two 表二 rows inserted without a base. The upgrade is expected to fill in 直接费's base.
        ASSERT_TRUE(old.exec(QStringLiteral("INSERT INTO b2 (项目编号, 费用名称, sort, subsort, OPTION) VALUES "
                                            "('A1', '建筑安装工程费', 1, 0, 0), ('A1', '直接费', 2, 1, 1)")));
    }

    RunningProgram program;
    AppState &state = program.state;
    MDIForm1 *main = program.main;
    ScriptedPrompter *answers = program.answers;

    // false is passed as the second argument to openProject. On failure the prompts are printed.
    EXPECT_EQ(main->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened)
        << qPrintable(answers->texts().join(QLatin1Char('|')));
    const Database &project = state.projectConnection;
    // After opening, the stored version reads 6.
    EXPECT_EQ(project.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc='版本'")).toString(), QStringLiteral("6"));
    // The upgraded project is in 营改增 mode.
    EXPECT_EQ(state.vatMode, QStringLiteral("营改增"));
    // 直接费's base is set to the id of 建筑安装工程费.
    EXPECT_EQ(project.queryValue(QStringLiteral("SELECT base FROM b2 WHERE 费用名称='直接费'")).toLongLong(),
              project.queryValue(QStringLiteral("SELECT id FROM b2 WHERE 费用名称='建筑安装工程费'")).toLongLong());
    // Closing after the upgrade asks the save question: the file changed.
    answers->clear();
    // No to the save question, so the upgraded file is not written back.
    answers->queueAnswer(Prompter::Answer::No);
    ASSERT_TRUE(main->close());
    // The close asks exactly one question, naming the file by its base name.
    EXPECT_EQ(answers->texts(), QStringList {QStringLiteral("退出本系统，是否保存[旧工程]工程文件！")});
}

namespace {

// A project at the present format with unit item A1 under single item S1:
// one quota row TXL1-002 of quantity 5 whose consumption list holds machine
// TXJ008, 0.04 shifts a unit at 100 yuan.
QString projectWithAMachine(const TestHome &home)
{
    // Created at version 6, so opening it does not upgrade and asks nothing about it.
    const QString path = home.file(QStringLiteral("我的工程/机械.qdrp"));
    EXPECT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6")));
    // db is closed when it goes out of scope at the return, before a test opens the file.
    Database db;
    EXPECT_TRUE(db.open(path));
    // Each statement is checked. A failure names the SQL and the database error.
    for (const char *sql :
         {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
          "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]管道')",
          "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, 单位技工, sort) "
          "VALUES ('A1', 'TXL1-002', '测量', 5, 0.46, 1)",
          "INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 单位, 单价, 数量, 类别, 输出) "
          "SELECT id, 'A1', 'TXJ008', '汽车', '台班', 100, 0.04, '机械费', 1 FROM b3j WHERE 定额编号='TXL1-002'",
          "UPDATE xtxx SET nr='[A1]管道' WHERE mc='工程名称'"})
        EXPECT_TRUE(db.exec(QString::fromUtf8(sql))) << sql << qPrintable(db.errorString());
    // 5 × 0.04 = 0.2 shifts of TXJ008 at 100.
    return path;
}

// Walks every node of the item tree, nested ones included. Returns the first whose code role
// equals code, or null if none does.
QTreeWidgetItem *treeNode(Frmtree *tree, const QString &code)
{
    for (QTreeWidgetItemIterator it(tree->tree()); *it; ++it) {
        if ((*it)->data(0, Frmtree::CodeRole).toString() == code)
            return *it;
    }
    return nullptr;
}

} // namespace

TEST(EndToEnd, APastedUnitItemIsAskedAboutAtCloseAndYesKeepsItInTheFile)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString path = projectWithAMachine(home);
    RunningProgram program;
    ScriptedPrompter *answers = program.answers;
    // Opened and closed without an edit: no question.
    ASSERT_EQ(program.main->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened)
        << qPrintable(answers->texts().join(QLatin1Char('|')));
    ASSERT_TRUE(program.main->projects().session().closeProject());
    EXPECT_TRUE(answers->messages().isEmpty()) << qPrintable(answers->texts().join(QLatin1Char('|')));
    // Reopened, so the copy and paste below start from a clean open.
    ASSERT_EQ(program.main->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened)
        << qPrintable(answers->texts().join(QLatin1Char('|')));

    Frmtree *tree = program.main->projects().window()->itemTree();
    QTreeWidgetItem *item = treeNode(tree, QStringLiteral("A1"));
    ASSERT_NE(item, nullptr);
    // The node is made current and the click signal is also emitted, so handlers that follow
    // either one see A1 selected.
    tree->tree()->setCurrentItem(item);
    emit tree->tree()->itemClicked(item, 0);
    tree->tool(QStringLiteral("miecopy"))->trigger();
    // The paste asks for the new item through Frmnewgc: code A3, name 管道副本.
    program.scripts.answer<Frmnewgc>([](Frmnewgc &d) { return answerItemDialog(d, QStringLiteral("A3"), QStringLiteral("管道副本")); });
    tree->tool(QStringLiteral("miepaste"))->trigger();
    // The pasted item appears in the tree as A3.
    ASSERT_NE(treeNode(tree, QStringLiteral("A3")), nullptr);

    answers->clear();
    // Yes to the one question the close is expected to ask.
    answers->queueAnswer(Prompter::Answer::Yes);
    ASSERT_TRUE(program.main->close());
    // A paste marks the project changed, so closing asks to save [机械], the file's base name.
    EXPECT_EQ(answers->texts(), QStringList {QStringLiteral("退出本系统，是否保存[机械]工程文件！")});
    Database saved;
    ASSERT_TRUE(saved.open(path));
    // The name is saved with its code prefixed in brackets.
    EXPECT_EQ(saved.queryValue(QStringLiteral("SELECT 项目名称 FROM gcxx WHERE 项目编号='A3'")).toString(),
              QStringLiteral("[A3]管道副本"));
    // The copy carries over the quota row of A1.
    EXPECT_EQ(saved.queryValue(QStringLiteral("SELECT count(*) FROM b3j WHERE 项目编号='A3' AND 定额编号='TXL1-002'"))
                  .toInt(),
              1);
}

TEST(EndToEnd, ClosingRecomputesTheStaleTablesIntoTheSavedFileOrSaysWhyNot)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString path = projectWithAMachine(home);
    RunningProgram program;
    AppState &state = program.state;
    ScriptedPrompter *answers = program.answers;
    ProjectSession &session = program.main->projects().session();
    ASSERT_EQ(program.main->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened)
        << qPrintable(answers->texts().join(QLatin1Char('|')));

    // The quantity 5 becomes 8 in the grid: 表三乙 is stale now.
    Frmys *window = program.main->projects().window();
    // The 表三 band, on whose grid the quantity is changed.
    window->openTableBand(QStringLiteral("but3"));
    SqlTableModel &model = window->model();
    const int quantity = window->currentView().query.columnOf(QStringLiteral("数量"));
    // Stays −1 if no row holds TXL1-002.
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.value(r, window->currentView().query.columnOf(QStringLiteral("定额编号"))).toString()
            == QLatin1String("TXL1-002"))
            row = r;
    }
    ASSERT_GE(row, 0);
    // Setting data through the model writes the new quantity, like an edit in the grid.
    ASSERT_TRUE(model.setData(model.index(row, quantity), QStringLiteral("8")));
    QApplication::processEvents();
    // The quantity change leaves 表三乙 stale.
    ASSERT_TRUE(stale(state, StaleKind::Machines));

    // A recomputation that fails is shown and keeps the project open and
    // the file as it was.
    ASSERT_TRUE(state.projectConnection.exec(QStringLiteral(
        "CREATE TEMP TRIGGER full_disk BEFORE INSERT ON main.b3y BEGIN SELECT RAISE(ABORT, '磁盘已满'); END")));
    const QString question = QStringLiteral("退出本系统，是否保存[机械]工程文件！");
    answers->clear();
    answers->queueAnswer(Prompter::Answer::Yes);
    // The failed recomputation makes the close return false.
    EXPECT_FALSE(session.closeProject());
    // Two prompts: the save question, then a message that starts with saveFailedMessage for the
    // path and carries the trigger's text.
    ASSERT_EQ(answers->texts().size(), 2);
    EXPECT_EQ(answers->texts().at(0), question);
    EXPECT_TRUE(answers->texts().at(1).startsWith(saveFailedMessage(path))) << qPrintable(answers->texts().at(1));
    EXPECT_TRUE(answers->texts().at(1).contains(QStringLiteral("磁盘已满")));
    // The project stays open after the failure.
    EXPECT_TRUE(session.isProjectOpen());
    {
        Database file;
        // Opened read-only on its own connection. The file still holds quantity 5.
        ASSERT_TRUE(file.open(path, nullptr, Database::Access::ReadOnly));
        EXPECT_DOUBLE_EQ(file.queryValue(QStringLiteral("SELECT 数量 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 5);
    }

    // Without the fault, Yes saves the recomputed 表三乙: 8 × 0.04 = 0.32
    // shifts, 0.32 × 100 = 32 yuan.
    ASSERT_TRUE(state.projectConnection.exec(QStringLiteral("DROP TRIGGER temp.full_disk")));
    answers->clear();
    answers->queueAnswer(Prompter::Answer::Yes);
    ASSERT_TRUE(session.closeProject());
    // This time the save question is the only prompt.
    EXPECT_EQ(answers->texts(), QStringList {question});
    Database saved;
    ASSERT_TRUE(saved.open(path));
    EXPECT_DOUBLE_EQ(saved.queryValue(QStringLiteral("SELECT 数量 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 8);
    const auto lines = saved.queryRows(
        QStringLiteral("SELECT 机械编号, 结算数量, 结算合价 FROM b3y WHERE 项目编号='A1' AND subsort=1"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][0].toString(), QStringLiteral("TXJ008"));
    // 8 × 0.04 = 0.32 shifts.
    EXPECT_NEAR(lines[0][1].toDouble(), 0.32, 1e-9);
    // 0.32 × 100 = 32 yuan.
    EXPECT_NEAR(lines[0][2].toDouble(), 32, 1e-9);
}

namespace {

// Unit item A1 with one quota row, a 表五甲 of one fee (2 × 150.5 at 6 %
// VAT) under its 总计, and a 表一 whose 总计 takes 表五甲. Every computed
// amount is stored stale (0).
QString projectWithOtherCosts(const TestHome &home)
{
    // Quantity 2 at 150.5 in the one 表五甲 fee.
    return QuadrelTest::createProjectWithOneFee(home.file(QStringLiteral("我的工程/其他费.qdrp")), 2, 150.5);
}

// Reads the 造价 of unit item A1, used both on the live connection and on a reopened file.
double itemCost(const Database &db)
{
    return db.queryValue(QStringLiteral("SELECT 造价 FROM gcxx WHERE 项目编号='A1'")).toDouble();
}

} // namespace

TEST(EndToEnd, CostComputationDrivesTheProgressBarAndShowsAFailure)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString path = projectWithOtherCosts(home);
    RunningProgram program;
    AppState &state = program.state;
    ScriptedPrompter *answers = program.answers;
    ASSERT_EQ(program.main->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened)
        << qPrintable(answers->texts().join(QLatin1Char('|')));
    QAction *command = program.main->tool(QStringLiteral("miEzjs"));
    ASSERT_TRUE(command->isEnabled());

    // Work as slow as a second between steps: every step shows on the bar.
    qint64 now = 0;
    // Each read of the clock returns 1000 more than the last, so every step looks a second apart
    // and counts as slow.
    program.main->setProgressClock([&now] { return now += 1000; });
    // What the computations hand the window, and what the bar then shows.
    QVector<QPair<int, int>> reported;
    // The window's own progress callback, kept so the wrapper still forwards to it.
    const auto bound = state.progress;
    ASSERT_TRUE(bound);
    // Records each report, then passes it on, so the bar moves as it would without the wrapper.
    state.progress = [&](int value, int maximum) {
        reported.append({value, maximum});
        bound(value, maximum);
    };
    QProgressBar *bar = program.main->progressBar();
    QVector<int> shown;
    // Records every value the bar takes.
    QObject::connect(bar, &QProgressBar::valueChanged, [&shown](int value) { shown.append(value); });

    // All four tables are marked stale, so the command computes them all.
    setStale(state, StaleKind::Machines, true);
    setStale(state, StaleKind::Materials, true);
    setStale(state, StaleKind::Table2, true);
    setStale(state, StaleKind::Table1, true);
    command->trigger();
    EXPECT_TRUE(answers->messages().isEmpty()) << qPrintable(answers->texts().join(QLatin1Char('|')));
    // A successful computation clears every stale mark.
    EXPECT_FALSE(stale(state, StaleKind::Machines) || stale(state, StaleKind::Materials) || stale(state, StaleKind::Table2) || stale(state, StaleKind::Table1));
    // 2 × 150.5 = 301, VAT 6 % 18.06, with tax 319.06: 表一's 总计 and 造价.
    EXPECT_NEAR(itemCost(state.projectConnection), 319.06, 1e-9);
    // 表二 without rows (0 + 10), 表五甲 of two rows (2 + 10), 表一 of two (2 + 5).
    QVector<int> maxima;
    // Consecutive reports with the same maximum collapse to one entry, leaving one maximum per
    // computation in order.
    for (const auto &step : reported) {
        if (maxima.isEmpty() || maxima.last() != step.second)
            maxima.append(step.second);
    }
    // 表二 with no rows gives 10, 表五甲 with two rows gives 12, and 表一 with two gives 7.
    EXPECT_EQ(maxima, (QVector<int> {10, 12, 7}));
    EXPECT_TRUE(shown.contains(2)) << "the bar moved with the rows of 表五甲";
    // The bar ends at 0, and the last report also has value 0.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(reported.last().first, 0);

    // Work over in no time needs no bar: the steps are reported, the bar
    // stays as it is.
    program.main->setProgressClock([] { return qint64(0); });
    // This is the recording wrapper installed above, so calls still reach the window's callback
    // through it.
    const auto quick = state.progress;
    reported.clear();
    state.progress = [&](int value, int maximum) {
        reported.append({value, maximum});
        quick(value, maximum);
    };
    shown.clear();
    setStale(state, StaleKind::Table2, true);
    command->trigger();
    EXPECT_FALSE(reported.isEmpty());
    // With no time passing, the bar takes no value at all.
    EXPECT_TRUE(shown.isEmpty()) << shown.size();
    EXPECT_EQ(bar->value(), 0);

    // A computation that fails takes the whole command back and says why.
    ASSERT_TRUE(state.projectConnection.exec(QStringLiteral("UPDATE B5j SET 数量=4 WHERE 费用名称='勘察费'")));
    // A TEMP trigger that aborts any update of 表一, so the 表一 step fails after 表五甲's.
    ASSERT_TRUE(state.projectConnection.exec(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.b1 BEGIN SELECT RAISE(ABORT, '表一写入失败'); END")));
    answers->clear();
    setStale(state, StaleKind::Table1, true);
    command->trigger();
    // The failure is shown as one message carrying the trigger's text.
    ASSERT_EQ(answers->texts().size(), 1);
    EXPECT_TRUE(answers->texts().first().contains(QStringLiteral("表一写入失败")));
    // 表一 stays stale after the failure.
    EXPECT_TRUE(stale(state, StaleKind::Table1));
    // The 表五甲 step is taken back with the rest: 合计 is still 2 × 150.5 = 301, not 4 × 150.5 = 602.
    EXPECT_DOUBLE_EQ(state.projectConnection.queryValue(QStringLiteral("SELECT 合计 FROM B5j WHERE 费用名称='勘察费'"))
                         .toDouble(),
                     301);
    // The bar is back at 0 after the failure.
    EXPECT_EQ(bar->value(), 0);
    ASSERT_TRUE(state.projectConnection.exec(QStringLiteral("DROP TRIGGER temp.refuse")));
    // No to the save question when the main window closes.
    answers->queueAnswer(Prompter::Answer::No);
    ASSERT_TRUE(program.main->close());
}

TEST(EndToEnd, ClosingAfterATable5EditKeepsTable1CurrentInTheSavedFile)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString path = projectWithOtherCosts(home);
    RunningProgram program;
    AppState &state = program.state;
    ScriptedPrompter *answers = program.answers;
    ASSERT_EQ(program.main->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened)
        << qPrintable(answers->texts().join(QLatin1Char('|')));

    // 勘察费's VAT rate 6 → 9 in the grid of 表五甲; the band computes 表五甲
    // again and leaves 表一 for its own band.
    Frmys *window = program.main->projects().window();
    // The 表五甲 band, whose grid holds the fee's VAT rate.
    window->openTableBand(QStringLiteral("but5"));
    SqlTableModel &model = window->model();
    const int rate = window->currentView().query.columnOf(QStringLiteral("税率"));
    // The fee row is found by its name, 勘察费. The last match is kept.
    const int name = window->currentView().query.columnOf(QStringLiteral("费用名称"));
    ASSERT_GE(rate, 0);
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.value(r, name).toString() == QStringLiteral("勘察费"))
            row = r;
    }
    ASSERT_GE(row, 0);
    // The rate is written as text, 9, through the model.
    ASSERT_TRUE(model.setData(model.index(row, rate), QStringLiteral("9")));
    QApplication::processEvents();
    // Opening the band again computes 表五甲, so only 表一 is left stale.
    window->openTableBand(QStringLiteral("but5"));
    ASSERT_FALSE(stale(state, StaleKind::Table2));
    ASSERT_TRUE(stale(state, StaleKind::Table1));

    answers->clear();
    answers->queueAnswer(Prompter::Answer::Yes);
    // Yes to the single save question. The close recomputes 表一 into the saved file.
    ASSERT_TRUE(program.main->close());
    EXPECT_EQ(answers->texts(), QStringList {QStringLiteral("退出本系统，是否保存[其他费]工程文件！")});
    // 2 × 150.5 = 301, VAT 9 % 27.09, with tax 328.09, in 表一 and 造价.
    Database saved;
    ASSERT_TRUE(saved.open(path));
    // 301 × 9 % = 27.09, so 328.09 with tax.
    EXPECT_NEAR(saved.queryValue(QStringLiteral("SELECT 合计_含税价 FROM B5j WHERE 费用名称='总计'")).toDouble(), 328.09,
                1e-9);
    // The 表一 row picked by RecType=4 holds the same 328.09.
    EXPECT_NEAR(saved.queryValue(QStringLiteral("SELECT 总价值_含税价 FROM b1 WHERE RecType=4")).toDouble(), 328.09,
                1e-9);
    // The item's 造价 in the saved file follows 表一.
    EXPECT_NEAR(itemCost(saved), 328.09, 1e-9);
}
