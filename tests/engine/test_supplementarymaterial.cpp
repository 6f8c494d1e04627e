// Supplementary main materials: the codes they get, what the dialog opens
// with, its checks, its entry into the 表四 master list and its row in the
// user materials of the library.
#include "entryfixture.h"

#include "engine/materialtables.h"
#include "engine/quotaentry.h"
#include "common/rowkinds.h"
#include "engine/supplementarymaterial.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

// Inserts each code into b4 under the given item (default "01") and uses the code as its name as
// well. The sort counter restarts at 1 on each call, so separate calls do not share one sequence.
void addCodes(EntryProject &p, const QStringList &codes, const QString &item = QStringLiteral("01"))
{
    int sort = 0;
    for (const QString &code : codes)
        p.projectExec(u("INSERT INTO b4 (项目编号, 材料编号, 名称, sort) VALUES (?, ?, ?, ?)"), {item, code, code, ++sort});
}

} // namespace

// The next code follows the highest number, not the last code in text
// order (BCZC999 sorts after BCZC1000); codes of other items and codes whose
// rest is no number do not count.
TEST(SupplementaryMaterial, NextCodeFollowsTheHighestNumber)
{
    // Each case gives the codes already in item 01's b4 and the code the form should offer next.
    // For example, BCZC2 counts as 2 and gives BCZC003 with three digits, while BCZCX9 and GL001
    // are not counted.
    const struct
    {
        std::vector<const char *> codes;
        const char *expected;
    } cases[] = {
        {{}, "BCZC001"},
        {{"BCZC001", "BCZC002", "BCZC003", "BCZC004", "BCZC005", "BCZC006", "BCZC007", "BCZC008", "BCZC009"},
         "BCZC010"},
        {{"BCZC998", "BCZC999"}, "BCZC1000"},
        {{"BCZC1000", "BCZC999"}, "BCZC1001"},
        {{"BCZC2", "BCZCX9", "GL001"}, "BCZC003"},
    };
    // Each case starts a fresh project, so codes left from earlier cases cannot raise the number.
    for (const auto &c : cases) {
        EntryProject p;
        ASSERT_TRUE(p.ready());
        QStringList codes;
        for (const char *code : c.codes)
            codes.append(u(code));
        addCodes(p, codes);
        // BCZC500 belongs to item 02. Because it is ignored, the empty case still expects BCZC001
        // and not BCZC501.
        addCodes(p, {QStringLiteral("BCZC500")}, QStringLiteral("02"));
        SupplementaryMaterialForm form(p.state.projectContext(), p.state.currentItemCode, p.prompter);
        // An empty marker makes opening give the defaults plus the next code. The joined list
        // shows which codes a failing case had.
        EXPECT_EQ(form.opening(p.state.copiedRowMarker).code, u(c.expected))
            << codes.join(QLatin1Char(',')).toStdString();
        // The text passed to nextCode does not change the result here; it matches what opening
        // offered.
        EXPECT_EQ(form.nextCode(QStringLiteral("typed")), u(c.expected));
    }
}

// A copy in the master list leaves its marker; the next opening takes the
// row's unit, name, price, category and source, and clears the marker, so
// the opening after it shows the defaults again.
TEST(SupplementaryMaterial, OpeningTakesTheCopiedRowOnce)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    p.projectExec(u("INSERT INTO b4 (项目编号, 材料编号, 名称, 规格程式, 单位, 单价, TYPE, SOURCE, sort) "
                    "VALUES ('01', 'BCZC004', '光缆X', '12芯', '米', 12.5, '光缆', '局领主材', 1)"));
    // The marker is built from the id of the row just inserted, the way a copy in the master list
    // leaves it.
    p.state.copiedRowMarker = copiedMaterialMarker(p.state.projectConnection.lastInsertId());
    SupplementaryMaterialForm form(p.state.projectContext(), p.state.currentItemCode, p.prompter);

    // The code BCZC005 follows the copied row's own BCZC004. 规格程式 '12芯' is not carried into
    // modelSize, and quantity reads "1".
    const SupplementaryMaterial copied = form.opening(p.state.copiedRowMarker);
    EXPECT_EQ(copied.code, u("BCZC005"));
    EXPECT_EQ((QStringList {copied.unit, copied.name, copied.price, copied.category, copied.source, copied.modelSize,
                            copied.quantity}),
              (QStringList {u("米"), u("光缆X"), u("12.5"), u("光缆"), u("局领主材"), QString(), u("1")}));
    // opening clears the marker through the reference it is given, so the caller's state is
    // changed.
    EXPECT_TRUE(p.state.copiedRowMarker.isEmpty());

    // With the marker now empty, this opening falls back to 台, an empty name, price 0, 钢材及其它 and
    // 自购主材.
    const SupplementaryMaterial fresh = form.opening(p.state.copiedRowMarker);
    EXPECT_EQ((QStringList {fresh.unit, fresh.name, fresh.price, fresh.category, fresh.source}),
              (QStringList {u("台"), QString(), u("0"), u("钢材及其它"), u("自购主材")}));
}

