#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "engine/quotaentry.h"
#include "estimate/tablebars.h"
#include "estimate/tablestyle.h"
#include "estimate/tableviews.h"
#include "estimate/ui/estimatebands.h"
#include "estimate/ui/gridediting.h"
#include "estimate/ui/gridrowcommands.h"
#include "estimate/ui/itemcommands.h"
#include "estimate/ui/materiallistdialogs.h"
#include "estimate/ui/takeoffsheetview.h"
#include "libraries/librarypicker.h"
#include "platform/grid/columnfit.h"
#include "platform/grid/sqltablemodel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QColor;
class QLabel;
class QMenu;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace Quadrel {

class CommandHost;
class Forgs;
struct GraphicFormulaResult;
struct ShownMaterial;
class FileDialogs;
class Frmhs;
class Frmtree;
class Frmview;
class LibraryPanel;
class ProjectSession;
class Prompter;
class TableWrites;
struct ProjectLoadResult;

// Frmys: the window of the open project. The outlook bar abar1 on the left
// switches the tables (band "预算表") and holds the item tree (band
// "项目管理"); the grid shows the table on screen; the library panel below
// it feeds quota entry. Opening and closing go through the ProjectSession;
// the window shows what it loaded and turns edits into engine calls. Its
// parts each keep one concern: the bar (EstimateBands), typing into the
// grids (GridEditing), the edit menu's row commands (GridRowCommands), the
// 表四 dialogs (MaterialListDialogs), the take-off sheet (TakeoffSheetView)
// and the item tree's requests (ItemCommands).
class Frmys : public QWidget, public LibraryPickTarget
{
    Q_OBJECT

public:
    Frmys(AppState &state, ProjectSession &session, Prompter &prompter, FileDialogs &dialogs, CommandHost &host,
          QWidget *parent = nullptr);
    ~Frmys() override;

    // The window as it was built, for the next project: the one window is
    // kept from one project to the next, as building it costs more than
    // opening a project. The table on screen goes back to 表一, the bands,
    // panes and tabs to where they start.
    void startOver();
    // The project is open (loadfile with a path): tree, hidden tables, the
    // item's view and the table on screen.
    void projectOpened(const ProjectLoadResult &result);
    // loadfile(""): the current item changed.
    void refreshItem();
    // loadbg: shows the table of key.
    void loadbg(const QString &key);
    // zjs: brings every stale table up to date; false, with the reason in
    // error, when a computation failed (rolled back, its flag kept).
    bool zjs(QString *error = nullptr);
    // jsall: every table of the current item computed again, the table on
    // screen reloaded; false, with the reason in error, when a computation
    // failed (everything rolled back).
    bool jsall(QString *error = nullptr);
    // 造价计算: 表三乙/丙 and 表四 rebuilt, then jsall, as one action; a
    // failure is rolled back and shown (false).
    bool computeCost();
    // jsb1: computes 表一 and the item's cost, then shows the totals in the
    // item tree's frame; false, with the reason in error, when it failed.
    bool jsb1(QString *error = nullptr);
    // The right mouse button's menus, made ready for where they open: popEdit
    // on the table grid; pophl on the consumption tabs of a project with
    // consumption lists, its two commands captioned for materials or for
    // machines and instruments. None where no menu opens.
    QMenu *editPopup() const;
    QMenu *consumptionPopup() const { return m_editing->consumptionPopup(); }
    // Frmset: the settings of the current item, or of a new unit item;
    // its OK regenerates and computes what changed.
    void showSettings(const SettingsDialogPreset &preset) { m_items->showSettings(preset); }
    // 材料计算费率设置 (Frmzcjs): the material fee rates of the current item,
    // then 表四 rebuilt and shown.
    void editMaterialFeeRates() { m_materials->editMaterialFeeRates(); }
    // Inserts a row after the current one (insert command, library double-click).
    void addh(const QString &code, EntryMode mode = EntryMode::Insert) { m_editing->addh(code, mode); }
    // The library picker's target: library material or machine cjid goes
    // into the consumption list of the current 表三甲 row, added or in place
    // of the detail pane's current row.
    void addjg(ResourceKind kind, PickAction action, const QString &cjid) override
    {
        m_editing->addjg(kind, action, cjid);
    }
    // Shows or hides band "预算表" / "项目管理" (the window menu's toggles).
    void toggleTableBand() { m_bands->setTableBandShown(!m_bands->isTableBandShown()); }
    void toggleItemBand() { m_bands->toggleItemBand(); }

