#include "computeproject.h"

#include "common/quotalibrary.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "projectfiles/projectschema.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

// The structure rows the settings write below the quota rows of 表三甲.
struct Structure
{
    qint64 subtotal = 0;
    qint64 adjustment = 0;
    qint64 smallLabour = 0;
    qint64 total = 0;
    qint64 discount = 0;
    qint64 grandTotal = 0;
};

struct StructureOptions
{
    bool smallLabour = true;
    double adjustmentRate = 0;      // 0: no adjustment row
    double adjustmentRate1 = 0;
    double discountRate = 0;        // 0: no discount row
};

qint64 quotaRow(ComputeProject &p, double skilled, double ordinary, const char *chapter = "TXL1", int antenna = 0)
{
    return p.insert("b3j", row({{"定额编号", QString(u(chapter) + u("-001"))}, {"结算技工", skilled}, {"结算普工", ordinary},
                                {"章号", u(chapter)}, {"option1", antenna}}));
}

Structure structureRows(ComputeProject &p, const StructureOptions &options = {})
{
    Structure s;
    s.subtotal = p.insert("b3j", row({{"项目名称", u("小计")}, {"MainSORT", B3jMainSort::Subtotal},
                                      {"SUBSORT", B3jSubSort::Subtotal}}));
    if (options.adjustmentRate != 0)
        s.adjustment = p.insert("b3j", row({{"项目名称", u("扩建工程调整系数")}, {"MainSORT", B3jMainSort::Adjustment},
                                            {"SUBSORT", B3jSubSort::Subtotal}, {"rate", options.adjustmentRate},
                                            {"rate1", options.adjustmentRate1}}));
    if (options.smallLabour)
        s.smallLabour = p.insert("b3j", row({{"项目名称", u("小工日调整(小计×15%)")}, {"MainSORT", B3jMainSort::SmallLabour},
                                             {"SUBSORT", B3jSubSort::Subtotal}, {"rate", 0.15}, {"rate1", 0.15}}));
    s.total = p.insert("b3j", row({{"项目名称", u("合计")}, {"MainSORT", B3jMainSort::Total}, {"SUBSORT", B3jSubSort::Total}}));
    if (options.discountRate != 0)
        s.discount = p.insert("b3j", row({{"项目名称", u("折扣")}, {"MainSORT", B3jMainSort::Discount},
                                          {"SUBSORT", B3jSubSort::Total}, {"rate", options.discountRate},
                                          {"rate1", options.discountRate}}));
    s.grandTotal = p.insert("b3j", row({{"项目名称", u("总计")}, {"MainSORT", B3jMainSort::GrandTotal},
                                        {"SUBSORT", B3jSubSort::GrandTotal}}));
    return s;
}

double skilled(ComputeProject &p, qint64 id)
{
    return p.value("b3j", id, "结算技工").toDouble();
}

double ordinary(ComputeProject &p, qint64 id)
{
    return p.value("b3j", id, "结算普工").toDouble();
}

} // namespace

TEST(Jsb3, SmallLabourBandsByTotalLabourDays)
{
    struct Case
    {
        double skilled, ordinary;      // of the one quota row; their sum is the total
        const char *name;
        double rate;
        double adjustedSkilled, adjustedOrdinary;
    };
    const Case cases[] = {
        {60, 39.5, "市话工程小工日调整(小计×15%)", 0.15, 9.0, 5.93},
        {60, 40, "市话工程小工日调整(小计×10%)", 0.10, 6.0, 4.0},
        {150, 99.99, "市话工程小工日调整(小计×10%)", 0.10, 15.0, 10.0},
        // From 250 days on nothing is charged, but the row stays for later.
        {150, 100, "市话工程小工日调整(小计×0%)", 0.0, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.skilled + c.ordinary);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.setSetting("C", 5, u("通信线路工程"));
        quotaRow(p, c.skilled, c.ordinary);
        const Structure s = structureRows(p);
        setStale(p.state, StaleKind::Table2, false);

        QString error;
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        EXPECT_TRUE(stale(p.state, StaleKind::Table2));
        EXPECT_EQ(p.value("b3j", s.smallLabour, "项目名称").toString(), u(c.name));
        EXPECT_DOUBLE_EQ(p.value("b3j", s.smallLabour, "rate").toDouble(), c.rate);
        EXPECT_DOUBLE_EQ(p.value("b3j", s.smallLabour, "rate1").toDouble(), c.rate);
        EXPECT_DOUBLE_EQ(skilled(p, s.smallLabour), c.adjustedSkilled);
        EXPECT_DOUBLE_EQ(ordinary(p, s.smallLabour), c.adjustedOrdinary);
        EXPECT_DOUBLE_EQ(skilled(p, s.subtotal), c.skilled);
        EXPECT_DOUBLE_EQ(ordinary(p, s.subtotal), c.ordinary);
        EXPECT_DOUBLE_EQ(skilled(p, s.total), c.skilled + c.adjustedSkilled);
        EXPECT_DOUBLE_EQ(ordinary(p, s.total), c.ordinary + c.adjustedOrdinary);
        EXPECT_DOUBLE_EQ(skilled(p, s.grandTotal), c.skilled + c.adjustedSkilled);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), c.skilled + c.adjustedSkilled);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OrdinaryDays), c.ordinary + c.adjustedOrdinary);
    }
}

