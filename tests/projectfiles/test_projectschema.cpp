/*
 * Checks createProjectSchema and the checks built on it: which tables and columns each format
 * version gets, and that AddVatColumns turns format 5 into exactly format 6. It also checks the
 * defaults and case-insensitive comparison the columns carry, and how openProjectDatabase,
 * isProjectDatabase and hasProjectIndexes tell a project apart from other files. Most tests start
 * from projectAt, an in-memory database at one version, and compare column lists or query results.
 * The fixture test writes real files with createProjectAtVersion and opens them again.
 */
#include "projectfiles/projectschema.h"

#include "common/rowkinds.h"
#include "support/itemtables.h"
#include "support/projectfixture.h"
#include "support/testhome.h"
#include "support/stringlist.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Quadrel;
using QuadrelTest::utf8List;

namespace {

// EXPECT is used because ASSERT cannot be used in a function that returns a value, so a failed
// open or schema build is reported with its error text and the database is still returned.
Database projectAt(const QString &version)
{
    Database db;
    EXPECT_TRUE(db.openMemory());
    QString error;
    EXPECT_TRUE(createProjectSchema(db, version, &error)) << qPrintable(error);
    return db;
}

// Every column of every table, "table.column", in table and column order.
QStringList allColumns(const Database &db)
{
    QStringList columns;
    // Tables come in whatever order db.tables() gives, so two lists match only if both databases
    // list their tables the same way.
    for (const QString &table : db.tables()) {
        for (const QString &column : db.tableColumns(table))
            columns.append(table + QLatin1Char('.') + column);
    }
    return columns;
}

// These are the columns AddVatColumns is expected to add to a format 5 file. Table names here do
// not always match the case used in the schema, so comparisons go through lowered.
const QStringList vatColumns = utf8List({
    "B1.总价值_增值税", "B1.税率", "B1.总价值_含税价",
    "B4.增值税", "B4.税率", "B4.含税价", "B4.合计_增值税", "B4.合计_含税价",
    "B4j.增值税", "B4j.税率", "B4j.含税价", "B4j.合计_增值税", "B4j.合计_含税价",
    "B4j_BX.增值税", "B4j_BX.税率", "B4j_BX.含税价", "B4j_BX.合计_增值税", "B4j_BX.合计_含税价",
    "B4j_JL.增值税", "B4j_JL.税率", "B4j_JL.含税价", "B4j_JL.合计_增值税", "B4j_JL.合计_含税价",
    "B4j_XY.增值税", "B4j_XY.税率", "B4j_XY.含税价", "B4j_XY.合计_增值税", "B4j_XY.合计_含税价",
    "B4y.增值税", "B4y.税率", "B4y.含税价", "B4y.合计_增值税", "B4y.合计_含税价",
    "B4y_BX.增值税", "B4y_BX.税率", "B4y_BX.含税价", "B4y_BX.合计_增值税", "B4y_BX.合计_含税价",
    "B4y_ZC.增值税", "B4y_ZC.税率", "B4y_ZC.含税价", "B4y_ZC.合计_增值税", "B4y_ZC.合计_含税价",
    "B5j.合计_增值税", "B5j.税率", "B5j.合计_含税价",
    "B5y.单价_增值税", "B5y.税率", "B5y.单价_含税价", "B5y.合计_增值税", "B5y.合计_含税价",
    "hlb.税率",
});

// Folds case and sorts, so only the set of names counts, not the case of table names or the order
// in which the columns were added.
QStringList lowered(QStringList list)
{
    for (QString &s : list)
        s = s.toLower();
    list.sort();
    return list;
}

} // namespace

TEST(ProjectSchema, AddingTheVatColumnsToFormatFiveGivesFormatSix)
{
    Database five = projectAt(QStringLiteral("5"));
    const QStringList before = allColumns(five);
    QString error;
    ASSERT_TRUE(AddVatColumns(five, &error)) << qPrintable(error);
    const QStringList after = allColumns(five);

    // removeOne takes out one occurrence for each old column, leaving exactly the columns that
    // were added.
    QStringList added = after;
    for (const QString &column : before)
        added.removeOne(column);
    EXPECT_EQ(lowered(added), lowered(vatColumns));

    // Same columns in the same order as a file created at format 6, so the
    // two can be copied into each other column by column.
    Database six = projectAt(QStringLiteral("6"));
    EXPECT_EQ(after, allColumns(six));

    // A second call on a file that already has the columns succeeds and adds nothing.
    ASSERT_TRUE(AddVatColumns(five, &error)) << qPrintable(error);
    EXPECT_EQ(allColumns(five), after);
}

