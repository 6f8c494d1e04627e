#pragma once

#include <QFont>

namespace Quadrel {

// The font the dialogs were laid out in (宋体), or the installed
// CJK font that stands in for it where it is missing.
QFont songTiFont();

} // namespace Quadrel
