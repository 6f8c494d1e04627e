/*
 * Manages project folders and project files on disk: listing the projects in a folder, creating,
 * deleting and renaming folders and files, and checking a new project's name, target and template
 * before it is made. Every failure goes to the prompter as kSorry plus an optional reason, and
 * each delete asks a yes/no question first. A project file deleted outside a 备份文件 folder is first
 * copied into the backups folder that programFile gives, while one deleted inside such a folder is
 * removed for good.
 */
#include "projectfiles/projectbrowser.h"

#include "common/fileutil.h"
#include "common/programfolder.h"
#include "common/frmfs.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/settingsdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Quadrel {

namespace {

// Every failure message starts with this text; fail appends the specific reason, if any, after it.
const QString kSorry = QStringLiteral("对不起！");
const QString kBackupFolder = QStringLiteral("备份文件");

void fail(Prompter &prompter, const QString &text = QString())
{
    prompter.exclamation(kSorry + text);
}

// A folder of backups is one named 备份文件, wherever it lies.
bool isBackupFolder(const QString &folder)
{
    // Separators are normalised before splitting, so "D:\\工程\\备份文件\\a" counts as well: any path
    // with a 备份文件 component, at any depth, is a backup folder.
    return QDir::cleanPath(QDir::fromNativeSeparators(folder)).split(QLatin1Char('/')).contains(kBackupFolder);
}

bool isPlainExtension(const QString &extension)
{
    // The extension is appended to "*." for listing and to file names, so it must equal its own
    // pathComponent and hold no wildcard: "gcs" passes, while "*" or "a/b" fail.
    return !extension.isEmpty() && pathComponent(extension) == extension && !extension.contains(QLatin1Char('*'))
           && !extension.contains(QLatin1Char('?'));
}

} // namespace

QVector<ProjectFileEntry> listFolderProjects(const QString &folder, const QString &extension)
{
    QVector<ProjectFileEntry> entries;
    // An empty folder or an unusable extension gives an empty list rather than a wider listing.
    if (folder.isEmpty() || !isPlainExtension(extension))
        return entries;
    const QDir dir(folder);
    for (const QString &name : listFolderFiles(folder, QStringLiteral("*.") + extension)) {
        if (name.contains(QStringLiteral("~$")))
            continue;
        const QFileInfo info(dir.filePath(name));
        // Each entry holds the title, the size text, the modification time and the full path, in
        // that order.
        entries.append({FileTitle(name), projectFileSizeText(info.size()), info.lastModified(), info.filePath()});
    }
    return entries;
}

QString createProjectFolder(Prompter &prompter, const QString &parent, const QString &name)
{
    const QString component = pathComponent(name);
    // An empty component gives up quietly, with no message.
    if (component.isEmpty())
        return QString();
    const QDir dir(parent);
    // A name that already exists in parent counts as a failure, so an existing folder is never
    // reused.
    if (parent.isEmpty() || !dir.exists() || dir.exists(component) || !dir.mkdir(component)) {
        fail(prompter);
        return QString();
    }
    return dir.filePath(component);
}

QString deleteProjectFolder(Prompter &prompter, const QString &folder)
{
    // Any answer other than Yes returns empty without a message.
    if (prompter.yesNo(QStringLiteral("是否删除当前项目文件夹？")) != Prompter::Answer::Yes)
        return QString();
    const QFileInfo info(folder);
    // rmdir removes only an empty folder: projects inside are never lost.
    if (folder.isEmpty() || !info.isDir() || !QDir().rmdir(info.absoluteFilePath())) {
        fail(prompter, QStringLiteral("不能删除当前项目！"));
        return QString();
    }
    // On success the parent of the removed folder is returned.
    return info.absolutePath();
}

