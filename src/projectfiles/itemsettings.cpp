/*
 * Reads and writes one setting of one item in xtbl, where each row holds an item code, 变量, 编号 and
 * 值. storeItemSetting builds on updateItemSetting and inserts a row only when the update changed
 * none. nameCopiedItemSettings uses the update alone, so a setting the copy lacks stays absent.
 */
#include "projectfiles/itemsettings.h"

namespace Quadrel {

QString itemSetting(const Database &project, const QString &itemCode, const SettingKey &setting, bool *found,
                    QString *error)
{
    // When several rows match, only the lowest id counts. found and error go straight to
    // queryValue, and a missing row gives an empty string.
    return project
        .queryValue(QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号=? AND 变量=? AND 编号=? ORDER BY id LIMIT 1"),
                    {itemCode, setting.kind, setting.number}, found, error)
        .toString();
}

double itemExchangeRate(const Database &project, const QString &itemCode)
{
    return itemSetting(project, itemCode, Text::ExchangeRate).toDouble();
}

bool updateItemSetting(Database &db, const QString &itemCode, const SettingKey &key, const QVariant &value,
                       QString *error)
{
    return db.exec(QStringLiteral("UPDATE xtbl SET 值=? WHERE 项目编号=? AND 变量=? AND 编号=?"),
                   {value, itemCode, key.kind, key.number}, error);
}

bool storeItemSetting(Database &db, const QString &itemCode, const SettingKey &key, const QVariant &value,
                      QString *error)
{
    if (!updateItemSetting(db, itemCode, key, value, error))
        return false;
    // An UPDATE counts the rows it matched, an unchanged value included.
    return db.changes() > 0
           || db.exec(QStringLiteral("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES (?, ?, ?, ?)"),
                      {itemCode, key.kind, key.number, value}, error);
}

bool nameCopiedItemSettings(Database &db, const QString &itemCode, const QString &unitItemName, QString *error)
{
    return updateItemSetting(db, itemCode, Text::ProjectCode, itemCode, error)
           && updateItemSetting(db, itemCode, Text::UnitItemName, unitItemName, error);
}

} // namespace Quadrel
