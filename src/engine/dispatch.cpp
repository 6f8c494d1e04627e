/*
 * Fills the two dispatch slots of an item's fee totals. First it reads two settings and the
 * skilled labour days of the item's quota rows. Then the people count and the fee per person come
 * from fee-rate-tree bands chosen by the rounded days and distance. Every step writes its failure
 * into one shared string. Any failure sets both slots to 0, so the two slots are always set
 * together.
 */
#include "engine/dispatch.h"

#include "common/formula.h"
#include "platform/numbers/rounding.h"
#include "common/rowkinds.h"
#include "projectfiles/settingcodes.h"
#include "feerules/bands.h"
#include "feerules/feeratetree.h"

namespace Quadrel {

namespace {

using Selector = FeeRateTree::Selector;

struct DispatchSettings
{
    double distance = 0;    // T4 施工调遣里程, km; 0 when missing or no number
    QString projectType;    // C5 工程类型
};

// Both settings in one query; of each the first row counts.
bool readSettings(const Database &project, const QString &item, DispatchSettings &settings, QString *error)
{
    // One query fetches rows of either setting pair. Ordering by id makes the first row of each
    // setting the one that counts.
    const QVector<QVariantList> rows = project.queryRows(
        QStringLiteral(
            "SELECT 变量, 编号, 值 FROM xtbl WHERE 项目编号=? AND ((变量=? AND 编号=?) OR (变量=? AND 编号=?)) "
            "ORDER BY id"),
        {item, storedKind(Text::DispatchDistance), storedNumber(Text::DispatchDistance),
         storedKind(Combo::ProjectType), storedNumber(Combo::ProjectType)},
        error);
    if (error && !error->isEmpty())
        return false;
    bool distanceRead = false, typeRead = false;
    for (const QVariantList &row : rows) {
        // The query admits only the two settings, so any row that is not the distance is the
        // project type.
        const bool isDistance
            = row.value(0).toString().compare(storedKind(Text::DispatchDistance), Qt::CaseInsensitive) == 0;
        const QString value = row.value(2).toString().trimmed();
        if (isDistance && !distanceRead) {
            distanceRead = true;
            // A non-numeric or non-finite distance counts as 0 km rather than failing.
            if (!toFiniteNumber(value, &settings.distance))
                settings.distance = 0;
        } else if (!isDistance && !typeRead) {
            typeRead = true;
            settings.projectType = value;
        }
    }
    return true;
}

// The skilled labour days of the item's quota rows; none count as 0.
bool readSkilledDays(const Database &project, const QString &item, double &days, QString *error)
{
    const QVariant sum = project.queryValue(
        QStringLiteral("SELECT SUM(结算技工) FROM b3j WHERE 项目编号=? AND MainSORT=?"),
        {item, B3jMainSort::Quota}, nullptr, error);
    if (error && !error->isEmpty())
        return false;
    // SUM over no matching rows yields NULL, which is read as 0 days.
    days = sum.isNull() ? 0.0 : sum.toDouble();
    return true;
}

} // namespace

bool ComputeDispatchTotals(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
{
    QString failure;
    DispatchSettings settings;
    double days = 0;
    std::optional<double> people, feePerPerson;
    if (readSettings(ctx.project, itemCode, settings, &failure)
        && readSkilledDays(ctx.project, itemCode, days, &failure)) {
        // Whole days and whole km choose the band and stand for n.
        const double labourDays = roundHalfAway(days, 0);
        const double distance = roundHalfAway(settings.distance, 0);
        const FeeRateTree tree(ctx.library);
        const WorkKind kind = workKindOf(settings.projectType);
        // A parent of 0 means the work kind has no people table. people then stays empty and
        // becomes 0 below.
        const qint64 peopleParent = dispatchPeopleParent(kind);
        if (peopleParent != 0)
            people = tree.bandValue(peopleParent, Selector::SubIndex2, dispatchPeopleBand(labourDays, kind),
                                    labourDays, &failure);
        // The fee lookup runs only if the people lookup, when there was one, did not fail.
        if (failure.isEmpty())
            feePerPerson = tree.bandValue(
                FeeRateId::DispatchFeePerPerson, Selector::SubIndex,
                dispatchDistanceBandFor(distance, ctx.edition.standardCode, ctx.edition.family), distance, &failure);
    }
    if (!failure.isEmpty()) {
        // A half-read dispatch would price the crew wrongly: nothing counts.
        totals.set(FeeTotals::DispatchPeople, 0);
        totals.set(FeeTotals::DispatchFeePerPerson, 0);
        if (error)
            *error = failure;
        return false;
    }
    // value_or(0) covers a people table that was skipped.
    totals.set(FeeTotals::DispatchPeople, people.value_or(0));
    totals.set(FeeTotals::DispatchFeePerPerson, feePerPerson.value_or(0));
    return true;
}

} // namespace Quadrel
