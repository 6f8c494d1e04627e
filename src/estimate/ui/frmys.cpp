#include "estimate/ui/frmys.h"

#include "common/askfilename.h"
#include "common/programfolder.h"
#include "engine/consumptionrows.h"
#include "engine/celledits.h"
#include "engine/feeformulas.h"
#include "engine/fullcomputation.h"
#include "engine/materialcommands.h"
#include "engine/materialentry.h"
#include "engine/materialtables.h"
#include "engine/quotaentry.h"
#include "common/rowkinds.h"
#include "engine/rowedits.h"
#include "engine/shifttables.h"
#include "engine/table1computation.h"
#include "engine/table2computation.h"
#include "engine/table3computation.h"
#include "engine/table5computation.h"
#include "engine/libraryprices.h"
#include "engine/pricefileapply.h"
#include "engine/tablefiles.h"
#include "estimate/ui/backgroundcolor.h"
#include "estimate/celllists.h"
#include "estimate/ui/celldelegate.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmbczc.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmsort.h"
#include "estimate/ui/frmtycl.h"
#include "estimate/ui/frmygz_xs.h"
#include "libraries/pricefile.h"
#include "libraries/ui/frmfindjg.h"
#include "libraries/ui/frmjg.h"
#include "estimate/ui/forgs.h"
#include "estimate/quantitysheet.h"
#include "settings/feerows/applysettings.h"
#include "settings/ui/frmset.h"
#include "settings/ui/frmzcjs.h"
#include "estimate/ui/librarypanel.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmtree.h"
#include "reports/ui/frmview.h"
#include "platform/grid/columnfit.h"
#include "platform/ui/prompter.h"
#include "reports/reportbatch.h"
#include "reports/reportpreparation.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QStyle>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Quadrel {

namespace {

const QString kTableBandCaption = QStringLiteral("预算表");
const QString kItemBandCaption = QStringLiteral("项目管理");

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
      m_sheet(std::make_unique<QuantitySheet>(state, m_totals))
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
    buildBars();
    buildMainPane();
    m_pages->setStretchFactor(0, 0);
    m_pages->setStretchFactor(1, 1);
    startOver();
}

void Frmys::startOver()
{
    m_pages->setSizes({220, 900});
    if (!isTableBandShown())
        setTableBandShown(true);
    if (!isItemBandShown())
        toggleItemBand();
    m_abar1->setCurrentWidget(m_itemPage);
    {
        const QSignalBlocker blocker(m_viewBands);
        m_viewBands->setCurrentIndex(0);
    }
    for (QToolButton *tool : qAsConst(m_tableTools))
        tool->setChecked(false);
    m_pic0->setCurrentWidget(m_grid);
    m_band2->hide();
    m_panel->setDetailTab(DetailTab::Library);
    m_tree->leaveBatchMode();
    m_quotaRowId = 0;
    m_state.currentTableKey = QStringLiteral("but11");
    if (m_state.editionFamily == QLatin1String("1"))
        m_tableTools.value(QStringLiteral("but33"))->hide();
    applyBackgroundColor(backgroundColorFromText(m_state.backgroundColor));
}

Frmys::~Frmys() = default;

