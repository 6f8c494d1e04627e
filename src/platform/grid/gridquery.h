#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <Qt>

namespace Quadrel {

// One column of a grid: field n of the select list is grid column n, so
// code that addresses cells by position and the SQL always agree.
struct GridColumn
{
    QString field;             // a column of the table, from the program's fixed lists
    QString caption;           // the alias the grid shows; empty = the field name
    int decimals = -1;         // numbers shown with this many decimals; -1 = as stored
    bool check = false;        // a yes/no field shown as a check box
    bool editable = true;
    int width = 0;             // twips; 0 = the grid's default
    bool autoSize = false;     // sized to its content after the widths are set
    bool hidden = false;
    Qt::Alignment alignment;   // empty = numbers right, text left

    QString title() const { return caption.isEmpty() ? field : caption; }
};

// One condition of the WHERE clause; all conditions must hold.
struct GridFilter
{
    enum class Op {
        Equals,   // field = value
        Like,     // field LIKE value ESCAPE '\' (value is a ready pattern)
        IsTrue,   // a yes/no field that is set (any non-zero)
        IsFalse,  // a yes/no field that is cleared (0 or empty)
        Nothing   // matches no row at all
    };
    QString field;
    Op op = Op::Equals;
    QVariant value;
};

// What a grid shows: the table, its select list, the filter and the order.
// SQL is rebuilt from this object every time; values reach SQLite only as
// bound parameters and names only from the program's own lists.
struct GridQuery
{
    QString table;
    QVector<GridColumn> columns;
    QVector<GridFilter> filters;
    // Field names; an entry in parentheses is an ordering term the program
    // composed itself (never user text) and is written as it stands.
    QStringList orderBy;
    int limit = 0;             // the first rows only (in orderBy order); 0 = every row

    bool isValid() const { return !table.isEmpty() && !columns.isEmpty(); }
    int columnCount() const { return int(columns.size()); }
    // The position of the column with this caption (its alias or field
    // name, compared without case), or -1.
    int columnOf(const QString &title) const;

    // The statement to run, its parameters appended to params in order.
    QString sql(QVariantList *params) const;
    // The select list as the program writes it in its own terms
    // ("select 序号,单价 as 除税价,id from b4"), without filter or order.
    QString selectList() const;
};

// A yes/no field that is set: any non-zero number, or a true text.
bool isYesValue(const QVariant &value);

// Field column of a loaded row as text; empty past its end.
QString fieldText(const QVariantList &row, int column);

} // namespace Quadrel
