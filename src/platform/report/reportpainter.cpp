/*
 * Turns a ReportLayout, whose geometry is in millimetres, into drawing on a QPainter device: one
 * page for preview or a picture, or a batch of reports on a paged device such as a PDF writer or
 * printer. PagePainter keeps the layout plus one QFont, one set of metrics and one line height for
 * each layout font, built for the painter's current device, and scales millimetres by that
 * device's logical DPI. paintReports sets each report's paper on the device, begins painting on
 * the first page and calls newPage before each later one, building a fresh PagePainter for every
 * page. writeReportPdf and reportPageImage prepare a device and pass it on.
 */
#include "platform/report/reportpainter.h"

#include "platform/base/errortext.h"
#include "platform/report/reportfont.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace Quadrel {

namespace {

// Dividing a DPI by this gives dots per millimetre; for example, 600 dpi gives about 23.62 dots
// per mm.
constexpr double mmPerInch = 25.4;
// Used for pen widths given in points: logicalDpiX / 72 is the number of dots in one point.
constexpr double pointsPerInch = 72;

// Draws a laid-out page: millimetres scaled to the device's dots, fonts at
// their point size on the device.
class PagePainter
{
public:
    // Each axis has its own scale because a device's x and y DPI can differ. Metrics are measured
    // on the device, so horizontalAdvance comes out in device dots. Line heights stay in
    // millimetres from reportLineHeightMm, the same measure the layout uses, so lines fall where
    // the layout counted them.
    PagePainter(QPainter &painter, const ReportLayout &layout)
        : m_painter(painter),
          m_layout(layout),
          m_scaleX(painter.device()->logicalDpiX() / mmPerInch),
          m_scaleY(painter.device()->logicalDpiY() / mmPerInch)
    {
        for (const ReportFont &font : layout.fonts) {
            const QFont qfont = reportFont(font);
            m_fonts.append(qfont);
            m_metrics.append(QFontMetricsF(qfont, painter.device()));
            m_lineHeights.append(reportLineHeightMm(font));
        }
    }

    // The caller must pass a valid pageIndex; paintReportPage checks the range first. The
    // background is drawn first, over the whole paper, so everything else lies on top of it.
    void paint(int pageIndex, const QImage &background)
    {
        const ReportLaidPage &page = m_layout.pages.at(pageIndex);
        if (m_layout.background && !background.isNull())
            m_painter.drawImage(toDevice(QRectF(QPointF(0, 0), m_layout.paperSize)), background);

        // A 0.5 pt pen for box frames and a borderWidth-point pen for the grid. For example, 0.5
        // pt at 600 dpi is 600 / 72 × 0.5 ≈ 4.17 dots. Both pens take their width from the x DPI.
        QPen thin(Qt::black);
        thin.setWidthF(m_painter.device()->logicalDpiX() / pointsPerInch * 0.5);
        QPen grid(Qt::black);
        grid.setWidthF(m_painter.device()->logicalDpiX() / pointsPerInch * m_layout.borderWidth);
        m_painter.setBrush(Qt::NoBrush);

        // The lines first, each pen once, then the text: a pen or font set
        // anew for every cell is written into the PDF page again each time,
        // and a page of a long table costs its writer several times over.
        QVector<QRectF> frames;
        // Only boxes marked frame get a rectangle; the others show text alone.
        for (const ReportLaidText &box : page.boxes) {
            if (box.frame)
                frames.append(toDevice(box.rect));
        }
        if (!frames.isEmpty()) {
            m_painter.setPen(thin);
            m_painter.drawRects(frames);
        }
        // Every header cell and every detail cell gets a grid rectangle, including the cells of
        // blank fill rows.
        QVector<QRectF> cells;
        for (const ReportLaidCell &cell : page.headerCells)
            cells.append(toDevice(cell.rect));
        for (const ReportLaidRow &row : page.rows) {
            for (const ReportLaidCell &cell : row.cells)
                cells.append(toDevice(cell.rect));
        }
        if (!cells.isEmpty()) {
            m_painter.setPen(grid);
            m_painter.drawRects(cells);
        }

        m_painter.setPen(Qt::black);
        // Reset so that the first drawLines of this page sets its font, even when paint runs again
        // on the same PagePainter.
        m_currentFont = -1;
        for (const ReportLaidText &box : page.boxes)
            drawLines(box.rect, box.lines, box.alignment, box.fontIndex);
        for (const ReportLaidCell &cell : page.headerCells)
            drawLines(cell.rect, cell.lines, cell.alignment, m_layout.headerFont);
        for (const ReportLaidRow &row : page.rows) {
            for (const ReportLaidCell &cell : row.cells)
                drawLines(cell.rect, cell.lines, cell.alignment, m_layout.detailFont);
        }
    }

private:
    // The device's origin is the paper's top-left corner, so the conversion only scales and never
    // offsets.
    QRectF toDevice(const QRectF &mm) const
    {
        return QRectF(mm.x() * m_scaleX, mm.y() * m_scaleY, mm.width() * m_scaleX, mm.height() * m_scaleY);
    }

