/*
 * Pins down the table views that tableView builds for each key from a ViewContext: the select list
 * for every edition family, VAT mode and quota standard, the table and sort order, hidden columns,
 * outline flag, header height, decimals and check columns. Further tests cover itemFilter,
 * detailQuery for the detail tabs and libraryLookups for the current row. The TableViewsProject
 * fixture runs views against a real format-6 project held in AppState to check what loadbg does
 * besides building the view: the table name it records, the zero-quantity rows it deletes and the
 * rows the item filter lets through. Pure tests build contexts with contextOf instead of AppState.
 */
#include "common/appstate.h"
#include "common/rowkinds.h"
#include "estimate/detailpane.h"
#include "estimate/tableviews.h"
#include "platform/db/database.h"
#include "platform/grid/sqltablemodel.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <gtest/gtest.h>


using namespace Quadrel;

namespace {

// Every context built with vat true carries this mode; non-VAT contexts leave it empty.
const QString vatMode = QStringLiteral("营改增");
// The three edition families looped over; the empty one and 2 share the 0/2 layouts.
const QStringList families {QString(), QStringLiteral("1"), QStringLiteral("2")};

// Builds a context without AppState; the default item A1 matches the rows the fixture tests
// insert.
ViewContext contextOf(const QString &family, bool vat, const QString &standard = QString(),
                      const QString &item = QStringLiteral("A1"))
{
    ViewContext context;
    context.editionFamily = family;
    context.vatMode = vat ? vatMode : QString();
    context.quotaStandardCode = standard;
    context.itemCode = item;
    return context;
}

// Titles in column order; with hiddenOnly only the hidden ones, so for these views id ends the
// list.
QStringList titles(const GridQuery &query, bool hiddenOnly = false)
{
    QStringList list;
    for (const GridColumn &column : query.columns) {
        if (!hiddenOnly || column.hidden)
            list.append(column.title());
    }
    return list;
}

// One row of the select-list table. family: "1", "0/2" (both "" and "2")
// or "*"; vat: 0, 1 or -1 for both.
struct SelectCase
{
    const char *keys;
    const char *family;
    // 1 for VAT, 0 for plain, -1 for both.
    int vat;
    // "*" for any standard, otherwise the exact code, as in the two but32 rows.
    const char *standard;
    // %1 is filled with the view's own table, for rows shared by several keys.
    const char *selectList;
};

// Every combination of key, family, VAT mode and standard must hit exactly one row, so rows may
// neither overlap nor leave a gap.
const SelectCase selectCases[] = {
    {"but11", "1", 0, "*",
     "select 序号,表编号,工程或费用名称,建筑工程,需要安装的设备,安装工程,不需安装的设备,其他费用,预备费,总价值_人民币,总价值_外币,"
     "auto as 自动,id from b1"},
    {"but11", "1", 1, "*",
     "select 序号,表编号,工程或费用名称,建筑工程,需要安装的设备,安装工程,不需安装的设备,其他费用,预备费,总价值_人民币 as "
     "总价值_除税价,税率,总价值_增值税,总价值_含税价,总价值_外币,auto as 自动,id from b1"},
    {"but11", "0/2", 0, "*",
     "select 序号,表编号,工程或费用名称,建筑工程 as 小型建筑工程费,需要安装的设备,不需安装的设备,安装工程 as 建筑安装工程费,"
     "其他费用,预备费,总价值_人民币,总价值_外币,auto as 自动,id from b1"},
    {"but11", "0/2", 1, "*",
     "select 序号,表编号,工程或费用名称,建筑工程 as 小型建筑工程费,需要安装的设备,不需安装的设备,安装工程 as 建筑安装工程费,"
     "其他费用,预备费,总价值_人民币 as 总价值_除税价,税率,总价值_增值税,总价值_含税价,总价值_外币,auto as 自动,id from b1"},
    {"but21", "1", -1, "*", "select 序号,费用名称,依据和算法,技工费,普工费,合计,备注,OPTION,id from b2"},
    {"but21", "0/2", -1, "*", "select 序号,费用名称,依据和算法,合计,备注,OPTION,id from b2"},
    {"but31", "*", -1, "*",
     "select 序号,定额编号,项目名称,单位,数量,单位技工,单位普工,结算技工,结算普工,rate as 系数1,rate1 as 系数2,备注,定额编号1,id "
     "from b3j"},
    {"but32", "*", -1, "",
     "select 序号,定额编号,项目名称,机械名称,单位,数量,单位数量,单位单价,结算数量,结算合价,备注,auto as 自动,id from b3y"},
    {"but32", "*", -1, "#3",
     "select 序号,定额编号,项目名称,机械名称,单位,数量,单位数量,单位单价,结算数量,结算合价,吨位,运距,备注,auto as 自动,id from b3y"},
    {"but33", "*", -1, "*",
     "select 序号,定额编号,项目名称,机械名称 as 仪表名称,单位,数量,单位数量,单位单价,结算数量,结算合价,备注,auto as 自动,id from b3b"},
    {"but41 but42 but43 but44 but45", "*", 0, "*",
     "select 序号,材料编号,名称,规格程式,单位,数量,单价,合计,TYPE as 类别,SOURCE as 材料来源,备注,auto as 自动,id from %1"},
    {"but41 but42 but43 but44 but45", "*", 1, "*",
     "select 序号,材料编号,名称,规格程式,单位,数量,单价 as 除税价,税率,增值税,含税价,合计 as 除税价合计,合计_增值税 as 增值税合计,"
     "合计_含税价 as 含税价合计,TYPE as 类别,SOURCE as 材料来源,备注,auto as 自动,id from %1"},
    {"but46 but47 but48", "1", 0, "*",
     "select 序号,材料编号,名称,规格程式,单位,数量,单价,合计,TYPE as 类别,备注,auto as 自动,id from %1"},
    {"but46 but47 but48", "1", 1, "*",
     "select 序号,材料编号,名称,规格程式,单位,数量,单价 as 除税价,税率,增值税,含税价,合计 as 除税价合计,合计_增值税 as 增值税合计,"
     "合计_含税价 as 含税价合计,TYPE as 类别,备注,auto as 自动,id from %1"},
    {"but46 but47 but48", "0/2", 0, "*",
     "select 序号,材料编号,名称,外文名称,单位,数量,单价,合计,TYPE as 类别,备注,auto as 自动,id from %1"},
    {"but46 but47 but48", "0/2", 1, "*",
     "select 序号,材料编号,名称,外文名称,单位,数量,单价 as 除税价,税率,增值税,含税价,合计 as 除税价合计,合计_增值税 as 增值税合计,"
     "合计_含税价 as 含税价合计,TYPE as 类别,备注,auto as 自动,id from %1"},
    {"but51", "1", 0, "*", "select 序号,费用名称,单位,数量,单价,合计,备注,NEEDED as 自动,option,id from B5j"},
    {"but51", "1", 1, "*",
     "select 序号,费用名称,单位,数量,单价,合计 as 合计_除税价,税率,合计_增值税,合计_含税价,备注,NEEDED as 自动,option,id from B5j"},
    {"but51", "0/2", 0, "*",
     "select 序号,费用名称,备注 as 计算依据及方法,合计 as 金额,note as 备注,NEEDED as 自动,option,id from B5j"},
    {"but51", "0/2", 1, "*",
     "select 序号,费用名称,备注 as 计算依据及方法,合计 as 合计_除税价,税率,合计_增值税,合计_含税价,note as 备注,NEEDED as 自动,"
     "option,id from B5j"},
    {"but52", "*", 0, "*",
     "select 序号,费用名称,单位,数量,单价_外币,单价_折合人民币,合计_外币,合计_折合人民币,备注,NEEDED as 自动,id from B5y"},
    {"but52", "*", 1, "*",
     "select 序号,费用名称,单位,数量,单价_外币 as 单价_除税价,税率,单价_增值税,单价_含税价,单价_折合人民币,合计_外币 as 合计_除税价,"
     "合计_增值税,合计_含税价,合计_折合人民币,备注,NEEDED as 自动,id from B5y"},
};

bool familyMatches(const char *pattern, const QString &family)
{
    const QString p = QString::fromUtf8(pattern);
    if (p == QLatin1String("*"))
        return true;
    if (p == QLatin1String("1"))
        return family == QLatin1String("1");
    // Any other pattern is 0/2 and matches every family except 1, so both empty and 2.
    return family != QLatin1String("1");
}

TEST(TableViews, SelectListOfEveryKeyEditionAndVatMode)
{
    const QStringList standards {QString(), QStringLiteral("#3")};
    int checked = 0;
    // 15 keys times 3 families, 2 VAT modes and 2 standards give the 180 combinations counted at
    // the end.
    for (const QString &key : tableKeys()) {
        for (const QString &family : families) {
            for (bool vat : {false, true}) {
                for (const QString &standard : standards) {
                    const TableView view = tableView(key, contextOf(family, vat, standard));
                    ASSERT_TRUE(view.isValid()) << key.toStdString();
                    int matches = 0;
                    for (const SelectCase &c : selectCases) {
                        const QString standardPattern = QString::fromUtf8(c.standard);
                        // A row applies when its key list holds the key, its family pattern
                        // matches, its vat is -1 or equal to the mode, and its standard is * or
                        // exactly the one tried; an empty standard pattern only matches the empty
                        // standard.
                        if (!QString::fromUtf8(c.keys).split(QLatin1Char(' ')).contains(key)
                            || !familyMatches(c.family, family) || (c.vat >= 0 && (c.vat == 1) != vat)
                            || (standardPattern != QLatin1String("*") && standardPattern != standard))
                            continue;
                        ++matches;
                        QString expected = QString::fromUtf8(c.selectList);
                        if (expected.contains(QLatin1String("%1")))
                            expected = expected.arg(view.table);
                        EXPECT_EQ(view.query.selectList(), expected)
                            << key.toStdString() << " family '" << family.toStdString() << "' vat " << vat
                            << " standard " << standard.toStdString();
                    }
                    // 0 means a combination the table lacks, 2 or more means overlapping rows.
                    EXPECT_EQ(matches, 1) << key.toStdString();
                    ++checked;
                }
            }
        }
    }
    // Also fails if tableKeys() grows or shrinks, since the loop count depends on its size.
    EXPECT_EQ(checked, 15 * 3 * 2 * 2);
}

TEST(TableViews, KeysTablesAndOrder)
{
    struct Case
    {
        const char *key;
        const char *table;
        const char *order;
    };
    const Case cases[] = {
        {"but11", "b1", "SORT"},
        {"but21", "b2", "SORT"},
        {"but31", "b3j", "SUBSORT,SORT,id"},
        {"but32", "b3y", "SUBSORT,SORT,id"},
        {"but33", "b3b", "SUBSORT,SORT,id"},
        {"but41", "b4", "SORT"},
        // @: the place of the category, as the forms list them.
        {"but42", "B4j", "sort1,@,type,subSORT,SORT,id"},
        {"but43", "B4j_JL", "@,type,subSORT,SORT,id"},
        {"but44", "B4j_XY", "@,type,subSORT,SORT,id"},
        {"but45", "B4j_BX", "@,type,subSORT,SORT,id"},
        {"but46", "B4y_ZC", "@,type,subSORT,SORT,id"},
        {"but47", "B4y", "@,type,subSORT,SORT,id"},
        {"but48", "B4y_BX", "@,type,subSORT,SORT,id"},
        {"but51", "B5j", "SORT"},
        {"but52", "B5y", "SUBSORT,SORT"},
    };
    // The size check makes a new key fail here until it is added to the table.
    ASSERT_EQ(tableKeys().size(), int(std::size(cases)));
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(tableForKey(key), QString::fromUtf8(c.table));
        // Orders are compared as comma-joined lists, with '@' in the expected text replaced by
        // printCategoryPlace() first.
        EXPECT_EQ(tableView(key, contextOf({}, false)).query.orderBy.join(QLatin1Char(',')),
                  QString::fromUtf8(c.order).replace(QLatin1Char('@'), printCategoryPlace()));
    }
    // Near misses, namely prefixes of real keys, the empty key and a table name, resolve to no
    // table and an invalid view.
    for (const char *other : {"but61", "but1", "but4", "", "b1"}) {
        EXPECT_TRUE(tableForKey(QString::fromUtf8(other)).isEmpty());
        EXPECT_FALSE(tableView(QString::fromUtf8(other), contextOf({}, false)).isValid());
    }
}