TEST(ProjectSchema, ColumnsOfTheVersions)
{
    // Each flag says whether a version has hlb, hlb.系数, the 机械编号 columns of b3y and b3b, B5j.base
    // and the VAT columns.
    struct Case { const char *version; bool hlb; bool coefficient; bool machineCode; bool parentLink; bool vat; };
    // Features accumulate: hlb from 2.5, 系数 and 机械编号 from 4, base from 5 and the VAT columns from
    // 6, while the empty version has none of them.
    const Case cases[] = {
        {"", false, false, false, false, false},
        {"2.5", true, false, false, false, false},
        {"3", true, false, false, false, false},
        {"4", true, true, true, false, false},
        {"5", true, true, true, true, false},
        {"6", true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        Database db = projectAt(QString::fromUtf8(c.version));
        EXPECT_EQ(db.hasTable(QStringLiteral("hlb")), c.hlb);
        EXPECT_EQ(db.hasColumn(QStringLiteral("hlb"), QStringLiteral("系数")), c.coefficient);
        EXPECT_EQ(db.hasColumn(QStringLiteral("b3y"), QStringLiteral("机械编号")), c.machineCode);
        EXPECT_EQ(db.hasColumn(QStringLiteral("b3b"), QStringLiteral("机械编号")), c.machineCode);
        EXPECT_EQ(db.hasColumn(QStringLiteral("B5j"), QStringLiteral("base")), c.parentLink);
        EXPECT_EQ(db.hasColumn(QStringLiteral("b4"), QStringLiteral("含税价")), c.vat);
        EXPECT_EQ(db.hasColumn(QStringLiteral("hlb"), QStringLiteral("税率")), c.vat);
        EXPECT_TRUE(isProjectDatabase(db));
        // Instrument rows are copied from 表三乙 to 表三丙 by position.
        EXPECT_EQ(db.tableColumns(QStringLiteral("b3y")), db.tableColumns(QStringLiteral("b3b")));
    }
    Database db;
    ASSERT_TRUE(db.openMemory());
    // An unknown version fails before anything is created, leaving no tables at all.
    EXPECT_FALSE(createProjectSchema(db, QStringLiteral("7")));
    EXPECT_TRUE(db.tables().isEmpty());
}

TEST(ProjectSchema, TheConsumptionListHasItsDocumentedColumns)
{
    Database db = projectAt(QStringLiteral("2.5"));
    // The list is compared position by position, so column order matters as well as the names.
    EXPECT_EQ(db.tableColumns(QStringLiteral("hlb")),
              utf8List({"id", "bh", "项目编号", "材料编号", "材料名称", "规格程式", "单位", "单价", "数量", "类别", "来源",
                       "输出", "备注"}));
}

TEST(ProjectSchema, RowsAddedWithoutCodesTakeTheDefaultsTheEngineRelyOn)
{
    Database db = projectAt(QStringLiteral("6"));
    const QVariantList item {QStringLiteral("A1")};
    struct Case { const char *insert; const char *select; QVariantList expected; };
    // Each case inserts only 项目编号 and reads back the defaulted columns; NEEDED defaults to 1 in
    // B5j but to 0 in B5y.
    const Case cases[] = {
        {"INSERT INTO b3j (项目编号) VALUES (?)", "SELECT MainSORT, SUBSORT, rate, rate1 FROM b3j", {0, 1, 1.0, 1.0}},
        {"INSERT INTO b3y (项目编号) VALUES (?)", "SELECT subsort, auto FROM b3y", {1, 0}},
        {"INSERT INTO b3b (项目编号) VALUES (?)", "SELECT subsort, auto FROM b3b", {1, 0}},
        {"INSERT INTO b1 (项目编号) VALUES (?)", "SELECT auto FROM b1", {1}},
        {"INSERT INTO b4 (项目编号) VALUES (?)", "SELECT subsort, auto FROM b4", {1, 0}},
        {"INSERT INTO B4j_XY (项目编号) VALUES (?)", "SELECT auto, sort1 FROM B4j_XY", {1, 1}},
        {"INSERT INTO B4y_BX (项目编号) VALUES (?)", "SELECT auto, sort1 FROM B4y_BX", {1, 1}},
        {"INSERT INTO B5j (项目编号) VALUES (?)", "SELECT NEEDED, subsort FROM B5j", {1, 1}},
        {"INSERT INTO B5y (项目编号) VALUES (?)", "SELECT NEEDED, subsort FROM B5y", {0, 1}},
        {"INSERT INTO hlb (项目编号) VALUES (?)", "SELECT 单价, 数量, 输出, 备注, 系数 FROM hlb",
         {0.0, 0.0, 1, QString(), 1.0}},
        {"INSERT INTO yfset (项目编号) VALUES (?)", "SELECT 是否 FROM yfset", {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.insert);
        ASSERT_TRUE(db.exec(QString::fromUtf8(c.insert), item));
        const auto rows = db.queryRows(QString::fromUtf8(c.select));
        ASSERT_EQ(rows.size(), 1);
        for (int i = 0; i < c.expected.size(); ++i) {
            // Comparing as text makes the stored type irrelevant, so an expected 1.0 matches a
            // value read back as 1.
            EXPECT_EQ(rows.first().at(i).toString(), c.expected.at(i).toString()) << i;
            // The null check tells an empty-text default from NULL, because for 备注 both would give
            // an empty string.
            EXPECT_FALSE(rows.first().at(i).isNull()) << i;
        }
    }
}

TEST(ProjectSchema, CodesAndNamesCompareWithoutCase)
{
    Database db = projectAt(QStringLiteral("6"));
    // The values are stored in lower case and looked up in upper case, so one match means both
    // columns compare without case, at least for ASCII letters.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b1 (项目编号, 表编号) VALUES (?, ?)"),
                        {QStringLiteral("a1"), QStringLiteral("b4j_xy*2")}));
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM b1 WHERE 项目编号=? AND 表编号=?"),
                            {QStringLiteral("A1"), QStringLiteral("B4J_XY*2")})
                  .toInt(),
              1);
}

