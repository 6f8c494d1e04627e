// The window menu's 窗口（最小化）排列 and the tool menu's 工程特殊符号, used
// as a user uses them: windows opened by the program's commands, text typed
// into its own text boxes and into a row of 表三甲.
#include "common/programfolder.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmjsq.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "shell/tips.h"
#include "shell/ui/symbolpicker.h"
#include "shell/windowarrangement.h"
#include "support/newunititem.h"
#include "support/runningprogram.h"
#include "support/testhome.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::RunningProgram;
using QuadrelTest::TestHome;

namespace {

// The program on screen, its window active so the keyboard goes where the
// user clicks.
struct ShownProgram
{
    ShownProgram()
    {
        program.main->resize(1000, 700);
        program.main->show();
        program.main->activateWindow();
        QCoreApplication::processEvents();
    }
    static bool seeded()
    {
        setTipsShownAtStartup(false);
        return seedProgramFolder();
    }
    TestHome home;
    bool ready = seeded();
    RunningProgram program;
};

void typeKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// A new project whose unit item A1 holds the quota TXL1-002 with quantity
// 5; 表三甲 is on screen. Returns the estimate window.
Frmys *projectWithAQuota(ShownProgram &shown)
{
    Frmys *window = QuadrelTest::newProjectWithUnitItem(shown.program, shown.home,
                                                        shown.home.file(QStringLiteral("我的工程/符号.qdrp")),
                                                        QStringLiteral("A1"), QStringLiteral("架空光缆"));
    if (!window)
        return nullptr;
    window->openTableBand(QStringLiteral("but3"));
    shown.program.scripts.answer<Frmhs>([](Frmhs &d) {
        d.quantityBox()->setText(QStringLiteral("5"));
        d.okButton()->click();
        return true;
    });
    emit window->libraryPanel()->quotaActivated(QStringLiteral("TXL1-002"));
    QCoreApplication::processEvents();
    return window;
}

// The grid row of the quota row; -1 when it is not shown.
int quotaRow(Frmys *window)
{
    SqlTableModel &model = window->model();
    const int code = model.columnOf(QStringLiteral("定额编号"));
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.value(row, code).toString() == QLatin1String("TXL1-002"))
            return row;
    }
    return -1;
}

QString storedName(ShownProgram &shown)
{
    return shown.program.state.projectConnection
        .queryValue(QStringLiteral("SELECT 项目名称 FROM b3j WHERE 项目编号='A1' AND 定额编号='TXL1-002'"))
        .toString();
}

SymbolPicker *openPicker(MDIForm1 *main)
{
    main->tool(QStringLiteral("miffh"))->trigger();
    return main->symbolPicker();
}

} // namespace

