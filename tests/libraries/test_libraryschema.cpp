/*
 * Checks the schema that createLibrarySchema builds into an empty database. Each test starts from
 * a fresh in-memory library and looks at four things: which tables exist and in what column order,
 * which columns depend on the era, the default and uniqueness rules for inserted rows, and which
 * files isQuotaLibrary accepts. Only the code columns named in the inserts are filled, so every
 * other column falls back to its schema default.
 */
#include "libraries/libraryschema.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// Opens an in-memory database and builds the schema for the given era, Vat unless stated. Failures
// use EXPECT, not ASSERT, so the error text is printed and the test goes on with whatever was
// built.
Database newLibrary(LibraryEra era = LibraryEra::Vat)
{
    Database db;
    QString error;
    EXPECT_TRUE(db.openMemory(&error)) << qPrintable(error);
    EXPECT_TRUE(createLibrarySchema(db, era, &error)) << qPrintable(error);
    return db;
}

} // namespace

TEST(LibrarySchema, CreatesEveryTableWithItsColumnsInOrder)
{
    Database db = newLibrary();
    for (const QString &table : libraryTableNames())
        EXPECT_TRUE(db.hasTable(table)) << qPrintable(table);
    // The whole column list is compared, so a renamed, added or reordered dek column fails here,
    // not just a missing one.
    EXPECT_EQ(db.tableColumns(QStringLiteral("dek")),
              (QStringList {QStringLiteral("id"), QStringLiteral("编号"), QStringLiteral("名称"),
                            QStringLiteral("单位"), QStringLiteral("技工工日"), QStringLiteral("普工工日"),
                            QStringLiteral("说明"), QStringLiteral("标志"), QStringLiteral("索引"),
                            QStringLiteral("参数")}));
    // clk_yh must match clk column for column, and in the same order.
    EXPECT_EQ(db.tableColumns(QStringLiteral("clk")), db.tableColumns(QStringLiteral("clk_yh")));
    EXPECT_TRUE(db.hasColumn(QStringLiteral("clk"), QStringLiteral("税率")));
    // Only the first four feilv columns are fixed; any further columns may change without failing
    // the test.
    EXPECT_EQ(db.tableColumns(QStringLiteral("feilv")).mid(0, 4),
              (QStringList {QStringLiteral("id"), QStringLiteral("PARENT"), QStringLiteral("syid"),
                            QStringLiteral("编号")}));
    EXPECT_EQ(db.tableColumns(QStringLiteral("gs")).first(), QStringLiteral("组名"));
}

TEST(LibrarySchema, PreVatLibraryHasNoMaterialRates)
{
    // In the PreVat era neither material table gets the 税率 column, while the Vat era gives it to
    // clk.
    Database db = newLibrary(LibraryEra::PreVat);
    EXPECT_FALSE(db.hasColumn(QStringLiteral("clk"), QStringLiteral("税率")));
    EXPECT_FALSE(db.hasColumn(QStringLiteral("clk_yh"), QStringLiteral("税率")));
}

TEST(LibrarySchema, NewUserRowsAreNotShippedRows)
{
    Database db = newLibrary();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO dek (编号) VALUES (?)"), {QStringLiteral("BC-001")}));
    // The insert names only the code, so 标志 takes its default, which must read as 0 for a user
    // row.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT 标志 FROM dek")).toInt(), 0);
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO jxk (机械编号) VALUES (?)"), {QStringLiteral("BJX-001")}));
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT 标志 FROM jxk")).toInt(), 0);
}

