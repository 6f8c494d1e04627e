/*
 * Holds the edited report template, its selection and its modified flag, and applies each edit as
 * a command. A method checks its input, copies the template, changes the copy and hands it to
 * commit; a refused edit stores only a reason and leaves the template as it was. Column header
 * edits go through a HeaderGrid: toGrid puts the file's rows of cells on row and column places,
 * the edit works on those places, and fromGrid turns them back into rows, accepting only when
 * placing them again gives the same places. Numeral rows are found before a column edit and
 * renumbered after it, so the numerals follow the columns.
 */
#include "platform/report/reportdocument.h"

#include "platform/base/utf8.h"
#include "platform/report/reportlayout.h"

#include <QRegularExpression>

#include <algorithm>

namespace Quadrel {

namespace {

// The smallest width addColumn and setColumnWidth accept, in the units of ReportColumn::width; a
// width of 0.5 is refused.
constexpr double minimumColumnWidth = 1;

// A header cell at its place: the grid is easier to edit than the rows of
// cells the file keeps, and goes back into rows by place.
struct GridCell
{
    ReportHeaderCell cell;
    // The place of the cell's top-left corner, counted from 0.
    int row = 0;
    int column = 0;

    // True when place (r, c) lies inside the rectangle the cell spans: a cell at row 1, column 2
    // with rowSpan 2 and colSpan 3 covers rows 1–2 and columns 2–4.
    bool covers(int r, int c) const
    {
        return r >= row && r < row + cell.rowSpan && c >= column && c < column + cell.colSpan;
    }
};

// Header cells by place, with the grid's size; while an edit is under way, places may be left
// uncovered.
struct HeaderGrid
{
    int rows = 0;
    int columns = 0;
    QVector<GridCell> cells;