TEST(Jsb3, SmallLabourRowComesBackWhenTheTotalFalls)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.setSetting("C", 5, u("通信线路工程"));
    const qint64 quota = quotaRow(p, 200, 100);
    const Structure s = structureRows(p);
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_DOUBLE_EQ(p.value("b3j", s.smallLabour, "rate").toDouble(), 0.0);

    p.state.projectConnection.exec(u("UPDATE b3j SET 结算技工=120, 结算普工=60 WHERE id=?"), {quota});
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_EQ(p.value("b3j", s.smallLabour, "项目名称").toString(), u("市话工程小工日调整(小计×10%)"));
    EXPECT_DOUBLE_EQ(skilled(p, s.smallLabour), 12.0);
    EXPECT_DOUBLE_EQ(ordinary(p, s.smallLabour), 6.0);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 132.0);
}

TEST(Jsb3, SmallLabourRateFollowsTheTableOfTheProjectType)
{
    struct Case
    {
        const char *projectType;   // empty: the item has no 工程类型
        double expectedPercent;
    };
    // The library copy gets distinct rates per table: 403 keeps 15, 406 has
    // 12 and 409 none (the rules' 15 % then applies).
    const Case cases[] = {
        {"通信线路工程", 15},
        {"设备安装工程", 12},
        {"广电网络设备安装工程", 12},
        {"通信管道工程", 15},
        {"", 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.projectType);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        Database &library = p.state.libraryConnection;
        ASSERT_TRUE(library.exec(u("UPDATE feilv SET 费率=12 WHERE PARENT=406 AND 费率名称='总工日小于100'")));
        ASSERT_TRUE(library.exec(u("UPDATE feilv SET 费率=NULL WHERE PARENT=409 AND 费率名称='总工日小于100'")));
        if (*c.projectType)
            p.setSetting("C", 5, u(c.projectType));
        quotaRow(p, 50, 30);
        const Structure s = structureRows(p);
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
        EXPECT_EQ(p.value("b3j", s.smallLabour, "项目名称").toString(),
                  u("市话工程小工日调整(小计×") + QString::number(c.expectedPercent) + u("%)"));
        EXPECT_DOUBLE_EQ(skilled(p, s.smallLabour), 50 * c.expectedPercent / 100);
    }
}

TEST(Jsb3, DiscountAndSurchargeAndTheAntennaLabour)
{
    struct Case
    {
        double rate;                 // 0: no discount row
        double discountSkilled, discountOrdinary;
        double grandSkilled, grandOrdinary;
        double antennaSkilled, antennaOrdinary;
    };
    const Case cases[] = {
        {0.05, -61.73, -5.0, 1172.83, 95.0, 95.0, 19.0},
        // A rate above 1 is a surcharge: 0.05 × 1234.56 = 61.728 prints, and
        // adds up, as 61.73; 1234.56 + 61.73 = 1296.29.
        {1.05, 61.73, 5.0, 1296.29, 105.0, 105.0, 21.0},
        {0, 0, 0, 1234.56, 100.0, 100.0, 20.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        quotaRow(p, 1134.56, 80);
        quotaRow(p, 100, 20, "TXL2", 1);   // an antenna and feeder item
        StructureOptions options;
        options.smallLabour = false;
        options.discountRate = c.rate;
        const Structure s = structureRows(p, options);
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
        EXPECT_DOUBLE_EQ(skilled(p, s.total), 1234.56);
        EXPECT_DOUBLE_EQ(ordinary(p, s.total), 100.0);
        if (s.discount) {
            EXPECT_NEAR(skilled(p, s.discount), c.discountSkilled, 1e-9);
            EXPECT_NEAR(ordinary(p, s.discount), c.discountOrdinary, 1e-9);
        }
        EXPECT_DOUBLE_EQ(skilled(p, s.grandTotal), c.grandSkilled);
        EXPECT_DOUBLE_EQ(ordinary(p, s.grandTotal), c.grandOrdinary);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), c.grandSkilled);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OrdinaryDays), c.grandOrdinary);
        EXPECT_NEAR(p.totals.value(FeeTotals::AntennaSkilledDays), c.antennaSkilled, 1e-9);
        EXPECT_NEAR(p.totals.value(FeeTotals::AntennaOrdinaryDays), c.antennaOrdinary, 1e-9);
    }
}

