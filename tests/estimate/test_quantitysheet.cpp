// The quantity take-off sheet of a 表三甲 quota row: lines, their numbers,
// the row quantity they give and what follows from it.
#include "common/quotalibrary.h"
#include "common/rowkinds.h"
#include "estimate/graphicformula.h"
#include "estimate/quantitysheet.h"
#include "projectfiles/projectschema.h"
#include "support/projectfixture.h"
#include "support/testhome.h"
#include "support/staleness.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using QuadrelTest::TestHome;

namespace {

// Item T1 with two quota rows and the 小计, 合计 and 总计 of 表三甲. The
// sheet's row: unit 百米, 0.46 skilled and 0.12 ordinary days a unit,
// quantity 5 typed. The other row holds 1.08 and 0.76 settled days.
struct SheetProject
{
    // Builds the fixture in four chained steps: it copies the shared quota library into the home's
    // 定额文件 folder, creates a version-6 project, opens it and selects library db. Because they are
    // joined with &&, a failing step skips the rest, and ready is true only when all four succeed.
    SheetProject()
    {
        const QString libraries = home.file(u("定额文件"));
        QDir().mkpath(libraries);
        const QString project = home.file(u("sheet.qdrp"));
        ready = QFile::copy(QuadrelTest::shareDir() + u("/定额文件/db.qdlb"), libraries + u("/db.qdlb"))
            && QuadrelTest::createProjectAtVersion(project, u("6"))
            && openProjectDatabase(state.projectConnection, project) && SelectQuotaLibrary(state, u("db"));
        // Names the item and table that every row inserted below belongs to, T1 in b3j.
        state.currentItemCode = u("T1");
        state.currentTableName = u("b3j");
        // Only this row's id is kept as the sheet's row. Its typed 数量 of 5 is overwritten once
        // lines are saved, so 120 and 80 make it 2.
        quota = insert("INSERT INTO b3j (项目编号, 定额编号, 章号, 项目名称, 单位, 数量, 单位技工, 单位普工, SUBSORT, sort) "
                       "VALUES ('T1', 'TXL1-002', 'TXL1', '测量', ?, 5, 0.46, 0.12, 1, 1)",
                       {u("百米")});
        // The second quota row has settled days but no per-unit days. 总计 adds these to the sheet
        // row's labour, so 0.92 + 1.08 gives 2.00.
        insert("INSERT INTO b3j (项目编号, 定额编号, 章号, 单位, 结算技工, 结算普工, SUBSORT, sort) "
               "VALUES ('T1', 'TXL1-003', 'TXL1', '个', 1.08, 0.76, 1, 2)");
        insert("INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT) VALUES ('T1', '小计', ?, ?)",
               {B3jMainSort::Subtotal, B3jSubSort::Subtotal});
        insert("INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT) VALUES ('T1', '合计', ?, ?)",
               {B3jMainSort::Total, B3jSubSort::Total});
        // The grand total starts at 999 for 结算技工, so a test can tell a recomputed total from the
        // stored one.
        grandTotal = insert("INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT, 结算技工) VALUES ('T1', '总计', ?, ?, 999)",
                            {B3jMainSort::GrandTotal, B3jSubSort::GrandTotal});
    }

    // Runs any statement, including the CREATE TABLE, CREATE TRIGGER and UPDATE calls in the
    // tests. A failure is reported with the driver's error text but does not stop the test, and
    // callers ignore the returned lastInsertId for anything but INSERT.
    qint64 insert(const char *sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(state.projectConnection.exec(u(sql), values, &error)) << error.toStdString();
        return state.projectConnection.lastInsertId();
    }

    // The column name is spliced into the SQL text, so only the fixed names written in the tests
    // belong here; the id is bound.
    QVariant value(const char *column, qint64 id) const
    {
        return state.projectConnection.queryValue(u("SELECT ") + u(column) + u(" FROM b3j WHERE id=?"), {id});
    }

