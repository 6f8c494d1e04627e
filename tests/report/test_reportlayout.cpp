#include "report/reportfixture.h"

#include "platform/report/reportlayout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quadrel;

namespace {

QString footerPageText(const ReportLaidPage &page)
{
    return page.boxes.last().text;
}

QStringList headerTexts(const ReportLaidPage &page)
{
    QStringList texts;
    for (const ReportLaidCell &cell : page.headerCells)
        texts.append(cell.text);
    return texts;
}

} // namespace

// The sample form on A4 portrait (297 mm) with margins of 15 mm above and
// below leaves 297 − 15 − 15 = 267 mm. Title 20, header 10, two column-head
// rows of 8 (16) and footer 10 take 56 mm, so the detail rows have
// 267 − 56 = 211 mm, from 15 + 20 + 10 + 16 = 61 mm down to 297 − 15 − 10 =
// 272 mm. Rows of 6 mm: 211 / 6 = 35.17, 35 rows a page (61 + 35 × 6 = 271).
// 1,000 rows: 28 full pages hold 980, the 29th the last 20, and the blank
// fill adds 35 − 20 = 15 empty rows there.
TEST(ReportLayout, AThousandRowsOnA4PageByPageWithTheHeadOnEachAndBlankRowsAtTheEnd)
{
    const ReportLayout layout = layoutReport(QuadrelTest::sampleTemplate(), QuadrelTest::sampleParameters(),
                                             QuadrelTest::numberedRows(1000));
    ASSERT_EQ(layout.pageCount(), 29);
    EXPECT_EQ(layout.paperSize, QSizeF(210, 297));
    EXPECT_EQ(layout.headerRowCount, 2);

    const QStringList heads = {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("工程量"),
                               QStringLiteral("金额"), QStringLiteral("单位"), QStringLiteral("数量")};
    int dataRows = 0;
    for (int p = 0; p < layout.pageCount(); ++p) {
        const ReportLaidPage &page = layout.pages.at(p);
        EXPECT_EQ(headerTexts(page), heads) << "page " << p + 1;
        EXPECT_EQ(page.boxes.at(0).text, QStringLiteral("建筑安装工程量预算表（表三）甲")) << "page " << p + 1;
        EXPECT_EQ(page.rows.size(), 35) << "page " << p + 1;
        ASSERT_FALSE(page.rows.isEmpty());
        EXPECT_DOUBLE_EQ(page.rows.first().top, 61);
        EXPECT_LE(page.rows.last().top + page.rows.last().height, 272 + 1e-9);
        EXPECT_EQ(page.rows.first().dataRow, p < 28 ? p * 35 : 980);
        for (const ReportLaidRow &row : page.rows)
            dataRows += row.dataRow >= 0 ? 1 : 0;
    }
    EXPECT_EQ(dataRows, 1000);

    // The merged head: 工程量 over 单位 and 数量 (columns 3 and 4, 12 + 70 =
    // 82 mm from the margin), 序号 down both rows.
    const ReportLaidPage &first = layout.pages.first();
    EXPECT_EQ(first.headerCells.at(2).rect, QRectF(15 + 82, 45, 50, 8));
    EXPECT_EQ(first.headerCells.at(0).rect, QRectF(15, 45, 12, 16));
    EXPECT_EQ(first.headerCells.at(2).colSpan, 2);
    EXPECT_EQ(first.headerCells.at(4).row, 1);

    const ReportLaidPage &last = layout.pages.last();
    EXPECT_EQ(last.rows.at(19).dataRow, 999);
    EXPECT_EQ(last.rows.at(19).cells.at(1).text, QStringLiteral("项目1000"));
    for (int r = 20; r < 35; ++r) {
        EXPECT_EQ(last.rows.at(r).dataRow, -1);
        ASSERT_EQ(last.rows.at(r).cells.size(), 5);
        EXPECT_TRUE(last.rows.at(r).cells.at(4).text.isEmpty());
        EXPECT_DOUBLE_EQ(last.rows.at(r).top, 61 + r * 6);
    }
    EXPECT_EQ(footerPageText(layout.pages.at(0)), QStringLiteral("第1页 本表1/29"));
    EXPECT_EQ(footerPageText(last), QStringLiteral("第29页 本表29/29"));
}

