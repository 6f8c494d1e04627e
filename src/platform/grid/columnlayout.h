#pragma once

#include "platform/grid/gridquery.h"

#include <QVector>

namespace Quadrel {

// Select lists are written as the program's own text (fields and "x as y"
// aliases, comma separated) and taken apart here; every name in them is a
// fixed column name. auto and NEEDED are yes/no fields shown as check boxes.
QVector<GridColumn> parseSelectList(const char *text);

// Lays columns out by position, as the grid layouts are given. Positions
// past the end are ignored, so one layout serves the shorter and longer
// variants of a table.
class ColumnLayout
{
public:
    explicit ColumnLayout(QVector<GridColumn> &columns) : m_columns(columns) {}

    ColumnLayout &width(int first, int last, int twips);
    ColumnLayout &width(int column, int twips) { return width(column, column, twips); }
    // -1 places: shown as stored.
    ColumnLayout &decimals(int first, int last, int places);
    ColumnLayout &autoSize(int column);
    ColumnLayout &align(int first, int last, Qt::Alignment alignment);
    ColumnLayout &align(int column, Qt::Alignment alignment) { return align(column, column, alignment); }
    ColumnLayout &readOnly(int column);
    // Hidden columns are never edited either.
    ColumnLayout &hide(int column);

private:
    template<typename F>
    ColumnLayout &each(int first, int last, F apply);

    QVector<GridColumn> &m_columns;
};

} // namespace Quadrel
