#include "estimate/ui/gridediting.h"

#include "engine/celledits.h"
#include "engine/consumptionrows.h"
#include "engine/materialentry.h"
#include "engine/materialtables.h"
#include "engine/quotaentry.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "estimate/tableviews.h"
#include "estimate/ui/celldelegate.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "estimate/ui/materiallistdialogs.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/ui/frmtree.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QTimer>

namespace Quadrel {

GridEditing::GridEditing(Frmys &window, AppState &state, Prompter &prompter, FeeTotals &totals, CommandHost &host,
                         MaterialListDialogs &materials)
    : m_window(window), m_state(state), m_prompter(prompter), m_totals(totals), m_host(host), m_materials(materials)
{
}

GridEditing::~GridEditing() = default;

// The quantity dialog is built for the first quota entered, not with the
// window of every project opened; once built it stays for the next entries.
Frmhs &GridEditing::quantityDialog()
{
    if (!m_frmhs)
        m_frmhs = std::make_unique<Frmhs>(m_prompter, &m_window);
    return *m_frmhs;
}

bool GridEditing::storeCell(int row, int column, QVariant &value, QString *error)
{
    if (row < 0 || row >= m_window.model().rowCount() || column < 0 || column >= m_window.currentView().query.columns.size())
        return false;
    const qint64 id = m_window.model().rowId(row).toLongLong();
    const GridColumn &spec = m_window.currentView().query.columns.at(column);
    const QString field = spec.field;
    // The cell's own text typed again changes nothing (a check box always
    // counts as a change).
    const QVariant before = m_window.model().value(row, column);
    if (!spec.check && CellDelegate::editText(before) == value.toString()) {
        value = before;
        return true;
    }
    // A quantity typed as the grid showed it before recomputes nothing.
    const double previousQuantity = before.toDouble();
    QString shown;
    // A refused or rolled-back edit leaves the row as the grid shows it.
    if (Quadrel::storeCell(m_state.projectContext(), m_prompter, m_totals, m_state.currentItemCode,
                           m_state.exchangeRate, m_window.currentView().table, id, field, value, previousQuantity,
                           &shown, error)
        != CellEditResult::Saved)
        return false;
    value = shown;
    // The model is inside its own setData: the rows are read again after it.
    QTimer::singleShot(0, &m_window, [this, id, column, field] { showEditedRows(id, column, field); });
    return true;
}

// After an edit only the rows it changed are repainted; the columns keep
// the widths the load gave them, but for a name typed in 表三甲.
void GridEditing::showEditedRows(qint64 rowId, int column, const QString &field)
{
    QString error;
    // In 表三甲 an edit changes its own row and the computed structure rows
    // (MainSORT not 0) only. Those few are found once per load, so an edit
    // reads them by key instead of searching the whole item again.
    const bool quotaTable = sameTableName(m_window.currentView().table, Tables::b3j);
    if (quotaTable && !m_computedRowsKnown) {
        m_computedRowIds = computedQuotaRowIds(m_state.projectConnection, m_state.currentItemCode, &error);
        if (!error.isEmpty()) {
            m_computedRowIds.clear();
            m_prompter.exclamation(error);
            return;
        }
        m_computedRowsKnown = true;
    }
    QVector<QVector<GridFilter>> rowSets {{{QStringLiteral("id"), GridFilter::Op::Equals, rowId}}};
    for (const qint64 id : m_computedRowIds)
        rowSets.append({{QStringLiteral("id"), GridFilter::Op::Equals, id}});
    const bool refreshed = quotaTable ? m_window.model().refreshRows(rowSets, &error) : m_window.model().refresh(&error);
    if (!refreshed) {
        m_prompter.exclamation(error);
        return;
    }
    if (quotaTable && field == QLatin1String("项目名称"))
        m_window.grid()->resizeColumnToContents(column);
    if (sameTableName(m_window.currentView().table, Tables::b1))
        m_window.itemTree()->refreshFrame();
}

// A quota row entered into 表三甲 that moved only the rows after it down
// shows by the rows it added and changed: the new row, the computed
// structure rows (MainSORT not 0, found again: an entry may add one) and the
// rows after it are read again, and only the new rows are measured for the
// columns' widths, so an entry costs as much in a long item as in a short
// one. Any other entry loads the table again.
void GridEditing::showEntry(const EntryOutcome &outcome)
{
    if (sameTableName(m_window.currentView().table, Tables::b3j) && !outcome.renumbered && outcome.rowId != 0) {
        QString error;
        const QVector<qint64> computed = computedQuotaRowIds(m_state.projectConnection, m_state.currentItemCode, &error);
        QVector<QVector<GridFilter>> rowSets {{{QStringLiteral("id"), GridFilter::Op::Equals, outcome.rowId}}};
        for (const qint64 id : computed)
            rowSets.append({{QStringLiteral("id"), GridFilter::Op::Equals, id}});
        if (error.isEmpty() && m_window.model().refreshAdded(rowSets, &error)) {
            m_computedRowIds = computed;
            m_computedRowsKnown = true;
            return;
        }
    }
    m_window.model().reload();
    m_window.layoutColumns();
}

// The code prefix an empty row starts with only helps typing a code: the
// row goes when the cursor leaves it with nothing else typed. The row the
// cursor comes to stays, whatever it holds.
void GridEditing::followQuotaRow(const QModelIndex &current)
{
    // A reload passes through no current cell at all; that leaves nothing.
    if (!current.isValid())
        return;
    const bool quota = sameTableName(m_window.currentView().table, Tables::b3j);
    const qint64 id = quota ? m_window.model().rowId(current.row()).toLongLong() : 0;
    const qint64 left = m_quotaRowId;
    m_quotaRowId = id;
    if (left == 0 || left == id)
        return;
    // The model is inside its own signal here.
    QTimer::singleShot(0, &m_window, [this] {
        const QModelIndex now = m_window.grid()->currentIndex();
        const bool quota = sameTableName(m_window.currentView().table, Tables::b3j);
        dropPrefixRows(quota && now.isValid() ? m_window.model().rowId(now.row()).toLongLong() : 0);
    });
}

// Removes the current item's prefix-only rows but keepId; the grid, when it
// shows 表三甲, is read again with the cursor on the same row and column.
bool GridEditing::dropPrefixRows(qint64 keepId, QString *error)
{
    if (!m_state.projectConnection.isOpen() || m_state.currentItemCode.isEmpty())
        return true;
    int removed = 0;
    QString failure;
    if (!removePrefixRows(m_state.projectConnection, m_state.currentItemCode, keepId, &removed, &failure)) {
        if (error)
            *error = failure;
        else
            m_prompter.exclamation(failure);
        return false;
    }
    if (removed == 0 || !sameTableName(m_window.currentView().table, Tables::b3j))
        return true;
    const QModelIndex before = m_window.grid()->currentIndex();
    const qint64 currentId = before.isValid() ? m_window.model().rowId(before.row()).toLongLong() : 0;
    m_window.model().reload();
    // The row given up with Escape takes the cursor to the row above it.
    int target = before.isValid() ? qMin(before.row() - 1, m_window.model().rowCount() - 1) : -1;
    for (int row = 0; row < m_window.model().rowCount(); ++row) {
        if (currentId != 0 && m_window.model().rowId(row).toLongLong() == currentId)
            target = row;
    }
    if (target >= 0)
        m_window.grid()->setCurrentIndex(m_window.model().index(target, qMax(before.column(), 0)));
    return true;
}

// Cell editing: Enter in the code and quantity columns fills and adds rows.
bool GridEditing::cellEnterPressed(const QModelIndex &index, const QString &text)
{
    if (!index.isValid())
        return true;
    const bool quota = m_window.currentView().key == TableKeys::b3j;
    const bool material = isMaterialKey(m_window.currentView().key);
    const qint64 rowId = m_window.model().rowId(index.row()).toLongLong();
    if (quota && index.column() == 4) {
        // The quantity is stored first; then the next row is ready for a code.
        QTimer::singleShot(0, &m_window, [this] {
            addh(QString(), EntryMode::Insert);
            const QModelIndex current = m_window.grid()->currentIndex();
            if (current.isValid()) {
                m_window.grid()->setCurrentIndex(m_window.model().index(current.row(), 1));
                m_window.grid()->edit(m_window.grid()->currentIndex());
            }
        });
        return true;
    }
    if ((!quota && !material) || index.column() != 1)
        return true;
    const bool named = !m_window.model().value(index.row(), 2).toString().trimmed().isEmpty();
    if (named
        && m_prompter.yesNo(quota ? QStringLiteral("是否替换当前子目？") : QStringLiteral("是否替换当前主材？"))
            != Prompter::Answer::Yes)
        return false;
    const QString code = text.trimmed();
    QTimer::singleShot(0, &m_window, [this, rowId, code, quota, named] { fillRowFromCode(rowId, code, quota, named); });
    return true;
}

// addh with mode 1 on the row whose code was typed.
void GridEditing::fillRowFromCode(qint64 rowId, const QString &code, bool quota, bool named)
{
    const auto rowOf = [this, rowId] {
        for (int row = 0; row < m_window.model().rowCount(); ++row) {
            if (m_window.model().rowId(row).toLongLong() == rowId)
                return row;
        }
        return -1;
    };
    int row = rowOf();
    if (row < 0)
        return;
    if (!named)
        m_window.grid()->setCurrentIndex(m_window.model().index(row, quota ? 4 : 5));
    else
        m_window.grid()->setCurrentIndex(m_window.model().index(row, m_window.grid()->currentIndex().column()));
    if (code.isEmpty())
        return;
    addh(code, EntryMode::FillAnchor);
    row = rowOf();
    // A code the library lacks was refused: the code is typed again.
    if (quota && row >= 0 && m_window.model().value(row, 2).toString().trimmed().isEmpty())
        m_window.grid()->setCurrentIndex(m_window.model().index(row, 1));
}

void GridEditing::addh(const QString &code, EntryMode mode)
{
    EntryAnchor anchor;
    const QModelIndex current = m_window.grid()->currentIndex();
    if (current.isValid()) {
        anchor.rowId = m_window.model().rowId(current.row()).toLongLong();
        // In an outline the new row follows the current row's whole branch.
        if (m_window.model().style().hasOutline())
            anchor.branchEndId =
                m_window.model().rowId(m_window.model().style().outlineBranchEnd(current.row(), m_window.model().rowCount())).toLongLong();
    } else if (m_window.model().rowCount() > 0)
        anchor.rowId = m_window.model().rowId(m_window.model().rowCount() - 1).toLongLong();

    EntryServices services;
    services.dialog = [this](const QuotaEntryDialogInput &input) {
        Frmhs &dialog = quantityDialog();
        dialog.setInput(input);
        const bool accepted = dialogAccepted(dialog);
        QuotaEntryDialogResult result = dialog.result();
        result.accepted = accepted && result.accepted;
        return result;
    };
    services.jsb3 = [this](QString *error) {
        return jsb3(m_state.projectContext(), m_state.currentItemCode, m_totals, error);
    };
    services.jsb32 = [this](QString *error) {
        return jsb32(m_state.projectContext(), m_state.currentItemCode, m_totals, error);
    };
    services.rercj = [this](const QString &code, const QString &oldSource, const QString &newSource, QString *error) {
        return rercj(m_state.projectContext(), m_state.currentItemCode, m_totals, code, oldSource, newSource,
                     error);
    };
    services.supplementaryMaterial = [this](SupplementaryMaterial *material) {
        return m_materials.enterSupplementaryMaterial(material);
    };

    EntryOutcome outcome;
    QString error;
    const EntryTarget into {m_state.currentItemCode, m_state.currentTableKey, m_state.projectLibraryName};
    if (!Quadrel::addh(m_state.projectContext(), m_prompter, into, anchor, code, mode, services, &outcome,
                       &error)) {
        if (!error.isEmpty())
            m_prompter.exclamation(error);
        return;
    }
    if (!outcome.written)
        return;
    showEntry(outcome);
    m_window.showTablesAfterEntry();
    int target = -1;
    for (int row = 0; row < m_window.model().rowCount(); ++row) {
        if (outcome.rowId != 0 && m_window.model().rowId(row).toLongLong() == outcome.rowId)
            target = row;
    }
    const bool found = target >= 0;
    if (target < 0 && current.isValid())
        target = qMin(current.row() + 1, m_window.model().rowCount() - 1);
    if (target >= 0) {
        const int column = outcome.cursorColumn > 0 ? outcome.cursorColumn : qMax(current.column(), 0);
        QTableView *grid = m_window.grid();
        // The last row's editor hands the focus straight to the new row's:
        // given to the grid in between, the focus would repaint the whole
        // grid with its headers and scroll bars at every entry.
        const Qt::FocusPolicy policy = grid->focusPolicy();
        if (found && grid->isAncestorOf(QApplication::focusWidget()))
            grid->setFocusPolicy(Qt::NoFocus);
        grid->setCurrentIndex(m_window.model().index(target, column));
        // The new row's first cell is open for typing.
        if (found)
            grid->edit(m_window.model().index(target, column));
        grid->setFocusPolicy(policy);
    }
}

void GridEditing::addjg(ResourceKind kind, PickAction action, const QString &cjid)
{
    const QModelIndex current = m_window.grid()->currentIndex();
    if (!sameTableName(m_window.currentView().table, Tables::b3j) || !current.isValid())
        return;
    const QVariant rowId = m_window.model().rowId(current.row());
    const QString replaced = action == PickAction::Replace ? m_window.libraryPanel()->detailCurrentCode() : QString();
    QString error;
    if (!Quadrel::addjg(m_state.projectContext(), m_state.currentItemCode, kind, rowId.toLongLong(), replaced,
                        cjid, &error)) {
        m_prompter.exclamation(error);
        return;
    }
    m_window.libraryPanel()->setDetailRow(rowId, ViewContext::of(m_state));
}

QMenu *GridEditing::consumptionPopup() const
{
    if (!m_state.hasConsumptionList)
        return nullptr;
    const DetailTab tab = m_window.libraryPanel()->detailTab();
    if (tab != DetailTab::Materials && tab != DetailTab::Machines)
        return nullptr;
    QMenu *menu = m_host.popupMenu(QStringLiteral("pophl"));
    if (!menu)
        return nullptr;
    const bool materials = tab == DetailTab::Materials;
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("popaddcl"))
            action->setText(materials ? QStringLiteral("增加主材") : QStringLiteral("增加机械或仪表"));
        else if (action->objectName() == QLatin1String("popdel"))
            action->setText(materials ? QStringLiteral("删除主材") : QStringLiteral("删除机械或仪表"));
    }
    return menu;
}