TEST(ProjectSchema, OpeningRefusesMissingAndForeignFiles)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.qdrp"));
    Database db;
    QString error;
    // Opening a missing path fails with an error message and, as checked next, does not create the
    // file.
    EXPECT_FALSE(openProjectDatabase(db, missing, &error));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(error.isEmpty());

    const QString text = dir.filePath(QStringLiteral("text.qdrp"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file holds plain text and is not a SQLite file, so the open must fail and leave db
        // closed.
        file.write("Standard Jet DB, or rather not: plain text pretending to be a project\n");
    }
    EXPECT_FALSE(openProjectDatabase(db, text, &error));
    EXPECT_FALSE(db.isOpen());

    // A real SQLite file that has gcxx and dek tables is still refused as a project.
    const QString library = dir.filePath(QStringLiteral("library.qdrp"));
    {
        Database other;
        // other closes when this block ends, before openProjectDatabase opens the same file.
        ASSERT_TRUE(other.create(library));
        ASSERT_TRUE(other.exec(QStringLiteral("CREATE TABLE gcxx (索引 TEXT)")));
        ASSERT_TRUE(other.exec(QStringLiteral("CREATE TABLE dek (编号 TEXT)")));
    }
    EXPECT_FALSE(openProjectDatabase(db, library, &error));
    EXPECT_FALSE(db.isOpen());

    const QString project = dir.filePath(QStringLiteral("ok.qdrp"));
    // A fixture file at format 5 opens, so a format older than the current one is accepted.
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(project, QStringLiteral("5"), &error)) << qPrintable(error);
    EXPECT_TRUE(openProjectDatabase(db, project, &error)) << qPrintable(error);
}

// Every opening asks whether the lookup indexes are there: one read of the
// schema answers it, whatever the number of indexes, and a missing one is
// still found.
TEST(ProjectSchema, TheIndexCheckOfAnOpeningReadsTheSchemaOnce)
{
    const struct
    {
        const char *dropped;    // index removed first; none when empty
        bool complete;
    } cases[] = {
        {"", true},
        {"b4j_bx_item_code", false},
        {"b3j_code_prefix", false},
        {"gcxx_item", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dropped);
        Database db = projectAt(QStringLiteral("6"));
        // An empty name means no index is dropped.
        if (*c.dropped)
            ASSERT_TRUE(db.exec(QStringLiteral("DROP INDEX ") + QString::fromUtf8(c.dropped)));
        int statements = 0;
        // SQLITE_TRACE_STMT calls back as each statement starts, and the callback increments the
        // int passed as context, counting the statements that hasProjectIndexes runs.
        sqlite3_trace_v2(
            db.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void *count, void *, void *) {
                ++*static_cast<int *>(count);
                return 0;
            },
            &statements);
        const bool complete = hasProjectIndexes(db);
        // Tracing is removed straight after the call, so the count covers only the index check.
        sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
        EXPECT_EQ(complete, c.complete);
        // A complete file: the one read of the index names, no table looked
        // at.
        if (c.complete)
            EXPECT_EQ(statements, 1);
    }
}

