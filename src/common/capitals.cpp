#include "common/capitals.h"

#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"

#include <cmath>

namespace Quadrel {

namespace {

int digitAt(const QString &digits, int index)
{
    return digits.at(index).unicode() - '0';
}

// Up to four digits, e.g. "1205" -> 壹仟贰佰零伍; zeros between figures give one
// 零, trailing zeros nothing. Leading zeros are the caller's business.
QString groupText(const QString &digits)
{
    static const QString places[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"),
                                     QStringLiteral("仟")};
    QString text;
    bool zeroPending = false;
    for (int i = 0; i < digits.size(); ++i) {
        const int digit = digitAt(digits, i);
        if (digit == 0) {
            zeroPending = !text.isEmpty();
            continue;
        }
        if (zeroPending)
            text += QStringLiteral("零");
        zeroPending = false;
        text += DigitCapital(digit) + places[digits.size() - 1 - i];
    }
    return text;
}

// A whole number without leading zeros, split at 亿 and then at 万 so that the
// units nest the standard way (10001 0000 0000 -> 壹万零壹亿). A lower part that
// starts with a zero is joined by one 零.
QString integerText(const QString &digits)
{
    int split = 0;
    QString unit;
    if (digits.size() > 8) {
        split = 8;
        unit = QStringLiteral("亿");
    } else if (digits.size() > 4) {
        split = 4;
        unit = QStringLiteral("万");
    } else {
        return groupText(digits);
    }
    const QString high = digits.left(digits.size() - split);
    QString low = digits.right(split);
    QString text = integerText(high) + unit;
    int firstFigure = 0;
    while (firstFigure < low.size() && low.at(firstFigure) == QLatin1Char('0'))
        ++firstFigure;
    if (firstFigure == low.size())
        return text;
    if (firstFigure > 0)
        text += QStringLiteral("零");
    return text + integerText(low.mid(firstFigure));
}

} // namespace

QString DigitCapital(int digit)
{
    static const char16_t figures[] = u"零壹贰叁肆伍陆柒捌玖";
    if (digit < 0 || digit > 9)
        return QString();
    return QString(QChar(figures[digit]));
}

QString AmountInCapitals(double amount)
{
    const double rounded = roundHalfAway(amount, 2);
    if (!std::isfinite(rounded))
        return QString();
    if (rounded == 0)
        return QStringLiteral("零元整");
    if (rounded < 0)
        return QStringLiteral("负") + AmountInCapitals(-rounded);

    const QString figures = plainDecimal(rounded);
    if (figures.isEmpty())
        return QString();
    const int point = figures.indexOf(QLatin1Char('.'));
    const QString integerDigits = point < 0 ? figures : figures.left(point);
    const QString decimals = point < 0 ? QString() : figures.mid(point + 1);

    // The financial writing rules: an amount that stops at 元 or 角 ends in
    // 整; one with 分 does not, and a 角 of 0 before the 分 reads 零 so that
    // nothing can be written into the gap.
    const int jiao = decimals.isEmpty() ? 0 : digitAt(decimals, 0);
    const int fen = decimals.size() > 1 ? digitAt(decimals, 1) : 0;
    const bool whole = integerDigits != QLatin1String("0");
    QString text = whole ? integerText(integerDigits) + QStringLiteral("元") : QString();
    if (jiao != 0)
        text += DigitCapital(jiao) + QStringLiteral("角");
    else if (fen != 0 && whole)
        text += QStringLiteral("零");
    if (fen != 0)
        return text + DigitCapital(fen) + QStringLiteral("分");
    return text + QStringLiteral("整");
}

} // namespace Quadrel
