/*
 * Maps quantities (labour days, kilometres, amounts in 万元) to the band numbers of the fee tables,
 * and evaluates the formula of an open-ended band. Most tables go through bandByUpperBounds with a
 * list of inclusive upper bounds. The older dispatch distances use a computed 200 km step instead.
 * A NaN quantity counts as 0 in every band function and in smallLabourRowName.
 */
#include "feerules/bands.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Quadrel {

namespace {

// The band of value in a table of inclusive upper bounds: the first bound
// that holds it gives firstBand plus its position, beyond the last one gives
// beyond. A quantity that is not a number counts as nothing at all.
int bandByUpperBounds(double value, std::initializer_list<double> bounds, int firstBand, int beyond)
{
    // A NaN quantity therefore falls into the first band.
    if (std::isnan(value))
        value = 0;
    int band = firstBand;
    // Bounds are checked in order, so they must rise: dispatchPeopleBand(1500, Line) passes 500
    // and 1000 and stops at 2000, band 3. A value of 5500 for equipment passes all six bounds and
    // gives OpenEndedBand.
    for (const double bound : bounds) {
        if (value <= bound)
            return band;
        ++band;
    }
    return beyond;
}

} // namespace

WorkKind workKindOf(const QString &projectType)
{
    // The match is on the exact string; any other type, including an empty one, is Other.
    if (projectType == QStringLiteral("通信线路工程"))
        return WorkKind::Line;
    if (projectType == QStringLiteral("设备安装工程") || projectType == QStringLiteral("广电网络设备安装工程"))
        return WorkKind::Equipment;
    if (projectType == QStringLiteral("通信管道工程") || projectType == QStringLiteral("广电管道线路工程"))
        return WorkKind::Pipeline;
    return WorkKind::Other;
}

int dispatchPeopleBand(double labourDays, WorkKind kind)
{
    if (kind == WorkKind::Equipment)
        return bandByUpperBounds(labourDays, {500, 1000, 2000, 3000, 4000, 5000}, 1, OpenEndedBand);
    return bandByUpperBounds(labourDays,
                             {500, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 15000, 20000,
                              25000, 30000},
                             1, OpenEndedBand);
}

int organisedLabourPeopleBand(double labourDays)
{
    return bandByUpperBounds(labourDays,
                             {1000, 2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000}, 1,
                             OpenEndedBand);
}

int dispatchDistanceBand2017(double km)
{
    // The first band here is 0: 35 km gives 0, 36 gives 1, 4400 gives 17 and 4401 gives
    // OpenEndedBand.
    return bandByUpperBounds(km,
                             {35, 100, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000, 2400, 2800, 3200,
                              3600, 4000, 4400},
                             0, OpenEndedBand);
}

int dispatchDistanceBand(double km, double firstBound)
{
    if (std::isnan(km))
        km = 0;
    if (km <= firstBound)
        return 0;
    // This is checked before the step formula, so 4400 km, band 22, is the last counted band.
    if (km > 4400)
        return OpenEndedBand;
    if (km <= 200)
        return 1;
    // One band per started 200 km: 650 km gives ceil(3.25) = 4, exactly 400 km gives 2, and 201 km
    // gives 2.
    return static_cast<int>(std::ceil(km / 200));
}

int dispatchDistanceBandFor(double km, const QString &quotaStandardCode, const QString &editionFamily)
{
    if (quotaStandardCode == QStringLiteral("#3"))
        return dispatchDistanceBand2017(km);
    // Any family other than "1", including an empty one, uses the 35 km bound.
    return dispatchDistanceBand(km, editionFamily == QStringLiteral("1") ? 26 : 35);
}

int settingsDispatchDistanceBand(double km)
{
    return dispatchDistanceBand(km, 26);
}

int organisedLabourDistanceBand(double km, bool lineWork)
{
    // A NaN distance fails this test and then counts as 0 in the settings band.
    if (lineWork && km > 2000)
        return OpenEndedBand;
    return settingsDispatchDistanceBand(km);
}

int freightDistanceBand(double km)
{
    return bandByUpperBounds(km, {100, 200, 300, 400, 500, 750, 1000, 1250, 1500, 1750, 2000}, 1, OpenEndedBand);
}

int managementFeeBand(double tenThousandYuan)
{
    // Beyond the last bound the result is 12, not OpenEndedBand: 60000 gives band 10 and 250000
    // gives 12.
    return bandByUpperBounds(tenThousandYuan, {100, 300, 500, 1000, 2000, 3000, 5000, 10000, 50000, 100000, 200000},
                             1, 12);
}

int supervisionFeeBand(double tenThousandYuan)
{
    // Here too the band past the last bound is an ordinary number, 14: 120000 gives 14.
    return bandByUpperBounds(tenThousandYuan,
                             {50, 100, 300, 500, 800, 1000, 3000, 5000, 8000, 10000, 30000, 50000, 100000}, 1,
                             14);
}

QString smallLabourRowName(double totalLabourDays)
{
    if (std::isnan(totalLabourDays))
        totalLabourDays = 0;
    // The comparisons are strict: exactly 100 days gives the 250 row, and exactly 250 gives none.
    if (totalLabourDays < 100)
        return QStringLiteral("总工日小于100");
    if (totalLabourDays < 250)
        return QStringLiteral("总工日小于250");
    return QString();
}

QString evaluateBandFormula(const QString &formula, double quantity, bool *ok)
{
    QString text = formula;
    const int at = text.indexOf(QLatin1Char('n'));
    if (at >= 0) {
        // "(n-B)/S": the steps of S begun above B, each one whole.
        static const QRegularExpression steps(
            QStringLiteral("\\(\\s*(n)\\s*-\\s*(\\d+(?:\\.\\d+)?)\\s*\\)\\s*/\\s*(\\d+(?:\\.\\d+)?)"));
        const QRegularExpressionMatch match = steps.match(text);
        // The step rule applies only when the first "n" is the one inside the "(n-B)/S" pattern.
        // Otherwise, or when the step is not positive or the quantity is not finite, the first "n"
        // is simply replaced by the quantity.
        if (match.hasMatch() && match.capturedStart(1) == at) {
            const double bound = match.captured(2).toDouble();
            const double step = match.captured(3).toDouble();
            if (step > 0 && std::isfinite(quantity)) {
                // The 1e-9 margin keeps a quantity on a step boundary, or a hair above it through
                // floating-point error, from counting an extra step. With B 5000 and S 1000, 5200
                // gives 1, 6000 gives 1, 6000.5 gives 2 and 4000 gives 0.
                const double begun = std::max(0.0, std::ceil((quantity - bound) / step - 1e-9));
                // The whole parenthesised quotient is replaced by the count: "3+(n-5000)/1000*2"
                // with a quantity of 5200 becomes "3+1*2".
                text.replace(match.capturedStart(), match.capturedLength(), plainDecimal(begun));
                return EvaluateFormula(text, ok);
            }
        }
        text.replace(at, 1, plainDecimal(quantity));
    }
    return EvaluateFormula(text, ok);
}

} // namespace Quadrel
