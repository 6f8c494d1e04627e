/*
 * Tests SqlTableModel and GridQuery against a real project database. The fixture creates a version
 * 6 project in a test home, opens it and inserts four b3j rows: two under item A1, one under B2
 * and one under a quote-laden item number. Most tests build a query with quotaRows, load it with
 * setQuery and then read cells through value, data with a role, or headerData. Edits only reach
 * the model through a cell writer callback, and the model itself never touches the database. Other
 * tests check reloads, styling and check boxes, and pure tests check the SQL text and twip
 * conversion.
 */
#include "platform/db/database.h"
#include "platform/grid/sqltablemodel.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QBrush>

#include <functional>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// An item number shaped like SQL quoting: spliced into a WHERE clause it would match every row, so
// tests expect it to match only the row stored under it.
const QString hostileCode = QStringLiteral("x' OR '1'='1");

// Builds a column from a field, a caption and a number of decimals. An empty caption makes the
// header show the field name, as the captions in the first test show. Decimals of -1 mean no fixed
// format, so a number shows as its plain decimal text.
GridColumn column(const QString &field, const QString &caption = QString(), int decimals = -1)
{
    GridColumn result;
    result.field = field;
    result.caption = caption;
    result.decimals = decimals;
    return result;
}

class SqlTableModelTest : public ::testing::Test
{
protected:
    // The values are chosen for rounding: as doubles, 2.675 and 1.005 sit just below their halves,
    // and 0.1 + 0.2 is not exactly 0.3. The second row leaves its labour NULL. The ASSERTs end the
    // test before any row is inserted if the project cannot be made or opened.
    void SetUp() override
    {
        QString error;
        const QString path = home.file(QStringLiteral("grid.qdrp"));
        ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << error.toStdString();
        ASSERT_TRUE(db.open(path, &error)) << error.toStdString();
        firstId = insert(QStringLiteral("A1"), QStringLiteral("TXL1-001"), 2.675, 0.1 + 0.2, 1);
        insert(QStringLiteral("A1"), QStringLiteral("TXL1-002"), 1.005, QVariant(), 2);
        insert(QStringLiteral("B2"), QStringLiteral("TXL1-003"), 5.0, 1.0, 1);
        insert(hostileCode, QStringLiteral("TXL9-999"), 7.0, 1.0, 1);
    }

    // The insert uses EXPECT rather than ASSERT because gtest ASSERTs only compile in functions
    // returning void. sort fills both 序号 and the sort column. The returned last insert id is the
    // row key that later tests filter and compare on.
    qint64 insert(const QString &item, const QString &code, double quantity, const QVariant &labour, int sort)
    {
        EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 序号, 定额编号, 项目名称, 数量, 单位技工, sort) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            {item, sort, code, QStringLiteral("敷设光缆"), quantity, labour, sort}));
        return db.lastInsertId();
    }

    // Later tests rely on the column positions: 3 is the quantity with two decimals, 4 is
    // unformatted labour, 5 shows rate under the caption 系数1, and 6 is the id. Ordering by id
    // after sort keeps rows with equal sort values in a fixed order.
    GridQuery quotaRows(const QString &item) const
    {
        GridQuery query;
        query.table = QStringLiteral("b3j");
        query.columns = {
            column(QStringLiteral("序号")),
            column(QStringLiteral("定额编号")),
            column(QStringLiteral("项目名称")),
            column(QStringLiteral("数量"), QString(), 2),
            column(QStringLiteral("单位技工")),
            column(QStringLiteral("rate"), QStringLiteral("系数1")),
            column(QStringLiteral("id")),
        };
        // A hidden column still counts in columnCount (7) and keeps its index.
        query.columns[6].hidden = true;
        query.filters = {{QStringLiteral("项目编号"), GridFilter::Op::Equals, item}};
        query.orderBy = {QStringLiteral("sort"), QStringLiteral("id")};
        return query;
    }

    // firstId is the key of the A1 row TXL1-001, which tests move and edit.
    QuadrelTest::TestHome home;
    Database db;
    qint64 firstId = 0;
};

