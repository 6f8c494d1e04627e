/*
 * Opens a copy of each shipped blank template, for both qdrp and qdrv, through openProjectDatabase
 * and checks its contents. xtxx must carry the current format in 版本 and the right 定额库. gcxx must
 * have a single root row 01 whose name equals 工程名称. bgset must list 15 shown tables in a fixed
 * order, each present in the file. bb must list 18 standard reports whose files ship under 报表文件.
 * Finally, AddVatColumns must leave every table's columns unchanged.
 */
#include "projectfiles/projectschema.h"

#include "support/testhome.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

TEST(BlankTemplates, OpenAtTheCurrentFormatWithTheirRows)
{
    for (const char *extension : {"qdrp", "qdrv"}) {
        SCOPED_TRACE(extension);
        const QString shipped = QuadrelTest::shareDir() + QStringLiteral("/模板文件/空白工程.") + QLatin1String(extension);
        // Work on a copy: opening must leave the shipped seed untouched.
        QTemporaryDir dir;
        // Both editions are copied to the same file name inside a fresh temporary folder.
        const QString path = dir.filePath(QStringLiteral("copy.qdrp"));
        ASSERT_TRUE(QFile::copy(shipped, path)) << qPrintable(shipped);

        Database db;
        QString error;
        ASSERT_TRUE(openProjectDatabase(db, path, &error)) << qPrintable(error);

        // The xtxx rows become a map from mc to nr for lookups by key.
        const auto info = db.queryRows(QStringLiteral("SELECT mc, nr FROM xtxx ORDER BY id"));
        QMap<QString, QString> values;
        for (const QVariantList &row : info)
            values.insert(row.value(0).toString(), row.value(1).toString());
        EXPECT_EQ(values.value(QStringLiteral("版本")), currentProjectFormat());
        // A radio-and-TV project names the broadcast library.
        EXPECT_EQ(values.value(QStringLiteral("定额库")),
                  QLatin1String(extension) == QLatin1String("qdrv") ? QStringLiteral("广电定额2016")
                                                                     : QStringLiteral("db"));
        EXPECT_TRUE(values.contains(QStringLiteral("工程名称")));

        // The template holds exactly one project row, indexed "01".
        const auto root = db.queryRows(QStringLiteral("SELECT 索引, 项目名称 FROM gcxx ORDER BY 索引"));
        ASSERT_EQ(root.size(), 1);
        EXPECT_EQ(root.first().value(0).toString(), QStringLiteral("01"));
        EXPECT_EQ(values.value(QStringLiteral("工程名称")), root.first().value(1).toString());

        const auto tables = db.queryRows(QStringLiteral("SELECT id, 数据表, 显示 FROM bgset ORDER BY id"));
        const QStringList expected {QStringLiteral("B1"),     QStringLiteral("B2"),     QStringLiteral("B3J"),
                                    QStringLiteral("B3Y"),    QStringLiteral("B4"),     QStringLiteral("B4J"),
                                    QStringLiteral("B4J_JL"), QStringLiteral("B4J_XY"), QStringLiteral("B4J_BX"),
                                    QStringLiteral("B4Y_ZC"), QStringLiteral("B4Y"),    QStringLiteral("B4Y_BX"),
                                    QStringLiteral("B5J"),    QStringLiteral("B5Y"),    QStringLiteral("B3B")};
        ASSERT_EQ(tables.size(), 15);
        for (int i = 0; i < 15; ++i) {
            // ids run from 1 to 15 with no gaps, each row in the listed order and with 显示 set to
            // 1.
            EXPECT_EQ(tables.at(i).value(0).toInt(), i + 1);
            EXPECT_EQ(tables.at(i).value(1).toString(), expected.at(i));
            EXPECT_EQ(tables.at(i).value(2).toInt(), 1);
            // Every table it names exists in the file.
            EXPECT_TRUE(db.hasTable(expected.at(i))) << qPrintable(expected.at(i));
        }
        EXPECT_TRUE(db.hasTable(QStringLiteral("bb")));
        // The standard forms, each naming a template that ships.
        const auto reports = db.queryRows(QStringLiteral("SELECT mc, path FROM bb WHERE lb=1 ORDER BY syid"));
        EXPECT_EQ(reports.size(), 18);
        for (const QVariantList &report : reports) {
            EXPECT_TRUE(QFile::exists(QuadrelTest::shareDir() + QStringLiteral("/报表文件/") + report.value(1).toString()))
                << qPrintable(report.value(0).toString());
        }

        // Already in the VAT layout: the upgrade has nothing left to add.
        QStringList before;
        // Column names of all tables, in tables() order, are captured before and after. Equal
        // lists mean no column was added, renamed or reordered.
        for (const QString &table : db.tables())
            before += db.tableColumns(table);
        ASSERT_TRUE(AddVatColumns(db, &error)) << qPrintable(error);
        QStringList after;
        for (const QString &table : db.tables())
            after += db.tableColumns(table);
        EXPECT_EQ(before, after);
    }
}
