// jsall, zjs and 造价计算 on one small item whose tables feed one another, so
// that a computation run out of order shows in the amounts it leaves.
#include "computeproject.h"

#include "engine/feeformulas.h"
#include "engine/fullcomputation.h"
#include "common/rowkinds.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

// The item of every test, without VAT, all amounts computed from:
//  表三甲: one quota row of 12.5 skilled and 4 ordinary days → 总计 12.5
//   (技工总工日).
//  表三乙: 2 × 3 shifts at 50 = 300, its settle values stale at 1 and 50 →
//   总计 300 (机械使用费). 表三丙: 1 × 0.2 at 100 = 20 → 总计 20 (仪表使用费).
//  表二: 技工费 = 技工总工日×114 = 1425, 机械使用费 300, 仪表使用费 20 under
//   直接费 (一) = 1745; the root 建筑安装工程费 = 一 = 1745 (slot 12).
//  表五甲: 建设单位管理费 = 建筑安装工程费×2% = 34.9; 总计 34.9 (slot 13).
//  表一: 总计 = 1745 + 34.9 = 1779.9, the item's 造价.
// Every stored result starts stale, so a step run before its sources shows.
struct ChainRows
{
    qint64 machineLine = 0;
    qint64 table2Root = 0;
    int table1Rows = 0;
};

// The chain's rows for the current item (index and name of its gcxx row),
// skilledDays on its quota row.
ChainRows fillChain(ComputeProject &p, const char *index, const char *name, double skilledDays)
{
    ChainRows rows;
    p.insert("gcxx", row({{"索引", u(index)}, {"项目名称", u(name)}, {"造价", 1}}));

    p.insert("b3j", row({{"定额编号", u("TXL1-002")}, {"结算技工", skilledDays}, {"结算普工", 4}}));
    p.insert("b3j", row({{"项目名称", u("小计")}, {"MainSORT", B3jMainSort::Subtotal}, {"SUBSORT", B3jSubSort::Subtotal}}));
    p.insert("b3j", row({{"项目名称", u("合计")}, {"MainSORT", B3jMainSort::Total}, {"SUBSORT", B3jSubSort::Total}}));
    p.insert("b3j", row({{"项目名称", u("总计")}, {"MainSORT", B3jMainSort::GrandTotal}, {"SUBSORT", B3jSubSort::GrandTotal}}));

    rows.machineLine = p.insert("b3y", row({{"机械名称", u("汽车")}, {"数量", 2}, {"单位数量", 3}, {"单位单价", 50},
                                            {"结算数量", 1}, {"结算合价", 50}, {"subsort", ShiftSubsort::Line}}));
    p.insert("b3y", row({{"项目名称", u("总计")}, {"subsort", ShiftSubsort::GrandTotal}}));
    p.insert("b3b", row({{"机械名称", u("仪表")}, {"数量", 1}, {"单位数量", 0.2}, {"单位单价", 100},
                         {"subsort", ShiftSubsort::Line}}));
    p.insert("b3b", row({{"项目名称", u("总计")}, {"subsort", ShiftSubsort::GrandTotal}}));

    rows.table2Root = p.insert("b2", row({{"费用名称", u("建筑安装工程费")}, {"依据和算法", u("一")}, {"合计", 999},
                                          {"OPTION", B2Option::Root}, {"sort", 1}}));
    const qint64 direct = p.insert("b2", row({{"序号", u("一")}, {"费用名称", u("直接费")}, {"OPTION", 1},
                                               {"sort", 2}, {"base", rows.table2Root}}));
    int sort = 3;
    for (const auto &fee : {std::pair {"技工费", "技工总工日×114"}, std::pair {"机械使用费", "机械使用费"},
                            std::pair {"仪表使用费", "仪表使用费"}})
        p.insert("b2", row({{"费用名称", u(fee.first)}, {"依据和算法", u(fee.second)}, {"OPTION", 2},
                            {"sort", sort++}, {"base", direct}}));

    const qint64 table5Root = p.insert("B5j", row({{"费用名称", u("总计")}, {"option", B5jOption::Root},
                                                     {"subsort", 0}, {"sort", 2}}));
    p.insert("B5j", row({{"费用名称", u("建设单位管理费")}, {"备注", u("建筑安装工程费×2%")}, {"sort", 1},
                         {"base", table5Root}}));

    rows.table1Rows = int(p.writeTable1().size());
    return rows;
}

