// The estimate window against a recording command host: what it shows for an
// opened project, what its bands switch on the main window, and how it
// closes.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmnewgc.h"
#include "projectfiles/ui/frmtree.h"
#include "engine/rowedits.h"
#include "projectfiles/itemtree.h"
#include "settings/settingsmodel.h"
#include "settings/ui/frmzcjs.h"
#include "support/settingsrunner.h"
#include "support/projectfixture.h"
#include "support/estimatewindow.h"
#include "support/testhome.h"
#include "support/staleness.h"

#include <QCloseEvent>
#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using QuadrelTest::TestHome;

namespace {

// A project with unit item A1 (with 表三甲 rows) and unit item A2 (without),
// 表一 switched off in its table settings and a remembered item that is gone,
// opened through a session whose opening shows it in the window.
struct OpenProject : QuadrelTest::EstimateWindow
{
    // extraRows: SQL run on the file before it is opened.
    explicit OpenProject(const QStringList &extraRows = {})
    {
        // Writes the project with the rows listed. A1 and A2 have indices that extend S1's 0101.
        // Only A1 gets a 表三甲 quota row, with quantity 5. A1's C7 setting, 一类地区, later shows in
        // status slot 3. The remembered item [A9] is missing, so opening falls back to the first
        // unit item.
        const QString file = createProject(
            QStringLiteral("我的工程/样例.qdrp"),
            {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
             "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
             "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010102', 'A2', '[A2]设备')",
             "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-002', '测量', 5, 1)",
             "INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES ('A1', 'C', 7, '一类地区')",
             "UPDATE bgset SET 显示=0 WHERE 数据表='B1'",
             // The item current when the project was last used no longer exists.
             "UPDATE xtxx SET nr='[A9]已删除' WHERE mc='工程名称'"});
        // The extra SQL runs on its own connection, closed before the session opens the file, so
        // it is part of the saved project. A failing statement is reported with its text but does
        // not stop the construction.
        Database db;
        EXPECT_TRUE(db.open(file));
        for (const QString &sql : extraRows)
            EXPECT_TRUE(db.exec(sql)) << sql.toStdString();
        db.close();

        state.openInPlace = false;
        // Opening goes through the fixture's session, which shows the project in the window that
        // the tests reach through project.window.
        EXPECT_EQ(open(file), ProjectSession::OpenOutcome::Opened);
    }
};

} // namespace

TEST(Frmys, ShowsTheOpenedProjectAndItsFirstUnitItem)
{
    OpenProject project;
    Frmys &window = *project.window;
    // A1 is current because the remembered [A9]已删除 no longer exists.
    EXPECT_EQ(project.state.currentItemCode, QStringLiteral("A1"));
    // The file, and the place of the mark of unsaved changes.
    EXPECT_EQ(window.windowTitle(), project.path + QStringLiteral("[*]"));
    // Hidden by the table settings, the others shown.
    EXPECT_TRUE(window.tableTool(QStringLiteral("but11"))->isHidden());
    // but11 is hidden because of the bgset row that hid B1, while the 表三甲 tool stays visible.
    EXPECT_FALSE(window.tableTool(QStringLiteral("but31"))->isHidden());
    EXPECT_TRUE(window.isTableBandShown());
    // closecdCalls records each call the window made on the host. The last one, after opening A1,
    // is "0,true".
    EXPECT_EQ(project.host.closecdCalls.last(), QStringLiteral("0,true"));
    EXPECT_EQ(project.host.statusTexts.value(2), QStringLiteral("工程名称:[A1]线路"));
    // Status slot 2 shows the current item's name, and slot 3 shows A1's C7 setting.
    EXPECT_EQ(project.host.statusTexts.value(3), QStringLiteral("一类地区"));
    // The table on screen is still 表一, loaded although its tool is hidden.
    EXPECT_EQ(project.state.currentTableKey, QStringLiteral("but11"));
    EXPECT_EQ(window.currentView().table, QStringLiteral("b1"));
}

TEST(Frmys, BandsSwitchTheMainWindowCommandsAndTheLibraryPanel)
{
    OpenProject project;
    Frmys &window = *project.window;

    // Opening a band selects its first tool. For but3 that is but31, which loads A1's single b3j
    // row.
    window.openTableBand(QStringLiteral("but3"));
    EXPECT_EQ(project.state.currentTableKey, QStringLiteral("but31"));
    EXPECT_TRUE(window.tableTool(QStringLiteral("but31"))->isChecked());
    EXPECT_EQ(window.model().rowCount(), 1);
    EXPECT_TRUE(window.isLibraryBandShown());
    // value(key, true) makes a missing entry count as shown, so the check passes only if the host
    // was told to hide miEopen.
    EXPECT_FALSE(project.host.visibleTools.value(QStringLiteral("miEopen"), true));
    EXPECT_TRUE(project.host.enabledTools.value(QStringLiteral("miEsort")));

    window.openTableBand(QStringLiteral("but4"));
    EXPECT_EQ(project.state.currentTableKey, QStringLiteral("but41"));
    // Opening but4 unchecks the 表三甲 tool, so only the open band's tool stays checked.
    EXPECT_FALSE(window.tableTool(QStringLiteral("but31"))->isChecked());
    EXPECT_TRUE(project.host.visibleTools.value(QStringLiteral("miEbcjg")));
    // The project is in VAT mode: the batch VAT-rate command shows with 表四.
    EXPECT_TRUE(project.host.visibleTools.value(QStringLiteral("miEygzxs")));

    window.openTableBand(QStringLiteral("but5"));
    EXPECT_FALSE(window.isLibraryBandShown());
    // Leaving 表四 for 表五 hides the library band and miEbcjg again, and shows miEopen.
    EXPECT_FALSE(project.host.visibleTools.value(QStringLiteral("miEbcjg"), true));
    EXPECT_TRUE(project.host.visibleTools.value(QStringLiteral("miEopen")));
}

