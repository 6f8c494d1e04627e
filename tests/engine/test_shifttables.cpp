#include "computeproject.h"

#include "common/rowkinds.h"
#include "engine/fullcomputation.h"
#include "engine/shifttables.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

qint64 quota(ComputeProject &p, const char *code, const char *name, double quantity, int sort,
             const char *unit = "百米")
{
    return p.insert("b3j", row({{"定额编号", u(code)}, {"项目名称", u(name)}, {"数量", quantity}, {"sort", sort},
                                {"单位", u(unit)}}));
}

void line(ComputeProject &p, qint64 quotaRow, const char *code, const char *name, const char *kind, double perUnit,
          double price, const QVariant &coefficient = 1.0)
{
    p.insert("hlb", row({{"bh", quotaRow}, {"材料编号", u(code)}, {"材料名称", u(name)}, {"单位", u("台班")},
                         {"单价", price}, {"数量", perUnit}, {"系数", coefficient}, {"类别", u(kind)}, {"输出", 1}}));
}

void structure(ComputeProject &p, const char *table)
{
    for (int subsort : {ShiftSubsort::Subtotal, ShiftSubsort::Total, ShiftSubsort::GrandTotal})
        p.insert(table, row({{"subsort", subsort}}));
}

void structures(ComputeProject &p)
{
    structure(p, "b3y");
    structure(p, "b3b");
}

QVector<QVariantList> generated(ComputeProject &p, const char *table)
{
    return p.state.projectConnection.queryRows(
        u("SELECT 序号, sort, 定额编号, 项目名称, 机械编号, 机械名称, 数量, 单位数量, 单位单价, 结算数量, 结算合价, 单位 FROM ")
            + u(table) + u(" WHERE 项目编号=? AND auto<>0 AND subsort=1 ORDER BY id"),
        {p.state.currentItemCode});
}

double grandTotal(ComputeProject &p, const char *table)
{
    return p.state.projectConnection
        .queryValue(u("SELECT 结算合价 FROM ") + u(table) + u(" WHERE 项目编号=? AND subsort=6"), {p.state.currentItemCode})
        .toDouble();
}

} // namespace

TEST(Rejxb, RebuildsMachineAndInstrumentLinesFromTheConsumptionLists)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.quotaStandardCode.clear();   // no large-machine columns here
    // The second quota row stands first on screen: lines follow the rows' order.
    const qint64 trench = quota(p, "TXL2-001", "挖光缆沟", 2, 2);
    const qint64 cable = quota(p, "TXL4-010", "敷设管道光缆", 3, 1, "千米条");
    line(p, trench, "TXJ012", "挖掘机", "机械费", 0.5, 768, 1.2);
    line(p, cable, "TXJ012", "挖掘机", "机械费", 0.1, 768);
    line(p, cable, "TXJ003", "光缆接续车", "机械费", 0.2, 242, QVariant());   // empty coefficient counts 1
    line(p, cable, "TXY001", "光时域反射仪", "仪表费", 0.25, 153);
    p.insert("hlb", row({{"bh", cable}, {"材料编号", u("C001")}, {"类别", u("光缆")}, {"输出", 0}, {"数量", 1010}}));
    // An old generated line goes, the user's own line stays with its values.
    p.insert("b3y", row({{"机械编号", u("OLD")}, {"auto", 1}, {"subsort", 1}, {"结算合价", 999}}));
    const qint64 own = p.insert("b3y", row({{"机械名称", u("自备吊车")}, {"auto", 0}, {"subsort", 1}, {"结算合价", 40}}));
    structures(p);
    setStale(p.state, StaleKind::Machines, true);

    QString error;
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    EXPECT_FALSE(stale(p.state, StaleKind::Machines));

    const QVector<QVariantList> machines = generated(p, "b3y");
    ASSERT_EQ(machines.size(), 3);
    const struct
    {
        const char *code;
        double quantity, perUnit, price, shifts, amount;
        const char *quotaCode;
        const char *unit; // the quota row's, beside its quantity
    } expected[] = {
        {"TXJ012", 3, 0.1, 768, 0.3, 230.4, "TXL4-010", "千米条"},
        {"TXJ003", 3, 0.2, 242, 0.6, 145.2, "TXL4-010", "千米条"},
        {"TXJ012", 2, 0.6, 768, 1.2, 921.6, "TXL2-001", "百米"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QVariantList &m = machines.at(i);
        EXPECT_EQ(m.at(0).toInt(), i + 1);
        EXPECT_EQ(m.at(1).toInt(), i + 1);
        EXPECT_EQ(m.at(2).toString(), u(expected[i].quotaCode));
        EXPECT_EQ(m.at(4).toString(), u(expected[i].code));
        EXPECT_DOUBLE_EQ(m.at(6).toDouble(), expected[i].quantity);
        EXPECT_NEAR(m.at(7).toDouble(), expected[i].perUnit, 1e-12);
        EXPECT_DOUBLE_EQ(m.at(8).toDouble(), expected[i].price);
        EXPECT_NEAR(m.at(9).toDouble(), expected[i].shifts, 1e-12);
        EXPECT_NEAR(m.at(10).toDouble(), expected[i].amount, 1e-9);
        EXPECT_EQ(m.at(11).toString(), u(expected[i].unit));
    }
    EXPECT_EQ(p.value("b3y", own, "结算合价").toDouble(), 40);
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT count(*) FROM b3y WHERE 机械编号='OLD'")).toInt(), 0);

    const QVector<QVariantList> instruments = generated(p, "b3b");
    ASSERT_EQ(instruments.size(), 1);
    EXPECT_EQ(instruments.first().at(5).toString(), u("光时域反射仪"));
    EXPECT_NEAR(instruments.first().at(10).toDouble(), 114.75, 1e-9);

    // 230.4 + 145.2 + 921.6 + the user's 40.
    EXPECT_DOUBLE_EQ(grandTotal(p, "b3y"), 1337.2);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::MachineUse), 1337.2);
    EXPECT_DOUBLE_EQ(grandTotal(p, "b3b"), 114.75);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::InstrumentUse), 114.75);

    // Rebuilding again gives the same lines, not twice as many.
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_EQ(generated(p, "b3y").size(), 3);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::MachineUse), 1337.2);
}

