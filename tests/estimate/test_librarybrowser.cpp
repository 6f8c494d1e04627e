/*
 * Checks the library browser's query builders and the library switching against small databases.
 * One is an in-memory library holding only the tables the panel reads; the other is a test home
 * with real library files. The browser functions return GridQuery values, not rows. listed() turns
 * each one into SQL plus bound parameters, runs it on the same database and reads one column, so
 * each check goes through the SQL the panel would run. Chapter and category trees come back as
 * flat vectors whose parent is an index into that vector, with -1 for a root.
 */
#include "common/appstate.h"
#include "common/quotalibrary.h"
#include "estimate/librarybrowser.h"
#include "platform/db/database.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// A library with just the tables the panel reads; rows are added per test.
class BrowserLibrary : public ::testing::Test
{
protected:
    // 编号 and 名称 in dek are declared COLLATE NOCASE, so SQLite compares them without regard to
    // ASCII case. The lower-case searches below find upper-case codes through this.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(db.openMemory(&error)) << error.toStdString();
        ASSERT_TRUE(db.execScript(u("CREATE TABLE desyb (id INTEGER PRIMARY KEY, 内容 TEXT, parent INTEGER, "
                                    "起始定额编号 TEXT, 工作内容 TEXT, 章号 TEXT);"
                                    "CREATE TABLE dek (id INTEGER PRIMARY KEY, 编号 TEXT COLLATE NOCASE, "
                                    "名称 TEXT COLLATE NOCASE, 单位 TEXT, 技工工日 REAL, 普工工日 REAL, 索引 TEXT);"
                                    "CREATE TABLE jxk (id INTEGER PRIMARY KEY, 机械编号 TEXT, 机械名称 TEXT, 单位 TEXT, "
                                    "台班单价 REAL, 备注 TEXT);"
                                    "CREATE TABLE clk (id INTEGER PRIMARY KEY, 序号 TEXT, 材料编号 TEXT, 材料名称 TEXT, "
                                    "规格程式 TEXT, 单位 TEXT, 单价 REAL, type INTEGER, 税率 REAL);"
                                    "CREATE TABLE clk_yh (id INTEGER PRIMARY KEY, 序号 TEXT, 材料编号 TEXT, 材料名称 TEXT, "
                                    "规格程式 TEXT, 单位 TEXT, 单价 REAL, type INTEGER, 税率 REAL);"
                                    "CREATE TABLE cjsyb (id INTEGER PRIMARY KEY, syid TEXT, mc TEXT, lb TEXT);"),
                                  &error))
            << error.toStdString();
    }

    // An ASSERT inside a void helper only leaves the helper on failure; the calling test goes on
    // running.
    void exec(const char *sql, const QVariantList &values)
    {
        QString error;
        ASSERT_TRUE(db.exec(u(sql), values, &error)) << error.toStdString();
    }
    // Unit and workdays are fixed. chapterKey goes into 索引, which is the column the chapter quota
    // list filters on.
    void quota(qint64 id, const QString &code, const QString &name, const QString &chapterKey = QString())
    {
        exec("INSERT INTO dek (id, 编号, 名称, 单位, 技工工日, 普工工日, 索引) VALUES (?, ?, ?, '个', 1, 0, ?)",
             {id, code, name, chapterKey});
    }
    // Column of the rows a list query shows.
    QStringList listed(const GridQuery &query, int column = 1)
    {
        // An invalid query is reported but still run, so its SQL error shows up as well.
        EXPECT_TRUE(query.isValid());
        QVariantList params;
        // sql() fills params with the values for the placeholders, and the search texts travel
        // only there.
        const QString sql = query.sql(&params);
        QString error;
        const auto rows = db.queryRows(sql, params, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << " in " << sql.toStdString();
        QStringList values;
        // QList::value gives an empty QVariant for a column past the end of the row, so a short
        // row yields an empty string.
        for (const QVariantList &row : rows)
            values.append(row.value(column).toString());
        return values;
    }

    Database db;
};

