#include "entryfixture.h"

#include "engine/consumption.h"
#include "engine/quotaentry.h"
#include "engine/table3computation.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

const double eps = 1e-9;

QString str(const QVariant &value) { return value.toString(); }

} // namespace

TEST(StepCount, EveryStartedStepCountsWholeOnBothSides)
{
    struct Case { const char *actual; bool converts; double count; };
    // Base 10, increment 5.
    const Case cases[] = {
        {"23", true, 3},    // ratio 2.6
        {"21", true, 3},    // ratio 2.2
        {"20", true, 2},    // ratio 2.0
        {"15", true, 1},
        {"10", false, 0},   // no difference: no conversion
        {"4", true, -2},    // ratio -1.2
        {"2", true, -2},    // ratio -1.6
        {"5", true, -1},    // ratio -1.0
        {"10.2", false, 0}, // ratio 0.04 is 0.0 at one decimal: no step
        {"abc", false, 0},
        {"inf", false, 0},  // would write the code A+B*inf
        {"nan", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.actual);
        double count = 0;
        EXPECT_EQ(stepCount(QStringLiteral("10"), QStringLiteral("5"), QString::fromUtf8(c.actual), &count), c.converts);
        if (c.converts)
            EXPECT_DOUBLE_EQ(count, c.count);
    }
    double count = 0;
    EXPECT_FALSE(stepCount(QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("20"), &count));
}

TEST(QuotaEntry, StepConversionWritesTheMergedCodeNameAndLabour)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    struct Case { const char *actual; const char *code; const char *name; double unitSkilled; };
    // TXL5-003 (3.42 days) with steps of TXL5-005 (0.97 days): base 36, increment 12.
    const Case cases[] = {
        {"60", "TXL5-003+TXL5-005*2", "光缆接续(60芯以下)", 3.42 + 2 * 0.97},
        {"50", "TXL5-003+TXL5-005*2", "光缆接续(50芯以下)", 3.42 + 2 * 0.97},
        {"30", "TXL5-003+TXL5-005*-1", "光缆接续(30芯以下)", 3.42 - 0.97},
        {"36", "TXL5-003", "光缆接续(36芯以下)", 3.42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.actual);
        QuotaEntryDialogResult answer = accepted(QStringLiteral("2"));
        answer.actualAmount = QString::fromUtf8(c.actual);
        const EntryOutcome outcome = p.enter(QStringLiteral("TXL5-003"), EntryMode::Insert, answer);
        ASSERT_TRUE(outcome.written);
        EXPECT_EQ(outcome.cursorColumn, 4);
        const QVariantList row = p.row(QStringLiteral("定额编号, 定额编号1, 项目名称, 单位技工, 结算技工, 章号"), outcome.rowId);
        EXPECT_EQ(str(row.value(0)), u(c.code));
        EXPECT_EQ(str(row.value(1)), u("TXL5-003"));
        EXPECT_EQ(str(row.value(2)), u(c.name));
        EXPECT_NEAR(row.value(3).toDouble(), c.unitSkilled, eps);
        EXPECT_NEAR(row.value(4).toDouble(), 2 * c.unitSkilled, 0.005);
        EXPECT_EQ(str(row.value(5)), u("TXL5"));
    }
    EXPECT_EQ(p.lastInput.step.stepCode, u("TXL5-005"));
    EXPECT_EQ(p.lastInput.step.base, u("36"));
}

TEST(QuotaEntry, StepPartsOfTheBreakdownCarryK)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    QuotaEntryDialogResult answer = accepted(QStringLiteral("1"));
    answer.actualAmount = QStringLiteral("60");
    const qint64 id = p.enter(QStringLiteral("TXL5-003"), EntryMode::Insert, answer).rowId;
    // A's material and machines at 1, B's machines at k = 2.
    const auto lines = p.lines(id);
    QStringList seen;
    for (const QVariantList &line : lines)
        seen << str(line.value(0)) + QLatin1Char('*') + str(line.value(3));
    EXPECT_EQ(seen.join(QLatin1Char(' ')),
              u("GC032*1 TXJ001*1 TXJ001*2 TXJ003*1 TXJ005*1 TXY001*1 TXY001*2"));
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));
    EXPECT_TRUE(stale(p.state, StaleKind::Machines));
}

