#pragma once

#include "platform/db/database.h"
#include "settings/macrovariables.h"

#include <QDialog>

class QTableView;

namespace Quadrel {

class SqlTableModel;

// Frmgcbl: 系统宏变量, the macro variables of the open quota library as an
// outline. A browser: OK (or a double click) leaves the chosen 宏变量名 in
// tag() and hides the dialog, which keeps its list for the next showing;
// a showing after another library was opened reads the list again.
class Frmgcbl : public QDialog
{
    Q_OBJECT

public:
    explicit Frmgcbl(const Database &library, QWidget *parent = nullptr);
    ~Frmgcbl() override;

    // loadbl: fills the grid from the library's xtbl.
    void loadbl();
    // The amounts the 合计 column shows: those of the item on screen, asked
    // again at every showing; none (no project) shows the library's je.
    void setAmounts(MacroVariableAmount amountOf);
    // The 宏变量名 chosen by the last OK.
    QString tag() const { return m_tag; }
    // OK: the current row's 宏变量名 into tag(), then hidden.
    void choose();

    QTableView *grid() const { return m_grid; }   // VSbl
    SqlTableModel *model() const { return m_model; }

    // "系统宏变量"
    static QString caption();

protected:
    void showEvent(QShowEvent *event) override;

private:
    const Database &m_library;
    SqlTableModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QString m_tag;
    MacroVariableAmount m_amountOf;
    quint64 m_loadedFrom = 0;   // connectionSerial of the library loadbl read
};

} // namespace Quadrel
