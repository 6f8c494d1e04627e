// 表一 as the settings write it, from the shipped telecom fee-rate tree.
#include "computeproject.h"

#include "engine/table1computation.h"
#include "settings/feerows/feerowphases.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// The dialog's values for an item without settings rows: 包工包料,
// 通信线路工程, K14 and K15 checked.
SettingsValues defaultSettings()
{
    // Every test starts from a copy of these values and changes only what its case needs. A case
    // that wants no equipment rows must clear both K14 and K15 itself, or rows 2 and 3 stay in its
    // list.
    SettingsValues values;
    values.combo(Combo::ContractMode) = u("包工包料");
    values.combo(Combo::ProjectType) = u("通信线路工程");
    values.check(Check::DomesticEquipmentInstalled) = true;
    values.check(Check::DomesticEquipmentLoose) = true;
    return values;
}

// One b1 row as table1() reads it back, with the fields in the order of its SELECT. The nullable
// columns stay QVariant so that the tests can tell a NULL from "" or 0.
struct Table1Row
{
    QString number;     // 序号
    int sort = 0;
    QString name;
    QVariant code;      // 表编号
    QVariant subsort;
    QVariant recType;
    // This is filled from the auto column through toBool, so a NULL in that column reads as false,
    // not as this default.
    bool automatic = true;
    QVariant otherFees;
};

// Reads every b1 row of one item in sort order. The 项目编号 filter keeps other items out, and the
// replacement test relies on that to check T2's row on its own.
QVector<Table1Row> table1(ComputeProject &p, const QString &item)
{
    QVector<Table1Row> rows;
    const auto values = p.state.projectConnection.queryRows(
        u("SELECT 序号, sort, 工程或费用名称, 表编号, subsort, RecType, auto, 其他费用 FROM b1 WHERE 项目编号=? "
          "ORDER BY sort"),
        {item});
    // The indices follow the SELECT list, 0 序号 to 7 其他费用, so a change to the column list needs the
    // same change here.
    for (const QVariantList &v : values)
        rows.append({v[0].toString(), v[1].toInt(), v[2].toString(), v[3], v[4], v[5], v[6].toBool(), v[7]});
    return rows;
}

// Gives the names in the order of rows. These are compared as whole lists and printed when a size
// check fails.
QStringList names(const QVector<Table1Row> &rows)
{
    QStringList list;
    for (const Table1Row &row : rows)
        list << row.name;
    return list;
}

// Matches by prefix because written names carry their formula in brackets, as in 折扣[(工程费+其他费)×5%].
// Returns the first match, or nullptr when no name starts with prefix.
const Table1Row *rowNamed(const QVector<Table1Row> &rows, const QString &prefix)
{
    for (const Table1Row &row : rows)
        if (row.name.startsWith(prefix))
            return &row;
    return nullptr;
}

} // namespace

