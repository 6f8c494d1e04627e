#pragma once

#include "common/appstate.h"
#include "platform/ui/prompter.h"
#include "projectfiles/itemtree.h"
#include "projectfiles/projectupgrade.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace Quadrel {

// "提示!文件格式不对!请用Tolvan版软件打开!"
QString wrongFormatMessage();
// "无法正常打开工程文件!"
QString cannotOpenProjectMessage();
// An old-format project whose quota library cannot be opened: it opens
// at its version, not upgraded; the message names the library.
QString upgradeNeedsLibraryMessage(const QString &libraryName);

// The item that becomes current when a project opens (loadlist's choice).
struct CurrentItemChoice
{
    QString code;      // 项目编号
    QString name;      // 项目名称
    QString rootName;  // RootItemName: 项目名称 of the first row by 索引
    bool found = false;// the wanted name was there
    bool any = false;  // the project has an item at all
};

// The wanted item when gcxx has a row of that name; else the first unit item
// (索引 neither 2 nor 4 characters long); else the first item. Rows without
// a name are never chosen.
CurrentItemChoice chooseCurrentItem(const Database &project, const QString &wantedName);
// As above, from the item tree's listing of gcxx.
CurrentItemChoice chooseCurrentItem(const ItemListing &listing, const QString &wantedName);

// What the estimate window shows for the current item: the status-bar texts,
// fee total slot 13 and whether the item has quota rows (the table bands and
// the project tools depend on it).
struct ItemViewState
{
    // text2 … text6 by number; a text whose settings row is missing is not
    // in the map and keeps what it showed before.
    QMap<int, QString> statusTexts;
    double feeTotal13 = 0;      // 合计 of the item's 表五甲 row 总计
    bool hasQuotaRows = false;  // the item has 表三甲 rows
};

// The common steps of loadfile for state.currentItemCode: clears the marks
// of 表二 and of 表五甲/表一 (StaleKind::Table2, Table1), sets ExchangeRate
// (T21) and returns what the window shows.
ItemViewState readItemViewState(AppState &state);

// loadfile(""): the current item changed; its name is remembered in xtxx
// 工程名称 and the common steps run.
ItemViewState refreshCurrentItem(AppState &state);

// The tools of the tables the project's bgset switches off (显示 false),
// e.g. "but11" for B1.
QStringList hiddenTableTools(const Database &project);

// The materials of the project whose 材料来源 or 类别 is none of the lists'
// (an older version let any text be typed), a line each: item, code, name
// and what is wrong. They count as 自购主材 until the user picks a source.
QStringList materialsOutsideLists(const Database &project);
// The notice naming them as the opening shows it.
QString materialsOutsideListsMessage(const QStringList &materials);

struct ProjectLoadResult
{
    QString database;           // the file opened (working copy or the file itself)
    QString libraryName;        // ProjectLibraryName
    bool libraryOpened = false; // the project's library could be opened
    QString wantedItemName;     // xtxx 工程名称 (empty without the row)
    UpgradeResult upgrade;
    bool upgradeFailed = false; // the file stayed at its former version
    // The project's library could not be opened, so the upgrade its version
    // asks for did not run: nothing was written, the file keeps its version.
    bool upgradeHeldBack = false;
    bool vatSettingsPending = false; // the opening moved the file to the VAT layout
    CurrentItemChoice item;
    // gcxx as the item tree lists it, read once for the choice and the tree.
    ItemListing items;
    QStringList hiddenTableTools;
    ItemViewState view;
};

// The core of the estimate window's loadfile for a database path, in its
// order, without the widgets: opens ProjectConnection on filename, reads
// xtxx, opens the project's library (ProjectLibraryName, or
// DefaultLibraryName when the project names none; the name resolves only
// inside 定额文件), runs the format upgrades, renames the root item after
// the project file for a new project, chooses the current item, lists the
// hidden tables and runs the common steps.
//
// A missing file gives cannotOpenProjectMessage(), a file that is not a
// project of ours wrongFormatMessage(); then nothing changes: the project
// open before stays open and no file is created or deleted; result->
// database is empty and state.workingCopyPath is emptied. A library that
// cannot be opened and a failed upgrade are reported and the opening goes
// on (a failed upgrade leaves the file at its former version). The upgrade
// runs only with the project's own library: without it the file is opened
// at its version with nothing written, and upgradeNeedsLibraryMessage
// names the library.
bool loadProjectFile(AppState &state, Prompter &prompter, const QString &filename, const UpgradeHooks &hooks,
                     ProjectLoadResult *result = nullptr);
// As above, on filename opened already and found a project by the caller
// (openProjectDatabase); the connection is taken over.
bool loadProjectFile(AppState &state, Prompter &prompter, Database &&opened, const UpgradeHooks &hooks,
                     ProjectLoadResult *result = nullptr);

} // namespace Quadrel
