#include "projectfiles/projectfileutil.h"

#include "platform/base/errortext.h"
#include "projectfiles/filelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace Quadrel {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

std::filesystem::path fsPath(const QString &path)
{
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// A rename is only durable once the data it points at is on the disk.
bool flushToDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    return ::_commit(file.handle()) == 0;
#else
    return file.flush();
#endif
}

// The folder entry of a renamed file reaches the disk with its folder.
void flushFolder(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder)
#endif
}

// A temporary file beside a target, held (FileLock) from the moment it
// exists until it has been renamed or removed: a save of the same file in
// another running program sees it in use and leaves it alone.
struct Temporary
{
    QString path;
    FileLock hold;
};

QString temporaryPrefix(const QFileInfo &target)
{
    return QStringLiteral(".~") + target.fileName() + QLatin1Char('.');
}

void removeCompanions(const QString &path)
{
    for (const char *side : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(side));
}

// The temporary files of the saves to a target named name (any target for
// ".+"): ".~" + its name + "." + six letters or digits, as QTemporaryFile
// fills in "XXXXXX", and what SQLite keeps beside them.
QRegularExpression saveTemporaryName(const QString &name)
{
    return QRegularExpression(QStringLiteral("^(\\.~") + name
                              + QStringLiteral("\\.[A-Za-z0-9]{6})(-journal|-wal|-shm)?$"));
}

// A save that was killed half-way leaves its temporary file (as big as the
// project) and SQLite's files beside it, and nothing would ever remove them.
void removeAbandonedTemporaries(const QFileInfo &target)
{
    removeAbandonedFiles(target.absolutePath(), saveTemporaryName(QRegularExpression::escape(target.fileName())));
}

// Reserves a temporary file beside target, so that the final rename stays
// within one file system and a folder we may not write fails here, before
// anything else happened.
bool reserveTemporaryBeside(const QString &target, Temporary *temporary, QString *error)
{
    const QFileInfo info(target);
    if (!info.absoluteDir().exists()) {
        setError(error, QStringLiteral("文件夹%1不存在").arg(info.absolutePath()));
        return false;
    }
    removeAbandonedTemporaries(info);
    // Another program's clean-up may take a fresh file in the instant before
    // it is held; then another name is taken.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QTemporaryFile reserve(info.absolutePath() + QLatin1Char('/') + temporaryPrefix(info)
                               + QStringLiteral("XXXXXX"));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            setError(error, reserve.errorString());
            return false;
        }
        const QString path = reserve.fileName();
        reserve.close();
        if (!temporary->hold.tryLock(path, FileLock::Create::Never)) {
            QFile::remove(path);
            continue;
        }
        const QFileDevice::Permissions permissions = info.exists()
            ? QFile::permissions(target)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                  | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QFile::setPermissions(path, permissions);
        temporary->path = path;
        return true;
    }
    setError(error, QStringLiteral("无法在%1旁建立临时文件").arg(target));
    return false;
}

// Gives up a temporary file that did not become the target.
void discardTemporary(Temporary &temporary)
{
    removeCompanions(temporary.path);
    temporary.hold.removeAndRelease();
}

// The file a save really replaces: a symbolic link is followed to the file
// it names, so that the link stays a link and the file behind it gets the
// project. Empty for a loop of links.
QString resolveLinks(const QString &target)
{
    QFileInfo info(target);
    for (int depth = 0; info.isSymLink(); ++depth) {
        if (depth == 40)
            return QString();
        info.setFile(info.symLinkTarget());
    }
    return info.absoluteFilePath();
}

} // namespace

QString pathComponent(const QString &name)
{
    QString component;
    component.reserve(name.size());
    for (const QChar c : name)
        component.append(isSeparator(c) || c.category() == QChar::Other_Control ? QLatin1Char('_') : c);
    int start = 0;
    while (start < component.size() && (component.at(start) == QLatin1Char('.') || component.at(start).isSpace()))
        ++start;
    return component.mid(start).trimmed();
}

bool isNetworkPath(const QString &path)
{
    return path.size() > 2 && isSeparator(path.at(0)) && isSeparator(path.at(1));
}

bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    const QString canonicalA = first.canonicalFilePath();
    const QString canonicalB = second.canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

QString freshFilePath(const QString &folder, const QString &name, const QString &extension)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name + QLatin1Char('.') + extension);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = dir.filePath(name + QStringLiteral("(%1).").arg(n) + extension);
    return candidate;
}

