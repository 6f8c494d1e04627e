// Candidates from an external price table: exact and fuzzy lists, the free
// query, and the walk through the materials on screen.
#include "libraries/pricetable.h"
#include "platform/db/database.h"
#include "support/testhome.h"

#include <QFile>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// A 价格表 as an Access table comes over: no id, rows in table order.
class PriceTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.openMemory());
        ASSERT_TRUE(db.execScript(u("CREATE TABLE 价格表 (cjid TEXT, bh TEXT, mc TEXT, xhgg TEXT, dw TEXT, dj TEXT,"
                                    " note TEXT);")));
        const char *const rows[][6] = {
            {"GL001", "1", "光缆", "GYTA-36", "m", "2.3"},
            {"", "2", "架空光缆", "GYTA-12", "m", "1.5"},
            {"", "3", "光缆接头盒", "帽式", "个", "120"},
            {"gl001", "4", "单模光纤", "G652", "km", "80"},
            {"", "5", "镀锌钢绞线", "7/2.2", "kg", "7.5元"},
            {"", "6", "钢绞线50%_型", "7/3.0", "kg", "8"},
            {"", "7", "光缆", "GYTS-24", "m", "2.0"},
            {"", "无8", "无名", "", "个", "1"},
        };
        for (const auto &row : rows) {
            ASSERT_TRUE(db.exec(u("INSERT INTO 价格表 (cjid, bh, mc, xhgg, dw, dj, note) VALUES (?, ?, ?, ?, ?, ?, '')"),
                                {u(row[0]), u(row[1]), u(row[2]), u(row[3]), u(row[4]), u(row[5])}));
        }
    }

    static QStringList numbers(const QVector<PriceTableEntry> &entries)
    {
        QStringList list;
        for (const PriceTableEntry &entry : entries)
            list.append(entry.number);
        return list;
    }

    Database db;
};

} // namespace

