// The shipped 表三甲 form of an item with many quota rows written to PDF:
// preparation, layout and drawing, beside drawing the same lines and
// strings at the same places with QPainter into a QPdfWriter alone. And
// every shipped form of every item of a project of 100 unit items written
// as the item tree's batch writes them, to Excel (one workbook per item)
// and to PDF (one file per item), from the laid-out forms: beside writing
// the same sheets straight with libxlsxwriter, and drawing the same pages
// as above.
#include "benchproject.h"

#include "platform/db/database.h"
#include "platform/report/reportfont.h"
#include "platform/report/reportlayout.h"
#include "platform/report/reportpainter.h"
#include "common/programfolder.h"
#include "engine/fullcomputation.h"
#include "platform/xlsx/workbookmerge.h"
#include "platform/xlsx/workbookwriter.h"
#include "projectfiles/projectschema.h"
#include "reports/outputfiles.h"
#include "reports/reportbatch.h"
#include "reports/reportexport.h"
#include "reports/reportpreparation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <xlsxwriter.h>

#include <chrono>
#include <map>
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

QPageLayout pageOf(const ReportLayout &layout)
{
    const QSizeF portrait = layout.landscape ? layout.paperSize.transposed() : layout.paperSize;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, layout.paperName),
                       layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

// Draws the pages of one layout, the first of them on a new page unless
// it is the file's first.
bool drawPages(QPdfWriter &writer, QPainter &painter, const ReportLayout &layout, bool *firstPage)
{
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
        if (!*firstPage && (!writer.setPageLayout(pageOf(layout)) || !writer.newPage()))
            return false;
        *firstPage = false;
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
    return true;
}

