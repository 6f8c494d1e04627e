#pragma once

#include "platform/ui/prompter.h"
#include "settings/commonlists.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;

namespace Quadrel {

// Frmxx: 常用信息维护, the lists of companies, persons and units in the open
// quota library. Each button is one change through CommonLists; the list
// then shows what is stored, and a failure is shown through the prompter.
class Frmxx : public QDialog
{
    Q_OBJECT

public:
    Frmxx(Database &library, Prompter &prompter, QWidget *parent = nullptr);

    // Shows a tab (0 … 4), as a click on it does.
    void showTab(int tab);
    void addEntry();       // 增加(&N)
    void deleteEntry();    // 删除(&D)
    void renameEntry();    // Enter in the text box

    QTabBar *tabs() const { return m_tabs; }        // TabStrip1
    QListWidget *list() const { return m_list; }    // List1
    QLineEdit *entry() const { return m_text; }     // Text1

    // "常用信息维护"
    static QString caption();

private:
    void reload(const QString &select);
    void report(bool ok, const QString &error);

    CommonLists m_lists;
    Prompter &m_prompter;
    QTabBar *m_tabs = nullptr;
    QListWidget *m_list = nullptr;
    QLineEdit *m_text = nullptr;
};

} // namespace Quadrel
