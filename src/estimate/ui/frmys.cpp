#include "estimate/ui/frmys.h"

#include "common/staleness.h"
#include "engine/feeformulas.h"
#include "engine/fullcomputation.h"
#include "engine/materialtables.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "engine/shifttables.h"
#include "engine/table1computation.h"
#include "engine/table2computation.h"
#include "engine/table5computation.h"
#include "estimate/celllists.h"
#include "estimate/detailpane.h"
#include "estimate/quantitysheet.h"
#include "estimate/ui/backgroundcolor.h"
#include "estimate/ui/celldelegate.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/librarypanel.h"
#include "libraries/pricetable.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/steadyscrollbar.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmtree.h"
#include "reports/ui/frmview.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// The row numbers beside the grid. Qt sizes a header by measuring up to 200
// of its sections anew whenever its sections change: with rows entered one
// by one, at every entry. Row numbers are as wide as the last, the one of
// most digits, and all as high: the first and the last are measured.
class RowNumberHeader : public QHeaderView
{
public:
    explicit RowNumberHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

    QSize sizeHint() const override
    {
        int first = 0;
        int last = count() - 1;
        while (first <= last && isSectionHidden(logicalIndex(first)))
            ++first;
        while (last >= first && isSectionHidden(logicalIndex(last)))
            --last;
        if (first > last)
            return QHeaderView::sizeHint();
        ensurePolished();
        return sectionSizeFromContents(logicalIndex(first)).expandedTo(sectionSizeFromContents(logicalIndex(last)));
    }
};

} // namespace

