#include "common/capitals.h"

#include <gtest/gtest.h>

using Quadrel::AmountInCapitals;
using Quadrel::DigitCapital;

namespace {

struct CapitalsCase
{
    double amount;
    const char *expected;
};

// Written as the financial writing rules want them: 整 after an amount that
// stops at 元 or 角, none after 分, and 零 for a 角 of 0 between 元 and 分.
const CapitalsCase capitalsCases[] = {
    {0, "零元整"},
    {0.05, "伍分"},
    {0.5, "伍角整"},
    {1.2, "壹元贰角整"},
    {10, "壹拾元整"},
    {100, "壹佰元整"},
    {100000, "壹拾万元整"},
    {10500, "壹万零伍佰元整"},
    {1205.5, "壹仟贰佰零伍元伍角整"},
    {10.05, "壹拾元零伍分"},
    {100200.05, "壹拾万零贰佰元零伍分"},
    {1010.1, "壹仟零壹拾元壹角整"},
    {1000000.01, "壹佰万元零壹分"},
    {12345678.9, "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角整"},
    {20.1, "贰拾元壹角整"},
    {-3, "负叁元整"},
    {-1205.5, "负壹仟贰佰零伍元伍角整"},
    {-100200.05, "负壹拾万零贰佰元零伍分"},
    // Rounded to 分 first, half away from zero.
    {10.456, "壹拾元肆角陆分"},
    {0.005, "壹分"},
    {2.675, "贰元陆角捌分"},
    {-0.004, "零元整"},
    // Zeros within and across the 万 and 亿 groups.
    {1001, "壹仟零壹元整"},
    {1010, "壹仟零壹拾元整"},
    {100010, "壹拾万零壹拾元整"},
    {10000000, "壹仟万元整"},
    {100000000, "壹亿元整"},
    {100000001, "壹亿零壹元整"},
    {120000500.5, "壹亿贰仟万零伍佰元伍角整"},
    {1000010000, "壹拾亿零壹万元整"},
    {1000000000000, "壹万亿元整"},
    {1000100000000, "壹万零壹亿元整"},
    {1234567890123.45, "壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元肆角伍分"},
};

} // namespace

TEST(AmountInCapitals, Cases)
{
    for (const CapitalsCase &c : capitalsCases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(AmountInCapitals(c.amount).toStdString(), c.expected);
    }
}

TEST(DigitCapital, FiguresAndOutOfRange)
{
    EXPECT_EQ(DigitCapital(0).toStdString(), "零");
    EXPECT_EQ(DigitCapital(2).toStdString(), "贰");
    EXPECT_EQ(DigitCapital(9).toStdString(), "玖");
    EXPECT_TRUE(DigitCapital(-1).isEmpty());
    EXPECT_TRUE(DigitCapital(10).isEmpty());
}
