#pragma once

#include "platform/db/database.h"

#include <QString>

namespace Quadrel {

// The rows of 表三甲, 表三乙 and 表三丙 that every unit item carries whatever
// its settings: 小计, 合计 and 总计. A table that already has structure rows
// for the item is left alone, so the settings' own regeneration (with its
// adjustment and discount rows) always wins. Used for a unit item made
// without the settings dialog, so that it can take quota rows at once.
bool ensureTable3StructureRows(Database &project, const QString &itemCode, QString *error = nullptr);

} // namespace Quadrel
