/*
 * Tests working copies of project files kept in the program folder. workingCopyPath names a copy
 * "~$" + title + "-…" plus the edition's extension, unique per cleaned source path, and
 * workingCopyTitle recovers the title. WorkingCopyLock holds a copy through the lock file at
 * workingCopyLockPath, and isWorkingCopyHeld reports whether any holder has it.
 * leftoverWorkingCopies and cleanupWorkingCopies find and delete unheld copies of one extension.
 * Lock files left by dead processes count as stale and are removed.
 */
#include "projectfiles/workingcopies.h"
#include "common/programfolder.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// Creates missing folders and writes a few bytes, so the file exists with content.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("copy");
}

// A process id that surely belongs to no running process: that of a child
// that has already ended.
qint64 deadProcessId()
{
    QProcess child;
    // Relies on a program named true being found on the PATH.
    child.start(QStringLiteral("true"), {});
    EXPECT_TRUE(child.waitForStarted());
    // The id is read before the wait, because QProcess reports 0 once no process is running.
    const qint64 pid = child.processId();
    EXPECT_TRUE(child.waitForFinished());
    return pid;
}

// The lock file a program leaves behind when it dies holding the lock.
void writeStaleLock(const QString &copyPath, qint64 pid)
{
    QFile lock(workingCopyLockPath(copyPath));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // Writes the lines a QLockFile writes (process id, application name, this host's name), so
    // staleness depends only on whether that process is still alive.
    lock.write(QByteArray::number(pid) + "\nquadrel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
}

} // namespace

TEST(WorkingCopies, NamesAreUniquePerSourcePath)
{
    TestHome home;
    const QString first = home.file(QStringLiteral("甲/报价.qdrp"));
    const QString second = home.file(QStringLiteral("乙/报价.qdrp"));
    touch(first);
    touch(second);

    const QString firstCopy = workingCopyPath(first, QStringLiteral("qdrp"));
    const QString secondCopy = workingCopyPath(second, QStringLiteral("qdrp"));
    // Two projects with the same title in different folders must not share a copy.
    EXPECT_NE(firstCopy, secondCopy);
    for (const QString &copy : {firstCopy, secondCopy}) {
        EXPECT_EQ(QFileInfo(copy).absolutePath(), programFolder());
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("~$报价-"))) << copy.toStdString();
        EXPECT_TRUE(copy.endsWith(QStringLiteral(".qdrp")));
        EXPECT_EQ(workingCopyTitle(copy), QStringLiteral("报价"));
    }
    // The same file reached another way finds the same copy; the extension
    // follows the edition.
    EXPECT_EQ(workingCopyPath(home.file(QStringLiteral("甲/./../甲/报价.qdrp")), QStringLiteral("qdrp")), firstCopy);
    // "qdrp" and "qdrv" are both four characters, so chopping them shows that everything else in
    // the name matches.
    EXPECT_EQ(workingCopyPath(first, QStringLiteral("qdrv")).chopped(4), firstCopy.chopped(4));

    // Only the last extension is stripped, so "a.b.qdrp" keeps the title "a.b".
    EXPECT_EQ(workingCopyTitle(workingCopyPath(home.file(QStringLiteral("a.b.qdrp")), QStringLiteral("qdrp"))),
              QStringLiteral("a.b"));
    // Copies named by title alone (left by older runs) keep their title.
    EXPECT_EQ(workingCopyTitle(programFile(QStringLiteral("~$报价.qdrp"))), QStringLiteral("报价"));
}

TEST(WorkingCopies, LockIsExclusiveUntilReleased)
{
    TestHome home;
    const QString copy = programFile(QStringLiteral("~$报价-00000000.qdrp"));
    touch(copy);
    WorkingCopyLock holder(copy);
    ASSERT_TRUE(holder.tryLock());
    // tryLock on an object that already holds the lock succeeds again.
    EXPECT_TRUE(holder.tryLock());
    EXPECT_TRUE(isWorkingCopyHeld(copy));
    {
        WorkingCopyLock other(copy);
        // The lock is held per object, not per process: a second object in this same process is
        // refused.
        EXPECT_FALSE(other.tryLock());
        EXPECT_FALSE(other.isLocked());
    }
    // Moving hands the hold to the new object without releasing it in between.
    WorkingCopyLock moved = std::move(holder);
    EXPECT_TRUE(moved.isLocked());
    EXPECT_TRUE(isWorkingCopyHeld(copy));
    moved.unlock();
    EXPECT_FALSE(isWorkingCopyHeld(copy));
    // Unlocking removes the lock file itself.
    EXPECT_FALSE(QFileInfo::exists(workingCopyLockPath(copy)));

    // A lock left by a program that died is taken over.
    writeStaleLock(copy, deadProcessId());
    WorkingCopyLock next(copy);
    EXPECT_TRUE(next.tryLock());
}

