/*
 * Tests how an edited cell is parsed, stored and followed through, on a fresh ComputeProject per
 * test or case so that no rows or stale marks carry over. editxx parses and stores one typed value
 * and reports Saved, Refused or NoRow. A refusal prompts once and leaves the display text alone.
 * afterQuotaCellEdit then recomputes what depends on the edited 表三甲 field. storeCell does both as
 * one unit and rolls back the rows, totals and stale marks if any write fails. newbh renumbers
 * sort and 序号, and removePrefixRows deletes rows that hold only a code prefix and then closes up
 * the numbering.
 */
#include "computeproject.h"

#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

TEST(Editxx, StoresNumbersFormulasAndTextAndRefusesTextInNumberColumns)
{
    // typed is the raw input, stored is compared through toString so a double and the stored
    // variant agree, and shown is the expected display text, left "" where a refusal must keep the
    // sentinel.
    struct Case
    {
        const char *table;
        const char *field;
        QVariant typed;
        CellEditResult result;
        QVariant stored;      // what the row holds afterwards
        const char *shown;
    };
    // Each known row starts at 7.5, so a refused edit shows up as 7.5 still being stored; for
    // example "2/" keeps 7.5 while "2/3" stores and shows 0.67.
    const QVariant old = 7.5;
    const Case cases[] = {
        {"b3j", "数量", u("12.5"), CellEditResult::Saved, 12.5, "12.5"},
        {"b3j", "数量", u("2/3"), CellEditResult::Saved, 0.67, "0.67"},
        {"b3j", "数量", u("(1+2)*1.5"), CellEditResult::Saved, 4.5, "4.5"},
        {"b3j", "数量", u("2/"), CellEditResult::Refused, old, ""},
        {"b3j", "数量", u(""), CellEditResult::Saved, QVariant(), ""},
        // Only the quantity of 表三甲 takes formulas; other numbers refuse text.
        {"b3j", "单位技工", u("2/3"), CellEditResult::Refused, old, ""},
        {"b3j", "rate", u("abc"), CellEditResult::Refused, old, ""},
        {"b3y", "单位单价", u("12元"), CellEditResult::Refused, old, ""},
        {"b4", "数量", u("3"), CellEditResult::Saved, 3.0, "3"},
        {"B4J", "单价", 4.25, CellEditResult::Saved, 4.25, "4.25"},
        {"b3j", "项目名称", u("2/3 人工"), CellEditResult::Saved, u("2/3 人工"), "2/3 人工"},
        {"b3j", "no such column", u("1"), CellEditResult::Refused, QVariant(), ""},
        {"gcxx", "项目名称", u("x"), CellEditResult::Refused, QVariant(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.field + " " + c.typed.toString().toStdString());
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        // An unknown column or the gcxx table cannot take the planted row, so id 1 names a row
        // never inserted and the stored value is not checked.
        const bool known = QString::fromUtf8(c.field) != u("no such column") && QString::fromUtf8(c.table) != u("gcxx");
        const qint64 id = known ? p.insert(c.table, row({{c.field, old}})) : 1;
        ScriptedPrompter prompter;
        // The sentinel shows whether editxx wrote the display text: a save must replace it, a
        // refusal must leave it.
        QString shown = u("unchanged");

        const CellEditResult result
            = editxx(p.state.projectConnection, prompter, u(c.table), id, u(c.field), c.typed, &shown);
        EXPECT_EQ(result, c.result);
        // A refusal raises exactly one Info message with the fixed text; a save raises none.
        if (c.result == CellEditResult::Refused) {
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_EQ(prompter.messages().first().kind, ScriptedPrompter::Kind::Info);
            EXPECT_EQ(prompter.messages().first().text, u("当前数据无法保存！请检查输入是否有误！"));
            EXPECT_EQ(shown, u("unchanged"));
        } else {
            EXPECT_TRUE(prompter.messages().isEmpty());
            EXPECT_EQ(shown, u(c.shown));
        }
        if (known) {
            const QVariant stored = p.value(c.table, id, c.field);
            // Nullness is compared first because typing "" stores a null rather than 0.
            EXPECT_EQ(stored.isNull(), c.stored.isNull());
            if (!c.stored.isNull()) {
                EXPECT_EQ(stored.toString(), c.stored.toString());
            }
        }
    }
}

// Both id 0 and an id never inserted give NoRow without any prompt, and the display pointer may be
// null.
TEST(Editxx, NoRowMeansNothingHappens)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    ScriptedPrompter prompter;
    EXPECT_EQ(editxx(p.state.projectConnection, prompter, u("b3j"), 0, u("数量"), u("1"), nullptr),
              CellEditResult::NoRow);
    EXPECT_EQ(editxx(p.state.projectConnection, prompter, u("b3j"), 4711, u("数量"), u("1"), nullptr),
              CellEditResult::NoRow);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST(QuotaCellEdit, SettledLabourCountsEmptyOrZeroCoefficientsAsOne)
{
    // Empty or zero rate and rate1 count as 1: with 数量 2, rate 1.2 gives 2 × 3 × 1.2 = 7.2 skilled
    // and rate1 2.0 gives 2 × 5 × 2 = 20 ordinary.
    struct Case
    {
        QVariant rate, rate1;
        double skilled, ordinary;
    };
    // 数量 2, 单位技工 3, 单位普工 5.
    const Case cases[] = {
        {QVariant(), QVariant(), 6, 10},
        {0.0, 0.0, 6, 10},
        {1.2, 0.0, 7.2, 10},
        {1.5, 2.0, 9, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate.toString().toStdString() + "/" + c.rate1.toString().toStdString());
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        const qint64 id = p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"数量", 2}, {"单位技工", 3}, {"单位普工", 5},
                                               {"rate", c.rate}, {"rate1", c.rate1}}));
        ASSERT_TRUE(afterQuotaCellEdit(p.state.projectContext(), p.state.currentItemCode, p.totals, id, u("rate"), 0));
        EXPECT_DOUBLE_EQ(p.value("b3j", id, "结算技工").toDouble(), c.skilled);
        EXPECT_DOUBLE_EQ(p.value("b3j", id, "结算普工").toDouble(), c.ordinary);
        // No summary rows are inserted in this item, so FeeTotals keeps its zero.
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 0.0);   // no 总计 row in this item
    }
}