TEST(Jsb3, ChapterRowsAndCoefficientAdjustments)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const qint64 chapter1 = p.insert("b3j", row({{"项目名称", u("第一章")}, {"定额编号1", u("TXL1")},
                                               {"MainSORT", B3jMainSort::Chapter}}));
    quotaRow(p, 10.004, 2, "TXL1");
    quotaRow(p, 20, 3, "TXL1");
    // Chapter keys compare without case, as the codes do everywhere.
    const qint64 chapter2 = p.insert("b3j", row({{"项目名称", u("第二章")}, {"定额编号1", u("txl2")},
                                               {"MainSORT", B3jMainSort::Chapter}}));
    quotaRow(p, 300, 400, "TXL2");
    const qint64 empty = p.insert("b3j", row({{"项目名称", u("第九章")}, {"定额编号1", u("TXL9")},
                                            {"MainSORT", B3jMainSort::Chapter}, {"结算技工", 5}}));
    StructureOptions options;
    options.smallLabour = true;   // 735 days: kept at rate 0
    options.adjustmentRate = 0.1;
    options.adjustmentRate1 = 0.2;
    const Structure s = structureRows(p, options);

    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
    // The row of 10.004 days prints 10.00: the chapter adds what its rows
    // print, 10.00 + 20 = 30.00, and so does 小计, 330.00.
    EXPECT_DOUBLE_EQ(skilled(p, chapter1), 30.0);
    EXPECT_DOUBLE_EQ(ordinary(p, chapter1), 5.0);
    EXPECT_DOUBLE_EQ(skilled(p, chapter2), 300.0);
    EXPECT_DOUBLE_EQ(ordinary(p, chapter2), 400.0);
    EXPECT_DOUBLE_EQ(skilled(p, empty), 0.0);
    EXPECT_DOUBLE_EQ(skilled(p, s.subtotal), 330.0);
    EXPECT_DOUBLE_EQ(ordinary(p, s.subtotal), 405.0);
    EXPECT_DOUBLE_EQ(skilled(p, s.adjustment), 33.0);
    EXPECT_DOUBLE_EQ(ordinary(p, s.adjustment), 81.0);
    EXPECT_DOUBLE_EQ(skilled(p, s.total), 363.0);
    EXPECT_DOUBLE_EQ(ordinary(p, s.total), 486.0);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 363.0);
}

// Each computed row is written by id, its change-log trigger testing the
// row's kind without building a temporary table at every firing (an IN list
// of the kinds did, and cost every entry more than its own writes); only
// the small-labour row gets a new name and rates, every other row keeps its
// own. One quota row of 60 + 39.5 days (below 100: 15 %), an adjustment of
// 1.1 / 1.2 and a discount of 5 %:
//   adjustment 60 × 1.1 = 66, 39.5 × 1.2 = 47.4
//   small labour 60 × 0.15 = 9, 39.5 × 0.15 = 5.925 → 5.93
//   合计 60 + 66 + 9 = 135, 39.5 + 47.4 + 5.93 = 92.83
//   discount −(135 × 0.05) = −6.75, −(92.83 × 0.05 = 4.6415 → 4.64)
//   总计 135 − 6.75 = 128.25, 92.83 − 4.64 = 88.19
TEST(Jsb3, WritesItsRowsWithoutTemporaryTablesAndLeavesTheirNamesAndRates)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.setSetting("C", 5, u("通信线路工程"));
    quotaRow(p, 60, 39.5);
    StructureOptions options;
    options.adjustmentRate = 1.1;
    options.adjustmentRate1 = 1.2;
    options.discountRate = 0.05;
    const Structure s = structureRows(p, options);

    QString error;
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();
    // The write of a computed row, once jsb3 keeps its sums: no trigger
    // program runs for each row written, nor a temporary table.
    QStringList opcodes;
    for (const QVariantList &op :
         p.state.projectConnection.queryRows(u("EXPLAIN UPDATE b3j SET 结算技工=?, 结算普工=? WHERE id=?")))
        opcodes.append(op.value(1).toString());
    ASSERT_FALSE(opcodes.isEmpty());
    EXPECT_FALSE(opcodes.contains(QStringLiteral("Program")));
    EXPECT_FALSE(opcodes.contains(QStringLiteral("OpenEphemeral")));

    const struct
    {
        qint64 id;
        const char *name;
        double rate, rate1, skilled, ordinary;
    } expected[] = {
        {s.subtotal, "小计", 1, 1, 60, 39.5},
        {s.adjustment, "扩建工程调整系数", 1.1, 1.2, 66, 47.4},
        {s.smallLabour, "市话工程小工日调整(小计×15%)", 0.15, 0.15, 9, 5.93},
        {s.total, "合计", 1, 1, 135, 92.83},
        {s.discount, "折扣", 0.05, 0.05, -6.75, -4.64},
        {s.grandTotal, "总计", 1, 1, 128.25, 88.19},
    };
    for (const auto &row : expected) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(p.value("b3j", row.id, "项目名称").toString(), u(row.name));
        EXPECT_DOUBLE_EQ(p.value("b3j", row.id, "rate").toDouble(), row.rate);
        EXPECT_DOUBLE_EQ(p.value("b3j", row.id, "rate1").toDouble(), row.rate1);
        EXPECT_DOUBLE_EQ(skilled(p, row.id), row.skilled);
        EXPECT_DOUBLE_EQ(ordinary(p, row.id), row.ordinary);
    }
}