// A step quota's list holds the splicer twice, from its base (0.6 台班 a
// 头) and from one step (0.1): TXL5-003+TXL5-005*1, 2 头, prints one line of
// 0.6 + 0.1 = 0.7 台班 a 头, 2 × 0.7 = 1.4 台班, 1.4 × 144 = 201.60. The OTDR
// is 0.8 + 0.12 = 0.92 a 头 on 表三丙: 1.84 台班 × 153 = 281.52. Another quota
// row with the splicer keeps its own line.
TEST(Rejxb, AMachineARowUsesTwicePrintsOnceWithItsSummedShifts)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.quotaStandardCode.clear();
    const qint64 splice = quota(p, "TXL5-003+TXL5-005*1", "光缆接续(48芯以下)", 2, 1, "头");
    const qint64 other = quota(p, "TXL5-001", "光缆接续(12芯以下)", 1, 2, "头");
    line(p, splice, "TXJ001", "光纤熔接机", "机械费", 0.6, 144);
    line(p, splice, "TXY001", "光时域反射仪", "仪表费", 0.8, 153);
    line(p, splice, "TXJ001", "光纤熔接机", "机械费", 0.1, 144);
    line(p, splice, "TXY001", "光时域反射仪", "仪表费", 0.12, 153);
    line(p, other, "TXJ001", "光纤熔接机", "机械费", 0.3, 144);
    structures(p);
    QString error;
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();

    const QVector<QVariantList> machines = generated(p, "b3y");
    ASSERT_EQ(machines.size(), 2);
    EXPECT_EQ(machines.at(0).at(2).toString(), u("TXL5-003+TXL5-005*1"));
    EXPECT_NEAR(machines.at(0).at(7).toDouble(), 0.7, 1e-12);
    EXPECT_NEAR(machines.at(0).at(9).toDouble(), 1.4, 1e-12);
    EXPECT_NEAR(machines.at(0).at(10).toDouble(), 201.6, 1e-9);
    EXPECT_EQ(machines.at(1).at(2).toString(), u("TXL5-001"));
    EXPECT_NEAR(machines.at(1).at(7).toDouble(), 0.3, 1e-12);
    EXPECT_EQ(machines.at(1).at(0).toInt(), 2);
    const QVector<QVariantList> instruments = generated(p, "b3b");
    ASSERT_EQ(instruments.size(), 1);
    EXPECT_NEAR(instruments.first().at(9).toDouble(), 1.84, 1e-12);
    EXPECT_NEAR(instruments.first().at(10).toDouble(), 281.52, 1e-9);
    // 201.60 + 1 × 0.3 × 144 = 43.20: 244.80.
    EXPECT_NEAR(p.totals.value(FeeTotals::MachineUse), 244.8, 1e-9);

    // A row whose list holds the splicer at two prices prints two lines; a
    // code in other letters' case is the same machine (0.2 + 0.05 台班).
    const qint64 priced = quota(p, "TXL5-002", "光缆接续(24芯以下)", 1, 3, "头");
    line(p, priced, "TXJ001", "光纤熔接机", "机械费", 0.2, 144);
    line(p, priced, "TXJ001", "光纤熔接机", "机械费", 0.1, 150);
    line(p, priced, "txj001", "光纤熔接机", "机械费", 0.05, 144);
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
    const QVector<QVariantList> rebuilt = generated(p, "b3y");
    ASSERT_EQ(rebuilt.size(), 4);
    EXPECT_NEAR(rebuilt.at(2).at(7).toDouble(), 0.25, 1e-12);
    EXPECT_DOUBLE_EQ(rebuilt.at(2).at(8).toDouble(), 144);
    EXPECT_NEAR(rebuilt.at(3).at(7).toDouble(), 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(rebuilt.at(3).at(8).toDouble(), 150);
    // 244.80 + 0.25 × 144 = 36.00 + 0.1 × 150 = 15.00: 295.80.
    EXPECT_NEAR(p.totals.value(FeeTotals::MachineUse), 295.8, 1e-9);
}