struct Chain
{
    Chain()
    {
        p.state.vatMode.clear();
        const ChainRows rows = fillChain(p, "010101", "[T1]线路", 12.5);
        machineLine = rows.machineLine;
        table2Root = rows.table2Root;
        table1Rows = rows.table1Rows;
        p.state.progress = [this](int value, int maximum) { progress.append({value, maximum}); };
    }

    double itemCost(const char *item = "T1")
    {
        return p.state.projectConnection.queryValue(u("SELECT 造价 FROM gcxx WHERE 项目编号=?"), {u(item)}).toDouble();
    }
    double table1Total(const char *item = "T1")
    {
        return p.state.projectConnection
            .queryValue(u("SELECT 总价值_人民币 FROM b1 WHERE 项目编号=? AND RecType=?"),
                        {u(item), B1RecType::GrandTotal})
            .toDouble();
    }

    // The computations that reported progress, in order, by the maximum each
    // set (表二 rows + 10, 表五甲 rows + 10, 表一 rows + 5). Each starts at 0,
    // steps up from 1 and ends back at 0.
    QVector<int> progressRuns() const
    {
        QVector<int> runs;
        bool running = false;
        for (const auto &[value, maximum] : progress) {
            if (!running) {
                runs.append(maximum);
                running = true;
            } else if (value == 0) {
                running = false;
            }
        }
        return runs;
    }
    // The highest value of each of those runs: every row was a step.
    QVector<int> progressPeaks() const
    {
        QVector<int> peaks;
        bool running = false;
        for (const auto &[value, maximum] : progress) {
            if (!running) {
                peaks.append(value);
                running = true;
            } else if (value == 0) {
                running = false;
            } else {
                peaks.last() = qMax(peaks.last(), value);
            }
        }
        return peaks;
    }

    ComputeProject p;
    qint64 machineLine = 0;
    qint64 table2Root = 0;
    int table1Rows = 0;
    QVector<std::pair<int, int>> progress;
};

void setFlags(AppState &state, bool machines, bool materials, bool table2, bool table1)
{
    setStale(state, StaleKind::Machines, machines);
    setStale(state, StaleKind::Materials, materials);
    setStale(state, StaleKind::Table2, table2);
    setStale(state, StaleKind::Table1, table1);
}

} // namespace

TEST(FullComputation, JsallComputesEveryTableAfterTheTablesItReads)
{
    Chain chain;
    ComputeProject &p = chain.p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    setFlags(p.state, false, false, false, true);
    const qint64 table5Before = p.state.projectConnection.queryValue(u("SELECT count(*) FROM B5y")).toLongLong();

    QString error;
    ASSERT_TRUE(
        jsall(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();

    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 12.5);
    // Settled before 表三乙 adds up: 2 × 3 = 6 shifts, 6 × 50 = 300.
    EXPECT_DOUBLE_EQ(p.value("b3y", chain.machineLine, "结算数量").toDouble(), 6);
    EXPECT_DOUBLE_EQ(p.value("b3y", chain.machineLine, "结算合价").toDouble(), 300);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::MachineUse), 300);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::InstrumentUse), 20);
    // 12.5 × 114 + 300 + 20 = 1745; 1745 × 2% = 34.9; 1745 + 34.9 = 1779.9.
    EXPECT_DOUBLE_EQ(p.value("b2", chain.table2Root, "合计").toDouble(), 1745);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::BuildingAndInstallation), 1745);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OtherCosts), 34.9);
    EXPECT_NEAR(chain.table1Total(), 1779.9, 1e-9);
    EXPECT_NEAR(chain.itemCost(), 1779.9, 1e-9);
    // 表二 (5 rows), 表五甲 (2 rows), 表一, each back at 0.
    EXPECT_EQ(chain.progressRuns(), (QVector<int> {15, 12, chain.table1Rows + 5}));
    // 表二 steps every second row of its two passes, 表一 also once for the
    // four subtotal groups.
    EXPECT_EQ(chain.progressPeaks(), (QVector<int> {5, 2, chain.table1Rows + 4}));
    ASSERT_FALSE(chain.progress.isEmpty());
    EXPECT_EQ(chain.progress.last().first, 0);
    for (const auto &[value, maximum] : chain.progress)
        EXPECT_LE(value, maximum);
    EXPECT_FALSE(stale(p.state, StaleKind::Table2));
    EXPECT_FALSE(stale(p.state, StaleKind::Table1));
    // 表五乙 is left to its own edits.
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT count(*) FROM B5y")).toLongLong(), table5Before);
    EXPECT_TRUE(p.totals.isEmpty(FeeTotals::ImportedOtherCosts));
}

