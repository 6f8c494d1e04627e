#pragma once

#include "platform/db/database.h"
#include "projectfiles/settingcodes.h"

#include <QString>
#include <QVariant>

namespace Quadrel {

// An item's settings as the project keeps them: xtbl, one row a setting
// (项目编号, 变量, 编号, 值). These are the statements every area reads and
// writes one setting of one item with.

// The first value an item keeps for a setting (rows in id order); found is
// false without the row (the value is then empty).
QString itemSetting(const Database &project, const QString &itemCode, const SettingKey &setting,
                    bool *found = nullptr, QString *error = nullptr);

// The item's 汇率 (T21): how many yuan one unit of its foreign currency
// is worth. Every item has its own, so a computation of an item other than
// the one on screen must read it here rather than take the window's. 0 when
// the item has none or it is no number, which 表一 takes as "no foreign
// amounts".
double itemExchangeRate(const Database &project, const QString &itemCode);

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
