/*
 * Works out what the estimate window does when a band of the bar "预算表" is opened or one of its
 * table tools is clicked. Each call returns a BarOutcome: the tools to show released and pressed,
 * command visibility and enabled changes, library panel state and the table key to load. No widget
 * is touched. tableBandOpened and tableToolClicked also move AppState's currentTableKey. They call
 * runPending, which walks pendingSchedule(), runs the EngineHooks of stale computations and
 * records each call made. Static tables map band, tool and settings table names onto tool ids,
 * which hiddenTableTools uses against the project's bgset.
 */
#include "estimate/tablebars.h"

#include "common/appstate.h"
#include "common/quotalibrary.h"
#include "common/staleness.h"
#include "platform/db/database.h"

#include <QFileInfo>

#include <algorithm>

namespace Quadrel {

namespace {

// Pairs a bgset 数据表 name with the id of the table tool that shows it.
struct DataTableTool
{
    const char *dataTable;
    const char *tool;
};

// Fifteen entries, one for each table tool but11 … but52. The report tool but61 has none, so the
// table settings can never hide it.
const DataTableTool dataTableTools[] = {
    {"B1", "but11"},     {"B2", "but21"},     {"B3J", "but31"},    {"B3Y", "but32"},  {"B3B", "but33"},
    {"B4", "but41"},     {"B4J", "but42"},    {"B4J_JL", "but43"}, {"B4J_XY", "but44"}, {"B4J_BX", "but45"},
    {"B4Y_ZC", "but46"}, {"B4Y", "but47"},    {"B4Y_BX", "but48"}, {"B5J", "but51"},  {"B5Y", "but52"},
};

// Exact, case-sensitive match against each candidate; an empty list gives false.
bool oneOf(const QString &id, std::initializer_list<const char *> ids)
{
    for (const char *candidate : ids) {
        if (id == QLatin1String(candidate))
            return true;
    }
    return false;
}

// The What field decides whether on means shown (visible) or usable (enabled).
ToolChange visible(const char *id, bool on)
{
    return {QString::fromUtf8(id), ToolChange::What::Visible, on};
}

ToolChange enabled(const char *id, bool on)
{
    return {QString::fromUtf8(id), ToolChange::What::Enabled, on};
}

// The hook of each step of the pending schedule, and its name in the
// outcome's calls.
struct StepHook
{
    PendingComputation computation;
    const char *name;
    // Member pointer into EngineHooks; runPending reads hooks.*hook to get the function that runs
    // this step.
    std::function<bool()> EngineHooks::*hook;
};

// Every computation this file passes to runPending (Rejxb, Rcj, Jsb2, Jsb5, Jsb1) has an entry
// here, so the find_if below finds one for each wanted step.
const StepHook stepHooks[] = {
    {PendingComputation::Rejxb, "rejxb", &EngineHooks::rejxb}, {PendingComputation::Rcj, "rcj", &EngineHooks::rcj},
    {PendingComputation::Jsb2, "jsb2", &EngineHooks::jsb2},    {PendingComputation::Jsb5, "jsb5", &EngineHooks::jsb5},
    {PendingComputation::Jsb1, "jsb1", &EngineHooks::jsb1},
};

// The steps of the pending schedule among wanted whose kind is stale at
// their turn, in the schedule's order, each its own transaction (its hook),
// noted in the outcome. A hook missing or failing leaves its kind stale for
// the next band change, and the steps after it still run but 表一, which is
// computed from the 表五甲 just computed and waits for it to succeed.
void runPending(AppState &state, const EngineHooks &hooks, BarOutcome &outcome,
                std::initializer_list<PendingComputation> wanted)
{
    // Staleness is read from the project database once per call; a hook run earlier in the loop
    // may change what it reports for later steps.
    const Staleness staleness(state.projectConnection);
    bool table5Computed = false;
    // Steps run in the schedule's order, not in the order of wanted. For example, {Jsb2, Jsb5}
    // still runs jsb2 first only if the schedule lists it first.
    for (const ScheduledComputation &step : pendingSchedule()) {
        if (std::find(wanted.begin(), wanted.end(), step.computation) == wanted.end())
            continue;
        // Jsb1 skips the staleness test and runs only when jsb5 ran and returned true in this same
        // call. If 表五甲 was not stale, jsb5 is not called, table5Computed stays false and jsb1 is
        // skipped. The schedule must list Jsb5 before Jsb1 for this to work.
        const bool afterTable5 = step.computation == PendingComputation::Jsb1;
        if (afterTable5 ? !table5Computed : !staleness.isStale(step.due))
            continue;
        const StepHook *stepHook = std::find_if(std::begin(stepHooks), std::end(stepHooks),
                                                [&](const StepHook &h) { return h.computation == step.computation; });
        const std::function<bool()> &hook = hooks.*(stepHook->hook);
        // A missing hook is skipped without being listed in calls, so calls names only hooks
        // actually invoked.
        if (!hook)
            continue;
        // The name is appended before the call, so a hook that returns false is still listed.
        outcome.calls.append(QString::fromUtf8(stepHook->name));
        const bool ok = hook();
        // Only jsb5's result is kept; the results of the other hooks are ignored here.
        if (step.computation == PendingComputation::Jsb5)
            table5Computed = ok;
    }
}

// The library panel may show a library chosen for browsing; a band change
// gives it back to the project's library. The open file is compared with
// the project library's file, not by a part of its name.
bool browsingOtherLibrary(const AppState &state)
{
    // Without a project library there is nothing to give the panel back to.
    if (state.projectLibraryName.isEmpty())
        return false;
    const QString projectLibrary = quotaLibraryPath(state.projectLibraryName);
    if (projectLibrary.isEmpty())
        return false;
    // A closed library connection counts as browsing elsewhere, so the band change reopens the
    // project's library.
    if (!state.libraryConnection.isOpen())
        return true;
    const QFileInfo open(state.libraryConnection.path());
    const QFileInfo wanted(projectLibrary);
    // canonicalFilePath is empty for a file that does not exist. Both sides then fall back to the
    // absolute path, so a missing file is still compared by its spelled-out location.
    const QString openPath = open.canonicalFilePath().isEmpty() ? open.absoluteFilePath() : open.canonicalFilePath();
    const QString wantedPath =
        wanted.canonicalFilePath().isEmpty() ? wanted.absoluteFilePath() : wanted.canonicalFilePath();
    return openPath != wantedPath;
}

} // namespace

// Built once on first use. In every band the first tool's id is the band id plus "1" (but3 →
// but31, but6 → but61). tableBandOpened relies on this when it loads bandId + '1'.
const QVector<TableBand> &tableBands()
{
    static const QVector<TableBand> bands {
        {QStringLiteral("but1"), QStringLiteral("表一 预算总表"), {{QStringLiteral("but11"), QStringLiteral("预算总表"), {}}}},
        {QStringLiteral("but2"), QStringLiteral("表二 工程费用表"),
         {{QStringLiteral("but21"), QStringLiteral("工程费用结算表"), {}}}},
        {QStringLiteral("but3"), QStringLiteral("表三 工程预算表"),
         {{QStringLiteral("but31"), QStringLiteral("工程量预算表(甲)"), QStringLiteral("套用定额计算工日数")},
          {QStringLiteral("but32"), QStringLiteral("工程量机械表(乙)"), QStringLiteral("计算机械费")},
          {QStringLiteral("but33"), QStringLiteral("工程量仪器表(丙)"), QStringLiteral("计算仪表费")}}},
        {QStringLiteral("but4"), QStringLiteral("表四 器材预算表"),
         {{QStringLiteral("but41"), QStringLiteral("主材汇总表"), {}},
          {QStringLiteral("but42"), QStringLiteral("主要材料表(甲)"), {}},
          {QStringLiteral("but43"), QStringLiteral("局领材料表(甲)"), {}},
          {QStringLiteral("but44"), QStringLiteral("需要安装的设备表(甲)"), {}},
          {QStringLiteral("but45"), QStringLiteral("不需安装的设备表(甲)"), {}},
          {QStringLiteral("but46"), QStringLiteral("引进器材表乙(主材)"), {}},
          {QStringLiteral("but47"), QStringLiteral("引进器材表乙(需要安装)"), {}},
          {QStringLiteral("but48"), QStringLiteral("引进器材表乙(不需安装)"), {}}}},
        {QStringLiteral("but5"), QStringLiteral("表五 其他费用表"),
         {{QStringLiteral("but51"), QStringLiteral("工程建设其他费用(甲)"), {}},
          {QStringLiteral("but52"), QStringLiteral("引进工程其他费用(乙)"), {}}}},
        {QStringLiteral("but6"), QStringLiteral("     报表输出"), {{QStringLiteral("but61"), QString(), {}}}},
    };
    return bands;
}

QString tableBarCaption()
{
    return QStringLiteral("预算表");
}

QString itemBarCaption()
{
    return QStringLiteral("项目管理");
}

// Linear search over all bands. An unknown id gives an empty string, which tableToolClicked uses
// to ignore the click.
QString bandOfTool(const QString &toolId)
{
    for (const TableBand &band : tableBands()) {
        for (const TableTool &tool : band.tools) {
            if (tool.id == toolId)
                return band.id;
        }
    }
    return QString();
}

// The name is trimmed and compared ignoring case, so " b4j_jl " gives but43. The whole name must
// match: "B4J" does not match the entry "B4J_JL".
QString toolForDataTable(const QString &dataTable)
{
    for (const DataTableTool &entry : dataTableTools) {
        if (dataTable.trimmed().compare(QLatin1String(entry.dataTable), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(entry.tool);
    }
    return QString();
}

// Returns but33 first when the edition family is "1", then the tools of the switched-off tables in
// bgset id order. Tools are not repeated, and table names without a tool are dropped.
QStringList hiddenTableTools(const Database &project, const QString &editionFamily, QString *error)
{
    QStringList hidden;
    if (editionFamily == QLatin1String("1"))
        hidden.append(QStringLiteral("but33"));
    const QVector<QVariantList> rows =
        project.queryRows(QStringLiteral("SELECT \"数据表\" FROM bgset WHERE \"显示\" = 0 ORDER BY id"), {}, error);
    for (const QVariantList &row : rows) {
        const QString tool = toolForDataTable(row.value(0).toString());
        // For example, family "1" together with a bgset row hiding B3B still yields but33 only
        // once.
        if (!tool.isEmpty() && !hidden.contains(tool))
            hidden.append(tool);
    }
    return hidden;
}

// An unknown tool returns an empty outcome and leaves the state alone. Clicking the current tool
// again shows it both released and pressed.
BarOutcome tableToolClicked(AppState &state, const EngineHooks &hooks, const QString &toolId)
{
    BarOutcome outcome;
    if (bandOfTool(toolId).isEmpty())
        return outcome;
    outcome.releasedTool = state.currentTableKey;
    state.currentTableKey = toolId;
    outcome.pressedTool = toolId;

    // but11 and but21 leave the commands, library band, caption and pane unset, meaning unchanged.
    if (oneOf(toolId, {"but11", "but21"})) {
        // The fee tables keep the panel as the band left it.
    } else if (toolId == QLatin1String("but31")) {
        outcome.libraryCaption = QStringLiteral("定额浏览");
        outcome.pane = LibraryPane::Quota;
    } else if (oneOf(toolId, {"but32", "but33"})) {
        outcome.libraryCaption = toolId == QLatin1String("but32") ? QStringLiteral("机械浏览") : QStringLiteral("仪表浏览");
        outcome.pane = LibraryPane::Machines;
        runPending(state, hooks, outcome, {PendingComputation::Rejxb});
    } else if (toolId == QLatin1String("but41")) {
        // Only but41 shows miEbcjg and miEtycl and the library band. but31 … but33 leave both
        // unchanged; every other tool, including but61, hides them.
        outcome.tools = {visible("miEbcjg", true), visible("miEtycl", true)};
        outcome.libraryCaption = QStringLiteral("主材浏览");
        outcome.libraryBandVisible = true;
    } else {
        outcome.tools = {visible("miEbcjg", false), visible("miEtycl", false)};
        outcome.libraryBandVisible = false;
    }
    // but61 has no table, so loadKey stays empty and nothing is loaded.
    if (!toolId.contains(QLatin1String("but6")))
        outcome.loadKey = toolId;
    return outcome;
}

// An unknown band returns an empty outcome, so nothing is released and no hook runs.
BarOutcome tableBandOpened(AppState &state, const EngineHooks &hooks, const QString &bandId)
{
    BarOutcome outcome;
    if (!oneOf(bandId, {"but1", "but2", "but3", "but4", "but5", "but6"}))
        return outcome;
    outcome.releasedTool = state.currentTableKey;
    // The report viewer is hidden for every band, including but6, which then asks for the report
    // view instead.
    outcome.hideReportViewer = true;

    // The row move and edit commands are usable only on 表二, 表三 and 表五.
    const bool rowEditing = oneOf(bandId, {"but2", "but3", "but5"});
    for (const char *id : {"miEmove1", "miEmove2", "miFyygc", "miEgcbl"})
        outcome.tools.append(enabled(id, rowEditing));
    // The entry tables 表三 and 表四 hide miEopen and miEbc; every other band shows them.
    const bool entryTables = oneOf(bandId, {"but3", "but4"});
    outcome.tools.append(visible("miEopen", !entryTables));
    outcome.tools.append(visible("miEbc", !entryTables));
    // Closing a project hides the sort tool; no other switch shows it, so
    // every band shows it again, usable on the entry tables only.
    outcome.tools.append(visible("miEsort", true));
    outcome.tools.append(enabled("miEsort", entryTables));
    // The material commands appear only on 表四.
    const bool materials = bandId == QLatin1String("but4");
    for (const char *id : {"miEbcjg", "miEtycl", "miEdjjs", "miExj", "miEdrjg"})
        outcome.tools.append(visible(id, materials));
    // The batch VAT-rate command only means something in the VAT layout.
    outcome.tools.append(visible("miEygzxs", materials && state.vatMode == QStringLiteral("营改增")));

    // rejxb and rcj are tried for every band, before the library switch and before the band's own
    // computations below.
    runPending(state, hooks, outcome, {PendingComputation::Rejxb, PendingComputation::Rcj});

    // The switch is made only when a hook is given. Its return value is not checked, and it is
    // listed in calls before it runs.
    if (browsingOtherLibrary(state) && hooks.switchLibrary) {
        outcome.calls.append(QStringLiteral("SwitchLibrary"));
        hooks.switchLibrary(state.projectLibraryName, LibrarySwitchMode::BandChange);
    }

    if (bandId == QLatin1String("but1")) {
        outcome.libraryBandVisible = false;
        // 表一 runs the whole chain: jsb2, then jsb5, then jsb1 only if jsb5 succeeded.
        runPending(state, hooks, outcome,
                   {PendingComputation::Jsb2, PendingComputation::Jsb5, PendingComputation::Jsb1});
    } else if (bandId == QLatin1String("but2")) {
        outcome.libraryBandVisible = false;
        // 表二 needs only its own computation.
        runPending(state, hooks, outcome, {PendingComputation::Jsb2});
    } else if (bandId == QLatin1String("but3")) {
        outcome.libraryBandVisible = true;
        outcome.libraryCaption = QStringLiteral("定额浏览");
        outcome.pane = LibraryPane::Quota;
    } else if (bandId == QLatin1String("but4")) {
        outcome.libraryBandVisible = true;
        outcome.libraryCaption = QStringLiteral("主材浏览");
        outcome.pane = LibraryPane::Materials;
    } else if (bandId == QLatin1String("but5")) {
        // 表一 waits for its own band or the reports.
        outcome.libraryBandVisible = false;
        // jsb1 is left out, so a stale 表一 stays stale until band but1 or but6 is opened.
        runPending(state, hooks, outcome, {PendingComputation::Jsb2, PendingComputation::Jsb5});
    } else {
        // Reports: no table is loaded and no tool pressed; CurrentTableName
        // stays at the last table.
        state.currentTableKey = QStringLiteral("but61");
        outcome.libraryBandVisible = false;
        runPending(state, hooks, outcome,
                   {PendingComputation::Jsb2, PendingComputation::Jsb5, PendingComputation::Jsb1});
        outcome.showReportView = true;
        state.pageNumber = 1;
        return outcome;
    }

    // For example, opening but4 loads and presses but41.
    state.currentTableKey = bandId + QLatin1Char('1');
    outcome.loadKey = state.currentTableKey;
    outcome.pressedTool = state.currentTableKey;
    return outcome;
}

// Every field stays false unless the item has at least one b3j row.
ItemTablesState itemTablesState(const AppState &state)
{
    ItemTablesState shown;
    bool found = false;
    // The query runs only with an item code and an open project. Otherwise found stays false and
    // the default, all-hidden state is returned.
    if (!state.currentItemCode.isEmpty() && state.projectConnection.isOpen())
        state.projectConnection.queryValue(QStringLiteral("SELECT 1 FROM b3j WHERE \"项目编号\" = ? ORDER BY id LIMIT 1"),
                                           {state.currentItemCode}, &found);
    if (!found)
        return shown;
    shown.tablesShown = true;
    // The library band comes back only while 表三甲 (but31) is the current table.
    shown.libraryBandVisible = state.currentTableKey == QLatin1String("but31");
    shown.gridEnabled = true;
    shown.projectToolsEnabled = true;
    return shown;
}

} // namespace Quadrel
