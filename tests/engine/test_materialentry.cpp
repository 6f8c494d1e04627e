// Machines, instruments and materials entered from the library: lines of
// 表三乙/丙, rows of the 表四 master list, the picker's consumption rows and
// the variant codes of renamed consumption materials.
#include "entryfixture.h"

#include "engine/materialentry.h"
#include "engine/quotaentry.h"
#include "common/rowkinds.h"
#include "settings/feerows/feerowphases.h"
#include "engine/table3computation.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

// One recorded rercj call: the material code, the source the row leaves and the source it goes to.
struct RercjCall
{
    QString code, from, to;
    // Compares field by field, so EXPECT_EQ can match a recorded call against an expected one.
    bool operator==(const RercjCall &o) const { return code == o.code && from == o.from && to == o.to; }
};

// addh on the table of key with the engine's services as the window binds
// them, rercj recorded.
struct MaterialEntry
{
    EntryProject p;
    FeeTotals totals;
    // Every rercj call that enter makes, appended in order and never cleared, so tests read
    // first() and last().
    QVector<RercjCall> rercj;
    // When false, enter leaves services.rercj unset, so a test can see what addh does with no
    // rercj bound.
    bool withRercj = true;

    // Sets the current table key before the call because EntryTarget is built from it. jsb32
    // recomputes into this fixture's totals, so totals follow each entry. It expects addh to
    // succeed and returns the outcome. An anchor of 0 means no anchor row.
    EntryOutcome enter(const char *key, const QString &code, EntryMode mode, qint64 anchor = 0)
    {
        p.state.currentTableKey = QString::fromUtf8(key);
        EntryServices services;
        // Captures this, so the lambda reads the fixture's project state and totals at the time
        // addh calls it.
        services.jsb32 = [this](QString *error) {
            return jsb32(p.state.projectContext(), p.state.currentItemCode, totals, error);
        };
        if (withRercj)
            services.rercj = [this](const QString &c, const QString &from, const QString &to, QString *) {
                rercj.append({c, from, to});
                // Always reports success, so addh goes on as if the source change had been
                // applied.
                return true;
            };
        EntryOutcome outcome;
        QString error;
        EXPECT_TRUE(addh(p.state.projectContext(), p.prompter,
                         EntryTarget {p.state.currentItemCode, p.state.currentTableKey, p.state.projectLibraryName},
                         EntryAnchor {anchor}, code, mode, services, &outcome, &error))
            << error.toStdString();
        return outcome;
    }
    // Runs the INSERT on the project and returns the new id from the same connection.
    qint64 insert(const QString &sql, const QVariantList &values = {})
    {
        p.projectExec(sql, values);
        return p.state.projectConnection.lastInsertId();
    }
    // Returns the first column of the first result row as a double.
    double value(const QString &sql, const QVariantList &values = {}) const
    {
        return p.state.projectConnection.queryValue(sql, values).toDouble();
    }
};

} // namespace