    // The lines one under the other, the block centred in the height of
    // rect (from its top when it does not fit), each line aligned in the
    // width less the padding.
    void drawLines(const QRectF &rect, const QStringList &lines, ReportAlignment alignment, int fontIndex)
    {
        // Empty lines draw nothing and leave the current font unchanged.
        if (lines.isEmpty())
            return;
        const QFontMetricsF &metrics = m_metrics.at(fontIndex);
        const double lineHeight = m_lineHeights.at(fontIndex);
        if (fontIndex != m_currentFont) {
            m_painter.setFont(m_fonts.at(fontIndex));
            m_currentFont = fontIndex;
        }
        // Example: a rect 8 mm high with one 5 mm line starts 1.5 mm down. With two lines the
        // block is 10 mm, max(0, −1) gives 0, and the block starts at the top and runs past the
        // bottom.
        const double block = lines.size() * lineHeight;
        double top = rect.top() + std::max(0.0, (rect.height() - block) / 2);
        const double left = rect.left() + ReportCellPaddingX;
        const double width = rect.width() - 2 * ReportCellPaddingX;
        const double ascent = metrics.ascent();
        const double glyphHeight = metrics.ascent() + metrics.descent();
        for (const QString &line : lines) {
            double x = left * m_scaleX;
            // free is the unused width in dots after padding on both sides: right alignment shifts
            // by all of it, centre by half.
            if (alignment != ReportAlignment::Left) {
                const double free = width * m_scaleX - metrics.horizontalAdvance(line);
                x += alignment == ReportAlignment::Right ? free : free / 2;
            }
            // Centres the glyph height (ascent + descent) inside the line's height in dots, then
            // moves down by the ascent to reach the baseline drawText expects.
            const double baseline = top * m_scaleY + (lineHeight * m_scaleY - glyphHeight) / 2 + ascent;
            m_painter.drawText(QPointF(x, baseline), line);
            top += lineHeight;
        }
    }

    QPainter &m_painter;
    const ReportLayout &m_layout;
    const double m_scaleX;
    const double m_scaleY;
    QVector<QFont> m_fonts;
    QVector<QFontMetricsF> m_metrics;
    QVector<double> m_lineHeights;
    // -1 means this painter has set no font yet.
    int m_currentFont = -1;
};

// QPageSize wants the portrait size, but paperSize is stored as printed, so landscape swaps it
// back. Margins are zero, so the paint origin is the paper's corner, as paintReportPage requires.
QPageLayout pageLayoutOf(const ReportLayout &layout)
{
    const QSizeF portrait = layout.landscape ? layout.paperSize.transposed() : layout.paperSize;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, layout.paperName),
                       layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

} // namespace

void paintReportPage(QPainter &painter, const ReportLayout &layout, int pageIndex, const QImage &background)
{
    // An index out of range paints nothing; this includes any index into a layout with no pages.
    if (pageIndex < 0 || pageIndex >= layout.pageCount())
        return;
    PagePainter(painter, layout).paint(pageIndex, background);
}

bool paintReports(QPagedPaintDevice &device, const QVector<ReportLayout> &reports, QString *error,
                  const QImage &background)
{
    // The painter is begun only when the first page is reached, because begin() already starts
    // that page; every later page needs newPage() instead.
    QPainter painter;
    bool first = true;
    for (const ReportLayout &layout : reports) {
        // A report with no pages is skipped and does not count as the first.
        if (layout.pages.isEmpty())
            continue;
        // The layout is set only when it differs from the device's current one. A failure is an
        // error only before anything has been painted.
        const QPageLayout paper = pageLayoutOf(layout);
        // A printer takes no new paper once it prints: a batch that changes
        // paper goes on on the paper it has rather than stopping halfway.
        if (!device.pageLayout().isEquivalentTo(paper) && !device.setPageLayout(paper) && first) {
            setError(error, QStringLiteral("打印设备不支持纸张%1").arg(layout.paperName));
            return false;
        }
        for (int p = 0; p < layout.pageCount(); ++p) {
            if (first) {
                if (!painter.begin(&device)) {
                    setError(error, QStringLiteral("无法在打印设备上输出"));
                    return false;
                }
                first = false;
            } else if (!device.newPage()) {
                setError(error, QStringLiteral("打印设备拒绝新页"));
                return false;
            }
            // Fresh after newPage(): a device may change its resolution.
            PagePainter(painter, layout).paint(p, background);
        }
    }
    // No report had a page. This is reported as an error rather than returning an empty document.
    if (first) {
        setError(error, QStringLiteral("没有可打印的内容"));
        return false;
    }
    // end() finishes the output; its result is the result of the whole batch.
    return painter.end();
}

bool writeReportPdf(const QString &path, const QVector<ReportLayout> &reports, QString *error,
                    const QImage &background)
{
    // At 600 dpi, every millimetre of the layout becomes about 23.6 dots. The title is the file
    // name without its last suffix.
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Quadrel"));
    writer.setTitle(QFileInfo(path).completeBaseName());
    writer.setResolution(600);
    if (!paintReports(writer, reports, error, background))
        return false;
    // Painting can report success without the file appearing, so the file's existence is checked
    // separately.
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("无法写入%1").arg(path));
        return false;
    }
    return true;
}

QImage reportPageImage(const ReportLayout &layout, int pageIndex, int dpi, const QImage &background)
{
    // Example: A4 at 150 dpi is 210 / 25.4 × 150 ≈ 1240.2 → 1240 by 297 / 25.4 × 150 ≈ 1753.9 →
    // 1754 pixels.
    const QSize pixels(int(std::lround(layout.paperSize.width() / mmPerInch * dpi)),
                       int(std::lround(layout.paperSize.height() / mmPerInch * dpi)));
    QImage image(pixels, QImage::Format_RGB32);
    // 150 dpi gives lround(5905.5…) = 5906 dots per metre. This makes the image's logical DPI the
    // requested dpi, which PagePainter then scales by.
    const int dotsPerMeter = int(std::lround(dpi / mmPerInch * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // RGB32 has no alpha, so the paper is filled white before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintReportPage(painter, layout, pageIndex, background);
    return image;
}

} // namespace Quadrel
