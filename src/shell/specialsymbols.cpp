/*
 * Builds the picker's symbol list once, on the first call, by splitting one space-separated UTF-8
 * string; empty pieces are dropped.
 */
#include "shell/specialsymbols.h"

namespace Quadrel {

const QStringList &specialSymbols()
{
    static const QStringList symbols = QString::fromUtf8(
        "㎡ ㎥ ㎜ ㎝ ㎞ ㎏ ㎎ ℃ "
        "° ′ ″ ‰ ² ³ Φ φ "
        "± × ÷ ≤ ≥ ≠ ≈ √ "
        "∑ ∠ ⊥ Δ Ω μ α β "
        "№ § ※ → ① ② ③ ④")
                                           .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return symbols;
}

} // namespace Quadrel