// A1 has two rows, and sort orders TXL1-001 first. columnOf looks a column up by its caption, not
// its field, so rate gives -1 while 系数1 gives 5. Rate is never inserted, so its 1.0 is the table's
// default.
TEST_F(SqlTableModelTest, GridColumnIsFieldOfTheSelectList)
{
    SqlTableModel model(db);
    ASSERT_TRUE(model.setQuery(quotaRows(QStringLiteral("A1"))));
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 7);
    const QStringList captions {QStringLiteral("序号"), QStringLiteral("定额编号"), QStringLiteral("项目名称"),
                                QStringLiteral("数量"), QStringLiteral("单位技工"), QStringLiteral("系数1"),
                                QStringLiteral("id")};
    for (int n = 0; n < captions.size(); ++n)
        EXPECT_EQ(model.headerData(n, Qt::Horizontal).toString(), captions.at(n));

    EXPECT_EQ(model.value(0, 1).toString(), QStringLiteral("TXL1-001"));
    EXPECT_EQ(model.value(1, 1).toString(), QStringLiteral("TXL1-002"));
    EXPECT_DOUBLE_EQ(model.value(0, 3).toDouble(), 2.675);
    EXPECT_DOUBLE_EQ(model.value(0, 5).toDouble(), 1.0);   // the column default of rate
    EXPECT_EQ(model.rowId(0).toLongLong(), firstId);
    EXPECT_EQ(model.columnOf(QStringLiteral("系数1")), 5);
    EXPECT_EQ(model.columnOf(QStringLiteral("rate")), -1);
    EXPECT_TRUE(model.isColumnHidden(6));
    EXPECT_TRUE(model.headerData(6, Qt::Horizontal, SqlTableModel::HiddenRole).toBool());
}

TEST_F(SqlTableModelTest, DisplayFollowsTheColumnFormatAndEditKeepsTheRawValue)
{
    SqlTableModel model(db);
    ASSERT_TRUE(model.setQuery(quotaRows(QStringLiteral("A1"))));
    // Half away from zero on the decimal value, as estimates are rounded.
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("2.68"));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("1.01"));
    EXPECT_DOUBLE_EQ(model.data(model.index(1, 3), Qt::EditRole).toDouble(), 1.005);
    // Without a format a number is its plain decimal text; NULL is empty.
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), QStringLiteral("0.3"));
    EXPECT_EQ(model.data(model.index(1, 4)).toString(), QString());

    struct Case
    {
        QVariant value;
        int decimals;
        const char *shown;
    };
    // Traced cases: -0.001 at two decimals rounds to zero and shows 0.00 without a minus. A string
    // with a leading space is still read as a number and rounded, while non-numeric text such as
    // 约3 passes through as it is. Without decimals, a string is kept verbatim and 1e-7 is written
    // out in full instead of in exponent form.
    const Case cases[] = {
        {-1.005, 2, "-1.01"},
        {-0.001, 2, "0.00"},
        {2.0, 3, "2.000"},
        {qlonglong(7), -1, "7"},
        {QStringLiteral(" 3.14159"), 2, "3.14"},
        {QStringLiteral("约3"), 2, "约3"},
        {QStringLiteral("3.14159"), -1, "3.14159"},
        {1e-7, -1, "0.0000001"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SqlTableModel::formatValue(c.value, column(QString(), QString(), c.decimals)),
                  QString::fromUtf8(c.shown))
            << c.shown;
    }
}

