#pragma once

#include <QString>

namespace Quadrel {

// How Jet's stored values become the values platform/jet hands on.

// A Jet date/time (days since 1899-12-30, the fraction the time of day;
// before that day the whole part counts back while the fraction still counts
// forward) as "yyyy-MM-dd HH:mm:ss" to the nearest second; "" when it is no
// date.
QString jetDateText(double value);

// A Jet single as the decimal it was typed as: the shortest decimal that
// reads back as the same single (0.05f is 0.0500000007 as a double; this is
// 0.05).
double jetSingleAsDouble(float value);

} // namespace Quadrel
