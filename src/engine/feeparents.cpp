/*
 * Rebuilds the base links of the 表二 (b2) and 表五甲 (B5j) rows from their subsort codes, for one item
 * or for every item, depending on scope. Each statement runs only when the scope covers its table,
 * and each one filters by item through the same appended condition and parameter list. All
 * statements share one transaction. The first failing exec returns false before commit is reached.
 */
#include "engine/feeparents.h"

namespace Quadrel {

bool sjfyb(Database &project, FeeParentScope scope, const QString &itemCode, QString *error)
{
    const bool allItems = scope == FeeParentScope::EveryItem;
    // The item condition binds the code once per use; for every item it is
    // simply left out.
    const QString onItem = allItems ? QString() : QStringLiteral(" AND 项目编号=?");
    const QVariantList itemParams = allItems ? QVariantList() : QVariantList {itemCode};

    Transaction transaction(project);
    // Only rows whose subsort matches some sort are updated, so unmatched rows keep their old
    // base. When several rows share that sort, the lowest id wins.
    if (allItems || scope == FeeParentScope::Table2) {
        const QString sql = QStringLiteral(
                                "UPDATE b2 SET base=(SELECT p.id FROM b2 p WHERE p.项目编号=b2.项目编号 "
                                "AND p.sort=b2.subsort ORDER BY p.id LIMIT 1) "
                                "WHERE subsort IS NOT NULL AND subsort<>'' AND EXISTS (SELECT 1 FROM b2 p "
                                "WHERE p.项目编号=b2.项目编号 AND p.sort=b2.subsort)")
                            + onItem;
        if (!project.exec(sql, itemParams, error))
            return false;
    }
    if (allItems || scope == FeeParentScope::Table5j) {
        // 表五甲 links are zeroed first, so a row without a match ends at 0, unlike 表二. WHERE 1=1
        // lets the item condition append with AND.
        if (!project.exec(QStringLiteral("UPDATE B5j SET base=0 WHERE 1=1") + onItem, itemParams, error))
            return false;
        // The root is the item's first option 0 row by sort, then by id.
        const QString toRoot = QStringLiteral(
                                   "UPDATE B5j SET base=(SELECT r.id FROM B5j r WHERE r.项目编号=B5j.项目编号 "
                                   "AND r.option=0 ORDER BY r.sort, r.id LIMIT 1) "
                                   "WHERE subsort=1 AND EXISTS (SELECT 1 FROM B5j r WHERE "
                                   "r.项目编号=B5j.项目编号 AND r.option=0)")
                               + onItem;
        if (!project.exec(toRoot, itemParams, error))
            return false;
        // subsort<>1 keeps the root links just set from being replaced by a row whose sort is 1.
        const QString toSort = QStringLiteral(
                                   "UPDATE B5j SET base=(SELECT p.id FROM B5j p WHERE p.项目编号=B5j.项目编号 "
                                   "AND p.sort=B5j.subsort ORDER BY p.id LIMIT 1) "
                                   "WHERE subsort IS NOT NULL AND subsort<>'' AND subsort<>1 AND EXISTS "
                                   "(SELECT 1 FROM B5j p WHERE p.项目编号=B5j.项目编号 AND p.sort=B5j.subsort)")
                               + onItem;
        if (!project.exec(toSort, itemParams, error))
            return false;
    }
    return transaction.commit(error);
}

} // namespace Quadrel
