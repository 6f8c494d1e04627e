#pragma once

#include "estimate/librarybrowser.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace Quadrel {

struct AppState;
class Database;

// One table tool of the switching bar; its id is the table key.
struct TableTool
{
    QString id;
    QString caption;
    QString toolTip;
};

// A child band of the bar "预算表": one table group.
struct TableBand
{
    QString id;          // but1 … but6
    QString caption;
    QVector<TableTool> tools;
};

// The bands in order: 表一 … 表五 and the report band but6 (whose tool
// but61 hosts the report list).
const QVector<TableBand> &tableBands();
QString tableBarCaption();     // "预算表"
QString itemBarCaption();      // "项目管理"
// The band a table tool belongs to ("but31" → "but3"), or empty.
QString bandOfTool(const QString &toolId);

// The tool of a table named in the table settings (bgset.数据表, any case),
// or empty.
QString toolForDataTable(const QString &dataTable);
// The table tools hidden for a project: those its table settings switch
// off, and 表三丙 under the oldest rules (edition family "1"), which have
// no instrument table.
QStringList hiddenTableTools(const Database &project, const QString &editionFamily, QString *error = nullptr);

// A change to one of the main window's commands, by tool id.
struct ToolChange
{
    enum class What { Visible, Enabled };
    QString id;
    What what = What::Visible;
    bool on = true;

    bool operator==(const ToolChange &other) const
    {
        return id == other.id && what == other.what && on == other.on;
    }
};

// The computations a band change may run, the steps of pendingSchedule()
// (common/staleness.h). Each returns false when it failed; a computation
// clears its own kind (and marks the tables after it), so a missing or
// failing one leaves its kind stale and the next band change tries again.
struct EngineHooks
{
    std::function<bool()> rejxb;   // 表三乙/丙 from the consumption lists (StaleKind::Machines)
    std::function<bool()> rcj;     // 表四 from the consumption lists (StaleKind::Materials)
    std::function<bool()> jsb2;    // 表二 (StaleKind::Table2)
    std::function<bool()> jsb5;    // 表五甲 (StaleKind::Table1)
    std::function<bool()> jsb1;    // 表一 (StaleKind::Table1, after jsb5)
    // SwitchLibrary(name, mode): gives the library panel back to the project's library.
    std::function<bool(const QString &name, LibrarySwitchMode mode)> switchLibrary;
};

// What the library panel below the grid shows.
enum class LibraryPane {
    Unchanged,
    Quota,        // "定额浏览": quota tree and list with the detail pane
    Machines,     // "机械浏览"/"仪表浏览": the machine list across the whole pane
    Materials     // "主材浏览": the material list beside its category tree
};

// What the window does after a click on the bar; core decisions, no widgets.
struct BarOutcome
{
    QString releasedTool;                   // shown released
    QString pressedTool;                    // shown pressed; empty = none
    QVector<ToolChange> tools;              // main window commands, in order
    std::optional<bool> libraryBandVisible; // Band2
    QString libraryCaption;                 // its child band's caption; empty = unchanged
    LibraryPane pane = LibraryPane::Unchanged;
    bool hideReportViewer = false;
    bool showReportView = false;            // the report viewer to the front, loadview of the selected report
    QString loadKey;                        // loadbg with this key; empty = no table is loaded
    QStringList calls;                      // the computations and switches run, in order
};

// A table tool clicked (but11 … but52): CurrentTableKey becomes the tool.
BarOutcome tableToolClicked(AppState &state, const EngineHooks &hooks, const QString &toolId);

// A child band of "预算表" opened (but1 … but6): brings the group's stale
// tables up to date, switches the main window's commands for the group and
// loads its first table (the report band shows the report view instead).
BarOutcome tableBandOpened(AppState &state, const EngineHooks &hooks, const QString &bandId);

// What the window shows of the tables for the current item: an item
// without any 表三甲 row has nothing to show yet, so the table bands, the
// library panel, the grid and the project commands wait for it.
struct ItemTablesState
{
    bool tablesShown = false;        // band "预算表"
    bool libraryBandVisible = false; // Band2: with 表三甲 on screen
    bool gridEnabled = false;
    bool projectToolsEnabled = false; // closecd(0, …)
};
ItemTablesState itemTablesState(const AppState &state);

} // namespace Quadrel
