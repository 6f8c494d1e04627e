#pragma once

#include <QRect>
#include <QSize>
#include <QVector>

namespace Quadrel {

// 窗口（最小化）排列: where the title bars of minimised windows go, in the
// order given: a row along the bottom of area from its left edge, a new row
// above when the next one would pass the right edge. A title bar wider than
// area starts its own row at the left edge.
QVector<QRect> minimizedWindowPlaces(const QRect &area, const QVector<QSize> &sizes);

} // namespace Quadrel
