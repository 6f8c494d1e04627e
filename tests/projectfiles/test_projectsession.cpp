/*
 * Exercises ProjectSession end to end against real files in a seeded home folder: opening a
 * project through a locked working copy or in place, closing with or without saving, Save and Save
 * As, creating new projects from templates, and start-up recovery of working copies a crash left
 * behind. The Session fixture wires each hook it sets to append a short event string to m_events,
 * so tests can check the order of the open and close callbacks, while ScriptedPrompter records the
 * messages shown and replays queued answers. Helpers outside the fixture reproduce what crashes
 * and other programs leave behind: a forked process holding a lock, copies whose edits sit only in
 * their log or inside an unfinished transaction, and an inotify watch that shows whether a save
 * deleted or renamed a file. Each test builds its own projects and then checks file bytes, root
 * item names read through a separate read-only connection, and the prompter's texts.
 */
#include "common/fileutil.h"
#include "projectfiles/filelock.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/settingsdatabase.h"
#include "projectfiles/workingcopies.h"

#include "sessionfixture.h"

#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QSysInfo>

#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

using Outcome = ProjectSession::OpenOutcome;
using Answer = Prompter::Answer;

// Every file under a folder with its bytes: what "nothing was created or
// deleted" compares.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Keyed by full path, so a map taken before and after also catches a file that was renamed;
    // hidden files are included, so lock files and temporary files beginning with a dot count as
    // well.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, fileBytes(path));
    }
    return files;
}

// A folder nobody may write into, also not root: the permission bits and,
// where they do not bind, the immutable attribute. False when the system
// offers neither.
class UnwritableFolder
{
public:
    // Clears the write bits first. Only when a probe write still succeeds, as it does for root,
    // which ignores permission bits, does it try chattr +i, and it records whether that worked so
    // the destructor undoes only what was done.
    explicit UnwritableFolder(const QString &folder) : m_folder(folder)
    {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                          | QFileDevice::ExeUser);
        if (!writable())
            return;
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
    }
    // The immutable attribute is cleared before the write bits are restored, because while it is
    // set the folder's permissions cannot be changed either.
    ~UnwritableFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    }
    // Answers by trying: it creates and then removes a probe file. After construction a true
    // result means neither method worked, and the caller skips the test.
    bool writable() const
    {
        QFile probe(m_folder + QStringLiteral("/.probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.remove();
        return true;
    }

private:
    QString m_folder;
    bool m_immutable = false;
};

// Each test gets a fresh seeded home, app state, settings database and session. The members are
// declared in dependency order, because members are built in that order: m_settings takes m_state,
// and m_session takes m_state, m_prompter and m_settings.
class Session : public ::testing::Test
{
protected:
    // The default library is set before the settings database opens, and it is the same name that
    // project() passes to createProjectWithItem. The hooks are installed last, so every session
    // call made by a test records its events.
    void SetUp() override
    {
        m_state.defaultLibraryName = QStringLiteral("db");
        ASSERT_TRUE(m_settings.open());
        m_session.setHooks(hooks());
    }

    // Builds a fresh set of recording hooks. A test that needs a different hook takes this set and
    // swaps one member, so the others still record. zjs always succeeds and only logs.
    // projectOpened records the title of m_state.projectPath as the session set it, and it keeps
    // the load result.
    SessionHooks hooks()
    {
        SessionHooks hooks;
        hooks.zjs = [this](QString *) {
            m_events.append(QStringLiteral("zjs"));
            return true;
        };
        hooks.projectOpened = [this](const ProjectLoadResult &result) {
            m_events.append(QStringLiteral("opened ") + FileTitle(m_state.projectPath));
            m_lastLoad = result;
        };
        hooks.projectClosing = [this] { m_events.append(QStringLiteral("closing")); };
        hooks.projectClosed = [this] { m_events.append(QStringLiteral("closed")); };
        hooks.showSettingsDialog = [this](const SettingsDialogRequest &request) {
            m_events.append(QStringLiteral("settings ") + settingsModeCaption(request.mode) + QLatin1Char(' ') + request.projectName
                            + QLatin1Char(' ') + request.compileDate);
        };
        return hooks;
    }

    // Creates the parent folders and then a format "6" project whose library is db. It uses EXPECT
    // rather than ASSERT because GoogleTest's fatal assertions only work in functions that return
    // void.
    QString project(const QString &relative)
    {
        const QString path = m_home.file(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(createProjectWithItem(path, QStringLiteral("6"), QStringLiteral("db")));
        return path;
    }

    // One edit through the open connection; the write counts by itself.
    void edit(const QString &name)
    {
        // The write goes straight through m_state.projectConnection and not through any session
        // method, so the session has to notice committed writes by itself. In the tests below one
        // call raises changeCount by one.
        ASSERT_TRUE(m_state.projectConnection.exec(QStringLiteral("UPDATE gcxx SET 项目名称 = ? WHERE 索引 = '01'"),
                                                   {name}));
    }

    // Reads the file through a connection of its own, separate from the session's. The placeholder
    // text makes a missing or unreadable file fail any comparison with a real name instead of
    // matching an empty one.
    static QString rootName(const QString &path)
    {
        Database db;
        if (!db.open(path, nullptr, Database::Access::ReadOnly))
            return QStringLiteral("<cannot open>");
        return db.queryValue(QStringLiteral("SELECT 项目名称 FROM gcxx WHERE 索引 = '01'")).toString();
    }

    // Only the paths from the settings database's recent list, in the order it returns them.
    QStringList recentPaths()
    {
        QStringList paths;
        for (const RecentProject &entry : m_settings.loadRecentList())
            paths.append(entry.path);
        return paths;
    }

    SeededHome m_home;
    AppState m_state;
    // Records the messages the session shows; its answers come from queueAnswer or
    // setDefaultAnswer.
    ScriptedPrompter m_prompter;
    SettingsDatabase m_settings {m_state};
    ProjectSession m_session {m_state, m_prompter, &m_settings};
    // Filled by the recording hooks in call order. Tests clear it just before the step they check.
    QStringList m_events;
    ProjectLoadResult m_lastLoad;
};

} // namespace

// ------------------------------------------------------------------ opening

TEST_F(Session, OpeningDecidesByTheFileAndItsWorkingCopy)
{
    const QString file = project(QStringLiteral("工程/甲/报价.qdrp"));
    // The expected copy path is computed before any open, so the test can compare it with what the
    // session chooses.
    const QString copy = workingCopyPath(file, QStringLiteral("qdrp"));
    const QByteArray original = fileBytes(file);

    // Missing file: a message and nothing else.
    EXPECT_EQ(m_session.opengcfile(m_home.file(QStringLiteral("工程/无此工程.qdrp"))), Outcome::Missing);
    // A missing file yields exactly one message and leaves no project open.
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("当前要打开的工程文件不存在!")});
    EXPECT_FALSE(m_session.isProjectOpen());
    // Cleared so that later checks of texts() see only the messages of the next step.
    m_prompter.clear();

    // Normal: through a fresh, locked working copy; the file stays as it is.
    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    EXPECT_EQ(m_state.workingCopyPath, copy);
    EXPECT_EQ(m_state.projectPath, file);
    // The session holds the copy's lock for as long as the project stays open.
    EXPECT_TRUE(isWorkingCopyHeld(copy));
    EXPECT_FALSE(m_session.hasUnsavedChanges());
    EXPECT_EQ(m_state.currentItemName, QStringLiteral("空白工程"));
    // The recent list gets the project file, not its working copy.
    EXPECT_EQ(recentPaths(), QStringList {file});
    // A single event: nothing was open before, so there is no close sequence, and no settings
    // dialog is shown.
    EXPECT_EQ(m_events, QStringList {QStringLiteral("opened 报价")});

    // The same file again: refused, the open project untouched.
    EXPECT_EQ(m_session.opengcfile(file), Outcome::AlreadyOpen);
    // The refusal names the project by its file title.
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("对不起！当前[报价]工程已经打开！")});
    EXPECT_EQ(m_state.workingCopyPath, copy);
    // Closing an unedited project removes both the copy and its lock file, and the file stays byte
    // for byte the same because nothing was saved.
    ASSERT_TRUE(m_session.closeProject());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(workingCopyLockPath(copy)));
    EXPECT_EQ(fileBytes(file), original);
}

TEST_F(Session, ALeftOverCopyIsOpenedAndCountsAsUnsaved)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    const QString copy = workingCopyPath(file, QStringLiteral("qdrp"));
    // This reproduces a crash: a copy beside the project holding an edit that the file does not
    // have.
    ASSERT_TRUE(QFile::copy(file, copy));
    ASSERT_TRUE(execOn(copy, QStringLiteral("UPDATE gcxx SET 项目名称 = '崩溃前的工作' WHERE 索引 = '01'")));

    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    EXPECT_EQ(m_state.workingCopyPath, copy);
    EXPECT_EQ(m_state.rootItemName, QStringLiteral("崩溃前的工作"));
    // The leftover copy differs from the file, so it counts as unsaved work at once.
    EXPECT_TRUE(m_session.hasUnsavedChanges());
    // Yes to the close question saves the recovered edit into the file.
    m_prompter.queueAnswer(Answer::Yes);
    ASSERT_TRUE(m_session.closeProject());
    EXPECT_EQ(rootName(file), QStringLiteral("崩溃前的工作"));
}

