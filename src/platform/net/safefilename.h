#pragma once

#include <QString>
#include <QUrl>

namespace Quadrel {

// A name that came from a server (an index entry, an address's last segment)
// as one file name inside the folder it is saved to: only the part after the
// last "/" or "\" is kept, trimmed; empty when nothing usable is left ("",
// ".", "..", or a name holding a control character or a character that
// changes the direction of the text around it), and the caller then saves
// nothing.
QString safeFileName(const QString &name);

// The safe file name of an address's last path segment, decoded.
QString safeFileNameOf(const QUrl &address);

} // namespace Quadrel
