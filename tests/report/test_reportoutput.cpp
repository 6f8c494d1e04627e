/*
 * Drives the report layer end to end: layouts built from the fixture's sample template and rows
 * are written to PDF and read back with poppler's command-line tools, rendered to images and
 * probed pixel by pixel, handed to a print preview, and painted onto a counting device. A batch
 * chains its layouts by passing each layout's nextPageNumber as the first page number of the next.
 * The PDF tests need pdftotext, pdffonts and pdfinfo on the path, and a missing tool fails the
 * test instead of skipping it.
 */
#include "report/reportfixture.h"

#include "platform/report/preview/reportpreview.h"
#include "platform/report/reportfont.h"
#include "platform/report/reportpainter.h"
#include "support/testhome.h"

#include <QFontDatabase>
#include <QPaintEngine>
#include <QPainter>
#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// Output of a poppler tool (poppler-utils, installed by scripts/setup).
QString popplerOutput(const QString &tool, const QStringList &arguments)
{
    // findExecutable searches PATH, and an empty result means the tool is absent. ADD_FAILURE
    // records that without stopping the test, so the caller goes on with empty text and its own
    // checks fail as well.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is missing: scripts/setup installs poppler-utils";
        return {};
    }
    QProcess process;
    process.start(program, arguments);
    // Waits up to 20 seconds. After a timeout the exit code and output are read from an unfinished
    // process, and the expectations here report it.
    EXPECT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// These rows test number formatting. 12.5 and 1234.5 must gain a second decimal, and 2.005 and
// -2.005 must print as 2.01 and -2.01 even though 2.005 has no exact binary value. The quantity -1
// must print as -1.00.
ReportData amounts()
{
    ReportData data = QuadrelTest::numberedRows(0);
    data.rows.append({1, QStringLiteral("敷设埋式光缆"), QStringLiteral("千米"), 12.5, 1234.5});
    data.rows.append({2, QStringLiteral("光缆接头"), QStringLiteral("个"), 3, 2.005});
    data.rows.append({3, QStringLiteral("拆除旧缆"), QStringLiteral("千米"), -1, -2.005});
    return data;
}

// A paint device that only counts what a page asks of its engine: each pen
// and font a painter hands over is written into a PDF page again.
class CountingEngine : public QPaintEngine
{
public:
    // AllFeatures stops QPainter from falling back to emulation, so pens, fonts, rectangles and
    // texts reach the overrides below.
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        // Counts one per state update that carries a dirty pen or font, not one per draw call, so
        // several draws under one pen add nothing.
        penChanges += state.state() & QPaintEngine::DirtyPen ? 1 : 0;
        fontChanges += state.state() & QPaintEngine::DirtyFont ? 1 : 0;
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    // Counts rectangles rather than calls: a single call with an array of four adds four.
    void drawRects(const QRectF *, int count) override { rects += count; }
    void drawTextItem(const QPointF &, const QTextItem &) override { ++texts; }
    Type type() const override { return QPaintEngine::User; }

    int penChanges = 0;
    int fontChanges = 0;
    int rects = 0;
    int texts = 0;
};

// A fixed A4 page at 100 dots an inch whose engine is the counter above. The engine is mutable
// because paintEngine() is const but returns a non-const pointer.
class CountingDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable CountingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 827;   // A4 at 100 dots an inch
        case PdmHeight:
            return 1169;
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 100;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

} // namespace

TEST(ReportOutput, TheChineseFontsOfTemplatesMapToTheInstalledChineseFont)
{
    // Both template family names must resolve to one family, and that family must be installed and
    // must cover Simplified Chinese.
    const QString family = reportFontFamily(QStringLiteral("宋体"));
    EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(family)) << family.toStdString();
    EXPECT_EQ(reportFontFamily(QStringLiteral("黑体")), family);
}

