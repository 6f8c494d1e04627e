// The workbook of an item's reports written sheet by sheet holds what the
// merge of one workbook per report held: every cell with its value and
// style, the merges, widths, heights, print setup and page numbers.
#include "sampleproject.h"

#include "common/programfolder.h"
#include "platform/xlsx/workbookmerge.h"
#include "platform/xlsx/workbookreader.h"
#include "reports/reportbatch.h"
#include "reports/reportexport.h"
#include "support/text.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

using namespace Quadrel;
using namespace ReportTest;

namespace {

// What a cell's style shows: its number format, font, borders and
// alignment, as text, whatever index the workbook gives the style.
QString shownStyle(const WorkbookContents &book, int style)
{
    if (style < 0 || size_t(style) >= book.styles.cellFormats.size())
        return u("?");
    const CellStyleXml &xf = book.styles.cellFormats.at(size_t(style));
    QString alignment;
    static const QRegularExpression attribute(u("(horizontal|vertical|wrapText)=\"([^\"]*)\""));
    const QRegularExpressionMatch element = QRegularExpression(u("<alignment[^>]*>")).match(xf.xml);
    for (auto it = attribute.globalMatch(element.captured(0)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        alignment += m.captured(1) + u("=") + m.captured(2) + u(" ");
    }
    return book.styles.numberFormat(style) + u(" | ") + book.styles.fonts.value(xf.fontId) + u(" | ")
        + book.styles.borders.value(xf.borderId) + u(" | ") + alignment;
}

// A cell as the user sees it: an empty text shows as a blank.
QString shownCell(const WorkbookContents &book, const ReadCell &cell)
{
    QString value;
    switch (cell.type) {
    case ReadCell::Type::Number:
        value = u("n:") + QString::number(cell.number, 'g', 17);
        break;
    case ReadCell::Type::Text:
        value = cell.text.isEmpty() ? QString() : u("t:") + cell.text;
        break;
    default:
        value = cell.text;
        break;
    }
    return value + u(" | ") + shownStyle(book, cell.style);
}

// Row heights, the default 15 points written or left to Excel alike.
std::map<int, double> rowHeights(const ReadSheet &sheet)
{
    std::map<int, double> heights;
    for (const auto &[row, read] : sheet.rows)
        heights[row] = read.height > 0 ? read.height : 15;
    return heights;
}

void expectSameSheet(const WorkbookContents &mergedBook, const ReadSheet &merged, const WorkbookContents &directBook,
                     const ReadSheet &direct)
{
    SCOPED_TRACE(merged.name.toStdString());
    EXPECT_EQ(direct.name, merged.name);
    std::map<std::pair<int, int>, QString> before, after;
    for (const ReadCell &cell : merged.cells)
        before[{cell.row, cell.column}] = shownCell(mergedBook, cell);
    for (const ReadCell &cell : direct.cells)
        after[{cell.row, cell.column}] = shownCell(directBook, cell);
    EXPECT_EQ(after.size(), before.size());
    for (const auto &[position, shown] : before) {
        const auto found = after.find(position);
        ASSERT_NE(found, after.end()) << position.first << "," << position.second << " " << shown.toStdString();
        EXPECT_EQ(found->second, shown) << position.first << "," << position.second;
    }
    const auto ranges = [](const ReadSheet &sheet) {
        std::set<std::tuple<int, int, int, int>> set;
        for (const CellRange &m : sheet.merges)
            set.insert({m.firstRow, m.firstColumn, m.lastRow, m.lastColumn});
        return set;
    };
    EXPECT_EQ(ranges(direct), ranges(merged));
    ASSERT_EQ(direct.columns.size(), merged.columns.size());
    for (size_t c = 0; c < merged.columns.size(); ++c) {
        EXPECT_EQ(direct.columns[c].first, merged.columns[c].first);
        EXPECT_EQ(direct.columns[c].last, merged.columns[c].last);
        EXPECT_DOUBLE_EQ(direct.columns[c].width, merged.columns[c].width);
    }
    const std::map<int, double> heights = rowHeights(merged);
    for (const auto &[row, height] : rowHeights(direct)) {
        const auto found = heights.find(row);
        EXPECT_DOUBLE_EQ(height, found == heights.end() ? 15 : found->second) << "row " << row;
    }
    for (const auto &[row, height] : heights)
        EXPECT_TRUE(height == 15 || direct.rows.count(row)) << "row " << row;
    const ReadPageSetup &a = merged.page, &b = direct.page;
    EXPECT_EQ(b.paper, a.paper);
    EXPECT_EQ(b.landscape, a.landscape);
    for (const auto &[x, y] : {std::pair(a.marginLeft, b.marginLeft), {a.marginRight, b.marginRight},
                               {a.marginTop, b.marginTop}, {a.marginBottom, b.marginBottom},
                               {a.headerMargin, b.headerMargin}, {a.footerMargin, b.footerMargin}})
        EXPECT_DOUBLE_EQ(y, x);
    EXPECT_EQ(b.header, a.header);
    EXPECT_EQ(b.footer, a.footer);
    EXPECT_EQ(b.firstPageNumber, a.firstPageNumber);
    EXPECT_EQ(b.fitToPage, a.fitToPage);
    EXPECT_EQ(b.fitToWidth, a.fitToWidth);
    EXPECT_EQ(b.fitToHeight, a.fitToHeight);
    EXPECT_EQ(b.repeatFirstRow, a.repeatFirstRow);
    EXPECT_EQ(b.repeatLastRow, a.repeatLastRow);
}

// An explanation whose overview runs to several lines, one of them longer
// than 200 characters and one empty, as a user may write it.
ReportForExport longExplanation(int firstPage)
{
    ReportTemplate report;
    QString error;
    EXPECT_TRUE(report.loadFromFile(programFile(u("报表文件/编制说明.qdrt")), &error)) << error.toStdString();
    const QString overview = u("　　本工程为") + QString(120, QChar(0x5149)) + u("。\n\n　　") + QString(210, QChar(0x7F06))
        + u("\n　　其余见附表。");
    const QHash<QString, QString> parameters {{u("工程名称"), u("某光缆工程")}, {u("编制说明概况"), overview},
                                              {u("编制说明取费"), u("　　1. 项目承包方式：包工包料。")}};
    return {u("编制说明"), layoutReport(report, parameters, ReportData(), firstPage)};
}

} // namespace

// Every shipped form of the sample's line item, and a second explanation
// with a long text, as the report band exports them: the workbook written
// at once against the parts merged as before, read back cell by cell.
TEST(ReportWorkbook, WrittenAtOnceItHoldsWhatTheMergedPartsHeld)
{
    SampleProject p;
    ASSERT_TRUE(p.ready) << p.error.toStdString();
    // The report templates the list names, where the program keeps them.
    ASSERT_TRUE(seedProgramFolder());
    ASSERT_TRUE(p.selectItem(u("A1"))) << p.error.toStdString();
    QStringList names;
    for (const QVariantList &row : p.state.projectConnection.queryRows(u("SELECT mc FROM bb WHERE lb=1 ORDER BY syid")))
        names << row.value(0).toString();
    ASSERT_EQ(names.size(), 18);
    ReportBatch batch;
    QString error;
    ASSERT_TRUE(layoutReportBatch(p.state, p.totals, {u("A1")}, names, true, &batch, &error)) << error.toStdString();
    ASSERT_EQ(batch.items.size(), 1);
    QVector<ReportForExport> reports = batch.items.front().reports;
    ASSERT_EQ(reports.size(), 18) << batch.skipped.join(u(", ")).toStdString();
    reports.append(longExplanation(reports.last().layout.nextPageNumber()));

    const QString base = u("样例_架空光缆");
    const QString parts = p.home.file(u("parts"));
    const QStringList files = exportReports(reports, ReportExportKind::Excel, parts, base, &error);
    ASSERT_EQ(files.size(), reports.size()) << error.toStdString();
    QStringList inNameOrder = QDir(parts).entryList({u("*.xlsx")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (QString &file : inNameOrder)
        file = parts + u("/") + file;
    const QString mergedPath = p.home.file(u("合并.xlsx"));
    ASSERT_TRUE(mergeWorkbookFiles(inNameOrder, mergedPath, nullptr, &error)) << error.toStdString();

    MergeFolders where;
    where.programFolder = programFolder();
    const QString direct = exportReportWorkbook(reports, base, where, &error);
    ASSERT_EQ(direct, programFolder() + u("/我的工程/") + base + u(".xlsx")) << error.toStdString();

    WorkbookContents before, after;
    ASSERT_TRUE(readWorkbook(mergedPath, &before, &error)) << error.toStdString();
    ASSERT_TRUE(readWorkbook(direct, &after, &error)) << error.toStdString();
    ASSERT_EQ(after.sheets.size(), before.sheets.size());
    for (size_t s = 0; s < before.sheets.size(); ++s)
        expectSameSheet(before, before.sheets[s], after, after.sheets[s]);

    // The second explanation keeps its own sheet, its text line by line.
    const ReadSheet &explanation = after.sheets.back();
    EXPECT_EQ(explanation.name, u("编制说明(2)"));
    int lines = 0;
    for (const ReadCell &cell : explanation.cells)
        lines += cell.column == 0 && (cell.text.startsWith(u("　　本工程为")) || cell.text.startsWith(u("　　缆")));
    EXPECT_EQ(lines, 2);
    // Each form numbers its pages from 1, as on paper (第 N 页 within the
    // form), also the last sheet of a workbook written at once.
    for (const ReadSheet &sheet : after.sheets)
        EXPECT_EQ(sheet.page.firstPageNumber, 1) << sheet.name.toStdString();
}