// A working copy is made without forcing it to disk: after a power cut it may
// be empty or torn. The sound file opens; the unreadable copy never locks the
// project out.
TEST_F(Session, AnUnreadableLeftOverCopyGivesWayToTheFile)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    const QString copy = workingCopyPath(file, QStringLiteral("qdrp"));
    const QByteArray original = fileBytes(file);
    // Two torn forms: an empty file and the first 1000 bytes of a real project. The trace prints
    // the size to tell the passes apart.
    for (const QByteArray &torn : {QByteArray(), original.left(1000)}) {
        SCOPED_TRACE(torn.size());
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(torn);
        out.close();
        // Cleared so the check below proves that the torn copy was replaced without any message.
        m_prompter.clear();
        ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
        EXPECT_EQ(m_prompter.texts(), QStringList {});
        EXPECT_EQ(m_state.workingCopyPath, copy);
        // The root shown is the file's, so the copy now in use was taken fresh from the file.
        EXPECT_EQ(m_state.rootItemName, QStringLiteral("空白工程"));
        // A copy replaced from the file holds no unsaved work.
        EXPECT_FALSE(m_session.hasUnsavedChanges());
        ASSERT_TRUE(m_session.closeProject());
        EXPECT_EQ(fileBytes(file), original);
    }
}

TEST_F(Session, InPlaceOpensTheFileItselfAndNeverALeftOverCopy)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    const QString copy = workingCopyPath(file, QStringLiteral("qdrp"));
    // A leftover copy with its own root name. Its bytes are kept to prove that opening in place
    // never reads or touches it.
    ASSERT_TRUE(QFile::copy(file, copy));
    ASSERT_TRUE(execOn(copy, QStringLiteral("UPDATE gcxx SET 项目名称 = '旧副本' WHERE 索引 = '01'")));
    const QByteArray leftover = fileBytes(copy);

    // Chosen as a shared file, and reached by a network path ("//…", which
    // this system resolves to the same local file).
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network path" : "OpenInPlace");
        // openInPlace is set only in the first pass; the second pass relies on the network path
        // alone.
        m_state.openInPlace = !network;
        // Putting one more slash in front of an absolute path gives a path beginning with two
        // slashes. The assertion checks that isNetworkPath sees it that way, because the pass
        // depends on it.
        const QString path = network ? QLatin1Char('/') + file : file;
        ASSERT_TRUE(isNetworkPath(path) == network);
        ASSERT_EQ(m_session.opengcfile(path), Outcome::Opened);
        // In place there is no copy: the working path is the opened path itself.
        EXPECT_EQ(m_state.workingCopyPath, path);
        EXPECT_TRUE(m_session.isOpenInPlace());
        EXPECT_NE(m_state.rootItemName, QStringLiteral("旧副本"));

        // Edited in place: closing asks nothing, still runs the pending
        // recomputation, and keeps the file.
        edit(QStringLiteral("就地修改"));
        // Cleared so only the close sequence is compared below.
        m_events.clear();
        ASSERT_TRUE(m_session.closeProject());
        // No question, because the edit already went into the file itself.
        EXPECT_TRUE(m_prompter.messages().isEmpty());
        // zjs still runs before the closing callbacks even though nothing needs saving.
        EXPECT_EQ(m_events, (QStringList {QStringLiteral("zjs"), QStringLiteral("closing"), QStringLiteral("closed")}));
        EXPECT_EQ(rootName(file), QStringLiteral("就地修改"));
        EXPECT_EQ(fileBytes(copy), leftover);
        // Reset so the next pass and the next test start from the default.
        m_state.openInPlace = false;
    }
}

TEST_F(Session, OpeningAnotherProjectClosesTheFirstThroughItsCloseSequenceFirst)
{
    const QString first = project(QStringLiteral("工程/甲/报价.qdrp"));
    const QString second = project(QStringLiteral("工程/乙/报价.qdrp"));
    const QString firstCopy = workingCopyPath(first, QStringLiteral("qdrp"));
    const QString secondCopy = workingCopyPath(second, QStringLiteral("qdrp"));
    ASSERT_EQ(m_session.opengcfile(first), Outcome::Opened);
    edit(QStringLiteral("甲的修改"));

    // Cancel keeps the first project open and opens nothing.
    m_events.clear();
    // Cancel is answered to the question about saving the first project.
    m_prompter.queueAnswer(Answer::Cancel);
    EXPECT_EQ(m_session.opengcfile(second), Outcome::Cancelled);
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("打开新文件,是否保存[报价]工程？")});
    EXPECT_EQ(m_state.workingCopyPath, firstCopy);
    EXPECT_EQ(m_state.projectPath, first);
    // One direct edit gives exactly one change.
    EXPECT_EQ(m_session.changeCount(), 1u);
    // Not even zjs ran: the cancel comes before anything of the close sequence.
    EXPECT_TRUE(m_events.isEmpty());
    // The second project's copy and lock are never created when the switch is cancelled.
    EXPECT_FALSE(QFileInfo::exists(secondCopy));
    EXPECT_FALSE(QFileInfo::exists(workingCopyLockPath(secondCopy)));

    // Same title in another folder: allowed. Yes saves the first before the
    // second is touched.
    m_prompter.clear();
    // Yes saves the first project; the event order shows the whole close sequence finished before
    // the second project opened.
    m_prompter.queueAnswer(Answer::Yes);
    ASSERT_EQ(m_session.opengcfile(second), Outcome::Opened);
    EXPECT_EQ(m_events, (QStringList {QStringLiteral("zjs"), QStringLiteral("closing"), QStringLiteral("closed"),
                                      QStringLiteral("opened 报价")}));
    // The save reached the first file before the switch.
    EXPECT_EQ(rootName(first), QStringLiteral("甲的修改"));
    EXPECT_FALSE(QFileInfo::exists(firstCopy));
    EXPECT_EQ(m_state.workingCopyPath, secondCopy);
    EXPECT_EQ(m_state.projectPath, second);
    // The newly opened project starts with no changes.
    EXPECT_EQ(m_session.changeCount(), 0u);

    // No discards the changes of the project being replaced.
    edit(QStringLiteral("乙的修改"));
    // No closes the second project without saving, so its file never gets the edit, and its copy
    // is removed all the same.
    m_prompter.queueAnswer(Answer::No);
    ASSERT_EQ(m_session.opengcfile(first), Outcome::Opened);
    EXPECT_NE(rootName(second), QStringLiteral("乙的修改"));
    EXPECT_FALSE(QFileInfo::exists(secondCopy));
}

TEST_F(Session, AFileOfAnotherProgramIsRefusedWithNothingCreatedOrDeleted)
{
    const QString open = project(QStringLiteral("工程/报价.qdrp"));
    ASSERT_EQ(m_session.opengcfile(open), Outcome::Opened);
    edit(QStringLiteral("未保存的修改"));

    // A plain text file that carries the project extension.
    const QString text = m_home.file(QStringLiteral("工程/说明.qdrp"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("这不是工程文件");
    }
    // A valid database, but its only table is not one of a project's.
    const QString foreign = m_home.file(QStringLiteral("工程/别家.qdrp"));
    {
        Database db;
        ASSERT_TRUE(db.create(foreign));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE 清单 (名称 TEXT)")));
    }

    // A snapshot of every file, so creating or deleting even a lock or copy would show.
    const auto before = filesUnder(m_home.path());
    for (const QString &path : {text, foreign}) {
        m_prompter.clear();
        // Both kinds of file are refused with the same format message.
        EXPECT_EQ(m_session.opengcfile(path), Outcome::Refused);
        EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("提示!文件格式不对!请用Tolvan版软件打开!")});
    }
    EXPECT_EQ(filesUnder(m_home.path()), before);
    // The project open before was not even asked about.
    EXPECT_EQ(m_state.projectPath, open);
    EXPECT_TRUE(m_session.isProjectOpen());
    // The edit made before is still counted, so the open project was neither saved nor reloaded.
    EXPECT_EQ(m_session.changeCount(), 1u);
}

TEST_F(Session, AProjectHeldByAnotherRunningProgramIsNotOpenedTwice)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    // A lock taken outside the session on the copy path the session would use stands for another
    // running program.
    WorkingCopyLock theirs(workingCopyPath(file, QStringLiteral("qdrp")));
    ASSERT_TRUE(theirs.tryLock());
    // A lock held elsewhere gives the same refusal as opening the same file twice.
    EXPECT_EQ(m_session.opengcfile(file), Outcome::AlreadyOpen);
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("对不起！当前[报价]工程已经打开！")});
    EXPECT_FALSE(m_session.isProjectOpen());
}