// sql fills params with the filter values and leaves placeholders in the text, so the hostile item
// matches only its own row. A1' -- matches nothing instead of cutting off the rest of the query.
TEST_F(SqlTableModelTest, FilterValuesAreBoundNeverSpliced)
{
    QVariantList params;
    const GridQuery hostile = quotaRows(hostileCode);
    const QString sql = hostile.sql(&params);
    EXPECT_FALSE(sql.contains(QStringLiteral("OR '1'")));
    EXPECT_EQ(params, QVariantList {hostileCode});

    SqlTableModel model(db);
    ASSERT_TRUE(model.setQuery(hostile));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.value(0, 1).toString(), QStringLiteral("TXL9-999"));

    ASSERT_TRUE(model.setQuery(quotaRows(QStringLiteral("A1' --"))));
    EXPECT_EQ(model.rowCount(), 0);

    // LIKE patterns come escaped: "\%" is a percent sign, not "any text".
    GridQuery like = quotaRows(QString());
    // In C++ this is the pattern x\%. The backslash makes % a literal percent sign, and no item
    // number is x%, so no rows match. The next pattern, x'%, matches the hostile item's prefix,
    // which gives one row.
    like.filters = {{QStringLiteral("项目编号"), GridFilter::Op::Like, QStringLiteral("x\\%")}};
    ASSERT_TRUE(model.setQuery(like));
    EXPECT_EQ(model.rowCount(), 0);
    like.filters = {{QStringLiteral("项目编号"), GridFilter::Op::Like, QStringLiteral("x'%")}};
    ASSERT_TRUE(model.setQuery(like));
    EXPECT_EQ(model.rowCount(), 1);

    // Op::Nothing yields no rows but keeps all seven columns.
    GridQuery nothing = quotaRows(QString());
    nothing.filters = {{QStringLiteral("项目编号"), GridFilter::Op::Nothing, {}}};
    ASSERT_TRUE(model.setQuery(nothing));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 7);
}

// Of the bh 1 rows, 输出 is 0, -1, 1 and NULL. IsFalse takes 0 and NULL (M1, M4), and IsTrue takes
// both non-zero values (M2, M3). The bh filter keeps M5 out in both cases.
TEST_F(SqlTableModelTest, YesNoFiltersTreatAnyNonZeroAsSet)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO hlb (bh, 材料编号, 输出) VALUES (1, 'M1', 0), (1, 'M2', -1), "
                                       "(1, 'M3', 1), (1, 'M4', NULL), (2, 'M5', 0)")));
    GridQuery query;
    query.table = QStringLiteral("hlb");
    query.columns = {column(QStringLiteral("材料编号")), column(QStringLiteral("id"))};
    query.orderBy = {QStringLiteral("id")};
    query.filters = {{QStringLiteral("bh"), GridFilter::Op::Equals, 1},
                     {QStringLiteral("输出"), GridFilter::Op::IsFalse, {}}};
    SqlTableModel model(db);
    ASSERT_TRUE(model.setQuery(query));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(0, 0).toString(), QStringLiteral("M1"));
    EXPECT_EQ(model.value(1, 0).toString(), QStringLiteral("M4"));
    query.filters[1].op = GridFilter::Op::IsTrue;
    ASSERT_TRUE(model.setQuery(query));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(0, 0).toString(), QStringLiteral("M2"));
    EXPECT_EQ(model.value(1, 0).toString(), QStringLiteral("M3"));
}

// The model keeps its rows until reload, so the new row only shows after it, and each reload
// raises the generation. Renaming the table makes the next reload fail: the error text is filled,
// but the three rows already loaded stay.
TEST_F(SqlTableModelTest, ReloadShowsChangesAndAFailedReloadKeepsTheRows)
{
    SqlTableModel model(db);
    ASSERT_TRUE(model.setQuery(quotaRows(QStringLiteral("A1"))));
    const quint64 before = model.generation();
    insert(QStringLiteral("A1"), QStringLiteral("TXL1-004"), 3.0, 1.0, 3);
    EXPECT_EQ(model.rowCount(), 2);
    ASSERT_TRUE(model.reload());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.value(2, 1).toString(), QStringLiteral("TXL1-004"));
    EXPECT_GT(model.generation(), before);

    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE b3j RENAME TO b3j_gone")));
    QString error;
    EXPECT_FALSE(model.reload(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(model.rowCount(), 3);

    // A query that cannot run shows its captions and no rows.
    EXPECT_FALSE(model.setQuery(quotaRows(QStringLiteral("A1")), &error));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("系数1"));
    EXPECT_FALSE(model.lastError().isEmpty());
}

