#include "reports/reportexport.h"

#include "common/programfolder.h"
#include "platform/base/errortext.h"
#include "platform/report/reportpainter.h"
#include "platform/xlsx/explanationsheet.h"
#include "reports/outputfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace Quadrel {

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;

HAlign horizontal(ReportAlignment alignment)
{
    switch (alignment) {
    case ReportAlignment::Left:
        return HAlign::Left;
    case ReportAlignment::Center:
        return HAlign::Center;
    case ReportAlignment::Right:
        return HAlign::Right;
    }
    return HAlign::General;
}

PaperSize paperOf(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("A3"))
        return PaperSize::A3;
    if (upper == QLatin1String("A5"))
        return PaperSize::A5;
    if (upper == QLatin1String("B4"))
        return PaperSize::B4;
    if (upper == QLatin1String("B5"))
        return PaperSize::B5;
    if (upper == QLatin1String("LETTER"))
        return PaperSize::Letter;
    return PaperSize::A4;
}

QString numberFormat(int decimals)
{
    if (decimals <= 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

CellFormat fontFormat(const ReportLayout &layout, int fontIndex)
{
    CellFormat format;
    if (fontIndex >= 0 && fontIndex < layout.fonts.size()) {
        const ReportFont &font = layout.fonts.at(fontIndex);
        format.fontName = font.family;
        format.fontSize = font.size;
        format.bold = font.bold;
    }
    return format;
}

// The sheet columns a box covers: from the column its left edge falls in
// through the last column whose middle lies inside it.
std::pair<int, int> columnsCovered(const QVector<double> &edges, const QRectF &rect)
{
    const int count = int(edges.size()) - 1;
    int first = 0;
    while (first + 1 < count && edges.at(first + 1) <= rect.left() + 0.01)
        ++first;
    int last = first;
    while (last + 1 < count && (edges.at(last + 1) + edges.at(last + 2)) / 2 <= rect.right())
        ++last;
    return {first, last};
}

// Lays boxes out in sheet rows from row on, one row per distinct top edge,
// each box merged over the columns it covers; a box that finds its columns
// taken by a box to its left joins that box's text. With a page top given,
// the space above a row that no box fills becomes an empty row of its
// height, so that a page of boxes alone (a cover) keeps its places. Returns
// the next row.
int placeBoxes(SheetLayout &sheet, const ReportLayout &layout, const QVector<double> &edges,
               QVector<ReportLaidText> boxes, int row, double pageTop = -1)
{
    std::stable_sort(boxes.begin(), boxes.end(), [](const ReportLaidText &a, const ReportLaidText &b) {
        if (std::abs(a.rect.top() - b.rect.top()) > 0.5)
            return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });
    // Narrower gaps are the boxes' own spacing, not worth a row.
    constexpr double smallestGap = 3.0;
    double filledTo = pageTop;
    int i = 0;
    while (i < boxes.size()) {
        const double top = boxes.at(i).rect.top();
        if (pageTop >= 0 && top - filledTo >= smallestGap)
            sheet.rowHeights[row++] = (top - filledTo) * PointsPerMm;
        double height = 0;
        int nextFree = 0;
        int previous = -1; // index of the row's last cell in sheet.cells
        for (; i < boxes.size() && std::abs(boxes.at(i).rect.top() - top) <= 0.5; ++i) {
            const ReportLaidText &box = boxes.at(i);
            height = std::max(height, box.rect.height());
            auto [first, last] = columnsCovered(edges, box.rect);
            first = std::max(first, nextFree);
            // A box keeps a cell of its own (a signature beside the next)
            // while the row has columns left.
            last = std::max(last, first);
            if (first >= int(edges.size()) - 1) {
                if (previous >= 0 && !box.text.isEmpty())
                    sheet.cells[size_t(previous)].text += QLatin1Char(' ') + box.text;
                continue;
            }
            CellFormat format = fontFormat(layout, box.fontIndex);
            format.hAlign = horizontal(box.alignment);
            format.border = box.frame ? CellBorder::Thin : CellBorder::None;
            if (box.lines.size() > 1) {
                format.wrap = true;
                format.vAlign = VAlign::Top;
            }
            sheet.cells.push_back(SheetCell::textCell(row, first, box.text, format));
            previous = int(sheet.cells.size()) - 1;
            if (last > first)
                sheet.merges.push_back({row, first, row, last});
            nextFree = last + 1;
        }
        sheet.rowHeights[row] = height * PointsPerMm;
        filledTo = std::max(filledTo, top + height);
        ++row;
    }
    return row;
}

// Whether box prints the same on page. Page numbers do not: the workbook
// numbers its printed pages in the footer instead.
bool printsAlike(const ReportLaidText &box, const ReportLaidPage &page)
{
    return !box.pageNumbered && std::any_of(page.boxes.cbegin(), page.boxes.cend(), [&box](const ReportLaidText &b) {
        return b.rect == box.rect && b.text == box.text;
    });
}

// A page of boxes alone (a cover, an explanation): its columns are cut
// where boxes begin and end across the width inside the margins, so that
// each box lands in place and a box over the whole width is merged over
// all of them.
QVector<double> boxEdges(const ReportLayout &layout, const QVector<ReportLaidText> &boxes)
{
    const double left = layout.marginLeft;
    const double right = std::max(left + 1, layout.paperSize.width() - layout.marginRight);
    QVector<double> edges {left, right};
    for (const ReportLaidText &box : boxes)
        edges << std::clamp(box.rect.left(), left, right) << std::clamp(box.rect.right(), left, right);
    std::sort(edges.begin(), edges.end());
    QVector<double> distinct;
    for (double edge : edges) {
        if (distinct.isEmpty() || edge - distinct.last() > 0.5)
            distinct.append(edge);
    }
    distinct.last() = std::max(distinct.last(), right);
    return distinct;
}

} // namespace

QString reportExportExtension(ReportExportKind kind)
{
    return kind == ReportExportKind::Pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx");
}

QString reportExportFolder()
{
    return programFile(QStringLiteral("导出报表"));
}

namespace {

QString reportFileTitle(const QString &baseName, int n, const QString &reportName)
{
    return baseName + QLatin1Char('_') + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'))
        + safeNameComponent(reportName);
}

} // namespace

QString printFileTitle(const QString &baseName, const QStringList &reportNames)
{
    if (reportNames.size() == 1)
        return reportFileTitle(baseName, 1, reportNames.first());
    return baseName.isEmpty() ? QStringLiteral("报表") : baseName + QStringLiteral("_报表");
}

QString reportExportPath(const QString &baseName, int n, const QString &reportName, ReportExportKind kind)
{
    return reportExportFolder() + QLatin1Char('/') + reportFileTitle(baseName, n, reportName) + QLatin1Char('.')
        + reportExportExtension(kind);
}

QString formSheetName(const QString &reportName)
{
    static const QRegularExpression named(QStringLiteral("^(表[一二三四五]+[甲乙丙]?)(\\s*)(.*)$"));
    const QString name = reportName.trimmed();
    const QRegularExpressionMatch match = named.match(name);
    if (!match.hasMatch())
        return cleanSheetName(name);
    const QString form = match.captured(1);
    QString list = match.captured(3);
    if (list.size() > 1 && list.endsWith(QStringLiteral("表"))) {
        list.chop(1);
        for (const QString &origin : {QStringLiteral("国内"), QStringLiteral("引进")}) {
            if (list.startsWith(origin) && list.size() > origin.size())
                list = list.mid(origin.size());
        }
        return cleanSheetName(form + QStringLiteral("（") + list + QStringLiteral("）"));
    }
    if (list.isEmpty() || !match.captured(2).isEmpty())
        return cleanSheetName(form);
    return cleanSheetName(name);
}

SheetLayout reportSheet(const ReportLayout &layout, const QString &name)
{
    SheetLayout sheet;
    sheet.name = name;
    const int columnCount = int(layout.columnWidths.size());
    QVector<double> edges {layout.marginLeft};
    for (int c = 0; c < columnCount; ++c) {
        edges.append(edges.last() + layout.columnWidths.at(c));
        sheet.columnWidths[c] = columnWidthFromMm(layout.columnWidths.at(c));
    }
    const CellBorder border = layout.borderWidth >= 2 ? CellBorder::Medium : CellBorder::Thin;

    int row = 0;
    if (!layout.pages.isEmpty() && columnCount == 0) {
        const ReportLaidPage &page = layout.pages.first();
        QVector<ReportLaidText> boxes;
        for (const ReportLaidText &box : page.boxes) {
            if (!box.pageNumbered)
                boxes.append(box);
        }
        edges = boxEdges(layout, boxes);
        for (int c = 0; c + 1 < edges.size(); ++c)
            sheet.columnWidths[c] = columnWidthFromMm(edges.at(c + 1) - edges.at(c));
        placeBoxes(sheet, layout, edges, boxes, row, layout.marginTop);
    } else if (!layout.pages.isEmpty()) {
        const ReportLaidPage &first = layout.pages.first();
        const ReportLaidPage &lastPage = layout.pages.last();
        // The detail area: below the column header, above the footer band.
        double gridTop = first.rows.isEmpty() ? 0 : first.rows.first().top;
        for (const ReportLaidCell &cell : first.headerCells)
            gridTop = gridTop == 0 ? cell.rect.top() : std::min(gridTop, cell.rect.top());
        // The title and header boxes, those that print alike on every page.
        QVector<ReportLaidText> above;
        for (const ReportLaidText &box : first.boxes) {
            if (box.rect.top() < gridTop - 0.01 && printsAlike(box, lastPage))
                above.append(box);
        }
        row = placeBoxes(sheet, layout, edges, above, row);

        const int headerTop = row;
        for (const ReportLaidCell &cell : first.headerCells) {
            CellFormat format = fontFormat(layout, layout.headerFont);
            format.hAlign = horizontal(cell.alignment);
            format.wrap = true;
            format.border = border;
            const int r = headerTop + cell.row;
            sheet.cells.push_back(SheetCell::textCell(r, cell.column, cell.text, format));
            if (cell.rowSpan > 1 || cell.colSpan > 1)
                sheet.merges.push_back({r, cell.column, r + cell.rowSpan - 1, cell.column + cell.colSpan - 1});
            const double height = cell.rect.height() / cell.rowSpan * PointsPerMm;
            for (int rr = r; rr < r + cell.rowSpan; ++rr)
                sheet.rowHeights[rr] = std::max(sheet.rowHeights[rr], height);
        }
        row = headerTop + layout.headerRowCount;
        // Every printed page repeats the form's title and header lines with
        // the column header, as every page of the PDF shows them.
        if (row > 0) {
            sheet.page.repeatFirstRow = 0;
            sheet.page.repeatLastRow = row - 1;
        }

        for (const ReportLaidPage &page : layout.pages) {
            for (const ReportLaidRow &laid : page.rows) {
                if (laid.dataRow < 0)
                    continue;
                for (const ReportLaidCell &cell : laid.cells) {
                    CellFormat format = fontFormat(layout, layout.detailFont);
                    format.hAlign = horizontal(cell.alignment);
                    format.wrap = cell.lines.size() > 1;
                    format.border = border;
                    const int decimals = layout.columnDecimals.value(cell.column, -1);
                    if (cell.value.typeId() == QMetaType::Double && decimals >= 0) {
                        format.numberFormat = numberFormat(decimals);
                        sheet.cells.push_back(SheetCell::numberCell(row, cell.column, cell.value.toDouble(), format));
                    } else if (!cell.text.isEmpty()) {
                        sheet.cells.push_back(SheetCell::textCell(row, cell.column, cell.text, format));
                    } else {
                        SheetCell blank;
                        blank.row = row;
                        blank.column = cell.column;
                        blank.format = format;
                        sheet.cells.push_back(blank);
                    }
                }
                sheet.rowHeights[row] = laid.height * PointsPerMm;
                ++row;
            }
        }

        // The footer boxes of the last page, below its rows.
        double gridBottom = 0;
        for (const ReportLaidRow &laid : lastPage.rows)
            gridBottom = std::max(gridBottom, laid.top + laid.height);
        gridBottom = std::max(gridBottom, gridTop);
        QVector<ReportLaidText> below;
        for (const ReportLaidText &box : lastPage.boxes) {
            if (box.rect.top() >= gridBottom - 0.01 && printsAlike(box, first))
                below.append(box);
        }
        if (!below.isEmpty())
            placeBoxes(sheet, layout, edges, below, row + 1);
    }

    sheet.page.paper = paperOf(layout.paperName);
    sheet.page.landscape = layout.landscape;
    sheet.page.marginLeft = layout.marginLeft;
    sheet.page.marginRight = layout.marginRight;
    sheet.page.marginTop = layout.marginTop;
    sheet.page.marginBottom = layout.marginBottom;
    // One page wide, as on paper; as many pages down as the rows take.
    sheet.page.fitToWidth = 1;
    sheet.page.fitToHeight = 0;
    // Numbered within the form, as its pages are on paper: each sheet starts
    // at 1 again, where a spreadsheet would number on through the workbook
    // (whose page count is the workbook's too, so no 共 M 页 here). The
    // number stands halfway down the bottom margin: a footer set deeper than
    // the margin is not printed.
    sheet.page.footer = QStringLiteral("&C第 &P 页");
    sheet.page.firstPageNumber = 1;
    sheet.page.headerMargin = layout.marginTop / 2;
    sheet.page.footerMargin = layout.marginBottom / 2;
    return sheet;
}

bool exportReportFile(const ReportForExport &report, ReportExportKind kind, const QString &path, QString *error)
{
    if (kind == ReportExportKind::Pdf)
        return writeReportPdf(path, {report.layout}, error);
    WorkbookLayout workbook;
    workbook.sheets.push_back(reportSheet(report.layout, formSheetName(report.name)));
    return writeWorkbook(workbook, path, error);
}

QStringList exportReports(const QVector<ReportForExport> &reports, ReportExportKind kind, const QString &folder,
                          const QString &baseName, QString *error)
{
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("无法创建文件夹：") + folder);
        return {};
    }
    QStringList written;
    int n = 1;
    for (const ReportForExport &report : reports) {
        const QString path =
            unusedOutputPath(folder, reportFileTitle(baseName, n++, report.name), reportExportExtension(kind));
        if (!exportReportFile(report, kind, path, error))
            return written;
        written << path;
    }
    return written;
}