namespace {

// Sets a file's modification time, as a later write would.
void setModified(const QString &path, const QDateTime &time)
{
    // setFileTime needs an open file, so the file is opened read-write; its contents stay as they
    // are.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Another running program that holds a lock file, as taking a lock does,
// from the first instant, before it wrote anything into it. Ends with the
// object, killed as a crash would.
class LockHolder
{
public:
    // Forks a child that opens the lock path, takes an exclusive flock and reports the result over
    // a pipe, then waits forever. The parent blocks on that one byte, so holding() is true only
    // once the child really holds the lock. The lock file stays empty.
    explicit LockHolder(const QString &lockPath)
    {
        const QByteArray name = QFile::encodeName(lockPath);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        // After fork, in a process that may have other threads, the child may only call
        // async-signal-safe functions.
        if (m_pid == 0) {
            // Only system calls between fork and the end.
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0644);
            // '1' only when both the open and the flock succeeded.
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
            // _exit rather than exit, so that no handlers or destructors inherited from the parent
            // run in the child.
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            // The child never ends by itself. The lock goes when kill() delivers SIGKILL and the
            // kernel closes the child's descriptors, which releases the flock.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = '0';
        // The parent closed its write end of the pipe above, so if the child dies before it
        // writes, read returns 0 instead of hanging and holding() stays false. If fork failed,
        // m_pid is -1 and no read happens.
        m_holding = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == '1';
        ::close(ready[0]);
    }
    ~LockHolder() { kill(); }
    bool holding() const { return m_holding; }
    void kill()
    {
        // waitpid reaps the child, so the lock is already released when kill() returns. Resetting
        // m_pid makes a second call, such as the one from the destructor, do nothing.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

} // namespace

TEST_F(Session, ALockWhoseHolderIsGoneNeverLocksTheProjectOut)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    const QString copy = workingCopyPath(file, QStringLiteral("qdrp"));
    const QString lockPath = workingCopyLockPath(copy);

    // A process id that surely belongs to no running process: start `true` and wait for it to end.
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    // Read before waiting for the finish, because QProcess reports no process id once the process
    // has ended.
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    // The host name completes a lock file written the way a real holder would write it.
    const QByteArray host = QSysInfo::machineHostName().toUtf8();

    // What a killed program leaves: killed while making the lock (empty),
    // half-written, or complete with its own process id.
    const struct
    {
        const char *name;
        QByteArray contents;
    } stale[] = {
        {"empty", QByteArray()},
        {"garbled", QByteArray("\x01\xff" "12x\n", 6)},
        {"of a dead process", QByteArray::number(deadPid) + "\nquadrel\n" + host + '\n'},
    };
    // Each stale form is written over the lock path and must be ignored without a message.
    for (const auto &lock : stale) {
        SCOPED_TRACE(lock.name);
        {
            QFile left(lockPath);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly | QIODevice::Truncate));
            left.write(lock.contents);
        }
        m_prompter.clear();
        ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
        EXPECT_TRUE(m_prompter.messages().isEmpty());
        // After opening, the session holds the lock itself, whatever the file contained before.
        EXPECT_TRUE(isWorkingCopyHeld(copy));
        ASSERT_TRUE(m_session.closeProject());
        // Closing removes the lock file, so the next pass starts with only the stale contents it
        // writes.
        EXPECT_FALSE(QFileInfo::exists(lockPath));
    }

    // A running program's lock refuses the open however little it says yet,
    // and stops refusing the moment that program dies.
    m_prompter.clear();
    LockHolder other(lockPath);
    ASSERT_TRUE(other.holding());
    // An empty lock file counts as held, so being held is judged by the flock and not by what the
    // file contains.
    EXPECT_TRUE(isWorkingCopyHeld(copy));
    EXPECT_EQ(m_session.opengcfile(file), Outcome::AlreadyOpen);
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("对不起！当前[报价]工程已经打开！")});
    // A refused open leaves the other program's lock file in place.
    EXPECT_TRUE(QFileInfo::exists(lockPath));
    // Once the holder is killed, its lock no longer refuses the open.
    other.kill();
    EXPECT_FALSE(isWorkingCopyHeld(copy));
    EXPECT_EQ(m_session.opengcfile(file), Outcome::Opened);
}

TEST_F(Session, AFileWrittenAfterItsLeftOverCopyIsNeverReplacedByItUnasked)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    const QString copy = workingCopyPath(file, QStringLiteral("qdrp"));
    const QString myProjects = m_home.file(QStringLiteral("我的工程"));
    // The file is changed after it was created, so that file and copy hold different roots.
    ASSERT_TRUE(execOn(file, QStringLiteral("UPDATE gcxx SET 项目名称 = '文件的新内容' WHERE 索引 = '01'")));
    const QString question = QStringLiteral(
        "系统检测到[报价]工程文件比上次遗留的工作副本新,是否打开工程文件？\n"
        "是:打开工程文件,工作副本另存到\"我的工程\"文件夹;\n"
        "否:打开上次的工作副本,保存时将覆盖工程文件。");
    const QDateTime now = QDateTime::currentDateTime();

    const struct
    {
        const char *name;
        bool fileNewer;
        Answer answer;
        Outcome outcome;
        QString openedRoot;    // root item on screen; empty: nothing opened
        bool copyInMyProjects; // the copy was moved to 我的工程
    } cases[] = {
        {"copy written last", false, Answer::Yes, Outcome::Opened, QStringLiteral("副本的工作"), false},
        {"file newer, Cancel", true, Answer::Cancel, Outcome::Cancelled, QString(), false},
        {"file newer, keep the copy", true, Answer::No, Outcome::Opened, QStringLiteral("副本的工作"), false},
        {"file newer, keep the file", true, Answer::Yes, Outcome::Opened, QStringLiteral("文件的新内容"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the current file with a root name of its own.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(file, copy));
        ASSERT_TRUE(execOn(copy, QStringLiteral("UPDATE gcxx SET 项目名称 = '副本的工作' WHERE 索引 = '01'")));
        // The side named newer gets the current time and the other side the time one hour earlier.
        // In the "copy written last" case no question is asked, so the queued Yes is never used.
        setModified(c.fileNewer ? copy : file, now.addSecs(-3600));
        setModified(c.fileNewer ? file : copy, now);
        const QByteArray copyBytes = fileBytes(copy);

        m_prompter.clear();
        m_prompter.queueAnswer(c.answer);
        ASSERT_EQ(m_session.opengcfile(file), c.outcome);
        // The question comes only when the file is newer than the copy.
        EXPECT_EQ(m_prompter.texts(), c.fileNewer ? QStringList {question} : QStringList {});
        EXPECT_EQ(m_session.isProjectOpen() ? m_state.rootItemName : QString(), c.openedRoot);

        // Only the "keep the file" answer moves the copy into 我的工程, under the project's file name.
        const QStringList moved = QDir(myProjects).entryList(QDir::Files);
        EXPECT_EQ(moved, c.copyInMyProjects ? QStringList {QStringLiteral("报价.qdrp")} : QStringList {});
        if (c.copyInMyProjects) {
            EXPECT_EQ(rootName(myProjects + QStringLiteral("/报价.qdrp")), QStringLiteral("副本的工作"));
        }
        if (c.outcome == Outcome::Cancelled) {
            EXPECT_EQ(fileBytes(copy), copyBytes);
            EXPECT_FALSE(QFileInfo::exists(workingCopyLockPath(copy)));
        }
        // The file chosen is edited as a freshly opened one.
        if (c.openedRoot == QStringLiteral("文件的新内容")) {
            EXPECT_FALSE(m_session.hasUnsavedChanges());
        }

        // With a default of No, any close question discards, so the copy's edits never reach the
        // file.
        m_prompter.setDefaultAnswer(Answer::No);
        m_prompter.clear();
        ASSERT_TRUE(m_session.closeProject());
        // In every case the file keeps its own content.
        EXPECT_EQ(rootName(file), QStringLiteral("文件的新内容"));
        // Removes the moved copy so that the next case's entry list starts empty.
        for (const QString &name : moved)
            QFile::remove(myProjects + QLatin1Char('/') + name);
    }
}

// ------------------------------------------------------------------ closing

TEST_F(Session, ClosingAsksOnlyAboutChangesAndAlwaysRecomputes)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    const QString copy = workingCopyPath(file, QStringLiteral("qdrp"));
    const QByteArray original = fileBytes(file);
    const QString question = QStringLiteral("退出本系统，是否保存[报价]工程文件！");

    struct Case
    {
        bool changed;
        Answer answer;
        bool closes;
        bool saved;
    };
    // The unchanged case asks nothing, so its Yes goes unused. Cancel keeps the project open, No
    // closes without saving, and Yes saves and closes.
    for (const Case &c : {Case {false, Answer::Yes, true, false}, Case {true, Answer::Cancel, false, false},
                          Case {true, Answer::No, true, false}, Case {true, Answer::Yes, true, true}}) {
        // The answer's numeric value is enough to tell the four passes apart.
        SCOPED_TRACE(int(c.answer));
        ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
        if (c.changed)
            edit(QStringLiteral("改过"));
        m_prompter.clear();
        m_prompter.queueAnswer(c.answer);
        m_events.clear();
        EXPECT_EQ(m_session.closeProject(), c.closes);
        EXPECT_EQ(m_prompter.texts(), c.changed ? QStringList {question} : QStringList {});
        // zjs runs exactly when the close goes ahead; Cancel stops the close before it.
        EXPECT_EQ(m_events.contains(QStringLiteral("zjs")), c.closes);
        EXPECT_EQ(QFileInfo::exists(copy), !c.closes);
        EXPECT_EQ(rootName(file) == QStringLiteral("改过"), c.saved);
        // The cancelled project is closed with No, so the next pass opens it fresh.
        if (!c.closes) {
            m_prompter.queueAnswer(Answer::No);
            ASSERT_TRUE(m_session.closeProject());
        }
        if (!c.saved) {
            EXPECT_EQ(fileBytes(file), original);
        }
    }
}

