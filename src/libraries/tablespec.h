#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QVector>

namespace Quadrel {

// One column of a table the program creates: its name and its SQL
// declaration (type, collation, default).
struct ColumnSpec
{
    QString name;
    QString declaration;
};

// A table the program creates, its columns in their documented order.
struct TableSpec
{
    QString name;
    QVector<ColumnSpec> columns;
};

// The declarations the schemas share. Text compares without case, as the
// files these databases stand in for did; yes/no columns hold 0 or 1.
namespace ColumnType {
QString key();                       // INTEGER PRIMARY KEY AUTOINCREMENT
QString text();                      // TEXT COLLATE NOCASE
QString text(const QString &defaultText);
QString number();                    // REAL
QString number(double defaultValue);
QString integer();                   // INTEGER
QString integer(qint64 defaultValue);
QString flag(bool defaultValue);     // INTEGER DEFAULT 0 / 1
QString blob();
} // namespace ColumnType

// CREATE TABLE for spec; names are quoted.
QString createTableSql(const TableSpec &spec);

// Creates each table of specs in order; stops at the first failure.
bool createTables(Database &db, const QVector<TableSpec> &specs, QString *error = nullptr);

} // namespace Quadrel
