#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "engine/quotaentry.h"
#include "libraries/librarypicker.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class QMenu;
class QModelIndex;

namespace Quadrel {

class CommandHost;
class Frmhs;
class Frmys;
class MaterialListDialogs;
class Prompter;
class SqlTableModel;

// Typing into the estimate window: the cells of the table on screen and of
// the detail pane's materials and machines, rows entered from a code
// (addh, with the quantity dialog Frmhs) or from the library picker
// (addjg), and the rows left holding only a code prefix, which go when the
// cursor leaves them. The engine stores each edit; this repaints the rows
// it changed.
class GridEditing
{
public:
    GridEditing(Frmys &window, AppState &state, Prompter &prompter, FeeTotals &totals, CommandHost &host,
                MaterialListDialogs &materials);
    ~GridEditing();

    // The grid's cell writer.
    bool storeCell(int row, int column, QVariant &value, QString *error);
    // The detail pane's writer for a consumption line's cell.
    bool storeConsumptionCell(SqlTableModel *lines, int row, int column, QVariant &value);
    // Enter in the code and quantity columns fills and adds rows.
    bool cellEnterPressed(const QModelIndex &index, const QString &text);
    // After an edit only the rows it changed are repainted.
    void showEditedRows(qint64 rowId, int column, const QString &field);
    // The cursor came to current: the row it left goes when it holds only
    // a code prefix.
    void followQuotaRow(const QModelIndex &current);
    // Removes the current item's prefix-only rows but keepId; false with
    // the reason in error (shown when error is null).
    bool dropPrefixRows(qint64 keepId, QString *error = nullptr);
    // A new grid load: no row is being followed and the computed rows are
    // found again at the next edit.
    void forgetQuotaRow() { m_quotaRowId = 0; }
    void forgetComputedRows() { m_computedRowsKnown = false; }

    void addh(const QString &code, EntryMode mode);
    void addjg(ResourceKind kind, PickAction action, const QString &cjid);
    Frmhs &quantityDialog();
    void addConsumptionRow();
    void deleteConsumptionRow();
    QMenu *consumptionPopup() const;

private:
    void fillRowFromCode(qint64 rowId, const QString &code, bool quota, bool named);
    void showEntry(const EntryOutcome &outcome);

    Frmys &m_window;
    AppState &m_state;
    Prompter &m_prompter;
    FeeTotals &m_totals;
    CommandHost &m_host;
    MaterialListDialogs &m_materials;
    std::unique_ptr<Frmhs> m_frmhs;
    qint64 m_quotaRowId = 0;             // the 表三甲 row the cursor is in
    // The computed rows of the 表三甲 on screen (MainSORT not 0), which an
    // edit repaints; read at the first edit after each load of the grid.
    QVector<qint64> m_computedRowIds;
    bool m_computedRowsKnown = false;
};

} // namespace Quadrel
