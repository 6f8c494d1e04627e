// The shipped 表三甲 form of an item with many quota rows written to PDF:
// preparation, layout and drawing, beside drawing the same lines and
// strings at the same places with QPainter into a QPdfWriter alone.
#include "benchproject.h"

#include "platform/db/database.h"
#include "platform/report/reportfont.h"
#include "platform/report/reportlayout.h"
#include "platform/report/reportpainter.h"
#include "reports/reportpreparation.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {


// A project with rows quota rows in 表三甲 and the shipped form, made once
// per benchmark: writing a report leaves the rows as they are.
struct ReportBench
{
    std::unique_ptr<BenchProject> project;
    ReportTemplate form;
    QString pdf;
    QString error;

    explicit ReportBench(int rows)
    {
        project = std::make_unique<BenchProject>();
        if (!project->isReady()) {
            error = project->errorText();
            return;
        }
        Transaction filling(project->state.projectConnection);
        if (!floorEnter(*project, rows) || !filling.commit()) {
            error = QStringLiteral("entering the rows failed");
            return;
        }
        if (!form.loadFromFile(QStringLiteral(QUADREL_BENCH_SHARE_DIR) + QStringLiteral("/报表文件/表三甲.qdrt"),
                               &error))
            return;
        pdf = QFileInfo(project->state.projectConnection.path()).absolutePath() + QStringLiteral("/表三甲.pdf");
    }

    bool ready() const { return error.isEmpty(); }

    ReportLayout layout() const
    {
        const PreparedReport prepared = prepareReport(project->state, project->totals, form);
        return layoutReport(form, prepared.parameters, prepared.data);
    }
};

// The same page with the least drawing: the detail grid as one line per
// row edge and per column edge, the few header and frame boxes as
// rectangles, and every string at its place, measured only where it is not
// left-aligned. The layout is made outside the timing.
bool drawStringsOnly(const ReportLayout &layout, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    const QSizeF portrait = layout.landscape ? layout.paperSize.transposed() : layout.paperSize;
    writer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter, layout.paperName),
                                     layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double scale = writer.logicalDpiX() / 25.4;
    QVector<QFont> fonts;
    QVector<QFontMetricsF> metrics;
    QVector<double> lineHeights;
    for (const ReportFont &font : layout.fonts) {
        fonts.append(reportFont(font));
        metrics.append(QFontMetricsF(fonts.last(), &writer));
        lineHeights.append(reportLineHeightMm(font) * scale);
    }
    QPen grid(Qt::black);
    grid.setWidthF(writer.logicalDpiX() / 72.0 * layout.borderWidth);
    const auto device = [scale](const QRectF &mm) {
        return QRectF(mm.x() * scale, mm.y() * scale, mm.width() * scale, mm.height() * scale);
    };
    int current = -1;
    const auto draw = [&](const QRectF &rect, const QStringList &lines, ReportAlignment alignment, int font) {
        if (font != current) {
            painter.setFont(fonts.at(font));
            current = font;
        }
        double y = rect.top() * scale + metrics.at(font).ascent();
        for (const QString &line : lines) {
            double x = rect.left() * scale;
            if (alignment != ReportAlignment::Left) {
                const double free = rect.width() * scale - metrics.at(font).horizontalAdvance(line);
                x += alignment == ReportAlignment::Right ? free : free / 2;
            }
            painter.drawText(QPointF(x, y), line);
            y += lineHeights.at(font);
        }
    };
    for (int p = 0; p < layout.pageCount(); ++p) {
        if (p > 0 && !writer.newPage())
            return false;
        const ReportLaidPage &page = layout.pages.at(p);
        painter.setPen(grid);
        QVector<QRectF> boxes;
        for (const ReportLaidText &box : page.boxes) {
            if (box.frame)
                boxes.append(device(box.rect));
        }
        for (const ReportLaidCell &cell : page.headerCells)
            boxes.append(device(cell.rect));
        painter.drawRects(boxes);
        if (!page.rows.isEmpty() && !page.rows.first().cells.isEmpty()) {
            const QVector<ReportLaidCell> &first = page.rows.first().cells;
            const double left = first.first().rect.left() * scale;
            const double right = first.last().rect.right() * scale;
            const double top = first.first().rect.top() * scale;
            const double bottom = page.rows.last().cells.first().rect.bottom() * scale;
            QVector<QLineF> lines;
            for (const ReportLaidRow &row : page.rows) {
                const double y = row.cells.first().rect.bottom() * scale;
                lines.append(QLineF(left, y, right, y));
            }
            for (const ReportLaidCell &cell : first)
                lines.append(QLineF(cell.rect.left() * scale, top, cell.rect.left() * scale, bottom));
            lines.append(QLineF(right, top, right, bottom));
            painter.drawLines(lines);
        }
        painter.setPen(Qt::black);
        for (const ReportLaidText &box : page.boxes)
            draw(box.rect, box.lines, box.alignment, box.fontIndex);
        for (const ReportLaidCell &cell : page.headerCells)
            draw(cell.rect, cell.lines, cell.alignment, layout.headerFont);
        for (const ReportLaidRow &row : page.rows)
            for (const ReportLaidCell &cell : row.cells)
                draw(cell.rect, cell.lines, cell.alignment, layout.detailFont);
    }
    return painter.end();
}

void Table3Pdf(benchmark::State &state)
{
    ReportBench bench(int(state.range(0)));
    if (!bench.ready()) {
        state.SkipWithError(bench.error.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        const ReportLayout layout = bench.layout();
        QString error;
        if (!writeReportPdf(bench.pdf, {layout}, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // A report that lost rows did not do the job.
        int rows = 0;
        for (const ReportLaidPage &page : layout.pages)
            rows += int(page.rows.size());
        if (rows < state.range(0)) {
            state.SkipWithError("the report printed fewer rows than the item has");
            break;
        }
    }
}

void Table3PdfFloor(benchmark::State &state)
{
    ReportBench bench(int(state.range(0)));
    if (!bench.ready()) {
        state.SkipWithError(bench.error.toUtf8().constData());
        return;
    }
    const ReportLayout layout = bench.layout();
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!drawStringsOnly(layout, bench.pdf)) {
            state.SkipWithError("cannot write the PDF");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

} // namespace

[[maybe_unused]] const bool table3PdfRegistered =
    registerWithFloor("Table3Pdf", Table3Pdf, Table3PdfFloor, {{1000, 1}});
