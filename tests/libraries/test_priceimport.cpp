// 导入价格: a price workbook mapped, previewed and written into a price file
// in one transaction, and the workbooks and rows it refuses.
#include "libraries/priceimport.h"

#include "libraries/pricefile.h"
#include "platform/xlsx/workbookwriter.h"
#include "support/testhome.h"

#include <QFile>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// A price file: A at 10, B at 22 (a second, later row of B at 99 never
// counts), C at 3; the linked rows X and Y take the price of B and C.
QString makePriceFile(const QString &path)
{
    Database db;
    EXPECT_TRUE(db.create(path));
    EXPECT_TRUE(db.execScript(u(R"(
CREATE TABLE xt (id INTEGER PRIMARY KEY AUTOINCREMENT, zy TEXT, yj TEXT);
CREATE TABLE jgk (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT COLLATE NOCASE, scdj REAL);
CREATE TABLE jgsy (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT COLLATE NOCASE, cjid1 TEXT COLLATE NOCASE,
                   scdj REAL, note TEXT);
INSERT INTO jgk (cjid, scdj) VALUES ('A', 10), ('B', 22), ('C', 3), ('B', 99);
INSERT INTO jgsy (cjid, cjid1, scdj) VALUES ('X', 'B', 22), ('Y', 'C', 3);
)")));
    return path;
}

// A workbook of one sheet "信息价" holding rows from row 1 (numbers as
// numbers, the rest as text).
QString makeWorkbook(const QString &path, const QVector<QStringList> &rows)
{
    SheetLayout sheet;
    sheet.name = u("信息价");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString &text = rows.at(r).at(c);
            bool number = false;
            const double value = text.toDouble(&number);
            if (text.isEmpty())
                continue;
            sheet.cells.push_back(number ? SheetCell::numberCell(r, c, value) : SheetCell::textCell(r, c, text));
        }
    }
    WorkbookLayout layout;
    layout.sheets.push_back(sheet);
    EXPECT_TRUE(writeWorkbook(layout, path));
    return path;
}

const QStringList heading {u("材料编号"), u("材料名称"), u("规格型号"), u("单位"), u("单价(元)")};
const QStringList mapping {u("材料编号"), u("名称"), u("规格"), u("单位"), u("单价")};

QVector<QVariantList> prices(const Database &db)
{
    return db.queryRows(u("SELECT cjid, scdj FROM jgk ORDER BY id"));
}

class PriceImportTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(file.open(makePriceFile(home.file(u("信息价.qdpf"))))); }

    QuadrelTest::TestHome home;
    PriceFile file;
};

} // namespace

TEST_F(PriceImportTest, AddsNewPricesUpdatesChangedOnesAndKeepsTheRest)
{
    const QString book = makeWorkbook(home.file(u("公布.xlsx")),
                                      {{u("某省2026年第四季度通信工程材料信息价")},
                                       heading,
                                       {u("A"), u("光缆"), u("GYTA-24"), u("m"), u("10")},
                                       {u("b"), u("尾纤"), u("FC"), u("条"), u("25.5")},
                                       {QString(), u("一、新增材料")},
                                       {u("N1"), u("接头盒"), QString(), u("个"), u("7.25")},
                                       {u("N2"), u("标石"), QString(), u("个"), QString()},
                                       {u("N1"), u("接头盒"), QString(), u("个"), u("8")},
                                       {u("a"), u("光缆"), u("GYTA-24"), u("m"), u("10")}});
    std::unique_ptr<TableSource> source = openTableSource(book, nullptr);
    ASSERT_TRUE(source);
    TableData sheet;
    ASSERT_TRUE(source->readTable(0, &sheet, nullptr));
    EXPECT_EQ(suggestedPriceMapping(sheet), mapping);

    PriceImport done;
    QString error;
    ASSERT_TRUE(importPriceWorkbook(file, book, 0, mapping, &done, &error)) << error.toStdString();
    // b is B whatever its case, 22 → 25.5; N1 new, its later row (8, sheet
    // row 8) winning; N2 has no price; A given again as a on the last row,
    // which stands for it, unchanged (10 = 10).
    EXPECT_EQ(done.added, 1);
    EXPECT_EQ(done.updated, 1);
    EXPECT_EQ(done.unchanged, 1);
    ASSERT_EQ(done.rows.size(), 3);
    EXPECT_EQ(done.rows.at(0).sheetRow, 4);
    EXPECT_DOUBLE_EQ(done.rows.at(0).filePrice, 22);
    EXPECT_EQ(done.rows.at(1).sheetRow, 8);
    EXPECT_EQ(done.rows.at(1).name, u("接头盒"));
    EXPECT_EQ(done.rows.at(2).sheetRow, 9);
    EXPECT_EQ(done.rows.at(2).code, u("a"));
    EXPECT_EQ(pricesImportedMessage(done), u("导入价格成功！新增[1]项，更新[1]项"));

    // B's first row takes the price, the later one stays; C is kept; the
    // row linked to B follows it, the one linked to C does not move.
    EXPECT_EQ(prices(file.database()), (QVector<QVariantList> {{u("A"), 10.0},
                                                               {u("B"), 25.5},
                                                               {u("C"), 3.0},
                                                               {u("B"), 99.0},
                                                               {u("N1"), 8.0}}));
    EXPECT_EQ(file.database().queryRows(u("SELECT cjid1, scdj FROM jgsy ORDER BY id")),
              (QVector<QVariantList> {{u("B"), 25.5}, {u("C"), 3.0}}));
}