TEST(ReportOutput, APdfCarriesTheTextsAndAmountsInAnEmbeddedFont)
{
    TestHome home;
    const QString path = home.file(QStringLiteral("表三甲.pdf"));
    const ReportLayout layout = layoutReport(QuadrelTest::sampleTemplate(), QuadrelTest::sampleParameters(), amounts());
    QString error;
    // One layout in the list gives one file holding that layout's pages.
    ASSERT_TRUE(writeReportPdf(path, {layout}, &error)) << error.toStdString();

    // -layout keeps each table row on one line of text, and "-" sends the text to standard output,
    // where popplerOutput reads it.
    const QString text = popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (const QString &expected :
         {QStringLiteral("建筑安装工程量预算表（表三）甲"), QStringLiteral("工程名称：城区光缆线路工程"),
          QStringLiteral("表格编号：A-表三甲"), QStringLiteral("工程量"), QStringLiteral("敷设埋式光缆"),
          QStringLiteral("千米"), QStringLiteral("12.50"), QStringLiteral("1234.50"), QStringLiteral("2.01"),
          QStringLiteral("-2.01"), QStringLiteral("-1.00"), QStringLiteral("编制：张三"), QStringLiteral("第1页 本表1/1")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    const QString fonts = popplerOutput(QStringLiteral("pdffonts"), {path});
    const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // More than two lines means at least one font row below the headings.
    ASSERT_GT(lines.size(), 2) << fonts.toStdString();
    for (int i = 2; i < lines.size(); ++i) // after the two heading lines: "emb" is "yes" on each font
        EXPECT_TRUE(lines.at(i).contains(QStringLiteral(" yes "))) << lines.at(i).toStdString();
}

TEST(ReportOutput, ABatchGoesIntoOnePdfWithRunningPageNumbers)
{
    TestHome home;
    const QString path = home.file(QStringLiteral("batch.pdf"));
    const ReportTemplate report = QuadrelTest::sampleTemplate();
    // The 71 rows fill pages 1 to 3. nextPageNumber then makes the landscape report start at 4,
    // which is why its footer reads page 4 but 1 of 1.
    const ReportLayout first = layoutReport(report, {}, QuadrelTest::numberedRows(71), 1);
    ReportTemplate landscape = report;
    landscape.page.landscape = true;
    const ReportLayout second = layoutReport(landscape, {}, QuadrelTest::numberedRows(2), first.nextPageNumber());
    QString error;
    ASSERT_TRUE(writeReportPdf(path, {first, second}, &error)) << error.toStdString();

    // -l 4 makes pdfinfo list the size of each page from 1 to 4.
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-l"), QStringLiteral("4"), path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << info.toStdString();
    // A4 is 595 × 842 points; the last report turns it.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595 x 842"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+4 size:\\s+842 x 595"))))
        << info.toStdString();
    const QString text = popplerOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("第3页 本表3/3")));
    EXPECT_TRUE(text.contains(QStringLiteral("第4页 本表1/1")));
}

TEST(ReportOutput, APageAsAPictureHasThePaperSizeAndTheGrid)
{
    const ReportLayout layout = layoutReport(QuadrelTest::sampleTemplate(), {}, amounts());
    const QImage image = reportPageImage(layout, 0, 100);
    // 210 × 297 mm at 100 dots an inch: 826.8 × 1169.3.
    EXPECT_EQ(image.size(), QSize(827, 1169));
    // The grid's left edge at 15 mm (59 dots) is drawn down the detail rows
    // (61 mm = 240 dots onwards); the paper outside the margins stays white.
    EXPECT_NE(image.pixelColor(59, 300), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 300), QColor(Qt::white));
    // Index 5 lies past the single page this layout has, and the test expects a blank white
    // picture there rather than a failure.
    EXPECT_TRUE(reportPageImage(layout, 5, 100).pixelColor(59, 300) == QColor(Qt::white));

    // Bold borders: a line of 2 points is twice as many dots wide as one of 1.
    const auto inkAcrossTheLeftEdge = [](const QImage &page) {
        int dots = 0;
        for (int x = 108; x < 128; ++x) // 15 mm at 200 dpi: 118 dots, in a detail row (76 mm down)
            dots += page.pixelColor(x, 600).lightness() < 128 ? 1 : 0;
        return dots;
    };
    ReportTemplate bold = QuadrelTest::sampleTemplate();
    bold.borderWidth = 2;
    const int thin = inkAcrossTheLeftEdge(reportPageImage(layout, 0, 200));
    const int thick = inkAcrossTheLeftEdge(reportPageImage(layoutReport(bold, {}, amounts()), 0, 200));
    EXPECT_GE(thin, 2); // 1 pt at 200 dpi: 2.8 dots
    // Allows one dot of slack for antialiasing. For example, a thin line of 3 dots passes if the
    // thick line has 5.
    EXPECT_GE(thick, 2 * thin - 1) << thin << " " << thick;
}

