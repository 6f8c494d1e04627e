/*
 * Builds and adjusts grid column specs. parseSelectList turns a comma-separated select list into
 * GridColumn entries. ColumnLayout changes a borrowed column vector by position; every setter goes
 * through each() and returns the layout, so calls chain.
 */
#include "platform/grid/columnlayout.h"

#include <QStringList>

namespace Quadrel {

QVector<GridColumn> parseSelectList(const char *text)
{
    QVector<GridColumn> columns;
    const QStringList items = QString::fromUtf8(text).split(QLatin1Char(','));
    for (const QString &item : items) {
        // Only a lowercase " as " with single spaces splits field from caption. "x as y" gives
        // field x and caption y; any parts after the second are dropped.
        const QStringList parts = item.trimmed().split(QStringLiteral(" as "));
        GridColumn column;
        column.field = parts.at(0).trimmed();
        if (parts.size() > 1)
            column.caption = parts.at(1).trimmed();
        // The comparison ignores case, so "Auto" and "needed" become check columns as well.
        column.check = column.field.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0
                       || column.field.compare(QLatin1String("NEEDED"), Qt::CaseInsensitive) == 0;
        columns.append(column);
    }
    return columns;
}

template<typename F>
ColumnLayout &ColumnLayout::each(int first, int last, F apply)
{
    // A negative first starts at 0 and the loop stops at the vector's end. So width(2, 9, …) on
    // five columns sets columns 2 to 4 only, and a last below first sets nothing.
    for (int n = qMax(first, 0); n <= last && n < m_columns.size(); ++n)
        apply(m_columns[n]);
    return *this;
}

ColumnLayout &ColumnLayout::width(int first, int last, int twips)
{
    return each(first, last, [twips](GridColumn &c) { c.width = twips; });
}

ColumnLayout &ColumnLayout::decimals(int first, int last, int places)
{
    return each(first, last, [places](GridColumn &c) { c.decimals = places; });
}

ColumnLayout &ColumnLayout::autoSize(int column)
{
    return each(column, column, [](GridColumn &c) { c.autoSize = true; });
}

ColumnLayout &ColumnLayout::align(int first, int last, Qt::Alignment alignment)
{
    return each(first, last, [alignment](GridColumn &c) { c.alignment = alignment; });
}

ColumnLayout &ColumnLayout::readOnly(int column)
{
    return each(column, column, [](GridColumn &c) { c.editable = false; });
}

ColumnLayout &ColumnLayout::hide(int column)
{
    return each(column, column, [](GridColumn &c) {
        c.hidden = true;
        c.editable = false;
    });
}

} // namespace Quadrel
