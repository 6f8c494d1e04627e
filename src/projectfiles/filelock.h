#pragma once

#include <QByteArray>
#include <QString>

namespace Quadrel {

// An exclusive lock on one file (flock), held through an open descriptor.
// The system lets go of it when the holding process ends, however it ends,
// so whether a file is held never depends on what it contains: an empty or
// garbled lock file that nobody holds is simply free, and one that a running
// program holds is held even before that program wrote a word into it.
class FileLock
{
public:
    enum class Create { IfMissing, Never };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock of path without waiting. False when another holder has
    // it (another program, or another FileLock of this one), or the file
    // cannot be opened (also: missing, with Create::Never).
    bool tryLock(const QString &path, Create create);
    bool isLocked() const { return m_fd >= 0; }

    // Replaces the contents of the held file.
    bool write(const QByteArray &contents);
    // Lets go; the file stays.
    void release();
    // Deletes the file while still holding it, then lets go, so that nobody
    // takes over the file in between.
    void removeAndRelease();

private:
    QString m_path;
    int m_fd = -1;
};

// True while a running program (this one included) holds the lock of the
// existing file path. A file that cannot be opened to find out counts as
// held: better to leave a file behind than to take one in use.
bool isFileLockHeld(const QString &path);

} // namespace Quadrel