TEST(QuotaEntry, LabourBoxFactorAndAddend)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    p.libraryExec(u("INSERT INTO dek (编号, 名称, 单位, 技工工日, 普工工日, 索引, 参数) VALUES ('TST-001', '试验子目', '个', 3, 5, 'TST-001', 0)"));
    QuotaEntryDialogResult answer = accepted(QStringLiteral("2"));
    answer.labour = QStringLiteral("*1.2+0.5");
    const qint64 id = p.enter(QStringLiteral("TST-001"), EntryMode::Insert, answer).rowId;
    const QVariantList row = p.row(QStringLiteral("单位技工, 单位普工, 结算技工, 结算普工, rate, rate1, 数量"), id);
    EXPECT_NEAR(row.value(0).toDouble(), 3.5, eps);
    EXPECT_NEAR(row.value(1).toDouble(), 5.5, eps);
    EXPECT_NEAR(row.value(2).toDouble(), 8.4, eps);
    EXPECT_NEAR(row.value(3).toDouble(), 13.2, eps);
    EXPECT_NEAR(row.value(4).toDouble(), 1.2, eps);
    EXPECT_NEAR(row.value(5).toDouble(), 1.2, eps);
    EXPECT_NEAR(row.value(6).toDouble(), 2, eps);
}

TEST(QuotaEntry, CancelWritesNothing)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    QuotaEntryDialogResult cancel = accepted(QStringLiteral("5"));
    cancel.accepted = false;
    const EntryOutcome none = p.enter(QStringLiteral("TXL3-001"), EntryMode::Insert, cancel);
    EXPECT_FALSE(none.written);
    EXPECT_EQ(p.count(QStringLiteral("b3j")), 0);
    EXPECT_EQ(p.count(QStringLiteral("hlb")), 0);

    const qint64 id = p.enterQuantity(QStringLiteral("TXL3-001"), 3);
    const QVariantList before = p.row(QStringLiteral("定额编号, 项目名称, 数量, 结算技工"), id);
    const auto linesBefore = p.lines(id);
    const EntryOutcome filled = p.enter(QStringLiteral("TXL5-003"), EntryMode::FillAnchor, cancel, id);
    EXPECT_FALSE(filled.written);
    EXPECT_EQ(p.row(QStringLiteral("定额编号, 项目名称, 数量, 结算技工"), id), before);
    EXPECT_EQ(p.lines(id), linesBefore);
    EXPECT_EQ(p.lastInput.quantity, QStringLiteral("3"));
}

TEST(QuotaEntry, ModeOneRefillsTheRowAndItsList)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    const qint64 id = p.enterQuantity(QStringLiteral("TXL3-001"), 3);
    setStale(p.state, StaleKind::Materials, false);
    setStale(p.state, StaleKind::Machines, false);
    p.libraryExec(u("INSERT INTO dek (编号, 名称, 单位, 技工工日, 普工工日, 索引, 参数) VALUES ('TST-002', '无料子目', '个', 1, 1, 'TST-002', 0)"));
    const EntryOutcome outcome
        = p.enter(QStringLiteral("TST-002"), EntryMode::FillAnchor, accepted(QStringLiteral("3")), id);
    EXPECT_EQ(outcome.rowId, id);
    EXPECT_EQ(str(p.row(QStringLiteral("定额编号"), id).value(0)), u("TST-002"));
    EXPECT_TRUE(p.lines(id).isEmpty());
    // The old lines fed both tables: both must be rebuilt.
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));
    EXPECT_TRUE(stale(p.state, StaleKind::Machines));
    EXPECT_EQ(p.count(QStringLiteral("b3j")), 1);
}