    // Lines typed one after the other, each into a new last line.
    void type(const QStringList &calculations)
    {
        // Each text gets its own line: the insert position is the current line count, so the new
        // line comes after the last one. An ASSERT failing here returns from type only, not from
        // the calling test.
        for (const QString &text : calculations) {
            int line = 0;
            // The insert reports the new line's number through line, and the save writes the text
            // to that same line.
            ASSERT_EQ(sheet.insertLine(quota, int(sheet.lines(quota).size()), &line), SheetEdit::Saved);
            ASSERT_EQ(sheet.saveCell(quota, line, SheetColumn::Calculation, text), SheetEdit::Saved)
                << text.toStdString();
        }
    }

    // Takes a pointer to a SheetLine text member, so one helper can read calculation, drawing or
    // note in sheet order.
    QStringList column(QString SheetLine::*field) const
    {
        QStringList texts;
        for (const SheetLine &line : sheet.lines(quota))
            texts << line.*field;
        return texts;
    }

    QList<int> numbers() const
    {
        QList<int> numbers;
        for (const SheetLine &line : sheet.lines(quota))
            numbers << line.number;
        return numbers;
    }

    // The members are built in the order they are declared. home must exist before the constructor
    // writes files into it, and state and totals must exist before sheet, which holds both.
    TestHome home;
    AppState state;
    FeeTotals totals;
    QuantitySheet sheet {state, totals};
    bool ready = false;
    qint64 quota = 0;
    qint64 grandTotal = 0;
};

} // namespace

// rowQuantity adds the line quantities and divides by the unit's multiplier. For 120 and 80 the
// sum is 200: 百米, 百条 and 100m divide by 100 to give 2, 千米 and km by 1000 to give 0.2, and m or no
// unit leave 200.
TEST(QuantitySheet, RowQuantityIsTheSumOverTheUnitsMultiplier)
{
    struct Case
    {
        const char *unit;
        double quantity;   // of lines 120 and 80: 200 / multiplier
    };
    const Case cases[] = {
        {"百米", 2}, {"千米", 0.2}, {"km", 0.2}, {"百条", 2}, {"100m", 2}, {"m", 200}, {"", 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_DOUBLE_EQ(QuantitySheet::rowQuantity({120, 80}, u(c.unit)), c.quantity);
    }
    // Two-decimal lines add up without the binary remainder: 0.1 + 0.2 = 0.3.
    EXPECT_EQ(QuantitySheet::rowQuantity({0.1, 0.2}, u("m")), 0.3);
}

TEST(QuantitySheet, LinesGiveTheRowQuantityItsLabourAndTable3)
{
    SheetProject p;
    ASSERT_TRUE(p.ready);
    p.type({u("120"), u("2*40")});

    // 120 + 80 = 200 metres = 2 百米; 结算技工 2 × 0.46 = 0.92, 结算普工
    // 2 × 0.12 = 0.24; 总计 0.92 + 1.08 = 2.00 and 0.24 + 0.76 = 1.00.
    EXPECT_EQ(p.column(&SheetLine::calculation), (QStringList {u("120"), u("2*40")}));
    EXPECT_DOUBLE_EQ(p.sheet.lines(p.quota).at(1).quantity.toDouble(), 80.0);
    EXPECT_DOUBLE_EQ(p.value("数量", p.quota).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(p.value("结算技工", p.quota).toDouble(), 0.92);
    EXPECT_DOUBLE_EQ(p.value("结算普工", p.quota).toDouble(), 0.24);
    EXPECT_DOUBLE_EQ(p.value("结算技工", p.grandTotal).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(p.value("结算普工", p.grandTotal).toDouble(), 1.0);
    // The fee totals see the same skilled days as the 总计 row, 2.0.
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 2.0);
    // Any change to the row quantity marks materials and machines stale.
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));
    EXPECT_TRUE(stale(p.state, StaleKind::Machines));
}

