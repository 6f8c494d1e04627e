#include "common/formula.h"

#include <cmath>
#include <cstring>
#include <random>

#include <QStringList>

#include <gtest/gtest.h>

using Quadrel::EvaluateFormula;
using Quadrel::numberOrFormula;
using Quadrel::toFiniteNumber;

namespace {

struct FormulaCase
{
    const char *formula;
    const char *expected; // nullptr: does not evaluate
};

const FormulaCase formulaCases[] = {
    // Precedence: * and / alike from the left, then + and - from the left.
    {"8/2*2", "8"},
    {"2/3*3", "2"},
    {"1-3*2", "-5"},
    {"10-2-3", "5"},
    {"1+2*3-4/2", "5"},
    {"(1+2)*(3+4)", "21"},
    {"(1+(2*3))", "7"},
    {"((1+2)*3)", "9"},
    {"((2))", "2"},
    // Unary minus, also inside brackets.
    {"3-(0-2)", "5"},
    {"2*(-3)", "-6"},
    {"2--3", "5"},
    {"2*-3", "-6"},
    {"2---3", "-1"},
    {"-(1+2)", "-3"},
    {"--5", "5"},
    // Result text: rounded half away to two decimals, shortest form.
    {"2.50", "2.5"},
    {"7", "7"},
    {"1/3", "0.33"},
    {"2/3", "0.67"},
    {"10/4", "2.5"},
    {"2.675", "2.68"},
    {"1.005", "1.01"},
    {"0.1+0.2", "0.3"},
    {"0-0.001", "0"},
    {"-0", "0"},
    {".5", "0.5"},
    {"5.", "5"},
    // Brackets keep full precision; only the final result is rounded.
    {"(1/3)*3", "1"},
    {"(2/3)*(3/2)", "1"},
    // A bracket does not separate the digits around it.
    {"2(3)", "23"},
    {"2(3)4", "234"},
    {"2(0.5)", "2.5"},
    {"(0-2)3", "-23"},
    {"1+(0-2)3", "-22"},
    {"2(0-3)", nullptr},
    {"(1)(2)", nullptr},
    // Blanks are ignored wherever they stand.
    {" 1 + 2 ", "3"},
    {"( 1 +2 ) * 3", "9"},
    {"1 2", "12"},
    {"1\t+\u30002", "3"},
    // What does not evaluate.
    {"1/0", nullptr},
    {"1/(2-2)", nullptr},
    {"+5", nullptr},
    {"2*(+3)", nullptr},
    {"5+", nullptr},
    {"-", nullptr},
    {"*2", nullptr},
    {"2**3", nullptr},
    {"()", nullptr},
    {"(1+2", nullptr},
    {"1+2)", nullptr},
    {")1(", nullptr},
    {"1.2.3", nullptr},
    {".", nullptr},
    {"1e5", nullptr},
    {"2x", nullptr},
    {"3×2", nullptr},
    {"", nullptr},
    {"   ", nullptr},
};

} // namespace

TEST(EvaluateFormula, Cases)
{
    for (const FormulaCase &c : formulaCases) {
        SCOPED_TRACE(c.formula);
        bool ok = !c.expected;
        const QString result = EvaluateFormula(QString::fromUtf8(c.formula), &ok);
        if (c.expected) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(result.toStdString(), c.expected);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(result.isEmpty()) << result.toStdString();
        }
    }
}

