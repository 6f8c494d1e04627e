#pragma once

// Shared by the tests of opening, upgrading and saving projects: a seeded
// program folder, projects at any format version with one unit item, and a
// library of the oldest standard beside the shipped VAT-era one.

#include "common/programfolder.h"
#include "platform/db/database.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace QuadrelTest {

// The library name of the oldest standard ("?", no VAT).
inline QString oldLibraryName()
{
    return QStringLiteral("旧定额");
}

// A program folder with the shipped seeds, the oldest-standard library
// beside them, and a known 税金 rate (9) in the shipped library.
class SeededHome : public TestHome
{
public:
    SeededHome()
    {
        QString error;
        EXPECT_TRUE(Quadrel::seedProgramFolder(&error)) << qPrintable(error);
        EXPECT_TRUE(createFamilyOneLibrary(
            file(QStringLiteral("定额文件/") + oldLibraryName() + QStringLiteral(".qdlb")), &error))
            << qPrintable(error);
        Quadrel::Database library;
        EXPECT_TRUE(library.open(file(QStringLiteral("定额文件/db.qdlb")), &error)) << qPrintable(error);
        EXPECT_TRUE(library.exec(QStringLiteral("DELETE FROM feilv WHERE MainIndex = ?"), {QStringLiteral("税金")}));
        EXPECT_TRUE(library.exec(QStringLiteral("INSERT INTO feilv (PARENT, syid, 费率名称, 费率, MainIndex) "
                                                "VALUES (0, '99', '销项税额', 9, '税金')")));
    }
};

inline bool execOn(const QString &path, const QString &sql, const QVariantList &values = {})
{
    Quadrel::Database db;
    QString error;
    if (!db.open(path, &error) || !db.exec(sql, values, &error)) {
        ADD_FAILURE() << qPrintable(sql) << ": " << qPrintable(error);
        return false;
    }
    return true;
}

// A project at version with one unit item [A1] and the rows every
// conversion works on: an instrument and a machine in 表三乙, a quota row
// taken from the library, a 表二 fee row and a 表一 row.
inline bool createProjectWithItem(const QString &path, const QString &version, const QString &library)
{
    QString error;
    if (!createProjectAtVersion(path, version, &error)) {
        ADD_FAILURE() << qPrintable(error);
        return false;
    }
    Quadrel::Database db;
    if (!db.open(path, &error))
        return false;
    const QStringList statements {
        QStringLiteral("UPDATE xtxx SET nr = ? WHERE mc = '定额库'"),
        QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项工程')"),
        QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]光缆线路')"),
        QStringLiteral("INSERT INTO b3y (项目编号, 机械名称, 数量, subsort) VALUES ('A1', '光时域反射仪', 0.05, 1)"),
        QStringLiteral("INSERT INTO b3y (项目编号, 机械名称, 数量, subsort) VALUES ('A1', '汽车式起重机(5t)', 0.1, 1)"),
        QStringLiteral("INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 项目名称, 数量) "
                       "VALUES ('A1', 'XL1-001', 'XL1-001', '施工测量', 2)"),
        QStringLiteral("INSERT INTO b2 (项目编号, 序号, 费用名称) VALUES ('A1', '一', '建筑安装工程费')"),
        QStringLiteral("INSERT INTO b1 (项目编号, 工程或费用名称) VALUES ('A1', '建筑安装工程费')"),
    };
    for (int i = 0; i < statements.size(); ++i) {
        const QVariantList values = i == 0 ? QVariantList {library} : QVariantList {};
        if (!db.exec(statements.at(i), values, &error)) {
            ADD_FAILURE() << qPrintable(statements.at(i)) << ": " << qPrintable(error);
            return false;
        }
    }
    return true;
}

// Every table with its columns and its number of rows: what "the file did
// not change" compares.
inline QMap<QString, QString> describeDatabase(const QString &path)
{
    QMap<QString, QString> shape;
    Quadrel::Database db;
    if (!db.open(path, nullptr, Quadrel::Database::Access::ReadOnly))
        return shape;
    for (const QString &table : db.tables()) {
        const int rows = db.queryValue(QStringLiteral("SELECT count(*) FROM \"") + table + QStringLiteral("\"")).toInt();
        shape.insert(table, db.tableColumns(table).join(QLatin1Char(',')) + QStringLiteral(" rows=")
                                + QString::number(rows));
    }
    shape.insert(QStringLiteral("版本"),
                 db.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc = '版本' ORDER BY id")).toString());
    return shape;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace QuadrelTest
