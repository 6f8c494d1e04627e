#include "platform/net/safefilename.h"

namespace Quadrel {

QString safeFileName(const QString &name)
{
    const int cut = int(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    const QString last = name.mid(cut + 1).trimmed();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QString();
    for (const QChar c : last) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return last;
}

QString safeFileNameOf(const QUrl &address)
{
    return safeFileName(address.path(QUrl::FullyDecoded));
}

} // namespace Quadrel
