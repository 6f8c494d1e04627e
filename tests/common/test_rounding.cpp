#include "platform/numbers/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using Quadrel::roundHalfAway;
using Quadrel::roundHalfAwayByText;

namespace {

struct RoundingCase
{
    double value;
    int decimals;
    double expected;
};

// Several of these lie just below the half in binary (2.675, 1.005, 0.285),
// which is where rounding value * 100 goes wrong.
const RoundingCase roundingCases[] = {
    {2.675, 2, 2.68},
    {1.005, 2, 1.01},
    {0.285, 2, 0.29},
    {-0.125, 2, -0.13},
    {1000.125, 2, 1000.13},
    {123456789.125, 2, 123456789.13},
    {2.664999, 2, 2.66},
    {9.995, 2, 10.0},
    {-9.995, 2, -10.0},
    {0.1 + 0.2, 2, 0.3},
    {2.5, 0, 3.0},
    {-2.5, 0, -3.0},
    {0.5, 0, 1.0},
    {0.49, 0, 0.0},
    {1.00005, 4, 1.0001},
    {1250, -2, 1300},
    {1249.99, -2, 1200},
    {1e-20, 2, 0.0},
    {1e20, 2, 1e20},
    {7, 2, 7},
    // Fifteen significant digits first: 1e15 + 0.5 reads 1000000000000000,
    // so the half is gone before the rounding.
    {1e15 + 0.5, 2, 1e15},
    // Exactly on the half of the fifteenth digit (1 + 2^-15 =
    // 1.000030517578125; 10^15 + 5): the text rounds it up.
    {1.000030517578125, 14, 1.00003051757813},
    {1000000000000005.0, 2, 1000000000000010.0},
    // Stored as 99999999999999.953125: fifteen digits carry into a
    // sixteenth, 100000000000000.
    {99999999999999.95, 2, 1e14},
    {-99999999999999.95, 1, -1e14},
    // Digits beyond the fifteenth never count: 0.1234564999999999 reads
    // 0.123456500000000 and rounds up at the sixth decimal.
    {0.1234564999999999, 6, 0.123457},
    {0.000123456, 5, 0.00012},
    {0.000125, 5, 0.00013},
    {1e-300, 2, 0.0},
    {1.5e300, -300, 2e300},
};

} // namespace

TEST(Rounding, HalfAwayFromZeroOnTheDecimalValue)
{
    for (const RoundingCase &c : roundingCases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        EXPECT_EQ(roundHalfAway(c.value, c.decimals), c.expected);
    }
}

// The text path alone gives the same for every case, the ones the quick
// path settles too.
TEST(Rounding, TheTextPathAloneGivesTheSame)
{
    for (const RoundingCase &c : roundingCases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        EXPECT_EQ(roundHalfAwayByText(c.value, c.decimals), c.expected);
        EXPECT_EQ(roundHalfAwayByText(-c.value, c.decimals), -c.expected);
    }
}

TEST(Rounding, NeverGivesNegativeZero)
{
    for (const double value : {-0.004, -0.0, -1e-9}) {
        const double rounded = roundHalfAway(value);
        EXPECT_EQ(rounded, 0.0);
        EXPECT_FALSE(std::signbit(rounded)) << value;
    }
}

// Amounts as a computation meets them: sums and products of prices with two
// to four decimals and quantities with three, and values a hair either side
// of every half cent. The quick path must give the very double the decimal
// text gives, for each.
TEST(Rounding, QuickPathGivesWhatTheDecimalTextGives)
{
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<long long> cents(-10000000000LL, 10000000000LL);
    std::uniform_int_distribution<int> thousandths(0, 999999);
    std::uniform_int_distribution<int> places(-2, 6);
    for (int i = 0; i < 200000; ++i) {
        const double price = double(cents(random)) / 10000.0;
        const double quantity = double(thousandths(random)) / 1000.0;
        const double half = (double(cents(random) / 10) + 0.5) / 100.0;
        const double nearHalf[] = {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), half * 1.0000000001};
        for (const double value : {price * quantity, price + quantity, price / 3.0, nearHalf[0], nearHalf[1],
                                   nearHalf[2], nearHalf[3]}) {
            const int decimals = i % 3 == 0 ? places(random) : 2;
            const double quick = roundHalfAway(value, decimals);
            const double text = roundHalfAwayByText(value, decimals);
            ASSERT_EQ(quick, text) << value << " to " << decimals;
            ASSERT_EQ(std::signbit(quick), std::signbit(text)) << value;
        }
    }
}