TEST(QuotaEntry, DemolitionMarkFollowsTheCheckBox)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    struct Case { bool check; const char *actual; const char *code; const char *code1; int materials; int machines; };
    const Case cases[] = {
        {true, "", "TXL5-003拆", "TXL5-003拆", 0, 4},
        {false, "", "TXL5-003", "TXL5-003", 1, 4},
        {true, "60", "TXL5-003拆+TXL5-005*2", "TXL5-003拆", 0, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QuotaEntryDialogResult answer = accepted(QStringLiteral("1"));
        answer.demolitionMark = true;
        answer.demolitionWithoutMaterials = c.check;
        answer.actualAmount = u(c.actual);
        const qint64 id = p.enter(QStringLiteral("TXL5-003"), EntryMode::Insert, answer).rowId;
        const QVariantList row = p.row(QStringLiteral("定额编号, 定额编号1, 单位技工"), id);
        EXPECT_EQ(str(row.value(0)), u(c.code));
        EXPECT_EQ(str(row.value(1)), u(c.code1));
        int materials = 0;
        int machines = 0;
        for (const QVariantList &line : p.lines(id))
            (line.value(6).toBool() ? machines : materials) += 1;
        EXPECT_EQ(materials, c.materials);
        EXPECT_EQ(machines, c.machines);
    }
    // The merged labour of the demolition-and-step row was read with k = 2.
    const auto last = p.state.projectConnection.queryRows(
        u("SELECT 单位技工 FROM b3j ORDER BY id DESC LIMIT 1"));
    EXPECT_NEAR(last.first().value(0).toDouble(), 3.42 + 2 * 0.97, eps);
}

// The open library is "db". A project naming another library marks the
// quota borrowed; library names compare without case as the library list
// does, and a project that names no library marks nothing.
TEST(QuotaEntry, BorrowedComparesTheLibraryNameAsTheLibraryListDoes)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    struct Case { const char *projectLibrary; const char *code; };
    const Case cases[] = {{"db", "TXL1-001"}, {"DB", "TXL1-001"}, {"Db", "TXL1-001"}, {"d", "TXL1-001借"},
                          {"db2", "TXL1-001借"}, {"", "TXL1-001"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.projectLibrary);
        p.state.projectLibraryName = u(c.projectLibrary);
        const qint64 id = p.enterQuantity(QStringLiteral("TXL1-001"), 1);
        EXPECT_EQ(str(p.row(QStringLiteral("定额编号"), id).value(0)), u(c.code));
    }
    p.state.projectLibraryName = QStringLiteral("db2");
    QuotaEntryDialogResult answer = accepted(QStringLiteral("1"));
    answer.actualAmount = QStringLiteral("48");
    const qint64 id = p.enter(QStringLiteral("TXL5-003"), EntryMode::Insert, answer).rowId;
    EXPECT_EQ(str(p.row(QStringLiteral("定额编号"), id).value(0)), u("TXL5-003+TXL5-005*1借"));
}

TEST(QuotaEntry, MainMaterialChoicesAndMachineReplacement)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    QuotaEntryDialogResult answer = accepted(QStringLiteral("1"));
    // TXL3-001 lists GC001, GC020, GL001, SL001 in code order.
    answer.mainMaterialTicked = {true, false, true, true};
    answer.mainMaterialChoices = {QString(), QString(), u("GL001B02|光缆"), QString()};
    const qint64 id = p.enter(QStringLiteral("TXL3-001"), EntryMode::Insert, answer).rowId;
    ASSERT_EQ(p.lastInput.mainMaterials.size(), 4);
    EXPECT_EQ(p.lastInput.mainMaterials.at(2).text(), u("GL001|光缆"));
    EXPECT_EQ(p.lastInput.mainMaterials.at(2).replacements.size(), 4);
    QStringList codes;
    for (const QVariantList &line : p.lines(id))
        codes << str(line.value(0)) + QLatin1Char('@') + str(line.value(1));
    EXPECT_EQ(codes.join(QLatin1Char(' ')), u("GC001@6.8 GL001B02@1.75 SL001@2.2"));

    QuotaEntryDialogResult crane = accepted(QStringLiteral("1"));
    crane.other = QStringLiteral("TXJ008->TXJ009");
    const qint64 pole = p.enter(QStringLiteral("TXL3-010"), EntryMode::Insert, crane).rowId;
    const auto poleLines = p.lines(pole);
    ASSERT_EQ(poleLines.size(), 2);
    EXPECT_EQ(str(poleLines.at(1).value(0)), u("TXJ009"));
    EXPECT_DOUBLE_EQ(poleLines.at(1).value(1).toDouble(), 636);
    EXPECT_EQ(p.lastInput.adjustments.size(), 5);
    EXPECT_TRUE(p.lastInput.adjustments.contains(u("使用8t汽车式起重机立杆[TXJ008->TXJ009;]")));
}

