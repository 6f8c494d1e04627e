/*
 * Shows the handbook window: a tree of page titles from the current library connection and an
 * editable grid for the clicked page. Clicking a page saves pending edits and fills the grid. The
 * window remembers the serial and path of the library it read. On show, activation, search and
 * page change, followLibrary checks whether the application's connection changed; if so, it saves
 * pending edits into that earlier library and rebuilds the tree. Closing only hides the window
 * unless the application is closing.
 */
#include "libraries/ui/frmsc.h"

#include "platform/grid/sqltablemodel.h"
#include "platform/ui/widgets/dialogfont.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// gridWidths uses this to turn pixel widths back into twips; 1440 twips per inch over 96 pixels
// per inch gives 15.
constexpr int TwipsPerPixel = 15;   // at 96 dpi
// Width given to a column with no stored width, and saved for a hidden column that has none.
constexpr int DefaultColumnTwips = 1500;

} // namespace

QString Frmsc::caption()
{
    return QStringLiteral("预算手册速查");
}

// The tree is read from the current library at once, at the end of construction.
Frmsc::Frmsc(AppState &state, Prompter &prompter, QMenu *popEdit, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_state(state),
      m_prompter(prompter),
      m_popEdit(popEdit)
{
    setWindowTitle(caption());
    QFont font = songTiFont();
    font.setPointSize(9);
    setFont(font);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_search = new QLineEdit(this);
    m_search->setToolTip(QStringLiteral("按列查找数据"));
    m_whole = new QCheckBox(QStringLiteral("全字匹配"), this);
    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->horizontalHeader()->setVisible(false);
    m_grid->verticalHeader()->setVisible(false);
    // A double click switches the fixed row and column; typing edits.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                            | QAbstractItemView::SelectedClicked);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(new QLabel(QStringLiteral("查找:"), this));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_whole);
    searchRow->addWidget(m_case);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(searchRow);
    rightLayout->addWidget(m_grid, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 640});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);

    // Each tree item carries its page id in UserRole, set by DBOpen.
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { showPage(item->data(0, Qt::UserRole).toLongLong()); });
    connect(m_search, &QLineEdit::returnPressed, this, &Frmsc::search);
    // m_filling suppresses the itemChanged signals caused by filling or repainting, so only user
    // edits set m_modified.
    connect(m_grid, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            m_modified = true;
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &Frmsc::toggleFixed);
    // With a null popEdit, a right click shows nothing.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_popEdit)
            m_popEdit->exec(m_grid->viewport()->mapToGlobal(pos));
    });
    resize(900, 600);
    DBOpen();
}

// Records which connection serial and path the tree was read from, then rebuilds the tree.
// node.parent indexes the items already made, so handbookTree must list each parent before its
// children.
void Frmsc::DBOpen()
{
    const Database &library = m_state.libraryConnection;
    m_librarySerial = library.connectionSerial();
    m_libraryPath = library.path();
    m_tree->clear();
    QVector<QTreeWidgetItem *> items;
    QString error;
    for (const HandbookNode &node : handbookTree(library, &error)) {
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items.at(node.parent));
        item->setText(0, node.title);
        item->setData(0, Qt::UserRole, node.id);
        items.append(item);
    }
}

// Does nothing while the connection serial is unchanged. Otherwise it saves pending edits by
// reopening the earlier library from its path, then clears the page and grid and rebuilds the tree
// from the new connection.
void Frmsc::followLibrary()
{
    if (m_state.libraryConnection.connectionSerial() == m_librarySerial)
        return;
    if (m_modified && !m_libraryPath.isEmpty()) {
        Database previous;
        QString error;
        if (!previous.open(m_libraryPath, &error) || !saveInto(previous))
            m_prompter.exclamation(error.isEmpty() ? QStringLiteral("对不起！预算手册未能保存！") : error);
    }
    m_modified = false;
    m_pageId = 0;
    // The grid is cleared under m_filling, so clearing it does not mark the window modified again.
    m_filling = true;
    m_grid->clear();
    m_grid->setRowCount(0);
    m_grid->setColumnCount(0);
    m_filling = false;
    DBOpen();
}

// followLibrary runs first, so edits to a page from an older library go there and not into the new
// one. A page still modified after that is then saved into the current library before the new page
// replaces it.
void Frmsc::showPage(qint64 id)
{
    followLibrary();
    if (m_modified)
        savePage();
    HandbookPage page;
    page.id = id;
    readHandbookPage(m_state.libraryConnection, id, &page);
    fillGrid(page);
    m_pageId = id;
}

// Sizes the grid to at least one row and one column, so a page with no cells shows a single empty
// cell. Missing cells get empty items, so every cell has an item.
void Frmsc::fillGrid(const HandbookPage &page)
{
    m_filling = true;
    const int rows = qMax(1, int(page.cells.size()));
    const int columns = qMax(1, columnCount(page.cells));
    m_grid->clear();
    m_grid->setRowCount(rows);
    m_grid->setColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(page.cells.value(r).value(c)));
    // Every column is first reset to shown and the default width, so nothing hidden by the
    // previous page carries over.
    for (int c = 0; c < columns; ++c) {
        m_grid->setColumnHidden(c, false);
        m_grid->setColumnWidth(c, SqlTableModel::twipsToPixels(DefaultColumnTwips));
    }
    // Each stored width sets its column; the header of the column after it
    // decides whether that one is shown (centred) or hidden.
    for (int k = 0; k < page.widths.size() && k < columns; ++k) {
        m_grid->setColumnWidth(k, SqlTableModel::twipsToPixels(page.widths.at(k)));
        // For example, three widths on a five-column page set columns 0 to 2 and decide whether
        // columns 1 to 3 are shown; columns 0 and 4 stay shown.
        const int next = k + 1;
        if (next >= columns)
            continue;
        const bool shown = isHandbookColumnShown(page.cells.value(0).value(next));
        m_grid->setColumnHidden(next, !shown);
        if (shown)
            for (int r = 0; r < rows; ++r)
                m_grid->item(r, next)->setTextAlignment(Qt::AlignCenter);
    }
    // Kept so gridWidths can return the stored twips for columns left untouched.
    m_pageWidths = page.widths;
    paintFixed();
    m_filling = false;
    m_modified = false;
    // Row 0 holds the headers, so the cursor starts on the first data row.
    if (rows > 1)
        m_grid->setCurrentCell(1, 0);
}

