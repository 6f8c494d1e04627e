/*
 * Tests the table band and tool logic with no window: tableBandOpened and tableToolClicked take an
 * AppState and EngineHooks and return a BarOutcome holding tool changes, the computations run,
 * library pane and caption, and the keys to release, press and load. Tools folds the outcome's
 * ToolChange list into visible and enabled maps. FakeEngine supplies hooks that clear or mark
 * staleness flags kept on the project connection, and setFlags sets those flags before a case
 * runs. Most cases build a fresh AppState; MissingOrFailingComputationsLeaveTheirFlags reuses one
 * so that the second band change sees what the first one left.
 */
#include "common/appstate.h"
#include "common/quotalibrary.h"
#include "estimate/tablebars.h"
#include "platform/db/database.h"
#include "support/projectfixture.h"
#include "support/staleness.h"
#include "support/testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;

namespace {

// The commands as the main window would hold them after the changes.
struct Tools
{
    // insert replaces, so the last change for an id wins; an id never changed is absent, and
    // value() then gives false.
    QHash<QString, bool> visible;
    QHash<QString, bool> enabled;

    // Any What other than Visible is taken as an enabled change.
    explicit Tools(const QVector<ToolChange> &changes)
    {
        for (const ToolChange &change : changes) {
            if (change.what == ToolChange::What::Visible)
                visible.insert(change.id, change.on);
            else
                enabled.insert(change.id, change.on);
        }
    }
};

// A stand-in for the engine: each computation clears its own kind, and 表二
// makes 表五甲/表一 stale, as the real computations do.
struct FakeEngine
{
    explicit FakeEngine(AppState &state)
    {
        // Each hook returns the result of its clear, so a flag that cannot be cleared shows up as
        // a failed computation.
        hooks.rejxb = [&state] { return Staleness(state.projectConnection).clear(StaleKind::Machines); };
        hooks.rcj = [&state] { return Staleness(state.projectConnection).clear(StaleKind::Materials); };
        hooks.jsb2 = [&state] {
            Staleness staleness(state.projectConnection);
            // Table1 is marked before Table2 is cleared; && stops at a failed mark, which leaves
            // Table2 stale as well.
            return staleness.mark(StaleKind::Table1) && staleness.clear(StaleKind::Table2);
        };
        // jsb5 touches no flag: failTable5 only makes it report failure, so the tests can see jsb1
        // held back behind it.
        hooks.jsb5 = [this] { return !failTable5; };
        hooks.jsb1 = [&state] { return Staleness(state.projectConnection).clear(StaleKind::Table1); };
        // Records each switch as "name/mode", with the mode as its integer, e.g. "db/1" in the
        // library test below.
        hooks.switchLibrary = [this](const QString &name, LibrarySwitchMode mode) {
            switched.append(name + QLatin1Char('/') + QString::number(int(mode)));
            return true;
        };
    }

