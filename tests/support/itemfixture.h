#pragma once

#include "platform/db/database.h"
#include "projectfiles/projectschema.h"
#include "support/projectfixture.h"

#include <QString>
#include <QVariantList>
#include <QVector>

namespace QuadrelTest {

// A format-6 project with a small item tree under the root 空白工程 (code
// empty): single item S1 单项一 (0101) with unit items A1 [A1]管道 (010101) and
// A2 [A2]线路 (010102); single item S2 单项二 (0102) with unit item B1 [B1]设备
// (010201). Each unit item has a 表一 total row (RecType 4) and a 表二 root row
// (OPTION 0): A1 100.5 / 80, A2 200.25 / 150, B1 50 / 30.
inline bool createItemFixture(const QString &path, Quadrel::Database &db, QString *error = nullptr)
{
    if (!createProjectAtVersion(path, QStringLiteral("6"), error) || !Quadrel::openProjectDatabase(db, path, error))
        return false;
    const QVector<QVariantList> items {
        {QStringLiteral("0101"), QStringLiteral("S1"), QStringLiteral("单项一")},
        {QStringLiteral("010101"), QStringLiteral("A1"), QStringLiteral("[A1]管道")},
        {QStringLiteral("010102"), QStringLiteral("A2"), QStringLiteral("[A2]线路")},
        {QStringLiteral("0102"), QStringLiteral("S2"), QStringLiteral("单项二")},
        {QStringLiteral("010201"), QStringLiteral("B1"), QStringLiteral("[B1]设备")},
    };
    for (const QVariantList &row : items) {
        if (!db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"), row, error))
            return false;
    }
    const QVector<QVariantList> totals {
        {QStringLiteral("A1"), 100.5, 80.0},
        {QStringLiteral("A2"), 200.25, 150.0},
        {QStringLiteral("B1"), 50.0, 30.0},
    };
    for (const QVariantList &row : totals) {
        if (!db.exec(QStringLiteral("INSERT INTO b1 (项目编号, 工程或费用名称, 总价值_人民币, RecType) VALUES (?, '总计', ?, 4)"),
                     {row.at(0), row.at(1)}, error)
            || !db.exec(QStringLiteral("INSERT INTO b2 (项目编号, 费用名称, 合计, OPTION) VALUES (?, '建筑安装工程费', ?, 0)"),
                        {row.at(0), row.at(2)}, error))
            return false;
    }
    return true;
}

} // namespace QuadrelTest
