#pragma once

#include "exchange/tableimport.h"
#include "platform/ui/widgets/mappinggrid.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace Quadrel {

struct AppState;
class FeeTotals;
class FileDialogs;
class Prompter;
class TableSource;

// 导入Excel、dbf、mdb数据->表格: shows a table of an external file, the "设置"
// row above its columns naming the field each column holds, and imports the
// rows into 表三甲 or 表四 of the current item. Hidden, not closed, by 取消:
// the file and the mapping stay for the next time.
class Frmex : public QDialog
{
    Q_OBJECT

public:
    Frmex(AppState &state, Prompter &prompter, QWidget *parent = nullptr);
    ~Frmex() override;

    // The fee totals of the estimate window the import recomputes with.
    std::function<FeeTotals *()> feeTotals;
    // The estimate window's grid row count (its data rows).
    std::function<int()> gridRowCount;
    // After an import of rows rows: the estimate window reloads its table.
    std::function<void(int rows)> imported;
    // The file dialogs 打开 asks with; without them the button does nothing.
    FileDialogs *dialogs = nullptr;

    // 打开: the file dialog; false when cancelled or the file cannot be read
    // (the grid keeps what it showed).
    bool chooseFile(FileDialogs &dialogs);
    // Opens path and shows its first table.
    bool openFile(const QString &path, QString *error = nullptr);
    // Shows the table at index of the open file (Combo1).
    bool showTable(int index, QString *error = nullptr);
    // Shows these columns and rows, with an empty "设置" row above them.
    void setTable(const QStringList &columns, const std::vector<QStringList> &rows);

    ImportTarget target() const;
    void setTarget(ImportTarget target);
    // The field names of the "设置" row, one per column.
    QStringList mapping() const;
    void setMapping(int column, const QString &field);
    // The rows the import takes, top to bottom.
    std::vector<QStringList> rowsToImport() const;
    // 确定.
    bool importNow();

    MappingGrid *grid() const { return m_grid; }
    QComboBox *tables() const { return m_tables; }
    QLineEdit *pathEdit() const { return m_path; }
    QCheckBox *onlyCodedCheck() const { return m_onlyCoded; }
    QCheckBox *onlySelectedCheck() const { return m_onlySelected; }

private:
    AppState &m_state;
    Prompter &m_prompter;
    std::unique_ptr<TableSource> m_source;
    QStringList m_paradox; // the Paradox tables of the open file's folder
    QLineEdit *m_path = nullptr;
    QComboBox *m_tables = nullptr;
    QRadioButton *m_table3 = nullptr;
    QRadioButton *m_table4 = nullptr;
    QCheckBox *m_onlyCoded = nullptr;
    QCheckBox *m_onlySelected = nullptr;
    MappingGrid *m_grid = nullptr;
};

} // namespace Quadrel
