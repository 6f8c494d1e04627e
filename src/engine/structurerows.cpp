/*
 * Gives a unit item the 小计, 合计 and 总计 rows in 表三甲 (b3j) and in both b3y and b3b when that table
 * has none for the item. hasStructureRows decides this per table by counting the item's rows with
 * subsort 2 or more. A table that already has any such row is skipped, while the other tables
 * still get theirs. All inserts share one transaction, which is committed only after the last
 * table.
 */
#include "engine/structurerows.h"

#include "engine/rowkinds.h"

namespace Quadrel {

namespace {

// mainSort is used only for the b3j inserts; the b3y and b3b rows carry 0 there, and their insert
// never reads it.
struct StructureRow
{
    const char *name;
    int subsort;
    int mainSort;   // 表三甲 only
};

// A failure is detected by a non-empty failure text, not by the returned value. On failure *has is
// left unchanged and false is returned.
bool hasStructureRows(const Database &project, const QString &table, const QString &itemCode, bool *has,
                      QString *error)
{
    QString failure;
    const QVariant count = project.queryValue(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table)
                                                  + QStringLiteral(" WHERE 项目编号=? AND subsort>=2"),
                                              {itemCode}, nullptr, &failure);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    *has = count.toInt() > 0;
    return true;
}

} // namespace

bool ensureTable3StructureRows(Database &project, const QString &itemCode, QString *error)
{
    static const StructureRow quotaRows[] = {
        {"小计", B3jSubSort::Subtotal, B3jMainSort::Subtotal},
        {"合计", B3jSubSort::Total, B3jMainSort::Total},
        {"总计", B3jSubSort::GrandTotal, B3jMainSort::GrandTotal},
    };
    static const StructureRow shiftRows[] = {
        {"小计", ShiftSubsort::Subtotal, 0},
        {"合计", ShiftSubsort::Total, 0},
        {"总计", ShiftSubsort::GrandTotal, 0},
    };

    Transaction transaction(project);
    bool has = false;
    if (!hasStructureRows(project, QString(Tables::b3j), itemCode, &has, error))
        return false;
    if (!has) {
        for (const StructureRow &row : quotaRows) {
            if (!project.exec(QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT) VALUES (?, ?, ?, ?)"),
                              {itemCode, QString::fromUtf8(row.name), row.mainSort, row.subsort}, error))
                return false;
        }
    }
    // The same has flag serves both tables; each successful hasStructureRows call overwrites it,
    // so b3y's answer never carries over to b3b.
    for (const QString table : {QString(Tables::b3y), QString(Tables::b3b)}) {
        if (!hasStructureRows(project, table, itemCode, &has, error))
            return false;
        if (has)
            continue;
        for (const StructureRow &row : shiftRows) {
            if (!project.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(table)
                                  + QStringLiteral(" (项目编号, 项目名称, subsort) VALUES (?, ?, ?)"),
                              {itemCode, QString::fromUtf8(row.name), row.subsort}, error))
                return false;
        }
    }
    return transaction.commit(error);
}

} // namespace Quadrel
