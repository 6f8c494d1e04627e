/*
 * Checks how applyTableView dresses a SqlTableModel after loadbg has chosen a table view: cell
 * backgrounds, shown text against stored edit values, bookmark markers, outline levels and hidden
 * columns, and which cells isCellEditable leaves open. Each test inserts rows for item A1 into a
 * freshly created format-6 project, calls show() with a key and reads the model role by role. The
 * StyleContext points at the bookmark array held in AppState, so the bookmarks the styling keeps
 * or drops can be read back from state afterwards. A final test shows that reload() restyles rows
 * changed in the database.
 */
#include "common/appstate.h"
#include "estimate/tablestyle.h"
#include "estimate/tableviews.h"
#include "platform/grid/sqltablemodel.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QBrush>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// A fixed colour handed to the styling through the context, so column-0 cells can be compared with
// it exactly.
const QColor buttonFace(212, 208, 200);

class TableStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        const QString path = home.file(QStringLiteral("style.qdrp"));
        ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << error.toStdString();
        ASSERT_TRUE(state.projectConnection.open(path, &error)) << error.toStdString();
        // Every insert below writes 项目编号 'A1', so rows only appear when this code matches.
        state.currentItemCode = QStringLiteral("A1");
        context.buttonFace = buttonFace;
        // The context borrows the array owned by state; both are fixture members, so the pointer
        // stays valid for the whole test and the styling's rewrite shows up in state.bookmarkRows.
        context.bookmarkRows = &state.bookmarkRows;
    }

    Database &db() { return state.projectConnection; }

    // Shows key the way the estimate window does.
    void show(const QString &key)
    {
        // loadbg must run first: it resolves the key to a view from the item code, edition family,
        // VAT mode and standard held in state.
        TableView view;
        ASSERT_TRUE(loadbg(state, key, &view));
        // Kept because editable() judges cells against the view last shown.
        shown = view;
        QString error;
        ASSERT_TRUE(applyTableView(model, view, &context, &error)) << error.toStdString();
    }

    // An unpainted cell yields an invalid variant and so a default brush, which is why absence is
    // tested with painted() instead.
    QColor background(int row, int column) const
    {
        return model.data(model.index(row, column), Qt::BackgroundRole).value<QBrush>().color();
    }
    bool painted(int row, int column) const
    {
        return model.data(model.index(row, column), Qt::BackgroundRole).isValid();
    }
    QString shownText(int row, int column) const { return model.data(model.index(row, column)).toString(); }
    // Passes the current row count so that rules tied to the last row can apply.
    bool editable(int row, int column) const { return isCellEditable(shown, model.rows(), row, column); }

    QuadrelTest::TestHome home;
    AppState state;
    StyleContext context;
    // Declared after state, so it is constructed after the connection it binds to; member order
    // matters here.
    SqlTableModel model {state.projectConnection};
    TableView shown;
};