// A computation works on the item it is given, not on the one the window
// shows: T2 is computed while T1 stays on screen. T2 is the chain with 20
// skilled days: 技工费 20 × 114 = 2280, 直接费 and the 表二 root 2280 + 300
// + 20 = 2600, 建设单位管理费 2600 × 2% = 52, 表一 总计 2600 + 52 = 2652.
TEST(FullComputation, TheItemGivenIsComputedAndTheShownItemLeftAsItWas)
{
    using Computation = bool (*)(const ProjectContext &, const QString &, double, FeeTotals &, QString *);
    const struct
    {
        const char *name;
        Computation compute;
    } cases[] = {{"jsall", &jsall}, {"computeCost", &computeCost}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        ComputeProject &p = chain.p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.state.currentItemCode = u("T2");
        const ChainRows other = fillChain(p, "010102", "[T2]管道", 20);
        p.state.currentItemCode = u("T1");

        FeeTotals totals;
        QString error;
        ASSERT_TRUE(LoadFeeTotals(p.state.projectConnection, u("T2"), totals, &error)) << error.toStdString();
        ASSERT_TRUE(c.compute(p.state.projectContext(), u("T2"), p.state.exchangeRate, totals, &error))
            << error.toStdString();

        EXPECT_DOUBLE_EQ(totals.value(FeeTotals::SkilledDays), 20);
        EXPECT_DOUBLE_EQ(p.value("b3y", other.machineLine, "结算合价").toDouble(), 300);
        EXPECT_DOUBLE_EQ(p.value("b2", other.table2Root, "合计").toDouble(), 2600);
        EXPECT_DOUBLE_EQ(totals.value(FeeTotals::OtherCosts), 52);
        EXPECT_NEAR(chain.table1Total("T2"), 2652, 1e-9);
        EXPECT_NEAR(chain.itemCost("T2"), 2652, 1e-9);
        // The item on screen keeps its stale rows.
        EXPECT_DOUBLE_EQ(p.value("b3y", chain.machineLine, "结算合价").toDouble(), 50);
        EXPECT_DOUBLE_EQ(p.value("b2", chain.table2Root, "合计").toDouble(), 999);
        EXPECT_DOUBLE_EQ(chain.itemCost("T1"), 1);
        EXPECT_EQ(p.state.currentItemCode, u("T1"));
    }
}

