#pragma once

#include "platform/db/database.h"

#include <QStringList>

namespace QuadrelTest {

// The tables of db with a 项目编号 column, read from the file itself rather
// than from the program's own lists: what an item operation must reach.
inline QStringList tablesKeyedByItem(const Quadrel::Database &db)
{
    QStringList tables;
    for (const QString &table : db.tables()) {
        if (db.hasColumn(table, QStringLiteral("项目编号")))
            tables.append(table);
    }
    return tables;
}

} // namespace QuadrelTest