TEST(EvaluateFormula, ZeroIsNotAFailure)
{
    bool ok = false;
    EXPECT_EQ(EvaluateFormula(QStringLiteral("2-2"), &ok), QStringLiteral("0"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(EvaluateFormula(QStringLiteral("2/0")), QString());
}

// Brackets nest up to 200 deep; deeper text, even tens of thousands deep,
// fails like any text that does not evaluate instead of running the stack out.
TEST(EvaluateFormula, NestingBeyondTwoHundredBracketsFails)
{
    const auto nested = [](int depth, const QString &inner) -> QString {
        return QString(depth, QLatin1Char('(')) + inner + QString(depth, QLatin1Char(')'));
    };
    bool ok = false;
    EXPECT_EQ(EvaluateFormula(nested(200, QStringLiteral("2*3")), &ok), QStringLiteral("6"));
    EXPECT_TRUE(ok);
    // Depth is what counts, not the number of brackets: side by side they pass.
    QString wide;
    for (int n = 0; n < 300; ++n)
        wide += n ? QStringLiteral("+(1)") : QStringLiteral("(1)");
    EXPECT_EQ(EvaluateFormula(wide, &ok), QStringLiteral("300"));
    EXPECT_TRUE(ok);
    for (int depth : {201, 100000}) {
        SCOPED_TRACE(depth);
        ok = true;
        EXPECT_EQ(EvaluateFormula(nested(depth, QStringLiteral("1")), &ok), QString());
        EXPECT_FALSE(ok);
    }
}

// What the user types as a number: finite values only, a formula where one
// is allowed. A number too long for a double is no number either.
TEST(TypedNumbers, FiniteNumbersAndFormulas)
{
    struct Case
    {
        QString text;
        bool plain;        // toFiniteNumber
        bool formula;      // numberOrFormula
        double value;
    };
    const QString huge = QStringLiteral("1") + QString(400, QLatin1Char('0'));
    const Case cases[] = {
        {QStringLiteral(" 2.5 "), true, true, 2.5},
        {QStringLiteral("-3"), true, true, -3},
        {QStringLiteral("1.005"), true, true, 1.005},   // as typed, not rounded
        {QStringLiteral("2*3"), false, true, 6},
        {QStringLiteral("10/3"), false, true, 3.33},
        {QStringLiteral("1,000"), false, false, 0},
        {QStringLiteral("inf"), false, false, 0},
        {QStringLiteral("-Infinity"), false, false, 0},
        {QStringLiteral("nan"), false, false, 0},
        {huge, false, false, 0},
        {huge + QStringLiteral("*2"), false, false, 0},
        {QString(), false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        double plain = -1;
        EXPECT_EQ(toFiniteNumber(c.text, &plain), c.plain);
        if (c.plain) {
            EXPECT_DOUBLE_EQ(plain, c.value);
        } else {
            EXPECT_EQ(plain, -1);
        }
        double value = -1;
        EXPECT_EQ(numberOrFormula(c.text, &value), c.formula);
        EXPECT_DOUBLE_EQ(value, c.formula ? c.value : -1);
    }
}

// A plain decimal is read by the program's own quick path, anything else by
// Qt's: both must give the very same number, halfway cases, long digits and
// the sign of zero included, and the other forms Qt reads must still read.
TEST(TypedNumbers, PlainDecimalsReadExactlyAsQtReadsThem)
{
    QStringList texts {QStringLiteral("0.1"), QStringLiteral("2.675"), QStringLiteral("1.005"),
                       QStringLiteral("9007199254740993"), QStringLiteral("9007199254740992.5"),
                       QStringLiteral("123456789012345678.9"), QStringLiteral("0.30000000000000004"),
                       QStringLiteral("-0"), QStringLiteral("-0.0"), QStringLiteral("00012.5000"),
                       QStringLiteral("  7  "), QStringLiteral("99999999999999999999"),
                       QStringLiteral("1.7976931348623157"), QStringLiteral("-4503599627370496.5"),
                       // Read by Qt: exponents, a plus, a bare point, tabs.
                       QStringLiteral("1e5"), QStringLiteral("2.5E-3"), QStringLiteral("+5"), QStringLiteral(".5"),
                       QStringLiteral("5."), QStringLiteral("\t3.25\n"), QStringLiteral("123456789012345678901.5")};
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 2000; ++i) {
        const double x = std::ldexp(double(random() >> 11), int(random() % 80) - 60);
        texts << QString::number(i % 2 ? x : -x, 'f', int(random() % 18));
    }
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        bool ok = false;
        const double expected = text.trimmed().toDouble(&ok);
        ASSERT_TRUE(ok);
        double value = 0;
        ASSERT_TRUE(toFiniteNumber(text, &value));
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
    }
}

// A number typed with more significant digits than an amount keeps would be
// stored as another number: such a text is refused, whatever surrounds it.
TEST(TypedNumbers, MoreThanFifteenSignificantDigitsAreTooMany)
{
    const struct
    {
        const char *text;
        bool tooMany;
    } cases[] = {
        {"123456789012345", false},      // 15 digits: a double holds them
        {"1234567890123456", true},      // 16
        {"123456789012345678", true},    // stored as 123456789012345680
        {"0.000123456789012345", false}, // leading zeros say nothing
        {"1.50000000000000000000", false},
        {"12345678.90123456", true},     // 16 digits around the point
        {"2*123456789012345678", true},  // one number of a formula
        {"1000000000000000000", true},   // 19 digits, zeros of a whole number count
        {"12.5", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Quadrel::hasTooManyDigits(QString::fromUtf8(c.text)), c.tooMany) << c.text;
}