TEST(Frmys, AnItemWithoutQuotaRowsHidesTheTables)
{
    OpenProject project;
    Frmys &window = *project.window;
    // The current item is switched by hand, and refreshItem is the call that makes the window
    // follow the change.
    project.state.currentItemCode = QStringLiteral("A2");
    project.state.currentItemName = QStringLiteral("[A2]设备");
    window.refreshItem();
    // A2 has no b3j rows, so the window hides both bands and disables the grid. The host gets
    // "0,false" in place of "0,true".
    EXPECT_FALSE(window.isTableBandShown());
    EXPECT_FALSE(window.isLibraryBandShown());
    EXPECT_FALSE(window.grid()->isEnabled());
    EXPECT_EQ(project.host.closecdCalls.last(), QStringLiteral("0,false"));
    // The item's name is remembered for the next opening.
    EXPECT_EQ(project.state.projectConnection.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc='工程名称'"))
                  .toString(),
              QStringLiteral("[A2]设备"));
}

TEST(Frmys, OpeningAndSwitchingItemsRestoreTheFeeTotalsFromTheSavedTables)
{
    // The fee totals come from the saved rows: 人工费 from b2, 总计 of B4y from subsort 7, and 总计 of
    // B5j from option 0. A1 and A2 each get their own b2 人工费.
    OpenProject project({
        QStringLiteral("INSERT INTO b2 (项目编号, 费用名称, 合计, OPTION, sort) VALUES ('A1', '人工费', 3558.36, 4, 4)"),
        QStringLiteral("INSERT INTO b2 (项目编号, 费用名称, 合计, OPTION, sort) VALUES ('A2', '人工费', 100, 4, 4)"),
        QStringLiteral("INSERT INTO B4y (项目编号, 名称, 合计, subsort) VALUES ('A1', '总计', 600, 7)"),
        QStringLiteral("INSERT INTO B5j (项目编号, 费用名称, 合计, option) VALUES ('A1', '总计', 679.54, 0)"),
    });
    Frmys &window = *project.window;
    FeeTotals &totals = window.feeTotals();
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::LabourFee), 3558.36);
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::ImportedInstalledEquipment), 600);
    // No saved row feeds this slot, so it reads 0.
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::OrdinaryLabourFee), 0);
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::OtherCosts), 679.54);

    // Another item: its own totals, nothing left of the first.
    totals.set(FeeTotals::DispatchPeople, 5);
    project.state.currentItemCode = QStringLiteral("A2");
    project.state.currentItemName = QStringLiteral("[A2]设备");
    window.refreshItem();
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::LabourFee), 100);
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::ImportedInstalledEquipment), 0);
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::OtherCosts), 0);
    // The value set by hand for A1 is gone: the slot is empty, not 5.
    EXPECT_TRUE(totals.isEmpty(FeeTotals::DispatchPeople));
}

