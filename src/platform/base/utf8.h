#pragma once

#include <QString>

namespace Quadrel {

// A literal of the source (UTF-8, most of them Chinese) as text.
QString utf8(const char *text);

} // namespace Quadrel
