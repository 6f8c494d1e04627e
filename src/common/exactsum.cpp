/*
 * Keeps a running sum as a list of non-overlapping partials. operator+= folds each new number
 * through them with exact two-sums, and value() adds them back from the largest down, rounding
 * once.
 */
#include "common/exactsum.h"

#include <cmath>
#include <utility>

namespace Quadrel {

ExactSum &ExactSum::operator+=(double x)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_partials.size(); ++i) {
        double y = m_partials[i];
        // The error term below is exact only when |x| >= |y|, hence the swap.
        if (std::fabs(x) < std::fabs(y))
            std::swap(x, y);
        const double high = x + y;
        // low is exactly what rounding lost: adding 1 to 1e16 gives high 1e16 and low 1, so the
        // partials become [1, 1e16].
        const double low = y - (high - x);
        if (low != 0.0)
            m_partials[kept++] = low;
        x = high;
    }
    m_partials.resize(kept);
    m_partials.push_back(x);
    return *this;
}

double ExactSum::value() const
{
    std::size_t n = m_partials.size();
    if (n == 0)
        return 0.0;
    double high = m_partials[--n];
    double low = 0.0;
    while (n > 0) {
        const double x = high;
        const double y = m_partials[--n];
        high = x + y;
        low = y - (high - x);
        if (low != 0.0)
            break;
    }
    // Half-way cases: the partials below decide which way the tie goes.
    if (n > 0 && ((low < 0 && m_partials[n - 1] < 0) || (low > 0 && m_partials[n - 1] > 0))) {
        const double twice = low * 2;
        const double x = high + twice;
        if (twice == x - high)
            high = x;
    }
    // A -0 result is returned as +0.
    return high == 0.0 ? 0.0 : high;
}

} // namespace Quadrel
