#include "projectfiles/itemsettings.h"

namespace Quadrel {

QString itemSetting(const Database &project, const QString &itemCode, const SettingKey &setting, bool *found)
{
    return project
        .queryValue(
            QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号 = ? AND 变量 = ? AND 编号 = ? ORDER BY id LIMIT 1"),
            {itemCode, setting.kind, setting.number}, found)
        .toString();
}

double itemExchangeRate(const Database &project, const QString &itemCode)
{
    return itemSetting(project, itemCode, Text::ExchangeRate).toDouble();
}

} // namespace Quadrel
