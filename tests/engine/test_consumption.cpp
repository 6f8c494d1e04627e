/*
 * Tests for generating consumption lists from a quota row (addrcj), merging the labour of a
 * combined quota code (hbdeh), and composing and parsing adjustment boxes. Each test builds an
 * EntryProject with a project and a library connection, seeds rows through SQL, calls one engine
 * function and reads hlb or b3j back. After a generation, the staleness flags show whether the
 * material or machine summaries must be redone.
 */
#include "entryfixture.h"

#include "engine/adjustmentcomposition.h"
#include "engine/consumption.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

// Inserts a b3j row for the given item and writes the same value into both rate and rate1, so a
// null QVariant leaves both coefficients empty; the new row's id comes from the project connection
// right after the insert.
qint64 quotaRow(EntryProject &p, const QString &item, double quantity, const QVariant &rate = QVariant())
{
    p.projectExec(QStringLiteral("INSERT INTO b3j (项目编号, 数量, rate, rate1) VALUES (?, ?, ?, ?)"),
                  {item, quantity, rate, rate});
    return p.state.projectConnection.lastInsertId();
}

} // namespace

// The merged code TXL3-001+TXL2-007*3 yields five distinct materials; in the expected table GL003
// carries factor 3, matching the *3 term, while the other lines keep 1.
TEST(Addrcj, MergedCodeGivesBsMaterialsFactorKAndProjectPricesWin)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    // 表四 already prices GL001 for the item.
    p.projectExec(u("INSERT INTO b4 (项目编号, 材料编号, 名称, 单价, TYPE, SOURCE, 税率) VALUES ('01', 'GL001', '光缆', 9.99, '光缆', '局领主材', 9)"));
    const qint64 id = quotaRow(p, QStringLiteral("01"), 2);
    QString error;
    // ConsumptionLines::Replace with both trailing factors 1, so no machine or instrument scaling
    // shows in 系数.
    ASSERT_TRUE(addrcj(p.state.projectContext(), ConsumptionLines::Replace, QStringLiteral("01"), id,
                       u("TXL3-001+TXL2-007*3"), 1, 1, &error))
        << error.toStdString();
    const auto rows = p.state.projectConnection.queryRows(
        u("SELECT 材料编号, 单价, 数量, 系数, 类别, 来源, 税率 FROM hlb WHERE bh = ? ORDER BY 材料编号"), {id});
    ASSERT_EQ(rows.size(), 5);
    struct Expect { const char *code; double price; double quantity; double factor; const char *category; const char *source; double rate; };
    // The library's materials are goods at today's 13 %; the project's own
    // price keeps its own rate.
    const Expect expected[] = {
        {"GC001", 6.8, 1.02, 1, "钢材及其它", "自购主材", 13},
        {"GC020", 0.22, 2060, 1, "钢材及其它", "自购主材", 13},
        {"GL001", 9.99, 1007, 1, "光缆", "局领主材", 9},
        {"GL003", 3.3, 1005, 3, "光缆", "自购主材", 13},
        {"SL001", 2.2, 25, 1, "塑料及塑料制品", "自购主材", 13},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(rows.at(i).value(0).toString(), u(expected[i].code));
        EXPECT_DOUBLE_EQ(rows.at(i).value(1).toDouble(), expected[i].price);
        EXPECT_DOUBLE_EQ(rows.at(i).value(2).toDouble(), expected[i].quantity);
        EXPECT_DOUBLE_EQ(rows.at(i).value(3).toDouble(), expected[i].factor);
        EXPECT_EQ(rows.at(i).value(4).toString(), u(expected[i].category));
        EXPECT_EQ(rows.at(i).value(5).toString(), u(expected[i].source));
        EXPECT_DOUBLE_EQ(rows.at(i).value(6).toDouble(), expected[i].rate);
    }
    // Writing material lines marks the Materials summary stale.
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));
}

// Neither a second KeepExisting call nor a Replace call for the same row changes the count, and
// the item code need not be the current one.
TEST(Addrcj, ExistingListsAreNeverDoubledWhateverTheItem)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    // A row of another item than the current one, as the upgrade rebuild meets it.
    const qint64 id = quotaRow(p, QStringLiteral("02"), 1);
    QString error;
    ASSERT_TRUE(addrcj(p.state.projectContext(), ConsumptionLines::KeepExisting, QStringLiteral("02"), id,
                       u("TXL5-003"), 1, 1, &error));
    // TXL5-003 alone gives five lines, the baseline the later counts compare against.
    const int first = p.count(QStringLiteral("hlb"));
    EXPECT_EQ(first, 5);
    ASSERT_TRUE(addrcj(p.state.projectContext(), ConsumptionLines::KeepExisting, QStringLiteral("02"), id,
                       u("TXL5-003"), 1, 1, &error));
    EXPECT_EQ(p.count(QStringLiteral("hlb")), first);
    ASSERT_TRUE(addrcj(p.state.projectContext(), ConsumptionLines::Replace, QStringLiteral("02"), id,
                       u("TXL5-003"), 1, 1, &error));
    EXPECT_EQ(p.count(QStringLiteral("hlb")), first);

    // Through the upgrade hook, with its statements reused row after row.
    const qint64 other = quotaRow(p, QStringLiteral("03"), 1);
    // The hook is built once and called three times, so the lines it writes must not depend on
    // being freshly prepared.
    const AddrcjFunction hook = makeUpgradeAddrcjHook(p.state.projectContext());
    ASSERT_TRUE(hook(ConsumptionLines::KeepExisting, QStringLiteral("03"), other, u("TXL3-010"), 1, 1, &error));
    ASSERT_TRUE(hook(ConsumptionLines::KeepExisting, QStringLiteral("03"), other, u("TXL3-010"), 1, 1, &error));
    ASSERT_TRUE(hook(ConsumptionLines::KeepExisting, QStringLiteral("02"), id, u("TXL5-003"), 1, 1, &error));
    // first + 2: the two calls for row "other" add its two TXL3-010 lines once, and the repeated
    // call for row id adds nothing.
    EXPECT_EQ(p.count(QStringLiteral("hlb")), first + 2);
}

