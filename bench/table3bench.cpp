// Entering quota rows into one item and computing its 表三 tables, beside the
// bare SQLite work of the same result. Every run starts from a fresh project;
// only the work itself is timed.
#include "benchproject.h"

#include "engine/quotaentry.h"
#include "engine/shifttables.h"
#include "engine/table3computation.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {




// addh for every row, each after the row entered before it, with the
// dialog's quantity and 表三甲 recomputed after each, as the estimate window
// enters them.
bool enterRows(BenchProject &project, int rows, benchmark::State &state)
{
    EntryServices services;
    services.jsb3 = [&project](QString *error) {
        return jsb3(project.state.projectContext(), project.state.currentItemCode, project.totals,
                    error);
    };
    int n = 0;
    services.dialog = [&n](const QuotaEntryDialogInput &) {
        QuotaEntryDialogResult result;
        result.accepted = true;
        result.quantity = QString::number(quantityOf(n));
        return result;
    };
    qint64 anchor = 0;
    const QStringList &codes = project.quotaCodes();
    for (n = 0; n < rows; ++n) {
        EntryOutcome outcome;
        QString error;
        if (!addh(project.state.projectContext(), project.prompter,
                  EntryTarget {project.state.currentItemCode, project.state.currentTableKey,
                               project.state.projectLibraryName},
                  EntryAnchor {anchor}, codes.at(n % codes.size()), EntryMode::Insert, services, &outcome, &error))
            return fail(state, error);
        if (outcome.rowId)
            anchor = outcome.rowId;
    }
    return true;
}

bool compute(BenchProject &project, benchmark::State &state)
{
    QString error;
    if (!jsb3(project.state.projectContext(), project.state.currentItemCode, project.totals, &error)
        || !rejxb(project.state.projectContext(), project.state.currentItemCode, project.totals, &error))
        return fail(state, error);
    return true;
}

// Runs work once per iteration on a fresh project, timing work alone. With
// prefill the item first gets its quota rows and consumption lists, outside
// the timing. work runs inside one transaction, as one user action does.
template<typename Work>
void timed(benchmark::State &state, bool prefill, Work work)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        BenchProject project;
        if (!project.isReady()) {
            fail(state, project.errorText());
            break;
        }
        if (prefill) {
            Transaction filling(project.state.projectConnection);
            if (!floorEnter(project, rows) || !filling.commit()) {
                fail(state, QStringLiteral("set-up failed"));
                break;
            }
        }
        const auto start = Clock::now();
        Transaction transaction(project.state.projectConnection);
        if (!work(project, rows) || !transaction.commit()) {
            if (!state.error_occurred())
                fail(state, QStringLiteral("the work failed"));
            break;
        }
        state.SetIterationTime(seconds(start));
    }
}

void EnterAndCompute(benchmark::State &state)
{
    timed(state, false, [&state](BenchProject &project, int rows) {
        return enterRows(project, rows, state) && compute(project, state);
    });
}

void EnterAndComputeFloor(benchmark::State &state)
{
    timed(state, false, [](BenchProject &project, int rows) {
        return floorEnter(project, rows, true) && floorCompute(project);
    });
}

// The 表三 computation alone (jsb3, then rejxb with jsb32) on an item that
// already holds the rows and their consumption lists.
void Compute(benchmark::State &state)
{
    timed(state, true, [&state](BenchProject &project, int) { return compute(project, state); });
}

void ComputeFloor(benchmark::State &state)
{
    timed(state, true, [](BenchProject &project, int) { return floorCompute(project); });
}

} // namespace

[[maybe_unused]] const bool enterAndComputeRegistered =
    registerWithFloor("EnterAndCompute", EnterAndCompute, EnterAndComputeFloor, {{2000, 2}, {20000, 1}});
[[maybe_unused]] const bool computeRegistered =
    registerWithFloor("Compute", Compute, ComputeFloor, {{2000, 5}, {20000, 1}});
