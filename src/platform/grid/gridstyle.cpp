/*
 * Holds a grid's styling apart from its values. Paints go into one list in call order. Single-row
 * paints are also indexed under their row, and all others go into a span list. A lookup scans the
 * spans plus that row's own entries and keeps the highest index that sets the wanted attribute.
 * Shown values and markers are keyed by a packed row and column, and outline levels by row.
 */
#include "platform/grid/gridstyle.h"

namespace Quadrel {

namespace {

qint64 cellKey(int row, int column)
{
    // Row goes in the high 32 bits and column in the low ones. Going through quint32 keeps a
    // negative column out of the row bits. For example, row 2, column 3 gives 0x200000003.
    return (qint64(row) << 32) | quint32(column);
}

bool covers(int first, int last, int index)
{
    // A negative last is open-ended: covers(3, -1, 100) is true, and covers(3, 5, 6) is false.
    return index >= first && (last < 0 || index <= last);
}

} // namespace

void GridStyle::clear()
{
    *this = GridStyle();
}

void GridStyle::paint(int firstRow, int lastRow, int firstColumn, int lastColumn, const CellPaint &paint)
{
    // Empty ranges are dropped without being stored, so they never take part in a lookup.
    if (lastRow >= 0 && lastRow < firstRow)
        return;
    if (lastColumn >= 0 && lastColumn < firstColumn)
        return;
    const int index = int(m_paints.size());
    m_paints.append({firstRow, lastRow, firstColumn, lastColumn, paint});
    // Only a paint with equal first and last row is filed under that row; for example paint(4, 4,
    // 0, -1, …) covers all of row 4. Ranges and open ends go to m_spanPaints, which every lookup
    // scans.
    if (firstRow == lastRow)
        m_rowPaints[firstRow].append(index);
    else
        m_spanPaints.append(index);
}

void GridStyle::paintBackground(int firstRow, int lastRow, int firstColumn, int lastColumn, const QColor &color)
{
    CellPaint cell;
    cell.background = color;
    paint(firstRow, lastRow, firstColumn, lastColumn, cell);
}

template<typename Pick>
const GridStyle::Paint *GridStyle::latest(int row, int column, Pick has) const
{
    int best = -1;
    const auto consider = [&](int index) {
        const Paint &p = m_paints.at(index);
        // index > best keeps the latest paint whichever list it came from. The has test skips
        // paints that leave this attribute unset, so a later foreground-only paint never hides an
        // earlier background.
        if (index > best && covers(p.firstRow, p.lastRow, row) && covers(p.firstColumn, p.lastColumn, column)
            && has(p.paint))
            best = index;
    };
    for (int index : m_spanPaints)
        consider(index);
    const auto own = m_rowPaints.constFind(row);
    if (own != m_rowPaints.constEnd()) {
        for (int index : *own)
            consider(index);
    }
    // The pointer refers into m_paints and holds only until the next paint or clear.
    return best < 0 ? nullptr : &m_paints.at(best);
}

QColor GridStyle::background(int row, int column) const
{
    const Paint *p = latest(row, column, [](const CellPaint &c) { return c.background.isValid(); });
    return p ? p->paint.background : QColor();
}

QColor GridStyle::foreground(int row, int column) const
{
    const Paint *p = latest(row, column, [](const CellPaint &c) { return c.foreground.isValid(); });
    return p ? p->paint.foreground : QColor();
}

int GridStyle::fontWeight(int row, int column) const
{
    const Paint *p = latest(row, column, [](const CellPaint &c) { return c.fontWeight != 0; });
    return p ? p->paint.fontWeight : 0;
}

void GridStyle::setCellValue(int row, int column, const QVariant &value)
{
    m_values.insert(cellKey(row, column), value);
}

bool GridStyle::shownValue(int row, int column, QVariant *value) const
{
    const auto found = m_values.constFind(cellKey(row, column));
    if (found != m_values.constEnd()) {
        *value = *found;
        return true;
    }
    // A value set for the cell wins over the row-number column. Numbers count from 1, so row 0
    // shows 1.
    if (column == m_rowNumberColumn && row >= 0) {
        *value = row + 1;
        return true;
    }
    return false;
}

void GridStyle::setMarker(int row, int column, const QString &marker)
{
    m_markers.insert(cellKey(row, column), marker);
}

QString GridStyle::marker(int row, int column) const
{
    return m_markers.value(cellKey(row, column));
}

void GridStyle::setOutlineLevel(int row, int level)
{
    m_levels.insert(row, level);
}

int GridStyle::outlineLevel(int row) const
{
    // Rows never given a level read as -1.
    return m_levels.value(row, -1);
}

int GridStyle::outlineBranchEnd(int row, int rowCount) const
{
    const int level = outlineLevel(row);
    int end = row;
    // With levels 0, 1, 2, 1, 0, the branch of row 0 ends at row 3. Rows without a level read as
    // -1, so they end any branch.
    while (end + 1 < rowCount && outlineLevel(end + 1) > level)
        ++end;
    return end;
}

} // namespace Quadrel
