#pragma once

#include "exchange/referencerows.h"
#include "platform/db/database.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QTableView;
class QTreeWidget;

namespace Quadrel {

struct AppState;
class FeeTotals;
class FileDialogs;
class Prompter;
class SqlTableModel;

// 引用其他工程文件数据: quota rows of an item of another project (read only)
// into the current item. "确定" may be pressed again and again.
class Frmdrgc : public QDialog
{
    Q_OBJECT

public:
    Frmdrgc(AppState &state, FeeTotals &totals, Prompter &prompter, QWidget *parent = nullptr);
    ~Frmdrgc() override;

    // The file dialog; false when cancelled or the file is not a project.
    bool chooseReference(FileDialogs &dialogs);
    // Opens path read-only and shows its tree, the first unit item chosen.
    bool openReference(const QString &path);
    // ShowReferenceRows of the item with this code.
    void showReferenceRows(const QString &itemCode);
    QString referenceItemCode() const { return m_itemCode; }
    // 确定: the selected rows, top to bottom however selected.
    bool take();

    // The estimate window's current row (1 = first), where copies land.
    std::function<int()> currentRow;
    // After rows were taken: the window reloads its table.
    std::function<void()> taken;

    QTreeWidget *tree() const { return m_tree; }
    QTableView *grid() const { return m_grid; }
    SqlTableModel *model() const { return m_model.get(); }
    QCheckBox *joinCheck() const { return m_join; }
    QCheckBox *materialsCheck() const { return m_materials; }

private:
    AppState &m_state;
    FeeTotals &m_totals;
    Prompter &m_prompter;
    Database m_reference; // ReferenceConnection
    QString m_itemCode;   // ReferenceItemCode
    std::unique_ptr<SqlTableModel> m_model;
    QTreeWidget *m_tree = nullptr;
    QTableView *m_grid = nullptr;
    QCheckBox *m_join = nullptr;
    QCheckBox *m_materials = nullptr;
};

} // namespace Quadrel