TEST(TableViews, HiddenColumnsAndOutline)
{
    for (const QString &key : tableKeys()) {
        for (const QString &family : families) {
            for (bool vat : {false, true}) {
                const TableView view = tableView(key, contextOf(family, vat));
                QStringList expected;
                // Only but21, but31 and but51 hide a column besides id, and in each it sits
                // directly before id in the select list.
                if (key == QLatin1String("but21"))
                    expected << QStringLiteral("OPTION");
                else if (key == QLatin1String("but31"))
                    expected << QStringLiteral("定额编号1");
                else if (key == QLatin1String("but51"))
                    expected << QStringLiteral("option");
                expected << QStringLiteral("id");
                EXPECT_EQ(titles(view.query, true), expected) << key.toStdString();
                // Outline is on only for but21 and but51, the two keys whose views carry an OPTION
                // or option column.
                EXPECT_EQ(view.outline, key == QLatin1String("but21") || key == QLatin1String("but51"));
                EXPECT_EQ(view.headerHeight, key == QLatin1String("but11") || key == QLatin1String("but52") ? 400 : 300);
                EXPECT_EQ(view.query.columns.first().width, 600);
                // Only a column titled 自动 is a check column; a check flag on any other column
                // fails.
                for (const GridColumn &column : view.query.columns)
                    EXPECT_EQ(column.check, column.title() == QStringLiteral("自动")) << key.toStdString();
            }
        }
    }
}

