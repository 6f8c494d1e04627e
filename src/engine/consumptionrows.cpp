#include "engine/consumptionrows.h"

namespace Quadrel {

bool addConsumptionRow(Database &project, AppState &state, const QString &itemCode, qint64 quotaRowId, bool material,
                       qint64 *newId, QString *error)
{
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
    if (material)
        state.materialsDirty = true;
    else
        state.machinesDirty = true;
    return true;
}

QString deleteConsumptionRowQuestion(const QString &name)
{
    return QStringLiteral("是否删除[") + name + QStringLiteral("]材料?");
}

bool deleteConsumptionRow(Database &project, AppState &state, const QString &itemCode, bool hasConsumptionList,
                          const QVariant &lineId, QString *error)
{
    state.materialsDirty = true;
    state.machinesDirty = true;
    bool numeric = false;
    const qint64 id = lineId.toString().trimmed().toLongLong(&numeric);
    if (!hasConsumptionList || !numeric)
        return true;
    return project.exec(QStringLiteral("DELETE FROM hlb WHERE id=? AND 项目编号=?"), {id, itemCode}, error);
}

} // namespace Quadrel
