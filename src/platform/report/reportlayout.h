#pragma once

#include "platform/report/reporttemplate.h"

#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace Quadrel {

// The rows a report prints: the query's column names and its rows. A
// template column finds its field by name, without regard to letter case.
struct ReportData
{
    QStringList columns;
    QVector<QVariantList> rows;
    // How many rows at the end close the table (its totals). The last page
    // never holds these alone: the row before them is carried over with them.
    int closingRows = 0;
};

// Texts may carry placeholders "[#name#]", replaced by the parameter of
// that name (empty when there is none). Three names are filled per page and
// win over parameters of the same name:
//   [#总页#]  the page's running number: the first page number handed to the
//             layout, plus the page's index. A batch hands each report the
//             number after the previous report's last page, so "第[#总页#]页"
//             counts on through all reports of the batch.
//   [#页码#]  the page's number within this report (1, 2, …).
//   [#页数#]  the number of pages of this report.
extern const QString ReportRunningPageParameter; // 总页
extern const QString ReportPageParameter;        // 页码
extern const QString ReportPageCountParameter;   // 页数

QString fillPlaceholders(const QString &text, const QHash<QString, QString> &parameters);

// A detail value as its column prints it: decimals < 0 gives the text as it
// stands; otherwise a number (or text that reads as one) rounded half away
// from zero to that many decimals and written with exactly that many; an
// empty value stays empty, text that is no number stays as it is.
QString formatReportValue(const QVariant &value, int decimals);

// A text box or a grid cell where it lands on the page. Rectangles are in
// millimetres from the paper's top-left corner; lines are the text broken
// where it is drawn.
struct ReportLaidText
{
    QRectF rect;
    QString text;
    QStringList lines;
    ReportAlignment alignment = ReportAlignment::Left;
    bool frame = false;
    int fontIndex = 0; // into ReportLayout::fonts
    // The box prints a page number or count, which a workbook numbers its
    // own way.
    bool pageNumbered = false;
};

// A cell of the column header or of a detail row. row/column place it in
// the header grid (rows of the header) or in the page's detail rows.
struct ReportLaidCell
{
    QRectF rect;
    QString text;
    QStringList lines;
    ReportAlignment alignment = ReportAlignment::Center;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int colSpan = 1;
    // Detail cells: the value as printed, a double for a number column
    // (rounded as shown), the text otherwise; invalid for blank rows.
    QVariant value;
};

struct ReportLaidRow
{
    int dataRow = -1; // index into ReportData::rows; -1 for a blank fill row
    double top = 0;
    double height = 0;
    QVector<ReportLaidCell> cells;
};

struct ReportLaidPage
{
    int runningNumber = 1; // [#总页#]
    int number = 1;        // [#页码#]
    QVector<ReportLaidText> boxes;
    QVector<ReportLaidCell> headerCells;
    QVector<ReportLaidRow> rows;
};

// A whole report laid out on its pages, in millimetres: what the painter
// draws, what the workbook export copies, what tests read.
struct ReportLayout
{
    QString paperName;
    QSizeF paperSize; // as printed: width and height swapped for landscape
    bool landscape = false;
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;
    bool background = false;
    double borderWidth = 1; // points
    QVector<ReportFont> fonts; // the fonts the boxes and cells name by index
    int detailFont = 0;
    int headerFont = 0;
    QVector<double> columnWidths;
    QVector<int> columnDecimals;
    int headerRowCount = 0;
    int firstPageNumber = 1;
    QVector<ReportLaidPage> pages;

    int pageCount() const { return int(pages.size()); }
    // The running number the next report of a batch starts at.
    int nextPageNumber() const { return firstPageNumber + pageCount(); }
};

// Lays out the report. Needs a QGuiApplication (text is measured with the
// fonts). Every report has at least one page.
ReportLayout layoutReport(const ReportTemplate &report, const QHash<QString, QString> &parameters,
                          const ReportData &data, int firstPageNumber = 1);

// Height of one text line of font, in millimetres, as the layout measures.
double reportLineHeightMm(const ReportFont &font);

// The size in millimetres a text box needs to show text in font on one line
// per line of the text, its padding included.
QSizeF reportTextBoxSizeMm(const ReportFont &font, const QString &text);

// Space between a cell's border and its text, millimetres.
constexpr double ReportCellPaddingX = 1.0;
constexpr double ReportCellPaddingY = 0.5;

} // namespace Quadrel