TEST(QuotaCellEdit, QuantityEditRecomputesTheTableUnlessUnchanged)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // The labour is preset to match quantity 2, and the three summary rows below give the
    // recomputation its grand total to write.
    const qint64 id = p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"数量", 2}, {"单位技工", 3}, {"单位普工", 5},
                                           {"结算技工", 6}, {"结算普工", 10}}));
    const qint64 total = p.insert("b3j", row({{"MainSORT", B3jMainSort::GrandTotal}, {"SUBSORT", B3jSubSort::GrandTotal}}));
    p.insert("b3j", row({{"MainSORT", B3jMainSort::Total}, {"SUBSORT", B3jSubSort::Total}}));
    p.insert("b3j", row({{"MainSORT", B3jMainSort::Subtotal}, {"SUBSORT", B3jSubSort::Subtotal}}));
    ScriptedPrompter prompter;

    // The same quantity typed again (here as a formula) changes nothing.
    ASSERT_EQ(editxx(p.state.projectConnection, prompter, u("b3j"), id, u("数量"), u("4/2")), CellEditResult::Saved);
    // The last argument is the quantity before the edit; "4/2" stores 2, equal to it, so nothing
    // is recomputed, nothing becomes stale and the grand total stays null.
    ASSERT_TRUE(afterQuotaCellEdit(p.state.projectContext(), p.state.currentItemCode, p.totals, id, u("数量"), 2));
    EXPECT_FALSE(stale(p.state, StaleKind::Materials));
    EXPECT_TRUE(p.value("b3j", total, "结算技工").isNull());

    // Quantity 3 recomputes the table: 3 × 3 = 9 skilled on the row and the grand total, 3 × 5 =
    // 15 ordinary into FeeTotals, and materials and machines become stale.
    ASSERT_EQ(editxx(p.state.projectConnection, prompter, u("b3j"), id, u("数量"), u("3")), CellEditResult::Saved);
    ASSERT_TRUE(afterQuotaCellEdit(p.state.projectContext(), p.state.currentItemCode, p.totals, id, u("数量"), 2));
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));
    EXPECT_TRUE(stale(p.state, StaleKind::Machines));
    EXPECT_DOUBLE_EQ(p.value("b3j", id, "结算技工").toDouble(), 9);
    EXPECT_DOUBLE_EQ(p.value("b3j", total, "结算技工").toDouble(), 9);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OrdinaryDays), 15);
}

