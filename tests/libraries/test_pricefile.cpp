// Price files: what opens as one, the editor's material list, a typed
// market price reaching jgk and the linked rows, search, and the trimmed
// copy of save-as.
#include "libraries/pricefile.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

const char *const priceSchema = R"(
CREATE TABLE xt (id INTEGER PRIMARY KEY AUTOINCREMENT, zy TEXT, yj TEXT);
CREATE TABLE jgk (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT COLLATE NOCASE, scdj REAL);
CREATE TABLE jgsy (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT COLLATE NOCASE, cjid1 TEXT COLLATE NOCASE,
                   scdj REAL, note TEXT);
)";

// A price file in folder: A at its quota price 10, B at 22 (quota 20), C at
// 3 (no quota price), D with a price that is no number, E not in the
// library, and a second row of B that never counts. B01 and B02 take the
// price of B.
QString makePriceFile(const QString &path)
{
    Database db;
    EXPECT_TRUE(db.create(path));
    EXPECT_TRUE(db.execScript(u(priceSchema)));
    EXPECT_TRUE(db.exec(u("INSERT INTO xt (zy, yj) VALUES ('z', '依据一'), ('z', '依据二')")));
    const QVector<QVariantList> prices {{u("A"), 10.0}, {u("B"), 22.0}, {u("C"), 3.0},
                                        {u("D"), u("abc")}, {u("E"), 7.0}, {u("B"), 99.0}};
    for (const QVariantList &price : prices)
        EXPECT_TRUE(db.exec(u("INSERT INTO jgk (cjid, scdj) VALUES (?, ?)"), price));
    EXPECT_TRUE(db.exec(u("INSERT INTO jgsy (cjid, cjid1, scdj, note) VALUES ('X', 'B', 22, 'b'), ('Y', 'B', 22, 'b'),"
                          " ('X', 'C', 3, 'c')")));
    return path;
}

// The library: A 10, B 20, C without a price, D 5.
void makeLibrary(Database &library)
{
    ASSERT_TRUE(library.openMemory());
    ASSERT_TRUE(library.execScript(u("CREATE TABLE clk (id INTEGER PRIMARY KEY, 材料编号 TEXT, 材料名称 TEXT,"
                                     " 规格程式 TEXT, 单位 TEXT, 单价 REAL);")));
    const QVector<QVariantList> rows {{1, u("A"), u("光缆"), u("GYTA"), u("m"), 10.0},
                                      {2, u("B"), u("尾纤"), u("FC"), u("条"), 20.0},
                                      {3, u("C"), u("电缆挂钩"), u("25mm"), u("只"), QVariant()},
                                      {4, u("D"), u("镀锌铁线"), u("φ3"), u("kg"), 5.0}};
    for (const QVariantList &row : rows)
        ASSERT_TRUE(library.exec(u("INSERT INTO clk VALUES (?, ?, ?, ?, ?, ?)"), row));
}

QStringList codes(const QVector<PriceListRow> &rows)
{
    QStringList list;
    for (const PriceListRow &row : rows)
        list.append(row.code);
    return list;
}