// Collects the indexes of the columns with 2 and 3 decimals; every other column must report -1.
TEST(TableViews, NumberFormatsByPosition)
{
    struct Case
    {
        const char *key;
        const char *family;
        bool vat;
        QVector<int> twoPlaces;
        QVector<int> threePlaces;
    };
    // For but31, column 4 is 数量 with three places and 7 and 8 are the 结算 columns with two; for
    // but51 family 2 with VAT, 3 to 6 run from 合计_除税价 to 合计_含税价, 税率 included.
    const Case cases[] = {
        {"but11", "", false, {3, 4, 5, 6, 7, 8, 9, 10}, {}},
        {"but11", "1", true, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {}},
        {"but21", "1", false, {3, 4, 5}, {}},
        {"but21", "2", false, {3}, {}},
        {"but31", "", false, {7, 8}, {4}},
        {"but32", "", false, {8, 9}, {}},
        {"but41", "", false, {6, 7}, {5}},
        {"but47", "", true, {6, 7, 8, 9, 10, 11, 12}, {5}},
        {"but51", "1", true, {5}, {}},
        {"but51", "", false, {3}, {}},
        {"but51", "2", true, {3, 4, 5, 6}, {}},
        {"but52", "", false, {6, 7}, {}},
        {"but52", "", true, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}},
    };
    for (const Case &c : cases) {
        const TableView view = tableView(QString::fromUtf8(c.key), contextOf(QString::fromUtf8(c.family), c.vat));
        QVector<int> two, three;
        // Positions count from 0 over all columns, hidden ones included.
        for (int n = 0; n < view.query.columns.size(); ++n) {
            if (view.query.columns.at(n).decimals == 2)
                two.append(n);
            else if (view.query.columns.at(n).decimals == 3)
                three.append(n);
            else
                EXPECT_EQ(view.query.columns.at(n).decimals, -1);
        }
        EXPECT_EQ(two, c.twoPlaces) << c.key << " " << c.family << " " << c.vat;
        EXPECT_EQ(three, c.threePlaces) << c.key << " " << c.family << " " << c.vat;
    }
}

