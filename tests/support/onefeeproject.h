#pragma once

#include "platform/db/database.h"
#include "support/projectfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace QuadrelTest {

// A project at the present format, saved at path: under single item S1 the
// unit item A1 [A1]线路 with one quota row (TXL1-002 × 5), a 表五甲 of one
// fee, 勘察费 quantity × price at 6 % VAT, under its 总计, and a 表一 whose
// 总计 takes 表五甲. With a second item, A2 [A2]管道 with TXL1-002 × 3.
// Every computed amount is stored stale (0).
inline QString createProjectWithOneFee(const QString &path, double quantity, double price, bool secondItem = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(createProjectAtVersion(path, QStringLiteral("6")));
    Quadrel::Database db;
    EXPECT_TRUE(db.open(path));
    const auto run = [&db](const char *sql, const QVariantList &values = {}) {
        EXPECT_TRUE(db.exec(QString::fromUtf8(sql), values)) << sql << qPrintable(db.errorString());
    };
    run("INSERT INTO gcxx (索引, 项目编号, 项目名称, 造价) VALUES ('0101', 'S1', '单项一', 0)");
    run("INSERT INTO gcxx (索引, 项目编号, 项目名称, 造价) VALUES ('010101', 'A1', '[A1]线路', 0)");
    run("INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, 单位技工, sort) VALUES ('A1', 'TXL1-002', '测量', 5, 0.46, 1)");
    if (secondItem) {
        run("INSERT INTO gcxx (索引, 项目编号, 项目名称, 造价) VALUES ('010102', 'A2', '[A2]管道', 0)");
        run("INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, 单位技工, sort) "
            "VALUES ('A2', 'TXL1-002', '测量', 3, 0.46, 1)");
    }
    run("INSERT INTO B5j (项目编号, 费用名称, option, subsort, sort, 合计) VALUES ('A1', '总计', 0, 0, 2, 0)");
    run("INSERT INTO B5j (项目编号, 费用名称, 数量, 单价, 税率, sort, 合计) VALUES ('A1', '勘察费', ?, ?, 6, 1, 0)",
        {quantity, price});
    run("UPDATE B5j SET base=(SELECT id FROM B5j WHERE option=0) WHERE subsort=1");
    run("INSERT INTO b1 (项目编号, 表编号, 工程或费用名称, subsort, auto, sort) VALUES ('A1', 'B5J', '工程建设其它费', 4, 1, 1)");
    run("INSERT INTO b1 (项目编号, 工程或费用名称, RecType, subsort, auto, sort, 总价值_含税价) "
        "VALUES ('A1', '总计', 4, 0, 0, 2, 0)");
    run("UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'");
    return path;
}

} // namespace QuadrelTest
