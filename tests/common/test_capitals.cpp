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

const CapitalsCase capitalsCases[] = {
    {1205.5, "壹仟贰佰零伍元伍角"},
    {100, "壹佰元"},
    {10, "壹拾元"},
    {10500, "壹万零伍佰元"},
    {0.5, "伍角"},
    {0.05, "伍分"},
    {10.05, "壹拾元伍分"},
    {20.1, "贰拾元壹角"},
    {-3, "负叁元"},
    {-1205.5, "负壹仟贰佰零伍元伍角"},
    {0, "零"},
    // Rounded to 分 first, half away from zero.
    {10.456, "壹拾元肆角陆分"},
    {0.005, "壹分"},
    {2.675, "贰元陆角捌分"},
    {-0.004, "零"},
    // Zeros within and across the 万 and 亿 groups.
    {1001, "壹仟零壹元"},
    {1010, "壹仟零壹拾元"},
    {100010, "壹拾万零壹拾元"},
    {10000000, "壹仟万元"},
    {100000000, "壹亿元"},
    {100000001, "壹亿零壹元"},
    {120000500.5, "壹亿贰仟万零伍佰元伍角"},
    {1000010000, "壹拾亿零壹万元"},
    {1000000000000, "壹万亿元"},
    {1000100000000, "壹万零壹亿元"},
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
