// Starting the program: from the start form's construction and start() to
// the main window shown and the start sequence at the point where the user
// acts (the project browser asks what to open), beside the least a program
// must do to be usable: open its quota library and show a main window. The
// windows run on Qt's offscreen platform unless another one is set.
#include "benchproject.h"
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "platform/ui/prompter.h"
#include "shell/startup.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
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
        Forgy form(appState, QString());
        form.start();
        MDIForm1 *main = form.mainWindow();
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->setPrompter(std::make_unique<ScriptedPrompter>());
        // The browser the sequence ends on is where the user takes over.
        bool asked = false;
        main->projects().setDialogRunner([&asked, &usable, main, start](QDialog &) {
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

void StartProgramFloor(benchmark::State &state)
{
    QTemporaryDir home;
    QString error;
    if (seedBlankProject(home.path(), QStringLiteral("空白.qdrp"), &error).isEmpty()) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    const QByteArray library = QFile::encodeName(programFile(QStringLiteral("定额文件/db.qdlb")));
    for (auto _ : state) {
        const auto start = Clock::now();
        sqlite3 *db = nullptr;
        sqlite3_stmt *quota = nullptr;
        // Reading one quota row makes SQLite read the library's schema.
        bool ok = sqlite3_open_v2(library.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT * FROM dek ORDER BY id LIMIT 1", -1, &quota, nullptr) == SQLITE_OK
            && sqlite3_step(quota) == SQLITE_ROW;
        QMainWindow window;
        window.show();
        ok = paintedOnce(window) && ok;
        state.SetIterationTime(seconds(start));
        sqlite3_finalize(quota);
        sqlite3_close(db);
        if (!ok) {
            state.SkipWithError("the library did not open or the window did not show");
            break;
        }
    }
}

} // namespace

BENCHMARK(StartProgram)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartProgramFloor)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
