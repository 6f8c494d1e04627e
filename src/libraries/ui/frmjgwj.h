#pragma once

#include "libraries/pricefile.h"
#include "platform/db/database.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolBar;

namespace Quadrel {

class FileDialogs;
class Prompter;
class SqlTableModel;

// Frmjgwj ("价格文件"): the editor of one price file. Left the library's
// materials with their market prices (differing ones bold, only 市场单价
// editable), right the linked rows of the current material, below the
// basis text. The window owns its price-file connection.
class Frmjgwj : public QWidget
{
    Q_OBJECT

public:
    Frmjgwj(FileDialogs &dialogs, Prompter &prompter, std::function<void(int, int)> progress = {},
            QWidget *parent = nullptr);
    ~Frmjgwj() override;

    // loadjgwj: opens filename (the file open before is closed first) and
    // lists every material or only those whose price differs from the
    // library's. False, after its message, when the library or the file is
    // missing or the file is no price file.
    enum class PriceRows { Differing, All };
    bool loadjgwj(const QString &filename, PriceRows rows);
    QString fileName() const { return m_file.path(); }
    bool showsAllMaterials() const;

    QAction *tool(const QString &id) const;
    QTableView *materialGrid() const { return m_materials; }
    QTableView *linkedGrid() const { return m_linked; }
    SqlTableModel *materialModel() const { return m_materialModel.get(); }
    SqlTableModel *linkedModel() const { return m_linkedModel.get(); }
    QLineEdit *searchBox() const { return m_search; }
    QPlainTextEdit *basisBox() const { return m_basis; }
    PriceFile &priceFile() { return m_file; }

    // The toolbar's commands.
    void openFile();          // butopen
    void saveCopy();          // butdc
    void importPrices();      // butdr: a price workbook, previewed, into the file
    void addLinkedRow();      // butcr
    void deleteLinkedRow();   // butsc
    void find();              // find
    void toggleListMode();    // butxs

private:
    bool fill(bool all);
    void showLinkedRows();
    bool storeMarketPrice(int row, QVariant &value, QString *error);
    bool storeLinkedCell(int row, int column, QVariant &value, QString *error);
    QString currentCode() const;

    FileDialogs &m_dialogs;
    Prompter &m_prompter;
    std::function<void(int, int)> m_progress;
    PriceFile m_file;
    Database m_library;
    // The material list as the grid shows it, in an in-memory table so that
    // the grid reads it like every other table.
    Database m_list;
    QVector<PriceListRow> m_rows;
    QSet<int> m_bold;
    QToolBar *m_toolbar = nullptr;
    QLineEdit *m_search = nullptr;
    QTableView *m_materials = nullptr;
    QTableView *m_linked = nullptr;
    QPlainTextEdit *m_basis = nullptr;
    std::unique_ptr<SqlTableModel> m_materialModel;
    std::unique_ptr<SqlTableModel> m_linkedModel;
    bool m_loading = false;
};

// "没有找到定额库,请先安装定额库"
QString libraryMissingMessage();

} // namespace Quadrel
