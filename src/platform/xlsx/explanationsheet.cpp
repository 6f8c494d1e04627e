/*
 * Gives a worksheet in memory the line-by-line explanation layout of ExplanationRule, so that a
 * workbook written sheet by sheet matches what the XML merge produces. writtenCells first flattens
 * the sheet into the cells the writer would emit, keyed by row and column. layOutExplanation then
 * walks the first rows, splits each long text cell into one row per line with openRowsBelow making
 * room, and rebuilds sheet.cells from the map. The helper functions are shared with the merge so
 * that both paths pick the same lines, heights and formats.
 */
#include "platform/xlsx/explanationsheet.h"

#include <QRegularExpression>

#include <cmath>
#include <map>
#include <utility>

namespace Quadrel {

bool isExplanationWorkbook(const QString &baseName)
{
    // A plain substring test, so any base name holding the word matches wherever it stands in the
    // name, with no check of case or position.
    return baseName.contains(QStringLiteral("编制说明"));
}

QStringList explanationLines(const QString &text)
{
    // Each of CRLF, CR and LF counts as one break; CRLF is tried first so that it is not split
    // into two lines. A text with no break gives one line, and a trailing break gives an empty
    // last line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

double explanationLineHeight(const QString &line)
{
    // Heights by length in characters: 99 characters give 15, 100 to 200 give 30, and 201 or more
    // give 40.
    if (line.size() < 100)
        return 15;
    return line.size() <= 200 ? 30 : 40;
}

CellFormat explanationFormat(CellFormat format)
{
    // Takes the format by value and returns the changed copy, so the caller's format is left as it
    // was.
    format.border = CellBorder::None;
    format.wrap = true;
    return format;
}

namespace {

using Position = std::pair<int, int>; // row, column

// The cells the writer puts in the file: each merge's range padded with
// blanks in its first cell's format, then every cell written over them in
// order (the last one of a place wins); an empty text and a number that is
// not finite are written as blanks.
std::map<Position, SheetCell> writtenCells(const SheetLayout &sheet)
{
    // The format of the last cell listed at each place, which becomes the format of the blanks
    // padding a merge that starts there.
    std::map<Position, CellFormat> lastFormat;
    for (const SheetCell &cell : sheet.cells)
        lastFormat[{cell.row, cell.column}] = cell.format;
    std::map<Position, SheetCell> cells;
    for (const CellRange &m : sheet.merges) {
        // A merge of a single cell adds no blanks.
        if (m.firstRow == m.lastRow && m.firstColumn == m.lastColumn)
            continue;
        const auto found = lastFormat.find({m.firstRow, m.firstColumn});
        const CellFormat format = found == lastFormat.end() ? CellFormat() : found->second;
        for (int row = m.firstRow; row <= m.lastRow; ++row) {
            for (int column = m.firstColumn; column <= m.lastColumn; ++column) {
                SheetCell blank;
                blank.row = row;
                blank.column = column;
                blank.format = format;
                cells[{row, column}] = blank;
            }
        }
    }
    // Real cells go in after the padding, so a cell inside a merge replaces its blank, and a later
    // cell at the same place replaces an earlier one.
    for (const SheetCell &cell : sheet.cells) {
        SheetCell written = cell;
        if ((written.kind == SheetCell::Kind::Text && written.text.isEmpty())
            || (written.kind == SheetCell::Kind::Number && !std::isfinite(written.number))) {
            written.kind = SheetCell::Kind::Blank;
            written.text.clear();
            written.number = 0;
        }
        cells[{cell.row, cell.column}] = written;
    }
    return cells;
}

// Rows below row move down by count, with their heights and merges; a merge
// over row goes.
void openRowsBelow(std::map<Position, SheetCell> &cells, SheetLayout &sheet, int row, int count)
{
    // Rows at or above row keep their keys; rows below land at row + count and beyond. The rows
    // row+1 to row+count are left empty for the caller to fill, and no two keys collide.
    std::map<Position, SheetCell> moved;
    for (auto &[position, cell] : cells) {
        if (position.first > row)
            cell.row += count;
        moved[{cell.row, cell.column}] = std::move(cell);
    }
    cells = std::move(moved);
    std::map<int, double> heights;
    // Row heights move the same way as cells, so a height stays with its row.
    for (const auto &[r, height] : sheet.rowHeights)
        heights[r > row ? r + count : r] = height;
    sheet.rowHeights = std::move(heights);
    std::vector<CellRange> merges;
    // A merge that covers row in any way is dropped; a merge entirely below it moves down by
    // count; a merge entirely above it stays where it is.
    for (CellRange m : sheet.merges) {
        if (m.firstRow <= row && m.lastRow >= row)
            continue;
        if (m.firstRow > row) {
            m.firstRow += count;
            m.lastRow += count;
        }
        merges.push_back(m);
    }
    sheet.merges = merges;
}

} // namespace

void layOutExplanation(SheetLayout &sheet)
{
    // The map is ordered by row and then by column, so lower_bound finds the first cell of a row
    // and the walk along it goes from left to right.
    std::map<Position, SheetCell> cells = writtenCells(sheet);
    int shift = 0;
    for (int sourceRow = 0; sourceRow < ExplanationRule::rows; ++sourceRow) {
        const int row = sourceRow + shift;
        const SheetCell *longCell = nullptr;
        // The walk ends at the first cell past column J or at the first long text cell; a long
        // text further right in that row is never used.
        for (auto it = cells.lower_bound({row, 0}); it != cells.end() && it->first.first == row; ++it) {
            if (it->first.second >= ExplanationRule::columns)
                break;
            if (it->second.kind == SheetCell::Kind::Text && it->second.text.size() >= ExplanationRule::longText) {
                longCell = &it->second;
                break;
            }
        }
        if (!longCell)
            continue;
        // The lines and the format are read before openRowsBelow rebuilds the map, because that
        // leaves longCell pointing into the old map.
        const QStringList lines = explanationLines(longCell->text);
        const CellFormat format = explanationFormat(longCell->format);
        const int count = int(lines.size());
        openRowsBelow(cells, sheet, row, count - 1);
        // Only columns A to C of the text's row are cleared; cells from column D onward stay on
        // the row of the first line.
        for (int column = 0; column < ExplanationRule::mergedColumns; ++column)
            cells.erase({row, column});
        for (int i = 0; i < count; ++i) {
            for (int column = 0; column < ExplanationRule::mergedColumns; ++column) {
                // Column A takes the line's text; B and C, and A for an empty line, become default
                // cells. Each one takes the wrapped, borderless format so that the whole merged
                // range looks the same.
                SheetCell cell = column == 0 && !lines.at(i).isEmpty()
                    ? SheetCell::textCell(row + i, column, lines.at(i), format)
                    : SheetCell();
                cell.row = row + i;
                cell.column = column;
                cell.format = format;
                cells[{row + i, column}] = cell;
            }
            sheet.rowHeights[row + i] = explanationLineHeight(lines.at(i));
            sheet.merges.push_back({row + i, 0, row + i, ExplanationRule::mergedColumns - 1});
        }
        // Example: a three-line text at row 2 moves the old row 3 to row 5, the lines fill rows 2
        // to 4, and row 5 gets the wrapped format on A to C, but only on the cells it already has.
        const int below = row + count;
        for (int column = 0; column < ExplanationRule::mergedColumns; ++column) {
            const auto found = cells.find({below, column});
            if (found != cells.end())
                found->second.format = explanationFormat(found->second.format);
        }
        shift += count - 1;
        // Together with the shift this skips the old row below: with shift now 2, the next source
        // row 4 is read at row 6.
        ++sourceRow; // the row below the text belongs to its block
    }
    // The cells are rebuilt from the map, so they come out in row and then column order, each
    // place appearing once.
    sheet.cells.clear();
    sheet.cells.reserve(cells.size());
    for (auto &[position, cell] : cells)
        sheet.cells.push_back(std::move(cell));
}

} // namespace Quadrel
