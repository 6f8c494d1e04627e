/*
 * Writes a WorkbookLayout to an .xlsx file through libxlsxwriter. writeWorkbook opens a
 * StagedFile, points a new workbook at its path, writes the sheets one by one with writeSheet, and
 * commits the staged file only after workbook_close succeeds. Each sheet is written in a fixed
 * order: page setup, column widths, row heights, merges, then cells. A single FormatCache serves
 * all sheets, so equal CellFormats share one lxw_format. Failures come back as a false result with
 * a reason built by fail and checked.
 */
#include "platform/xlsx/workbookwriter.h"

#include "platform/xlsx/stagedfile.h"
#include "platform/xlsx/xlsxpackage.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cmath>
#include <utility>

namespace Quadrel {

namespace {

constexpr double mmPerInch = 25.4;

class FormatCache
{
public:
    explicit FormatCache(lxw_workbook *book) : m_book(book) {}

    // Searches the list with CellFormat::operator==, which compares all nine fields. On a miss it
    // creates a format in the workbook and sets only what differs from the library defaults.
    // HAlign::General leaves horizontal alignment unset, and an empty numberFormat leaves the
    // default number format.
    lxw_format *format(const CellFormat &f)
    {
        for (const auto &known : m_formats)
            if (known.first == f)
                return known.second;
        lxw_format *made = workbook_add_format(m_book);
        format_set_font_name(made, f.fontName.toUtf8().constData());
        format_set_font_size(made, f.fontSize);
        if (f.bold)
            format_set_bold(made);
        if (f.italic)
            format_set_italic(made);
        switch (f.hAlign) {
        case HAlign::General: break;
        case HAlign::Left: format_set_align(made, LXW_ALIGN_LEFT); break;
        case HAlign::Center: format_set_align(made, LXW_ALIGN_CENTER); break;
        case HAlign::Right: format_set_align(made, LXW_ALIGN_RIGHT); break;
        }
        switch (f.vAlign) {
        case VAlign::Top: format_set_align(made, LXW_ALIGN_VERTICAL_TOP); break;
        case VAlign::Center: format_set_align(made, LXW_ALIGN_VERTICAL_CENTER); break;
        case VAlign::Bottom: format_set_align(made, LXW_ALIGN_VERTICAL_BOTTOM); break;
        }
        if (f.wrap)
            format_set_text_wrap(made);
        switch (f.border) {
        case CellBorder::None: break;
        case CellBorder::Thin: format_set_border(made, LXW_BORDER_THIN); break;
        case CellBorder::Medium: format_set_border(made, LXW_BORDER_MEDIUM); break;
        case CellBorder::Thick: format_set_border(made, LXW_BORDER_THICK); break;
        }
        if (!f.numberFormat.isEmpty())
            format_set_num_format(made, f.numberFormat.toUtf8().constData());
        m_formats.emplace_back(f, made);
        return made;
    }

private:
    // The cached pointers come from workbook_add_format, so they are only usable until
    // workbook_close is called on this workbook.
    lxw_workbook *m_book;
    // A report has a handful of formats: a list is quicker than hashing.
    std::vector<std::pair<CellFormat, lxw_format *>> m_formats;
};

bool overlaps(const CellRange &a, const CellRange &b)
{
    // Bounds are inclusive on both ends, so ranges that share a single cell count as overlapping.
    // For example, rows 0–1 × columns 0–1 and rows 1–2 × columns 1–2 share row 1, column 1, and
    // this returns true.
    return a.firstRow <= b.lastRow && b.firstRow <= a.lastRow && a.firstColumn <= b.lastColumn
        && b.firstColumn <= a.lastColumn;
}

QString cellName(int row, int column)
{
    // Row and column are 0-based: row 0, column 2 gives "C1". This name is used only to build
    // error messages.
    char name[LXW_MAX_CELL_NAME_LENGTH];
    lxw_rowcol_to_cell(name, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column));
    return QString::fromLatin1(name);
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Turns a libxlsxwriter error code into "what: library message" through fail. LXW_NO_ERROR passes
// through as true.
bool checked(lxw_error result, const QString &what, QString *error)
{
    if (result == LXW_NO_ERROR)
        return true;
    return fail(error, what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(result)));
}

// libxlsxwriter escapes control characters as _xHHHH_ but leaves a literal
// "_xHHHH_" as it is, which every reader, ours included, then decodes into
// one character: the text goes in escaped by the rule the reader undoes.
QByteArray xmlText(const QString &text)
{
    return encodeXmlText(text).toUtf8();
}

// The name is validated before the sheet is added, so a bad name produces a readable reason. An
// empty name passes nullptr, which lets libxlsxwriter choose its default sheet name.
bool writeSheet(lxw_workbook *book, FormatCache &formats, const SheetLayout &sheet, QString *error)
{
    const QByteArray name = sheet.name.toUtf8();
    if (!sheet.name.isEmpty()
        && !checked(workbook_validate_sheet_name(book, name.constData()),
                    QStringLiteral("工作表名称[%1]").arg(sheet.name), error))
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(book, sheet.name.isEmpty() ? nullptr : name.constData());
    if (!ws)
        return fail(error, QStringLiteral("工作表[%1]无法建立").arg(sheet.name));

    const PageSetup &page = sheet.page;
    // Margins and header and footer offsets are held in millimetres, but libxlsxwriter takes
    // inches; 25.4 mm becomes 1.0.
    worksheet_set_paper(ws, static_cast<uint8_t>(page.paper));
    if (page.landscape)
        worksheet_set_landscape(ws);
    else
        worksheet_set_portrait(ws);
    worksheet_set_margins(ws, page.marginLeft / mmPerInch, page.marginRight / mmPerInch,
                          page.marginTop / mmPerInch, page.marginBottom / mmPerInch);
    // Zero-initialised, so the margin is the only option this code sets.
    lxw_header_footer_options headerOptions {};
    headerOptions.margin = page.headerMargin / mmPerInch;
    if (!page.header.isEmpty()
        && !checked(worksheet_set_header_opt(ws, xmlText(page.header).constData(), &headerOptions),
                    QStringLiteral("页眉"), error))
        return false;
    lxw_header_footer_options footerOptions {};
    footerOptions.margin = page.footerMargin / mmPerInch;
    if (!page.footer.isEmpty()
        && !checked(worksheet_set_footer_opt(ws, xmlText(page.footer).constData(), &footerOptions),
                    QStringLiteral("页脚"), error))
        return false;
    if (page.firstPageNumber > 0)
        worksheet_set_start_page(ws, static_cast<uint16_t>(page.firstPageNumber));
    // Fitting is requested when either dimension is positive. Both values are passed on together.
    if (page.fitToWidth > 0 || page.fitToHeight > 0)
        worksheet_fit_to_pages(ws, static_cast<uint16_t>(page.fitToWidth), static_cast<uint16_t>(page.fitToHeight));
    // Repeated rows are set only for a real range: a negative first row, or a last row before the
    // first, skips the call rather than failing.
    if (page.repeatFirstRow >= 0 && page.repeatLastRow >= page.repeatFirstRow
        && !checked(worksheet_repeat_rows(ws, static_cast<lxw_row_t>(page.repeatFirstRow),
                                          static_cast<lxw_row_t>(page.repeatLastRow)),
                    QStringLiteral("重复标题行"), error))
        return false;

    // Each width is applied to a single column with no column format.
    for (const auto &[column, width] : sheet.columnWidths)
        if (!checked(worksheet_set_column(ws, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                          width, nullptr),
                     QStringLiteral("列宽"), error))
            return false;
    for (const auto &[row, height] : sheet.rowHeights)
        if (!checked(worksheet_set_row(ws, static_cast<lxw_row_t>(row), height, nullptr),
                     QStringLiteral("行高"), error))
            return false;

    // Merges first: a merge writes blanks over its range, the cells written
    // after it then take their places (the first cell keeps its value).
    for (size_t i = 0; i < sheet.merges.size(); ++i) {
        // A one-cell range is not merged and is not checked for overlaps.
        const CellRange &m = sheet.merges[i];
        if (m.firstRow == m.lastRow && m.firstColumn == m.lastColumn)
            continue;
        // Each merge is compared with every earlier one, so any overlapping pair fails the whole
        // sheet before its cells are written.
        for (size_t j = 0; j < i; ++j)
            if (overlaps(m, sheet.merges[j]))
                return fail(error, QStringLiteral("合并区域%1重叠").arg(cellName(m.firstRow, m.firstColumn)));
        // The merged range takes the format of the cell at its top-left corner. If several cells
        // sit there, the last one wins; if none does, a default CellFormat is used.
        CellFormat first;
        for (const SheetCell &c : sheet.cells)
            if (c.row == m.firstRow && c.column == m.firstColumn)
                first = c.format;
        if (!checked(worksheet_merge_range(ws, static_cast<lxw_row_t>(m.firstRow),
                                           static_cast<lxw_col_t>(m.firstColumn),
                                           static_cast<lxw_row_t>(m.lastRow),
                                           static_cast<lxw_col_t>(m.lastColumn), "", formats.format(first)),
                     QStringLiteral("合并单元格%1").arg(cellName(m.firstRow, m.firstColumn)), error))
            return false;
    }

    for (const SheetCell &c : sheet.cells) {
        // The range check comes before the casts to lxw_row_t and lxw_col_t, so a negative index
        // is reported as a failure and is not converted to the unsigned types.
        if (c.row < 0 || c.column < 0 || c.row >= LXW_ROW_MAX || c.column >= LXW_COL_MAX)
            return fail(error, QStringLiteral("单元格(%1,%2)超出工作表").arg(c.row).arg(c.column));
        const auto row = static_cast<lxw_row_t>(c.row);
        const auto column = static_cast<lxw_col_t>(c.column);
        lxw_format *format = formats.format(c.format);
        lxw_error result = LXW_NO_ERROR;
        // A number that is not finite would be written as text Excel cannot
        // read, spoiling the whole file: the cell stays blank instead.
        if (c.kind == SheetCell::Kind::Number && std::isfinite(c.number))
            result = worksheet_write_number(ws, row, column, c.number, format);
        else if (c.kind == SheetCell::Kind::Text && !c.text.isEmpty())
            result = worksheet_write_string(ws, row, column, xmlText(c.text).constData(), format);
        else
            result = worksheet_write_blank(ws, row, column, format);
        if (!checked(result, QStringLiteral("单元格%1").arg(cellName(c.row, c.column)), error))
            return false;
    }
    return true;
}

} // namespace