// The editor's grid reads the list from a scratch table: each row at its
// position (id = position + 1), a typed price on the row it was typed in,
// a second fill replacing the first.
TEST(PriceFile, TheListTableHoldsTheRowsByPositionAndTakesATypedPrice)
{
    Database list;
    QString error;
    ASSERT_TRUE(list.openMemory(&error)) << qPrintable(error);
    ASSERT_TRUE(createPriceListTable(list, &error)) << qPrintable(error);
    const auto row = [](const char *code, double quota, double market) {
        PriceListRow r;
        r.code = QString::fromUtf8(code);
        r.name = r.code + QStringLiteral("名");
        r.quotaPrice = quota;
        r.marketPrice = market;
        return r;
    };
    ASSERT_TRUE(writePriceListTable(list, {row("X1", 1, 1), row("X2", 2, 2.5)}, &error)) << qPrintable(error);
    ASSERT_TRUE(writePriceListTable(list, {row("M1", 10, 12), row("M2", 20, 20), row("M3", 3, 4)}, &error))
        << qPrintable(error);
    ASSERT_TRUE(showPriceListMarketPrice(list, 1, 21.5, &error)) << qPrintable(error);
    QStringList rows;
    for (const QVariantList &r : list.queryRows(QStringLiteral("SELECT id, 材料编号, 定额单价, 市场单价 FROM ")
                                                + priceListTable() + QStringLiteral(" ORDER BY id")))
        rows.append(QStringLiteral("%1 %2 %3 %4").arg(r.value(0).toString(), r.value(1).toString(),
                                                      r.value(2).toString(), r.value(3).toString()));
    EXPECT_EQ(rows, (QStringList {QStringLiteral("1 M1 10 12"), QStringLiteral("2 M2 20 21.5"),
                                  QStringLiteral("3 M3 3 4")}));
}

} // namespace

