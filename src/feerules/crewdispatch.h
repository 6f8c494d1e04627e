#pragma once

#include "feerules/bands.h"
#include "feerules/feeratetree.h"

#include <QString>

#include <optional>

namespace Quadrel {

// One dispatch of 表五甲: how many people go and what each costs, as the
// stage row shows them (people "×2×" fee "元/人").
struct CrewDispatch
{
    std::optional<double> people;         // unrounded; no value without a band row
    std::optional<double> feePerPerson;

    // The row's 计算依据; people counted whole when roundPeople.
    QString text(bool roundPeople) const;
};

// 技工调遣费: the people of the band of the item's skilled labour days (whole
// days, 0 without quota rows) for its kind of work, and the fee per person of
// the band of the dispatch distance in km. A band without a row leaves its
// value empty; a failing query leaves both empty and says why in error.
CrewDispatch crewDispatch(const FeeRateTree &tree, WorkKind kind, double labourDays, double distance,
                          QString *error = nullptr);

} // namespace Quadrel
