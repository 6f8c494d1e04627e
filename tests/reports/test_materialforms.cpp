// The 表四 forms as they print: which rows, in which order, how empty
// amounts read.
#include "computeproject.h"

#include "engine/feeformulas.h"
#include "engine/materialtables.h"
#include "common/rowkinds.h"
#include "platform/report/reportlayout.h"
#include "reports/reportpreparation.h"
#include "support/testhome.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

ReportTemplate shippedForm(const char *name)
{
    ReportTemplate report;
    QString error;
    EXPECT_TRUE(report.loadFromFile(QuadrelTest::shareDir() + u("/报表文件/") + u(name) + u(".qdrt"), &error))
        << name << " " << error.toStdString();
    return report;
}

// A bought material row of B4j as a copy from b4 would make it.
void material(ComputeProject &p, const char *code, const char *category, double quantity, double price)
{
    const VatAmounts vat = vatAmounts(price, 13, quantity);
    p.insert("B4j", row({{"材料编号", u(code)}, {"名称", u(code)}, {"TYPE", u(category)},
                         {"SOURCE", Sources::selfPurchased()}, {"数量", quantity}, {"单价", price},
                         {"合计", vat.total}, {"税率", 13}, {"增值税", vat.vat}, {"含税价", vat.withTax},
                         {"合计_增值税", vat.totalVat}, {"合计_含税价", vat.totalWithTax}, {"subsort", 1},
                         {"auto", 1}, {"sort1", PrintSort1::Ordinary}}));
}

// The printed texts of one column, row by row over every page, joined by
// " | ".
std::string printedColumn(const ReportLayout &layout, int column)
{
    QStringList texts;
    for (const ReportLaidPage &page : layout.pages) {
        for (const ReportLaidRow &row : page.rows) {
            if (row.dataRow >= 0)
                texts << row.cells.value(column).text;
        }
    }
    return texts.join(u(" | ")).toStdString();
}

} // namespace

// Bought materials at 13 % VAT, fee rows as the settings write them:
//   光缆 GL1 10 × 100 = 1000 (VAT 130, 1130) and GL0 without a quantity;
//   钢材及其它 GC1 4 × 50 = 200 (26, 226); 塑料及塑料制品 SL1 2 × 30 = 60
//   (7.8, 67.8); 木材及木制品 MC1 3 without a price.
// Category fees charge each column alike:
//   光缆运杂费 1.5 %: 15 / 1.95 / 16.95;
//   钢材及其它运杂费 3.6 %: 7.2 / 0.936 → 0.94 / 8.136 → 8.14.
// 分类小计 1260 / 163.8 / 1423.8; on it
//   运输保险费 0.1 %: 1.26 / 0.1638 → 0.16 / 1.4238 → 1.42,
//   采购及保管费 1.1 %: 13.86 / 1.8018 → 1.80 / 15.6618 → 15.66;
// 合计 15 + 7.2 + 1.26 + 13.86 = 37.32 / 4.8516 → 4.85 / 42.1716 → 42.17;
// 总计 1297.32 / 168.6516 → 168.65 / 1465.9716 → 1465.97.
// Every printed row adds up: 除税价 + 增值税 = 含税价.
// The form lists the categories in their order (光缆, 钢材, 塑料, 木材), the
// rows from 分类小计 on last, each saying what it holds: 原价合计 the
// materials' price, 运杂费等费用合计 the fees. Shown: headings, GL1, MC1 (a quantity without
// a price), subtotals and fees with an amount; not shown: GL0 (数量 0),
// 木材及木制品(小计) and its freight (合计 0). An amount of nothing prints
// blank, never 0.00.
TEST(MaterialForms, DomesticMaterialsPrintInTheFormsOrderAndAddUp)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QString error;
    ASSERT_TRUE(writeFeeSettings(p.state, &error)) << error.toStdString();
    // A freight on 木材 comes to nothing: its row is not printed.
    p.insert("yfset", row({{"费用名称", u("木材及木制品运杂费(类小计×8.4%)")}, {"费率", 8.4},
                           {"材料类别", u("木材及木制品")}, {"来源", Sources::selfPurchased()}, {"subsort", 3},
                           {"是否", 1}}));
    material(p, "GL1", "光缆", 10, 100);
    material(p, "GL0", "光缆", 0, 100);
    material(p, "SL1", "塑料及塑料制品", 2, 30);
    material(p, "GC1", "钢材及其它", 4, 50);
    material(p, "MC1", "木材及木制品", 3, 0);
    for (const char *category : {"光缆", "塑料及塑料制品", "钢材及其它", "木材及木制品"})
        ASSERT_TRUE(jsb4(p.state.projectContext(), p.state.currentItemCode, p.totals, u("B4j"), u(category),
                         Sources::selfPurchased(), &error))
            << error.toStdString();

    const ReportTemplate report = shippedForm("表四甲国内主要材料表");
    // A fee total written without an amount (an older file's, a row the
    // user added) has none to print: it is not printed.
    p.insert("B4j", row({{"名称", u("合计")}, {"TYPE", u("小计")}, {"subsort", 6}, {"合计", QVariant()}}));
    const PreparedReport prepared = prepareReport(p.state, p.totals, report);
    ASSERT_TRUE(prepared.message.isEmpty()) << prepared.message.toStdString();
    const ReportLayout layout = layoutReport(report, prepared.parameters, prepared.data);

    // Columns of the form: 序号 0, 名称 1, 单价 5, 合计 除税价 6, 增值税 7, 含税价 8.
    const struct
    {
        const char *serial;
        const char *name;
        const char *price;
        const char *total;
        const char *vat;
        const char *withTax;
    } expected[] = {
        {"", "光缆", "", "", "", ""},
        {"1", "GL1", "100.00", "1000.00", "130.00", "1130.00"},
        {"", "光缆(小计)", "", "1000.00", "130.00", "1130.00"},
        {"", "光缆运杂费(类小计×1.5%)", "", "15.00", "1.95", "16.95"},
        {"", "钢材及其它", "", "", "", ""},
        {"2", "GC1", "50.00", "200.00", "26.00", "226.00"},
        {"", "钢材及其它(小计)", "", "200.00", "26.00", "226.00"},
        {"", "钢材及其它运杂费(类小计×3.6%)", "", "7.20", "0.94", "8.14"},
        {"", "塑料及塑料制品", "", "", "", ""},
        {"3", "SL1", "30.00", "60.00", "7.80", "67.80"},
        {"", "塑料及塑料制品(小计)", "", "60.00", "7.80", "67.80"},
        {"", "木材及木制品", "", "", "", ""},
        {"4", "MC1", "", "", "", ""},
        {"", "原价合计", "", "1260.00", "163.80", "1423.80"},
        {"", "运输保险费(材料原价×0.1%)", "", "1.26", "0.16", "1.42"},
        {"", "采购及保管费(材料原价×1.1%)", "", "13.86", "1.80", "15.66"},
        {"", "运杂费等费用合计", "", "37.32", "4.85", "42.17"},
        {"", "总计", "", "1297.32", "168.65", "1465.97"},
    };
    QStringList serials, names, prices, totals, vats, withTaxes;
    for (const auto &e : expected) {
        serials << u(e.serial);
        names << u(e.name);
        prices << u(e.price);
        totals << u(e.total);
        vats << u(e.vat);
        withTaxes << u(e.withTax);
    }
    const auto joined = [](const QStringList &texts) { return texts.join(u(" | ")).toStdString(); };
    EXPECT_EQ(printedColumn(layout, 1), joined(names));
    EXPECT_EQ(printedColumn(layout, 0), joined(serials));
    EXPECT_EQ(printedColumn(layout, 5), joined(prices));
    EXPECT_EQ(printedColumn(layout, 6), joined(totals));
    EXPECT_EQ(printedColumn(layout, 7), joined(vats));
    EXPECT_EQ(printedColumn(layout, 8), joined(withTaxes));
    // 分类小计 to 总计 close the table.
    EXPECT_EQ(prepared.data.closingRows, 5);
    // The item's domestic material total is the 总计 除税价.
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 1297.32);
}

