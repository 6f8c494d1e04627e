// Numbers the user types before they are stored: the grid cell, the quantity
// of the quantity and conversion dialog, and the boxes quota entry reads.

#include "computeproject.h"
#include "entryfixture.h"

#include "engine/adjustmentcomposition.h"
#include "engine/quotaentry.h"
#include "engine/rowedits.h"
#include "engine/shifttables.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Quadrel;

namespace {

const double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

// "inf" and "nan" read as numbers to Qt; stored, one such quantity made every
// labour total infinite. Every numeric cell refuses them, typed or given as a
// number, and keeps its value.
TEST(Editxx, RefusesNumbersThatAreNotFinite)
{
    const QVariant typed[] = {u("inf"), u("-inf"), u(" INF "), u("nan"), u("NaN"), u("infinity"),
                              u("1e400"), infinity, -infinity, notANumber};
    const char *const cells[][2] = {{"b3j", "数量"}, {"b3j", "单位技工"}, {"b4", "单价"}, {"b3y", "单位单价"}};
    ComputeTest::ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    for (const auto &cell : cells) {
        const qint64 id = p.insert(cell[0], ComputeTest::row({{cell[1], 7.5}}));
        for (const QVariant &value : typed) {
            SCOPED_TRACE(std::string(cell[0]) + " " + cell[1] + " " + value.toString().toStdString());
            ScriptedPrompter prompter;
            QString shown = u("unchanged");
            EXPECT_EQ(editxx(p.state.projectConnection, prompter, u(cell[0]), id, u(cell[1]), value, &shown),
                      CellEditResult::Refused);
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_EQ(prompter.messages().first().text, cellNotSavedMessage());
            EXPECT_EQ(shown, u("unchanged"));
            EXPECT_EQ(p.value(cell[0], id, cell[1]).toDouble(), 7.5);
        }
    }
}

// The quantity box is read as the grid reads its quantity: a plain number as
// it stands, otherwise a formula worked out to two decimals; empty is 0.
TEST(QuantityBox, NumbersAndFormulasCountTheRestIsRefused)
{
    struct Case
    {
        const char *text;
        bool accepted;
        double quantity;
    };
    const Case cases[] = {
        {"", true, 0},       {"  ", true, 0},      {"2.5", true, 2.5},   {" 12 ", true, 12},
        {"2*3", true, 6},    {"(1+2)*1.5", true, 4.5}, {"10/3", true, 3.33}, {"1.005", true, 1.005},
        {"1,000", false, 0}, {"2*", false, 0},     {"abc", false, 0},    {"inf", false, 0},
        {"nan", false, 0},   {"-inf", false, 0},   {"1/0", false, 0},    {"3 米", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double quantity = -1;
        EXPECT_EQ(quantityBoxValue(QString::fromUtf8(c.text), &quantity), c.accepted);
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(quantity, c.quantity);
        } else {
            EXPECT_EQ(quantity, -1);   // untouched
        }
    }
}

// The coefficient boxes never give an infinite factor: what is no finite
// number counts as the box being empty.
TEST(CoefficientBoxes, NotFiniteCountsAsNoNumber)
{
    EXPECT_DOUBLE_EQ(parseCoefficientBox(QStringLiteral("*1.5")), 1.5);
    EXPECT_DOUBLE_EQ(parseCoefficientBox(QStringLiteral("*inf")), 1);
    EXPECT_DOUBLE_EQ(parseCoefficientBox(QStringLiteral("nan")), 1);
    double factor = 0;
    double addend = 0;
    EXPECT_TRUE(parseLabourBox(QStringLiteral("*1.2+0.5"), &factor, &addend));
    EXPECT_DOUBLE_EQ(factor, 1.2);
    EXPECT_DOUBLE_EQ(addend, 0.5);
    EXPECT_FALSE(parseLabourBox(QStringLiteral("*inf"), &factor, &addend));
    EXPECT_DOUBLE_EQ(factor, 1);
    EXPECT_FALSE(parseLabourBox(QStringLiteral("*2+nan"), &factor, &addend));
    EXPECT_DOUBLE_EQ(factor, 1);
    EXPECT_DOUBLE_EQ(addend, 0);
    // Composing never writes a factor that is no number into a box.
    const AdjustmentOutcome outcome = AdjustmentComposition::compose(
        QString::fromUtf8("安装光缆"), {QString::fromUtf8("坏[机械*inf;仪表*1.2;]")});
    EXPECT_TRUE(outcome.machine.isEmpty());
    EXPECT_EQ(outcome.instrument, QStringLiteral("*1.2"));
}

// Quota entry takes the quantity by the same rule: "2*3" enters 6 with its
// labour, "1,000" enters nothing at all and says why.
TEST(QuotaEntry, QuantityFormulasCountAndWhatDoesNotEvaluateEntersNothing)
{
    QuadrelTest::EntryProject p;
    ASSERT_TRUE(p.ready());
    // TXL5-003: 3.42 skilled days a unit; 2*3 units give 20.52 days.
    const EntryOutcome outcome
        = p.enter(QStringLiteral("TXL5-003"), EntryMode::Insert, QuadrelTest::accepted(QStringLiteral("2*3")));
    ASSERT_TRUE(outcome.written);
    const QVariantList row = p.row(QStringLiteral("数量, 结算技工"), outcome.rowId);
    EXPECT_DOUBLE_EQ(row.value(0).toDouble(), 6);
    EXPECT_NEAR(row.value(1).toDouble(), 20.52, 1e-9);
    EXPECT_TRUE(p.prompter.messages().isEmpty());

    for (const char *text : {"1,000", "inf", "2*"}) {
        SCOPED_TRACE(text);
        p.prompter.clear();
        const EntryOutcome refused
            = p.enter(QStringLiteral("TXL5-003"), EntryMode::Insert, QuadrelTest::accepted(u(text)));
        EXPECT_FALSE(refused.written);
        EXPECT_EQ(p.count(QStringLiteral("b3j")), 1);
        EXPECT_EQ(p.lines(outcome.rowId).size(), 5);
        ASSERT_EQ(p.prompter.messages().size(), 1);
        EXPECT_EQ(p.prompter.messages().first().text, quantityRefusedMessage());
    }
    EXPECT_EQ(p.count(QStringLiteral("hlb")), 5);
}

// The machine box feeds the machines of the consumption list and 表三乙, the
// instrument box the instruments and 表三丙. TXL5-003, 2 units, machine box
// *1.5, instrument box *1.2 (library per unit and price):
//   TXJ001 光纤熔接机   0.6  × 1.5 = 0.9   shifts 1.8  × 144 = 259.2
//   TXJ003 光缆接续车   0.5  × 1.5 = 0.75  shifts 1.5  × 242 = 363
//   TXJ005 汽油发电机   0.35 × 1.5 = 0.525 shifts 1.05 × 202 = 212.1
//   TXY001 光时域反射仪 0.8  × 1.2 = 0.96  shifts 1.92 × 153 = 293.76
// 表三乙 total 259.2 + 363 + 212.1 = 834.3; 表三丙 total 293.76.
TEST(QuotaEntry, MachineAndInstrumentBoxesScaleTheirOwnShifts)
{
    QuadrelTest::EntryProject p;
    ASSERT_TRUE(p.ready());
    QuotaEntryDialogResult answer = QuadrelTest::accepted(QStringLiteral("2"));
    answer.machine = QStringLiteral("*1.5");
    answer.instrument = QStringLiteral("*1.2");
    const qint64 id = p.enter(QStringLiteral("TXL5-003"), EntryMode::Insert, answer).rowId;
    ASSERT_GT(id, 0);

    QStringList coefficients;
    for (const QVariantList &line : p.lines(id)) {
        if (line.value(6).toBool())
            coefficients << line.value(0).toString() + QLatin1Char('*') + line.value(3).toString();
    }
    EXPECT_EQ(coefficients.join(QLatin1Char(' ')), u("TXJ001*1.5 TXJ003*1.5 TXJ005*1.5 TXY001*1.2"));

    FeeTotals totals;
    QString error;
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, totals, &error))
        << error.toStdString();
    struct Shift
    {
        const char *table;
        const char *code;
        double perUnit, shifts, amount;
    };
    const Shift expected[] = {
        {"b3y", "TXJ001", 0.9, 1.8, 259.2},
        {"b3y", "TXJ003", 0.75, 1.5, 363},
        {"b3y", "TXJ005", 0.525, 1.05, 212.1},
        {"b3b", "TXY001", 0.96, 1.92, 293.76},
    };
    for (const Shift &s : expected) {
        SCOPED_TRACE(s.code);
        const QVector<QVariantList> rows = p.state.projectConnection.queryRows(
            u("SELECT 数量, 单位数量, 结算数量, 结算合价 FROM ") + u(s.table)
                + u(" WHERE 项目编号=? AND 机械编号=? AND subsort=1"),
            {p.state.currentItemCode, u(s.code)});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_DOUBLE_EQ(rows.first().value(0).toDouble(), 2);
        EXPECT_NEAR(rows.first().value(1).toDouble(), s.perUnit, 1e-9);
        EXPECT_NEAR(rows.first().value(2).toDouble(), s.shifts, 1e-9);
        EXPECT_NEAR(rows.first().value(3).toDouble(), s.amount, 1e-9);
    }
    EXPECT_NEAR(totals.value(FeeTotals::MachineUse), 834.3, 1e-9);
    EXPECT_NEAR(totals.value(FeeTotals::InstrumentUse), 293.76, 1e-9);
}
