#pragma once

#include "platform/report/reportlayout.h"
#include "platform/xlsx/workbookmerge.h"
#include "platform/xlsx/workbookwriter.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace Quadrel {

// Export of laid-out reports to PDF files and Excel workbooks.

enum class ReportExportKind { Pdf, Excel };

// "pdf" or "xlsx".
QString reportExportExtension(ReportExportKind kind);

// The folder exports are written to: 导出报表 in the program folder.
QString reportExportFolder();

// The n-th file of an item's export in the export folder: the item's
// outputBaseName, "_", n with at least two digits, the report name made
// safe (safeNameComponent), the extension: 光缆工程_架空光缆_01表一.pdf.
// An export writes there unless the file exists (see exportReports).
QString reportExportPath(const QString &baseName, int n, const QString &reportName, ReportExportKind kind);

// The name of a print job and of the PDF it writes when printed to a file:
// one report as its export names it (光缆工程_架空光缆_01表一), several as
// baseName + "_报表".
QString printFileTitle(const QString &baseName, const QStringList &reportNames);

// One sheet laid out as the report's pages: the title and header boxes in
// rows above, each in cells of its own merged over the columns it covers;
// the column header with its merged cells; title, header and column header
// repeated on every printed page (print titles); the detail rows of all
// pages (blank fill rows left out) with numbers as numbers in the column's
// format ("0.00"), texts as texts, borders as the report draws them; then
// the footer boxes, each signature in its own cells. Boxes that print a
// page number, and others whose text differs from page to page, are left
// out: the sheet's printed footer alone numbers its pages within the form
// ("第 n 页", from 1 on every sheet).
// Column widths and row heights as on paper; the report's paper,
// orientation and margins; printed one page wide. A report without detail
// columns (a cover) is its boxes in place, on columns cut at their edges.
SheetLayout reportSheet(const ReportLayout &layout, const QString &name);

// The sheet a report gets in a workbook, named by its form: a report
// named by a form and what it lists gives the form with the list in
// brackets ("表四甲 国内主要材料表": 表四甲（主要材料）, domestic and
// imported going without saying in 甲 and 乙); a form and a description
// gives the form ("表五甲 工程其他费用": 表五甲); any other name stays. Made a
// name Excel accepts (cleanSheetName).
QString formSheetName(const QString &reportName);

struct ReportForExport
{
    QString name;
    ReportLayout layout;
};

// Writes one report to path: a PDF (fonts embedded) or a workbook of one
// sheet named by its form (formSheetName).
bool exportReportFile(const ReportForExport &report, ReportExportKind kind, const QString &path,
                      QString *error = nullptr);

// Exports the reports one file each into folder, named as reportExportPath
// names them (baseName, the number in order, the report); a file already
// there is kept and the new one is numbered "(2)", "(3)" … . Returns the
// files written; stops at the first failure with its reason in error.
QStringList exportReports(const QVector<ReportForExport> &reports, ReportExportKind kind, const QString &folder,
                          const QString &baseName, QString *error = nullptr);

// The reports of one item as one workbook: a sheet per report in order,
// each as it is exported alone (reportSheet), named by its form
// (formSheetName), numbered "(2)" … when another sheet has that name; an
// explanation (a report whose export file, reportExportPath, would be named
// 编制说明) has its long text laid out line by line. The same sheets a
// merge (MergeExcelWorkbooks) of one workbook per report gives.
WorkbookLayout reportWorkbook(const QVector<ReportForExport> &reports, const QString &baseName);

// Writes reportWorkbook() at once to baseName.xlsx in where.programFolder's
// 我的工程, numbered "(2)" … when that name is taken, and returns it. When
// the workbook merger program is installed (korrimatProgram) the merge is
// handed to it instead: each report exported to a workbook of its own in a
// private folder under the export folder, and MergeExcelWorkbooks; the
// result is then empty. Empty with the reason in error on a failure.
QString exportReportWorkbook(const QVector<ReportForExport> &reports, const QString &baseName,
                             const MergeFolders &where, QString *error = nullptr,
                             const ProgramStarter &start = startInBackground);

// The message of a print job that failed; reason is the device's own
// message, when it gave one.
QString printFailureMessage(const QString &reason);

// The message naming the reports an output left out (each "name：reason" or
// just the name), one a line, so that a partial output is never taken for a
// whole one; empty when nothing was left out.
QString unwrittenReportsMessage(const QStringList &reports);

} // namespace Quadrel
