#pragma once

#include <QString>

namespace Quadrel {

// Ends a phase with a message that did not come through an error argument
// (a look-up's failure, a transaction that could not begin).
inline bool phaseFailed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace Quadrel
