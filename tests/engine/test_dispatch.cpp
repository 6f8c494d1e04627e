// The construction-team dispatch (调遣人数, 单位调遣费定额) on the shipped 2017
// telecom library ("#3"). Every value is worked by hand from the fee-rate
// tree's rows (data/libraries/db/feilv.tsv) and the published rules.
#include "computeproject.h"

#include "engine/dispatch.h"
#include "engine/feeformulas.h"
#include "common/rowkinds.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <initializer_list>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// The item's quota rows get the skilled days, its settings C5 and T4; what
// an earlier case left is removed first.
void dispatchItem(ComputeProject &p, const char *projectType, std::initializer_list<double> skilledDays,
                  const char *distance)
{
    p.state.projectConnection.exec(u("DELETE FROM b3j WHERE 项目编号=?"), {p.state.currentItemCode});
    p.state.projectConnection.exec(u("DELETE FROM xtbl WHERE 项目编号=?"), {p.state.currentItemCode});
    for (const double days : skilledDays)
        p.insert("b3j", row({{"MainSORT", B3jMainSort::Quota}, {"结算技工", days}}));
    p.setSetting("C", 5, u(projectType));
    if (distance)
        p.setSetting("T", 4, u(distance));
}

} // namespace

TEST(ComputeDispatchTotals, PeopleByLabourDaysAndFeeByDistance)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    ASSERT_EQ(p.state.quotaStandardCode, u("#3"));
    // Rows that are no quota rows of this item never count: another item's
    // quota row and this item's 总计 would lift every case into band 99.
    p.insert("b3j", row({{"项目编号", u("T2")}, {"MainSORT", B3jMainSort::Quota}, {"结算技工", 40000}}));

    const struct
    {
        const char *type;
        std::initializer_list<double> days;
        const char *km;
        double people;
        double fee;
        const char *why;
    } cases[] = {
        {"通信线路工程", {300, 180}, "30", 5, 0,
         "480 days ≤ 500: band 1 of 429, 5; 30 km ≤ 35: band 0, no row of 427, 0"},
        {"通信线路工程", {480}, "150", 5, 174, "100 < 150 km ≤ 200: band 2 of 427, 174"},
        {"设备安装工程", {5200}, "4401", 38, 1319,
         "5200 > 5000: band 99 of 425, 35+(n-5000)/1000*3 with one step of 1000 begun: 35+3 = 38; "
         "4401 > 4400: band 99, 1271+(n-4400)/200*48 with one step of 200 begun: 1271+48 = 1319"},
        {"广电网络设备安装工程", {5200}, "4400", 38, 1271,
         "broadcast equipment uses 425 too: 38; 4000 < 4400 km ≤ 4400: band 17, 1271"},
        {"通信管道工程", {5200}, "2100", 40, 746,
         "pipeline bands go on past 5000: 5000 < 5200 ≤ 6000, band 7 of 571, 40; 2000 < 2100 km ≤ 2400: band 12, 746"},
        {"通信线路工程", {250.25, 250.25}, "35.5", 10, 141,
         "500.5 days round half away to 501: band 2, 10 (half to even would keep 500, band 1, 5); "
         "35.5 km rounds to 36: band 1, 141"},
        {"通信线路工程", {250.2, 250.2}, "35.4", 5, 0, "500.4 days round to 500: band 1, 5; 35.4 km to 35: band 0, 0"},
        {"通信线路工程", {}, "150", 5, 174, "no quota rows: 0 days, band 1, 5"},
        {"通信线路工程", {480}, nullptr, 5, 0, "no distance setting: 0 km, band 0, 0"},
        {"通信线路工程", {480}, "abc", 5, 0, "a distance that is no number counts as 0 km"},
        {"通信电源工程", {480}, "150", 0, 174, "a 工程类型 without a people table dispatches nobody"},
    };
    for (const auto &c : cases) {
        dispatchItem(p, c.type, c.days, c.km);
        // The 总计 row carries the item's days again; only quota rows count.
        p.insert("b3j", row({{"MainSORT", B3jMainSort::GrandTotal}, {"结算技工", 40000}}));
        // Whatever the slots held before is replaced.
        FeeTotals totals;
        totals.set(FeeTotals::DispatchPeople, 77);
        totals.set(FeeTotals::DispatchFeePerPerson, 77);
        QString error;
        EXPECT_TRUE(ComputeDispatchTotals(p.state.projectContext(), p.state.currentItemCode, totals, &error))
            << error.toStdString();
        EXPECT_DOUBLE_EQ(totals.value(FeeTotals::DispatchPeople), c.people) << c.why;
        EXPECT_DOUBLE_EQ(totals.value(FeeTotals::DispatchFeePerPerson), c.fee) << c.why;
    }
}

