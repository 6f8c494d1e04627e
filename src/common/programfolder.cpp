/*
 * Finds the program's two roots, the user's program folder and the shipped data folder, each from
 * an environment variable or else a platform default, and seeds the first from the second. The
 * other path helpers build on these two roots. seedProgramFolder walks the shipped tree
 * recursively, skips tutorial and help files and every file already present, and copies the rest,
 * so running it again only fills gaps.
 */
#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Quadrel {

QString programFolder()
{
    const QString home = qEnvironmentVariable("QUADREL_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The platform may report no writable data location; a fixed folder under the home folder is
    // used then.
    if (location.isEmpty())
        location = QDir::homePath() + QStringLiteral("/.local/share/quadrel");
    return QDir::cleanPath(location);
}

QString shareFolder()
{
    const QString share = qEnvironmentVariable("QUADREL_SHARE");
    if (!share.isEmpty())
        return QDir::cleanPath(share);
    // applicationDirPath needs an application object, so the current folder is the base when there
    // is none. With the binary in prefix/bin this gives prefix/share/quadrel.
    QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir::cleanPath(base + QStringLiteral("/../share/quadrel"));
}

QString programIconFile()
{
    return QDir::cleanPath(shareFolder() + QStringLiteral("/../icons/hicolor/256x256/apps/quadrel.png"));
}

bool isTutorialFile(const QString &fileName)
{
    const QString name = QStringLiteral("学习教程");
    // Matches the bare name, or the name followed by a dot and any ending such as 学习教程.mp4, but
    // not 学习教程2.mp4.
    return fileName == name || fileName.startsWith(name + QLatin1Char('.'));
}

QString helpFolder()
{
    return shareFolder() + QStringLiteral("/帮助");
}

bool isHelpFile(const QString &relativePath)
{
    return relativePath.startsWith(QStringLiteral("帮助/"));
}

QString programFile(const QString &relative)
{
    return programFolder() + QLatin1Char('/') + relative;
}

bool seedProgramFolder(QString *error)
{
    const QString target = programFolder();
    // mkpath also succeeds when the folder exists already, so only a real creation failure stops
    // here.
    if (!QDir().mkpath(target)) {
        if (error)
            *error = QStringLiteral("无法创建程序文件夹%1").arg(target);
        return false;
    }
    const QDir source(shareFolder());
    // A missing shipped tree is no error: the program folder exists and there is nothing to copy.
    if (!source.exists())
        return true;
    bool ok = true;
    QDirIterator it(source.absolutePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = source.relativeFilePath(from);
        if (isTutorialFile(relative) || isHelpFile(relative))
            continue;
        const QString to = target + QLatin1Char('/') + relative;
        // An existing file is the user's own and is kept, even when the shipped seed differs.
        if (QFileInfo::exists(to))
            continue;
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (!QFile::copy(from, to)) {
            ok = false;
            if (error)
                *error = QStringLiteral("无法复制%1").arg(relative);
            // A failed copy does not stop the walk. The result becomes false, and error holds only
            // the text of the last failure.
            continue;
        }
        // Seeds are read-only in the install tree; the user's copies are not.
        QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner | QFile::ReadOwner);
    }
    // The folders every later step expects, even when no seed lives in them.
    for (const char *folder : {"我的工程", "备份文件", "导出报表", "定额文件", "模板文件", "价格文件"})
        QDir(target).mkpath(QString::fromUtf8(folder));
    return ok;
}

} // namespace Quadrel