Frmys::Frmys(AppState &state, ProjectSession &session, Prompter &prompter, FileDialogs &dialogs, CommandHost &host,
             QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_session(session),
      m_prompter(prompter),
      m_dialogs(dialogs),
      m_host(host),
      m_model(std::make_unique<SqlTableModel>(state.projectConnection)),
      m_materials(std::make_unique<MaterialListDialogs>(*this, state, prompter, dialogs, m_totals)),
      m_editing(std::make_unique<GridEditing>(*this, state, prompter, m_totals, host, *m_materials)),
      m_rows(std::make_unique<GridRowCommands>(*this, state, prompter, dialogs, m_totals, host)),
      m_sheet(std::make_unique<TakeoffSheetView>(*this, state, prompter, m_totals, host)),
      m_items(std::make_unique<ItemCommands>(*this, state, prompter, m_totals))
{
    // 按章节排序 on the 表四 master list is the material sort dialog.
    sortMaterialsDialog = [this] { sortMaterials(); };
    setObjectName(QStringLiteral("Frmys"));
    m_style.buttonFace = palette().color(QPalette::Button);
    m_style.bookmarkRows = &m_state.bookmarkRows;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QSplitter(Qt::Horizontal, this);
    m_pages->setObjectName(QStringLiteral("picPages"));
    layout->addWidget(m_pages);
    m_bands = std::make_unique<EstimateBands>(host, m_pages);
    m_bands->toolClicked = [this](const QString &id) { clickTableTool(id); };
    m_bands->groupOpened = [this](const QString &bandId) { openTableBand(bandId); };
    buildItemTree();
    buildMainPane();
    m_pages->setStretchFactor(0, 0);
    m_pages->setStretchFactor(1, 1);
    startOver();
}

void Frmys::startOver()
{
    m_pages->setSizes({220, 900});
    if (!isTableBandShown())
        m_bands->setTableBandShown(true);
    if (!isItemBandShown())
        toggleItemBand();
    m_bands->showItemPage();
    m_bands->startOver();
    m_pic0->setCurrentWidget(m_grid);
    m_band2->hide();
    m_panel->setDetailTab(DetailTab::Library);
    m_tree->leaveBatchMode();
    m_editing->forgetQuotaRow();
    m_state.currentTableKey = QStringLiteral("but11");
    if (m_state.editionFamily == QLatin1String("1"))
        tableTool(QStringLiteral("but33"))->hide();
    applyBackgroundColor(backgroundColorFromText(m_state.backgroundColor));
}

Frmys::~Frmys() = default;

// The item tree on band "项目管理": what it asks goes to the window.
void Frmys::buildItemTree()
{
    m_tree = new Frmtree(m_state, m_prompter, m_dialogs, m_bands->itemPage());
    m_tree->setPendingRecomputation([this] {
        QString error;
        if (!zjs(&error))
            m_prompter.exclamation(error);
    });
    connect(m_tree, &Frmtree::currentItemChanged, this, [this] { refreshItem(); });
    connect(m_tree, &Frmtree::openSharedFileRequested, this, &Frmys::openSharedFileRequested);
    connect(m_tree, &Frmtree::newUnitItemRequested, this,
            [this](const NewUnitItemPreset &preset) { m_items->newUnitItem(preset); });
    connect(m_tree, &Frmtree::itemSettingsRequested, this, [this](int page) {
        SettingsDialogPreset preset;
        preset.mode = SettingsMode::Properties;
        preset.page = page;
        showSettings(preset);
    });
    m_tree->setReportBatch([this](const QStringList &items, const QStringList &reports, bool excel,
                                  bool continuous) { m_items->outputReports(items, reports, excel, continuous); });
    // The reports a batch outputs are those ticked in the report pane.
    m_tree->setTickedReports([this] { return m_reportView ? m_reportView->tickedReports() : QStringList(); });
    m_bands->itemPage()->layout()->addWidget(m_tree);
}

void Frmys::buildMainPane()
{
    m_abar2 = new QSplitter(Qt::Vertical, m_pages);
    m_abar2->setObjectName(QStringLiteral("abar2"));

    m_pic0 = new QStackedWidget(m_abar2);
    m_pic0->setObjectName(QStringLiteral("Pic1_0"));
    m_grid = new QTableView(m_pic0);
    m_grid->setObjectName(QStringLiteral("Grid1_0"));
    useSteadyScrollBars(m_grid);
    m_grid->setModel(m_model.get());
    auto *delegate = new CellDelegate(m_grid);
    delegate->setEnterHandler(
        [this](const QModelIndex &index, const QString &text) { return m_editing->cellEnterPressed(index, text); });
    delegate->setChoiceList(
        [this](const QModelIndex &index) { return cellChoices(m_view, index.column(), m_state.unitList); });
    m_grid->setItemDelegate(delegate);
    // Amounts that grow after an edit or a computation widen their column
    // as a fresh load would.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        m_editing->forgetComputedRows();
        m_shownWidths.clear();
        m_captionWidths.clear();
        fitColumns();
    });
    connect(m_model.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                m_shownWidths.rowsChanged(*m_model, topLeft.row(), bottomRight.row(), m_grid->font());
                fitColumns();
            });
    // Rows put in (an entry's) widen their columns as a load would, measured
    // alone: the rows already shown were measured when they came.
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        m_shownWidths.rowsChanged(*m_model, first, last, m_grid->font());
        fitContents(first, last);
        fitColumns();
    });
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QMenu *menu = editPopup())
            menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    m_grid->setVerticalHeader(new RowNumberHeader(m_grid));
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_pic0->addWidget(m_grid);
    m_reportView = new Frmview(m_state, m_totals, m_prompter, m_dialogs, m_pic0);
    m_reportView->pointerFarInside = [this] {
        if (!isItemBandShown())
            toggleItemBand();
    };
    // The window's own pending computation, so that the grid and the item
    // frame follow what the report computed.
    m_reportView->pendingComputation = [this](QString *error) { return zjs(error); };
    m_pic0->addWidget(m_reportView);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentRowChanged(current); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_editing->followQuotaRow(current); });
    // Escape in a row that holds only a code prefix gives the row up.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::RevertModelCache && sameTableName(m_view.table, Tables::b3j))
                    QTimer::singleShot(0, this, [this] { m_editing->dropPrefixRows(0); });
            });

    m_model->setCellWriter([this](int row, int column, QVariant &value, QString *error) {
        return m_editing->storeCell(row, column, value, error);
    });

    m_band2 = new QWidget(m_abar2);
    m_band2->setObjectName(QStringLiteral("Band2"));
    auto *bandLayout = new QVBoxLayout(m_band2);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    m_band2Caption = new QLabel(QStringLiteral("定额浏览"), m_band2);
    m_band2Caption->setObjectName(QStringLiteral("Band2Caption"));
    bandLayout->addWidget(m_band2Caption);
    m_panel = new LibraryPanel(m_state, m_prompter, m_band2);
    bandLayout->addWidget(m_panel, 1);
    connect(m_panel, &LibraryPanel::quotaActivated, this, [this](const QString &code) { addh(code, EntryMode::Insert); });
    // A material goes into the 表四 master list as a library material (mode
    // 2); on any other table the code is entered as a new row.
    connect(m_panel, &LibraryPanel::libraryItemActivated, this, [this](const QString &code, int) {
        addh(code, sameTableName(m_state.currentTableName, Tables::b4) ? EntryMode::ListMaterial : EntryMode::Insert);
    });
    m_band2->hide();
    m_abar2->setStretchFactor(0, 3);
    m_abar2->setStretchFactor(1, 2);
    m_panel->FillLibraryList();
    wireDetailEditing();
}

