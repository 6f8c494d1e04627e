#pragma once

#include "libraries/librarybrowser.h"
#include "libraries/librarymaintenance.h"
#include "libraries/librarypicker.h"
#include "libraries/ui/libraryband.h"

#include <QWidget>

#include <functional>

class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTextEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

struct AppState;
class Database;
class FileDialogs;
class Frmjgk;
class Prompter;
class SqlTableModel;

// Frmdek (定额库维护): the open quota library's chapters, items, each item's
// materials and machines, its notes and the user's own items. Every edit is
// stored at once. An MDI child of the main window; the chapter tree is
// "Tree1", the item grid "Grid1", the detail grid "Grid2", the tabs hold the
// detail, the chapter's work content ("Rich1") and the item's notes ("Text1").
class Frmdek : public QWidget, public LibraryPickTarget
{
    Q_OBJECT

public:
    // The detail grid's columns: kind ("主材" / "机械"), code, name, unit,
    // price, quantity, category.
    enum DetailColumn { Kind = 0, Code, Name, Unit, Price, Quantity, Category };

    Frmdek(AppState &state, Prompter &prompter, FileDialogs &dialogs, QWidget *parent = nullptr);
    ~Frmdek() override;

    // Builds the chapter tree from the open library; called on opening and
    // whenever the window finds another library open than the one it shows.
    void loadLibrary();

    // The picker's target: library material or machine cjid into the
    // current item, added or in place of the detail grid's current row.
    void addjg(ResourceKind kind, PickAction action, const QString &cjid) override;

    QAction *tool(const QString &id) const;
    QTreeWidget *chapterTree() const { return m_tree; }
    QTableView *itemGrid() const { return m_items; }
    SqlTableModel *itemModel() const { return m_itemModel; }
    QTableView *detailGrid() const { return m_detail; }
    QStandardItemModel *detailModel() const { return m_detailModel; }
    QComboBox *searchBox() const { return m_band.findjg; }
    QTextEdit *workContentBox() const { return m_workContent; }
    QString chapterKey() const { return m_chapterKey; }

    // A click on a chapter node, the find tool, and the "..." of a detail row.
    void chooseChapter(QTreeWidgetItem *item);
    void search();
    void openPicker(int detailRow);
    // Makes the item or the detail grid the one the toolbar acts on.
    void activateItemGrid();
    void activateDetailGrid();
    // The item grid's current item's code; empty without one.
    QString currentItemCode() const;
    // Selects the item row whose 编号 is code.
    bool selectItem(const QString &code);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void newCommand();
    void deleteCommand();
    void importItems();
    void showItems(const GridQuery &query);
    void loadDetail();
    void detailEdited(int row, int column);
    bool writeItem(int row, int column, QVariant &value, QString *error);
    void workContentEdited();
    void notesEdited();
    // False (and the window reloaded) when another library was opened since
    // the window read its rows.
    bool libraryStillShown();
    // Where an edit of the rows on screen goes: the open library, or the one
    // the rows came from (opened on scratch); null when neither.
    Database *editTarget(Database &scratch);
    ConsumptionKey detailKey(int row) const;
    void show(const EditOutcome &outcome);

    AppState &m_state;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;

    QString m_chapterKey = QStringLiteral("0");
    qint64 m_chapterRowId = 0;
    bool m_detailActive = false;       // the toolbar acts on the detail grid
    bool m_workContentTyped = false;
    bool m_filling = false;            // the detail grid is being filled
    quint64 m_librarySerial = 0;       // the connection the window shows
    QString m_libraryPath;             // and its file

    LibraryBand m_band;
    QTreeWidget *m_tree = nullptr;
    QTableView *m_items = nullptr;
    SqlTableModel *m_itemModel = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableView *m_detail = nullptr;
    QStandardItemModel *m_detailModel = nullptr;
    QTextEdit *m_workContent = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};

} // namespace Quadrel
