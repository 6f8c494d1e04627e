/*
 * Builds and drives the library browser beside the estimate window. It has two panes, shown one at
 * a time by showQuotaPane and showListPane. The quota pane holds the library combo, a chapter tree
 * or work-content text, and a tab bar switching between the library's quota list and a detail grid
 * for the chosen estimate row. The list pane holds a category tree with price-sheet files and a
 * searchable material or machine list. The quota and list models read the library connection and
 * the detail model reads the project connection. A QStandardItemModel of price-sheet rows takes
 * the list model's place in Grid1(3) while a sheet is shown. libraryNow records what the trees
 * were filled from, so showOpenLibrary refills them only when that changed.
 */
#include "estimate/ui/librarypanel.h"

#include "common/appstate.h"
#include "libraries/ui/libraryband.h"
#include "common/programfolder.h"
#include "common/quotalibrary.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Tree nodes carry their row's id (chapters) or their index in the category
// list, never a position in the tree.
constexpr int NodeRole = Qt::UserRole + 1;
// Price-sheet nodes carry their file's path.
constexpr int PriceSheetRole = Qt::UserRole + 2;

// Every grid is read-only with single whole-row selection. Rows are the font height plus 6 pixels
// tall.
QTableView *makeGrid(const QString &name, SqlTableModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    return view;
}

// A search box keeps its own history: texts enter it only by a search that
// found rows, never by being typed.
QComboBox *makeSearchBox(const QString &name, QWidget *parent)
{
    // NoInsert stops Enter from adding the typed text; search() alone adds history entries.
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

// Copies the combo's texts so addToSearchHistory can judge a new text against them.
QStringList comboEntries(const QComboBox *combo)
{
    QStringList entries;
    for (int n = 0; n < combo->count(); ++n)
        entries.append(combo->itemText(n));
    return entries;
}

QTreeWidget *makeTree(const QString &name, QWidget *parent)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    return tree;
}

// Fills a pane with the tree on the left and the lists on the right, split
// by a border the user drags.
QSplitter *splitPane(const QString &name, QWidget *pane, QWidget *tree, QWidget *lists)
{
    auto *splitter = new QSplitter(Qt::Horizontal, pane);
    splitter->setObjectName(name);
    splitter->addWidget(tree);
    splitter->addWidget(lists);
    // With stretch 1 to 3, the tree takes a quarter of any extra width and the lists three
    // quarters.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    return splitter;
}

} // namespace

