#include "engine/fullcomputation.h"

#include "engine/materialtables.h"
#include "common/staleness.h"
#include "common/rowkinds.h"
#include "engine/shifttables.h"
#include "engine/table1computation.h"
#include "engine/table2computation.h"
#include "engine/table3computation.h"
#include "engine/table5computation.h"
#include "platform/base/errortext.h"

namespace Quadrel {

namespace {

// Runs work as one transaction on a copy of the totals. The computations it
// calls commit their savepoints and mark or clear what is stale as they go;
// when a later one fails, all of that is rolled back with the rows.
template<typename Work>
bool asOneTransaction(AppState &state, FeeTotals &totals, QString *error, Work work)
{
    Transaction transaction(state.projectConnection);
    if (!transaction.isActive()) {
        setError(error, state.projectConnection.errorString());
        return false;
    }
    FeeTotals computed = totals;
    QString failure;
    if (!work(computed, &failure) || !transaction.commit(&failure)) {
        transaction.rollback();
        setError(error, failure);
        return false;
    }
    totals = computed;
    return true;
}

bool settleLines(Database &db, const QString &table, const QString &item, QString *error)
{
    // SET reads the old row: 结算合价 multiplies out the new 结算数量 itself.
    return db.exec(QStringLiteral("UPDATE ") + quoteIdentifier(table)
                       + QStringLiteral(" SET 结算数量 = ifnull(数量,0) * ifnull(单位数量,0),"
                                        " 结算合价 = ifnull(数量,0) * ifnull(单位数量,0) * ifnull(单位单价,0)"
                                        " WHERE 项目编号=? AND subsort=?"),
                   {item, ShiftSubsort::Line}, error);
}

// 表五甲, then 表一 from it.
bool table5And1(AppState &state, FeeTotals &totals, QString *error)
{
    return jsb5(state, totals, error) && jsb1(state, totals, error);
}

} // namespace

bool runPending(AppState &state, FeeTotals &totals, PendingComputation computation, QString *error)
{
    switch (computation) {
    case PendingComputation::Rejxb:
        return rejxb(state, totals, error);
    case PendingComputation::Rcj:
        return rcj(state, totals, error);
    case PendingComputation::Jsb2:
        return jsb2(state, totals, error);
    case PendingComputation::Jsb5:
        return jsb5(state, totals, error);
    case PendingComputation::Jsb1:
        return jsb1(state, totals, error);
    }
    return false;
}

bool settleShiftLines(AppState &state, QString *error)
{
    Database &db = state.projectConnection;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }
    return settleLines(db, Tables::b3y, state.currentItemCode, error)
        && settleLines(db, Tables::b3b, state.currentItemCode, error) && transaction.commit(error);
}

bool jsall(AppState &state, FeeTotals &totals, QString *error)
{
    return asOneTransaction(state, totals, error, [&](FeeTotals &computed, QString *failure) {
        return jsb3(state, computed, failure) && settleShiftLines(state, failure) && jsb32(state, computed, failure)
            && jsb2(state, computed, failure) && table5And1(state, computed, failure);
    });
}

bool zjs(AppState &state, FeeTotals &totals, QString *error)
{
    Staleness staleness(state.projectConnection);
    if (!staleness.anyStale())
        return true;
    return asOneTransaction(state, totals, error, [&](FeeTotals &computed, QString *failure) {
        for (const ScheduledComputation &step : pendingSchedule()) {
            if (!staleness.isStale(step.due))
                continue;
            if (!runPending(state, computed, step.computation, failure))
                return false;
        }
        return true;
    });
}

bool computeCost(AppState &state, FeeTotals &totals, QString *error)
{
    // One read of the library for the whole computation: its lookups of
    // machines and fee rates then share one lock and one check of the file.
    Transaction libraryRead(state.libraryConnection);
    const bool ok = asOneTransaction(state, totals, error, [&](FeeTotals &computed, QString *failure) {
        // Every step of the schedule, stale or not. 表三乙/丙 are totalled
        // once, with 表三甲, after their lines are settled.
        for (const ScheduledComputation &step : pendingSchedule()) {
            bool done = false;
            switch (step.computation) {
            case PendingComputation::Rejxb:
                done = rebuildShiftLines(state, failure);
                break;
            case PendingComputation::Jsb2:
                done = jsb3(state, computed, failure) && settleShiftLines(state, failure)
                    && jsb32(state, computed, failure) && jsb2(state, computed, failure);
                break;
            default:
                done = runPending(state, computed, step.computation, failure);
                break;
            }
            if (!done)
                return false;
        }
        return true;
    });
    libraryRead.commit();
    return ok;
}

} // namespace Quadrel