TEST(PriceTableSearch, NamesAreCutIntoTwoCharacterPieces)
{
    const struct
    {
        const char *name;
        QStringList pieces;
    } cases[] = {
        {"缆", {u("缆")}},
        {"光缆", {u("光缆")}},
        {"钢绞线", {u("钢绞线")}},
        {"光缆接头", {u("光缆"), u("接头")}},
        {"镀锌钢绞线", {u("镀锌"), u("钢绞")}},
        {"单模光纤尾纤", {u("单模"), u("光纤"), u("尾纤")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PriceTableSearch::namePieces(u(c.name)), c.pieces) << c.name;
}

// 光缆 GL001: the exact list holds the rows with that code (any case) or
// that name: 1, 4 and 7. The fuzzy list looks for "光缆" and leaves out
// every row named 光缆: 2 and 3.
TEST_F(PriceTable, ExactNamesStayOutOfTheFuzzyList)
{
    PriceTableSearch search(db);
    const QVector<PriceTableEntry> exact = search.exactMatches(u("GL001"), u("光缆"));
    EXPECT_EQ(numbers(exact), QStringList({u("1"), u("4"), u("7")}));
    EXPECT_EQ(exact.first().modelSize, u("GYTA-36"));
    EXPECT_EQ(exact.first().price, u("2.3"));
    EXPECT_EQ(numbers(search.fuzzyMatches(u("光缆"), exact)), QStringList({u("2"), u("3")}));
    // 镀锌钢绞线: "镀锌" or "钢绞", never "线" alone; 6 holds "钢绞" too.
    EXPECT_EQ(numbers(search.fuzzyMatches(u("镀锌钢绞线"), {})), QStringList({u("5"), u("6")}));
    // % and _ are text: "50%_" matches only the row that holds it.
    EXPECT_EQ(numbers(search.fuzzyMatches(u("%_"), {})), QStringList({u("6")}));
    EXPECT_EQ(numbers(search.fuzzyMatches(u("_"), {})), QStringList({u("6")}));
    EXPECT_TRUE(search.fuzzyMatches(u("5_"), {}).isEmpty());
}

TEST_F(PriceTable, EmptyQueryBoxesSearchForNothingButTheirWord)
{
    PriceTableSearch search(db);
    EXPECT_EQ(numbers(search.query(QString(), QString(), QString(), {})), QStringList({u("无8")}));
    EXPECT_EQ(numbers(search.query(u("3"), QString(), u("G652"), {})), QStringList({u("3"), u("4"), u("无8")}));
    EXPECT_EQ(numbers(search.query(QString(), u("光缆"), QString(), search.exactMatches(u("X"), u("光缆")))),
              QStringList({u("2"), u("3"), u("无8")}));
    EXPECT_EQ(numbers(search.query(u("%"), u("_"), u("'"), {})), QStringList({u("6")}));
}

TEST(PriceTableSearch, ADatabaseWithoutThePriceTableGivesNoRows)
{
    Database db;
    ASSERT_TRUE(db.openMemory());
    PriceTableSearch search(db);
    EXPECT_TRUE(search.exactMatches(u("A"), u("光缆")).isEmpty());
    EXPECT_TRUE(search.fuzzyMatches(u("光缆"), {}).isEmpty());
    EXPECT_TRUE(search.query(u("1"), u("2"), u("3"), {}).isEmpty());
}

// The file the user chose: an SQLite price table opens as it is; a real
// Access file without 价格表 and a file of neither kind give none.
TEST(PriceTableSearch, OpensSqliteAndAccessPriceTables)
{
    QuadrelTest::TestHome home;
    const QString sqlite = home.file(u("价格表.mdb"));
    {
        Database db;
        ASSERT_TRUE(db.create(sqlite));
        ASSERT_TRUE(db.execScript(u("CREATE TABLE 价格表 (cjid TEXT, bh TEXT, mc TEXT, xhgg TEXT, dw TEXT, dj TEXT,"
                                    " note TEXT); INSERT INTO 价格表 VALUES ('A', '1', '光缆', '', 'm', '2', '');")));
    }
    std::unique_ptr<Database> table = openPriceTable(sqlite);
    ASSERT_TRUE(table);
    EXPECT_EQ(PriceTableSearch(*table).exactMatches(u("A"), QString()).size(), 1);

    const QString text = home.file(u("文本.mdb"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database");
    file.close();
    for (const QString &path : {QStringLiteral(QUADREL_SHARED_FIXTURES "/jet/DateTestDatabase.mdb"), text}) {
        QString error;
        EXPECT_FALSE(openPriceTable(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty()) << path.toStdString();
    }
}

// Three rows, the second without a code: next shows 1, lands on 2 without
// showing it, shows 3, then says the walk is over and starts again at 1;
// previous from 1 says there is none and stays before the first.
TEST(MaterialWalk, StepsThroughTheRowsAndStartsAgain)
{
    MaterialWalk walk({{u("A"), u("光缆"), u("GYTA"), u("m"), 2.5}, {}, {u("C"), u("尾纤"), u(""), u("条"), 12}});
    using Step = MaterialWalk::Step;
    const struct
    {
        bool next;
        Step step;
        int position;
        const char *code;
    } moves[] = {
        {true, Step::Shown, 1, "A"},    {true, Step::EmptyCode, 2, "A"}, {true, Step::Shown, 3, "C"},
        {true, Step::Finished, 0, "C"}, {true, Step::Shown, 1, "A"},     {false, Step::NoPrevious, 0, "A"},
        {false, Step::NoPrevious, 0, "A"}, {true, Step::Shown, 1, "A"},
    };
    for (const auto &move : moves) {
        EXPECT_EQ(move.next ? walk.next() : walk.previous(), move.step);
        EXPECT_EQ(walk.position(), move.position);
        EXPECT_EQ(walk.current().code, u(move.code));
    }
    EXPECT_EQ(MaterialWalk::describe(walk.current()), u("A|光缆|GYTA|m|2.5"));
}
