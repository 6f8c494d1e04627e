/*
 * Reads and writes the quota code text. format builds on breakdownCode, which builds on
 * libraryCode, so the marks always come in the order A, 拆, +B*k, 借. parse removes them in reverse:
 * 借 first, then the step part after the first '+', then 拆 from A.
 */
#include "engine/quotacode.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"

namespace Quadrel {

QString demolitionMark() { return QString::fromUtf8("拆"); }
QString borrowedMark() { return QString::fromUtf8("借"); }

QString quotaChapter(const QString &libraryCode)
{
    const int dash = libraryCode.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : libraryCode.left(dash);
}

QString quotaCodePrefix(const QString &code)
{
    const int dash = code.indexOf(QLatin1Char('-'));
    // For example, "TXJ-008" gives "TXJ-", and "TXJ" stays "TXJ".
    return dash < 0 ? code : code.left(dash + 1);
}

QString QuotaCode::libraryCode() const
{
    return demolition ? base + demolitionMark() : base;
}

QString QuotaCode::breakdownCode() const
{
    QString text = libraryCode();
    if (hasStep())
        text += QLatin1Char('+') + stepCode + QLatin1Char('*') + exactDecimal(stepCount);
    return text;
}

QString QuotaCode::format() const
{
    QString text = breakdownCode();
    if (borrowed)
        text += borrowedMark();
    return text;
}

QString QuotaCode::chapter() const
{
    return quotaChapter(base);
}

bool QuotaCode::parse(const QString &text, QuotaCode *code)
{
    const auto refuse = [code] {
        if (code)
            *code = QuotaCode();
        return false;
    };
    // A mark is looked for with the blanks around it gone, so "A拆 +B*2"
    // reads as "A拆+B*2" does; every piece comes out trimmed.
    const auto takeMark = [](QString &part, const QString &mark) {
        part = part.trimmed();
        if (!part.endsWith(mark))
            return false;
        part.chop(mark.size());
        part = part.trimmed();
        return true;
    };

    QuotaCode result;
    QString rest = text;
    // For example, "TXJ-008 拆+TXJ-009*2借" reads as base TXJ-008, demolition, step TXJ-009 twice,
    // borrowed.
    result.borrowed = takeMark(rest, borrowedMark());
    const int plus = rest.indexOf(QLatin1Char('+'));
    // Only the first '+' splits, so any later '+' stays in the step part.
    QString head = plus < 0 ? rest : rest.left(plus);
    if (plus >= 0) {
        QString step = rest.mid(plus + 1);
        if (takeMark(step, demolitionMark()))
            result.demolition = true;
        // The last '*' separates B from k. With no '*', or one at the start (an empty B), the text
        // is refused.
        const int star = step.lastIndexOf(QLatin1Char('*'));
        if (star <= 0)
            return refuse();
        result.stepCode = step.left(star).trimmed();
        // k must be written back as a number: "inf" or "nan" would format
        // into a code that no longer reads.
        if (result.stepCode.isEmpty() || !toFiniteNumber(step.mid(star + 1), &result.stepCount))
            return refuse();
    }
    if (takeMark(head, demolitionMark()))
        result.demolition = true;
    result.base = head;
    if (result.base.isEmpty())
        return refuse();
    if (code)
        *code = result;
    return true;
}

QuotaCode QuotaCode::parsed(const QString &text)
{
    // A text that does not read gives an empty code.
    QuotaCode code;
    parse(text, &code);
    return code;
}

} // namespace Quadrel
