#include "projectfiles/workingcopies.h"

#include "common/fileutil.h"
#include "common/programfolder.h"
#include "projectfiles/filelock.h"
#include "projectfiles/projectfileutil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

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

// Who holds the lock, for a person looking at the file; the hold itself is
// the FileLock. The lines are those QLockFile writes, which older runs used.
QByteArray holderNote()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + "\nquadrel\n"
           + QSysInfo::machineHostName().toUtf8() + '\n';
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
      m_lock(std::make_unique<FileLock>())
{
}

WorkingCopyLock::~WorkingCopyLock()
{
    unlock();
}

WorkingCopyLock::WorkingCopyLock(WorkingCopyLock &&other) noexcept = default;
WorkingCopyLock &WorkingCopyLock::operator=(WorkingCopyLock &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_copyPath = std::move(other.m_copyPath);
        m_lock = std::move(other.m_lock);
    }
    return *this;
}

bool WorkingCopyLock::tryLock()
{
    if (!m_lock)
        m_lock = std::make_unique<FileLock>();
    if (m_lock->isLocked())
        return true;
    if (!m_lock->tryLock(workingCopyLockPath(m_copyPath), FileLock::Create::IfMissing))
        return false;
    m_lock->write(holderNote());
    return true;
}

bool WorkingCopyLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

void WorkingCopyLock::unlock()
{
    // Held while it goes, so that the file is never there without a holder
    // for someone else to mistake.
    if (m_lock)
        m_lock->removeAndRelease();
}

bool isWorkingCopyHeld(const QString &copyPath)
{
    return isFileLockHeld(workingCopyLockPath(copyPath));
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
        // opening the copy in between; the lock file goes last.
        FileLock guard;
        if (!guard.tryLock(workingCopyLockPath(copy), FileLock::Create::IfMissing))
            continue;
        if (QFileInfo::exists(copy) && removeDatabaseFile(copy))
            ++deleted;
        guard.removeAndRelease();
    }
    return deleted;
}

int cleanupWorkingCopies(const QString &extension)
{
    const int deleted = cleanupWorkingCopies(copiesInProgramFolder(extension));
    // Lock files whose copy is gone: a stale one goes, a held one stays.
    for (const QString &lockPath : copiesInProgramFolder(extension, QStringLiteral(".lock"))) {
        if (QFileInfo::exists(lockPath.chopped(5)))
            continue;
        FileLock guard;
        if (guard.tryLock(lockPath, FileLock::Create::Never))
            guard.removeAndRelease();
    }
    return deleted;
}

} // namespace Quadrel
