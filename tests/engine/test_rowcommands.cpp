// Row commands of the table on screen: cut, copy and paste of 表三甲 rows,
// moves, the chapter sort, deletes by table and bookmarks.
#include "computeproject.h"

#include "engine/materialtables.h"
#include "engine/rowcommands.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "projectfiles/settingcodes.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

using Answer = Prompter::Answer;

ItemTable shownTable(const AppState &state)
{
    return {state.currentItemCode, state.currentTableKey, state.currentTableName};
}

QVector<qint64> ids(ComputeProject &p, const QString &sql, const QVariantList &values = {})
{
    QVector<qint64> result;
    for (const QVariantList &row : p.state.projectConnection.queryRows(sql, values))
        result.append(row.value(0).toLongLong());
    return result;
}

int count(ComputeProject &p, const QString &sql, const QVariantList &values = {})
{
    return p.state.projectConnection.queryValue(sql, values).toInt();
}

// The grid of 表三甲 as the view orders it (every row of the item).
GridRows quotaGrid(ComputeProject &p, int current, int selectionEnd = -1)
{
    GridRows grid;
    grid.ids = ids(p, u("SELECT id FROM b3j WHERE 项目编号=? ORDER BY SUBSORT, sort, id"), {p.state.currentItemCode});
    grid.current = current;
    grid.selectionEnd = selectionEnd;
    return grid;
}

// 定额编号 of the item's quota rows in screen order, headings by their 项目名称.
QStringList quotaOrder(ComputeProject &p, const QString &item)
{
    QStringList order;
    for (const QVariantList &row : p.state.projectConnection.queryRows(
             u("SELECT 定额编号, 项目名称 FROM b3j WHERE 项目编号=? AND SUBSORT=1 ORDER BY sort, id"), {item}))
        order.append(row.value(0).toString().isEmpty() ? row.value(1).toString() : row.value(0).toString());
    return order;
}

// The item's 表三甲 sort numbers are 1 … n, each once.
void expectSortsRunOneToN(ComputeProject &p, const QString &item)
{
    const QVector<qint64> sorts =
        ids(p, u("SELECT sort FROM b3j WHERE 项目编号=? AND SUBSORT=1 ORDER BY sort, id"), {item});
    for (int k = 0; k < sorts.size(); ++k)
        EXPECT_EQ(sorts.at(k), k + 1);
}

qint64 quota(ComputeProject &p, const char *item, const char *code, int sort, double quantity = 1)
{
    return p.insert("b3j", row({{"项目编号", u(item)}, {"定额编号", u(code)}, {"定额编号1", u(code)},
                                {"项目名称", u(code)}, {"数量", quantity}, {"单位技工", 1.0},
                                {"结算技工", quantity}, {"sort", sort}}));
}

void consumption(ComputeProject &p, const char *item, qint64 rowId, const char *code)
{
    p.insert("hlb", row({{"项目编号", u(item)}, {"bh", rowId}, {"材料编号", u(code)}, {"材料名称", u(code)},
                         {"单价", 10.0}, {"数量", 1.0}, {"输出", 0}}));
}

void takeOff(ComputeProject &p, qint64 rowId, double amount)
{
    ASSERT_TRUE(p.state.projectConnection.exec(u("INSERT INTO gcl (记录号, 行号, 工程量) VALUES (?, 1, ?)"),
                                               {rowId, amount}));
}

// Items T1 (Q1, Q2 with two consumption lines and a take-off line, Q3 and
// the 小计 row) and T2 (P1, P2), 表三甲 on screen.
struct QuotaItems
{
    explicit QuotaItems(ComputeProject &p)
    {
        p.state.projectPath = u("/tmp/样例.qdrp");
        p.state.currentTableKey = u("but31");
        p.state.currentTableName = u("b3j");
        q1 = quota(p, "T1", "TXL1-001", 1);
        q2 = quota(p, "T1", "TXL1-002", 2, 3);
        q3 = quota(p, "T1", "TXL2-001", 3);
        subtotal = p.insert("b3j", row({{"项目名称", u("小计")}, {"MainSORT", 1}, {"SUBSORT", 2}, {"sort", 1}}));
        consumption(p, "T1", q2, "C1");
        consumption(p, "T1", q2, "C2");
        takeOff(p, q2, 3);
        p1 = quota(p, "T2", "TXL3-001", 1);
        p2 = quota(p, "T2", "TXL3-002", 2);
    }
    qint64 q1, q2, q3, subtotal, p1, p2;
};

} // namespace

