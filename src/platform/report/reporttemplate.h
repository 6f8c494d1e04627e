#pragma once

#include <QJsonObject>
#include <QRectF>
#include <QString>
#include <QVector>

namespace Quadrel {

// A report template (.qdrt): a JSON object. Lengths are millimetres, font
// sizes points. Every object keeps the keys this program does not know in
// `extra`, and writes them back on save, so a file written by a newer
// program or edited by hand loses nothing when it passes through this one.
//
// {
//   "format": "qdrt", "version": 1,
//   "page": { "size": "A4", "orientation": "portrait",
//             "margins": { "left": 15, "top": 15, "right": 15, "bottom": 15 } },
//   "background": false,          // show the program folder's background picture
//   "table": "B3J",               // upper-case table the parameters key on
//   "query": "select ... from b3j order by ...",   // no where clause
//   "allItems": false,            // true: the query spans all items
//   "borderWidth": 1,             // detail grid lines, points
//   "fillBlankRows": false,       // fill each page's free detail rows with empty rows
//   "title":  { "height": 20, "boxes": [ box, ... ] },   // on every page, at the top
//   "header": { "height": 15, "boxes": [ ... ] },        // below the title
//   "footer": { "height": 10, "boxes": [ ... ] },        // at the foot of every page
//   "columnHeader": { "rowHeight": 8, "font": font,
//                     "rows": [ [ { "text": "序号", "colSpan": 1, "rowSpan": 2 }, ... ], ... ] },
//   "detail": { "rowHeight": 6, "font": font,
//               "columns": [ { "field": "序号", "caption": "序号", "width": 10,
//                              "align": "center", "format": "", "wrap": false }, ... ],
//               "blocks": 1,                                    // optional
//               "blockBreak": { "field": "序号", "value": "二" } } // optional
// }
// box:  { "text": "第[#总页#]页", "rect": { "x": 0, "y": 0, "width": 40, "height": 6 },
//         "font": font, "align": "left" | "center" | "right", "frame": false }
//       (rect relative to the band's top-left corner inside the margins)
// font: { "family": "宋体", "size": 9, "bold": false }
//
// The column header's rows (at most ReportMaxHeaderRows) place their cells as a table
// does: each cell takes the next detail column not yet covered by a cell of
// a row above that spans down; the spans of every row must cover exactly the
// detail columns. Column formats: "" (text as it stands), "0" or "0." with
// zeros ("0.00": two decimals, rounded half away from zero).
//
// Blocks print a short table in halves side by side, as 表二 stands on its
// page: the columns fall into that many groups of equal count, and the rows
// run down the first group, then down the next from the row blockBreak
// names (the first row whose field holds the value, compared trimmed), and
// so on; without a break, or when no row holds it, the rows are shared out
// evenly. Columns that do not divide into the groups print as one block.

// Enough rows for the forms whose captions stand in three rows above the
// row of column numerals (表四乙: 合价 / 折合人民币 / 除税价, then I … XIV).
constexpr int ReportMaxHeaderRows = 4;

enum class ReportAlignment { Left, Center, Right };

struct ReportFont
{
    QString family = QStringLiteral("宋体");
    double size = 9;
    bool bold = false;
    QJsonObject extra;
};

struct ReportTextBox
{
    QString text;
    QRectF rect;
    ReportFont font;
    ReportAlignment alignment = ReportAlignment::Left;
    bool frame = false;
    QJsonObject extra;
};

struct ReportBand
{
    double height = 0;
    QVector<ReportTextBox> boxes;
    QJsonObject extra;
};

struct ReportHeaderCell
{
    QString text;
    int colSpan = 1;
    int rowSpan = 1;
    QJsonObject extra;
};

struct ReportColumnHeader
{
    double rowHeight = 8;
    ReportFont font;
    QVector<QVector<ReportHeaderCell>> rows;
    QJsonObject extra;
};

struct ReportColumn
{
    QString field;
    QString caption;
    double width = 20;
    ReportAlignment alignment = ReportAlignment::Left;
    QString format;
    bool wrap = false;
    QJsonObject extra;

    // Decimals of a number format, -1 for a text column.
    int decimals() const;
};

struct ReportDetail
{
    double rowHeight = 6;
    ReportFont font;
    QVector<ReportColumn> columns;
    int blocks = 1;
    QString breakField;
    QString breakValue;
    QJsonObject extra;
};

struct ReportPageSetup
{
    QString size = QStringLiteral("A4");
    bool landscape = false;
    double marginLeft = 15;
    double marginTop = 15;
    double marginRight = 15;
    double marginBottom = 15;
    QJsonObject extra;
    QJsonObject marginsExtra;
};

struct ReportTemplate
{
    ReportPageSetup page;
    bool background = false;
    QString table;
    QString query;
    bool allItems = false;
    double borderWidth = 1;
    bool fillBlankRows = false;
    ReportBand title;
    ReportBand header;
    ReportBand footer;
    ReportColumnHeader columnHeader;
    ReportDetail detail;
    QJsonObject extra;

    // Reads a template; false with a message naming what is wrong for text
    // that is not a template of this program. The template is left as it was
    // on failure.
    bool loadFromText(const QByteArray &text, QString *error = nullptr);
    bool loadFromFile(const QString &path, QString *error = nullptr);
    QByteArray toText() const;
    // Written through a temporary file, so a failed save leaves the old file.
    bool saveToFile(const QString &path, QString *error = nullptr) const;
};

// A column header cell at its place in the grid of header rows × detail
// columns.
struct PlacedHeaderCell
{
    QString text;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int colSpan = 1;
};

// Places the column header's cells (see above); false with a message when
// the spans overlap, leave a gap or run past the columns or rows.
bool placeHeaderCells(const ReportColumnHeader &header, int columnCount,
                      QVector<PlacedHeaderCell> *cells, QString *error = nullptr);

// The page sizes a template may name, in millimetres (portrait).
QSizeF reportPageSizeMm(const QString &name, bool *known = nullptr);

} // namespace Quadrel
