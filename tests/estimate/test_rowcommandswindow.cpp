// The row commands of the estimate window: what the grid shows and selects
// after them, the paste tool, the sort by key, bookmarks, and where an
// inserted fee row goes.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "engine/rowcommands.h"
#include "estimate/tablestyle.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmys.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "support/projectfixture.h"
#include "support/estimatewindow.h"
#include "support/testhome.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// Item A1 with three quota rows and a 表二 outline (root; 一 with two
// children; 二), item A2 with one quota row.
struct RowsProject : QuadrelTest::EstimateWindow
{
    RowsProject()
    {
        const QString file = createProject(
            u("我的工程/行.qdrp"),
            {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
             "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
             "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010102', 'A2', '[A2]设备')",
             "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'",
             "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-001', '甲', 1, 1)",
             "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-002', '乙', 2, 2)",
             "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL2-001', '丙', 3, 3)",
             "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A2', 'TXL3-001', '丁', 4, 1)",
             "INSERT INTO b2 (id, 项目编号, 费用名称, OPTION, subsort, base, sort) VALUES (1, 'A1', '建筑安装工程费', 0, 0, 0, 1)",
             "INSERT INTO b2 (id, 项目编号, 费用名称, OPTION, subsort, base, sort) VALUES (2, 'A1', '直接费', 1, 1, 1, 2)",
             "INSERT INTO b2 (id, 项目编号, 费用名称, OPTION, subsort, base, sort) VALUES (3, 'A1', '人工费', 2, 2, 2, 3)",
             "INSERT INTO b2 (id, 项目编号, 费用名称, OPTION, subsort, base, sort) VALUES (4, 'A1', '材料费', 2, 2, 2, 4)",
             "INSERT INTO b2 (id, 项目编号, 费用名称, OPTION, subsort, base, sort) VALUES (5, 'A1', '间接费', 1, 1, 1, 5)"});
        EXPECT_EQ(open(file), ProjectSession::OpenOutcome::Opened);
    }

    QStringList column(int field) const
    {
        QStringList texts;
        for (int row = 0; row < window->model().rowCount(); ++row)
            texts.append(window->model().value(row, field).toString());
        return texts;
    }

    void select(int first, int last, int column = 1)
    {
        QTableView *grid = window->grid();
        grid->setCurrentIndex(window->model().index(first, column));
        grid->selectionModel()->select(QItemSelection(window->model().index(first, column),
                                                      window->model().index(last, column)),
                                       QItemSelectionModel::ClearAndSelect);
        grid->selectionModel()->setCurrentIndex(window->model().index(first, column), QItemSelectionModel::NoUpdate);
    }

};

} // namespace

// The grid's rows by position are only what the user pointed at: after a
// reload in another order the cut row is still the one pasted; the pasted
// row is selected, and the paste tool waits for the next cut or copy.
TEST(RowCommandsWindow, CutThenReloadThenPasteTakesTheRowCut)
{
    RowsProject p;
    Frmys &window = *p.window;
    window.openTableBand(u("but3"));
    ASSERT_EQ(p.state.currentTableKey, u("but31"));
    ASSERT_EQ(window.model().rowCount(), 3);
    p.select(0, 0);
    window.cutRows();
    EXPECT_TRUE(p.host.enabledTools.value(u("miEPaste")));

    // Another order on screen: 丙 now stands where 甲 stood.
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE b3j SET sort = 4 - sort WHERE 项目编号 = 'A1'")));
    window.loadbg(u("but31"));
    ASSERT_EQ(p.column(2), QStringList({u("丙"), u("乙"), u("甲")}));
    p.select(0, 0);
    window.pasteRows();

    EXPECT_EQ(p.column(2), QStringList({u("丙"), u("甲"), u("乙")}));
    EXPECT_EQ(window.grid()->currentIndex().row(), 1);
    EXPECT_FALSE(p.host.enabledTools.value(u("miEPaste"), true));
    EXPECT_TRUE(p.prompter.texts().isEmpty()) << p.prompter.texts().join(u("|")).toStdString();
}

// miEsort: the 表四 master list hands over to its own dialog, every other
// table asks for the chapter sort.
TEST(RowCommandsWindow, SortGoesByTheTableOnScreen)
{
    RowsProject p;
    Frmys &window = *p.window;
    int dialogs = 0;
    window.sortMaterialsDialog = [&dialogs] { ++dialogs; };
    window.openTableBand(u("but4"));
    ASSERT_EQ(p.state.currentTableKey, u("but41"));
    window.sortRows();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(p.prompter.texts().isEmpty());

    window.openTableBand(u("but3"));
    p.prompter.queueAnswer(Prompter::Answer::Yes);
    window.sortRows();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(p.prompter.texts(), QStringList {sortQuestion()});
    // The item's rows with the headings of the library's chapters.
    EXPECT_EQ(p.column(1).mid(0, 6), QStringList({QString(), QString(), u("TXL1-001"), u("TXL1-002"), QString(),
                                                  u("TXL2-001")}));
}

