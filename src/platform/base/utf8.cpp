/*
 * Turns a UTF-8 C string literal into a QString.
 */
#include "platform/base/utf8.h"

namespace Quadrel {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace Quadrel