LibraryPanel::LibraryPanel(AppState &state, Prompter &prompter, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_prompter(prompter)
{
    setObjectName(QStringLiteral("Pic1_1"));
    // Quota and list rows come from the library connection; detail rows come from the project
    // connection.
    m_quotaModel = new SqlTableModel(state.libraryConnection, this);
    m_listModel = new SqlTableModel(state.libraryConnection, this);
    m_sheetModel = new QStandardItemModel(this);
    m_detailModel = new SqlTableModel(state.projectConnection, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildQuotaPane();
    buildListPane();
    layout->addWidget(m_quotaPane);
    layout->addWidget(m_listPane);
    // The panel starts on the quota pane.
    m_listPane->hide();
}

LibraryPanel::~LibraryPanel() = default;

void LibraryPanel::buildQuotaPane()
{
    m_quotaPane = new QWidget(this);
    m_quotaPane->setObjectName(QStringLiteral("Pic1_2"));

    auto *left = new QWidget(m_quotaPane);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    m_libraryCombo = new QComboBox(left);
    m_libraryCombo->setObjectName(QStringLiteral("Combo2"));
    // Editable so that it can name the open library even when the list does
    // not offer it (the default library db); the name is only ever picked.
    m_libraryCombo->setEditable(true);
    m_libraryCombo->setInsertPolicy(QComboBox::NoInsert);
    // The read-only line edit lets setEditText name a library while typing stays impossible.
    m_libraryCombo->lineEdit()->setReadOnly(true);
    m_contentTabs = new QTabBar(left);
    m_contentTabs->setObjectName(QStringLiteral("TabStrip1_0"));
    m_contentTabs->addTab(QStringLiteral("目录"));
    m_contentTabs->addTab(QStringLiteral("工作内容"));
    m_chapterTree = makeTree(QStringLiteral("Tree1_0"), left);
    m_workContent = new QTextEdit(left);
    m_workContent->setObjectName(QStringLiteral("Rich1"));
    m_workContent->setReadOnly(true);
    m_workContent->hide();
    leftLayout->addWidget(m_libraryCombo);
    leftLayout->addWidget(m_contentTabs);
    leftLayout->addWidget(m_chapterTree, 1);
    leftLayout->addWidget(m_workContent, 1);

    auto *right = new QWidget(m_quotaPane);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    auto *bar = new QHBoxLayout;
    m_detailTabs = new QTabBar(right);
    m_detailTabs->setObjectName(QStringLiteral("TabStrip1_1"));
    // Tab index is the DetailTab value minus one, as setDetailTab and detailTabChosen both assume,
    // so Library must be added first.
    for (DetailTab tab : {DetailTab::Library, DetailTab::Materials, DetailTab::Machines, DetailTab::Quantities})
        m_detailTabs->addTab(detailTabCaption(tab));
    m_quotaSearch = makeSearchBox(QStringLiteral("Combo1_0"), right);
    m_quotaSearchButton = new QPushButton(QStringLiteral("查询"), right);
    m_quotaSearchButton->setObjectName(QStringLiteral("Command1_0"));
    bar->addWidget(m_detailTabs);
    bar->addWidget(m_quotaSearch, 1);
    bar->addWidget(m_quotaSearchButton);
    m_quotaList = makeGrid(QStringLiteral("Grid1_1"), m_quotaModel, right);
    m_detailGrid = makeGrid(QStringLiteral("Grid1_2"), m_detailModel, right);
    // The detail grid stays hidden until a tab other than Library is chosen.
    m_detailGrid->hide();
    rightLayout->addLayout(bar);
    rightLayout->addWidget(m_quotaList, 1);
    rightLayout->addWidget(m_detailGrid, 1);

    m_quotaSplitter = splitPane(QStringLiteral("Labre_0"), m_quotaPane, left, right);

    connect(m_libraryCombo, qOverload<int>(&QComboBox::activated), this, &LibraryPanel::libraryChosen);
    connect(m_contentTabs, &QTabBar::currentChanged, this, &LibraryPanel::contentTabChosen);
    connect(m_detailTabs, &QTabBar::currentChanged, this, &LibraryPanel::detailTabChosen);
    connect(m_chapterTree, &QTreeWidget::itemClicked, this, &LibraryPanel::chapterChosen);
    // Clicks and keyboard activation both reach chapterChosen.
    connect(m_chapterTree, &QTreeWidget::itemActivated, this, &LibraryPanel::chapterChosen);
    connect(m_quotaSearchButton, &QPushButton::clicked, this, [this] { search(0); });
    connect(m_quotaSearch, qOverload<int>(&QComboBox::activated), this, [this] { search(0); });
    // Enter in the search box is taken in eventFilter, not by the combo.
    m_quotaSearch->lineEdit()->installEventFilter(this);
    connect(m_quotaList, &QTableView::doubleClicked, this, &LibraryPanel::quotaListActivated);
}

void LibraryPanel::buildListPane()
{
    m_listPane = new QWidget(this);
    m_listPane->setObjectName(QStringLiteral("Pic1_3"));

    m_categoryTree = makeTree(QStringLiteral("Tree1_1"), m_listPane);
    auto *right = new QWidget(m_listPane);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    auto *bar = new QHBoxLayout;
    m_listSearch = makeSearchBox(QStringLiteral("Combo1_1"), right);
    m_listSearch->addItem(showAllEntry());
    m_listSearch->setCurrentIndex(-1);
    m_listSearch->clearEditText();
    m_listSearchButton = new QPushButton(QStringLiteral("查询"), right);
    m_listSearchButton->setObjectName(QStringLiteral("Command1_1"));
    bar->addWidget(m_listSearch, 1);
    bar->addWidget(m_listSearchButton);
    m_list = makeGrid(QStringLiteral("Grid1_3"), m_listModel, right);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(m_list, 1);

    m_listSplitter = splitPane(QStringLiteral("Labre_1"), m_listPane, m_categoryTree, right);

    connect(m_categoryTree, &QTreeWidget::itemClicked, this, &LibraryPanel::categoryChosen);
    connect(m_categoryTree, &QTreeWidget::itemActivated, this, &LibraryPanel::categoryChosen);
    connect(m_listSearchButton, &QPushButton::clicked, this, [this] { search(1); });
    connect(m_listSearch, qOverload<int>(&QComboBox::activated), this, [this] { search(1); });
    m_listSearch->lineEdit()->installEventFilter(this);
    connect(m_list, &QTableView::doubleClicked, this, &LibraryPanel::listActivated);
}

bool LibraryPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a search box presses its search button. The key is taken
    // here, so the combo does not also answer it with an activation.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_quotaSearch->lineEdit()) {
                search(0);
                return true;
            }
            if (watched == m_listSearch->lineEdit()) {
                search(1);
                return true;
            }
        }
    }
    // Every other event goes on to the base class unchanged.
    return QWidget::eventFilter(watched, event);
}