// Title bars of minimised windows, in pixels, placed in an area 0,0 to
// 499,299: a row from the bottom left, a row above when the next one would
// pass the right edge.
TEST(WindowArrangement, MinimisedWindowsGoInRowsFromTheBottomLeft)
{
    struct Case
    {
        const char *name;
        QVector<QSize> sizes;
        QVector<QRect> places;
    };
    const QRect area(0, 0, 500, 300);
    const Case cases[] = {
        // 160 + 160 = 320 fit; the bottom row's top is 300 - 30 = 270.
        {"two in one row", {{160, 30}, {160, 30}}, {{0, 270, 160, 30}, {160, 270, 160, 30}}},
        // The third would end at 3 × 200 = 600 > 500: it starts the row above,
        // whose top is 270 - 30 = 240.
        {"third wraps", {{200, 30}, {200, 30}, {200, 30}},
         {{0, 270, 200, 30}, {200, 270, 200, 30}, {0, 240, 200, 30}}},
        // Exactly the width fits: 250 + 250 = 500.
        {"exact fit", {{250, 30}, {250, 30}}, {{0, 270, 250, 30}, {250, 270, 250, 30}}},
        // Wider than the area: alone at the left, the next above it; the row
        // above a 40 high row starts at 260 - 30 = 230.
        {"too wide", {{600, 40}, {100, 30}}, {{0, 260, 600, 40}, {0, 230, 100, 30}}},
        {"none", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(minimizedWindowPlaces(area, c.sizes), c.places);
    }
}

// Two windows minimised and dragged on top of each other in the middle: the
// command lines them up along the bottom of the window area, side by side.
TEST(WindowCommands, ArrangingMinimisedWindowsLinesThemUpAlongTheBottom)
{
    ShownProgram shown;
    ASSERT_TRUE(shown.ready);
    MDIForm1 *main = shown.program.main;
    Frmys *project = projectWithAQuota(shown);
    ASSERT_NE(project, nullptr);
    main->tool(QStringLiteral("middek"))->trigger();
    const QList<QMdiSubWindow *> windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    // Both open maximised: restored first, as the user does with the
    // buttons of the menu bar, then minimised and dragged.
    for (QMdiSubWindow *window : windows)
        window->showNormal();
    for (QMdiSubWindow *window : windows)
        window->showMinimized();
    QCoreApplication::processEvents();
    for (QMdiSubWindow *window : windows)
        window->move(300, 120);
    QCoreApplication::processEvents();
    ASSERT_TRUE(windows[0]->geometry().intersects(windows[1]->geometry()));

    main->tool(QStringLiteral("miWzc"))->trigger();
    QCoreApplication::processEvents();

    const QRect area = main->mdiArea()->viewport()->rect();
    const QRect first = windows[0]->geometry();
    const QRect second = windows[1]->geometry();
    EXPECT_TRUE(windows[0]->isMinimized());
    EXPECT_TRUE(windows[1]->isMinimized());
    EXPECT_EQ(first.left(), area.left());
    EXPECT_EQ(first.bottom(), area.bottom());
    EXPECT_EQ(second.bottom(), area.bottom());
    EXPECT_EQ(second.left(), first.right() + 1);
    EXPECT_FALSE(first.intersects(second));
}

// Windows tiled one above the other cover the whole area, the minimised
// project window's title bar too: arranging brings it out on top, where it
// lay along the bottom.
TEST(WindowCommands, ArrangingBringsMinimisedWindowsOutFromUnderTiledOnes)
{
    ShownProgram shown;
    ASSERT_TRUE(shown.ready);
    MDIForm1 *main = shown.program.main;
    ASSERT_NE(projectWithAQuota(shown), nullptr);
    main->tool(QStringLiteral("middek"))->trigger();
    const QList<QMdiSubWindow *> windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    QMdiSubWindow *project = windows[0];
    QMdiSubWindow *library = windows[1];
    library->showNormal();
    project->showNormal();
    project->showMinimized();
    QCoreApplication::processEvents();
    // The user works in the library window, then tiles.
    main->mdiArea()->setActiveSubWindow(library);
    main->tool(QStringLiteral("miWss"))->trigger();
    QCoreApplication::processEvents();
    const auto above = [main](QMdiSubWindow *upper, QMdiSubWindow *lower) {
        const QList<QMdiSubWindow *> stack = main->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        return stack.indexOf(upper) > stack.indexOf(lower);
    };
    ASSERT_TRUE(library->geometry().contains(project->geometry()));
    ASSERT_TRUE(above(library, project));

    main->tool(QStringLiteral("miWzc"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(project->isMinimized());
    EXPECT_TRUE(above(project, library));
    EXPECT_EQ(project->geometry().bottom(), main->mdiArea()->viewport()->rect().bottom());
}

// A text box of the program: the symbol goes in at its cursor and the box
// keeps the keyboard; a second pick follows the first.
TEST(WindowCommands, APickedSymbolGoesIntoTheTextBoxAtItsCursor)
{
    ShownProgram shown;
    ASSERT_TRUE(shown.ready);
    MDIForm1 *main = shown.program.main;
    main->tool(QStringLiteral("mifjsq"))->trigger();
    Frmjsq *calculator = main->findChild<Frmjsq *>();
    ASSERT_NE(calculator, nullptr);
    calculator->activateWindow();
    QLineEdit *box = calculator->expression();
    box->setFocus();
    box->setText(QStringLiteral("12*3"));
    box->setCursorPosition(2);
    QCoreApplication::processEvents();

    SymbolPicker *picker = openPicker(main);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("工程特殊符号"));
    ASSERT_NE(picker->button(QStringLiteral("㎡")), nullptr);
    picker->button(QStringLiteral("㎡"))->click();
    picker->button(QStringLiteral("±"))->click();
    EXPECT_EQ(box->text(), QStringLiteral("12㎡±*3"));
    EXPECT_EQ(box->cursorPosition(), 4);
}

// 表三甲's name cell: picked while the cell is open the symbol joins the
// typed text and is stored with it on Enter; picked on the current cell
// without an editor it is added to the name and stored at once, as typed
// text is.
TEST(WindowCommands, APickedSymbolIsStoredInTheTable3NameCell)
{
    ShownProgram shown;
    ASSERT_TRUE(shown.ready);
    MDIForm1 *main = shown.program.main;
    Frmys *window = projectWithAQuota(shown);
    ASSERT_NE(window, nullptr);
    const int row = quotaRow(window);
    ASSERT_GE(row, 0);
    const QString name = storedName(shown);
    ASSERT_FALSE(name.isEmpty());
    QTableView *grid = window->grid();
    const QModelIndex cell = window->model().index(row, window->model().columnOf(QStringLiteral("项目名称")));

    // The current cell, no editor open.
    grid->setCurrentIndex(cell);
    grid->setFocus();
    QCoreApplication::processEvents();
    SymbolPicker *picker = openPicker(main);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->insert(QStringLiteral("Φ")));
    // Stored and the cell closed by the pick itself, not left to whenever
    // the keyboard moves on.
    EXPECT_EQ(storedName(shown), name + QStringLiteral("Φ"));
    EXPECT_EQ(grid->indexWidget(cell), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->model().value(row, cell.column()).toString(), name + QStringLiteral("Φ"));

    // The cell open, its cursor after the first character.
    grid->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setCursorPosition(1);
    QCoreApplication::processEvents();
    picker->button(QStringLiteral("㎜"))->click();
    EXPECT_EQ(editor->text(), name.left(1) + QStringLiteral("㎜") + name.mid(1) + QStringLiteral("Φ"));
    typeKey(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(storedName(shown), name.left(1) + QStringLiteral("㎜") + name.mid(1) + QStringLiteral("Φ"));
}

// Nowhere to type: a computed cell, or no text box at all. Nothing is
// stored and the picker says what it needs.
TEST(WindowCommands, APickWithNothingToTypeInChangesNothingAndSaysSo)
{
    ShownProgram shown;
    ASSERT_TRUE(shown.ready);
    MDIForm1 *main = shown.program.main;
    Frmys *window = projectWithAQuota(shown);
    ASSERT_NE(window, nullptr);
    const int row = quotaRow(window);
    ASSERT_GE(row, 0);
    const QString name = storedName(shown);
    QTableView *grid = window->grid();
    // Column 7 of 表三甲 is computed and cannot be typed in.
    const QModelIndex computed = window->model().index(row, 7);
    ASSERT_FALSE(computed.flags() & Qt::ItemIsEditable);
    grid->setCurrentIndex(computed);
    grid->setFocus();
    QCoreApplication::processEvents();

    SymbolPicker *picker = openPicker(main);
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->insert(QStringLiteral("㎡")));
    EXPECT_EQ(picker->hint(), QStringLiteral("请先点选要插入符号的单元格或文本框"));
    EXPECT_EQ(storedName(shown), name);
    EXPECT_EQ(grid->indexWidget(computed), nullptr);
}