    // Table files, library prices, consumption lines and the background
    // colour.
    // miEbc: the item's 表一, 表二 or 表五甲 saved as a table file.
    void saveTableFile() { m_rows->saveTableFile(); }
    // miEopen: the table on screen replaced by a table file's rows, computed.
    void openTableFile() { m_rows->openTableFile(); }
    // miEbcjg: the prices and sources of the 表四 table on screen into the library.
    void saveLibraryPrices() { m_rows->saveLibraryPrices(); }
    // popaddcl: a manual material or machine line for the current 表三甲 row.
    void addConsumptionRow() { m_editing->addConsumptionRow(); }
    // popdel: deletes the detail pane's current line after asking.
    void deleteConsumptionRow() { m_editing->deleteConsumptionRow(); }
    // The outlook bar, the panes and the grids get color as background.
    void applyBackgroundColor(const QColor &color);
    // 表四 dialogs: supplementary materials (bound into addh), 统一设置材料来源,
    // the sort of the master list and batch VAT rates. Each runs on the
    // master list (but41) only; the rows are the grid's block from its
    // upper to its lower row.
    void setMaterialSource() { m_materials->setMaterialSource(); }
    void sortMaterials() { m_materials->sortMaterials(); }
    void setVatRates() { m_materials->setVatRates(); }
    // Row operations (edit menu): clipboard, moves, sort, delete, bookmarks.
    void cutRows() { m_rows->cutRows(); }                              // miECut
    void copyRows() { m_rows->copyRows(); }                            // miECopy
    void pasteRows() { m_rows->pasteRows(); }                          // miEPaste
    void moveRows(int direction) { m_rows->moveRows(direction); }      // miEmove1 (0 up), miEmove2 (1 down)
    void sortRows() { m_rows->sortRows(); }                            // miEsort: the 表四 dialog on but41, else SortTable
    void sortTable() { m_rows->sortTable(); }                          // SortTable: 表三甲 by chapter
    void deleteRows() { m_rows->deleteRows(); }                        // miEDelete
    void toggleBookmark() { m_rows->toggleBookmark(); }                // miEsetbq
    void gotoBookmark(int direction) { m_rows->gotoBookmark(direction); } // miEsetbq1 (-1 previous), miEsetbq2 (+1 next)
    // Price files: 采用信息价 (Frmjg) and 选择价格表生成材料 (Frmfindjg) on
    // the current item, then the domestic print tables and the table on
    // screen. The rows are those of the table on screen, read by field.
    void adoptMarketPrices() { m_materials->adoptMarketPrices(); }         // miEjg
    void replaceFromPriceTable() { m_materials->replaceFromPriceTable(); } // miEdrjg
    QVector<ShownMaterial> shownMaterials() const;
    // Frmsort on the 表四 master list; bound by whoever shows that dialog.
    std::function<void()> sortMaterialsDialog;

    // Quantity take-off sheet (tab 4 of the detail pane) and graphic
    // formulas.
    using SheetCommand = Quadrel::SheetCommand;
    // gs: a sheet operation on the current 表三甲 row and the current sheet
    // line. Shows a refused text or a failure, then the row's quantity and
    // labour and 表三甲 as recomputed.
    void gs(SheetCommand command, int col = 0, const QString &text = QString()) { m_sheet->gs(command, col, text); }
    // The graphic formula window's result into the current sheet line;
    // false when there is no line to take it or it was refused.
    bool storeGraphicFormula(const GraphicFormulaResult &result) { return m_sheet->storeGraphicFormula(result); }
    // popgcl, for a right click on tab 4 while the grid's current cell is
    // editable; none otherwise.
    QMenu *quantityPopup() const { return m_sheet->quantityPopup(); }
    // The main window's graphic formula window, for gs 6.
    std::function<Forgs *()> graphicFormulaWindow;

