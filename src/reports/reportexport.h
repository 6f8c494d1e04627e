#pragma once

#include "platform/report/reportlayout.h"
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

// The n-th file of an export: the export folder, n with at least two digits,
// then the report name made fit for a file name (pathComponent), then the
// extension: 01表一.pdf.
QString reportExportPath(int n, const QString &reportName, ReportExportKind kind);

// The workbook a report export merges into (without folder or extension):
// the project file's title, "_" and the item's name after its first "]"
// (the item code in brackets left off).
QString reportWorkbookName(const QString &projectPath, const QString &itemName);

// One sheet laid out as the report's pages: the title and header boxes in
// rows above, merged over the columns they cover; the column header with
// its merged cells, repeated on every printed page; the detail rows of all
// pages (blank fill rows left out) with numbers as numbers in the column's
// format ("0.00"), texts as texts, borders as the report draws them; then
// the footer boxes. Boxes whose text differs from page to page (page
// numbers) are left out: the sheet's printed footer numbers its pages
// ("第 n 页"). Column widths and row heights as on paper; the report's
// paper, orientation and margins.
SheetLayout reportSheet(const ReportLayout &layout, const QString &name);

struct ReportForExport
{
    QString name;
    ReportLayout layout;
};

// Writes one report to path: a PDF (fonts embedded) or a workbook of one
// sheet named after the report.
bool exportReportFile(const ReportForExport &report, ReportExportKind kind, const QString &path,
                      QString *error = nullptr);

// Exports the reports one file each into the export folder, numbered in
// order (reportExportPath), after deleting the folder's earlier files of
// that kind. Returns the files written; stops at the first failure with its
// reason in error.
QStringList exportReports(const QVector<ReportForExport> &reports, ReportExportKind kind,
                          QString *error = nullptr);

} // namespace Quadrel
