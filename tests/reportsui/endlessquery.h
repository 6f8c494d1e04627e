#pragma once

#include <QString>
#include <QStringList>

namespace QuadrelTest {

// A report query that never ends in any time a user waits, in constant
// memory: each of the item's 表三甲 rows is ordered by the count of all of
// 表三甲 crossed with itself thirty times over (3^30, about 2·10^14
// combinations, for as few as three rows).
inline QString endlessReportQuery()
{
    QStringList tables;
    for (int i = 0; i < 30; ++i)
        tables << QStringLiteral("b3j t%1").arg(i);
    return QStringLiteral("select 项目名称 from b3j order by (select count(*) + b3j.id from ")
           + tables.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace QuadrelTest
