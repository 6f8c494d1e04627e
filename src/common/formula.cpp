#include "common/formula.h"

#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace Quadrel {

namespace {

// Digits with at most one '.', at least one digit, optionally one leading '-'.
bool isDecimalText(const QString &text)
{
    int digits = 0;
    int points = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.'))
            ++points;
        else if (!(c == QLatin1Char('-') && i == 0))
            return false;
    }
    return digits > 0 && points <= 1;
}

// Brackets nested deeper than any estimate writes them are refused, before
// each level's frame could run the stack out.
constexpr int maxBracketDepth = 200;

// Recursive descent over the formula with its blanks removed. Every routine
// returns false at the first fault; nothing is kept from a failed evaluation.
class FormulaParser
{
public:
    explicit FormulaParser(const QString &text)
        : m_text(text)
    {
    }

    bool evaluate(double &result)
    {
        return !m_text.isEmpty() && parseSum(result) && m_pos == m_text.size();
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar current() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    bool isDigitOrPoint(QChar c) const
    {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
    }

    bool parseSum(double &result)
    {
        if (!parseProduct(result))
            return false;
        while (current() == QLatin1Char('+') || current() == QLatin1Char('-')) {
            const bool add = current() == QLatin1Char('+');
            ++m_pos;
            double right = 0;
            if (!parseProduct(right))
                return false;
            result = add ? result + right : result - right;
            if (!std::isfinite(result))
                return false;
        }
        return true;
    }

    bool parseProduct(double &result)
    {
        if (!parseSigned(result))
            return false;
        while (current() == QLatin1Char('*') || current() == QLatin1Char('/')) {
            const bool multiply = current() == QLatin1Char('*');
            ++m_pos;
            double right = 0;
            if (!parseSigned(right))
                return false;
            if (!multiply && right == 0)
                return false;
            result = multiply ? result * right : result / right;
            if (!std::isfinite(result))
                return false;
        }
        return true;
    }

    bool parseSigned(double &result)
    {
        bool negative = false;
        while (current() == QLatin1Char('-')) {
            negative = !negative;
            ++m_pos;
        }
        if (!parseOperand(result))
            return false;
        if (negative)
            result = -result;
        return true;
    }

    // One operand: a number or a bracket, and the digits that stand right
    // against it on either side, which join it as text ("2(3)4" reads 234).
    bool parseOperand(double &result)
    {
        QString joined;
        int pieces = 0;
        bool lastWasBracket = false;
        for (;;) {
            const QChar c = current();
            if (isDigitOrPoint(c)) {
                const int start = m_pos;
                while (isDigitOrPoint(current()))
                    ++m_pos;
                joined += m_text.mid(start, m_pos - start);
                lastWasBracket = false;
            } else if (c == QLatin1Char('(')) {
                if (lastWasBracket || m_depth >= maxBracketDepth)
                    return false;
                ++m_pos;
                ++m_depth;
                double inner = 0;
                if (!parseSum(inner) || current() != QLatin1Char(')'))
                    return false;
                --m_depth;
                ++m_pos;
                // A lone bracket keeps its exact value; only a joined one
                // has to go through its text.
                result = inner;
                joined += plainDecimal(inner, LeadingZero::Omit);
                lastWasBracket = true;
            } else {
                break;
            }
            ++pieces;
        }
        if (pieces == 0 || !isDecimalText(joined))
            return false;
        if (pieces > 1 || !lastWasBracket)
            result = joined.toDouble();
        return std::isfinite(result);
    }

    QString m_text;
    int m_pos = 0;
    int m_depth = 0;   // brackets open around the current position
};

} // namespace

QString EvaluateFormula(const QString &formula, bool *ok)
{
    QString text;
    text.reserve(formula.size());
    for (const QChar c : formula) {
        if (!c.isSpace())
            text += c;
    }

    double value = 0;
    FormulaParser parser(text);
    const bool evaluated = parser.evaluate(value);
    if (ok)
        *ok = evaluated;
    if (!evaluated)
        return QString();
    return plainDecimal(roundHalfAway(value, 2));
}

namespace {

// A plain decimal written the usual way (-12.50, 3): read without Qt's
// locale machinery, which costs more than many a formula it is asked for.
// Both conversions round correctly, so they agree on every such text; a
// text of any other form is left to Qt. Twenty digits cannot overflow.
bool plainDecimalValue(const QString &text, double *number)
{
    constexpr int MostChars = 24;
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    if (end - begin > MostChars || end == begin)
        return false;
    char buffer[MostChars];
    int n = 0;
    int digits = 0;
    int afterPoint = -1;   // digits after the point, -1 without one
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (afterPoint >= 0)
                ++afterPoint;
        } else if (c == u'.' && afterPoint < 0 && digits > 0) {
            afterPoint = 0;
        } else if (!(c == u'-' && i == begin)) {
            return false;
        }
        buffer[n++] = char(c);
    }
    if (digits == 0 || afterPoint == 0 || digits > 20)
        return false;
    const std::from_chars_result read = std::from_chars(buffer, buffer + n, *number);
    return read.ec == std::errc() && read.ptr == buffer + n;
}

} // namespace

bool toFiniteNumber(const QString &text, double *value)
{
    double plain = 0;
    if (plainDecimalValue(text, &plain)) {
        if (value)
            *value = plain;
        return true;
    }
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    if (value)
        *value = number;
    return true;
}

bool numberOrFormula(const QString &text, double *value)
{
    if (toFiniteNumber(text, value))
        return true;
    bool ok = false;
    const QString result = EvaluateFormula(text, &ok);
    return ok && toFiniteNumber(result, value);
}

bool hasTooManyDigits(const QString &text)
{
    constexpr int mostDigits = 15;
    int at = 0;
    while (at < text.size()) {
        if (!text.at(at).isDigit() && text.at(at) != QLatin1Char('.')) {
            ++at;
            continue;
        }
        // One number: its digits, without the zeros that say nothing.
        QString digits;
        bool fraction = false;
        int fractionStart = -1;
        for (; at < text.size() && (text.at(at).isDigit() || text.at(at) == QLatin1Char('.')); ++at) {
            if (text.at(at) == QLatin1Char('.')) {
                if (!fraction)
                    fractionStart = int(digits.size());
                fraction = true;
                continue;
            }
            digits += text.at(at);
        }
        if (fraction) {
            while (digits.size() > fractionStart && digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
        }
        int first = 0;
        while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
            ++first;
        if (digits.size() - first > mostDigits)
            return true;
    }
    return false;
}

QString tooManyDigitsMessage()
{
    return QString::fromUtf8("对不起！数字的有效位数超过15位，无法按输入保存，请检查输入！");
}

} // namespace Quadrel