// A code the library lacks is named and enters nothing. Typed into an empty
// row (which holds only its code prefix until a quota fills it), the code
// goes back to the prefix: no unnamed row with a stray code is left.
TEST(QuotaEntry, UnknownCodeIsNamedAndAddsNothing)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    const EntryOutcome outcome = p.enter(QStringLiteral("NOPE-1"), EntryMode::Insert, accepted(QStringLiteral("1")));
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(p.count(QStringLiteral("b3j")), 0);
    EXPECT_EQ(p.prompter.texts(), QStringList {unknownQuotaMessage(QStringLiteral("NOPE-1"))});

    p.projectExec(u("INSERT INTO b3j (项目编号, 序号, sort, 定额编号, MainSORT, SUBSORT) VALUES (?, '1', 1, ?, 0, 1)"),
                  {p.state.currentItemCode, QStringLiteral("TXL9-999")});
    const qint64 typed = p.state.projectConnection.lastInsertId();
    p.prompter.clear();
    EXPECT_FALSE(p.enter(QStringLiteral("TXL9-999"), EntryMode::FillAnchor, accepted(QStringLiteral("1")), typed).written);
    EXPECT_EQ(p.prompter.texts(), QStringList {unknownQuotaMessage(QStringLiteral("TXL9-999"))});
    EXPECT_EQ(str(p.row(QStringLiteral("定额编号"), typed).value(0)), u("TXL9-"));
}

TEST(QuotaEntry, EmptyRowsInheritTheCodePrefixAndRowsKeepTheirPlace)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    const EntryOutcome empty = p.enter(QString(), EntryMode::Insert, accepted(QString()));
    EXPECT_EQ(empty.cursorColumn, 1);
    EXPECT_EQ(str(p.row(QStringLiteral("定额编号"), empty.rowId).value(0)), u("Tx-"));

    const qint64 first
        = p.enter(QStringLiteral("TXL3-001"), EntryMode::Insert, accepted(QStringLiteral("1")), empty.rowId).rowId;
    const qint64 last
        = p.enter(QStringLiteral("TXL1-001"), EntryMode::Insert, accepted(QStringLiteral("1")), first).rowId;
    const qint64 middle = p.enter(QString(), EntryMode::Insert, accepted(QString()), first).rowId;
    EXPECT_EQ(str(p.row(QStringLiteral("定额编号"), middle).value(0)), u("TXL3-"));
    const auto order = p.state.projectConnection.queryRows(
        u("SELECT id, 序号, sort FROM b3j WHERE 项目编号 = '01' ORDER BY SUBSORT, sort, id"));
    ASSERT_EQ(order.size(), 4);
    const qint64 expected[] = {empty.rowId, first, middle, last};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(order.at(i).value(0).toLongLong(), expected[i]);
        EXPECT_EQ(order.at(i).value(1).toString(), QString::number(i + 1));
        EXPECT_EQ(order.at(i).value(2).toInt(), i + 1);
    }
}

// The item and table an entry goes into are the ones the caller names,
// whatever the window shows: here item 01's 表四 is on screen while the
// quota goes into item 02's 表三甲.
TEST(QuotaEntry, EntersIntoTheItemAndTableItIsGiven)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    const qint64 shownRow = p.enterQuantity(QStringLiteral("TXL1-001"), 1);
    p.state.currentTableKey = QStringLiteral("but41");
    p.state.currentTableName = QStringLiteral("b4");
    const EntryTarget other {QStringLiteral("02"), QStringLiteral("but31"), QStringLiteral("db")};
    const auto enter = [&](const QString &code, qint64 anchor) {
        EntryServices services;
        services.dialog = [](const QuotaEntryDialogInput &) { return accepted(QStringLiteral("3")); };
        EntryOutcome outcome;
        QString error;
        EXPECT_TRUE(addh(p.state.projectContext(), p.prompter, other, EntryAnchor {anchor}, code,
                         EntryMode::Insert, services, &outcome, &error))
            << error.toStdString();
        return outcome.rowId;
    };
    const qint64 first = enter(QStringLiteral("TXL1-001"), 0);
    const qint64 second = enter(QStringLiteral("TXL3-001"), first);
    ASSERT_NE(second, 0);

    // Item 02 holds both rows, numbered 1 and 2 in entry order; item 01 keeps
    // its one row as number 1, and 表四 of neither item got a row.
    const auto numbers = [&p](const char *item) {
        QStringList result;
        for (const QVariantList &row : p.state.projectConnection.queryRows(
                 u("SELECT id, 序号 FROM b3j WHERE 项目编号 = ? ORDER BY SUBSORT, sort, id"), {u(item)}))
            result << QString::number(row.value(0).toLongLong()) + QLatin1Char(':') + row.value(1).toString();
        return result;
    };
    EXPECT_EQ(numbers("02"), (QStringList {QString::number(first) + u(":1"), QString::number(second) + u(":2")}));
    EXPECT_EQ(numbers("01"), (QStringList {QString::number(shownRow) + u(":1")}));
    EXPECT_EQ(p.count(QStringLiteral("b4")), 0);
    // The consumption lines of the new row belong to item 02 too.
    const auto lines = p.lines(second);
    ASSERT_FALSE(lines.isEmpty());
    for (const QVariantList &line : lines)
        EXPECT_EQ(str(line.value(7)), u("02"));
}

