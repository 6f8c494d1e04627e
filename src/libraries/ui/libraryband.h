#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QComboBox;
class QTableView;
class QToolBar;
class QWidget;

namespace Quadrel {

class SqlTableModel;
struct GridQuery;

// Band "dek" of the library windows: 导入 (butdr), 插入 (butcr), 删除 (butsc),
// the search history combo (findjg) whose first entry shows everything, and
// 查找 (find). Each tool is one QAction named by its id.
struct LibraryBand
{
    QToolBar *bar = nullptr;
    QAction *butdr = nullptr;
    QAction *butcr = nullptr;
    QAction *butsc = nullptr;
    QAction *find = nullptr;
    QComboBox *findjg = nullptr;
};
LibraryBand makeLibraryBand(QWidget *parent, const QString &importTip, const QString &showAll);

// The search term of the combo: its text, empty for the "show all" entry.
QString searchTerm(const QComboBox *combo, const QString &showAll);
// Adds a term that found rows to the combo's history, once.
void rememberSearch(QComboBox *combo, const QString &term, bool found);

// Shows query in view: the rows, then hidden columns and widths.
void showQuery(QTableView *view, SqlTableModel *model, const GridQuery &query);

} // namespace Quadrel