TEST(TableViews, ItemFilter)
{
    struct Case
    {
        QString code;
        GridFilter::Op op;
        QVariant value;
    };
    // An empty code gives Op::Nothing with a null value; every other code, wildcard and quote
    // characters included, is matched with Equals on its exact text.
    const Case cases[] = {
        {QString(), GridFilter::Op::Nothing, QVariant()},
        {QStringLiteral("A1"), GridFilter::Op::Equals, QStringLiteral("A1")},
        {QStringLiteral("A'1"), GridFilter::Op::Equals, QStringLiteral("A'1")},
        {QStringLiteral("A*"), GridFilter::Op::Equals, QStringLiteral("A*")},
        {QStringLiteral("A_1*"), GridFilter::Op::Equals, QStringLiteral("A_1*")},
        {QStringLiteral("50%"), GridFilter::Op::Equals, QStringLiteral("50%")},
    };
    for (const Case &c : cases) {
        const GridFilter filter = itemFilter(c.code);
        EXPECT_EQ(filter.field, QStringLiteral("项目编号"));
        EXPECT_EQ(filter.op, c.op) << c.code.toStdString();
        EXPECT_EQ(filter.value, c.value) << c.code.toStdString();
    }
}

// Every view must run against the files it is shown for: the VAT layout
// against format 6, the others against format 5 and 6.
TEST(TableViews, EveryViewRunsOnTheProjectFormats)
{
    QuadrelTest::TestHome home;
    for (const QString &version : {QStringLiteral("5"), QStringLiteral("6")}) {
        const QString path = home.file(QStringLiteral("v%1.qdrp").arg(version));
        QString error;
        ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, version, &error)) << error.toStdString();
        Database db;
        ASSERT_TRUE(db.open(path, &error));
        SqlTableModel model(db);
        for (const QString &key : tableKeys()) {
            for (const QString &family : families) {
                for (bool vat : {false, true}) {
                    // VAT layouts are only run on format 6; format 5 runs the plain ones.
                    if (vat && version != QLatin1String("6"))
                        continue;
                    for (const QString &standard : {QString(), QStringLiteral("#3")}) {
                        // setQuery must succeed, so every column named in the select list and the
                        // order must exist in that format's schema.
                        const TableView view = tableView(key, contextOf(family, vat, standard));
                        EXPECT_TRUE(model.setQuery(view.query, &error))
                            << key.toStdString() << " v" << version.toStdString() << ": " << error.toStdString();
                    }
                }
            }
        }
        // The detail queries run on both formats too, with VAT only on format 6; row id 1 need not
        // exist for the query to run.
        for (DetailTab tab : {DetailTab::Materials, DetailTab::Machines, DetailTab::Quantities}) {
            EXPECT_TRUE(model.setQuery(detailQuery(tab, 1, contextOf({}, version == QLatin1String("6"))), &error))
                << int(tab) << ": " << error.toStdString();
        }
    }
}