TEST_F(Session, ClosingAsksExactlyWhenACommittedWriteChangedTheProject)
{
    const QString question = QStringLiteral("退出本系统，是否保存[报价]工程文件！");
    // Drops every user index from the file before it is opened. By its case name the opening then
    // makes the lookup indexes again, and that write must not count as a change.
    const auto dropIndexes = [](const QString &path) {
        Database db;
        ASSERT_TRUE(db.open(path));
        const auto names = db.queryRows(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite%'"));
        ASSERT_FALSE(names.isEmpty());
        for (const QVariantList &name : names)
            ASSERT_TRUE(db.exec(QStringLiteral("DROP INDEX ") + quoteIdentifier(name.value(0).toString())));
    };
    struct Case
    {
        const char *what;
        const char *version;
        std::function<void(const QString &)> beforeOpening;
        std::function<void(Database &)> whileOpen;
        bool asks;
    };
    const Case cases[] = {
        {"opened and closed", "6", nullptr, nullptr, false},
        {"read only",
         "6",
         nullptr,
         [](Database &db) { db.queryRows(QStringLiteral("SELECT * FROM gcxx")); },
         false},
        {"lookup indexes made by the opening", "6", dropIndexes, nullptr, false},
        {"a write rolled back",
         "6",
         nullptr,
         [](Database &db) {
             // The transaction is destroyed without a commit; the case expects no question, so the
             // update must be rolled back.
             Transaction transaction(db);
             ASSERT_TRUE(db.exec(QStringLiteral("UPDATE gcxx SET 项目名称 = '撤销' WHERE 索引 = '01'")));
         },
         false},
        {"a write committed by code that says nothing",
         "6",
         nullptr,
         [](Database &db) { ASSERT_TRUE(db.exec(QStringLiteral("UPDATE gcxx SET 项目名称 = '改' WHERE 索引 = '01'"))); },
         true},
        {"a write committed inside nested transactions",
         "6",
         nullptr,
         [](Database &db) {
             // A commit in the inner transaction alone must not be enough; only the outer commit
             // ends the write, and then the change counts.
             Transaction outer(db);
             Transaction inner(db);
             ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM gcxx WHERE 索引 = '0101'")));
             ASSERT_TRUE(inner.commit());
             ASSERT_TRUE(outer.commit());
         },
         true},
        {"an upgrade on opening", "4", nullptr, nullptr, true},
    };
    // The fee-row links of the upgrade from 4 leave the rows as they are.
    m_session.hooks().upgrade.sjfyb = [](FeeParentScope, QString *) { return true; };
    // Each case gets its own numbered folder, so no case reuses another's file or leftover copy.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_home.file(QStringLiteral("工程/%1/报价.qdrp").arg(n++));
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(createProjectWithItem(file, QString::fromLatin1(c.version), QStringLiteral("db")));
        if (c.beforeOpening)
            c.beforeOpening(file);
        m_prompter.clear();
        ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
        // Opening asks nothing, not even when it upgrades a version 4 project.
        EXPECT_EQ(m_prompter.texts(), QStringList {});
        if (c.whileOpen)
            c.whileOpen(m_state.projectConnection);
        EXPECT_EQ(m_session.hasUnsavedChanges(), c.asks);
        m_prompter.clear();
        m_prompter.queueAnswer(Answer::No);
        ASSERT_TRUE(m_session.closeProject());
        EXPECT_EQ(m_prompter.texts(), c.asks ? QStringList {question} : QStringList {});
    }
}

TEST_F(Session, AFailedPendingRecomputationIsShownAndNothingIsSavedOrLost)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    const QByteArray original = fileBytes(file);
    const QString question = QStringLiteral("退出本系统，是否保存[报价]工程文件！");
    bool fails = true;
    // The error text is written only when a place for it is passed, and false is returned while
    // fails holds; fails is captured by reference so the test can switch it off.
    m_session.hooks().zjs = [&fails](QString *error) {
        if (fails && error)
            *error = QStringLiteral("磁盘已满");
        return !fails;
    };
    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    edit(QStringLiteral("未算完"));
    const QString copy = m_state.workingCopyPath;
    // The expected message is built from the file path and the error text the hook reports.
    const QString failed = saveFailedMessage(file, QStringLiteral("磁盘已满"));

    // Yes: the failure is shown instead of a save; the project stays open.
    m_prompter.clear();
    m_prompter.queueAnswer(Answer::Yes);
    EXPECT_FALSE(m_session.closeProject());
    // The close question comes first, then the failure in place of the save.
    EXPECT_EQ(m_prompter.texts(), (QStringList {question, failed}));
    EXPECT_TRUE(m_session.isProjectOpen());
    EXPECT_TRUE(m_session.hasUnsavedChanges());
    EXPECT_EQ(fileBytes(file), original);

    // Save As writes nothing either.
    m_prompter.clear();
    const QString other = m_home.file(QStringLiteral("工程/另存.qdrp"));
    // Save As runs the same hook first and stops on its failure, without creating the target.
    EXPECT_FALSE(m_session.saveAsPath(other));
    EXPECT_EQ(m_prompter.texts(), QStringList {saveFailedMessage(file, QStringLiteral("磁盘已满"))});
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(m_state.workingCopyPath, copy);

    // No throws the edits away anyway: the failure is shown, the close goes on.
    m_prompter.clear();
    m_prompter.queueAnswer(Answer::No);
    // No goes on closing even though the hook failed; the failure is still shown.
    EXPECT_TRUE(m_session.closeProject());
    EXPECT_EQ(m_prompter.texts(), (QStringList {question, failed}));
    EXPECT_EQ(fileBytes(file), original);

    // Once it works, Yes saves.
    fails = false;
    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    edit(QStringLiteral("算完了"));
    m_prompter.clear();
    m_prompter.queueAnswer(Answer::Yes);
    EXPECT_TRUE(m_session.closeProject());
    EXPECT_EQ(rootName(file), QStringLiteral("算完了"));
}

// ------------------------------------------------------------------- saving

TEST_F(Session, SaveReplacesTheFileWithoutDeletingItFirst)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    edit(QStringLiteral("保存后"));
    ASSERT_TRUE(m_session.save());
    EXPECT_EQ(rootName(file), QStringLiteral("保存后"));
    // A successful save resets the change count.
    EXPECT_EQ(m_session.changeCount(), 0u);
    // The copy stays in place after a save, so editing goes on in it.
    EXPECT_TRUE(QFileInfo::exists(m_state.workingCopyPath));
    // No temporary file is left beside the project.
    EXPECT_EQ(QDir(m_home.file(QStringLiteral("工程"))).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("报价.qdrp")});

    // The copy's last write may be long before the save; once saved it holds
    // what the file holds, so a crash now must not make the next opening ask
    // which of the two is newer.
    setModified(m_state.workingCopyPath, QDateTime::currentDateTime().addSecs(-3600));
    ASSERT_TRUE(m_session.save());
    // The save refreshes the copy's modification time to at least the file's, so a crash after it
    // looks like no newer file.
    EXPECT_GE(QFileInfo(m_state.workingCopyPath).lastModified(), QFileInfo(file).lastModified());
}

TEST_F(Session, AFailedSaveShowsAMessageAndKeepsEverything)
{
    const QString file = project(QStringLiteral("只读/报价.qdrp"));
    const QByteArray original = fileBytes(file);
    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    // Opening happens before the folder is made unwritable, so the open succeeds and only the
    // saves meet the restriction.
    const QString copy = m_state.workingCopyPath;
    edit(QStringLiteral("不能丢"));

    UnwritableFolder readOnly(m_home.file(QStringLiteral("只读")));
    if (readOnly.writable())
        GTEST_SKIP() << "this system cannot make a folder unwritable";

    m_prompter.clear();
    EXPECT_FALSE(m_session.save());
    ASSERT_EQ(m_prompter.messages().size(), 1);
    // Only the start is compared, because the message continues with details of the error after
    // the part saveFailedMessage(file) produces.
    EXPECT_TRUE(m_prompter.texts().constFirst().startsWith(saveFailedMessage(file)));

    // Closing with Yes: the save fails, the project stays open with its copy.
    m_prompter.clear();
    m_prompter.queueAnswer(Answer::Yes);
    EXPECT_FALSE(m_session.closeProject());
    // Two messages: the close question and the failure.
    EXPECT_EQ(m_prompter.messages().size(), 2);
    EXPECT_TRUE(m_session.isProjectOpen());
    EXPECT_TRUE(QFileInfo::exists(copy));
    // The edit still counts, because a failed save resets nothing.
    EXPECT_EQ(m_session.changeCount(), 1u);

    // Save As into the same folder: nothing written, the project stays where it was.
    m_prompter.clear();
    EXPECT_FALSE(m_session.saveAsPath(m_home.file(QStringLiteral("只读/副本.qdrp"))));
    EXPECT_EQ(m_prompter.messages().size(), 1);
    EXPECT_EQ(m_state.projectPath, file);
    EXPECT_EQ(m_state.workingCopyPath, copy);
    EXPECT_EQ(fileBytes(file), original);
    EXPECT_EQ(QDir(m_home.file(QStringLiteral("只读"))).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("报价.qdrp")});
    // The edit is still readable on the session's connection, so the failure lost no work.
    EXPECT_EQ(m_state.projectConnection.queryValue(QStringLiteral("SELECT 项目名称 FROM gcxx WHERE 索引 = '01'"))
                  .toString(),
              QStringLiteral("不能丢"));
}

