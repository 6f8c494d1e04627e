#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "engine/quotaentry.h"
#include "engine/rowcommands.h"
#include "estimate/tablebars.h"
#include "estimate/tablestyle.h"
#include "estimate/tableviews.h"
#include "libraries/librarypicker.h"
#include "platform/grid/columnfit.h"
#include "platform/grid/sqltablemodel.h"

#include <QHash>
#include <QWidget>

class QColor;
class QLabel;
class QMenu;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolBox;
class QToolButton;

namespace Quadrel {

class CommandHost;
class Frmbczc;
class Forgs;
struct GraphicFormulaResult;
class QuantitySheet;
class Frmsort;
class Frmtycl;
class Frmygz_xs;
class Frmjg;
class Frmfindjg;
struct ShownMaterial;
struct SupplementaryMaterial;
class FileDialogs;
class Frmhs;
class Frmzcjs;
class Frmtree;
class Frmview;
class LibraryPanel;
class ProjectSession;
class Prompter;
struct NewUnitItemPreset;
struct ProjectLoadResult;

// How the settings dialog opens: its mode (caption), page and, for a new
// unit item or a new project, the texts it starts from.
struct SettingsDialogPreset
{
    QString mode;
    int page = 0;
    bool newItem = false;
    QString itemCode;       // 项目编号
    QString itemName;       // 单项工程名称
    QString projectName;    // 建设项目名称; empty keeps the item's
    QString compileDate;    // 编制日期; empty keeps the item's
};

// Frmys: the window of the open project. The outlook bar abar1 on the left
// switches the tables (band "预算表") and holds the item tree (band
// "项目管理"); the grid shows the table on screen; the library panel below
// it feeds quota entry. Opening and closing go through the ProjectSession;
// the window shows what it loaded and turns edits into engine calls.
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
    QMenu *consumptionPopup() const;
    // Frmset: the settings of the current item, or of a new unit item;
    // its OK regenerates and computes what changed.
    void showSettings(const SettingsDialogPreset &preset);
    // 材料计算费率设置 (Frmzcjs): the material fee rates of the current item,
    // then 表四 rebuilt and shown.
    void editMaterialFeeRates();
    // Inserts a row after the current one (insert command, library double-click).
    void addh(const QString &code, EntryMode mode = EntryMode::Insert);
    // The library picker's target: library material (lb "0") or machine
    // (lb "1") cjid goes into the consumption list of the current 表三甲
    // row, replacing the detail pane's current row when cjid0 is 1.
    void addjg(const QString &lb, int cjid0, const QString &cjid) override;
    // Shows or hides band "预算表" / "项目管理" (the window menu's toggles).
    void toggleTableBand();
    void toggleItemBand();