    EngineHooks hooks;
    bool failTable5 = false;
    QStringList switched;
};

struct Flags
{
    // The field order is the order of the brace initialisers in the cases: {machines, materials,
    // table2, table1}.
    bool machines, materials, table2, table1;
};

// What is stale is kept on the project connection: an empty one stands in
// for the project.
void openProject(AppState &state)
{
    ASSERT_TRUE(state.projectConnection.openMemory());
}

void setFlags(AppState &state, const Flags &flags)
{
    setStale(state, StaleKind::Machines, flags.machines);
    setStale(state, StaleKind::Materials, flags.materials);
    setStale(state, StaleKind::Table2, flags.table2);
    setStale(state, StaleKind::Table1, flags.table1);
}

// Every tool must map back to the band that lists it, and the joined ids check both the set and
// the order of bands and tools.
TEST(TableBars, BandsToolsAndTheirTables)
{
    QStringList bands, tools;
    for (const TableBand &band : tableBands()) {
        bands.append(band.id);
        for (const TableTool &tool : band.tools) {
            tools.append(tool.id);
            EXPECT_EQ(bandOfTool(tool.id), band.id);
        }
    }
    EXPECT_EQ(bands.join(QLatin1Char(' ')), QStringLiteral("but1 but2 but3 but4 but5 but6"));
    EXPECT_EQ(tools.join(QLatin1Char(' ')), QStringLiteral("but11 but21 but31 but32 but33 but41 but42 but43 but44 but45 "
                                                           "but46 but47 but48 but51 but52 but61"));
    EXPECT_EQ(tableBands().at(2).caption, QStringLiteral("表三 工程预算表"));
    EXPECT_EQ(tableBands().at(2).tools.at(0).toolTip, QStringLiteral("套用定额计算工日数"));
    EXPECT_EQ(tableBands().at(5).caption, QStringLiteral("     报表输出"));
    // A main-window command that no band lists has no band.
    EXPECT_TRUE(bandOfTool(QStringLiteral("miFSave")).isEmpty());

    EXPECT_EQ(toolForDataTable(QStringLiteral("B4J_XY")), QStringLiteral("but44"));
    // Both spellings give but44, so the lookup ignores case; B6 has no tool and gives an empty
    // string.
    EXPECT_EQ(toolForDataTable(QStringLiteral("b4j_xy")), QStringLiteral("but44"));
    EXPECT_EQ(toolForDataTable(QStringLiteral("B3B")), QStringLiteral("but33"));
    EXPECT_TRUE(toolForDataTable(QStringLiteral("B6")).isEmpty());
}

TEST(TableBars, HiddenToolsFromTheTableSettings)
{
    QuadrelTest::TestHome home;
    const QString path = home.file(QStringLiteral("bars.qdrp"));
    QString error;
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << error.toStdString();
    Database db;
    ASSERT_TRUE(db.open(path, &error));
    // A fresh version-6 project hides nothing with an empty second argument, and hides but33 with
    // "1".
    EXPECT_EQ(hiddenTableTools(db, QString()), QStringList());
    EXPECT_EQ(hiddenTableTools(db, QStringLiteral("1")), QStringList {QStringLiteral("but33")});

    // Rows 1, 8 and 15 of bgset are switched off, and row 8 is pointed at b4j_xy in lower case,
    // which still maps to but44. The lists are compared in order, and with "1" but33 comes first.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE bgset SET 显示 = 0 WHERE id IN (1, 8, 15)")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE bgset SET 数据表 = 'b4j_xy' WHERE id = 8")));
    EXPECT_EQ(hiddenTableTools(db, QString()),
              (QStringList {QStringLiteral("but11"), QStringLiteral("but44"), QStringLiteral("but33")}));
    EXPECT_EQ(hiddenTableTools(db, QStringLiteral("1")),
              (QStringList {QStringLiteral("but33"), QStringLiteral("but11"), QStringLiteral("but44")}));
}

TEST(TableBars, BandChangeSwitchesTheMainWindowCommands)
{
    struct Case
    {
        const char *band;
        bool vat;
        bool moveEnabled;
        bool openVisible;
        bool sortEnabled;
        bool materialToolsVisible;
        bool vatRatesVisible;
        bool libraryShown;
        LibraryPane pane;
        const char *caption;
    };
    // but4 appears twice, with and without VAT, and only vatRatesVisible differs between the two.
    const Case cases[] = {
        {"but1", false, false, true, false, false, false, false, LibraryPane::Unchanged, ""},
        {"but2", false, true, true, false, false, false, false, LibraryPane::Unchanged, ""},
        {"but3", false, true, false, true, false, false, true, LibraryPane::Quota, "定额浏览"},
        {"but4", false, false, false, true, true, false, true, LibraryPane::Materials, "主材浏览"},
        {"but4", true, false, false, true, true, true, true, LibraryPane::Materials, "主材浏览"},
        {"but5", true, true, true, false, false, false, false, LibraryPane::Unchanged, ""},
        {"but6", true, false, true, false, false, false, false, LibraryPane::Unchanged, ""},
    };
    for (const Case &c : cases) {
        AppState state;
        // A non-empty vatMode turns the VAT case on; an empty one turns it off.
        state.vatMode = c.vat ? QStringLiteral("营改增") : QString();
        // Starting on but31 makes releasedTool but31 in every case.
        state.currentTableKey = QStringLiteral("but31");
        const BarOutcome outcome = tableBandOpened(state, {}, QString::fromUtf8(c.band));
        const Tools tools(outcome.tools);
        // An id the outcome never mentions reads as false here, so the false expectations also
        // pass when a band leaves these commands alone.
        for (const char *id : {"miEmove1", "miEmove2", "miFyygc", "miEgcbl"})
            EXPECT_EQ(tools.enabled.value(QString::fromUtf8(id)), c.moveEnabled) << c.band << " " << id;
        EXPECT_EQ(tools.visible.value(QStringLiteral("miEopen")), c.openVisible) << c.band;
        EXPECT_EQ(tools.visible.value(QStringLiteral("miEbc")), c.openVisible) << c.band;
        EXPECT_EQ(tools.enabled.value(QStringLiteral("miEsort")), c.sortEnabled) << c.band;
        for (const char *id : {"miEbcjg", "miEtycl", "miEdjjs", "miExj", "miEdrjg"})
            EXPECT_EQ(tools.visible.value(QString::fromUtf8(id)), c.materialToolsVisible) << c.band << " " << id;
        EXPECT_EQ(tools.visible.value(QStringLiteral("miEygzxs")), c.vatRatesVisible) << c.band;
        EXPECT_EQ(outcome.libraryBandVisible, std::optional<bool>(c.libraryShown)) << c.band;
        EXPECT_EQ(outcome.pane, c.pane) << c.band;
        EXPECT_EQ(outcome.libraryCaption, QString::fromUtf8(c.caption)) << c.band;
        EXPECT_TRUE(outcome.hideReportViewer);
        EXPECT_EQ(outcome.releasedTool, QStringLiteral("but31"));

        const QString band = QString::fromUtf8(c.band);
        // The report band sets the key to but61 but loads and presses nothing, shows the report
        // view and resets the page to 1; every other band loads and presses its first tool, band +
        // "1".
        if (band == QLatin1String("but6")) {
            EXPECT_EQ(state.currentTableKey, QStringLiteral("but61"));
            EXPECT_TRUE(outcome.loadKey.isEmpty());
            EXPECT_TRUE(outcome.pressedTool.isEmpty());
            EXPECT_TRUE(outcome.showReportView);
            EXPECT_EQ(state.pageNumber, 1);
        } else {
            EXPECT_EQ(state.currentTableKey, band + QLatin1Char('1'));
            EXPECT_EQ(outcome.loadKey, band + QLatin1Char('1'));
            EXPECT_EQ(outcome.pressedTool, band + QLatin1Char('1'));
            EXPECT_FALSE(outcome.showReportView);
        }
    }
}

TEST(TableBars, BandChangeRunsTheStaleComputationsOfItsGroup)
{
    struct Case
    {
        const char *band;
        Flags before;
        const char *calls;
        Flags after;
    };
    // Each case gives the flags before, the calls expected in order, and the flags after. Trace
    // for but1 with only Table2 stale: jsb2 marks Table1 and clears Table2, jsb5 runs, and jsb1
    // clears Table1, so all four end false.
    const Case cases[] = {
        // Quantities edited in 表三甲: opening 表四 rebuilds 表三乙/丙 and 表四 once.
        {"but4", {true, true, false, false}, "rejxb rcj", {false, false, false, false}},
        {"but3", {true, true, true, true}, "rejxb rcj", {false, false, true, true}},
        // 表二 makes 表五甲/表一 stale; band 表一 runs them all.
        {"but1", {false, false, true, false}, "jsb2 jsb5 jsb1", {false, false, false, false}},
        {"but1", {false, false, false, false}, "", {false, false, false, false}},
        {"but1", {false, false, false, true}, "jsb5 jsb1", {false, false, false, false}},
        {"but2", {false, false, true, true}, "jsb2", {false, false, false, true}},
        // 表五 computes 表五甲 and leaves 表一 stale for its own band.
        {"but5", {false, false, false, true}, "jsb5", {false, false, false, true}},
        {"but5", {false, false, true, false}, "jsb2 jsb5", {false, false, false, true}},
        {"but6", {true, false, true, false}, "rejxb jsb2 jsb5 jsb1", {false, false, false, false}},
        // 表四 rebuilt makes 表二 stale: 表二 follows it, never the other way.
        {"but1", {false, true, true, false}, "rcj jsb2 jsb5 jsb1", {false, false, false, false}},
    };
    // A fresh state and engine for each case, so no flag or key carries over from the one before.
    for (const Case &c : cases) {
        AppState state;
        openProject(state);
        FakeEngine engine(state);
        setFlags(state, c.before);
        const BarOutcome outcome = tableBandOpened(state, engine.hooks, QString::fromUtf8(c.band));
        EXPECT_EQ(outcome.calls.join(QLatin1Char(' ')), QString::fromUtf8(c.calls)) << c.band;
        EXPECT_EQ(stale(state, StaleKind::Machines), c.after.machines) << c.band;
        EXPECT_EQ(stale(state, StaleKind::Materials), c.after.materials) << c.band;
        EXPECT_EQ(stale(state, StaleKind::Table2), c.after.table2) << c.band;
        EXPECT_EQ(stale(state, StaleKind::Table1), c.after.table1) << c.band;
    }
}

TEST(TableBars, MissingOrFailingComputationsLeaveTheirFlags)
{
    AppState state;
    openProject(state);
    setFlags(state, {true, true, true, true});
    // With empty hooks nothing runs and all four flags stay set, yet the band still loads but11.
    BarOutcome outcome = tableBandOpened(state, {}, QStringLiteral("but1"));
    EXPECT_TRUE(outcome.calls.isEmpty());
    EXPECT_TRUE(stale(state, StaleKind::Machines) && stale(state, StaleKind::Materials)
                && stale(state, StaleKind::Table2) && stale(state, StaleKind::Table1));
    EXPECT_EQ(outcome.loadKey, QStringLiteral("but11"));

    // 表一 waits while 表五甲 fails, and the next band change tries again.
    FakeEngine engine(state);
    engine.failTable5 = true;
    outcome = tableBandOpened(state, engine.hooks, QStringLiteral("but1"));
    EXPECT_EQ(outcome.calls.join(QLatin1Char(' ')), QStringLiteral("rejxb rcj jsb2 jsb5"));
    EXPECT_TRUE(stale(state, StaleKind::Table1));
    engine.failTable5 = false;
    // Machines, Materials and Table2 were cleared on the first try, so the retry runs only jsb5
    // and jsb1.
    outcome = tableBandOpened(state, engine.hooks, QStringLiteral("but1"));
    EXPECT_EQ(outcome.calls.join(QLatin1Char(' ')), QStringLiteral("jsb5 jsb1"));
    EXPECT_FALSE(stale(state, StaleKind::Table1));

    AppState unchanged;
    unchanged.currentTableKey = QStringLiteral("but21");
    // "view2" is no band: the outcome loads and changes nothing, and the current key stays but21.
    outcome = tableBandOpened(unchanged, engine.hooks, QStringLiteral("view2"));
    EXPECT_TRUE(outcome.loadKey.isEmpty());
    EXPECT_TRUE(outcome.tools.isEmpty());
    EXPECT_EQ(unchanged.currentTableKey, QStringLiteral("but21"));
}

TEST(TableBars, ToolClicks)
{
    struct Case
    {
        const char *tool;
        bool machinesStale;
        const char *calls;
        const char *caption;
        LibraryPane pane;
        std::optional<bool> libraryShown;
        std::optional<bool> priceToolsVisible;
        const char *loadKey;
    };
    // but32 runs rejxb because Machines is stale, while but33 with nothing stale runs nothing. An
    // empty libraryShown means the library band is left as it is; an empty priceToolsVisible means
    // no tool changes at all.
    const Case cases[] = {
        {"but11", true, "", "", LibraryPane::Unchanged, {}, {}, "but11"},
        {"but31", true, "", "定额浏览", LibraryPane::Quota, {}, {}, "but31"},
        {"but32", true, "rejxb", "机械浏览", LibraryPane::Machines, {}, {}, "but32"},
        {"but33", false, "", "仪表浏览", LibraryPane::Machines, {}, {}, "but33"},
        {"but41", true, "", "主材浏览", LibraryPane::Unchanged, true, true, "but41"},
        {"but42", true, "", "", LibraryPane::Unchanged, false, false, "but42"},
        {"but52", true, "", "", LibraryPane::Unchanged, false, false, "but52"},
        {"but61", true, "", "", LibraryPane::Unchanged, false, false, ""},
    };
    for (const Case &c : cases) {
        AppState state;
        openProject(state);
        FakeEngine engine(state);
        // Starting on but21 makes releasedTool but21 in every case.
        state.currentTableKey = QStringLiteral("but21");
        setStale(state, StaleKind::Machines, c.machinesStale);
        const BarOutcome outcome = tableToolClicked(state, engine.hooks, QString::fromUtf8(c.tool));
        EXPECT_EQ(outcome.releasedTool, QStringLiteral("but21"));
        EXPECT_EQ(outcome.pressedTool, QString::fromUtf8(c.tool));
        EXPECT_EQ(state.currentTableKey, QString::fromUtf8(c.tool));
        EXPECT_EQ(outcome.calls.join(QLatin1Char(' ')), QString::fromUtf8(c.calls)) << c.tool;
        EXPECT_EQ(outcome.libraryCaption, QString::fromUtf8(c.caption)) << c.tool;
        EXPECT_EQ(outcome.pane, c.pane) << c.tool;
        EXPECT_EQ(outcome.libraryBandVisible, c.libraryShown) << c.tool;
        const Tools tools(outcome.tools);
        if (c.priceToolsVisible) {
            EXPECT_EQ(tools.visible.value(QStringLiteral("miEbcjg")), *c.priceToolsVisible) << c.tool;
            EXPECT_EQ(tools.visible.value(QStringLiteral("miEtycl")), *c.priceToolsVisible) << c.tool;
        } else {
            EXPECT_TRUE(outcome.tools.isEmpty()) << c.tool;
        }
        EXPECT_EQ(outcome.loadKey, QString::fromUtf8(c.loadKey)) << c.tool;
    }

    AppState state;
    state.currentTableKey = QStringLiteral("but21");
    // A main-window command is no table tool, so nothing is pressed and the key is kept.
    const BarOutcome none = tableToolClicked(state, {}, QStringLiteral("miFSave"));
    EXPECT_TRUE(none.pressedTool.isEmpty());
    EXPECT_EQ(state.currentTableKey, QStringLiteral("but21"));
}

TEST(TableBars, ABandChangeGivesTheLibraryPanelBackToTheProjectsLibrary)
{
    QuadrelTest::TestHome home;
    const QString own = quotaLibraryPath(QStringLiteral("db"));
    ASSERT_FALSE(own.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(own).absolutePath()));
    // The file name db2017 contains the project's library name db.
    const QString other = QFileInfo(own).absolutePath() + QStringLiteral("/db2017.qdlb");
    for (const QString &path : {own, other}) {
        Database library;
        ASSERT_TRUE(library.create(path));
    }

