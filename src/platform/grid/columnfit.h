#pragma once

#include <QFont>
#include <QVector>

namespace Quadrel {

class SqlTableModel;

// The widest text column shows in its rows firstRow to lastRow (every row
// when lastRow is below 0), in pixels of font: values as the grid formats
// them, rows the styling makes bold measured bold. A grid sizes its amount
// columns by it, so a total of seven digits is never cut to "…".
int widestShownText(const SqlTableModel &model, int column, const QFont &font, int firstRow = 0, int lastRow = -1);

// The widest shown text of each column of one grid, measured over every row
// once after a load and then only over the rows an edit changed: an edit in
// a table of thousands of rows measures its own row, not the whole table.
class ShownTextWidths
{
public:
    // After a load every column is measured again when next asked for.
    void clear();
    // Widens what is known of each column by the rows first to last.
    void rowsChanged(const SqlTableModel &model, int first, int last, const QFont &font);
    int widest(const SqlTableModel &model, int column, const QFont &font);

private:
    void useFont(const QFont &font);

    QFont m_font;
    // Below 0: not measured since the last load.
    QVector<int> m_widest;
};

} // namespace Quadrel
