#include "common/textfile.h"

#include <QFile>
#include <QStringDecoder>

namespace Quadrel {

QString readTextFile(const QString &path, bool *ok)
{
    if (ok)
        *ok = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QString();
    if (ok)
        *ok = true;

    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;

    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    // Without a GB18030 codec (a Qt built without ICU) the UTF-8 reading, with
    // its replacement characters, is the best there is.
    if (!gb18030.isValid())
        return text;
    return gb18030.decode(bytes);
}

} // namespace Quadrel
