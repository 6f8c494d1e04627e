#pragma once

#include "platform/report/reportlayout.h"

#include <QImage>
#include <QString>
#include <QVector>

class QPagedPaintDevice;
class QPainter;

namespace Quadrel {

// The one drawing of a laid-out report, for preview, printer, PDF and PNG.
// The background picture is drawn over the whole paper under everything
// else when the template asks for it and a picture is given.

// Paints one page with painter. The device's origin must be the paper's
// top-left corner; its resolution (logical dots per inch) scales the
// millimetres of the layout.
void paintReportPage(QPainter &painter, const ReportLayout &layout, int pageIndex, const QImage &background = {});

// Paints the reports one after another onto a paged device (a QPdfWriter,
// or a QPrinter in full-page mode), each page on the report's own paper, a
// new page for every page after the first. The device must not be painted
// on already. False with a message when the device cannot be painted on.
bool paintReports(QPagedPaintDevice &device, const QVector<ReportLayout> &reports, QString *error = nullptr,
                  const QImage &background = {});

// Writes the reports into one PDF file; the fonts are embedded.
bool writeReportPdf(const QString &path, const QVector<ReportLayout> &reports, QString *error = nullptr,
                    const QImage &background = {});

// One page as a picture on white paper, dpi dots per inch (for PNG).
QImage reportPageImage(const ReportLayout &layout, int pageIndex, int dpi = 150, const QImage &background = {});

} // namespace Quadrel
