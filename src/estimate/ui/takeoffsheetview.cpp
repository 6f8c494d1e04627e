/*
 * Connects the quantity take-off sheet in the detail pane to QuantitySheet. gs dispatches the
 * sheet commands; each first takes the 表三甲 row under the main grid's cursor and the current sheet
 * line, and does nothing without a row. Edits return a SheetEdit, which showEdit turns into a
 * message. showSheet then refreshes the row and reloads the sheet with the cursor on the line the
 * edit reports. Typed cells reach the same save one event-loop turn later through cellTyped.
 * markSheetLines puts a label and a button into column 0 of each line, and the button reopens gs
 * with the graphic formula command.
 */
#include "estimate/ui/takeoffsheetview.h"

#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "estimate/tableviews.h"
#include "estimate/ui/celldelegate.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/forgs.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace Quadrel {

TakeoffSheetView::TakeoffSheetView(Frmys &window, AppState &state, Prompter &prompter, FeeTotals &totals,
                                   CommandHost &host)
    : m_window(window), m_prompter(prompter), m_host(host), m_state(state), m_sheet(state, totals)
{
}

// The 表三甲 row the sheet belongs to: the grid's current row; 0 when the
// table on screen is not 表三甲.
qint64 TakeoffSheetView::sheetRowId() const
{
    const QModelIndex current = m_window.grid()->currentIndex();
    if (!sameTableName(m_window.currentView().table, Tables::b3j) || !current.isValid())
        return 0;
    // The id is read from the model for the current row number; a value that is not a number gives
    // 0 through toLongLong.
    return m_window.model().rowId(current.row()).toLongLong();
}