TEST(Addrcj, MaterialsResolveInClkThenClkYhAndMachinesTakeTheItemsPrice)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    // A library-only material for TXL5-003; the expected name and price 3.5 show it resolves even
    // though it is not among the default lines.
    p.libraryExec(u("INSERT INTO dezck (定额编号, 材料编号, 数量) VALUES ('TXL5-003', 'BCL-001', 2)"));
    p.projectExec(u("INSERT INTO b3y (项目编号, 机械编号, 单位单价) VALUES ('01', 'TXJ001', 150)"));
    p.projectExec(u("INSERT INTO b3b (项目编号, 机械编号, 单位单价) VALUES ('01', 'TXY001', 160)"));
    const qint64 id = quotaRow(p, QStringLiteral("01"), 1);
    QString error;
    // The trailing 1.5 and 2 land in 系数 of the machine lines and the instrument line respectively;
    // material lines keep 1.
    ASSERT_TRUE(addrcj(p.state.projectContext(), ConsumptionLines::Replace, QStringLiteral("01"), id,
                       u("TXL5-003"), 1.5, 2, &error));
    const auto rows = p.state.projectConnection.queryRows(
        u("SELECT 材料编号, 材料名称, 单价, 类别, 系数, 输出 FROM hlb WHERE bh = ? ORDER BY 材料编号"), {id});
    QStringList seen;
    for (const QVariantList &row : rows)
        seen << QStringList {row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                             row.value(3).toString(), row.value(4).toString()}.join(QLatin1Char('/'));
    // TXJ001 and TXY001 take 150 and 160 from the item's b3y and b3b rows, while TXJ003 and
    // TXJ005, having no item row, show 242 and 202.
    EXPECT_EQ(seen, (QStringList {u("BCL-001/光缆标识牌/3.5/钢材及其它/1"), u("GC032/光缆接头盒/285/钢材及其它/1"),
                                  u("TXJ001/光纤熔接机/150/机械费/1.5"), u("TXJ003/光缆接续车/242/机械费/1.5"),
                                  u("TXJ005/汽油发电机(10kW)/202/机械费/1.5"), u("TXY001/光时域反射仪/160/仪表费/2")}));
}

// A row id of 0 or an empty code still returns true, writes no line and raises no stale flag.
TEST(Addrcj, EmptyCodeOrRowDoesNothing)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    QString error;
    EXPECT_TRUE(addrcj(p.state.projectContext(), ConsumptionLines::Replace, QStringLiteral("01"), 0,
                       u("TXL5-003"), 1, 1, &error));
    EXPECT_TRUE(addrcj(p.state.projectContext(), ConsumptionLines::Replace, QStringLiteral("01"), 7, QString(),
                       1, 1, &error));
    EXPECT_EQ(p.count(QStringLiteral("hlb")), 0);
    EXPECT_FALSE(stale(p.state, StaleKind::Materials) || stale(p.state, StaleKind::Machines));
}

