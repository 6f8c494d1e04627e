#pragma once

#include <vector>

namespace Quadrel {

// A sum of doubles kept without rounding error (Shewchuk's partials, as
// Python's math.fsum), so that value() depends only on which numbers were
// added, never on their order: a sum brought up to date by adding a new
// amount and taking an old one away equals the sum of the same amounts read
// afresh, to the last bit. Only finite numbers are expected.
class ExactSum
{
public:
    ExactSum &operator+=(double x);
    ExactSum &operator-=(double x) { return *this += -x; }
    // The exact sum rounded once to the nearest double (an empty sum is 0).
    double value() const;

private:
    std::vector<double> m_partials;   // non-overlapping, by increasing magnitude
};

} // namespace Quadrel
