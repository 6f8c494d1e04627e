#pragma once

#include "common/appstate.h"
#include "libraries/handbook.h"
#include "platform/ui/prompter.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QMenu;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

// Frmsc: 预算手册速查, the handbook pages of the open quota library: the
// page tree, the page on screen as an editable grid sized to the page's
// text, a column search. A service window: closing hides it (asking first
// about an edited page) until the application closes. Edits go back to the
// library they came from, even when another library was opened since.
class Frmsc : public QWidget
{
    Q_OBJECT

public:
    // popEdit: the main window's menu, popped up on the grid; may be null.
    Frmsc(AppState &state, Prompter &prompter, QMenu *popEdit, QWidget *parent = nullptr);

    // DBOpen: builds the page tree from the open library.
    void DBOpen();
    // A node click: saves an edited page first, then shows the page.
    void showPage(qint64 id);
    // Saves the page on screen (whole grid, every column width).
    bool savePage();
    // Enter in the search box.
    void search();
    // A double click on the grid: fixed first row and column off, then on.
    void toggleFixed();
    // Reads the tree again when another library was opened since DBOpen; an
    // edited page is saved into the library it came from first.
    void followLibrary();

    bool isModified() const { return m_modified; }
    qint64 pageId() const { return m_pageId; }
    bool isFixed() const { return m_fixed; }

    QTreeWidget *tree() const { return m_tree; }         // TreeView1
    QTableWidget *grid() const { return m_grid; }         // the page grid
    QLineEdit *searchBox() const { return m_search; }
    QCheckBox *wholeCell() const { return m_whole; }      // 全字匹配
    QCheckBox *caseSensitive() const { return m_case; }   // 区分大小写

    // "预算手册速查"
    static QString caption();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fillGrid(const HandbookPage &page);
    void paintFixed();
    QVector<QStringList> gridCells() const;
    QVector<int> gridWidths() const;
    bool saveInto(Database &library);

    AppState &m_state;
    Prompter &m_prompter;
    QMenu *m_popEdit = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QCheckBox *m_whole = nullptr;
    QCheckBox *m_case = nullptr;
    qint64 m_pageId = 0;          // the page on screen (the tree's tag)
    QVector<int> m_pageWidths;    // the widths the page was shown with, in twips
    bool m_modified = false;
    bool m_fixed = true;
    bool m_filling = false;
    quint64 m_librarySerial = 0;  // the library connection DBOpen read
    QString m_libraryPath;
};

} // namespace Quadrel
