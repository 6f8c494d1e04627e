#pragma once

#include "libraries/librarybrowser.h"
#include "libraries/librarymaintenance.h"
#include "libraries/librarypicker.h"
#include "libraries/ui/libraryband.h"

#include <QDialog>

class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

struct AppState;
class FileDialogs;
class Prompter;
class SqlTableModel;

// Frmjgk: the material and machine libraries of the open quota library,
// maintained (mode 0) or picked from for another window (modes 1 and 2).
// Modal, owned by the main window. The tree is the material category tree
// ("Tree1"), the list "Grid1"; band "dek" carries the commands.
class Frmjgk : public QDialog
{
    Q_OBJECT

public:
    Frmjgk(AppState &state, Prompter &prompter, FileDialogs &dialogs, QWidget *parent = nullptr);
    ~Frmjgk() override;

    // Prepares the window for the materials or the machines of the library.
    void dkdek(ResourceKind kind);
    // Makes the window a picker for target (mode QuotaLibrary or Estimate):
    // the list is read-only and 删除 becomes 替换.
    void setPickTarget(PickerMode mode, LibraryPickTarget *target);

    QString kindTag() const { return m_tag; }
    QAction *tool(const QString &id) const;
    QTreeWidget *categoryTree() const { return m_tree; }
    QTableView *list() const { return m_list; }
    SqlTableModel *listModel() const { return m_model; }
    QComboBox *searchBox() const { return m_band.findjg; }

    // A click on category node index of the tree.
    void selectCategory(int index);
    // The find tool with the combo's text.
    void search();
    // What a double click on a list row does.
    void rowActivated(int row);

protected:
    void done(int result) override;

private:
    void run(PickerCommand command);
    void newRow();
    void deleteRow();
    void importMaterials();
    void showCategory(QTreeWidgetItem *item);
    void showListOf(const GridQuery &query);
    bool writeCell(int row, int column, QVariant &value, QString *error);
    QString currentCode() const;
    int currentNode() const;
    void selectCode(const QString &code);

    AppState &m_state;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    QString m_tag = QStringLiteral("0");     // "0" materials, "1" machines
    PickerMode m_mode = PickerMode::Maintenance;
    LibraryPickTarget *m_target = nullptr;
    QVector<CategoryNode> m_categories;
    QString m_syid;                          // the selected category's code
    QString m_table;                         // clk or clk_yh while materials are shown

    LibraryBand m_band;
    QTreeWidget *m_tree = nullptr;
    QTableView *m_list = nullptr;
    SqlTableModel *m_model = nullptr;
};

} // namespace Quadrel
