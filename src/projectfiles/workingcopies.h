#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace Quadrel {

class FileLock;

// A project file is edited through a working copy in the program folder.
//
// Naming: programFolder() + "/~$" + title + "-" + hash + "." + extension,
// where title is the FileTitle of the project file and hash the first 8 hex
// digits of the SHA-1 of the file's canonical path (its cleaned absolute
// path while it does not exist), UTF-8 encoded. Two projects of the same
// title in different folders therefore get two copies, and the same file
// always finds its own copy again, also after a crash.
//
// Locking: while a project is open, the program holds copy + ".lock" through
// WorkingCopyLock. Take the lock before creating or opening the copy, so that
// a clean-up running in another program never deletes a copy in use. The
// hold is a FileLock, which the system drops with its process: a lock file
// left by a program that died, whatever it holds (nothing, when the program
// died while making it), is stale and is taken over.
QString workingCopyPath(const QString &sourcePath, const QString &extension);

// The project title a working copy was named after, for crash recovery:
// "~$报价-1a2b3c4d.qdrp" -> "报价". A copy named without the hash (older
// runs) gives its plain title.
QString workingCopyTitle(const QString &copyPath);

// copyPath + ".lock"
QString workingCopyLockPath(const QString &copyPath);

// Holds the lock of one working copy for as long as it lives (or until
// unlock()).
class WorkingCopyLock
{
public:
    explicit WorkingCopyLock(const QString &copyPath);
    ~WorkingCopyLock();
    WorkingCopyLock(WorkingCopyLock &&other) noexcept;
    WorkingCopyLock &operator=(WorkingCopyLock &&other) noexcept;
    WorkingCopyLock(const WorkingCopyLock &) = delete;
    WorkingCopyLock &operator=(const WorkingCopyLock &) = delete;

    // Takes the lock without waiting; false when a running program holds it.
    bool tryLock();
    bool isLocked() const;
    void unlock();
    QString copyPath() const { return m_copyPath; }

private:
    QString m_copyPath;
    std::unique_ptr<FileLock> m_lock;
};

// True while a running program (this one included) holds the copy's lock.
bool isWorkingCopyHeld(const QString &copyPath);

// The working copies "~$*." + extension in the program folder that no running
// program holds: what a crash left behind. Full paths, in code-point order.
QStringList leftoverWorkingCopies(const QString &extension);

// Deletes the working copies "~$*." + extension of the program folder that
// no running program holds, and their stale lock files. Files of other
// extensions and other names stay. Returns the number of copies deleted.
int cleanupWorkingCopies(const QString &extension);

// Deletes those of the given working copies that no running program holds;
// returns the number deleted.
int cleanupWorkingCopies(const QStringList &copies);

} // namespace Quadrel
