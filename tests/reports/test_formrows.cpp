// The shipped forms print the rows the standard forms ask for: 表三乙 and
// 表三丙 beside each line the quota's unit and quantity, the project summary
// each item's 表一 with the sums of the tree.
#include "computeproject.h"

#include "common/rowkinds.h"
#include "engine/shifttables.h"
#include "reports/reportexport.h"
#include "reports/reportpreparation.h"
#include "support/pdftext.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

ReportTemplate shippedForm(const char *file)
{
    ReportTemplate form;
    QString error;
    EXPECT_TRUE(form.loadFromFile(QuadrelTest::shareDir() + u("/报表文件/") + u(file), &error)) << error.toStdString();
    return form;
}

// The printed detail rows of a layout, each as its cells' texts.
QVector<QStringList> printedRows(const ReportLayout &layout)
{
    QVector<QStringList> rows;
    for (const ReportLaidPage &page : layout.pages) {
        for (const ReportLaidRow &row : page.rows) {
            if (row.dataRow < 0)
                continue;
            QStringList texts;
            for (const ReportLaidCell &cell : row.cells)
                texts << cell.text;
            rows.append(texts);
        }
    }
    return rows;
}

QString exportPdf(const ReportTemplate &form, const PreparedReport &prepared, const char *name)
{
    QString error;
    const QString path = reportExportPath(u("工程_线路"), 1, u(name), ReportExportKind::Pdf);
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(exportReportFile({u(name), layoutReport(form, prepared.parameters, prepared.data)},
                                 ReportExportKind::Pdf, path, &error))
        << error.toStdString();
    return QuadrelTest::pdfText(path);
}

} // namespace

// Two quota rows of item T1 with their consumption lists, 表三乙/丙 rebuilt
// from them, and one machine line the user typed himself:
//   TXL4-030 吊挂式墙壁光缆, 2.5 百米条, entered with a conversion, which the
//   form says in words: 汽车起重机 0.2 台班 a 百米条;
//   TXL5-001 光缆接续, 4 头: 光纤熔接机 0.1 台班 and 光时域反射仪 0.05 台班 a 头;
//   the user's 发电机, 1 台班, with no quota row.
TEST(FormRows, ShiftFormsPrintTheQuotasUnitBesideItsQuantity)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const qint64 wall = p.insert("b3j", row({{"定额编号", u("TXL4-030")},
                                             {"项目名称", u("吊挂式墙壁光缆 {使用8t汽车式起重机[TXJ008->TXJ009;]}")},
                                             {"单位", u("百米条")}, {"数量", 2.5}, {"sort", 1}}));
    const qint64 splice = p.insert("b3j", row({{"定额编号", u("TXL5-001")}, {"项目名称", u("光缆接续")},
                                               {"单位", u("头")}, {"数量", 4}, {"sort", 2}}));
    const auto consumption = [&](qint64 quota, const char *code, const char *name, double perUnit, double price,
                                 const QString &kind) {
        p.insert("hlb", row({{"bh", quota}, {"材料编号", u(code)}, {"材料名称", u(name)}, {"单位", u("台班")},
                             {"数量", perUnit}, {"单价", price}, {"类别", kind}, {"输出", 1}}));
    };
    consumption(wall, "TXJ001", "汽车起重机", 0.2, 400, ConsumptionKinds::machine());
    consumption(splice, "TXJ002", "光纤熔接机", 0.1, 144, ConsumptionKinds::machine());
    consumption(splice, "TXY001", "光时域反射仪", 0.05, 150, ConsumptionKinds::instrument());
    p.insert("b3y", row({{"机械名称", u("发电机")}, {"单位", u("台班")}, {"数量", 1}, {"单位数量", 1},
                         {"单位单价", 200}, {"auto", 0}, {"subsort", ShiftSubsort::Line}, {"sort", 9}}));
    QString error;
    ASSERT_TRUE(rejxb(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
        << error.toStdString();

    const struct
    {
        const char *file;
        // 序号, 定额编号, 项目名称, 单位, 数量, 机械名称 of each printed line.
        QVector<QStringList> lines;
        const char *shown; // a text the PDF prints
    } cases[] = {
        {"表三乙.qdrt",
         {{u("1"), u("TXL4-030"), u("吊挂式墙壁光缆（换：使用8t汽车式起重机）"), u("百米条"), u("2.500"), u("汽车起重机")},
          {u("2"), u("TXL5-001"), u("光缆接续"), u("头"), u("4.000"), u("光纤熔接机")},
          {u("3"), u(""), u(""), u(""), u("1.000"), u("发电机")}},
         "百米条"},
        {"表三丙.qdrt", {{u("1"), u("TXL5-001"), u("光缆接续"), u("头"), u("4.000"), u("光时域反射仪")}}, "头"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ReportTemplate form = shippedForm(c.file);
        ASSERT_EQ(form.detail.columns.at(3).field, u("单位"));
        const PreparedReport prepared = prepareReport(p.state, p.totals, form);
        ASSERT_TRUE(prepared.message.isEmpty()) << prepared.message.toStdString();
        const QVector<QStringList> printed = printedRows(layoutReport(form, prepared.parameters, prepared.data));
        ASSERT_EQ(printed.size(), c.lines.size());
        for (int i = 0; i < printed.size(); ++i)
            EXPECT_EQ(printed.at(i).mid(0, 6), c.lines.at(i)) << i;
        EXPECT_TRUE(exportPdf(form, prepared, "表三").contains(u(c.shown)));
    }
    // The lines keep the quota's unit themselves, so the estimate window
    // shows what the form prints; the user's own line keeps its 台班.
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT group_concat(单位, ' ') FROM (SELECT 单位 FROM b3y "
                                                     "WHERE subsort=1 ORDER BY sort)"))
                  .toString(),
              u("百米条 头 台班"));
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT 单位 FROM b3b WHERE subsort=1")).toString(), u("头"));
}