// With the order SUBSORT, SORT, id the rows appear as inserted: entry, chapter, entry, then the
// 小计, 折扣 and 总计 rows with subsort 2, 3 and 4 at rows 3 to 5.
TEST_F(TableStyleTest, QuotaTableMarksTheStructureRowsNumbersRowsAndKeepsBookmarksOffTheLastRow)
{
    const QString insert = QStringLiteral("INSERT INTO b3j (项目编号, 序号, 定额编号, 项目名称, 数量, 定额编号1, SUBSORT, sort) "
                                          "VALUES ('A1', ?, ?, ?, ?, ?, ?, ?)");
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("1"), QStringLiteral("TXL1-001"), QStringLiteral("施工测量"), 2.5,
                                   QStringLiteral("TXL1-001"), 1, 1}));
    ASSERT_TRUE(db().exec(insert, {QString(), QString(), QStringLiteral("第一章"), QVariant(), QString(), 1, 2}));
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("2"), QStringLiteral("TXL1-002"), QStringLiteral("敷设光缆"), 1.0,
                                   QStringLiteral("TXL1-002"), 1, 3}));
    ASSERT_TRUE(db().exec(insert, {QString(), QString(), QStringLiteral("小计"), QVariant(), QString(), 2, 1}));
    ASSERT_TRUE(db().exec(insert, {QString(), QString(), QStringLiteral("折扣(5%)"), QVariant(), QString(), 3, 1}));
    ASSERT_TRUE(db().exec(insert, {QString(), QString(), QStringLiteral("总计"), QVariant(), QString(), 4, 1}));
    // Bookmarks are 1-based grid rows: 2 lands on row index 1, 6 is the last of the six rows and
    // is dropped, 9 is past the end and 0 is an empty slot; the kept value is packed to the front,
    // giving {2, 0, 0, 0}.
    state.bookmarkRows = {2, 6, 0, 9};

    show(QStringLiteral("but31"));
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_EQ(background(0, 0), buttonFace);
    // Columns 7 and 8 are 结算技工 and 结算普工 in this select list.
    EXPECT_EQ(background(0, 7), highlightColor());
    EXPECT_EQ(background(2, 8), highlightColor());
    EXPECT_FALSE(painted(0, 3));
    EXPECT_FALSE(painted(1, 3));   // a chapter row between entries is not marked
    for (int row : {3, 4, 5}) {
        EXPECT_EQ(background(row, 0), markColor());
        EXPECT_EQ(background(row, 3), markColor());
        EXPECT_EQ(background(row, 7), markColor());
    }
    // Column 0 shows the grid row numbers; the stored 序号 stays the edit value.
    EXPECT_EQ(shownText(1, 0), QStringLiteral("2"));
    EXPECT_EQ(shownText(5, 0), QStringLiteral("6"));
    // Row 1 is the chapter row inserted with an empty 序号, so its edit value stays empty while it
    // shows 2.
    EXPECT_EQ(model.data(model.index(1, 0), Qt::EditRole).toString(), QString());
    // 数量 has three decimals, so 2.5 shows as 2.500.
    EXPECT_EQ(shownText(0, 4), QStringLiteral("2.500"));

    EXPECT_EQ(model.data(model.index(1, 0), SqlTableModel::MarkerRole).toString(), bookmarkMarker());
    EXPECT_FALSE(model.data(model.index(5, 0), SqlTableModel::MarkerRole).isValid());
    EXPECT_EQ(state.bookmarkRows, (std::array<int, 4> {2, 0, 0, 0}));

    // Computed columns and structure rows are read-only; a percentage row is kept by hand.
    EXPECT_TRUE(editable(0, 4));
    // Column 4 is 数量; 7 and 8 are the 结算 columns, 13 is id, and in column 2 row 3 is 小计 while row
    // 4 is 折扣(5%).
    EXPECT_FALSE(editable(0, 7));
    EXPECT_FALSE(editable(0, 8));
    EXPECT_FALSE(editable(0, 13));
    EXPECT_FALSE(editable(3, 2));
    EXPECT_TRUE(editable(4, 2));
}

// No rows exist, so every bookmark is out of range and all four slots are cleared.
TEST_F(TableStyleTest, BookmarksAreDroppedWhenTheTableIsEmpty)
{
    state.bookmarkRows = {1, 0, 3, 0};
    show(QStringLiteral("but31"));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(state.bookmarkRows, (std::array<int, 4> {0, 0, 0, 0}));
}