// The trigger below fails only the grand total's 结算技工 update, after the row's own labour is
// written, so the test sees whether those earlier writes are undone.
TEST(QuotaCellEdit, AQuantityAndAllItRecomputesAreOneTransaction)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const qint64 id = p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"数量", 2}, {"单位技工", 3}, {"单位普工", 5},
                                           {"结算技工", 6}, {"结算普工", 10}}));
    const qint64 total = p.insert("b3j", row({{"MainSORT", B3jMainSort::GrandTotal}, {"SUBSORT", B3jSubSort::GrandTotal},
                                              {"结算技工", 6}}));
    p.insert("b3j", row({{"MainSORT", B3jMainSort::Total}, {"SUBSORT", B3jSubSort::Total}}));
    p.insert("b3j", row({{"MainSORT", B3jMainSort::Subtotal}, {"SUBSORT", B3jSubSort::Subtotal}}));
    // The disk gives out at the last write of the recomputation, the total,
    // after the row's own labour was written.
    ASSERT_TRUE(p.state.projectConnection.exec(
        QStringLiteral("CREATE TEMP TRIGGER full_disk BEFORE UPDATE OF 结算技工 ON main.b3j WHEN NEW.MainSORT = %1 "
                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
            .arg(B3jMainSort::GrandTotal)));
    // FeeTotals and the Table1 mark are preset to check that a failed storeCell restores the
    // in-memory total and keeps the earlier pending mark.
    p.totals.set(FeeTotals::SkilledDays, 6);
    // An earlier edit left 表五甲/表一 pending.
    setStale(p.state, StaleKind::Table1, true);
    ScriptedPrompter prompter;
    QString error;
    // On failure storeCell reports Refused, fills error with the database message and prompts once
    // with cellNotSavedMessage and the error on a new line.
    EXPECT_EQ(storeCell(p.state.projectContext(), prompter, p.totals, p.state.currentItemCode, p.state.exchangeRate,
                        u("b3j"), id, u("数量"), u("3"), 2, nullptr, &error),
              CellEditResult::Refused);

    // Quantity 2 with its labour 2 × 3 = 6, as before, and nothing stale.
    EXPECT_DOUBLE_EQ(p.value("b3j", id, "数量").toDouble(), 2);
    EXPECT_DOUBLE_EQ(p.value("b3j", id, "结算技工").toDouble(), 6);
    EXPECT_DOUBLE_EQ(p.value("b3j", total, "结算技工").toDouble(), 6);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 6);
    EXPECT_FALSE(stale(p.state, StaleKind::Materials));
    EXPECT_FALSE(stale(p.state, StaleKind::Machines));
    // 表三甲's computation had marked 表二 before the disk gave out: the mark
    // went back with its rows, and what was pending before still is.
    EXPECT_FALSE(stale(p.state, StaleKind::Table2));
    EXPECT_TRUE(stale(p.state, StaleKind::Table1));
    EXPECT_TRUE(error.contains(u("database or disk is full")));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.texts().first(), cellNotSavedMessage() + QLatin1Char('\n') + error);

    // Once the disk has room, the same edit goes through: 3 × 3 = 9.
    ASSERT_TRUE(p.state.projectConnection.exec(QStringLiteral("DROP TRIGGER temp.full_disk")));
    EXPECT_EQ(storeCell(p.state.projectContext(), prompter, p.totals, p.state.currentItemCode, p.state.exchangeRate,
                        u("b3j"), id, u("数量"), u("3"), 2),
              CellEditResult::Saved);
    EXPECT_DOUBLE_EQ(p.value("b3j", id, "结算技工").toDouble(), 9);
    EXPECT_DOUBLE_EQ(p.value("b3j", total, "结算技工").toDouble(), 9);
    EXPECT_TRUE(stale(p.state, StaleKind::Machines));
}

