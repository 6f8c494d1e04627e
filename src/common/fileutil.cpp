/*
 * Path and file helpers that accept both '/' and '\' as separators, plus a copy that goes through
 * QSaveFile. FileTitle and FolderOf work on the text alone through splitPath, while FileExists and
 * CopyFileShell touch the file system.
 */
#include "common/fileutil.h"

#include "platform/base/errortext.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace Quadrel {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

QStringList splitPath(const QString &path)
{
    QString normalized = path;
    // Backslashes become slashes, so one split handles both separators.
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalized.split(QLatin1Char('/'));
}

} // namespace

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QFile file(path);
    // Opening the file tests that it is readable; the QFile closes it when it goes out of scope.
    return file.open(QIODevice::ReadOnly);
}

QString FileTitle(const QString &path)
{
    // split yields at least one piece, so constLast has one even for an empty path; a path ending
    // in a separator gives an empty title.
    QString name = splitPath(path).constLast();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A name that is only an extension, such as ".ini", gives an empty title.
    if (dot >= 0)
        name.truncate(dot);
    return name.trimmed();
}

QString FolderOf(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString folder;
    // For \\srv\a\b.txt this gives "//", and the loop then adds srv/ and a/, giving "//srv/a/".
    if (isSeparator(path.at(0)))
        folder = (path.size() > 1 && isSeparator(path.at(1))) ? QStringLiteral("//") : QStringLiteral("/");
    const QStringList pieces = splitPath(path);
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        // Empty pieces from doubled separators are skipped: "a//b/c" gives "a/b/".
        if (!pieces.at(i).isEmpty())
            folder += pieces.at(i) + QLatin1Char('/');
    }
    return folder;
}

bool CopyFileShell(const QString &source, const QString &target, QString *error)
{
    if (!QFileInfo(source).isFile()) {
        setError(error, QStringLiteral("%1 is not a file").arg(source));
        return false;
    }
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法读取%1：%2").arg(source, input.errorString()));
        return false;
    }
    QSaveFile output(target);
    // QSaveFile writes to a temporary file, and the target is untouched until commit.
    if (!output.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("无法写入%1：%2").arg(target, output.errorString()));
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        // read returns 0 at the end of the file and a negative count on error.
        const qint64 n = input.read(buffer, sizeof buffer);
        if (n < 0) {
            // The temporary is discarded, so the old target stays as it was.
            output.cancelWriting();
            setError(error, QStringLiteral("无法读取%1：%2").arg(source, input.errorString()));
            return false;
        }
        if (n == 0)
            break;
        if (output.write(buffer, n) != n) {
            output.cancelWriting();
            setError(error, QStringLiteral("无法写入%1：%2").arg(target, output.errorString()));
            return false;
        }
    }
    // commit renames the complete temporary over the target.
    if (!output.commit()) {
        setError(error, QStringLiteral("无法写入%1：%2").arg(target, output.errorString()));
        return false;
    }
    return true;
}

} // namespace Quadrel