void Frmys::buildBars()
{
    m_abar1 = new QToolBox(m_pages);
    m_abar1->setObjectName(QStringLiteral("abar1"));
    m_abar1->setMinimumWidth(160);

    m_viewPage = new QWidget;
    m_viewPage->setObjectName(QStringLiteral("view"));
    auto *viewLayout = new QVBoxLayout(m_viewPage);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewBands = new QToolBox(m_viewPage);
    viewLayout->addWidget(m_viewBands);
    for (const TableBand &band : tableBands()) {
        auto *page = new QWidget;
        page->setObjectName(band.id);
        auto *bandLayout = new QVBoxLayout(page);
        bandLayout->setContentsMargins(4, 4, 4, 4);
        for (const TableTool &tool : band.tools) {
            auto *button = new QToolButton(page);
            button->setObjectName(tool.id);
            button->setText(tool.caption.isEmpty() ? band.caption.trimmed() : tool.caption);
            button->setToolTip(tool.toolTip);
            button->setCheckable(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            const QString id = tool.id;
            connect(button, &QToolButton::clicked, this, [this, id] { clickTableTool(id); });
            bandLayout->addWidget(button);
            m_tableTools.insert(tool.id, button);
        }
        bandLayout->addStretch();
        m_viewBands->addItem(page, band.caption);
        m_bandIds.append(band.id);
    }
    connect(m_viewBands, &QToolBox::currentChanged, this, [this](int index) {
        if (!m_changingBand && index >= 0 && index < m_bandIds.size())
            openTableBand(m_bandIds.at(index));
    });
    m_abar1->addItem(m_viewPage, kTableBandCaption);

    m_itemPage = new QWidget;
    m_itemPage->setObjectName(QStringLiteral("view2"));
    auto *itemLayout = new QVBoxLayout(m_itemPage);
    itemLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new Frmtree(m_state, m_prompter, m_dialogs, m_itemPage);
    m_tree->setPendingRecomputation([this] {
        QString error;
        if (!zjs(&error))
            m_prompter.exclamation(error);
    });
    connect(m_tree, &Frmtree::currentItemChanged, this, [this] { refreshItem(); });
    connect(m_tree, &Frmtree::openSharedFileRequested, this, &Frmys::openSharedFileRequested);
    connect(m_tree, &Frmtree::newUnitItemRequested, this,
            [this](const NewUnitItemPreset &preset) { newUnitItem(preset); });
    connect(m_tree, &Frmtree::itemSettingsRequested, this, [this](int page) {
        SettingsDialogPreset preset;
        preset.mode = QStringLiteral("工程属性");
        preset.page = page;
        showSettings(preset);
    });
    // Batch output of the ticked items' reports: printed as one job as the
    // report pane prints (the print dialog when no default printer takes
    // it), or one merged workbook per item in 我的工程, named and offered as
    // every export is. Reports left out are named first.
    m_tree->setReportBatch([this](const QStringList &items, const QStringList &reports, bool excel, bool continuous) {
        ReportBatch batch;
        QString error;
        // The window's own pending computation first: it also drops a row
        // left holding only a code prefix and shows the computed table.
        const auto layout = [&] {
            // The box of the queries goes before anything is printed or written.
            const std::unique_ptr<Canceller> step = m_prompter.cancellableStep(reportQueryStepText());
            return layoutReportBatch(m_state, m_totals, items, reports, continuous, &batch, &error, step.get());
        };
        if (zjs(&error) && layout()) {
            if (!batch.skipped.isEmpty())
                m_prompter.exclamation(unwrittenReportsMessage(batch.skipped));
            if (excel) {
                const MergeFolders where {programFolder(), QCoreApplication::applicationDirPath()};
                const QStringList books = exportReportBatchExcel(batch, m_state.projectPath, where, &error);
                if (!books.isEmpty())
                    offerWrittenFiles(m_prompter, books, QFileInfo(books.first()).absolutePath(),
                                      [this](const QString &path) { return m_reportView->openFile(path); });
            } else if (!batch.layouts().isEmpty()) {
                m_reportView->printLayouts(batch.layouts(), false, QStringLiteral("报表"));
            }
        }
        if (!error.isEmpty())
            m_prompter.exclamation(error);
    });
    // The reports a batch outputs are those ticked in the report pane.
    m_tree->setTickedReports([this] { return m_reportView ? m_reportView->tickedReports() : QStringList(); });
    itemLayout->addWidget(m_tree);
    m_abar1->addItem(m_itemPage, kItemBandCaption);
    m_abar1->setCurrentWidget(m_itemPage);
}

void Frmys::buildMainPane()
{
    m_abar2 = new QSplitter(Qt::Vertical, m_pages);
    m_abar2->setObjectName(QStringLiteral("abar2"));

    m_pic0 = new QStackedWidget(m_abar2);
    m_pic0->setObjectName(QStringLiteral("Pic1_0"));
    m_grid = new QTableView(m_pic0);
    m_grid->setObjectName(QStringLiteral("Grid1_0"));
    m_grid->setModel(m_model.get());
    auto *delegate = new CellDelegate(m_grid);
    delegate->setEnterHandler(
        [this](const QModelIndex &index, const QString &text) { return cellEnterPressed(index, text); });
    delegate->setChoiceList(
        [this](const QModelIndex &index) { return cellChoices(m_view, index.column(), m_state.unitList); });
    m_grid->setItemDelegate(delegate);
    // Amounts that grow after an edit or a computation widen their column
    // as a fresh load would.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        m_computedRowsKnown = false;
        m_shownWidths.clear();
        fitColumns();
    });
    connect(m_model.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                m_shownWidths.rowsChanged(*m_model, topLeft.row(), bottomRight.row(), m_grid->font());
                fitColumns();
            });
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QMenu *menu = editPopup())
            menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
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
            [this](const QModelIndex &current) { followQuotaRow(current); });
    // Escape in a row that holds only a code prefix gives the row up.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::RevertModelCache && sameTableName(m_view.table, Tables::b3j))
                    QTimer::singleShot(0, this, [this] { dropPrefixRows(0); });
            });

    m_model->setCellWriter([this](int row, int column, QVariant &value, QString *error) {
        return storeCell(row, column, value, error);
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
    connect(m_panel, &LibraryPanel::quotaActivated, this, [this](const QString &code) { addh(code, 0); });
    // A material goes into the 表四 master list as a library material (mode
    // 2); on any other table the code is entered as a new row.
    connect(m_panel, &LibraryPanel::libraryItemActivated, this, [this](const QString &code, int) {
        addh(code, sameTableName(m_state.currentTableName, Tables::b4) ? 2 : 0);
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
    connect(model, &QAbstractItemModel::modelReset, this, [this] { markSheetLines(); });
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
        if (m_panel->detailTab() == DetailTab::Quantities) {
            const QVariant before = model->value(row, column);
            if (CellDelegate::editText(before) == value.toString()) {
                value = before;
                return true;
            }
            // The sheet is shown again from the file once the editor closed;
            // the row and line are taken now, as a click elsewhere that
            // closed the editor may move on to another row.
            const QString text = value.toString();
            const qint64 rowId = sheetRowId();
            QTimer::singleShot(0, this, [this, rowId, row, column, text] {
                saveSheetCell(rowId, row + 1, column, text);
            });
            value = before;
            return true;
        }
        const qint64 id = model->value(row, 0).toLongLong();
        const QString field = model->query().columns.value(column).field;
        const QVariant before = model->value(row, column);
        if (CellDelegate::editText(before) == value.toString()) {
            value = before;
            return true;
        }
        const bool machines = m_panel->detailTab() == DetailTab::Machines;
        QString error;
        if (storeConsumptionCell(m_state, machines, id, field, value, nullptr, &error) != ConsumptionEdit::Saved) {
            m_prompter.info(cellNotSavedMessage());
            return false;
        }
        // A material renamed or repriced shows its new code.
        QTimer::singleShot(0, this, [model] { model->refresh(); });
        return true;
    });
}

bool Frmys::isTableBandShown() const
{
    return m_abar1->indexOf(m_viewPage) >= 0;
}

bool Frmys::isItemBandShown() const
{
    return m_abar1->indexOf(m_itemPage) >= 0;
}

bool Frmys::isLibraryBandShown() const
{
    return !m_band2->isHidden();
}

void Frmys::setTableBandShown(bool shown)
{
    const int index = m_abar1->indexOf(m_viewPage);
    if (shown && index < 0) {
        m_abar1->insertItem(0, m_viewPage, kTableBandCaption);
        m_viewPage->show();
    } else if (!shown && index >= 0) {
        m_abar1->removeItem(index);
        m_viewPage->hide();
    }
    showBandMarks();
}

void Frmys::toggleTableBand()
{
    setTableBandShown(!isTableBandShown());
}

void Frmys::toggleItemBand()
{
    const int index = m_abar1->indexOf(m_itemPage);
    if (index >= 0) {
        m_abar1->removeItem(index);
        m_itemPage->hide();
    } else {
        m_abar1->addItem(m_itemPage, kItemBandCaption);
        m_itemPage->show();
    }
    showBandMarks();
}

// 显示预算表 and 显示管理窗 are ticked while their bands show, whichever way
// a band came or went.
void Frmys::showBandMarks()
{
    m_host.setToolChecked(QStringLiteral("miEysc"), isTableBandShown());
    m_host.setToolChecked(QStringLiteral("miEgcc"), isItemBandShown());
}

EngineHooks Frmys::engineHooks()
{
    EngineHooks hooks;
    // A computation that fails is shown, never swallowed.
    const auto shown = [this](bool (*computation)(AppState &, FeeTotals &, QString *)) {
        return [this, computation] {
            QString error;
            const bool ok = computation(m_state, m_totals, &error);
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
    hooks.switchLibrary = [this](const QString &name, int mode) { return m_panel->SwitchLibrary(name, mode); };
    return hooks;
}

// The quantity dialog is built for the first quota entered, not with the
// window of every project opened; once built it stays for the next entries.
Frmhs &Frmys::quantityDialog()
{
    if (!m_frmhs)
        m_frmhs = std::make_unique<Frmhs>(m_prompter, this);
    return *m_frmhs;
}

void Frmys::projectOpened(const ProjectLoadResult &result)
{
    // Older versions saved rows holding only a code prefix. Removing them
    // loses nothing and keeps them out of every table, report and export
    // at once; it is no edit of the user's, so it alone does not make the
    // close ask to save.
    m_quotaRowId = 0;
    const quint64 changes = m_state.projectChangeCount;
    QString error;
    if (removePrefixRows(m_state.projectConnection, QString(), 0, nullptr, &error))
        m_state.projectChangeCount = changes;
    else
        m_prompter.exclamation(error);
    setWindowTitle(m_state.projectPath + QStringLiteral("[*]"));
    for (QToolButton *tool : qAsConst(m_tableTools))
        tool->setVisible(!(tool->objectName() == QLatin1String("but33") && m_state.editionFamily == QLatin1String("1")));
    for (const QString &id : result.hiddenTableTools) {
        if (QToolButton *tool = m_tableTools.value(id))
            tool->hide();
    }
    m_panel->FillLibraryList();
    m_panel->LoadLibraryBrowser();
    m_tree->reload(m_state.currentItemCode);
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
    if (!LoadFeeTotals(m_state, m_totals, &error) && !error.isEmpty())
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
    setTableBandShown(tables.tablesShown);
    m_band2->setVisible(tables.tablesShown && tables.libraryBandVisible);
    m_grid->setEnabled(tables.gridEnabled);
    m_host.closecd(0, tables.projectToolsEnabled);
    if (!tables.tablesShown)
        m_abar1->setCurrentWidget(m_itemPage);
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
    pressTool(key, true);
}

void Frmys::layoutColumns()
{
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
    for (int column = 0; column < columns.size(); ++column) {
        if (m_grid->isColumnHidden(column))
            continue;
        int needed = header->sectionSizeHint(column);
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

void Frmys::pressTool(const QString &id, bool pressed)
{
    if (QToolButton *tool = m_tableTools.value(id))
        tool->setChecked(pressed);
}

void Frmys::applyOutcome(const BarOutcome &outcome)
{
    if (!outcome.releasedTool.isEmpty())
        pressTool(outcome.releasedTool, false);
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
        pressTool(outcome.pressedTool, true);
}

void Frmys::clickTableTool(const QString &id)
{
    applyOutcome(tableToolClicked(m_state, engineHooks(), id));
}

void Frmys::openTableBand(const QString &bandId)
{
    const int index = int(m_bandIds.indexOf(bandId));
    if (index >= 0 && m_viewBands->currentIndex() != index) {
        m_changingBand = true;
        m_viewBands->setCurrentIndex(index);
        m_changingBand = false;
    }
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

bool Frmys::storeCell(int row, int column, QVariant &value, QString *error)
{
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_view.query.columns.size())
        return false;
    const qint64 id = m_model->rowId(row).toLongLong();
    const GridColumn &spec = m_view.query.columns.at(column);
    const QString field = spec.field;
    // The cell's own text typed again changes nothing (a check box always
    // counts as a change).
    const QVariant before = m_model->value(row, column);
    if (!spec.check && CellDelegate::editText(before) == value.toString()) {
        value = before;
        return true;
    }
    if (m_view.table == QLatin1String("b3j") && field == QLatin1String("数量"))
        m_state.previousQuantity = before.toDouble();
    QString shown;
    // A refused or rolled-back edit leaves the row as the grid shows it.
    if (Quadrel::storeCell(m_state, m_prompter, m_totals, m_view.table, id, field, value, &shown, error)
        != CellEditResult::Saved)
        return false;
    value = shown;
    // The model is inside its own setData: the rows are read again after it.
    QTimer::singleShot(0, this, [this, id, column, field] { showEditedRows(id, column, field); });
    return true;
}

// After an edit only the rows it changed are repainted; the columns keep
// the widths the load gave them, but for a name typed in 表三甲.
void Frmys::showEditedRows(qint64 rowId, int column, const QString &field)
{
    QString error;
    // In 表三甲 an edit changes its own row and the computed structure rows
    // (MainSORT not 0) only. Those few are found once per load, so an edit
    // reads them by key instead of searching the whole item again.
    const bool quotaTable = sameTableName(m_view.table, Tables::b3j);
    if (quotaTable && !m_computedRowsKnown) {
        m_computedRowIds.clear();
        const QVector<QVariantList> ids = m_state.projectConnection.queryRows(
            QStringLiteral("SELECT id FROM b3j WHERE 项目编号=? AND MainSORT<>0"), {m_state.currentItemCode}, &error);
        if (!error.isEmpty()) {
            m_prompter.exclamation(error);
            return;
        }
        for (const QVariantList &id : ids)
            m_computedRowIds.append(id.value(0).toLongLong());
        m_computedRowsKnown = true;
    }
    QVector<QVector<GridFilter>> rowSets {{{QStringLiteral("id"), GridFilter::Op::Equals, rowId}}};
    for (const qint64 id : m_computedRowIds)
        rowSets.append({{QStringLiteral("id"), GridFilter::Op::Equals, id}});
    const bool refreshed = quotaTable ? m_model->refreshRows(rowSets, &error) : m_model->refresh(&error);
    if (!refreshed) {
        m_prompter.exclamation(error);
        return;
    }
    if (quotaTable && field == QLatin1String("项目名称"))
        m_grid->resizeColumnToContents(column);
    if (sameTableName(m_view.table, Tables::b1))
        m_tree->refreshFrame();
}

// The code prefix an empty row starts with only helps typing a code: the
// row goes when the cursor leaves it with nothing else typed. The row the
// cursor comes to stays, whatever it holds.
void Frmys::followQuotaRow(const QModelIndex &current)
{
    // A reload passes through no current cell at all; that leaves nothing.
    if (!current.isValid())
        return;
    const bool quota = sameTableName(m_view.table, Tables::b3j);
    const qint64 id = quota ? m_model->rowId(current.row()).toLongLong() : 0;
    const qint64 left = m_quotaRowId;
    m_quotaRowId = id;
    if (left == 0 || left == id)
        return;
    // The model is inside its own signal here.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex now = m_grid->currentIndex();
        const bool quota = sameTableName(m_view.table, Tables::b3j);
        dropPrefixRows(quota && now.isValid() ? m_model->rowId(now.row()).toLongLong() : 0);
    });
}

// Removes the current item's prefix-only rows but keepId; the grid, when it
// shows 表三甲, is read again with the cursor on the same row and column.
bool Frmys::dropPrefixRows(qint64 keepId, QString *error)
{
    if (!m_state.projectConnection.isOpen() || m_state.currentItemCode.isEmpty())
        return true;
    int removed = 0;
    QString failure;
    if (!removePrefixRows(m_state.projectConnection, m_state.currentItemCode, keepId, &removed, &failure)) {
        if (error)
            *error = failure;
        else
            m_prompter.exclamation(failure);
        return false;
    }
    if (removed == 0 || !sameTableName(m_view.table, Tables::b3j))
        return true;
    const QModelIndex before = m_grid->currentIndex();
    const qint64 currentId = before.isValid() ? m_model->rowId(before.row()).toLongLong() : 0;
    m_model->reload();
    // The row given up with Escape takes the cursor to the row above it.
    int target = before.isValid() ? qMin(before.row() - 1, m_model->rowCount() - 1) : -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (currentId != 0 && m_model->rowId(row).toLongLong() == currentId)
            target = row;
    }
    if (target >= 0)
        m_grid->setCurrentIndex(m_model->index(target, qMax(before.column(), 0)));
    return true;
}

// Cell editing: Enter in the code and quantity columns fills and adds rows.
bool Frmys::cellEnterPressed(const QModelIndex &index, const QString &text)
{
    if (!index.isValid())
        return true;
    const bool quota = m_view.key == TableKeys::b3j;
    const bool material = isMaterialKey(m_view.key);
    const qint64 rowId = m_model->rowId(index.row()).toLongLong();
    if (quota && index.column() == 4) {
        // The quantity is stored first; then the next row is ready for a code.
        QTimer::singleShot(0, this, [this] {
            addh(QString(), 0);
            const QModelIndex current = m_grid->currentIndex();
            if (current.isValid()) {
                m_grid->setCurrentIndex(m_model->index(current.row(), 1));
                m_grid->edit(m_grid->currentIndex());
            }
        });
        return true;
    }
    if ((!quota && !material) || index.column() != 1)
        return true;
    const bool named = !m_model->value(index.row(), 2).toString().trimmed().isEmpty();
    if (named
        && m_prompter.yesNo(quota ? QStringLiteral("是否替换当前子目？") : QStringLiteral("是否替换当前主材？"))
            != Prompter::Answer::Yes)
        return false;
    const QString code = text.trimmed();
    QTimer::singleShot(0, this, [this, rowId, code, quota, named] { fillRowFromCode(rowId, code, quota, named); });
    return true;
}

// addh with mode 1 on the row whose code was typed.
void Frmys::fillRowFromCode(qint64 rowId, const QString &code, bool quota, bool named)
{
    const auto rowOf = [this, rowId] {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->rowId(row).toLongLong() == rowId)
                return row;
        }
        return -1;
    };
    int row = rowOf();
    if (row < 0)
        return;
    if (!named)
        m_grid->setCurrentIndex(m_model->index(row, quota ? 4 : 5));
    else
        m_grid->setCurrentIndex(m_model->index(row, m_grid->currentIndex().column()));
    if (code.isEmpty())
        return;
    addh(code, 1);
    row = rowOf();
    // A code the library lacks leaves the row unnamed: the name is typed next.
    if (quota && row >= 0 && m_model->value(row, 2).toString().trimmed().isEmpty())
        m_grid->setCurrentIndex(m_model->index(row, 2));
}

