// The estimate window's table files and the detail pane's consumption
// lines, driven as the user drives them.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/detailpane.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "support/projectfixture.h"
#include "support/estimatewindow.h"
#include "support/testhome.h"
#include "support/staleness.h"

#include <QFile>
#include <QTableView>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using QuadrelTest::TestHome;

namespace {

// Item A1 with one 表三甲 row whose consumption list holds one material
// line, and two 表二 rows, opened in the window on 表三甲.
struct OpenItem : QuadrelTest::EstimateWindow
{
    // Builds item A1 in a new project, opens it and switches the window to 表三甲 with the but31
    // tool, so each test starts on that table with its one row.
    OpenItem()
    {
        // The b3j row is given id 40 explicitly because the hlb line ties to it through bh=40, and
        // lines() and the tests' queries rely on that number.
        const QString file = createProject(
            u("我的工程/文件.qdrp"),
            {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
             "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
             "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'",
             "INSERT INTO b3j (id, 项目编号, 定额编号, 项目名称, 数量, sort) VALUES (40, 'A1', 'TXL1-002', '测量', 5, 1)",
             "INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 数量, 类别, 来源, 输出) "
             "VALUES (40, 'A1', 'GC050', '镀锌铁线', 1.5, '钢材及其它', '自购主材', 0)",
             "INSERT INTO b2 (项目编号, 序号, 费用名称, 依据和算法, subsort, sort) VALUES ('A1', '一', '直接费', '人工费', 1, 1)",
             "INSERT INTO b2 (项目编号, 序号, 费用名称, 依据和算法, subsort, sort) VALUES ('A1', '二', '间接费', '人工费×5%', 1, 2)"});
        EXPECT_EQ(open(file), ProjectSession::OpenOutcome::Opened);
        window->clickTableTool(u("but31"));
    }

    int lines() const
    {
        // Counts row 40's consumption lines straight from hlb, so a test checks what was stored
        // and not only what the pane shows.
        return state.projectConnection.queryValue(u("SELECT count(*) FROM hlb WHERE bh=40")).toInt();
    }

    // The 表三甲 row current and the detail pane on tab.
    QTableView *showLines(DetailTab tab)
    {
        // Makes row 0, the only 表三甲 row, current before the tab is chosen, so the pane lists that
        // row's lines.
        window->grid()->setCurrentIndex(window->model().index(0, 1));
        window->libraryPanel()->setDetailTab(tab);
        return window->libraryPanel()->detailGrid();
    }

};

} // namespace

// A No answer leaves the line in place; a Yes deletes it from hlb and from the pane, and marks
// both material and machine data stale even though the line was a material.
TEST(FrmysConsumptionLines, TheOnlyLineOfThePaneIsDeletedAfterYes)
{
    OpenItem item;
    ASSERT_TRUE(item.state.hasConsumptionList);
    QTableView *lines = item.showLines(DetailTab::Materials);
    ASSERT_EQ(lines->model()->rowCount(), 1);
    lines->setCurrentIndex(lines->model()->index(0, 1));

    // The queued answer replies to the next confirmation, so deleteConsumptionRow runs without a
    // real dialog.
    item.prompter.queueAnswer(Prompter::Answer::No);
    item.window->deleteConsumptionRow();
    EXPECT_EQ(item.lines(), 1);
    EXPECT_EQ(item.prompter.texts().last(), u("是否删除[镀锌铁线]材料?"));

    // The stale flags are cleared first, so the checks after the deletion pass only if the
    // deletion set them.
    setStale(item.state, StaleKind::Materials, false);
    setStale(item.state, StaleKind::Machines, false);
    item.prompter.queueAnswer(Prompter::Answer::Yes);
    item.window->deleteConsumptionRow();
    EXPECT_EQ(item.lines(), 0);
    EXPECT_EQ(lines->model()->rowCount(), 0) << "the pane shows the list without it";
    EXPECT_TRUE(stale(item.state, StaleKind::Materials));
    EXPECT_TRUE(stale(item.state, StaleKind::Machines));
}

