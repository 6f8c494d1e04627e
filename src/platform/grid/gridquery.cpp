/*
 * Turns a GridQuery into SQL text and reads values of loaded rows. sql() quotes every field, alias
 * and table name, and writes Equals and Like values as ? placeholders whose values it appends to
 * params in the same order. It then adds ORDER BY and LIMIT. selectList() writes the same columns
 * unquoted, in the program's own lowercase form and without filter or order.
 */
#include "platform/grid/gridquery.h"

#include "platform/db/database.h"

namespace Quadrel {

int GridQuery::columnOf(const QString &title) const
{
    for (int n = 0; n < columns.size(); ++n) {
        // The match is against title(), so a column with an alias is found by its alias only, not
        // by its field name. The first match wins.
        if (columns.at(n).title().compare(title, Qt::CaseInsensitive) == 0)
            return n;
    }
    return -1;
}

QString GridQuery::sql(QVariantList *params) const
{
    QStringList select;
    for (const GridColumn &column : columns) {
        QString item = quoteIdentifier(column.field);
        // No alias is written when the caption repeats the field, which keeps the result name
        // equal to title().
        if (!column.caption.isEmpty() && column.caption != column.field)
            item += QStringLiteral(" AS ") + quoteIdentifier(column.caption);
        select.append(item);
    }
    QString text = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                   + quoteIdentifier(table);

    QStringList conditions;
    for (const GridFilter &filter : filters) {
        const QString field = quoteIdentifier(filter.field);
        switch (filter.op) {
        case GridFilter::Op::Equals:
            conditions.append(field + QStringLiteral(" = ?"));
            // params may be null when only the text is wanted; the placeholder is written all the
            // same.
            if (params)
                params->append(filter.value);
            break;
        case GridFilter::Op::Like:
            conditions.append(field + QStringLiteral(" LIKE ? ESCAPE '\\'"));
            if (params)
                params->append(filter.value);
            break;
        case GridFilter::Op::IsTrue:
            // NULL <> 0 is not true in SQL, so NULL fields fail IsTrue here, and IsFalse counts
            // them as cleared.
            conditions.append(field + QStringLiteral(" <> 0"));
            break;
        case GridFilter::Op::IsFalse:
            conditions.append(QStringLiteral("(") + field + QStringLiteral(" IS NULL OR ") + field
                              + QStringLiteral(" = 0)"));
            break;
        case GridFilter::Op::Nothing:
            // A constant false condition: ANDed with the others, it makes the statement return no
            // rows.
            conditions.append(QStringLiteral("0"));
            break;
        }
    }
    if (!conditions.isEmpty())
        text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));

    if (!orderBy.isEmpty()) {
        QStringList order;
        for (const QString &field : orderBy)
            order.append(field.startsWith(QLatin1Char('(')) ? field : quoteIdentifier(field));
        text += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    // A limit of 0 or below writes no LIMIT clause.
    if (limit > 0)
        text += QStringLiteral(" LIMIT ") + QString::number(limit);
    return text;
}

QString GridQuery::selectList() const
{
    QStringList select;
    for (const GridColumn &column : columns) {
        if (column.caption.isEmpty() || column.caption == column.field)
            select.append(column.field);
        else
            select.append(column.field + QStringLiteral(" as ") + column.caption);
    }
    return QStringLiteral("select ") + select.join(QLatin1Char(',')) + QStringLiteral(" from ") + table;
}

bool isYesValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return false;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Numbers and numeric texts are yes when non-zero, so "0" and 0.0 are no. Other values fall
    // back to QVariant's boolean conversion.
    return ok ? number != 0 : value.toBool();
}

QString fieldText(const QVariantList &row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column).toString() : QString();
}

} // namespace Quadrel
