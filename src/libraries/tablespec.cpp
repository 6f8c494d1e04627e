/*
 * Spells out the SQL column declarations the schemas share, and turns table specs into CREATE
 * TABLE statements run one after another on a database.
 */
#include "libraries/tablespec.h"

#include <QStringList>

namespace Quadrel {

namespace ColumnType {

QString key()
{
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString text()
{
    return QStringLiteral("TEXT COLLATE NOCASE");
}

QString text(const QString &defaultText)
{
    QString quoted = defaultText;
    // Quotes in the default are doubled for the SQL literal, so O'Neil becomes DEFAULT 'O''Neil'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return text() + QStringLiteral(" DEFAULT '") + quoted + QLatin1Char('\'');
}

QString number()
{
    return QStringLiteral("REAL");
}

QString number(double defaultValue)
{
    // Fifteen significant digits write a default such as 0.1 as 0.1 rather than a longer binary
    // expansion.
    return number() + QStringLiteral(" DEFAULT ") + QString::number(defaultValue, 'g', 15);
}

QString integer()
{
    return QStringLiteral("INTEGER");
}

QString integer(qint64 defaultValue)
{
    return integer() + QStringLiteral(" DEFAULT ") + QString::number(defaultValue);
}

QString flag(bool defaultValue)
{
    return integer(defaultValue ? 1 : 0);
}

QString blob()
{
    return QStringLiteral("BLOB");
}

} // namespace ColumnType

QString createTableSql(const TableSpec &spec)
{
    QStringList columns;
    columns.reserve(spec.columns.size());
    for (const ColumnSpec &column : spec.columns)
        columns.append(quoteIdentifier(column.name) + QLatin1Char(' ') + column.declaration);
    return QStringLiteral("CREATE TABLE ") + quoteIdentifier(spec.name) + QStringLiteral(" (")
           + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

bool createTables(Database &db, const QVector<TableSpec> &specs, QString *error)
{
    for (const TableSpec &spec : specs) {
        QString message;
        // No transaction is opened here, so a table created before a failing one stays created
        // unless the caller's own transaction undoes it.
        if (!db.exec(createTableSql(spec), {}, &message)) {
            if (error)
                *error = spec.name + QStringLiteral(": ") + message;
            return false;
        }
    }
    return true;
}

} // namespace Quadrel