    AppState state;
    FakeEngine engine(state);
    state.projectLibraryName = QStringLiteral("db");
    // A library whose name merely contains the project's is another library.
    ASSERT_TRUE(state.libraryConnection.open(other));
    // With the other library open, the band change switches back to db in mode 1 and lists
    // SwitchLibrary among its calls.
    BarOutcome outcome = tableBandOpened(state, engine.hooks, QStringLiteral("but3"));
    EXPECT_EQ(engine.switched, QStringList {QStringLiteral("db/1")});
    EXPECT_TRUE(outcome.calls.contains(QStringLiteral("SwitchLibrary")));

    engine.switched.clear();
    // With the project's own library open, no switch is made.
    ASSERT_TRUE(state.libraryConnection.open(own));
    outcome = tableBandOpened(state, engine.hooks, QStringLiteral("but3"));
    EXPECT_TRUE(engine.switched.isEmpty());
    EXPECT_FALSE(outcome.calls.contains(QStringLiteral("SwitchLibrary")));
}

TEST(TableBars, AnItemWithoutQuotaRowsHasNoTablesToShow)
{
    QuadrelTest::TestHome home;
    const QString path = home.file(QStringLiteral("item.qdrp"));
    QString error;
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << error.toStdString();
    AppState state;
    ASSERT_TRUE(state.projectConnection.open(path, &error));
    // One b3j row for item A1, with only sort set.
    ASSERT_TRUE(state.projectConnection.exec(QStringLiteral("INSERT INTO b3j (项目编号, sort) VALUES ('A1', 1)")));
    state.currentTableKey = QStringLiteral("but31");

    struct Case
    {
        const char *item;
        const char *key;
        bool shown;
        bool library;
    };
    // Only A1 has a row. B2, an empty code and a code holding quotes and OR all find no rows, so
    // no tables are shown.
    const Case cases[] = {
        {"A1", "but31", true, true},
        {"A1", "but11", true, false},
        {"B2", "but31", false, false},
        {"", "but31", false, false},
        {"A1' OR '1'='1", "but31", false, false},
    };
    for (const Case &c : cases) {
        state.currentItemCode = QString::fromUtf8(c.item);
        state.currentTableKey = QString::fromUtf8(c.key);
        const ItemTablesState shown = itemTablesState(state);
        EXPECT_EQ(shown.tablesShown, c.shown) << c.item;
        EXPECT_EQ(shown.gridEnabled, c.shown) << c.item;
        EXPECT_EQ(shown.projectToolsEnabled, c.shown) << c.item;
        // The library band needs both rows for the item and key but31; A1 on but11 shows its
        // tables without it.
        EXPECT_EQ(shown.libraryBandVisible, c.library) << c.item << " " << c.key;
    }
}

} // namespace