    // Table files, library prices, consumption lines and the background
    // colour.
    // miEbc: the item's 表一, 表二 or 表五甲 saved as a table file.
    void saveTableFile();
    // miEopen: the table on screen replaced by a table file's rows, computed.
    void openTableFile();
    // miEbcjg: the prices and sources of the 表四 table on screen into the library.
    void saveLibraryPrices();
    // popaddcl: a manual material or machine line for the current 表三甲 row.
    void addConsumptionRow();
    // popdel: deletes the detail pane's current line after asking.
    void deleteConsumptionRow();
    // The outlook bar, the panes and the grids get color as background.
    void applyBackgroundColor(const QColor &color);
    // 表四 dialogs: supplementary materials (bound into addh), 统一设置材料来源,
    // the sort of the master list and batch VAT rates. Each runs on the
    // master list (but41) only; the rows are the grid's block from its
    // upper to its lower row.
    void setMaterialSource();
    void sortMaterials();
    void setVatRates();
    // Tests answer these dialogs without showing them.
    void setSupplementaryMaterialRunner(std::function<bool(Frmbczc &)> runner) { m_runFrmbczc = std::move(runner); }
    void setMaterialSourceRunner(std::function<bool(Frmtycl &)> runner) { m_runFrmtycl = std::move(runner); }
    void setMaterialSortRunner(std::function<bool(Frmsort &)> runner) { m_runFrmsort = std::move(runner); }
    void setVatRateRunner(std::function<bool(Frmygz_xs &)> runner) { m_runFrmygzxs = std::move(runner); }
    // Row operations (edit menu): clipboard, moves, sort, delete, bookmarks.
    void cutRows();                      // miECut
    void copyRows();                     // miECopy
    void pasteRows();                    // miEPaste
    void moveRows(int direction);        // miEmove1 (0 up), miEmove2 (1 down)
    void sortRows();                     // miEsort: the 表四 dialog on but41, else SortTable
    void sortTable();                    // SortTable: 表三甲 by chapter
    void deleteRows();                   // miEDelete
    void toggleBookmark();               // miEsetbq
    void gotoBookmark(int direction);    // miEsetbq1 (-1 previous), miEsetbq2 (+1 next)
    // Price files: 采用信息价 (Frmjg) and 选择价格表生成材料 (Frmfindjg) on
    // the current item, then the domestic print tables and the table on
    // screen. The rows are those of the table on screen, read by field.
    void adoptMarketPrices();       // miEjg
    void replaceFromPriceTable();   // miEdrjg
    QVector<ShownMaterial> shownMaterials() const;
    // Tests answer the dialogs without showing them.
    void setPriceFileRunner(std::function<bool(Frmjg &)> runner) { m_runFrmjg = std::move(runner); }
    void setPriceTableRunner(std::function<void(Frmfindjg &)> runner) { m_runFrmfindjg = std::move(runner); }
    // Frmsort on the 表四 master list; bound by whoever shows that dialog.
    std::function<void()> sortMaterialsDialog;

    // Quantity take-off sheet (tab 4 of the detail pane) and graphic
    // formulas.
    // The operations of the take-off sheet's commands.
    enum class SheetCommand {
        Insert,         // a line after the current one
        Delete,         // the selected lines
        Copy,           // the current line
        Paste,          // after the current line
        SaveCell,       // cell col of the line (text: what was typed)
        GraphicFormula, // the graphic formula window on the line
    };
    // gs: a sheet operation on the current 表三甲 row and the current sheet
    // line. Shows a refused text or a failure, then the row's quantity and
    // labour and 表三甲 as recomputed.
    void gs(SheetCommand command, int col = 0, const QString &text = QString());
    // The graphic formula window's result into the current sheet line;
    // false when there is no line to take it or it was refused.
    bool storeGraphicFormula(const GraphicFormulaResult &result);
    // popgcl, for a right click on tab 4 while the grid's current cell is
    // editable; none otherwise.
    QMenu *quantityPopup() const;
    // The main window's graphic formula window, for gs 6.
    std::function<Forgs *()> graphicFormulaWindow;
    // Tests answer the modal graphic formula window without showing it.
    void setGraphicFormulaRunner(std::function<void(Forgs &)> runner) { m_runForgs = std::move(runner); }

    FeeTotals &feeTotals() { return m_totals; }
    SqlTableModel &model() { return *m_model; }
    QTableView *grid() const { return m_grid; }
    Frmtree *itemTree() const { return m_tree; }
    LibraryPanel *libraryPanel() const { return m_panel; }
    Frmview *reportView() const { return m_reportView; }
    Frmhs &quantityDialog();
    const TableView &currentView() const { return m_view; }
    QToolButton *tableTool(const QString &id) const { return m_tableTools.value(id); }
    bool isTableBandShown() const;
    bool isItemBandShown() const;
    bool isLibraryBandShown() const;

    // Tests answer the quantity dialog and the material fee rates without
    // showing them.
    void setMaterialFeeRatesRunner(std::function<bool(Frmzcjs &)> runner) { m_runFrmzcjs = std::move(runner); }
    void setQuantityDialogRunner(std::function<bool(Frmhs &)> runner) { m_runFrmhs = std::move(runner); }