class TableViewsProject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        const QString path = home.file(QStringLiteral("views.qdrp"));
        ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << error.toStdString();
        ASSERT_TRUE(state.projectConnection.open(path, &error)) << error.toStdString();
        state.currentItemCode = QStringLiteral("A1");
        // VAT is on for every fixture test, and currentTableName starts at b1 so that loadbg's
        // update of it can be seen.
        state.vatMode = vatMode;
        state.currentTableName = QStringLiteral("b1");
    }

    Database &db() { return state.projectConnection; }
    // First value of the query as an int, for COUNT checks.
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db().queryValue(sql, params).toInt();
    }

    QuadrelTest::TestHome home;
    AppState state;
};

// The print tables show the categories in the order of the program's list,
// not of their names' code points (分类小计 fell between 塑料 and 木材),
// any other category after them, the 小计 rows last; a reused material of
// B4j (sort1 2) stays after them all.
TEST_F(TableViewsProject, PrintTablesListTheCategoriesAsTheFormDoes)
{
    const struct
    {
        const char *name;
        const char *type;
        int subsort;
        int sort1;
    } rows[] = {
        {"总计", "小计", 7, 1},           {"钢", "钢材及其它", 1, 1},  {"旧", "光缆", 1, 2},
        {"合计", "小计", 6, 1},           {"塑", "塑料及塑料制品", 1, 1}, {"杂", "其他", 1, 1},
        {"木", "木材及木制品", 1, 1},     {"分类小计", "小计", 4, 1}, {"光(小计)", "光缆", 2, 1},
        {"光", "光缆", 1, 1},             {"光缆", "光缆", 0, 1},      {"设", "设备", 1, 1},
    };
    // Each key has its own table, so the same twelve rows can be inserted per key without mixing;
    // SCOPED_TRACE names the key in failures.
    for (const char *key : {"but42", "but43", "but44", "but45", "but46", "but47", "but48"}) {
        SCOPED_TRACE(key);
        const TableView view = tableView(QString::fromUtf8(key), ViewContext::of(state));
        // quoteIdentifier because the table name is spliced into the SQL text.
        for (const auto &r : rows)
            ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(view.table)
                                      + QStringLiteral(" (项目编号, 名称, type, subsort, sort1) VALUES (?, ?, ?, ?, ?)"),
                                  {QStringLiteral("A1"), QString::fromUtf8(r.name), QString::fromUtf8(r.type),
                                   r.subsort, r.sort1}));
        QVariantList params;
        // sql() returns the view's statement and fills params with the item filter's value, so it
        // can be run directly.
        const QString sql = view.query.sql(&params);
        const int name = view.query.columnOf(QStringLiteral("名称"));
        ASSERT_GE(name, 0);
        QStringList shown;
        for (const QVariantList &row : db().queryRows(sql, params))
            shown << row.value(name).toString();
        // Within 光缆 the rows follow subsort 0, 1, 2; then the other named categories, then 其他,
        // then the 小计 rows by subsort 4, 6, 7; 旧 shares subsort 1 with 光 and wins on id, being
        // inserted earlier.
        QStringList expected {QStringLiteral("光缆"), QStringLiteral("光"), QStringLiteral("光(小计)"),
                              QStringLiteral("钢"), QStringLiteral("塑"), QStringLiteral("木"), QStringLiteral("设"),
                              QStringLiteral("杂"), QStringLiteral("分类小计"), QStringLiteral("合计"),
                              QStringLiteral("总计")};
        // Only B4j sets a reused material apart; elsewhere it is one of the
        // 光缆 lines, entered before 光.
        if (qstrcmp(key, "but42") == 0)
            expected << QStringLiteral("旧");
        else
            expected.insert(1, QStringLiteral("旧"));
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(TableViewsProject, ShowingAShiftTableDropsItsOwnZeroQuantityDetailRows)
{
    // Each table gets, for A1, a zero-quantity row with subsort 1, a zero-quantity 小计 with subsort
    // 2 and a row with quantity 1.5, plus a zero-quantity row for B2.
    const QString insert = QStringLiteral("INSERT INTO %1 (项目编号, 机械名称, 数量, subsort) VALUES (?, ?, ?, ?)");
    for (const QString &table : {QStringLiteral("b3y"), QStringLiteral("b3b")}) {
        ASSERT_TRUE(db().exec(insert.arg(table), {QStringLiteral("A1"), QStringLiteral("零"), 0, 1}));
        ASSERT_TRUE(db().exec(insert.arg(table), {QStringLiteral("A1"), QStringLiteral("小计"), 0, 2}));
        ASSERT_TRUE(db().exec(insert.arg(table), {QStringLiteral("A1"), QStringLiteral("有"), 1.5, 1}));
        ASSERT_TRUE(db().exec(insert.arg(table), {QStringLiteral("B2"), QStringLiteral("零"), 0, 1}));
    }

    TableView view;
    ASSERT_TRUE(loadbg(state, QStringLiteral("but32"), &view));
    EXPECT_EQ(state.currentTableName, QStringLiteral("b3y"));
    EXPECT_EQ(view.table, QStringLiteral("b3y"));
    // Of A1's three rows only 零 is deleted; 小计 and 有 remain.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM b3y WHERE 项目编号 = 'A1'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM b3y WHERE 机械名称 = '零'")), 1);   // item B2 keeps its row
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM b3b WHERE 项目编号 = 'A1'")), 3);   // not the table shown

    // Showing but33 applies the same clean-up to b3b only now.
    ASSERT_TRUE(loadbg(state, QStringLiteral("but33"), &view));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM b3b WHERE 项目编号 = 'A1'")), 2);

    // Other keys change nothing.
    EXPECT_FALSE(loadbg(state, QStringLiteral("but61"), &view));
    EXPECT_EQ(state.currentTableName, QStringLiteral("b3b"));
    EXPECT_EQ(view.table, QStringLiteral("b3b"));
}

