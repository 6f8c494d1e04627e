// Reports of the current item exported to PDF files and workbooks.
#include "reportproject.h"

#include "platform/report/reportpainter.h"
#include "platform/xlsx/workbookmerge.h"
#include "platform/xlsx/workbookreader.h"
#include "reports/reportexport.h"
#include "reports/reportpreparation.h"
#include "support/pdftext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ReportTest;

namespace {

ReportTextBox box(const QString &text, double x, double width, ReportAlignment alignment = ReportAlignment::Left)
{
    ReportTextBox b;
    b.text = text;
    b.rect = QRectF(x, 0, width, 6);
    b.alignment = alignment;
    return b;
}

ReportColumn detailColumn(const char *field, double width, const char *format = "")
{
    ReportColumn c;
    c.field = u(field);
    c.caption = c.field;
    c.width = width;
    c.format = u(format);
    c.alignment = *format ? ReportAlignment::Right : ReportAlignment::Left;
    return c;
}

// A 表四甲 of six columns (170 mm, landscape A4) under a two-row head whose
// 单价 and 合计 share the caption 价值.
ReportTemplate materialsTemplate()
{
    ReportTemplate t;
    t.page.landscape = true;
    t.table = u("B4J");
    t.query = u("select 序号, 名称, 单位, 数量, 单价, 合计 from b4j order by subsort, sort");
    t.title.height = 10;
    t.title.boxes = {box(u("[#表格标题#]"), 0, 170, ReportAlignment::Center)};
    t.header.height = 8;
    t.header.boxes = {box(u("工程名称：[#工程名称#]"), 0, 100), box(u("第[#总页#]页"), 130, 40, ReportAlignment::Right)};
    t.footer.height = 8;
    t.footer.boxes = {box(u("编制：[#编制人#]"), 0, 60), box(u("总造价：[#总造价大写#]"), 60, 110)};
    t.columnHeader.rows = {
        {{u("序号"), 1, 2, {}}, {u("名称"), 1, 2, {}}, {u("单位"), 1, 2, {}}, {u("数量"), 1, 2, {}}, {u("价值"), 2, 1, {}}},
        {{u("单价"), 1, 1, {}}, {u("合计"), 1, 1, {}}},
    };
    t.detail.columns = {detailColumn("序号", 15), detailColumn("名称", 60), detailColumn("单位", 15),
                        detailColumn("数量", 20, "0.00"), detailColumn("单价", 30, "0.00"),
                        detailColumn("合计", 30, "0.00")};
    return t;
}

// T1's 表四甲: 甲 1.5 × 4 = 6.00, 丙 2 × 10.125 = 20.25, 乙 without a
// quantity (not printed), 总计 6.00 + 20.25 = 26.25; 表一's total the same.
ReportLayout computedMaterials(ReportProject &project)
{
    project.insert("B4j", row({{"材料编号", u("M1")}, {"名称", u("甲")}, {"单位", u("米")}, {"数量", 1.5},
                               {"单价", 4.0}, {"合计", 6.0}, {"subsort", 1}, {"sort", 1}}));
    project.insert("B4j", row({{"材料编号", u("M2")}, {"名称", u("乙")}, {"数量", 0}, {"单价", 3.0}, {"合计", 0.0},
                               {"subsort", 1}, {"sort", 2}}));
    project.insert("B4j", row({{"材料编号", u("M3")}, {"名称", u("丙")}, {"单位", u("个")}, {"数量", 2},
                               {"单价", 10.125}, {"合计", 20.25}, {"subsort", 1}, {"sort", 3}}));
    project.insert("B4j", row({{"名称", u("总计")}, {"合计", 26.25}, {"subsort", 9}, {"sort", 9}}));
    project.insert("b1", row({{"RecType", 4}, {"总价值_人民币", 26.25}}));
    project.setSetting("T", 2, u("某光缆工程"));
    project.setSetting("C", 9, u("张三"));
    const ReportTemplate report = materialsTemplate();
    const PreparedReport prepared = prepareReport(project.state, project.totals, report);
    EXPECT_TRUE(prepared.message.isEmpty()) << prepared.message.toStdString();
    return layoutReport(report, prepared.parameters, prepared.data);
}

} // namespace