TEST(MaterialEntry, MachineAndInstrumentLinesWithTheirAmounts)
{
    MaterialEntry e;
    ASSERT_TRUE(e.p.ready());
    Database &db = e.p.state.projectConnection;
    // The structure rows the settings give every new unit item.
    e.p.state.currentItemCode = QStringLiteral("01");
    // Writes the structure rows of item 01, including the grand-total row that the b3y total
    // lookups further down select by subsort.
    ASSERT_TRUE(writeTable3ybRows(e.p.state, SettingsValues()));

    // The insert command: an empty line, cursor on its code.
    EntryOutcome empty = e.enter("but32", QString(), EntryMode::Insert);
    // With no code, Insert writes a blank line (auto 0, 数量 0, 单位数量 1, no name) and puts the cursor
    // on column 1.
    ASSERT_TRUE(empty.written);
    EXPECT_EQ(empty.cursorColumn, 1);
    EXPECT_EQ(e.p.row(u("auto, 数量, 单位数量, 机械名称"), empty.rowId, QStringLiteral("b3y")),
              (QVariantList {0, 0.0, 1.0, QVariant()}));

    // A library double-click adds the machine after the anchor, quantity 0.
    const EntryOutcome added = e.enter("but32", QStringLiteral("TXJ001"), EntryMode::Insert, empty.rowId);
    ASSERT_TRUE(added.written);
    // After a library fill the cursor moves to column 5 instead of column 1.
    EXPECT_EQ(added.cursorColumn, 5);
    EXPECT_EQ(e.p.row(u("机械名称, 单位, 单位单价, 机械编号, auto, subsort, 结算合价"), added.rowId, QStringLiteral("b3y")),
              (QVariantList {u("光纤熔接机"), u("台班"), 144.0, u("TXJ001"), 0, 1, 0.0}));
    EXPECT_GT(e.p.row(u("sort"), added.rowId, QStringLiteral("b3y")).value(0).toInt(),
              e.p.row(u("sort"), empty.rowId, QStringLiteral("b3y")).value(0).toInt());

    // Refilling lines that carry quantities: 4 × 0.5 shifts × 409 = 818 in
    // 表三乙, 3 × 1 × 153 = 459 in 表三丙; the totals follow.
    ASSERT_TRUE(db.exec(u("UPDATE b3y SET 数量 = 4, 单位数量 = 0.5 WHERE id = ?"), {empty.rowId}));
    // FillAnchor rewrites the anchor row itself: 结算数量 4 × 0.5 = 2, and 结算合价 2 × 409 = 818.
    EXPECT_TRUE(e.enter("but32", QStringLiteral("TXJ002"), EntryMode::FillAnchor, empty.rowId).written);
    EXPECT_EQ(e.p.row(u("机械名称, 单位单价, 结算数量, 结算合价"), empty.rowId, QStringLiteral("b3y")),
              (QVariantList {u("带状光纤熔接机"), 409.0, 2.0, 818.0}));
    // An instrument line with 数量 3 and 单位数量 1, so filling it with 153 gives 3 × 1 × 153 = 459.
    const qint64 instrument = e.insert(u("INSERT INTO b3b (项目编号, 数量, 单位数量, auto, subsort, sort) "
                                         "VALUES ('01', 3, 1, 0, 1, 1)"));
    EXPECT_TRUE(e.enter("but33", QStringLiteral("TXY001"), EntryMode::FillAnchor, instrument).written);
    EXPECT_EQ(e.p.row(u("机械名称, 结算合价"), instrument, QStringLiteral("b3b")),
              (QVariantList {u("光时域反射仪"), 459.0}));
    EXPECT_DOUBLE_EQ(e.totals.value(FeeTotals::MachineUse), 818);
    EXPECT_DOUBLE_EQ(e.totals.value(FeeTotals::InstrumentUse), 459);
    // The b3y grand-total row carries 818, the same as the MachineUse total.
    EXPECT_DOUBLE_EQ(e.value(u("SELECT 结算合价 FROM b3y WHERE 项目编号 = '01' AND subsort = ?"),
                             {ShiftSubsort::GrandTotal}),
                     818);
    // The entry marks Table2 stale.
    EXPECT_TRUE(stale(e.p.state, StaleKind::Table2));

    // A code jxk lacks still saves the line, without library values; a
    // structure row is never filled.
    const EntryOutcome unknown = e.enter("but33", QStringLiteral("NOPE"), EntryMode::Insert);
    ASSERT_TRUE(unknown.written);
    EXPECT_EQ(e.p.row(u("机械名称, auto"), unknown.rowId, QStringLiteral("b3b")), (QVariantList {QVariant(), 0}));
    // The id of the b3y grand-total structure row. FillAnchor on it writes nothing.
    const qint64 total = qint64(e.value(u("SELECT id FROM b3y WHERE subsort = ?"), {ShiftSubsort::GrandTotal}));
    EXPECT_FALSE(e.enter("but32", QStringLiteral("TXJ001"), EntryMode::FillAnchor, total).written);
    // Neither the unknown code nor the refused structure row shows a message.
    EXPECT_TRUE(e.p.prompter.messages().isEmpty());
}

