#include "platform/report/reportlayout.h"

#include "platform/numbers/rounding.h"
#include "platform/report/reportfont.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Quadrel {

const QString ReportRunningPageParameter = QStringLiteral("总页");
const QString ReportPageParameter = QStringLiteral("页码");
const QString ReportPageCountParameter = QStringLiteral("页数");

namespace {

// Text is measured on an image of this resolution: fine enough that the
// widths hold on a printer, independent of the screen.
constexpr double measureDpi = 600;
constexpr double mmPerInch = 25.4;
// Room for rounding in millimetre sums, far below anything printed.
constexpr double epsilon = 1e-6;

const QImage &measureDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = int(std::lround(measureDpi / mmPerInch * 1000));
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return image;
}

double pxToMm(double px)
{
    return px * mmPerInch / measureDpi;
}

// Where a box's text may not be broken: inside a number with the unit
// written right after it ("27.49工日", "5000.00元", "3%"), so that no amount
// is read apart from its unit. Pairs of start and end.
QVector<QPair<int, int>> numbersWithUnits(const QString &text)
{
    static const QRegularExpression numberWithUnit(
        QStringLiteral("\\d+(?:\\.\\d+)?(?:%|‰|[A-Za-z]+|\\p{Han}{1,2})?"),
        QRegularExpression::UseUnicodePropertiesOption);
    QVector<QPair<int, int>> spans;
    for (auto it = numberWithUnit.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() > 1)
            spans.append({int(match.capturedStart()), int(match.capturedEnd())});
    }
    return spans;
}

// Breaks text into the lines drawn in a width of widthMm; without wrap the
// text stays one line. With keepNumbers a line that would end inside a
// number and its unit ends before the number instead.
QStringList breakLines(const QString &text, const QFont &font, double widthMm, bool wrap, bool keepNumbers = false)
{
    if (text.isEmpty())
        return {};
    if (!wrap) {
        QString line = text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return {line};
    }
    QString prepared = text;
    prepared.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, font, &measureDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double widthPx = std::max(1.0, widthMm * measureDpi / mmPerInch);
    const QVector<QPair<int, int>> kept = keepNumbers ? numbersWithUnits(prepared) : QVector<QPair<int, int>>();
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(widthPx);
        const int end = line.textStart() + line.textLength();
        for (const QPair<int, int> &span : kept) {
            if (span.first > line.textStart() && span.first < end && end < span.second) {
                line.setNumColumns(span.first - line.textStart());
                break;
            }
        }
        QString piece = prepared.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back() == QLatin1Char(' ')))
            piece.chop(1);
        lines.append(piece);
    }
    layout.endLayout();
    return lines;
}

struct Measured
{
    QFont font;
    double lineHeight = 0;
};

class Measurer
{
public:
    explicit Measurer(QVector<ReportFont> *fonts) : m_fonts(fonts) {}

    // Index of the font in the layout's list, added when new.
    int indexOf(const ReportFont &font)
    {
        for (int i = 0; i < m_fonts->size(); ++i) {
            const ReportFont &f = m_fonts->at(i);
            if (f.family == font.family && f.size == font.size && f.bold == font.bold)
                return i;
        }
        ReportFont plain = font;
        plain.extra = {};
        m_fonts->append(plain);
        const QFont qfont = reportFont(plain);
        m_measured.append({qfont, pxToMm(QFontMetricsF(qfont, &measureDevice()).lineSpacing())});
        return int(m_fonts->size()) - 1;
    }
    const Measured &at(int index) const { return m_measured.at(index); }

private:
    QVector<ReportFont> *m_fonts;
    QVector<Measured> m_measured;
};

// A box's text wrapped in its width at the template's font; a text that
// needs more lines than the box is high (a long project name) is set
// smaller, half a point at a time, until it fits, so that it never runs
// into the line below. At the smallest readable size the lines that still
// do not fit are left out (one line at least stays).
void fitBox(ReportLaidText &laid, const ReportFont &font, Measurer &measurer)
{
    constexpr double smallestSize = 5;
    constexpr double step = 0.5;
    const double width = laid.rect.width() - 2 * ReportCellPaddingX;
    ReportFont fitted = font;
    for (;;) {
        laid.fontIndex = measurer.indexOf(fitted);
        const Measured &measured = measurer.at(laid.fontIndex);
        laid.lines = breakLines(laid.text, measured.font, width, true, true);
        const int room = std::max(1, int((laid.rect.height() + 1e-6) / measured.lineHeight));
        if (laid.lines.size() <= room)
            return;
        if (fitted.size - step < smallestSize) {
            laid.lines = laid.lines.mid(0, room);
            return;
        }
        fitted.size -= step;
    }
}