bool deleteProjectFile(Prompter &prompter, const QString &folder, const QString &name, const QString &extension)
{
    const QString failure = QStringLiteral("不能删除当前文件！");
    if (name.isEmpty() || pathComponent(name) != name || !isPlainExtension(extension)) {
        fail(prompter, failure);
        return false;
    }
    const QString fileName = name + QLatin1Char('.') + extension;
    const QString file = QDir(folder).filePath(fileName);

    // Inside a backup folder a stronger question is asked and the file is removed with no further
    // copy.
    if (isBackupFolder(folder)) {
        if (prompter.yesNo(QStringLiteral("是否完全删除当前[") + name + QStringLiteral("]工程文件,不可恢复？"))
            != Prompter::Answer::Yes)
            return false;
        if (!QFile::remove(file)) {
            fail(prompter, failure);
            return false;
        }
        return true;
    }

    if (prompter.yesNo(QStringLiteral("是否删除当前[") + name + QStringLiteral("]工程文件？")) != Prompter::Answer::Yes)
        return false;
    // Elsewhere, a missing backups folder or a missing file stops everything before any change is
    // made.
    const QDir backups(programFile(kBackupFolder));
    // The older backup of that title is replaced only by a complete copy;
    // the project file goes only after that copy exists.
    if (!backups.exists() || !FileExists(file) || !CopyFileShell(file, backups.filePath(fileName))
        || !QFile::remove(file)) {
        fail(prompter, failure);
        return false;
    }
    return true;
}

QString renameProjectFolder(Prompter &prompter, const QString &folder, const QString &newName)
{
    const QFileInfo info(QDir::cleanPath(folder));
    // The folder named 我的工程 is never renamed, and no message is shown.
    if (info.fileName() == QStringLiteral("我的工程"))
        return QString();
    const QString component = pathComponent(newName);
    if (component.isEmpty()) {
        fail(prompter, QStringLiteral("输入名称不能为空！"));
        return QString();
    }
    // Renaming to the same name does nothing and returns empty.
    if (component == info.fileName())
        return QString();
    const QDir parent = info.absoluteDir();
    const QString target = parent.filePath(component);
    // An existing target is refused up front; on success the new full path is returned.
    if (!info.isDir() || QFileInfo::exists(target) || !QDir().rename(info.absoluteFilePath(), target)) {
        fail(prompter, QStringLiteral("不能重命名当前项目！"));
        return QString();
    }
    return target;
}

bool renameProjectFile(Prompter &prompter, const QString &folder, const QString &oldName, const QString &newName,
                       const QString &extension)
{
    const QString component = pathComponent(newName);
    // An empty or unchanged new name returns false without a message.
    if (component.isEmpty() || component == oldName)
        return false;
    if (pathComponent(oldName) != oldName || !isPlainExtension(extension)) {
        fail(prompter);
        return false;
    }
    const QDir dir(folder);
    const QString suffix = QLatin1Char('.') + extension;
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(dir.filePath(oldName + suffix), dir.filePath(component + suffix))) {
        fail(prompter);
        return false;
    }
    return true;
}

bool planNewProject(Prompter &prompter, const QString &name, const QString &folder, const QString &templateChoice,
                    const QString &extension, NewProjectPlan *plan)
{
    // A blank name such as "  " becomes 未命名工程; typed keeps the trimmed text for the plan, while
    // component names the file.
    QString typed = name.trimmed();
    if (typed.isEmpty())
        typed = QStringLiteral("未命名工程");
    QString component = pathComponent(typed);
    if (component.isEmpty())
        component = QStringLiteral("未命名工程");
    // A blank folder falls back to 我的工程 under programFile.
    const QString targetFolder = folder.trimmed().isEmpty() ? programFile(QStringLiteral("我的工程")) : folder;
    const QString target = QDir(targetFolder).filePath(component + QLatin1Char('.') + extension);
    if (QFileInfo::exists(target)) {
        prompter.info(QStringLiteral("新建的工程名称已经存在！"));
        return false;
    }
    // A choice holding a slash or backslash is used as a full path; otherwise "标准" with extension
    // "gcs" resolves to 模板文件/标准.gcs, and an empty name leaves an empty path to the FileExists
    // check.
    const bool isPath = templateChoice.contains(QLatin1Char('/')) || templateChoice.contains(QLatin1Char('\\'));
    const QString templateName = pathComponent(templateChoice);
    const QString templatePath = isPath ? templateChoice
        : templateName.isEmpty()        ? QString()
                                        : programFile(QStringLiteral("模板文件/") + templateName + QLatin1Char('.') + extension);
    if (!FileExists(templatePath)) {
        prompter.info(QStringLiteral("新建的工程,没有相关模板文件！"));
        return false;
    }
    // plan may be null, and it is filled only when every check has passed.
    if (plan)
        *plan = {typed, target, templatePath};
    return true;
}

} // namespace Quadrel