// An empty chapter is filled from the code: "TXL5-012" gives "TXL5" and "TX999" gives "TX1", while
// a chapter already set, "TXL2", stays.
TEST(QuotaCellEdit, CodeEditGivesTheRowAChapterWhenItHasNone)
{
    struct Case
    {
        const char *code;
        const char *chapterBefore;
        const char *chapterAfter;
    };
    const Case cases[] = {
        {"TXL5-012", "", "TXL5"},
        {"TX999", "", "TX1"},
        {"TXL5-012", "TXL2", "TXL2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        const qint64 id = p.insert("b3j", row({{"定额编号", u(c.code)}, {"章号", u(c.chapterBefore)}}));
        ASSERT_TRUE(afterQuotaCellEdit(p.state.projectContext(), p.state.currentItemCode, p.totals, id, u("定额编号"), 0));
        EXPECT_EQ(p.value("b3j", id, "章号").toString(), u(c.chapterAfter));
    }
}

// Whole renumbering orders the item's rows by sort, ties by insertion order (second before third),
// and gives them sort 1 to 4. Only quota rows get 序号 1 to 3. The chapter row takes a sort place
// but keeps "一", and the total row keeps sort 1 and an empty 序号.
TEST(Newbh, QuotaRowsAreNumberedAndChapterRowsKeepTheirNumber)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Stored in an order that differs from their sort, with gaps and a tie.
    const qint64 second = p.insert("b3j", row({{"定额编号", u("TXL1-002")}, {"序号", u("9")}, {"sort", 40}}));
    const qint64 chapter = p.insert("b3j", row({{"项目名称", u("第一章")}, {"序号", u("一")}, {"sort", 20},
                                              {"MainSORT", B3jMainSort::Chapter}}));
    const qint64 first = p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"sort", 5}}));
    const qint64 third = p.insert("b3j", row({{"定额编号", u("TXL1-003")}, {"sort", 40}}));
    const qint64 total = p.insert("b3j", row({{"项目名称", u("合计")}, {"序号", u("")}, {"sort", 1},
                                            {"MainSORT", B3jMainSort::Total}, {"SUBSORT", B3jSubSort::Total}}));
    p.insert("b3j", row({{"项目编号", u("T2")}, {"定额编号", u("X-1")}, {"sort", 1}}));   // another item

    ASSERT_TRUE(
        newbh(p.state.projectConnection, p.state.currentItemCode, p.state.currentTableName, Renumbering::Whole, 0));
    const struct
    {
        qint64 id;
        int sort;
        const char *number;
    } expected[] = {
        {first, 1, "1"}, {chapter, 2, "一"}, {second, 3, "2"}, {third, 4, "3"}, {total, 1, ""},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(p.value("b3j", e.id, "sort").toInt(), e.sort);
        EXPECT_EQ(p.value("b3j", e.id, "序号").toString(), u(e.number));
    }
}

// On B5j newbh follows the grid order given. Whole with row 3 leaves place 4 free after the third
// row (1,2,3,5,6), while row 0 or row 5, the last, leaves no gap. BelowCurrent with current row 2
// keeps rows 1 and 2 at 10 and 20 and moves rows 3 to 5 to 4, 5 and 6.
TEST(Newbh, OtherTablesFollowTheGridWithOrWithoutAGap)
{
    struct Case
    {
        Renumbering how;
        int row, currentRow;
        int sorts[5];
    };
    const Case cases[] = {
        {Renumbering::Whole, 0, 0, {1, 2, 3, 4, 5}},
        {Renumbering::Whole, 3, 0, {1, 2, 3, 5, 6}},
        {Renumbering::Whole, 5, 0, {1, 2, 3, 4, 5}},
        // The rows below the current one move up by one, freeing its successor's place.
        {Renumbering::BelowCurrent, 0, 2, {10, 20, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.how)) + "," + std::to_string(c.row) + "," + std::to_string(c.currentRow));
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        // The current table is switched so newbh works on B5j rather than on the project's default
        // table.
        p.state.currentTableName = u("B5j");
        QVector<qint64> grid;
        for (int i = 0; i < 5; ++i)
            grid.append(p.insert("B5j", row({{"费用名称", QString::number(i)}, {"sort", (i + 1) * 10}})));
        ASSERT_TRUE(newbh(p.state.projectConnection, p.state.currentItemCode, p.state.currentTableName, c.how, c.row,
                          grid, c.currentRow));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(p.value("B5j", grid.at(i), "sort").toInt(), c.sorts[i]) << "grid row " << i + 1;
    }
}

