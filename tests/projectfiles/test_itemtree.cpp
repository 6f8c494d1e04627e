/*
 * Tests the project item tree in two parts. The first covers pure index arithmetic, command
 * enablement and settings presets. The second runs tree edits on a fixture project through
 * ItemTreeFixture's m_tree, m_state, m_prompter and m_events. An 索引 is a string of two-digit
 * levels: 01 is the project, four characters make a single item and six make a unit item, each
 * level numbered 01 to 99. The fixture holds S1 with A1 and A2, and S2 with B1, and A1 starts as
 * the current item. Tests check the gcxx rows in 索引 order, the texts shown to the user and the
 * events raised. Together these show that a refused edit leaves the tree unchanged and that a
 * successful one moves the current item in m_state.
 */
#include "projectfiles/itemtree.h"
#include "support/itemtables.h"

#include "support/itemfixture.h"
#include "support/stringlist.h"

#include <QTemporaryDir>

#include "itemtreefixture.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using QuadrelTest::utf8List;

namespace {

// ---------------------------------------------------------------- 索引 rules

TEST(ItemIndex, NextChildIsHighestSiblingPlusOne)
{
    struct Case
    {
        const char *label;
        QStringList indexes;
        const char *parent;
        const char *expected;
    };
    // Only direct children of the parent count: those one level longer with the parent as prefix.
    // The highest of them plus one is the next index, so under 0101 the siblings 010101 and 010103
    // give 010104, and the gap 02 is never reused. A non-numeric suffix is passed over. When 99 is
    // taken the result is empty.
    const Case cases[] = {
        {"first child", utf8List({"01", "0101"}), "0101", "010101"},
        {"gap kept, no number handed out twice", utf8List({"01", "0101", "010101", "010103"}), "0101", "010104"},
        {"98 in use gives 99", utf8List({"0101", "010198"}), "0101", "010199"},
        {"99 in use is refused", utf8List({"0101", "010105", "010199"}), "0101", ""},
        {"single level ignores unit items", utf8List({"01", "0101", "010105", "0103"}), "01", "0104"},
        {"unit level counts its own single item only", utf8List({"0101", "010101", "0102", "010207"}), "0101", "010102"},
        {"a suffix that is not a number is skipped", utf8List({"0101", "0101ab", "010102"}), "0101", "010103"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nextChildIndex(c.indexes, QString::fromUtf8(c.parent)), QString::fromUtf8(c.expected)) << c.label;
    }
}

TEST(ItemIndex, InsertAfterMovesOnlyTheRunThatFollows)
{
    // childIndex pads the number to two digits, so i from 1 to 12 gives 010101 through 010112
    // under 0101.
    QStringList twelve {QStringLiteral("0101")};
    for (int i = 1; i <= 12; ++i)
        twelve.append(childIndex(QStringLiteral("0101"), i));
    IndexPlan plan;
    // Inserting after 010102 takes 010103 for the new item and shifts 010103 through 010112 up by
    // one, which makes ten moves.
    ASSERT_TRUE(planInsertAfter(twelve, QStringLiteral("010102"), &plan));
    EXPECT_EQ(plan.newIndex, QStringLiteral("010103"));
    ASSERT_EQ(plan.renumbered.size(), 10);
    // Highest first, so applying the moves in order never merges two siblings.
    EXPECT_EQ(plan.renumbered.first(), qMakePair(QStringLiteral("010112"), QStringLiteral("010113")));
    EXPECT_EQ(plan.renumbered.last(), qMakePair(QStringLiteral("010103"), QStringLiteral("010104")));

    // Here only 010103 moves, to 010104. 010105 stays because 010104 was free, so only the
    // unbroken run after the anchor shifts. 010201 belongs to another parent and never counts.
    ASSERT_TRUE(planInsertAfter({QStringLiteral("010101"), QStringLiteral("010102"), QStringLiteral("010103"),
                                 QStringLiteral("010105"), QStringLiteral("010201")},
                                QStringLiteral("010102"), &plan));
    EXPECT_EQ(plan.newIndex, QStringLiteral("010103"));
    ASSERT_EQ(plan.renumbered.size(), 1);
    EXPECT_EQ(plan.renumbered.first(), qMakePair(QStringLiteral("010103"), QStringLiteral("010104")));

    ASSERT_TRUE(planInsertAfter(twelve, QStringLiteral("010112"), &plan));
    EXPECT_EQ(plan.newIndex, QStringLiteral("010113"));
    EXPECT_TRUE(plan.renumbered.isEmpty());

    // Both are refused: the first would push 010199 past 99, and the second leaves no number after
    // 99.
    EXPECT_FALSE(planInsertAfter({QStringLiteral("010198"), QStringLiteral("010199")}, QStringLiteral("010198"), &plan));
    EXPECT_FALSE(planInsertAfter({QStringLiteral("010199")}, QStringLiteral("010199"), &plan));
}

TEST(ItemCommands, EnabledByKind)
{
    struct Case
    {
        ItemKind kind;
        bool children;
        QStringList on;
    };
    const Case cases[] = {
        {ItemKind::Project, true, utf8List({"minew0", "miedit", "miline", "miesort"})},
        {ItemKind::SingleItem, true, utf8List({"minew1", "miedit", "miline", "miesort"})},
        {ItemKind::SingleItem, false, utf8List({"minew1", "miedit", "midele", "miline", "miesort"})},
        {ItemKind::UnitItem, false, utf8List({"miopen", "miedit", "miecopy", "midele", "miline", "miesort"})},
    };
    for (const Case &c : cases) {
        const QHash<QString, bool> states = itemCommandStates(c.kind, c.children, false);
        QStringList on;
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            if (it.value())
                on.append(it.key());
        }
        on.sort();
        QStringList expected = c.on;
        expected.sort();
        EXPECT_EQ(on, expected) << int(c.kind) << c.children;
        EXPECT_TRUE(itemCommandStates(c.kind, c.children, true).value(QStringLiteral("miepaste")));
    }
}