TEST_F(TableStyleTest, ShiftTablesHighlightTheirLastRowAndLockGeneratedLines)
{
    // With standard #3 the select list gains 吨位 and 运距 at 10 and 11, putting 备注 at 12 and 自动 at
    // 13.
    state.quotaStandardCode = QStringLiteral("#3");
    const QString insert = QStringLiteral("INSERT INTO b3y (项目编号, 机械名称, 数量, 单位单价, auto, subsort, sort) "
                                          "VALUES ('A1', ?, ?, 516, ?, ?, ?)");
    // Row 0 has auto 1, row 1 auto 0, and 总计 has subsort 6 and so sorts last.
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("汽车式起重机"), 2, 1, 1, 1}));
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("手工机械"), 1, 0, 1, 2}));
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("总计"), QVariant(), 0, 6, 1}));
    show(QStringLiteral("but32"));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(background(0, 8), highlightColor());
    EXPECT_FALSE(painted(0, 3));
    // The last row is highlighted in columns 0 and 3, and column 0 still shows its grid row
    // number.
    EXPECT_EQ(background(2, 3), highlightColor());
    EXPECT_EQ(background(2, 0), highlightColor());
    EXPECT_EQ(shownText(2, 0), QStringLiteral("3"));

    // A generated line keeps its price, tonnage, distance and 自动 box open.
    EXPECT_FALSE(editable(0, 5));
    // Column 5, 数量, is locked only on row 0 with auto 1; row 1 with auto 0 keeps it open.
    EXPECT_TRUE(editable(0, 7));
    EXPECT_TRUE(editable(0, 10));
    EXPECT_TRUE(editable(0, 11));
    EXPECT_TRUE(editable(0, 13));
    EXPECT_TRUE(editable(1, 5));
    // Without the standard the two tonnage columns go, so 10 becomes 备注 and 11 becomes 自动.
    state.quotaStandardCode.clear();
    show(QStringLiteral("but32"));
    EXPECT_FALSE(editable(0, 10));   // 备注 without the tonnage columns
    EXPECT_TRUE(editable(0, 11));    // 自动
}

// In VAT mode 单价 expands into 除税价, 税率, 增值税 and 含税价 and the total into three columns, giving 18
// with 自动 second to last and id last.
TEST_F(TableStyleTest, MaterialTablesMarkHandKeptRowsAndLockGeneratedValues)
{
    state.vatMode = QStringLiteral("营改增");
    const QString insert =
        QStringLiteral("INSERT INTO b4 (项目编号, 材料编号, 名称, 数量, 单价, auto, sort) VALUES ('A1', ?, ?, 2, 3, ?, ?)");
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("GL001"), QStringLiteral("光缆"), 1, 1}));
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("BCZC001"), QStringLiteral("补充材料"), 0, 2}));
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("X"), QString(), 1, 3}));
    show(QStringLiteral("but41"));
    ASSERT_EQ(model.rowCount(), 3);
    const int columns = model.columnCount();
    ASSERT_EQ(columns, 18);

    EXPECT_FALSE(painted(0, 1));
    EXPECT_EQ(background(1, 1), markColor());
    // columns - 2 is 自动, still painted in the marked row.
    EXPECT_EQ(background(1, columns - 2), markColor());
    EXPECT_EQ(background(1, 5), highlightColor());
    EXPECT_EQ(background(0, 9), highlightColor());
    EXPECT_EQ(background(1, 0), buttonFace);
    EXPECT_EQ(shownText(0, 0), QStringLiteral("1"));
    // 数量 shows three places and 除税价 two, so 2 becomes 2.000 and 3 becomes 3.00.
    EXPECT_EQ(shownText(0, 5), QStringLiteral("2.000"));
    EXPECT_EQ(shownText(0, 6), QStringLiteral("3.00"));

    // Generated row: code, quantity and the three totals are the engine's.
    for (int column : {1, 5, 10, 11, 12})
        EXPECT_FALSE(editable(0, column)) << column;
    for (int column : {2, 6, 7, 13, 14, 16})
        EXPECT_TRUE(editable(0, column)) << column;
    // Hand-kept row: everything but the id.
    for (int column = 0; column < columns - 1; ++column)
        EXPECT_TRUE(editable(1, column)) << column;
    // The last column is id, locked even on a hand-kept row.
    EXPECT_FALSE(editable(1, columns - 1));
    // A generated row without a name cannot be edited at all.
    for (int column = 0; column < columns; ++column)
        EXPECT_FALSE(editable(2, column)) << column;
}

