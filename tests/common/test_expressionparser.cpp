/*
 * Table-driven checks of clsExpressionParser: the values, fault messages, fault codes and
 * positions it reports, how constants are added and removed, and its nesting limit. A single
 * parser is reused across every case of a test, so each parse must reset the fault left by the one
 * before; the FaultCodes test checks this with a clean parse after two faulty ones.
 */
#include "common/clsexpressionparser.h"

#include <gtest/gtest.h>

#include <cmath>

using Quadrel::clsExpressionParser;

namespace {

// Positions are one-based. After a clean parse they are the length plus one: "1 + 2 * 3" has 9
// characters and gives 10, and "\t1.5 *2 " has 8 and gives 9.
struct ParseCase
{
    const char *expression;
    double value;
    const char *error; // nullptr: no fault
    long position;     // of the first fault, else where parsing stopped
};

// Trigonometric arguments are in degrees (SIN(30) is 0.5). SQR squares. INT rounds down and FIX
// toward zero. Values are compared within 1e-12, so π written to 14 decimals passes.
const ParseCase parseCases[] = {
    {"1 + 2 * 3", 7, nullptr, 10},
    {"(1 + 2) * 3", 9, nullptr, 12},
    {"-2 * -3", 6, nullptr, 8},
    {"+5", 5, nullptr, 3},
    {"10 - 4 - 3", 3, nullptr, 11},
    {"8 / 2 * 2", 8, nullptr, 10},
    {"PI * 2", 6.28318530717958, nullptr, 7},
    {"pi", 3.14159265358979, nullptr, 3},
    {"SIN(30)", 0.5, nullptr, 8},
    {"cos (60)", 0.5, nullptr, 9},
    {"TAN(0)", 0, nullptr, 7},
    {"ATN(1) * 4", 3.14159265358979, nullptr, 11},
    {"ABS(-2)", 2, nullptr, 8},
    {"SQR(3)", 9, nullptr, 7},
    {"SQRT(-16)", 4, nullptr, 10},
    {"LOG(EXP(2))", 2, nullptr, 12},
    {"INT(-2.5)", -3, nullptr, 10},
    {"FIX(-2.5)", -2, nullptr, 10},
    {"\t1.5 *2 ", 3, nullptr, 9},
    // Faults keep the value the parse has always given, and are reported.
    {"2 * X + 1", 1, "Constant name X does not exist", 5},
    {"2 + (3 / 0)", 2, "Division by Zero!", 8},
    {"3 / 0", 0, "Division by Zero!", 3},
    {"1.2.3", 0, "Syntax Error", 4},
    {".5", 0, "Syntax Error", 1},
    {"2 (3)", 2, "Syntax Error", 3},
    {"2 x", 0, "Syntax Error", 3},
    {"1 +", 1, "Syntax Error", 4},
    {"", 0, "Syntax Error", 1},
    {"(1 + 2", 0, "')' Expected", 7},
    {"SIN(30 + 1", 0, "')' Expected", 11},
    {"FOO(2) + 1", 1, "Function FOO Does not exist", 1},
    {"1 + LOG(0)", 1, "Invalid procedure call or argument", 5},
    {"EXP(1000)", 0, "Overflow", 1},
};

} // namespace

TEST(ExpressionParser, Cases)
{
    clsExpressionParser parser;
    for (const ParseCase &c : parseCases) {
        SCOPED_TRACE(c.expression);
        // The value is checked even for faults, because a faulty term counts as 0 while the rest
        // is kept: "2 * X + 1" is 2*0+1 = 1. A division fault points at the "/": position 3 in "3
        // / 0", position 8 in "2 + (3 / 0)".
        EXPECT_NEAR(parser.ParseExpression(QString::fromUtf8(c.expression)), c.value, 1e-12);
        EXPECT_EQ(parser.hasError(), c.error != nullptr);
        EXPECT_EQ(parser.lastError().toStdString(), c.error ? c.error : "");
        EXPECT_EQ(parser.LastErrorPosition(), c.position);
    }
}

TEST(ExpressionParser, FaultCodes)
{
    clsExpressionParser parser;
    parser.ParseExpression(QStringLiteral("3 / 0"));
    EXPECT_EQ(parser.lastErrorCode(), clsExpressionParser::ErrorDivisionByZero);
    // The named code is pinned to its number, so a renumbering fails here.
    EXPECT_EQ(parser.lastErrorCode(), 0x80040202u);
    parser.ParseExpression(QStringLiteral("Y"));
    // An unknown constant while parsing has the same code that RemoveConstant reports for a
    // missing name.
    EXPECT_EQ(parser.lastErrorCode(), 0x80040208u);
    parser.ParseExpression(QStringLiteral("1"));
    // A clean parse resets the code to 0.
    EXPECT_EQ(parser.lastErrorCode(), 0u);
    EXPECT_FALSE(parser.hasError());
}

