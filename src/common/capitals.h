#pragma once

#include <QString>

namespace Quadrel {

// An amount in Chinese capital money figures, as printed on reports: rounded
// half away to 分 first, written by the financial writing rules: 100000 gives
// 壹拾万元整, 1.2 gives 壹元贰角整, 100200.05 gives 壹拾万零贰佰元零伍分, 0.05
// gives 伍分, 10^12 gives 壹万亿元整; a negative amount gets "负" in front; an
// amount that rounds to 0 gives "零元整".
QString AmountInCapitals(double amount);

// The capital figure of one digit 0..9 (零, 壹, … 玖); empty for anything else.
QString DigitCapital(int digit);

} // namespace Quadrel