// A price file whose prices are stored as text (a column declared without
// a type) is compared by what the text reads as: "10" is 10, "面议" no price.
TEST(PriceImport, PricesStoredAsTextCountByTheNumberTheyRead)
{
    QuadrelTest::TestHome home;
    const QString path = home.file(u("文本价.qdpf"));
    {
        Database db;
        ASSERT_TRUE(db.create(path));
        ASSERT_TRUE(db.execScript(u(R"(
CREATE TABLE xt (id INTEGER PRIMARY KEY AUTOINCREMENT, zy TEXT, yj TEXT);
CREATE TABLE jgk (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT COLLATE NOCASE, scdj);
CREATE TABLE jgsy (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT COLLATE NOCASE, cjid1 TEXT COLLATE NOCASE,
                   scdj REAL, note TEXT);
INSERT INTO jgk (cjid, scdj) VALUES ('A', '10'), ('C', '面议'), ('D', 4.5);
)")));
    }
    PriceFile file;
    ASSERT_TRUE(file.open(path));
    const QString book = makeWorkbook(home.file(u("公布.xlsx")), {heading,
                                                                  {u("A"), u("光缆"), u("GYTA"), u("m"), u("10")},
                                                                  {u("C"), u("尾纤"), u("FC"), u("条"), u("3")},
                                                                  {u("D"), u("标石"), QString(), u("个"), u("4.5")}});
    TableData sheet;
    std::unique_ptr<TableSource> source = openTableSource(book, nullptr);
    ASSERT_TRUE(source && source->readTable(0, &sheet, nullptr));
    PriceImport preview;
    QString error;
    ASSERT_TRUE(readPriceImport(sheet, mapping, file, &preview, &error)) << error.toStdString();
    // A: "10" reads as 10, unchanged; C: "面议" is no price, so 3 adds; D: 4.5 unchanged.
    EXPECT_EQ(preview.unchanged, 2);
    EXPECT_EQ(preview.added, 1);
    EXPECT_EQ(preview.updated, 0);
}

// The heading names the columns; titles, notes and numbers never do.
TEST(PriceImport, TheHeadingSuggestsTheMapping)
{
    struct Case
    {
        const char *name;
        QVector<QStringList> rows;
        QStringList mapping;
    };
    const QString none = u("无");
    const Case cases[] = {
        {"title then heading", {{u("某省通信工程材料价格")}, heading, {u("A"), u("光缆"), u("GYTA"), u("m"), u("10")}},
         mapping},
        {"other words", {{u("序号"), u("编码"), u("名 称"), u("型号"), u("计量单位"), u("市场价格（元）")}},
         {none, u("材料编号"), u("名称"), u("规格"), u("单位"), u("单价")}},
        {"a note", {{u("价格为除税价")}}, {none}},
        {"headings below the first number", {{u("1"), u("单价")}}, {none, none}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TableData sheet;
        for (const QStringList &row : test.rows) {
            sheet.rows.push_back(row);
            while (sheet.columns.size() < row.size())
                sheet.columns.append(QString(QChar(char16_t(u'A' + sheet.columns.size()))));
        }
        EXPECT_EQ(suggestedPriceMapping(sheet), test.mapping);
    }
}

// Each refusal names what is wrong (the row as the spreadsheet numbers it)
// and leaves the file as it was.
TEST_F(PriceImportTest, RefusesAWrongRowOrWorkbookWritingNothing)
{
    const QStringList good {u("A"), u("光缆"), u("GYTA-24"), u("m"), u("11")};
    struct Case
    {
        const char *name;
        QVector<QStringList> rows;  // empty: a file that is no workbook
        QStringList mapping;
        QString message;
    };
    const Case cases[] = {
        {"price no number in row 4", {heading, good, good, {u("B"), u("尾纤"), QString(), u("条"), u("12,5")}}, mapping,
         priceRowNotNumberMessage(4, u("12,5"))},
        {"first price no number", {heading, {u("A"), u("光缆"), QString(), u("m"), u("１２元")}, good}, mapping,
         priceRowNotNumberMessage(2, u("１２元"))},
        {"price without code", {heading, good, {QString(), u("合计"), QString(), QString(), u("30")}}, mapping,
         priceRowWithoutCodeMessage(3)},
        {"no price at all", {heading, {u("A"), u("光缆")}}, mapping, noPricesInSheetMessage()},
        {"no price column", {heading, good}, {u("材料编号"), u("名称"), u("无"), u("无"), u("无")}, u("请选择相关单价列!")},
        {"no code column", {heading, good}, {u("无"), u("名称"), u("无"), u("无"), u("单价")}, u("请选择相关材料编号列!")},
    };
    const QVector<QVariantList> before = prices(file.database());
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString book = makeWorkbook(home.file(u("公布.xlsx")), test.rows);
        QString error;
        EXPECT_FALSE(importPriceWorkbook(file, book, 0, test.mapping, nullptr, &error));
        EXPECT_EQ(error.toStdString(), test.message.toStdString());
        EXPECT_EQ(prices(file.database()), before);
    }

    for (const char *name : {"假的.xlsx", "假的.xls"}) {
        SCOPED_TRACE(name);
        QFile fake(home.file(u(name)));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("材料编号,单价\nA,12\n");
        fake.close();
        QString error;
        EXPECT_FALSE(importPriceWorkbook(file, fake.fileName(), 0, mapping, nullptr, &error));
        EXPECT_TRUE(error.startsWith(unreadablePriceWorkbookMessage(QString()))) << error.toStdString();
        EXPECT_GT(error.size(), unreadablePriceWorkbookMessage(QString()).size());
        EXPECT_EQ(prices(file.database()), before);
    }
}

// A write that fails halfway (a trigger stands in for a full disk) takes
// back the prices written before it.
TEST_F(PriceImportTest, AFailedWriteLeavesTheFileAsItWas)
{
    ASSERT_TRUE(file.database().exec(
        u("CREATE TRIGGER full BEFORE INSERT ON jgk WHEN NEW.cjid='N1' BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const QString book = makeWorkbook(home.file(u("公布.xlsx")),
                                      {heading, {u("B"), u("尾纤"), QString(), u("条"), u("30")},
                                       {u("N1"), u("接头盒"), QString(), u("个"), u("8")}});
    const QVector<QVariantList> before = prices(file.database());
    QString error;
    EXPECT_FALSE(importPriceWorkbook(file, book, 0, mapping, nullptr, &error));
    EXPECT_TRUE(error.contains(u("disk full"))) << error.toStdString();
    EXPECT_EQ(prices(file.database()), before);
    EXPECT_DOUBLE_EQ(file.database().queryValue(u("SELECT scdj FROM jgsy WHERE cjid1='B'")).toDouble(), 22);
}
