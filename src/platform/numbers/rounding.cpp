#include "platform/numbers/rounding.h"

#include "platform/numbers/decimaldigits.h"
#include "platform/numbers/numberformat.h"

#include <QByteArray>

#include <cmath>

namespace Quadrel {

namespace {

// The rounding on plainDecimal's text itself, for the values whose fifteen
// digits only the text can tell.
double roundOnText(double value, int decimals)
{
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
    if (magnitude == 0.0)
        return 0.0;
    return value < 0 ? -magnitude : magnitude;
}

// The double nearest whole × 10^exponent, as reading the decimal text would
// give it: with both factors exact (whole below 2^53, the power at most
// 10^22) one multiplication or division rounds once, to that very double.
double scaled(long long whole, int exponent)
{
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exponent >= 0 && exponent <= 22)
        return double(whole) * powers[exponent];
    if (exponent < 0 && exponent >= -22)
        return double(whole) / powers[-exponent];
    return QByteArray(QByteArray::number(whole) + 'e' + QByteArray::number(exponent)).toDouble();
}

} // namespace

double roundHalfAwayByText(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0.0)
        return std::isfinite(value) ? 0.0 : value;

    // The text's digits without making the text: d.dd…d × 10^exponent.
    FifteenDigits text;
    if (!fifteenDigits(std::fabs(value), &text))
        return roundOnText(value, decimals);
    // Significant digits kept: those up to the wanted decimal place.
    const int kept = text.exponent + 1 + decimals;
    double magnitude = 0.0;
    if (kept >= 15) {
        long long whole = 0;
        for (const char digit : text.digits)
            whole = whole * 10 + (digit - '0');
        magnitude = scaled(whole, text.exponent - 14);
    } else if (kept >= 0) {
        long long head = 0;
        for (int i = 0; i < kept; ++i)
            head = head * 10 + (text.digits[i] - '0');
        if (text.digits[kept] >= '5')
            ++head;
        if (head != 0)
            magnitude = scaled(head, -decimals);
    }
    if (magnitude == 0.0)
        return 0.0;
    return value < 0 ? -magnitude : magnitude;
}

double roundHalfAway(double value, int decimals)
{
    // A computation rounds every amount it writes, so the decimal text is
    // made only where it can matter. The text and value × 10^decimals differ
    // by less than 10^-3 below 10^11 (15 digits against 17), so a fraction
    // farther than that from the half rounds the same either way; the integer
    // divided by an exact power of ten is then the double nearest the rounded
    // decimal, as reading its text would give.
    static const double powers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (decimals >= 0 && decimals <= 8 && std::isfinite(value)) {
        const double scale = powers[decimals];
        const double scaled = std::fabs(value) * scale;
        if (scaled < 1e11) {
            const double lower = std::floor(scaled);
            const double fraction = scaled - lower;
            if (std::fabs(fraction - 0.5) > 1e-3) {
                const double whole = fraction < 0.5 ? lower : lower + 1;
                if (whole == 0.0)
                    return 0.0;
                const double magnitude = whole / scale;
                return value < 0 ? -magnitude : magnitude;
            }
        }
    }
    return roundHalfAwayByText(value, decimals);
}

} // namespace Quadrel