TEST(Rejxb, LargeMachinesKeepTheirTypedDistanceAndGetTheLibraryTonnage)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    ASSERT_EQ(p.state.quotaStandardCode, u("#3"));
    const qint64 first = quota(p, "TXL2-001", "挖光缆沟", 1, 1);
    line(p, first, "TXJ012", "挖掘机", "机械费", 0.5, 768);
    line(p, first, "TXJ003", "光缆接续车", "机械费", 0.2, 242);
    structure(p, "b3y");
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals));
    // Nothing typed yet: each line has the library's tonnage of its machine.
    const QVector<QVariantList> built = p.state.projectConnection.queryRows(
        u("SELECT 机械编号, 吨位 FROM b3y WHERE subsort=1 ORDER BY sort"));
    ASSERT_EQ(built.size(), 2);
    EXPECT_DOUBLE_EQ(built.at(0).at(1).toDouble(), 14);
    EXPECT_DOUBLE_EQ(built.at(1).at(1).toDouble(), 4);

    // The user types a distance on the excavator; then a second quota row
    // with the same machine is entered and the lines are rebuilt.
    p.state.projectConnection.exec(u("UPDATE b3y SET 运距=120 WHERE 机械编号='TXJ012'"));
    const qint64 second = quota(p, "TXL2-002", "挖光缆沟", 1, 2);
    line(p, second, "TXJ012", "挖掘机", "机械费", 0.3, 768);
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals));

    const QVector<QVariantList> rows = p.state.projectConnection.queryRows(
        u("SELECT 机械编号, 运距, 吨位 FROM b3y WHERE subsort=1 ORDER BY sort"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).at(0).toString(), u("TXJ012"));
    EXPECT_DOUBLE_EQ(rows.at(0).at(1).toDouble(), 120);
    EXPECT_DOUBLE_EQ(rows.at(0).at(2).toDouble(), 14);
    EXPECT_TRUE(rows.at(1).at(1).isNull());          // 光缆接续车: nothing typed
    EXPECT_DOUBLE_EQ(rows.at(1).at(2).toDouble(), 4);
    EXPECT_DOUBLE_EQ(rows.at(2).at(1).toDouble(), 120);   // the new line of the same machine
    EXPECT_DOUBLE_EQ(rows.at(2).at(2).toDouble(), 14);
}

TEST(Rejxb, ItemWithoutShiftsEndsWithoutLinesAndZeroTotals)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    quota(p, "TXL1-001", "施工测量", 5, 1);
    p.insert("b3y", row({{"auto", 1}, {"subsort", 1}, {"结算合价", 10}}));
    structures(p);
    p.totals.set(FeeTotals::MachineUse, 10);
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_TRUE(generated(p, "b3y").isEmpty());
    EXPECT_DOUBLE_EQ(grandTotal(p, "b3y"), 0.0);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::MachineUse), 0.0);
    EXPECT_FALSE(p.totals.isEmpty(FeeTotals::InstrumentUse));
}

namespace {

// Every column of the generated lines but their ids, in their order.
QVector<QVariantList> storedLines(ComputeProject &p, const char *table)
{
    return p.state.projectConnection.queryRows(
        u("SELECT 序号, 项目编号, sort, 定额编号, 项目名称, 机械编号, 机械名称, 单位, 数量, 单位数量, 单位单价, 结算数量, "
          "结算合价, 吨位, 运距, 备注, auto, subsort, typeof(数量), typeof(序号) FROM ")
            + u(table) + u(" WHERE 项目编号=? AND auto<>0 AND subsort=1 ORDER BY id"),
        {p.state.currentItemCode});
}

} // namespace