void LibraryPanel::setCaption(const QString &text)
{
    m_caption = text;
    setAccessibleName(text);
}

void LibraryPanel::showQuotaPane()
{
    m_listPane->hide();
    m_quotaPane->show();
}

void LibraryPanel::showListPane(bool withTree)
{
    m_quotaPane->hide();
    // The machine list shows without the category tree; materials show with it.
    m_categoryTree->setVisible(withTree);
    m_listPane->show();
}

void LibraryPanel::showList(QTableView *view, SqlTableModel *model, const GridQuery &query)
{
    // Back from a price sheet: the list's own font and column widths.
    if (view->model() != model) {
        // The view holds another model only after a price sheet. Restoring the list model also
        // resets the panel font and the default column widths, undoing showPriceSheet's 9-point
        // font and fitted widths.
        view->setModel(model);
        view->setFont(font());
        for (int column = 0; column < model->columnCount(); ++column)
            view->setColumnWidth(column, view->horizontalHeader()->defaultSectionSize());
    }
    showQuery(view, model, query);
}

void LibraryPanel::ShowMachineList(bool machinesNotInstruments)
{
    showListPane(false);
    m_listShows = LibraryGrid::MachineList;
    showList(m_list, m_listModel, machineListQuery(machinesNotInstruments));
}

void LibraryPanel::ShowMaterialList(const QString &table, const QString &syid)
{
    showListPane(true);
    m_listShows = LibraryGrid::MaterialList;
    // The query is chosen in order: an explicit table gives a category query, else the last
    // material list query, else the fixed clk default.
    GridQuery query;
    if (!table.isEmpty())
        query = materialCategoryQuery(table, syid, m_state.isVatEraLibrary());
    else if (m_materialListQuery.isValid())
        query = m_materialListQuery;
    else
        query = materialCategoryQuery(QStringLiteral("clk"), QStringLiteral("2"), m_state.isVatEraLibrary());
    // The same query already in the list model is not run again, unless a price sheet covers it.
    // m_materialListQuery changes only when the list is actually refilled.
    if (!query.isValid() || (sameQuery(query, m_listModel->query()) && !showsPriceSheet()))
        return;
    showList(m_list, m_listModel, query);
    m_materialListQuery = query;
}

bool LibraryPanel::hasMaterialList() const
{
    return m_materialListQuery.isValid();
}

void LibraryPanel::setDetailRow(const QVariant &rowId, const ViewContext &context)
{
    // Row and context are kept so refreshDetail can run the query again when the tab changes.
    m_detailRowId = rowId;
    m_detailContext = context;
    refreshDetail();
}

QString LibraryPanel::detailCurrentCode() const
{
    const QModelIndex current = m_detailGrid->currentIndex();
    // The Library tab, or no current cell, gives an empty code; otherwise the code is column 1 of
    // the detail row.
    if (m_detailTab == DetailTab::Library || !current.isValid())
        return QString();
    return m_detailModel->value(current.row(), 1).toString();
}

void LibraryPanel::setDetailTab(DetailTab tab)
{
    // QTabBar emits currentChanged only on a real change, so choosing the tab already shown does
    // not refresh the detail.
    m_detailTabs->setCurrentIndex(int(tab) - 1);
}

void LibraryPanel::detailTabChosen(int index)
{
    // An index of -1 (no tab) clamps to 1, the Library tab, which keeps m_detailTab inside the
    // four values.
    m_detailTab = DetailTab(qBound(1, index + 1, 4));
    const bool library = m_detailTab == DetailTab::Library;
    m_quotaList->setVisible(library);
    m_detailGrid->setVisible(!library);
    refreshDetail();
    emit detailTabChanged(int(m_detailTab));
}

void LibraryPanel::refreshDetail()
{
    // The Library tab shows m_quotaList, so there is no detail query to run.
    if (m_detailTab == DetailTab::Library)
        return;
    showList(m_detailGrid, m_detailModel, detailQuery(m_detailTab, m_detailRowId, m_detailContext));
}

