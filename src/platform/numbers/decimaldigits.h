#pragma once

namespace Quadrel {

// The 15 significant digits of a magnitude that plainDecimal writes,
// d.dddddddddddddd × 10^exponent, without making the text.
struct FifteenDigits
{
    char digits[15];
    int exponent = 0;
};

// False for a magnitude that is negative, not finite, or lies so near a
// half of its fifteenth digit that only the text itself can tell: the
// caller then goes by plainDecimal's text.
bool fifteenDigits(double magnitude, FifteenDigits *out);

} // namespace Quadrel