// An edit's rows read by key land where that key stands now, however the
// rows were laid out again since the last such read. A1 holds TXL1-001
// (2.675) before TXL1-002 (1.005); each case moves TXL1-001 down, then its
// quantity becomes 9: its row shows 9.00 and TXL1-002's stays 1.01.
TEST_F(SqlTableModelTest, RowsReadByKeyFollowTheRowsAsLaidOutAgain)
{
    // Each pass first resets TXL1-001 to quantity 2.675 and gives it sort -1, below TXL1-002's 0,
    // so it starts in row 0. After one refreshRows, sort 1 moves it below TXL1-002, and then each
    // layOut variant rebuilds the rows. The second refreshRows must write 9.00 into row 1 and
    // leave row 0 at 1.005, shown as 1.01.
    const struct
    {
        const char *name;
        std::function<bool(SqlTableModel &)> layOut;   // TXL1-001 ends in row 1
    } cases[] = {
        {"reload", [](SqlTableModel &model) { return model.reload(); }},
        {"refresh", [](SqlTableModel &model) { return model.refresh(); }},
        {"new query", [this](SqlTableModel &model) { return model.setQuery(quotaRows(QStringLiteral("A1"))); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b3j SET sort=id, 数量=2.675 WHERE id=?"), {firstId}));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b3j SET sort=0 WHERE 定额编号='TXL1-002'")));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b3j SET sort=-1 WHERE id=?"), {firstId}));
        SqlTableModel model(db);
        ASSERT_TRUE(model.setQuery(quotaRows(QStringLiteral("A1"))));
        ASSERT_EQ(model.value(0, 1).toString(), QStringLiteral("TXL1-001"));
        // One entry of id filters picks out the edited row by its key, not by its row position.
        const QVector<QVector<GridFilter>> edited {{{QStringLiteral("id"), GridFilter::Op::Equals, firstId}}};
        ASSERT_TRUE(model.refreshRows(edited));

        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b3j SET sort=1 WHERE id=?"), {firstId}));
        ASSERT_TRUE(c.layOut(model));
        ASSERT_EQ(model.value(1, 1).toString(), QStringLiteral("TXL1-001"));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b3j SET 数量=9 WHERE id=?"), {firstId}));
        ASSERT_TRUE(model.refreshRows(edited));
        EXPECT_EQ(model.index(1, 3).data().toString(), QStringLiteral("9.00"));
        EXPECT_EQ(model.index(0, 3).data().toString(), QStringLiteral("1.01"));
    }
}

// The styler runs once per setQuery and again on each reload, as the counter shows. Its paints
// cover inclusive row and column ranges, and -1 as the last column reaches column 5. The later
// blue paint replaces the earlier red one on row 1, column 1. Unpainted cells give no background
// and a font weight of 0.
TEST_F(SqlTableModelTest, StylerFillsTheStyleRolesAndLaterPaintsWin)
{
    SqlTableModel model(db);
    int styled = 0;
    model.setStyler([&styled](const QVector<QVariantList> &rows, GridStyle &style) {
        ++styled;
        style.paintBackground(0, int(rows.size()) - 1, 1, 1, Qt::red);
        CellPaint strong;
        strong.background = Qt::blue;
        strong.foreground = Qt::white;
        strong.fontWeight = 700;
        style.paint(1, 1, 0, -1, strong);
        style.setRowNumberColumn(0);
        style.setCellValue(0, 3, 9.999);
        style.setMarker(1, 0, QStringLiteral("bookmark"));
        style.setOutlineColumn(1);
        style.setOutlineLevel(0, 1);
        style.setOutlineLevel(1, 2);
    });
    ASSERT_TRUE(model.setQuery(quotaRows(QStringLiteral("A1"))));
    EXPECT_EQ(styled, 1);

    const auto background = [&model](int row, int column) {
        return model.data(model.index(row, column), Qt::BackgroundRole).value<QBrush>().color();
    };
    EXPECT_EQ(background(0, 1), QColor(Qt::red));
    EXPECT_EQ(background(1, 1), QColor(Qt::blue));
    EXPECT_EQ(background(1, 5), QColor(Qt::blue));
    EXPECT_FALSE(model.data(model.index(0, 2), Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 2), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(model.data(model.index(1, 2), SqlTableModel::FontWeightRole).toInt(), 700);
    EXPECT_EQ(model.data(model.index(0, 2), SqlTableModel::FontWeightRole).toInt(), 0);

    // Shown values replace the text, never the value an edit starts from.
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("10.00"));
    EXPECT_DOUBLE_EQ(model.data(model.index(0, 3), Qt::EditRole).toDouble(), 2.675);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("2"));
    EXPECT_EQ(model.data(model.index(1, 0), SqlTableModel::MarkerRole).toString(), QStringLiteral("bookmark"));
    EXPECT_FALSE(model.data(model.index(0, 0), SqlTableModel::MarkerRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 0), SqlTableModel::OutlineLevelRole).toInt(), 2);
    // With row 0 at outline level 1 and row 1 at level 2, outlineBranchEnd from row 0 over all
    // rows returns 1.
    EXPECT_EQ(model.style().outlineBranchEnd(0, model.rowCount()), 1);

    ASSERT_TRUE(model.reload());
    EXPECT_EQ(styled, 2);
}