void LibraryPanel::contentTabChosen(int index)
{
    // Index 0 shows the tree and index 1 the text.
    m_chapterTree->setVisible(index == 0);
    m_workContent->setVisible(index == 1);
}

QString LibraryPanel::noWorkContentText()
{
    return QStringLiteral("该章节没有工作内容说明");
}

QString LibraryPanel::openLibraryName() const
{
    return libraryDisplayName(m_state.libraryConnection);
}

bool LibraryPanel::SwitchLibrary(const QString &name, LibrarySwitchMode mode)
{
    // The combo names the wanted library during the switch. On failure it goes back to the open
    // library, and the message is kept silent when a project is being opened.
    m_libraryCombo->setEditText(name);
    QString error;
    if (!Quadrel::SwitchLibrary(m_state, name, mode, &error)) {
        if (mode != LibrarySwitchMode::ProjectOpened)
            m_prompter.exclamation(error);
        m_libraryCombo->setEditText(openLibraryName());
        return false;
    }
    LoadLibraryBrowser();
    emit librarySwitched(name);
    return true;
}

void LibraryPanel::libraryChosen(int index)
{
    const QString name = m_libraryCombo->itemText(index);
    // An empty item or a failed switch leaves the project's remembered library unchanged.
    if (name.isEmpty() || !SwitchLibrary(name, LibrarySwitchMode::LibraryCombo))
        return;
    QString error;
    rememberProjectLibrary(m_state, name, &error);
    if (!error.isEmpty())
        m_prompter.exclamation(error);
}

void LibraryPanel::FillLibraryList()
{
    // The shown text survives the clear; when it was empty, the open library's name is used.
    const QString shown = m_libraryCombo->currentText();
    m_libraryCombo->clear();
    m_libraryCombo->addItems(libraryListNames());
    m_libraryCombo->setEditText(shown.isEmpty() ? openLibraryName() : shown);
}

LibraryPanel::FilledFrom LibraryPanel::libraryNow() const
{
    FilledFrom now;
    now.filled = true;
    const Database &library = m_state.libraryConnection;
    // The connection serial notices a reopened connection, and committedWrites notices writes
    // through this one.
    now.connection = library.connectionSerial();
    now.writes = library.committedWrites();
    // Changes another connection or program committed to the file.
    if (library.isOpen())
        now.fileVersion = library.dataVersion();
    // Edition family and quota standard code are joined with '|' into one comparable string.
    now.edition = m_state.editionFamily + QLatin1Char('|') + m_state.quotaStandardCode;
    for (const PriceSheetFile &file : priceSheetFiles(programFile(QStringLiteral("定额文件"))))
        now.sheets.append(file.path);
    return now;
}

void LibraryPanel::showOpenLibrary()
{
    // Any difference from the last fill rebuilds everything. Otherwise the trees collapse to their
    // first root, the work text clears and the first quotas show, without reading the library
    // again.
    if (!(libraryNow() == m_filledFrom)) {
        LoadLibraryBrowser();
        return;
    }
    m_libraryCombo->setEditText(openLibraryName());
    for (QTreeWidget *tree : {m_chapterTree, m_categoryTree}) {
        tree->collapseAll();
        if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    }
    m_workContent->clear();
    m_workContent->setPlaceholderText(QStringLiteral("请在目录中选择章节"));
    showList(m_quotaList, m_quotaModel, firstQuotasQuery());
}

void LibraryPanel::LoadLibraryBrowser()
{
    // The fingerprint is stored first, so the next showOpenLibrary compares against this fill.
    m_filledFrom = libraryNow();
    m_libraryCombo->setEditText(openLibraryName());
    fillChapterTree();
    fillCategoryTree();
    m_workContent->clear();
    m_workContent->setPlaceholderText(QStringLiteral("请在目录中选择章节"));
    showList(m_quotaList, m_quotaModel, firstQuotasQuery());
    // The list of Pic1(3) keeps its query but shows the new library's rows.
    if (m_listModel->query().isValid())
        m_listModel->reload();
}