TEST(EntryFrame, OtherTables)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    // 表一: a sibling of the anchor, copying its group codes.
    p.state.currentTableKey = QStringLiteral("but11");
    p.projectExec(u("INSERT INTO b1 (项目编号, 工程或费用名称, RecType, subsort, sort) VALUES ('01', 'a', NULL, 2, 1), ('01', 'b', 2, 3, 2)"));
    const qint64 b1First = p.state.projectConnection.queryValue(u("SELECT MIN(id) FROM b1")).toLongLong();
    EntryOutcome outcome = p.enter(QString(), EntryMode::Insert, accepted(QString()), b1First);
    ASSERT_TRUE(outcome.written);
    EXPECT_EQ(p.row(QStringLiteral("subsort, sort, auto"), outcome.rowId, QStringLiteral("b1")),
              (QVariantList {2, 2, 0}));
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT sort FROM b1 WHERE 工程或费用名称 = 'b'")).toInt(), 3);
    EXPECT_FALSE(p.enter(QString(), EntryMode::Insert, accepted(QString()), 0).written);

    // 表二: children keep pointing at their parent after the renumbering.
    p.state.currentTableKey = QStringLiteral("but21");
    p.projectExec(u("INSERT INTO b2 (项目编号, 费用名称, OPTION, subsort, base, sort) VALUES "
                    "('01', 'root', 0, 0, 0, 1), ('01', 'p', 1, 1, 0, 2), ('01', 'c', 2, 2, 0, 3)"));
    const qint64 root = p.state.projectConnection.queryValue(u("SELECT id FROM b2 WHERE 费用名称 = 'root'")).toLongLong();
    outcome = p.enter(QString(), EntryMode::Insert, accepted(QString()), root);
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT sort FROM b2 WHERE 费用名称 = 'p'")).toInt(), 3);
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT subsort FROM b2 WHERE 费用名称 = 'c'")).toInt(), 3);
    EXPECT_EQ(p.row(QStringLiteral("OPTION, sort"), outcome.rowId, QStringLiteral("b2")), (QVariantList {0, 2}));

    // 表五乙: the total row comes first, then the detail row before it.
    p.state.currentTableKey = QStringLiteral("but52");
    outcome = p.enter(QString(), EntryMode::Insert, accepted(QString()), 0);
    EXPECT_EQ(p.count(QStringLiteral("B5y")), 2);
    EXPECT_EQ(p.row(QStringLiteral("subsort, NEEDED"), outcome.rowId, QStringLiteral("B5y")), (QVariantList {1, 0}));
    p.enter(QString(), EntryMode::Insert, accepted(QString()), outcome.rowId);
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT COUNT(*) FROM B5y WHERE subsort = 2")).toInt(), 1);

    // A print table of 表四 takes no rows.
    p.state.currentTableKey = QStringLiteral("but42");
    outcome = p.enter(QString(), EntryMode::Insert, accepted(QString()), 0);
    EXPECT_TRUE(outcome.refused);
    EXPECT_EQ(p.prompter.texts(), QStringList {u("对不起！当前表格不可以增加行!")});
}