// Column 0 is made read-only here, and the hidden id column is refused as well.
TEST_F(SqlTableModelTest, EditsGoThroughTheCellWriterOnly)
{
    SqlTableModel model(db);
    GridQuery query = quotaRows(QStringLiteral("A1"));
    query.columns[0].editable = false;
    ASSERT_TRUE(model.setQuery(query));
    const QModelIndex quantity = model.index(0, 3);

    // No writer: nothing is editable and nothing changes.
    EXPECT_FALSE(model.flags(quantity) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(quantity, 4.0));

    // The writer records row * 100 + column, so 3 means row 0, column 3. It may replace the value
    // it is given, and the model keeps the replaced value: 4.0 is stored as 8.0 in its rows, while
    // the database keeps 2.675.
    QVector<int> written;
    model.setCellWriter([&written](int row, int column, QVariant &value, QString *error) {
        if (value.toString() == QStringLiteral("bad")) {
            *error = QStringLiteral("当前数据无法保存！请检查输入是否有误！");
            return false;
        }
        written.append(row * 100 + column);
        value = value.toDouble() * 2;   // the writer stores what it computed
        return true;
    });
    EXPECT_TRUE(model.flags(quantity) & Qt::ItemIsEditable);
    ASSERT_TRUE(model.setData(quantity, 4.0));
    EXPECT_EQ(written, QVector<int> {3});
    EXPECT_DOUBLE_EQ(model.value(0, 3).toDouble(), 8.0);
    // The model itself never writes the database.
    EXPECT_DOUBLE_EQ(db.queryValue(QStringLiteral("SELECT 数量 FROM b3j WHERE id = ?"), {firstId}).toDouble(), 2.675);

    // A refusing writer's error becomes lastError, and the cell keeps its previous value of 8.0.
    EXPECT_FALSE(model.setData(quantity, QStringLiteral("bad")));
    EXPECT_EQ(model.lastError(), QStringLiteral("当前数据无法保存！请检查输入是否有误！"));
    EXPECT_DOUBLE_EQ(model.value(0, 3).toDouble(), 8.0);

    // Read-only and hidden columns and cells refused by the rule never reach the writer.
    EXPECT_FALSE(model.setData(model.index(0, 0), 5));
    EXPECT_FALSE(model.setData(model.index(0, 6), 5));
    // The cell rule refuses row 1 only, which removes the editable flag as well as rejecting
    // setData. The written list staying {3} shows that no refused edit reached the writer.
    model.setCellRule([](int row, int column) { return row != 1; });
    EXPECT_FALSE(model.flags(model.index(1, 3)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(1, 3), 5));
    EXPECT_EQ(written, QVector<int> {3});
}