TEST_F(BrowserLibrary, ChapterTreeKeepsEachRowsIdAndKey)
{
    // Inserted out of id order, with gaps, a row without caption, a section
    // whose chapter level is missing and a row of level 7 (shown as 6).
    struct Row
    {
        qint64 id;
        const char *caption;
        int parent;
        const char *key;
    };
    // In desyb the parent column holds the level: 1 book, 2 chapter, 3 section. Row 7 has no
    // caption and does not appear in the tree.
    const Row rows[] = {
        {41, "细目", 7, "K4"},   {12, "一、节", 3, "K1"}, {5, "册 A", 1, ""},  {7, "", 2, "KX"},
        {21, "二、节", 3, "K2"}, {9, "第一章", 2, ""},    {40, "第二章", 2, ""}, {20, "册 B", 1, ""},
    };
    for (const Row &row : rows) {
        exec("INSERT INTO desyb (id, 内容, parent, 起始定额编号, 工作内容) VALUES (?, ?, ?, ?, ?)",
             {row.id, u(row.caption), row.parent, u(row.key), QString(u("工作内容 ") + u(row.caption))});
    }

    // Nodes come in id order. Each node's parent is the index of the nearest earlier node of a
    // shallower level: row 41 (level 6) hangs under index 5, row 40.
    const QVector<ChapterNode> nodes = loadChapterTree(db);
    struct Expected
    {
        qint64 id;
        const char *caption;
        int level;
        int parent;
        const char *key;
    };
    const Expected expected[] = {
        {5, "册 A", 1, -1, ""},  {9, "第一章", 2, 0, ""},  {12, "一、节", 3, 1, "K1"}, {20, "册 B", 1, -1, ""},
        {21, "二、节", 3, 3, "K2"}, // no chapter under 册 B: under the book, never under 第一章 of 册 A
        {40, "第二章", 2, 3, ""},   {41, "细目", 6, 5, "K4"},
    };
    ASSERT_EQ(nodes.size(), int(std::size(expected)));
    for (int n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(nodes.at(n).rowId, expected[n].id);
        EXPECT_EQ(nodes.at(n).caption, u(expected[n].caption));
        EXPECT_EQ(nodes.at(n).level, expected[n].level);
        EXPECT_EQ(nodes.at(n).parent, expected[n].parent);
        EXPECT_EQ(nodes.at(n).chapterKey, u(expected[n].key));
    }

    // The fifth node is row 21: its quotas are those of K2, not of row 5.
    quota(1, u("Q-1"), u("甲"), u("K1"));
    quota(2, u("Q-2"), u("乙"), u("K2"));
    quota(3, u("Q-3"), u("丙"), u("K2"));
    ChapterContent content;
    ASSERT_TRUE(chapterContent(db, nodes.at(4).rowId, &content));
    EXPECT_EQ(content.chapterKey, u("K2"));
    EXPECT_EQ(content.workContent, u("工作内容 二、节"));
    // Only the quotas whose 索引 equals K2 are listed, in id order.
    EXPECT_EQ(listed(chapterQuotasQuery(content.chapterKey)), (QStringList {u("Q-2"), u("Q-3")}));
    EXPECT_FALSE(chapterContent(db, 6, &content));
}