TEST(FullComputation, AFailingStepRollsTheWholeComputationBack)
{
    // Each table refuses its write in turn: whatever ran before it is undone
    // with it, and the totals and flags stay as they were.
    for (const char *table : {"b3j", "b3y", "b2", "B5j", "b1"}) {
        Chain chain;
        ComputeProject &p = chain.p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        setFlags(p.state, true, true, false, false);
        p.totals.set(FeeTotals::BuildingAndInstallation, 7);
        ASSERT_TRUE(p.state.projectConnection.exec(u("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.")
                                                   + quoteIdentifier(QString::fromUtf8(table))
                                                   + u(" BEGIN SELECT RAISE(ABORT, 'refused'); END")));

        QString error;
        EXPECT_FALSE(
            jsall(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
            << table;
        EXPECT_TRUE(error.contains(u("refused"))) << table << " " << error.toStdString();
        EXPECT_DOUBLE_EQ(p.value("b3y", chain.machineLine, "结算合价").toDouble(), 50) << table;
        EXPECT_DOUBLE_EQ(p.value("b2", chain.table2Root, "合计").toDouble(), 999) << table;
        EXPECT_DOUBLE_EQ(chain.itemCost(), 1) << table;
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::BuildingAndInstallation), 7) << table;
        EXPECT_TRUE(p.totals.isEmpty(FeeTotals::SkilledDays)) << table;
        EXPECT_TRUE(stale(p.state, StaleKind::Machines) && stale(p.state, StaleKind::Materials)) << table;
        EXPECT_FALSE(stale(p.state, StaleKind::Table2) || stale(p.state, StaleKind::Table1)) << table;
        if (!chain.progress.isEmpty())
            EXPECT_EQ(chain.progress.last().first, 0) << table;
    }
}