// A cut, then a reload in another order, then a paste into another item:
// the row cut is the one pasted, with its consumption and take-off lines,
// right after the current row; the source and its lines are gone.
TEST(PasteRows, CutAndPasteMovesTheRowsWithTheirLinesIntoAnotherItem)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QuotaItems rows(p);
    QString error;
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    ASSERT_DOUBLE_EQ(p.value("b3j", rows.subtotal, "结算技工").toDouble(), 5);   // 1 + 3 + 1

    takeRows(shownTable(p.state), p.state.projectPath, quotaGrid(p, 1), RowClipboard::Mode::Cut, p.state.rowClipboard,
             p.state.copiedRowMarker);
    // A sort puts another row where Q2 stood.
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE b3j SET sort=5 WHERE id=?"), {rows.q2}));
    p.state.currentItemCode = u("T2");
    RowCommandOutcome outcome;
    ASSERT_TRUE(pasteRows(p.state.projectContext(), p.totals, shownTable(p.state), p.state.projectPath,
                          p.state.rowClipboard, quotaGrid(p, 0), &outcome, &error))
        << error.toStdString();

    ASSERT_EQ(outcome.selectIds.size(), 1);
    const qint64 pasted = outcome.selectIds.first();
    EXPECT_EQ(quotaOrder(p, u("T2")), QStringList({u("TXL3-001"), u("TXL1-002"), u("TXL3-002")}));
    EXPECT_EQ(quotaOrder(p, u("T1")), QStringList({u("TXL1-001"), u("TXL2-001")}));
    expectSortsRunOneToN(p, u("T2"));
    EXPECT_EQ(p.value("b3j", pasted, "数量").toDouble(), 3);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM b3j WHERE id=?"), {rows.q2}), 0);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM hlb WHERE bh=? AND 项目编号='T2'"), {pasted}), 2);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM hlb")), 2);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM gcl WHERE 记录号=?"), {pasted}), 1);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM gcl")), 1);
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));
    EXPECT_TRUE(stale(p.state, StaleKind::Machines));
    // The item the row left is computed again: its 小计 is 1 + 1.
    EXPECT_DOUBLE_EQ(p.value("b3j", rows.subtotal, "结算技工").toDouble(), 2);
    EXPECT_EQ(p.state.currentItemCode, u("T2"));
    // Nothing is left to paste a second time.
    EXPECT_TRUE(p.state.rowClipboard.isEmpty());
}