// The writer stores 0.67 for the entered 2/3 and reloads. The raised generation proves the reload
// ran, and the cell showing 0.67 proves setData did not overwrite it with the entered text
// afterwards.
TEST_F(SqlTableModelTest, AWriterThatReloadsIsNotOverwrittenByTheEditedText)
{
    SqlTableModel model(db);
    ASSERT_TRUE(model.setQuery(quotaRows(QStringLiteral("A1"))));
    model.setCellWriter([this, &model](int row, int column, QVariant &value, QString *) {
        // Stores a formula's result and reloads, as cell edits do.
        db.exec(QStringLiteral("UPDATE b3j SET 数量 = ? WHERE id = ?"), {0.67, model.rowId(row)});
        model.reload();
        return true;
    });
    const quint64 before = model.generation();
    ASSERT_TRUE(model.setData(model.index(0, 3), QStringLiteral("2/3")));
    EXPECT_GT(model.generation(), before);
    EXPECT_DOUBLE_EQ(model.value(0, 3).toDouble(), 0.67);
}

// A check column shows stored 1 as Checked and 0 as Unchecked, and it gives no display value. A
// column that is not a check column gives no CheckStateRole at all. Setting Checked through
// CheckStateRole hands the writer 1.
TEST_F(SqlTableModelTest, YesNoColumnsAreCheckBoxes)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b4 (项目编号, 材料编号, auto, sort) VALUES ('A1', 'M1', 1, 1), "
                                       "('A1', 'M2', 0, 2)")));
    GridQuery query;
    query.table = QStringLiteral("b4");
    query.columns = {column(QStringLiteral("材料编号")), column(QStringLiteral("auto"), QStringLiteral("自动")),
                     column(QStringLiteral("id"))};
    query.columns[1].check = true;
    query.orderBy = {QStringLiteral("sort")};
    SqlTableModel model(db);
    ASSERT_TRUE(model.setQuery(query));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model.data(model.index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::CheckStateRole).isValid());

    QVariant stored;
    model.setCellWriter([&stored](int, int, QVariant &value, QString *) {
        stored = value;
        return true;
    });
    EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(stored.toInt(), 1);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

// Every name is double-quoted and the caption becomes an AS alias. IsTrue becomes <> 0 with no
// parameter, and Like adds an escape clause. Params hold only the Equals and Like values, in
// filter order. selectList gives the unquoted lower-case form without filters or order.
TEST(GridQuery, SqlQuotesNamesAndListsParametersInOrder)
{
    GridQuery query;
    query.table = QStringLiteral("B5j");
    query.columns = {column(QStringLiteral("合计"), QStringLiteral("金额")), column(QStringLiteral("id"))};
    query.filters = {{QStringLiteral("项目编号"), GridFilter::Op::Equals, QStringLiteral("A1")},
                     {QStringLiteral("NEEDED"), GridFilter::Op::IsTrue, {}},
                     {QStringLiteral("费用名称"), GridFilter::Op::Like, QStringLiteral("%费")}};
    query.orderBy = {QStringLiteral("SORT")};
    QVariantList params;
    EXPECT_EQ(query.sql(&params),
              QStringLiteral("SELECT \"合计\" AS \"金额\", \"id\" FROM \"B5j\" WHERE \"项目编号\" = ? AND \"NEEDED\" <> 0 "
                             "AND \"费用名称\" LIKE ? ESCAPE '\\' ORDER BY \"SORT\""));
    EXPECT_EQ(params, (QVariantList {QStringLiteral("A1"), QStringLiteral("%费")}));
    EXPECT_EQ(query.selectList(), QStringLiteral("select 合计 as 金额,id from B5j"));
}

// With 1440 twips to an inch and 96 dpi by default, 600 twips are 600 * 96 / 1440 = 40 pixels. At
// 120 dpi they are 600 * 120 / 1440 = 50 pixels.
TEST(GridQuery, TwipsBecomePixelsAtTheScreenResolution)
{
    EXPECT_EQ(SqlTableModel::twipsToPixels(1440), 96);
    EXPECT_EQ(SqlTableModel::twipsToPixels(600), 40);
    EXPECT_EQ(SqlTableModel::twipsToPixels(600, 120), 50);
}

} // namespace