// 造价计算 rebuilds the lines of every item it computes; an item whose
// lines already stand as they would be written keeps them unwritten, and
// any change to what decides a line writes them all again, as a rebuild
// from nothing would have them.
TEST(Rejxb, LinesThatStandAsTheyWouldBeWrittenAreNotWrittenAgain)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    ASSERT_EQ(p.state.quotaStandardCode, u("#3"));   // with the library's tonnage
    Database &db = p.state.projectConnection;
    const qint64 trench = quota(p, "TXL2-001", "挖光缆沟", 2, 1);
    const qint64 splice = quota(p, "TXL5-003+TXL5-005*1", "光缆接续", 3, 2, "头");
    line(p, trench, "TXJ012", "挖掘机", "机械费", 0.5, 768);
    line(p, trench, "TXJ003", "光缆接续车", "机械费", 0.2, 242, QVariant());
    line(p, splice, "TXJ001", "光纤熔接机", "机械费", 0.6, 144);
    line(p, splice, "TXJ001", "光纤熔接机", "机械费", 0.1, 144);
    line(p, splice, "TXY001", "光时域反射仪", "仪表费", 0.8, 153);
    structures(p);
    const auto rebuild = [&]() {
        QString error;
        EXPECT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
    };
    rebuild();
    // The excavator's distance typed by the user stays on its line.
    ASSERT_TRUE(db.exec(u("UPDATE b3y SET 运距=35 WHERE 机械编号='TXJ012' AND subsort=1")));
    rebuild();
    const QVector<QVariantList> machines = storedLines(p, "b3y");
    ASSERT_EQ(machines.size(), 3);
    EXPECT_EQ(machines.at(0).at(14).toDouble(), 35);
    EXPECT_EQ(machines.at(0).at(13).toDouble(), 14);   // the library's tonnage of TXJ012
    {
        TableWrites writes(db);
        rebuild();
        EXPECT_FALSE(writes.wrote(u("b3y")));
        EXPECT_FALSE(writes.wrote(u("b3b")));
    }
    EXPECT_EQ(storedLines(p, "b3y"), machines);

    const struct
    {
        const char *change;
        const char *sql;
        bool machines, instruments;   // the tables the change must write
    } changes[] = {
        // The lines follow the rows' sort and, within one place, the first
        // consumption row, whatever order the rows are read in.
        {"a quota row read after the other", "UPDATE b3j SET SUBSORT=2 WHERE 定额编号='TXL2-001'", false, false},
        {"two quota rows of one place", "UPDATE b3j SET sort=2", false, false},
        {"a quota row's quantity", "UPDATE b3j SET 数量=4 WHERE 定额编号='TXL2-001'", true, false},
        {"a quota row's name", "UPDATE b3j SET 项目名称='人工挖光缆沟' WHERE 定额编号='TXL2-001'", true, false},
        {"the order of the quota rows", "UPDATE b3j SET sort=CASE WHEN 定额编号='TXL2-001' THEN 3 ELSE 1 END", true, false},   // one instrument line
        {"a machine's shifts", "UPDATE hlb SET 数量=0.25 WHERE 材料编号='TXJ003'", true, false},
        {"a coefficient of one of two uses", "UPDATE hlb SET 系数=2 WHERE 材料编号='TXJ001' AND 数量=0.1", true, false},
        {"an instrument's price", "UPDATE hlb SET 单价=160 WHERE 材料编号='TXY001'", false, true},
        {"a machine's name", "UPDATE hlb SET 材料名称='履带挖掘机' WHERE 材料编号='TXJ012'", true, false},
        {"a use no longer printed", "UPDATE hlb SET 输出=0 WHERE 材料编号='TXJ003'", true, false},
        {"a line's amount changed by hand", "UPDATE b3b SET 结算合价=1 WHERE subsort=1", false, true},
        {"a line's tonnage changed to nothing", "UPDATE b3y SET 吨位=NULL WHERE 机械编号='TXJ001'", true, false},
        {"a remark on a generated line", "UPDATE b3y SET 备注='x' WHERE 机械编号='TXJ001'", true, false},
        {"a generated line deleted", "DELETE FROM b3b WHERE subsort=1", false, true},
        {"a generated line too many", "INSERT INTO b3b (项目编号, auto, subsort) VALUES ('T1', 1, 1)", false, true},
        {"a line's number", "UPDATE b3y SET 序号='9' WHERE 机械编号='TXJ001'", true, false},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.change);
        ASSERT_TRUE(db.exec(u(change.sql)));
        {
            TableWrites writes(db);
            rebuild();
            EXPECT_EQ(writes.wrote(u("b3y")), change.machines);
            EXPECT_EQ(writes.wrote(u("b3b")), change.instruments);
        }
        // What a rebuild from nothing writes, the typed distance put back.
        const QVector<QVariantList> kept[] = {storedLines(p, "b3y"), storedLines(p, "b3b")};
        ASSERT_TRUE(db.exec(u("DELETE FROM b3y WHERE auto<>0 AND subsort=1")));
        ASSERT_TRUE(db.exec(u("DELETE FROM b3b WHERE auto<>0 AND subsort=1")));
        rebuild();
        ASSERT_TRUE(db.exec(u("UPDATE b3y SET 运距=35 WHERE 机械编号='TXJ012' AND subsort=1")));
        EXPECT_EQ(storedLines(p, "b3y"), kept[0]);
        EXPECT_EQ(storedLines(p, "b3b"), kept[1]);
    }
}

