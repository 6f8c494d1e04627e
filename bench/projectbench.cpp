// 造价计算 of every unit item of a project of 10, 100 and 1,000 unit items of
// 200 quota rows each, beside the bare SQLite work of the same result item by
// item. A project whose statements scan the whole project for each item
// shows here: ten times the items must take no more than about ten times
// as long.
#include "benchproject.h"

#include "engine/fullcomputation.h"
#include "projectfiles/itemcopy.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {

constexpr int rowsPerItem = 200;

// The first item entered and its fee rows written by the program's own
// code, then copied to items 2 … count as the item tree's paste copies them.
bool fillProject(BenchProject &project, int count, QStringList *items, QString *error)
{
    if (!project.writeFeeRows())
        return false;
    Database &db = project.state.projectConnection;
    Transaction filling(db);
    if (!floorEnter(project, rowsPerItem))
        return false;
    const QString first = project.state.currentItemCode;
    items->append(first);
    for (int n = 2; n <= count; ++n) {
        const QString code = QStringLiteral("U%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"),
                     {QStringLiteral("0102%1").arg(n, 4, 10, QLatin1Char('0')), code,
                      QStringLiteral("[%1]单位工程").arg(code)},
                     error)
            || !copyItemRows(db, first, code, QString(), nullptr, error))
            return false;
        items->append(code);
    }
    return filling.commit(error);
}

template<typename Work>
void timedProject(benchmark::State &state, Work work)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        BenchProject project;
        QStringList items;
        QString error;
        if (!project.isReady() || !fillProject(project, count, &items, &error)) {
            fail(state, project.errorText() + error);
            break;
        }
        const auto start = Clock::now();
        for (const QString &item : items) {
            project.state.currentItemCode = item;
            Transaction transaction(project.state.projectConnection);
            if (!work(project) || !transaction.commit()) {
                if (!state.error_occurred())
                    fail(state, QStringLiteral("the work failed"));
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Every item must have come out with its total.
        const int costed = project.state.projectConnection
                               .queryValue(QStringLiteral("SELECT count(*) FROM gcxx WHERE 造价>0 AND length(索引)>4"))
                               .toInt();
        if (costed != count) {
            fail(state, QStringLiteral("%1 of %2 items have a total").arg(costed).arg(count));
            break;
        }
    }
}

void ComputeProject(benchmark::State &state)
{
    timedProject(state, [&state](BenchProject &project) {
        QString error;
        return computeCost(project.state, project.totals, &error) || fail(state, error);
    });
}

void ComputeProjectFloor(benchmark::State &state)
{
    timedProject(state, [](BenchProject &project) { return floorComputeCost(project); });
}

} // namespace

BENCHMARK(ComputeProject)->Arg(10)->Arg(100)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ComputeProjectFloor)->Arg(10)->Arg(100)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
// A thousand items: the whole project must compute within a minute. Five
// runs of it and its floor, each with its setup, take some minutes.
BENCHMARK(ComputeProject)->Arg(1000)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ComputeProjectFloor)->Arg(1000)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
