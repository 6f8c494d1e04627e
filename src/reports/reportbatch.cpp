/*
 * Lays out chosen reports for several items into a ReportBatch, which is then printed, written as
 * one PDF per item, or exported as one workbook per item. layoutReportBatch first brings the
 * current item's tables up to date. It then switches the state's current item and fee totals to
 * each code in turn, and CurrentItemGuard restores both on every way out. Items or reports that
 * cannot be read are recorded in skipped rather than failing the batch.
 */
#include "reports/reportbatch.h"

#include "engine/feeformulas.h"
#include "engine/fullcomputation.h"
#include "platform/base/errortext.h"
#include "platform/report/reportpainter.h"
#include "reports/outputfiles.h"
#include "reports/reportpreparation.h"
#include "reports/reporttree.h"

#include <QDir>

namespace Quadrel {

namespace {

// Puts the current item and its totals back however the batch ends.
class CurrentItemGuard
{
public:
    // The code, the name and a copy of the totals are saved at construction. The destructor writes
    // them back on every return path, including errors and cancellation.
    CurrentItemGuard(AppState &state, FeeTotals &totals)
        : m_state(state), m_totals(totals), m_code(state.currentItemCode), m_name(state.currentItemName),
          m_saved(totals)
    {
    }
    ~CurrentItemGuard()
    {
        m_state.currentItemCode = m_code;
        m_state.currentItemName = m_name;
        m_totals = m_saved;
    }
    CurrentItemGuard(const CurrentItemGuard &) = delete;
    CurrentItemGuard &operator=(const CurrentItemGuard &) = delete;

private:
    AppState &m_state;
    FeeTotals &m_totals;
    QString m_code;
    QString m_name;
    FeeTotals m_saved;
};

} // namespace

QVector<ReportLayout> ReportBatch::layouts() const
{
    QVector<ReportLayout> all;
    // Layouts are flattened item by item and report by report, which is the order in which they
    // are printed.
    for (const ReportBatchItem &item : items)
        for (const ReportForExport &report : item.reports)
            all.append(report.layout);
    return all;
}

bool layoutReportBatch(AppState &state, FeeTotals &totals, const QStringList &itemCodes,
                       const QStringList &reportNames, bool continuousPages, ReportBatch *batch, QString *error,
                       Canceller *canceller)
{
    *batch = ReportBatch();
    // The current item's tables must be up to date before anything is read.
    if (!zjs(state.projectContext(), state.currentItemCode, state.exchangeRate, totals, error))
        return false;

    // The guard is created after zjs, so it saves the totals as zjs left them.
    CurrentItemGuard guard(state, totals);
    // With continuousPages the numbers run on across items; otherwise each item restarts at 1.
    // Within an item, each report starts where the previous one's layout ended.
    int pageNumber = 1;
    for (const QString &code : itemCodes) {
        bool found = false;
        const QVariant name = state.projectConnection.queryValue(
            QStringLiteral("SELECT 项目名称 FROM gcxx WHERE 项目编号=? ORDER BY id LIMIT 1"), {code}, &found);
        // An unknown code is skipped by its code. A report that fails to load is skipped as "item
        // name: report name".
        if (!found) {
            batch->skipped << code;
            continue;
        }
        if (!continuousPages)
            pageNumber = 1;
        // Each item's reports read its own rows and its own fee totals, or
        // every item would show the labour days and costs of the first.
        state.currentItemCode = code;
        state.currentItemName = name.toString();
        LoadFeeTotals(state.projectConnection, code, totals);

        ReportBatchItem item;
        item.code = code;
        item.name = name.toString();
        for (const QString &reportName : reportNames) {
            LoadedReport loaded;
            if (loadview(state.projectConnection, reportName, code, &loaded) != ReportLoadStatus::Loaded) {
                batch->skipped << item.name + QStringLiteral(": ") + reportName;
                continue;
            }
            const PreparedReport prepared = prepareReport(state, totals, loaded.report, canceller);
            // Cancelling discards the whole batch and returns false with the preparation's
            // message.
            if (prepared.cancelled) {
                *batch = ReportBatch();
                setError(error, prepared.message);
                return false;
            }
            ReportForExport report;
            report.name = reportName;
            report.layout = layoutReport(loaded.report, prepared.parameters, prepared.data, pageNumber);
            pageNumber = report.layout.nextPageNumber();
            item.reports.append(report);
        }
        // An item is kept even when all its reports were skipped. The writers below pass over such
        // items.
        batch->items.append(item);
    }
    return true;
}

bool printReportBatch(QPagedPaintDevice &device, const ReportBatch &batch, QString *error)
{
    const QVector<ReportLayout> all = batch.layouts();
    // An empty batch counts as success, and nothing is painted.
    if (all.isEmpty())
        return true;
    return paintReports(device, all, error);
}

QStringList writeReportBatchPdf(const ReportBatch &batch, const QString &folder, const QString &projectPath,
                                QString *error)
{
    QStringList written;
    // If the folder cannot be created, nothing is written and an empty list is returned with the
    // error set.
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("无法创建文件夹") + folder);
        return written;
    }
    for (const ReportBatchItem &item : batch.items) {
        if (item.reports.isEmpty())
            continue;
        QVector<ReportLayout> layouts;
        for (const ReportForExport &report : item.reports)
            layouts.append(report.layout);
        // Existing files are never replaced. An item whose name matches an earlier item, or an
        // earlier export, gets "(2)", "(3)" and so on.
        const QString path = unusedOutputPath(folder, outputBaseName(projectPath, item.name),
                                              reportExportExtension(ReportExportKind::Pdf));
        // On failure, the files written so far are still returned, so the caller can offer them.
        if (!writeReportPdf(path, layouts, error))
            return written;
        written << path;
    }
    return written;
}

QStringList exportReportBatchExcel(const ReportBatch &batch, const QString &projectPath, const MergeFolders &where,
                                   QString *error, const ProgramStarter &start)
{
    QStringList written;
    for (const ReportBatchItem &item : batch.items) {
        if (item.reports.isEmpty())
            continue;
        QString failure;
        const QString merged =
            exportReportWorkbook(item.reports, outputBaseName(projectPath, item.name), where, &failure, start);
        // Any failure text stops the loop with what has been written so far. An empty result with
        // no failure just adds no path.
        if (!failure.isEmpty()) {
            setError(error, failure);
            return written;
        }
        if (!merged.isEmpty())
            written << merged;
    }
    return written;
}

} // namespace Quadrel