// Each item has its own 汇率, and the item the rows were cut from is
// computed again at its own, not at the rate of the item they went to (on
// screen, 6.5). T1 keeps Q1, which consumes one 引进主材 at 6,500 a unit,
// so its 表一 prices 6,500 RMB of imported material: abroad that is
// 6,500 / 5 = 1,300 at T1's rate 5, and 总计's foreign part is that alone.
// An item without a rate has no foreign amounts, whatever the screen's.
TEST(PasteRows, ACutFromAnotherItemRecomputesItAtItsOwnRate)
{
    const struct
    {
        const char *name;
        const char *sourceRate;   // T1's 汇率; nullptr: no row
        QVariant foreign;
    } cases[] = {{"source 5", "5", 1300.0}, {"source without a rate", nullptr, QVariant()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        QuotaItems rows(p);
        p.insert("hlb", row({{"项目编号", u("T1")}, {"bh", rows.q1}, {"材料编号", u("YJ1")}, {"材料名称", u("YJ1")},
                             {"单位", u("t")}, {"单价", 6500.0}, {"数量", 1.0}, {"系数", 1.0},
                             {"类别", u("钢材及其它")}, {"来源", Sources::importedMaterial()}, {"输出", 0},
                             {"税率", 0}}));
        const qint64 equipment = p.insert("b1", row({{"表编号", u("B4Y_ZC")}, {"工程或费用名称", u("引进主材")},
                                                     {"auto", 1}, {"subsort", 4}, {"sort", 1}}));
        const qint64 total = p.insert("b1", row({{"工程或费用名称", u("总计")}, {"auto", 1}, {"subsort", 0},
                                                 {"RecType", 4}, {"sort", 2}}));
        const SettingKey rate(Text::ExchangeRate);
        if (c.sourceRate)
            p.insert("xtbl", row({{"项目编号", u("T1")}, {"变量", rate.kind}, {"编号", rate.number},
                                  {"值", u(c.sourceRate)}}));
        p.insert("xtbl", row({{"项目编号", u("T2")}, {"变量", rate.kind}, {"编号", rate.number}, {"值", u("6.5")}}));

        takeRows(shownTable(p.state), p.state.projectPath, quotaGrid(p, 1), RowClipboard::Mode::Cut,
                 p.state.rowClipboard, p.state.copiedRowMarker);
        p.state.currentItemCode = u("T2");
        p.state.exchangeRate = 6.5;
        QString error;
        ASSERT_TRUE(pasteRows(p.state.projectContext(), p.totals, shownTable(p.state), p.state.projectPath,
                              p.state.rowClipboard, quotaGrid(p, 0), nullptr, &error))
            << error.toStdString();

        ASSERT_EQ(quotaOrder(p, u("T1")), QStringList({u("TXL1-001"), u("TXL2-001")}));
        EXPECT_NEAR(p.value("b1", equipment, "总价值_人民币").toDouble(), 6500, 1e-9);
        for (const qint64 id : {equipment, total}) {
            const QVariant foreign = p.value("b1", id, "总价值_外币");
            if (c.foreign.isNull())
                EXPECT_TRUE(foreign.isNull()) << foreign.toString().toStdString();
            else
                EXPECT_NEAR(foreign.toDouble(), c.foreign.toDouble(), 1e-9);
        }
    }
}

// A copied block pastes together after the current row, any number of
// times; the sources keep their lines, the copies get the consumption lines
// but no take-off lines.
TEST(PasteRows, CopiedBlockGoesTogetherAfterTheCurrentRow)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QuotaItems rows(p);

    takeRows(shownTable(p.state), p.state.projectPath, quotaGrid(p, 1, 0), RowClipboard::Mode::Copy,
             p.state.rowClipboard,
             p.state.copiedRowMarker); // selected upwards
    EXPECT_EQ(p.state.rowClipboard.ids, (QVector<qint64> {rows.q1, rows.q2}));
    EXPECT_TRUE(p.state.copiedRowMarker.isEmpty());
    QString error;
    ASSERT_TRUE(pasteRows(p.state.projectContext(), p.totals, shownTable(p.state), p.state.projectPath,
                          p.state.rowClipboard, quotaGrid(p, 0), nullptr, &error))
        << error.toStdString();
    EXPECT_EQ(quotaOrder(p, u("T1")),
              QStringList({u("TXL1-001"), u("TXL1-001"), u("TXL1-002"), u("TXL1-002"), u("TXL2-001")}));
    expectSortsRunOneToN(p, u("T1"));
    EXPECT_EQ(ids(p, u("SELECT 序号 FROM b3j WHERE 项目编号='T1' AND SUBSORT=1 ORDER BY sort")),
              (QVector<qint64> {1, 2, 3, 4, 5}));
    EXPECT_EQ(count(p, u("SELECT count(*) FROM hlb")), 4);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM hlb WHERE bh=?"), {rows.q2}), 2);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM gcl")), 1);
    EXPECT_FALSE(p.state.rowClipboard.isEmpty());

    // The ids name rows of the project they were taken from: in another
    // project, and elsewhere than 表三甲, a paste changes nothing.
    p.state.projectPath = u("/tmp/另一个.qdrp");
    ASSERT_TRUE(pasteRows(p.state.projectContext(), p.totals, shownTable(p.state), p.state.projectPath,
                          p.state.rowClipboard, quotaGrid(p, 0), nullptr, &error));
    EXPECT_EQ(count(p, u("SELECT count(*) FROM b3j WHERE SUBSORT=1")), 7);
    p.state.projectPath = u("/tmp/样例.qdrp");
    p.state.currentTableKey = u("but32");
    ASSERT_TRUE(pasteRows(p.state.projectContext(), p.totals, shownTable(p.state), p.state.projectPath,
                          p.state.rowClipboard, quotaGrid(p, 0), nullptr, &error));
    EXPECT_EQ(count(p, u("SELECT count(*) FROM b3j WHERE SUBSORT=1")), 7);
}