// Each added line is stored under A1 with quantity 0, coefficient 1 and its tab's 输出 flag,
// category and source, and only the matching stale kind is set.
TEST(FrmysConsumptionLines, AddedLinesJoinTheirTabAndBecomeCurrent)
{
    OpenItem item;
    struct Case
    {
        DetailTab tab;
        const char *code;
        int output;
        int paneRows;
    };
    // Both cases share one item, and the materials case runs first. Its tab already holds GC050,
    // so ZC01 is the second row. The machines pane then shows 1 row out of three hlb lines because
    // it lists only lines with 输出 1.
    for (const Case &c : {Case {DetailTab::Materials, "ZC01", 0, 2}, Case {DetailTab::Machines, "JX01", 1, 1}}) {
        QTableView *lines = item.showLines(c.tab);
        // Cleared on each pass, so the stale checks see only this pass's addition.
        setStale(item.state, StaleKind::Materials, false);
        setStale(item.state, StaleKind::Machines, false);
        item.window->addConsumptionRow();
        ASSERT_EQ(lines->model()->rowCount(), c.paneRows) << c.code;
        EXPECT_EQ(lines->currentIndex().row(), c.paneRows - 1) << c.code;
        const auto added = item.state.projectConnection.queryRows(
            u("SELECT 项目编号, 数量, 系数, 输出, 类别, 来源 FROM hlb WHERE 材料编号=? AND bh=40"), {u(c.code)});
        ASSERT_EQ(added.size(), 1) << c.code;
        EXPECT_EQ(added[0][0].toString(), u("A1"));
        EXPECT_EQ(added[0][1].toDouble(), 0.0);
        EXPECT_EQ(added[0][2].toDouble(), 1.0);
        EXPECT_EQ(added[0][3].toInt(), c.output);
        EXPECT_EQ(added[0][4].toString(), c.output ? u("机械费") : u("钢材及其它"));
        EXPECT_EQ(added[0][5].toString(), c.output ? QString() : u("自购主材"));
        EXPECT_EQ(stale(item.state, StaleKind::Materials), c.output == 0) << c.code;
        EXPECT_EQ(stale(item.state, StaleKind::Machines), c.output == 1) << c.code;
    }
}

TEST(FrmysTableFiles, SavesAndLoadsTheTableOnScreenThroughTheFileDialogs)
{
    OpenItem item;
    // but21 switches to 表二, whose table is what the .qdt2 file holds.
    item.window->clickTableTool(u("but21"));
    const QString file = item.home.file(u("我的工程/费用.qdt2"));
    item.dialogs.queuePath(file);
    item.window->saveTableFile();
    ASSERT_TRUE(QFile::exists(file)) << item.prompter.texts().join(u(" ")).toStdString();

    // Deleting A1's 表二 rows first means the row count and the 依据和算法 check can only pass if the
    // rows came from the file.
    ASSERT_TRUE(item.state.projectConnection.exec(u("DELETE FROM b2 WHERE 项目编号='A1'")));
    item.dialogs.queuePath(file);
    item.window->openTableFile();
    EXPECT_EQ(item.window->model().rowCount(), 2) << "the grid shows the loaded rows";
    EXPECT_EQ(item.state.projectConnection.queryValue(u("SELECT 依据和算法 FROM b2 WHERE 序号='二'")).toString(),
              u("人工费×5%"));

    // A file of something else: said so, the rows stay.
    const QString foreign = item.home.file(u("我的工程/别的.qdt2"));
    {
        QFile text(foreign);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a table file");
    }
    item.dialogs.queuePath(foreign);
    item.window->openTableFile();
    EXPECT_EQ(item.prompter.texts().last(), u("对不起！导入数据没有内容！"));
    EXPECT_EQ(item.window->model().rowCount(), 2);
    // One save and two opens: the foreign file still went through the open dialog before it was
    // refused.
    EXPECT_EQ(item.dialogs.titles(), (QStringList {u("另存为表二文件"), u("打开表二文件"), u("打开表二文件")}));

    // 表三甲 has no table file, and without the seed none is written: no dialog.
    item.window->clickTableTool(u("but31"));
    // On 表三甲 neither call opens a dialog.
    item.window->saveTableFile();
    item.window->openTableFile();
    item.window->clickTableTool(u("but21"));
    // With the template gone from the program folder, the save on 表二 that follows opens no dialog
    // either, so the title count stays at 3.
    ASSERT_TRUE(QFile::remove(programFile(u("模板文件/模板设置.qdts"))));
    item.window->saveTableFile();
    EXPECT_EQ(item.dialogs.titles().size(), 3);
}