// 表三's adjustments that come to nothing are not printed: a small-labour
// adjustment at 0 % (days of 250 or more) and a 表三乙 regional adjustment
// of no amount; those with an amount and the totals are.
TEST(FormRows, AdjustmentsOfNothingAreNotPrinted)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const struct
    {
        const char *name;
        int mainsort, subsort;
        double skilled, ordinary;
    } labour[] = {
        {"敷设光缆", B3jMainSort::Quota, B3jSubSort::Quota, 300, 20},
        {"小计", B3jMainSort::Subtotal, B3jSubSort::Subtotal, 300, 20},
        {"市话工程小工日调整(小计×0%)", B3jMainSort::SmallLabour, B3jSubSort::Subtotal, 0, 0},
        {"高原地区人工调整[系数×1.13]", B3jMainSort::Adjustment, B3jSubSort::Subtotal, 39, 2.6},
        {"合计", B3jMainSort::Total, B3jSubSort::Total, 339, 22.6},
        {"总计", B3jMainSort::GrandTotal, B3jSubSort::GrandTotal, 339, 22.6},
    };
    int sort = 0;
    for (const auto &r : labour)
        p.insert("b3j", row({{"项目名称", u(r.name)}, {"mainsort", r.mainsort}, {"SUBSORT", r.subsort},
                             {"结算技工", r.skilled}, {"结算普工", r.ordinary}, {"sort", ++sort}}));
    const struct
    {
        const char *name;
        int subsort;
    } machines[] = {{"小计", ShiftSubsort::Subtotal},
                    {"高原地区机械调整[系数×1.1]", ShiftSubsort::RegionalAdjustment},
                    {"合计", ShiftSubsort::Total},
                    {"总计", ShiftSubsort::GrandTotal}};
    for (const auto &m : machines)
        p.insert("b3y", row({{"项目名称", u(m.name)}, {"subsort", m.subsort}, {"结算合价", QVariant()}}));
    const struct
    {
        const char *file;
        int name; // the column of 项目名称
        QStringList printed;
    } cases[] = {
        {"表三甲.qdrt", 2, {u("敷设光缆"), u("小计"), u("高原地区人工调整[系数×1.13]"), u("合计"), u("总计")}},
        {"表三乙.qdrt", 2, {u("小计"), u("合计"), u("总计")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ReportTemplate form = shippedForm(c.file);
        const PreparedReport prepared = prepareReport(p.state, p.totals, form);
        ASSERT_TRUE(prepared.message.isEmpty()) << prepared.message.toStdString();
        QStringList names;
        for (const QStringList &line : printedRows(layoutReport(form, prepared.parameters, prepared.data)))
            names << line.value(c.name);
        EXPECT_EQ(names, c.printed);
    }
}

// Two single items: 一标段 with the unit items T1 and T2, 二标段 with T3.
// Each unit item's 表一 总计 (RecType 4) as the 表一 computation left it:
//                  建筑  需安装  不需   建安   其他  预备  除税价  增值税  含税价
//   T1               0    1000   200   5000   800   100    7100     600    7700
//   T2             300       0     0   2000   400    50    2750     250    3000
//   T3               0    4000     0   1000   100     0    5100     500    5600
// 一标段 = T1 + T2: 300, 1000, 200, 7000, 1200, 150, 9850, 850, 10700.
// 总计 = 一标段 + T3: 300, 5000, 200, 8000, 1300, 150, 14950, 1350, 16300.
// T1's 表五甲 holds 生产准备费 300, which its single item and 总计 carry.
// T1's 表格编号 prefix A gives A-表一.
TEST(FormRows, ProjectSummaryPrintsEachItemsTable1AndTheirSums)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    Database &db = p.state.projectConnection;
    ASSERT_TRUE(db.exec(u("DELETE FROM gcxx")));
    for (const auto &item : {std::pair {"01", "光缆工程"}, std::pair {"0101", "一标段"}, std::pair {"010101", "[T1]线路"},
                             std::pair {"010102", "[T2]管道"}, std::pair {"0102", "二标段"},
                             std::pair {"010201", "[T3]设备"}}) {
        const QString index = u(item.first);
        const QString name = u(item.second);
        const QString code = index.size() == 6 ? name.mid(1, 2) : index;
        p.insert("gcxx", row({{"索引", index}, {"项目编号", code}, {"项目名称", name}}));
    }
    const auto total = [&](const char *code, std::initializer_list<double> amounts) {
        const char *columns[] = {"建筑工程",      "需要安装的设备", "不需安装的设备", "安装工程",     "其他费用",
                                 "预备费",        "总价值_人民币",  "总价值_增值税",  "总价值_含税价"};
        QVariantMap values {{u("项目编号"), u(code)}, {u("工程或费用名称"), u("总计")}, {u("RecType"), 4}};
        int i = 0;
        for (double amount : amounts)
            values.insert(u(columns[i++]), amount);
        p.insert("b1", values);
        // A subtotal row beside it, which the summary must not count.
        p.insert("b1", row({{"项目编号", u(code)}, {"工程或费用名称", u("小计")}, {"RecType", 2}, {"安装工程", 99999}}));
    };
    total("T1", {0, 1000, 200, 5000, 800, 100, 7100, 600, 7700});
    total("T2", {300, 0, 0, 2000, 400, 50, 2750, 250, 3000});
    total("T3", {0, 4000, 0, 1000, 100, 0, 5100, 500, 5600});
    p.insert("B5j", row({{"费用名称", u("生产准备费")}, {"合计", 300}}));
    p.setSetting("T", 29, u("A"));

    const ReportTemplate form = shippedForm("项目汇总表.qdrt");
    const PreparedReport prepared = prepareReport(p.state, p.totals, form);
    ASSERT_TRUE(prepared.message.isEmpty()) << prepared.message.toStdString();
    const QVector<QStringList> printed = printedRows(layoutReport(form, prepared.parameters, prepared.data));
    // A zero prints blank, as in every form.
    const QVector<QStringList> expected {
        {u("1"), u(""), u("一标段"), u("300.00"), u("1000.00"), u("200.00"), u("7000.00"), u("1200.00"), u("150.00"),
         u("9850.00"), u("850.00"), u("10700.00"), u(""), u("300.00")},
        {u("1.1"), u("A-表一"), u("[T1]线路"), u(""), u("1000.00"), u("200.00"), u("5000.00"), u("800.00"),
         u("100.00"), u("7100.00"), u("600.00"), u("7700.00"), u(""), u("300.00")},
        {u("1.2"), u("表一"), u("[T2]管道"), u("300.00"), u(""), u(""), u("2000.00"), u("400.00"), u("50.00"),
         u("2750.00"), u("250.00"), u("3000.00"), u(""), u("")},
        {u("2"), u(""), u("二标段"), u(""), u("4000.00"), u(""), u("1000.00"), u("100.00"), u(""),
         u("5100.00"), u("500.00"), u("5600.00"), u(""), u("")},
        {u("2.1"), u("表一"), u("[T3]设备"), u(""), u("4000.00"), u(""), u("1000.00"), u("100.00"), u(""),
         u("5100.00"), u("500.00"), u("5600.00"), u(""), u("")},
        {u(""), u(""), u("总计"), u("300.00"), u("5000.00"), u("200.00"), u("8000.00"), u("1300.00"), u("150.00"),
         u("14950.00"), u("1350.00"), u("16300.00"), u(""), u("300.00")},
    };
    ASSERT_EQ(printed.size(), expected.size());
    for (int i = 0; i < printed.size(); ++i)
        EXPECT_EQ(printed.at(i), expected.at(i)) << i;
    const QString text = exportPdf(form, prepared, "项目汇总表");
    for (const char *shown : {"总计", "14950.00", "16300.00"})
        EXPECT_TRUE(text.contains(u(shown))) << shown << "\n" << text.toStdString();
}

