/*
 * Checks that loadProjectFile upgrades a project file from any older format to the current one in
 * a single opening, and that later openings find nothing left to change. A parameter table gives,
 * for each starting version and library choice, the expected final version and which conversions A
 * to D must run. recordingHooks supplies the addrcj and sjfyb procedures: each logs its call and
 * records whether the schema it needs was already in place. Further tests cover adding the lookup
 * indexes to a current file, rollback when a hook fails or is absent, an addrcj built per run
 * through makeAddrcj, and planProjectUpgrade on versions it does not know.
 */
#include "projectfiles/projectloader.h"
#include "projectfiles/projectupgrade.h"

#include "sessionfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

// Records the engine calls the conversions make; addrcj writes one line so
// that a later opening has something it must not double.
struct EngineLog
{
    // One formatted line per hook call, in call order. The log outlives the reopenings, so finding
    // it unchanged at the end proves that no hook ran a second time.
    QStringList calls;
    // Set at the moment addrcj runs, so it shows whether the schema steps came before the list
    // rebuild.
    bool hlbHadFactorColumn = false;
    bool b5jHadBaseColumn = false;
    // When false, sjfyb fails and writes its error text, which drives the rollback test.
    bool sjfybSucceeds = true;
};

// Both lambdas capture state and log by reference, so both must outlive the returned hooks. They
// read state.projectConnection at call time, so they act on whatever file loadProjectFile has
// open.
UpgradeHooks recordingHooks(AppState &state, EngineLog &log)
{
    UpgradeHooks hooks;
    // The id is not logged. For the chain cases the expected line is "addrcj 0 A1 XL1-001 1 1":
    // lines cast to 0, item A1, code XL1-001, and machine and instrument both 1.
    hooks.addrcj = [&state, &log](ConsumptionLines lines, const QString &item, qint64 id, const QString &code,
                                  double machine, double instrument, QString *error) {
        log.calls.append(
            QStringLiteral("addrcj %1 %2 %3 %4 %5").arg(int(lines)).arg(item).arg(code).arg(machine).arg(instrument));
        log.hlbHadFactorColumn = state.projectConnection.hasColumn(QStringLiteral("hlb"), QStringLiteral("系数"));
        // Writes one hlb row keyed by id, so a rollback or a repeated run would show in the file.
        // The hook's result is exec's success.
        return state.projectConnection.exec(
            QStringLiteral("INSERT INTO hlb (bh, 项目编号, 材料编号, 数量) VALUES (?, ?, 'GL001', 1)"), {id, item},
            error);
    };
    hooks.sjfyb = [&state, &log](FeeParentScope scope, QString *error) {
        log.calls.append(QStringLiteral("sjfyb %1").arg(int(scope)));
        log.b5jHadBaseColumn = state.projectConnection.hasColumn(QStringLiteral("B5j"), QStringLiteral("base"));
        // The error text is written only when a pointer was passed; the return value alone signals
        // the failure.
        if (!log.sjfybSucceeds && error)
            *error = QStringLiteral("表二父行无法重建");
        return log.sjfybSucceeds;
    };
    return hooks;
}

// The four expectation flags match the letters A to D used in the chain test's comments.
struct ChainCase
{
    const char *version;     // as the file is made; "" = no 版本 row
    bool vatLibrary;         // the project names the VAT-era library ("#")
    bool keepConsumptionList;// a file without 版本 row that has hlb all the same
    const char *finalVersion;
    bool copiesInstruments;  // A
    bool rebuildsLists;      // B
    bool rebuildsLinks;      // C
    bool vatLayout;          // D
};

