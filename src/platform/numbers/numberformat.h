#pragma once

#include <QString>

namespace Quadrel {

// Whether a value below 1 keeps its "0" before the decimal point.
enum class LeadingZero { Keep, Omit };

// The text a number is written as inside formula text: '.', no exponent, at
// most 15 significant digits (so 0.1 + 0.2 reads 0.3), no trailing zeros, no
// point for whole numbers, "-" for negatives, never "-0". LeadingZero::Omit
// gives the short form (".5", "-.5") that a formula operand takes when it is
// spliced together with the digits in front of it. A value that is not finite
// gives empty text.
QString plainDecimal(double value, LeadingZero leadingZero = LeadingZero::Keep);

// The same layout with every digit the value needs to read back as the very
// same double (the shortest such text): for numbers stored as text and read
// again, where 15 digits would change them.
QString exactDecimal(double value);

} // namespace Quadrel