TEST(RowClipboard, CopyOnTheMaterialListLeavesTheMarker)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.currentTableKey = u("but41");
    p.state.currentTableName = u("b4");
    GridRows grid;
    grid.ids = {7, 9};
    grid.current = 1;
    takeRows(shownTable(p.state), p.state.projectPath, grid, RowClipboard::Mode::Copy, p.state.rowClipboard,
             p.state.copiedRowMarker);
    EXPECT_EQ(p.state.copiedRowMarker, u("but41:9"));
    takeRows(shownTable(p.state), p.state.projectPath, grid, RowClipboard::Mode::Cut, p.state.rowClipboard,
             p.state.copiedRowMarker);
    EXPECT_TRUE(p.state.copiedRowMarker.isEmpty());
}

// One place up or down, the block kept together, every sort its own.
TEST(MoveRows, QuotaRowsMoveOnePlace)
{
    const struct
    {
        int current, selectionEnd, direction;
        QStringList order;
    } cases[] = {
        {1, -1, 0, {u("TXL1-002"), u("TXL1-001"), u("TXL2-001"), u("TXL2-002")}},
        {1, -1, 1, {u("TXL1-001"), u("TXL2-001"), u("TXL1-002"), u("TXL2-002")}},
        {2, 1, 0, {u("TXL1-002"), u("TXL2-001"), u("TXL1-001"), u("TXL2-002")}},
        {1, 2, 1, {u("TXL1-001"), u("TXL2-002"), u("TXL1-002"), u("TXL2-001")}},
        {0, -1, 0, {u("TXL1-001"), u("TXL1-002"), u("TXL2-001"), u("TXL2-002")}},   // first row up
        {3, -1, 1, {u("TXL1-001"), u("TXL1-002"), u("TXL2-001"), u("TXL2-002")}},   // last row down
        {4, -1, 1, {u("TXL1-001"), u("TXL1-002"), u("TXL2-001"), u("TXL2-002")}},   // the 小计 row
    };
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QuotaItems rows(p);
    const qint64 q4 = quota(p, "T1", "TXL2-002", 4);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << "/" << c.selectionEnd << " dir " << c.direction);
        int sort = 0;
        for (const qint64 id : {rows.q1, rows.q2, rows.q3, q4})
            ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE b3j SET sort=? WHERE id=?"), {++sort, id}));
        QString error;
        ASSERT_TRUE(moveRows(p.state.projectContext(), p.totals, shownTable(p.state),
                             quotaGrid(p, c.current, c.selectionEnd), c.direction, nullptr, &error))
            << error.toStdString();
        EXPECT_EQ(quotaOrder(p, u("T1")), c.order);
        expectSortsRunOneToN(p, u("T1"));
    }
}

