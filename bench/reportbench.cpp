// The shipped 表三甲 form of an item with many quota rows written to PDF:
// preparation, layout and drawing, beside drawing the same strings at the
// same places with QPainter into a QPdfWriter alone.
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

// Every string of the layout drawn at its place: one drawText per line at
// the rectangle's left and top, with the font of its box; no borders, no
// alignment, no measuring.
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
    QVector<double> ascents;
    QVector<double> lineHeights;
    for (const ReportFont &font : layout.fonts) {
        fonts.append(reportFont(font));
        ascents.append(QFontMetricsF(fonts.last(), &writer).ascent());
        lineHeights.append(reportLineHeightMm(font) * scale);
    }
    int current = -1;
    const auto draw = [&](const QRectF &rect, const QStringList &lines, int font) {
        if (font != current) {
            painter.setFont(fonts.at(font));
            current = font;
        }
        double y = rect.top() * scale + ascents.at(font);
        for (const QString &line : lines) {
            painter.drawText(QPointF(rect.left() * scale, y), line);
            y += lineHeights.at(font);
        }
    };
    for (int p = 0; p < layout.pageCount(); ++p) {
        if (p > 0 && !writer.newPage())
            return false;
        const ReportLaidPage &page = layout.pages.at(p);
        for (const ReportLaidText &box : page.boxes)
            draw(box.rect, box.lines, box.fontIndex);
        for (const ReportLaidCell &cell : page.headerCells)
            draw(cell.rect, cell.lines, layout.headerFont);
        for (const ReportLaidRow &row : page.rows)
            for (const ReportLaidCell &cell : row.cells)
                draw(cell.rect, cell.lines, layout.detailFont);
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
