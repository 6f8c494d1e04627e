#pragma once

#include <QString>

#include <map>
#include <vector>

namespace Quadrel {

// A plain description of a workbook to write: the report layer lays its
// pages out into it, and writeWorkbook() turns it into an .xlsx file.
// Rows and columns count from 0 (row 0 is row 1 of the sheet, column 0 is A).

enum class CellBorder { None, Thin, Medium, Thick };
enum class HAlign { General, Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct CellFormat
{
    // Kept as the font name written into the file; Excel and the other
    // spreadsheet programs map "宋体" to their CJK font themselves.
    QString fontName = QStringLiteral("宋体");
    double fontSize = 10.0; // points
    bool bold = false;
    bool italic = false;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Center;
    bool wrap = false;
    // The same line on all four sides.
    CellBorder border = CellBorder::None;
    // Excel's number format ("0.00", "#,##0.00"); empty: General.
    QString numberFormat;

    bool operator==(const CellFormat &o) const;
    bool operator!=(const CellFormat &o) const { return !(*this == o); }
};

struct SheetCell
{
    enum class Kind { Blank, Text, Number };

    int row = 0;
    int column = 0;
    Kind kind = Kind::Blank; // Blank: only the format (a bordered empty cell)
    QString text;
    double number = 0.0;
    CellFormat format;

    static SheetCell textCell(int row, int column, const QString &text, const CellFormat &format = {});
    static SheetCell numberCell(int row, int column, double number, const CellFormat &format = {});
};

struct CellRange
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    bool operator==(const CellRange &o) const
    {
        return firstRow == o.firstRow && firstColumn == o.firstColumn && lastRow == o.lastRow
            && lastColumn == o.lastColumn;
    }
};

// Excel's paper codes.
enum class PaperSize { Letter = 1, A3 = 8, A4 = 9, A5 = 11, B4 = 12, B5 = 13 };

struct PageSetup
{
    PaperSize paper = PaperSize::A4;
    bool landscape = false;
    // Margins in millimetres (the file keeps inches).
    double marginLeft = 19.1;
    double marginRight = 19.1;
    double marginTop = 25.4;
    double marginBottom = 25.4;
    double headerMargin = 12.7;
    double footerMargin = 12.7;
    // Rows printed at the top of every page; -1: none.
    int repeatFirstRow = -1;
    int repeatLastRow = -1;
    // Excel's header/footer codes: "&C第 &P 页" centres 第 1 页 on page one.
    QString header;
    QString footer;
    // The number &P prints on the first page; 0: Excel's own (1).
    int firstPageNumber = 0;
    // Printed this many pages wide and high; 0 leaves that direction free.
    // Both 0: printed at 100%.
    int fitToWidth = 0;
    int fitToHeight = 0;
};

struct SheetLayout
{
    QString name; // at most 31 characters, none of []:*?/\ .
    std::vector<SheetCell> cells;
    std::vector<CellRange> merges;
    // Column widths in Excel's character units as its column dialog shows
    // them (widths of the digit "0" of the default font); columnWidthFromMm()
    // converts a width on paper.
    std::map<int, double> columnWidths;
    // Row heights in points.
    std::map<int, double> rowHeights;
    PageSetup page;
};

struct WorkbookLayout
{
    std::vector<SheetLayout> sheets;
};

// Excel's character width for a column printed mm wide: Excel draws a
// width of w characters as w * 7 + 5 pixels at 96 pixels per inch.
double columnWidthFromMm(double mm);
// The printed width in mm of a column of w characters.
double mmFromColumnWidth(double width);

// Writes layout to path (replacing a file there). False with a reason when
// the description is unusable (no sheet, a bad or repeated sheet name,
// overlapping merges, a cell beyond the sheet's limits, ...) or the file cannot
// be written; the file at path is then as it was.
bool writeWorkbook(const WorkbookLayout &layout, const QString &path, QString *error = nullptr);

} // namespace Quadrel