TEST(RowCommandsWindow, BookmarksShowAndAreFoundAgain)
{
    RowsProject p;
    Frmys &window = *p.window;
    window.openTableBand(u("but3"));
    p.select(1, 1);
    window.toggleBookmark();
    EXPECT_EQ(window.model().index(1, 0).data(SqlTableModel::MarkerRole).toString(), bookmarkMarker());
    p.select(0, 0);
    window.gotoBookmark(1);
    EXPECT_EQ(window.grid()->currentIndex().row(), 1);
    window.gotoBookmark(1);
    EXPECT_EQ(window.grid()->currentIndex().row(), 1);   // none further down
    window.toggleBookmark();
    EXPECT_TRUE(window.model().index(1, 0).data(SqlTableModel::MarkerRole).toString().isEmpty());
}

// A row inserted on a parent of 表二 goes after the parent's children, as
// its sibling, and its cell is open for typing.
TEST(RowCommandsWindow, InsertedFeeRowFollowsTheWholeBranch)
{
    RowsProject p;
    Frmys &window = *p.window;
    window.openTableBand(u("but2"));
    ASSERT_EQ(p.state.currentTableKey, u("but21"));
    ASSERT_EQ(window.model().rowCount(), 5);
    p.select(1, 1);   // 直接费 with 人工费 and 材料费 below it
    window.addh(QString(), EntryMode::Insert);

    ASSERT_EQ(window.model().rowCount(), 6);
    EXPECT_EQ(p.column(1).mid(0, 4), QStringList({u("建筑安装工程费"), u("直接费"), u("人工费"), u("材料费")}));
    EXPECT_EQ(p.column(1).at(5), u("间接费"));
    const qint64 added = window.model().rowId(4).toLongLong();
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT OPTION FROM b2 WHERE id=?"), {added}).toInt(), 1);
    // The children still name their parent's number.
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT subsort FROM b2 WHERE id=4")).toInt(),
              p.state.projectConnection.queryValue(u("SELECT sort FROM b2 WHERE id=2")).toInt());
    EXPECT_EQ(window.grid()->currentIndex().row(), 4);
    // The cell editor lives on the grid's viewport.
    EXPECT_FALSE(window.grid()->viewport()->findChildren<QWidget *>().isEmpty());
}

// A 表一 row deleted on screen: 表一 is computed again at the item's 汇率
// (xtbl T21, 6.5), so the 6,500 RMB of imported materials (B4y_ZC's 总计)
// show 6,500 / 6.5 = 1,000 abroad on the 引进主材 row and on 总计.
TEST(RowCommandsWindow, DeletingATable1RowComputesItAtTheItemsRate)
{
    QuadrelTest::EstimateWindow p;
    const QString file = p.createProject(
        u("我的工程/引进.qdrp"),
        {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
         "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]设备')",
         "UPDATE xtxx SET nr='[A1]设备' WHERE mc='工程名称'",
         "INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES ('A1', 'T', 21, '6.5')",
         "INSERT INTO B4y_ZC (项目编号, 名称, 合计) VALUES ('A1', '总计', 6500)",
         "INSERT INTO b1 (项目编号, 工程或费用名称, auto, subsort, sort) VALUES ('A1', '其他', 0, 4, 1)",
         "INSERT INTO b1 (项目编号, 表编号, 工程或费用名称, auto, subsort, sort) "
         "VALUES ('A1', 'B4Y_ZC', '引进主材', 1, 4, 2)",
         "INSERT INTO b1 (项目编号, 工程或费用名称, auto, subsort, RecType, sort) VALUES ('A1', '总计', 1, 0, 4, 3)"});
    ASSERT_EQ(p.open(file), ProjectSession::OpenOutcome::Opened);
    Frmys &window = *p.window;
    window.openTableBand(u("but1"));
    ASSERT_EQ(p.state.currentTableKey, u("but11"));
    // Whatever an earlier computation left: the delete's own computation
    // writes the foreign part.
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE b1 SET 总价值_外币 = NULL")));
    window.grid()->setCurrentIndex(window.model().index(0, 1));
    p.prompter.queueAnswer(Prompter::Answer::Yes);
    window.deleteRows();

    const auto rows = p.state.projectConnection.queryRows(
        u("SELECT 工程或费用名称, 总价值_外币 FROM b1 WHERE 项目编号 = 'A1' ORDER BY sort"));
    ASSERT_EQ(rows.size(), 2) << p.prompter.texts().join(u(" ")).toStdString();
    for (const QVariantList &row : rows) {
        SCOPED_TRACE(row.value(0).toString().toStdString());
        EXPECT_NEAR(row.value(1).toDouble(), 1000, 1e-9);
    }
}
