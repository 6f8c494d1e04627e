/*
 * Holds an exclusive flock on a named file through an open descriptor, which FileLock owns and
 * moves but never copies; closing that descriptor is what lets the lock go. tryLock checks that
 * the locked file is still the one under its name, because removeAndRelease unlinks the file
 * before closing. isFileLockHeld probes another holder by trying the lock itself.
 */
#include "projectfiles/filelock.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quadrel {

FileLock::~FileLock()
{
    release();
}

// The source gets -1, so its destructor closes nothing.
FileLock::FileLock(FileLock &&other) noexcept
    : m_path(std::move(other.m_path)),
      m_fd(std::exchange(other.m_fd, -1))
{
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    // Without this check, a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        release();
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool FileLock::tryLock(const QString &path, Create create)
{
    // Any lock already held is dropped first, so a failed call leaves none.
    release();
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_RDWR | O_CLOEXEC | (create == Create::IfMissing ? O_CREAT : 0);
    // A holder that lets go deletes the file before closing it; whoever
    // opened the old file meanwhile holds a lock of a name that is gone and
    // tries again on the file now there.
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::open(name.constData(), flags, 0644);
        // Without write permission, a read-only descriptor can still take the flock.
        if (fd < 0 && errno == EACCES)
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // LOCK_NB makes a held lock fail at once instead of waiting.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held;
        struct stat named;
        // If the device and inode differ, or the name no longer exists, the lock is on an unlinked
        // file; after five such tries the result is false.
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            m_path = path;
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool FileLock::write(const QByteArray &contents)
{
    // A descriptor opened read-only fails at ftruncate, which requires write access.
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0)
        return false;
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::pwrite(m_fd, contents.constData() + done, size_t(contents.size() - done), off_t(done));
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void FileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

void FileLock::removeAndRelease()
{
    // The unlink comes before the close, so the name is gone while the lock is still held.
    if (m_fd >= 0)
        ::unlink(QFile::encodeName(m_path).constData());
    release();
}

bool isFileLockHeld(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    // Only a missing file reads as not held; other open errors, permission among them, read as
    // held.
    if (fd < 0)
        return errno != ENOENT;
    // Any lock taken by this probe is dropped by the close just below.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace Quadrel
