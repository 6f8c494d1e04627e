#include "common/exactsum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Quadrel::ExactSum;

namespace {

// A sum kept up to date edit by edit (amounts added, old ones taken away)
// must give, to the last bit, what a fresh count of the amounts left gives:
// the kept 表三甲 labour is compared with nothing else.
struct KeptSumCase
{
    const char *name;
    std::vector<double> added;
    std::vector<double> takenAway;
    std::vector<double> fresh;  // the same amounts read afresh, in another order
    double expected;            // the exact sum rounded once, worked out below
};

const KeptSumCase keptSumCases[] = {
    // 0.1 + 0.2 is 0.30000000000000004 in doubles; less 0.1 that leaves
    // 0.20000000000000004, not the 0.2 a fresh count has.
    {"a row edited from 0.1 away", {0.1, 0.2}, {0.1}, {0.2}, 0.2},
    // Ten times 0.1 is 1.0000000000000000555 exactly, nearest double 1; added
    // one by one in doubles it is 0.9999999999999999.
    {"ten rows of 0.1", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, {}, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 1.0},
    // 0.1 + 0.2 + 0.3 is 0.60000000000000000555 exactly, nearest double the
    // one written 0.6; in doubles forwards 0.6000000000000001, backwards 0.6.
    {"the order of the rows", {0.1, 0.2, 0.3}, {}, {0.3, 0.2, 0.1}, 0.6},
    // 1e16 + 1 rounds back to 1e16 in doubles (the spacing there is 2), so
    // the 1 is lost when 1e16 goes again.
    {"a large row removed", {1e16, 1}, {1e16}, {1}, 1},
    // 2^53 + 1 is a tie between 2^53 and 2^53 + 2; the 2^-20 after it puts
    // the exact sum above the half, so 2^53 + 2. Doubles tie to 2^53 first
    // and never see the 2^-20 again.
    {"a tie decided by a small row", {9007199254740992.0, 1, std::ldexp(1.0, -20)}, {}, {std::ldexp(1.0, -20), 1, 9007199254740992.0}, 9007199254740994.0},
    // Everything taken away again: nothing, and a plain zero.
    {"every row removed", {2.675, 1.005, 0.285}, {1.005, 2.675, 0.285}, {}, 0},
};

TEST(ExactSum, AKeptSumEqualsAFreshCountToTheLastBit)
{
    for (const KeptSumCase &c : keptSumCases) {
        SCOPED_TRACE(c.name);
        ExactSum kept;
        for (double x : c.added)
            kept += x;
        for (double x : c.takenAway)
            kept -= x;
        ExactSum fresh;
        for (double x : c.fresh)
            fresh += x;
        EXPECT_EQ(kept.value(), c.expected);
        EXPECT_EQ(fresh.value(), c.expected);
        EXPECT_FALSE(std::signbit(kept.value()));
    }
}

TEST(ExactSum, AnEmptySumIsZero)
{
    EXPECT_EQ(ExactSum().value(), 0.0);
}

} // namespace
