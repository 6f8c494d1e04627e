// Reports of an item the engine has computed, exported and read back.
#include "computeproject.h"

#include "engine/feeformulas.h"
#include "engine/fullcomputation.h"
#include "common/rowkinds.h"
#include "platform/xlsx/workbookreader.h"
#include "reports/reportexport.h"
#include "reports/reportpreparation.h"
#include "support/projectfixture.h"
#include "support/pdftext.h"
#include "support/staleness.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

// Builds a detail column whose caption is its own field name; width and format are passed through
// unchanged.
ReportColumn column(const char *field, double width, const char *format = "")
{
    ReportColumn c;
    c.field = u(field);
    c.caption = c.field;
    c.width = width;
    c.format = u(format);
    return c;
}

// Builds a one-section table whose title is filled from the [#表格标题#] parameter and whose footer
// shows the total in capitals from [#总造价大写#].
ReportTemplate tableTemplate(const char *query, const QVector<ReportColumn> &columns)
{
    ReportTemplate t;
    t.query = u(query);
    ReportTextBox title;
    title.text = u("[#表格标题#]");
    title.rect = QRectF(0, 0, 150, 8);
    t.title.height = 10;
    t.title.boxes = {title};
    ReportTextBox capitals;
    capitals.text = u("总造价：[#总造价大写#]");
    capitals.rect = QRectF(0, 0, 150, 6);
    t.footer.height = 8;
    t.footer.boxes = {capitals};
    t.detail.columns = columns;
    QVector<ReportHeaderCell> head;
    // One 1×1 header cell per detail column keeps the single header row aligned with the columns.
    for (const ReportColumn &c : columns)
        head.append({c.caption, 1, 1, {}});
    t.columnHeader.rows = {head};
    return t;
}

// The numbers of a sheet's cells, in sheet order.
QVector<double> numbers(const ReadSheet &sheet)
{
    // Only numeric cells are kept, so text such as the 序号 "一" drops out while the order of the
    // amounts is preserved.
    QVector<double> values;
    for (const ReadCell &cell : sheet.cells) {
        if (cell.type == ReadCell::Type::Number)
            values.append(cell.number);
    }
    return values;
}

} // namespace

