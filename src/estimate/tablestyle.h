#pragma once

#include "estimate/tableviews.h"
#include "platform/grid/gridstyle.h"

#include <QColor>
#include <QVariant>
#include <QVector>

#include <array>

namespace Quadrel {

class SqlTableModel;

// The cells the user types into stand out in this colour.
QColor highlightColor();   // RGB(255, 255, 200)
// Rows that are not ordinary entries (structure rows, hand-kept materials).
QColor markColor();        // RGB(225, 255, 255)

// What the styling needs from the window besides the rows.
struct StyleContext
{
    // The system's button face for column 0; the window passes its palette's.
    QColor buttonFace = QColor(240, 240, 240);
    // FeeTotals slot 13: the total that 表五甲's 总计 row shows.
    double grandTotal = 0;
    // BookmarkRows: grid rows counted from 1, 0 for an empty slot. Styling
    // 表三甲 empties a slot whose row no longer lies before the last row.
    std::array<int, 4> *bookmarkRows = nullptr;
};

// The marker a bookmarked 表三甲 row carries in column 0.
QString bookmarkMarker();

// setys: colours, row numbers, the 总计 value and the outline of the rows
// as loaded for view.
void setys(const TableView &view, const QVector<QVariantList> &rows, StyleContext &context, GridStyle &style);

// loadtree: every row becomes an outline node in column 1 whose level is its
// second-last field (OPTION of 表二, option of 表五甲).
void loadtree(const TableView &view, const QVector<QVariantList> &rows, GridStyle &style);

// Shows view in model: its query, setys after every load and the editing
// rule of isCellEditable. context must outlive the model's use of the view.
// False (with error) when the query failed; the grid then shows the
// captions without rows.
bool applyTableView(SqlTableModel &model, const TableView &view, StyleContext *context, QString *error = nullptr);

} // namespace Quadrel