namespace {

// The reports merged by the workbook merger program, which reads one
// workbook per report from a folder of their own under the export folder
// (the export folder may hold anybody's files, none of which belong in
// this workbook) in its own time.
QString handToMerger(const QVector<ReportForExport> &reports, const QString &baseName, const MergeFolders &where,
                     QString *error, const ProgramStarter &start)
{
    QDir().mkpath(reportExportFolder());
    QTemporaryDir parts(reportExportFolder() + QStringLiteral("/.工作簿-XXXXXX"));
    if (!parts.isValid()) {
        setError(error, parts.errorString());
        return {};
    }
    const QStringList files = exportReports(reports, ReportExportKind::Excel, parts.path(), baseName, error);
    if (files.size() != reports.size())
        return {};
    const QString name = unusedOutputName(where.programFolder + QStringLiteral("/我的工程"), baseName,
                                          reportExportExtension(ReportExportKind::Excel));
    QString failure;
    const QString merged = MergeExcelWorkbooks(parts.path(), name, where, &failure, start);
    if (!failure.isEmpty())
        setError(error, failure);
    if (merged.isEmpty() && failure.isEmpty())
        parts.setAutoRemove(false);
    return merged;
}

} // namespace

WorkbookLayout reportWorkbook(const QVector<ReportForExport> &reports, const QString &baseName)
{
    WorkbookLayout book;
    QStringList taken;
    int n = 1;
    for (const ReportForExport &report : reports) {
        SheetLayout sheet = reportSheet(report.layout, uniqueSheetName(formSheetName(report.name), &taken));
        if (isExplanationWorkbook(reportFileTitle(baseName, n, report.name)))
            layOutExplanation(sheet);
        book.sheets.push_back(std::move(sheet));
        ++n;
    }
    return book;
}

