#include "projectfiles/projectfileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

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

// Reserves a temporary file beside target, so that the final rename stays
// within one file system and a folder we may not write fails here, before
// anything else happened.
QString reserveTemporaryBeside(const QString &target, QString *error)
{
    const QFileInfo info(target);
    if (!info.absoluteDir().exists()) {
        setError(error, QStringLiteral("folder %1 does not exist").arg(info.absolutePath()));
        return QString();
    }
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.~") + info.fileName() + QStringLiteral(".XXXXXX"));
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        setError(error, reserve.errorString());
        return QString();
    }
    const QString path = reserve.fileName();
    reserve.close();
    const QFileDevice::Permissions permissions = info.exists()
        ? QFile::permissions(target)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
              | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(path, permissions);
    return path;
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

bool writeDatabaseFile(const Database &source, const QString &target, QString *error)
{
    if (!source.isOpen()) {
        setError(error, QStringLiteral("database is not open"));
        return false;
    }
    if (QFileInfo(target).isDir()) {
        setError(error, QStringLiteral("%1 is a folder").arg(target));
        return false;
    }
    const QString temporary = reserveTemporaryBeside(target, error);
    if (temporary.isEmpty())
        return false;
    if (!source.backupTo(temporary, error)) {
        QFile::remove(temporary);
        return false;
    }
    if (!flushToDisk(temporary)) {
        QFile::remove(temporary);
        setError(error, QStringLiteral("cannot flush %1").arg(temporary));
        return false;
    }
    std::error_code failure;
    std::filesystem::rename(fsPath(temporary), fsPath(target), failure);
    if (failure) {
        QFile::remove(temporary);
        setError(error, QString::fromStdString(failure.message()));
        return false;
    }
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
    const QString temporary = reserveTemporaryBeside(target, error);
    if (temporary.isEmpty())
        return false;
    QFile output(temporary);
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
    if (!ok || (durable && !flushToDisk(temporary)) || !QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        setError(error, ok || reason.isEmpty() ? QStringLiteral("cannot write %1").arg(target) : reason);
        return false;
    }
    if (durable)
        flushFolder(QFileInfo(target).absolutePath());
    return true;
}

QString saveFailedMessage(const QString &path, const QString &reason)
{
    QString text = QStringLiteral("对不起！工程文件[") + QDir::toNativeSeparators(path) + QStringLiteral("]无法保存！");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

} // namespace Quadrel