TEST_F(Session, SaveAsWritesTheChosenFileAtOnceAndKeepsTheFirst)
{
    const QString first = project(QStringLiteral("工程/甲/报价.qdrp"));
    const QByteArray original = fileBytes(first);
    ASSERT_EQ(m_session.opengcfile(first), Outcome::Opened);
    const QString firstCopy = m_state.workingCopyPath;
    edit(QStringLiteral("另存的内容"));

    // Same title in another folder, chosen through the save dialog.
    const QString second = m_home.file(QStringLiteral("工程/乙/报价.qdrp"));
    QDir().mkpath(QFileInfo(second).absolutePath());
    // Supplies the chosen path in place of the save dialog and records the titles of the dialogs
    // shown.
    ScriptedFileDialogs dialogs;
    dialogs.queuePath(second);
    bool reconnected = false;
    // Set so the test can see that the session switched to a new connection.
    m_session.hooks().connectionChanged = [&] { reconnected = true; };
    m_events.clear();
    ASSERT_TRUE(m_session.saveAs(dialogs, FolderOf(first)));
    EXPECT_EQ(dialogs.titles(), QStringList {QStringLiteral("另存工程文件")});
    // Only zjs, with no closing, closed or opened events: switching to the new file is not a close
    // and reopen.
    EXPECT_EQ(m_events, QStringList {QStringLiteral("zjs")});
    EXPECT_TRUE(reconnected);

    EXPECT_EQ(rootName(second), QStringLiteral("另存的内容"));
    EXPECT_EQ(fileBytes(first), original);
    EXPECT_EQ(m_state.projectPath, second);
    // The new working copy is derived from the new file and locked, and the first file's copy is
    // gone.
    EXPECT_EQ(m_state.workingCopyPath, workingCopyPath(second, QStringLiteral("qdrp")));
    EXPECT_TRUE(isWorkingCopyHeld(m_state.workingCopyPath));
    EXPECT_FALSE(QFileInfo::exists(firstCopy));
    // Once written, the new file holds everything, so nothing is unsaved.
    EXPECT_FALSE(m_session.hasUnsavedChanges());
    EXPECT_TRUE(recentPaths().contains(second));

    // Editing goes on in the new copy and reaches the new file only.
    edit(QStringLiteral("之后的修改"));
    ASSERT_TRUE(m_session.save());
    EXPECT_EQ(rootName(second), QStringLiteral("之后的修改"));
    EXPECT_EQ(fileBytes(first), original);
}

TEST_F(Session, SaveAsOfAProjectOpenedInPlaceNeverDeletesTheFileItCameFrom)
{
    const QString first = project(QStringLiteral("工程/报价.qdrp"));
    m_state.openInPlace = true;
    ASSERT_EQ(m_session.opengcfile(first), Outcome::Opened);
    edit(QStringLiteral("就地"));

    // Onto itself: nothing to write and nothing goes.
    ASSERT_TRUE(m_session.saveAsPath(first));
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(rootName(first), QStringLiteral("就地"));

    const QString second = m_home.file(QStringLiteral("工程/报价二.qdrp"));
    // Afterwards the session is open in place on the second file, so later edits reach only that
    // file.
    ASSERT_TRUE(m_session.saveAsPath(second));
    EXPECT_EQ(m_state.workingCopyPath, second);
    EXPECT_TRUE(m_session.isOpenInPlace());
    edit(QStringLiteral("只改第二个"));
    ASSERT_TRUE(m_session.closeProject());
    EXPECT_EQ(rootName(first), QStringLiteral("就地"));
    EXPECT_EQ(rootName(second), QStringLiteral("只改第二个"));
}

namespace {

// What became of the names of one folder, as the system reports it:
// "deleted x", "moved from x", "moved to x".
class FolderEvents
{
public:
    // Non-blocking, so a read returns at once once the queue is empty; CLOEXEC keeps the
    // descriptor out of any child processes.
    explicit FolderEvents(const QString &folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // If init failed, watching() is false and the test stops at its assertion.
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~FolderEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_fd >= 0; }

    // The events of name since the last call.
    QStringList of(const QString &name)
    {
        QStringList events;
        // Aligned for inotify_event and large enough to hold many events per read.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            // With the non-blocking descriptor, an empty queue ends the loop instead of waiting.
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // Each record is the fixed header followed by len bytes of name, padded with NULs.
                at += ssize_t(sizeof(inotify_event) + event->len);
                // A len of 0 marks an event on the watched folder itself. Events of other names
                // are read and dropped here as well, so a later call for another name sees only
                // what arrived after this one.
                if (event->len == 0 || QFile::decodeName(event->name) != name)
                    continue;
                if (event->mask & IN_DELETE)
                    events.append(QStringLiteral("deleted ") + name);
                if (event->mask & IN_MOVED_FROM)
                    events.append(QStringLiteral("moved from ") + name);
                if (event->mask & IN_MOVED_TO)
                    events.append(QStringLiteral("moved to ") + name);
            }
        }
        return events;
    }

private:
    int m_fd = -1;
};

} // namespace

TEST_F(Session, EverySaveReplacesTheFileInOneStepAndNeverDeletesItFirst)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    // The second project is created before the watch starts, so its creation leaves no events.
    const QString other = project(QStringLiteral("工程/另一个.qdrp"));
    FolderEvents events(m_home.file(QStringLiteral("工程")));
    ASSERT_TRUE(events.watching());

    // Until the new file takes the name in one rename, the old one is whole
    // under it: a crash or a failed write at any moment leaves a project.
    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    edit(QStringLiteral("保存"));
    // Drains the events left by opening, so only the save's events are compared.
    events.of(QStringLiteral("报价.qdrp"));
    ASSERT_TRUE(m_session.save());
    // Only a rename onto the name and no delete: the old file stays whole until the new one takes
    // its place.
    EXPECT_EQ(events.of(QStringLiteral("报价.qdrp")), QStringList {QStringLiteral("moved to 报价.qdrp")});

    edit(QStringLiteral("关闭时保存"));
    m_prompter.queueAnswer(Answer::Yes);
    ASSERT_TRUE(m_session.closeProject());
    // Saving on close uses the same single rename.
    EXPECT_EQ(events.of(QStringLiteral("报价.qdrp")), QStringList {QStringLiteral("moved to 报价.qdrp")});
    EXPECT_EQ(rootName(file), QStringLiteral("关闭时保存"));

    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    ASSERT_TRUE(m_session.saveAsPath(other));
    // Save As onto an existing file also replaces it by one rename.
    EXPECT_EQ(events.of(QStringLiteral("另一个.qdrp")), QStringList {QStringLiteral("moved to 另一个.qdrp")});
    EXPECT_EQ(events.of(QStringLiteral("报价.qdrp")), QStringList {});
    EXPECT_EQ(rootName(other), QStringLiteral("关闭时保存"));
}