TEST(ReportLayout, WithoutBlankFillTheLastPageEndsWithTheData)
{
    ReportTemplate report = QuadrelTest::sampleTemplate();
    report.fillBlankRows = false;
    const ReportLayout layout = layoutReport(report, {}, QuadrelTest::numberedRows(36));
    ASSERT_EQ(layout.pageCount(), 2);
    EXPECT_EQ(layout.pages.at(1).rows.size(), 1);

    // A footer of 11 mm leaves exactly 210 mm: 35 rows of 6 end on the
    // footer's top line (61 + 210 = 271 = 297 − 15 − 11) and still fit.
    report.footer.height = 11;
    EXPECT_EQ(layoutReport(report, {}, QuadrelTest::numberedRows(35)).pageCount(), 1);
    EXPECT_EQ(layoutReport(report, {}, QuadrelTest::numberedRows(36)).pageCount(), 2);
    EXPECT_EQ(layoutReport(report, {}, QuadrelTest::numberedRows(70)).pageCount(), 2);
    report.fillBlankRows = true;
    EXPECT_EQ(layoutReport(report, {}, QuadrelTest::numberedRows(1)).pages.at(0).rows.size(), 35);
    report.fillBlankRows = false;
    report.footer.height = 10;

    // No rows at all: one page, with the blank rows when the template asks.
    EXPECT_EQ(layoutReport(report, {}, {}).pageCount(), 1);
    report.fillBlankRows = true;
    const ReportLayout blank = layoutReport(report, {}, {});
    ASSERT_EQ(blank.pageCount(), 1);
    EXPECT_EQ(blank.pages.at(0).rows.size(), 35);
}

// 35 rows of 6 mm fill a page of the sample form (see above). When the last
// page would hold closing rows only, the rows before them come over until
// one that does not close the table has come; a plain list may end alone.
TEST(ReportLayout, TheClosingRowsNeverStandAloneOnTheLastPage)
{
    const struct
    {
        int rows;
        int closing;
        int firstOnLast; // the data row the last page starts with
        int onLast;      // data rows on the last page
    } cases[] = {
        {36, 0, 35, 1},  // no closing rows: as it falls
        {36, 1, 34, 2},  // a lone 总计 takes the row before it
        {37, 2, 34, 3},  // 合计 and 总计 alone: one row comes
        {37, 4, 32, 5},  // the closing block split over the pages comes whole
        {40, 2, 35, 5},  // the last page starts before the closing rows
        {36, 36, 35, 1}, // nothing but closing rows: nothing to carry
        {35, 1, 0, 35},  // one page: nothing moves
    };
    ReportTemplate report = QuadrelTest::sampleTemplate();
    for (bool fill : {false, true}) {
        report.fillBlankRows = fill;
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.closing << " closing, fill " << fill);
            ReportData data = QuadrelTest::numberedRows(c.rows);
            data.closingRows = c.closing;
            const ReportLayout layout = layoutReport(report, {}, data);
            ASSERT_EQ(layout.pageCount(), (c.rows + 34) / 35);
            const ReportLaidPage &last = layout.pages.last();
            int dataRows = 0;
            double y = 61;
            for (const ReportLaidRow &row : last.rows) {
                dataRows += row.dataRow >= 0 ? 1 : 0;
                EXPECT_DOUBLE_EQ(row.top, y);
                y += row.height;
            }
            EXPECT_EQ(last.rows.first().dataRow, c.firstOnLast);
            EXPECT_EQ(dataRows, c.onLast);
            EXPECT_EQ(last.rows.size(), fill ? 35 : c.onLast);
            EXPECT_EQ(last.rows.at(c.onLast - 1).dataRow, c.rows - 1);
            if (layout.pageCount() > 1)
                EXPECT_EQ(layout.pages.at(layout.pageCount() - 2).rows.size(), c.rows - c.onLast);
        }
    }
}