TEST(ItemSettings, PresetAndPageForTable)
{
    AppState state;
    state.rootItemName = QStringLiteral("某光缆工程");
    // The date is written with no zero padding, as 2024年3月5日. Code and name start empty, and the
    // dialog opens on tab 0.
    const NewUnitItemPreset preset = newUnitItemPreset(state, QDate(2024, 3, 5));
    EXPECT_EQ(preset.mode, SettingsMode::NewItem);
    EXPECT_EQ(preset.projectName, QStringLiteral("某光缆工程"));
    EXPECT_TRUE(preset.itemCode.isEmpty());
    EXPECT_TRUE(preset.itemName.isEmpty());
    EXPECT_EQ(preset.compileDate, QStringLiteral("2024年3月5日"));
    EXPECT_EQ(preset.tab, 0);

    // Each key is paired with the settings tab at the same position in pages.
    const QStringList keys = utf8List({"but11", "but31", "but51", "but21", "but61", "but41", "but52"});
    const int pages[] = {3, 3, 3, 1, 0, 2, 2};
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(settingsTabForTable(keys.at(i)), pages[i]) << qPrintable(keys.at(i));
}

// ---------------------------------------------------------------- on a project

class ItemTreeTest : public QuadrelTest::ItemTreeFixture
{
protected:
    // Returns early after a fatal failure in the base SetUp, so the root name is never written
    // into a fixture that failed to build.
    void SetUp() override
    {
        ItemTreeFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_state.rootItemName = QStringLiteral("空白工程");
    }

    // Returns an empty string when no row has that code, because an invalid QVariant converts to
    // an empty QString.
    QString indexOf(const char *code)
    {
        return db().queryValue(QStringLiteral("SELECT 索引 FROM gcxx WHERE 项目编号=?"), {QString::fromUtf8(code)})
            .toString();
    }

    // "索引 项目编号" of every row, in tree order.
    QStringList treeRows()
    {
        // Ordering by 索引 and then id keeps rows that share an index in insertion order. COALESCE
        // turns the project's missing code into an empty string, so its row reads "01 ".
        QStringList rows;
        for (const QVariantList &row :
             db().queryRows(QStringLiteral("SELECT 索引, COALESCE(项目编号, '') FROM gcxx ORDER BY 索引, id")))
            rows.append(row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString());
        return rows;
    }

    // The table name is quoted because callers loop over lists of table names that come from the
    // schema.
    int count(const QString &table, const char *code)
    {
        return db().queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table)
                                    + QStringLiteral(" WHERE 项目编号=?"),
                                {QString::fromUtf8(code)})
            .toInt();
    }

};

