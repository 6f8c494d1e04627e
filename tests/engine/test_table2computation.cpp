// The 表二 computation (jsb2): sums of parents, formulas of fees, the labour
// split, the large-machinery dispatch formula of the 2017 rules and the fee
// totals it publishes. Every amount is worked by hand in the comment beside
// it. The 表二 rows are written as the settings write them: OPTION the
// outline level (0 the root), subsort the parent's sort, base linked by
// sjfyb.
#include "computeproject.h"

#include "engine/feeparents.h"
#include "common/rowkinds.h"
#include "engine/table2computation.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QVector>

#include <optional>
#include <vector>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

// Writes the rows for the current item and links them; the ids in list order.
QVector<qint64> writeTable2(ComputeProject &p, const std::vector<FeeRowSpec> &rows)
{
    // EXPECT, not ASSERT, because the helper returns a value. On failure the test goes on with
    // whatever ids came back.
    QVector<qint64> ids;
    QString error;
    EXPECT_TRUE(ComputeTest::writeTable2(p.state, rows, &ids, &error)) << error.toStdString();
    return ids;
}

// 表三甲 10 skilled and 20 ordinary days, 国内主材 1000, machines 300,
// instruments 50.
void giveTotals(FeeTotals &totals)
{
    // reset clears every slot first, so amounts published by an earlier case or run do not leak
    // in.
    totals.reset();
    totals.set(FeeTotals::SkilledDays, 10);
    totals.set(FeeTotals::OrdinaryDays, 20);
    totals.set(FeeTotals::DomesticMaterials, 1000);
    totals.set(FeeTotals::MachineUse, 300);
    totals.set(FeeTotals::InstrumentUse, 50);
}

// Gives nullopt for a NULL column, so the tests can tell an empty amount from 0.
std::optional<double> amountOf(ComputeProject &p, qint64 id, const char *column)
{
    const QVariant value = p.value("b2", id, column);
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// Adds one b3y machine line for the given item. A zero tonnage or distance leaves that column
// NULL, which makes a line "without both".
void machineLine(ComputeProject &p, const char *item, double tonnage, double distance)
{
    QVariantMap values = row({{"项目编号", u(item)}, {"subsort", ShiftSubsort::Line}, {"auto", 1}});
    if (tonnage != 0)
        values.insert(u("吨位"), tonnage);
    if (distance != 0)
        values.insert(u("运距"), distance);
    p.insert("b3y", values);
}

} // namespace

