#pragma once

#include <QString>

namespace Quadrel {

// An amount in Chinese capital money figures, as printed on reports: rounded
// half away to 分 first; 1205.5 gives 壹仟贰佰零伍元伍角, 10.05 gives 壹拾元伍分,
// 0.5 gives 伍角, 120000500.5 gives 壹亿贰仟万零伍佰元伍角, 10^12 gives 壹万亿元,
// a negative amount gets "负" in front; an amount that rounds to 0 gives "零".
// No "整" is added.
QString AmountInCapitals(double amount);

// The capital figure of one digit 0..9 (零, 壹, … 玖); empty for anything else.
QString DigitCapital(int digit);

} // namespace Quadrel
