#pragma once

#include "platform/db/database.h"
#include "projectfiles/settingcodes.h"

#include <QString>

namespace Quadrel {

// The first value an item keeps for a setting in xtbl; found is false
// without the row (the value is then empty).
QString itemSetting(const Database &project, const QString &itemCode, const SettingKey &setting,
                    bool *found = nullptr);

// The item's 汇率 (T21): how many yuan one unit of its foreign currency
// is worth. Every item has its own, so a computation of an item other than
// the one on screen must read it here rather than take the window's. 0 when
// the item has none or it is no number, which 表一 takes as "no foreign
// amounts".
double itemExchangeRate(const Database &project, const QString &itemCode);

} // namespace Quadrel