TEST(ReportExport, FileNamesAreNumberedInTheExportFolder)
{
    QuadrelTest::TestHome home;
    EXPECT_EQ(reportExportFolder(), home.file(u("导出报表")));
    EXPECT_EQ(reportExportPath(u("光缆_管道"), 1, u("表一"), ReportExportKind::Pdf),
              home.file(u("导出报表/光缆_管道_01表一.pdf")));
    EXPECT_EQ(reportExportPath(u("光缆_管道"), 12, u("表四/甲"), ReportExportKind::Excel),
              home.file(u("导出报表/光缆_管道_12表四甲.xlsx")));
    EXPECT_EQ(reportExportPath(u("光缆_管道"), 3, u("../封面"), ReportExportKind::Pdf),
              home.file(u("导出报表/光缆_管道_03封面.pdf")));
}

TEST(ReportExport, APdfReadsBackTheItemsAmounts)
{
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    const ReportLayout layout = computedMaterials(project);
    const QStringList files =
        exportReports({{u("国内主要材料表"), layout}}, ReportExportKind::Pdf, reportExportFolder(), u("甲_线路"));
    ASSERT_EQ(files, QStringList {reportExportPath(u("甲_线路"), 1, u("国内主要材料表"), ReportExportKind::Pdf)});
    const QString text = QuadrelTest::pdfText(files.first());
    for (const char *expected : {"国内器材预算表（表四）甲（主要材料表）", "某光缆工程", "6.00", "10.13", "20.25",
                                 "26.25", "1.50", "贰拾陆元贰角伍分", "张三"})
        EXPECT_TRUE(text.contains(u(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u("乙"))) << text.toStdString();
}

TEST(ReportExport, AWorkbookHoldsThePageWithNumbersAsNumbers)
{
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    const ReportLayout layout = computedMaterials(project);
    const QStringList files = exportReports({{u("国内主要材料表"), layout}, {u("表四甲副本"), layout}},
                                            ReportExportKind::Excel, reportExportFolder(), u("甲_线路"));
    ASSERT_EQ(files.size(), 2);

    WorkbookContents book;
    QString error;
    ASSERT_TRUE(readWorkbook(files.first(), &book, &error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1u);
    const ReadSheet &sheet = book.sheets.front();
    EXPECT_EQ(sheet.name, u("国内主要材料表"));

    // Row 1 the title over all six columns, row 2 the header boxes, rows 3
    // and 4 the column head, then 甲, 丙 and 总计.
    ASSERT_NE(sheet.cell(0, 0), nullptr);
    EXPECT_EQ(sheet.cell(0, 0)->text, u("国内器材预算表（表四）甲（主要材料表）"));
    const auto merged = [&sheet](CellRange range) {
        return std::find(sheet.merges.begin(), sheet.merges.end(), range) != sheet.merges.end();
    };
    EXPECT_TRUE(merged({0, 0, 0, 5}));
    ASSERT_NE(sheet.cell(1, 0), nullptr);
    EXPECT_EQ(sheet.cell(1, 0)->text, u("工程名称：某光缆工程"));
    EXPECT_TRUE(merged({2, 0, 3, 0}));  // 序号 over two rows
    EXPECT_TRUE(merged({2, 4, 2, 5}));  // 价值 over 单价 and 合计
    ASSERT_NE(sheet.cell(3, 5), nullptr);
    EXPECT_EQ(sheet.cell(3, 5)->text, u("合计"));
    // Title, header and column head repeat on every printed page.
    EXPECT_EQ(sheet.page.repeatFirstRow, 0);
    EXPECT_EQ(sheet.page.repeatLastRow, 3);
    EXPECT_TRUE(sheet.page.landscape);
    EXPECT_EQ(sheet.page.paper, int(PaperSize::A4));
    EXPECT_EQ(sheet.page.footer, u("&C第 &P 页"));

    struct Expected
    {
        int row, column;
        double number;
    };
    // 单价 10.125 prints as 10.13 and is kept as printed.
    const Expected numbers[] = {{4, 3, 1.5}, {4, 4, 4}, {4, 5, 6}, {5, 3, 2}, {5, 4, 10.13}, {5, 5, 20.25}, {6, 5, 26.25}};
    for (const Expected &e : numbers) {
        const ReadCell *cell = sheet.cell(e.row, e.column);
        ASSERT_NE(cell, nullptr) << e.row << "," << e.column;
        EXPECT_EQ(cell->type, ReadCell::Type::Number) << e.row << "," << e.column;
        EXPECT_DOUBLE_EQ(cell->number, e.number) << e.row << "," << e.column;
        EXPECT_EQ(book.styles.numberFormat(cell->style), u("0.00"));
    }
    ASSERT_NE(sheet.cell(5, 1), nullptr);
    EXPECT_EQ(sheet.cell(5, 1)->text, u("丙"));
    EXPECT_EQ(sheet.cell(4, 0)->text, u("1")); // numbered in the rows read
    EXPECT_EQ(sheet.cell(5, 0)->text, u("2"));
    ASSERT_NE(sheet.cell(6, 1), nullptr);
    EXPECT_EQ(sheet.cell(6, 1)->text, u("总计"));
    // The footer that prints the same on every page follows the rows.
    bool footer = false;
    for (const ReadCell &cell : sheet.cells)
        footer = footer || (cell.row > 6 && cell.text == u("编制：张三"));
    EXPECT_TRUE(footer);
    // Columns as wide as on paper: 60 mm against 15 mm.
    double nameWidth = 0, serialWidth = 0;
    for (const ReadColumn &c : sheet.columns) {
        if (c.first <= 1 && 1 <= c.last)
            nameWidth = c.width;
        if (c.first <= 0 && 0 <= c.last)
            serialWidth = c.width;
    }
    EXPECT_NEAR(mmFromColumnWidth(nameWidth), 60, 1.5);
    EXPECT_NEAR(mmFromColumnWidth(serialWidth), 15, 1.5);

    // Both reports in one workbook, one sheet each, in export order.
    const QString output = project.home.file(u("合并.xlsx"));
    ASSERT_TRUE(mergeWorkbookFiles(files, output, nullptr, &error)) << error.toStdString();
    WorkbookContents merged2;
    ASSERT_TRUE(readWorkbook(output, &merged2, &error)) << error.toStdString();
    ASSERT_EQ(merged2.sheets.size(), 2u);
    EXPECT_EQ(merged2.sheets[1].name, u("表四甲副本"));
    ASSERT_NE(merged2.sheets[1].cell(6, 5), nullptr);
    EXPECT_DOUBLE_EQ(merged2.sheets[1].cell(6, 5)->number, 26.25);

    // A report of many pages: its rows once each, without the blank rows
    // that fill its last page, and without the page number of its footer.
    ReportTemplate longReport = materialsTemplate();
    longReport.fillBlankRows = true;
    longReport.footer.boxes.append(box(u("第[#页码#]页"), 140, 30));
    ReportData rows;
    rows.columns = QStringList {u("序号"), u("名称"), u("单位"), u("数量"), u("单价"), u("合计")};
    for (int i = 1; i <= 70; ++i)
        rows.rows.append({i, u("材料%1").arg(i), u("米"), 1.0, double(i), double(i)});
    const ReportLayout pages = layoutReport(longReport, {{u("编制人"), u("张三")}}, rows);
    ASSERT_GT(pages.pageCount(), 1);
    const SheetLayout longSheet = reportSheet(pages, u("长"));
    int detailRows = 0;
    bool pageNumber = false, compiler = false;
    for (const SheetCell &cell : longSheet.cells) {
        if (cell.column == 5 && cell.kind == SheetCell::Kind::Number) {
            ++detailRows;
            EXPECT_EQ(cell.number, double(cell.row - 3)) << cell.row; // rows 5 … 74 hold 1 … 70
        }
        pageNumber = pageNumber || cell.text.startsWith(u("第"));
        compiler = compiler || cell.text == u("编制：张三");
    }
    EXPECT_EQ(detailRows, 70);
    EXPECT_FALSE(pageNumber);
    EXPECT_TRUE(compiler);

    // An export deletes nothing and writes over nothing: another item's
    // file stays, and the same item's earlier file too, the new one being
    // numbered.
    QFile other(reportExportPath(u("甲_管道"), 1, u("表四甲"), ReportExportKind::Pdf));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    const QStringList first = exportReports({{u("表四甲"), layout}}, ReportExportKind::Pdf, reportExportFolder(), u("甲_线路"));
    const QStringList again = exportReports({{u("表四甲"), layout}}, ReportExportKind::Pdf, reportExportFolder(), u("甲_线路"));
    EXPECT_TRUE(QFile::exists(other.fileName()));
    EXPECT_EQ(other.size(), 0);
    EXPECT_EQ(first, QStringList {reportExportPath(u("甲_线路"), 1, u("表四甲"), ReportExportKind::Pdf)});
    EXPECT_EQ(again, QStringList {reportExportFolder() + u("/甲_线路_01表四甲(2).pdf")});
    EXPECT_TRUE(QFile::exists(first.first()));
    EXPECT_TRUE(QFile::exists(files.first()));
}

namespace {

// The shipped template of a form, laid out with the parameters given.
ReportLayout shippedLayout(const char *file, const QHash<QString, QString> &parameters, int firstPage = 1)
{
    ReportTemplate report;
    QString error;
    EXPECT_TRUE(report.loadFromFile(QuadrelTest::shareDir() + u("/报表文件/") + u(file), &error))
        << error.toStdString();
    return layoutReport(report, parameters, ReportData(), firstPage);
}

// The workbook a report alone is exported to, read back.
ReadSheet exportedSheet(const QString &name, const ReportLayout &layout, WorkbookContents *book)
{
    const QString path = reportExportFolder() + u("/") + name + u(".xlsx");
    QDir().mkpath(reportExportFolder());
    QString error;
    EXPECT_TRUE(exportReportFile({name, layout}, ReportExportKind::Excel, path, &error)) << error.toStdString();
    EXPECT_TRUE(readWorkbook(path, book, &error)) << error.toStdString();
    return book->sheets.empty() ? ReadSheet() : book->sheets.front();
}

const ReadCell *cellWithText(const ReadSheet &sheet, const QString &text)
{
    for (const ReadCell &cell : sheet.cells) {
        if (cell.text == text)
            return &cell;
    }
    return nullptr;
}

// Printed one page wide, as many pages down as it takes.
void expectOnePageWide(const ReadSheet &sheet)
{
    EXPECT_TRUE(sheet.page.fitToPage);
    EXPECT_EQ(sheet.page.fitToWidth, 1);
    EXPECT_EQ(sheet.page.fitToHeight, 0);
}

bool mergedOver(const ReadSheet &sheet, int row, int firstColumn, int lastColumn)
{
    return std::find(sheet.merges.begin(), sheet.merges.end(), CellRange {row, firstColumn, row, lastColumn})
        != sheet.merges.end();
}

} // namespace

TEST(ReportExport, SheetsAreNamedByTheirForm)
{
    const struct
    {
        const char *report, *sheet;
    } cases[] = {
        {"表一", "表一"},
        {"表三甲", "表三甲"},
        {"表四甲 国内主要材料表", "表四甲（主要材料）"},
        {"表四甲 不需安装的设备、仪表、工器具表", "表四甲（不需安装的设备、仪表、工器具）"},
        {"表四乙 引进主要材料表", "表四乙（主要材料）"},
        {"表四甲局领材料表", "表四甲（局领材料）"},
        {"表四 汇总", "表四"},
        {"表五甲 工程其他费用", "表五甲"},
        {"项目汇总表", "项目汇总表"},
        {"表四甲副本", "表四甲副本"},
        {"表一:草稿", "表一_草稿"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formSheetName(u(c.report)), u(c.sheet)) << c.report;
}

// A form of one page, its running page number 5, with the template's own
// margins (left 15, top 12, right 20, bottom 18): one page wide, numbered
// in the footer from 5, and no page number written into a cell.
TEST(ReportExport, AWorkbookPrintsOnePageWideNumberedOnlyInTheFooter)
{
    QuadrelTest::TestHome home;
    ReportTemplate report = materialsTemplate();
    report.page.marginLeft = 15;
    report.page.marginTop = 12;
    report.page.marginRight = 20;
    report.page.marginBottom = 18;
    ReportData rows;
    rows.columns = QStringList {u("序号"), u("名称"), u("单位"), u("数量"), u("单价"), u("合计")};
    // 3 × 2.005 = 6.015: printed 6.02 (half away from zero, as the form).
    rows.rows.append({u("1"), u("光缆"), u("米"), 3.0, 2.005, 6.015});
    const ReportLayout layout = layoutReport(report, {{u("工程名称"), u("某工程")}}, rows, 5);
    ASSERT_EQ(layout.pageCount(), 1);
    WorkbookContents book;
    const ReadSheet sheet = exportedSheet(u("表四甲 国内主要材料表"), layout, &book);
    EXPECT_EQ(sheet.name, u("表四甲（主要材料）"));
    expectOnePageWide(sheet);
    EXPECT_TRUE(sheet.page.landscape);
    EXPECT_NEAR(sheet.page.marginLeft, 15, 0.01);
    EXPECT_NEAR(sheet.page.marginRight, 20, 0.01);
    EXPECT_NEAR(sheet.page.marginTop, 12, 0.01);
    EXPECT_NEAR(sheet.page.marginBottom, 18, 0.01);
    // Numbered within the form, whatever page of a batch it starts on.
    EXPECT_EQ(sheet.page.footer, u("&C第 &P 页"));
    EXPECT_EQ(sheet.page.firstPageNumber, 1);
    // The title and header (rows 1 and 2) and the column head (rows 3 and
    // 4) repeat on every page.
    EXPECT_EQ(sheet.page.repeatFirstRow, 0);
    EXPECT_EQ(sheet.page.repeatLastRow, 3);
    for (const ReadCell &cell : sheet.cells)
        EXPECT_FALSE(cell.text.contains(u("页"))) << cell.text.toStdString();
    ASSERT_NE(cellWithText(sheet, u("工程名称：某工程")), nullptr);
    const ReadCell *amount = sheet.cell(4, 5);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->type, ReadCell::Type::Number);
    EXPECT_DOUBLE_EQ(amount->number, 6.02);
    EXPECT_EQ(book.styles.numberFormat(amount->style), u("0.00"));
}

// Signatures narrower than the columns they stand over: each still gets a
// cell of its own (编制 the next column free after 审核's), none joins the
// text of the one before it.
TEST(ReportExport, EachSignatureGetsACellOfItsOwn)
{
    QuadrelTest::TestHome home;
    ReportTemplate report = materialsTemplate();
    report.footer.boxes = {box(u("设计负责人：李四"), 0, 20), box(u("审核：王五"), 20, 20), box(u("编制：张三"), 40, 20),
                           box(u("编制日期：2026年12月15日"), 60, 110, ReportAlignment::Right)};
    ReportData rows;
    rows.columns = QStringList {u("序号"), u("名称"), u("单位"), u("数量"), u("单价"), u("合计")};
    rows.rows.append({u("1"), u("光缆"), u("米"), 3.0, 2.0, 6.0});
    WorkbookContents book;
    const ReadSheet sheet = exportedSheet(u("表四甲 国内主要材料表"), layoutReport(report, {}, rows), &book);
    int row = -1;
    QVector<int> columns;
    for (const char *text : {"设计负责人：李四", "审核：王五", "编制：张三", "编制日期：2026年12月15日"}) {
        const ReadCell *cell = cellWithText(sheet, u(text));
        ASSERT_NE(cell, nullptr) << text;
        EXPECT_TRUE(row < 0 || cell->row == row) << text;
        row = cell->row;
        columns << cell->column;
    }
    EXPECT_EQ(columns, (QVector<int> {0, 1, 2, 3}));
}

// The cover has boxes only: each lands in its place, a box over the page's
// width merged over every column, in its own font.
TEST(ReportExport, ACoverSheetHoldsItsBoxesInPlace)
{
    QuadrelTest::TestHome home;
    const ReportLayout layout = shippedLayout("封面.qdrt", {{u("文件类型"), u("预算")}, {u("建设单位"), u("某分公司")},
                                                             {u("建设项目名称"), u("本地网扩容")}, {u("总页"), u("1")}});
    WorkbookContents book;
    const ReadSheet sheet = exportedSheet(u("封面"), layout, &book);
    EXPECT_EQ(sheet.name, u("封面"));
    EXPECT_FALSE(sheet.page.landscape);
    expectOnePageWide(sheet);
    // The page is cut at 0, 25, 165 and 180 mm inside the margins: three
    // columns, 25, 140 and 15 mm wide.
    ASSERT_EQ(sheet.columns.size(), 3u);
    EXPECT_NEAR(mmFromColumnWidth(sheet.columns.at(0).width), 25, 1.5);
    EXPECT_NEAR(mmFromColumnWidth(sheet.columns.at(1).width), 140, 1.5);

    const ReadCell *title = cellWithText(sheet, u("本地网扩容"));
    const ReadCell *kind = cellWithText(sheet, u("预算书"));
    const ReadCell *owner = cellWithText(sheet, u("建设单位：某分公司"));
    ASSERT_TRUE(title && kind && owner);
    EXPECT_EQ(title->column, 0);
    EXPECT_TRUE(mergedOver(sheet, title->row, 0, 2));
    EXPECT_TRUE(mergedOver(sheet, kind->row, 0, 2));
    EXPECT_EQ(owner->column, 1); // 25 mm in
    EXPECT_LT(title->row, kind->row);
    EXPECT_LT(kind->row, owner->row);
    const QString kindFont = book.styles.fonts.value(book.styles.cellFormats.at(size_t(kind->style)).fontId);
    EXPECT_TRUE(kindFont.contains(u("val=\"28\""))) << kindFont.toStdString();
    EXPECT_TRUE(kindFont.contains(u("<b"))) << kindFont.toStdString();
    // Nothing above the title but its distance from the top: 45 mm of rows.
    double above = 0;
    for (const auto &[row, read] : sheet.rows) {
        if (row < title->row)
            above += read.height;
    }
    EXPECT_NEAR(above, 45 * 72 / 25.4, 1);
}

// The explanation's paragraphs go in as wrapped cells over the page width,
// and the merged workbook lays its long text out line by line.
TEST(ReportExport, AnExplanationSheetHoldsItsTextAndMerges)
{
    QuadrelTest::TestHome home;
    QHash<QString, QString> parameters {{u("单项工程名称"), u("某光缆工程")}, {u("编制人"), u("张三")}};
    // The overview paragraph as the parameters write it, long enough to wrap.
    parameters.insert(u("编制说明概况"), u("　　本工程为") + QString(200, QChar(0x5149)) + u("中的单项工程“架空光缆”。"));
    const ReportLayout layout = shippedLayout("编制说明.qdrt", parameters);
    const QString folder = home.file(u("parts"));
    QDir().mkpath(folder);
    const QString part = folder + u("/甲_01编制说明.xlsx");
    QString error;
    ASSERT_TRUE(exportReportFile({u("编制说明"), layout}, ReportExportKind::Excel, part, &error)) << error.toStdString();
    WorkbookContents book;
    ASSERT_TRUE(readWorkbook(part, &book, &error)) << error.toStdString();
    const ReadSheet &sheet = book.sheets.front();
    const ReadCell *head = cellWithText(sheet, u("编 制 说 明"));
    const ReadCell *name = cellWithText(sheet, u("单项工程名称：某光缆工程"));
    const ReadCell *signed_ = cellWithText(sheet, u("编制：张三"));
    ASSERT_TRUE(head && name && signed_);
    const int last = int(sheet.columns.size()) - 1;
    EXPECT_TRUE(mergedOver(sheet, head->row, 0, last));
    const ReadCell *paragraph = nullptr;
    for (const ReadCell &cell : sheet.cells) {
        if (cell.text.startsWith(u("　　本工程为")))
            paragraph = &cell;
    }
    ASSERT_NE(paragraph, nullptr);
    EXPECT_TRUE(book.styles.cellFormats.at(size_t(paragraph->style)).xml.contains(u("wrapText=\"1\"")));

    const QString merged = home.file(u("合并.xlsx"));
    ASSERT_TRUE(mergeWorkbookFiles({part}, merged, nullptr, &error)) << error.toStdString();
    WorkbookContents whole;
    ASSERT_TRUE(readWorkbook(merged, &whole, &error)) << error.toStdString();
    bool compiler = false;
    for (const ReadCell &cell : whole.sheets.front().cells)
        compiler = compiler || cell.text == u("编制：张三");
    EXPECT_TRUE(compiler);
}
