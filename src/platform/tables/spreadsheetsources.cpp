// Workbooks as tables: .xlsx through platform/xlsx, .xls through FreeXL.

#include "platform/tables/tabletext.h"
#include "platform/xlsx/workbookreader.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <cmath>

#include <freexl.h>

namespace Quadrel {
namespace TableText {

namespace {

QString outOfRange(int index)
{
    // The message counts sheets from 1: index 2 asks for the third.
    return QStringLiteral("没有第%1个数据表").arg(index + 1);
}

// Whether an Excel number format shows a date or a time: it names years,
// days, hours or seconds outside quoted text, [colour] and escaped letters.
bool isDateFormat(const QString &format)
{
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i).toLower();
        // A quote mark toggles quoting and everything quoted is literal; bracketed text is skipped
        // the same way, so "[Red]0.00" is no date although "Red" holds a d.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('['))
            bracket = true;
        else if (c == QLatin1Char(']'))
            bracket = false;
        else if (bracket)
            continue;
        else if (c == QLatin1Char('\\') || c == QLatin1Char('_'))
            ++i;
        else if (c == QLatin1Char('y') || c == QLatin1Char('d') || c == QLatin1Char('h') || c == QLatin1Char('s'))
            return true;
    }
    return false;
}

// An Excel serial day (1900 system) as "yyyy-MM-dd", with " HH:mm:ss" when
// it has a time of day; a time alone (below 1) as "HH:mm:ss".
QString serialDateText(double serial)
{
    // Non-finite, negative or too large serials are written as plain numbers instead.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return numberText(serial);
    double whole = 0;
    const double fraction = std::modf(serial, &whole);
    // Rounding to whole seconds can reach 86400 for a fraction just under 1; the carry turns that
    // into the next day at midnight, so 0.999999999 gives a date with no time and never
    // "24:00:00".
    qint64 seconds = std::llround(fraction * 86400.0);
    qint64 days = qint64(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    const QString time = QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("HH:mm:ss"));
    // A serial below 1 has day 0 and is shown as its time alone, "00:00:00" for serial 0.
    if (days == 0)
        return time;
    // Excel counts a 29 February 1900 that never was: serials below 61 are a
    // day later than the days they count.
    const QDate date = QDate(1899, 12, days < 61 ? 31 : 30).addDays(days);
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    // A whole serial gives the date alone: 3.0 is a date, 3.5 the same date plus 12:00:00.
    return seconds == 0 ? text : text + QLatin1Char(' ') + time;
}

// Keeps the whole parsed workbook in memory; each readTable builds its TableData anew from one
// sheet's stored cells.
class XlsxSource : public TableSource
{
public:
    // Takes the contents readWorkbook filled; afterwards only the sheets and styles are read.
    XlsxSource(QString path, WorkbookContents contents) : m_path(std::move(path)), m_contents(std::move(contents))
    {
        // Every cell holds its text by now.
        m_contents.sharedStrings.clear();
    }

    QStringList tableNames() const override
    {
        QStringList names;
        for (const ReadSheet &sheet : m_contents.sheets)
            names.append(sheet.name);
        return names;
    }

    bool isSpreadsheet() const override { return true; }

    bool readTable(int index, TableData *out, QString *error) override
    {
        if (index < 0 || index >= int(m_contents.sheets.size())) {
            if (error)
                *error = outOfRange(index);
            return false;
        }
        const std::vector<ReadCell> &read = m_contents.sheets[size_t(index)].cells;
        std::vector<SheetCell> cells;
        cells.reserve(read.size());
        // A sheet has a handful of styles and thousands of numbers: each
        // style's format is looked at once.
        std::vector<signed char> dateStyles;
        // dateStyles starts empty so isDateStyle sizes it on first use; it lives for this call
        // only, one cache per sheet read.
        for (const ReadCell &cell : read)
            cells.push_back({cell.row, cell.column, cellText(cell, &dateStyles)});
        TableData table;
        // sheetTable fails only on its cell-count limit, reported here as a damaged file.
        if (!sheetTable(cells, &table)) {
            if (error)
                *error = damagedFileMessage(m_path);
            return false;
        }
        // A null out still checks that the sheet can be read.
        if (out)
            *out = std::move(table);
        return true;
    }

private:
    QString cellText(const ReadCell &cell, std::vector<signed char> *dateStyles) const
    {
        switch (cell.type) {
        case ReadCell::Type::Text:
        // An error cell keeps the text stored for it.
        case ReadCell::Type::Error:
            return cell.text;
        case ReadCell::Type::Number:
            if (isDateStyle(cell.style, dateStyles))
                return serialDateText(cell.number);
            return numberText(cell.number);
        case ReadCell::Type::Boolean:
            // A boolean is held in number; any nonzero value is TRUE.
            return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case ReadCell::Type::Blank:
            break;
        }
        return QString();
    }

