/*
 * Builds the 定额库 toolbar of the library windows and keeps its search history. The findjg combo
 * holds a "show all" entry plus remembered terms: searchTerm reads the typed term back, and
 * rememberSearch grows the list. showQuery loads a GridQuery into the model first, then applies
 * each column's hidden flag and width to the view.
 */
#include "libraries/ui/libraryband.h"

#include "libraries/librarybrowser.h"
#include "platform/grid/sqltablemodel.h"

#include <QAction>
#include <QComboBox>
#include <QTableView>
#include <QToolBar>

namespace Quadrel {

namespace {

// An empty tip falls back to the caption as the tooltip.
QAction *tool(QToolBar *bar, const char *id, const QString &text, const QString &tip = QString())
{
    auto *action = bar->addAction(text);
    action->setObjectName(QString::fromUtf8(id));
    action->setToolTip(tip.isEmpty() ? text : tip);
    return action;
}

} // namespace

LibraryBand makeLibraryBand(QWidget *parent, const QString &importTip, const QString &showAll)
{
    LibraryBand band;
    band.bar = new QToolBar(QStringLiteral("定额库"), parent);
    band.bar->setObjectName(QStringLiteral("dek"));
    band.bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    band.butdr = tool(band.bar, "butdr", QStringLiteral("导入"), importTip);
    band.butcr = tool(band.bar, "butcr", QStringLiteral("插入"));
    band.butsc = tool(band.bar, "butsc", QStringLiteral("删除"));
    band.bar->addSeparator();
    band.findjg = new QComboBox(band.bar);
    band.findjg->setObjectName(QStringLiteral("findjg"));
    band.findjg->setToolTip(QStringLiteral("记录"));
    band.findjg->setEditable(true);
    // NoInsert: Enter does not list the typed text, so terms reach the list only through
    // rememberSearch.
    band.findjg->setInsertPolicy(QComboBox::NoInsert);
    band.findjg->setMinimumContentsLength(16);
    band.findjg->addItem(showAll);
    // The show-all entry is listed but not chosen: index -1 and an empty edit text leave the box
    // blank at start.
    band.findjg->setCurrentIndex(-1);
    band.findjg->clearEditText();
    // addWidget returns the action that wraps the combo; it gets the same id as the combo itself.
    band.bar->addWidget(band.findjg)->setObjectName(QStringLiteral("findjg"));
    band.find = tool(band.bar, "find", QStringLiteral("查找"), QStringLiteral("查找记录或字符"));
    return band;
}

QString searchTerm(const QComboBox *combo, const QString &showAll)
{
    const QString text = combo->currentText();
    // Choosing the show-all entry yields an empty term.
    return text == showAll ? QString() : text;
}

void rememberSearch(QComboBox *combo, const QString &term, bool found)
{
    QStringList history;
    // The items are copied out so addToSearchHistory can judge the term against them. The combo
    // gets the term only when that call returns true.
    for (int n = 0; n < combo->count(); ++n)
        history.append(combo->itemText(n));
    if (addToSearchHistory(history, term, found))
        combo->addItem(term);
}

void showQuery(QTableView *view, SqlTableModel *model, const GridQuery &query)
{
    // Rows come first so the columns exist in the view before they are hidden or sized.
    model->setQuery(query);
    const qreal dpi = view->logicalDpiX();
    for (int column = 0; column < query.columnCount(); ++column) {
        const GridColumn &spec = query.columns.at(column);
        view->setColumnHidden(column, spec.hidden);
        if (spec.width > 0)
            view->setColumnWidth(column, SqlTableModel::twipsToPixels(spec.width, dpi));
        // A column sized to its content keeps at least its width, so a
        // short text leaves room to type a longer one.
        if (spec.autoSize) {
            // Example: a column set to 120 px whose content needs 60 px shrinks to 60 and is set
            // back to 120; content needing 200 px keeps 200. With no set width (0), the content
            // size stands.
            const int least = view->columnWidth(column);
            view->resizeColumnToContents(column);
            if (spec.width > 0 && view->columnWidth(column) < least)
                view->setColumnWidth(column, least);
        }
    }
}

} // namespace Quadrel