    FeeTotals &feeTotals() { return m_totals; }
    SqlTableModel &model() { return *m_model; }
    QTableView *grid() const { return m_grid; }
    Frmtree *itemTree() const { return m_tree; }
    LibraryPanel *libraryPanel() const { return m_panel; }
    Frmview *reportView() const { return m_reportView; }
    Frmhs &quantityDialog() { return m_editing->quantityDialog(); }
    const TableView &currentView() const { return m_view; }
    QToolButton *tableTool(const QString &id) const { return m_bands->tool(id); }
    bool isTableBandShown() const { return m_bands->isTableBandShown(); }
    bool isItemBandShown() const { return m_bands->isItemBandShown(); }
    bool isLibraryBandShown() const;

    // Clicks of the bars, as the user makes them.
    void clickTableTool(const QString &id);
    void openTableBand(const QString &bandId);

signals:
    // The item tree's 局域网协助工作: open this project file in place.
    void openSharedFileRequested(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The parts reach the window's own steps: the table shown again after
    // they wrote, the columns laid out, the status texts.
    friend class GridEditing;
    friend class GridRowCommands;
    friend class ItemCommands;
    friend class MaterialListDialogs;
    friend class TakeoffSheetView;

    void buildItemTree();
    void buildMainPane();
    void wireDetailEditing();
    EngineHooks engineHooks();
    void applyOutcome(const BarOutcome &outcome);
    void applyItemState();
    // After a row was entered: the first quota row brings the tables out; a
    // line or material added from the library panel leaves the panel open
    // for the next one.
    void showTablesAfterEntry();
    void applyStatusTexts(const QMap<int, QString> &texts);
    void loadFeeTotals();
    void layoutColumns();
    void fitContents(int first, int last);
    void fitColumns();
    void showLibraryFor(const TableView &view);
    void onCurrentRowChanged(const QModelIndex &current);
    void showComputedTable();
    void showRecomputedTable(const TableWrites *writes = nullptr);
    void showReportAgain();
    void showEditedRows(qint64 rowId, int column, const QString &field)
    {
        m_editing->showEditedRows(rowId, column, field);
    }

    AppState &m_state;
    ProjectSession &m_session;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    CommandHost &m_host;
    FeeTotals m_totals;
    TableView m_view;
    StyleContext m_style;
    std::unique_ptr<SqlTableModel> m_model;

    QSplitter *m_pages = nullptr;        // picPages
    std::unique_ptr<EstimateBands> m_bands;
    Frmtree *m_tree = nullptr;
    QSplitter *m_abar2 = nullptr;
    QStackedWidget *m_pic0 = nullptr;    // grid or report viewer
    QTableView *m_grid = nullptr;        // Grid1(0)
    Frmview *m_reportView = nullptr;     // the report pane
    QWidget *m_band2 = nullptr;          // the library band
    QLabel *m_band2Caption = nullptr;
    LibraryPanel *m_panel = nullptr;
    bool m_closing = false;
    ShownTextWidths m_shownWidths;
    // Each column's caption width (the header's size hint), known since the
    // grid's last load; empty when not.
    QVector<int> m_captionWidths;

    std::unique_ptr<MaterialListDialogs> m_materials;
    std::unique_ptr<GridEditing> m_editing;
    std::unique_ptr<GridRowCommands> m_rows;
    std::unique_ptr<TakeoffSheetView> m_sheet;
    std::unique_ptr<ItemCommands> m_items;
};

} // namespace Quadrel
