/*
 * Carries out the edit menu's row commands on the estimate window's grid. It hands the grid's row
 * ids, outline levels and selected block to engine functions, then shows what they report. Paste
 * (outside TableKeys::b4), move, sort and delete each fill a RowCommandOutcome and pass it to
 * showRowCommandOutcome, which reloads the table and the item tree and selects the rows the
 * outcome names. Cut and copy store rows in the shared AppState clipboard and set the miEPaste
 * tool to match whether that clipboard holds anything. Engine errors are shown as exclamations,
 * and the outcome is shown either way.
 */
#include "estimate/ui/gridrowcommands.h"

#include "common/askfilename.h"
#include "common/programfolder.h"
#include "engine/libraryprices.h"
#include "common/rowkinds.h"
#include "engine/tablefiles.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmys.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/ui/frmtree.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace Quadrel {

GridRowCommands::GridRowCommands(Frmys &window, AppState &state, Prompter &prompter, FileDialogs &dialogs,
                                 FeeTotals &totals, CommandHost &host)
    : m_window(window), m_state(state), m_prompter(prompter), m_dialogs(dialogs), m_totals(totals), m_host(host)
{
}

// The grid's rows and the selected block: from the current row to the far
// end of the selection.
GridRows GridRowCommands::gridRows() const
{
    // One id is appended per model row in view order. Levels are appended only when the style has
    // an outline, so levels is either empty or the same length as ids.
    const SqlTableModel &model = m_window.model();
    QTableView *view = m_window.grid();
    GridRows grid;
    const int count = model.rowCount();
    const GridStyle &style = model.style();
    grid.ids.reserve(count);
    for (int row = 0; row < count; ++row) {
        grid.ids.append(model.rowId(row).toLongLong());
        if (style.hasOutline())
            grid.levels.append(style.outlineLevel(row));
    }
    // With no current cell, current and selectionEnd keep whatever GridRows starts with, and only
    // ids and levels are filled.
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return grid;
    grid.current = current.row();
    int top = grid.current;
    int bottom = grid.current;
    // top and bottom start at the current row, so the span always includes it even when the
    // current cell is not selected.
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes()) {
        top = qMin(top, index.row());
        bottom = qMax(bottom, index.row());
    }
    // The far end lies away from the current row. With current 5 and selection 2..5, top 2 is
    // above, so selectionEnd is 2. With selection 5..9, top is 5, not above, so selectionEnd is 9.
    // With selection 3..8, the upper end 3 wins.
    grid.selectionEnd = top < grid.current ? top : bottom;
    return grid;
}

// The table read again after a row command, with the rows it names
// selected, and the item's totals in the tree.
void GridRowCommands::showRowCommandOutcome(const RowCommandOutcome &outcome)
{
    // An unchanged outcome leaves the grid as it was: no reload, and the cursor and selection stay
    // put.
    if (!outcome.changed)
        return;
    SqlTableModel &model = m_window.model();
    QTableView *view = m_window.grid();
    // The column is read before the reload so the cursor returns to it; no current cell (-1)
    // becomes column 0.
    const int column = qMax(view->currentIndex().column(), 0);
    m_window.loadbg(m_state.currentTableKey);
    m_window.itemTree()->refreshFrame();
    // first and last are the topmost and bottommost reloaded rows whose ids the outcome names.
    // Rows between them are selected too, even when their ids are not named.
    int first = -1;
    int last = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!outcome.selectIds.contains(model.rowId(row).toLongLong()))
            continue;
        if (first < 0)
            first = row;
        last = row;
    }
    // When no named id is found, the reload stands but the cursor and selection are not set.
    if (first < 0)
        return;
    view->setCurrentIndex(model.index(first, column));
    view->selectionModel()->select(QItemSelection(model.index(first, 0), model.index(last, model.columnCount() - 1)),
                                   QItemSelectionModel::ClearAndSelect);
    view->scrollTo(model.index(first, column));
}

ItemTable GridRowCommands::shownTable() const
{
    return {m_state.currentItemCode, m_state.currentTableKey, m_state.currentTableName};
}

void GridRowCommands::cutRows()
{
    Quadrel::takeRows(shownTable(), m_state.projectPath, gridRows(), RowClipboard::Mode::Cut, m_state.rowClipboard,
                      m_state.copiedRowMarker);
    // Paste is enabled only if the take left something in the clipboard.
    m_host.setToolEnabled(QStringLiteral("miEPaste"), !m_state.rowClipboard.isEmpty());
}

void GridRowCommands::copyRows()
{
    Quadrel::takeRows(shownTable(), m_state.projectPath, gridRows(), RowClipboard::Mode::Copy, m_state.rowClipboard,
                      m_state.copiedRowMarker);
    m_host.setToolEnabled(QStringLiteral("miEPaste"), !m_state.rowClipboard.isEmpty());
    // The 表四 row travels as the in-process marker; any other copy gives
    // the user the selected cells as text.
    if (m_state.currentTableKey == TableKeys::b4)
        return;
    QTableView *view = m_window.grid();
    QModelIndexList cells = view->selectionModel()->selectedIndexes();
    // QModelIndex orders by row, then column, so the cells run row by row and left to right.
    std::sort(cells.begin(), cells.end());
    QString text;
    int row = -1;
    // Hidden columns are skipped. A tab separates cells of one row and a newline starts each new
    // row, so cells (0,1), (0,2), (1,1) give "a\tb\nc".
    for (const QModelIndex &cell : qAsConst(cells)) {
        if (view->isColumnHidden(cell.column()))
            continue;
        if (row >= 0)
            text += cell.row() == row ? QLatin1Char('\t') : QLatin1Char('\n');
        row = cell.row();
        text += cell.data(Qt::DisplayRole).toString();
    }
    QGuiApplication::clipboard()->setText(text);
}