TEST(Jsb3, BroadcastSmallLabourCountsThePoleLineChaptersOnly)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.editionFamily = u("2");
    p.setSetting("C", 5, u("广电管道线路工程"));
    quotaRow(p, 50, 30, "5YD1");
    quotaRow(p, 200, 120, "5XL2");
    const Structure s = structureRows(p);
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_EQ(p.value("b3j", s.smallLabour, "项目名称").toString(), u("杆路工程小工日调整(小计×15%)"));
    EXPECT_DOUBLE_EQ(skilled(p, s.smallLabour), 7.5);
    EXPECT_DOUBLE_EQ(ordinary(p, s.smallLabour), 4.5);
    EXPECT_DOUBLE_EQ(skilled(p, s.subtotal), 250.0);
    EXPECT_DOUBLE_EQ(skilled(p, s.total), 257.5);
}

TEST(Jsb3, ItemWithoutQuotaRowsYieldsZeros)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const Structure s = structureRows(p);
    p.totals.set(FeeTotals::SkilledDays, 99);
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_DOUBLE_EQ(skilled(p, s.grandTotal), 0.0);
    EXPECT_EQ(p.value("b3j", s.smallLabour, "项目名称").toString(), u("市话工程小工日调整(小计×15%)"));
    EXPECT_FALSE(p.totals.isEmpty(FeeTotals::SkilledDays));
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 0.0);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::AntennaSkilledDays), 0.0);
    // Computed rows hold their 0, not the empty cell they started with.
    EXPECT_FALSE(p.value("b3j", s.grandTotal, "结算技工").isNull());
    EXPECT_FALSE(p.value("b3j", s.subtotal, "结算普工").isNull());
}

TEST(Jsb32, ChainsSubtotalCoefficientDiscountAndTotal)
{
    struct Line
    {
        const char *table;
        int slot;
        double factor;      // coefficient row (0: none)
        double discount;    // discount row (0: none)
        double expected[5]; // 小计, coefficient, 合计, discount, 总计
    };
    const Line cases[] = {
        {"b3y", FeeTotals::MachineUse, 0.1, 0.05, {150, 15, 165, -8.25, 156.75}},
        {"b3b", FeeTotals::InstrumentUse, 0, 0.05, {150, 0, 150, -7.5, 142.5}},
    };
    for (const Line &c : cases) {
        SCOPED_TRACE(c.table);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.insert(c.table, row({{"结算合价", 100}, {"auto", 1}}));
        p.insert(c.table, row({{"结算合价", 50}, {"auto", 0}}));
        const qint64 subtotal = p.insert(c.table, row({{"项目名称", u("小计")}, {"subsort", ShiftSubsort::Subtotal}}));
        const qint64 factor = c.factor != 0
            ? p.insert(c.table, row({{"subsort", ShiftSubsort::RegionalAdjustment}, {"数量", c.factor}}))
            : 0;
        const qint64 total = p.insert(c.table, row({{"项目名称", u("合计")}, {"subsort", ShiftSubsort::Total}}));
        const qint64 discount = p.insert(c.table, row({{"subsort", ShiftSubsort::Discount}, {"数量", c.discount}}));
        const qint64 grand = p.insert(c.table, row({{"项目名称", u("总计")}, {"subsort", ShiftSubsort::GrandTotal}}));

        ASSERT_TRUE(jsb32(p.state.projectContext(), p.state.currentItemCode, p.totals));
        EXPECT_DOUBLE_EQ(p.value(c.table, subtotal, "结算合价").toDouble(), c.expected[0]);
        if (factor) {
            EXPECT_DOUBLE_EQ(p.value(c.table, factor, "结算合价").toDouble(), c.expected[1]);
        }
        EXPECT_DOUBLE_EQ(p.value(c.table, total, "结算合价").toDouble(), c.expected[2]);
        EXPECT_DOUBLE_EQ(p.value(c.table, discount, "结算合价").toDouble(), c.expected[3]);
        EXPECT_DOUBLE_EQ(p.value(c.table, grand, "结算合价").toDouble(), c.expected[4]);
        EXPECT_DOUBLE_EQ(p.totals.value(c.slot), c.expected[4]);
        EXPECT_TRUE(stale(p.state, StaleKind::Table2));
    }
}

