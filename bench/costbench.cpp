// 造价计算 of one item, and one quantity edit with the recomputation it
// leaves pending, beside the bare SQLite work of the same result. The item
// holds the quota rows and consumption lists and the fee rows the settings
// write; only the work itself is timed.
#include "benchproject.h"

#include "engine/fullcomputation.h"
#include "engine/rowedits.h"

#include <benchmark/benchmark.h>

#include <chrono>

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
            if (!floorEnter(project, rows) || (computed && !computeCost(project.state, project.totals, &error))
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
        return computeCost(project.state, project.totals, &error) || fail(state, error);
    });
}

void ComputeCostFloor(benchmark::State &state)
{
    timed(state, false, [](BenchProject &project, qint64) { return floorComputeCost(project); });
}

// A new quantity typed into a quota row of a computed item: the cell stored
// (editxx) with the row and 表三甲 recomputed (afterQuotaCellEdit), then the
// pending recomputation (zjs) of everything computed from the consumption.
void EditQuantity(benchmark::State &state)
{
    timed(state, true, [&state](BenchProject &project, qint64 row) {
        QString error;
        AppState &app = project.state;
        app.previousQuantity =
            app.projectConnection.queryValue(QStringLiteral("SELECT 数量 FROM b3j WHERE id=?"), {row}).toDouble();
        if (editxx(app, project.prompter, QStringLiteral("b3j"), row, QStringLiteral("数量"), QStringLiteral("12.5"))
            != CellEditResult::Saved)
            return fail(state, QStringLiteral("the edit was refused"));
        return (afterQuotaCellEdit(app, project.totals, row, QStringLiteral("数量"), &error)
                && zjs(app, project.totals, &error))
            || fail(state, error);
    });
}

void EditQuantityFloor(benchmark::State &state)
{
    timed(state, true, [](BenchProject &project, qint64 row) { return floorEditQuantity(project, row, 12.5); });
}

} // namespace

BENCHMARK(ComputeCost)->Arg(2000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ComputeCostFloor)->Arg(2000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditQuantity)->Arg(2000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditQuantityFloor)->Arg(2000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