void GridEditing::addConsumptionRow()
{
    const QModelIndex current = m_window.grid()->currentIndex();
    const DetailTab tab = m_window.libraryPanel()->detailTab();
    if (!sameTableName(m_window.currentView().table, Tables::b3j) || !current.isValid()
        || (tab != DetailTab::Materials && tab != DetailTab::Machines))
        return;
    const QVariant rowId = m_window.model().rowId(current.row());
    qint64 lineId = 0;
    QString error;
    if (!Quadrel::addConsumptionRow(m_state.projectConnection, m_state.currentItemCode, rowId.toLongLong(),
                                    tab == DetailTab::Materials, &lineId, &error)) {
        m_prompter.exclamation(error);
        return;
    }
    m_window.libraryPanel()->setDetailRow(rowId, ViewContext::of(m_state));
    SqlTableModel *lines = m_window.libraryPanel()->detailModel();
    if (lines->rowCount() > 0)
        m_window.libraryPanel()->detailGrid()->setCurrentIndex(lines->index(lines->rowCount() - 1, 1));
}

void GridEditing::deleteConsumptionRow()
{
    const QModelIndex line = m_window.libraryPanel()->detailGrid()->currentIndex();
    const DetailTab tab = m_window.libraryPanel()->detailTab();
    if (!line.isValid() || (tab != DetailTab::Materials && tab != DetailTab::Machines))
        return;
    SqlTableModel *lines = m_window.libraryPanel()->detailModel();
    if (m_prompter.yesNo(deleteConsumptionRowQuestion(lines->value(line.row(), 2).toString()))
        != Prompter::Answer::Yes)
        return;
    QString error;
    if (!Quadrel::deleteConsumptionRow(m_state.projectConnection, m_state.currentItemCode,
                                       m_state.hasConsumptionList, lines->value(line.row(), 0), &error))
        m_prompter.exclamation(error);
    const QModelIndex current = m_window.grid()->currentIndex();
    if (current.isValid())
        m_window.libraryPanel()->setDetailRow(m_window.model().rowId(current.row()), ViewContext::of(m_state));
}
bool GridEditing::storeConsumptionCell(SqlTableModel *lines, int row, int column, QVariant &value)
{
    const qint64 id = lines->value(row, 0).toLongLong();
    const QString field = lines->query().columns.value(column).field;
    const QVariant before = lines->value(row, column);
    if (CellDelegate::editText(before) == value.toString()) {
        value = before;
        return true;
    }
    const bool machines = m_window.libraryPanel()->detailTab() == DetailTab::Machines;
    QString error;
    const ConsumptionEdit stored = Quadrel::storeConsumptionCell(m_state.projectConnection, m_state.currentItemCode,
                                                                 machines, id, field, value, nullptr, &error);
    if (stored == ConsumptionEdit::NotInList) {
        m_prompter.exclamation(error);
        return false;
    }
    if (stored != ConsumptionEdit::Saved) {
        m_prompter.info(cellNotSavedMessage());
        return false;
    }
    // A material renamed or repriced shows its new code.
    QTimer::singleShot(0, &m_window, [lines] { lines->refresh(); });
    return true;
}

} // namespace Quadrel