QString exportReportWorkbook(const QVector<ReportForExport> &reports, const QString &baseName,
                             const MergeFolders &where, QString *error, const ProgramStarter &start)
{
    if (reports.isEmpty())
        return {};
    if (!korrimatProgram(where.installFolder).isEmpty())
        return handToMerger(reports, baseName, where, error, start);
    const QString output = mergedWorkbookPath(
        where.programFolder, unusedOutputName(where.programFolder + QStringLiteral("/我的工程"), baseName,
                                              reportExportExtension(ReportExportKind::Excel)));
    if (output.isEmpty()) {
        setError(error, mergeFailedMessage(QStringLiteral("工作簿名称为空")));
        return {};
    }
    QDir().mkpath(QFileInfo(output).absolutePath());
    QString reason;
    if (!writeWorkbook(reportWorkbook(reports, baseName), output, &reason)) {
        setError(error, mergeFailedMessage(reason));
        return {};
    }
    return output;
}

QString printFailureMessage(const QString &reason)
{
    const QString why = reason.isEmpty() ? QStringLiteral("打印机没有接受输出") : reason;
    return QStringLiteral("报表没有打印：") + why;
}

QString unwrittenReportsMessage(const QStringList &reports)
{
    if (reports.isEmpty())
        return {};
    return QStringLiteral("下列报表无法读取，没有输出：\n") + reports.join(QLatin1Char('\n'));
}

} // namespace Quadrel