TEST_F(ItemTreeTest, LoadlistBuildsTheTreeAndPicksTheCurrentItem)
{
    // The name [B1]设备 selects node 5. Each node stores its parent as a position in nodes, -1 for
    // the project, and that is how shape is built. S1 has two children.
    ItemListing listing = loadlist(m_state, QStringLiteral("[B1]设备"));
    ASSERT_EQ(listing.nodes.size(), 6);
    QStringList shape;
    for (const ItemNode &node : listing.nodes)
        shape.append(node.code + QLatin1Char('<') + (node.parent >= 0 ? listing.nodes.at(node.parent).name : QString()));
    EXPECT_EQ(shape, utf8List({"<", "S1<空白工程", "A1<单项一", "A2<单项一", "S2<空白工程", "B1<单项二"}));
    EXPECT_EQ(listing.nodes.at(1).childCount, 2);
    EXPECT_EQ(listing.selected, 5);
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("B1"));
    EXPECT_EQ(m_state.rootItemName, QStringLiteral("空白工程"));

    // An unknown name opens on the first unit item.
    listing = loadlist(m_state, QStringLiteral("[ZZ]不存在"));
    // The name matches no node, so loadlist falls back to the first unit item, node 2, and writes
    // its code and name into m_state.
    EXPECT_EQ(listing.selected, 2);
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("A1"));
    EXPECT_EQ(m_state.currentItemName, QStringLiteral("[A1]管道"));

    // Without unit items the first node is selected and the current item stays.
    exec("DELETE FROM gcxx WHERE length(索引)=6");
    m_state.currentItemCode = QStringLiteral("KEEP");
    listing = loadlist(m_state, QString());
    EXPECT_EQ(listing.selected, 0);
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("KEEP"));
}

TEST_F(ItemTreeTest, SwitchItemKeysOnTheCodeAndRecomputesTheOldItemFirst)
{
    // The old item A1 gets its zjs event before the changed event for B1, so its recomputation
    // runs while it is still current.
    EXPECT_TRUE(m_tree.SwitchItem(QStringLiteral("B1")));
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("B1"));
    EXPECT_EQ(m_state.currentItemName, QStringLiteral("[B1]设备"));
    EXPECT_EQ(m_events, utf8List({"zjs:A1", "changed:B1"}));

    m_events.clear();
    // An unknown code fails with no event and leaves the current item as it was.
    EXPECT_FALSE(m_tree.SwitchItem(QStringLiteral("ZZ")));
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("B1"));
    EXPECT_TRUE(m_events.isEmpty());
}

TEST_F(ItemTreeTest, FrameSumsTheUnitItemsBelowAnItem)
{
    // Rows of an item that is no longer in the tree count nowhere.
    exec("INSERT INTO b1 (项目编号, 总价值_人民币, RecType) VALUES ('ZZ', 1000, 4)");
    // A RecType 1 row of A1 leaves A1's total at 100.5, so only the 总计 rows, RecType 4, count
    // toward the totals.
    exec("INSERT INTO b1 (项目编号, 总价值_人民币, RecType) VALUES ('A1', 7, 1)");
    struct Case
    {
        const char *code;
        const char *caption;
        double total;
        double works;
    };
    // Totals add up over the unit items below each node. S1 totals 300.75, that is A1's 100.5 plus
    // A2's 200.25, and its works cost is 80 plus 150, or 230. The project adds S2's 50 and 30 to
    // reach 350.75 and 260.
    const Case cases[] = {
        {"A1", "项目属性(A1)", 100.5, 80},
        {"S1", "项目属性(S1)", 300.75, 230},
        {"S2", "项目属性(S2)", 50, 30},
        // The project has no code: its name stands in the brackets.
        {"", "项目属性(空白工程)", 350.75, 260},
    };
    for (const Case &c : cases) {
        const ItemFrame frame = itemFrame(db(), QString::fromUtf8(c.code));
        EXPECT_TRUE(frame.found) << c.code;
        EXPECT_EQ(frame.caption, QString::fromUtf8(c.caption));
        EXPECT_DOUBLE_EQ(frame.totalCost, c.total) << c.code;
        EXPECT_DOUBLE_EQ(frame.worksCost, c.works) << c.code;
    }
    // Nor name: no empty brackets.
    exec("UPDATE gcxx SET 项目名称='' WHERE 索引='01'");
    // With neither code nor name the caption is the bare 项目属性.
    EXPECT_EQ(itemFrame(db(), QString()).caption, QStringLiteral("项目属性"));
    // A single item without unit items shows nothing owed.
    exec("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0103', 'S3', '单项三')");
    // S3 has no unit items, so its total is 0.
    EXPECT_DOUBLE_EQ(itemFrame(db(), QStringLiteral("S3")).totalCost, 0);
    // ZZ is not in the tree, so no frame is found.
    EXPECT_FALSE(itemFrame(db(), QStringLiteral("ZZ")).found);
}

