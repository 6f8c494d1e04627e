/*
 * Places the bars left to right along the bottom of area, wrapping upward; each new row rises by
 * the tallest bar of the row below it.
 */
#include "shell/windowarrangement.h"

#include <algorithm>

namespace Quadrel {

QVector<QRect> minimizedWindowPlaces(const QRect &area, const QVector<QSize> &sizes)
{
    QVector<QRect> places;
    places.reserve(sizes.size());
    int x = area.left();
    int bottom = area.bottom();
    int rowHeight = 0;
    for (const QSize &size : sizes) {
        // The x > left test stops an over-wide bar from first emitting an empty row.
        if (x > area.left() && x + size.width() - 1 > area.right()) {
            bottom -= rowHeight;
            x = area.left();
            rowHeight = 0;
        }
        places.append(QRect(QPoint(x, bottom - size.height() + 1), size));
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    return places;
}

} // namespace Quadrel
