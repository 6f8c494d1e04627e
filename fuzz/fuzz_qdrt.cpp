#include "fuzzinput.h"
#include "platform/report/reporttemplate.h"

// A report template as the report tree and the designer read it, then what
// every output does first with it: place its column header over its columns.
// A template that reads must also write back into one that reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Quadrel::ReportTemplate report;
    QString error;
    if (!report.loadFromText(QuadrelFuzz::bytes(data, size), &error))
        return 0;
    QVector<Quadrel::PlacedHeaderCell> cells;
    Quadrel::placeHeaderCells(report.columnHeader, report.detail.columns.size(), &cells, &error);
    Quadrel::ReportTemplate again;
    if (!again.loadFromText(report.toText(), &error))
        abort();
    return 0;
}
