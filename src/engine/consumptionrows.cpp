/*
 * Adds and deletes manual lines of the consumption list hlb. Each function marks the dependent
 * tables stale in the same transaction as its write, and it commits only after both the write and
 * the stale mark succeed.
 */
#include "engine/consumptionrows.h"

#include "common/staleness.h"

namespace Quadrel {

bool addConsumptionRow(Database &project, const QString &itemCode, qint64 quotaRowId, bool material,
                       qint64 *newId, QString *error)
{
    Transaction transaction(project);
    // The values follow the INSERT's columns bh, 项目编号, 材料编号, 类别, 来源, 输出. A machine line leaves 来源
    // null and gets 输出 1, while a material line gets 输出 0.
    const QVariantList values = material
        ? QVariantList {quotaRowId, itemCode, QStringLiteral("ZC01"), QStringLiteral("钢材及其它"),
                        QStringLiteral("自购主材"), 0}
        : QVariantList {quotaRowId, itemCode, QStringLiteral("JX01"), QStringLiteral("机械费"), QVariant(),
                        1};
    if (!project.exec(QStringLiteral("INSERT INTO hlb (bh, 项目编号, 材料编号, 类别, 来源, 输出, 数量, 系数) "
                                     "VALUES (?, ?, ?, ?, ?, ?, 0, 1)"),
                      values, error))
        return false;
    if (newId)
        *newId = project.lastInsertId();
    // The stale kind matches the line just written. When marking fails, commit is never reached.
    return Staleness(project).mark(material ? StaleKind::Materials : StaleKind::Machines, error)
        && transaction.commit(error);
}

QString deleteConsumptionRowQuestion(const QString &name)
{
    return QStringLiteral("是否删除[") + name + QStringLiteral("]材料?");
}

bool deleteConsumptionRow(Database &project, const QString &itemCode, bool hasConsumptionList,
                          const QVariant &lineId, QString *error)
{
    // Stale even when there is no line to delete, as the command always was.
    Transaction transaction(project);
    if (!Staleness(project).mark({StaleKind::Materials, StaleKind::Machines}, error))
        return false;
    bool numeric = false;
    // The id is read from trimmed text, so " 42 " gives 42. An empty or non-numeric id skips the
    // delete, but the stale mark made above still commits.
    const qint64 id = lineId.toString().trimmed().toLongLong(&numeric);
    // Matching on 项目编号 as well as id limits the delete to lines of this item.
    if (hasConsumptionList && numeric
        && !project.exec(QStringLiteral("DELETE FROM hlb WHERE id=? AND 项目编号=?"), {id, itemCode}, error))
        return false;
    return transaction.commit(error);
}

} // namespace Quadrel