void Frmys::addh(const QString &code, int mode)
{
    EntryAnchor anchor;
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid()) {
        anchor.rowId = m_model->rowId(current.row()).toLongLong();
        // In an outline the new row follows the current row's whole branch.
        if (m_model->style().hasOutline())
            anchor.branchEndId =
                m_model->rowId(m_model->style().outlineBranchEnd(current.row(), m_model->rowCount())).toLongLong();
    } else if (m_model->rowCount() > 0)
        anchor.rowId = m_model->rowId(m_model->rowCount() - 1).toLongLong();

    EntryServices services;
    services.dialog = [this](const QuotaEntryDialogInput &input) {
        Frmhs &dialog = quantityDialog();
        dialog.setInput(input);
        const bool accepted = m_runFrmhs ? m_runFrmhs(dialog) : dialog.exec() == QDialog::Accepted;
        QuotaEntryDialogResult result = dialog.result();
        result.accepted = accepted && result.accepted;
        return result;
    };
    services.jsb3 = [this](QString *error) { return jsb3(m_state, m_totals, error); };
    services.jsb32 = [this](QString *error) { return jsb32(m_state, m_totals, error); };
    services.rercj = [this](const QString &code, const QString &oldSource, const QString &newSource,
                            QString *error) { return rercj(m_state, m_totals, code, oldSource, newSource, error); };
    services.supplementaryMaterial = [this](SupplementaryMaterial *material) {
        return enterSupplementaryMaterial(material);
    };

    EntryOutcome outcome;
    QString error;
    if (!Quadrel::addh(m_state, m_prompter, anchor, code, mode, services, &outcome, &error)) {
        if (!error.isEmpty())
            m_prompter.exclamation(error);
        return;
    }
    if (!outcome.written)
        return;
    m_model->reload();
    layoutColumns();
    // The first quota row brings the tables out; a line or material added
    // from the library panel leaves the panel open for the next one.
    const bool panelOpen = !m_band2->isHidden();
    applyItemState();
    if (panelOpen && m_state.currentTableKey != QLatin1String("but31"))
        m_band2->setVisible(true);
    int target = -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (outcome.rowId != 0 && m_model->rowId(row).toLongLong() == outcome.rowId)
            target = row;
    }
    const bool found = target >= 0;
    if (target < 0 && current.isValid())
        target = qMin(current.row() + 1, m_model->rowCount() - 1);
    if (target >= 0) {
        const int column = outcome.cursorColumn > 0 ? outcome.cursorColumn : qMax(current.column(), 0);
        m_grid->setCurrentIndex(m_model->index(target, column));
        // The new row's first cell is open for typing.
        if (found)
            m_grid->edit(m_model->index(target, column));
    }
}

