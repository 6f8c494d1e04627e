/*
 * Prints laid-out reports through the shared report painter, and feeds a print preview from a
 * source of layouts. printReports switches the printer to full-page mode before painting.
 * connectReportPreview asks the source for fresh layouts on every paint request and prints them
 * into the preview's own printer.
 */
#include "platform/report/preview/reportpreview.h"

#include "platform/report/reportpainter.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>

namespace Quadrel {

bool printReports(QPrinter &printer, const QVector<ReportLayout> &reports, QString *error, const QImage &background)
{
    // Full-page mode is set before painting so that the printer adds no margins of its own to the
    // layout's.
    printer.setFullPage(true);
    return paintReports(printer, reports, error, background);
}

bool hasDefaultPrinter()
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

QMetaObject::Connection connectReportPreview(QPrintPreviewWidget *preview,
                                             std::function<QVector<ReportLayout>()> source,
                                             const QImage &background)
{
    return QObject::connect(preview, &QPrintPreviewWidget::paintRequested, preview,
                            [source = std::move(source), background](QPrinter *printer) {
                                // The error is dropped here because a preview has nowhere to
                                // report it, and source() runs anew on each request.
                                printReports(*printer, source(), nullptr, background);
                            });
}

} // namespace Quadrel