// The materials and machines tabs of the detail pane and the quantity
// take-off sheet are typed in.
void Frmys::wireDetailEditing()
{
    auto *detail = m_panel->findChild<QTableView *>(QStringLiteral("Grid1_2"));
    auto *model = detail ? qobject_cast<SqlTableModel *>(detail->model()) : nullptr;
    if (!model)
        return;
    detail->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    detail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(detail, &QWidget::customContextMenuRequested, this, [this, detail](const QPoint &pos) {
        QMenu *menu = m_panel->detailTab() == DetailTab::Quantities ? quantityPopup() : consumptionPopup();
        if (menu)
            menu->popup(detail->viewport()->mapToGlobal(pos));
    });
    detail->setSelectionMode(QAbstractItemView::ContiguousSelection);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_sheet->markSheetLines(); });
    auto *delegate = new CellDelegate(detail);
    delegate->setChoiceList([this, model](const QModelIndex &index) {
        return detailCellChoices(m_panel->detailTab(), model->query(), index.column(), m_state.unitList);
    });
    detail->setItemDelegate(delegate);
    // The take-off sheet takes 图号, 计算式 and 备注; 行号 is the line's place
    // and 工程量 follows from the 计算式.
    model->setCellRule([this](int, int column) {
        if (m_panel->detailTab() == DetailTab::Quantities)
            return column == int(SheetColumn::Drawing) || column == int(SheetColumn::Calculation)
                || column == int(SheetColumn::Note);
        return m_panel->detailTab() == DetailTab::Materials || m_panel->detailTab() == DetailTab::Machines;
    });
    model->setCellWriter([this, model](int row, int column, QVariant &value, QString *) {
        if (m_panel->detailTab() != DetailTab::Quantities)
            return m_editing->storeConsumptionCell(model, row, column, value);
        const QVariant before = model->value(row, column);
        if (CellDelegate::editText(before) != value.toString())
            m_sheet->cellTyped(row, column, value.toString());
        value = before;
        return true;
    });
}

bool Frmys::isLibraryBandShown() const
{
    return !m_band2->isHidden();
}

EngineHooks Frmys::engineHooks()
{
    EngineHooks hooks;
    // A computation that fails is shown, never swallowed.
    using Computation = bool (*)(const ProjectContext &, const QString &, FeeTotals &, QString *);
    const auto shown = [this](Computation computation) {
        return [this, computation] {
            QString error;
            const bool ok = computation(m_state.projectContext(), m_state.currentItemCode, m_totals, &error);
            if (!ok && !error.isEmpty())
                m_prompter.exclamation(error);
            return ok;
        };
    };
    hooks.rejxb = shown(&Quadrel::rejxb);
    hooks.rcj = shown(&Quadrel::rcj);
    hooks.jsb2 = shown(&Quadrel::jsb2);
    hooks.jsb5 = shown(&Quadrel::jsb5);
    hooks.jsb1 = [this] {
        QString error;
        const bool ok = jsb1(&error);
        if (!ok && !error.isEmpty())
            m_prompter.exclamation(error);
        return ok;
    };
    hooks.switchLibrary = [this](const QString &name, LibrarySwitchMode mode) { return m_panel->SwitchLibrary(name, mode); };
    return hooks;
}