TEST(FrmysBackgroundColor, ANewWindowTakesTheColourInUse)
{
    OpenItem item;
    // 10 + 20 × 256 + 30 × 65536
    item.state.backgroundColor = u("1971210");
    // The colour is set before the window is built, which is when it is read; the main grid and
    // the pane's grid both take it as their base colour.
    Frmys window(item.state, item.session, item.prompter, item.dialogs, item.host);
    EXPECT_EQ(window.grid()->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(window.libraryPanel()->detailGrid()->palette().color(QPalette::Base), QColor(10, 20, 30));
}

// A 表一 file loaded on screen is computed at the item's 汇率 (xtbl T21,
// 6.5): the 6,500 RMB of imported materials (B4y_ZC's 总计) show
// 6,500 / 6.5 = 1,000 abroad on the 引进主材 row and on 总计.
TEST(FrmysTableFiles, ALoadedTable1IsComputedAtTheItemsRate)
{
    // Uses the plain fixture with its own project because this item needs an exchange rate in xtbl
    // and a B4y_ZC total, which OpenItem lacks.
    QuadrelTest::EstimateWindow p;
    const QString project = p.createProject(
        u("我的工程/引进.qdrp"),
        {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
         "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]设备')",
         "UPDATE xtxx SET nr='[A1]设备' WHERE mc='工程名称'",
         "INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES ('A1', 'T', 21, '6.5')",
         "INSERT INTO B4y_ZC (项目编号, 名称, 合计) VALUES ('A1', '总计', 6500)",
         "INSERT INTO b1 (项目编号, 表编号, 工程或费用名称, auto, subsort, sort) "
         "VALUES ('A1', 'B4Y_ZC', '引进主材', 1, 4, 1)",
         "INSERT INTO b1 (项目编号, 工程或费用名称, auto, subsort, RecType, sort) VALUES ('A1', '总计', 1, 0, 4, 2)"});
    ASSERT_EQ(p.open(project), ProjectSession::OpenOutcome::Opened);
    p.window->clickTableTool(u("but11"));
    ASSERT_EQ(p.state.currentTableKey, u("but11"));
    // Clearing 总价值_外币 before saving means the 1,000 read back can come only from computing the
    // loaded rows, not from values stored in the file.
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE b1 SET 总价值_外币 = NULL")));
    const QString file = p.home.file(u("我的工程/引进.qdt1"));
    p.dialogs.queuePath(file);
    p.window->saveTableFile();
    ASSERT_TRUE(QFile::exists(file)) << p.prompter.texts().join(u(" ")).toStdString();

    // The item's 表一 rows are deleted so that both rows present after the load come from the file.
    ASSERT_TRUE(p.state.projectConnection.exec(u("DELETE FROM b1 WHERE 项目编号='A1'")));
    p.dialogs.queuePath(file);
    p.window->openTableFile();
    const auto rows = p.state.projectConnection.queryRows(
        u("SELECT 工程或费用名称, 总价值_外币 FROM b1 WHERE 项目编号 = 'A1' ORDER BY sort"));
    ASSERT_EQ(rows.size(), 2) << p.prompter.texts().join(u(" ")).toStdString();
    for (const QVariantList &row : rows) {
        SCOPED_TRACE(row.value(0).toString().toStdString());
        // Both rows, 引进主材 and 总计, must show 6500 / 6.5 = 1000, allowing only a tiny floating-point
        // difference.
        EXPECT_NEAR(row.value(1).toDouble(), 1000, 1e-9);
    }
}