namespace {

// What 表三甲 shows of the item: every structure row and the labour slots,
// a line each, numbers to the last bit.
std::string table3Shown(Database &db, const FeeTotals &totals)
{
    const auto text = [](const QVariant &value) {
        return value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 17) : value.toString();
    };
    QStringList lines;
    for (const QVariantList &row : db.queryRows(u("SELECT id, 项目名称, rate, rate1, 结算技工, 结算普工 FROM b3j "
                                                  "WHERE 项目编号='T1' AND MainSORT<>0 ORDER BY id"))) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells << text(cell);
        lines << cells.join(u("|"));
    }
    QStringList labourSlots;
    for (int slot : {FeeTotals::SkilledDays, FeeTotals::OrdinaryDays, FeeTotals::AntennaSkilledDays,
                     FeeTotals::AntennaOrdinaryDays})
        labourSlots << text(totals.value(slot));
    lines << labourSlots.join(u("|"));
    return lines.join(u("\n")).toStdString();
}

// 表三甲 of the same file computed on a connection of its own, from a
// whole read of the item.
std::string table3ReadWhole(ComputeProject &p)
{
    AppState other;
    FeeTotals totals;
    QString error;
    if (!openProjectDatabase(other.projectConnection, p.state.projectConnection.path(), &error)
        || !SelectQuotaLibrary(other, u("db"), &error)) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    EXPECT_TRUE(jsb3(other.projectContext(), u("T1"), totals, &error)) << error.toStdString();
    return table3Shown(other.projectConnection, totals);
}

struct LabourItem
{
    qint64 chapter1 = 0, chapter2 = 0, a = 0, b = 0, c = 0;
    Structure s;
};

LabourItem labourItem(ComputeProject &p)
{
    LabourItem item;
    item.chapter1 = p.insert("b3j", row({{"项目名称", u("第一章")}, {"定额编号1", u("TXL1")},
                                         {"MainSORT", B3jMainSort::Chapter}}));
    item.chapter2 = p.insert("b3j", row({{"项目名称", u("第二章")}, {"定额编号1", u("TXL2")},
                                         {"MainSORT", B3jMainSort::Chapter}}));
    StructureOptions options;
    options.smallLabour = false;
    options.discountRate = 0.05;
    item.s = structureRows(p, options);
    return item;
}

} // namespace