// The sheet's current line, 1 for the first; 0 without one.
int TakeoffSheetView::sheetLine() const
{
    LibraryPanel *panel = m_window.libraryPanel();
    // Lines count only while the quantities tab is shown; any other tab means no current line.
    if (panel->detailTab() != DetailTab::Quantities)
        return 0;
    const QModelIndex current = panel->detailGrid()->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

QMenu *TakeoffSheetView::quantityPopup() const
{
    const QModelIndex current = m_window.grid()->currentIndex();
    // The menu is offered only on the quantities tab, for a 表三甲 row whose current cell the model
    // flags as editable; otherwise null is returned.
    if (m_window.libraryPanel()->detailTab() != DetailTab::Quantities
        || !sameTableName(m_window.currentView().table, Tables::b3j) || !current.isValid()
        || !(m_window.model().flags(current) & Qt::ItemIsEditable))
        return nullptr;
    return m_host.popupMenu(QStringLiteral("popgcl"));
}

void TakeoffSheetView::cellTyped(int row, int column, const QString &text)
{
    // The sheet is shown again from the file once the editor closed; the
    // row and line are taken now, as a click elsewhere that closed the
    // editor may move on to another row.
    const qint64 rowId = sheetRowId();
    // A delay of 0 runs the save after the current event has finished. The timer is tied to the
    // window, so it is dropped if the window is destroyed first. row is 0-based as the view gives
    // it, while saveSheetCell takes a 1-based line, hence row + 1.
    QTimer::singleShot(0, &m_window, [this, rowId, row, column, text] { saveSheetCell(rowId, row + 1, column, text); });
}

// The row's quantity, labour and the computed rows of 表三甲 as the sheet
// left them, and the sheet again with line `line` current.
void TakeoffSheetView::showSheet(qint64 rowId, int line)
{
    // The main row's edited fields are refreshed even when its sheet is no longer on screen.
    m_window.showEditedRows(rowId, 4, QStringLiteral("数量"));
    // The sheet of another row stays as it is shown.
    if (rowId != sheetRowId())
        return;
    LibraryPanel *panel = m_window.libraryPanel();
    panel->setDetailRow(rowId, ViewContext::of(m_state));
    SqlTableModel *lines = panel->detailModel();
    if (line >= 1 && lines->rowCount() > 0) {
        const int row = qMin(line, lines->rowCount()) - 1;
        // Keeps the user's column but never column 0, which holds the label-and-button widget set
        // by markSheetLines.
        const int column = qMax(1, panel->detailGrid()->currentIndex().column());
        panel->detailGrid()->setCurrentIndex(lines->index(row, column));
    }
}

void TakeoffSheetView::markSheetLines()
{
    LibraryPanel *panel = m_window.libraryPanel();
    if (panel->detailTab() != DetailTab::Quantities)
        return;
    QTableView *detail = panel->detailGrid();
    SqlTableModel *lines = panel->detailModel();
    for (int row = 0; row < lines->rowCount(); ++row) {
        // Each line gets a fresh widget. setIndexWidget deletes any widget it replaces, so calling
        // this again after a reload does not stack them.
        auto *cell = new QWidget(detail);
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(2, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(new QLabel(lines->value(row, 0).toString(), cell), 1);
        auto *button = new QToolButton(cell);
        button->setObjectName(QStringLiteral("gclButton"));
        button->setText(QStringLiteral("..."));
        button->setAutoRaise(true);
        layout->addWidget(button);
        // row is captured by value. The button first makes its own line current, in column 1, so
        // gs reads that line as the one to open.
        QObject::connect(button, &QToolButton::clicked, &m_window, [this, panel, row] {
            panel->detailGrid()->setCurrentIndex(panel->detailModel()->index(row, 1));
            gs(SheetCommand::GraphicFormula);
        });
        detail->setIndexWidget(lines->index(row, 0), cell);
    }
}

void TakeoffSheetView::gs(SheetCommand command, int col, const QString &text)
{
    const qint64 rowId = sheetRowId();
    if (rowId == 0)
        return;
    const int line = sheetLine();
    int shown = line;
    QString error;
    SheetEdit edit = SheetEdit::Nothing;
    switch (command) {
    case SheetCommand::Insert:
        edit = m_sheet.insertLine(rowId, line, &shown, &error);
        break;
    case SheetCommand::Delete: {
        int first = line;
        int last = line;
        for (const QModelIndex &index : m_window.libraryPanel()->detailGrid()->selectionModel()->selectedIndexes()) {
            first = qMin(first, index.row() + 1);
            last = qMax(last, index.row() + 1);
        }
        // Without a current line nothing is deleted, even when cells are selected.
        if (line == 0)
            return;
        edit = m_sheet.deleteLines(rowId, first, last, &error);
        // After a delete the cursor goes to where the first removed line was; showSheet clamps it
        // if that is now past the end.
        shown = first;
        break;
    }
    case SheetCommand::Copy:
        // Copy changes nothing on screen, so no message or refresh follows.
        m_sheet.copyLine(rowId, line);
        return;
    case SheetCommand::Paste:
        edit = m_sheet.pasteLine(rowId, line, &shown, &error);
        break;
    case SheetCommand::SaveCell:
        saveSheetCell(rowId, line, col, text);
        return;
    case SheetCommand::GraphicFormula: {
        // graphicFormulaWindow is an optional callback. Both an unset callback and a null window
        // make the command do nothing.
        Forgs *window = m_window.graphicFormulaWindow ? m_window.graphicFormulaWindow() : nullptr;
        if (!window)
            return;
        // With no current line, the window opens without a line's formula, calculation and
        // quantity loaded into it.
        if (line > 0) {
            SqlTableModel *lines = m_window.libraryPanel()->detailModel();
            window->showLine(lines->value(line - 1, int(SheetColumn::Formula)).toString(),
                             lines->value(line - 1, int(SheetColumn::Calculation)).toString(),
                             CellDelegate::editText(lines->value(line - 1, int(SheetColumn::Quantity))));
        }
        // The window outlives the estimate window: it may only reach one that is there.
        window->resultTarget = [self = QPointer<Frmys>(&m_window)](const GraphicFormulaResult &result) {
            return self && self->storeGraphicFormula(result);
        };
        runDialog(*window);
        return;
    }
    default:
        return;
    }
    // Only Insert, Delete and Paste reach here. shown is the line to land on: the current line for
    // Delete's first, or whatever QuantitySheet set for insert and paste.
    showEdit(edit, error);
    showSheet(rowId, shown);
}

void TakeoffSheetView::saveSheetCell(qint64 rowId, int line, int column, const QString &text)
{
    // A rowId of 0 means the screen left 表三甲 before the delayed save ran; the typed text is then
    // dropped without a message.
    if (rowId == 0)
        return;
    QString error;
    showEdit(m_sheet.saveCell(rowId, line, SheetColumn(column), text, &error), error);
    showSheet(rowId, line);
}

bool TakeoffSheetView::storeGraphicFormula(const GraphicFormulaResult &result)
{
    const qint64 rowId = sheetRowId();
    LibraryPanel *panel = m_window.libraryPanel();
    // Returns false, so the formula window's result is not stored, when there is no 表三甲 row, the
    // quantities tab is not shown, or the sheet has no lines.
    if (rowId == 0 || panel->detailTab() != DetailTab::Quantities || panel->detailModel()->rowCount() == 0)
        return false;
    const int line = qMax(1, sheetLine());
    QString error;
    const SheetEdit edit =
        m_sheet.storeFormulaResult(rowId, line, result.calculation, result.name, result.record, &error);
    showEdit(edit, error);
    showSheet(rowId, line);
    // Only Saved counts as stored. Refused and Failed have already been shown through showEdit.
    return edit == SheetEdit::Saved;
}

// A refused text says the cell was not saved; a failure says why.
void TakeoffSheetView::showEdit(SheetEdit edit, const QString &error)
{
    // Any other outcome shows no message.
    if (edit == SheetEdit::Refused)
        m_prompter.info(cellNotSavedMessage());
    else if (edit == SheetEdit::Failed)
        m_prompter.exclamation(error);
}

} // namespace Quadrel
