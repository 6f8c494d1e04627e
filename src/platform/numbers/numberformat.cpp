#include "platform/numbers/numberformat.h"

#include "platform/numbers/decimaldigits.h"

#include <QByteArray>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>

namespace Quadrel {

namespace {

// The digits of a magnitude laid out without an exponent, with value's sign:
// digits (count of them, the first one not 0 unless the value is 0) stand
// for d.ddd × 10^exponent.
QString layOutDigits(double value, const char *digits, int count, int exponent, LeadingZero leadingZero)
{
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (count == 1 && digits[0] == '0')
        return QStringLiteral("0");

    // A double's exponent stays within ±324: the text fits on the stack.
    char text[400];
    int n = 0;
    if (value < 0)
        text[n++] = '-';
    const int integerDigits = exponent + 1;
    if (integerDigits <= 0) {
        if (leadingZero == LeadingZero::Keep)
            text[n++] = '0';
        text[n++] = '.';
        for (int i = 0; i < -integerDigits; ++i)
            text[n++] = '0';
        std::memcpy(text + n, digits, size_t(count));
        n += count;
    } else if (integerDigits >= count) {
        std::memcpy(text + n, digits, size_t(count));
        n += count;
        for (int i = count; i < integerDigits; ++i)
            text[n++] = '0';
    } else {
        std::memcpy(text + n, digits, size_t(integerDigits));
        n += integerDigits;
        text[n++] = '.';
        std::memcpy(text + n, digits + integerDigits, size_t(count - integerDigits));
        n += count - integerDigits;
    }
    return QString::fromLatin1(text, n);
}

// As layOutDigits, from Qt's scientific text "d.ddde±x".
QString layOut(double value, const QByteArray &scientific, LeadingZero leadingZero)
{
    const int ePos = scientific.indexOf('e');
    QByteArray digits = scientific.left(ePos);
    digits.remove(1, 1);
    const int exponent = scientific.mid(ePos + 1).toInt();
    return layOutDigits(value, digits.constData(), int(digits.size()), exponent, leadingZero);
}

} // namespace

bool fifteenDigits(double magnitude, FifteenDigits *out)
{
    // Seventeen digits, correctly rounded, decide the fifteenth except when
    // the two after it read "50": the value may then lie exactly on the half,
    // which the standard library rounds to even and Qt's text (the one the
    // program has always written) rounds up; Qt decides those.
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 16);
    if (written.ec != std::errc() || !std::isfinite(magnitude) || magnitude < 0)
        return false;
    // "d.dddddddddddddddde±xx"
    char all[17];
    all[0] = text[0];
    std::memcpy(all + 1, text + 2, 16);
    if (all[15] == '5' && all[16] == '0')
        return false;
    const char *sign = text + 19;
    int exponent = 0;
    std::from_chars(sign + 1, written.ptr, exponent);
    if (*sign == '-')
        exponent = -exponent;
    std::memcpy(out->digits, all, 15);
    if (all[15] >= '5') {
        int i = 14;
        while (i >= 0 && out->digits[i] == '9')
            out->digits[i--] = '0';
        if (i >= 0) {
            ++out->digits[i];
        } else {
            out->digits[0] = '1';
            ++exponent;
        }
    }
    out->exponent = exponent;
    return true;
}

QString plainDecimal(double value, LeadingZero leadingZero)
{
    if (!std::isfinite(value))
        return QString();
    // 15 significant digits, correctly rounded: "d.dddddddddddddde±x".
    FifteenDigits digits;
    if (fifteenDigits(std::fabs(value), &digits))
        return layOutDigits(value, digits.digits, 15, digits.exponent, leadingZero);
    return layOut(value, QByteArray::number(std::fabs(value), 'e', 14), leadingZero);
}

QString exactDecimal(double value)
{
    if (!std::isfinite(value))
        return QString();
    // The fewest digits that read back as the same double.
    return layOut(value, QByteArray::number(std::fabs(value), 'e', QLocale::FloatingPointShortest), LeadingZero::Keep);
}

} // namespace Quadrel
