// 造价计算 of one item, and one quantity edit as the user waits for it,
// beside the bare SQLite work of the same result. The item
// holds the quota rows and consumption lists and the fee rows the settings
// write; only the work itself is timed.
#include "benchproject.h"

#include "engine/fullcomputation.h"
#include "engine/rowedits.h"
#include "engine/table3computation.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {



// The row the edit changes: the middle quota row.
qint64 editedRow(BenchProject &project)
{
    return project.state.projectConnection
        .queryValue(QStringLiteral("SELECT id FROM b3j WHERE 项目编号=? AND 定额编号 IS NOT NULL ORDER BY sort "
                                   "LIMIT 1 OFFSET (SELECT count(*)/2 FROM b3j WHERE 项目编号=?)"),
                    {project.state.currentItemCode, project.state.currentItemCode})
        .toLongLong();
}

// Runs work once per iteration on a fresh project holding rows quota rows
// and the fee rows, timing work alone; with computed the item is computed
// once first, as after opening a computed project. work runs inside one
// transaction, as one user action does.
template<typename Work>
void timed(benchmark::State &state, bool computed, Work work)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        BenchProject project;
        if (!project.isReady() || !project.writeFeeRows()) {
            fail(state, project.errorText());
            break;
        }
        {
            Transaction filling(project.state.projectConnection);
            QString error;
            if (!floorEnter(project, rows)
                || (computed
                    && !computeCost(project.state.projectContext(), project.state.currentItemCode,
                                    project.state.exchangeRate, project.totals, &error))
                || !filling.commit()) {
                fail(state, QStringLiteral("set-up failed ") + error);
                break;
            }
        }
        const qint64 row = editedRow(project);
        const auto start = Clock::now();
        Transaction transaction(project.state.projectConnection);
        if (!work(project, row) || !transaction.commit()) {
            if (!state.error_occurred())
                fail(state, QStringLiteral("the work failed"));
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Work that left no materials or no item total did not do the job.
        Database &db = project.state.projectConnection;
        const QVariantList item {project.state.currentItemCode};
        const double cost = db.queryValue(QStringLiteral("SELECT 造价 FROM gcxx WHERE 项目编号=?"), item).toDouble();
        const qint64 materials = db.queryValue(QStringLiteral("SELECT count(*) FROM b4 WHERE 项目编号=?"), item).toLongLong();
        if (cost <= 0 || materials == 0) {
            fail(state, QStringLiteral("the work left no item total or no materials"));
            break;
        }
    }
}

void ComputeCost(benchmark::State &state)
{
    timed(state, false, [&state](BenchProject &project, qint64) {
        QString error;
        return computeCost(project.state.projectContext(), project.state.currentItemCode, project.state.exchangeRate,
                           project.totals, &error)
            || fail(state, error);
    });
}

void ComputeCostFloor(benchmark::State &state)
{
    timed(state, false, [](BenchProject &project, qint64) { return floorComputeCost(project); });
}

// One edit, apart so that a profiler can count it alone
// (callgrind --toggle-collect='*timedEdit<*').
template<typename Edit>
[[gnu::noinline]] bool timedEdit(Edit &edit, BenchProject &project, qint64 row, double quantity, double previous)
{
    return edit(project, row, quantity, previous);
}

// A computed item of rows quota rows, as after opening a computed project;
// then, per iteration, a new quantity for its middle row, alternating so
// that every edit changes the row. Only the edit is timed, one transaction
// as one user action, which edit begins and commits; each edit must leave
// the row's labour and 表三甲's 小计 following the new quantity. ready runs
// once after the set-up, untimed: what the edits may keep from the
// computation. done runs once after the edits, untimed.
template<typename Ready, typename Edit, typename Done>
void timedEdits(benchmark::State &state, Ready ready, Edit edit, Done done)
{
    BenchProject project;
    if (!project.isReady() || !project.writeFeeRows())
        return void(fail(state, project.errorText()));
    Database &db = project.state.projectConnection;
    {
        Transaction filling(db);
        QString error;
        if (!floorEnter(project, int(state.range(0)))
            || !computeCost(project.state.projectContext(), project.state.currentItemCode, project.state.exchangeRate,
                            project.totals, &error)
            || !filling.commit())
            return void(fail(state, QStringLiteral("set-up failed ") + error));
    }
    if (!ready(project))
        return void(fail(state, QStringLiteral("set-up failed")));
    // The set-up's rows reach the file before the first edit, as in a
    // project opened from disk: left in the log, the first edit to pass the
    // checkpoint mark would pay for writing every row of the set-up.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 row = editedRow(project);
    const QVariantList item {project.state.currentItemCode};
    const auto subtotal = [&db, &item] {
        return db.queryValue(QStringLiteral("SELECT 结算技工 FROM b3j WHERE 项目编号=? AND MainSORT=1"), item).toDouble();
    };
    const double unitSkilled = db.queryValue(QStringLiteral("SELECT 单位技工 FROM b3j WHERE id=?"), {row}).toDouble();
    int n = 0;
    for (auto _ : state) {
        const double quantity = 12.5 + n++ % 2;
        const double before = subtotal();
        // What the grid shows in the cell before the edit.
        const double previous = db.queryValue(QStringLiteral("SELECT 数量 FROM b3j WHERE id=?"), {row}).toDouble();
        const auto start = Clock::now();
        if (!timedEdit(edit, project, row, quantity, previous)) {
            if (!state.error_occurred())
                fail(state, QStringLiteral("the edit failed"));
            break;
        }
        state.SetIterationTime(seconds(start));
        const double labour = db.queryValue(QStringLiteral("SELECT 结算技工 FROM b3j WHERE id=?"), {row}).toDouble();
        if (std::abs(labour - quantity * unitSkilled) > 1e-9 || (unitSkilled > 0.01 && subtotal() == before)) {
            fail(state, QStringLiteral("the edit left the row's labour or 小计 behind"));
            break;
        }
    }
    if (!state.error_occurred())
        done(project);
}

