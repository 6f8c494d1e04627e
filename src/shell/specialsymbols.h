#pragma once

#include <QStringList>

namespace Quadrel {

// 工程特殊符号: the symbols estimates are written with that a keyboard does
// not type — units of area, volume, length, mass and temperature, diameters,
// tolerances and comparisons, per mille, numbering — in the order the picker
// shows them.
const QStringList &specialSymbols();

} // namespace Quadrel