TEST_F(TableViewsProject, WithoutAnItemEveryTableShowsCaptionsAndNoRows)
{
    // These rows have an empty 项目编号, so the zero counts below show that an empty item code matches
    // no rows, not the rows with an empty code.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO b1 (项目编号, 工程或费用名称, sort) VALUES ('', '孤行', 1)")));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO b3y (项目编号, 数量, subsort) VALUES ('', 0, 1)")));
    state.currentItemCode.clear();
    SqlTableModel model(db());
    // Every key must load and give its full column set even with no rows.
    for (const QString &key : tableKeys()) {
        TableView view;
        ASSERT_TRUE(loadbg(state, key, &view));
        ASSERT_TRUE(model.setQuery(view.query));
        EXPECT_EQ(model.rowCount(), 0) << key.toStdString();
        EXPECT_EQ(model.columnCount(), view.query.columnCount());
    }
    // The clean-up needs an item: rows without a code are not touched.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM b3y")), 1);
}

// Pattern characters in an item code are part of the code: item "A*" shows
// its own rows only, never those of A1 or A2, and a quote cannot widen the
// filter either.
TEST_F(TableViewsProject, ItemCodesMatchExactlyWhateverTheyHold)
{
    const QString insert = QStringLiteral("INSERT INTO b1 (项目编号, 工程或费用名称, sort) VALUES (?, ?, ?)");
    // Wildcard characters of LIKE and glob patterns and a code holding quotes and an OR clause,
    // each stored as its own item.
    const QStringList codes {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1"),
                             QStringLiteral("A*"), QStringLiteral("A_"), QStringLiteral("A%"),
                             QStringLiteral("A?"), QStringLiteral("A[1]"), QStringLiteral("A1' OR 'x'='x")};
    for (int n = 0; n < codes.size(); ++n)
        ASSERT_TRUE(db().exec(insert, {codes.at(n), QStringLiteral("行%1").arg(n), n + 1}));
    SqlTableModel model(db());
    for (int n = 0; n < codes.size(); ++n) {
        state.currentItemCode = codes.at(n);
        TableView view;
        ASSERT_TRUE(loadbg(state, QStringLiteral("but11"), &view));
        ASSERT_TRUE(model.setQuery(view.query));
        // Exactly one row per code: A* must not also match A1 or A2, and the quoted code must not
        // match every row.
        ASSERT_EQ(model.rowCount(), 1) << codes.at(n).toStdString();
        // Column 2 of but11 is 工程或费用名称.
        EXPECT_EQ(model.value(0, 2).toString(), QStringLiteral("行%1").arg(n)) << codes.at(n).toStdString();
    }
}

