/*
 * Small string helpers: reading a unit's scale, looking up a key in a '|'-separated key=value
 * list, case-insensitive replacement with a cap, and ASCII-only lowercasing for use as a key. Each
 * one works only on its arguments and keeps no state.
 */
#include "common/texthelpers.h"

#include <cmath>

namespace Quadrel {

// Strips any leading digits from unit in place and returns their value. A named unit then
// overrides that value, and the last match wins. For example, "2百米" becomes "百米" and returns 100,
// and "50m" becomes "m" and returns 50.
double UnitMultiplier(QString &unit)
{
    int digits = 0;
    while (digits < unit.size() && unit.at(digits) >= QLatin1Char('0')
           && unit.at(digits) <= QLatin1Char('9'))
        ++digits;
    double multiplier = 1;
    if (digits > 0) {
        bool ok = false;
        multiplier = unit.left(digits).toDouble(&ok);
        if (!ok || !std::isfinite(multiplier))
            multiplier = 1;
        unit.remove(0, digits);
    }
    if (unit.contains(QStringLiteral("百米")))
        multiplier = 100;
    if (unit.contains(QStringLiteral("千米")))
        multiplier = 1000;
    if (unit.contains(QStringLiteral("百条")))
        multiplier = 100;
    if (unit.contains(QStringLiteral("km")))
        multiplier = 1000;
    return multiplier;
}

QString ValueOfKey(const QString &text, const QString &key)
{
    const QString pair = key + QLatin1Char('=');
    int from = 0;
    for (;;) {
        const int found = text.indexOf(pair, from);
        if (found < 0)
            return QString();
        // A match counts only at the start of the text or right after '|'. In "xa=5|a=7", key a
        // skips the first hit and returns 7.
        if (found == 0 || text.at(found - 1) == QLatin1Char('|')) {
            const int start = found + pair.size();
            const int end = text.indexOf(QLatin1Char('|'), start);
            return end < 0 ? text.mid(start) : text.mid(start, end - start);
        }
        from = found + 1;
    }
}

QString ReplaceNoCase(QString text, const QString &find, const QString &replacement)
{
    if (find.isEmpty())
        return text;
    // At most eight matches are replaced, and each search restarts at the start of the text. A
    // replacement that contains find therefore stops after eight rounds.
    for (int round = 0; round < 8; ++round) {
        const int found = text.indexOf(find, 0, Qt::CaseInsensitive);
        if (found < 0)
            break;
        text.replace(found, find.size(), replacement);
    }
    return text;
}

// Only ASCII A–Z are lowered; every other character stays as it is.
QString NoCaseKey(const QString &text)
{
    QString key = text;
    for (QChar &c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return key;
}

} // namespace Quadrel