// In the VAT layout 工程造价 is the 总计 with tax; 工程费 is 表二's building
// cost with tax where the item has that row. Only the first 总计 row of an
// item counts: a second RecType 4 row is an ordinary row.
TEST_F(ItemTreeTest, FrameShowsTheTotalsTheComputationsPublish)
{
    // These two updates set the with-tax totals of A2 and B1, which the VAT cases add up.
    exec("UPDATE b1 SET 总价值_含税价=218.27 WHERE 项目编号='A2'");
    exec("UPDATE b1 SET 总价值_含税价=54.5 WHERE 项目编号='B1'");
    // A1's first 总计 in sort order is a row added later.
    exec("UPDATE b1 SET 总价值_人民币=1000, 总价值_含税价=1000, sort=9 WHERE 项目编号='A1' AND RecType=4");
    exec("INSERT INTO b1 (项目编号, 总价值_人民币, 总价值_含税价, RecType, sort) VALUES ('A1', 100.5, 109.55, 4, 1)");
    // This row gives A1 a 工程费 of 87.2 in place of 80, in both layouts.
    exec("INSERT INTO b2 (项目编号, 费用名称, 合计, OPTION, sort) VALUES ('A1', '建安工程费(含税价)', 87.2, 1, 5)");
    // The VAT sums run as follows. S1 is 109.55 plus 218.27, which is 327.82, and the project adds
    // 54.5 to reach 382.32. The works cost is the same in both layouts: S1 is 87.2 plus 150, or
    // 237.2, and the project adds 30 to reach 267.2.
    struct Case
    {
        const char *code;
        bool vat;
        double total;
        double works;
    };
    // 工程费: A1 87.2 (not its root 80), A2 150, B1 30.
    const Case cases[] = {
        {"A1", false, 100.5, 87.2},
        {"A1", true, 109.55, 87.2},
        {"S1", false, 300.75, 237.2},
        {"S1", true, 327.82, 237.2},
        {"", false, 350.75, 267.2},
        {"", true, 382.32, 267.2},
    };
    for (const Case &c : cases) {
        const ItemFrame frame = itemFrame(db(), QString::fromUtf8(c.code), c.vat);
        // A tolerance is needed because these totals are sums of decimal fractions.
        EXPECT_NEAR(frame.totalCost, c.total, 1e-9) << c.code << " vat " << c.vat;
        EXPECT_NEAR(frame.worksCost, c.works, 1e-9) << c.code << " vat " << c.vat;
    }
}

TEST_F(ItemTreeTest, NewSingleItemTakesTheNextFreeNumberAndBecomesCurrent)
{
    // S2 (0102) was deleted once; a later single item holds 0103.
    exec("UPDATE gcxx SET 索引='0103' WHERE 项目编号='S2'");
    exec("UPDATE gcxx SET 索引='010301' WHERE 项目编号='B1'");
    // The spaces around S4 are trimmed before the code is stored. The switch raises zjs for A1 and
    // then changed for S4.
    ASSERT_TRUE(m_tree.newSingleItem(QStringLiteral(" S4 "), QStringLiteral("单项四")));
    EXPECT_EQ(indexOf("S4"), QStringLiteral("0104"));
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("S4"));
    EXPECT_EQ(m_state.currentItemName, QStringLiteral("单项四"));
    EXPECT_EQ(m_events, utf8List({"zjs:A1", "changed:S4"}));
}

TEST_F(ItemTreeTest, NewItemsAreRefusedAbove99)
{
    // These three updates fill each level. S2 at 0199 leaves no single-item number, A2 at 010199
    // fills S1, and pasting after A2 would need a number past 99.
    exec("UPDATE gcxx SET 索引='0199' WHERE 项目编号='S2'");
    exec("UPDATE gcxx SET 索引='019901' WHERE 项目编号='B1'");
    exec("UPDATE gcxx SET 索引='010199' WHERE 项目编号='A2'");
    const QStringList before = treeRows();
    // pasteItem copies from the remembered source item, so one must be set before the paste calls.
    m_state.sourceItemCode = QStringLiteral("A1");
    EXPECT_FALSE(m_tree.newSingleItem(QStringLiteral("S9"), QStringLiteral("单项九")));
    EXPECT_FALSE(m_tree.newUnitItem(QStringLiteral("S1"), QStringLiteral("A9"), QStringLiteral("新")));
    EXPECT_FALSE(m_tree.pasteItem(QStringLiteral("A2"), QStringLiteral("A9"), QStringLiteral("新")));
    // Each refusal shows one text, raises no event and changes no row.
    EXPECT_EQ(m_prompter.texts().size(), 3);
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(treeRows(), before);
    // After A1 there is room: A2 holds 99, not 02.
    ASSERT_TRUE(m_tree.pasteItem(QStringLiteral("A1"), QStringLiteral("A9"), QStringLiteral("新")));
    EXPECT_EQ(indexOf("A9"), QStringLiteral("010102"));
    EXPECT_EQ(indexOf("A2"), QStringLiteral("010199"));
}

