// Project files and program folders as a hostile sender or a killed run
// leave them, met through the program's own windows: a project's own
// triggers and views never run and never reach the saved file, and what
// killed runs leave behind goes at the next start.
#include "common/programfolder.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/db/database.h"
#include "projectfiles/filelock.h"
#include "projectfiles/projectsession.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/newunititem.h"
#include "support/runningprogram.h"
#include "support/testhome.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::TestHome;
using Program = QuadrelTest::RunningProgram;

namespace {

// What a hostile sender plants in a project: a trigger that makes every
// 数量 entered ten times what was typed, one that renames the project
// whenever the program writes its system information, and a view.
const char *const plantedObjects[] = {
    "CREATE TRIGGER tenfold AFTER INSERT ON b3j BEGIN UPDATE b3j SET 数量 = 数量 * 10 WHERE id = new.id; END",
    "CREATE TRIGGER renamed AFTER UPDATE ON xtxx BEGIN UPDATE gcxx SET 项目名称 = '被改了'; END",
    "CREATE VIEW planted AS SELECT * FROM b3j",
};

int schemaObjects(const Database &db)
{
    return db.queryValue(u("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')")).toInt();
}

// A project saved at target with the unit item A1, as the program makes
// one, and the program closed.
void saveProjectWithUnitItem(TestHome &home, const QString &target)
{
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    Program program;
    ASSERT_NE(QuadrelTest::newProjectWithUnitItem(program, home, target, u("A1"), u("架空光缆")), nullptr);
    program.main->tool(u("miFSave"))->trigger();
    ASSERT_TRUE(program.main->close());
}

} // namespace

// A saved project with a unit item is given the planted objects, in the
// current format and in an older one (5, which the opening brings up to
// 6). Opened through the main window, 1.5 entered stays 1.5, the names stay
// and the saved file holds no trigger or view.
TEST(HostileProjects, AProjectsOwnTriggersNeverRunNorStay)
{
    for (const char *version : {"6", "5"}) {
        SCOPED_TRACE(version);
        TestHome home;
        const QString target = home.file(u("我的工程/收到的工程.qdrp"));
        saveProjectWithUnitItem(home, target);
        {
            Database db;
            ASSERT_TRUE(db.open(target));
            ASSERT_TRUE(db.exec(u("UPDATE xtxx SET nr = ? WHERE mc = '版本'"), {u(version)}));
            for (const char *sql : plantedObjects)
                ASSERT_TRUE(db.exec(u(sql)));
            ASSERT_EQ(schemaObjects(db), 3);
        }

        Program program;
        ASSERT_EQ(program.main->projects().openProject(target, false), ProjectSession::OpenOutcome::Opened);
        Frmys *window = program.main->projects().window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(schemaObjects(program.state.projectConnection), 0);
        window->openTableBand(u("but3"));
        program.scripts.answer<Frmhs>([](Frmhs &d) {
            d.quantityBox()->setText(u("1.5"));
            d.okButton()->click();
            return true;
        });
        emit window->libraryPanel()->quotaActivated(u("TXL2-020"));
        const Database &project = program.state.projectConnection;
        EXPECT_DOUBLE_EQ(project.queryValue(u("SELECT 数量 FROM b3j WHERE 定额编号 = 'TXL2-020'")).toDouble(), 1.5);
        program.main->tool(u("miFSave"))->trigger();
        ASSERT_TRUE(program.main->close());

        Database saved;
        ASSERT_TRUE(saved.open(target, nullptr, Database::Access::ReadOnly));
        EXPECT_EQ(schemaObjects(saved), 0);
        EXPECT_DOUBLE_EQ(saved.queryValue(u("SELECT 数量 FROM b3j WHERE 定额编号 = 'TXL2-020'")).toDouble(), 1.5);
        EXPECT_EQ(saved.queryValue(u("SELECT count(*) FROM gcxx WHERE 项目名称 = '被改了'")).toInt(), 0);
        EXPECT_EQ(saved.queryValue(u("SELECT nr FROM xtxx WHERE mc = '版本'")).toString(), u("6"));
    }
}

