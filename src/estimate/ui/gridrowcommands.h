#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "engine/rowcommands.h"

namespace Quadrel {

class CommandHost;
class FileDialogs;
class Frmys;
class Prompter;

// The edit menu's commands on the rows of the table on screen: clipboard,
// moves, sort, delete and bookmarks, and the table as a whole saved to or
// read from a table file, its prices into the library. The rows are the
// grid's, the selected block from the current row to the far end of the
// selection; the engine does the work, this shows the table it left.
class GridRowCommands
{
public:
    GridRowCommands(Frmys &window, AppState &state, Prompter &prompter, FileDialogs &dialogs, FeeTotals &totals,
                    CommandHost &host);

    void cutRows();                      // miECut
    void copyRows();                     // miECopy
    void pasteRows();                    // miEPaste
    void moveRows(int direction);        // miEmove1 (0 up), miEmove2 (1 down)
    void sortRows();                     // miEsort: the 表四 dialog on but41, else SortTable
    void sortTable();                    // SortTable: 表三甲 by chapter
    void deleteRows();                   // miEDelete
    void toggleBookmark();               // miEsetbq
    void gotoBookmark(int direction);    // miEsetbq1 (-1 previous), miEsetbq2 (+1 next)

    void saveTableFile();                // miEbc
    void openTableFile();                // miEopen
    void saveLibraryPrices();            // miEbcjg

private:
    GridRows gridRows() const;
    // The item and table on screen, which the commands work on.
    ItemTable shownTable() const;
    void showRowCommandOutcome(const RowCommandOutcome &outcome);

    Frmys &m_window;
    AppState &m_state;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    FeeTotals &m_totals;
    CommandHost &m_host;
};

} // namespace Quadrel
