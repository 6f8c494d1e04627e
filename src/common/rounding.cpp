/*
 * Rounds half away from zero on the decimal text of the magnitude, so a trailing 5 is judged by
 * the digits the text shows, not by the binary value.
 */
#include "common/rounding.h"

#include "common/numberformat.h"

#include <QByteArray>

#include <cmath>

namespace Quadrel {

double roundHalfAway(double value, int decimals)
{
    // Zero returns plain 0.0, dropping a sign; infinities and NaN pass through unchanged.
    if (!std::isfinite(value) || value == 0.0)
        return std::isfinite(value) ? 0.0 : value;

    const QByteArray text = plainDecimal(std::fabs(value)).toLatin1();
    const int point = text.indexOf('.');
    const int integerDigits = point < 0 ? text.size() : point;
    QByteArray digits = text;
    if (point >= 0)
        digits.remove(point, 1);

    // Digits kept: everything up to the wanted decimal place.
    const int kept = integerDigits + decimals;
    double magnitude = 0.0;
    if (kept >= digits.size()) {
        magnitude = text.toDouble();
    } else if (kept >= 0) {
        QByteArray head = digits.left(kept);
        // Example: 1.995 to 2 decimals gives digits 1995, kept 3 and head 199. The next digit is
        // 5, so the carry makes 200, read as 200e-2 = 2.
        if (digits.at(kept) >= '5') {
            int i = head.size() - 1;
            while (i >= 0 && head.at(i) == '9')
                head[i--] = '0';
            if (i >= 0)
                head[i] = char(head.at(i) + 1);
            else
                head.prepend('1');
        }
        if (!head.isEmpty())
            magnitude = QByteArray(head + 'e' + QByteArray::number(integerDigits - kept)).toDouble();
    }
    // A negative kept or a head of zeros ends here as 0.0, without sign.
    if (magnitude == 0.0)
        return 0.0;
    return value < 0 ? -magnitude : magnitude;
}

} // namespace Quadrel