// A row is given up only while it holds nothing but a code prefix; anything
// typed or attached to it keeps it.
TEST(PrefixRows, OnlyARowHoldingNothingButACodePrefixGoes)
{
    // line is "" when nothing is attached; removed says whether the row is expected to be deleted.
    struct Case
    {
        const char *what;
        QVariantMap values;  // on top of 定额编号 "TXL1-" unless they set it
        const char *line;    // "hlb" or "gcl": a line attached to the row
        bool removed;
    };
    const Case cases[] = {
        {"prefix only", row({}), "", true},
        {"default prefix", row({{"定额编号", u("Tx-")}}), "", true},
        {"blanks around it", row({{"定额编号", u(" TXL1- ")}}), "", true},
        {"zero quantity", row({{"数量", 0}}), "", true},
        {"a whole code", row({{"定额编号", u("TXL1-001")}}), "", false},
        {"a code with two hyphens", row({{"定额编号", u("TXL1-1-")}}), "", false},
        {"a code without hyphen", row({{"定额编号", u("TXL1")}}), "", false},
        {"no code", row({{"定额编号", QVariant()}}), "", false},
        {"a name", row({{"项目名称", u("敷设光缆")}}), "", false},
        {"a unit", row({{"单位", u("米")}}), "", false},
        {"a remark", row({{"备注", u("待定")}}), "", false},
        {"a quantity", row({{"数量", 2}}), "", false},
        {"skilled labour", row({{"单位技工", 0.5}}), "", false},
        {"a library code", row({{"定额编号1", u("TXL1-001")}}), "", false},
        {"a chapter row", row({{"MainSORT", B3jMainSort::Chapter}}), "", false},
        {"a consumption line", row({}), "hlb", false},
        {"a take-off line", row({}), "gcl", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        // Each case starts from a lone row holding the prefix "TXL1-" at sort 1 and overlays its
        // own values.
        QVariantMap values = row({{"定额编号", u("TXL1-")}, {"sort", 1}});
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            values.insert(it.key(), it.value());
        const qint64 id = p.insert("b3j", values);
        // An hlb line with bh set to the row's id, or a gcl line with 记录号 set to it, counts as
        // attached and keeps the row.
        if (QString::fromUtf8(c.line) == u("hlb"))
            p.insert("hlb", row({{"bh", id}, {"材料编号", u("M1")}}));
        else if (QString::fromUtf8(c.line) == u("gcl"))
            ASSERT_TRUE(p.state.projectConnection.exec(u("INSERT INTO gcl (记录号, 行号) VALUES (?, 1)"), {id}));
        // The count starts at -1 so the test sees that removePrefixRows wrote it, 0 included.
        int removed = -1;
        // Only item T1 is searched and keep id 0 spares no row. Blanks around the code are ignored
        // and a zero quantity counts as nothing, but two hyphens, no hyphen or a null code do not
        // count as a prefix.
        ASSERT_TRUE(removePrefixRows(p.state.projectConnection, u("T1"), 0, &removed));
        EXPECT_EQ(removed, c.removed ? 1 : 0);
        EXPECT_EQ(p.value("b3j", id, "id").isNull(), c.removed);
    }
}

// The rows after a removed one close up as after a delete; the row kept by
// id and the rows of other items stay whatever they hold.
TEST(PrefixRows, RemovalRenumbersTheItemAndSparesTheKeptRowAndOtherItems)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const qint64 first = p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"序号", u("1")}, {"sort", 1}}));
    const qint64 junk = p.insert("b3j", row({{"定额编号", u("TXL1-")}, {"序号", u("2")}, {"sort", 2}}));
    const qint64 last = p.insert("b3j", row({{"定额编号", u("TXL1-002")}, {"序号", u("3")}, {"sort", 3}}));
    const qint64 kept = p.insert("b3j", row({{"定额编号", u("TXL1-")}, {"序号", u("4")}, {"sort", 4}}));
    const qint64 other = p.insert("b3j", row({{"项目编号", u("T2")}, {"定额编号", u("TXL2-")}, {"sort", 1}}));

    int removed = 0;
    // Passing kept spares that row although it holds only a prefix; junk is deleted and the rows
    // after it move up by one.
    ASSERT_TRUE(removePrefixRows(p.state.projectConnection, u("T1"), kept, &removed));
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(p.value("b3j", junk, "id").isNull());
    // first 1/1, last 2/2 (was 3/3), kept 3/3 (was 4/4).
    const struct { qint64 id; int sort; const char *number; } expected[] = {{first, 1, "1"}, {last, 2, "2"}, {kept, 3, "3"}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(p.value("b3j", e.id, "sort").toInt(), e.sort);
        EXPECT_EQ(p.value("b3j", e.id, "序号").toString(), u(e.number));
    }
    // The row of item T2 is outside the item searched, so its bare prefix survives this call.
    EXPECT_FALSE(p.value("b3j", other, "id").isNull());

    // Without an item: every item's, as when a project opens.
    ASSERT_TRUE(removePrefixRows(p.state.projectConnection, QString(), 0, &removed));
    EXPECT_EQ(removed, 2);
    EXPECT_TRUE(p.value("b3j", other, "id").isNull());
}
