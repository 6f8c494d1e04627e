#include "engine/quotacode.h"

#include "common/numberformat.h"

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
        text += QLatin1Char('+') + stepCode + QLatin1Char('*') + plainDecimal(stepCount);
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
    QuotaCode result;
    QString rest = text.trimmed();
    if (rest.endsWith(borrowedMark())) {
        result.borrowed = true;
        rest.chop(borrowedMark().size());
    }
    const int plus = rest.indexOf(QLatin1Char('+'));
    QString head = plus < 0 ? rest : rest.left(plus);
    if (plus >= 0) {
        QString step = rest.mid(plus + 1);
        if (step.endsWith(demolitionMark())) {
            result.demolition = true;
            step.chop(demolitionMark().size());
        }
        const int star = step.lastIndexOf(QLatin1Char('*'));
        if (star <= 0) {
            if (code)
                *code = QuotaCode();
            return false;
        }
        bool ok = false;
        result.stepCount = step.mid(star + 1).trimmed().toDouble(&ok);
        result.stepCode = step.left(star).trimmed();
        if (!ok || result.stepCode.isEmpty()) {
            if (code)
                *code = QuotaCode();
            return false;
        }
    }
    if (head.endsWith(demolitionMark())) {
        result.demolition = true;
        head.chop(demolitionMark().size());
    }
    result.base = head.trimmed();
    if (result.base.isEmpty()) {
        if (code)
            *code = QuotaCode();
        return false;
    }
    if (code)
        *code = result;
    return true;
}

QuotaCode QuotaCode::parsed(const QString &text)
{
    QuotaCode code;
    parse(text, &code);
    return code;
}

} // namespace Quadrel