// The same page with the least drawing: the detail grid as one line per
// row edge and per column edge, the few header and frame boxes as
// rectangles, and every string at its place, measured only where it is not
// left-aligned. The layouts are made outside the timing; one file
// holds them all.
bool drawStringsOnly(const QVector<ReportLayout> &layouts, const QString &path)
{
    if (layouts.isEmpty())
        return false;
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageLayout(pageOf(layouts.first()));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    bool firstPage = true;
    for (const ReportLayout &layout : layouts) {
        if (!drawPages(writer, painter, layout, &firstPage))
            return false;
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
        if (!drawStringsOnly({layout}, bench.pdf)) {
            state.SkipWithError("cannot write the PDF");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}


// The forms of a project of count unit items of 200 quota rows, every item
// computed and its shipped forms laid out for the batch output of the
// item tree, made once for all runs: writing the output changes nothing.
struct ProjectForms
{
    std::unique_ptr<BenchProject> project;
    ReportBatch batch;
    // Each item's sheets as the workbook holds them, for the floor.
    QVector<WorkbookLayout> workbooks;
    QString error;
};

const ProjectForms &projectForms(int count)
{
    static std::map<int, std::unique_ptr<ProjectForms>> made;
    std::unique_ptr<ProjectForms> &forms = made[count];
    if (forms)
        return *forms;
    forms = std::make_unique<ProjectForms>();
    forms->project = std::make_unique<BenchProject>();
    BenchProject &project = *forms->project;
    QStringList items;
    QString &error = forms->error;
    if (!project.isReady() || !fillProject(project, count, &items, &error) || !seedProgramFolder(&error)) {
        error = project.errorText() + error;
        return *forms;
    }
    Database &db = project.state.projectConnection;
    // The report list and table titles of a new project, from the shipped
    // blank one.
    const QString seed = QStringLiteral(QUADREL_BENCH_SHARE_DIR) + QStringLiteral("/模板文件/空白工程.qdrp");
    if (!db.exec(QStringLiteral("ATTACH DATABASE ? AS seed"), {seed}, &error))
        return *forms;
    for (const QString &table : {QStringLiteral("bb"), QStringLiteral("bgset")}) {
        QStringList columns;
        for (const QString &column : db.tableColumns(table))
            columns << quoteIdentifier(column);
        const QString list = columns.join(QStringLiteral(", "));
        if (!db.exec(QStringLiteral("DELETE FROM ") + table, {}, &error)
            || !db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM seed.%1").arg(table, list), {}, &error))
            return *forms;
    }
    db.exec(QStringLiteral("DETACH DATABASE seed"));
    {
        Transaction computing(db);
        for (const QString &item : items) {
            if (!computeCost(project.state.projectContext(), item, project.state.exchangeRate, project.totals, &error))
                return *forms;
        }
        if (!computing.commit(&error))
            return *forms;
    }
    QStringList names;
    for (const QVariantList &row : db.queryRows(QStringLiteral("SELECT mc FROM bb WHERE lb=1 ORDER BY syid")))
        names << row.value(0).toString();
    if (names.size() < 18) {
        error = QStringLiteral("the blank project lists %1 forms").arg(names.size());
        return *forms;
    }
    project.state.projectPath = project.path();
    if (!layoutReportBatch(project.state, project.totals, items, names, true, &forms->batch, &error))
        return *forms;
    for (const ReportBatchItem &item : forms->batch.items)
        forms->workbooks.append(reportWorkbook(item.reports, outputBaseName(project.path(), item.name)));
    return *forms;
}

// Runs work once per run on the forms of a project of state.range(0)
// items, timing it alone; the files it wrote in folder are deleted after.
template<typename Work>
void timedOutput(benchmark::State &state, const QString &folderName, Work work)
{
    const ProjectForms &forms = projectForms(int(state.range(0)));
    if (!forms.error.isEmpty())
        return void(fail(state, forms.error));
    const QString folder = programFile(folderName);
    QDir().mkpath(folder);
    for (auto _ : state) {
        const auto start = Clock::now();
        QString error;
        const QStringList written = work(forms, folder, &error);
        state.SetIterationTime(seconds(start));
        for (const QString &file : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + QLatin1Char('/') + file);
        if (written.size() != forms.batch.items.size()) {
            fail(state, QStringLiteral("%1 of %2 files written %3").arg(written.size()).arg(forms.batch.items.size()).arg(error));
            break;
        }
    }
}

// 导出EXCEL of every form of every item, as the item tree's batch writes
// it: one workbook per item in 我的工程.
void ExportExcel(benchmark::State &state)
{
    timedOutput(state, QStringLiteral("我的工程"), [](const ProjectForms &forms, const QString &, QString *error) {
        MergeFolders where;
        where.programFolder = programFolder();
        return exportReportBatchExcel(forms.batch, forms.project->path(), where, error);
    });
}

// The workbook's cells written straight with libxlsxwriter: each distinct
// format made once, every sheet with its page setup, widths, heights,
// merges and cells. The sheets are the program's, made before the timing.
bool writeSheets(const WorkbookLayout &book, const QString &path)
{
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        return false;
    std::vector<std::pair<CellFormat, lxw_format *>> formats;
    const auto formatOf = [&](const CellFormat &f) {
        for (const auto &known : formats) {
            if (known.first == f)
                return known.second;
        }
        lxw_format *made = workbook_add_format(workbook);
        format_set_font_name(made, f.fontName.toUtf8().constData());
        format_set_font_size(made, f.fontSize);
        if (f.bold)
            format_set_bold(made);
        const uint8_t horizontal[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
        const uint8_t vertical[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER, LXW_ALIGN_VERTICAL_BOTTOM};
        if (f.hAlign != HAlign::General)
            format_set_align(made, horizontal[int(f.hAlign)]);
        format_set_align(made, vertical[int(f.vAlign)]);
        if (f.wrap)
            format_set_text_wrap(made);
        const uint8_t borders[] = {LXW_BORDER_NONE, LXW_BORDER_THIN, LXW_BORDER_MEDIUM, LXW_BORDER_THICK};
        if (f.border != CellBorder::None)
            format_set_border(made, borders[int(f.border)]);
        if (!f.numberFormat.isEmpty())
            format_set_num_format(made, f.numberFormat.toUtf8().constData());
        formats.emplace_back(f, made);
        return made;
    };
    for (const SheetLayout &sheet : book.sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(workbook, sheet.name.toUtf8().constData());
        const PageSetup &page = sheet.page;
        worksheet_set_paper(ws, uint8_t(page.paper));
        page.landscape ? worksheet_set_landscape(ws) : worksheet_set_portrait(ws);
        worksheet_set_margins(ws, page.marginLeft / 25.4, page.marginRight / 25.4, page.marginTop / 25.4,
                              page.marginBottom / 25.4);
        lxw_header_footer_options footer {};
        footer.margin = page.footerMargin / 25.4;
        worksheet_set_footer_opt(ws, page.footer.toUtf8().constData(), &footer);
        if (page.firstPageNumber > 0)
            worksheet_set_start_page(ws, uint16_t(page.firstPageNumber));
        worksheet_fit_to_pages(ws, uint16_t(page.fitToWidth), uint16_t(page.fitToHeight));
        if (page.repeatFirstRow >= 0)
            worksheet_repeat_rows(ws, lxw_row_t(page.repeatFirstRow), lxw_row_t(page.repeatLastRow));
        for (const auto &[column, width] : sheet.columnWidths)
            worksheet_set_column(ws, lxw_col_t(column), lxw_col_t(column), width, nullptr);
        for (const auto &[row, height] : sheet.rowHeights)
            worksheet_set_row(ws, lxw_row_t(row), height, nullptr);
        // A merge pads its range in its first cell's format.
        std::map<std::pair<int, int>, const CellFormat *> placed;
        for (const SheetCell &cell : sheet.cells)
            placed[{cell.row, cell.column}] = &cell.format;
        for (const CellRange &m : sheet.merges) {
            const auto first = placed.find({m.firstRow, m.firstColumn});
            worksheet_merge_range(ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn), lxw_row_t(m.lastRow),
                                  lxw_col_t(m.lastColumn), "", formatOf(first == placed.end() ? CellFormat() : *first->second));
        }
        for (const SheetCell &cell : sheet.cells) {
            lxw_format *format = formatOf(cell.format);
            if (cell.kind == SheetCell::Kind::Number)
                worksheet_write_number(ws, lxw_row_t(cell.row), lxw_col_t(cell.column), cell.number, format);
            else if (cell.kind == SheetCell::Kind::Text)
                worksheet_write_string(ws, lxw_row_t(cell.row), lxw_col_t(cell.column), cell.text.toUtf8().constData(),
                                       format);
            else
                worksheet_write_blank(ws, lxw_row_t(cell.row), lxw_col_t(cell.column), format);
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

void ExportExcelFloor(benchmark::State &state)
{
    timedOutput(state, QStringLiteral("我的工程"), [](const ProjectForms &forms, const QString &folder, QString *) {
        QStringList written;
        for (int i = 0; i < forms.workbooks.size(); ++i) {
            const QString path = folder + QStringLiteral("/floor%1.xlsx").arg(i);
            if (writeSheets(forms.workbooks.at(i), path))
                written << path;
        }
        return written;
    });
}

// Every form of every item to PDF, one file per item, as the item tree's
// batch writes them.
void ExportPdf(benchmark::State &state)
{
    timedOutput(state, QStringLiteral("导出报表"), [](const ProjectForms &forms, const QString &folder, QString *error) {
        return writeReportBatchPdf(forms.batch, folder, forms.project->path(), error);
    });
}

void ExportPdfFloor(benchmark::State &state)
{
    timedOutput(state, QStringLiteral("导出报表"), [](const ProjectForms &forms, const QString &folder, QString *) {
        QStringList written;
        int n = 0;
        for (const ReportBatchItem &item : forms.batch.items) {
            QVector<ReportLayout> layouts;
            for (const ReportForExport &report : item.reports)
                layouts.append(report.layout);
            const QString path = folder + QStringLiteral("/floor%1.pdf").arg(n++);
            if (drawStringsOnly(layouts, path))
                written << path;
        }
        return written;
    });
}

} // namespace

[[maybe_unused]] const bool table3PdfRegistered =
    registerWithFloor("Table3Pdf", Table3Pdf, Table3PdfFloor, {{1000, 1}});
[[maybe_unused]] const bool exportExcelRegistered = registerWithFloor("ExportExcel", ExportExcel, ExportExcelFloor, {{100, 1}});
[[maybe_unused]] const bool exportPdfRegistered = registerWithFloor("ExportPdf", ExportPdf, ExportPdfFloor, {{100, 1}});
