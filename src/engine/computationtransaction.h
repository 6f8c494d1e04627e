#pragma once

#include "engine/feetotals.h"
#include "platform/db/database.h"

#include <QString>

namespace Quadrel {

// Runs one computation as one transaction (a savepoint inside a caller's) on
// a copy of the fee totals. work(FeeTotals &computed, QString *failure)
// writes its rows; the copy replaces the caller's totals only once
// everything was written and committed. A failure rolls the rows back,
// leaves totals as they were and returns the error.
template<typename Work>
bool runComputation(Database &project, FeeTotals &totals, QString *error, Work work)
{
    Transaction transaction(project);
    if (!transaction.isActive()) {
        if (error)
            *error = project.errorString();
        return false;
    }
    FeeTotals computed = totals;
    QString failure;
    if (!work(computed, &failure) || !transaction.commit(&failure)) {
        if (error)
            *error = failure;
        return false;
    }
    totals = computed;
    return true;
}

} // namespace Quadrel