// The catalog of per-item tables is the schema's: every table a new file
// keys by item is in it, and each is looked up by item through an index
// that leads with 项目编号. The print tables are the ones the engine fills,
// spelled as it spells them.
TEST(ProjectSchema, TheCatalogNamesEveryTableKeyedByItemEachWithItsIndex)
{
    const Database db = projectAt(currentProjectFormat());
    // The tables the file itself keys by item are compared with the catalog lower-cased and
    // sorted, so only the names count, not their case or order.
    QStringList inFile = QuadrelTest::tablesKeyedByItem(db);
    QStringList inCatalog = itemTables(ItemTableRole::Item);
    const auto lower = [](QStringList names) {
        for (QString &name : names)
            name = name.toLower();
        names.sort();
        return names;
    };
    EXPECT_EQ(lower(inCatalog), lower(inFile));

    // For each catalog table, at least one index must have 项目编号 as its first column (seqno 0).
    for (const QString &table : inCatalog) {
        bool led = false;
        for (const QVariantList &index :
             db.queryRows(QStringLiteral("SELECT name FROM pragma_index_list(?)"), {table})) {
            const QVariant first = db.queryValue(
                QStringLiteral("SELECT name FROM pragma_index_info(?) WHERE seqno=0"), {index.value(0)});
            led = led || first.toString() == QStringLiteral("项目编号");
        }
        EXPECT_TRUE(led) << qPrintable(table);
    }
    // This comparison is exact, including the order and the spelling of each name.
    EXPECT_EQ(itemTables(ItemTableRole::Print), printTables());
    // 表四甲 (B4j…) prints the domestic materials, 表四乙 (B4y…) the imported.
    QStringList table4j;
    // The domestic print tables are the print tables whose names start with B4j in any case, kept
    // in printTables order.
    for (const QString &table : printTables()) {
        if (table.startsWith(QStringLiteral("B4j"), Qt::CaseInsensitive))
            table4j.append(table);
    }
    EXPECT_EQ(domesticPrintTables(), table4j);
}

TEST(ProjectFixture, EachVersionIsWhatTheUpgradeChainExpects)
{
    QTemporaryDir dir;
    // For each format version a file is written and opened again; with the empty version the file
    // has no 版本 row and no hlb table.
    for (const QString &version : projectFormatVersions()) {
        SCOPED_TRACE(qPrintable(version));
        const QString path = dir.filePath(QStringLiteral("v%1.qdrp").arg(version));
        QString error;
        ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, version, &error)) << qPrintable(error);
        Database db;
        ASSERT_TRUE(openProjectDatabase(db, path, &error)) << qPrintable(error);
        bool found = false;
        // found reports whether any 版本 row exists, and ORDER BY id would take the first of
        // several, though the count below requires at most one.
        const QString stored = db.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc=? ORDER BY id"),
                                             {QStringLiteral("版本")}, &found)
                                   .toString();
        EXPECT_EQ(found, !version.isEmpty());
        EXPECT_EQ(stored, version);
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM xtxx WHERE mc=?"), {QStringLiteral("版本")}).toInt(),
                  version.isEmpty() ? 0 : 1);
        EXPECT_EQ(db.hasTable(QStringLiteral("hlb")), !version.isEmpty());
        // Whatever the version, each fixture has a root 01 in gcxx and 15 bgset rows.
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT 索引 FROM gcxx ORDER BY 索引")).toString(), QStringLiteral("01"));
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM bgset")).toInt(), 15);
    }
    // An existing file is never overwritten.
    EXPECT_FALSE(QuadrelTest::createProjectAtVersion(dir.filePath(QStringLiteral("v5.qdrp")), QStringLiteral("5")));
}

// A project is told by its tables, whatever the case of their names; one
// missing, or only a view by its name, and the file is no project.
TEST(ProjectSchema, AProjectHasEveryTableItNeeds)
{
    // Dropping any one of these tables, or replacing it with a view, must make isProjectDatabase
    // false.
    const char *required[] = {"gcxx", "xtxx", "xtbl", "bgset", "b1", "b2", "b3j", "b3y", "b4", "B5j", "B5y"};
    {
        Database db = projectAt(QStringLiteral("6"));
        // The renames change only the case of a table's name, going through moved because SQLite
        // compares table names without case and refuses a rename onto the same name.
        for (const char *rename : {"ALTER TABLE gcxx RENAME TO moved", "ALTER TABLE moved RENAME TO GCXX",
                                   "ALTER TABLE B5y RENAME TO moved", "ALTER TABLE moved RENAME TO b5Y"})
            ASSERT_TRUE(db.exec(QString::fromUtf8(rename))) << rename;
        EXPECT_TRUE(isProjectDatabase(db));
    }
    for (const char *table : required) {
        SCOPED_TRACE(table);
        Database db = projectAt(QStringLiteral("6"));
        const QString name = QString::fromUtf8(table);
        ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE ") + name));
        EXPECT_FALSE(isProjectDatabase(db));
        // A view under the table's name does not count, so the check has to look at the object's
        // type and not only its name.
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE VIEW ") + name + QStringLiteral(" AS SELECT 1 AS id")));
        EXPECT_FALSE(isProjectDatabase(db));
    }
}