void GridRowCommands::pasteRows()
{
    if (m_state.rowClipboard.isEmpty())
        return;
    // On TableKeys::b4, a paste goes through the window's addh with an empty code in Insert mode,
    // not through the engine, and the clipboard and paste tool are left alone.
    if (m_state.currentTableKey == TableKeys::b4) {
        m_window.addh(QString(), EntryMode::Insert);
        return;
    }
    // The paste tool is disabled before the engine runs; nothing in this function enables it
    // again.
    m_host.setToolEnabled(QStringLiteral("miEPaste"), false);
    RowCommandOutcome outcome;
    QString error;
    if (!Quadrel::pasteRows(m_state.projectContext(), m_totals, shownTable(), m_state.projectPath,
                            m_state.rowClipboard, gridRows(), &outcome, &error))
        m_prompter.exclamation(error);
    showRowCommandOutcome(outcome);
}

void GridRowCommands::moveRows(int direction)
{
    RowCommandOutcome outcome;
    QString error;
    if (!Quadrel::moveRows(m_state.projectContext(), m_totals, shownTable(), gridRows(), direction, &outcome,
                           &error))
        m_prompter.exclamation(error);
    showRowCommandOutcome(outcome);
}

void GridRowCommands::sortRows()
{
    if (m_state.currentTableKey == TableKeys::b4) {
        // sortMaterialsDialog is a callable member; when it is empty, sorting on TableKeys::b4
        // does nothing.
        if (m_window.sortMaterialsDialog)
            m_window.sortMaterialsDialog();
        return;
    }
    sortTable();
}

void GridRowCommands::sortTable()
{
    RowCommandOutcome outcome;
    QString error;
    if (!Quadrel::sortTable(m_state.projectContext(), m_prompter, m_totals, shownTable(), &outcome, &error))
        m_prompter.exclamation(error);
    showRowCommandOutcome(outcome);
}

void GridRowCommands::deleteRows()
{
    RowCommandOutcome outcome;
    QString error;
    if (!Quadrel::deleteRows(m_state.projectContext(), m_prompter, m_totals, shownTable(), m_state.exchangeRate,
                             gridRows(), &outcome, &error))
        m_prompter.exclamation(error);
    showRowCommandOutcome(outcome);
}

void GridRowCommands::toggleBookmark()
{
    const QModelIndex current = m_window.grid()->currentIndex();
    // A restyle happens only when there is a current row and toggleBookmark reports a change.
    if (current.isValid() && Quadrel::toggleBookmark(m_state.bookmarkRows, current.row()))
        m_window.model().restyle();
}

void GridRowCommands::gotoBookmark(int direction)
{
    SqlTableModel &model = m_window.model();
    QTableView *view = m_window.grid();
    const QModelIndex current = view->currentIndex();
    // -1 stands for no current row; a negative result means no bookmark lies in that direction,
    // and the cursor stays.
    const int row
        = nextBookmark(m_state.bookmarkRows, current.isValid() ? current.row() : -1, direction, model.rowCount());
    if (row < 0)
        return;
    // The cursor lands in column 1 of the bookmarked row.
    view->setCurrentIndex(model.index(row, 1));
    view->scrollTo(model.index(row, 1));
}

void GridRowCommands::saveTableFile()
{
    // Tables without a table file kind, or a missing seed file, end the command before any dialog
    // opens.
    const TableFileKind *kind = tableFileKind(m_state.currentTableKey);
    const QString seed = tableFileSeedPath();
    if (!QFileInfo::exists(seed) || !kind)
        return;
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Save, programFile(QStringLiteral("我的工程")),
                                     kind->saveTitle, kind->filter, kind->extension, kind->extension);
    // An empty path is a cancelled dialog.
    if (path.isEmpty())
        return;
    QString error;
    if (!Quadrel::saveTableFile(m_state.projectConnection, *kind, m_state.currentItemCode, seed, path, &error))
        m_prompter.exclamation(saveFailedMessage(path, error));
}

void GridRowCommands::openTableFile()
{
    const TableFileKind *kind = tableFileKind(m_state.currentTableKey);
    if (!kind)
        return;
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Open, programFile(QStringLiteral("我的工程")),
                                     kind->openTitle, kind->filter, kind->extension, kind->extension);
    if (path.isEmpty())
        return;
    QString error;
    // Only a Loaded result shows the computed table; NoContent and Failed each give their own
    // message and leave the window as it is.
    switch (loadTableFile(m_state.projectContext(), m_state.currentItemCode, m_state.exchangeRate, m_totals, *kind,
                          path, &error)) {
    case TableFileLoad::NoContent:
        m_prompter.exclamation(tableFileEmptyMessage());
        return;
    case TableFileLoad::Failed:
        m_prompter.exclamation(error);
        return;
    case TableFileLoad::Loaded:
        break;
    }
    m_window.showComputedTable();
}

void GridRowCommands::saveLibraryPrices()
{
    // An empty grid asks nothing and saves nothing.
    if (m_window.model().rowCount() == 0)
        return;
    if (m_prompter.yesNo(saveLibraryPricesQuestion()) != Prompter::Answer::Yes)
        return;
    QString error;
    if (!Quadrel::saveLibraryPrices(m_state.projectConnection, m_state.libraryConnection, m_state.currentItemCode,
                                    m_window.currentView().table, nullptr, &error))
        m_prompter.exclamation(error);
}

} // namespace Quadrel