TEST(QuantitySheet, InsertMovesOnlyTheLinesBelowAndAfterTheLastMovesNone)
{
    SheetProject p;
    ASSERT_TRUE(p.ready);
    p.type({u("1"), u("2"), u("3")});
    int line = 0;
    ASSERT_EQ(p.sheet.insertLine(p.quota, 3, &line), SheetEdit::Saved);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(p.numbers(), (QList<int> {1, 2, 3, 4}));
    EXPECT_EQ(p.column(&SheetLine::calculation), (QStringList {u("1"), u("2"), u("3"), QString()}));

    ASSERT_EQ(p.sheet.insertLine(p.quota, 1, &line), SheetEdit::Saved);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(p.numbers(), (QList<int> {1, 2, 3, 4, 5}));
    EXPECT_EQ(p.column(&SheetLine::calculation), (QStringList {u("1"), QString(), u("2"), u("3"), QString()}));
    // An empty line leaves the quantity as the lines gave it: 6 m = 0.06 百米.
    EXPECT_DOUBLE_EQ(p.value("数量", p.quota).toDouble(), 0.06);
}

TEST(QuantitySheet, DeletedLinesCloseTheGapAndEachLineKeepsItsTexts)
{
    SheetProject p;
    ASSERT_TRUE(p.ready);
    p.type({u("100"), u("200"), u("300"), u("400")});
    for (int n = 1; n <= 4; ++n)
        ASSERT_EQ(p.sheet.saveCell(p.quota, n, SheetColumn::Drawing, u("图") + QString::number(n)), SheetEdit::Saved);

    // The two numbers bound an inclusive range of line numbers. (2, 2) removes only the line with
    // drawing 图2, and the lines after it close the gap as 2 and 3.
    ASSERT_EQ(p.sheet.deleteLines(p.quota, 2, 2), SheetEdit::Saved);
    EXPECT_EQ(p.numbers(), (QList<int> {1, 2, 3}));
    EXPECT_EQ(p.column(&SheetLine::drawing), (QStringList {u("图1"), u("图3"), u("图4")}));
    EXPECT_EQ(p.column(&SheetLine::calculation), (QStringList {u("100"), u("300"), u("400")}));
    // 800 m = 8 百米; labour 8 × 0.46 = 3.68.
    EXPECT_DOUBLE_EQ(p.value("数量", p.quota).toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(p.value("结算技工", p.quota).toDouble(), 3.68);

    // The numbers stand in the file too, so the next delete by number
    // hits one line only.
    ASSERT_EQ(p.sheet.deleteLines(p.quota, 3, 2), SheetEdit::Saved);
    EXPECT_EQ(p.column(&SheetLine::drawing), (QStringList {u("图1")}));
    EXPECT_EQ(p.numbers(), (QList<int> {1}));

    ASSERT_EQ(p.sheet.deleteLines(p.quota, 1, 1), SheetEdit::Saved);
    EXPECT_TRUE(p.sheet.lines(p.quota).isEmpty());
    EXPECT_DOUBLE_EQ(p.value("数量", p.quota).toDouble(), 0.0);
    // An empty sheet stores a quantity of 0, not NULL.
    EXPECT_FALSE(p.value("数量", p.quota).isNull());
    EXPECT_DOUBLE_EQ(p.value("结算技工", p.quota).toDouble(), 0.0);
    // With no lines left, only the other row's 1.08 settled days remain in 总计.
    EXPECT_DOUBLE_EQ(p.value("结算技工", p.grandTotal).toDouble(), 1.08);
}

TEST(QuantitySheet, AnUnchangedTotalWritesTheLineButNotTheQuotaRow)
{
    SheetProject p;
    ASSERT_TRUE(p.ready);
    p.type({u("120"), u("80")});
    // The trigger counts every UPDATE of 数量 on b3j, so a skipped write shows as a count of 0.
    p.insert("CREATE TABLE quantity_writes (n INTEGER)");
    p.insert("CREATE TRIGGER count_quantity AFTER UPDATE OF 数量 ON b3j BEGIN INSERT INTO quantity_writes VALUES (1); END");
    // Sets the grand total to 999 again and clears the materials flag, so both steps that still
    // run after an unchanged quantity can be seen.
    p.insert("UPDATE b3j SET 结算技工=999 WHERE id=?", {p.grandTotal});
    setStale(p.state, StaleKind::Materials, false);

    // 100+20 still sums to 200 m. The line text is saved and 总计 and the stale flag are recomputed,
    // but 数量 is not rewritten.
    ASSERT_EQ(p.sheet.saveCell(p.quota, 1, SheetColumn::Calculation, u("100+20")), SheetEdit::Saved);
    EXPECT_EQ(p.column(&SheetLine::calculation), (QStringList {u("100+20"), u("80")}));
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT count(*) FROM quantity_writes")).toInt(), 0);
    EXPECT_DOUBLE_EQ(p.value("结算技工", p.grandTotal).toDouble(), 2.0);
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));

    // 100 + 80 = 1.8 百米: now the row is written.
    ASSERT_EQ(p.sheet.saveCell(p.quota, 1, SheetColumn::Calculation, u("100")), SheetEdit::Saved);
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT count(*) FROM quantity_writes")).toInt(), 1);
    EXPECT_DOUBLE_EQ(p.value("数量", p.quota).toDouble(), 1.8);
}

