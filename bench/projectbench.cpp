// 造价计算 of every unit item of a project of 10, 100 and 1,000 unit items of
// 200 quota rows each, beside the bare SQLite work of the same result item by
// item. A project whose statements scan the whole project for each item
// shows here: ten times the items must take no more than about ten times
// as long.
#include "benchproject.h"

#include "engine/fullcomputation.h"
#include "platform/db/database.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {

// start(project), timed, gives the work of one item (the project's
// current item), which runs once for each item, all in one transaction: the
// program computes a whole project so (the conversions compute every unit
// item in the transaction of the converted project), and so does the floor.
// Each item's computation still commits its own savepoint as it goes.
template<typename Start>
void timedProject(benchmark::State &state, Start start)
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
        // As with 采用信息价: each run starts from an empty log and ends with
        // its pages in the file, so that a run under the log's checkpoint
        // mark (a thousand pages, about 25 items) does not leave its share
        // of that work to whatever writes next while a larger one pays for
        // its own.
        Database &db = project.state.projectConnection;
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const auto began = Clock::now();
        auto work = start(project);
        Transaction whole(db);
        for (const QString &item : items) {
            project.state.currentItemCode = item;
            Transaction transaction(db, Transaction::JoinCaller);
            if (!work(project) || !transaction.commit()) {
                if (!state.error_occurred())
                    fail(state, QStringLiteral("the work failed"));
                return;
            }
        }
        if (!whole.commit()) {
            fail(state, QStringLiteral("the work failed"));
            return;
        }
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        state.SetIterationTime(seconds(began));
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
    timedProject(state, [&state](BenchProject &) {
        return [&state](BenchProject &project) {
            QString error;
            return computeCost(project.state.projectContext(), project.state.currentItemCode,
                               project.state.exchangeRate, project.totals, &error)
                || fail(state, error);
        };
    });
}

// The floor reads every input once and writes every output once, its
// statements prepared once for the whole project, in one transaction.
void ComputeProjectFloor(benchmark::State &state)
{
    timedProject(state, [](BenchProject &project) {
        return [floor = std::make_shared<FloorCost>(project.project(), project.library())](BenchProject &project) {
            return floor->computeCost(project.state.currentItemCode.toUtf8());
        };
    });
}

} // namespace

// A thousand items: the whole project must compute within a minute. Five
// runs of it and its floor, each with its setup, take some minutes.
[[maybe_unused]] const bool computeProjectRegistered =
    registerWithFloor("ComputeProject", ComputeProject, ComputeProjectFloor, {{10, 3}, {100, 1}, {1000, 1}});
