/*
 * Works out the look of each grid load. For the view's table key, setys paints background colours,
 * numbers rows, builds the outline from a level column, places bookmarks and overrides shown cell
 * values. applyTableView installs setys as the model's styler and isCellEditable as its cell rule
 * before running the view's query, so every load is styled and guarded. StyleContext brings in the
 * window's button face, 表五甲's grand total and the bookmark slots. Slots that no longer fit are
 * emptied in place.
 */
#include "estimate/tablestyle.h"

#include "engine/feebasis.h"
#include "platform/grid/sqltablemodel.h"

namespace Quadrel {

namespace {

// 表三甲 marks the rows after the last quota row: the structure rows (小计,
// adjustments, 合计, 总计) the settings append below the entries.
void styleQuotaRows(const QVector<QVariantList> &rows, int libraryCodeColumn, GridStyle &style)
{
    // The scan runs from the bottom for the last row with a code in the library code column. With
    // 10 rows and the last code at row 6, rows 7–9 are painted across all columns. With no coded
    // row, lastQuota stays -1 and every row is painted. With no rows, nothing is painted.
    const int count = int(rows.size());
    int lastQuota = -1;
    for (int row = count - 1; row >= 0; --row) {
        if (!fieldText(rows.at(row), libraryCodeColumn).isEmpty()) {
            lastQuota = row;
            break;
        }
    }
    if (lastQuota + 1 < count)
        style.paintBackground(lastQuota + 1, count - 1, 0, -1, markColor());
}

// A bookmark stays only while its row lies before the last row; the last
// row is where new entries go, so a mark there would wander.
void placeBookmarks(int rowCount, std::array<int, 4> *bookmarks, GridStyle &style)
{
    if (!bookmarks)
        return;
    // Slots count rows from 1. With 5 rows, slot 4 marks grid row 3, while slot 5 (the last row),
    // 0-or-negative slots and slots past the end are set to 0. An empty table therefore clears
    // every slot.
    for (int &slot : *bookmarks) {
        if (slot == 0)
            continue;
        if (slot >= 1 && slot < rowCount)
            style.setMarker(slot - 1, 0, bookmarkMarker());
        else
            slot = 0;
    }
}

} // namespace

QColor highlightColor()
{
    return QColor(255, 255, 200);
}

QColor markColor()
{
    return QColor(225, 255, 255);
}

QString bookmarkMarker()
{
    return QStringLiteral("bookmark");
}

void loadtree(const TableView &view, const QVector<QVariantList> &rows, GridStyle &style)
{
    // The level comes from the second-last column (OPTION or option, just before id). The outline
    // is drawn in column 1.
    const int levelColumn = view.query.columnCount() - 2;
    style.setOutlineColumn(1);
    for (int row = 0; row < rows.size(); ++row)
        style.setOutlineLevel(row, rows.at(row).value(levelColumn).toInt());
}

void setys(const TableView &view, const QVector<QVariantList> &rows, StyleContext &context, GridStyle &style)
{
    const int count = int(rows.size());
    const int columns = view.query.columnCount();
    const int last = count - 1;
    const QString &key = view.key;
    const bool one = view.context.familyOne();
    const QColor highlight = highlightColor();

    // Column 0 takes the button face in every table.
    if (count > 0)
        style.paintBackground(0, last, 0, 0, context.buttonFace);

    if (key == QLatin1String("but11")) {
        if (count > 0)
            style.paintBackground(0, last, 9, 10, highlight);
    } else if (key == QLatin1String("but21")) {
        // Family one highlights 技工费, 普工费 and 合计 (columns 3–5); the other layout has only 合计 at
        // column 3.
        if (count > 0)
            style.paintBackground(0, last, 3, one ? 5 : 3, highlight);
        loadtree(view, rows, style);
    } else if (key == QLatin1String("but31")) {
        if (count > 0) {
            style.paintBackground(0, last, 7, 8, highlight);
            style.setRowNumberColumn(0);
            // columns - 2 is 定额编号1, the library code of a quota row.
            styleQuotaRows(rows, columns - 2, style);
        }
        // Bookmarks are checked even on an empty load, which empties every slot.
        placeBookmarks(count, context.bookmarkRows, style);
    } else if (key == QLatin1String("but32") || key == QLatin1String("but33")) {
        if (count > 0) {
            style.paintBackground(0, last, 8, 9, highlight);
            style.setRowNumberColumn(0);
            // The last row is highlighted across every column as well.
            style.paintBackground(last, last, 0, -1, highlight);
        }
    } else if (isMaterialKey(key)) {
        if (count > 0) {
            // Rows kept by hand (自动 cleared) are the ones a rebuild leaves alone.
            for (int row = 0; row < count; ++row) {
                // columns - 2 is the 自动 column. Rows where it is not set are painted from column 1
                // up to it.
                if (!isYesValue(rows.at(row).value(columns - 2)))
                    style.paintBackground(row, row, 1, columns - 2, markColor());
            }
            // The same column indices are highlighted in every material layout, VAT or not.
            for (int column : {5, 6, 7, 9})
                style.paintBackground(0, last, column, column, highlight);
            style.setRowNumberColumn(0);
        }
    } else if (key == QLatin1String("but51")) {
        if (count > 0) {
            // Family one highlights its 合计 column (5); the other layouts highlight 计算依据及方法 (2).
            style.paintBackground(0, last, one ? 5 : 2, one ? 5 : 2, highlight);
            // The 总计 row shows the computed grand total, whatever is stored.
            if (fieldText(rows.at(last), 1) == QStringLiteral("总计"))
                style.setCellValue(last, one ? 5 : 3, context.grandTotal);
            // The cell shows the basis in the engineer's words; its editor
            // keeps the formula that computes.
            int basis = view.query.columnOf(QStringLiteral("计算依据及方法"));
            // Family one has no column titled 计算依据及方法, so the basis is read from 备注.
            if (basis < 0 && one)
                basis = view.query.columnOf(QStringLiteral("备注"));
            if (basis >= 0) {
                for (int row = 0; row < count; ++row) {
                    const QString formula = fieldText(rows.at(row), basis);
                    const QString shown = feeBasisText(formula);
                    // A cell is overridden only when feeBasisText changes the text; the stored
                    // formula stays in the model.
                    if (shown != formula)
                        style.setCellValue(row, basis, shown);
                }
            }
        }
        loadtree(view, rows, style);
    } else if (key == QLatin1String("but52")) {
        if (count > 0)
            style.paintBackground(0, last, 6, 7, highlight);
    }
}

bool applyTableView(SqlTableModel &model, const TableView &view, StyleContext *context, QString *error)
{
    // The view is captured by value and the model by reference. The rule reads model.rows() at
    // each call, so it always judges the rows currently loaded.
    model.setCellRule([view, &model](int row, int column) { return isCellEditable(view, model.rows(), row, column); });
    model.setStyler([view, context](const QVector<QVariantList> &rows, GridStyle &style) {
        StyleContext fallback;
        // With a null context, a default StyleContext is built at every styling: grey button face,
        // total 0 and no bookmarks.
        setys(view, rows, context ? *context : fallback, style);
    });
    // The query runs last, so its first load already goes through the styler and the cell rule
    // installed above.
    return model.setQuery(view.query, error);
}

} // namespace Quadrel
