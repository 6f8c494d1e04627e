#include "common/numberformat.h"

#include <gtest/gtest.h>

#include <limits>

using Quadrel::LeadingZero;
using Quadrel::plainDecimal;

namespace {

struct FormatCase
{
    double value;
    LeadingZero leadingZero;
    const char *expected;
};

const FormatCase formatCases[] = {
    {1e-7, LeadingZero::Keep, "0.0000001"},
    {1.5e16, LeadingZero::Keep, "15000000000000000"},
    {0.1 + 0.2, LeadingZero::Keep, "0.3"},
    {1.0 / 3, LeadingZero::Keep, "0.333333333333333"},
    {123456789.125, LeadingZero::Keep, "123456789.125"},
    {1234567890123456789.0, LeadingZero::Keep, "1234567890123460000"},
    {2.5, LeadingZero::Keep, "2.5"},
    {2.50, LeadingZero::Keep, "2.5"},
    {100, LeadingZero::Keep, "100"},
    {-5, LeadingZero::Keep, "-5"},
    {-0.0, LeadingZero::Keep, "0"},
    {0, LeadingZero::Omit, "0"},
    {0.5, LeadingZero::Keep, "0.5"},
    {0.5, LeadingZero::Omit, ".5"},
    {-0.5, LeadingZero::Omit, "-.5"},
    {2.5, LeadingZero::Omit, "2.5"},
    {std::numeric_limits<double>::infinity(), LeadingZero::Keep, ""},
    {std::numeric_limits<double>::quiet_NaN(), LeadingZero::Keep, ""},
};

} // namespace

TEST(NumberFormat, PlainDecimalText)
{
    for (const FormatCase &c : formatCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(plainDecimal(c.value, c.leadingZero).toStdString(), c.expected);
    }
}