void LibraryPanel::fillChapterTree()
{
    m_chapterTree->clear();
    const QVector<ChapterNode> nodes = loadChapterTree(m_state.libraryConnection, nullptr, m_state.progress);
    QVector<QTreeWidgetItem *> items;
    items.reserve(nodes.size());
    for (const ChapterNode &node : nodes) {
        // A node's parent index must name an earlier node, since items.at reads only items already
        // made.
        QTreeWidgetItem *item = node.parent >= 0 ? new QTreeWidgetItem(items.at(node.parent))
                                                 : new QTreeWidgetItem(m_chapterTree);
        item->setText(0, node.caption);
        item->setData(0, NodeRole, node.rowId);
        items.append(item);
    }
    if (!items.isEmpty())
        m_chapterTree->setCurrentItem(items.first());
}

void LibraryPanel::fillCategoryTree()
{
    m_categoryTree->clear();
    m_categories = loadCategoryTree(m_state.libraryConnection);
    QVector<QTreeWidgetItem *> items;
    items.reserve(m_categories.size());
    for (int n = 0; n < m_categories.size(); ++n) {
        const CategoryNode &node = m_categories.at(n);
        QTreeWidgetItem *item = node.parent >= 0 ? new QTreeWidgetItem(items.at(node.parent))
                                                 : new QTreeWidgetItem(m_categoryTree);
        item->setText(0, node.caption);
        // Category items carry their index in m_categories, which is rebuilt in the same call so
        // the indexes stay valid.
        item->setData(0, NodeRole, n);
        items.append(item);
    }
    // The price sheets of the library folder follow as root nodes.
    const QIcon sheetIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const PriceSheetFile &file : priceSheetFiles(programFile(QStringLiteral("定额文件")))) {
        auto *item = new QTreeWidgetItem(m_categoryTree);
        item->setText(0, file.caption);
        item->setIcon(0, sheetIcon);
        // NodeRole -1 makes selectedCategory return -1 and makes categoryChosen's range check pass
        // sheets over.
        item->setData(0, NodeRole, -1);
        item->setData(0, PriceSheetRole, file.path);
        items.append(item);
    }
    if (!items.isEmpty())
        m_categoryTree->setCurrentItem(items.first());
}

bool LibraryPanel::showsPriceSheet() const
{
    return m_list->model() == m_sheetModel;
}

// The first sheet of a price file in Grid1(3); a file that cannot be read
// is said so and leaves the list as it was.
void LibraryPanel::showPriceSheet(const QString &path)
{
    PriceSheet sheet;
    QString error;
    if (!loadPriceSheet(path, &sheet, &error)) {
        m_prompter.exclamation(error);
        return;
    }
    // m_sheet keeps the rows for search and listActivated, which read it rather than the model.
    m_sheet = sheet;
    m_sheetModel->clear();
    m_sheetModel->setColumnCount(PriceSheetColumns);
    m_sheetModel->setHorizontalHeaderLabels(m_sheet.captions);
    for (const QStringList &row : qAsConst(m_sheet.rows)) {
        QList<QStandardItem *> cells;
        for (const QString &text : row) {
            auto *cell = new QStandardItem(text);
            cell->setEditable(false);
            cells.append(cell);
        }
        m_sheetModel->appendRow(cells);
    }
    // A sheet counts as a material list, so search() takes its price-sheet branch.
    m_listShows = LibraryGrid::MaterialList;
    if (m_list->model() != m_sheetModel)
        m_list->setModel(m_sheetModel);
    QFont small = m_list->font();
    small.setPointSize(9);
    m_list->setFont(small);
    // Every sheet column is shown and then fitted to its contents.
    for (int column = 0; column < PriceSheetColumns; ++column)
        m_list->setColumnHidden(column, false);
    m_list->resizeColumnsToContents();
}

void LibraryPanel::chapterChosen(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Choosing a chapter returns to the Library tab so its quotas are visible.
    if (m_detailTab != DetailTab::Library)
        setDetailTab(DetailTab::Library);
    ChapterContent content;
    // A failed chapter lookup leaves the quota list and work text as they were.
    if (!chapterContent(m_state.libraryConnection, item->data(0, NodeRole).toLongLong(), &content))
        return;
    showList(m_quotaList, m_quotaModel, chapterQuotasQuery(content.chapterKey));
    const WorkContent text = workContent(content.workContent);
    if (text.richText)
        m_workContent->setHtml(text.text);
    else
        m_workContent->setPlainText(text.text);
    // A blank tab looked like content that failed to load.
    m_workContent->setPlaceholderText(noWorkContentText());
}

int LibraryPanel::selectedCategory() const
{
    const QTreeWidgetItem *item = m_categoryTree->currentItem();
    // Gives -1 when there is no current node or the node is a price sheet.
    return item ? item->data(0, NodeRole).toInt() : -1;
}