TEST_F(BrowserLibrary, SearchTextsMatchLiterallyAndAreNeverSql)
{
    quota(1, u("A'B-1"), u("单引号"));
    quota(2, u("50%-1"), u("百分号"));
    quota(3, u("500-1"), u("五百"));
    quota(4, u("X_Y-1"), u("下划线"));
    quota(5, u("XZY-1"), u("无下划线"));
    quota(6, u("C\\D-1"), u("反斜杠"));

    struct Case
    {
        const char *text;
        QStringList codes;
    };
    const Case cases[] = {
        {"a'b", {u("A'B-1")}},
        {"50%", {u("50%-1")}},
        {"x_y", {u("X_Y-1")}},
        {"c\\d", {u("C\\D-1")}},
        {"' OR '1'='1", {}},
        {"%' OR 1=1 --", {}},
        {"'; DELETE FROM dek; --", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // found is true only when rows match. The codes compare without case, so "a'b" finds
        // A'B-1.
        const SearchResult result = searchLibrary(db, LibrarySearch::Quotas, u(c.text));
        EXPECT_EQ(result.found, !c.codes.isEmpty());
        EXPECT_EQ(listed(result.query), c.codes);
        QVariantList params;
        // The typed text never appears in the SQL itself; it reaches the database only as a
        // parameter.
        EXPECT_FALSE(result.query.sql(&params).contains(u(c.text)));
    }
    // All six quotas are still there after the texts that carry SQL.
    EXPECT_EQ(db.queryValue(u("SELECT COUNT(*) FROM dek")).toInt(), 6);

    // Machines and materials bind their texts the same way.
    exec("INSERT INTO jxk (id, 机械编号, 机械名称, 备注) VALUES (1, 'J%1', '机', '机械费'), (2, 'J01', '仪', '仪表费')", {});
    // % is matched literally: J%1 is found and J01 is not.
    EXPECT_EQ(listed(searchLibrary(db, LibrarySearch::Machines, u("J%")).query), QStringList {u("J%1")});
    exec("INSERT INTO clk (id, 序号, 材料编号, 材料名称) VALUES (1, '0101', 'M_1', '甲'), (2, '0101', 'MX1', '乙')", {});
    // _ is matched literally and case is ignored: m_ finds M_1 but not MX1.
    EXPECT_EQ(listed(searchLibrary(db, LibrarySearch::Materials, u("m_"), u("clk")).query), QStringList {u("M_1")});
}

TEST_F(BrowserLibrary, SearchFallsBackFromCodesToNamesAndKeepsAHistory)
{
    quota(1, u("TXL1-005"), u("光缆单盘检验"));
    quota(2, u("TXL2-007"), u("敷设GL型埋式光缆"));
    quota(3, u("GL-1"), u("架设吊线"));

    struct Case
    {
        const char *text;
        const char *field;   // the field the list was found by
        QStringList codes;
    };
    const Case cases[] = {
        {"GL", "编号", {u("GL-1")}},                         // codes match: names are not searched
        {"光缆", "名称", {u("TXL1-005"), u("TXL2-007")}},  // no code holds it: names
        {"txl2", "编号", {u("TXL2-007")}},                  // codes compare without case
        {"没有", "名称", {}},                                // neither: the name list, empty
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const SearchResult result = searchLibrary(db, LibrarySearch::Quotas, u(c.text));
        // Exactly one filter is left, on the field that found rows, or on 名称 when neither field
        // did.
        ASSERT_EQ(result.query.filters.size(), 1);
        EXPECT_EQ(result.query.filters.first().field, u(c.field));
        EXPECT_EQ(listed(result.query), c.codes);
        EXPECT_EQ(result.found, !c.codes.isEmpty());
    }

    // Only a text that found rows and is new enters the history.
    QStringList history {u("光缆")};
    // Not found, empty and already present texts are refused with false. A new found text is
    // appended at the end.
    EXPECT_FALSE(addToSearchHistory(history, u("没有"), false));
    EXPECT_FALSE(addToSearchHistory(history, QString(), true));
    EXPECT_FALSE(addToSearchHistory(history, u("光缆"), true));
    EXPECT_TRUE(addToSearchHistory(history, u("GL"), true));
    EXPECT_EQ(history, (QStringList {u("光缆"), u("GL")}));
}

TEST_F(BrowserLibrary, FirstQuotasAreTheFirstTenRowsWhateverTheIds)
{
    // Ids run 100, 107, … 198. The first ten in id order end at 100 + 7 × 9 = 163.
    for (int n = 0; n < 15; ++n)
        quota(100 + 7 * n, u("Q-%1").arg(100 + 7 * n), u("子目"));
    // Column 0 is the row id.
    const QStringList ids = listed(firstQuotasQuery(), 0);
    ASSERT_EQ(ids.size(), 10);
    EXPECT_EQ(ids.first(), u("100"));
    EXPECT_EQ(ids.last(), u("163"));
}

TEST_F(BrowserLibrary, MachineAndMaterialLists)
{
    exec("INSERT INTO jxk (id, 机械编号, 机械名称, 备注) VALUES (1, 'TXJ001', '光纤熔接机', '机械费'), "
         "(2, 'TXY001', '光时域反射仪', '仪表费'), (3, 'TXJ002', '汽车吊', '机械费')",
         {});
    // true lists the rows whose 备注 is 机械费, false those with 仪表费.
    EXPECT_EQ(listed(machineListQuery(true)), (QStringList {u("TXJ001"), u("TXJ002")}));
    EXPECT_EQ(listed(machineListQuery(false)), QStringList {u("TXY001")});
    // The search looks through machines and instruments together.
    EXPECT_EQ(listed(searchLibrary(db, LibrarySearch::Machines, u("光")).query), (QStringList {u("TXJ001"), u("TXY001")}));

    exec("INSERT INTO clk (id, 序号, 材料编号, 材料名称, 单价, type, 税率) VALUES (1, '010101', 'GL001', '光缆', 2.15, 2, 17), "
         "(2, '010102', 'WX001', '尾纤', 9, 2, 17)",
         {});
    exec("INSERT INTO clk_yh (id, 序号, 材料编号, 材料名称, 单价, type) VALUES (1, '05', 'BCL-001', '补充材料', 3, 6)", {});

    // Only the flagged query gets the 税率 column, at index 6. The hidden type column comes last in
    // both.
    const GridQuery plain = materialCategoryQuery(u("clk"), u("010101"), false);
    const GridQuery vat = materialCategoryQuery(u("clk"), u("010101"), true);
    EXPECT_EQ(plain.columnOf(u("税率")), -1);
    EXPECT_EQ(vat.columnOf(u("税率")), 6);
    EXPECT_TRUE(vat.columns.last().hidden);   // type
    EXPECT_EQ(listed(vat), QStringList {u("GL001")});
    EXPECT_EQ(listed(vat, 6), QStringList {u("17")});
    // A search list never shows 税率, whatever table it reads.
    EXPECT_EQ(searchLibrary(db, LibrarySearch::Materials, u("GL"), u("clk")).query.columnOf(u("税率")), -1);
    EXPECT_EQ(listed(materialCategoryQuery(u("clk_yh"), u("05"), false)), QStringList {u("BCL-001")});
    // A table that is neither clk nor clk_yh gives an invalid query.
    EXPECT_FALSE(materialCategoryQuery(u("dek"), u("05"), false).isValid());

    // "显示全部" lists the whole table.
    const SearchResult all = searchLibrary(db, LibrarySearch::Materials, showAllEntry(), u("clk"));
    EXPECT_TRUE(all.found);
    EXPECT_EQ(listed(all.query), (QStringList {u("GL001"), u("WX001")}));

    // Two queries built from the same table, category and flag compare equal; a different category
    // does not.
    EXPECT_TRUE(sameQuery(vat, materialCategoryQuery(u("clk"), u("010101"), true)));
    EXPECT_FALSE(sameQuery(vat, materialCategoryQuery(u("clk"), u("010102"), true)));
}

TEST_F(BrowserLibrary, CategoryTreeAndTheTableOfANode)
{
    // Codes grow by two characters per level. The odd-length 010 and the unnamed 0102 are left out
    // of the tree.
    exec("INSERT INTO cjsyb (id, syid, mc) VALUES (1, '01', '系统材料'), (2, '0101', '光缆'), (3, '010101', '室外光缆'), "
         "(4, '010', '奇数长度'), (5, '0102', ''), (6, '05', '用户主材'), (7, '0501', '补充'), (8, '05010101', '细类')",
         {});
    const QVector<CategoryNode> nodes = loadCategoryTree(db);
    QStringList shown;
    for (const CategoryNode &node : nodes)
        shown.append(QStringLiteral("%1:%2:%3").arg(node.syid).arg(node.level).arg(node.parent));
    // The 4-level code hangs under the nearest shallower node of its branch.
    EXPECT_EQ(shown, (QStringList {u("01:1:-1"), u("0101:2:0"), u("010101:3:1"), u("05:1:-1"), u("0501:2:3"),
                                   u("05010101:4:4")}));
    // The path joins the names from the root down to the node, separated by backslashes.
    EXPECT_EQ(categoryPath(nodes, 2), u("系统材料\\光缆\\室外光缆"));
    // A node under 05 reads clk_yh. Any other node, and no node (-1), reads clk.
    EXPECT_EQ(materialTableForSearch(nodes, 2), u("clk"));
    EXPECT_EQ(materialTableForSearch(nodes, 5), u("clk_yh"));
    EXPECT_EQ(materialTableForSearch(nodes, -1), u("clk"));
    EXPECT_EQ(materialTableForCategory(u("0501")), u("clk_yh"));
    // Only codes starting with 05 go to clk_yh; 010501 merely contains 05 and stays in clk.
    EXPECT_EQ(materialTableForCategory(u("010501")), u("clk"));
}

TEST(LibraryBrowser, WorkContentIsPlainOrQtRichText)
{
    // Text without tags is plain and comes back unchanged. Tags make it rich text.
    const WorkContent plain = workContent(u("工作内容：挖沟、回填。"));
    EXPECT_FALSE(plain.richText);
    EXPECT_EQ(plain.text, u("工作内容：挖沟、回填。"));
    EXPECT_TRUE(workContent(u("<p>工作内容：<b>挖沟</b></p>")).richText);
}

TEST(LibraryBrowser, LibraryListSkipsTheDefaultLibrary)
{
    QuadrelTest::TestHome home;
    const QString folder = home.file(u("定额文件"));
    // A directory named like a library must not be listed.
    ASSERT_TRUE(QDir().mkpath(folder + u("/目录.qdlb")));
    for (const char *name : {"db.qdlb", "通信定额2017.qdlb", "a.qdlb", "说明.txt", "b.qdlb.bak", "DB.qdlb"}) {
        QFile file(folder + QLatin1Char('/') + u(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Only *.qdlb files are listed, by name without the suffix. db is left out in any case
    // (DB.qdlb too), and .bak and .txt files are ignored.
    EXPECT_EQ(libraryListNames(), (QStringList {u("a"), u("通信定额2017")}));
}

// Two libraries in a test home: the shipped one as db and a family-one
// library as 旧标准.
class LibrarySwitch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = home.file(u("定额文件"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QuadrelTest::shareDir() + u("/定额文件/db.qdlb"), folder + u("/db.qdlb")));
        QFile::setPermissions(folder + u("/db.qdlb"), QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        ASSERT_TRUE(QuadrelTest::createFamilyOneLibrary(folder + u("/旧标准.qdlb"), &error)) << error.toStdString();
        // The broken file has the library suffix but holds no database, so opening it must fail.
        QFile broken(folder + u("/坏.qdlb"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a database");
    }

    // The file name of the open library without its last suffix.
    QString openName() const { return QFileInfo(state.libraryConnection.path()).completeBaseName(); }

    QuadrelTest::TestHome home;
    AppState state;
};

TEST_F(LibrarySwitch, AFailedSwitchKeepsTheLibraryOpenBefore)
{
    QString error;
    // The first open succeeds. Its standard code is the state each failed switch below must leave
    // alone.
    ASSERT_TRUE(SwitchLibrary(state, u("db"), LibrarySwitchMode::ProjectOpened, &error)) << error.toStdString();
    EXPECT_EQ(state.quotaStandardCode, u("#3"));

    // A missing name, a file that is no database, and a relative path leading back to db are all
    // refused with the same message.
    for (const char *name : {"缺少", "坏", "../定额文件/db"}) {
        SCOPED_TRACE(name);
        error.clear();
        EXPECT_FALSE(SwitchLibrary(state, u(name), LibrarySwitchMode::LibraryCombo, &error));
        EXPECT_EQ(error, libraryOpenFailedMessage(u(name)));
        EXPECT_TRUE(state.libraryConnection.isOpen());
        EXPECT_EQ(openName(), u("db"));
        EXPECT_EQ(state.quotaStandardCode, u("#3"));
        // The old connection stays usable, not just open: its dek table is still there.
        EXPECT_TRUE(state.libraryConnection.hasTable(u("dek")));
    }

    // A family-one library sets editionFamily to 1.
    ASSERT_TRUE(SwitchLibrary(state, u("旧标准"), LibrarySwitchMode::LibraryCombo, &error));
    EXPECT_EQ(openName(), u("旧标准"));
    EXPECT_EQ(state.editionFamily, u("1"));
}

TEST_F(LibrarySwitch, APickedLibraryBecomesTheProjectsOnlyWhenItNamesNone)
{
    const QString project = home.file(u("p.qdrp"));
    QString error;
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(project, u("6"), &error)) << error.toStdString();
    ASSERT_TRUE(state.projectConnection.open(project, &error)) << error.toStdString();
    state.projectLibraryName = u("db");
    // The 定额库 rows of xtxx, in id order.
    const auto libraryRows = [this] {
        QStringList names;
        for (const QVariantList &row :
             state.projectConnection.queryRows(u("SELECT nr FROM xtxx WHERE mc = '定额库' ORDER BY id")))
            names.append(row.value(0).toString());
        return names;
    };

    // The project names db: picking 旧标准 changes nothing.
    EXPECT_FALSE(rememberProjectLibrary(state, u("旧标准"), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(libraryRows(), QStringList {u("db")});
    EXPECT_EQ(state.projectLibraryName, u("db"));
    EXPECT_EQ(state.projectChangeCount, 0u);

    // Without a row the pick is recorded, once.
    ASSERT_TRUE(state.projectConnection.exec(u("DELETE FROM xtxx WHERE mc = '定额库'")));
    // The count is reset so the single increment from recording shows as 1.
    state.projectChangeCount = 0;
    EXPECT_TRUE(rememberProjectLibrary(state, u("旧标准"), &error));
    EXPECT_EQ(libraryRows(), QStringList {u("旧标准")});
    EXPECT_EQ(state.projectLibraryName, u("旧标准"));
    EXPECT_EQ(state.projectChangeCount, 1u);
    // Once a row exists, a later pick is refused again and the stored name stays 旧标准.
    EXPECT_FALSE(rememberProjectLibrary(state, u("db"), &error));
    EXPECT_EQ(libraryRows(), QStringList {u("旧标准")});
}

} // namespace
