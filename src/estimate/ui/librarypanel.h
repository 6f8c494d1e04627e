#pragma once

#include "estimate/detailpane.h"
#include "estimate/librarybrowser.h"
#include "estimate/pricesheets.h"
#include "estimate/tableviews.h"

#include <QVariant>
#include <QWidget>

class QComboBox;
class QPushButton;
class QStandardItemModel;
class QSplitter;
class QTabBar;
class QTableView;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

struct AppState;
class Prompter;
class SqlTableModel;

// Pic1(1): the library panel below the estimate grid. The quota pane Pic1(2)
// holds the library combo, the chapter tree or the chapter's work content,
// the quota list and the detail pane of the current table row; the pane
// Pic1(3) lists machines, instruments or the materials of a category. The
// panel always shows the library open on state.libraryConnection; what a
// double-click picks is handed to the window, which enters it.
// Child widgets carry the control names ("Combo2", "Tree1_0", "Grid1_1").
class LibraryPanel : public QWidget
{
    Q_OBJECT

public:
    LibraryPanel(AppState &state, Prompter &prompter, QWidget *parent = nullptr);
    ~LibraryPanel() override;

    // The band's caption: "定额浏览", "机械浏览", "仪表浏览" or "主材浏览".
    void setCaption(const QString &text);
    QString caption() const { return m_caption; }

    // The quota pane, for 表三甲.
    void showQuotaPane();
    // The machines (表三乙) or the instruments (any other table) in Pic1(3),
    // without the category tree.
    void ShowMachineList(bool machinesNotInstruments);
    // The materials of category syid of table clk or clk_yh in Pic1(3), with
    // the category tree. An empty table brings back the last material list
    // (a category or a search), or the first one when there was none. A list
    // already shown is not read again.
    void ShowMaterialList(const QString &table, const QString &syid);
    // A material list was shown since the panel was made.
    bool hasMaterialList() const;

    // The detail pane follows this table row: tabs 2 to 4 list its
    // consumption materials, machines or take-off lines.
    void setDetailRow(const QVariant &rowId, const ViewContext &context);
    DetailTab detailTab() const { return m_detailTab; }
    // The detail grid of tabs 2 to 4 and its rows, for the pane's commands.
    QTableView *detailGrid() const { return m_detailGrid; }
    SqlTableModel *detailModel() const { return m_detailModel; }
    // The code (column 1) of the detail grid's current row; empty on tab 1
    // or without a current row.
    QString detailCurrentCode() const;
    // As a click on the tab: tab 1 shows the quota list, tabs 2 to 4 the
    // detail grid; detailTabChanged follows when the tab changes.
    void setDetailTab(DetailTab tab);

    // Opens library name (mode: 0 a project's opening, 1 a band change back
    // to the project's library, 2 the library combo) and rebuilds the panel.
    // A library that does not open is reported (except for mode 0, whose
    // opening has reported it already); the library open before stays open
    // and shown. False on failure.
    bool SwitchLibrary(const QString &name, LibrarySwitchMode mode);
    // Rebuilds both trees and the first quota list from the open library.
    void LoadLibraryBrowser();
    // A project's opening: the panel is filled as LoadLibraryBrowser fills
    // it when the open library, its rows, its edition or the price sheets
    // beside it are not what the panel was last filled from. Otherwise the
    // rows it holds are the library's still, and the panel only goes back to
    // where a fill leaves it: the first chapter and the first quotas.
    void showOpenLibrary();
    // Fills the library combo from the files of 定额文件.
    void FillLibraryList();

    // seletab: makes the list row whose column holds the code the current
    // row of the quota list or of Pic1(3)'s list. False when no row holds it.
    bool selectLibraryRow(const LibraryLookup &lookup);

    // The search button of index 0 (quotas) or 1 (materials, machines).
    void search(int index);

    // "该章节没有工作内容说明": the 工作内容 tab of a chapter that has none.
    static QString noWorkContentText();

signals:
    // A double-click on a quota of Grid1(1): its 编号.
    void quotaActivated(const QString &code);
    // A double-click on Grid1(3): the machine or material code; list is
    // int(LibraryGrid::MachineList) or int(LibraryGrid::MaterialList).
    void libraryItemActivated(const QString &code, int list);
    // The detail tab chosen (1 to 4, as DetailTab).
    void detailTabChanged(int tab);
    // Another library was opened and is shown now.
    void librarySwitched(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildQuotaPane();
    void buildListPane();
    void showListPane(bool withTree);
    void showList(QTableView *view, SqlTableModel *model, const GridQuery &query);
    void refreshDetail();
    void libraryChosen(int index);
    void chapterChosen(QTreeWidgetItem *item);
    void categoryChosen(QTreeWidgetItem *item);
    void contentTabChosen(int index);
    void detailTabChosen(int index);
    void listActivated(const QModelIndex &index);
    void quotaListActivated(const QModelIndex &index);
    void fillChapterTree();
    void fillCategoryTree();
    void showPriceSheet(const QString &path);
    bool showsPriceSheet() const;
    int selectedCategory() const;
    QString openLibraryName() const;

    // What the panel's rows were read from: the library connection, the
    // writes it and others committed to the file, the edition, and the
    // price sheet files the category tree lists.
    struct FilledFrom
    {
        bool filled = false;
        quint64 connection = 0;
        quint64 writes = 0;
        qint64 fileVersion = -1;
        QString edition;
        QStringList sheets;
        bool operator==(const FilledFrom &other) const
        {
            return filled == other.filled && connection == other.connection && writes == other.writes && fileVersion == other.fileVersion
                   && edition == other.edition && sheets == other.sheets;
        }
    };
    FilledFrom libraryNow() const;
    FilledFrom m_filledFrom;

    AppState &m_state;
    Prompter &m_prompter;
    QString m_caption;

    DetailTab m_detailTab = DetailTab::Library;
    QVariant m_detailRowId;
    ViewContext m_detailContext;
    LibraryGrid m_listShows = LibraryGrid::MaterialList;
    GridQuery m_materialListQuery;      // MaterialListQuery
    QVector<CategoryNode> m_categories;

    SqlTableModel *m_quotaModel = nullptr;
    SqlTableModel *m_detailModel = nullptr;
    SqlTableModel *m_listModel = nullptr;
    QStandardItemModel *m_sheetModel = nullptr;   // a price sheet in Grid1(3)
    PriceSheet m_sheet;

    QWidget *m_quotaPane = nullptr;     // Pic1(2)
    QComboBox *m_libraryCombo = nullptr; // Combo2
    QTabBar *m_contentTabs = nullptr;   // TabStrip1(0)
    QTreeWidget *m_chapterTree = nullptr; // Tree1(0)
    QTextEdit *m_workContent = nullptr; // Rich1
    QTabBar *m_detailTabs = nullptr;    // TabStrip1(1)
    QTableView *m_quotaList = nullptr;  // Grid1(1)
    QTableView *m_detailGrid = nullptr; // Grid1(2)
    QComboBox *m_quotaSearch = nullptr; // Combo1(0)
    QPushButton *m_quotaSearchButton = nullptr; // Command1(0)
    QSplitter *m_quotaSplitter = nullptr; // Labre(0)

    QWidget *m_listPane = nullptr;      // Pic1(3)
    QTreeWidget *m_categoryTree = nullptr; // Tree1(1)
    QTableView *m_list = nullptr;       // Grid1(3)
    QComboBox *m_listSearch = nullptr;  // Combo1(1)
    QPushButton *m_listSearchButton = nullptr; // Command1(1)
    QSplitter *m_listSplitter = nullptr; // Labre(1)
};

} // namespace Quadrel