// Every 表四 form lists its categories in the order of the program's list,
// whatever their names' code points, any other category after them and the
// 小计 rows last; within a category heading, lines, subtotal, fees.
TEST(MaterialForms, EveryMaterialFormOrdersByThePlaceOfTheCategory)
{
    const struct
    {
        const char *form;
        const char *table;
    } forms[] = {
        {"表四甲国内主要材料表", "B4j"},
        {"表四甲局领材料表", "B4j_JL"},
        {"表四甲需要安装的设备表", "B4j_XY"},
        {"表四甲不需安装的设备表", "B4j_BX"},
        {"表四乙引进主要材料表", "B4y_ZC"},
        {"表四乙引进需要安装的设备表", "B4y"},
        {"表四乙引进不需安装的设备表", "B4y_BX"},
        {"表四汇总", "b4"},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.form);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        // Entered out of order; sort follows the role within a category, as
        // 表四汇总 (the master list) orders by sort only.
        const struct
        {
            const char *name;
            const char *type;
            int subsort;
            int sort;
        } rows[] = {
            {"总计", "小计", 7, 9},     {"钢", "钢材及其它", 1, 1}, {"设", "设备", 1, 1},
            {"分类小计", "小计", 4, 8}, {"塑", "塑料及塑料制品", 1, 2}, {"电", "电缆", 1, 1},
            {"水", "水泥及水泥制品", 1, 1}, {"杂", "其他", 1, 1},   {"木", "木材及木制品", 1, 1},
            {"光(小计)", "光缆", 2, 3}, {"光", "光缆", 1, 2},           {"光缆", "光缆", 0, 1},
        };
        for (const auto &r : rows)
            p.insert(form.table, row({{"名称", u(r.name)}, {"材料编号", u(r.name)}, {"TYPE", u(r.type)},
                                      {"subsort", r.subsort}, {"sort", r.sort}, {"数量", 1}, {"合计", 1.0}}));
        const ReportTemplate report = shippedForm(form.form);
        // The same term as the window's grid.
        EXPECT_TRUE(report.query.contains(printCategoryPlace())) << report.query.toStdString();
        const PreparedReport prepared = prepareReport(p.state, p.totals, report);
        ASSERT_TRUE(prepared.message.isEmpty()) << prepared.message.toStdString();
        const int name = int(prepared.data.columns.indexOf(u("名称")));
        ASSERT_GE(name, 0);
        QStringList read;
        for (const QVariantList &values : prepared.data.rows)
            read << values.value(name).toString();
        QStringList expected {u("光缆"), u("光"), u("光(小计)"), u("电"), u("钢"), u("塑"), u("木"), u("水"),
                              u("设"), u("杂"), u("原价合计"), u("总计")};
        // The master list ends with the total the form prints of it.
        if (QString::fromUtf8(form.table) == u("b4"))
            expected << u("总计");
        EXPECT_EQ(read, expected);
    }
}