// The item, without VAT:
//  表三甲: one quota row of 12.5 skilled days → 技工总工日 12.5.
//  表三乙: 2 × 3 shifts at 50 = 300; 表三丙: 1 × 0.2 at 100 = 20.
//  表二: 技工费 12.5 × 114 = 1425, 机械使用费 300, 仪表使用费 20, 直接费 and
//   the root 建筑安装工程费 1425 + 300 + 20 = 1745.
//  表五甲: 建设单位管理费 1745 × 2% = 34.9, 总计 34.9.
//  表一: 总计 1745 + 34.9 = 1779.9, in capitals 壹仟柒佰柒拾玖元玖角.
TEST(ComputedReports, ThePdfAndTheWorkbookCarryTheComputedAmounts)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    // An empty VAT mode gives the no-VAT computation that the amounts above assume.
    p.state.vatMode.clear();
    p.insert("gcxx", row({{"索引", u("010101")}, {"项目编号", u("T1")}, {"项目名称", u("[T1]线路")}}));
    p.insert("b3j", row({{"定额编号", u("TXL1-002")}, {"结算技工", 12.5}, {"结算普工", 4}}));
    p.insert("b3j", row({{"项目名称", u("小计")}, {"MainSORT", B3jMainSort::Subtotal}, {"SUBSORT", B3jSubSort::Subtotal}}));
    p.insert("b3j", row({{"项目名称", u("合计")}, {"MainSORT", B3jMainSort::Total}, {"SUBSORT", B3jSubSort::Total}}));
    p.insert("b3j", row({{"项目名称", u("总计")}, {"MainSORT", B3jMainSort::GrandTotal}, {"SUBSORT", B3jSubSort::GrandTotal}}));
    p.insert("b3y", row({{"机械名称", u("汽车")}, {"数量", 2}, {"单位数量", 3}, {"单位单价", 50},
                         {"subsort", ShiftSubsort::Line}}));
    p.insert("b3y", row({{"项目名称", u("总计")}, {"subsort", ShiftSubsort::GrandTotal}}));
    p.insert("b3b", row({{"机械名称", u("仪表")}, {"数量", 1}, {"单位数量", 0.2}, {"单位单价", 100},
                         {"subsort", ShiftSubsort::Line}}));
    p.insert("b3b", row({{"项目名称", u("总计")}, {"subsort", ShiftSubsort::GrandTotal}}));
    // The root's id is kept so 直接费 can name it as base; the three fee rows then name 直接费, building
    // the tree 建筑安装工程费 → 直接费 → fees.
    const qint64 root = p.insert("b2", row({{"费用名称", u("建筑安装工程费")}, {"依据和算法", u("一")},
                                            {"OPTION", B2Option::Root}, {"sort", 1}}));
    const qint64 direct = p.insert("b2", row({{"序号", u("一")}, {"费用名称", u("直接费")}, {"OPTION", 1}, {"sort", 2},
                                              {"base", root}}));
    // sort continues at 3, giving 技工费 3, 机械使用费 4 and 仪表使用费 5, the order the table2 query's "order
    // by sort" reads them in.
    int sort = 3;
    for (const auto &fee : {std::pair {"技工费", "技工总工日×114"}, std::pair {"机械使用费", "机械使用费"},
                            std::pair {"仪表使用费", "仪表使用费"}})
        p.insert("b2", row({{"费用名称", u(fee.first)}, {"依据和算法", u(fee.second)}, {"OPTION", 2},
                            {"sort", sort++}, {"base", direct}}));
    // The 表五甲 root has sort 2 and its one fee sort 1, so the fee row comes before 总计.
    const qint64 table5Root =
        p.insert("B5j", row({{"费用名称", u("总计")}, {"option", B5jOption::Root}, {"subsort", 0}, {"sort", 2}}));
    p.insert("B5j", row({{"费用名称", u("建设单位管理费")}, {"备注", u("建筑安装工程费×2%")}, {"sort", 1},
                         {"base", table5Root}}));
    // Table 1 is written and flagged stale before the full computation runs.
    p.writeTable1();
    setStale(p.state, StaleKind::Table1, true);
    QString error;
    // jsall computes the current item and fills p.totals; any failure stops the test with its
    // error text.
    ASSERT_TRUE(
        jsall(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
        << error.toStdString();

    // The fee totals as an item's reports load them.
    FeeTotals loaded;
    // The totals are read back from the database, so the reports below see what was stored rather
    // than the in-memory copy.
    ASSERT_TRUE(LoadFeeTotals(p.state.projectConnection, p.state.currentItemCode, loaded, &error))
        << error.toStdString();

    const ReportTemplate table2 = tableTemplate("select 序号, 费用名称, 合计 from b2 order by sort",
                                                {column("序号", 15), column("费用名称", 60), column("合计", 30, "0.00")});
    const ReportTemplate table1 = tableTemplate(
        "select 序号, 工程或费用名称, 总价值_人民币 from b1 order by sort",
        {column("序号", 15), column("工程或费用名称", 60), column("总价值_人民币", 30, "0.00")});
    const PreparedReport fees = prepareReport(p.state, loaded, table2);
    const PreparedReport summary = prepareReport(p.state, loaded, table1);
    ASSERT_TRUE(fees.message.isEmpty()) << fees.message.toStdString();
    ASSERT_TRUE(summary.message.isEmpty()) << summary.message.toStdString();
    // Parameters are plain text without padding ("1745", "34.9"); the "0.00" format applies only
    // to detail columns, which is why the PDF shows "1745.00".
    EXPECT_EQ(fees.parameters.value(u("建筑安装工程费")), u("1745"));
    EXPECT_EQ(fees.parameters.value(u("工程其他费")), u("34.9"));
    EXPECT_EQ(fees.parameters.value(u("结算技工")), u("12.5"));
    EXPECT_EQ(summary.parameters.value(u("总造价")), u("1779.9"));
    EXPECT_EQ(summary.parameters.value(u("表格编号")), u("表一"));

    // The order 表二 then 表一 matters: the paths come back one per report in this order, and pdfs[0]
    // and pdfs[1] rely on it.
    const QVector<ReportForExport> reports {
        {u("表二"), layoutReport(table2, fees.parameters, fees.data)},
        {u("表一"), layoutReport(table1, summary.parameters, summary.data, 2)},
    };
    const QStringList pdfs = exportReports(reports, ReportExportKind::Pdf, reportExportFolder(), u("工程_线路"), &error);
    ASSERT_EQ(pdfs.size(), 2) << error.toStdString();
    const QString feesText = QuadrelTest::pdfText(pdfs[0]);
    for (const char *amount : {"建筑安装工程费", "1745.00", "1425.00", "300.00", "20.00"})
        EXPECT_TRUE(feesText.contains(u(amount))) << amount << "\n" << feesText.toStdString();
    const QString summaryText = QuadrelTest::pdfText(pdfs[1]);
    for (const char *amount : {"1745.00", "34.90", "1779.90", "壹仟柒佰柒拾玖元玖角"})
        EXPECT_TRUE(summaryText.contains(u(amount))) << amount << "\n" << summaryText.toStdString();

    const QStringList books =
        exportReports(reports, ReportExportKind::Excel, reportExportFolder(), u("工程_线路"), &error);
    ASSERT_EQ(books.size(), 2) << error.toStdString();
    WorkbookContents feesBook, summaryBook;
    ASSERT_TRUE(readWorkbook(books[0], &feesBook, &error)) << error.toStdString();
    ASSERT_TRUE(readWorkbook(books[1], &summaryBook, &error)) << error.toStdString();
    const QVector<double> feeNumbers = numbers(feesBook.sheets.front());
    // Expected sequence: 1745 twice (the root and 直接费), then 1425, 300 and 20 in sort order.
    EXPECT_EQ(feeNumbers, (QVector<double> {1745, 1745, 1425, 300, 20}));
    const QVector<double> summaryNumbers = numbers(summaryBook.sheets.front());
    // Only membership is checked here, because the shape of the summary sheet is not pinned down.
    EXPECT_TRUE(summaryNumbers.contains(1779.9)) << summaryNumbers.size();
    EXPECT_TRUE(summaryNumbers.contains(34.9));

    // Every shipped form prepares on the computed item and lays out: the
    // forms' queries pass the preparation's rewrite and its read-only run.
    const QDir shipped(QuadrelTest::shareDir() + u("/报表文件"));
    // Sorting by name keeps the order of failures the same from run to run.
    const QStringList forms = shipped.entryList({u("*.qdrt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(forms.isEmpty());
    for (const QString &form : forms) {
        ReportTemplate report;
        ASSERT_TRUE(report.loadFromFile(shipped.filePath(form), &error)) << qPrintable(form) << qPrintable(error);
        const PreparedReport prepared = prepareReport(p.state, loaded, report);
        // A form with no query has no preparation message to check; it only has to lay out.
        if (!report.query.isEmpty()) {
            EXPECT_TRUE(prepared.message.isEmpty()) << qPrintable(form) << ": " << qPrintable(prepared.message);
        }
        // Each form must yield at least one page even when its query returns no rows.
        EXPECT_GE(layoutReport(report, prepared.parameters, prepared.data).pageCount(), 1) << qPrintable(form);
    }
    // Exactly one shipped form may match the pattern, otherwise the choice below would be
    // ambiguous.
    const QStringList summaryForm = shipped.entryList({u("*表一*.qdrt")}, QDir::Files);
    ASSERT_EQ(summaryForm.size(), 1);
    ReportTemplate form;
    ASSERT_TRUE(form.loadFromFile(shipped.filePath(summaryForm.front()), &error));
    const PreparedReport formRows = prepareReport(p.state, loaded, form);
    // The path is built from the base name, index 1 and the report name, then written by a
    // single-file export.
    const QString formPdf = reportExportPath(u("工程_线路"), 1, u("表一"), ReportExportKind::Pdf);
    ASSERT_TRUE(exportReportFile({u("表一"), layoutReport(form, formRows.parameters, formRows.data)},
                                 ReportExportKind::Pdf, formPdf, &error))
        << error.toStdString();
    const QString formText = QuadrelTest::pdfText(formPdf);
    for (const char *amount : {"1745.00", "34.90", "1779.90"})
        EXPECT_TRUE(formText.contains(u(amount))) << amount << "\n" << formText.toStdString();
}