TEST(MaterialEntry, LibraryMaterialsInTheMasterList)
{
    MaterialEntry e;
    ASSERT_TRUE(e.p.ready());
    // Two listed rows with sort 1 and 2; the entries below anchor on them.
    const qint64 first = e.insert(u("INSERT INTO b4 (项目编号, 序号, 材料编号, 名称, 数量, sort) VALUES ('01', '1', 'GL001', '光缆', 10, 1)"));
    const qint64 last = e.insert(u("INSERT INTO b4 (项目编号, 序号, 材料编号, 名称, 数量, sort) VALUES ('01', '2', 'GL002', '光缆', 5, 2)"));

    // A listed code: the message and nothing else.
    EXPECT_FALSE(e.enter("but41", u("gl002"), EntryMode::ListMaterial, first).written);
    EXPECT_EQ(e.p.prompter.texts(), QStringList {u("对不起!当前工程材料已存在!")});
    EXPECT_EQ(e.p.count(QStringLiteral("b4")), 2);
    e.p.prompter.clear();

    // 设备 SB001 (2800, 13 %): 需要安装设备, whose print table is B4j_XY;
    // 增值税 2800 × 13 % = 364, 含税价 3164, quantity 1.
    const EntryOutcome device = e.enter("but41", QStringLiteral("SB001"), EntryMode::ListMaterial, first);
    ASSERT_TRUE(device.written);
    EXPECT_EQ(device.cursorColumn, 5);
    EXPECT_EQ(e.p.row(u("名称, 规格程式, 单位, 数量, 单价, 合计, TYPE, SOURCE, auto, sort"), device.rowId, QStringLiteral("b4")),
              (QVariantList {u("光缆交接箱"), u("288芯 落地式"), u("个"), 1.0, 2800.0, 2800.0, u("设备"),
                             u("需要安装设备"), 0, 2}));
    EXPECT_EQ(e.p.row(u("税率, 增值税, 含税价, 合计_增值税, 合计_含税价"), device.rowId, QStringLiteral("b4")),
              (QVariantList {13.0, 364.0, 3164.0, 364.0, 3164.0}));
    EXPECT_EQ(e.p.row(u("sort"), last, QStringLiteral("b4")).value(0).toInt(), 3);
    // The new row had no source before, so the single rercj call has an empty from.
    ASSERT_EQ(e.rercj.size(), 1);
    EXPECT_EQ(e.rercj.first(), (RercjCall {u("SB001"), QString(), u("需要安装设备")}));
    EXPECT_EQ(printTableForSource(e.rercj.first().to), QStringLiteral("B4j_XY"));

    // Refilling the row of quantity 3 with 光缆 GL001B01 (1.35, 13 %):
    // 合计 3 × 1.35 = 4.05; 增值税 1.35 × 13 % = 0.1755 → 0.18, 含税价 1.53,
    // 合计_增值税 4.05 × 13 % = 0.5265 → 0.53 (not 3 × 0.18), 合计_含税价 4.58.
    // It leaves 需要安装设备 for 自购主材.
    e.p.projectExec(u("UPDATE b4 SET 数量 = 3 WHERE id = ?"), {device.rowId});
    EXPECT_TRUE(e.enter("but41", QStringLiteral("GL001B01"), EntryMode::FillAnchor, device.rowId).written);
    const QVariantList refilled = e.p.row(u("材料编号, 数量, 合计, 增值税, 含税价, 合计_增值税, 合计_含税价, TYPE, SOURCE"),
                                          device.rowId, QStringLiteral("b4"));
    EXPECT_EQ(refilled.mid(0, 2), (QVariantList {u("GL001B01"), 3.0}));
    // The expected values follow the column order 合计 to 合計_含税价. They are compared to 1e-9 because
    // the amounts are rounded to two decimals.
    const double amounts[] = {4.05, 0.18, 1.53, 0.53, 4.58};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(refilled.value(2 + i).toDouble(), amounts[i], 1e-9) << i;
    EXPECT_EQ(refilled.mid(7), (QVariantList {u("光缆"), u("自购主材")}));
    EXPECT_EQ(e.rercj.last(), (RercjCall {u("GL001B01"), u("需要安装设备"), u("自购主材")}));
    EXPECT_EQ(printTableForSource(e.rercj.last().to), QStringLiteral("B4j"));
    // Refilling with a code another row carries would list it twice.
    EXPECT_FALSE(e.enter("but41", QStringLiteral("GL001"), EntryMode::FillAnchor, device.rowId).written);
    EXPECT_EQ(e.p.prompter.texts(), QStringList {u("对不起!当前工程材料已存在!")});

    // Without rercj the row waits for the rebuild of 表四.
    e.withRercj = false;
    // Cleared first, so the check below shows that this entry set the Materials flag.
    setStale(e.p.state, StaleKind::Materials, false);
    const EntryOutcome user = e.enter("but41", QStringLiteral("BCL-001"), EntryMode::ListMaterial, last);
    ASSERT_TRUE(user.written);
    EXPECT_FALSE(e.p.row(u("名称"), user.rowId, QStringLiteral("b4")).value(0).toString().isEmpty());
    EXPECT_TRUE(stale(e.p.state, StaleKind::Materials));

    // A code the library lacks keeps the new row's own code; the insert
    // command belongs to the supplementary material dialog.
    const EntryOutcome unknown = e.enter("but41", QStringLiteral("NOPE"), EntryMode::ListMaterial, first);
    ASSERT_TRUE(unknown.written);
    // The row keeps the generated code bc1, takes quantity 1 and stays auto 0.
    EXPECT_EQ(e.p.row(u("材料编号, 数量, auto"), unknown.rowId, QStringLiteral("b4")), (QVariantList {u("bc1"), 1.0, 0}));
    // Insert with no code on but41 is reported as unsupported instead of writing a line.
    EXPECT_TRUE(e.enter("but41", QString(), EntryMode::Insert, first).unsupported);

    // The entry is one transaction: a failing rercj takes the new row back.
    EntryServices failing;
    // A rercj that fails with an error text. addh must return false and pass that text on.
    failing.rercj = [](const QString &, const QString &, const QString &, QString *error) {
        *error = QStringLiteral("disk full");
        return false;
    };
    const int rows = e.p.count(QStringLiteral("b4"));
    EntryOutcome outcome;
    QString error;
    // Called directly rather than through enter, because enter expects addh to succeed.
    EXPECT_FALSE(addh(e.p.state.projectContext(), e.p.prompter,
                      EntryTarget {e.p.state.currentItemCode, e.p.state.currentTableKey, e.p.state.projectLibraryName},
                      EntryAnchor {first}, QStringLiteral("GL002B01"), EntryMode::ListMaterial, failing, &outcome,
                      &error));
    EXPECT_EQ(error, QStringLiteral("disk full"));
    EXPECT_FALSE(outcome.written);
    // The count is unchanged, so the row inserted before rercj failed was rolled back.
    EXPECT_EQ(e.p.count(QStringLiteral("b4")), rows);
}