void Frmys::addjg(const QString &lb, int cjid0, const QString &cjid)
{
    const QModelIndex current = m_grid->currentIndex();
    if (!sameTableName(m_view.table, Tables::b3j) || !current.isValid())
        return;
    const QVariant rowId = m_model->rowId(current.row());
    const QString replaced = cjid0 == 1 ? m_panel->detailCurrentCode() : QString();
    QString error;
    if (!Quadrel::addjg(m_state, lb, rowId.toLongLong(), replaced, cjid, &error)) {
        m_prompter.exclamation(error);
        return;
    }
    m_panel->setDetailRow(rowId, ViewContext::of(m_state));
}

// ---- 表四 dialogs

bool Frmys::onMaterialList() const
{
    return m_state.currentTableKey == TableKeys::b4 && sameTableName(m_view.table, Tables::b4);
}

// The block from the upper to the lower selected row, whichever way the
// selection was made.
QVector<qint64> Frmys::selectedRowIds() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return {};
    int upper = current.row();
    int lower = current.row();
    for (const QModelIndex &index : m_grid->selectionModel()->selectedIndexes()) {
        upper = qMin(upper, index.row());
        lower = qMax(lower, index.row());
    }
    QVector<qint64> ids;
    for (int row = upper; row <= lower; ++row)
        ids.append(m_model->rowId(row).toLongLong());
    return ids;
}

