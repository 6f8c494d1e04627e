#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

namespace Quadrel {

// What a styling pass paints on a block of cells. Unset members leave the
// cells as earlier paints (or the grid's defaults) made them.
struct CellPaint
{
    QColor background;
    QColor foreground;
    int fontWeight = 0;   // QFont::Weight; 0 = unchanged
};

// The styling of a loaded grid, kept apart from its values: colours, texts
// shown instead of stored values, markers (bookmark pictures and the like)
// and outline levels. Paints apply in order, a later one covering an earlier
// one, as the grid control's cell writes did; rows and columns count from 0
// over the data rows.
class GridStyle
{
public:
    void clear();

    // Paints rows firstRow..lastRow, columns firstColumn..lastColumn; -1 as
    // the last row or column reaches to the end.
    void paint(int firstRow, int lastRow, int firstColumn, int lastColumn, const CellPaint &paint);
    void paintBackground(int firstRow, int lastRow, int firstColumn, int lastColumn, const QColor &color);

    QColor background(int row, int column) const;
    QColor foreground(int row, int column) const;
    int fontWeight(int row, int column) const;

    // A value shown in the cell instead of the stored one, formatted as the
    // column formats its values; the stored value stays the edit value.
    void setCellValue(int row, int column, const QVariant &value);
    // Column shows the row numbers 1, 2, 3 … instead of its values.
    void setRowNumberColumn(int column) { m_rowNumberColumn = column; }
    int rowNumberColumn() const { return m_rowNumberColumn; }
    // The shown value, when one replaces the stored value.
    bool shownValue(int row, int column, QVariant *value) const;

    // A named marker in a cell ("bookmark"); the view decides its picture.
    void setMarker(int row, int column, const QString &marker);
    QString marker(int row, int column) const;

    // Outline: the column the tree is drawn in and each row's level.
    void setOutlineColumn(int column) { m_outlineColumn = column; }
    int outlineColumn() const { return m_outlineColumn; }
    void setOutlineLevel(int row, int level);
    // -1 when the row has no level (no outline).
    int outlineLevel(int row) const;
    bool hasOutline() const { return m_outlineColumn >= 0; }
    // The last row of the branch that row heads: the rows below it with a
    // deeper level. Equal to row when it has no children.
    int outlineBranchEnd(int row, int rowCount) const;

private:
    struct Paint
    {
        int firstRow, lastRow, firstColumn, lastColumn;
        CellPaint paint;
    };
    template<typename Pick>
    const Paint *latest(int row, int column, Pick has) const;

    // Paints of one row are kept per row, so a styling pass that marks many
    // single rows stays cheap to look up.
    QVector<Paint> m_paints;
    QHash<int, QVector<int>> m_rowPaints;
    QVector<int> m_spanPaints;
    QHash<qint64, QVariant> m_values;
    QHash<qint64, QString> m_markers;
    QHash<int, int> m_levels;
    int m_rowNumberColumn = -1;
    int m_outlineColumn = -1;
};

} // namespace Quadrel
