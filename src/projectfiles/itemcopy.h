#pragma once

#include "platform/db/database.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace Quadrel {

// The tables whose rows an item copy duplicates (the catalog's Copied
// tables), in copy order: 18 for the telecom and broadcast families, 16
// (without b3b and hlb) for the oldest family "1". 表三甲 comes before the
// consumption list that points into it.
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

// The amount an item's 造价 holds, as SQL over b1: 总价值_含税价 in the VAT
// layout (总价值_人民币 where a row has no 含税价 yet, as in a file upgraded
// but not recomputed), else 总价值_人民币. The one basis of the item total:
// 表一's 总计, the item tree and every copy or merge of an item use it.
QString itemCostAmount(const Database &db, bool vatLayout);

// 造价 of the item's gcxx row := itemCostAmount of its 表一 总计 (the first
// row of RecType 4 in sort order). An item without one keeps its 造价.
bool storeItemCost(Database &db, const QString &itemCode, bool vatLayout, QString *error = nullptr);

} // namespace Quadrel