// 造价计算 settles the lines after rebuilding them (结算合价 not rounded):
// a second computation of an unchanged item writes neither table, and an
// amount changed by hand is settled again. The excavator: 2 × 0.35 = 0.7
// 台班 × 768.37 = 537.859, kept unrounded on the line.
TEST(Rejxb, CostComputationLeavesSettledLinesOfAnUnchangedItemUnwritten)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    Database &db = p.state.projectConnection;
    const qint64 trench = quota(p, "TXL2-001", "挖光缆沟", 2, 1);
    line(p, trench, "TXJ012", "挖掘机", "机械费", 0.35, 768.37);
    line(p, trench, "TXY001", "光时域反射仪", "仪表费", 0.5, 153);
    structures(p);
    const auto compute = [&]() {
        QString error;
        EXPECT_TRUE(computeCost(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals,
                                &error))
            << error.toStdString();
    };
    const auto amount = [&]() {
        return db.queryValue(u("SELECT 结算合价 FROM b3y WHERE subsort=1 AND auto<>0")).toDouble();
    };
    compute();
    EXPECT_NEAR(amount(), 537.859, 1e-9);
    const QVector<QVariantList> machines = storedLines(p, "b3y");
    {
        TableWrites writes(db);
        compute();
        EXPECT_FALSE(writes.wrote(u("b3y")));
        EXPECT_FALSE(writes.wrote(u("b3b")));
    }
    EXPECT_EQ(storedLines(p, "b3y"), machines);
    ASSERT_TRUE(db.exec(u("UPDATE b3y SET 结算合价=1 WHERE subsort=1")));
    compute();
    EXPECT_NEAR(amount(), 537.859, 1e-9);
    // 537.86 on 表三乙's total, as the form prints the line.
    EXPECT_DOUBLE_EQ(grandTotal(p, "b3y"), 537.86);
}

// A long item's lines are written many to a statement: 40 quota rows of one
// machine each make 40 lines numbered 1 to 40 in the rows' order, row n
// (n 百米) using n × 0.1 台班 a 百米 at 100: n × n × 0.1 × 100 = 10 n².
TEST(Rejxb, ALongItemHasEveryLineInItsPlace)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.quotaStandardCode.clear();
    constexpr int rows = 40;
    for (int n = rows; n >= 1; --n) {   // entered last first: the order is the rows' sort
        const qint64 row = quota(p, "TXL2-001", "挖光缆沟", n, n);
        line(p, row, "TXJ012", "挖掘机", "机械费", n * 0.1, 100);
    }
    structures(p);
    QString error;
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
    const QVector<QVariantList> machines = generated(p, "b3y");
    ASSERT_EQ(machines.size(), rows);
    double total = 0;
    for (int n = 1; n <= rows; ++n) {
        SCOPED_TRACE(n);
        const QVariantList &m = machines.at(n - 1);
        EXPECT_EQ(m.at(0).toString(), QString::number(n));
        EXPECT_EQ(m.at(1).toInt(), n);
        EXPECT_DOUBLE_EQ(m.at(6).toDouble(), n);
        EXPECT_NEAR(m.at(10).toDouble(), 10.0 * n * n, 1e-9);
        total += 10.0 * n * n;
    }
    // 10 × (40 × 41 × 81 / 6) = 221,400.00.
    EXPECT_DOUBLE_EQ(total, 221400);
    EXPECT_NEAR(p.totals.value(FeeTotals::MachineUse), 221400, 1e-6);
}