void Frmys::projectOpened(const ProjectLoadResult &result)
{
    // Older versions saved rows holding only a code prefix. Removing them
    // loses nothing and keeps them out of every table, report and export
    // at once; it is no edit of the user's, so it alone does not make the
    // close ask to save.
    m_editing->forgetQuotaRow();
    const quint64 changes = m_state.projectChangeCount;
    QString error;
    if (removePrefixRows(m_state.projectConnection, QString(), 0, nullptr, &error))
        m_state.projectChangeCount = changes;
    else
        m_prompter.exclamation(error);
    setWindowTitle(m_state.projectPath + QStringLiteral("[*]"));
    for (QToolButton *tool : m_bands->tools())
        tool->setVisible(!(tool->objectName() == QLatin1String("but33") && m_state.editionFamily == QLatin1String("1")));
    for (const QString &id : result.hiddenTableTools) {
        if (QToolButton *tool = tableTool(id))
            tool->hide();
    }
    m_panel->FillLibraryList();
    m_panel->showOpenLibrary();
    // The rows of gcxx the opening chose the current item from: nothing
    // since wrote gcxx.
    m_tree->reload(result.items, m_state.currentItemCode);
    loadFeeTotals();
    applyStatusTexts(result.view.statusTexts);
    loadbg(m_state.currentTableKey);
    applyItemState();
    m_reportView->LoadReportTree();
    showReportAgain();
}

void Frmys::refreshItem()
{
    const ItemViewState view = m_session.refreshCurrentItem();
    loadFeeTotals();
    applyStatusTexts(view.statusTexts);
    loadbg(m_state.currentTableKey);
    applyItemState();
    showReportAgain();
}

// The report on screen follows the item and its amounts.
void Frmys::showReportAgain()
{
    if (m_pic0->currentWidget() == m_reportView && m_state.currentTableKey == QLatin1String("but61"))
        m_reportView->reloadShown();
}

// The fee totals of the item on screen, from its saved tables, before the
// table view reads them.
void Frmys::loadFeeTotals()
{
    QString error;
    if (!LoadFeeTotals(m_state.projectConnection, m_state.currentItemCode, m_totals, &error) && !error.isEmpty())
        m_prompter.exclamation(error);
}

void Frmys::applyStatusTexts(const QMap<int, QString> &texts)
{
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        m_host.setStatusText(it.key(), it.value());
}

void Frmys::applyItemState()
{
    const ItemTablesState tables = itemTablesState(m_state);
    m_bands->setTableBandShown(tables.tablesShown);
    m_band2->setVisible(tables.tablesShown && tables.libraryBandVisible);
    m_grid->setEnabled(tables.gridEnabled);
    m_host.closecd(0, tables.projectToolsEnabled);
    if (!tables.tablesShown)
        m_bands->showItemPage();
}

void Frmys::showTablesAfterEntry()
{
    const bool panelOpen = !m_band2->isHidden();
    applyItemState();
    if (panelOpen && m_state.currentTableKey != QLatin1String("but31"))
        m_band2->setVisible(true);
}

void Frmys::loadbg(const QString &key)
{
    TableView view;
    QString error;
    if (!Quadrel::loadbg(m_state, key, &view, &error))
        return;
    m_view = view;
    m_style.grandTotal = m_totals.value(FeeTotals::OtherCosts);
    if (!applyTableView(*m_model, m_view, &m_style, &error) && !error.isEmpty())
        m_prompter.exclamation(error);
    layoutColumns();
    showLibraryFor(m_view);
    m_bands->pressTool(key, true);
}

void Frmys::layoutColumns()
{
    m_captionWidths.clear();
    const qreal dpi = logicalDpiX();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        m_grid->setColumnHidden(column, m_model->isColumnHidden(column));
        const int twips = m_model->headerData(column, Qt::Horizontal, SqlTableModel::WidthRole).toInt();
        if (m_model->headerData(column, Qt::Horizontal, SqlTableModel::AutoSizeRole).toBool())
            m_grid->resizeColumnToContents(column);
        else if (twips > 0)
            m_grid->setColumnWidth(column, SqlTableModel::twipsToPixels(twips, dpi));
    }
    m_grid->horizontalHeader()->setMinimumHeight(SqlTableModel::twipsToPixels(m_view.headerHeight, dpi));
    fitColumns();
}