// Defaults give the seven rows, numbered 1 to 7 in 序号 and sort, with the
// codes the 表一 computation reads. The equipment without installation is
// part of 工程费, summed into its subtotal and so into 总计.
TEST(Table1Rows, DefaultsGiveTheSevenRowsWithTheirCodes)
{
    // A fresh project for each test. isReady is false when setup failed, and errorText says why.
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QString error;
    // Writes the current item's b1 rows from the settings and the totals. On false the reason is
    // in error.
    ASSERT_TRUE(writeTable1Rows(p.state, defaultSettings(), p.totals, &error)) << error.toStdString();

    // An invalid QVariant, standing for a column that must read back as NULL.
    const QVariant none;
    // In these values each subtotal's recType equals the subsort of the rows above it that it
    // sums. Its own subsort is one higher, so rows 1 to 3 (subsort 2) feed 小计(工程费) (recType 2),
    // and 总计 (recType 4) takes row 6.
    const Table1Row expected[] = {
        {u("1"), 1, u("建筑安装工程费"), u("B2"), 2, none, true, none},
        {u("2"), 2, u("(国内)需要安装的设备"), u("B4J_XY"), 2, none, true, none},
        {u("3"), 3, u("(国内)不需安装的设备"), u("B4J_BX"), 2, none, true, none},
        {u("4"), 4, u("小计(工程费)"), none, 3, 2, true, none},
        {u("5"), 5, u("工程建设其它费"), u("B5J"), 3, none, true, none},
        {u("6"), 6, u("小计(工程费+其他费)"), none, 4, 3, true, none},
        {u("7"), 7, u("总计"), none, 0, 4, false, none},
    };
    const QVector<Table1Row> rows = table1(p, p.state.currentItemCode);
    // The message lists the names actually written, so a missing or extra row shows in the
    // failure.
    ASSERT_EQ(rows.size(), int(std::size(expected))) << names(rows).join(u(", ")).toStdString();
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(rows[i].number, expected[i].number);
        EXPECT_EQ(rows[i].sort, expected[i].sort);
        EXPECT_EQ(rows[i].name, expected[i].name);
        // Both null-ness and value are compared, because toString gives "" for NULL and for an
        // empty text alike.
        EXPECT_EQ(rows[i].code.isNull(), expected[i].code.isNull());
        EXPECT_EQ(rows[i].code.toString(), expected[i].code.toString());
        // toInt of NULL is 0, so 总计's subsort 0 is told apart from a NULL subsort only by this
        // isNull check.
        EXPECT_EQ(rows[i].subsort.isNull(), expected[i].subsort.isNull());
        EXPECT_EQ(rows[i].subsort.toInt(), expected[i].subsort.toInt());
        EXPECT_EQ(rows[i].recType.isNull(), expected[i].recType.isNull());
        EXPECT_EQ(rows[i].recType.toInt(), expected[i].recType.toInt());
        EXPECT_EQ(rows[i].automatic, expected[i].automatic);
        // Writing the rows puts no amount in 其他费用 for any default row.
        EXPECT_TRUE(rows[i].otherFees.isNull());
    }
}