TEST(MaterialEntry, PickerFillsTheConsumptionList)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    Database &db = p.state.projectConnection;
    // A quota line of item 01 with 数量 2. Its id is the bh that ties consumption rows in hlb to it.
    p.projectExec(u("INSERT INTO b3j (项目编号, 定额编号, 数量, sort) VALUES ('01', 'TXL1-001', 2, 1)"));
    const qint64 quota = db.lastInsertId();
    // An existing machine line with 0.5 shifts and coefficient 1.2, which the first case replaces.
    p.projectExec(u("INSERT INTO hlb (项目编号, bh, 材料编号, 材料名称, 单价, 数量, 系数, 类别, 输出) "
                    "VALUES ('01', ?, 'TXJ001', '光纤熔接机', 144, 0.5, 1.2, '机械费', 1)"),
                  {quota});
    // Returns the hlb line of this quota for a code, or an empty list when none exists.
    const auto line = [&](const QString &code) {
        const auto rows = db.queryRows(u("SELECT 材料名称, 单价, 数量, 系数, 类别, 来源, 输出, 税率 FROM hlb "
                                         "WHERE bh = ? AND 材料编号 = ?"),
                                       {quota, code});
        return rows.isEmpty() ? QVariantList() : rows.first();
    };

    struct Case
    {
        const char *what;
        ResourceKind kind;
        const char *replaced;
        const char *code;
        // The expected flags say whether Materials and Machines end up stale; rows is the hlb
        // count for the quota after the call.
        QVariantList expected;   // of line(code); empty: nothing written
        bool materials, machines;
        int rows;
    };
    const Case cases[] = {
        {"a machine replacing one keeps its shifts and coefficient", ResourceKind::Machine, "TXJ001", "TXJ002",
         {u("带状光纤熔接机"), 409.0, 0.5, 1.2, u("机械费"), QVariant(), 1, QVariant()}, false, true, 1},
        {"a material is added", ResourceKind::Material, "", "GL001",
         {u("光缆"), 2.15, 0.0, 1.0, u("光缆"), u("自购主材"), 0, 13.0}, true, false, 2},
        {"设备 comes as 需要安装设备", ResourceKind::Material, "GONE", "SB002",
         {u("光分纤箱"), 260.0, 0.0, 1.0, u("设备"), u("需要安装设备"), 0, 13.0}, true, false, 3},
        {"an instrument replacing a material stales both", ResourceKind::Machine, "GL001", "TXY002",
         {u("光功率计"), 116.0, 0.0, 1.0, u("仪表费"), u("自购主材"), 1, 13.0}, true, true, 3},
        {"a code the library lacks", ResourceKind::Material, "", "NOPE", {}, false, false, 3},
    };
    // The cases share one project, so rows build up to 1, 2, 3. The fourth case replaces GL001
    // added by the second, and the unknown code writes nothing, so the count stays 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags are reset before each case, so they reflect only that case's call.
        setStale(p.state, StaleKind::Materials, false);
        setStale(p.state, StaleKind::Machines, false);
        QString error;
        // addjg succeeds even for a code the library lacks; such a call just writes no line.
        ASSERT_TRUE(addjg(p.state.projectContext(), p.state.currentItemCode, c.kind, quota,
                          QString::fromUtf8(c.replaced), QString::fromUtf8(c.code), &error))
            << error.toStdString();
        EXPECT_EQ(line(QString::fromUtf8(c.code)), c.expected);
        EXPECT_EQ(stale(p.state, StaleKind::Materials), c.materials);
        EXPECT_EQ(stale(p.state, StaleKind::Machines), c.machines);
        EXPECT_EQ(db.queryValue(u("SELECT COUNT(*) FROM hlb WHERE bh = ?"), {quota}).toInt(), c.rows);
    }
    // A row of another item is not the picker's.
    p.state.currentItemCode = QStringLiteral("02");
    // The quota row belongs to item 01, so a call made for item 02 succeeds but writes no GL002
    // line.
    ASSERT_TRUE(addjg(p.state.projectContext(), p.state.currentItemCode, ResourceKind::Material, quota, QString(),
                      QStringLiteral("GL002")));
    EXPECT_TRUE(line(QStringLiteral("GL002")).isEmpty());
}