TEST(QuantitySheet, FaultyTextsAreRefusedAndNothingIsWritten)
{
    SheetProject p;
    ASSERT_TRUE(p.ready);
    p.type({u("120"), u("80")});
    // A calculator that knows L must not lend it to the sheet.
    GraphicFormulaCalculator calculator;
    ASSERT_TRUE(calculator.jrbl(u("L"), u("3")));
    // Each text is refused in turn: trailing letters, bare letters, an unknown variable, an
    // unbalanced bracket, division by zero and a doubled operator. After each one the line, its
    // quantity and the row's 数量 keep their last saved values.
    for (const char *text : {"12*3a", "abc", "L*2", "2*(3", "1/0", "2**3"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(p.sheet.saveCell(p.quota, 1, SheetColumn::Calculation, u(text)), SheetEdit::Refused);
        EXPECT_EQ(p.column(&SheetLine::calculation), (QStringList {u("120"), u("80")}));
        EXPECT_DOUBLE_EQ(p.sheet.lines(p.quota).at(0).quantity.toDouble(), 120.0);
        EXPECT_DOUBLE_EQ(p.value("数量", p.quota).toDouble(), 2.0);
    }
    // 行号 is the line's place and 工程量 comes from the 计算式.
    EXPECT_EQ(p.sheet.saveCell(p.quota, 2, SheetColumn::Line, u("1")), SheetEdit::Refused);
    EXPECT_EQ(p.sheet.saveCell(p.quota, 2, SheetColumn::Quantity, u("5")), SheetEdit::Refused);
    EXPECT_EQ(p.numbers(), (QList<int> {1, 2}));
    // An emptied 计算式 counts 0: 80 m left.
    ASSERT_EQ(p.sheet.saveCell(p.quota, 1, SheetColumn::Calculation, QString()), SheetEdit::Saved);
    EXPECT_DOUBLE_EQ(p.value("数量", p.quota).toDouble(), 0.8);
}

TEST(QuantitySheet, PasteFillsAnEmptyLineOrInsertsAfterOneWithACalculation)
{
    SheetProject p;
    ASSERT_TRUE(p.ready);
    // Nothing copied yet, or another window's copy: nothing pasted.
    int into = 0;
    // pasteLine returns Nothing when the copy marker is empty or does not carry the sheet's copy:
    // prefix, so a row copied in another window pastes nothing.
    EXPECT_EQ(p.sheet.pasteLine(p.quota, 1, &into), SheetEdit::Nothing);
    p.state.copiedRowMarker = u("but41:12");
    EXPECT_EQ(p.sheet.pasteLine(p.quota, 1, &into), SheetEdit::Nothing);
    EXPECT_TRUE(p.sheet.lines(p.quota).isEmpty());

    p.type({u("2*50"), u("30")});
    ASSERT_EQ(p.sheet.saveCell(p.quota, 1, SheetColumn::Drawing, u("D-1")), SheetEdit::Saved);
    ASSERT_EQ(p.sheet.saveCell(p.quota, 1, SheetColumn::Note, u("人孔")), SheetEdit::Saved);
    // The copied 工程量 is stale on purpose: the 计算式 decides.
    p.insert("UPDATE gcl SET 工程量=7 WHERE 行号=1");
    ASSERT_EQ(p.sheet.copyLine(p.quota, 1), SheetEdit::Saved);
    // The marker starts with copy:, then the drawing and the calculation separated by tabs. The
    // pasted line is rebuilt from that text, not from the stored 工程量.
    EXPECT_TRUE(p.state.copiedRowMarker.startsWith(u("copy:D-1\t2*50\t")));

    // Line 2 has a calculation: the paste goes into a new line 3.
    ASSERT_EQ(p.sheet.pasteLine(p.quota, 2, &into), SheetEdit::Saved);
    EXPECT_EQ(into, 3);
    EXPECT_EQ(p.column(&SheetLine::calculation), (QStringList {u("2*50"), u("30"), u("2*50")}));
    EXPECT_EQ(p.column(&SheetLine::drawing), (QStringList {u("D-1"), QString(), u("D-1")}));
    EXPECT_EQ(p.column(&SheetLine::note), (QStringList {u("人孔"), QString(), u("人孔")}));
    EXPECT_DOUBLE_EQ(p.sheet.lines(p.quota).at(2).quantity.toDouble(), 100.0);
    // 7 + 30 + 100 = 137 m = 1.37 百米.
    EXPECT_DOUBLE_EQ(p.value("数量", p.quota).toDouble(), 1.37);

    // An empty line takes the paste itself.
    ASSERT_EQ(p.sheet.insertLine(p.quota, 1, &into), SheetEdit::Saved);
    ASSERT_EQ(p.sheet.pasteLine(p.quota, 2, &into), SheetEdit::Saved);
    EXPECT_EQ(into, 2);
    EXPECT_EQ(p.numbers(), (QList<int> {1, 2, 3, 4}));
    EXPECT_EQ(p.column(&SheetLine::calculation), (QStringList {u("2*50"), u("2*50"), u("30"), u("2*50")}));
}

TEST(QuantitySheet, AGraphicFormulaResultFillsTheLine)
{
    SheetProject p;
    ASSERT_TRUE(p.ready);
    p.type({QString()});
    const QString record = u("沟槽土方(放坡):(B+K*H)*H*L:B=0.4:K=0.33:H=1.2:L=100:sl:2");
    // Takes the evaluated expression, the note and the full record. The record is stored as given
    // in the line's formula field, and the quantity comes from the expression.
    ASSERT_EQ(p.sheet.storeFormulaResult(p.quota, 1, u("((0.4+0.33*1.2)*1.2*100)*2"), u("沟槽土方(放坡)"), record),
              SheetEdit::Saved);
    const SheetLine line = p.sheet.lines(p.quota).at(0);
    EXPECT_EQ(line.note, u("沟槽土方(放坡)"));
    EXPECT_EQ(line.formula, record);
    // (0.4 + 0.396) × 1.2 × 100 = 95.52, twice 191.04 m = 1.9104 百米.
    EXPECT_DOUBLE_EQ(line.quantity.toDouble(), 191.04);
    EXPECT_DOUBLE_EQ(p.value("数量", p.quota).toDouble(), 1.9104);
    // An expression that still holds a letter is refused together with its record, and the earlier
    // formula stays on the line.
    EXPECT_EQ(p.sheet.storeFormulaResult(p.quota, 1, u("(B+1)*2"), u("x"), u("x:")), SheetEdit::Refused);
    EXPECT_EQ(p.sheet.lines(p.quota).at(0).formula, record);
}
