// The edit menu's row tools on the running program: copy, paste, move,
// delete and the sort, triggered as the user clicks them.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/frmys.h"
#include "platform/ui/prompter.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/projectfixture.h"
#include "support/runningprogram.h"
#include "support/testhome.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTableView>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::TestHome;
using Program = QuadrelTest::RunningProgram;

namespace {

// Reads column 2 of every grid row as text, which in the 表三甲 band holds the 项目名称 values seeded
// below, so each check compares the rows' order and count.
QStringList names(Frmys &window)
{
    QStringList texts;
    for (int row = 0; row < window.model().rowCount(); ++row)
        texts.append(window.model().value(row, 2).toString());
    return texts;
}

// Makes the row current through column 1; the row tools act on the current index, not on a
// selection range.
void select(Frmys &window, int row)
{
    window.grid()->setCurrentIndex(window.model().index(row, 1));
}

} // namespace

TEST(RowTools, CopyPasteMoveDeleteAndSortFromTheMenu)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString path = home.file(u("我的工程/行.qdrp"));
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, u("6")));
    {
        Database db;
        ASSERT_TRUE(db.open(path));
        // One single item 0101 with the line item A1 under it (010101 extends 0101), and three 表三甲
        // rows whose sort values 1 to 3 fix the order 甲, 乙, 丙.
        for (const char *sql :
             {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
              "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
              "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'",
              "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-001', '甲', 1, 1)",
              "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-002', '乙', 2, 2)",
              "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL2-001', '丙', 3, 3)"})
            ASSERT_TRUE(db.exec(u(sql))) << sql;
    }
    Program program;
    MDIForm1 *main = program.main;
    ProjectController &projects = main->projects();
    ASSERT_EQ(projects.openProject(path, false), ProjectSession::OpenOutcome::Opened);
    Frmys *window = projects.window();
    ASSERT_NE(window, nullptr);
    window->openTableBand(u("but3"));
    ASSERT_EQ(names(*window), QStringList({u("甲"), u("乙"), u("丙")}));
    // With rows shown, every row tool is on except paste, which needs a copied row first.
    for (const char *id : {"miECut", "miECopy", "miEDelete", "miEmove1", "miEmove2", "miEsort", "miEsetbq"})
        EXPECT_TRUE(main->tool(u(id))->isEnabled()) << id;
    EXPECT_FALSE(main->tool(u("miEPaste"))->isEnabled());

    select(*window, 0);
    main->tool(u("miECopy"))->trigger();
    ASSERT_TRUE(main->tool(u("miEPaste"))->isEnabled());
    select(*window, 2);
    // Paste puts the copy after the current row 2, so it becomes row 3; paste then turns off, so
    // one copy gives one paste.
    main->tool(u("miEPaste"))->trigger();
    EXPECT_EQ(names(*window), QStringList({u("甲"), u("乙"), u("丙"), u("甲")}));
    EXPECT_FALSE(main->tool(u("miEPaste"))->isEnabled());
    ASSERT_EQ(window->grid()->currentIndex().row(), 3);   // the pasted row

    // Move up swaps the current row with the one above it (3 becomes 2, passing 丙), and the
    // current index follows the moved row.
    main->tool(u("miEmove1"))->trigger();
    EXPECT_EQ(names(*window), QStringList({u("甲"), u("乙"), u("甲"), u("丙")}));
    EXPECT_EQ(window->grid()->currentIndex().row(), 2);

    // Delete asks first; the queued Yes answers that prompt, and the message names the deleted
    // row's 定额编号 and 项目名称.
    program.answers->queueAnswer(Prompter::Answer::Yes);
    main->tool(u("miEDelete"))->trigger();
    EXPECT_EQ(names(*window), QStringList({u("甲"), u("乙"), u("丙")}));
    EXPECT_EQ(program.answers->texts().last(), u("是否删除[TXL1-001 甲]子目?"));

    int materialSorts = 0;
    // In the but4 band, sort calls this hook instead of opening a dialog, so the counter shows
    // that it ran exactly once.
    window->sortMaterialsDialog = [&materialSorts] { ++materialSorts; };
    window->openTableBand(u("but4"));
    main->tool(u("miEsort"))->trigger();
    EXPECT_EQ(materialSorts, 1);
}