TEST_F(ItemTreeTest, NewUnitItemGoesToTheEndOfTheSelectedNodesSingleItem)
{
    // A2 (010102) was deleted while A3 (010103) stayed: counting children would
    // hand out 010103 a second time.
    exec("UPDATE gcxx SET 索引='010103', 项目编号='A3', 项目名称='[A3]线路' WHERE 项目编号='A2'");
    struct Case
    {
        const char *selected;
        const char *code;
        const char *index;
    };
    // The cases, with A3 at 010103 after the gap at 02, run as follows. Selecting S1 appends
    // 010104. Selecting A1 appends to the end of its single item, giving 010105. Selecting the
    // project uses its first single item, S1, giving 010106. Selecting S2 appends after B1, giving
    // 010202.
    const Case cases[] = {
        {"S1", "N1", "010104"},   // a single item: after its last unit item
        {"A1", "N2", "010105"},   // a unit item: the end of its single item
        {"", "N3", "010106"},     // the project: the first single item
        {"S2", "N4", "010202"},
    };
    for (const Case &c : cases) {
        m_events.clear();
        ASSERT_TRUE(m_tree.newUnitItem(QString::fromUtf8(c.selected), QString::fromUtf8(c.code), QStringLiteral("新单位")))
            << c.code << qPrintable(m_prompter.texts().join(QLatin1Char('|')));
        EXPECT_EQ(indexOf(c.code), QString::fromUtf8(c.index)) << c.code;
        EXPECT_EQ(m_state.currentItemCode, QString::fromUtf8(c.code));
        // The stored name is the code in brackets followed by the typed name.
        EXPECT_EQ(m_state.currentItemName, QLatin1Char('[') + QString::fromUtf8(c.code) + QStringLiteral("]新单位"));
        // The settings dialog refreshes the window itself.
        EXPECT_EQ(m_events.size(), 1) << c.code;
    }
}

TEST_F(ItemTreeTest, CodesAndNamesAreUniqueOnEveryPath)
{
    struct Case
    {
        const char *label;
        std::function<bool()> action;
        const char *message;
    };
    // Each action is held as a std::function, so it runs only inside the loop, after the prompter
    // has been cleared for that case.
    const std::vector<Case> cases {
        {"new single, code taken", [&] { return m_tree.newSingleItem(QStringLiteral("A1"), QStringLiteral("x")); },
         "项目编号已存在,请重新输入!"},
        {"new single, code taken in other case",
         [&] { return m_tree.newSingleItem(QStringLiteral("s1"), QStringLiteral("x")); }, "项目编号已存在,请重新输入!"},
        {"new single, name taken", [&] { return m_tree.newSingleItem(QStringLiteral("S7"), QStringLiteral("单项二")); },
         "单项二的工程已存在！"},
        {"new single, no code", [&] { return m_tree.newSingleItem(QStringLiteral("  "), QStringLiteral("x")); },
         "请输入项目编号!"},
        {"new single, no name", [&] { return m_tree.newSingleItem(QStringLiteral("S7"), QString()); },
         "请输入项目名称!"},
        {"new unit, code taken",
         [&] { return m_tree.newUnitItem(QStringLiteral("S1"), QStringLiteral("B1"), QStringLiteral("x")); },
         "项目编号已存在,请重新输入!"},
        {"paste, code taken",
         [&] { return m_tree.pasteItem(QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("x")); },
         "项目编号已存在,请重新输入!"},
        {"rename to another item's name",
         [&] { return m_tree.renameItem(QStringLiteral("A2"), QStringLiteral("[A1]管道")); }, "[A1]管道的工程已存在！"},
        {"rename to nothing", [&] { return m_tree.renameItem(QStringLiteral("A2"), QStringLiteral(" ")); },
         "项目名称不能为空！"},
        {"properties, code taken",
         [&] { return m_tree.setItemProperties(QStringLiteral("S2"), QStringLiteral("S1"), QStringLiteral("单项二")); },
         "项目编号已存在,请重新输入!"},
        {"properties, name taken",
         [&] { return m_tree.setItemProperties(QStringLiteral("S2"), QStringLiteral("S2"), QStringLiteral("单项一")); },
         "单项一的工程已存在！"},
    };
    // This snapshot lets every case check that the tree is left exactly as it was.
    const QStringList before = treeRows();
    // A paste needs a source item, so one is set here; otherwise the paste case could fail for a
    // reason other than the code clash.
    m_state.sourceItemCode = QStringLiteral("A1");
    for (const Case &c : cases) {
        m_prompter.clear();
        EXPECT_FALSE(c.action()) << c.label;
        EXPECT_EQ(m_prompter.texts(), QStringList {QString::fromUtf8(c.message)}) << c.label;
        // Refused before anything in the tree is renumbered.
        EXPECT_EQ(treeRows(), before) << c.label;
    }
    // A paste into a named unit item whose name is taken ([B1]设备 exists only
    // with code B1, so a clash needs an item renamed by hand).
    exec("UPDATE gcxx SET 项目名称='[Q1]设备' WHERE 项目编号='B1'");
    m_prompter.clear();
    EXPECT_FALSE(m_tree.pasteItem(QStringLiteral("A1"), QStringLiteral("Q1"), QStringLiteral("设备")));
    EXPECT_EQ(m_prompter.texts(), utf8List({"[Q1]设备的工程已存在！"}));
}