bool Frmys::enterSupplementaryMaterial(SupplementaryMaterial *material)
{
    SupplementaryMaterialForm form(m_state, m_prompter);
    Frmbczc dialog(form, this);
    dialog.setMaterial(form.opening());
    const bool accepted = m_runFrmbczc ? m_runFrmbczc(dialog) : dialog.exec() == QDialog::Accepted;
    if (accepted)
        *material = dialog.material();
    return accepted;
}

void Frmys::setMaterialSource()
{
    if (!onMaterialList())
        return;
    Frmtycl dialog(m_prompter, m_model->rowCount() > 0, this);
    if (!(m_runFrmtycl ? m_runFrmtycl(dialog) : dialog.exec() == QDialog::Accepted))
        return;
    QString error;
    if (!Quadrel::setMaterialSource(m_state, m_prompter, m_totals, selectedRowIds(), dialog.source(), &error))
        m_prompter.exclamation(error);
    showComputedTable();
}

void Frmys::sortMaterials()
{
    if (!onMaterialList())
        return;
    Frmsort dialog(m_prompter, this);
    if (!(m_runFrmsort ? m_runFrmsort(dialog) : dialog.exec() == QDialog::Accepted))
        return;
    QString error;
    if (!sortMaterialList(m_state, dialog.keys(), &error))
        m_prompter.exclamation(error);
    loadbg(m_state.currentTableKey);
}

void Frmys::setVatRates()
{
    if (!onMaterialList())
        return;
    Frmygz_xs dialog(m_prompter, this);
    if (!(m_runFrmygzxs ? m_runFrmygzxs(dialog) : dialog.exec() == QDialog::Accepted))
        return;
    QVector<qint64> ids;
    if (dialog.allRows()) {
        for (int row = 0; row < m_model->rowCount(); ++row)
            ids.append(m_model->rowId(row).toLongLong());
    } else {
        ids = selectedRowIds();
    }
    QString error;
    if (!Quadrel::setVatRates(m_state, m_totals, ids, dialog.rate(), &error))
        m_prompter.exclamation(error);
    showComputedTable();
}

// Price files: 采用信息价 and 选择价格表生成材料.

QVector<ShownMaterial> Frmys::shownMaterials() const
{
    const auto fieldColumn = [this](const char *field) {
        const QVector<GridColumn> &columns = m_model->query().columns;
        for (int column = 0; column < columns.size(); ++column) {
            if (columns.at(column).field.compare(QString::fromUtf8(field), Qt::CaseInsensitive) == 0)
                return column;
        }
        return -1;
    };
    const int code = fieldColumn("材料编号");
    const int name = fieldColumn("名称");
    const int modelSize = fieldColumn("规格程式");
    const int unit = fieldColumn("单位");
    const int price = fieldColumn("单价");
    const auto text = [](const QVariantList &row, int column) {
        return column < 0 ? QString() : row.value(column).toString();
    };
    QVector<ShownMaterial> materials;
    for (const QVariantList &row : m_model->rows())
        materials.append({text(row, code), text(row, name), text(row, modelSize), text(row, unit),
                          price < 0 ? QVariant() : row.value(price)});
    return materials;
}

void Frmys::adoptMarketPrices()
{
    Frmjg dialog(m_dialogs, m_prompter, programFile(QStringLiteral("价格文件")), this);
    if (!(m_runFrmjg ? m_runFrmjg(dialog) : dialog.exec() == QDialog::Accepted))
        return;
    const QString path = dialog.chosenFile();
    if (path.isEmpty())
        return;
    PriceFile file;
    QString error;
    if (!file.open(path, &error)) {
        m_prompter.exclamation(error);
        return;
    }
    const QHash<QString, double> prices = file.marketPrices(&error);
    int updated = 0;
    if (!error.isEmpty() || !applyMarketPrices(m_state, m_totals, prices, shownMaterials(), &updated, &error)) {
        m_prompter.exclamation(error);
        return;
    }
    if (updated == 0)
        return;
    m_prompter.info(pricesUpdatedMessage(updated));
    loadbg(m_state.currentTableKey);
}

void Frmys::replaceFromPriceTable()
{
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), 1, QString(), QStringLiteral("打开价格表"),
                                     QStringLiteral("价格表|*.mdb|"), QStringLiteral("mdb"), QString());
    if (path.isEmpty())
        return;
    QString error;
    const std::unique_ptr<Database> table = openPriceTable(path, &error);
    // A file that gives no price table shows empty lists, as an empty one would.
    Database none;
    none.openMemory();
    Frmfindjg dialog(m_prompter, table ? *table : none, shownMaterials(),
                     [this](const QString &code, const PriceTableEntry &entry, QString *failure) {
                         return replaceMaterial(m_state, code, entry, failure);
                     },
                     this);
    if (m_runFrmfindjg)
        m_runFrmfindjg(dialog);
    else
        dialog.exec();
    if (dialog.replacements() == 0)
        return;
    if (!recomputeDomesticPrintTables(m_state, m_totals, &error))
        m_prompter.exclamation(error);
    else
        m_prompter.info(pricesUpdatedMessage(dialog.replacements()));
    loadbg(m_state.currentTableKey);
}

QMenu *Frmys::editPopup() const
{
    return m_host.popupMenu(QStringLiteral("popEdit"));
}

