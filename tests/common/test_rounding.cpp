#include "common/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

using Quadrel::roundHalfAway;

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
};

} // namespace

TEST(Rounding, HalfAwayFromZeroOnTheDecimalValue)
{
    for (const RoundingCase &c : roundingCases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        EXPECT_EQ(roundHalfAway(c.value, c.decimals), c.expected);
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
