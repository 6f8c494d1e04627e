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
bool asOneTransaction(AppState &state, FeeTotals &totals, QString *error, Work work)
{
    Transaction transaction(state.projectConnection);
    if (!transaction.isActive()) {
        setError(error, state.projectConnection.errorString());
        return false;
    }
    const Flags before = flagsOf(state);
    FeeTotals computed = totals;
    QString failure;
    if (!work(computed, &failure) || !transaction.commit(&failure)) {
        transaction.rollback();
        restoreFlags(state, before);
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
    const Flags stale = flagsOf(state);
    if (!stale.machines && !stale.materials && !stale.table2 && !stale.table1)
        return true;
    return asOneTransaction(state, totals, error, [&](FeeTotals &computed, QString *failure) {
        if (state.machinesDirty && !rejxb(state, computed, failure))
            return false;
        if (state.materialsDirty && !rcj(state, computed, failure))
            return false;
        if (state.table2Dirty && !jsb2(state, computed, failure))
            return false;
        // jsb2 leaves 表五甲 and 表一 stale; an edit of 表五甲 alone does too.
        if (state.table1Dirty)
            return table5And1(state, computed, failure);
        return true;
    });
}

bool computeCost(AppState &state, FeeTotals &totals, QString *error)
{
    // One read of the library for the whole computation: its lookups of
    // machines and fee rates then share one lock and one check of the file.
    Transaction libraryRead(state.libraryConnection);
    const bool ok = asOneTransaction(state, totals, error, [&](FeeTotals &computed, QString *failure) {
        // 表三乙/丙 are totalled once, by jsall, after their lines are settled.
        return rebuildShiftLines(state, failure) && rcj(state, computed, failure)
            && jsall(state, computed, failure);
    });
    libraryRead.commit();
    return ok;
}

} // namespace Quadrel