// Two formats are equal only if every field matches. FormatCache relies on this to reuse an
// existing lxw_format.
bool CellFormat::operator==(const CellFormat &o) const
{
    return fontName == o.fontName && fontSize == o.fontSize && bold == o.bold && italic == o.italic
        && hAlign == o.hAlign && vAlign == o.vAlign && wrap == o.wrap && border == o.border
        && numberFormat == o.numberFormat;
}

SheetCell SheetCell::textCell(int row, int column, const QString &text, const CellFormat &format)
{
    SheetCell c;
    c.row = row;
    c.column = column;
    c.kind = Kind::Text;
    c.text = text;
    c.format = format;
    return c;
}

SheetCell SheetCell::numberCell(int row, int column, double number, const CellFormat &format)
{
    SheetCell c;
    c.row = row;
    c.column = column;
    c.kind = Kind::Number;
    c.number = number;
    c.format = format;
    return c;
}

// Converts millimetres to pixels at 96 per inch, then applies the column-width formula (pixels −
// 5) / 7. For example, 25.4 mm gives 96 px and a width of 13.0. Anything under 5 px is clamped to
// 0.
double columnWidthFromMm(double mm)
{
    const double pixels = mm / mmPerInch * 96.0;
    return std::max(0.0, (pixels - 5.0) / 7.0);
}

