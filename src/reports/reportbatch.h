#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "platform/ui/canceller.h"
#include "platform/xlsx/workbookmerge.h"
#include "reports/reportexport.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QPagedPaintDevice;

namespace Quadrel {

// The reports of several items printed or exported in one run, from the
// item tree.

// The reports of one item of a batch, laid out.
struct ReportBatchItem
{
    QString code; // 项目编号
    QString name; // 项目名称
    QVector<ReportForExport> reports;
};

struct ReportBatch
{
    QVector<ReportBatchItem> items;
    // Items without a gcxx row and reports that could not be loaded, as
    // "item: report" texts; they are left out, the rest is laid out.
    QStringList skipped;

    QVector<ReportLayout> layouts() const;
};

// Lays out the reports named reportNames (in that order) for each item of
// itemCodes (in that order). The pending recomputation (zjs) of the current
// item runs first; each item then becomes the item the queries read, its fee
// totals are loaded from its tables, and each report is loaded from the
// report list, prepared and laid out. Page numbers ([#总页#]) start at 1 and
// run on through the whole batch when continuousPages, else start at 1 for
// every item. The current item (code and name) and the fee totals are as
// they were (after the recomputation) when this returns. False, with the
// reason, when the recomputation fails or the user stops a report's query
// through canceller (reportQueryCancelledMessage); nothing is laid out then.
bool layoutReportBatch(AppState &state, FeeTotals &totals, const QStringList &itemCodes,
                       const QStringList &reportNames, bool continuousPages, ReportBatch *batch,
                       QString *error = nullptr, Canceller *canceller = nullptr);

// Prints the whole batch as one job on device (a QPrinter set up already).
bool printReportBatch(QPagedPaintDevice &device, const ReportBatch &batch, QString *error = nullptr);

// One PDF per item, with its reports in order, in folder, named
// outputBaseName(projectPath, item name) + ".pdf", numbered "(2)" … when
// taken. Returns the files written; stops at the first failure.
QStringList writeReportBatchPdf(const ReportBatch &batch, const QString &folder, const QString &projectPath,
                                QString *error = nullptr);

// One merged workbook per item (exportReportWorkbook), named
// outputBaseName(projectPath, item name) in where.programFolder's 我的工程,
// numbered "(2)" … when taken. Returns the merged workbooks written; stops
// at the first failure.
QStringList exportReportBatchExcel(const ReportBatch &batch, const QString &projectPath, const MergeFolders &where,
                                   QString *error = nullptr,
                                   const ProgramStarter &start = startInBackground);

} // namespace Quadrel