TEST(ExpressionParser, ConstantsAreFoundWithoutCase)
{
    clsExpressionParser parser;
    ASSERT_TRUE(parser.AddConstant(QStringLiteral("a1"), 3));
    EXPECT_EQ(parser.ParseExpression(QStringLiteral("a1 * 2")), 6);
    EXPECT_EQ(parser.ParseExpression(QStringLiteral("A1 * 2")), 6);
    // Names are trimmed on adding, so " len_2 " is found as LEN_2, and lookup ignores case.
    ASSERT_TRUE(parser.AddConstant(QStringLiteral(" len_2 "), 0.5));
    EXPECT_EQ(parser.ParseExpression(QStringLiteral("LEN_2 + a1")), 3.5);
    EXPECT_FALSE(parser.hasError());

    QString error;
    quint32 code = 0;
    // A duplicate is refused whatever its case, and the first value, 3, stays.
    EXPECT_FALSE(parser.AddConstant(QStringLiteral("A1"), 4, &error, &code));
    EXPECT_EQ(error, QStringLiteral("The constant already exists"));
    EXPECT_EQ(code, 0x80040207u);
    EXPECT_EQ(parser.ParseExpression(QStringLiteral("a1")), 3);

    ASSERT_TRUE(parser.RemoveConstant(QStringLiteral("A1")));
    // After removal, a1 counts as 0, so the value is 0+1 with a fault.
    EXPECT_EQ(parser.ParseExpression(QStringLiteral("a1 + 1")), 1);
    EXPECT_TRUE(parser.hasError());
    EXPECT_FALSE(parser.RemoveConstant(QStringLiteral("a1"), &error, &code));
    EXPECT_EQ(error, QStringLiteral("Constant name a1 does not exist"));
    EXPECT_EQ(code, 0x80040208u);
}

TEST(ExpressionParser, ClearingRemovesPi)
{
    clsExpressionParser parser;
    // clsConstant clears every constant, the built-in PI included; PI can then be added back as an
    // ordinary constant.
    parser.clsConstant();
    EXPECT_EQ(parser.ParseExpression(QStringLiteral("PI * 2")), 0);
    EXPECT_EQ(parser.lastError(), QStringLiteral("Constant name PI does not exist"));
    EXPECT_EQ(parser.LastErrorPosition(), 1);
    EXPECT_TRUE(parser.AddConstant(QStringLiteral("PI"), 3));
    EXPECT_EQ(parser.ParseExpression(QStringLiteral("PI * 2")), 6);
}

TEST(ExpressionParser, RefusedConstantNames)
{
    struct NameCase
    {
        const char *name;
        const char *error;
        quint32 code;
    };
    // Only ASCII letters may begin a name ("长度" is refused). Reserved words are matched without
    // case. "pi" fails as an existing constant, not as a reserved word.
    const NameCase cases[] = {
        {"", "Constant name cannot be null", 0x80040204u},
        {"  ", "Constant name cannot be null", 0x80040204u},
        {"1a", "Constant name must begin with a letter", 0x80040204u},
        {"_a", "Constant name must begin with a letter", 0x80040204u},
        {"长度", "Constant name must begin with a letter", 0x80040204u},
        {"a-b", "Invalid constant name", 0x80040204u},
        {"a b", "Invalid constant name", 0x80040204u},
        {"pi", "The constant already exists", 0x80040207u},
        {"sin", "The name is a reserved word", 0x80040206u},
        {"Sqrt", "The name is a reserved word", 0x80040206u},
        {"FIX", "The name is a reserved word", 0x80040206u},
    };
    clsExpressionParser parser;
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        quint32 code = 0;
        EXPECT_FALSE(parser.AddConstant(QString::fromUtf8(c.name), 1, &error, &code));
        EXPECT_EQ(error.toStdString(), c.error);
        EXPECT_EQ(code, c.code);
    }
}

// Brackets and function arguments nest up to MaxNesting (200) deep. Deeper
// text, even tens of thousands deep, is the parser's fault "Out of stack
// space" at the group that goes too deep (which counts as 0), never a crash.
TEST(ExpressionParser, NestingBeyondTwoHundredIsAFault)
{
    ASSERT_EQ(clsExpressionParser::MaxNesting, 200);
    const auto nested = [](int depth, const QString &open, const QString &inner) -> QString {
        QString text;
        for (int n = 0; n < depth; ++n)
            text += open;
        return text + inner + QString(depth, QLatin1Char(')'));
    };
    clsExpressionParser parser;
    struct Case
    {
        int depth;
        QString open;
        double value;
        bool fault;
    };
    // At depth 200 the inner 2*3 still gives 6; at depth 201 the whole group counts as 0.
    const Case cases[] = {
        {200, QStringLiteral("("), 6, false},
        {200, QStringLiteral("ABS("), 6, false},
        {201, QStringLiteral("("), 0, true},
        {201, QStringLiteral("ABS("), 0, true},
        {100000, QStringLiteral("("), 0, true},
        {50000, QStringLiteral("SQR("), 0, true},
    };
    // The 100000- and 50000-deep texts must end as a fault rather than a crash, so the parser has
    // to stop descending at the limit instead of recursing through the whole text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.open.toStdString() + " " + std::to_string(c.depth));
        const QString text = nested(c.depth, c.open, QStringLiteral("2*3"));
        EXPECT_EQ(parser.ParseExpression(text), c.value);
        EXPECT_EQ(parser.hasError(), c.fault);
        if (c.fault) {
            EXPECT_EQ(parser.lastErrorCode(), clsExpressionParser::ErrorOutOfStackSpace);
            EXPECT_EQ(parser.lastError(), QStringLiteral("Out of stack space"));
            // Just inside the 201st opening bracket.
            EXPECT_EQ(parser.LastErrorPosition(), 201L * c.open.size() + 1);
        }
    }
    // A sum beside the faulty group keeps its other terms, as every fault does.
    EXPECT_EQ(parser.ParseExpression(QStringLiteral("5+") + nested(300, QStringLiteral("("), QStringLiteral("1"))), 5);
    // The other terms are kept: 5 plus a group that counts as 0.
    EXPECT_EQ(parser.lastErrorCode(), clsExpressionParser::ErrorOutOfStackSpace);
    // The next parse starts at depth 0 again.
    EXPECT_EQ(parser.ParseExpression(nested(200, QStringLiteral("("), QStringLiteral("1"))), 1);
    // The depth count was reset by the new parse, so a full 200-deep text is clean again.
    EXPECT_FALSE(parser.hasError());
}