// Each entry, edit and deletion is followed by jsb3, which brings the sums it
// keeps up to date instead of reading the item again: every row and slot
// must be what a whole read of the item gives, to the last bit, and the
// amounts worked by hand. 0.1-steps do not add up exactly in binary, so sums
// merely added to and taken from would drift from a fresh count.
TEST(Jsb3, KeptSumsFollowEntriesEditsAndDeletions)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    Database &db = p.state.projectConnection;
    LabourItem item = labourItem(p);
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));

    struct Step
    {
        const char *what;
        std::function<void()> act;
        double chapter1Skilled, chapter1Ordinary, chapter2Skilled;
        double subtotalSkilled, subtotalOrdinary;
        double grandSkilled, grandOrdinary;   // 合计 less 5 % (10 % from the last step), rounded
        double antennaSkilled;                // antenna rows × 0.95
    };
    const Step steps[] = {
        // 合计 10.1 / 20.2; discount 0.505 → 0.51, 1.01.
        {"enter a", [&] { item.a = quotaRow(p, 10.1, 20.2, "TXL1"); }, 10.1, 20.2, 0, 10.1, 20.2, 9.59, 19.19, 0},
        // 10.3 / 20.3; 0.515 → 0.52, 1.015 → 1.02; antenna 0.2 × 0.95.
        {"enter b, antenna", [&] { item.b = quotaRow(p, 0.2, 0.1, "TXL1", 1); }, 10.3, 20.3, 0, 10.3, 20.3, 9.78,
         19.28, 0.19},
        // 70.3 / 50.3; 3.515 → 3.52, 2.515 → 2.52.
        {"enter c", [&] { item.c = quotaRow(p, 60, 30, "TXL2"); }, 10.3, 20.3, 60, 70.3, 50.3, 66.78, 47.78, 0.19},
        // a's skilled 10.1 → 5.05: 65.25 / 50.3; 3.2625 → 3.26.
        {"edit a",
         [&] { db.exec(u("UPDATE b3j SET 结算技工=5.05 WHERE id=?"), {item.a}); }, 5.25, 20.3, 60, 65.25, 50.3,
         61.99, 47.78, 0.19},
        // 65.05 / 50.2; 3.2525 → 3.25, 2.51.
        {"delete b", [&] { db.exec(u("DELETE FROM b3j WHERE id=?"), {item.b}); }, 5.05, 20.2, 60, 65.05, 50.2,
         61.8, 47.69, 0},
        {"move c to chapter 1", [&] { db.exec(u("UPDATE b3j SET 章号='txl1' WHERE id=?"), {item.c}); }, 65.05, 50.2,
         0, 65.05, 50.2, 61.8, 47.69, 0},
        // 6.505 → 6.51, 5.02.
        {"discount 10 %",
         [&] { db.exec(u("UPDATE b3j SET rate=0.1, rate1=0.1 WHERE id=?"), {item.s.discount}); }, 65.05, 50.2, 0,
         65.05, 50.2, 58.54, 45.18, 0},
        // Text that is no number counts as nothing, read whole or kept
        // (SQLite itself would read its leading 5.05): 60 / 50.2; 6.0, 5.02.
        {"a's skilled typed as text",
         [&] { db.exec(u("UPDATE b3j SET 结算技工='5.05 days' WHERE id=?"), {item.a}); }, 60, 50.2, 0, 60, 50.2, 54,
         45.18, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        QString error;
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        EXPECT_DOUBLE_EQ(skilled(p, item.chapter1), step.chapter1Skilled);
        EXPECT_DOUBLE_EQ(ordinary(p, item.chapter1), step.chapter1Ordinary);
        EXPECT_DOUBLE_EQ(skilled(p, item.chapter2), step.chapter2Skilled);
        EXPECT_DOUBLE_EQ(skilled(p, item.s.subtotal), step.subtotalSkilled);
        EXPECT_DOUBLE_EQ(ordinary(p, item.s.subtotal), step.subtotalOrdinary);
        EXPECT_DOUBLE_EQ(skilled(p, item.s.grandTotal), step.grandSkilled);
        EXPECT_DOUBLE_EQ(ordinary(p, item.s.grandTotal), step.grandOrdinary);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), step.grandSkilled);
        EXPECT_NEAR(p.totals.value(FeeTotals::AntennaSkilledDays), step.antennaSkilled, 1e-12);
        EXPECT_EQ(table3Shown(db, p.totals), table3ReadWhole(p));
    }
}

// An entry taken back with its transaction takes its labour out of the
// sums as well, and an item computed after another is counted afresh.
TEST(Jsb3, KeptSumsForgetWhatWasRolledBack)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const LabourItem item = labourItem(p);
    quotaRow(p, 10.1, 20.2, "TXL1");
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
    // A 40-day entry computed, then taken back.
    const auto enterAndTakeBack = [&] {
        Transaction refused(p.state.projectConnection);
        quotaRow(p, 40, 0, "TXL2");
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
        EXPECT_DOUBLE_EQ(skilled(p, item.s.subtotal), 50.1);
    };
    const auto expectEntryGone = [&] {
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
        EXPECT_DOUBLE_EQ(skilled(p, item.s.subtotal), 10.1);
        EXPECT_DOUBLE_EQ(skilled(p, item.chapter2), 0.0);
        // 10.1 less 5 %: 10.1 - 0.51 (0.505 rounded).
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 9.59);
    };
    enterAndTakeBack();
    expectEntryGone();
    // The same within a larger action: the entry's savepoint alone goes back.
    {
        Transaction action(p.state.projectConnection);
        enterAndTakeBack();
        expectEntryGone();
        ASSERT_TRUE(action.commit());
    }

    // Another item's rows, then back: T1 keeps counting its own.
    p.state.currentItemCode = u("T2");
    p.insert("b3j", row({{"项目编号", u("T2")}, {"结算技工", 7}, {"章号", u("TXL1")}}));
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
    p.state.currentItemCode = u("T1");
    quotaRow(p, 0.2, 0, "TXL1");
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_DOUBLE_EQ(skilled(p, item.s.subtotal), 10.3);
    EXPECT_EQ(table3Shown(p.state.projectConnection, p.totals), table3ReadWhole(p));
}

