#pragma once

#include "platform/db/database.h"
#include "projectfiles/settingcodes.h"

#include <QString>
#include <QVariant>

namespace Quadrel {

// An item's settings as the project keeps them: xtbl, one row a setting
// (项目编号, 变量, 编号, 值). These are the statements every area reads and
// writes one setting of one item with.

// 值 of the item's setting, from its first row in id order; found tells
// whether there is a row, and a setting without one reads as "".
QString readItemSetting(const Database &db, const QString &itemCode, const SettingKey &key, bool *found = nullptr,
                        QString *error = nullptr);

// 值 of every row of the item's setting := value. A setting without a row is
// left without one.
bool updateItemSetting(Database &db, const QString &itemCode, const SettingKey &key, const QVariant &value,
                       QString *error = nullptr);

// The same, adding the row when the item has none.
bool storeItemSetting(Database &db, const QString &itemCode, const SettingKey &key, const QVariant &value,
                      QString *error = nullptr);

// The settings an item's rows were copied with still name the item they
// came from: 项目编号 (T0) := itemCode, 单项工程名称 (T2) := unitItemName.
bool nameCopiedItemSettings(Database &db, const QString &itemCode, const QString &unitItemName,
                            QString *error = nullptr);

} // namespace Quadrel