TEST(ComputeDispatchTotals, DistanceBandsFollowTheLibrarysStandard)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    dispatchItem(p, "通信线路工程", {480}, "150");
    const struct
    {
        const char *standard;
        const char *family;
        double fee;
        const char *why;
    } cases[] = {
        {"#3", "", 174, "2017 rules: 100 < 150 km ≤ 200 is band 2, 174"},
        {"#1", "", 141, "older rules: 35 < 150 km ≤ 200 is band 1, whose row here holds 141"},
    };
    for (const auto &c : cases) {
        p.state.quotaStandardCode = u(c.standard);
        p.state.editionFamily = u(c.family);
        FeeTotals totals;
        EXPECT_TRUE(ComputeDispatchTotals(p.state.projectContext(), p.state.currentItemCode, totals));
        EXPECT_DOUBLE_EQ(totals.value(FeeTotals::DispatchFeePerPerson), c.fee) << c.why;
    }

    // Of two distance rows the first counts, as every settings read: still
    // 150 km under the 2017 rules, 174, not 4401 km's 1319.
    p.state.quotaStandardCode = u("#3");
    p.insert("xtbl", row({{"变量", u("T")}, {"编号", 4}, {"值", u("4401")}}));
    FeeTotals totals;
    EXPECT_TRUE(ComputeDispatchTotals(p.state.projectContext(), p.state.currentItemCode, totals));
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::DispatchFeePerPerson), 174);
}

TEST(ComputeDispatchTotals, AFailingQueryLeavesNoDispatch)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    dispatchItem(p, "通信线路工程", {480}, "150");
    ASSERT_TRUE(p.state.projectConnection.exec(u("DROP TABLE b3j")));

    FeeTotals totals;
    totals.set(FeeTotals::DispatchPeople, 5);
    totals.set(FeeTotals::DispatchFeePerPerson, 174);
    QString error;
    EXPECT_FALSE(ComputeDispatchTotals(p.state.projectContext(), p.state.currentItemCode, totals, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::DispatchPeople), 0);
    EXPECT_DOUBLE_EQ(totals.value(FeeTotals::DispatchFeePerPerson), 0);
}

TEST(ComputeDispatchTotals, FeeFormulasRunItForEitherNameRightAfterOpening)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    dispatchItem(p, "通信线路工程", {480}, "150");

    // Opening leaves both dispatch slots empty; whichever name stands first,
    // the formula reads 5 people at 174 yuan: 5*174*2 = 1740.
    for (const char *formula : {"单位调遣费定额×调遣人数×2", "调遣人数×单位调遣费定额×2"}) {
        FeeTotals totals;
        ASSERT_TRUE(LoadFeeTotals(p.state.projectConnection, p.state.currentItemCode, totals));
        ASSERT_TRUE(totals.isEmpty(FeeTotals::DispatchPeople));
        FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals);
        EXPECT_DOUBLE_EQ(formulas.jsgs(u(formula)), 1740) << formula;
    }
    FeeTotals totals;
    FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals);
    EXPECT_DOUBLE_EQ(formulas.jsbl(u("调遣人数")), 5);
}

// 表二 and 表五甲 name the dispatch in several rows; the item's labour days
// and settings are read once per computation, not once per name. The values
// stay those of the first test's second case, 5 people at 174 yuan, even
// after something else wrote the slots.
TEST(ComputeDispatchTotals, FeeFormulasReadTheItemForItOnce)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    dispatchItem(p, "通信线路工程", {480}, "150");
    int reads = 0;
    const auto count = [](unsigned, void *context, void *statement, void *) -> int {
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (sql.contains(u("FROM b3j")))
            ++*static_cast<int *>(context);
        return 0;
    };
    FeeTotals totals;
    FeeFormulas formulas(p.state.projectContext(), p.state.currentItemCode, totals);
    sqlite3 *project = p.state.projectConnection.handle();
    sqlite3_trace_v2(project, SQLITE_TRACE_STMT, count, &reads);
    EXPECT_DOUBLE_EQ(formulas.jsgs(u("调遣人数×单位调遣费定额×2")), 1740);   // 5*174*2
    totals.set(FeeTotals::DispatchPeople, 77);
    totals.set(FeeTotals::DispatchFeePerPerson, 77);
    EXPECT_DOUBLE_EQ(formulas.jsgs(u("单位调遣费定额×调遣人数")), 870);         // 174*5
    EXPECT_DOUBLE_EQ(formulas.jsbl(u("调遣人数")), 5);
    sqlite3_trace_v2(project, 0, nullptr, nullptr);
    EXPECT_EQ(reads, 1);
}
