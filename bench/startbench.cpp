// Starting the program. As a process of its own (StartProcess), as the
// user starts it: from the process started to its main window and the
// project browser over it painted, beside a plain Qt program that reads the
// same files and shows a window of the same contents and a dialog; the
// times include loading the libraries each program links. And within this
// process (StartProgram): from the start form's construction and start() to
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

// The window's contents as the floor program reads them.
bool writeContents(const WindowContents &contents, const QString &path)
{
    QJsonObject object;
    object.insert(QStringLiteral("menus"), contents.menus);
    object.insert(QStringLiteral("popups"), contents.popups);
    object.insert(QStringLiteral("actions"), contents.actions);
    object.insert(QStringLiteral("toolBars"), contents.toolBars);
    object.insert(QStringLiteral("toolBarActions"), contents.toolBarActions);
    object.insert(QStringLiteral("statusLabels"), contents.statusLabels);
    object.insert(QStringLiteral("progressBars"), contents.progressBars);
    object.insert(QStringLiteral("menuBarSheet"), contents.menuBarSheet);
    object.insert(QStringLiteral("toolBarSheets"), QJsonArray::fromStringList(contents.toolBarSheets));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

// Starts program with arguments in the program folder home on the
// offscreen platform, with the probe that ends it once its main window and
// the dialog over it have painted; the seconds until the probe said so, or
// below 0 when it never did.
double timeStart(const QString &program, const QStringList &arguments, const QString &home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QUADREL_BENCH_PLUGINS));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("quadrelstartprobe"));
    environment.insert(QStringLiteral("QUADREL_HOME"), home);
    environment.insert(QStringLiteral("QUADREL_SHARE"), QStringLiteral(QUADREL_BENCH_SHARE_DIR));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer started;
    started.start();
    process.start(program, arguments);
    QByteArray output;
    while (!output.contains("shown\n") && process.waitForReadyRead(30000))
        output += process.readAllStandardOutput();
    const double shown = output.contains("shown\n") ? started.nsecsElapsed() / 1e9 : -1;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return shown;
}

// The program folder both starts use: seeded, the tips off, and the site
// on a closed port of this machine, so that the version check never goes
// out.
bool startFolder(QTemporaryDir &home, QString *error)
{
    if (seedBlankProject(home.path(), QStringLiteral("空白.qdrp"), error).isEmpty())
        return false;
    QFile settings(home.path() + QStringLiteral("/MainPro.ini"));
    if (!settings.open(QIODevice::Append) || settings.write("\nurl=127.0.0.1:9\n") <= 0) {
        *error = QStringLiteral("MainPro.ini cannot be written");
        return false;
    }
    return true;
}

// The program started as the user starts it, a process of its own, until
// its main window and the project browser over it are painted.
void StartProcess(benchmark::State &state)
{
    QTemporaryDir home;
    QString error;
    if (!startFolder(home, &error))
        return void(state.SkipWithError(error.toUtf8().constData()));
    for (auto _ : state) {
        const double shown = timeStart(QStringLiteral(QUADREL_BENCH_PROGRAM), {}, home.path());
        if (shown < 0) {
            state.SkipWithError("the program did not show its main window and the project browser");
            break;
        }
        state.SetIterationTime(shown);
    }
}

// The plain Qt program of the same window (quadrel_startfloor), started the
// same way.
void StartProcessFloor(benchmark::State &state)
{
    QTemporaryDir home;
    QString error;
    if (!startFolder(home, &error))
        return void(state.SkipWithError(error.toUtf8().constData()));
    const QString contents = home.path() + QStringLiteral("/window.json");
    if (!writeContents(countProgramWindow(), contents))
        return void(state.SkipWithError("the window's contents were not written"));
    const QStringList arguments {contents, QStringLiteral(QUADREL_BENCH_SHARE_DIR) + QStringLiteral("/quadrel.ini"),
                                 programFile(QStringLiteral("MainPro.ini")), programFile(QStringLiteral("qdsy.sys")),
                                 programFile(QStringLiteral("定额文件/db.qdlb"))};
    for (auto _ : state) {
        const double shown = timeStart(QStringLiteral(QUADREL_BENCH_START_FLOOR), arguments, home.path());
        if (shown < 0) {
            state.SkipWithError("the floor program did not show its window");
            break;
        }
        state.SetIterationTime(shown);
    }
}

} // namespace

[[maybe_unused]] const bool startProcessRegistered =
    registerWithFloor("StartProcess", StartProcess, StartProcessFloor, {{1, 5}});
[[maybe_unused]] const bool startProgramRegistered =
    registerWithFloor("StartProgram", StartProgram, StartProgramFloor, {{1, 10}});