// The columns sized to their contents (layoutColumns) widened for the rows
// first to last, as sizing them again would.
void Frmys::fitContents(int first, int last)
{
    const int grid = m_grid->showGrid() ? 1 : 0;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (m_grid->isColumnHidden(column)
            || !m_model->headerData(column, Qt::Horizontal, SqlTableModel::AutoSizeRole).toBool())
            continue;
        int needed = 0;
        for (int row = first; row <= last; ++row)
            needed = qMax(needed, m_grid->sizeHintForIndex(m_model->index(row, column)).width() + grid);
        if (m_grid->columnWidth(column) < needed)
            m_grid->setColumnWidth(column, needed);
    }
}

// The layouts' widths were set for the fonts and amounts of another time:
// a caption or an amount that does not fit widens its column, so neither
// is cut. Columns are only ever widened, so a width the user dragged
// wider stays.
void Frmys::fitColumns()
{
    QHeaderView *header = m_grid->horizontalHeader();
    const int cellMargin = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1)
                           + m_grid->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_grid);
    const QVector<GridColumn> &columns = m_model->query().columns;
    // The captions are measured once a load: an entry or an edit changes
    // rows, not captions.
    if (m_captionWidths.size() != columns.size()) {
        m_captionWidths.clear();
        for (int column = 0; column < columns.size(); ++column)
            m_captionWidths.append(m_grid->isColumnHidden(column) ? 0 : header->sectionSizeHint(column));
    }
    for (int column = 0; column < columns.size(); ++column) {
        if (m_grid->isColumnHidden(column))
            continue;
        int needed = m_captionWidths.at(column);
        if (columns.at(column).decimals >= 0)
            needed = qMax(needed, m_shownWidths.widest(*m_model, column, m_grid->font()) + cellMargin);
        if (m_grid->columnWidth(column) < needed)
            m_grid->setColumnWidth(column, needed);
    }
}

void Frmys::showLibraryFor(const TableView &view)
{
    switch (view.libraryList) {
    case LibraryList::Machines:
        m_panel->ShowMachineList(view.key == QLatin1String("but32"));
        break;
    case LibraryList::Materials:
        m_panel->ShowMaterialList(QString(), QString());
        break;
    case LibraryList::None:
        if (view.key == QLatin1String("but31"))
            m_panel->showQuotaPane();
        break;
    }
}

void Frmys::applyOutcome(const BarOutcome &outcome)
{
    if (!outcome.releasedTool.isEmpty())
        m_bands->pressTool(outcome.releasedTool, false);
    for (const ToolChange &change : outcome.tools) {
        if (change.what == ToolChange::What::Visible)
            m_host.setToolVisible(change.id, change.on);
        else
            m_host.setToolEnabled(change.id, change.on);
    }
    if (outcome.libraryBandVisible)
        m_band2->setVisible(*outcome.libraryBandVisible);
    if (!outcome.libraryCaption.isEmpty()) {
        m_band2Caption->setText(outcome.libraryCaption);
        m_panel->setCaption(outcome.libraryCaption);
    }
    switch (outcome.pane) {
    case LibraryPane::Quota:
        m_panel->showQuotaPane();
        break;
    case LibraryPane::Machines:
        m_panel->ShowMachineList(m_state.currentTableKey == QLatin1String("but32"));
        break;
    case LibraryPane::Materials:
        m_panel->ShowMaterialList(QString(), QString());
        break;
    case LibraryPane::Unchanged:
        break;
    }
    if (outcome.hideReportViewer)
        m_pic0->setCurrentWidget(m_grid);
    if (outcome.showReportView) {
        m_pic0->setCurrentWidget(m_reportView);
        m_reportView->showReports();
    }
    if (!outcome.loadKey.isEmpty())
        loadbg(outcome.loadKey);
    if (!outcome.pressedTool.isEmpty())
        m_bands->pressTool(outcome.pressedTool, true);
}

void Frmys::clickTableTool(const QString &id)
{
    applyOutcome(tableToolClicked(m_state, engineHooks(), id));
}

void Frmys::openTableBand(const QString &bandId)
{
    m_bands->selectGroup(bandId);
    applyOutcome(tableBandOpened(m_state, engineHooks(), bandId));
}

