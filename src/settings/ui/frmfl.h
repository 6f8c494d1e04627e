#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Quadrel {

class Database;
class Prompter;

// Frmfl (系统费率设置): the fee-rate tree of the open library, with the
// selected fee's name, rate and basis in three boxes ("Text1_0" to
// "Text1_2"). What the user types into a box is stored at once; there is no
// save or cancel.
class Frmfl : public QDialog
{
    Q_OBJECT

public:
    Frmfl(Database &library, Prompter &prompter, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *box(int index) const { return m_boxes[index]; }
    // A click on node item: its fee fills the boxes without writing anything.
    void showFee(QTreeWidgetItem *item);

private:
    void boxEdited(int index, const QString &text);

    Database &m_library;
    Prompter &m_prompter;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_boxes[3] = {nullptr, nullptr, nullptr};
    QComboBox *m_search = nullptr;
};

} // namespace Quadrel
