#include "platform/net/safefilename.h"

namespace Quadrel {

namespace {

// The marks, embeddings, overrides and isolates that reorder how a name is
// shown ("价格\u202Eexe.qdpf" shows as "价格fpdq.exe").
bool changesDirection(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString safeFileName(const QString &name)
{
    const int cut = int(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    const QString last = name.mid(cut + 1).trimmed();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QString();
    for (const QChar c : last) {
        if (c.category() == QChar::Other_Control || changesDirection(c))
            return QString();
    }
    return last;
}

QString safeFileNameOf(const QUrl &address)
{
    return safeFileName(address.path(QUrl::FullyDecoded));
}

} // namespace Quadrel
