#pragma once

#include "platform/report/reportlayout.h"

#include <QImage>
#include <QMetaObject>
#include <QVector>

#include <functional>

class QPrinter;
class QPrintPreviewWidget;

namespace Quadrel {

// Prints laid-out reports on printer (in full-page mode, so the layout's
// margins are the only ones); see paintReports.
bool printReports(QPrinter &printer, const QVector<ReportLayout> &reports, QString *error = nullptr,
                  const QImage &background = {});

// Whether the system names a default printer: without one a job sent
// without the print dialog goes nowhere.
bool hasDefaultPrinter();

// Lets preview draw its pages from the reports source gives each time it
// asks (paintRequested: on showing and on every updatePreview()), so the
// preview always shows the current data. The layouts are the caller's: a
// preview numbers its pages as the source laid them out and moves no page
// counter on.
QMetaObject::Connection connectReportPreview(QPrintPreviewWidget *preview,
                                             std::function<QVector<ReportLayout>()> source,
                                             const QImage &background = {});

} // namespace Quadrel