// The inverse of columnWidthFromMm: 13.0 gives (91 + 5) / 96 × 25.4 = 25.4 mm. Widths that were
// clamped to 0 come back as about 1.3 mm.
double mmFromColumnWidth(double width)
{
    return (width * 7.0 + 5.0) / 96.0 * mmPerInch;
}

bool writeWorkbook(const WorkbookLayout &layout, const QString &path, QString *error)
{
    // An empty layout is rejected before a staged file is opened.
    if (layout.sheets.empty())
        return fail(error, QStringLiteral("工作簿没有工作表"));
    StagedFile target(path);
    if (!target.open(error))
        return false;
    lxw_workbook *book = workbook_new(QFile::encodeName(target.path()).constData());
    if (!book)
        return fail(error, QStringLiteral("无法建立工作簿"));
    FormatCache formats(book);
    for (const SheetLayout &sheet : layout.sheets) {
        if (!writeSheet(book, formats, sheet, error)) {
            // Closing writes the file; it is the staged one and goes away.
            workbook_close(book);
            return false;
        }
    }
    // workbook_close writes the package and releases the workbook. Its error is reported, and the
    // staged file is committed only after it succeeds.
    if (!checked(workbook_close(book), QStringLiteral("保存工作簿"), error))
        return false;
    return target.commit(error);
}

} // namespace Quadrel