// 表二: an outline node changes place with its sibling, children and all;
// the children's links (subsort) follow their parents' new numbers.
TEST(MoveRows, FeeRowMovesWithItsChildrenAmongItsSiblings)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.currentTableKey = u("but21");
    p.state.currentTableName = u("b2");
    QVector<qint64> b2;
    QString error;
    ASSERT_TRUE(writeTable2(p.state, standardTable2(), &b2, &error)) << error.toStdString();
    GridRows grid;
    grid.ids = b2;
    for (const FeeRowSpec &spec : standardTable2())
        grid.levels.append(spec.option);
    grid.current = 11;   // (二) 措施项目费, after (一) 直接工程费 and its nine rows
    setStale(p.state, StaleKind::Table2, true);
    ASSERT_TRUE(moveRows(p.state.projectContext(), p.totals, shownTable(p.state), grid, 0, nullptr, &error))
        << error.toStdString();

    const auto sortOf = [&p](qint64 id) { return p.value("b2", id, "sort").toInt(); };
    EXPECT_EQ(sortOf(b2.at(11)), 3);
    EXPECT_EQ(sortOf(b2.at(12)), 4);   // 文明施工费 follows its parent
    EXPECT_EQ(sortOf(b2.at(2)), 6);    // (一) 直接工程费 after it
    EXPECT_EQ(sortOf(b2.at(14)), 15);  // 二 间接费 where it was
    EXPECT_EQ(p.value("b2", b2.at(12), "subsort").toInt(), 3);
    EXPECT_EQ(p.value("b2", b2.at(3), "subsort").toInt(), 6);    // 人工费 under 直接工程费
    EXPECT_EQ(p.value("b2", b2.at(4), "subsort").toInt(), 7);    // 技工费 under 人工费
    EXPECT_EQ(p.value("b2", b2.at(2), "subsort").toInt(), 2);    // 直接工程费 under 直接费
    EXPECT_FALSE(stale(p.state, StaleKind::Table2));                           // computed in the new order

    // The first child cannot go further up; the root has no sibling.
    grid.ids = ids(p, u("SELECT id FROM b2 ORDER BY sort"));
    grid.current = 2;
    ASSERT_TRUE(moveRows(p.state.projectContext(), p.totals, shownTable(p.state), grid, 0, nullptr, &error));
    EXPECT_EQ(sortOf(b2.at(11)), 3);
}

// Headings come from the library's chapter list, before the first row of
// each chapter and of its part; a second sort replaces them, never adds to
// them.
TEST(SortTable, ChapterHeadingsAreNotDoubledByASecondSort)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QuotaItems rows(p);
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE b3j SET sort=4-sort WHERE 项目编号='T1' AND SUBSORT=1")));
    const QStringList sorted = {u("通信线路工程"), u("第一章 施工测量、单盘检验与开挖路面"), u("TXL1-001"),
                                u("TXL1-002"), u("第二章 敷设埋式光(电)缆"), u("TXL2-001")};
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ScriptedPrompter prompter;
        prompter.queueAnswer(Answer::Yes);
        QString error;
        ASSERT_TRUE(
            sortTable(p.state.projectContext(), prompter, p.totals, shownTable(p.state), nullptr, &error))
            << error.toStdString();
        EXPECT_EQ(prompter.texts(), QStringList {sortQuestion()});
        EXPECT_EQ(quotaOrder(p, u("T1")), sorted);
        expectSortsRunOneToN(p, u("T1"));
        EXPECT_EQ(count(p, u("SELECT count(*) FROM b3j WHERE MainSORT=-1")), 3);
        EXPECT_EQ(p.value("b3j", rows.q2, "序号").toString(), u("2"));
        EXPECT_EQ(p.value("b3j", rows.q2, "章号").toString(), u("TXL1"));
    }
    // No leaves the rows as they are; the other item keeps its rows.
    ScriptedPrompter prompter;
    prompter.queueAnswer(Answer::No);
    ASSERT_TRUE(p.state.projectConnection.exec(u("DELETE FROM b3j WHERE MainSORT=-1")));
    ASSERT_TRUE(sortTable(p.state.projectContext(), prompter, p.totals, shownTable(p.state)));
    EXPECT_EQ(count(p, u("SELECT count(*) FROM b3j WHERE MainSORT=-1")), 0);
    EXPECT_EQ(quotaOrder(p, u("T2")), QStringList({u("TXL3-001"), u("TXL3-002")}));
}