TEST_F(ItemTreeTest, RenameFollowsIntoTheStateAndTheItemShownAtOpening)
{
    // This xtxx row, with mc 工程名称, holds the item shown at opening. The rename must update it as
    // well.
    exec("UPDATE xtxx SET nr='[A1]管道' WHERE mc='工程名称'");
    ASSERT_TRUE(m_tree.renameItem(QStringLiteral("A1"), QStringLiteral("[A1]主干管道")));
    EXPECT_EQ(db().queryValue(QStringLiteral("SELECT 项目名称 FROM gcxx WHERE 项目编号='A1'")).toString(),
              QStringLiteral("[A1]主干管道"));
    EXPECT_EQ(db().queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc='工程名称'")).toString(),
              QStringLiteral("[A1]主干管道"));
    EXPECT_EQ(m_state.currentItemName, QStringLiteral("[A1]主干管道"));

    // An empty code means the project. Renaming it updates rootItemName and leaves the current
    // item at A1.
    ASSERT_TRUE(m_tree.renameItem(QString(), QStringLiteral("光缆工程")));
    EXPECT_EQ(m_state.rootItemName, QStringLiteral("光缆工程"));
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("A1"));
}

TEST_F(ItemTreeTest, PropertiesOfTheProjectAndOfASingleItem)
{
    // The project takes the code 01 and keeps 索引 01.
    ASSERT_TRUE(m_tree.setItemProperties(QString(), QStringLiteral("01"), QStringLiteral("某工程")));
    EXPECT_EQ(indexOf("01"), QStringLiteral("01"));
    EXPECT_EQ(m_state.rootItemName, QStringLiteral("某工程"));
    // Editing another node leaves the current item as it was.
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("A1"));

    // A code change keeps the node's 索引 0102 and leaves no gcxx row under the old code. S2 is not
    // current, so no event is raised.
    ASSERT_TRUE(m_tree.setItemProperties(QStringLiteral("S2"), QStringLiteral("S9"), QStringLiteral("单项九")));
    EXPECT_EQ(indexOf("S9"), QStringLiteral("0102"));
    EXPECT_EQ(count(QStringLiteral("gcxx"), "S2"), 0);
    EXPECT_TRUE(m_events.isEmpty());
}

