#pragma once

#include "platform/db/database.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace Quadrel {

// The tables whose rows an item copy duplicates, in copy order: 18 for the
// telecom and broadcast families, 16 (without b3b and hlb) for the oldest
// family "1". 表三甲 comes before the consumption list that points into it.
QStringList itemCopyTables(const QString &editionFamily);

// Old id -> new id of the rows that other rows point at: 表三甲 rows (hlb.bh),
// and the 表二 and 表五甲 rows (their own base column).
struct ItemCopyMaps
{
    QHash<qint64, qint64> b3j;
    QHash<qint64, qint64> b2;
    QHash<qint64, qint64> b5j;
};

// Copies every row of sourceCode in the tables of itemCopyTables (those the
// file has) to targetCode: every column but id, 项目编号 set to targetCode.
// The copies' hlb.bh point at the copied 表三甲 rows and the base of the copied
// 表二 and 表五甲 rows at the copied parents; a link to a row outside the
// source item keeps its value. Take-off lines (gcl) are not copied. One
// transaction (nested inside the caller's): all rows or none.
bool copyItemRows(Database &db, const QString &sourceCode, const QString &targetCode,
                  const QString &editionFamily, ItemCopyMaps *maps = nullptr, QString *error = nullptr);

// The same from an item of another project file: the rows of sourceCode in
// source go to targetCode in target. Columns are matched by name (a column
// only one of the files has is left out, so a source of an older format
// still copies), every table of the 18 is copied that both files have, and
// the links are remapped as above. One transaction on target.
bool copyItemRowsFrom(const Database &source, Database &target, const QString &sourceCode,
                      const QString &targetCode, ItemCopyMaps *maps = nullptr, QString *error = nullptr);

} // namespace Quadrel