QVector<ReportLaidText> layBand(const ReportBand &band, double left, double top,
                                const QHash<QString, QString> &parameters, Measurer &measurer)
{
    QVector<ReportLaidText> boxes;
    for (const ReportTextBox &box : band.boxes) {
        ReportLaidText laid;
        laid.rect = box.rect.translated(left, top);
        laid.text = fillPlaceholders(box.text, parameters);
        fitBox(laid, box.font, measurer);
        laid.alignment = box.alignment;
        laid.frame = box.frame;
        for (const QString &name : {ReportPageParameter, ReportRunningPageParameter, ReportPageCountParameter})
            laid.pageNumbered = laid.pageNumbered || box.text.contains(QStringLiteral("[#") + name + QStringLiteral("#]"));
        boxes.append(laid);
    }
    return boxes;
}

int fieldIndex(const QStringList &columns, const QString &field)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// When the last page would hold nothing but the closing rows, rows of the
// page before come over until one that is no closing row has come, so a
// total is never printed on a page of its own. Nothing moves when that
// would leave the page before empty or overfill the last one. Returns
// where the last page's rows end.
double carryIntoLastPage(QVector<QVector<ReportLaidRow>> &pageRows, int firstClosingRow, double detailTop,
                         double footerTop, double end)
{
    if (pageRows.size() < 2 || pageRows.last().isEmpty() || pageRows.last().first().dataRow < firstClosingRow)
        return end;
    QVector<ReportLaidRow> &before = pageRows[pageRows.size() - 2];
    QVector<ReportLaidRow> last = pageRows.last();
    int take = 0;
    while (take < before.size() - 1) {
        ++take;
        if (before.at(before.size() - take).dataRow < firstClosingRow)
            break;
    }
    if (take == 0 || before.at(before.size() - take).dataRow >= firstClosingRow)
        return end;
    last = before.mid(before.size() - take) + last;
    double y = detailTop;
    for (ReportLaidRow &row : last) {
        row.top = y;
        y += row.height;
    }
    if (y > footerTop + epsilon)
        return end;
    before.resize(before.size() - take);
    pageRows.last() = last;
    return y;
}

// The blocks a detail prints side by side: one when its columns do not
// divide into them.
int blockCount(const ReportDetail &detail)
{
    const int columns = int(detail.columns.size());
    if (detail.blocks <= 1 || columns == 0 || columns % detail.blocks != 0)
        return 1;
    return detail.blocks;
}

// The first data row of each block: after the first, each begins at the
// next row holding the break value; what no break divides is shared out
// evenly over the blocks left.
QVector<int> blockStarts(const ReportDetail &detail, const ReportData &data, int blocks)
{
    QVector<int> starts {0};
    const int count = int(data.rows.size());
    const int field = detail.breakField.isEmpty() ? -1 : fieldIndex(data.columns, detail.breakField);
    const QString value = detail.breakValue.trimmed();
    while (starts.size() < blocks) {
        int next = -1;
        for (int r = starts.last() + 1; field >= 0 && r < count; ++r) {
            if (data.rows.at(r).value(field).toString().trimmed() == value) {
                next = r;
                break;
            }
        }
        if (next < 0) {
            const int left = blocks - int(starts.size()) + 1;
            next = starts.last() + (count - starts.last() + left - 1) / left;
        }
        starts.append(next);
    }
    return starts;
}

} // namespace