TEST(QuotaEntry, RecomputesTable3AfterTheRow)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    p.libraryExec(u("INSERT INTO dek (编号, 名称, 单位, 技工工日, 普工工日, 索引, 参数) VALUES ('TST-001', '试验子目', '个', 3, 5, 'TST-001', 0)"));
    FeeTotals totals;
    int runs = 0;
    EntryServices services;
    services.dialog = [](const QuotaEntryDialogInput &) {
        QuotaEntryDialogResult answer = accepted(QStringLiteral("2"));
        answer.labour = QStringLiteral("*1.2+0.5");
        return answer;
    };
    services.jsb3 = [&](QString *error) {
        ++runs;
        return jsb3(p.state.projectContext(), p.state.currentItemCode, totals, error);
    };
    EntryOutcome outcome;
    QString error;
    ASSERT_TRUE(addh(p.state.projectContext(), p.prompter,
                     EntryTarget {p.state.currentItemCode, p.state.currentTableKey, p.state.projectLibraryName},
                     EntryAnchor {}, QStringLiteral("TST-001"), EntryMode::Insert, services, &outcome, &error))
        << error.toStdString();
    EXPECT_EQ(runs, 1);
    const QVariantList row = p.row(QStringLiteral("结算技工, 结算普工"), outcome.rowId);
    EXPECT_NEAR(row.value(0).toDouble(), 8.4, 1e-9);
    EXPECT_NEAR(row.value(1).toDouble(), 13.2, 1e-9);
}

// A quota's library row is read once per entry, not once for the row and
// again for the dialog: entering thousands of rows pays each read per row.
TEST(QuotaEntry, ReadsTheQuotaFromTheLibraryOncePerEntry)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    int quotaReads = 0;
    const auto count = [](unsigned, void *context, void *, void *sql) -> int {
        if (QString::fromUtf8(static_cast<const char *>(sql)).contains(QStringLiteral("FROM dek")))
            ++*static_cast<int *>(context);
        return 0;
    };
    sqlite3_trace_v2(p.state.libraryConnection.handle(), SQLITE_TRACE_STMT, count, &quotaReads);
    const EntryOutcome outcome = p.enter(QStringLiteral("TXL3-001"), EntryMode::Insert, accepted(QStringLiteral("2")));
    sqlite3_trace_v2(p.state.libraryConnection.handle(), 0, nullptr, nullptr);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(p.lastInput.name, p.row(QStringLiteral("项目名称"), outcome.rowId).value(0).toString());
    EXPECT_EQ(quotaReads, 1);
}

// The dialog lists the conversions filed under the quota's code, its
// chapter and its chapter key, by name and then in the order they were
// filed, each name once (its first row). A key the quota names twice (the
// chapter key spelled as the chapter) lists its rows once.
TEST(QuotaEntry, TheDialogListsTheConversionsOfCodeChapterAndChapterKeyOnce)
{
    const struct
    {
        const char *name;
        const char *chapterKey;
        const char *adjustments;
    } cases[] = {
        // Names sort as the library's column does, by code point: 丙 乙 甲.
        {"three keys", "ZQK", "丙[q1;] 乙[c1;] 甲[k1;]"},
        {"chapter key spelled as the chapter", "ZQ9", "丙[q1;] 乙[c1;]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EntryProject p;
        ASSERT_TRUE(p.ready());
        p.libraryExec(QStringLiteral("INSERT INTO dek (编号, 名称, 单位, 索引, 技工工日, 普工工日) VALUES (?, ?, ?, ?, 1, 1)"),
                      {u("ZQ9-001"), u("试验定额"), u("km"), QString::fromUtf8(c.chapterKey)});
        // Filed out of name order; 乙 twice under different keys, the
        // chapter's row filed first.
        const char *rows[][3] = {
            {"ZQ9", "乙", "c1;"},     {"ZQ9-001", "丙", "q1;"}, {"ZQK", "甲", "k1;"},
            {"ZQ9-001", "乙", "q2;"}, {"OTHER", "丁", "x;"},
        };
        for (const auto &row : rows)
            p.libraryExec(QStringLiteral("INSERT INTO dehs (定额编号, 换算名称, 类别, 换算内容) VALUES (?, ?, 0, ?)"),
                          {u(row[0]), u(row[1]), u(row[2])});
        p.enter(QStringLiteral("ZQ9-001"), EntryMode::Insert, accepted(QStringLiteral("1")));
        EXPECT_EQ(p.lastInput.adjustments.join(QLatin1Char(' ')), u(c.adjustments));
    }
}

// Names the library's column compares without case come in its order:
// A-Z as a-z, equal names by the order they were filed in, then the
// Chinese ones; a name spelled another way is listed again.
TEST(QuotaEntry, AdjustmentsFollowTheNamesCaseBlindOrder)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    p.libraryExec(QStringLiteral("INSERT INTO dek (编号, 名称, 单位, 技工工日, 普工工日) VALUES ('ZQ9-001', ?, 'km', 1, 1)"),
                  {u("试验定额")});
    const char *rows[][2] = {{"b", "1;"}, {"a", "2;"}, {"Z", "3;"}, {"A", "4;"}, {"甲", "5;"}, {"b", "6;"}};
    for (const auto &row : rows)
        p.libraryExec(QStringLiteral("INSERT INTO dehs (定额编号, 换算名称, 类别, 换算内容) VALUES ('ZQ9-001', ?, 0, ?)"),
                      {u(row[0]), u(row[1])});
    p.enter(QStringLiteral("ZQ9-001"), EntryMode::Insert, accepted(QStringLiteral("1")));
    EXPECT_EQ(p.lastInput.adjustments.join(QLatin1Char(' ')), u("a[2;] A[4;] b[1;] Z[3;] 甲[5;]"));
}