// Which settings add, rename or leave out which rows; the formulas come
// from the shipped tree (rows 452/453 施工项目承包费 by SubIndex, 459 预备费
// of 通信线路工程, 460 of 设备安装工程, 463 生产准备费).
TEST(Table1Rows, SettingsChooseTheRowsAndTheirFormulas)
{
    // One case: a label for the trace, a change applied to the defaults, and the full list of
    // names expected in sort order.
    struct Case
    {
        const char *what;
        std::function<void(SettingsValues &)> set;
        std::vector<const char *> names;
    };
    // Most cases clear K14 and K15 so that the list shows only what the setting adds or renames.
    const Case cases[] = {
        {"表一折扣 5 after the subtotal it discounts",
         [](SettingsValues &v) { v.text(Text::Table1Discount) = u("5"); },
         {"建筑安装工程费", "(国内)需要安装的设备", "(国内)不需安装的设备", "小计(工程费)", "工程建设其它费",
          "小计(工程费+其他费)", "折扣[(工程费+其他费)×5%]", "总计"}},
        {"包工不包料 takes SubIndex 2",
         [](SettingsValues &v) {
             // 包工不包料 with the contract fee checked takes the 1% formula. The next case keeps 包工包料
             // and gets 2%.
             v.combo(Combo::ContractMode) = u("包工不包料");
             v.check(Check::ContractFee) = true;
             // The chained assignment clears both equipment checks at once.
             v.check(Check::DomesticEquipmentInstalled) = v.check(Check::DomesticEquipmentLoose) = false;
         },
         {"建筑安装工程费", "小计(工程费)", "工程建设其它费", "小计(工程费+其他费)", "施工项目承包费[建筑安装工程费×1%]",
          "总计"}},
        {"包工包料 takes SubIndex 1",
         [](SettingsValues &v) {
             v.check(Check::ContractFee) = true;
             v.check(Check::DomesticEquipmentInstalled) = v.check(Check::DomesticEquipmentLoose) = false;
         },
         {"建筑安装工程费", "小计(工程费)", "工程建设其它费", "小计(工程费+其他费)", "施工项目承包费[建筑安装工程费×2%]",
          "总计"}},
        {"K12 by 工程类型",
         [](SettingsValues &v) {
             // Per the labels, ReserveFee is K12. Its rate follows 工程类型: 4% for the default 通信线路工程
             // and 3% for 设备安装工程 in the next case.
             v.check(Check::ReserveFee) = true;
             v.check(Check::DomesticEquipmentInstalled) = v.check(Check::DomesticEquipmentLoose) = false;
         },
         {"建筑安装工程费", "小计(工程费)", "工程建设其它费", "小计(工程费+其他费)", "预备费[(工程费+其他费)×4%]",
          "总计"}},
        {"K12 for 设备安装工程",
         [](SettingsValues &v) {
             v.combo(Combo::ProjectType) = u("设备安装工程");
             v.check(Check::ReserveFee) = true;
             v.check(Check::DomesticEquipmentInstalled) = v.check(Check::DomesticEquipmentLoose) = false;
         },
         {"建筑安装工程费", "小计(工程费)", "工程建设其它费", "小计(工程费+其他费)", "预备费[(工程费+其他费)×3%]",
          "总计"}},
        {"a 工程类型 without rates leaves the brackets empty",
         [](SettingsValues &v) {
             // A type with no rates still gets both rows; only their brackets are empty.
             v.combo(Combo::ProjectType) = u("广电管道线路工程");
             v.check(Check::ReserveFee) = v.check(Check::ContractFee) = true;
             v.check(Check::DomesticEquipmentInstalled) = v.check(Check::DomesticEquipmentLoose) = false;
         },
         {"建筑安装工程费", "小计(工程费)", "工程建设其它费", "小计(工程费+其他费)", "施工项目承包费[]", "预备费[]",
          "总计"}},
        {"K16 alone renames the works subtotal",
         [](SettingsValues &v) {
             // Imported installed equipment alone renames 小计(工程费) to 工程费(建筑安装工程费+设备费).
             v.check(Check::ImportedEquipmentInstalled) = true;
             v.check(Check::DomesticEquipmentInstalled) = v.check(Check::DomesticEquipmentLoose) = false;
         },
         {"建筑安装工程费", "(引进)需要安装的设备", "工程费(建筑安装工程费+设备费)", "工程建设其它费",
          "小计(工程费+其他费)", "总计"}},
        {"新增定员人数 alone gives 生产准备费 below 总计",
         [](SettingsValues &v) {
             // A positive staff count adds 生产准备费 after 总计, outside the totals.
             v.text(Text::NewStaff) = u("10");
             v.check(Check::DomesticEquipmentInstalled) = v.check(Check::DomesticEquipmentLoose) = false;
         },
         {"建筑安装工程费", "小计(工程费)", "工程建设其它费", "小计(工程费+其他费)", "总计",
          "生产准备费[新增定员人数×生产准备费指标]"}},
        {"新增定员人数 -5 is before 0 in text order",
         [](SettingsValues &v) {
             // "-5" compares before "0" as text, and the expected list has no 生产准备费, so it counts
             // as no staff.
             v.text(Text::NewStaff) = u("-5");
             v.check(Check::DomesticEquipmentInstalled) = v.check(Check::DomesticEquipmentLoose) = false;
         },
         {"建筑安装工程费", "小计(工程费)", "工程建设其它费", "小计(工程费+其他费)", "总计"}},
        {"every candidate, in its place",
         [](SettingsValues &v) {
             // Sets raw K indices directly. Together with K14 and K15 from the defaults, this
             // gives every optional row in the list below.
             for (int k : {12, 13, 16, 17, 32, 41})
                 v.k[size_t(k)] = true;
             v.text(Text::Table1Discount) = u("5");
             v.text(Text::NewStaff) = u("3");
         },
         {"建筑安装工程费", "(国内)需要安装的设备", "(国内)不需安装的设备", "(引进)需要安装的设备",
          "(引进)不需安装的设备", "工程费(建筑安装工程费+设备费)", "工程建设其它费", "引进工程建设其它费",
          "小计(工程费+其他费)", "折扣[(工程费+其他费)×5%]", "施工项目承包费[建筑安装工程费×2%]",
          "预备费[(工程费+其他费)×4%]", "建设期利息[(工程费+其他费)×0%]", "总计",
          "生产准备费[新增定员人数×生产准备费指标]"}},
    };
    // A new project for each case, so rows written by one case never meet the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        SettingsValues values = defaultSettings();
        c.set(values);
        QString error;
        ASSERT_TRUE(writeTable1Rows(p.state, values, p.totals, &error)) << error.toStdString();
        QStringList expected;
        for (const char *name : c.names)
            expected << u(name);
        const QVector<Table1Row> rows = table1(p, p.state.currentItemCode);
        EXPECT_EQ(names(rows), expected);
        // sort and 序号 are renumbered 1, 2, 3… over whatever rows are written. In the first case
        // the discount takes 7 and 总计 8.
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].sort, i + 1);
            EXPECT_EQ(rows[i].number, QString::number(i + 1));
        }
    }
}