TEST(MaterialEntry, VariantCodes)
{
    struct Case
    {
        const char *what;
        QStringList others;     // codes of the item's other rows, each 光缆 GYTA-36B1 at 2.15
        const char *edited;     // the edited row's code
        const char *name;       // what it is renamed to: name and 规格程式
        double price;
        const char *expected;
    };
    // Nine variants, C-001 to C-009. Together with the edited row C, the item holds ten codes, so
    // the next variant is C-010.
    QStringList ten;
    for (int n = 1; n <= 9; ++n)
        ten.append(QStringLiteral("C-00%1").arg(n));
    // The numbers are compared as numbers: C-1000 beats C-999 and gives C-1001. Codes with another
    // base, such as C1 or CX, do not count. A price differing from the base row gives a new
    // variant even when the name matches.
    const Case cases[] = {
        {"first variant", {u("C")}, "C", "光缆 GYTA-48B1", 2.15, "C-001"},
        {"after C-001, C-002", {u("C"), u("C-001"), u("C-002")}, "C", "光缆 GYTA-48B1", 2.15, "C-003"},
        {"tenth", ten, "C", "光缆 GYTA-48B1", 2.15, "C-010"},
        {"past 999 by the highest number", {u("C-1000"), u("C-999")}, "C", "光缆 GYTA-48B1", 2.15, "C-1001"},
        {"other bases and the row's own code do not count", {u("C1-005"), u("CX-002")}, "C-007", "光缆 GYTA-48B1",
         2.15, "C-001"},
        // Renamed back to what the base row carries, in name-and-spec form.
        {"back to the base", {u("C"), u("C-001")}, "C-002", "光缆 GYTA-36B1", 2.15, "C"},
        {"same name, other price", {u("C")}, "C", "光缆 GYTA-36B1", 2.5, "C-001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh project, so no case sees another case's rows.
        EntryProject p;
        ASSERT_TRUE(p.ready());
        for (const QString &code : c.others)
            p.projectExec(u("INSERT INTO hlb (项目编号, bh, 材料编号, 材料名称, 规格程式, 单价) "
                            "VALUES ('01', 1, ?, '光缆', 'GYTA-36B1', 2.15)"),
                          {code});
        // Another item's variants never count.
        p.projectExec(u("INSERT INTO hlb (项目编号, bh, 材料编号) VALUES ('02', 9, 'C-050')"));
        // The edited row is bh 2, still GYTA-48B1 at 2.15 until it is renamed.
        p.projectExec(u("INSERT INTO hlb (项目编号, bh, 材料编号, 材料名称, 规格程式, 单价) "
                        "VALUES ('01', 2, ?, '光缆', 'GYTA-48B1', 2.15)"),
                      {QString::fromUtf8(c.edited)});
        const qint64 edited = p.state.projectConnection.lastInsertId();
        QString code = QString::fromUtf8(c.edited);
        QString error;
        // The edited row's code is passed in code and replaced by its base, the part before the
        // first '-'. For example, C-002 becomes C, as the check after this call shows.
        EXPECT_EQ(newcjid(p.state.projectConnection, p.state.currentItemCode, edited, code, QString::fromUtf8(c.name),
                          c.price, &error),
                  QString::fromUtf8(c.expected));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(code, QString::fromUtf8(c.edited).section(QLatin1Char('-'), 0, 0));
    }
    // Name and 规格程式 as the detail pane joins them.
    EXPECT_EQ(materialDescription(u("光缆"), u("GYTA-36B1")), u("光缆 GYTA-36B1"));
    // An empty 规格程式 gives the name alone, with no trailing space.
    EXPECT_EQ(materialDescription(u("光缆"), QString()), u("光缆"));
}