    // Clicks of the bars, as the user makes them.
    void clickTableTool(const QString &id);
    void openTableBand(const QString &bandId);

signals:
    // The item tree's 局域网协助工作: open this project file in place.
    void openSharedFileRequested(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildBars();
    void buildMainPane();
    EngineHooks engineHooks();
    void applyOutcome(const BarOutcome &outcome);
    void applyItemState();
    void applyStatusTexts(const QMap<int, QString> &texts);
    void loadFeeTotals();
    void layoutColumns();
    void fitColumns();
    void showLibraryFor(const TableView &view);
    void setTableBandShown(bool shown);
    void showBandMarks();
    void onCurrentRowChanged(const QModelIndex &current);
    void followQuotaRow(const QModelIndex &current);
    bool dropPrefixRows(qint64 keepId, QString *error = nullptr);
    bool storeCell(int row, int column, QVariant &value, QString *error);
    void showEditedRows(qint64 rowId, int column, const QString &field);
    void wireDetailEditing();
    bool cellEnterPressed(const QModelIndex &index, const QString &text);
    void fillRowFromCode(qint64 rowId, const QString &code, bool quota, bool named);
    void pressTool(const QString &id, bool pressed);
    void newUnitItem(const NewUnitItemPreset &preset);
    void showComputedTable();
    void showReportAgain();
    // 表四 dialogs.
    bool onMaterialList() const;
    QVector<qint64> selectedRowIds() const;
    bool enterSupplementaryMaterial(SupplementaryMaterial *material);
    GridRows gridRows() const;
    void showRowCommandOutcome(const RowCommandOutcome &outcome);
    qint64 sheetRowId() const;
    int sheetLine() const;
    void showSheet(qint64 rowId, int line);
    void saveSheetCell(qint64 rowId, int line, int column, const QString &text);
    void markSheetLines();

    AppState &m_state;
    ProjectSession &m_session;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    CommandHost &m_host;
    FeeTotals m_totals;
    TableView m_view;
    StyleContext m_style;
    std::unique_ptr<SqlTableModel> m_model;
    std::unique_ptr<Frmhs> m_frmhs;
    std::function<bool(Frmhs &)> m_runFrmhs;
    std::function<bool(Frmzcjs &)> m_runFrmzcjs;
    std::function<bool(Frmbczc &)> m_runFrmbczc;
    std::function<bool(Frmtycl &)> m_runFrmtycl;
    std::function<bool(Frmsort &)> m_runFrmsort;
    std::function<bool(Frmygz_xs &)> m_runFrmygzxs;
    std::function<bool(Frmjg &)> m_runFrmjg;
    std::function<void(Frmfindjg &)> m_runFrmfindjg;
    std::function<void(Forgs &)> m_runForgs;
    std::unique_ptr<QuantitySheet> m_sheet;

    QSplitter *m_pages = nullptr;        // picPages
    QToolBox *m_abar1 = nullptr;         // bands view and view2
    QToolBox *m_viewBands = nullptr;     // the table groups but1 … but6
    QWidget *m_viewPage = nullptr;
    QWidget *m_itemPage = nullptr;
    QHash<QString, QToolButton *> m_tableTools;
    QStringList m_bandIds;
    Frmtree *m_tree = nullptr;
    QSplitter *m_abar2 = nullptr;
    QStackedWidget *m_pic0 = nullptr;    // grid or report viewer
    QTableView *m_grid = nullptr;        // Grid1(0)
    Frmview *m_reportView = nullptr;     // the report pane
    QWidget *m_band2 = nullptr;          // the library band
    QLabel *m_band2Caption = nullptr;
    LibraryPanel *m_panel = nullptr;
    bool m_changingBand = false;
    bool m_closing = false;
    qint64 m_quotaRowId = 0;             // the 表三甲 row the cursor is in
    // The computed rows of the 表三甲 on screen (MainSORT not 0), which an
    // edit repaints; read at the first edit after each load of the grid.
    QVector<qint64> m_computedRowIds;
    bool m_computedRowsKnown = false;
    ShownTextWidths m_shownWidths;
};

} // namespace Quadrel