// Delete by table and answer.
TEST(DeleteRows, Table1DeletesOnlyARowTypedByHand)
{
    const struct
    {
        const char *name;
        bool automatic;
        Answer answer;
        bool deleted;
    } cases[] = {
        {"auto row, Yes", true, Answer::Yes, false},
        {"own row, Yes", false, Answer::Yes, true},
        {"own row, No", false, Answer::No, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.state.currentTableKey = u("but11");
        p.state.currentTableName = u("b1");
        const qint64 first = p.insert("b1", row({{"工程或费用名称", u("工程费")}, {"auto", 1}, {"sort", 1}}));
        const qint64 id = p.insert("b1", row({{"工程或费用名称", u("其他")}, {"auto", c.automatic ? 1 : 0}, {"sort", 2}}));
        ScriptedPrompter prompter;
        prompter.queueAnswer(c.answer);
        GridRows grid;
        grid.ids = {first, id};
        grid.current = 1;
        RowCommandOutcome outcome;
        QString error;
        ASSERT_TRUE(deleteRows(p.state.projectContext(), prompter, p.totals, shownTable(p.state),
                               p.state.exchangeRate, grid, &outcome, &error))
            << error.toStdString();
        EXPECT_EQ(prompter.texts(), QStringList {deleteFeeRowQuestion()});
        EXPECT_EQ(count(p, u("SELECT count(*) FROM b1 WHERE id=?"), {id}), c.deleted ? 0 : 1);
        EXPECT_EQ(outcome.changed, c.deleted);
    }
}

// The 表一 computed after a delete prices the imported equipment abroad at
// the rate the caller gives (the item's 汇率), whatever the window holds:
// 引进主材 6,500 RMB is 6,500 / 6.5 = 1,000 or 6,500 / 5 = 1,300 abroad, and
// 总计's foreign part is that alone; without a rate it stays empty.
TEST(DeleteRows, Table1IsComputedAtTheRateGiven)
{
    const struct
    {
        const char *name;
        double rate;
        QVariant foreign;
    } cases[] = {{"6.5", 6.5, 1000.0}, {"5", 5, 1300.0}, {"no rate", 0, QVariant()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.state.currentTableKey = u("but11");
        p.state.currentTableName = u("b1");
        p.state.exchangeRate = 1;
        p.totals.set(FeeTotals::ImportedMaterials, 6500);
        const qint64 typed = p.insert("b1", row({{"工程或费用名称", u("其他")}, {"auto", 0}, {"subsort", 4}, {"sort", 1}}));
        const qint64 equipment = p.insert("b1", row({{"表编号", u("B4Y_ZC")}, {"工程或费用名称", u("引进主材")},
                                                     {"auto", 1}, {"subsort", 4}, {"sort", 2}}));
        const qint64 total = p.insert("b1", row({{"工程或费用名称", u("总计")}, {"auto", 1}, {"subsort", 0},
                                                 {"RecType", 4}, {"sort", 3}}));
        ScriptedPrompter prompter;
        prompter.queueAnswer(Answer::Yes);
        GridRows grid;
        grid.ids = {typed, equipment, total};
        grid.current = 0;
        QString error;
        ASSERT_TRUE(deleteRows(p.state.projectContext(), prompter, p.totals, shownTable(p.state), c.rate, grid,
                               nullptr, &error))
            << error.toStdString();
        ASSERT_EQ(count(p, u("SELECT count(*) FROM b1 WHERE id=?"), {typed}), 0);
        for (const qint64 id : {equipment, total}) {
            const QVariant foreign = p.value("b1", id, "总价值_外币");
            if (c.foreign.isNull())
                EXPECT_TRUE(foreign.isNull()) << foreign.toString().toStdString();
            else
                EXPECT_NEAR(foreign.toDouble(), c.foreign.toDouble(), 1e-9);
        }
        EXPECT_NEAR(p.value("b1", equipment, "总价值_人民币").toDouble(), 6500, 1e-9);
    }
}

// A parent row of 表二 goes with its whole branch; the rows left keep
// their parent links.
TEST(DeleteRows, Table2DeletesTheBranchOfTheLastRow)
{
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.state.currentTableKey = u("but21");
        p.state.currentTableName = u("b2");
        QVector<qint64> b2;
        QString error;
        ASSERT_TRUE(writeTable2(p.state, standardTable2(), &b2, &error)) << error.toStdString();
        GridRows grid;
        grid.ids = b2;
        for (const FeeRowSpec &spec : standardTable2())
            grid.levels.append(spec.option);
        grid.current = 2;   // (一) 直接工程费 with nine rows below it
        ScriptedPrompter prompter;
        prompter.queueAnswer(answer);
        ASSERT_TRUE(deleteRows(p.state.projectContext(), prompter, p.totals, shownTable(p.state),
                               p.state.exchangeRate, grid, nullptr, &error))
            << error.toStdString();
        if (answer == Answer::No) {
            EXPECT_EQ(count(p, u("SELECT count(*) FROM b2")), 18);
            continue;
        }
        EXPECT_EQ(count(p, u("SELECT count(*) FROM b2")), 9);
        EXPECT_EQ(count(p, u("SELECT count(*) FROM b2 WHERE id BETWEEN ? AND ?"), {b2.at(2), b2.at(10)}), 0);
        EXPECT_EQ(p.value("b2", b2.at(11), "sort").toInt(), 3);      // (二) 措施项目费
        EXPECT_EQ(p.value("b2", b2.at(12), "subsort").toInt(), 3);   // 文明施工费 under it
        EXPECT_EQ(p.value("b2", b2.at(12), "base").toLongLong(), b2.at(11));
        EXPECT_FALSE(stale(p.state, StaleKind::Table2));
    }
}

TEST(DeleteRows, Table3DeletesQuotaRowsWithTheirLinesAfterTheListedQuestion)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QuotaItems rows(p);
    ScriptedPrompter prompter;
    prompter.queueAnswer(Answer::Yes);
    QString error;
    // Q2, Q3 and the 小计 row selected: the structure row stays.
    ASSERT_TRUE(deleteRows(p.state.projectContext(), prompter, p.totals, shownTable(p.state), p.state.exchangeRate,
                           quotaGrid(p, 3, 1), nullptr, &error))
        << error.toStdString();
    EXPECT_EQ(prompter.texts(),
              QStringList {u("是否删除[\nTXL1-002 TXL1-002\nTXL2-001 TXL2-001]子目?")});
    EXPECT_EQ(quotaOrder(p, u("T1")), QStringList {u("TXL1-001")});
    EXPECT_EQ(count(p, u("SELECT count(*) FROM b3j WHERE 项目编号='T1' AND SUBSORT=2")), 1);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM hlb")), 0);
    EXPECT_EQ(count(p, u("SELECT count(*) FROM gcl")), 0);
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));
}

