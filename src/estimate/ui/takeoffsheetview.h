#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "estimate/quantitysheet.h"

#include <QString>

class QMenu;

namespace Quadrel {

class CommandHost;
class Frmys;
class Prompter;
struct GraphicFormulaResult;

// The quantity take-off sheet of the estimate window: tab 4 of the detail
// pane, the lines of the 表三甲 row the grid's cursor is in, and the
// graphic formula window opened on one of them. Every operation goes
// through QuantitySheet; this shows its refusals and failures and the row
// and sheet as it left them.
class TakeoffSheetView
{
public:
    TakeoffSheetView(Frmys &window, AppState &state, Prompter &prompter, FeeTotals &totals, CommandHost &host);

    // gs: lb 1 insert after the current line, 2 delete the selected lines,
    // 3 copy, 4 paste, 5 save cell col of the line (text: what was typed),
    // 6 the graphic formula window on it.
    void gs(int lb, int col = 0, const QString &text = QString());
    bool storeGraphicFormula(const GraphicFormulaResult &result);
    // popgcl while the grid's current cell is editable; none otherwise.
    QMenu *quantityPopup() const;
    // A cell of the sheet typed in: saved once the editor has closed.
    void cellTyped(int row, int column, const QString &text);
    // Column 0 of each line: its number and the button that opens the
    // graphic formula window on it.
    void markSheetLines();

private:
    qint64 sheetRowId() const;
    int sheetLine() const;
    void showSheet(qint64 rowId, int line);
    void saveSheetCell(qint64 rowId, int line, int column, const QString &text);
    void showEdit(SheetEdit edit, const QString &error);

    Frmys &m_window;
    Prompter &m_prompter;
    CommandHost &m_host;
    AppState &m_state;
    QuantitySheet m_sheet;
};

} // namespace Quadrel