    // Scans all cells and returns the index of the first cell covering (r, c), or -1 when no cell
    // covers it.
    int cellAt(int r, int c) const
    {
        for (int i = 0; i < cells.size(); ++i) {
            if (cells.at(i).covers(r, c))
                return i;
        }
        return -1;
    }
};

bool toGrid(const ReportColumnHeader &header, int columnCount, HeaderGrid *grid)
{
    QVector<PlacedHeaderCell> placed;
    // When the header cannot be placed on columnCount columns this returns before grid is touched.
    if (!placeHeaderCells(header, columnCount, &placed))
        return false;
    grid->rows = int(header.rows.size());
    grid->columns = columnCount;
    grid->cells.clear();
    // placeHeaderCells places the cells in the order of the rows, so the
    // k-th placed cell is the k-th cell of the file, extras and all.
    int k = 0;
    for (const QVector<ReportHeaderCell> &row : header.rows) {
        for (const ReportHeaderCell &cell : row) {
            GridCell g;
            g.cell = cell;
            // placed is read by the running index k, which relies on one placed entry per cell of
            // the file.
            g.row = placed.at(k).row;
            g.column = placed.at(k).column;
            grid->cells.append(g);
            ++k;
        }
    }
    return true;
}

// The grid back into rows of cells; false when it does not cover the columns
// exactly.
bool fromGrid(const HeaderGrid &grid, ReportColumnHeader *header)
{
    QVector<GridCell> sorted = grid.cells;
    // Sorting by row and then by column puts each row's cells left to right, the order the file
    // keeps; stable_sort keeps cells that share a place in grid order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const GridCell &a, const GridCell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // Starting from the old header carries its other members over; only the rows are rebuilt,
    // grid.rows of them, so a row without cells stays empty.
    ReportColumnHeader result = *header;
    result.rows = QVector<QVector<ReportHeaderCell>>(grid.rows);
    for (const GridCell &g : sorted) {
        // A cell outside the grid's rows has no row to go into.
        if (g.row < 0 || g.row >= grid.rows)
            return false;
        result.rows[g.row].append(g.cell);
    }
    QVector<PlacedHeaderCell> placed;
    // The rebuilt rows are placed again on grid.columns columns, and a header that does not fit
    // them is refused.
    if (!placeHeaderCells(result, grid.columns, &placed))
        return false;
    // Placing by order must give back the places the grid meant.
    for (int i = 0; i < placed.size(); ++i) {
        // The comparison goes index by index, because placed follows the rows in the same order
        // sorted built them; on any difference header is left untouched.
        if (placed.at(i).row != sorted.at(i).row || placed.at(i).column != sorted.at(i).column)
            return false;
    }
    *header = result;
    return true;
}

// Covers every place of column c not covered yet with cells, one per run of
// free rows; the first gets text.
void fillColumn(HeaderGrid &grid, int c, const QString &text)
{
    // Only the topmost free run gets text. For example, with 3 rows and row 1 already covered,
    // this adds a cell at row 0 holding text and a blank one at row 2.
    bool first = true;
    for (int r = 0; r < grid.rows;) {
        if (grid.cellAt(r, c) >= 0) {
            ++r;
            continue;
        }
        int end = r;
        // end moves past every free place below r, so a single cell spans the whole run.
        while (end < grid.rows && grid.cellAt(end, c) < 0)
            ++end;
        GridCell g;
        g.row = r;
        g.column = c;
        g.cell.rowSpan = end - r;
        g.cell.text = first ? text : QString();
        first = false;
        grid.cells.append(g);
        r = end;
    }
}

// Swaps columns a and a + 1 in the grid: cells over both stay, cells of one
// of them alone change sides. False when a cell reaches from one of them
// past the pair.
bool swapColumns(HeaderGrid &grid, int a)
{
    for (GridCell &g : grid.cells) {
        // last is the cell's rightmost column. With a = 2, a one-column cell at 3 moves to 2 and
        // one at 2 moves to 3.
        const int last = g.column + g.cell.colSpan - 1;
        const bool coversA = g.column <= a && last >= a;
        const bool coversB = g.column <= a + 1 && last >= a + 1;
        if (coversA && coversB)
            continue; // a merged cell over both stays where it is
        if (coversA || coversB) {
            // A cell several columns wide that covers only one of the pair would have to be split,
            // so the swap fails; cells handled earlier may already have moved, and callers then
            // drop the grid.
            if (g.cell.colSpan != 1)
                return false;
            g.column = coversA ? a + 1 : a;
        }
    }
    return true;
}

// The numeral a form prints under its column headers to name a column (I,
// II, … XIII); n from 1.
QString romanNumeral(int n)
{
    static const struct
    {
        int value;
        const char *text;
    } digits[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"},
                  {50, "L"},   {40, "XL"},  {10, "X"},  {9, "IX"},   {5, "V"},   {4, "IV"}, {1, "I"}};
    QString text;
    // Greedy: each value, largest first, is subtracted for as long as it fits, so 14 gives X and
    // then IV; an n of 0 or less gives an empty string.
    for (const auto &digit : digits) {
        for (; n >= digit.value; n -= digit.value)
            text += QLatin1String(digit.text);
    }
    return text;
}

// The header rows that number the columns: every cell of the row is one
// column wide and one row high and holds a numeral.
QVector<int> numeralRows(const HeaderGrid &grid)
{
    // The pattern needs at least one letter, so an empty cell never counts as a numeral.
    static const QRegularExpression numeral(QStringLiteral("^[IVXLCDM]+$"));
    QVector<int> rows;
    for (int r = 0; r < grid.rows; ++r) {
        int cells = 0;
        bool numerals = true;
        for (const GridCell &g : grid.cells) {
            if (g.row != r)
                continue;
            ++cells;
            numerals = numerals && g.cell.colSpan == 1 && g.cell.rowSpan == 1
                && numeral.match(g.cell.text.trimmed()).hasMatch();
        }
        // A row with no cells starting in it is not counted as a numeral row.
        if (cells > 0 && numerals)
            rows.append(r);
    }
    return rows;
}

// Numbers the cells of the numeral rows I, II, III … from left to right, so
// the numerals follow the columns wherever these went.
void renumberColumns(HeaderGrid &grid, const QVector<int> &rows)
{
    for (int r : rows) {
        QVector<GridCell *> cells;
        for (GridCell &g : grid.cells) {
            if (g.row == r)
                cells.append(&g);
        }
        // Sorting pointers into grid.cells lets the new texts land in the grid itself. The i-th
        // cell from the left gets numeral i + 1, whatever text it held before.
        std::sort(cells.begin(), cells.end(), [](const GridCell *a, const GridCell *b) { return a->column < b->column; });
        for (int i = 0; i < cells.size(); ++i)
            cells[i]->cell.text = romanNumeral(i + 1);
    }
}

} // namespace

ReportDocument::ReportDocument(QObject *parent) : QObject(parent) {}

// Replaces the template outside the command path. The selection is reset because its indexes
// belong to the old template, and the modified flag is whatever the caller passes.
void ReportDocument::setReport(const ReportTemplate &report, bool modified)
{
    m_report = report;
    m_selection = ReportSelection();
    emit changed();
    emit selectionChanged();
    setModified(modified);
}

void ReportDocument::setModified(bool modified)
{
    // modifiedChanged is emitted only when the flag really changes.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

// Stores the reason for the caller to read back and returns false, so a refusing method can return
// refuse(...) directly.
bool ReportDocument::refuse(const QString &reason)
{
    m_error = reason;
    return false;
}

// Every accepted edit ends here: the edited copy becomes the template, the last refusal is
// cleared, changed is emitted and the document turns modified.
bool ReportDocument::commit(const ReportTemplate &edited)
{
    m_report = edited;
    m_error.clear();
    emit changed();
    setModified(true);
    return true;
}

void ReportDocument::selectBox(ReportBandKind band, int index)
{
    m_selection = ReportSelection();
    // An index outside the band leaves the selection empty; selectionChanged is emitted either
    // way.
    if (index >= 0 && index < bandOf(band).boxes.size()) {
        m_selection.kind = ReportSelection::Kind::Box;
        m_selection.band = band;
        m_selection.box = index;
    }
    emit selectionChanged();
}

void ReportDocument::selectColumns(int first, int last)
{
    m_selection = ReportSelection();
    const int count = int(m_report.detail.columns.size());
    // The range is put in order and clamped to the existing columns. With 4 columns,
    // selectColumns(5, 2) selects 2 to 3; with no columns nothing is selected.
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    if (first <= last) {
        m_selection.kind = ReportSelection::Kind::Columns;
        m_selection.firstColumn = first;
        m_selection.lastColumn = last;
    }
    emit selectionChanged();
}

void ReportDocument::clearSelection()
{
    m_selection = ReportSelection();
    emit selectionChanged();
}

QVector<int> ReportDocument::selectedColumns() const
{
    QVector<int> columns;
    // Empty unless columns are selected; otherwise every index from the first to the last selected
    // column.
    if (m_selection.kind == ReportSelection::Kind::Columns) {
        for (int c = m_selection.firstColumn; c <= m_selection.lastColumn; ++c)
            columns.append(c);
    }
    return columns;
}

const ReportBand &ReportDocument::band(const ReportTemplate &report, ReportBandKind kind)
{
    switch (kind) {
    case ReportBandKind::Header:
        return report.header;
    case ReportBandKind::Footer:
        return report.footer;
    case ReportBandKind::Title:
        break;
    }
    // Title also serves any value the switch does not return for, so a band of report is always
    // returned.
    return report.title;
}

ReportBand &ReportDocument::bandOf(ReportBandKind kind)
{
    // Casting away const is valid here because m_report itself is not const.
    return const_cast<ReportBand &>(band(m_report, kind));
}

bool ReportDocument::boxExists(ReportBandKind band, int index)
{
    // Checks against the current template and records a refusal when the box is missing, so
    // callers need only return false.
    if (index >= 0 && index < bandOf(band).boxes.size())
        return true;
    return refuse(utf8("没有选中的文本框。"));
}

bool ReportDocument::columnExists(int index)
{
    if (index >= 0 && index < m_report.detail.columns.size())
        return true;
    return refuse(utf8("没有选中的数据列。"));
}

namespace {

bool validBoxRect(const QRectF &rect)
{
    // A box needs a positive size and must start at or right of, and at or below, the band's
    // top-left corner.
    return rect.width() > 0 && rect.height() > 0 && rect.x() >= 0 && rect.y() >= 0;
}

ReportBand &editBand(ReportTemplate &report, ReportBandKind kind)
{
    return const_cast<ReportBand &>(ReportDocument::band(report, kind));
}

// The title band's first box gets text; a band without boxes gets one
// across the printable width, large and bold as titles are.
void putTitle(ReportTemplate &report, const QString &text)
{
    if (report.title.boxes.isEmpty()) {
        const ReportPageSetup &page = report.page;
        const QSizeF paper = reportPageSizeMm(page.size);
        // The printable width is the printed paper width less both margins: a paper 210 wide with
        // margins of 20 and 15 gives a box 175 wide. Margins wider than the paper still give a
        // width of 1.
        const double width = (page.landscape ? paper.height() : paper.width()) - page.marginLeft - page.marginRight;
        ReportTextBox box;
        box.rect = QRectF(0, 1, std::max(1.0, width), 10);
        box.font.size = 16;
        box.font.bold = true;
        box.alignment = ReportAlignment::Center;
        report.title.boxes.append(box);
        // The band grows to at least 13 so the box, 10 high at y 1, fits inside it; a taller band
        // keeps its height.
        report.title.height = std::max(report.title.height, 13.0);
    }
    // Index 0 exists here, either kept from before or just added.
    report.title.boxes[0].text = text;
}

} // namespace

int ReportDocument::addBox(ReportBandKind band, const QRectF &rect, const QString &text)
{
    // Returns the new box's index, or -1 after recording the refusal.
    if (!validBoxRect(rect)) {
        refuse(utf8("文本框的位置或大小不对。"));
        return -1;
    }
    ReportTemplate edited = m_report;
    ReportTextBox box;
    box.text = text;
    box.rect = rect;
    ReportBand &b = editBand(edited, band);
    // A new box looks like the band's others.
    if (!b.boxes.isEmpty())
        box.font = b.boxes.last().font;
    // Whatever size it was asked for, the box shows its whole text in the
    // font it took: a title band's large font needs more than a line of 9
    // points.
    box.rect.setSize(rect.size().expandedTo(reportTextBoxSizeMm(box.font, text)));
    b.boxes.append(box);
    // The band grows so that the box's bottom edge, after any enlargement, lies inside it; the
    // band never shrinks here.
    b.height = std::max(b.height, box.rect.bottom());
    commit(edited);
    // b still refers into edited, which holds the same boxes as the new template, so its size
    // gives the new index.
    selectBox(band, int(b.boxes.size()) - 1);
    return int(b.boxes.size()) - 1;
}

bool ReportDocument::deleteBox(ReportBandKind band, int index)
{
    if (!boxExists(band, index))
        return false;
    ReportTemplate edited = m_report;
    editBand(edited, band).boxes.removeAt(index);
    // Any box selection is cleared, not only the deleted box's, because the indexes after it
    // shift.
    if (m_selection.kind == ReportSelection::Kind::Box)
        clearSelection();
    return commit(edited);
}

bool ReportDocument::setBoxRect(ReportBandKind band, int index, const QRectF &rect)
{
    if (!boxExists(band, index))
        return false;
    if (!validBoxRect(rect))
        return refuse(utf8("文本框的位置或大小不对。"));
    ReportTemplate edited = m_report;
    editBand(edited, band).boxes[index].rect = rect;
    return commit(edited);
}

bool ReportDocument::moveBox(ReportBandKind band, int index, double dx, double dy)
{
    if (!boxExists(band, index))
        return false;
    // Moving goes through setBoxRect, so a move that would push the box left of or above the band
    // is refused.
    return setBoxRect(band, index, bandOf(band).boxes.at(index).rect.translated(dx, dy));
}

bool ReportDocument::setBoxText(ReportBandKind band, int index, const QString &text)
{
    if (!boxExists(band, index))
        return false;
    ReportTemplate edited = m_report;
    editBand(edited, band).boxes[index].text = text;
    return commit(edited);
}

bool ReportDocument::setBoxAlignment(ReportBandKind band, int index, ReportAlignment alignment)
{
    if (!boxExists(band, index))
        return false;
    ReportTemplate edited = m_report;
    editBand(edited, band).boxes[index].alignment = alignment;
    return commit(edited);
}

bool ReportDocument::setBandHeight(ReportBandKind band, double height)
{
    // A height of 0 is accepted; boxes lying below the new height are neither moved nor checked.
    if (height < 0)
        return refuse(utf8("高度不能小于0。"));
    ReportTemplate edited = m_report;
    editBand(edited, band).height = height;
    return commit(edited);
}

QString ReportDocument::titleText() const
{
    // A title band without boxes reads as an empty string.
    return m_report.title.boxes.isEmpty() ? QString() : m_report.title.boxes.first().text;
}

bool ReportDocument::setTitleText(const QString &text)
{
    ReportTemplate edited = m_report;
    putTitle(edited, text);
    return commit(edited);
}

bool ReportDocument::addColumn(int at, const ReportColumn &column)
{
    const int count = int(m_report.detail.columns.size());
    // at may equal count to append at the end. Without header rows only the column list changes.
    if (at < 0 || at > count)
        return refuse(utf8("插入数据列的位置不对。"));
    if (column.width < minimumColumnWidth)
        return refuse(utf8("列宽不能小于1毫米。"));
    ReportTemplate edited = m_report;
    edited.detail.columns.insert(at, column);
    if (!edited.columnHeader.rows.isEmpty()) {
        HeaderGrid grid;
        // The grid is built from the unedited header on the old count, since the new column is not
        // in it yet.
        if (!toGrid(m_report.columnHeader, count, &grid))
            return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
        const QVector<int> numerals = numeralRows(grid);
        grid.columns = count + 1;
        // Cells at or right of at shift right, and a cell starting left of at that reaches it
        // grows by one: inserting at 2 into a cell at 1 spanning 2 widens that cell to span 3.
        for (GridCell &g : grid.cells) {
            if (g.column >= at)
                ++g.column;
            else if (g.column + g.cell.colSpan > at)
                ++g.cell.colSpan; // inserted inside a merged cell: it grows
        }
        // The new column takes its own numeral; the caption covers the rest.
        for (int r : numerals) {
            // Numeral rows hold only one-column cells, so none of them grew over at and this place
            // is free.
            GridCell g;
            g.row = r;
            g.column = at;
            grid.cells.append(g);
        }
        // Covers whatever is still free in the new column, the topmost run taking the caption;
        // places inside widened merged cells stay theirs.
        fillColumn(grid, at, column.caption);
        // After the insert the numerals run I, II, … from left to right again, the new column's
        // included.
        renumberColumns(grid, numerals);
        if (!fromGrid(grid, &edited.columnHeader))
            return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
    }
    commit(edited);
    // The new column becomes the selection after the command.
    selectColumns(at, at);
    return true;
}

bool ReportDocument::removeColumn(int index)
{
    if (!columnExists(index))
        return false;
    const int count = int(m_report.detail.columns.size());
    ReportTemplate edited = m_report;
    edited.detail.columns.removeAt(index);
    if (!edited.columnHeader.rows.isEmpty()) {
        HeaderGrid grid;
        if (!toGrid(m_report.columnHeader, count, &grid))
            return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
        const QVector<int> numerals = numeralRows(grid);
        grid.columns = count - 1;
        QVector<GridCell> kept;
        for (GridCell g : grid.cells) {
            // A cell over the removed column narrows by one and disappears at zero width; cells to
            // its right shift left. A cell at 1 spanning 3 keeps column 1 and spans 2 when column
            // 2 goes.
            if (g.covers(g.row, index)) {
                if (--g.cell.colSpan == 0)
                    continue;
            } else if (g.column > index) {
                --g.column;
            }
            kept.append(g);
        }
        grid.cells = kept;
        renumberColumns(grid, numerals);
        // With no column left there is no place for header cells, so the header rows are dropped.
        if (grid.columns == 0)
            edited.columnHeader.rows.clear();
        else if (!fromGrid(grid, &edited.columnHeader))
            return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
    }
    // The selection is cleared because the indexes after the removed column shift.
    clearSelection();
    return commit(edited);
}

bool ReportDocument::moveColumn(int from, int to)
{
    if (!columnExists(from) || !columnExists(to))
        return false;
    // Equal indexes succeed without a command, so changed is not emitted.
    if (from == to)
        return true;
    const int count = int(m_report.detail.columns.size());
    ReportTemplate edited = m_report;
    HeaderGrid grid;
    const bool hasHeader = !edited.columnHeader.rows.isEmpty();
    if (hasHeader && !toGrid(m_report.columnHeader, count, &grid))
        return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
    // Without header rows the grid is empty, so no numeral rows are found and only the column list
    // is reordered.
    const QVector<int> numerals = numeralRows(grid);
    const int step = to > from ? 1 : -1;
    // The column travels by swaps of neighbours: from 1 to 3 the pairs (1,2) and then (2,3) are
    // swapped, and from 3 to 1 the pairs (2,3) and then (1,2).
    for (int c = from; c != to; c += step) {
        const int left = step > 0 ? c : c - 1;
        // A refusal here leaves the template as it was, since only the copy and the grid were
        // changed.
        if (hasHeader && !swapColumns(grid, left))
            return refuse(utf8("这一列在合并的表格标题单元格中，不能移出。"));
        edited.detail.columns.swapItemsAt(left, left + 1);
    }
    if (hasHeader)
        renumberColumns(grid, numerals);
    if (hasHeader && !fromGrid(grid, &edited.columnHeader))
        return refuse(utf8("这一列在合并的表格标题单元格中，不能移出。"));
    commit(edited);
    selectColumns(to, to);
    return true;
}

bool ReportDocument::setColumnWidth(int index, double width)
{
    if (!columnExists(index))
        return false;
    if (width < minimumColumnWidth)
        return refuse(utf8("列宽不能小于1毫米。"));
    ReportTemplate edited = m_report;
    edited.detail.columns[index].width = width;
    return commit(edited);
}

bool ReportDocument::setColumnField(int index, const QString &field)
{
    if (!columnExists(index))
        return false;
    ReportTemplate edited = m_report;
    // The field name is stored trimmed.
    edited.detail.columns[index].field = field.trimmed();
    return commit(edited);
}

bool ReportDocument::setColumnCaption(int index, const QString &caption)
{
    if (!columnExists(index))
        return false;
    ReportTemplate edited = m_report;
    edited.detail.columns[index].caption = caption;
    HeaderGrid grid;
    // The caption also goes into the header: the topmost one-column cell starting at this column
    // takes it. A column under merged cells, or a header that cannot be placed, keeps the caption
    // only in its column data, and the edit still succeeds.
    if (!edited.columnHeader.rows.isEmpty()
        && toGrid(m_report.columnHeader, int(m_report.detail.columns.size()), &grid)) {
        int own = -1;
        for (int i = 0; i < grid.cells.size(); ++i) {
            const GridCell &g = grid.cells.at(i);
            if (g.column == index && g.cell.colSpan == 1 && (own < 0 || g.row < grid.cells.at(own).row))
                own = i;
        }
        if (own >= 0) {
            grid.cells[own].cell.text = caption;
            fromGrid(grid, &edited.columnHeader);
        }
    }
    return commit(edited);
}

bool ReportDocument::setColumnsFormat(const QVector<int> &columns, const ReportColumnFormat &format)
{
    if (columns.isEmpty())
        return refuse(utf8("没有选中的数据列。"));
    static const QRegularExpression pattern(QStringLiteral("^(0(\\.0+)?)?$"));
    // The format must be empty, 0, or 0 and a point followed by zeros: 0.00 passes, while 0. and
    // #,0 are refused.
    if (!pattern.match(format.format).hasMatch())
        return refuse(utf8("数据格式只能是空（文本）、0 或 0. 后跟若干个 0。"));
    ReportTemplate edited = m_report;
    for (int c : columns) {
        // Each column is checked against the current template; an unknown one refuses the whole
        // edit, because only the copy was changed.
        if (!columnExists(c))
            return false;
        ReportColumn &column = edited.detail.columns[c];
        column.format = format.format;
        column.alignment = format.alignment;
        column.wrap = format.wrap;
    }
    return commit(edited);
}

bool ReportDocument::setHeaderCellText(int row, int column, const QString &text)
{
    HeaderGrid grid;
    if (!toGrid(m_report.columnHeader, int(m_report.detail.columns.size()), &grid))
        return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
    // (row, column) may be any place the cell covers, not only its top-left one.
    const int i = grid.cellAt(row, column);
    if (i < 0)
        return refuse(utf8("表格标题没有这个单元格。"));
    grid.cells[i].cell.text = text;
    ReportTemplate edited = m_report;
    if (!fromGrid(grid, &edited.columnHeader))
        return refuse(utf8("表格标题没有这个单元格。"));
    return commit(edited);
}

bool ReportDocument::mergeHeaderCells(int row, int firstColumn, int lastColumn)
{
    if (firstColumn > lastColumn)
        std::swap(firstColumn, lastColumn);
    HeaderGrid grid;
    if (!toGrid(m_report.columnHeader, int(m_report.detail.columns.size()), &grid))
        return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
    if (row < 0 || row >= grid.rows || firstColumn < 0 || lastColumn >= grid.columns)
        return refuse(utf8("表格标题没有这个单元格。"));
    QVector<int> run;
    // Walks the row from firstColumn one cell at a time, by each cell's span. Each cell must start
    // in this row at the column reached, end by lastColumn and share the first cell's row span:
    // cells at 0 spanning 1 and at 1 spanning 2 merge over 0..2.
    for (int c = firstColumn; c <= lastColumn;) {
        const int i = grid.cellAt(row, c);
        const GridCell &g = grid.cells.at(i);
        if (g.row != row || g.column != c || g.column + g.cell.colSpan - 1 > lastColumn
            || (!run.isEmpty() && g.cell.rowSpan != grid.cells.at(run.first()).cell.rowSpan))
            return refuse(utf8("只能合并同一行中高度相同的相邻单元格。"));
        run.append(i);
        c += g.cell.colSpan;
    }
    // A run of a single cell would merge nothing.
    if (run.size() < 2)
        return refuse(utf8("请选中同一行中至少两个单元格。"));
    // The merged cell keeps the first cell's text and row span and takes its place in the list;
    // the other cells of the run are dropped.
    GridCell merged = grid.cells.at(run.first());
    merged.cell.colSpan = lastColumn - firstColumn + 1;
    QVector<GridCell> kept;
    for (int i = 0; i < grid.cells.size(); ++i) {
        if (i == run.first())
            kept.append(merged);
        else if (!run.contains(i))
            kept.append(grid.cells.at(i));
    }
    grid.cells = kept;
    ReportTemplate edited = m_report;
    if (!fromGrid(grid, &edited.columnHeader))
        return refuse(utf8("只能合并同一行中高度相同的相邻单元格。"));
    return commit(edited);
}

bool ReportDocument::splitHeaderCell(int row, int column)
{
    HeaderGrid grid;
    if (!toGrid(m_report.columnHeader, int(m_report.detail.columns.size()), &grid))
        return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
    const int i = grid.cellAt(row, column);
    if (i < 0)
        return refuse(utf8("表格标题没有这个单元格。"));
    const GridCell cell = grid.cells.at(i);
    if (cell.cell.colSpan == 1 && cell.cell.rowSpan == 1)
        return refuse(utf8("这个单元格没有合并。"));
    grid.cells.removeAt(i);
    // The top-left place keeps the cell's text and other properties at a size of one by one, and
    // every other place it covered gets a fresh cell; a 2×2 cell becomes four cells.
    for (int r = cell.row; r < cell.row + cell.cell.rowSpan; ++r) {
        for (int c = cell.column; c < cell.column + cell.cell.colSpan; ++c) {
            GridCell single;
            single.row = r;
            single.column = c;
            if (r == cell.row && c == cell.column) {
                single.cell = cell.cell;
                single.cell.rowSpan = 1;
                single.cell.colSpan = 1;
            }
            grid.cells.append(single);
        }
    }
    ReportTemplate edited = m_report;
    if (!fromGrid(grid, &edited.columnHeader))
        return refuse(utf8("表格标题没有这个单元格。"));
    return commit(edited);
}

bool ReportDocument::setHeaderRowCount(int rows)
{
    // 0 rows are allowed, and ReportMaxHeaderRows is the upper bound.
    if (rows < 0 || rows > ReportMaxHeaderRows)
        return refuse(utf8("表格标题最多%1行。").arg(ReportMaxHeaderRows));
    const int count = int(m_report.detail.columns.size());
    HeaderGrid grid;
    if (!toGrid(m_report.columnHeader, count, &grid))
        return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
    if (rows == grid.rows)
        return true;
    // Dropping rows removes the cells that start in them and cuts the spans of cells reaching
    // below: with 2 rows left, a cell at row 1 spanning 3 keeps a span of 1.
    if (rows < grid.rows) {
        QVector<GridCell> kept;
        for (GridCell g : grid.cells) {
            if (g.row >= rows)
                continue;
            g.cell.rowSpan = std::min(g.cell.rowSpan, rows - g.row);
            kept.append(g);
        }
        grid.cells = kept;
    } else {
        // New rows are filled with one-by-one cells; only when the header had no rows does the
        // first new row take the columns' captions.
        const bool captions = grid.rows == 0;
        for (int r = grid.rows; r < rows; ++r) {
            for (int c = 0; c < count; ++c) {
                GridCell g;
                g.row = r;
                g.column = c;
                if (captions && r == 0)
                    g.cell.text = m_report.detail.columns.at(c).caption;
                grid.cells.append(g);
            }
        }
    }
    grid.rows = rows;
    ReportTemplate edited = m_report;
    if (!fromGrid(grid, &edited.columnHeader))
        return refuse(utf8("表格标题的单元格不齐，先在“表格标题”中整理。"));
    return commit(edited);
}

bool ReportDocument::setTitleAndHeader(const QString &title, const QVector<QVector<ReportHeaderCell>> &rows)
{
    ReportColumnHeader header = m_report.columnHeader;
    header.rows = rows;
    QString why;
    // The whole header is checked before anything changes, so the title and the header change
    // together or not at all.
    if (rows.size() > ReportMaxHeaderRows)
        return refuse(utf8("表格标题最多%1行。").arg(ReportMaxHeaderRows));
    if (!placeHeaderCells(header, int(m_report.detail.columns.size()), nullptr, &why))
        return refuse(utf8("表格标题的单元格不齐：") + why);
    ReportTemplate edited = m_report;
    putTitle(edited, title);
    edited.columnHeader = header;
    return commit(edited);
}

bool ReportDocument::setPageSetup(const ReportPageSetup &page)
{
    bool known = false;
    const QSizeF paper = reportPageSizeMm(page.size, &known);
    // The paper name must be one reportPageSizeMm knows.
    if (!known)
        return refuse(utf8("不认识的纸张：") + page.size);
    // Margins are checked against the paper as printed, with width and height swapped in
    // landscape: on a 210 × 297 paper in landscape, left and right margins adding up to 297 or
    // more are refused.
    const QSizeF printed = page.landscape ? paper.transposed() : paper;
    if (page.marginLeft < 0 || page.marginTop < 0 || page.marginRight < 0 || page.marginBottom < 0
        || page.marginLeft + page.marginRight >= printed.width()
        || page.marginTop + page.marginBottom >= printed.height())
        return refuse(utf8("页边距不能小于0，也不能占满纸张。"));
    ReportTemplate edited = m_report;
    // The keys of the page this program does not know stay.
    const QJsonObject extra = edited.page.extra;
    const QJsonObject marginsExtra = edited.page.marginsExtra;
    edited.page = page;
    edited.page.extra = extra;
    edited.page.marginsExtra = marginsExtra;
    return commit(edited);
}

bool ReportDocument::setBorderWidth(double points)
{
    // Widths of zero or less are refused.
    if (points <= 0)
        return refuse(utf8("表格线宽必须大于0。"));
    ReportTemplate edited = m_report;
    edited.borderWidth = points;
    return commit(edited);
}

bool ReportDocument::setFillBlankRows(bool fill)
{
    ReportTemplate edited = m_report;
    edited.fillBlankRows = fill;
    return commit(edited);
}

bool ReportDocument::setQuery(const QString &query)
{
    ReportTemplate edited = m_report;
    // The query is stored trimmed, with no check by the document.
    edited.query = query.trimmed();
    return commit(edited);
}

} // namespace Quadrel