// Whoever changes the item's rows after jsb3 kept its labour, and however,
// the next jsb3 counts the item as it stands. The item: chapters TXL1 and
// TXL2, quota rows a (10.1 / 20.2, TXL1) and b (60 / 30, TXL2), 小计, 合计,
// a 5 % discount and 总计; c (7 / 0, TXL1) belongs to item T2. 小计 starts at
// 70.1 / 50.2.
TEST(Jsb3, KeptSumsSeeEveryWriter)
{
    struct Rows
    {
        qint64 a = 0, b = 0, c = 0;
        LabourItem item;
    };
    const struct
    {
        const char *what;
        std::function<void(Database &, const Rows &)> act;
        double subtotalSkilled, subtotalOrdinary;
    } cases[] = {
        {"a replaced by a row of 1.1 / 2.2 under its id",
         [](Database &db, const Rows &r) {
             db.exec(u("INSERT OR REPLACE INTO b3j (id, 项目编号, 定额编号, 章号, 结算技工, 结算普工) "
                       "VALUES (?, 'T1', 'TXL1-001', 'TXL1', 1.1, 2.2)"),
                     {r.a});
         },
         61.1, 32.2},
        {"b moved to item T2",
         [](Database &db, const Rows &r) { db.exec(u("UPDATE b3j SET 项目编号='T2' WHERE id=?"), {r.b}); }, 10.1,
         20.2},
        {"c moved in from item T2",
         [](Database &db, const Rows &r) { db.exec(u("UPDATE b3j SET 项目编号='T1' WHERE id=?"), {r.c}); }, 77.1,
         50.2},
        {"a given another id",
         [](Database &db, const Rows &r) { db.exec(u("UPDATE b3j SET id=id+1000 WHERE id=?"), {r.a}); }, 70.1, 50.2},
        // 65 + 5 = 65.0 … 60 + 5 = 65, 30 + 5 = 35.
        {"a deleted and entered again under its id with 5 / 5",
         [](Database &db, const Rows &r) {
             db.exec(u("DELETE FROM b3j WHERE id=?"), {r.a});
             db.exec(u("INSERT INTO b3j (id, 项目编号, 定额编号, 章号, 结算技工, 结算普工) "
                       "VALUES (?, 'T1', 'TXL1-001', 'TXL1', 5, 5)"),
                     {r.a});
         },
         65, 35},
        {"a's labour cleared, then taken back with its savepoint",
         [](Database &db, const Rows &r) {
             Transaction outer(db);
             {
                 Transaction taken(db);
                 db.exec(u("UPDATE b3j SET 结算技工=0, 结算普工=0 WHERE id=?"), {r.a});
             }
             outer.commit();
         },
         70.1, 50.2},
        {"小计 overwritten by another writer",
         [](Database &db, const Rows &r) {
             db.exec(u("UPDATE b3j SET 结算技工=999, 结算普工=999 WHERE id=?"), {r.item.s.subtotal});
         },
         70.1, 50.2},
        {"合计 emptied by another writer",
         [](Database &db, const Rows &r) {
             db.exec(u("UPDATE b3j SET 结算技工=NULL, 结算普工=NULL WHERE id=?"), {r.item.s.total});
         },
         70.1, 50.2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        Database &db = p.state.projectConnection;
        Rows r;
        r.item = labourItem(p);
        r.a = quotaRow(p, 10.1, 20.2, "TXL1");
        r.b = quotaRow(p, 60, 30, "TXL2");
        r.c = p.insert("b3j", row({{"项目编号", u("T2")}, {"定额编号", u("TXL1-002")}, {"结算技工", 7}, {"结算普工", 0},
                                   {"章号", u("TXL1")}}));
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
        ASSERT_DOUBLE_EQ(skilled(p, r.item.s.subtotal), 70.1);

        c.act(db, r);
        QString error;
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals, &error)) << error.toStdString();
        EXPECT_DOUBLE_EQ(skilled(p, r.item.s.subtotal), c.subtotalSkilled);
        EXPECT_DOUBLE_EQ(ordinary(p, r.item.s.subtotal), c.subtotalOrdinary);
        EXPECT_DOUBLE_EQ(skilled(p, r.item.s.total), c.subtotalSkilled);
        EXPECT_FALSE(p.value("b3j", r.item.s.total, "结算技工").isNull());
        const std::string shown = table3Shown(db, p.totals);
        EXPECT_EQ(shown, table3ReadWhole(p));
    }
}

