#pragma once

#include "common/appstate.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace Quadrel {

class ProjectSession;
class SettingsModel;

// One row of another program's table: its values by lower-case column name.
// Another vendor's columns come and go between versions, so every reader
// asks by name and treats a missing column as "not given".
using ForeignRecord = QHash<QString, QVariant>;

// A value as the other program meant it: a missing column, a Null and an
// empty text all give an empty text.
QString foreignText(const ForeignRecord &record, const char *column);
bool hasForeignValue(const ForeignRecord &record, const char *column);
// A yes/no value stored as 0/1, −1/0 or true/false (any case); nullopt for
// anything else, which leaves the control it would set as it is.
std::optional<bool> foreignFlag(const ForeignRecord &record, const char *column);
// A finite number; nullopt for an empty or unreadable value.
std::optional<double> foreignNumber(const ForeignRecord &record, const char *column);

// The rows of one of our tables, ready to be appended: the columns are taken
// from this program's own fixed lists, never from the other file.
struct ForeignTableRows
{
    QString table;
    QStringList columns;
    std::vector<QVariantList> rows;
};

// A 表四 material: its master-list row in b4, copied into the print table of
// its source. A code looked up by name (the quota library's dezck) is given
// only when no other material of the item has it.
struct ForeignMaterial
{
    QString itemCode;
    QString printTable;
    QStringList columns;   // the same for b4 and the print table
    QVariantList values;
    QStringList printColumns;   // columns only the print table has (外文名称)
    QVariantList printValues;
    QString name;          // 名称, for the code look-up
    bool lookUpCode = false;
};

struct ForeignUnitItem
{
    QString code;   // 项目编号
    QString name;   // "[" + code + "]" + name, as the tree stores it
    // Fills the settings of the item, on a model loaded for it with the
    // defaults of an item without rows.
    std::function<void(SettingsModel &)> settings;
};

struct ForeignSingleItem
{
    QString name;
    std::vector<ForeignUnitItem> units;
};

// Everything a conversion writes, read and checked before the new project
// is made.
struct ForeignProject
{
    QString title;   // the new project's file name, without extension
    std::vector<ForeignSingleItem> singles;
    std::vector<ForeignTableRows> tables;   // 表三甲, 表三乙, 表五乙 rows
    std::vector<ForeignMaterial> materials;
};

// The 索引 of child number of parent ("01" + 3 → "0103"), two digits a
// level; empty beyond 99.
QString foreignChildIndex(const QString &parentIndex, int number);

// The material category of a class name of the other program's 表四; 钢材及其它
// for a class none of the seven names, so no material falls out of 表四.
QString foreignCategoryOrDefault(const QString &category);

// Writes a read project into the open project: the item tree under its root,
// the rows, the materials (b4 and print table, with their VAT amounts in the
// VAT layout), then for each unit item its settings through the settings'
// OK in mode "导入工程" (every generated table written), 表三乙/丙, 表四 and the
// full computation. One transaction: a failure rolls everything back and is
// returned. The first unit item is current afterwards.
bool writeForeignProject(AppState &state, Prompter &prompter, const ForeignProject &project, QString *error = nullptr);

// The file the conversion opens as its new project: title.ext in 我的工程,
// or title(2), title(3), … while a file of that name or a working copy of it
// exists. Neither a project of that name nor a crash's working copy is ever
// touched.
QString foreignProjectTarget(const QString &title, const QString &extension);

// Makes the new project (title, or the first free name after it) from the
// blank template through the session, then writes project into it. A
// failure is shown; false when nothing was converted.
bool convertIntoNewProject(AppState &state, ProjectSession &session, Prompter &prompter,
                           const ForeignProject &project);

// The two main-window commands, without their window: the file is asked for
// (AskFileName), read and checked, the new project made from the blank
// template through the session (its close question first), then written.
// Messages go through the prompter. True when a project was converted.
bool ImportForeignJetProject(AppState &state, ProjectSession &session, FileDialogs &dialogs, Prompter &prompter);
bool ImportForeignParadoxProject(AppState &state, ProjectSession &session, FileDialogs &dialogs,
                                 Prompter &prompter);

} // namespace Quadrel