    // Whether a cell of this style shows a date, its answer kept in known
    // (-1: not yet asked). Styles outside the file's list are General, as
    // numberFormat has them, and share one answer at the end of the list.
    bool isDateStyle(int style, std::vector<signed char> *known) const
    {
        const size_t styles = m_contents.styles.cellFormats.size();
        if (known->empty())
            known->assign(styles + 1, -1);
        // With 5 formats, style 3 uses slot 3 while style 9 or -1 uses slot 5, the one shared
        // General slot.
        const size_t at = style >= 0 && size_t(style) < styles ? size_t(style) : styles;
        signed char &answer = (*known)[at];
        // Only the first cell of each style pays for isDateFormat; later ones read the cached 0 or
        // 1.
        if (answer < 0)
            answer = isDateFormat(m_contents.styles.numberFormat(style)) ? 1 : 0;
        return answer == 1;
    }

    QString m_path;
    WorkbookContents m_contents;
};

// Reads an .xls through a FreeXL handle it holds from construction; the destructor closes it.
class XlsSource : public TableSource
{
public:
    XlsSource(QString path, const void *handle, QStringList names)
        : m_path(std::move(path)), m_handle(handle), m_names(std::move(names))
    {
    }
    ~XlsSource() override { freexl_close(m_handle); }

    QStringList tableNames() const override { return m_names; }
    bool isSpreadsheet() const override { return true; }

    bool readTable(int index, TableData *out, QString *error) override
    {
        if (index < 0 || index >= m_names.size()) {
            if (error)
                *error = outOfRange(index);
            return false;
        }
        unsigned int rows = 0;
        unsigned short columns = 0;
        // Selecting a sheet changes the handle's state, so the dimensions and every cell read
        // after it refer to the sheet just selected.
        if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK
            || freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
            if (error)
                *error = QStringLiteral("无法读取工作表%1").arg(m_names.at(index));
            return false;
        }
        std::vector<SheetCell> cells;
        // Every position inside the reported dimensions is probed, and a cell FreeXL fails on is
        // skipped without failing the sheet.
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK)
                    continue;
                const QString text = cellText(value);
                // Empty texts are left out here, as sheetTable would ignore them, keeping the
                // vector small on sparse sheets.
                if (!text.isEmpty())
                    cells.push_back({int(r), int(c), text});
            }
        }
        TableData table;
        if (!sheetTable(cells, &table)) {
            if (error)
                *error = damagedFileMessage(m_path);
            return false;
        }
        if (out)
            *out = std::move(table);
        return true;
    }

private:
    static QString cellText(const FreeXL_CellValue &value)
    {
        switch (value.type) {
        case FREEXL_CELL_INT:
            // Integer cells print as whole numbers, doubles through numberText.
            return QString::number(value.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return numberText(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        // Date, datetime and time cells are passed on as the text FreeXL gives; a null text
        // pointer reads as empty.
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
        // Null and any other cell type give empty text, which counts as no cell.
        default:
            return QString();
        }
    }

    QString m_path;
    const void *m_handle = nullptr;
    QStringList m_names;
};

} // namespace

std::unique_ptr<TableSource> openXlsxSource(const QString &path, QString *error)
{
    WorkbookContents contents;
    QString reason;
    if (!readWorkbook(path, &contents, &reason)) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("无法读取的.xlsx工作簿：%1").arg(path) : reason;
        return nullptr;
    }
    return std::make_unique<XlsxSource>(path, std::move(contents));
}

std::unique_ptr<TableSource> openXlsSource(const QString &path, QString *error)
{
    const void *handle = nullptr;
    // QFile::encodeName gives the path in the local 8-bit form a C file name needs.
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    // Each failure after freexl_open returns through refuse, which closes the handle if one was
    // set.
    auto refuse = [&](const QString &why) -> std::unique_ptr<TableSource> {
        if (handle)
            freexl_close(handle);
        if (error)
            *error = why;
        return nullptr;
    };
    if (opened != FREEXL_OK)
        return refuse(QStringLiteral("无法读取的.xls工作簿：%1（FreeXL错误%2）").arg(path).arg(opened));
    unsigned int protection = 0;
    // A workbook flagged as password-protected is refused; if the query itself fails, opening goes
    // on.
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK
        && protection == FREEXL_BIFF_OBFUSCATED)
        return refuse(QStringLiteral(".xls工作簿有密码保护：%1").arg(path));
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return refuse(QStringLiteral("无法读取的.xls工作簿：%1").arg(path));
    QStringList names;
    // All sheet names are read up front, so tableNames never touches the handle; a null name
    // becomes an empty string.
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            return refuse(QStringLiteral("无法读取的.xls工作簿：%1").arg(path));
        names.append(name ? QString::fromUtf8(name) : QString());
    }
    // From here the handle belongs to the XlsSource and is closed by its destructor.
    return std::make_unique<XlsSource>(path, handle, names);
}

} // namespace TableText
} // namespace Quadrel