// A statement prepared before jsb3 first kept the labour on the connection,
// here one that empties the whole table (which SQLite may do without visiting
// its rows), still counts: with the connection's temp schema new to jsb3 or
// already holding what it keeps there.
TEST(Jsb3, KeptSumsSeeAStatementPreparedBeforeThem)
{
    // With the temp schema made before, the first jsb3 changes no schema
    // that would make the statement prepare again by the way.
    for (const bool tempSchemaBefore : {false, true}) {
        SCOPED_TRACE(tempSchemaBefore ? "temp schema made before" : "temp schema empty");
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        Database &db = p.state.projectConnection;
        if (tempSchemaBefore)
            ASSERT_TRUE(Staleness(db).mark(StaleKind::Table2));
        ASSERT_TRUE(db.exec(u("DELETE FROM b3j")));
        labourItem(p);
        quotaRow(p, 10.1, 20.2, "TXL1");
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
        ASSERT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 9.59);   // 10.1 less 5 %: 10.1 - 0.51

        ASSERT_TRUE(db.exec(u("DELETE FROM b3j")));
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 0.0);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OrdinaryDays), 0.0);
    }
}

// The settled labour of a quota row from what its cells hold: numbers only,
// an empty, text or zero coefficient counting 1. 数量 × 单位技工 × rate,
// 数量 × 单位普工 × rate1.
TEST(RecomputeQuotaLabour, CountsStoredNumbersOnly)
{
    const struct
    {
        const char *what;
        QVariant quantity, skilledUnit, ordinaryUnit, rate, rate1;
        double skilled, ordinary;
    } cases[] = {
        {"coefficients", 2, 3, 5, 1.2, 0.5, 7.2, 5},            // 2 × 3 × 1.2, 2 × 5 × 0.5
        {"zero coefficients", 2, 3, 5, 0, 0.0, 6, 10},
        {"empty coefficients", 2, 3, 5, QVariant(), QVariant(), 6, 10},
        {"text coefficients", 2, 3, 5, u("x"), u("1.5x"), 6, 10},
        {"text quantity", u("abc"), 3, 5, 1.2, 1, 0, 0},
        {"empty unit labour", 2.5, QVariant(), 4, 1, 1, 0, 10},  // 2.5 × 4
        {"whole numbers", 4, 5, 7, 2, 3, 40, 84},                // 4 × 5 × 2, 4 × 7 × 3
        {"fractions", 0.1, 0.3, 3, 1, 1, 0.030000000000000002, 0.30000000000000004},   // 0.1 × 0.3, 0.1 × 3 in doubles
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        const qint64 id = p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"数量", c.quantity}, {"单位技工", c.skilledUnit},
                                              {"单位普工", c.ordinaryUnit}, {"rate", c.rate}, {"rate1", c.rate1},
                                              {"结算技工", 99}, {"结算普工", 99}}));
        QString error;
        ASSERT_TRUE(recomputeQuotaLabour(p.state.projectConnection, id, &error)) << error.toStdString();
        EXPECT_DOUBLE_EQ(skilled(p, id), c.skilled);
        EXPECT_DOUBLE_EQ(ordinary(p, id), c.ordinary);
        EXPECT_EQ(p.value("b3j", id, "结算技工").typeId(), QMetaType::Double);
    }
}

// 小计 adds the days the rows print: two rows of 0.125 skilled days print
// 0.13 each, so 小计 is 0.26 (the unrounded sum 0.25 would print a subtotal
// a reviewer cannot add up); the days 表二 reads are that total.
TEST(Jsb3, TheSubtotalAddsTheDaysTheRowsPrint)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    quotaRow(p, 0.125, 0.005);
    quotaRow(p, 0.125, 0.005);
    StructureOptions options;
    options.smallLabour = false;
    const Structure s = structureRows(p, options);
    ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals));
    EXPECT_DOUBLE_EQ(skilled(p, s.subtotal), 0.26);
    EXPECT_DOUBLE_EQ(ordinary(p, s.subtotal), 0.02);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 0.26);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OrdinaryDays), 0.02);
}