TEST(FullComputation, ZjsRunsWhatTheFlagsMarkStale)
{
    // The totals hold what the tables showed before the edit: 12.5 skilled
    // days, machines 300, instruments 20, 建筑安装工程费 1745.
    //  表二 again: 12.5 × 114 + 300 + 20 = 1745; 表五甲 1745 × 2% = 34.9;
    //  表一 1745 + 34.9 = 1779.9.
    //  表三乙/丙 rebuilt: the user's lines stay with their settle values (50,
    //  and nothing for the instrument), so 1425 + 50 + 0 = 1475, 1475 × 2% =
    //  29.5, 1475 + 29.5 = 1504.5.
    struct Case
    {
        bool machines, materials, table2, table1;
        QVector<int> runs;  // progress maxima: 表二 15, 表五甲 12, 表一 0 (+ rows + 5)
        double otherCosts, itemCost;
        const char *why;
    };
    const Case cases[] = {
        {false, false, false, false, {}, 0, 1, "nothing stale: nothing written"},
        {false, false, false, true, {12, 0}, 34.9, 1779.9,
         "a 表五甲 edit alone: 表五甲 and 表一, so no stale 表一 is saved"},
        {false, false, true, false, {15, 12, 0}, 34.9, 1779.9, "表二, then 表五甲 and 表一"},
        {true, false, false, false, {15, 12, 0}, 29.5, 1504.5,
         "表三乙/丙 rebuilt, which makes 表二 and all after it stale"},
    };
    for (const Case &c : cases) {
        Chain chain;
        ComputeProject &p = chain.p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        setFlags(p.state, c.machines, c.materials, c.table2, c.table1);
        p.totals.set(FeeTotals::SkilledDays, 12.5);
        p.totals.set(FeeTotals::MachineUse, 300);
        p.totals.set(FeeTotals::InstrumentUse, 20);
        p.totals.set(FeeTotals::BuildingAndInstallation, 1745);
        const quint64 commits = p.state.projectConnection.committedWrites();

        QString error;
        ASSERT_TRUE(
            zjs(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
            << c.why << " " << error.toStdString();
        QVector<int> expected = c.runs;
        if (!expected.isEmpty())
            expected.last() = chain.table1Rows + 5;
        EXPECT_EQ(chain.progressRuns(), expected) << c.why;
        EXPECT_FALSE(stale(p.state, StaleKind::Machines) || stale(p.state, StaleKind::Materials) || stale(p.state, StaleKind::Table2) || stale(p.state, StaleKind::Table1))
            << c.why;
        EXPECT_NEAR(p.totals.value(FeeTotals::OtherCosts), c.otherCosts, 1e-9) << c.why;
        EXPECT_NEAR(chain.itemCost(), c.itemCost, 1e-9) << c.why;
        if (c.runs.isEmpty())
            EXPECT_EQ(p.state.projectConnection.committedWrites(), commits) << c.why;
    }
}

TEST(FullComputation, CostComputationClearsEveryFlagAndLeavesTable5bAlone)
{
    Chain chain;
    ComputeProject &p = chain.p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const qint64 detail = p.insert("B5y", row({{"费用名称", u("引进费")}, {"合计_外币", 100}, {"合计_折合人民币", 680},
                                               {"subsort", B5ySubsort::Detail}}));
    const qint64 total = p.insert("B5y", row({{"费用名称", u("总计")}, {"合计_外币", 0}, {"合计_折合人民币", 0},
                                              {"subsort", B5ySubsort::Total}}));
    setFlags(p.state, true, true, true, true);

    QString error;
    ASSERT_TRUE(
        computeCost(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();
    EXPECT_FALSE(stale(p.state, StaleKind::Machines));
    EXPECT_FALSE(stale(p.state, StaleKind::Materials));
    EXPECT_FALSE(stale(p.state, StaleKind::Table2));
    EXPECT_FALSE(stale(p.state, StaleKind::Table1));
    EXPECT_NEAR(chain.itemCost(), 1779.9, 1e-9);
    EXPECT_DOUBLE_EQ(p.value("B5y", detail, "合计_折合人民币").toDouble(), 680);
    EXPECT_DOUBLE_EQ(p.value("B5y", total, "合计_折合人民币").toDouble(), 0);
    EXPECT_TRUE(p.totals.isEmpty(FeeTotals::ImportedOtherCosts));
    EXPECT_EQ(chain.progress.last().first, 0);

    // A failure at the end undoes the rebuilds at the start too.
    Chain failing;
    ComputeProject &q = failing.p;
    ASSERT_TRUE(q.isReady()) << q.errorText().toStdString();
    setFlags(q.state, true, true, true, true);
    ASSERT_TRUE(q.state.projectConnection.exec(
        u("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.b1 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    EXPECT_FALSE(computeCost(q.state.projectContext(), q.state.currentItemCode, q.state.exchangeRate, q.totals,
                             &error));
    EXPECT_TRUE(error.contains(u("refused")));
    EXPECT_TRUE(stale(q.state, StaleKind::Machines) && stale(q.state, StaleKind::Materials) && stale(q.state, StaleKind::Table2) && stale(q.state, StaleKind::Table1));
    EXPECT_DOUBLE_EQ(q.value("b3y", failing.machineLine, "结算合价").toDouble(), 50);
    EXPECT_DOUBLE_EQ(failing.itemCost(), 1);
}

TEST(FullComputation, SettlingGivesEveryLineItsAmountsWithEmptyNumbersAsZero)
{
    Chain chain;
    ComputeProject &p = chain.p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Each line stored with the amounts it had before (9 where it does not
    // matter): one that holds the right settled quantity may still hold an
    // old amount, and the other way round. 2 × 3 = 6 shifts, 6 × 10 = 60.
    const struct
    {
        QVariant quantity, perUnit, price;
        double settled, amount;
        QVariant storedSettled = 9, storedAmount = 9;
    } cases[] = {
        {2.5, 0.4, 10, 1, 10},
        {QVariant(), 0.4, 10, 0, 0},
        {2, QVariant(), 10, 0, 0},
        {2, 3, QVariant(), 6, 0},
        {2, 3, 10, 6, 60, 6, 9},
        {2, 3, 10, 6, 60, 9, 60},
        {2, 3, 10, 6, 60, QVariant(), QVariant()},
        {2, 3, 10, 6, 60, 6, 60},
    };
    QVector<qint64> ids;
    for (const auto &c : cases)
        ids << p.insert("b3b", row({{"数量", c.quantity}, {"单位数量", c.perUnit}, {"单位单价", c.price},
                                    {"结算数量", c.storedSettled}, {"结算合价", c.storedAmount},
                                    {"subsort", ShiftSubsort::Line}}));
    const qint64 otherItem = p.insert("b3b", row({{"项目编号", u("T2")}, {"数量", 1}, {"单位数量", 1}, {"结算数量", 9},
                                                  {"subsort", ShiftSubsort::Line}}));
    QString error;
    ASSERT_TRUE(settleShiftLines(p.state.projectConnection, p.state.currentItemCode, &error)) << error.toStdString();
    for (int i = 0; i < ids.size(); ++i) {
        // Stored as numbers: an empty input gives 0, never an empty amount.
        const QVariant settled = p.value("b3b", ids[i], "结算数量");
        const QVariant amount = p.value("b3b", ids[i], "结算合价");
        ASSERT_FALSE(settled.isNull() || amount.isNull()) << i;
        EXPECT_DOUBLE_EQ(settled.toDouble(), cases[i].settled) << i;
        EXPECT_DOUBLE_EQ(amount.toDouble(), cases[i].amount) << i;
    }
    EXPECT_DOUBLE_EQ(p.value("b3b", otherItem, "结算数量").toDouble(), 9);
}

// A project's 造价计算 runs item after item; each library lookup taking its
// own read lock costs more than the lookup itself.
TEST(FullComputation, CostComputationReadsTheLibraryInOneTransaction)
{
    Chain chain;
    ComputeProject &p = chain.p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.quotaStandardCode = u("#3");
    setFlags(p.state, true, true, true, true);
    struct Reads
    {
        int inside = 0;
        int outside = 0;
    } reads;
    const auto count = [](unsigned, void *context, void *statement, void *) -> int {
        Reads &seen = *static_cast<Reads *>(context);
        const bool inTransaction = !sqlite3_get_autocommit(sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement)));
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (!sql.startsWith(u("SAVEPOINT")) && !sql.startsWith(u("RELEASE")))
            ++(inTransaction ? seen.inside : seen.outside);
        return 0;
    };
    sqlite3 *library = p.state.libraryConnection.handle();
    sqlite3_trace_v2(library, SQLITE_TRACE_STMT, count, &reads);
    QString error;
    const bool computed = computeCost(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals,
                                      &error);
    sqlite3_trace_v2(library, 0, nullptr, nullptr);
    ASSERT_TRUE(computed) << error.toStdString();
    EXPECT_NEAR(chain.itemCost(), 1779.9, 1e-9);
    EXPECT_GT(reads.inside, 0);
    EXPECT_EQ(reads.outside, 0);
    EXPECT_TRUE(sqlite3_get_autocommit(library));
}

// 造价计算 rebuilds the lines of 表三乙 and 表三丙, settles them and totals
// each table once: a project of a thousand items must not pay for a total
// the next step computes again. The amounts are the chain's: 表三乙 300,
// 表三丙 20, the item 1779.9.
TEST(FullComputation, CostComputationTotalsEachShiftTableOnce)
{
    Chain chain;
    ComputeProject &p = chain.p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    setFlags(p.state, true, true, true, true);
    struct Totals
    {
        int machines = 0;
        int instruments = 0;
    } totals;
    const auto count = [](unsigned, void *context, void *statement, void *) -> int {
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (sql.startsWith(u("SELECT sum(cent(结算合价))"), Qt::CaseInsensitive)) {
            Totals &seen = *static_cast<Totals *>(context);
            ++(sql.contains(u("b3y")) ? seen.machines : seen.instruments);
        }
        return 0;
    };
    sqlite3 *project = p.state.projectConnection.handle();
    sqlite3_trace_v2(project, SQLITE_TRACE_STMT, count, &totals);
    QString error;
    const bool computed = computeCost(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals,
                                      &error);
    sqlite3_trace_v2(project, 0, nullptr, nullptr);
    ASSERT_TRUE(computed) << error.toStdString();
    EXPECT_EQ(totals.machines, 1);
    EXPECT_EQ(totals.instruments, 1);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::MachineUse), 300);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::InstrumentUse), 20);
    EXPECT_FALSE(stale(p.state, StaleKind::Machines));
    EXPECT_NEAR(chain.itemCost(), 1779.9, 1e-9);
}
