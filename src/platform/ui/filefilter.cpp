/*
 * Converts the program's "|"-separated description and pattern pairs into Qt's ";;"-joined filter
 * list, trimming each piece.
 */
#include "platform/ui/filefilter.h"

#include <QStringList>

namespace Quadrel {

QString toQtFileFilter(const QString &programFilter)
{
    const QStringList pieces = programFilter.split(QLatin1Char('|'));
    QStringList filters;
    // A trailing description without a pattern ends the loop; a pair of blank patterns is skipped,
    // and a blank description takes the patterns, so "|*.txt" gives "*.txt (*.txt)".
    for (int i = 0; i + 1 < pieces.size(); i += 2) {
        QStringList patterns;
        for (const QString &pattern : pieces.at(i + 1).split(QLatin1Char(';'))) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty())
                patterns.append(trimmed);
        }
        if (patterns.isEmpty())
            continue;
        const QString joined = patterns.join(QLatin1Char(' '));
        QString description = pieces.at(i).trimmed();
        if (description.isEmpty())
            description = joined;
        filters.append(description + QStringLiteral(" (") + joined + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace Quadrel
