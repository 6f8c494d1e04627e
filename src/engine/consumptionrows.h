#pragma once

#include "common/projectcontext.h"

#include <QString>
#include <QVariant>

namespace Quadrel {

// popaddcl: appends a manual line to the consumption list (hlb) of the
// 表三甲 row quotaRowId of item itemCode, quantity 0 and coefficient 1: a
// material ZC01 (钢材及其它, 自购主材) when material is true, else a machine
// JX01 (机械费). Marks 表四 or 表三乙/丙 stale (StaleKind::Materials,
// Machines). newId (when given) receives the line's id.
bool addConsumptionRow(Database &project, const QString &itemCode, qint64 quotaRowId, bool material,
                       qint64 *newId = nullptr, QString *error = nullptr);

// "是否删除[" + name + "]材料?"
QString deleteConsumptionRowQuestion(const QString &name);

// popdel, after the user's Yes: deletes the consumption line lineId (the id
// the detail pane shows) of item itemCode and marks 表四 and 表三乙/丙 stale
// either way. A line without a numeric id, or
// a project without consumption lists (hasConsumptionList false), has
// nothing to delete.
bool deleteConsumptionRow(Database &project, const QString &itemCode, bool hasConsumptionList,
                          const QVariant &lineId, QString *error = nullptr);

} // namespace Quadrel
