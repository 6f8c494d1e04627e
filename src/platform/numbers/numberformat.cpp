#include "platform/numbers/numberformat.h"

#include <QByteArray>
#include <QLocale>

#include <cmath>

namespace Quadrel {

namespace {

// The digits of scientific ("d.ddde±x", the magnitude of value) laid out
// without an exponent, with value's sign.
QString layOut(double value, const QByteArray &scientific, LeadingZero leadingZero)
{
    const int ePos = scientific.indexOf('e');
    QByteArray digits = scientific.left(ePos);
    digits.remove(1, 1);
    const int exponent = scientific.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    if (digits == "0")
        return QStringLiteral("0");

    const int integerDigits = exponent + 1;
    QByteArray text;
    if (integerDigits <= 0) {
        if (leadingZero == LeadingZero::Keep)
            text += '0';
        text += '.';
        text += QByteArray(-integerDigits, '0');
        text += digits;
    } else if (integerDigits >= digits.size()) {
        text = digits + QByteArray(integerDigits - digits.size(), '0');
    } else {
        text = digits.left(integerDigits) + '.' + digits.mid(integerDigits);
    }
    if (value < 0)
        text.prepend('-');
    return QString::fromLatin1(text);
}

} // namespace

QString plainDecimal(double value, LeadingZero leadingZero)
{
    if (!std::isfinite(value))
        return QString();
    // 15 significant digits, correctly rounded: "d.dddddddddddddde±x".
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