QString fillPlaceholders(const QString &text, const QHash<QString, QString> &parameters)
{
    if (!text.contains(QLatin1String("[#")))
        return text;
    // A value in brackets of its own, as 其中外币（[#外币名称#]）, takes its
    // brackets along when it is empty: paper shows no "（）".
    static const QRegularExpression placeholder(QStringLiteral("(（|\\()?\\[#(.*?)#\\](）|\\))?"));
    QString result;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(from, match.capturedStart() - from);
        const QString value = parameters.value(match.captured(2));
        const bool bracketed = match.hasCaptured(1) && match.hasCaptured(3);
        if (!bracketed || !value.isEmpty())
            result += match.captured(1) + value + match.captured(3);
        from = match.capturedEnd();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString formatReportValue(const QVariant &value, int decimals)
{
    if (!value.isValid() || value.isNull())
        return {};
    const QString text = value.toString();
    if (decimals < 0)
        return text;
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return text;
    return QString::number(roundHalfAway(number, decimals), 'f', decimals);
}

double reportLineHeightMm(const ReportFont &font)
{
    return pxToMm(QFontMetricsF(reportFont(font), &measureDevice()).lineSpacing());
}

QSizeF reportTextBoxSizeMm(const ReportFont &font, const QString &text)
{
    const QFontMetricsF metrics(reportFont(font), &measureDevice());
    const QStringList lines = text.split(QLatin1Char('\n'));
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A hair over the measured width, so the layout's own break of the same
    // text at the same width never wraps its last character.
    return QSizeF(pxToMm(std::ceil(widest) + 1) + 2 * ReportCellPaddingX,
                  pxToMm(metrics.lineSpacing()) * double(lines.size()) + 2 * ReportCellPaddingY);
}

ReportLayout layoutReport(const ReportTemplate &report, const QHash<QString, QString> &parameters,
                          const ReportData &data, int firstPageNumber)
{
    ReportLayout layout;
    Measurer measurer(&layout.fonts);
    const int detailFont = measurer.indexOf(report.detail.font);
    const int headerFont = measurer.indexOf(report.columnHeader.font);
    layout.detailFont = detailFont;
    layout.headerFont = headerFont;

    const ReportPageSetup &page = report.page;
    const QSizeF paper = reportPageSizeMm(page.size);
    layout.paperName = page.size;
    layout.landscape = page.landscape;
    layout.paperSize = page.landscape ? paper.transposed() : paper;
    layout.marginLeft = page.marginLeft;
    layout.marginTop = page.marginTop;
    layout.marginRight = page.marginRight;
    layout.marginBottom = page.marginBottom;
    layout.background = report.background;
    layout.borderWidth = report.borderWidth;
    layout.firstPageNumber = firstPageNumber;

    const int columnCount = int(report.detail.columns.size());
    QVector<double> columnLeft;
    double x = page.marginLeft;
    for (const ReportColumn &column : report.detail.columns) {
        columnLeft.append(x);
        layout.columnWidths.append(column.width);
        layout.columnDecimals.append(column.decimals());
        x += column.width;
    }
    columnLeft.append(x);

    // The column header: the template's rows, or one row of the captions
    // (also for a template built in code whose spans do not fit).
    QVector<PlacedHeaderCell> placed;
    int headerRows = int(report.columnHeader.rows.size());
    if (headerRows == 0 || !placeHeaderCells(report.columnHeader, columnCount, &placed)) {
        placed.clear();
        headerRows = columnCount > 0 ? 1 : 0;
        for (int c = 0; c < columnCount; ++c)
            placed.append({report.detail.columns.at(c).caption, 0, c, 1, 1});
    }
    layout.headerRowCount = headerRows;

    const double bodyTop = page.marginTop;
    const double headerTop = bodyTop + report.title.height + report.header.height;
    const double detailTop = headerTop + headerRows * report.columnHeader.rowHeight;
    const double footerTop = layout.paperSize.height() - page.marginBottom - report.footer.height;

    QVector<ReportLaidCell> headerCells;
    for (const PlacedHeaderCell &p : placed) {
        ReportLaidCell cell;
        cell.rect = QRectF(columnLeft.at(p.column), headerTop + p.row * report.columnHeader.rowHeight,
                           columnLeft.at(p.column + p.colSpan) - columnLeft.at(p.column),
                           p.rowSpan * report.columnHeader.rowHeight);
        cell.text = fillPlaceholders(p.text, parameters);
        cell.lines = breakLines(cell.text, measurer.at(headerFont).font, cell.rect.width() - 2 * ReportCellPaddingX, true);
        cell.alignment = ReportAlignment::Center;
        cell.row = p.row;
        cell.column = p.column;
        cell.rowSpan = p.rowSpan;
        cell.colSpan = p.colSpan;
        headerCells.append(cell);
    }

    // Detail rows, page by page; a row taller than a whole page still gets
    // a page of its own (running into the footer) rather than stopping the
    // report.
    QVector<int> fields;
    for (const ReportColumn &column : report.detail.columns)
        fields.append(fieldIndex(data.columns, column.field));
    const double lineHeight = measurer.at(detailFont).lineHeight;

    // The rows of each block: where its run of data rows begins and ends.
    const int blocks = blockCount(report.detail);
    const int blockColumns = columnCount / blocks;
    const QVector<int> starts = blockStarts(report.detail, data, blocks);
    int lines = 0;
    for (int b = 0; b < blocks; ++b)
        lines = std::max(lines, (b + 1 < blocks ? starts.at(b + 1) : int(data.rows.size())) - starts.at(b));

    QVector<QVector<ReportLaidRow>> pageRows(1);
    double y = detailTop;
    for (int line = 0; line < lines; ++line) {
        ReportLaidRow row;
        row.height = report.detail.rowHeight;
        for (int c = 0; c < columnCount; ++c) {
            const int b = c / blockColumns;
            const int r = starts.at(b) + line;
            const int end = b + 1 < blocks ? starts.at(b + 1) : int(data.rows.size());
            const bool filled = r < end;
            if (filled && row.dataRow < 0)
                row.dataRow = r;
            const ReportColumn &column = report.detail.columns.at(c);
            const int field = fields.at(c);
            const QVariantList empty;
            const QVariantList &source = filled ? data.rows.at(r) : empty;
            const QVariant raw = field >= 0 && field < source.size() ? source.at(field) : QVariant();
            ReportLaidCell cell;
            cell.text = formatReportValue(raw, column.decimals());
            if (column.decimals() >= 0 && !cell.text.isEmpty()) {
                bool ok = false;
                const double shown = cell.text.toDouble(&ok);
                cell.value = ok ? QVariant(shown) : QVariant(cell.text);
            } else {
                cell.value = cell.text;
            }
            cell.lines = breakLines(cell.text, measurer.at(detailFont).font,
                                    column.width - 2 * ReportCellPaddingX, column.wrap);
            cell.alignment = column.alignment;
            cell.column = c;
            row.height = std::max(row.height, cell.lines.size() * lineHeight + 2 * ReportCellPaddingY);
            row.cells.append(cell);
        }
        if (y + row.height > footerTop + epsilon && !pageRows.last().isEmpty()) {
            pageRows.append(QVector<ReportLaidRow>());
            y = detailTop;
        }
        row.top = y;
        y += row.height;
        pageRows.last().append(row);
    }
    if (data.closingRows > 0 && blocks == 1)
        y = carryIntoLastPage(pageRows, int(data.rows.size()) - data.closingRows, detailTop, footerTop, y);
    if (report.fillBlankRows) {
        while (y + report.detail.rowHeight <= footerTop + epsilon) {
            ReportLaidRow blank;
            blank.top = y;
            blank.height = report.detail.rowHeight;
            for (int c = 0; c < columnCount; ++c) {
                ReportLaidCell cell;
                cell.column = c;
                cell.alignment = report.detail.columns.at(c).alignment;
                blank.cells.append(cell);
            }
            pageRows.last().append(blank);
            y += blank.height;
        }
    }

    const int pageCount = int(pageRows.size());
    QHash<QString, QString> pageParameters = parameters;
    pageParameters.insert(ReportPageCountParameter, QString::number(pageCount));
    for (int p = 0; p < pageCount; ++p) {
        ReportLaidPage laid;
        laid.number = p + 1;
        laid.runningNumber = firstPageNumber + p;
        pageParameters.insert(ReportPageParameter, QString::number(laid.number));
        pageParameters.insert(ReportRunningPageParameter, QString::number(laid.runningNumber));
        laid.boxes = layBand(report.title, page.marginLeft, bodyTop, pageParameters, measurer);
        laid.boxes += layBand(report.header, page.marginLeft, bodyTop + report.title.height, pageParameters, measurer);
        laid.boxes += layBand(report.footer, page.marginLeft, footerTop, pageParameters, measurer);
        laid.headerCells = headerCells;
        laid.rows = pageRows.at(p);
        for (int r = 0; r < laid.rows.size(); ++r) {
            ReportLaidRow &row = laid.rows[r];
            for (int c = 0; c < row.cells.size(); ++c) {
                ReportLaidCell &cell = row.cells[c];
                cell.row = r;
                cell.rect = QRectF(columnLeft.at(c), row.top, columnLeft.at(c + 1) - columnLeft.at(c), row.height);
            }
        }
        layout.pages.append(laid);
    }
    return layout;
}

} // namespace Quadrel
