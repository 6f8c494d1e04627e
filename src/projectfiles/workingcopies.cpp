#include "projectfiles/workingcopies.h"

#include "common/fileutil.h"
#include "common/programfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace Quadrel {

namespace {

const QString kCopyPrefix = QStringLiteral("~$");

// An extension goes into a wildcard pattern; only a plain word may, so that
// a clean-up can never widen to other files.
bool isPlainExtension(const QString &extension)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    return plain.match(extension).hasMatch();
}

// The lock marks a copy in use for as long as a project stays open, which
// is far beyond QLockFile's default stale time; only a dead owner makes it
// stale.
std::unique_ptr<QLockFile> makeLock(const QString &copyPath)
{
    auto lock = std::make_unique<QLockFile>(workingCopyLockPath(copyPath));
    lock->setStaleLockTime(0);
    return lock;
}

QStringList copiesInProgramFolder(const QString &extension, const QString &suffix = QString())
{
    if (!isPlainExtension(extension))
        return {};
    const QDir folder(programFolder());
    const QStringList names = folder.entryList({kCopyPrefix + QStringLiteral("*.") + extension + suffix},
                                               QDir::Files | QDir::CaseSensitive, QDir::NoSort);
    QStringList paths;
    for (const QString &name : names)
        paths.append(folder.filePath(name));
    paths.sort();
    return paths;
}

} // namespace

QString workingCopyPath(const QString &sourcePath, const QString &extension)
{
    const QFileInfo info(sourcePath);
    QString identity = info.canonicalFilePath();
    if (identity.isEmpty())
        identity = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return programFile(kCopyPrefix + FileTitle(sourcePath) + QLatin1Char('-') + QString::fromLatin1(hash)
                       + QLatin1Char('.') + extension);
}

QString workingCopyTitle(const QString &copyPath)
{
    QString name = QFileInfo(copyPath).fileName();
    if (name.startsWith(kCopyPrefix))
        name.remove(0, kCopyPrefix.size());
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    static const QRegularExpression hashSuffix(QStringLiteral("-[0-9a-f]{8}$"));
    name.remove(hashSuffix);
    return name;
}

QString workingCopyLockPath(const QString &copyPath)
{
    return copyPath + QStringLiteral(".lock");
}

WorkingCopyLock::WorkingCopyLock(const QString &copyPath)
    : m_copyPath(copyPath),
      m_lock(makeLock(copyPath))
{
}

WorkingCopyLock::~WorkingCopyLock() = default;
WorkingCopyLock::WorkingCopyLock(WorkingCopyLock &&other) noexcept = default;
WorkingCopyLock &WorkingCopyLock::operator=(WorkingCopyLock &&other) noexcept = default;

bool WorkingCopyLock::tryLock()
{
    if (!m_lock)
        m_lock = makeLock(m_copyPath);
    return m_lock->isLocked() || m_lock->tryLock(0);
}

bool WorkingCopyLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

void WorkingCopyLock::unlock()
{
    if (m_lock)
        m_lock->unlock();
}

bool isWorkingCopyHeld(const QString &copyPath)
{
    auto probe = makeLock(copyPath);
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    // A lock that cannot even be checked counts as held: better to leave a
    // copy behind than to delete one in use.
    return true;
}

QStringList leftoverWorkingCopies(const QString &extension)
{
    QStringList leftovers;
    for (const QString &copy : copiesInProgramFolder(extension)) {
        if (!isWorkingCopyHeld(copy))
            leftovers.append(copy);
    }
    return leftovers;
}

int cleanupWorkingCopies(const QStringList &copies)
{
    int deleted = 0;
    for (const QString &copy : copies) {
        // Holding the lock while deleting keeps another program from
        // opening the copy in between; unlocking then removes the lock file.
        auto guard = makeLock(copy);
        if (!guard->tryLock(0))
            continue;
        if (QFile::remove(copy)) {
            ++deleted;
            QFile::remove(copy + QStringLiteral("-journal"));
        }
        guard->unlock();
    }
    return deleted;
}

int cleanupWorkingCopies(const QString &extension)
{
    const int deleted = cleanupWorkingCopies(copiesInProgramFolder(extension));
    // Lock files whose copy is gone: a stale one is taken over and thereby
    // removed, a live one stays.
    for (const QString &lockPath : copiesInProgramFolder(extension, QStringLiteral(".lock"))) {
        const QString copy = lockPath.chopped(5);
        if (QFileInfo::exists(copy))
            continue;
        auto guard = makeLock(copy);
        if (guard->tryLock(0))
            guard->unlock();
    }
    return deleted;
}

} // namespace Quadrel