TEST(Jsb2, ComputesTheTreeInTwoPassesAndPublishesItsTotals)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // "#3" selects the rules under which the dispatch fee takes its formula from machine lines.
    // Under "#2" the formula is left alone.
    p.state.quotaStandardCode = u("#3");
    // Ids come back in list order, which is sort order, so the row of sort s is id.at(s − 1).
    const QVector<qint64> id = writeTable2(p, standardTable2());
    giveTotals(p.totals);
    // The flags start opposite to their expected end state. Success must clear Table2 and mark
    // Table1 stale, since 表一 reads these totals.
    setStale(p.state, StaleKind::Table2, true);
    setStale(p.state, StaleKind::Table1, false);

    QString error;
    ASSERT_TRUE(jsb2(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();

    // Bottom-up, as the second pass settles it:
    //  技工费 10×114 = 1140; 普工费 20×61 = 1220; 人工费 = their sums.
    //  主要材料费 = 国内主材 1000; 辅助材料费 1000×0.3% = 3; 材料费 1003.
    //  机械使用费 300; 仪表使用费 50; 直接工程费 2360+1003+300+50 = 3713.
    //  文明施工费 2360×1.5% = 35.4; share 1140/2360 = 0.483 → 0.48:
    //    技工 0.48×35.4 = 16.992 → 16.99, 普工 35.4−16.99 = 18.41.
    //  大型施工机械调遣费 按实计列 → 0 (no machine line); 措施项目费 35.4.
    //  一 = 3713+35.4 = 3748.4 (技工 1140+16.99, 普工 1220+18.41).
    //  企业管理费 2360×27.4% = 646.64: 技工 0.48×646.64 = 310.387 → 310.39,
    //    普工 336.25; 二 = 646.64.
    //  三 利润, a leaf: 2360×20% = 472 (技工 226.56, 普工 245.44).
    //  四 (3748.4+646.64+472)×9% = 4867.04×0.09 = 438.0336 → 438.03.
    //  root 一+二+三+四 = 3748.4+646.64+472+438.03 = 5305.07.
    const struct
    {
        // nullopt means the column must stay NULL after the computation.
        int sort;
        std::optional<double> skilled, ordinary, total;
    } expected[] = {
        {5, 1140, std::nullopt, 1140},
        {6, std::nullopt, 1220, 1220},
        {4, 1140, 1220, 2360},
        {7, std::nullopt, std::nullopt, 1003},
        {3, 1140, 1220, 3713},
        {13, 16.99, 18.41, 35.4},
        {14, std::nullopt, std::nullopt, 0},
        {12, 16.99, 18.41, 35.4},
        {2, 1156.99, 1238.41, 3748.4},
        {16, 310.39, 336.25, 646.64},
        {15, 310.39, 336.25, 646.64},
        {17, 226.56, 245.44, 472},
        {18, std::nullopt, std::nullopt, 438.03},
        {1, std::nullopt, std::nullopt, 5305.07},
    };
    // Compares presence first, and the value only when an amount is wanted.
    const auto check = [&](const std::optional<double> &actual, const std::optional<double> &wanted, int sort,
                           const char *column) {
        ASSERT_EQ(actual.has_value(), wanted.has_value()) << "sort " << sort << " " << column;
        if (wanted) {
            EXPECT_NEAR(*actual, *wanted, 1e-9) << "sort " << sort << " " << column;
        }
    };
    for (const auto &e : expected) {
        const qint64 rowId = id.at(e.sort - 1);
        check(amountOf(p, rowId, "技工费"), e.skilled, e.sort, "技工费");
        check(amountOf(p, rowId, "普工费"), e.ordinary, e.sort, "普工费");
        check(amountOf(p, rowId, "合计"), e.total, e.sort, "合计");
    }
    EXPECT_NEAR(p.totals.value(FeeTotals::MainMaterialFee), 1000, 1e-9);
    EXPECT_NEAR(p.totals.value(FeeTotals::SkilledLabourFee), 1140, 1e-9);
    EXPECT_NEAR(p.totals.value(FeeTotals::OrdinaryLabourFee), 1220, 1e-9);   // counted in the first pass only
    EXPECT_NEAR(p.totals.value(FeeTotals::LabourFee), 2360, 1e-9);
    EXPECT_NEAR(p.totals.value(FeeTotals::BuildingAndInstallation), 5305.07, 1e-9);
    EXPECT_FALSE(stale(p.state, StaleKind::Table2));
    EXPECT_TRUE(stale(p.state, StaleKind::Table1));

    // A second run starts from these amounts and settles on the same ones.
    ASSERT_TRUE(jsb2(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    // id.at(0) is the root and id.at(12) is sort 13, 文明施工费, whose 技工 share was 16.99 in the first
    // run.
    EXPECT_NEAR(*amountOf(p, id.at(0), "合计"), 5305.07, 1e-9);
    EXPECT_NEAR(*amountOf(p, id.at(12), "技工费"), 16.99, 1e-9);
    // Still 1220 on the second run: the first-pass count is not added twice.
    EXPECT_NEAR(p.totals.value(FeeTotals::OrdinaryLabourFee), 1220, 1e-9);
}

TEST(Jsb2, LargeMachineryDispatchTakesItsFormulaFromTheMachineLines)
{
    // Shipped rates of 大型施工机械调遣费: up to 5 t 10.8 within 100 km; 8 t to
    // 15 t 12.5 beyond 100 km; nothing above 15 t.
    const struct
    {
        // One dispatch case: the standard, the machine lines, and the formula and amounts
        // expected, with the hand working in why.
        const char *standard;
        std::vector<std::pair<double, double>> lines;   // 吨位, 运距
        const char *formula;
        double fee;
        double root;
        const char *why;
    } cases[] = {
        {"#3", {{4, 50}, {20, 0}, {0, 80}, {40, 50}, {14, 150}},
         "(运价:10.8×运距:50+运价:12.5×运距:150)×2", 4830, 10569.77,
         "(10.8×50+12.5×150)×2 = (540+1875)×2 = 4830; a line without both, and 40 t beyond every band, add "
         "nothing. 措施项目费 35.4+4830 = 4865.4; 一 3713+4865.4 = 8578.4; 四 (8578.4+646.64+472)×9% = "
         "872.7336 → 872.73; root 8578.4+646.64+472+872.73 = 10569.77"},
        {"#3", {{20, 0}, {0, 80}, {40, 50}}, "按实计列", 0, 5305.07,
         "no line with a tonnage and distance in a band: the formula stays, 按实计列 → 0"},
        {"#2", {{4, 50}, {14, 150}}, "按实计列", 0, 5305.07, "older rules leave the formula alone"},
    };
    for (const auto &c : cases) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.state.quotaStandardCode = u(c.standard);
        // Another item's machine prices only its own dispatch.
        machineLine(p, "T2", 8, 50);
        for (const auto &line : c.lines)
            machineLine(p, "T1", line.first, line.second);
        const QVector<qint64> id = writeTable2(p, standardTable2());
        giveTotals(p.totals);

        QString error;
        ASSERT_TRUE(jsb2(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        // id.at(13) is sort 14, 大型施工机械调遣费.
        const qint64 fee = id.at(13);
        // Under "#3", matching lines replace 按实计列 with 运价×运距 terms doubled. The other cases keep
        // 按实计列, which evaluates to 0.
        EXPECT_EQ(p.value("b2", fee, "依据和算法").toString(), u(c.formula)) << c.why;
        EXPECT_NEAR(amountOf(p, fee, "合计").value_or(-1), c.fee, 1e-9) << c.why;
        EXPECT_NEAR(amountOf(p, id.at(0), "合计").value_or(-1), c.root, 1e-9) << c.why;
        // The root's amount is also published as 建筑安装工程费, so both follow the dispatch fee.
        EXPECT_NEAR(p.totals.value(FeeTotals::BuildingAndInstallation), c.root, 1e-9) << c.why;
    }
}

TEST(Jsb2, RowRulesAndTheSlotsTheyFeed)
{
    using Rows = std::vector<FeeRowSpec>;
    using Slots = std::vector<std::pair<int, double>>;
    // One rule case: its rows, the amounts expected by sort, and the slots expected in the totals
    // afterwards.
    const struct
    {
        const char *why;
        Rows rows;
        // 合计, 技工费, 普工费 after the computation, by sort (nullopt: empty).
        std::vector<std::pair<int, std::vector<std::optional<double>>>> amounts;
        // Pairs of a FeeTotals slot and its amount. Only these slots are checked.
        Slots published;
    } cases[] = {
        {"the root evaluates its formula even though rows point to it: 一×2 = 200, not 100+50",
         Rows {{0, "", "建筑安装工程费", "一×2", 0}, {1, "一", "直接费", "100", 1}, {1, "", "其它", "50", 1}},
         {{1, {200, std::nullopt, std::nullopt}}},
         {{FeeTotals::BuildingAndInstallation, 200}}},
        {"a parent whose children have no 合计 evaluates itself (300); a typed 合计 without formula is cleared "
         "to 0, which is an amount, so its parent sums 0",
         Rows {{1, "一", "直接费", "300", 0},
               {2, "(一)", "规费", "", 1},
               {2, "(二)", "其它", "", 1},
               {1, "二", "间接费", "400", 0},
               {2, "(一)", "其它", "", 4, 5.0}},
         {{1, {300, std::nullopt, std::nullopt}},
          {2, {std::nullopt, std::nullopt, std::nullopt}},
          {4, {0, std::nullopt, std::nullopt}},
          {5, {0, std::nullopt, std::nullopt}}},
         {}},
        {"two 技工费 rows: slot 9 from the first with an amount (10×114 = 1140), not the first met (0) nor the "
         "last (500)",
         Rows {{1, "一", "技工费", "0", 0}, {1, "二", "技工费", "技工总工日×114", 0}, {1, "三", "技工费", "500", 0}},
         {{2, {1140, 1140, std::nullopt}}},
         {{FeeTotals::SkilledLabourFee, 1140}}},
        {"slot 12 from 建安工程费(含税价) (一×1.09 = 1090), not the root (1000)",
         Rows {{0, "", "建筑安装工程费", "一", 0},
               {1, "一", "建安工程费(除税价)", "1000", 1},
               {1, "二", "建安工程费(含税价)", "一×1.09", 1}},
         {{1, {1000, std::nullopt, std::nullopt}}, {3, {1090, std::nullopt, std::nullopt}}},
         {{FeeTotals::BuildingAndInstallation, 1090}}},
        {"a row with an empty OPTION is an ordinary parent, settled before the root: 二 = its child 70 (not its "
         "own 5), root 一+二 = 100+70 = 170",
         Rows {{0, "", "建筑安装工程费", "一+二", 0},
               {1, "一", "直接费", "100", 1},
               {-1, "二", "其它费", "5", 1},
               {2, "(一)", "其它", "70", 3}},
         {{3, {70, std::nullopt, std::nullopt}}, {1, {170, std::nullopt, std::nullopt}}},
         {{FeeTotals::BuildingAndInstallation, 170}}},
        {"技工 and 普工 both named: the whole 10+20 = 30 in both; 总工日 30 split by 10/30 = 0.33: 技工 9.9, "
         "普工 20.1",
         Rows {{1, "一", "人工", "技工总工日+普工总工日", 0}, {1, "二", "特殊地区施工增加费", "总工日", 0}},
         {{1, {30, 30, 30}}, {2, {30, 9.9, 20.1}}},
         {}},
        {"普工费 counts 成建制 120×11.00 = 1320 and 非成建制 20×61 = 1220 up to the first 非成建制, once: 2540",
         Rows {{1, "一", "成建制普工费", "120×11.00", 0},
               {1, "二", "非成建制普工费", "普工总工日×61", 0},
               {1, "三", "普工费", "500", 0}},
         {{3, {500, std::nullopt, std::nullopt}}},
         {{FeeTotals::OrdinaryLabourFee, 2540}}},
    };

    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Counts items C1, C2, …, so that rows written by earlier cases stay in b2 under other items.
    int item = 0;
    for (const auto &c : cases) {
        // Each case on an item of its own.
        p.state.currentItemCode = u("C") + QString::number(++item);
        // The rows are written under the item code just set, and jsb2 computes only that item.
        const QVector<qint64> id = writeTable2(p, c.rows);
        giveTotals(p.totals);
        QString error;
        ASSERT_TRUE(jsb2(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << c.why << ": " << error.toStdString();
        for (const auto &entry : c.amounts) {
            const qint64 rowId = id.at(entry.first - 1);
            const char *columns[] = {"合计", "技工费", "普工费"};
            for (int i = 0; i < 3; ++i) {
                const std::optional<double> actual = amountOf(p, rowId, columns[i]);
                const std::optional<double> &wanted = entry.second.at(i);
                // A presence mismatch is reported once, and values are compared only when both
                // exist.
                EXPECT_EQ(actual.has_value(), wanted.has_value())
                    << c.why << " (sort " << entry.first << " " << columns[i] << ")";
                if (actual && wanted) {
                    EXPECT_NEAR(*actual, *wanted, 1e-9)
                        << c.why << " (sort " << entry.first << " " << columns[i] << ")";
                }
            }
        }
        for (const auto &slot : c.published)
            EXPECT_NEAR(p.totals.value(slot.first), slot.second, 1e-9) << c.why << " (slot " << slot.first << ")";
    }
}

TEST(Jsb2, AFailureRollsBackTheRowsTheFormulaTheTotalsAndTheFlags)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.quotaStandardCode = u("#3");
    // A line of 4 t over 50 km falls in a band, so under "#3" the dispatch formula would be
    // rewritten if the run succeeded.
    machineLine(p, "T1", 4, 50);
    const QVector<qint64> id = writeTable2(p, standardTable2());
    // The write of 四 (sort 18) fails, after most rows were written.
    ASSERT_TRUE(p.state.projectConnection.exec(
        u("CREATE TRIGGER stop BEFORE UPDATE OF 合计 ON b2 WHEN NEW.费用名称='销项税额' "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    giveTotals(p.totals);
    // An amount no computation here yields (the first test gives 1140), so the test can see that
    // the totals are restored.
    p.totals.set(FeeTotals::SkilledLabourFee, 777);
    setStale(p.state, StaleKind::Table2, true);
    setStale(p.state, StaleKind::Table1, false);

    QString error;
    EXPECT_FALSE(jsb2(p.state.projectContext(), p.state.currentItemCode, p.totals, &error));
    EXPECT_TRUE(error.contains(u("disk full"))) << error.toStdString();
    // id.at(4) is sort 5, 技工费. It was computed as 1140, but its column reads NULL again.
    EXPECT_FALSE(amountOf(p, id.at(4), "合计").has_value());   // 技工费 was computed, and rolled back
    // The rewritten dispatch formula is rolled back with the amounts.
    EXPECT_EQ(p.value("b2", id.at(13), "依据和算法").toString(), u("按实计列"));
    // An exact compare, since the slot must hold the same value it was given.
    EXPECT_EQ(p.totals.value(FeeTotals::SkilledLabourFee), 777);
    EXPECT_TRUE(stale(p.state, StaleKind::Table2));
    EXPECT_FALSE(stale(p.state, StaleKind::Table1));
}

// 表二 is read once and each row written once, after both passes, and only
// where its amounts changed: the fees that formulas name by 费用名称 are read
// from the rows being computed, not from the table. A second run on the
// same totals changes nothing and writes nothing.
TEST(Jsb2, ReadsTheTableOnceAndWritesOnlyTheRowsThatChanged)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const QVector<qint64> id = writeTable2(p, standardTable2());
    giveTotals(p.totals);

    // Counts, per run, the statements on b2 that the trace callback sees.
    struct Seen
    {
        int reads = 0;
        int writes = 0;
    };
    // With SQLITE_TRACE_STMT, the third argument is the prepared statement and sqlite3_sql gives
    // its text. SELECTs count as reads when b2 appears bare or quoted. The callback must return 0.
    const auto count = [](unsigned, void *context, void *statement, void *) -> int {
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        Seen &seen = *static_cast<Seen *>(context);
        if (sql.startsWith(u("UPDATE b2 ")))
            ++seen.writes;
        else if (sql.startsWith(u("SELECT")) && (sql.contains(u(" b2 ")) || sql.contains(u("\"b2\""))))
            ++seen.reads;
        return 0;
    };
    const struct
    {
        const char *why;
        int maxWrites;
    } runs[] = {
        {"first run", int(id.size())},
        {"nothing changed", 0},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.why);
        Seen seen;
        // The trace is removed right after jsb2 and before any ASSERT. A failing assertion would
        // otherwise return while the callback still points at the local seen.
        sqlite3_trace_v2(p.state.projectConnection.handle(), SQLITE_TRACE_STMT, count, &seen);
        QString error;
        const bool computed = jsb2(p.state.projectContext(), p.state.currentItemCode, p.totals, &error);
        sqlite3_trace_v2(p.state.projectConnection.handle(), 0, nullptr, nullptr);
        ASSERT_TRUE(computed) << error.toStdString();
        // One read of b2 per run: the fees named by formulas come from the rows in memory.
        EXPECT_EQ(seen.reads, 1);
        EXPECT_LE(seen.writes, run.maxWrites);
        // On the first run this asks for at least one write. On the second it always holds, so the
        // maxWrites bound of 0 above decides.
        EXPECT_GT(seen.writes, run.maxWrites == 0 ? -1 : 0);
        // 一+二+三+四 = 5305.07, worked out in the first test of this file.
        EXPECT_NEAR(*amountOf(p, id.at(0), "合计"), 5305.07, 1e-9);
    }
}
