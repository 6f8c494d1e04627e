#include "platform/numbers/numberformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Quadrel::exactDecimal;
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
    // On the half of the fifteenth digit exactly (1 + 2^-15, 10^15 + 5):
    // rounded up.
    {1.000030517578125, LeadingZero::Keep, "1.00003051757813"},
    {1000000000000005.0, LeadingZero::Keep, "1000000000000010"},
    // 99999999999999.953125 as stored: the fifteenth digit carries over.
    {99999999999999.95, LeadingZero::Keep, "100000000000000"},
    {-0.000123456789012345678, LeadingZero::Omit, "-.000123456789012346"},
    {1e22, LeadingZero::Keep, "10000000000000000000000"},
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

// Every digit the double needs, none more, and it reads back unchanged.
TEST(NumberFormat, ExactDecimalTextReadsBackAsTheSameNumber)
{
    const struct
    {
        double value;
        const char *expected;
    } cases[] = {
        // 16 significant digits; 15 would give 1302.3001330133.
        {1302.300133013301, "1302.300133013301"},
        // The double nearest 0.1 + 0.2 is 0.3000000000000000444..., which
        // needs 17 digits to differ from the double nearest 0.3.
        {0.1 + 0.2, "0.30000000000000004"},
        {0.3, "0.3"},
        // Stored as 1234567890123456768 (steps of 256 there): 17 digits end
        // 32 away, inside the half step; 16 (…457000) would be 232 away.
        {1234567890123456789.0, "1234567890123456800"},
        {1e-7, "0.0000001"},
        {-2.5, "-2.5"},
        {100, "100"},
        {-0.0, "0"},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const QString text = exactDecimal(c.value);
        EXPECT_EQ(text.toStdString(), c.expected);
        if (std::isfinite(c.value))
            EXPECT_EQ(text.toDouble(), c.value);
    }
}