// Labour of A + k×B: TXL5-003 has 3.42 days and TXL5-005 has 0.97, so *3 gives 3.42 + 2.91 = 6.33;
// settled is 6.33 × 2 × 1.1 = 13.926, stored as 13.93.
TEST(Hbdeh, MergedLabourOfAPlusThreeB)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    // The project p is shared by every case; each case inserts its own quota row.
    struct Case { const char *code; QVariant rate; double skilled; double settled; };
    // TXL5-003: 3.42 days, TXL5-005: 0.97; quantity 2.
    const Case cases[] = {
        {"TXL5-003+TXL5-005*3", 1.1, 6.33, 13.93},       // 6.33 × 2 × 1.1 = 13.926
        {"TXL5-003+TXL5-005*3", QVariant(), 6.33, 12.66}, // empty coefficient counts as 1
        {"TXL5-003+TXL5-005*0", 0.0, 3.42, 6.84},
        {"TXL5-003+TXL5-005*-1.5", 1.0, 3.42 - 1.455, 3.93},
        {"TXL5-003+NOPE*3", 1.0, 3.42, 6.84},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const qint64 id = quotaRow(p, QStringLiteral("01"), 2, c.rate);
        QString error;
        ASSERT_TRUE(hbdeh(p.state.projectConnection, p.state.libraryConnection, u(c.code), id, &error))
            << error.toStdString();
        const QVariantList row = p.row(QStringLiteral("单位技工, 结算技工, 单位普工, 结算普工"), id);
        EXPECT_NEAR(row.value(0).toDouble(), c.skilled, 1e-9);
        EXPECT_DOUBLE_EQ(row.value(1).toDouble(), c.settled);
        EXPECT_DOUBLE_EQ(row.value(3).toDouble(), 0);
    }
    QString error;
    // A plain code with no merge term makes hbdeh return false, though row 1 exists from the first
    // case.
    EXPECT_FALSE(hbdeh(p.state.projectConnection, p.state.libraryConnection, u("TXL5-003"), 1, &error));
}

// Several 工日 multipliers multiply (1.2 × 1.1 = 1.32) and an addend follows as +0.5; the name shows
// only the last ticked entry in braces.
TEST(AdjustmentComposition, BoxesNamesAndMarks)
{
    struct Case
    {
        const char *name;
        QStringList ticked;
        const char *labour, *machine, *instrument, *other, *result;
        bool demolition;
    };
    const QString a12 = u("调整一[工日*1.2;]");
    const QString a11 = u("调整二[工日*1.1;]");
    const QString plus = u("高处[工日+0.5;]");
    // 扩建 and 拆除 rename 安装机架, but 布放光缆 keeps its name while still setting demolition; a machine
    // swap such as TXJ008->TXJ009 goes into other, and nothing ticked gives empty strings.
    const Case cases[] = {
        {"安装光缆", {a12, a11}, "*1.32", "", "", "", "安装光缆 {调整二[工日*1.1;]}", false},
        {"安装光缆", {a12, a11, plus}, "*1.32+0.5", "", "", "", "安装光缆 {高处[工日+0.5;]}", false},
        {"立杆", {plus}, "1+0.5", "", "", "", "立杆 {高处[工日+0.5;]}", false},
        {"立杆", {u("使用8t汽车式起重机立杆[TXJ008->TXJ009;]")}, "", "", "", "TXJ008->TXJ009",
         "立杆 {使用8t汽车式起重机立杆[TXJ008->TXJ009;]}", false},
        {"安装机架", {u("扩建(在运行机房内施工)[工日*1.10;仪表*1.05;]")}, "*1.1", "", "*1.05", "",
         "扩建机架 {扩建(在运行机房内施工)[工日*1.10;仪表*1.05;]}", false},
        {"安装机架", {u("拆除(不再利用)[工日*0.40;]")}, "*0.4", "", "", "", "拆除机架 {拆除(不再利用)[工日*0.40;]}", true},
        {"布放光缆", {u("拆除(不再利用)[工日*0.40;]")}, "*0.4", "", "", "", "布放光缆 {拆除(不再利用)[工日*0.40;]}", true},
        {"敷设", {u("海拔3000m以上[工日*1.30;机械*1.54;]")}, "*1.3", "*1.54", "", "", "敷设 {海拔3000m以上[工日*1.30;机械*1.54;]}", false},
        {"敷设", {}, "", "", "", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        const AdjustmentOutcome out = AdjustmentComposition::compose(u(c.name), c.ticked);
        EXPECT_EQ(out.labour, u(c.labour));
        EXPECT_EQ(out.machine, u(c.machine));
        EXPECT_EQ(out.instrument, u(c.instrument));
        EXPECT_EQ(out.other, u(c.other));
        EXPECT_EQ(out.name, u(c.result));
        EXPECT_EQ(out.demolition, c.demolition);
    }
}

// Parsing a labour box into a factor k and an addend a: "*1.32+0.5" gives 1.32 and 0.5, a bare
// number is k, and empty gives 1 and 0.
TEST(AdjustmentComposition, LabourAndCoefficientBoxes)
{
    struct Case { const char *text; double k; double a; bool ok; };
    const Case cases[] = {{"*1.32+0.5", 1.32, 0.5, true}, {"1.2", 1.2, 0, true}, {"", 1, 0, true},
                          {"1+0.5", 1, 0.5, true},        {"*x", 1, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // k and a start at 0, so the 1 and 0 expected for "*x" show the parser resets both even
        // when it fails.
        double k = 0;
        double a = 0;
        EXPECT_EQ(parseLabourBox(u(c.text), &k, &a), c.ok);
        EXPECT_DOUBLE_EQ(k, c.k);
        EXPECT_DOUBLE_EQ(a, c.a);
    }
    // A coefficient box takes the number after *, and an empty box counts as 1.
    EXPECT_DOUBLE_EQ(parseCoefficientBox(u("*1.29")), 1.29);
    EXPECT_DOUBLE_EQ(parseCoefficientBox(QString()), 1);
}