// The discount's factor carries every digit of the percentage: 2.5 % is
// 折扣*-0.025 (two decimals would give 0.03, 3 %, while the row says 2.5 %).
// A surcharge typed as a negative discount reads as a positive factor; a
// text that is no number gives no factor at all.
TEST(Table1Rows, DiscountCodeKeepsEveryDigitOfThePercentage)
{
    // The typed percentage, the name expected for it and the factor expected in 表编号.
    struct Case
    {
        const char *percent;
        const char *name;
        const char *code;
    };
    // Traced: "12.345" gives 12.345/100 = 0.12345, negated for a discount. "-3" gives +0.03. "五"
    // parses to no number, so the code is empty while the name keeps the text as typed.
    const Case cases[] = {
        {"5", "折扣[(工程费+其他费)×5%]", "折扣*-0.05"},
        {"2.5", "折扣[(工程费+其他费)×2.5%]", "折扣*-0.025"},
        {"12.345", "折扣[(工程费+其他费)×12.345%]", "折扣*-0.12345"},
        {"-3", "折扣[(工程费+其他费)×-3%]", "折扣*0.03"},
        {"五", "折扣[(工程费+其他费)×五%]", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        SettingsValues values = defaultSettings();
        values.text(Text::Table1Discount) = u(c.percent);
        QString error;
        ASSERT_TRUE(writeTable1Rows(p.state, values, p.totals, &error)) << error.toStdString();
        const QVector<Table1Row> rows = table1(p, p.state.currentItemCode);
        // Found by prefix, since the name carries the percentage.
        const Table1Row *discount = rowNamed(rows, u("折扣"));
        ASSERT_NE(discount, nullptr);
        EXPECT_EQ(discount->name, u(c.name));
        EXPECT_EQ(discount->code.toString(), u(c.code));
        // With the defaults the discount follows 小计(工程费+其他费) at 6. Its subsort 4 feeds 总计, and its
        // recType 3 matches the rows it discounts.
        EXPECT_EQ(discount->sort, 7);
        EXPECT_EQ(discount->subsort.toInt(), 4);
        EXPECT_EQ(discount->recType.toInt(), 3);
    }
}

// The written discount computes as its name says. Without VAT: 建筑安装工程费
// 1,000,000, equipment 200,000 and 40,000, other costs 100,000; 2.5 % off:
// 安装工程 -25,000, 需要安装的设备 -5,000, 不需安装的设备 -1,000, 其他费用
// -2,500, together -33,500; 总计 1,000,000 + 200,000 + 40,000 + 100,000
// - 33,500 = 1,306,500.
TEST(Table1Rows, WrittenDiscountComputesAtItsPercentage)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Clearing the VAT mode makes jsb1 compute without VAT, which the worked figures assume.
    p.state.vatMode.clear();
    SettingsValues values = defaultSettings();
    values.text(Text::Table1Discount) = u("2.5");
    QString error;
    // The rows are written before the totals are set. The amounts come from the totals jsb1 is
    // given, not from those of the write.
    ASSERT_TRUE(writeTable1Rows(p.state, values, p.totals, &error)) << error.toStdString();
    p.totals.set(FeeTotals::BuildingAndInstallation, 1000000);
    p.totals.set(FeeTotals::InstalledEquipment, 200000);
    p.totals.set(FeeTotals::LooseEquipment, 40000);
    p.totals.set(FeeTotals::OtherCosts, 100000);
    // Fills the amount columns of the item's b1 rows from the totals and the exchange rate.
    ASSERT_TRUE(
        jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();

    // Reads one column of the first b1 row whose name starts with name. The column is spliced into
    // the SQL text, while the name pattern is bound.
    const auto amount = [&p](const char *name, const char *column) {
        return p.state.projectConnection
            .queryValue(u("SELECT ") + u(column) + u(" FROM b1 WHERE 项目编号=? AND 工程或费用名称 LIKE ?"),
                        {p.state.currentItemCode, QString(u(name) + u("%"))})
            .toDouble();
    };
    // 1,000,000 × 2.5% = 25,000, entered as a negative amount. The next three lines follow the
    // same way: 200,000, 40,000 and 100,000 × 2.5%.
    EXPECT_DOUBLE_EQ(amount("折扣", "安装工程"), -25000);
    EXPECT_DOUBLE_EQ(amount("折扣", "需要安装的设备"), -5000);
    EXPECT_DOUBLE_EQ(amount("折扣", "不需安装的设备"), -1000);
    EXPECT_DOUBLE_EQ(amount("折扣", "其他费用"), -2500);
    EXPECT_DOUBLE_EQ(amount("折扣", "总价值_人民币"), -33500);
    EXPECT_DOUBLE_EQ(amount("总计", "总价值_人民币"), 1306500);
}

// 生产准备费 is valued from this OK's 新增定员人数 and 生产准备指标, not
// from rows saved before: 10 people × 1000 = 10,000 in 其他费用, though the
// saved rows still say 2 people and no index. It is written once, below
// 总计: no 企业运营费 row repeats it. Without the library's row there is no
// formula to value it by, and nothing is written below 总计.
TEST(Table1Rows, ProductionPreparationIsValuedFromThisOk)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Stores 2 as the saved staff count, which the write must ignore in favour of the 10 in
    // values.
    p.setSetting("T", 14, u("2"));
    SettingsValues values = defaultSettings();
    values.text(Text::NewStaff) = u("10");
    values.text(Text::PreparationPerPerson) = u("1000");
    QString error;
    ASSERT_TRUE(writeTable1Rows(p.state, values, p.totals, &error)) << error.toStdString();
    const Table1Row *preparation = rowNamed(table1(p, p.state.currentItemCode), u("生产准备费"));
    ASSERT_NE(preparation, nullptr);
    // 10 people × 1000 per person = 10,000.
    EXPECT_DOUBLE_EQ(preparation->otherFees.toDouble(), 10000);
    // Subsort 5 with no recType places the row below 总计, which sums only subsort 4.
    EXPECT_EQ(preparation->subsort.toInt(), 5);
    EXPECT_TRUE(preparation->recType.isNull());
    EXPECT_EQ(rowNamed(table1(p, p.state.currentItemCode), u("企业运营费")), nullptr);

    // Blanking MainIndex in the library's feilv table removes the row that 生产准备费's formula is
    // found by.
    ASSERT_TRUE(p.state.libraryConnection.exec(u("UPDATE feilv SET MainIndex='' WHERE MainIndex='生产准备费'"), {},
                                               &error))
        << error.toStdString();
    values.check(Check::DomesticEquipmentLoose) = false;
    ASSERT_TRUE(writeTable1Rows(p.state, values, p.totals, &error)) << error.toStdString();
    const QVector<Table1Row> rows = table1(p, p.state.currentItemCode);
    EXPECT_EQ(rowNamed(rows, u("生产准备费")), nullptr);
    EXPECT_EQ(rowNamed(rows, u("企业运营费")), nullptr);
    // Nothing follows 总计 once the library row is gone.
    EXPECT_EQ(rows.last().name, u("总计"));
}