TEST(PriceFile, OpensOnlyPriceFiles)
{
    QuadrelTest::TestHome home;
    const QString good = makePriceFile(home.file(u("好.qdpf")));
    const QString text = home.file(u("文本.qdpf"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html>not a price file</html>");
    file.close();
    const QString project = home.file(u("工程.qdpf"));
    {
        Database db;
        ASSERT_TRUE(db.create(project));
        ASSERT_TRUE(db.execScript(u("CREATE TABLE xt (yj TEXT); CREATE TABLE jgk (cjid TEXT, scdj REAL);")));
    }
    const QString shipped = QuadrelTest::shareDir() + u("/价格文件/通信材料信息价2017.qdpf");
    const struct
    {
        QString path;
        bool opens;
    } cases[] = {{good, true}, {shipped, true}, {text, false}, {project, false}, {home.file(u("无.qdpf")), false}};
    for (const auto &c : cases) {
        PriceFile price;
        QString error;
        EXPECT_EQ(price.open(c.path, &error), c.opens) << c.path.toStdString();
        EXPECT_EQ(error, c.opens ? QString() : u("[") + QFileInfo(c.path).completeBaseName() + u("]不是价格文件！"));
        EXPECT_EQ(isPriceFile(c.path), c.opens);
    }
    EXPECT_FALSE(QFile::exists(home.file(u("无.qdpf"))));
}

// All materials: A equal (10, plain), B 22 against 20 (bold), C 3 against
// no quota price (bold), D's file price is no number so its quota price
// 5 stands. Differing only: B and C. The copy would drop A alone.
TEST(PriceFile, TheListShowsFilePricesThatDifferInBold)
{
    QuadrelTest::TestHome home;
    PriceFile file;
    ASSERT_TRUE(file.open(makePriceFile(home.file(u("p.qdpf")))));
    Database library;
    makeLibrary(library);

    QVector<QPair<int, int>> steps;
    const QVector<PriceListRow> all =
        fillPriceList(library, file, false, nullptr, [&](int value, int maximum) { steps.append({value, maximum}); });
    ASSERT_EQ(codes(all), QStringList({u("A"), u("B"), u("C"), u("D")}));
    const struct
    {
        double market;
        bool bold;
    } expected[] = {{10, false}, {22, true}, {3, true}, {5, false}};
    for (int row = 0; row < 4; ++row) {
        EXPECT_DOUBLE_EQ(all.at(row).marketPrice.toDouble(), expected[row].market) << row;
        EXPECT_EQ(all.at(row).differs, expected[row].bold) << row;
    }
    EXPECT_EQ(all.at(1).name, u("尾纤"));
    EXPECT_EQ(steps, (QVector<QPair<int, int>> {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {0, 5}}));
    EXPECT_EQ(codes(fillPriceList(library, file, true)), QStringList({u("B"), u("C")}));
    EXPECT_EQ(unchangedPriceCodes(all), QStringList({u("A")}));
}

TEST(PriceFile, ATypedPriceReachesTheFileAndTheLinkedRows)
{
    QuadrelTest::TestHome home;
    PriceFile file;
    ASSERT_TRUE(file.open(makePriceFile(home.file(u("p.qdpf")))));
    Database &db = file.database();
    QString error;

    ASSERT_TRUE(file.setMarketPrice(u("B"), u(" 25.5 "), &error)) << error.toStdString();
    EXPECT_EQ(db.queryRows(u("SELECT scdj FROM jgk WHERE cjid='B' ORDER BY id")),
              (QVector<QVariantList> {{25.5}, {99.0}}));
    EXPECT_EQ(db.queryRows(u("SELECT cjid, scdj FROM jgsy ORDER BY id")),
              (QVector<QVariantList> {{u("X"), 25.5}, {u("Y"), 25.5}, {u("X"), 3.0}}));

    // A code without a row gets one.
    ASSERT_TRUE(file.setMarketPrice(u("F"), u("8"), &error));
    double price = 0;
    EXPECT_TRUE(file.marketPrice(u("F"), &price));
    EXPECT_DOUBLE_EQ(price, 8);

    // Text with a unit is no price: nothing changes anywhere.
    for (const char *text : {"12.5元", "", "abc", "1,5"}) {
        error.clear();
        EXPECT_FALSE(file.setMarketPrice(u("C"), u(text), &error)) << text;
        EXPECT_EQ(error, marketPriceNotNumberMessage());
    }
    EXPECT_TRUE(file.marketPrice(u("C"), &price));
    EXPECT_DOUBLE_EQ(price, 3);
    EXPECT_DOUBLE_EQ(db.queryValue(u("SELECT scdj FROM jgsy WHERE cjid1='C'")).toDouble(), 3);

    EXPECT_EQ(file.basis(), u("依据一"));
    ASSERT_TRUE(file.setBasis(u("新依据")));
    EXPECT_EQ(db.queryRows(u("SELECT yj FROM xt ORDER BY id")), (QVector<QVariantList> {{u("新依据")}, {u("依据二")}}));
}

// Opening a second file lets go of the first: edits reach the second.
TEST(PriceFile, OpeningAnotherFileSwitchesToIt)
{
    QuadrelTest::TestHome home;
    PriceFile file;
    ASSERT_TRUE(file.open(makePriceFile(home.file(u("一.qdpf")))));
    ASSERT_TRUE(file.open(makePriceFile(home.file(u("二.qdpf")))));
    EXPECT_EQ(file.path(), home.file(u("二.qdpf")));
    ASSERT_TRUE(file.setMarketPrice(u("A"), u("11")));
    PriceFile first;
    ASSERT_TRUE(first.open(home.file(u("一.qdpf"))));
    double price = 0;
    EXPECT_TRUE(first.marketPrice(u("A"), &price));
    EXPECT_DOUBLE_EQ(price, 10);
    PriceFile second;
    ASSERT_TRUE(second.open(home.file(u("二.qdpf"))));
    EXPECT_TRUE(second.marketPrice(u("A"), &price));
    EXPECT_DOUBLE_EQ(price, 11);
}

// Save-as: the copy loses the row of A (at its quota price) and keeps the
// rest; the open file keeps every row; a target that existed is replaced
// whole and nothing is left beside it; the open file as target is refused.
TEST(PriceFile, SaveAsDropsUnchangedPricesFromTheCopyOnly)
{
    QuadrelTest::TestHome home;
    PriceFile file;
    const QString source = makePriceFile(home.file(u("p.qdpf")));
    ASSERT_TRUE(file.open(source));
    const QString target = home.file(u("copy.qdpf"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents of the target");
    old.close();

    QString error;
    ASSERT_TRUE(file.saveTrimmedCopy(target, {u("A")}, &error)) << error.toStdString();
    PriceFile copy;
    ASSERT_TRUE(copy.open(target));
    EXPECT_EQ(copy.database().queryRows(u("SELECT cjid FROM jgk ORDER BY id")),
              (QVector<QVariantList> {{u("B")}, {u("C")}, {u("D")}, {u("E")}, {u("B")}}));
    EXPECT_EQ(file.database().queryValue(u("SELECT count(*) FROM jgk")).toInt(), 6);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({u("copy.qdpf"), u("p.qdpf")}));

    for (const QString &same : QStringList {source, home.path() + u("/./p.qdpf")}) {
        error.clear();
        EXPECT_FALSE(file.saveTrimmedCopy(same, {u("A"), u("B")}, &error));
        EXPECT_EQ(error, saveOntoOpenFileMessage());
    }
    EXPECT_EQ(file.database().queryValue(u("SELECT count(*) FROM jgk")).toInt(), 6);
}

TEST(PriceFile, SearchBeginsBelowTheCurrentRow)
{
    QVector<PriceListRow> rows(4);
    const char *const data[][2] = {{"GL001", "光缆"}, {"12A", "Abc线"}, {"GL002", "光缆接头"}, {"120", "abd"}};
    for (int i = 0; i < 4; ++i) {
        rows[i].code = u(data[i][0]);
        rows[i].name = u(data[i][1]);
    }
    const struct
    {
        const char *text;
        int from;
        int found;
    } cases[] = {
        // Text that begins with a letter looks among the names only: "GL" finds
        // no code.
        {"光缆", 0, 0},  {"光缆", 1, 2},  {"ab", 0, 1},   {"AB", 2, 3}, {"12", 0, 1},
        {"12", 2, 3},    {"1", 0, 1},     {"GL", 0, -1},  {"光缆接", 0, 2}, {"线", 0, -1},
        {"", 0, -1},     {"abd", 4, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(findPriceListRow(rows, u(c.text), c.from), c.found) << c.text << " from " << c.from;
}

// The compact prices hold what the list of prices holds: the first row of a
// code with a number counts (a row of text that is no number sets none, a
// later row changes none), codes are compared as written, and a code the
// file does not price is not found. Here, besides the prices above: D
// priced by a later row of 4.5, 材1 at 2.25, lower-case a apart from A.
TEST(PriceFile, TheCompactPricesHoldWhatTheListOfPricesHolds)
{
    QuadrelTest::TestHome home;
    const QString path = makePriceFile(home.file(u("信息价.qdpf")));
    {
        Database db;
        ASSERT_TRUE(db.open(path));
        for (const QVariantList &price : QVector<QVariantList> {{u("D"), 4.5}, {u("材1"), u(" 2.25 ")}, {u("a"), 1.0}})
            ASSERT_TRUE(db.exec(u("INSERT INTO jgk (cjid, scdj) VALUES (?, ?)"), price));
    }
    PriceFile file;
    ASSERT_TRUE(file.open(path));
    MarketPrices prices;
    QString error;
    ASSERT_TRUE(file.readMarketPrices(&prices, &error)) << error.toStdString();
    const QHash<QString, double> listed = file.marketPrices();
    EXPECT_EQ(prices.size(), listed.size());
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        const int at = prices.indexOf(it.key());
        ASSERT_GE(at, 0) << it.key().toStdString();
        EXPECT_DOUBLE_EQ(prices.price(at), it.value()) << it.key().toStdString();
    }
    const struct
    {
        const char *code;
        double price; // below 0: not priced
    } cases[] = {{"A", 10}, {"a", 1}, {"B", 22}, {"D", 4.5}, {"材1", 2.25}, {"E", 7}, {"F", -1}, {"", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const int at = prices.indexOf(u(c.code));
        if (c.price < 0) {
            EXPECT_EQ(at, -1);
            continue;
        }
        ASSERT_GE(at, 0);
        EXPECT_DOUBLE_EQ(prices.price(at), c.price);
    }
}