QMenu *Frmys::consumptionPopup() const
{
    if (!m_state.hasConsumptionList)
        return nullptr;
    const DetailTab tab = m_panel->detailTab();
    if (tab != DetailTab::Materials && tab != DetailTab::Machines)
        return nullptr;
    QMenu *menu = m_host.popupMenu(QStringLiteral("pophl"));
    if (!menu)
        return nullptr;
    const bool materials = tab == DetailTab::Materials;
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("popaddcl"))
            action->setText(materials ? QStringLiteral("增加主材") : QStringLiteral("增加机械或仪表"));
        else if (action->objectName() == QLatin1String("popdel"))
            action->setText(materials ? QStringLiteral("删除主材") : QStringLiteral("删除机械或仪表"));
    }
    return menu;
}

void Frmys::newUnitItem(const NewUnitItemPreset &preset)
{
    SettingsDialogPreset dialogPreset;
    dialogPreset.mode = preset.caption;
    dialogPreset.page = preset.tab;
    dialogPreset.newItem = true;
    dialogPreset.projectName = preset.projectName;
    dialogPreset.compileDate = preset.compileDate;
    dialogPreset.itemCode = preset.itemCode;
    dialogPreset.itemName = preset.itemName;
    showSettings(dialogPreset);
}

void Frmys::showSettings(const SettingsDialogPreset &preset)
{
    QString error;
    if (!openProjectLibraryForSettings(m_state, &error)) {
        m_state.table2Dirty = true;
        m_prompter.exclamation(error);
        return;
    }
    Frmset dialog(m_state, this);
    dialog.setMode(preset.mode);
    if (!dialog.load(&error)) {
        m_state.table2Dirty = true;
        m_prompter.exclamation(error);
        return;
    }
    SettingsModel &model = dialog.model();
    if (preset.newItem) {
        // A new unit item starts from the settings of the item selected
        // before it, with its own code and name still to be typed.
        model.setText(0, preset.itemCode);
        model.setText(2, preset.itemName);
    }
    if (!preset.projectName.isEmpty())
        model.setText(1, preset.projectName);
    if (!preset.compileDate.isEmpty())
        model.setText(3, preset.compileDate);
    dialog.refresh();
    dialog.setCurrentPage(preset.page);
    dialog.tableToolVisibilityChanged = [this](const QString &tool, bool visible) {
        if (QToolButton *button = m_tableTools.value(tool))
            button->setVisible(visible);
    };
    bool created = false;
    dialog.apply = [this, &created](SettingsModel &edited) {
        SettingsApplyRequest request;
        request.mode = edited.mode();
        request.values = edited.values();
        request.flags = edited.flags();
        request.unifyFileType = edited.unifyFileType();
        request.selectedItemCode = m_tree->selectedCode();
        SettingsApplyResult result;
        QString failure;
        if (!ApplySettings(m_state, m_tree->items(), m_totals, request, &result, &failure)) {
            if (!failure.isEmpty())
                m_prompter.exclamation(failure);
            return false;
        }
        if (!failure.isEmpty())
            m_prompter.exclamation(failure);
        created = result.newItemCreated;
        applyStatusTexts(result.statusTexts);
        return true;
    };
    const bool accepted = dialog.run();
    m_state.table2Dirty = true;
    if (!accepted)
        return;
    // The tree shows the new item or the new name; the window the rows the
    // settings wrote and computed.
    m_tree->reload(m_state.currentItemCode);
    // The report on screen shows the new settings from its first page.
    if (m_state.currentTableKey == QLatin1String("but61"))
        m_state.pageNumber = 1;
    if (created)
        refreshItem();
    else
        showComputedTable();
}

void Frmys::editMaterialFeeRates()
{
    bool accepted = false;
    QString error;
    if (!Quadrel::editMaterialFeeRates(this, m_state, m_totals, &accepted, &error, m_runFrmzcjs))
        m_prompter.exclamation(error);
    if (accepted)
        loadbg(m_state.currentTableKey);
}

bool Frmys::jsb1(QString *error)
{
    const bool ok = Quadrel::jsb1(m_state, m_totals, error);
    m_tree->refreshFrame();
    return ok;
}

bool Frmys::zjs(QString *error)
{
    // Saving, closing and switching items come through here: a row left
    // holding only a code prefix goes first.
    if (!dropPrefixRows(0, error))
        return false;
    const bool stale = m_state.machinesDirty || m_state.materialsDirty || m_state.table2Dirty || m_state.table1Dirty;
    if (!Quadrel::zjs(m_state, m_totals, error))
        return false;
    if (stale)
        showComputedTable();
    return true;
}

bool Frmys::jsall(QString *error)
{
    if (!Quadrel::jsall(m_state, m_totals, error))
        return false;
    showComputedTable();
    return true;
}