// Example: {"4", true, ...} starts at version 4 with library "db" and ends at "6", running C and D
// but not A or B. Both "6" rows run nothing at all.
const ChainCase kChain[] = {
    {"", false, false, "5", true, true, true, false},
    {"", true, false, "6", true, true, true, true},
    {"", true, true, "6", true, true, true, true},
    {"2.5", false, false, "5", true, true, true, false},
    {"2.5", true, false, "6", true, true, true, true},
    {"3", false, false, "5", false, true, true, false},
    {"3", true, false, "6", false, true, true, true},
    {"4", false, false, "5", false, false, true, false},
    {"4", true, false, "6", false, false, true, true},
    {"5", false, false, "5", false, false, false, false},
    {"5", true, false, "6", false, false, false, true},
    {"6", false, false, "6", false, false, false, false},
    {"6", true, false, "6", false, false, false, false},
};

class UpgradeChain : public ::testing::TestWithParam<ChainCase>
{
};

} // namespace

TEST_P(UpgradeChain, ReachesTheCurrentFormatInOneOpeningAndThenStays)
{
    const ChainCase &c = GetParam();
    SeededHome home;
    const QString path = home.file(QStringLiteral("我的工程/升级.qdrp"));
    // "db" is the same name the test sets as state.defaultLibraryName below.
    const QString library = c.vatLibrary ? QStringLiteral("db") : oldLibraryName();
    // The keepConsumptionList rows create the file at "2.5", so hlb exists, and then delete the 版本
    // row. The result is a file with no version row that already has the list.
    const QString made = QString::fromLatin1(c.version).isEmpty() && c.keepConsumptionList ? QStringLiteral("2.5")
                                                                                           : QString::fromLatin1(c.version);
    ASSERT_TRUE(createProjectWithItem(path, made, library));
    if (c.keepConsumptionList) {
        ASSERT_TRUE(execOn(path, QStringLiteral("DELETE FROM xtxx WHERE mc = '版本'")));
    }

    AppState state;
    state.defaultLibraryName = QStringLiteral("db");
    ScriptedPrompter prompter;
    EngineLog log;
    const UpgradeHooks hooks = recordingHooks(state, log);
    ProjectLoadResult result;
    ASSERT_TRUE(loadProjectFile(state, prompter, path, hooks, &result));
    // A successful upgrade must show no prompt. The joined texts are printed only if this check
    // fails.
    EXPECT_TRUE(prompter.texts().isEmpty()) << qPrintable(prompter.texts().join(QLatin1Char('\n')));
    EXPECT_FALSE(result.upgradeFailed);

    const Database &db = state.projectConnection;
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc = '版本'")).toString(),
              QString::fromLatin1(c.finalVersion));
    // A count of exactly one shows the version row was rewritten, not added a second time.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM xtxx WHERE mc = '版本'")).toInt(), 1);
    // A: the instrument is copied, the machine is not, and both stay in 表三乙.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM b3b WHERE 机械名称 = '光时域反射仪'")).toInt(),
              c.copiesInstruments ? 1 : 0);
    // The b3b total equals the instrument count, so the machine was not copied along with it.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM b3b")).toInt(), c.copiesInstruments ? 1 : 0);
    // 表三乙 keeps both of its rows whether or not the copy ran.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM b3y")).toInt(), 2);
    // B and C through the engine, each after the schema it needs.
    QStringList expectedCalls;
    if (c.rebuildsLists)
        expectedCalls.append(QStringLiteral("addrcj 0 A1 XL1-001 1 1"));
    if (c.rebuildsLinks)
        expectedCalls.append(QStringLiteral("sjfyb 0"));
    // Exact equality checks both which procedures ran and that addrcj came before sjfyb.
    EXPECT_EQ(log.calls, expectedCalls);
    if (c.rebuildsLists) {
        EXPECT_TRUE(log.hlbHadFactorColumn);
    }
    if (c.rebuildsLinks) {
        EXPECT_TRUE(log.b5jHadBaseColumn);
    }
    // Every final file has these four columns, whichever path it took to get there.
    for (const auto &[table, column] : {std::pair {"hlb", "系数"}, {"b3y", "机械编号"}, {"b3b", "机械编号"}, {"B5j", "base"}})
        EXPECT_TRUE(db.hasColumn(QString::fromUtf8(table), QString::fromUtf8(column))) << table << "." << column;
    // D: the VAT columns and the library's 税金 rate on the unit item.
    const bool vatFile = QString::fromLatin1(c.finalVersion) == QLatin1String("6");
    EXPECT_EQ(db.hasColumn(QStringLiteral("B4y_ZC"), QStringLiteral("合计_含税价")), vatFile);
    const QVariant rate = vatFile ? db.queryValue(QStringLiteral("SELECT 税率 FROM b1 WHERE 项目编号 = 'A1'")) : QVariant();
    if (c.vatLayout) {
        EXPECT_DOUBLE_EQ(rate.toDouble(), 9.0);
    } else {
        EXPECT_TRUE(rate.isNull());
    }
    // Pending VAT settings are reported only for an opening that ran D. Every reopening below
    // expects false.
    EXPECT_EQ(result.vatSettingsPending, c.vatLayout);
    EXPECT_EQ(state.vatMode, vatFile ? QStringLiteral("营改增") : QString());
    EXPECT_TRUE(state.hasConsumptionList);
    state.projectConnection.close();

    // Two more openings find nothing left to do.
    const auto shape = describeDatabase(path);
    // The same state, prompter and hooks are reused, so any further hook call would appear in
    // log.calls.
    for (int again = 0; again < 2; ++again) {
        ProjectLoadResult next;
        ASSERT_TRUE(loadProjectFile(state, prompter, path, hooks, &next));
        EXPECT_TRUE(next.upgrade.steps.isEmpty()) << qPrintable(next.upgrade.steps.join(QLatin1Char(',')));
        EXPECT_FALSE(next.vatSettingsPending);
        EXPECT_EQ(state.vatMode, vatFile ? QStringLiteral("营改增") : QString());
        state.projectConnection.close();
        EXPECT_EQ(describeDatabase(path), shape);
    }
    EXPECT_EQ(log.calls, expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(Versions, UpgradeChain, ::testing::ValuesIn(kChain),
                         [](const ::testing::TestParamInfo<ChainCase> &info) {
                             // The names come out as e.g. "v4_vat", "v2_5_old" and
                             // "vnone_vat_withHlb". The '.' is replaced because gtest accepts only
                             // letters, digits and underscores in names.
                             std::string name = *info.param.version ? info.param.version : "none";
                             std::replace(name.begin(), name.end(), '.', '_');
                             name += info.param.vatLibrary ? "_vat" : "_old";
                             if (info.param.keepConsumptionList)
                                 name += "_withHlb";
                             return "v" + name;
                         });

// A current file made before the per-item lookup indexes existed gets them
// from the upgrade, once, without a new version or an unsaved-change mark;
// then every table an item's computation reads by its item is searched by
// index, not scanned whole.
TEST(UpgradeChain, AddsTheLookupIndexesOnceToAFileWithout)
{
    SeededHome home;
    const QString path = home.file(QStringLiteral("我的工程/索引.qdrp"));
    ASSERT_TRUE(createProjectWithItem(path, QStringLiteral("6"), QStringLiteral("db")));
    const QStringList perItem {QStringLiteral("B4j"), QStringLiteral("B4j_JL"), QStringLiteral("B4j_XY"),
                               QStringLiteral("B4j_BX"), QStringLiteral("B4y"), QStringLiteral("B4y_ZC"),
                               QStringLiteral("B4y_BX"), QStringLiteral("b1"), QStringLiteral("b2"),
                               QStringLiteral("B5j"), QStringLiteral("B5y"), QStringLiteral("xtbl"),
                               QStringLiteral("yfset"), QStringLiteral("b4"), QStringLiteral("hlb"),
                               QStringLiteral("b3j"), QStringLiteral("b3y"), QStringLiteral("b3b"),
                               QStringLiteral("gcxx")};
    // The plan rows have four columns, and index 3 holds the detail text, such as "SCAN …" or
    // "SEARCH … USING INDEX …".
    const auto planOf = [](const Database &db, const QString &table) {
        QStringList details;
        for (const QVariantList &row : db.queryRows(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM ")
                                                        + quoteIdentifier(table) + QStringLiteral(" WHERE 项目编号=?"),
                                                    {QStringLiteral("A1")}))
            details.append(row.value(3).toString());
        return details.join(QLatin1Char(';'));
    };
    {
        Database db;
        ASSERT_TRUE(db.open(path));
        // sql IS NOT NULL leaves out the automatic indexes behind constraints, which cannot be
        // dropped. The non-empty check shows the file really had indexes to remove.
        const QVector<QVariantList> indexes =
            db.queryRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"));
        ASSERT_FALSE(indexes.isEmpty());
        for (const QVariantList &index : indexes)
            ASSERT_TRUE(db.exec(QStringLiteral("DROP INDEX ") + quoteIdentifier(index.value(0).toString())));
        // Confirms the starting point: with the indexes gone, B4j is read by a full scan.
        EXPECT_TRUE(planOf(db, QStringLiteral("B4j")).contains(QStringLiteral("SCAN")));
    }

    AppState state;
    state.defaultLibraryName = QStringLiteral("db");
    ScriptedPrompter prompter;
    EngineLog log;
    const UpgradeHooks hooks = recordingHooks(state, log);
    ProjectLoadResult result;
    ASSERT_TRUE(loadProjectFile(state, prompter, path, hooks, &result));
    // Only the index step runs, and the version stays at 6.
    EXPECT_EQ(result.upgrade.steps, QStringList {QStringLiteral("ProjectIndexes")});
    EXPECT_EQ(state.projectConnection.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc = '版本'")).toString(),
              QStringLiteral("6"));
    // A change count of zero means the index step left no unsaved-change mark.
    EXPECT_EQ(quint64(state.projectChangeCount), 0u);
    for (const QString &table : perItem) {
        const QString plan = planOf(state.projectConnection, table);
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX"))) << qPrintable(table) << ": " << qPrintable(plan);
    }
    // The opening's search for rows holding only a code prefix reads the
    // few rows whose code ends in "-", not the whole project.
    QStringList prefixPlan;
    // The empty ?1 makes the item condition true for every row. Only the code-suffix test can then
    // narrow the search, and the plan must name b3j_code_prefix.
    for (const QVariantList &row : state.projectConnection.queryRows(
             QStringLiteral("EXPLAIN QUERY PLAN SELECT DISTINCT 项目编号 FROM b3j "
                            "WHERE (?1='' OR 项目编号=?1) AND substr(trim(定额编号), -1) = '-'"),
             {QString()}))
        prefixPlan.append(row.value(3).toString());
    EXPECT_TRUE(prefixPlan.join(QLatin1Char(';')).contains(QStringLiteral("INDEX b3j_code_prefix")))
        << qPrintable(prefixPlan.join(QLatin1Char(';')));
    state.projectConnection.close();

    // A second opening finds the indexes present and plans no steps.
    ProjectLoadResult next;
    ASSERT_TRUE(loadProjectFile(state, prompter, path, hooks, &next));
    EXPECT_TRUE(next.upgrade.steps.isEmpty()) << qPrintable(next.upgrade.steps.join(QLatin1Char(',')));
    state.projectConnection.close();
}

TEST(UpgradeChainFailure, RollsEverythingBackAndTheOpeningGoesOn)
{
    SeededHome home;
    const QString path = home.file(QStringLiteral("我的工程/旧.qdrp"));
    // Version 3 with library "db" runs B, C and D per the chain table. The failing sjfyb stops the
    // upgrade after addrcj has already written.
    ASSERT_TRUE(createProjectWithItem(path, QStringLiteral("3"), QStringLiteral("db")));
    const auto before = describeDatabase(path);

    AppState state;
    ScriptedPrompter prompter;
    EngineLog log;
    log.sjfybSucceeds = false;
    ProjectLoadResult result;
    ASSERT_TRUE(loadProjectFile(state, prompter, path, recordingHooks(state, log), &result));
    EXPECT_TRUE(result.upgradeFailed);
    EXPECT_FALSE(result.vatSettingsPending);
    // sjfyb's error text is the only prompt shown, and the opening still succeeds.
    EXPECT_EQ(prompter.texts(), QStringList {QStringLiteral("表二父行无法重建")});
    // The line addrcj wrote, the columns and the version all went back.
    EXPECT_EQ(log.calls.size(), 2);
    EXPECT_TRUE(state.vatMode.isEmpty());
    state.projectConnection.close();
    EXPECT_EQ(describeDatabase(path), before);
}

TEST(UpgradeChainFailure, AConversionWithoutItsEngineProcedureWaitsForALaterOpening)
{
    SeededHome home;
    const QString path = home.file(QStringLiteral("我的工程/旧.qdrp"));
    // Version 4 with the old library needs only C. Empty hooks mean sjfyb is missing, so the
    // upgrade fails with a single message naming it and leaves the file as it was for a later
    // opening.
    ASSERT_TRUE(createProjectWithItem(path, QStringLiteral("4"), oldLibraryName()));
    const auto before = describeDatabase(path);

    AppState state;
    ScriptedPrompter prompter;
    ProjectLoadResult result;
    ASSERT_TRUE(loadProjectFile(state, prompter, path, UpgradeHooks(), &result));
    EXPECT_TRUE(result.upgradeFailed);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.texts().constFirst().contains(QStringLiteral("sjfyb")));
    state.projectConnection.close();
    EXPECT_EQ(describeDatabase(path), before);
}