// A new quantity typed into a quota row of a computed item, as the user
// waits for it: the cell stored (editxx), the row's labour and 表三甲
// recomputed (afterQuotaCellEdit). Materials and machines are left pending
// for 造价计算.
void EditQuantity(benchmark::State &state)
{
    timedEdits(
        state, [](BenchProject &) { return true; },
        [&state](BenchProject &project, qint64 row, double quantity, double previousQuantity) {
            QString error;
            AppState &app = project.state;
            Transaction transaction(app.projectConnection);
            if (editxx(app.projectConnection, project.prompter, QStringLiteral("b3j"), row, QStringLiteral("数量"),
                       QString::number(quantity))
                != CellEditResult::Saved)
                return fail(state, QStringLiteral("the edit was refused"));
            return (afterQuotaCellEdit(app.projectContext(), app.currentItemCode, project.totals, row,
                                       QStringLiteral("数量"), previousQuantity, &error)
                    && transaction.commit(&error))
                || fail(state, error);
        },
        [](BenchProject &) {});
}

// The item's 表三甲 rows as stored: every row's quantity and labour.
QVector<QVariantList> quotaTable(BenchProject &project)
{
    return project.state.projectConnection.queryRows(
        QStringLiteral("SELECT id, 项目名称, 数量, rate, rate1, 结算技工, 结算普工 FROM b3j WHERE 项目编号=? ORDER BY id"),
        {project.state.currentItemCode});
}

// The floor edits through a connection of its own: on the program's, the
// program's own bookkeeping (temporary triggers on 表三甲) ran with every row
// the floor wrote. It has the working copy's durability, its log synced at
// checkpoints, not at every commit. After the edits the program computes
// 表三甲 afresh from the stored rows (on a new connection, so nothing it
// kept counts): a floor that wrote other amounts than the program would see
// them changed.
void EditQuantityFloor(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    FloorQuantityEdits edits;
    timedEdits(
        state,
        [&db, &edits](BenchProject &project) {
            return sqlite3_open_v2(QFile::encodeName(project.path()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
                == SQLITE_OK
                && sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK
                && edits.start(db, project.state.currentItemCode.toUtf8());
        },
        [&db, &edits](BenchProject &, qint64 row, double quantity, double) {
            if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
                return false;
            if (!edits.edit(row, quantity) || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return false;
            }
            return true;
        },
        [&db, &edits, &state](BenchProject &project) {
            edits.finish();
            sqlite3_close(db);
            db = nullptr;
            Database &program = project.state.projectConnection;
            const QString path = project.path();
            program.close();
            QString error;
            if (!program.open(path, &error) || !program.useWriteAheadLog(&error))
                return void(fail(state, error));
            const QVector<QVariantList> written = quotaTable(project);
            Transaction transaction(program);
            if (!jsb3(project.state.projectContext(), project.state.currentItemCode, project.totals, &error))
                return void(fail(state, error));
            if (quotaTable(project) != written)
                fail(state, QStringLiteral("the floor's 表三甲 differs from the program's"));
            transaction.rollback();
        });
    edits.finish();
    sqlite3_close(db);
}

} // namespace

[[maybe_unused]] const bool computeCostRegistered =
    registerWithFloor("ComputeCost", ComputeCost, ComputeCostFloor, {{2000, 3}, {20000, 1}});
[[maybe_unused]] const bool editQuantityRegistered =
    registerWithFloor("EditQuantity", EditQuantity, EditQuantityFloor, {{2000, 100}, {20000, 100}});