bool Frmys::computeCost()
{
    QString error;
    const bool ok = Quadrel::computeCost(m_state, m_totals, &error);
    if (!ok)
        m_prompter.exclamation(error);
    showComputedTable();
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

// Row operations (edit menu): clipboard, moves, sort, delete, bookmarks.

// The grid's rows and the selected block: from the current row to the far
// end of the selection.
GridRows Frmys::gridRows() const
{
    GridRows grid;
    const int count = m_model->rowCount();
    const GridStyle &style = m_model->style();
    grid.ids.reserve(count);
    for (int row = 0; row < count; ++row) {
        grid.ids.append(m_model->rowId(row).toLongLong());
        if (style.hasOutline())
            grid.levels.append(style.outlineLevel(row));
    }
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return grid;
    grid.current = current.row();
    int top = grid.current;
    int bottom = grid.current;
    for (const QModelIndex &index : m_grid->selectionModel()->selectedIndexes()) {
        top = qMin(top, index.row());
        bottom = qMax(bottom, index.row());
    }
    grid.selectionEnd = top < grid.current ? top : bottom;
    return grid;
}

// The table read again after a row command, with the rows it names
// selected, and the item's totals in the tree.
void Frmys::showRowCommandOutcome(const RowCommandOutcome &outcome)
{
    if (!outcome.changed)
        return;
    const int column = qMax(m_grid->currentIndex().column(), 0);
    loadbg(m_state.currentTableKey);
    m_tree->refreshFrame();
    int first = -1;
    int last = -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!outcome.selectIds.contains(m_model->rowId(row).toLongLong()))
            continue;
        if (first < 0)
            first = row;
        last = row;
    }
    if (first < 0)
        return;
    m_grid->setCurrentIndex(m_model->index(first, column));
    m_grid->selectionModel()->select(
        QItemSelection(m_model->index(first, 0), m_model->index(last, m_model->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
    m_grid->scrollTo(m_model->index(first, column));
}

void Frmys::cutRows()
{
    Quadrel::takeRows(m_state, gridRows(), RowClipboard::Mode::Cut);
    m_host.setToolEnabled(QStringLiteral("miEPaste"), !m_state.rowClipboard.isEmpty());
}

void Frmys::copyRows()
{
    Quadrel::takeRows(m_state, gridRows(), RowClipboard::Mode::Copy);
    m_host.setToolEnabled(QStringLiteral("miEPaste"), !m_state.rowClipboard.isEmpty());
    // The 表四 row travels as the in-process marker; any other copy gives
    // the user the selected cells as text.
    if (m_state.currentTableKey == TableKeys::b4)
        return;
    QModelIndexList cells = m_grid->selectionModel()->selectedIndexes();
    std::sort(cells.begin(), cells.end());
    QString text;
    int row = -1;
    for (const QModelIndex &cell : qAsConst(cells)) {
        if (m_grid->isColumnHidden(cell.column()))
            continue;
        if (row >= 0)
            text += cell.row() == row ? QLatin1Char('\t') : QLatin1Char('\n');
        row = cell.row();
        text += cell.data(Qt::DisplayRole).toString();
    }
    QGuiApplication::clipboard()->setText(text);
}

void Frmys::pasteRows()
{
    if (m_state.rowClipboard.isEmpty())
        return;
    if (m_state.currentTableKey == TableKeys::b4) {
        addh(QString(), 0);
        return;
    }
    m_host.setToolEnabled(QStringLiteral("miEPaste"), false);
    RowCommandOutcome outcome;
    QString error;
    if (!Quadrel::pasteRows(m_state, m_totals, gridRows(), &outcome, &error))
        m_prompter.exclamation(error);
    showRowCommandOutcome(outcome);
}

void Frmys::moveRows(int direction)
{
    RowCommandOutcome outcome;
    QString error;
    if (!Quadrel::moveRows(m_state, m_totals, gridRows(), direction, &outcome, &error))
        m_prompter.exclamation(error);
    showRowCommandOutcome(outcome);
}

void Frmys::sortRows()
{
    if (m_state.currentTableKey == TableKeys::b4) {
        if (sortMaterialsDialog)
            sortMaterialsDialog();
        return;
    }
    sortTable();
}

void Frmys::sortTable()
{
    RowCommandOutcome outcome;
    QString error;
    if (!Quadrel::sortTable(m_state, m_prompter, m_totals, &outcome, &error))
        m_prompter.exclamation(error);
    showRowCommandOutcome(outcome);
}

void Frmys::deleteRows()
{
    RowCommandOutcome outcome;
    QString error;
    if (!Quadrel::deleteRows(m_state, m_prompter, m_totals, gridRows(), &outcome, &error))
        m_prompter.exclamation(error);
    showRowCommandOutcome(outcome);
}

void Frmys::toggleBookmark()
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid() && Quadrel::toggleBookmark(m_state, current.row()))
        m_model->restyle();
}

void Frmys::gotoBookmark(int direction)
{
    const QModelIndex current = m_grid->currentIndex();
    const int row = nextBookmark(m_state, current.isValid() ? current.row() : -1, direction, m_model->rowCount());
    if (row < 0)
        return;
    m_grid->setCurrentIndex(m_model->index(row, 1));
    m_grid->scrollTo(m_model->index(row, 1));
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


// Table files, library prices, consumption lines and the background colour.

void Frmys::saveTableFile()
{
    const TableFileKind *kind = tableFileKind(m_state.currentTableKey);
    const QString seed = tableFileSeedPath();
    if (!QFileInfo::exists(seed) || !kind)
        return;
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), 0, programFile(QStringLiteral("我的工程")),
                                     kind->saveTitle, kind->filter, kind->extension, kind->extension);
    if (path.isEmpty())
        return;
    QString error;
    if (!Quadrel::saveTableFile(m_state.projectConnection, *kind, m_state.currentItemCode, seed, path, &error))
        m_prompter.exclamation(saveFailedMessage(path, error));
}

void Frmys::openTableFile()
{
    const TableFileKind *kind = tableFileKind(m_state.currentTableKey);
    if (!kind)
        return;
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), 1, programFile(QStringLiteral("我的工程")),
                                     kind->openTitle, kind->filter, kind->extension, kind->extension);
    if (path.isEmpty())
        return;
    QString error;
    switch (loadTableFile(m_state, m_totals, *kind, path, &error)) {
    case TableFileLoad::NoContent:
        m_prompter.exclamation(tableFileEmptyMessage());
        return;
    case TableFileLoad::Failed:
        m_prompter.exclamation(error);
        return;
    case TableFileLoad::Loaded:
        break;
    }
    showComputedTable();
}

void Frmys::saveLibraryPrices()
{
    if (m_model->rowCount() == 0)
        return;
    if (m_prompter.yesNo(saveLibraryPricesQuestion()) != Prompter::Answer::Yes)
        return;
    QString error;
    if (!Quadrel::saveLibraryPrices(m_state, m_view.table, nullptr, &error))
        m_prompter.exclamation(error);
}

void Frmys::addConsumptionRow()
{
    const QModelIndex current = m_grid->currentIndex();
    const DetailTab tab = m_panel->detailTab();
    if (!sameTableName(m_view.table, Tables::b3j) || !current.isValid()
        || (tab != DetailTab::Materials && tab != DetailTab::Machines))
        return;
    const QVariant rowId = m_model->rowId(current.row());
    qint64 lineId = 0;
    QString error;
    if (!Quadrel::addConsumptionRow(m_state, rowId.toLongLong(), tab == DetailTab::Materials, &lineId, &error)) {
        m_prompter.exclamation(error);
        return;
    }
    m_panel->setDetailRow(rowId, ViewContext::of(m_state));
    SqlTableModel *lines = m_panel->detailModel();
    if (lines->rowCount() > 0)
        m_panel->detailGrid()->setCurrentIndex(lines->index(lines->rowCount() - 1, 1));
}

void Frmys::deleteConsumptionRow()
{
    const QModelIndex line = m_panel->detailGrid()->currentIndex();
    const DetailTab tab = m_panel->detailTab();
    if (!line.isValid() || (tab != DetailTab::Materials && tab != DetailTab::Machines))
        return;
    SqlTableModel *lines = m_panel->detailModel();
    if (m_prompter.yesNo(deleteConsumptionRowQuestion(lines->value(line.row(), 2).toString()))
        != Prompter::Answer::Yes)
        return;
    QString error;
    if (!Quadrel::deleteConsumptionRow(m_state, lines->value(line.row(), 0), &error))
        m_prompter.exclamation(error);
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        m_panel->setDetailRow(m_model->rowId(current.row()), ViewContext::of(m_state));
}