TEST(UpgradeChainHooks, AnAddrcjMadeForTheRunTakesThePlaceOfTheFixedOne)
{
    SeededHome home;
    const QString path = home.file(QStringLiteral("我的工程/旧.qdrp"));
    ASSERT_TRUE(createProjectWithItem(path, QStringLiteral("3"), oldLibraryName()));
    AppState state;
    ScriptedPrompter prompter;
    EngineLog log;
    UpgradeHooks hooks = recordingHooks(state, log);
    // The recording hook is kept before the fixed one is replaced by one that always fails. Had
    // the fixed hook been used, the upgrade would fail and show a message, which the check below
    // rules out.
    const AddrcjHook recording = hooks.addrcj;
    hooks.addrcj
        = [](ConsumptionLines, const QString &, qint64, const QString &, double, double, QString *) { return false; };
    int made = 0;
    // makeAddrcj must be called exactly once, and its result is used as addrcj for the run.
    hooks.makeAddrcj = [&] {
        ++made;
        // Made once the schema steps are done: the list has its 系数 by then.
        EXPECT_TRUE(state.projectConnection.hasColumn(QStringLiteral("hlb"), QStringLiteral("系数")));
        return recording;
    };
    ASSERT_TRUE(loadProjectFile(state, prompter, path, hooks));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(made, 1);
    // value(0) yields an empty string when nothing was logged, so a missing call fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(log.calls.value(0), QStringLiteral("addrcj 0 A1 XL1-001 1 1"));
}

TEST(UpgradePlan, UnknownVersionsPassUnchanged)
{
    // "7" is newer than current, "abc" is not a number and "6" is current. All three keep their
    // version and get no conversion, even with the second argument true.
    for (const char *version : {"7", "6", "abc"}) {
        const UpgradePlan plan = planProjectUpgrade(QString::fromLatin1(version), true);
        EXPECT_EQ(plan.toVersion, QString::fromLatin1(version));
        EXPECT_FALSE(plan.copyInstruments || plan.rebuildConsumption || plan.feeParentLinks || plan.vatLayout);
    }
}
