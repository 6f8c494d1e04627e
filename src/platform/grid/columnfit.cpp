/*
 * Measures how wide a grid column's shown text is in pixels, and caches that width per column.
 * widestShownText reads each row's display text and font-weight role from the model.
 * ShownTextWidths keeps one width per column, with -1 meaning not yet measured. A column is
 * measured in full when first asked for, and measured columns are widened as rows change; a change
 * of font drops every cached width.
 */
#include "platform/grid/columnfit.h"

#include "platform/grid/sqltablemodel.h"

#include <QFontMetrics>

namespace Quadrel {

int widestShownText(const SqlTableModel &model, int column, const QFont &font, int firstRow, int lastRow)
{
    QFont bold = font;
    const QFontMetrics plainMetrics(font);
    // A negative lastRow means the last model row, and a larger one is clamped to it. An empty
    // model gives last = -1, so the loop never runs.
    const int last = lastRow < 0 ? model.rowCount() - 1 : qMin(lastRow, model.rowCount() - 1);
    int widest = 0;
    for (int row = qMax(firstRow, 0); row <= last; ++row) {
        const QModelIndex index = model.index(row, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // Rows with a non-zero weight from the styling are measured with a copy of the font at
        // that weight. All other rows use the plain metrics, which are made once.
        const int weight = index.data(SqlTableModel::FontWeightRole).toInt();
        int width = 0;
        if (weight != 0) {
            bold.setWeight(QFont::Weight(weight));
            width = QFontMetrics(bold).horizontalAdvance(text);
        } else {
            width = plainMetrics.horizontalAdvance(text);
        }
        widest = qMax(widest, width);
    }
    return widest;
}

void ShownTextWidths::clear()
{
    m_widest.clear();
}

void ShownTextWidths::useFont(const QFont &font)
{
    if (font != m_font) {
        m_font = font;
        m_widest.clear();
    }
}

void ShownTextWidths::rowsChanged(const SqlTableModel &model, int first, int last, const QFont &font)
{
    useFont(font);
    for (int column = 0; column < m_widest.size(); ++column) {
        // Only measured columns are widened. Columns still at -1 stay so, and widest measures them
        // over every row later.
        if (m_widest.at(column) >= 0)
            m_widest[column] = qMax(m_widest.at(column), widestShownText(model, column, font, first, last));
    }
}

int ShownTextWidths::widest(const SqlTableModel &model, int column, const QFont &font)
{
    useFont(font);
    // The vector grows to at least the model's column count, and new entries start unmeasured.
    if (column >= m_widest.size())
        m_widest.resize(qMax(column + 1, model.columnCount()), -1);
    if (m_widest.at(column) < 0)
        m_widest[column] = widestShownText(model, column, font);
    return m_widest.at(column);
}

} // namespace Quadrel