void Frmys::applyBackgroundColor(const QColor &color)
{
    if (!color.isValid())
        return;
    for (QWidget *pane : {static_cast<QWidget *>(m_abar1), static_cast<QWidget *>(m_viewBands), m_viewPage, m_itemPage,
                          static_cast<QWidget *>(m_pic0), m_band2, static_cast<QWidget *>(m_panel)})
        paintBackground(pane, color);
    paintBackground(m_grid, color);
    for (QTableView *grid : m_panel->findChildren<QTableView *>())
        paintBackground(grid, color);
    m_abar1->updateGeometry();
}

// ---- Quantity take-off sheet and graphic formulas -------------------------

// The 表三甲 row the sheet belongs to: the grid's current row; 0 when the
// table on screen is not 表三甲.
qint64 Frmys::sheetRowId() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!sameTableName(m_view.table, Tables::b3j) || !current.isValid())
        return 0;
    return m_model->rowId(current.row()).toLongLong();
}

// The sheet's current line, 1 for the first; 0 without one.
int Frmys::sheetLine() const
{
    if (m_panel->detailTab() != DetailTab::Quantities)
        return 0;
    const QModelIndex current = m_panel->detailGrid()->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

QMenu *Frmys::quantityPopup() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (m_panel->detailTab() != DetailTab::Quantities || !sameTableName(m_view.table, Tables::b3j)
        || !current.isValid() || !(m_model->flags(current) & Qt::ItemIsEditable))
        return nullptr;
    return m_host.popupMenu(QStringLiteral("popgcl"));
}

// The row's quantity, labour and the computed rows of 表三甲 as the sheet
// left them, and the sheet again with line `line` current.
void Frmys::showSheet(qint64 rowId, int line)
{
    showEditedRows(rowId, 4, QStringLiteral("数量"));
    // The sheet of another row stays as it is shown.
    if (rowId != sheetRowId())
        return;
    m_panel->setDetailRow(rowId, ViewContext::of(m_state));
    SqlTableModel *lines = m_panel->detailModel();
    if (line >= 1 && lines->rowCount() > 0) {
        const int row = qMin(line, lines->rowCount()) - 1;
        const int column = qMax(1, m_panel->detailGrid()->currentIndex().column());
        m_panel->detailGrid()->setCurrentIndex(lines->index(row, column));
    }
}

// Column 0 of the sheet: the line's number with the button that opens the
// graphic formula window on it.
void Frmys::markSheetLines()
{
    if (m_panel->detailTab() != DetailTab::Quantities)
        return;
    QTableView *detail = m_panel->detailGrid();
    SqlTableModel *lines = m_panel->detailModel();
    for (int row = 0; row < lines->rowCount(); ++row) {
        auto *cell = new QWidget(detail);
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(2, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(new QLabel(lines->value(row, 0).toString(), cell), 1);
        auto *button = new QToolButton(cell);
        button->setObjectName(QStringLiteral("gclButton"));
        button->setText(QStringLiteral("..."));
        button->setAutoRaise(true);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, row] {
            m_panel->detailGrid()->setCurrentIndex(m_panel->detailModel()->index(row, 1));
            gs(6);
        });
        detail->setIndexWidget(lines->index(row, 0), cell);
    }
}

void Frmys::gs(int lb, int col, const QString &text)
{
    const qint64 rowId = sheetRowId();
    if (rowId == 0)
        return;
    const int line = sheetLine();
    int shown = line;
    QString error;
    SheetEdit edit = SheetEdit::Nothing;
    switch (lb) {
    case 1:
        edit = m_sheet->insertLine(rowId, line, &shown, &error);
        break;
    case 2: {
        int first = line;
        int last = line;
        for (const QModelIndex &index : m_panel->detailGrid()->selectionModel()->selectedIndexes()) {
            first = qMin(first, index.row() + 1);
            last = qMax(last, index.row() + 1);
        }
        if (line == 0)
            return;
        edit = m_sheet->deleteLines(rowId, first, last, &error);
        shown = first;
        break;
    }
    case 3:
        m_sheet->copyLine(rowId, line);
        return;
    case 4:
        edit = m_sheet->pasteLine(rowId, line, &shown, &error);
        break;
    case 5:
        saveSheetCell(rowId, line, col, text);
        return;
    case 6: {
        Forgs *window = graphicFormulaWindow ? graphicFormulaWindow() : nullptr;
        if (!window)
            return;
        if (line > 0) {
            SqlTableModel *lines = m_panel->detailModel();
            window->showLine(lines->value(line - 1, int(SheetColumn::Formula)).toString(),
                             lines->value(line - 1, int(SheetColumn::Calculation)).toString(),
                             CellDelegate::editText(lines->value(line - 1, int(SheetColumn::Quantity))));
        }
        // The window outlives this one: it may only reach a window that is there.
        window->resultTarget = [self = QPointer<Frmys>(this)](const GraphicFormulaResult &result) {
            return self && self->storeGraphicFormula(result);
        };
        if (m_runForgs)
            m_runForgs(*window);
        else
            window->exec();
        return;
    }
    default:
        return;
    }
    if (edit == SheetEdit::Refused)
        m_prompter.info(cellNotSavedMessage());
    else if (edit == SheetEdit::Failed)
        m_prompter.exclamation(error);
    showSheet(rowId, shown);
}

void Frmys::saveSheetCell(qint64 rowId, int line, int column, const QString &text)
{
    if (rowId == 0)
        return;
    QString error;
    const SheetEdit edit = m_sheet->saveCell(rowId, line, SheetColumn(column), text, &error);
    if (edit == SheetEdit::Refused)
        m_prompter.info(cellNotSavedMessage());
    else if (edit == SheetEdit::Failed)
        m_prompter.exclamation(error);
    showSheet(rowId, line);
}

bool Frmys::storeGraphicFormula(const GraphicFormulaResult &result)
{
    const qint64 rowId = sheetRowId();
    if (rowId == 0 || m_panel->detailTab() != DetailTab::Quantities || m_panel->detailModel()->rowCount() == 0)
        return false;
    const int line = qMax(1, sheetLine());
    QString error;
    const SheetEdit edit =
        m_sheet->storeFormulaResult(rowId, line, result.calculation, result.name, result.record, &error);
    if (edit == SheetEdit::Refused)
        m_prompter.info(cellNotSavedMessage());
    else if (edit == SheetEdit::Failed)
        m_prompter.exclamation(error);
    showSheet(rowId, line);
    return edit == SheetEdit::Saved;
}

} // namespace Quadrel