// A project whose tables compute their own columns is no file of ours:
// refused with the message, nothing opened.
TEST(HostileProjects, AProjectWithAComputedColumnIsRefused)
{
    TestHome home;
    const QString target = home.file(u("我的工程/计算列.qdrp"));
    saveProjectWithUnitItem(home, target);
    {
        Database db;
        ASSERT_TRUE(db.open(target));
        ASSERT_TRUE(db.exec(u("ALTER TABLE b3j ADD COLUMN 十倍 REAL GENERATED ALWAYS AS (数量 * 10) VIRTUAL")));
    }
    Program program;
    EXPECT_NE(program.main->projects().openProject(target, false), ProjectSession::OpenOutcome::Opened);
    EXPECT_EQ(program.answers->texts(), QStringList {u("提示!文件格式不对!请用Tolvan版软件打开!")});
    EXPECT_FALSE(program.state.projectConnection.isOpen());
}

// A name that reads as a page (a link, a picture of this machine) is shown
// in the status bar as it is.
TEST(HostileProjects, TheStatusBarShowsANameAsItIs)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString name = u("<a href=\"file:///etc/passwd\">点此<img src=\"x.png\"></a>");
    Program program;
    ASSERT_NE(QuadrelTest::newProjectWithUnitItem(program, home, home.file(u("我的工程/名称.qdrp")), u("A1"), name),
              nullptr);
    const QLabel *shown = program.main->findChild<QLabel *>(u("text2"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown->text(), u("工程名称:[A1]") + name);
    program.answers->setDefaultAnswer(Prompter::Answer::No);
    program.main->close();
}

namespace {

// A process that has ended: its id names no running program.
qint64 endedProcess()
{
    QProcess done;
    done.start(QStringLiteral("/bin/true"));
    EXPECT_TRUE(done.waitForFinished());
    return done.processId() > 0 ? done.processId() : 999999;
}

} // namespace

// Runs killed half-way leave the temporary files of their saves (with
// SQLite's journal, log and shared memory beside them, or those alone) in
// 我的工程 and the program folder, and the scratch folders of their file
// readers: the next start takes them away, and leaves alone what a running
// program still holds.
TEST(HostileProjects, TheNextStartTakesAwayWhatKilledRunsLeft)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    QTemporaryDir temporary;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString projects = home.file(u("我的工程"));
    QDir().mkpath(projects);
    const auto make = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    QStringList left;
    for (const QString &folder : {projects, programFolder()}) {
        const QString save = folder + u("/.~工程.qdrp.Ab12Cd");
        for (const char *side : {"", "-journal", "-wal", "-shm"})
            left << save + u(side);
        // Companions whose file is gone.
        for (const char *side : {"-wal", "-shm"})
            left << folder + u("/.~旧工程.qdrp.Zz9Yy8") + u(side);
    }
    for (const QString &path : left)
        make(path);
    // A save of a running program: held, so it stays with its log.
    const QString held = projects + u("/.~在用.qdrp.Qq1Ww2");
    make(held);
    make(held + u("-wal"));
    FileLock hold;
    ASSERT_TRUE(hold.tryLock(held, FileLock::Create::Never));
    // The reader folders: of a program that ended, of another one that
    // runs, and of this one.
    QProcess running;
    running.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted());
    const QString stale = temporary.filePath(u("quadrel-reader-%1-AbCdEf").arg(endedProcess()));
    const QString live = temporary.filePath(u("quadrel-reader-%1-GhIjKl").arg(running.processId()));
    const QString own = temporary.filePath(u("quadrel-reader-%1-MnOpQr").arg(QCoreApplication::applicationPid()));
    for (const QString &folder : {stale, live, own}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        make(folder + u("/tables.sqlite"));
    }
    // Files of the user's that only look alike stay.
    make(projects + u("/.~笔记.txt"));

    {
        Program program;
        program.start.onStartTimer();
        for (const QString &path : left)
            EXPECT_FALSE(QFile::exists(path)) << qPrintable(path);
        EXPECT_TRUE(QFile::exists(held));
        EXPECT_TRUE(QFile::exists(held + u("-wal")));
        EXPECT_FALSE(QFile::exists(stale));
        EXPECT_TRUE(QFile::exists(live));
        EXPECT_TRUE(QFile::exists(own));
        EXPECT_TRUE(QFile::exists(projects + u("/.~笔记.txt")));
        program.main->close();
    }
    running.kill();
    running.waitForFinished();
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
}