TEST(ReportOutput, ThePreviewShowsTheReportsPages)
{
    const ReportTemplate report = QuadrelTest::sampleTemplate();
    int asked = 0;
    QPrintPreviewWidget preview;
    // The callback builds the layouts whenever the preview asks for its pages.
    connectReportPreview(&preview, [&] {
        ++asked;
        return QVector<ReportLayout> {layoutReport(report, {}, QuadrelTest::numberedRows(71))};
    });
    preview.updatePreview();
    // A single updatePreview must ask for the layouts exactly once.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(preview.pageCount(), 3);
}

TEST(ReportOutput, APrinterGetsEveryPageOfABatchEvenWhenThePaperChanges)
{
    const ReportTemplate report = QuadrelTest::sampleTemplate();
    ReportTemplate landscape = report;
    landscape.page.landscape = true;
    QPrintPreviewWidget preview;
    connectReportPreview(&preview, [&] {
        const ReportLayout first = layoutReport(report, {}, QuadrelTest::numberedRows(71));
        // Page numbers run on: 3 pages, then 36 rows on 2 more, then one landscape page, 6 in all.
        // The paper change on the last layout must not drop a page.
        const ReportLayout second = layoutReport(report, {}, QuadrelTest::numberedRows(36), first.nextPageNumber());
        const ReportLayout third = layoutReport(landscape, {}, QuadrelTest::numberedRows(1), second.nextPageNumber());
        return QVector<ReportLayout> {first, second, third};
    });
    preview.updatePreview();
    EXPECT_EQ(preview.pageCount(), 6);
}

// A long table prints many pages of many cells: its lines and texts are
// drawn with the pens and fonts of the form set once a page, not once a
// cell, whatever the number of rows. The form's grid fills the page either
// way; 16 rows write more texts than 4.
TEST(ReportOutput, APageSetsItsPensAndFontsOnceWhateverItsRows)
{
    struct Counts
    {
        int pens, fonts, rects, texts;
    };
    const auto paint = [](int rows) {
        const ReportLayout layout = layoutReport(QuadrelTest::sampleTemplate(), {}, QuadrelTest::numberedRows(rows));
        // Both row counts must fit on one page, so the comparison is page against page and not a
        // sum over pages.
        EXPECT_EQ(layout.pageCount(), 1);
        CountingDevice device;
        QPainter painter(&device);
        paintReportPage(painter, layout, 0);
        painter.end();
        const CountingEngine &e = device.engine;
        return Counts {e.penChanges, e.fontChanges, e.rects, e.texts};
    };
    const Counts few = paint(4);
    const Counts many = paint(16);
    EXPECT_GT(few.rects, 0);
    EXPECT_EQ(many.rects, few.rects);
    EXPECT_GT(many.texts, few.texts);
    // Pen and font changes must not grow with the rows; if they did, state would be set once per
    // cell.
    EXPECT_EQ(many.pens, few.pens);
    EXPECT_EQ(many.fonts, few.fonts);
}
