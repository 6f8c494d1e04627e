#pragma once

#include <QString>

namespace Quadrel {

// Reads a text file that comes from outside the program (MainPro.ini,
// TIPOFDAY.TXT, version files, price indexes): UTF-8, with a UTF-8 byte-order
// mark dropped, or GB18030 when the bytes are not valid UTF-8, as files written
// on Chinese Windows are. *ok is false, and the text empty, when the file
// cannot be read.
QString readTextFile(const QString &path, bool *ok = nullptr);

} // namespace Quadrel