// Two blocks of two columns each (序号 and 名称, twice): the rows run down
// the left half and go on in the right half from the row the break names;
// each printed line holds one row of each half, as tall as the taller.
TEST(ReportLayout, BlocksPrintTheRowsInHalvesSideBySide)
{
    ReportTemplate report = QuadrelTest::sampleTemplate();
    report.fillBlankRows = false;
    report.columnHeader.rows.clear();
    const ReportColumn number = report.detail.columns.at(0);
    const ReportColumn name = report.detail.columns.at(1);
    report.detail.columns = {number, name, number, name};
    report.detail.blocks = 2;
    report.detail.breakField = QStringLiteral("序号");
    const struct
    {
        const char *name;
        int rows;
        QString breakValue;
        int lines;          // printed lines
        int rightStarts;    // the data row the right half begins with
    } cases[] = {
        {"the break where the value stands", 10, QStringLiteral("4"), 7, 3},
        {"no row holds the value: halves", 9, QStringLiteral("二"), 5, 5},
        {"a single row stays left", 1, QString(), 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        report.detail.breakValue = c.breakValue;
        const ReportLayout layout = layoutReport(report, {}, QuadrelTest::numberedRows(c.rows));
        ASSERT_EQ(layout.pageCount(), 1);
        EXPECT_EQ(layout.columnWidths.size(), 4);
        const QVector<ReportLaidRow> &lines = layout.pages.first().rows;
        ASSERT_EQ(lines.size(), c.lines);
        for (int line = 0; line < c.lines; ++line) {
            ASSERT_EQ(lines.at(line).cells.size(), 4);
            const QString left = line < c.rightStarts ? QStringLiteral("项目%1").arg(line + 1) : QString();
            const int right = c.rightStarts + line;
            EXPECT_EQ(lines.at(line).cells.at(1).text, left) << line;
            EXPECT_EQ(lines.at(line).cells.at(3).text, right < c.rows ? QStringLiteral("项目%1").arg(right + 1) : QString())
                << line;
            EXPECT_EQ(lines.at(line).cells.at(2).column, 2);
        }
    }

    // A name that wraps in the right half makes the whole line taller.
    report.detail.breakValue = QStringLiteral("2");
    ReportData data = QuadrelTest::numberedRows(2);
    data.rows[1][1] = QString(60, QChar(0x5b57));
    const ReportLayout tall = layoutReport(report, {}, data);
    ASSERT_EQ(tall.pages.first().rows.size(), 1);
    EXPECT_GT(tall.pages.first().rows.first().height, report.detail.rowHeight);

    // Columns that do not divide into the blocks print as one.
    report.detail.columns.removeLast();
    EXPECT_EQ(layoutReport(report, {}, QuadrelTest::numberedRows(4)).pages.first().rows.size(), 4);
}

// A box's text never breaks inside an amount and its unit: at whatever
// width, each of 27.11工日, 27.49工日 and 5000.00元 stands on one line.
TEST(ReportLayout, ABoxKeepsEachNumberWithItsUnitOnOneLine)
{
    ReportTemplate report = QuadrelTest::sampleTemplate();
    const QString text = QStringLiteral("本工程总工日54.60工日，其中技工27.11工日，普工27.49工日，生产准备费5000.00元。");
    const QStringList amounts {QStringLiteral("54.60工日"), QStringLiteral("27.11工日"), QStringLiteral("27.49工日"),
                               QStringLiteral("5000.00元")};
    for (double width = 20; width <= 80; width += 0.5) {
        SCOPED_TRACE(width);
        report.title.boxes = {ReportTextBox {text, QRectF(0, 0, width, 60), ReportFont(), ReportAlignment::Left}};
        const QStringList lines = layoutReport(report, {}, {}).pages.first().boxes.first().lines;
        EXPECT_EQ(lines.join(QString()), text);
        for (const QString &amount : amounts)
            EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.contains(amount); }))
                << amount.toStdString() << ": " << lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST(ReportLayout, NumbersAreRoundedHalfAwayFromZeroToTheColumnFormat)
{
    const struct
    {
        QVariant value;
        int decimals;
        const char *text;
    } cases[] = {
        {2.005, 2, "2.01"},          // 2.00499999… in binary, half by its decimal text
        {-2.005, 2, "-2.01"},        // away from zero, not up
        {1.005, 2, "1.01"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {-0.001, 2, "0.00"},         // never "-0.00"
        {1234.5, 2, "1234.50"},
        {qlonglong(7), 2, "7.00"},
        {QStringLiteral("12.345"), 2, "12.35"}, // number stored as text
        {QStringLiteral("米"), 2, "米"},
        {QVariant(), 2, ""},
        {QStringLiteral("0.10"), -1, "0.10"},  // a text column prints as stored
        {3.14159, 3, "3.142"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatReportValue(c.value, c.decimals), QString::fromUtf8(c.text)) << c.text;

    // Through the layout: the printed text and the value a workbook gets.
    ReportData data = QuadrelTest::numberedRows(0);
    data.rows.append({1, QStringLiteral("a"), QStringLiteral("m"), 2.005, -2.005});
    const ReportLayout layout = layoutReport(QuadrelTest::sampleTemplate(), {}, data);
    const ReportLaidRow &row = layout.pages.at(0).rows.at(0);
    EXPECT_EQ(row.cells.at(3).text, QStringLiteral("2.01"));
    EXPECT_EQ(row.cells.at(4).text, QStringLiteral("-2.01"));
    EXPECT_EQ(row.cells.at(4).value, QVariant(-2.01));
    EXPECT_EQ(row.cells.at(0).text, QStringLiteral("1"));
}

TEST(ReportLayout, AWrappingColumnBreaksLongTextAndTheRowGrows)
{
    const QString longName = QStringLiteral("敷设埋式光缆（平原地区，36芯以下），含人工开挖及回填管道沟、"
                                            "布放子管、安装标石与警示带等全部工作内容");
    ReportData data = QuadrelTest::numberedRows(2);
    data.rows[0][1] = longName;
    data.rows[0][2] = longName; // 单位 does not wrap
    const ReportTemplate report = QuadrelTest::sampleTemplate();
    const ReportLayout layout = layoutReport(report, {}, data);
    const ReportLaidRow &tall = layout.pages.at(0).rows.at(0);

    const QStringList lines = tall.cells.at(1).lines;
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), longName);
    EXPECT_EQ(tall.cells.at(2).lines.size(), 1);

    const double lineHeight = reportLineHeightMm(report.detail.font);
    EXPECT_NEAR(tall.height, lines.size() * lineHeight + 2 * ReportCellPaddingY, 1e-9);
    EXPECT_GT(tall.height, 6);
    for (const ReportLaidCell &cell : tall.cells)
        EXPECT_DOUBLE_EQ(cell.rect.height(), tall.height);
    const ReportLaidRow &next = layout.pages.at(0).rows.at(1);
    EXPECT_DOUBLE_EQ(next.top, tall.top + tall.height);
    EXPECT_DOUBLE_EQ(next.height, 6);
}