// The forms of imported goods and of other costs print the titles of the
// 2016 forms (进口, not 引进), and 表五乙 its columns: the basis of the amount,
// the foreign amount and the amount in yuan before tax, its VAT and with tax.
// One 表五乙 row at the rate 6.5: 2 人月 at 1500 = 3000 in foreign money,
// 19500 yuan; VAT 6 % of 3000 = 180, 1170 yuan; with tax 3180, 20670 yuan.
TEST(FormRows, ImportAndOtherCostFormsCarryTheStandardTitlesAndColumns)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.setSetting("C", 13, u("预算"));
    p.state.exchangeRate = 6.5;
    p.insert("B5y", row({{"序号", u("1")}, {"费用名称", u("国外技术人员来华费")}, {"单位", u("人月")}, {"数量", 2},
                         {"单价_外币", 1500}, {"合计_外币", 3000}, {"合计_折合人民币", 19500}, {"合计_增值税", 180},
                         {"合计_含税价", 3180}, {"备注", u("合同")}, {"sort", 1}}));
    const struct
    {
        const char *file;
        const char *title;
    } cases[] = {
        {"表四甲需要安装的设备表.qdrt", "国内器材预算表（表四）甲（需要安装的设备表）"},
        {"表四甲不需安装的设备表.qdrt", "国内器材预算表（表四）甲（不需要安装的设备、仪表、工器具表）"},
        {"表四乙引进主要材料表.qdrt", "进口器材预算表（表四）乙（主要材料表）"},
        {"表四乙引进需要安装的设备表.qdrt", "进口器材预算表（表四）乙（需要安装的设备表）"},
        {"表四乙引进不需安装的设备表.qdrt", "进口器材预算表（表四）乙（不需要安装的设备、仪表、工器具表）"},
        {"表五乙.qdrt", "进口设备工程建设其他费用预算表（表五）乙"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ReportTemplate form = shippedForm(c.file);
        const PreparedReport prepared = prepareReport(p.state, p.totals, form);
        ASSERT_TRUE(prepared.message.isEmpty()) << prepared.message.toStdString();
        const ReportLayout laid = layoutReport(form, prepared.parameters, prepared.data);
        EXPECT_EQ(laid.pages.front().boxes.front().text, u(c.title));
    }

    const ReportTemplate form = shippedForm("表五乙.qdrt");
    const PreparedReport prepared = prepareReport(p.state, p.totals, form);
    const ReportLayout laid = layoutReport(form, prepared.parameters, prepared.data);
    QStringList head;
    for (const ReportLaidCell &cell : laid.pages.front().headerCells) {
        if (cell.row < 2)
            head << cell.text;
    }
    EXPECT_EQ(head, (QStringList {u("序号"), u("费用名称"), u("计算依据及方法"), u("外币"), u("折合人民币（元）"),
                                  u("备注"), u("除税价"), u("增值税"), u("含税价")}));
    EXPECT_EQ(printedRows(laid), (QVector<QStringList> {{u("1"), u("国外技术人员来华费"), u("2人月×1500.00"),
                                                         u("3000.00"), u("19500.00"), u("1170.00"), u("20670.00"),
                                                         u("合同")}}));
}
