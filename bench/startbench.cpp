// Starting the program: from the start form's construction and start() to
// the main window shown and the start sequence at the point where the user
// acts (the project browser asks what to open), beside the least a program
// must do for the same result: read its configuration, start-up settings and
// recent list plainly, open its quota library, show a main window with
// as many menus, actions and command bars as the program's own, in the
// same look, built directly, and build the project browser with its templates listed. The
// windows run on Qt's offscreen platform unless another one is set.
#include "benchproject.h"
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/ui/frmxd.h"
#include "shell/startup.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {

// The version check goes to a closed port on this machine, never out.
const QString kNoSite = QStringLiteral("127.0.0.1:9");

// Turns the event loop until done says so, a few seconds at most.
template <typename Done>
bool waitFor(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A window counts as shown once the platform exposed it and it painted.
bool paintedOnce(QWidget &window)
{
    const bool exposed =
        waitFor([&window] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    window.repaint();
    return exposed;
}

void StartProgram(benchmark::State &state)
{
    QTemporaryDir home;
    QString error;
    if (seedBlankProject(home.path(), QStringLiteral("空白.qdrp"), &error).isEmpty()) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        double usable = 0;
        seedProgramFolder();
        AppState appState(Configuration::load());
        appState.siteHost = kNoSite;
        ScriptedDialogs dialogs;
        Forgy form(appState, QString());
        form.start();
        MDIForm1 *main = form.mainWindow();
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->setPrompter(std::make_unique<ScriptedPrompter>());
        // The browser the sequence ends on is where the user takes over.
        bool asked = false;
        dialogs.answer<Frmxd>([&asked, &usable, main, start](QDialog &) {
            asked = true;
            if (paintedOnce(*main))
                usable = seconds(start);
            return int(QDialog::Rejected);
        });
        const bool shown = waitFor([&asked] { return asked; }) && usable > 0;
        state.SetIterationTime(usable);
        // The version check's answer is not waited for: it comes in the
        // background while the user already works.
        delete main;
        QCoreApplication::processEvents();
        if (!shown) {
            state.SkipWithError("the main window was not shown with the project browser");
            break;
        }
    }
}

// How much the program's main window holds, counted once on a window
// built by the program (not timed): what the floor's window must hold too.
struct WindowContents
{
    int menus = 0;          // menus of the menu bar
    int popups = 0;         // every other menu (submenus, popups)
    int actions = 0;
    int toolBars = 0;
    int toolBarActions = 0;
    int statusLabels = 0;
    int progressBars = 0;
    // The look the bars are drawn with: the same pixels need the same
    // style sheets, which Qt parses and applies to every button.
    QString menuBarSheet;
    QStringList toolBarSheets;
};

WindowContents countProgramWindow()
{
    WindowContents contents;
    AppState appState(Configuration::load());
    appState.siteHost = kNoSite;
    MDIForm1 main(appState, StartupSettings());
    main.load();
    contents.menus = int(main.menuBar()->actions().size());
    contents.popups = int(main.findChildren<QMenu *>().size()) - contents.menus;
    contents.actions = int(main.findChildren<QAction *>().size());
    contents.menuBarSheet = main.menuBar()->styleSheet();
    for (const QToolBar *bar : main.findChildren<QToolBar *>()) {
        ++contents.toolBars;
        contents.toolBarSheets.append(bar->styleSheet());
        contents.toolBarActions += int(bar->actions().size());
    }
    contents.statusLabels = int(main.statusBar()->findChildren<QLabel *>().size());
    contents.progressBars = int(main.statusBar()->findChildren<QProgressBar *>().size());
    return contents;
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void StartProgramFloor(benchmark::State &state)
{
    QTemporaryDir home;
    QString error;
    if (seedBlankProject(home.path(), QStringLiteral("空白.qdrp"), &error).isEmpty()) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    const WindowContents contents = countProgramWindow();
    const QByteArray library = QFile::encodeName(programFile(QStringLiteral("定额文件/db.qdlb")));
    const QByteArray settings = QFile::encodeName(programFile(QStringLiteral("qdsy.sys")));
    const QString configuration = QStringLiteral(QUADREL_BENCH_SHARE_DIR) + QStringLiteral("/quadrel.ini");
    const QString startup = programFile(QStringLiteral("MainPro.ini"));
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(readWhole(configuration));
        benchmark::DoNotOptimize(readWhole(startup));
        sqlite3 *db = nullptr;
        sqlite3 *settingsDb = nullptr;
        sqlite3_stmt *quota = nullptr;
        sqlite3_stmt *recent = nullptr;
        sqlite3_stmt *configured = nullptr;
        sqlite3_stmt *templates = nullptr;
        // The configured library and the recent list from the settings
        // database; reading one quota row makes SQLite read the library's
        // schema.
        bool ok = sqlite3_open_v2(settings.constData(), &settingsDb, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(settingsDb, "SELECT \"set\" FROM xtb WHERE mc='定额库'", -1, &configured, nullptr)
                   == SQLITE_OK
            && sqlite3_step(configured) == SQLITE_ROW
            && sqlite3_prepare_v2(settingsDb, "SELECT mc, path FROM filelist ORDER BY timer DESC", -1, &recent, nullptr)
                   == SQLITE_OK
            && sqlite3_open_v2(library.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT * FROM dek ORDER BY id LIMIT 1", -1, &quota, nullptr) == SQLITE_OK
            && sqlite3_step(quota) == SQLITE_ROW;
        while (ok && sqlite3_step(recent) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(recent, 1));
        QMainWindow window;
        QVector<QMenu *> menus;
        for (int m = 0; m < contents.menus; ++m)
            menus.append(window.menuBar()->addMenu(QStringLiteral("菜单%1").arg(m)));
        for (int p = 0; p < contents.popups; ++p)
            menus.append(new QMenu(QStringLiteral("弹出%1").arg(p), &window));
        QVector<QToolBar *> bars;
        window.menuBar()->setStyleSheet(contents.menuBarSheet);
        for (int b = 0; b < contents.toolBars; ++b) {
            bars.append(window.addToolBar(QStringLiteral("工具栏%1").arg(b)));
            bars.last()->setStyleSheet(contents.toolBarSheets.value(b));
        }
        QVector<QAction *> actions;
        for (int a = 0; a < contents.actions; ++a) {
            auto *action = new QAction(QStringLiteral("命令%1").arg(a), &window);
            if (!menus.isEmpty())
                menus.at(a % menus.size())->addAction(action);
            actions.append(action);
        }
        for (int t = 0; t < contents.toolBarActions && !bars.isEmpty() && !actions.isEmpty(); ++t)
            bars.at(t % bars.size())->addAction(actions.at(t % actions.size()));
        // The frame holds its project windows in an MDI area and shows its
        // status fields and progress bar below.
        window.setCentralWidget(new QMdiArea(&window));
        for (int l = 0; l < contents.statusLabels; ++l)
            window.statusBar()->addWidget(new QLabel(QStringLiteral("状态%1").arg(l), &window));
        for (int p = 0; p < contents.progressBars; ++p)
            window.statusBar()->addPermanentWidget(new QProgressBar(&window));
        // The project browser the sequence ends on, built (not yet shown)
        // with what its first tab lists: the templates.
        QDialog browser(&window);
        auto *tabs = new QTabWidget(&browser);
        QTreeWidget *lists[] = {new QTreeWidget(tabs), new QTreeWidget(tabs), new QTreeWidget(tabs)};
        for (QTreeWidget *list : lists)
            tabs->addTab(list, QStringLiteral("页"));
        ok = ok && sqlite3_prepare_v2(settingsDb, "SELECT file FROM filegl ORDER BY rowid", -1, &templates, nullptr)
                       == SQLITE_OK;
        while (ok && sqlite3_step(templates) == SQLITE_ROW)
            lists[0]->addTopLevelItem(new QTreeWidgetItem(
                QStringList {QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(templates, 0)))}));
        window.show();
        ok = paintedOnce(window) && ok;
        state.SetIterationTime(seconds(start));
        sqlite3_finalize(quota);
        sqlite3_finalize(recent);
        sqlite3_finalize(configured);
        sqlite3_finalize(templates);
        sqlite3_close(db);
        sqlite3_close(settingsDb);
        if (!ok) {
            state.SkipWithError("the library or the settings did not open or the window did not show");
            break;
        }
    }
}

} // namespace

[[maybe_unused]] const bool startProgramRegistered =
    registerWithFloor("StartProgram", StartProgram, StartProgramFloor, {{1, 10}});