// A batch: a 3-page report (71 rows: 35 + 35 + 1) from page 1, then a
// 2-page report (36 rows) from where the first stopped: pages 1 … 5.
TEST(ReportLayout, ThePageCounterRunsOnAcrossReports)
{
    const ReportTemplate report = QuadrelTest::sampleTemplate();
    const ReportLayout first = layoutReport(report, {}, QuadrelTest::numberedRows(71), 1);
    ASSERT_EQ(first.pageCount(), 3);
    EXPECT_EQ(first.nextPageNumber(), 4);
    const ReportLayout second = layoutReport(report, {}, QuadrelTest::numberedRows(36), first.nextPageNumber());
    ASSERT_EQ(second.pageCount(), 2);
    EXPECT_EQ(second.nextPageNumber(), 6);

    QStringList footers;
    for (const ReportLayout *layout : {&first, &second}) {
        for (const ReportLaidPage &page : layout->pages)
            footers.append(footerPageText(page));
    }
    EXPECT_EQ(footers, (QStringList {QStringLiteral("第1页 本表1/3"), QStringLiteral("第2页 本表2/3"),
                                     QStringLiteral("第3页 本表3/3"), QStringLiteral("第4页 本表1/2"),
                                     QStringLiteral("第5页 本表2/2")}));
}

TEST(ReportLayout, PlaceholdersTakeParametersAndPageNumbersWin)
{
    const QHash<QString, QString> parameters = {{QStringLiteral("工程名称"), QStringLiteral("甲")},
                                                {QStringLiteral("总页"), QStringLiteral("99")}};
    EXPECT_EQ(fillPlaceholders(QStringLiteral("[#工程名称#]/[#工程名称#]:[#无此参数#]."), parameters),
              QStringLiteral("甲/甲:."));
    EXPECT_EQ(fillPlaceholders(QStringLiteral("[#未完"), parameters), QStringLiteral("[#未完"));
    // A value in brackets of its own leaves no empty brackets on paper.
    EXPECT_EQ(fillPlaceholders(QStringLiteral("其中外币（[#无此参数#]）/([#无此参数#])/（[#工程名称#]）"), parameters),
              QStringLiteral("其中外币//（甲）"));
    EXPECT_EQ(fillPlaceholders(QStringLiteral("（[#无此参数#]/（x[#无此参数#]）"), parameters), QStringLiteral("（/（x）"));

    const ReportLayout layout = layoutReport(QuadrelTest::sampleTemplate(), parameters, {}, 7);
    EXPECT_EQ(footerPageText(layout.pages.at(0)), QStringLiteral("第7页 本表1/1"));
    EXPECT_EQ(layout.pages.at(0).boxes.at(1).text, QStringLiteral("工程名称：甲"));
}