void Frmys::onCurrentRowChanged(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    m_panel->setDetailRow(m_model->rowId(current.row()), ViewContext::of(m_state));
    // seletab: the library lists follow the rows of the tables entered from
    // them.
    const bool entered = m_view.key == TableKeys::b3j || m_view.key == TableKeys::b3y
        || m_view.key == TableKeys::b3b || isMaterialKey(m_view.key);
    if (!entered)
        return;
    for (const LibraryLookup &lookup : libraryLookups(m_view, m_model->rows().value(current.row()), m_panel->detailTab()))
        m_panel->selectLibraryRow(lookup);
}

QVector<ShownMaterial> Frmys::shownMaterials() const
{
    return m_materials->shownMaterials();
}

QMenu *Frmys::editPopup() const
{
    return m_host.popupMenu(QStringLiteral("popEdit"));
}

bool Frmys::jsb1(QString *error)
{
    const bool ok = Quadrel::jsb1(m_state.projectContext(), m_state.currentItemCode, m_state.exchangeRate, m_totals,
                                  error);
    m_tree->refreshFrame();
    return ok;
}

bool Frmys::zjs(QString *error)
{
    // Saving, closing and switching items come through here: a row left
    // holding only a code prefix goes first.
    if (!m_editing->dropPrefixRows(0, error))
        return false;
    const bool stale = Staleness(m_state.projectConnection).anyStale();
    if (!Quadrel::zjs(m_state.projectContext(), m_state.currentItemCode, m_state.exchangeRate, m_totals,
                      error))
        return false;
    if (stale)
        showRecomputedTable();
    return true;
}

bool Frmys::jsall(QString *error)
{
    if (!Quadrel::jsall(m_state.projectContext(), m_state.currentItemCode, m_state.exchangeRate, m_totals,
                        error))
        return false;
    showRecomputedTable();
    return true;
}

bool Frmys::computeCost()
{
    QString error;
    const TableWrites writes(m_state.projectConnection);
    const bool ok = Quadrel::computeCost(m_state.projectContext(), m_state.currentItemCode, m_state.exchangeRate,
                                         m_totals, &error);
    if (!ok)
        m_prompter.exclamation(error);
    showRecomputedTable(&writes);
    return ok;
}

// The table on screen read again after a computation, restyled with the
// totals it left, or the report on screen prepared again, and the item's totals in
// the item tree.
void Frmys::showComputedTable()
{
    if (m_pic0->currentWidget() == m_grid)
        loadbg(m_state.currentTableKey);
    else
        showReportAgain();
    m_tree->refreshFrame();
}

// After a computation of the item on screen, whose tables keep their
// views: the table's rows are read again and, when they are the rows shown
// before, only those whose amounts changed are repainted and measured for
// the columns' widths; rows the computation made anew (表三乙, 表四) load as a
// switch to the table would lay them out. A report on screen is prepared
// again. With writes, a table the computation did not write is not read.
void Frmys::showRecomputedTable(const TableWrites *writes)
{
    if (m_pic0->currentWidget() != m_grid || !m_model->query().isValid()) {
        showComputedTable();
        return;
    }
    const double grandTotal = m_totals.value(FeeTotals::OtherCosts);
    // A table the computation left as it was shows what it showed: reading
    // every row of it again would find nothing to repaint.
    if (writes && !writes->wrote(m_model->query().table) && grandTotal == m_style.grandTotal) {
        m_tree->refreshFrame();
        return;
    }
    m_style.grandTotal = grandTotal;
    bool reset = false;
    QString error;
    if (!m_model->refresh(&error, &reset)) {
        loadbg(m_state.currentTableKey);
    } else if (reset) {
        layoutColumns();
    }
    m_tree->refreshFrame();
}

void Frmys::closeEvent(QCloseEvent *event)
{
    if (m_closing || !m_session.isProjectOpen()) {
        event->accept();
        return;
    }
    m_closing = true;
    const bool closed = m_session.closeProject();
    m_closing = false;
    if (!closed) {
        event->ignore();
        return;
    }
    event->accept();
}

void Frmys::applyBackgroundColor(const QColor &color)
{
    if (!color.isValid())
        return;
    for (QWidget *pane : m_bands->panes() + QList<QWidget *> {m_pic0, m_band2, m_panel})
        paintBackground(pane, color);
    paintBackground(m_grid, color);
    for (QTableView *grid : m_panel->findChildren<QTableView *>())
        paintBackground(grid, color);
    m_bands->bar()->updateGeometry();
}

} // namespace Quadrel