// 表四 over two print tables: a self-bought material and a reused one in
// B4j, an issued one in B4j_JL. Yes deletes from 表四 and the print tables,
// No also from the consumption lists, Cancel nothing; every print table
// that lost a row is computed again (both totals drop to 0).
TEST(DeleteRows, Table4DeletesFromEveryPrintTableOfTheSources)
{
    const struct
    {
        Answer answer;
        int materialsLeft, printedLeft, linesLeft;
        double domestic, issued;
    } cases[] = {
        {Answer::Yes, 0, 0, 3, 0, 0},
        {Answer::No, 0, 0, 0, 0, 0},
        {Answer::Cancel, 3, 3, 3, 200, 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.state.currentTableKey = u("but41");
        p.state.currentTableName = u("b4");
        GridRows grid;
        const struct
        {
            const char *code;
            QString source;
            const char *table;
            double price;
        } materials[] = {{"M1", Sources::selfPurchased(), "B4j", 100},
                         {"M2", Sources::reused(), "B4j", 50},
                         {"M3", Sources::issued(), "B4j_JL", 150}};
        int sort = 0;
        for (const auto &m : materials) {
            const QVariantMap values = row({{"材料编号", u(m.code)}, {"名称", u(m.code)}, {"TYPE", u("光缆")},
                                            {"SOURCE", m.source}, {"数量", 2.0}, {"单价", m.price},
                                            {"合计", 2 * m.price}, {"subsort", 1}, {"sort", ++sort}});
            grid.ids.append(p.insert("b4", values));
            QVariantMap printed = values;
            printed.insert(u("sort1"), printSort1ForSource(m.source));
            p.insert(m.table, printed);
            consumption(p, "T1", 1, m.code);
        }
        QString error;
        ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("B4j"), u("光缆"),
                         Sources::selfPurchased(), &error))
            << error.toStdString();
        ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("B4j_JL"), u("光缆"),
                         Sources::issued(), &error))
            << error.toStdString();
        ASSERT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 200);   // M2 is reused: printed, not summed
        ASSERT_DOUBLE_EQ(p.totals.value(FeeTotals::IssuedMaterials), 300);

        grid.current = 2;
        grid.selectionEnd = 0;
        ScriptedPrompter prompter;
        prompter.queueAnswer(c.answer);
        ASSERT_TRUE(deleteRows(p.state.projectContext(), prompter, p.totals, shownTable(p.state),
                               p.state.exchangeRate, grid, nullptr, &error))
            << error.toStdString();
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.messages().first().kind, ScriptedPrompter::Kind::YesNoCancel);
        EXPECT_EQ(prompter.texts().first(), u("【是】只删除当前表的主材,【否】彻底删除本表主材及定额关联主材？\n"
                                              "需删除的主材如下:\nM1 M1\nM2 M2\nM3 M3"));
        EXPECT_EQ(count(p, u("SELECT count(*) FROM b4")), c.materialsLeft);
        EXPECT_EQ(count(p, u("SELECT count(*) FROM B4j WHERE subsort=1")) + count(p, u("SELECT count(*) FROM B4j_JL WHERE subsort=1")),
                  c.printedLeft);
        EXPECT_EQ(count(p, u("SELECT count(*) FROM hlb")), c.linesLeft);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), c.domestic);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::IssuedMaterials), c.issued);
    }
}