void LibraryPanel::categoryChosen(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString sheet = item->data(0, PriceSheetRole).toString();
    if (!sheet.isEmpty()) {
        showPriceSheet(sheet);
        return;
    }
    const int index = item->data(0, NodeRole).toInt();
    // Out-of-range indexes, including a sheet's -1, are ignored.
    if (index < 0 || index >= m_categories.size())
        return;
    const QString syid = m_categories.at(index).syid;
    ShowMaterialList(materialTableForCategory(syid), syid);
}

void LibraryPanel::search(int index)
{
    const Database &library = m_state.libraryConnection;
    // Index 0 is the quota search and 1 the list search, as the buttons, combos and eventFilter
    // pass them.
    if (index == 0) {
        const QString text = m_quotaSearch->currentText();
        const SearchResult result = searchLibrary(library, LibrarySearch::Quotas, text);
        // The results stand in the quota list, which only tab 1 shows.
        if (m_detailTab != DetailTab::Library)
            setDetailTab(DetailTab::Library);
        showList(m_quotaList, m_quotaModel, result.query);
        QStringList history = comboEntries(m_quotaSearch);
        // The text joins the history only when addToSearchHistory accepts it for this result. The
        // edit text is then set again so the box keeps the searched text.
        if (addToSearchHistory(history, text, result.found))
            m_quotaSearch->addItem(text);
        m_quotaSearch->setEditText(text);
        return;
    }

    const QString text = m_listSearch->currentText();
    // On a price sheet the search only moves to the row named so.
    const QTreeWidgetItem *node = m_categoryTree->currentItem();
    // With a price-sheet node current, the search only moves the cursor: to the found row's column
    // 2, or nowhere if no row matches or the sheet is not on screen.
    if (m_listShows == LibraryGrid::MaterialList && node && !node->data(0, PriceSheetRole).toString().isEmpty()) {
        if (!showsPriceSheet())
            return;
        const int row = findPriceSheetRow(m_sheet, text);
        if (row >= 0) {
            const QModelIndex index = m_sheetModel->index(row, 2);
            m_list->setCurrentIndex(index);
            m_list->scrollTo(index);
        }
        return;
    }
    SearchResult result;
    if (m_listShows == LibraryGrid::MachineList) {
        result = searchLibrary(library, LibrarySearch::Machines, text);
        showList(m_list, m_listModel, result.query);
    } else {
        const QString table = materialTableForSearch(m_categories, selectedCategory());
        result = searchLibrary(library, LibrarySearch::Materials, text, table);
        showList(m_list, m_listModel, result.query);
        // A material search becomes the remembered material query, so ShowMaterialList with no
        // table returns to these results.
        m_materialListQuery = result.query;
    }
    QStringList history = comboEntries(m_listSearch);
    if (addToSearchHistory(history, text, result.found))
        m_listSearch->addItem(text);
    m_listSearch->setEditText(text);
}

bool LibraryPanel::selectLibraryRow(const LibraryLookup &lookup)
{
    const bool quotas = lookup.list == LibraryGrid::QuotaList;
    QTableView *view = quotas ? m_quotaList : m_list;
    SqlTableModel *model = quotas ? m_quotaModel : m_listModel;
    // Fails when Grid1(3) shows a price sheet instead of its list model.
    if (view->model() != model)
        return false;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The first row whose text in the lookup column equals the code exactly is chosen.
        if (model->value(row, lookup.listColumn).toString() == lookup.code) {
            const QModelIndex index = model->index(row, lookup.listColumn);
            view->setCurrentIndex(index);
            view->scrollTo(index);
            return true;
        }
    }
    return false;
}

void LibraryPanel::quotaListActivated(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Column 1 holds the quota code; rows with an empty code emit nothing.
    const QString code = m_quotaModel->value(index.row(), 1).toString();
    if (!code.isEmpty())
        emit quotaActivated(code);
}

void LibraryPanel::listActivated(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // For a sheet, the code is column 1 of m_sheet's row. value() gives an empty string past
    // either end, so such a row emits nothing.
    const QString code = showsPriceSheet() ? m_sheet.rows.value(index.row()).value(1)
                                           : m_listModel->value(index.row(), 1).toString();
    // The kind of list travels as m_listShows' integer value.
    if (!code.isEmpty())
        emit libraryItemActivated(code, int(m_listShows));
}

} // namespace Quadrel
