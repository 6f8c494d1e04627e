#include "engine/fullcomputation.h"

#include "engine/materialtables.h"
#include "common/rowkinds.h"
#include "engine/shifttables.h"
#include "engine/table1computation.h"
#include "engine/table2computation.h"
#include "engine/table3computation.h"
#include "engine/table5computation.h"
#include "platform/base/errortext.h"

namespace Quadrel {

namespace {

struct Flags
{
    bool machines, materials, table2, table1;
};

Flags flagsOf(const AppState &state)
{
    return {state.machinesDirty, state.materialsDirty, state.table2Dirty, state.table1Dirty};
}

void restoreFlags(AppState &state, const Flags &flags)
{
    state.machinesDirty = flags.machines;
    state.materialsDirty = flags.materials;
    state.table2Dirty = flags.table2;
    state.table1Dirty = flags.table1;
}

// Runs work as one transaction on a copy of the totals. The computations it
// calls commit their savepoints and set their flags as they go; when a later
// one fails, all of that is rolled back, so the flags and totals go back too.
template<typename Work>
bool asOneTransaction(Database &project, FeeTotals &totals, AppState &flags, QString *error, Work work)
{
    Transaction transaction(project);
    if (!transaction.isActive()) {
        setError(error, project.errorString());
        return false;
    }
    const Flags before = flagsOf(flags);
    FeeTotals computed = totals;
    QString failure;
    if (!work(computed, &failure) || !transaction.commit(&failure)) {
        transaction.rollback();
        restoreFlags(flags, before);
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
bool table5And1(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                AppState &flags, QString *error)
{
    return jsb5(ctx, itemCode, totals, flags, error) && jsb1(ctx, itemCode, exchangeRate, totals, flags, error);
}

} // namespace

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
           AppState &flags, QString *error)
{
    return asOneTransaction(ctx.project, totals, flags, error, [&](FeeTotals &computed, QString *failure) {
        return jsb3(ctx, itemCode, computed, flags, failure) && settleShiftLines(ctx.project, itemCode, failure)
            && jsb32(ctx, itemCode, computed, flags, failure) && jsb2(ctx, itemCode, computed, flags, failure)
            && table5And1(ctx, itemCode, exchangeRate, computed, flags, failure);
    });
}

bool zjs(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
         AppState &flags, QString *error)
{
    const Flags stale = flagsOf(flags);
    if (!stale.machines && !stale.materials && !stale.table2 && !stale.table1)
        return true;
    return asOneTransaction(ctx.project, totals, flags, error, [&](FeeTotals &computed, QString *failure) {
        if (flags.machinesDirty && !rejxb(ctx, itemCode, computed, flags, failure))
            return false;
        if (flags.materialsDirty && !rcj(ctx, itemCode, computed, flags, failure))
            return false;
        if (flags.table2Dirty && !jsb2(ctx, itemCode, computed, flags, failure))
            return false;
        // jsb2 leaves 表五甲 and 表一 stale; an edit of 表五甲 alone does too.
        if (flags.table1Dirty)
            return table5And1(ctx, itemCode, exchangeRate, computed, flags, failure);
        return true;
    });
}

bool computeCost(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                 AppState &flags, QString *error)
{
    // One read of the library for the whole computation: its lookups of
    // machines and fee rates then share one lock and one check of the file.
    Transaction libraryRead(ctx.library);
    const bool ok = asOneTransaction(ctx.project, totals, flags, error, [&](FeeTotals &computed, QString *failure) {
        // 表三乙/丙 are totalled once, by jsall, after their lines are settled.
        return rebuildShiftLines(ctx, itemCode, flags, failure) && rcj(ctx, itemCode, computed, flags, failure)
            && jsall(ctx, itemCode, exchangeRate, computed, flags, failure);
    });
    libraryRead.commit();
    return ok;
}

} // namespace Quadrel