TEST_F(ItemTreeTest, DeleteRemovesEveryRowOfTheItemAndNothingElse)
{
    // Rows in every per-item table for A1 and A2, take-off lines on their 表三甲 rows.
    m_state.editionFamily = QStringLiteral("1");   // b3b rows go too, whatever the family
    // Setting editionFamily to 1 checks that b3b rows are removed even under this family.
    for (const char *code : {"A1", "A2"}) {
        // Every per-item table other than gcxx gets one row for A1 and one for A2, so each table
        // can show what was deleted and what was kept.
        for (const QString &table : perItemTables()) {
            if (table != QLatin1String("gcxx"))
                exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (项目编号) VALUES (?)"),
                     {QString::fromUtf8(code)});
        }
        exec("INSERT INTO b3j (项目编号, 定额编号) VALUES (?, 'TXL1-001')", {QString::fromUtf8(code)});
        // lastInsertId ties the two gcl take-off lines to this item's b3j row through 记录号.
        const qint64 quota = db().lastInsertId();
        exec("INSERT INTO gcl (记录号, 行号, 计算式, 工程量) VALUES (?, 1, '2*3', 6)", {quota});
        exec("INSERT INTO gcl (记录号, 行号, 计算式, 工程量) VALUES (?, 2, '4', 4)", {quota});
    }
    ASSERT_EQ(db().queryValue(QStringLiteral("SELECT COUNT(*) FROM gcl")).toInt(), 4);
    QHash<QString, int> otherRows;
    for (const QString &table : perItemTables())
        otherRows.insert(table, count(table, "A2"));

    // A No answer cancels the delete and leaves A1's gcxx row in place.
    m_prompter.queueAnswer(Prompter::Answer::No);
    EXPECT_FALSE(m_tree.deleteItem(QStringLiteral("A1")));
    EXPECT_EQ(count(QStringLiteral("gcxx"), "A1"), 1);

    setStale(m_state, StaleKind::Table2, true);
    m_prompter.queueAnswer(Prompter::Answer::Yes);
    // The same confirmation is shown once per attempt, which makes two texts across the No and the
    // Yes.
    ASSERT_TRUE(m_tree.deleteItem(QStringLiteral("A1")));
    EXPECT_EQ(m_prompter.texts(),
              utf8List({"是否删除[[A1]管道]项目,删除后文件不能恢复！", "是否删除[[A1]管道]项目,删除后文件不能恢复！"}));
    for (const QString &table : perItemTables()) {
        EXPECT_EQ(count(table, "A1"), 0) << qPrintable(table);
        EXPECT_EQ(count(table, "A2"), otherRows.value(table)) << qPrintable(table);
        // Requiring A2 to have rows in each table makes the check above meaningful: a table with
        // no rows would pass it trivially.
        EXPECT_GT(otherRows.value(table), 0) << qPrintable(table);
    }
    // Only the deleted item's take-off lines go.
    EXPECT_EQ(db().queryValue(QStringLiteral("SELECT COUNT(*) FROM gcl")).toInt(), 2);
    // The two remaining lines all point at A2's b3j row, which still exists.
    EXPECT_EQ(db().queryValue(QStringLiteral("SELECT COUNT(*) FROM gcl WHERE 记录号 IN (SELECT id FROM b3j)")).toInt(), 2);

    // The node before it, its single item, becomes current; the deleted
    // item's pending recomputation is dropped.
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("S1"));
    EXPECT_EQ(m_state.currentItemName, QStringLiteral("单项一"));
    // The Table2 flag that was set before the delete is cleared, as the deleted item's pending
    // recomputation is dropped.
    EXPECT_FALSE(stale(m_state, StaleKind::Table2));
    EXPECT_EQ(m_events, utf8List({"zjs:A1", "changed:S1"}));
}

// Deleting an item and changing its code reach every table the file keys
// by item, as the file itself lists them: a table the program forgot would
// keep rows of an item that is gone, or lose them to the old code.
TEST_F(ItemTreeTest, DeleteAndACodeChangeReachEveryTableKeyedByTheItem)
{
    // The list is read from the project's own schema. The lower bound stops an empty list from
    // passing every check below.
    const QStringList tables = QuadrelTest::tablesKeyedByItem(db());
    ASSERT_GE(tables.size(), 19);
    for (const QString &table : tables) {
        if (table.compare(QLatin1String("gcxx"), Qt::CaseInsensitive) == 0)
            continue;
        for (const char *code : {"A1", "A2"})
            exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (项目编号) VALUES (?)"),
                 {QString::fromUtf8(code)});
    }
    QHash<QString, int> a2Rows;
    for (const QString &table : tables)
        a2Rows.insert(table, count(table, "A2"));

    // Changing the code from A2 to A7 moves every row of every listed table to the new code, with
    // none left under A2.
    ASSERT_TRUE(m_tree.setItemProperties(QStringLiteral("A2"), QStringLiteral("A7"), QStringLiteral("[A7]改号")));
    for (const QString &table : tables) {
        EXPECT_EQ(count(table, "A2"), 0) << qPrintable(table);
        EXPECT_EQ(count(table, "A7"), a2Rows.value(table)) << qPrintable(table);
        EXPECT_GT(count(table, "A7"), 0) << qPrintable(table);
    }

    m_prompter.queueAnswer(Prompter::Answer::Yes);
    // Deleting A1 must leave A7's rows untouched in every table.
    ASSERT_TRUE(m_tree.deleteItem(QStringLiteral("A1")));
    for (const QString &table : tables) {
        EXPECT_EQ(count(table, "A1"), 0) << qPrintable(table);
        EXPECT_EQ(count(table, "A7"), a2Rows.value(table)) << qPrintable(table);
    }
}