bool writeDatabaseFile(const Database &source, const QString &path, QString *error)
{
    if (!source.isOpen()) {
        setError(error, QStringLiteral("数据库没有打开"));
        return false;
    }
    const QString target = resolveLinks(path);
    if (target.isEmpty()) {
        setError(error, QStringLiteral("%1 is a loop of symbolic links").arg(path));
        return false;
    }
    if (QFileInfo(target).isDir()) {
        setError(error, QStringLiteral("%1 is a folder").arg(target));
        return false;
    }
    Temporary temporary;
    if (!reserveTemporaryBeside(target, &temporary, error))
        return false;
    if (!source.backupTo(temporary.path, error)) {
        discardTemporary(temporary);
        return false;
    }
    if (!flushToDisk(temporary.path)) {
        discardTemporary(temporary);
        setError(error, QStringLiteral("无法将%1写入磁盘").arg(temporary.path));
        return false;
    }
    // rename(2) replaces the target in one step: until then the old file is
    // whole under its name, afterwards the new one.
    std::error_code failure;
    std::filesystem::rename(fsPath(temporary.path), fsPath(target), failure);
    if (failure) {
        discardTemporary(temporary);
        setError(error, QString::fromStdString(failure.message()));
        return false;
    }
    temporary.hold.release();
    flushFolder(QFileInfo(target).absolutePath());
    return true;
}

bool copyFileExclusive(const QString &source, const QString &target, QString *error, CopyFlush flush)
{
    if (QFileInfo::exists(target)) {
        setError(error, QStringLiteral("%1 exists").arg(target));
        return false;
    }
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        setError(error, input.errorString());
        return false;
    }
    Temporary temporary;
    if (!reserveTemporaryBeside(target, &temporary, error))
        return false;
    QFile output(temporary.path);
    bool ok = output.open(QIODevice::WriteOnly | QIODevice::Truncate);
    bool copied = false;
#if defined(Q_OS_LINUX)
    // The kernel copies without a round trip through this process. A file
    // system that cannot refuses at once or copies nothing, and the loop
    // below does the work; a failure part-way is a failure.
    for (qint64 total = 0; ok;) {
        const ssize_t n = ::copy_file_range(input.handle(), nullptr, output.handle(), nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        copied = n == 0 && total > 0;
        ok = copied || total == 0;
        break;
    }
#endif
    char buffer[64 * 1024];
    while (ok && !copied) {
        const qint64 n = input.read(buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = output.write(buffer, n) == n;
    }
    const QString reason = output.errorString();
    output.close();
    // QFile::rename never replaces an existing file, so a file that appeared
    // meanwhile under the target name is left alone.
    const bool durable = flush == CopyFlush::ToDisk;
    if (!ok || (durable && !flushToDisk(temporary.path)) || !QFile::rename(temporary.path, target)) {
        discardTemporary(temporary);
        setError(error, ok || reason.isEmpty() ? QStringLiteral("无法写入%1").arg(target) : reason);
        return false;
    }
    temporary.hold.release();
    if (durable)
        flushFolder(QFileInfo(target).absolutePath());
    return true;
}

int removeAbandonedFiles(const QString &folder, const QRegularExpression &name)
{
    const QDir dir(folder);
    int removed = 0;
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch())
            continue;
        const QString path = dir.filePath(entry);
        if (!match.captured(2).isEmpty()) {
            // A companion goes with its file; alone it belongs to nobody.
            if (!QFileInfo::exists(dir.filePath(match.captured(1))) && QFile::remove(path))
                ++removed;
            continue;
        }
        FileLock abandoned;
        if (!abandoned.tryLock(path, FileLock::Create::Never))
            continue;
        removeCompanions(path);
        abandoned.removeAndRelease();
        ++removed;
    }
    return removed;
}

int removeAbandonedSaveTemporaries(const QString &folder)
{
    return removeAbandonedFiles(folder, saveTemporaryName(QStringLiteral(".+")));
}

bool removeDatabaseFile(const QString &path)
{
    removeCompanions(path);
    return QFile::remove(path) || !QFileInfo::exists(path);
}

QDateTime databaseWrittenAt(const QString &path)
{
    const QDateTime file = QFileInfo(path).lastModified();
    const QFileInfo log(path + QStringLiteral("-wal"));
    if (log.exists() && log.size() > 0 && log.lastModified() > file)
        return log.lastModified();
    return file;
}

QString saveFailedMessage(const QString &path, const QString &reason)
{
    QString text = QStringLiteral("对不起！工程文件[") + QDir::toNativeSeparators(path) + QStringLiteral("]无法保存！");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

} // namespace Quadrel