TEST_F(TableViewsProject, DetailTabsListTheRowsOfTheCurrentRow)
{
    // Rows of bh 7 with 输出 0 form the Materials tab and the one with 输出 1 the Machines tab; the bh
    // 8 row must not appear.
    const QString insert = QStringLiteral("INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 单价, 数量, 输出, 税率) "
                                          "VALUES (?, 'A1', ?, ?, ?, ?, ?, 13)");
    ASSERT_TRUE(db().exec(insert, {7, QStringLiteral("GL001"), QStringLiteral("光缆"), 2.8, 1.015, 0}));
    ASSERT_TRUE(db().exec(insert, {7, QStringLiteral("J001"), QStringLiteral("汽车式起重机"), 516.0, 0.1, 1}));
    ASSERT_TRUE(db().exec(insert, {7, QStringLiteral("GC001"), QStringLiteral("膨胀螺栓"), 1.2, 4.04, 0}));
    ASSERT_TRUE(db().exec(insert, {8, QStringLiteral("GL002"), QStringLiteral("光缆"), 3.0, 1.0, 0}));
    // The gcl lines of 记录号 7 are inserted out of 行号 order.
    const QString line = QStringLiteral("INSERT INTO gcl (记录号, 行号, 计算式, 工程量) VALUES (?, ?, ?, ?)");
    ASSERT_TRUE(db().exec(line, {7, 2, QStringLiteral("3*2"), 6}));
    ASSERT_TRUE(db().exec(line, {7, 1, QStringLiteral("1+1"), 2}));
    ASSERT_TRUE(db().exec(line, {8, 1, QStringLiteral("5"), 5}));

    const ViewContext vat = contextOf({}, true);
    SqlTableModel model(db());
    ASSERT_TRUE(model.setQuery(detailQuery(DetailTab::Materials, 7, vat)));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(0, 1).toString(), QStringLiteral("GL001"));
    EXPECT_EQ(model.value(1, 1).toString(), QStringLiteral("GC001"));
    // Column 10 is 税率 in VAT mode; without VAT the query has 10 columns.
    EXPECT_EQ(model.headerData(10, Qt::Horizontal).toString(), QStringLiteral("税率"));
    // 单价 shows two places and 数量 three.
    EXPECT_EQ(model.data(model.index(0, 5)).toString(), QStringLiteral("2.80"));
    EXPECT_EQ(model.data(model.index(0, 6)).toString(), QStringLiteral("1.015"));
    // Column 0 is id, hidden.
    EXPECT_TRUE(model.isColumnHidden(0));
    EXPECT_EQ(detailQuery(DetailTab::Materials, 7, contextOf({}, false)).columnCount(), 10);

    ASSERT_TRUE(model.setQuery(detailQuery(DetailTab::Machines, 7, vat)));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(titles(model.query()),
              (QStringList {QStringLiteral("id"), QStringLiteral("机械编号"), QStringLiteral("机械名称"), QStringLiteral("单位"),
                            QStringLiteral("台班单价"), QStringLiteral("台班数量"), QStringLiteral("系数"),
                            QStringLiteral("类别")}));
    EXPECT_EQ(model.value(0, 1).toString(), QStringLiteral("J001"));

    ASSERT_TRUE(model.setQuery(detailQuery(DetailTab::Quantities, 7, vat)));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(0, 2).toString(), QStringLiteral("1+1"));
    // 行号 1 comes first although it was inserted second.
    EXPECT_EQ(model.value(1, 2).toString(), QStringLiteral("3*2"));
    EXPECT_TRUE(model.isColumnHidden(5));

    // A null row id yields no rows, and the Library tab has no detail query at all.
    ASSERT_TRUE(model.setQuery(detailQuery(DetailTab::Materials, QVariant(), vat)));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(detailQuery(DetailTab::Library, 7, vat).isValid());
}