TEST(Frmys, ABandChangeWithTable1StaleComputesTable5AndShowsItsFailure)
{
    // A B5j root row (option 0, subsort 0) and a fee row of 2 × 150.5. The UPDATE points the base
    // of rows with subsort 1 at the root's id.
    OpenProject project({
        QStringLiteral("INSERT INTO B5j (项目编号, 费用名称, option, subsort, sort) VALUES ('A1', '总计', 0, 0, 2)"),
        QStringLiteral("INSERT INTO B5j (项目编号, 费用名称, 数量, 单价, sort) VALUES ('A1', '费用', 2, 150.5, 1)"),
        QStringLiteral("UPDATE B5j SET base=(SELECT id FROM B5j WHERE option=0) WHERE subsort=1"),
    });
    Frmys &window = *project.window;
    // With 表一 stale, the change of band to but5 computes 表五.
    setStale(project.state, StaleKind::Table1, true);
    window.openTableBand(QStringLiteral("but5"));
    // 2 × 150.5 = 301, the root's total and 工程建设其它费.
    EXPECT_DOUBLE_EQ(window.feeTotals().value(FeeTotals::OtherCosts), 301);
    EXPECT_TRUE(project.prompter.texts().isEmpty());

    // The test moves to but3 first, so that the next but5 is a real band change. The trigger then
    // aborts every update of B5j.
    window.openTableBand(QStringLiteral("but3"));
    ASSERT_TRUE(project.state.projectConnection.exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON B5j BEGIN SELECT RAISE(ABORT, 'B5j refused'); END")));
    setStale(project.state, StaleKind::Table1, true);
    window.openTableBand(QStringLiteral("but5"));
    // The failure is reported exactly once, and the message carries the trigger's own text.
    ASSERT_EQ(project.prompter.texts().size(), 1);
    EXPECT_TRUE(project.prompter.texts().first().contains(QStringLiteral("B5j refused")));
}

// 表一 of the current item is computed into its cost, which the item tree's
// frame shows at once.
TEST(Frmys, Table1ComputationShowsTheItemCostInTheTree)
{
    // The b2 root holds 1000 in 合计. 表一 has a row that takes 表二 (表编号 B2) and an automatic 总计 row.
    OpenProject project({
        QStringLiteral("INSERT INTO b2 (项目编号, 费用名称, 合计, OPTION, sort) VALUES ('A1', '建筑安装工程费', 1000, 0, 1)"),
        QStringLiteral("INSERT INTO b1 (项目编号, 表编号, 工程或费用名称, subsort, sort) "
                       "VALUES ('A1', 'B2', '建筑安装工程费', 4, 1)"),
        QStringLiteral("INSERT INTO b1 (项目编号, 工程或费用名称, subsort, RecType, auto, sort) "
                       "VALUES ('A1', '总计', 0, 4, 0, 2)"),
    });
    Frmys &window = *project.window;
    Frmtree &tree = *window.itemTree();
    ASSERT_EQ(tree.selectedCode(), QStringLiteral("A1"));
    // The tree shows no cost before 表一 is computed.
    EXPECT_EQ(tree.totalCostBox()->text(), QStringLiteral("0"));

    setStale(project.state, StaleKind::Table1, true);
    QString error;
    // jsb1 reports through the error out-parameter, which is printed if it fails.
    ASSERT_TRUE(window.jsb1(&error)) << error.toStdString();
    // 建筑安装工程费 1,000 from 表二's root, no 销项税额: the 总计 is 1,000.
    EXPECT_FALSE(stale(project.state, StaleKind::Table1));
    EXPECT_EQ(tree.totalCostBox()->text(), QStringLiteral("1000"));
    EXPECT_EQ(tree.worksCostBox()->text(), QStringLiteral("1000"));
    // The item's cost is written back to gcxx as well as shown in the tree.
    EXPECT_DOUBLE_EQ(project.state.projectConnection
                         .queryValue(QStringLiteral("SELECT 造价 FROM gcxx WHERE 项目编号='A1'"))
                         .toDouble(),
                     1000);
}

// Every band change brings its stale tables up to date with the engine's
// own computations, and 造价计算 shows what it computed: the table on screen
// and the item's cost in the tree.
TEST(Frmys, StaleTablesAreComputedByTheBandAndCostComputationShowsTheResult)
{
    // 表二's root holds the formula '1000' rather than a 合计, so 1000 appears only when 表二 is
    // evaluated.
    OpenProject project({
        QStringLiteral("INSERT INTO b2 (项目编号, 费用名称, 依据和算法, OPTION, sort) VALUES ('A1', '建筑安装工程费', '1000', 0, 1)"),
        QStringLiteral("INSERT INTO b1 (项目编号, 表编号, 工程或费用名称, subsort, sort) "
                       "VALUES ('A1', 'B2', '建筑安装工程费', 4, 1)"),
        QStringLiteral("INSERT INTO b1 (项目编号, 工程或费用名称, subsort, RecType, auto, sort) "
                       "VALUES ('A1', '总计', 0, 4, 0, 2)"),
    });
    Frmys &window = *project.window;
    Frmtree &tree = *window.itemTree();
    AppState &state = project.state;
    // Four tables are marked stale at once, and the single band change must bring every one up to
    // date without a message.
    setStale(state, StaleKind::Machines, true);
    setStale(state, StaleKind::Materials, true);
    setStale(state, StaleKind::Table2, true);
    setStale(state, StaleKind::Table1, true);
    window.openTableBand(QStringLiteral("but1"));
    // Any unexpected prompt texts are joined with | into the failure message.
    EXPECT_TRUE(project.prompter.texts().isEmpty()) << qPrintable(project.prompter.texts().join(QLatin1Char('|')));
    EXPECT_FALSE(stale(state, StaleKind::Machines) || stale(state, StaleKind::Materials) || stale(state, StaleKind::Table2) || stale(state, StaleKind::Table1));
    // 表二's root evaluates 1000; 表一's 总计 takes it.
    EXPECT_EQ(tree.totalCostBox()->text(), QStringLiteral("1000"));

    // The formula is changed behind the window, and only computeCost can carry the new value
    // through to the tree and the grid.
    ASSERT_TRUE(state.projectConnection.exec(QStringLiteral("UPDATE b2 SET 依据和算法='2500' WHERE 项目编号='A1'")));
    window.computeCost();
    EXPECT_TRUE(project.prompter.texts().isEmpty()) << qPrintable(project.prompter.texts().join(QLatin1Char('|')));
    EXPECT_EQ(tree.totalCostBox()->text(), QStringLiteral("2500"));
    // Columns are found by name through the current view's query, so the test does not depend on
    // column order.
    const int name = window.currentView().query.columnOf(QStringLiteral("工程或费用名称"));
    const int total = window.currentView().query.columnOf(QStringLiteral("总价值_含税价"));
    ASSERT_GE(name, 0);
    ASSERT_GE(total, 0);
    // shown proves the 总计 row was found at all. Without it, a missing row would pass the loop
    // silently.
    bool shown = false;
    for (int row = 0; row < window.model().rowCount(); ++row) {
        if (window.model().value(row, name).toString() == QStringLiteral("总计")) {
            EXPECT_DOUBLE_EQ(window.model().value(row, total).toDouble(), 2500);
            shown = true;
        }
    }
    EXPECT_TRUE(shown);
}

TEST(Frmys, CancelToTheSaveQuestionKeepsTheWindowOpen)
{
    OpenProject project;
    project.session.markChanged();
    project.prompter.queueAnswer(Prompter::Answer::Cancel);
    // A QCloseEvent starts out accepted. Finding it unaccepted after the synchronous sendEvent
    // means the window ignored it.
    QCloseEvent refused;
    QCoreApplication::sendEvent(project.window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_TRUE(project.session.isProjectOpen());
    // One save question was asked, naming the project 样例.
    ASSERT_EQ(project.prompter.messages().size(), 1);
    EXPECT_EQ(project.prompter.messages().first().text, QStringLiteral("退出本系统，是否保存[样例]工程文件！"));

    // No discards the changes. The close goes through and the session closes the project.
    project.prompter.queueAnswer(Prompter::Answer::No);
    QCloseEvent accepted;
    QCoreApplication::sendEvent(project.window.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_FALSE(project.session.isProjectOpen());
}

namespace {

void clickItem(Frmtree *tree, const QString &code)
{
    // QTreeWidgetItemIterator visits every item, nested ones too, in tree order. The first item
    // whose CodeRole data equals the code is clicked. An empty code matches an item whose code
    // data is empty.
    for (QTreeWidgetItemIterator it(tree->tree()); *it; ++it) {
        if ((*it)->data(0, Frmtree::CodeRole).toString() == code) {
            tree->tree()->setCurrentItem(*it);
            emit tree->tree()->itemClicked(*it, 0);
            return;
        }
    }
    // ADD_FAILURE is non-fatal, so the calling case keeps running after a missing item.
    ADD_FAILURE() << "no item " << qPrintable(code);
}

// Builds a script for the Frmnewgc dialog: fill in code and name, press OK, and report whether the
// dialog ended Accepted. code and name are captured by value, so the script does not depend on the
// caller's strings.
std::function<bool(Frmnewgc &)> answerItemDialog(const QString &code, const QString &name)
{
    return [code, name](Frmnewgc &dialog) {
        dialog.codeEdit()->setText(code);
        dialog.nameEdit()->setText(name);
        dialog.okButton()->click();
        return dialog.result() == QDialog::Accepted;
    };
}

void triggerTool(Frmtree *tree, const char *id)
{
    // Tool ids are Latin-1 strings looked up on the tree.
    QAction *action = tree->tool(QString::fromLatin1(id));
    ASSERT_NE(action, nullptr) << id;
    // A disabled command fails the test here. Triggering it would otherwise do nothing and hide
    // the problem.
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
}

// The row of quota TXL1-002 in the grid and the column of field.
QModelIndex quotaCell(Frmys &window, const QString &field)
{
    // Searches the grid's current model for the row with quota TXL1-002. An invalid index comes
    // back when no row matches.
    SqlTableModel &model = window.model();
    const int code = window.currentView().query.columnOf(QStringLiteral("定额编号"));
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.value(row, code).toString() == QLatin1String("TXL1-002"))
            return model.index(row, window.currentView().query.columnOf(field));
    }
    return {};
}

} // namespace

TEST(Frmys, EveryEditOfTheProjectMakesTheCloseAskAndNothingElseDoes)
{
    struct Case
    {
        const char *what;
        std::function<void(OpenProject &)> edit;
    };
    // A case with a null edit only opens and closes the project.
    const Case cases[] = {
        {"nothing", nullptr},
        {"looking at 表三甲 and the tree",
         [](OpenProject &p) {
             p.window->openTableBand(QStringLiteral("but3"));
             clickItem(p.window->itemTree(), QStringLiteral("A2"));
             EXPECT_EQ(p.state.currentItemCode, QStringLiteral("A2"));
         }},
        {"paste",
         [](OpenProject &p) {
             Frmtree *tree = p.window->itemTree();
             clickItem(tree, QStringLiteral("A1"));
             // The copied A1 is pasted under the code A3 named 副本, through the scripted Frmnewgc
             // dialog.
             triggerTool(tree, "miecopy");
             ScriptedDialogs scripts;
             scripts.answer<Frmnewgc>(answerItemDialog(QStringLiteral("A3"), QStringLiteral("副本")));
             // The ScriptedDialogs object lives until the end of this lambda, so it is still
             // active when the paste command opens its dialog.
             triggerTool(tree, "miepaste");
         }},
        {"delete",
         [](OpenProject &p) {
             clickItem(p.window->itemTree(), QStringLiteral("A2"));
             // The Yes confirms the delete of A2.
             p.prompter.queueAnswer(Prompter::Answer::Yes);
             triggerTool(p.window->itemTree(), "midele");
         }},
        {"rename",
         [](OpenProject &p) {
             Frmtree *tree = p.window->itemTree();
             clickItem(tree, QStringLiteral("S1"));
             tree->nameBox()->setText(QStringLiteral("线路单项"));
             // A new name typed into the name box and confirmed with Return renames S1.
             emit tree->nameBox()->returnPressed();
         }},
        {"new single item",
         [](OpenProject &p) {
             Frmtree *tree = p.window->itemTree();
             // The item with empty code data is selected before adding a single item.
             clickItem(tree, QString());
             ScriptedDialogs scripts;
             scripts.answer<Frmnewgc>(answerItemDialog(QStringLiteral("S2"), QStringLiteral("单项二")));
             triggerTool(tree, "minew0");
         }},
        {"new unit item",
         [](OpenProject &p) {
             Frmtree *tree = p.window->itemTree();
             clickItem(tree, QStringLiteral("S1"));
             // SettingsAnswer answers the settings dialog that adding a unit item under S1 shows,
             // with the code A4 and the name 电源.
             QuadrelTest::SettingsAnswer answer(QStringLiteral("A4"), QStringLiteral("电源"));
             triggerTool(tree, "minew1");
         }},
        {"item properties",
         [](OpenProject &p) {
             Frmtree *tree = p.window->itemTree();
             clickItem(tree, QStringLiteral("S1"));
             ScriptedDialogs scripts;
             scripts.answer<Frmnewgc>(answerItemDialog(QStringLiteral("S1"), QStringLiteral("改名单项")));
             triggerTool(tree, "miedit");
         }},
        {"sort",
         [](OpenProject &p) {
             // [A2]设备 before [A1]线路 once sorted by name.
             ASSERT_TRUE(p.state.projectConnection.exec(
                 QStringLiteral("UPDATE gcxx SET 项目名称='[A1]走线' WHERE 项目编号='A1'")));
             ASSERT_TRUE(p.state.projectConnection.exec(
                 QStringLiteral("UPDATE gcxx SET 项目名称='[A2]设备' WHERE 项目编号='A2'")));
             // The tree is reloaded so it shows the names set by SQL above.
             p.window->itemTree()->reload(QStringLiteral("A1"));
             // The count is zeroed so the direct SQL edits do not count. Only the sort may make
             // the close ask.
             p.state.projectChangeCount = 0;
             // A Yes is queued so that any question the sort puts is confirmed.
             p.prompter.queueAnswer(Prompter::Answer::Yes);
             triggerTool(p.window->itemTree(), "miesort");
         }},
        {"cell edit",
         [](OpenProject &p) {
             p.window->openTableBand(QStringLiteral("but3"));
             const QModelIndex cell = quotaCell(*p.window, QStringLiteral("数量"));
             ASSERT_TRUE(cell.isValid());
             // Quantity 7 written through the model is a change to the project.
             ASSERT_TRUE(p.window->model().setData(cell, QStringLiteral("7")));
         }},
        {"computation",
         [](OpenProject &p) {
             setStale(p.state, StaleKind::Machines, true);
             // Clicking the 表三乙 tool with machines stale computes them, and that computation
             // counts as an edit.
             p.window->clickTableTool(QStringLiteral("but32"));
             ASSERT_FALSE(stale(p.state, StaleKind::Machines));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenProject project;
        if (c.edit)
            c.edit(project);
        // Queued signals from the edit are delivered before the close, so their effect on the
        // change state is seen.
        QCoreApplication::processEvents();
        project.prompter.clear();
        // No to the save question lets the close go through without writing the file.
        project.prompter.queueAnswer(Prompter::Answer::No);
        ASSERT_TRUE(project.session.closeProject());
        // The case of looking at views is the one case with an edit that must not make the close
        // ask.
        const bool edited = c.edit && QLatin1String(c.what) != QLatin1String("looking at 表三甲 and the tree");
        EXPECT_EQ(project.prompter.texts(),
                  edited ? QStringList {QStringLiteral("退出本系统，是否保存[样例]工程文件！")} : QStringList {});
    }
}

TEST(Frmys, AQuantityWhoseRecomputationFailsIsRolledBackAndReported)
{
    OpenProject project;
    Frmys &window = *project.window;
    window.openTableBand(QStringLiteral("but3"));
    Database &db = project.state.projectConnection;
    // 2.3 is 5 × 0.46, so the row is consistent before the edit.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b3j SET 单位技工=0.46, 结算技工=2.3 WHERE 定额编号='TXL1-002'")));
    // The disk fails on the write of the recomputed labour.
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TEMP TRIGGER failing BEFORE UPDATE OF 结算技工 ON main.b3j "
                                       "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")));
    const QModelIndex cell = quotaCell(window, QStringLiteral("数量"));
    ASSERT_TRUE(cell.isValid());
    project.prompter.clear();
    // setData reports the failure by returning false.
    EXPECT_FALSE(window.model().setData(cell, QStringLiteral("7")));
    QCoreApplication::processEvents();

    // Quantity 5 and its labour 5 × 0.46 = 2.3 stay together.
    EXPECT_DOUBLE_EQ(db.queryValue(QStringLiteral("SELECT 数量 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(db.queryValue(QStringLiteral("SELECT 结算技工 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 2.3);
    // A refused edit leaves machines fresh.
    EXPECT_FALSE(stale(project.state, StaleKind::Machines));
    ASSERT_EQ(project.prompter.messages().size(), 1);
    // The message starts with the fixed cell-not-saved text and carries the database's error.
    EXPECT_TRUE(project.prompter.texts().first().startsWith(cellNotSavedMessage()));
    EXPECT_TRUE(project.prompter.texts().first().contains(QStringLiteral("disk I/O error")));

    // Without the fault the same edit goes through: 7 × 0.46 = 3.22.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TRIGGER temp.failing")));
    EXPECT_TRUE(window.model().setData(quotaCell(window, QStringLiteral("数量")), QStringLiteral("7")));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(db.queryValue(QStringLiteral("SELECT 数量 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 7);
    EXPECT_NEAR(db.queryValue(QStringLiteral("SELECT 结算技工 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 3.22,
                1e-9);
    // A saved quantity change marks the machines stale.
    EXPECT_TRUE(stale(project.state, StaleKind::Machines));
}

TEST(Frmys, LibraryDoubleClicksLandInTheTableOnScreen)
{
    OpenProject project;
    Frmys &window = *project.window;
    Database &db = project.state.projectConnection;
    // Grid1_3 is the library list and the source of every double-click below.
    auto *list = window.libraryPanel()->findChild<QTableView *>(QStringLiteral("Grid1_3"));
    ASSERT_TRUE(list);
    // Reads the code in column 1 of the first row, then double-clicks that row's column 0.
    const auto doubleClickFirst = [list] {
        const QString code = list->model()->index(0, 1).data().toString();
        emit list->doubleClicked(list->model()->index(0, 0));
        return code;
    };
    // Binds the code as the query's parameter and returns the integer count.
    const auto count = [&db](const char *sql, const QString &code) {
        return db.queryValue(QString::fromUtf8(sql), {code}).toInt();
    };

    // 表四: the first material of the list joins the master list, once.
    window.openTableBand(QStringLiteral("but4"));
    auto *categories = window.libraryPanel()->findChild<QTreeWidget *>(QStringLiteral("Tree1_1"));
    ASSERT_TRUE(categories);
    const QList<QTreeWidgetItem *> cables =
        categories->findItems(QStringLiteral("室外光缆"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(cables.size(), 1);
    emit categories->itemClicked(cables.first(), 0);
    ASSERT_GT(list->model()->rowCount(), 0);
    const QString material = doubleClickFirst();
    ASSERT_FALSE(material.isEmpty());
    // The material is added with quantity 1 and auto 0, exactly once.
    EXPECT_EQ(count("SELECT COUNT(*) FROM b4 WHERE 项目编号='A1' AND 材料编号=? AND 数量=1 AND auto=0", material), 1);
    // A cable bought by the contractor lands in its print table at once.
    EXPECT_EQ(count("SELECT COUNT(*) FROM B4j WHERE 项目编号='A1' AND 材料编号=?", material), 1);
    EXPECT_EQ(window.model().rowCount(), 1);
    // After the insert, the grid's current cell is in column 5 of the new row.
    EXPECT_EQ(window.grid()->currentIndex().column(), 5);
    // The panel stays open for the next material.
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("Band2"))->isHidden());
    project.prompter.clear();
    doubleClickFirst();
    // A second double-click of the same material is refused with a message, and b4 still has one
    // row of it.
    EXPECT_EQ(project.prompter.texts(), QStringList {QStringLiteral("对不起!当前工程材料已存在!")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM b4 WHERE 材料编号=?", material), 1);

    // 表三乙 takes the machine, 表三丙 the instrument, each as a user line.
    window.clickTableTool(QStringLiteral("but32"));
    const QString machine = doubleClickFirst();
    EXPECT_EQ(machine, QStringLiteral("TXJ001"));
    // The first library machine, TXJ001, lands in b3y with unit price 144 and auto 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM b3y WHERE 项目编号='A1' AND 机械编号=? AND 单位单价=144 AND auto=0", machine), 1);
    window.clickTableTool(QStringLiteral("but33"));
    const QString instrument = doubleClickFirst();
    EXPECT_EQ(instrument, QStringLiteral("TXY001"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM b3b WHERE 项目编号='A1' AND 机械编号=? AND 单位单价=153", instrument), 1);
    // The insert command adds an empty line there.
    window.addh(QString(), EntryMode::Insert);
    EXPECT_EQ(count("SELECT COUNT(*) FROM b3b WHERE 项目编号='A1' AND ifnull(机械编号, '')=?", QString()), 1);

    // The picker fills the consumption list of the current 表三甲 row, and
    // with cjid0 1 replaces the detail pane's current row.
    window.openTableBand(QStringLiteral("but3"));
    // The grid's current row decides which quota row's consumption list the picker fills.
    window.grid()->setCurrentIndex(window.model().index(0, 1));
    // Materials are set fresh, so the check below shows that adding a consumption line marks them
    // stale.
    setStale(project.state, StaleKind::Materials, false);
    window.addjg(ResourceKind::Material, PickAction::Add, QStringLiteral("GL001"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM hlb WHERE 项目编号='A1' AND 材料编号=? AND 输出=0", QStringLiteral("GL001")), 1);
    EXPECT_TRUE(stale(project.state, StaleKind::Materials));
    window.libraryPanel()->setDetailTab(DetailTab::Materials);
    auto *detail = window.libraryPanel()->findChild<QTableView *>(QStringLiteral("Grid1_2"));
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->model()->rowCount(), 1);
    detail->setCurrentIndex(detail->model()->index(0, 1));
    // Replace swaps the detail pane's current row, GL001, for GL002, and the row count stays 1.
    window.addjg(ResourceKind::Material, PickAction::Replace, QStringLiteral("GL002"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM hlb WHERE 项目编号='A1' AND 材料编号=?", QStringLiteral("GL001")), 0);
    EXPECT_EQ(detail->model()->rowCount(), 1);
    EXPECT_EQ(detail->model()->index(0, 1).data().toString(), QStringLiteral("GL002"));
}

TEST(Frmys, The表二BandComputesAStale表二AndShowsItsFailure)
{
    OpenProject project({
        QStringLiteral("INSERT INTO b2 (项目编号, 费用名称, 依据和算法, OPTION, sort) VALUES ('A1', '建筑安装工程费', '一×2', 0, 1)"),
        QStringLiteral("INSERT INTO b2 (项目编号, 序号, 费用名称, 依据和算法, OPTION, subsort, sort) "
                       "VALUES ('A1', '一', '直接费', '150', 1, 1, 2)"),
    });
    Frmys &window = *project.window;
    Database &db = project.state.projectConnection;
    // Reads the root's saved 合计, which stays null until a computation writes it.
    const auto root = [&db] {
        return db.queryValue(QStringLiteral("SELECT 合计 FROM b2 WHERE 项目编号='A1' AND OPTION=0"));
    };

    // The disk fails on the first write: nothing is kept, the band says so
    // and 表二 stays stale.
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TEMP TRIGGER failing BEFORE UPDATE OF 合计 ON main.b2 "
                                       "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")));
    setStale(project.state, StaleKind::Table2, true);
    project.prompter.clear();
    window.openTableBand(QStringLiteral("but2"));
    ASSERT_EQ(project.prompter.messages().size(), 1);
    EXPECT_TRUE(project.prompter.texts().first().contains(QStringLiteral("disk I/O error")));
    // The aborted write leaves no partial result. The root's 合计 is still null.
    EXPECT_TRUE(root().isNull());
    EXPECT_TRUE(stale(project.state, StaleKind::Table2));

    // Without the fault: 一 = 150, the root 一×2 = 300 in 表二 and in slot 12.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TRIGGER temp.failing")));
    project.prompter.clear();
    // Going to but3 and back makes but2 a real band change, so 表二 is computed again.
    window.openTableBand(QStringLiteral("but3"));
    window.openTableBand(QStringLiteral("but2"));
    EXPECT_TRUE(project.prompter.messages().isEmpty());
    EXPECT_DOUBLE_EQ(root().toDouble(), 300);
    EXPECT_DOUBLE_EQ(window.feeTotals().value(FeeTotals::BuildingAndInstallation), 300);
    EXPECT_FALSE(stale(project.state, StaleKind::Table2));
    // Computing 表二 leaves 表一 stale, because 表一 takes 表二's result.
    EXPECT_TRUE(stale(project.state, StaleKind::Table1));
}

// 工程属性 of the item tree opens the settings of the selected unit item on the
// page of the table shown; Cancel writes nothing but leaves 表二 to be
// computed again, OK regenerates what the change asks for.
TEST(Frmys, ItemPropertiesOpenTheSettingsWhoseOkRegeneratesAndCancelWritesNothing)
{
    OpenProject p;
    Frmtree *tree = p.window->itemTree();
    // All xtbl rows joined as 变量编号=值 give a snapshot for checking that Cancel wrote nothing.
    const QString settingsRows = QStringLiteral("SELECT group_concat(变量 || 编号 || '=' || 值, '|') FROM xtbl");
    const QString before = p.state.projectConnection.queryValue(settingsRows).toString();
    const auto discountRows = [&p] {
        return p.state.projectConnection
            .queryValue(QStringLiteral("SELECT count(*) FROM b1 WHERE 项目编号='A1' AND 工程或费用名称=?"),
                        {QStringLiteral("折扣[(工程费+其他费)×5%]")})
            .toInt();
    };
    // The settings edit each answer makes: 表一's discount set to 5.
    const auto discount = [](SettingsModel &m) { m.setText(Text::Table1Discount, QStringLiteral("5")); };

    setStale(p.state, StaleKind::Table2, false);
    {
        // The false argument answers the dialog with Cancel, after the discount edit was made.
        QuadrelTest::SettingsAnswer answer(QString(), QString(), discount, false);
        clickItem(tree, QStringLiteral("A1"));
        triggerTool(tree, "miedit");
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(answer.caption, QStringLiteral("工程属性"));
        // The dialog opens on the page that settingsTabForTable gives for the table on screen.
        EXPECT_EQ(answer.page, settingsTabForTable(p.state.currentTableKey));
    }
    EXPECT_TRUE(stale(p.state, StaleKind::Table2));
    EXPECT_EQ(p.state.projectConnection.queryValue(settingsRows).toString(), before);
    EXPECT_EQ(discountRows(), 0);

    {
        // The same edit answered with OK. A1 is still selected from the first block.
        QuadrelTest::SettingsAnswer answer(QString(), QString(), discount);
        triggerTool(tree, "miedit");
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(discountRows(), 1);
    // The discount is stored as setting T27 of A1, and the regeneration adds the matching discount
    // row to b1.
    EXPECT_EQ(p.state.projectConnection
                  .queryValue(QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号='A1' AND 变量='T' AND 编号=27"))
                  .toString(),
              QStringLiteral("5"));
    EXPECT_TRUE(p.prompter.messages().isEmpty()) << qPrintable(p.prompter.texts().join(QLatin1Char('|')));
}

// 材料计算费率设置: the distance typed for 钢材及其它 is its setting T8.
TEST(Frmys, MaterialFeeRatesKeepTheDistanceTyped)
{
    // The script is registered before the project is built and stays active for the whole test.
    ScriptedDialogs scripts;
    OpenProject p;
    int shown = 0;
    scripts.answer<Frmzcjs>([&shown](Frmzcjs &d) {
        ++shown;
        // Row 2 of the Frmzcjs grid is 钢材及其它, as the test comment above says. Its distance is set
        // to 80.
        d.grid()->item(2, Frmzcjs::DistanceColumn)->setText(QStringLiteral("80"));
        d.okButton()->click();
        return d.result() == QDialog::Accepted;
    });
    p.window->editMaterialFeeRates();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(p.state.projectConnection
                  .queryValue(QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号='A1' AND 变量='T' AND 编号=8"))
                  .toString(),
              QStringLiteral("80"));
    EXPECT_TRUE(p.prompter.messages().isEmpty()) << qPrintable(p.prompter.texts().join(QLatin1Char('|')));
}

// Every caption and every amount of a loaded table shows whole: the layouts'
// widths are only the least a column gets.
TEST(Frmys, ColumnsFitTheirCaptionsAndTheWidestAmount)
{
    struct Case
    {
        const char *key;
        const char *row;
        int column;       // the column whose cell text is measured
        const char *text; // as the grid shows it
        int indent;       // outline indent of the cell, 12 pixels a level
    };
    // One case per table: a wide amount in 表一, and an indented fee name in 表二.
    const Case cases[] = {
        // 表一, family 0/2: 建筑工程 (col 3, 1000 twips = 67 px, caption 小型建筑工程费)
        // holds 184,014,025.37, shown "0.00".
        {"but11",
         "INSERT INTO b1 (项目编号, 工程或费用名称, 建筑工程, 总价值_人民币, RecType, sort) "
         "VALUES ('A1', '工程费', 184014025.37, 184014025.37, 4, 1)",
         3, "184014025.37", 0},
        // 表二: a fee name three levels deep is indented 36 px in its column.
        {"but21",
         "INSERT INTO b2 (项目编号, 费用名称, 合计, OPTION, sort) "
         "VALUES ('A1', '其中：工程排污及环境保护费', 2345678.9, 3, 1)",
         1, "其中：工程排污及环境保护费", 36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Each case opens a fresh project holding only its own row.
        OpenProject project({QString::fromUtf8(c.row)});
        Frmys &window = *project.window;
        // loadbg loads the table for the key, and the column widths are set as it loads.
        window.loadbg(QString::fromLatin1(c.key));
        QTableView *grid = window.grid();
        const QFontMetrics cells(grid->font());
        const QFontMetrics captions(grid->horizontalHeader()->font());
        // Room for the cell text's side margins: the focus-frame margin plus one pixel on each
        // side, as the view pads cell text.
        const int textMargins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        EXPECT_GE(grid->columnWidth(c.column),
                  c.indent + cells.horizontalAdvance(QString::fromUtf8(c.text)) + textMargins);
        for (int column = 0; column < window.model().columnCount(); ++column) {
            // Hidden columns are skipped, as only shown captions need room.
            if (grid->isColumnHidden(column))
                continue;
            const QString caption = window.model().headerData(column, Qt::Horizontal).toString();
            EXPECT_GE(grid->columnWidth(column), captions.horizontalAdvance(caption)) << caption.toStdString();
        }
    }
}