// confirm returns true only when it prompts nothing. Each refused case shows exactly one message.
TEST(SupplementaryMaterial, OkNeedsNameCodeAndNumbers)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    SupplementaryMaterialForm form(p.state.projectContext(), p.state.currentItemCode, p.prompter);
    SupplementaryMaterial good;
    good.code = QStringLiteral("BCZC001");
    good.name = u("角钢");
    const struct
    {
        const char *what;
        SupplementaryMaterial material;
        // An empty string marks acceptance; the loop tests its first character against 0.
        const char *message;   // empty: accepted
    } cases[] = {
        {"good", good, ""},
        {"no name", [&] { auto m = good; m.name = QStringLiteral(" "); return m; }(), "请录入名称！"},
        {"no code", [&] { auto m = good; m.code.clear(); return m; }(), "请录入材料编号！"},
        {"no price", [&] { auto m = good; m.price.clear(); return m; }(), "请录入市场单价！"},
        {"text price", [&] { auto m = good; m.price = QStringLiteral("abc"); return m; }(), "请录入市场单价！"},
        {"text quantity", [&] { auto m = good; m.quantity = QStringLiteral("x"); return m; }(),
         "当前数据无法保存！请检查输入是否有误！"},
    };
    for (const auto &c : cases) {
        // The prompts are cleared for each case, so texts() holds only that case's message.
        p.prompter.clear();
        EXPECT_EQ(form.confirm(c.material), *c.message == 0) << c.what;
        EXPECT_EQ(p.prompter.texts(), *c.message == 0 ? QStringList() : QStringList {u(c.message)}) << c.what;
    }
}

// Enter in the code box fills the dialog from the item's consumption lines.
TEST(SupplementaryMaterial, EnterFillsFromTheConsumptionList)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    p.projectExec(u("INSERT INTO hlb (项目编号, bh, 材料编号, 材料名称, 单位, 单价, 类别, 来源) "
                    "VALUES ('01', 1, 'ZC9', '钢管', '根', 30, '钢材及其它', '局领主材')"));
    SupplementaryMaterialForm form(p.state.projectContext(), p.state.currentItemCode, p.prompter);
    SupplementaryMaterial m = form.opening(p.state.copiedRowMarker);
    // A hit returns true and overwrites m's code, name, unit, price, category and source from the
    // hlb row.
    ASSERT_TRUE(form.lookUp(QStringLiteral("ZC9"), &m));
    EXPECT_EQ((QStringList {m.code, m.name, m.unit, m.price, m.category, m.source}),
              (QStringList {u("ZC9"), u("钢管"), u("根"), u("30"), u("钢材及其它"), u("局领主材")}));
    // An unknown code returns false and leaves m as it was, so the code is still ZC9.
    EXPECT_FALSE(form.lookUp(QStringLiteral("NONE"), &m));
    EXPECT_EQ(m.code, u("ZC9"));
}

