#include "platform/base/errortext.h"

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

} // namespace Quadrel
