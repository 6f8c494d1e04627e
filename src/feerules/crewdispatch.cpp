/*
 * Builds the 技工调遣费 dispatch of an item from two band look-ups in the fee-rate tree: people by
 * labour-day band and fee per person by distance band. text() renders the result as the row's
 * calculation basis.
 */
#include "feerules/crewdispatch.h"

#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"

namespace Quadrel {

QString CrewDispatch::text(bool roundPeople) const
{
    QString count;
    // With no people value, count stays empty and the text starts with "×2×". roundHalfAway with 0
    // places makes the count whole only when roundPeople is set.
    if (people)
        count = plainDecimal(roundPeople ? roundHalfAway(*people, 0) : *people);
    // A missing fee per person is written as "0" rather than left blank.
    return count + QString::fromUtf8("×2×") + (feePerPerson ? plainDecimal(*feePerPerson) : QStringLiteral("0"))
        + QString::fromUtf8("元/人");
}

CrewDispatch crewDispatch(const FeeRateTree &tree, WorkKind kind, double labourDays, double distance, QString *error)
{
    CrewDispatch dispatch;
    QString failure;
    // WorkKind::Other has parent 0, so no people query runs and people stays empty. The fee
    // look-up below still runs.
    if (const qint64 parent = dispatchPeopleParent(kind))
        dispatch.people = tree.bandValue(parent, FeeRateTree::Selector::SubIndex2,
                                         dispatchPeopleBand(labourDays, kind), labourDays, &failure);
    // Once the people query has failed, the fee query is skipped.
    if (failure.isEmpty())
        dispatch.feePerPerson = tree.bandValue(FeeRateId::DispatchFeePerPerson, FeeRateTree::Selector::SubIndex,
                                               settingsDispatchDistanceBand(distance), distance, &failure);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        // On any failure both values are dropped, even one that was already found.
        return CrewDispatch();
    }
    return dispatch;
}

} // namespace Quadrel
