#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Quadrel {

// One node of the merge tree: a chosen file's root, a single item or a unit
// item, as the file's gcxx holds it in 索引 order.
struct MergeNode
{
    enum class Kind { File, Single, Unit };
    Kind kind = Kind::Unit;
    QString code;  // 项目编号 in its own file
    QString name;  // 项目名称
    bool ticked = true;
};

// A project file chosen for the merge and its item tree.
struct MergeFile
{
    QString path;
    QString title;             // FileTitle of path
    QVector<MergeNode> nodes;  // the root first; a unit item belongs to the single item before it
};

// AddProjectFileToTree without the tree: the items of path, read only. False
// (nothing to show) for a file that is not a project of ours.
bool readMergeFile(const QString &path, MergeFile *file, QString *error = nullptr);

// The new project's file: folder + the name made one file name + "." +
// extension; empty when the name leaves nothing usable.
QString mergeTargetPath(const QString &folder, const QString &name, const QString &extension);

// The new item tree worked out from the ticks, before anything is written.
struct MergePlan
{
    struct Single
    {
        QString index;  // "0101"
        QString code;   // "01"
        QString name;
    };
    struct Unit
    {
        int file = 0;        // index into the files
        QString sourceCode;  // 项目编号 in its file
        QString index;       // "010101"
        QString code;        // "001"
        QString name;        // "[001]管道"
        QString itemName;    // "管道": the name after the first "]"
    };
    QVector<Single> singles;
    QVector<Unit> units;
};

// Single items of equal name are joined (only an equal name joins); a ticked
// unit item goes under its own file's single item, which is added (or
// joined) for it even when unticked. Unit items are numbered over the whole
// merge. False with a message when more than 99 single or unit items would
// not fit the two-digit 索引 levels.
bool planMerge(const QVector<MergeFile> &files, MergePlan *plan, QString *error = nullptr);

// What an older source is brought up to the format of the first file with:
// runs on a temporary copy of it, never on the file itself.
using SourceUpgrade = std::function<bool(Database &copy, QString *error)>;

struct AppState;

// The upgrade of an older source with the library open in state (its
// edition and VAT era); none when no library is open, the copy by column
// names then bridging the formats.
SourceUpgrade upgradeWithLibrary(const AppState &state);

// hbgc: builds the new project target out of the ticked items: the
// program's own tables at the first file's format, holding the first
// file's rows outside its items (系统信息, report list, table settings), the
// new item tree and the ticked items' rows; of a source only rows of its
// tables are read, never its triggers, views or table definitions. A
// source lacking a table or column of its format is refused by name
// (mergeSourceDamagedMessage). Written under a temporary name and renamed
// over target only when whole. A failure leaves target as it was (and no
// new file) and says why.
bool hbgc(const QVector<MergeFile> &files, const QString &rootName, const QString &target,
          const SourceUpgrade &upgrade = SourceUpgrade(), QString *error = nullptr);

// Removes the new files that merges into folder left when they were killed
// half-way ("~$merge-" + UUID + ".qdrp", with the journal, log and shared
// memory beside them), except those a running merge holds. Other files stay,
// whatever their names. Returns the number of files removed.
int removeAbandonedMergeFiles(const QString &folder);

// The window's messages.
QString mergeNameMissingMessage();     // 提示!请录入工程名称
QString mergeTargetIsSourceMessage();
QString mergeReplaceQuestion(const QString &path);
QString projectMergeFailedMessage(const QString &reason);
QString mergeTooManyItemsMessage();
// "文件已损坏或格式不对：" + path
QString mergeSourceDamagedMessage(const QString &path);

} // namespace Quadrel