TEST_F(ItemTreeTest, TheProjectAndAFilledSingleItemCannotBeDeleted)
{
    // The project and S1, which still holds unit items, are both refused with the same text, and
    // the tree keeps its six rows.
    for (const char *code : {"", "S1"}) {
        m_prompter.clear();
        EXPECT_FALSE(m_tree.deleteItem(QString::fromUtf8(code)));
        EXPECT_EQ(m_prompter.texts(), utf8List({"对不起！当前项目不能删除"})) << code;
    }
    EXPECT_EQ(treeRows().size(), 6);

    // An emptied single item can go; the copy source goes with its item.
    m_state.sourceItemCode = QStringLiteral("B1");
    // A default answer of Yes covers both confirmations below.
    m_prompter.setDefaultAnswer(Prompter::Answer::Yes);
    // Deleting the remembered copy source also clears sourceItemCode.
    ASSERT_TRUE(m_tree.deleteItem(QStringLiteral("B1")));
    EXPECT_TRUE(m_state.sourceItemCode.isEmpty());
    // S2 lost its only unit item, B1, above, so it can now be deleted.
    ASSERT_TRUE(m_tree.deleteItem(QStringLiteral("S2")));
    EXPECT_EQ(treeRows(), utf8List({"01 ", "0101 S1", "010101 A1", "010102 A2"}));
}

TEST_F(ItemTreeTest, SortNumbersTheUnitItemsOfEachSingleItemInNameOrder)
{
    // Single item A holds a2 and a1, single item B holds b1 (numbered 05 after deletions).
    exec("DELETE FROM gcxx WHERE length(索引)>2");
    for (const QVariantList &row : QVector<QVariantList> {
             {QStringLiteral("0101"), QStringLiteral("A"), QStringLiteral("A")},
             {QStringLiteral("010101"), QStringLiteral("a2"), QStringLiteral("[a2]乙")},
             {QStringLiteral("010102"), QStringLiteral("a1"), QStringLiteral("[a1]甲")},
             {QStringLiteral("0102"), QStringLiteral("B"), QStringLiteral("B")},
             {QStringLiteral("010205"), QStringLiteral("b1"), QStringLiteral("[b1]丙")},
         })
        exec("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)", row);

    // Answering No leaves the numbering as it was.
    m_prompter.queueAnswer(Prompter::Answer::No);
    EXPECT_FALSE(m_tree.sortItems());
    EXPECT_EQ(indexOf("a2"), QStringLiteral("010101"));

    m_prompter.queueAnswer(Prompter::Answer::Yes);
    ASSERT_TRUE(m_tree.sortItems());
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("排序提示!按项目名称排序,[否]不排序"));
    // Unit items are renumbered from 01 in name order within each single item: a1 before a2, and
    // b1 moves from 05 to 01. The single items keep their own indexes.
    EXPECT_EQ(treeRows(), utf8List({"01 ", "0101 A", "010101 a1", "010102 a2", "0102 B", "010201 b1"}));
}

TEST_F(ItemTreeTest, CopyRemembersOnlyUnitItems)
{
    // A single item cannot be a copy source.
    EXPECT_FALSE(m_tree.copyItem(QStringLiteral("S1")));
    EXPECT_TRUE(m_state.sourceItemCode.isEmpty());
    // The code is matched regardless of case, and the stored code is the item's own, A2.
    EXPECT_TRUE(m_tree.copyItem(QStringLiteral("a2")));
    EXPECT_EQ(m_state.sourceItemCode, QStringLiteral("A2"));
}

TEST_F(ItemTreeTest, SharedFileIsAskedWithTheProjectExtension)
{
    const QString file = m_dir.filePath(QStringLiteral("共享.qdrp"));
    // The file must be a real project, so the dialog returns a path that opens.
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(file, QStringLiteral("6")));
    ScriptedFileDialogs dialogs;
    dialogs.queuePath(file);
    EXPECT_EQ(m_tree.askSharedFile(dialogs), file);
    EXPECT_EQ(dialogs.titles(), utf8List({"打开局域网文件"}));
    // With no path queued the dialog is cancelled, and the result is empty.
    EXPECT_TRUE(m_tree.askSharedFile(dialogs).isEmpty());
}

} // namespace