TEST_F(Session, SavingThroughASymbolicLinkReplacesTheFileBehindIt)
{
    const QString real = project(QStringLiteral("真实/报价.qdrp"));
    const QString realOther = project(QStringLiteral("真实/另一个.qdrp"));
    QDir().mkpath(m_home.file(QStringLiteral("工程")));
    // Links as users make them: relative to the link's folder; the last one
    // names a file that does not exist yet.
    const struct
    {
        QString link;
        QString target;
    } links[] = {
        {QStringLiteral("工程/报价.qdrp"), QStringLiteral("../真实/报价.qdrp")},
        {QStringLiteral("工程/另一个.qdrp"), QStringLiteral("../真实/另一个.qdrp")},
        {QStringLiteral("工程/新的.qdrp"), QStringLiteral("../真实/新的.qdrp")},
    };
    for (const auto &l : links) {
        std::error_code failure;
        // create_symlink stores the target string as given, so the relative target is resolved
        // from the link's folder, as a user's link would be.
        std::filesystem::create_symlink(QFile::encodeName(l.target).toStdString(),
                                        QFile::encodeName(m_home.file(l.link)).toStdString(), failure);
        ASSERT_FALSE(failure) << failure.message();
    }
    // True when the name is still a link and resolves to the file of the same name under 真实. A
    // save that renamed a new file over the link itself would fail this check.
    const auto linkStays = [&](const QString &link) {
        const QFileInfo info(m_home.file(link));
        const QFileInfo behind(m_home.file(QStringLiteral("真实/") + info.fileName()));
        return info.isSymLink() && info.canonicalFilePath() == behind.canonicalFilePath();
    };

    const QString link = m_home.file(QStringLiteral("工程/报价.qdrp"));
    ASSERT_EQ(m_session.opengcfile(link), Outcome::Opened);
    edit(QStringLiteral("经链接保存"));
    // A save through the link must replace the real file behind it.
    ASSERT_TRUE(m_session.save());
    EXPECT_TRUE(linkStays(QStringLiteral("工程/报价.qdrp")));
    EXPECT_EQ(rootName(real), QStringLiteral("经链接保存"));

    // Save As onto a link: onto one of an existing file, and onto one of a
    // file still to be made.
    for (const QString &name : {QStringLiteral("另一个.qdrp"), QStringLiteral("新的.qdrp")}) {
        SCOPED_TRACE(name.toStdString());
        edit(QStringLiteral("另存到") + name);
        // Save As onto a link to a file that does not exist yet must create the file behind the
        // link.
        ASSERT_TRUE(m_session.saveAsPath(m_home.file(QStringLiteral("工程/") + name)));
        EXPECT_TRUE(linkStays(QStringLiteral("工程/") + name));
        EXPECT_EQ(rootName(m_home.file(QStringLiteral("真实/") + name)), QStringLiteral("另存到") + name);
    }
    // Each Save As reached only its own target, and the first file keeps its earlier save.
    EXPECT_EQ(rootName(realOther), QStringLiteral("另存到另一个.qdrp"));
    EXPECT_EQ(rootName(real), QStringLiteral("经链接保存"));
    // Nothing was left beside the files.
    EXPECT_EQ(QDir(m_home.file(QStringLiteral("真实"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList {QStringLiteral("另一个.qdrp"), QStringLiteral("报价.qdrp"), QStringLiteral("新的.qdrp")}));
}

TEST_F(Session, ASaveClearsOnlyTheTemporaryFilesThatKilledSavesOfItsFileLeft)
{
    const QString file = project(QStringLiteral("工程/报价.qdrp"));
    const QString folder = m_home.file(QStringLiteral("工程"));
    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    edit(QStringLiteral("保存"));

    // Names of the form .~ plus the file name, a dot and six characters, with or without -journal,
    // are leftovers of killed saves; a journal is removed even when its file is already gone.
    const QStringList abandoned {
        QStringLiteral(".~报价.qdrp.AbC123"), QStringLiteral(".~报价.qdrp.AbC123-journal"),
        QStringLiteral(".~报价.qdrp.zyxWVU-journal"), // its file already gone
    };
    // Everything kept differs in one point: a five or seven character suffix, a missing dot,
    // another file name, no leading .~, a dash in the suffix, a lock-style name, or a file that a
    // running save holds locked.
    const QStringList kept {
        QStringLiteral(".~报价.qdrp.inUse9"), // a save of another running program
        QStringLiteral(".~报价.qdrp.inUse9-journal"),
        QStringLiteral(".~lock.报价.qdrp#"),  QStringLiteral(".~报价.qdrp.AbC12"),  QStringLiteral(".~报价.qdrp.AbC1234"),
        QStringLiteral(".~报价.qdrpXAbC123"), QStringLiteral(".~其他.qdrp.AbC123"), QStringLiteral("报价.qdrp.AbC123"),
        QStringLiteral(".~报价.qdrp.AbC1-3"),
    };
    // Every leftover gets content, so removal cannot depend on the file being empty.
    for (const QString &name : abandoned + kept) {
        QFile leftover(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write(QByteArray(4096, 'x'));
    }
    // Never creates, so the lock is taken on the existing file; held, it marks a save still
    // running in another program.
    FileLock running;
    ASSERT_TRUE(running.tryLock(folder + QStringLiteral("/.~报价.qdrp.inUse9"), FileLock::Create::Never));

    ASSERT_TRUE(m_session.save());
    EXPECT_EQ(rootName(file), QStringLiteral("保存"));
    QStringList expected = kept;
    expected.append(QStringLiteral("报价.qdrp"));
    expected.sort();
    // What remains is exactly the kept names plus the project, sorted by name on both sides.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// -------------------------------------------------------------- new project

TEST_F(Session, ANewProjectFromTheBlankTemplateLivesInItsWorkingCopyUntilSaved)
{
    NewProjectPlan plan;
    const QString folder = m_home.file(QStringLiteral("我的工程"));
    // A typed name containing a path step, a target folder, a template name and an extension go
    // in; the plan comes out.
    ASSERT_TRUE(planNewProject(m_prompter, QStringLiteral("../光缆工程"), folder, QStringLiteral("空白工程"),
                               QStringLiteral("qdrp"), &plan));
    // A typed name is one file name inside the chosen folder; the project
    // keeps the name as typed.
    EXPECT_EQ(plan.target, QDir(folder).filePath(QStringLiteral("_光缆工程.qdrp")));
    EXPECT_EQ(plan.name, QStringLiteral("../光缆工程"));
    // The template is looked up by name in 模板文件 under the home folder.
    EXPECT_EQ(plan.templatePath, m_home.file(QStringLiteral("模板文件/空白工程.qdrp")));

    ASSERT_TRUE(m_session.createProject(plan, QDate(2024, 5, 3)));
    // Created but not yet saved: nothing exists under the target name.
    EXPECT_FALSE(QFileInfo::exists(plan.target));
    // The pending-creation state is cleared once the project is open.
    EXPECT_FALSE(m_state.newProjectPending);
    EXPECT_TRUE(m_state.newProjectName.isEmpty());
    EXPECT_EQ(m_state.rootItemName, QStringLiteral("../光缆工程"));
    EXPECT_EQ(m_state.projectPath, plan.target);
    // A new project counts as unsaved until its first save.
    EXPECT_TRUE(m_session.hasUnsavedChanges());
    // The blank project has no unit item: no settings dialog.
    EXPECT_EQ(m_events, QStringList {QStringLiteral("opened _光缆工程")});

    ASSERT_TRUE(m_session.save());
    EXPECT_EQ(rootName(plan.target), QStringLiteral("../光缆工程"));
    EXPECT_TRUE(recentPaths().contains(plan.target));

    m_prompter.clear();
    // The saved file's name is now taken, and a missing template is refused too; each refusal
    // shows its own message.
    EXPECT_FALSE(planNewProject(m_prompter, QStringLiteral("_光缆工程"), folder, QStringLiteral("空白工程"),
                                QStringLiteral("qdrp"), &plan));
    EXPECT_FALSE(planNewProject(m_prompter, QStringLiteral("另一个"), folder, QStringLiteral("无此模板"),
                                QStringLiteral("qdrp"), &plan));
    EXPECT_EQ(m_prompter.texts(), (QStringList {QStringLiteral("新建的工程名称已经存在！"),
                                                QStringLiteral("新建的工程,没有相关模板文件！")}));
}

// A kill can come at any moment of the opening: whatever the program has
// written under the new project's name by then stays there, looking like a
// finished project. So the name stays free until the first save.
TEST_F(Session, ANewProjectNeverPutsAFileUnderItsNameBeforeTheFirstSave)
{
    const QString notAProject = m_home.file(QStringLiteral("模板文件/记事.qdrp"));
    {
        QFile text(notAProject);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("这不是工程文件");
    }
    struct Case
    {
        const char *name;
        QString templatePath;
        bool opens;
    };
    const Case cases[] = {
        {"the blank template", m_home.file(QStringLiteral("模板文件/空白工程.qdrp")), true},
        {"a template that is no project", notAProject, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The plan is name, target and template path, in that order.
        const NewProjectPlan plan {QStringLiteral("盛发样例"), m_home.file(QStringLiteral("我的工程/盛发样例.qdrp")),
                                   c.templatePath};
        QDir().mkpath(QFileInfo(plan.target).absolutePath());
        bool targetWhileOpening = false;
        // Only projectOpened is replaced, to look at the disk at the very moment the project
        // opens.
        SessionHooks watching = hooks();
        watching.projectOpened = [&](const ProjectLoadResult &) { targetWhileOpening = QFileInfo::exists(plan.target); };
        m_session.setHooks(watching);
        m_prompter.clear();

        // The blank template opens; the text file is refused.
        EXPECT_EQ(m_session.createProject(plan), c.opens);
        EXPECT_FALSE(targetWhileOpening);
        EXPECT_FALSE(QFileInfo::exists(plan.target));
        // The working copy exists only when the project opened.
        EXPECT_EQ(QFileInfo::exists(workingCopyPath(plan.target, QStringLiteral("qdrp"))), c.opens);
        if (c.opens) {
            EXPECT_EQ(m_state.rootItemName, QStringLiteral("盛发样例"));
            EXPECT_TRUE(m_prompter.texts().isEmpty());
            m_prompter.setDefaultAnswer(Answer::No);
            ASSERT_TRUE(m_session.closeProject());
        } else {
            EXPECT_EQ(m_prompter.texts(), QStringList {wrongFormatMessage()});
        }
        // After the close or the refusal no copy remains under the target's copy path.
        EXPECT_FALSE(QFileInfo::exists(workingCopyPath(plan.target, QStringLiteral("qdrp"))));
    }
}

TEST_F(Session, ANewProjectIsRefusedTheNameOfACrashsUnsavedWork)
{
    const NewProjectPlan plan {QStringLiteral("报价"), m_home.file(QStringLiteral("我的工程/报价.qdrp")),
                               m_home.file(QStringLiteral("模板文件/空白工程.qdrp"))};
    const QString copy = workingCopyPath(plan.target, QStringLiteral("qdrp"));
    // Unsaved work of a crash lies at the copy path that the new target would use.
    ASSERT_TRUE(createProjectWithItem(copy, QStringLiteral("6"), QStringLiteral("db")));
    const QByteArray work = fileBytes(copy);

    // The copy's presence makes the name taken even though the target file does not exist, and the
    // copy's bytes are left exactly as they were.
    EXPECT_FALSE(m_session.createProject(plan));
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("新建的工程名称已经存在！")});
    EXPECT_FALSE(m_session.isProjectOpen());
    EXPECT_FALSE(QFileInfo::exists(plan.target));
    EXPECT_EQ(fileBytes(copy), work);
}

TEST_F(Session, ANewRadioAndTelevisionProjectOpensWithTheBroadcastLibrary)
{
    NewProjectPlan plan;
    // No folder is given, and the qdrv extension selects the other kind of project.
    ASSERT_TRUE(planNewProject(m_prompter, QStringLiteral("广电工程"), QString(), QStringLiteral("空白工程"),
                               QStringLiteral("qdrv"), &plan));
    ASSERT_TRUE(m_session.createProject(plan));
    // The library and VAT mode come from the project kind, not from the fixture's default library.
    EXPECT_EQ(m_state.projectLibraryName, QStringLiteral("广电定额2016"));
    EXPECT_EQ(m_state.projectExtension, QStringLiteral("qdrv"));
    EXPECT_EQ(m_state.workingCopyPath, workingCopyPath(plan.target, QStringLiteral("qdrv")));
    EXPECT_EQ(m_state.vatMode, QStringLiteral("营改增"));
}

TEST_F(Session, ANewProjectWhoseTemplateOpensOnAUnitItemAsksForItsSettings)
{
    const QString templateFile = project(QStringLiteral("模板文件/线路模板.qdrp"));
    // Gives the template's 工程名称 entry a value beginning with [A1]; in this test that is what makes
    // the new project open on a unit item.
    ASSERT_TRUE(execOn(templateFile, QStringLiteral("UPDATE xtxx SET nr = '[A1]光缆线路' WHERE mc = '工程名称'")));
    NewProjectPlan plan;
    // With no name and no folder the plan falls back to 未命名工程 in 我的工程.
    ASSERT_TRUE(planNewProject(m_prompter, QString(), QString(), QStringLiteral("线路模板"), QStringLiteral("qdrp"),
                               &plan));
    EXPECT_EQ(plan.target, m_home.file(QStringLiteral("我的工程/未命名工程.qdrp")));
    ASSERT_TRUE(m_session.createProject(plan, QDate(2024, 5, 3)));
    // The settings event carries the mode caption, the project name and the date passed to
    // createProject in its formatted form.
    EXPECT_EQ(m_events.constLast(), QStringLiteral("settings 工程属性 未命名工程 2024年5月3日"));
    // "未命名" projects stay out of the recent list.
    EXPECT_TRUE(recentPaths().isEmpty());
}

// ----------------------------------------------------------------- recovery

TEST_F(Session, RecoveryMovesEveryLeftOverCopyToAFreshNameAfterOneQuestion)
{
    const QString telecom = project(QStringLiteral("别处/报价.qdrp"));
    const QString broadcast = project(QStringLiteral("别处/广电.qdrv"));
    const QString telecomCopy = workingCopyPath(telecom, QStringLiteral("qdrp"));
    const QString broadcastCopy = workingCopyPath(broadcast, QStringLiteral("qdrv"));
    // One leftover copy of each kind; only the telecom copy has an edit of its own.
    ASSERT_TRUE(QFile::copy(telecom, telecomCopy));
    ASSERT_TRUE(QFile::copy(broadcast, broadcastCopy));
    ASSERT_TRUE(execOn(telecomCopy, QStringLiteral("UPDATE gcxx SET 项目名称 = '恢复的报价' WHERE 索引 = '01'")));
    // 我的工程 already holds a file of that title: it is never replaced.
    const QString existing = m_home.file(QStringLiteral("我的工程/报价.qdrp"));
    // A file with the same title already sits in 我的工程, so a recovered copy must take another name.
    ASSERT_TRUE(QFile::copy(telecom, existing));
    const QByteArray existingBytes = fileBytes(existing);

    // No: the copies recover nothing, but they leave the program folder,
    // each put aside in 备份文件 as a project that opens, so that opening
    // 报价 gives the file as saved and nothing is lost.
    m_prompter.queueAnswer(Answer::No);
    QStringList setAside;
    // With No nothing is recovered, but the set-aside paths come back through the out parameter.
    EXPECT_TRUE(m_session.recoverWorkingCopies(&setAside).isEmpty());
    // Each copy is set aside under its title plus (上次意外退出), keeping its own extension.
    EXPECT_EQ(setAside, (QStringList {m_home.file(QStringLiteral("备份文件/报价(上次意外退出).qdrp")),
                                      m_home.file(QStringLiteral("备份文件/广电(上次意外退出).qdrv"))}));
    EXPECT_EQ(rootName(setAside.value(0)), QStringLiteral("恢复的报价"));
    EXPECT_TRUE(isProjectFile(setAside.value(1)));
    EXPECT_FALSE(QFileInfo::exists(telecomCopy) || QFileInfo::exists(broadcastCopy));
    // Declined again later, the next copy of the same title takes the next name.
    ASSERT_TRUE(QFile::copy(telecom, telecomCopy));
    m_prompter.queueAnswer(Answer::No);
    EXPECT_TRUE(m_session.recoverWorkingCopies(&setAside).isEmpty());
    // The earlier set-aside file keeps its name, so the new one gets (2).
    EXPECT_EQ(setAside, QStringList {m_home.file(QStringLiteral("备份文件/报价(上次意外退出)(2).qdrp"))});
    EXPECT_EQ(rootName(m_home.file(QStringLiteral("备份文件/报价(上次意外退出).qdrp"))), QStringLiteral("恢复的报价"));

    ASSERT_TRUE(QFile::copy(telecom, telecomCopy));
    ASSERT_TRUE(QFile::copy(broadcast, broadcastCopy));
    ASSERT_TRUE(execOn(telecomCopy, QStringLiteral("UPDATE gcxx SET 项目名称 = '恢复的报价' WHERE 索引 = '01'")));
    m_prompter.clear();
    m_prompter.queueAnswer(Answer::Yes);
    const QStringList recovered = m_session.recoverWorkingCopies();
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("系统检测到你上次意外退出,是否恢复上次文件？")});
    // 报价 takes (2) because 报价.qdrp exists; 广电 keeps its plain name.
    EXPECT_EQ(recovered, (QStringList {m_home.file(QStringLiteral("我的工程/报价(2).qdrp")),
                                       m_home.file(QStringLiteral("我的工程/广电.qdrv"))}));
    EXPECT_EQ(rootName(recovered.value(0)), QStringLiteral("恢复的报价"));
    EXPECT_TRUE(isProjectFile(recovered.value(1)));
    // The existing file is never overwritten.
    EXPECT_EQ(fileBytes(existing), existingBytes);
    EXPECT_FALSE(QFileInfo::exists(telecomCopy));
    EXPECT_FALSE(QFileInfo::exists(broadcastCopy));

    // Nothing left: no question at the next start.
    m_prompter.clear();
    // With no copies left, recovery returns nothing and asks nothing.
    EXPECT_TRUE(m_session.recoverWorkingCopies().isEmpty());
    EXPECT_TRUE(m_prompter.messages().isEmpty());
}

// A crash leaves the last edits in the copy's log. The recovered file holds
// them in itself and, like every saved project, has no log beside it.
TEST_F(Session, RecoveryTakesTheEditsInTheLogAndLeavesNoLogBesideTheFile)
{
    const QString source = project(QStringLiteral("别处/断电.qdrp"));
    const QString crashed = workingCopyPath(source, QStringLiteral("qdrp"));
    {
        const QString live = m_home.file(QStringLiteral("live.qdrp"));
        ASSERT_TRUE(QFile::copy(source, live));
        Database db;
        ASSERT_TRUE(db.open(live));
        // Switching the database to a write-ahead log means the update below lands in the -wal
        // file.
        ASSERT_TRUE(db.useWriteAheadLog());
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE gcxx SET 项目名称 = '日志里的名称' WHERE 索引 = '01'")));
        // The files as a kill leaves them: the edit only in the log.
        ASSERT_TRUE(QFile::copy(live, crashed));
        ASSERT_TRUE(QFile::copy(live + QStringLiteral("-wal"), crashed + QStringLiteral("-wal")));
    }
    m_prompter.queueAnswer(Answer::Yes);
    const QStringList recovered = m_session.recoverWorkingCopies();
    ASSERT_EQ(recovered, QStringList {m_home.file(QStringLiteral("我的工程/断电.qdrp"))});
    EXPECT_EQ(rootName(recovered.first()), QStringLiteral("日志里的名称"));
    // The recovered file holds the edit by itself, with no log, shared-memory file or journal
    // beside it.
    for (const char *side : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(recovered.first() + QString::fromLatin1(side))) << side;
    EXPECT_FALSE(QFileInfo::exists(crashed));
}

TEST_F(Session, RecoveryKeepsACopyItCannotVerifyAndOneThatIsInUse)
{
    const QString broken = programFile(QStringLiteral("~$坏的-0badc0de.qdrp"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    // A real project's working copy, held locked below as another running program would hold it.
    const QString inUse = workingCopyPath(project(QStringLiteral("别处/在用.qdrp")), QStringLiteral("qdrp"));
    ASSERT_TRUE(QFile::copy(m_home.file(QStringLiteral("别处/在用.qdrp")), inUse));
    WorkingCopyLock held(inUse);
    ASSERT_TRUE(held.tryLock());

    m_prompter.queueAnswer(Answer::Yes);
    EXPECT_TRUE(m_session.recoverWorkingCopies().isEmpty());
    // The recovery question plus exactly one further message.
    EXPECT_EQ(m_prompter.messages().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(broken));
    EXPECT_TRUE(QFileInfo::exists(inUse));
    // Nothing was recovered into 我的工程, and both copies stay where they were.
    EXPECT_EQ(QDir(m_home.file(QStringLiteral("我的工程"))).entryList(QDir::Files | QDir::Hidden), QStringList {});
}

// Leaves at target what a crash in the middle of a large write leaves: the
// file already holding pages of the unfinished transaction, its journal the
// pages from before. source stays as it was.
void leaveInterruptedWrite(const QString &source, const QString &target, const QString &scratch)
{
    ASSERT_TRUE(QFile::copy(source, scratch));
    Database db;
    ASSERT_TRUE(db.open(scratch));
    // A cache of two pages forces SQLite to spill changed pages into the database file before the
    // commit, so the original pages are first saved to the rollback journal.
    ASSERT_TRUE(db.execScript(QStringLiteral("PRAGMA cache_size=2; BEGIN;")));
    // 400 rows, each name padded to 200 characters with x, are far more than two pages can hold,
    // so the spill happens.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 项目名称) VALUES ('A1', ?)"),
                            {QStringLiteral("未完成的写入%1").arg(i, 200, 10, QLatin1Char('x'))}));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE gcxx SET 项目名称 = '半途' WHERE 索引 = '01'")));
    // Proves that the transaction really left a journal, so the copy below has a hot journal.
    ASSERT_TRUE(QFileInfo::exists(scratch + QStringLiteral("-journal")));
    QFile::remove(target);
    // File and journal are copied mid-transaction, the way a crash leaves them.
    ASSERT_TRUE(QFile::copy(scratch, target));
    ASSERT_TRUE(QFile::copy(scratch + QStringLiteral("-journal"), target + QStringLiteral("-journal")));
    // Rolled back so that the scratch database ends cleanly; target keeps the copied half-written
    // state.
    db.execScript(QStringLiteral("ROLLBACK"));
}

TEST_F(Session, RecoveryTakesTheLastCommittedStateOfACopyLeftInsideATransaction)
{
    const QString source = project(QStringLiteral("别处/中断.qdrp"));
    const QString copy = workingCopyPath(source, QStringLiteral("qdrp"));
    leaveInterruptedWrite(source, copy, m_home.file(QStringLiteral("scratch.qdrp")));
    // The root as last committed in the untouched source.
    const QString committedRoot = rootName(source);

    m_prompter.queueAnswer(Answer::Yes);
    const QStringList recovered = m_session.recoverWorkingCopies();
    ASSERT_EQ(recovered.size(), 1);
    Database result;
    ASSERT_TRUE(result.open(recovered.first(), nullptr, Database::Access::ReadOnly));
    // The recovered file passes the integrity check, holds none of the unfinished rows, and has
    // the last committed root.
    EXPECT_EQ(result.queryValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(result.queryValue(QStringLiteral("SELECT count(*) FROM b3j WHERE 项目名称 LIKE '未完成%'")).toInt(), 0);
    EXPECT_EQ(result.queryValue(QStringLiteral("SELECT 项目名称 FROM gcxx WHERE 索引 = '01'")).toString(), committedRoot);
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The copy and its journal are both gone after recovery.
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-journal")));
}

TEST_F(Session, OpeningAFileACrashLeftInsideATransactionWorksOnItsCommittedState)
{
    const QString clean = project(QStringLiteral("别处/共享.qdrp"));
    const QString committedRoot = rootName(clean);
    const QString shared = m_home.file(QStringLiteral("共享盘/共享.qdrp"));
    QDir().mkpath(QFileInfo(shared).absolutePath());
    leaveInterruptedWrite(clean, shared, m_home.file(QStringLiteral("scratch2.qdrp")));

    // Set explicitly so that the shared file is opened through a working copy.
    m_state.openInPlace = false;
    ASSERT_EQ(m_session.opengcfile(shared), ProjectSession::OpenOutcome::Opened);
    // The checks run on the session's own connection, so they see exactly what the session works
    // on.
    const Database &open = m_state.projectConnection;
    EXPECT_EQ(open.queryValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(open.queryValue(QStringLiteral("SELECT count(*) FROM b3j WHERE 项目名称 LIKE '未完成%'")).toInt(), 0);
    EXPECT_EQ(open.queryValue(QStringLiteral("SELECT 项目名称 FROM gcxx WHERE 索引 = '01'")).toString(), committedRoot);
}

// ------------------------------------------------------- the working copy's log

namespace {

// The two bytes of a database header that say whether its changes go
// through a rollback journal (1) or a write-ahead log (2).
QByteArray journalModeBytes(const QString &path)
{
    // In the SQLite header, offset 18 holds the write version and offset 19 the read version; both
    // are returned.
    return fileBytes(path).mid(18, 2);
}

// What a program killed while editing leaves: the working copy as its last
// checkpoint wrote it, and beside it the log holding the later commits.
void leaveCopyWithWorkInItsLog(const QString &source, const QString &copy, const QString &scratch,
                               const QString &work)
{
    ASSERT_TRUE(QFile::copy(source, scratch));
    Database db;
    ASSERT_TRUE(db.open(scratch));
    ASSERT_TRUE(db.useWriteAheadLog());
    // Automatic checkpoints are off, so the commit stays in the log and never reaches the file.
    ASSERT_TRUE(db.execScript(QStringLiteral("PRAGMA wal_autocheckpoint=0;")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE gcxx SET 项目名称 = ? WHERE 索引 = '01'"), {work}));
    // Confirms that the log really holds the commit before it is copied.
    ASSERT_GT(QFileInfo(scratch + QStringLiteral("-wal")).size(), 0);
    // Copied while still open: closing would play the log into the file.
    ASSERT_TRUE(QFile::copy(scratch, copy));
    ASSERT_TRUE(QFile::copy(scratch + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
}

} // namespace

TEST_F(Session, TheWorkingCopyLogsItsCommitsAndTheSavedFileOpensAlone)
{
    const QString file = project(QStringLiteral("工程/日志.qdrp"));
    ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
    const QString copy = m_state.workingCopyPath;
    // The working copy runs in write-ahead-log mode while the project is open.
    EXPECT_EQ(m_state.projectConnection.queryValue(QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("wal"));
    // NORMAL: commits into the log are not forced to disk one by one.
    EXPECT_EQ(m_state.projectConnection.queryValue(QStringLiteral("PRAGMA synchronous")).toInt(), 1);
    edit(QStringLiteral("保存的工作"));
    ASSERT_TRUE(m_session.save());

    // The saved file is a rollback-journal database with nothing beside it,
    // so it opens from anywhere and holds the work by itself.
    EXPECT_EQ(journalModeBytes(file), QByteArray("\x01\x01", 2));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_EQ(rootName(file), QStringLiteral("保存的工作"));

    m_prompter.setDefaultAnswer(Answer::No);
    ASSERT_TRUE(m_session.closeProject());
    // Closing removes the copy together with its log, shared-memory file and journal.
    for (const char *part : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(copy + QLatin1String(part))) << part;
}

TEST_F(Session, WorkALeftOverCopyHoldsInItsLogIsNeverLost)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString work = QStringLiteral("日志中的工作");
    const struct
    {
        const char *name;
        bool recover; // recovery at start-up; otherwise opening the file
    } cases[] = {{"opening the file", false}, {"recovery at start-up", true}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own numbered project and scratch file.
        const QString file = project(QStringLiteral("工程/遗留%1.qdrp").arg(++n));
        const QString copy = workingCopyPath(file, QStringLiteral("qdrp"));
        leaveCopyWithWorkInItsLog(file, copy, m_home.file(QStringLiteral("scratch%1.qdrp").arg(n)), work);
        // Saved after the copy's last checkpoint, but before the last commit:
        // the copy holds the later work and no question is due.
        setModified(copy, now.addSecs(-7200));
        setModified(file, now.addSecs(-3600));
        setModified(copy + QStringLiteral("-wal"), now);

        m_prompter.clear();
        if (c.recover) {
            m_prompter.queueAnswer(Answer::Yes);
            const QStringList recovered = m_session.recoverWorkingCopies();
            ASSERT_EQ(recovered.size(), 1);
            EXPECT_EQ(rootName(recovered.first()), work);
            // Removed so the next case does not find it in 我的工程.
            QFile::remove(recovered.first());
        } else {
            ASSERT_EQ(m_session.opengcfile(file), Outcome::Opened);
            EXPECT_EQ(m_prompter.texts(), QStringList {});
            EXPECT_EQ(m_state.rootItemName, work);
            // The work from the log counts as unsaved in the opened copy.
            EXPECT_TRUE(m_session.hasUnsavedChanges());
            m_prompter.setDefaultAnswer(Answer::No);
            ASSERT_TRUE(m_session.closeProject());
        }
        // Either way the copy, its log and its shared-memory file are gone.
        for (const char *part : {"", "-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(copy + QLatin1String(part))) << part;
    }
}