// The phase replaces the current item's 表一 as a whole and nothing else;
// a statement that fails ends it with the database's message.
TEST(Table1Rows, ReplacesOnlyTheCurrentItemAndReportsAFailure)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // Inserted without a 项目编号. The test expects it among the current item's old rows, which the
    // write replaces.
    p.insert("b1", row({{"工程或费用名称", u("typed by hand")}, {"sort", 1}}));
    p.insert("b1", row({{"项目编号", u("T2")}, {"工程或费用名称", u("other item")}, {"sort", 1}}));
    QString error;
    ASSERT_TRUE(writeTable1Rows(p.state, defaultSettings(), p.totals, &error)) << error.toStdString();
    // Seven rows, the defaults alone: the hand-typed row is gone.
    EXPECT_EQ(table1(p, p.state.currentItemCode).size(), 7);
    EXPECT_FALSE(names(table1(p, p.state.currentItemCode)).contains(u("typed by hand")));
    EXPECT_EQ(names(table1(p, u("T2"))), QStringList {u("other item")});

    // With b1 dropped, the write's statements fail. writeTable1Rows must return false and fill
    // error.
    ASSERT_TRUE(p.state.projectConnection.exec(u("DROP TABLE b1")));
    error.clear();
    EXPECT_FALSE(writeTable1Rows(p.state, defaultSettings(), p.totals, &error));
    EXPECT_FALSE(error.isEmpty());
}
