#include "platform/base/errortext.h"

#include <QDir>

namespace Quadrel {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

void setFirstError(QString *error, const QString &text)
{
    if (error && error->isEmpty())
        *error = text;
}

QString damagedFileMessage(const QString &path)
{
    return QStringLiteral("文件已损坏或格式不对：%1").arg(QDir::toNativeSeparators(path));
}

} // namespace Quadrel
