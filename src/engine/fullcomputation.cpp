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
bool asOneTransaction(Database &project, FeeTotals &totals, QString *error, Work work)
{
    Transaction transaction(project);
    if (!transaction.isActive()) {
        setError(error, project.errorString());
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
    // Lines that already hold their amounts, as the lines just rebuilt do,
    // are left as they are instead of being written again.
    return db.exec(QStringLiteral("UPDATE ") + quoteIdentifier(table)
                       + QStringLiteral(" SET 结算数量 = ifnull(数量,0) * ifnull(单位数量,0),"
                                        " 结算合价 = ifnull(数量,0) * ifnull(单位数量,0) * ifnull(单位单价,0)"
                                        " WHERE 项目编号=? AND subsort=?"
                                        " AND (结算数量 IS NOT ifnull(数量,0) * ifnull(单位数量,0)"
                                        " OR 结算合价 IS NOT ifnull(数量,0) * ifnull(单位数量,0) * ifnull(单位单价,0))"),
                   {item, ShiftSubsort::Line}, error);
}

// 表五甲, then 表一 from it.
bool table5And1(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                QString *error)
{
    return jsb5(ctx, itemCode, totals, error) && jsb1(ctx, itemCode, exchangeRate, totals, error);
}

} // namespace

bool runPending(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                PendingComputation computation, QString *error)
{
    switch (computation) {
    case PendingComputation::Rejxb:
        return rejxb(ctx, itemCode, totals, error);
    case PendingComputation::Rcj:
        return rcj(ctx, itemCode, totals, error);
    case PendingComputation::Jsb2:
        return jsb2(ctx, itemCode, totals, error);
    case PendingComputation::Jsb5:
        return jsb5(ctx, itemCode, totals, error);
    case PendingComputation::Jsb1:
        return jsb1(ctx, itemCode, exchangeRate, totals, error);
    }
    return false;
}

bool settleShiftLines(Database &db, const QString &itemCode, QString *error)
{
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }
    return settleLines(db, Tables::b3y, itemCode, error) && settleLines(db, Tables::b3b, itemCode, error)
        && transaction.commit(error);
}

bool jsall(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
           QString *error)
{
    return asOneTransaction(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        return jsb3(ctx, itemCode, computed, failure) && settleShiftLines(ctx.project, itemCode, failure)
            && jsb32(ctx, itemCode, computed, failure) && jsb2(ctx, itemCode, computed, failure)
            && table5And1(ctx, itemCode, exchangeRate, computed, failure);
    });
}

bool zjs(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
         QString *error)
{
    Staleness staleness(ctx.project);
    if (!staleness.anyStale())
        return true;
    return asOneTransaction(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        for (const ScheduledComputation &step : pendingSchedule()) {
            if (!staleness.isStale(step.due))
                continue;
            if (!runPending(ctx, itemCode, exchangeRate, computed, step.computation, failure))
                return false;
        }
        return true;
    });
}

bool computeCost(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                 QString *error)
{
    // One read of the library for the whole computation: its lookups of
    // machines and fee rates then share one lock and one check of the file.
    Transaction libraryRead(ctx.library);
    const bool ok = asOneTransaction(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        // Every step of the schedule, stale or not. 表三乙/丙 are totalled
        // once, with 表三甲, after their lines are settled.
        for (const ScheduledComputation &step : pendingSchedule()) {
            bool done = false;
            switch (step.computation) {
            case PendingComputation::Rejxb:
                done = rebuildShiftLines(ctx, itemCode, true, failure);
                break;
            case PendingComputation::Jsb2:
                done = jsb3(ctx, itemCode, computed, failure) && settleShiftLines(ctx.project, itemCode, failure)
                    && jsb32(ctx, itemCode, computed, failure) && jsb2(ctx, itemCode, computed, failure);
                break;
            default:
                done = runPending(ctx, itemCode, exchangeRate, computed, step.computation, failure);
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