TEST(Bookmarks, SetMoveToAndFree)
{
    AppState state;
    EXPECT_TRUE(toggleBookmark(state.bookmarkRows, 1));
    EXPECT_TRUE(toggleBookmark(state.bookmarkRows, 4));
    EXPECT_EQ(state.bookmarkRows, (std::array<int, 4> {2, 5, 0, 0}));
    EXPECT_EQ(nextBookmark(state.bookmarkRows, 0, 1, 10), 1);
    EXPECT_EQ(nextBookmark(state.bookmarkRows, 1, 1, 10), 4);
    EXPECT_EQ(nextBookmark(state.bookmarkRows, 4, 1, 10), -1);
    EXPECT_EQ(nextBookmark(state.bookmarkRows, 9, -1, 10), 4);
    EXPECT_EQ(nextBookmark(state.bookmarkRows, 4, -1, 10), 1);
    EXPECT_EQ(nextBookmark(state.bookmarkRows, 1, -1, 10), -1);
    EXPECT_TRUE(toggleBookmark(state.bookmarkRows, 1)); // off again: its slot is free
    EXPECT_EQ(state.bookmarkRows, (std::array<int, 4> {0, 5, 0, 0}));
    EXPECT_EQ(nextBookmark(state.bookmarkRows, 3, -1, 10), -1);
    for (int row : {6, 7, 8})
        EXPECT_TRUE(toggleBookmark(state.bookmarkRows, row));
    EXPECT_FALSE(toggleBookmark(state.bookmarkRows, 9)); // all four taken
    EXPECT_EQ(state.bookmarkRows, (std::array<int, 4> {7, 5, 8, 9}));
}
