#pragma once

#include <QString>

#include <memory>

namespace Quadrel {

// A workbook filled in place: the active sheet's cells are read and written
// by editing the sheet's XML, so everything else the workbook holds (styles,
// merged cells, widths, print setup, other sheets) stays as it was. Rows and
// columns count from 1, as a spreadsheet user counts them.
class TemplateWorkbook
{
public:
    TemplateWorkbook();
    ~TemplateWorkbook();
    TemplateWorkbook(const TemplateWorkbook &) = delete;
    TemplateWorkbook &operator=(const TemplateWorkbook &) = delete;

    // False with a reason when path is not a workbook.
    bool open(const QString &path, QString *error = nullptr);

    // The cell's shown text: a string, a number as written, a formula's
    // cached result; empty for a blank or missing cell.
    QString text(int row, int column) const;
    // Writes a string; an empty text leaves the cell blank (its style kept).
    void setText(int row, int column, const QString &text);
    void setNumber(int row, int column, double value);
    // Removes the value (and formula), keeping the style.
    void clear(int row, int column);

    int style(int row, int column) const;   // 0 when the cell has none
    // The column's width as the sheet gives it, in Excel's character units;
    // the sheet's default width when it gives none.
    double columnWidth(int column) const;
    // The row's printed height in points, kept as set (a spreadsheet does not
    // grow a row to its wrapped text by itself when it opens the file).
    void setRowHeight(int row, double points);
    // The decimals a style's number format shows ("0.00", "#,##0.00": 2);
    // -1 when it shows numbers as they are (General) or is no number format.
    int decimals(int style) const;
    // Whether a style wraps its text in the cell.
    bool wraps(int style) const;
    void setStyle(int row, int column, int style);
    // A style like base with thin black borders on every side and a 9-point
    // font (made once per base style).
    int borderedStyle(int base);
    // A style like base with a 9-point font and no text wrapping.
    int footerStyle(int base);

    // Writes the workbook to path (through a temporary file in its folder).
    bool save(const QString &path, QString *error = nullptr);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace Quadrel
