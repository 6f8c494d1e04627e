#include "common/delimitedfields.h"

namespace Quadrel {

QStringList readDelimitedFields(const QString &text, int maxFields)
{
    QStringList fields;
    int pos = 0;
    const int n = int(text.size());
    const auto atDelimiter = [&text](int at) {
        return text.at(at) == QLatin1Char(',') || text.at(at) == QLatin1Char('\n');
    };
    while (pos < n && (maxFields <= 0 || fields.size() < maxFields)) {
        // Blanks before a field are not part of it.
        while (pos < n && (text.at(pos) == QLatin1Char(' ') || text.at(pos) == QLatin1Char('\t')))
            ++pos;
        QString field;
        if (pos < n && text.at(pos) == QLatin1Char('"')) {
            const int close = text.indexOf(QLatin1Char('"'), pos + 1);
            const int end = close < 0 ? n : close;
            field = text.mid(pos + 1, end - pos - 1);
            pos = end + 1;
            while (pos < n && !atDelimiter(pos))
                ++pos;
        } else {
            const int start = pos;
            while (pos < n && !atDelimiter(pos))
                ++pos;
            field = text.mid(start, pos - start).trimmed();
        }
        // A CR LF line end leaves its CR behind the field.
        if (field.endsWith(QLatin1Char('\r')))
            field.chop(1);
        if (pos < n)
            ++pos; // the comma or line end
        fields.append(field);
    }
    return fields;
}

} // namespace Quadrel