// Each row holds one value per column of the key's select list, e.g. quotaRow[12] is 定额编号1 and
// machineRow[3] is 机械名称.
TEST(TableViews, LibraryLookupsOfTheCurrentRow)
{
    const ViewContext context = contextOf({}, false);
    struct Case
    {
        const char *key;
        DetailTab tab;
        QVariantList row;
        QVector<LibraryGrid> lists;
        QStringList codes;
    };
    // 定额编号 carries a suffix while 定额编号1 holds the plain code, and the lookup returns the plain
    // one.
    const QVariantList quotaRow {1, QStringLiteral("TXL1-001借"), QStringLiteral("光缆"), QStringLiteral("百米"), 1, 0, 0, 0,
                                 0, 1, 1, QString(), QStringLiteral("TXL1-001"), 5};
    const QVariantList machineRow {1, QStringLiteral("TXL1-001"), QStringLiteral("光缆"), QStringLiteral("汽车式起重机"),
                                   QString(), 1, 0, 0, 0, 0, QString(), 1, 5};
    const QVariantList materialRow {1, QStringLiteral("GL001"), QStringLiteral("光缆"), QString(), QStringLiteral("m"), 1,
                                    2.8, 2.8, QStringLiteral("光缆"), QStringLiteral("自购主材"), QString(), 1, 5};
    QVariantList emptyMaterial = materialRow;
    emptyMaterial[1] = QString();
    // but31 looks up only on the Library tab, but42 also on Quantities, and an empty 材料编号 gives no
    // lookup.
    const Case cases[] = {
        {"but31", DetailTab::Library, quotaRow, {LibraryGrid::QuotaList}, {QStringLiteral("TXL1-001")}},
        {"but31", DetailTab::Materials, quotaRow, {}, {}},
        {"but32", DetailTab::Library, machineRow, {LibraryGrid::MachineList}, {QStringLiteral("汽车式起重机")}},
        {"but41", DetailTab::Library, materialRow, {LibraryGrid::MaterialList}, {QStringLiteral("GL001")}},
        {"but42", DetailTab::Quantities, materialRow, {LibraryGrid::MaterialList}, {QStringLiteral("GL001")}},
        {"but41", DetailTab::Library, emptyMaterial, {}, {}},
    };
    for (const Case &c : cases) {
        const QVector<LibraryLookup> lookups =
            libraryLookups(tableView(QString::fromUtf8(c.key), context), c.row, c.tab);
        QVector<LibraryGrid> lists;
        QStringList codes;
        for (const LibraryLookup &lookup : lookups) {
            lists.append(lookup.list);
            codes.append(lookup.code);
        }
        EXPECT_EQ(lists, c.lists) << c.key << " tab " << int(c.tab);
        EXPECT_EQ(codes, c.codes) << c.key << " tab " << int(c.tab);
    }
    // For but32 the machine list is searched on its column 2.
    EXPECT_EQ(libraryLookups(tableView(QStringLiteral("but32"), context), machineRow, DetailTab::Library).first().listColumn, 2);
}

} // namespace