// The insert on 表四 enters what the dialog confirmed after the anchor:
// 20 × 3 = 60, VAT rate 0 (含税价 20, 合计_含税价 60), auto False; a
// 不需安装设备 lands in B4j_BX, computed (总计 60). The cursor goes to its
// column 5. The same code again is refused; Cancel writes nothing.
TEST(SupplementaryMaterial, InsertWritesTheRowAfterTheAnchorAndItsPrintTable)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    // Key but41 with table b4 aims the entry at 表四's master list.
    p.state.currentTableKey = QStringLiteral("but41");
    p.state.currentTableName = QStringLiteral("b4");
    addCodes(p, {QStringLiteral("GL001"), QStringLiteral("GL002")});
    // The anchor is GL001 at sort 1, so the new row should take sort 2.
    const qint64 anchor = p.state.projectConnection.queryValue(u("SELECT id FROM b4 WHERE 材料编号='GL001'")).toLongLong();
    // This grand-total row in B4j_BX lets the test see the print table's 总计 recomputed after the
    // insert.
    p.projectExec(u("INSERT INTO B4j_BX (项目编号, 名称, subsort) VALUES ('01', '总计', ?)"), {PrintSubsort::GrandTotal});

    SupplementaryMaterial material;
    material.code = QStringLiteral("BCZC001");
    material.name = u("机柜");
    material.modelSize = u("600×600");
    material.unit = u("台");
    material.price = QStringLiteral("20");
    material.quantity = QStringLiteral("3");
    material.category = u("设备");
    material.source = u("不需安装设备");
    bool answer = true;
    FeeTotals totals;
    EntryServices services;
    // The dialog service fills *m with material and returns answer: true acts as OK, false as
    // Cancel.
    services.supplementaryMaterial = [&](SupplementaryMaterial *m) {
        *m = material;
        return answer;
    };
    // Routes the service's rercj to the engine's rercj with this project's context, item and
    // shared totals.
    services.rercj = [&](const QString &code, const QString &from, const QString &to, QString *error) {
        return rercj(p.state.projectContext(), p.state.currentItemCode, totals, code, from, to, error);
    };
    // Each call enters once at the anchor in Insert mode. addh still returns true when nothing is
    // written, as the refused and cancelled calls show.
    const auto enter = [&] {
        EntryOutcome outcome;
        QString error;
        EXPECT_TRUE(addh(p.state.projectContext(), p.prompter,
                         EntryTarget {p.state.currentItemCode, p.state.currentTableKey, p.state.projectLibraryName},
                         EntryAnchor {anchor}, QString(), EntryMode::Insert, services, &outcome, &error))
            << error.toStdString();
        return outcome;
    };

    const EntryOutcome added = enter();
    ASSERT_TRUE(added.written);
    EXPECT_EQ(added.cursorColumn, 5);
    // 数量 3 × 单价 20 = 合计 60. With 税率 0, 增值税 is 0, 含税价 equals 单价 20 and 合计_含税价 equals 60. auto is 0,
    // and sort 2 sits right after GL001.
    EXPECT_EQ(p.row(u("材料编号, 名称, 规格程式, 数量, 单价, 合计, 税率, 增值税, 含税价, 合计_增值税, 合计_含税价, "
                      "TYPE, SOURCE, auto, sort"),
                    added.rowId, QStringLiteral("b4")),
              (QVariantList {u("BCZC001"), u("机柜"), u("600×600"), 3.0, 20.0, 60.0, 0.0, 0.0, 20.0, 0.0, 60.0,
                             u("设备"), u("不需安装设备"), 0, 2}));
    // GL002 moves from sort 2 to 3 to make room for the new row.
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT sort FROM b4 WHERE 材料编号='GL002'")).toInt(), 3);
    // The source 不需安装设备 sends the row to B4j_BX, whose 总计 then sums to its 60.
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT 合计 FROM B4j_BX WHERE 材料编号='BCZC001'")).toDouble(), 60);
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT 合计 FROM B4j_BX WHERE 名称='总计'")).toDouble(), 60);
    EXPECT_TRUE(p.prompter.texts().isEmpty());

    // The row count is taken after the first insert, so the next two calls can be checked for
    // writing nothing.
    const int rows = p.count(QStringLiteral("b4"));
    // Entering BCZC001 a second time is refused with a message instead of adding a duplicate.
    EXPECT_FALSE(enter().written);
    EXPECT_EQ(p.prompter.texts(), QStringList {u("对不起!当前材料已存在,不能添加!")});
    // With a new code but answer false, the entry writes no row.
    answer = false;
    material.code = QStringLiteral("BCZC002");
    EXPECT_FALSE(enter().written);
    EXPECT_EQ(p.count(QStringLiteral("b4")), rows);
}

// 保存到库 keeps one user row per code (序号 05, the category's library
// code, 规格程式 kept) and needs a code.
TEST(SupplementaryMaterial, SaveToLibraryKeepsOneUserRow)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    SupplementaryMaterialForm form(p.state.projectContext(), p.state.currentItemCode, p.prompter);
    SupplementaryMaterial m;
    m.code = QStringLiteral("BCZC001");
    m.name = u("光缆Y");
    m.modelSize = u("24芯");
    m.unit = u("米");
    m.price = QStringLiteral("8");
    m.category = u("光缆");
    // The first save creates the user row in clk_yh.
    ASSERT_TRUE(form.saveToLibrary(m));
    m.price = QStringLiteral("9.5");
    // Saving the same code again updates that row: the price becomes 9.5 and the count stays 1.
    ASSERT_TRUE(form.saveToLibrary(m));
    EXPECT_EQ(p.state.libraryConnection
                  .queryRows(u("SELECT 序号, 材料名称, 规格程式, 单位, 单价, type FROM clk_yh WHERE 材料编号='BCZC001'"))
                  .value(0),
              (QVariantList {u("05"), u("光缆Y"), u("24芯"), u("米"), 9.5, 2}));
    EXPECT_EQ(p.state.libraryConnection.queryValue(u("SELECT count(*) FROM clk_yh WHERE 材料编号='BCZC001'")).toInt(), 1);
    // The success message names the code and the name, each in brackets.
    EXPECT_EQ(p.prompter.texts().last(), u("已成功补充[BCZC001] [光缆Y]材料到库中"));

    p.prompter.clear();
    m.code.clear();
    // Without a code the save is refused before any write, so clk_yh gains no row with an empty
    // code.
    EXPECT_FALSE(form.saveToLibrary(m));
    EXPECT_EQ(p.prompter.texts(), QStringList {u("请录入材料编号！")});
    EXPECT_EQ(p.state.libraryConnection.queryValue(u("SELECT count(*) FROM clk_yh WHERE ifnull(材料编号,'')=''")).toInt(), 0);
}