// option 1, 2 and 0 become the outline levels on column 1.
TEST_F(TableStyleTest, OtherCostsShowTheGrandTotalOutlineAndALockedTotalRow)
{
    const QString insert = QStringLiteral("INSERT INTO B5j (项目编号, 序号, 费用名称, 合计, NEEDED, option, subsort, sort) "
                                          "VALUES ('A1', ?, ?, ?, 1, ?, ?, ?)");
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("1"), QStringLiteral("建设用地及综合赔补费"), 10, 1, 1, 1}));
    ASSERT_TRUE(db().exec(insert, {QString(), QStringLiteral("(1)"), 4, 2, 2, 2}));
    ASSERT_TRUE(db().exec(insert, {QString(), QStringLiteral("总计"), 100, 0, 0, 3}));
    context.grandTotal = 123.456;

    show(QStringLiteral("but51"));   // family 0/2, not VAT: 金额 is column 3
    ASSERT_EQ(model.rowCount(), 3);
    // 123.456 is rounded to two places for display while EditRole still returns the stored 100.
    EXPECT_EQ(shownText(2, 3), QStringLiteral("123.46"));
    EXPECT_DOUBLE_EQ(model.data(model.index(2, 3), Qt::EditRole).toDouble(), 100.0);
    EXPECT_EQ(shownText(0, 3), QStringLiteral("10.00"));
    EXPECT_EQ(background(0, 2), highlightColor());
    EXPECT_EQ(model.data(model.index(1, 1), SqlTableModel::OutlineLevelRole).toInt(), 2);
    EXPECT_EQ(model.data(model.index(2, 1), SqlTableModel::OutlineLevelRole).toInt(), 0);
    EXPECT_EQ(model.style().outlineColumn(), 1);
    // Row 1 is the only deeper row after row 0 before the level-0 row, so row 0's branch ends at
    // index 1.
    EXPECT_EQ(model.style().outlineBranchEnd(0, model.rowCount()), 1);

    EXPECT_TRUE(editable(0, 3));
    for (int column = 0; column < model.columnCount(); ++column)
        EXPECT_FALSE(editable(2, column)) << column;

    // Family 1 inserts 单位, 数量 and 单价, moving 合计 to column 5; the grand total follows it there.
    state.editionFamily = QStringLiteral("1");
    show(QStringLiteral("but51"));
    EXPECT_EQ(shownText(2, 5), QStringLiteral("123.46"));
    EXPECT_EQ(background(1, 5), highlightColor());
}

// In family 1 the columns run 序号, 费用名称, 依据和算法, 技工费, 普工费, 合计, 备注, OPTION, id, so 3 to 5 are the
// amounts.
TEST_F(TableStyleTest, FeeTableOutlineFromOptionAndReadOnlyAmounts)
{
    state.editionFamily = QStringLiteral("1");
    const QString insert = QStringLiteral("INSERT INTO b2 (项目编号, 序号, 费用名称, 合计, OPTION, sort) VALUES ('A1', ?, ?, ?, ?, ?)");
    ASSERT_TRUE(db().exec(insert, {QString(), QStringLiteral("建筑安装工程费"), 1000, 0, 1}));
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("一"), QStringLiteral("直接费"), 800, 1, 2}));
    ASSERT_TRUE(db().exec(insert, {QStringLiteral("(一)"), QStringLiteral("直接工程费"), 700, 2, 3}));
    show(QStringLiteral("but21"));
    ASSERT_EQ(model.rowCount(), 3);
    for (int column : {3, 4, 5})
        EXPECT_EQ(background(0, column), highlightColor());
    EXPECT_FALSE(painted(0, 6));
    // OPTION gives levels 0, 1 and 2, so row 0's branch runs to index 2.
    EXPECT_EQ(model.data(model.index(2, 1), SqlTableModel::OutlineLevelRole).toInt(), 2);
    EXPECT_EQ(model.style().outlineBranchEnd(0, 3), 2);
    EXPECT_TRUE(model.isColumnHidden(7));
    EXPECT_TRUE(editable(1, 2));
    EXPECT_FALSE(editable(1, 5));
}

TEST_F(TableStyleTest, ReloadAfterAnEditRestylesTheRows)
{
    const QString insert =
        QStringLiteral("INSERT INTO b4 (项目编号, 材料编号, 名称, auto, sort) VALUES ('A1', 'GL001', '光缆', 1, 1)");
    ASSERT_TRUE(db().exec(insert));
    show(QStringLiteral("but41"));
    EXPECT_FALSE(painted(0, 1));
    // The change bypasses the model; reload() re-queries and restyles, so the row now counts as
    // auto 0 and column 1 gets the mark.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE b4 SET auto = 0")));
    ASSERT_TRUE(model.reload());
    EXPECT_EQ(background(0, 1), markColor());
}

} // namespace
