#pragma once

#include "platform/ui/prompter.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace Quadrel {

// The project browser's folder and file commands, without the window. Each
// asks its question and shows its failure through the prompter, in the
// browser's own texts ("对不起！" + what failed). Names typed by the user or
// taken from a list become one path component (pathComponent) and so stay
// inside their folder.

// One project file of a folder as the browser lists it.
struct ProjectFileEntry
{
    QString title;      // the name without its extension
    QString sizeText;   // whole KB: "12KB"
    QDateTime modified;
    QString path;
};

// ListFolderProjects: the files "*." + extension of folder (any case),
// working copies ("~$") left out, in name order.
QVector<ProjectFileEntry> listFolderProjects(const QString &folder, const QString &extension);

// 新建(&N): creates the folder name in parent. Returns the new folder, or
// empty (nothing for an empty name).
QString createProjectFolder(Prompter &prompter, const QString &parent, const QString &name);

// 删除(&D) on a folder: asks "是否删除当前项目文件夹？"; only an empty folder
// goes. Returns the parent folder the list moves to, or empty.
QString deleteProjectFolder(Prompter &prompter, const QString &folder);

// 删除(&D) on a file: in a folder named 备份文件 the file is deleted for
// good after "是否完全删除当前[name]工程文件,不可恢复？"; elsewhere, after
// "是否删除当前[name]工程文件？", it is first copied into the program
// folder's 备份文件 (replacing an older copy of that name) and deleted only
// once that copy is complete. True when the file is gone.
bool deleteProjectFile(Prompter &prompter, const QString &folder, const QString &name, const QString &extension);

// 更名(&R) on a folder: renames it within its parent. Nothing for the folder
// 我的工程 or an unchanged name; an empty name gets "对不起！输入名称不能为空！".
// Returns the renamed folder, or empty.
QString renameProjectFolder(Prompter &prompter, const QString &folder, const QString &newName);

// 更名(&R) on a file: folder/oldName.extension becomes folder/newName.
// extension; an existing file is never replaced. Nothing for an empty or
// unchanged name. True when renamed.
bool renameProjectFile(Prompter &prompter, const QString &folder, const QString &oldName, const QString &newName,
                       const QString &extension);

// A new project checked by the browser before it closes.
struct NewProjectPlan
{
    QString name;         // the project's name as typed (its root item, 建设项目名称)
    QString target;       // folder + the name made one path component + "." + extension
    QString templatePath; // the template file to copy
};

// OK on the tab 新建: an empty name becomes "未命名工程"; the name stays as
// typed, only the file name is made safe: the target is folder/
// pathComponent(name).extension (folder empty: 我的工程 of the program
// folder; a name with nothing left for a file: 未命名工程); the
// template is templateChoice itself when it is a path, else the file
// templateChoice + "." + extension of 模板文件. Refuses, with the browser's
// information message, a target that exists ("新建的工程名称已经存在！") and
// a missing template ("新建的工程,没有相关模板文件！").
bool planNewProject(Prompter &prompter, const QString &name, const QString &folder, const QString &templateChoice,
                    const QString &extension, NewProjectPlan *plan);

} // namespace Quadrel
