#pragma once

#include <QString>

namespace Quadrel {

// The band tables of the fee rules. A band table in the fee-rate tree holds
// one row per band under a parent; bands count from 1 upwards with the
// quantity, the dispatch distances start at band 0 (within the first bound,
// normally without a row), and the band above the last bound is the
// open-ended one, whose row carries a formula in "n" instead of a value.
// Every bound is inclusive: a quantity equal to a bound still belongs to the
// band below it ("up to 500 days").

constexpr int OpenEndedBand = 99;

// The 工程类型 groups the fee tables are split by. 设备安装工程 includes the
// broadcast 广电网络设备安装工程; 管道 covers 通信管道工程 and the broadcast
// 广电管道线路工程.
enum class WorkKind { Line, Equipment, Pipeline, Other };

WorkKind workKindOf(const QString &projectType);

// People dispatched with the construction crew, by the item's skilled labour
// days: fifteen bands up to 30000 days, but only six up to 5000 days for
// equipment installation; open-ended above.
int dispatchPeopleBand(double labourDays, WorkKind kind);

// 成建制普工 dispatched, by their labour days: eleven bands up to 20000 days.
int organisedLabourPeopleBand(double labourDays);

// Dispatch distance of the 2017 telecom rules: 0 within 35 km, 1 up to 100,
// 2 up to 200, then one band per 200 km up to 2000 (band 11) and one per
// 400 km up to 4400 (band 17); open-ended above.
int dispatchDistanceBand2017(double km);

// Dispatch distance of the older rules: 0 within firstBound, 1 up to 200 km,
// then one band per 200 km up to 4400 km (band 22); open-ended above.
int dispatchDistanceBand(double km, double firstBound);

// The dispatch distance band of the fee totals for the library's standard:
// the 2017 bands under "#3"; otherwise the older bands, whose first bound is
// 26 km in the oldest family ("1") and 35 km in the others.
int dispatchDistanceBandFor(double km, const QString &quotaStandardCode, const QString &editionFamily);

// The dispatch distance band the settings use when they write the dispatch
// rows of 表五甲: the older bands with the 26 km bound, whatever the family.
int settingsDispatchDistanceBand(double km);

// The distance band of the 成建制普工 dispatch: the settings band, except
// that line works (通信线路工程, 广电管道线路工程) are open-ended beyond 2000 km.
int organisedLabourDistanceBand(double km, bool lineWork);

// Material transport distance (运杂费): up to 100, 200, 300, 400, 500, 750,
// 1000, 1250, 1500, 1750, 2000 km are bands 1 to 11; open-ended above.
int freightDistanceBand(double km);

// 建设单位管理费 (项目建设管理费) by the amount in 万元: up to 100, 300, 500,
// 1000, 2000, 3000, 5000, 10000, 50000, 100000, 200000 are bands 1 to 11;
// anything more is band 12, an ordinary band with a formula of its own (not
// in "n"). Bands 1 to 7 are those of the older tables, so a library whose
// last band is 8 ("above 5000万") still finds its rows up to 1亿.
int managementFeeBand(double tenThousandYuan);

// 监理费 by the 表二 amount in 万元: up to 50, 100, 300, 500, 800, 1000,
// 3000, 5000, 8000, 10000, 30000, 50000, 100000 are bands 1 to 13; anything
// more is band 14, again an ordinary band.
int supervisionFeeBand(double tenThousandYuan);

// The small-labour rate row that applies to a labour total: "总工日小于100"
// below 100 days, "总工日小于250" below 250, none (empty) from 250 on.
QString smallLabourRowName(double totalLabourDays);

// The value of an open-ended band: the first "n" of the row's formula is
// replaced by the quantity (written as a plain decimal) and the text is
// evaluated with EvaluateFormula, so the result is rounded to two decimals.
// The rules add whole steps above the last bound ("每增加1000工日增加3人"), so
// a step count written "(n-B)/S" (bound B, step S) stands for the steps
// begun: every started step counts whole, 5200 days over 5000 by 1000 is one
// step. A formula without "n" is evaluated as it stands. Empty text and *ok
// false when the formula does not evaluate.
QString evaluateBandFormula(const QString &formula, double quantity, bool *ok = nullptr);

} // namespace Quadrel