// The dialog and the consumption lines take a quota's materials from the
// same read: each from clk, else from the user rows of clk_yh, and a code in
// neither leaves no line. Every column of the line comes from its material.
TEST(QuotaEntry, LinesCarryEachMaterialsOwnNameSizeUnitPriceAndQuantity)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    p.libraryExec(QStringLiteral("INSERT INTO dek (编号, 名称, 单位, 技工工日, 普工工日) VALUES ('ZQ9-002', ?, 'km', 1, 1)"),
                  {u("试验定额")});
    p.libraryExec(QStringLiteral("INSERT INTO clk (材料编号, 材料名称, 规格程式, 单位, 单价, type) VALUES (?, ?, ?, ?, ?, 1)"),
                  {u("ZM001"), u("试验光缆"), u("GYTA-12B1"), u("km"), 1200.5});
    p.libraryExec(QStringLiteral("INSERT INTO clk_yh (材料编号, 材料名称, 规格程式, 单位, 单价, type) VALUES (?, ?, ?, ?, ?, 1)"),
                  {u("ZM002"), u("试验接头盒"), u("帽式"), u("套"), 86});
    for (const auto &[code, quantity] : {std::pair<const char *, double>("ZM003", 4), {"ZM002", 2}, {"ZM001", 1.015}})
        p.libraryExec(QStringLiteral("INSERT INTO dezck (定额编号, 材料编号, 数量) VALUES ('ZQ9-002', ?, ?)"),
                      {u(code), quantity});

    const qint64 row = p.enter(QStringLiteral("ZQ9-002"), EntryMode::Insert, accepted(QStringLiteral("2"))).rowId;
    ASSERT_GT(row, 0);
    QStringList listed;
    for (const MainMaterialEntry &material : p.lastInput.mainMaterials)
        listed << material.text();
    EXPECT_EQ(listed.join(QLatin1Char(' ')), u("ZM001|试验光缆 ZM002|试验接头盒"));

    QStringList lines;
    for (const QVariantList &line : p.state.projectConnection.queryRows(
             QStringLiteral("SELECT 材料编号, 材料名称, 规格程式, 单位, 单价, 数量 FROM hlb WHERE bh = ? AND 输出 = 0 "
                            "ORDER BY 材料编号"),
             {row})) {
        QStringList fields;
        for (const QVariant &field : line)
            fields << field.toString();
        lines << fields.join(QLatin1Char('/'));
    }
    EXPECT_EQ(lines.join(QLatin1Char(' ')), u("ZM001/试验光缆/GYTA-12B1/km/1200.5/1.015 ZM002/试验接头盒/帽式/套/86/2"));
}

// The columns an entry writes follow the project as it is now: a column
// gone since the last entry on the same connection is not written.
TEST(QuotaEntry, AnEntryWritesTheColumnsTheListHasNow)
{
    EntryProject p;
    ASSERT_TRUE(p.ready());
    const qint64 first = p.enterQuantity(QStringLiteral("TXL3-001"), 1);
    ASSERT_GT(first, 0);
    EXPECT_EQ(p.lines(first).size(), 4);
    p.projectExec(QStringLiteral("ALTER TABLE hlb DROP COLUMN 系数"));
    const QVector<QVariantList> lines = p.state.projectConnection.queryRows(
        QStringLiteral("SELECT 材料编号 FROM hlb WHERE bh = ?"), {p.enterQuantity(QStringLiteral("TXL3-001"), 1)});
    EXPECT_EQ(lines.size(), 4);
}
