#pragma once

namespace Quadrel {

// The program's one rounding: half away from zero on the decimal value, as
// cost engineers round (四舍五入). The value is taken at its 15-significant-digit
// decimal text first, so 2.675 rounds to 2.68 and 1.005 to 1.01 although their
// binary values lie just below the half. The result is the double nearest the
// rounded decimal and never negative zero. A negative number of decimals
// rounds to tens, hundreds, ...
double roundHalfAway(double value, int decimals = 2);

// The same rounding always through the decimal text: slower, the measure
// the quick path of roundHalfAway is held to.
double roundHalfAwayByText(double value, int decimals = 2);

} // namespace Quadrel