// While m_fixed is on, paints row 0 and column 0 with the button brush and bold text; otherwise
// every cell is plain. m_filling is saved and restored, so a call from inside fillGrid stays
// within its fill and these changes never set m_modified.
void Frmsc::paintFixed()
{
    const bool filling = m_filling;
    m_filling = true;
    const QBrush fixedBrush = palette().brush(QPalette::Button);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            QTableWidgetItem *item = m_grid->item(r, c);
            if (!item)
                continue;
            const bool fixed = m_fixed && (r == 0 || c == 0);
            item->setBackground(fixed ? fixedBrush : QBrush());
            QFont font = item->font();
            font.setBold(fixed);
            item->setFont(font);
        }
    }
    m_filling = filling;
}

// Only the look toggles; the cells and m_modified stay as they are.
void Frmsc::toggleFixed()
{
    m_fixed = !m_fixed;
    paintFixed();
}

// Returns the cell texts row by row in grid order; a missing item reads as an empty string.
QVector<QStringList> Frmsc::gridCells() const
{
    QVector<QStringList> cells;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            const QTableWidgetItem *item = m_grid->item(r, c);
            row.append(item ? item->text() : QString());
        }
        cells.append(row);
    }
    return cells;
}

// Every column's width in twips; a width as it was shown keeps its stored
// twips, so a save without a resize writes back what was read.
QVector<int> Frmsc::gridWidths() const
{
    QVector<int> widths;
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        const bool stored = c < m_pageWidths.size();
        // A hidden column keeps its stored twips, or the default when it has none.
        if (m_grid->isColumnHidden(c)) {
            widths.append(stored ? m_pageWidths.at(c) : DefaultColumnTwips);
            continue;
        }
        const int pixels = m_grid->columnWidth(c);
        // For example, if a stored 1500 showed as 100 pixels and was left alone, 1500 is saved;
        // resized to 120 pixels, 1800 is saved.
        widths.append(stored && SqlTableModel::twipsToPixels(m_pageWidths.at(c)) == pixels ? m_pageWidths.at(c)
                                                                                              : pixels * TwipsPerPixel);
    }
    return widths;
}

bool Frmsc::saveInto(Database &library)
{
    // m_modified is cleared before writing, even when the write then fails. With no page shown,
    // there is nothing to write.
    m_modified = false;
    if (m_pageId == 0)
        return true;
    QString error;
    const QVector<int> widths = gridWidths();
    if (!saveHandbookPage(library, m_pageId, gridCells(), widths, &error)) {
        m_prompter.exclamation(error);
        return false;
    }
    // The stored widths now match what was saved, so the next save compares against them.
    m_pageWidths = widths;
    return true;
}

bool Frmsc::savePage()
{
    // If the library changed, followLibrary saves into the earlier library, and the method then
    // returns true.
    if (m_state.libraryConnection.connectionSerial() != m_librarySerial) {
        followLibrary();
        return true;
    }
    return saveInto(m_state.libraryConnection);
}

// Searches the current column, or column 0 when none is current, starting from the current row. If
// nothing is found, a prompt is shown and the cursor moves to row 1 of that column.
void Frmsc::search()
{
    followLibrary();
    const QString text = m_search->text();
    const int column = qMax(0, m_grid->currentColumn());
    QStringList cells;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        cells.append(m_grid->item(r, column) ? m_grid->item(r, column)->text() : QString());
    const int row = findInColumn(cells, m_grid->currentRow(), text, m_whole->isChecked(), m_case->isChecked());
    if (row >= 0) {
        m_grid->setCurrentCell(row, column);
        return;
    }
    m_prompter.exclamation(handbookNotFoundMessage(text));
    if (m_grid->rowCount() > 1)
        m_grid->setCurrentCell(1, column);
}

void Frmsc::closeEvent(QCloseEvent *event)
{
    if (m_modified) {
        // Declining clears m_modified at once, so followLibrary below skips its save. An accepted
        // save goes to the earlier library through followLibrary or to the current one through
        // savePage.
        const bool save = m_prompter.yesNo(handbookSaveQuestion()) == Prompter::Answer::Yes;
        if (!save)
            m_modified = false;
        if (m_state.libraryConnection.connectionSerial() != m_librarySerial) {
            followLibrary();   // saves into the library the page came from
        } else if (save) {
            savePage();
        } else if (m_pageId != 0) {
            // Declined edits must not reach the library with a later save.
            HandbookPage page;
            page.id = m_pageId;
            readHandbookPage(m_state.libraryConnection, m_pageId, &page);
            fillGrid(page);
        }
        m_modified = false;
    }
    // Unless appClosing is "close", the window only hides and is kept for the next show.
    if (m_state.appClosing == QLatin1String("close")) {
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

// Catches a library switch made while the window was hidden.
void Frmsc::showEvent(QShowEvent *event)
{
    followLibrary();
    QWidget::showEvent(event);
}

// Catches a library switch made while another window was active.
void Frmsc::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        followLibrary();
    QWidget::changeEvent(event);
}

} // namespace Quadrel