TEST(LibrarySchema, CodesTheProgramLooksUpAreUnique)
{
    Database db = newLibrary();
    // Each insert runs twice: the first values must succeed and the second must be refused. For
    // dek the second code differs only in case, so 编号 is unique regardless of case. For dezck and
    // dejxk the pair is what must be unique, as the extra insert after the loop shows.
    struct Case { const char *insert; QVariantList first; QVariantList second; };
    const Case cases[] = {
        {"INSERT INTO dek (编号) VALUES (?)", {QStringLiteral("TXL1-001")}, {QStringLiteral("txl1-001")}},
        {"INSERT INTO jxk (机械编号) VALUES (?)", {QStringLiteral("TXL-J01")}, {QStringLiteral("TXL-J01")}},
        {"INSERT INTO clk (材料编号) VALUES (?)", {QStringLiteral("GL001")}, {QStringLiteral("GL001")}},
        {"INSERT INTO gs (gsmc) VALUES (?)", {QStringLiteral("圆柱")}, {QStringLiteral("圆柱")}},
        {"INSERT INTO yssc (mc) VALUES (?)", {QStringLiteral("说明")}, {QStringLiteral("说明")}},
        {"INSERT INTO dezck (定额编号, 材料编号) VALUES (?, ?)",
         {QStringLiteral("A-1"), QStringLiteral("M1")}, {QStringLiteral("A-1"), QStringLiteral("M1")}},
        {"INSERT INTO dejxk (定额编号, 机械编号) VALUES (?, ?)",
         {QStringLiteral("A-1"), QStringLiteral("J1")}, {QStringLiteral("A-1"), QStringLiteral("J1")}},
    };
    for (const Case &c : cases) {
        const QString sql = QString::fromUtf8(c.insert);
        EXPECT_TRUE(db.exec(sql, c.first)) << c.insert;
        EXPECT_FALSE(db.exec(sql, c.second)) << c.insert;
    }
    // The same material under another quota is a pair of its own.
    EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO dezck (定额编号, 材料编号) VALUES (?, ?)"),
                        {QStringLiteral("A-2"), QStringLiteral("M1")}));
}

TEST(LibrarySchema, ShippedAndUserMaterialsShareOneCodeSpace)
{
    Database db = newLibrary();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO clk (材料编号) VALUES (?)"), {QStringLiteral("GL001")}));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO clk_yh (材料编号) VALUES (?)"), {QStringLiteral("BCL-001")}));
    // gl001 clashes with GL001 held in clk, so uniqueness spans both material tables and ignores
    // case.
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO clk_yh (材料编号) VALUES (?)"), {QStringLiteral("gl001")}));
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO clk (材料编号) VALUES (?)"), {QStringLiteral("BCL-001")}));
    // Renaming a user code onto one already in clk is refused as well; renaming it to a free code
    // works.
    EXPECT_FALSE(db.exec(QStringLiteral("UPDATE clk_yh SET 材料编号=? WHERE 材料编号=?"),
                         {QStringLiteral("GL001"), QStringLiteral("BCL-001")}));
    EXPECT_TRUE(db.exec(QStringLiteral("UPDATE clk_yh SET 材料编号=? WHERE 材料编号=?"),
                        {QStringLiteral("BCL-002"), QStringLiteral("BCL-001")}));
}

TEST(LibrarySchema, RecognisesOnlyQuotaLibraries)
{
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("lib.qdlb"));
    {
        Database db;
        ASSERT_TRUE(db.create(library));
        ASSERT_TRUE(createLibrarySchema(db));
        EXPECT_TRUE(isQuotaLibrary(db));
        // The oldest libraries carry no edition record.
        ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE Variants")));
        EXPECT_TRUE(isQuotaLibrary(db));
    }

    Database other;
    ASSERT_TRUE(other.create(dir.filePath(QStringLiteral("other.db"))));
    // A database with a dek table of its own is not taken for a library, and neither is a Database
    // that was never opened.
    ASSERT_TRUE(other.exec(QStringLiteral("CREATE TABLE dek (编号 TEXT)")));
    EXPECT_FALSE(isQuotaLibrary(other));
    EXPECT_FALSE(isQuotaLibrary(Database()));

    const QString text = dir.filePath(QStringLiteral("text.qdlb"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database at all, just some words in a file\n");
    file.close();
    Database foreign;
    // A plain text file fails to open, and isQuotaLibrary on that failed Database returns false.
    EXPECT_FALSE(foreign.open(text));
    EXPECT_FALSE(isQuotaLibrary(foreign));
}