TEST(WorkingCopies, CleanupDeletesOnlyUnheldCopiesOfTheExtension)
{
    TestHome home;
    QDir().mkpath(programFolder());
    const auto copy = [](const char *name) { return programFile(QString::fromUtf8(name)); };
    const QString heldHere = copy("~$甲-11111111.qdrp");
    const QString heldElsewhere = copy("~$乙-22222222.qdrp");
    const QString leftover = copy("~$丙-33333333.qdrp");
    const QString staleLocked = copy("~$丁-44444444.qdrp");
    const QString otherExtension = copy("~$戊-55555555.qdrv");
    const QString project = copy("报价.qdrp");
    // "~$" in the middle of a name does not make the file a working copy.
    const QString otherName = copy("a~$b.qdrp");
    // This copy is never created, so only its stale lock file exists.
    const QString orphanLockCopy = copy("~$己-66666666.qdrp");
    for (const QString &file : {heldHere, heldElsewhere, leftover, staleLocked, otherExtension, project, otherName})
        touch(file);
    const qint64 deadPid = deadProcessId();
    writeStaleLock(staleLocked, deadPid);
    writeStaleLock(orphanLockCopy, deadPid);

    WorkingCopyLock ours(heldHere);
    ASSERT_TRUE(ours.tryLock());
    // Another program's hold, as seen from here: a lock taken through a
    // lock file object of its own.
    QLockFile theirs(workingCopyLockPath(heldElsewhere));
    // A stale time of 0 means QLockFile never treats this lock as stale by age. tryLock(0) does
    // not wait.
    theirs.setStaleLockTime(0);
    ASSERT_TRUE(theirs.tryLock(0));

    // Held copies, whichever object holds them, are never reported as left-overs.
    EXPECT_EQ(leftoverWorkingCopies(QStringLiteral("qdrp")), (QStringList {staleLocked, leftover}));
    // The count covers deleted copies only. The orphan lock file is removed too, but is not
    // counted.
    EXPECT_EQ(cleanupWorkingCopies(QStringLiteral("qdrp")), 2);

    const struct
    {
        QString path;
        bool kept;
    } expected[] = {
        {heldHere, true},       {heldElsewhere, true}, {leftover, false}, {staleLocked, false},
        {otherExtension, true}, {project, true},       {otherName, true},
    };
    for (const auto &e : expected)
        EXPECT_EQ(QFileInfo::exists(e.path), e.kept) << e.path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(workingCopyLockPath(staleLocked)));
    EXPECT_FALSE(QFileInfo::exists(workingCopyLockPath(orphanLockCopy)));
    EXPECT_TRUE(QFileInfo::exists(workingCopyLockPath(heldHere)));
    EXPECT_TRUE(QFileInfo::exists(workingCopyLockPath(heldElsewhere)));

    // Once released, the copies are left-overs like any other.
    ours.unlock();
    theirs.unlock();
    // heldHere and heldElsewhere are the two copies deleted now. The .qdrv copy is still outside
    // the extension.
    EXPECT_EQ(cleanupWorkingCopies(QStringLiteral("qdrp")), 2);
    EXPECT_FALSE(QFileInfo::exists(heldHere));
    EXPECT_FALSE(QFileInfo::exists(heldElsewhere));
    EXPECT_TRUE(QFileInfo::exists(otherExtension));
    EXPECT_TRUE(leftoverWorkingCopies(QStringLiteral("qdrp")).isEmpty());

    // An extension is never a pattern.
    EXPECT_EQ(cleanupWorkingCopies(QStringLiteral("*")), 0);
    EXPECT_EQ(cleanupWorkingCopies(QString()), 0);
    EXPECT_TRUE(QFileInfo::exists(otherExtension));
}
