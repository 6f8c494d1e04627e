/*
 * Runs the report viewer: a tree of the project's reports and folders, a print preview of one
 * report, and a toolbar for printing, batch export, design and entry editing. Items are found by
 * the name shown in the tree and are laid out through loadview, layoutLoaded and the preparation
 * step, with the bold-border and blank-row switches applied to a copy of the template. m_shown,
 * m_loaded and m_layouts hold the report on screen, and the preview's callback reads m_layouts.
 * Printing and export lay out the ticked reports, numbering pages on from one report to the next.
 */
#include "reports/ui/frmview.h"

#include "common/appstate.h"
#include "common/askfilename.h"
#include "common/programfolder.h"
#include "engine/feetotals.h"
#include "engine/fullcomputation.h"
#include "platform/report/preview/reportpreview.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/xlsx/workbookmerge.h"
#include "reports/reportpreparation.h"
#include "reports/reportselection.h"
#include "reports/reportdesign.h"
#include "reports/ui/frmbbsj.h"
#include "reports/ui/frmnew.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Per-item data in column 0: the entry's database id and whether the entry is a folder.
constexpr int IdRole = Qt::UserRole;
constexpr int FolderRole = Qt::UserRole + 1;

// A null item counts as a report, not a folder.
bool isFolder(const QTreeWidgetItem *item)
{
    return item && item->data(0, FolderRole).toBool();
}

} // namespace

Frmview::Frmview(AppState &state, FeeTotals &totals, Prompter &prompter, FileDialogs &dialogs,
                 QWidget *parent)
    : QWidget(parent), m_state(state), m_totals(totals), m_prompter(prompter), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Frmview"));
    // Default hooks: opening a file goes to the desktop, and the pending computation runs zjs over
    // the current item. When dialog is false the printer setup accepts the printer as it is.
    m_open = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    pendingComputation = [this](QString *error) {
        return zjs(m_state.projectContext(), m_state.currentItemCode, m_state.exchangeRate, m_totals, error);
    };
    m_printerSetup = [this](QPrinter &printer, bool dialog) {
        if (!dialog)
            return true;
        QPrintDialog ask(&printer, this);
        return ask.exec() == QDialog::Accepted;
    };
    m_hasDefaultPrinter = [] { return hasDefaultPrinter(); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tools = new QToolBar(this);
    m_tools->setObjectName(QStringLiteral("abFiles"));
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_tools);
    auto *split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split, 1);

    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("Tree1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_preview = new QPrintPreviewWidget(split);
    m_preview->setObjectName(QStringLiteral("GRPrintViewer1"));
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 800});

    const QString backgroundFile = programFile(QStringLiteral("报表背景.bmp"));
    if (QFileInfo::exists(backgroundFile))
        m_background.load(backgroundFile);
    // The preview reads m_layouts through this callback, so changing m_layouts and calling
    // updatePreview redraws it.
    connectReportPreview(
        m_preview, [this] { return m_layouts; }, m_background);
    // Page Up and Page Down turn the preview's pages wherever the focus is
    // inside it.
    m_preview->installEventFilter(this);
    for (QGraphicsView *view : m_preview->findChildren<QGraphicsView *>()) {
        view->installEventFilter(this);
        // The pointer far inside the page brings back a hidden item tree.
        view->viewport()->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
    }

    // A click always starts from page one and lays the report out again, even when it is already
    // shown.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        m_state.pageNumber = 1;
        loadview(item->text(0));
    });
    buildTools();
}

Frmview::~Frmview() = default;

void Frmview::buildTools()
{
    const auto add = [this](const char *id, const char *caption, const char *tip) {
        QAction *action = m_tools->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(id));
        action->setToolTip(QString::fromUtf8(tip));
        return action;
    };
    // Every tool starts the page numbers afresh.
    const auto tool = [this, add](const char *id, const char *caption, const char *tip, std::function<void()> work) {
        QAction *action = add(id, caption, tip);
        connect(action, &QAction::triggered, this, [this, work] {
            m_state.pageNumber = 1;
            work();
        });
        return action;
    };
    tool("butprint", "打印", "报表打印输出", [this] { printReports(); });
    tool("butexcel", "EXCEL", "批量导出EXCEL", [this] { dcexcel(ReportExportKind::Excel); });
    tool("butpdf", "PDF", "批量导出PDF", [this] { dcexcel(ReportExportKind::Pdf); });
    tool("butset", "设计", "报表格式设计", [this] { designReport(); });
    tool("butnew", "新建", "新建报表", [this] { newReport(); });
    tool("butopen", "属性", "打开报表", [this] { editReport(); });
    tool("butsave", "另存", "另存为报表", [this] { saveReport(); });
    // The two switches react to toggled rather than triggered, so setChecked from code would also
    // run them if their signals were not blocked.
    QAction *bold = add("butbold", "加粗", "报表边框加粗");
    bold->setCheckable(true);
    connect(bold, &QAction::toggled, this, [this](bool on) {
        m_state.pageNumber = 1;
        setBoldBorders(on);
    });
    QAction *blank = add("butblank", "空行", "报表自动加空行");
    blank->setCheckable(true);
    connect(blank, &QAction::toggled, this, [this](bool on) {
        m_state.pageNumber = 1;
        setBlankRows(on);
    });
}

QAction *Frmview::tool(const QString &id) const
{
    return m_tools->findChild<QAction *>(id);
}

bool Frmview::LoadReportTree()
{
    // With no open project, nothing is read and the tree keeps its items.
    if (!m_state.projectConnection.isOpen())
        return false;
    ReportTree tree;
    QString error;
    if (!Quadrel::LoadReportTree(m_state.projectConnection, &tree, &error)) {
        if (!error.isEmpty())
            m_prompter.exclamation(error);
        return false;
    }
    // Ticks are kept across a reload by entry id, so reports keep their ticks after the tree is
    // rebuilt.
    QSet<qint64> ticked;
    for (QTreeWidgetItem *item : qAsConst(m_items)) {
        if (item->checkState(0) == Qt::Checked)
            ticked.insert(item->data(0, IdRole).toLongLong());
    }
    m_tree->clear();
    m_items.clear();
    for (const ReportTreeNode &node : qAsConst(tree.nodes)) {
        // node.parent indexes m_items, so every parent must come before its children in
        // tree.nodes.
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(m_tree)
                                                : new QTreeWidgetItem(m_items.at(node.parent));
        item->setText(0, node.name);
        item->setData(0, IdRole, node.id);
        item->setData(0, FolderRole, node.isFolder());
        // Only reports take a tick: a folder is never printed or exported.
        if (node.isFolder()) {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        } else {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, ticked.contains(node.id) ? Qt::Checked : Qt::Unchecked);
        }
        m_items.append(item);
    }
    m_tree->expandAll();
    // tree.selected is an index into the same order as m_items.
    if (tree.selected >= 0)
        m_tree->setCurrentItem(m_items.at(tree.selected));
    m_treeLoaded = true;
    return true;
}

void Frmview::showReports()
{
    // The tree is read only once, until releaseProject clears it, and a failed read shows nothing.
    if (!m_treeLoaded && !LoadReportTree())
        return;
    loadSelected();
}

void Frmview::loadSelected()
{
    if (QTreeWidgetItem *item = selectedItem())
        loadview(item->text(0));
}

std::optional<ReportLayout> Frmview::layoutFor(const QString &name, int firstPage, QString *failure,
                                               Canceller *canceller, bool *cancelled)
{
    // Unlike loadview, this runs no pending computation and does not touch the preview. It is used
    // for printing and export.
    LoadedReport loaded;
    const ReportLoadStatus status =
        Quadrel::loadview(m_state.projectConnection, name, m_state.currentItemCode, &loaded, failure);
    if (status != ReportLoadStatus::Loaded)
        return std::nullopt;
    // layoutLoaded returns no layout only when the query was stopped, so an empty result here
    // means cancelled. A report that failed to load returns earlier and leaves *cancelled as it
    // was.
    std::optional<ReportLayout> layout = layoutLoaded(loaded, firstPage, nullptr, canceller);
    *cancelled = !layout;
    return layout;
}

std::optional<ReportLayout> Frmview::layoutLoaded(const LoadedReport &loaded, int firstPage, QString *message,
                                                  Canceller *canceller)
{
    // Works on a copy, so the switches never change the loaded template that saveReport writes.
    ReportTemplate report = loaded.report;
    if (m_boldBorders)
        report.borderWidth = 2;
    if (m_blankRows)
        report.fillBlankRows = true;
    const PreparedReport prepared = prepareReport(m_state, m_totals, report, canceller);
    if (message)
        *message = prepared.message;
    if (prepared.cancelled)
        return std::nullopt;
    return layoutReport(report, prepared.parameters, prepared.data, firstPage);
}

bool Frmview::computePending()
{
    QString error;
    if (!pendingComputation || pendingComputation(&error))
        return true;
    if (!error.isEmpty())
        m_prompter.exclamation(error);
    return false;
}

bool Frmview::loadview(const QString &name)
{
    // The pending computation must succeed before any report is laid out. A failed one shows its
    // error and nothing loads.
    if (!m_state.projectConnection.isOpen() || !computePending())
        return false;
    LoadedReport loaded;
    if (Quadrel::loadview(m_state.projectConnection, name, m_state.currentItemCode, &loaded)
        != ReportLoadStatus::Loaded)
        return false;
    showLoaded(loaded);
    return true;
}

void Frmview::showLoaded(const LoadedReport &loaded)
{
    QString message;
    std::optional<ReportLayout> layout;
    {
        // The cancellable step is scoped so its progress ends before any message box appears.
        const std::unique_ptr<Canceller> step = m_prompter.cancellableStep(reportQueryStepText());
        layout = layoutLoaded(loaded, m_state.pageNumber, &message, step.get());
    }
    if (!layout) {
        // A stopped query shows nothing, and is not run again by itself.
        releaseShown();
        m_prompter.exclamation(message);
        return;
    }
    m_shown = loaded.name;
    m_loaded = loaded;
    // The preview shows only one layout at a time.
    m_layouts = {*layout};
    m_preview->updatePreview();
    // A form that reads no rows at all (a cover) has nothing to say; a
    // query that cannot run does.
    if (!message.isEmpty() && !loaded.report.query.trimmed().isEmpty())
        m_prompter.exclamation(message);
}

void Frmview::reloadShown()
{
    // Nothing shown means nothing is reloaded.
    if (!m_shown.isEmpty())
        loadview(m_shown);
}

void Frmview::releaseProject()
{
    // Clearing the tree and m_treeLoaded makes the next showReports read the tree from the new
    // project.
    m_tree->clear();
    m_items.clear();
    m_treeLoaded = false;
    releaseShown();
}

void Frmview::releaseShown()
{
    m_shown.clear();
    m_loaded = LoadedReport();
    m_layouts.clear();
    m_preview->updatePreview();
}

QTreeWidgetItem *Frmview::selectedItem() const
{
    return m_tree->currentItem();
}

qint64 Frmview::selectedId() const
{
    const QTreeWidgetItem *item = selectedItem();
    // Returns 0 when no item is current.
    return item ? item->data(0, IdRole).toLongLong() : 0;
}

QStringList Frmview::tickedReports() const
{
    QStringList names;
    for (const QTreeWidgetItem *item : m_items) {
        if (!isFolder(item) && item->checkState(0) == Qt::Checked)
            names.append(item->text(0));
    }
    return names;
}

void Frmview::setTicked(const QString &name, bool ticked)
{
    for (QTreeWidgetItem *item : qAsConst(m_items)) {
        if (!isFolder(item) && item->text(0) == name)
            item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void Frmview::tickDefaultReports()
{
    // Builds a tree of names and kinds only, one node per item in m_items order, so ticks[i] lines
    // up with m_items[i].
    ReportTree tree;
    for (const QTreeWidgetItem *item : qAsConst(m_items)) {
        ReportTreeNode node;
        node.name = item->text(0);
        node.kind = isFolder(item) ? ReportEntryKind::Folder : ReportEntryKind::Report;
        tree.nodes.append(node);
    }
    const QVector<bool> ticks = defaultExportReports(tree);
    for (int i = 0; i < m_items.size(); ++i) {
        // Adds ticks without clearing any, although dcexcel calls this only when nothing is
        // ticked.
        if (ticks.at(i))
            m_items.at(i)->setCheckState(0, Qt::Checked);
    }
}

// The ticked reports in tree order, their pages numbered on from one
// report to the next.
QVector<ReportForExport> Frmview::tickedLayouts(QStringList *failed, bool *cancelled)
{
    QVector<ReportForExport> reports;
    // Numbering starts from m_state.pageNumber. For example, if the first report ends on page 3,
    // nextPageNumber gives 4 for the second report.
    int page = m_state.pageNumber;
    const std::unique_ptr<Canceller> step = m_prompter.cancellableStep(reportQueryStepText());
    *cancelled = false;
    for (const QString &name : tickedReports()) {
        QString failure;
        std::optional<ReportLayout> layout = layoutFor(name, page, &failure, step.get(), cancelled);
        // Stopping any one query drops every layout already made.
        if (*cancelled)
            return {};
        if (!layout) {
            // A report that fails to load is skipped and listed with its reason, and the rest
            // still go ahead.
            failed->append(failure.isEmpty() ? name : name + QStringLiteral("：") + failure);
            continue;
        }
        page = layout->nextPageNumber();
        reports.append({name, *layout});
    }
    return reports;
}

void Frmview::printReports()
{
    // The layouts are made from the ticked list, not from the preview.
    if (!m_state.projectConnection.isOpen() || !computePending())
        return;
    QVector<ReportLayout> job;
    QStringList names;
    QStringList failed;
    bool cancelled = false;
    for (const ReportForExport &report : tickedLayouts(&failed, &cancelled)) {
        job.append(report.layout);
        names.append(report.name);
    }
    if (cancelled) {
        // After a stop nothing prints, not even the reports that were already laid out.
        m_prompter.exclamation(reportQueryCancelledMessage());
        return;
    }
    if (!failed.isEmpty())
        m_prompter.exclamation(unwrittenReportsMessage(failed));
    // Nothing ticked: the report on screen, and the user picks the printer.
    const bool dialog = job.isEmpty();
    if (dialog) {
        job = m_layouts;
        names = QStringList {m_loaded.name};
    }
    // Nothing ticked and nothing on screen: nothing to print.
    if (job.isEmpty())
        return;
    printLayouts(job, dialog, printFileTitle(outputBaseName(m_state.projectPath, m_state.currentItemName), names));
}

bool Frmview::printLayouts(const QVector<ReportLayout> &job, bool dialog, const QString &fileTitle)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(fileTitle);
    const bool printerThere = m_hasDefaultPrinter();
    // Without a default printer the dialog is shown even for a ticked batch.
    const bool ask = dialog || !printerThere;
    const QString folder = reportExportFolder();
    if (ask) {
        // A print to a file goes where the exports go, named as they are:
        // the dialog offers that file, and keeps the printer chosen when
        // there is one (a printer chosen there prints to no file).
        QDir().mkpath(folder);
        // Setting a file name switches QPrinter to PDF output, so with a printer present the
        // format is set back to native. The dialog then starts on that printer and still offers
        // the file.
        printer.setOutputFileName(unusedOutputPath(folder, fileTitle, QStringLiteral("pdf")));
        if (printerThere)
            printer.setOutputFormat(QPrinter::NativeFormat);
    }
    if (!m_printerSetup(printer, ask))
        return false;
    QString error;
    // The background image drawn in the preview is passed to the print as well.
    if (!Quadrel::printReports(printer, job, &error, m_background)) {
        m_prompter.exclamation(printFailureMessage(error));
        return false;
    }
    // Only a print to a PDF file has something to offer the user afterwards.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const QString file = printer.outputFileName();
        offerWrittenFiles(m_prompter, {file}, QFileInfo(file).absolutePath(), m_open);
    }
    return true;
}

QString Frmview::dcexcel(ReportExportKind kind)
{
    // Returns the export folder for PDF, the merged workbook path for Excel, and an empty string
    // on any stop or failure.
    if (!m_state.projectConnection.isOpen() || !computePending())
        return {};
    // The tree may never have been shown, so it is read here to have reports to tick.
    if (!m_treeLoaded)
        LoadReportTree();
    m_state.pageNumber = 1;
    // With no ticks, the default reports are ticked, and the ticks stay on the tree after the
    // export.
    if (tickedReports().isEmpty())
        tickDefaultReports();
    QStringList failed;
    bool cancelled = false;
    const QVector<ReportForExport> reports = tickedLayouts(&failed, &cancelled);
    if (cancelled) {
        m_prompter.exclamation(reportQueryCancelledMessage());
        return {};
    }
    if (!failed.isEmpty())
        m_prompter.exclamation(unwrittenReportsMessage(failed));
    if (reports.isEmpty())
        return {};
    const QString base = outputBaseName(m_state.projectPath, m_state.currentItemName);
    QString error;
    if (kind == ReportExportKind::Pdf) {
        const QString folder = reportExportFolder();
        // PDF export writes a file per report into the export folder. Errors are shown, but any
        // files written are still offered.
        const QStringList files = exportReports(reports, kind, folder, base, &error);
        if (!error.isEmpty())
            m_prompter.exclamation(error);
        if (files.isEmpty())
            return {};
        offerWrittenFiles(m_prompter, files, folder, m_open);
        return folder;
    }
    // Excel export merges every report into one workbook, using the program and install folders
    // for the merge.
    MergeFolders where;
    where.programFolder = programFolder();
    where.installFolder = QCoreApplication::applicationDirPath();
    const QString merged = exportReportWorkbook(reports, base, where, &error);
    if (!error.isEmpty())
        m_prompter.exclamation(error);
    if (!merged.isEmpty())
        offerWrittenFiles(m_prompter, {merged}, merged, m_open);
    return merged;
}

void Frmview::reloadTree(qint64 select)
{
    // The item whose id matches select becomes current, and that report is shown. If the reload
    // fails, the old items are searched.
    LoadReportTree();
    for (QTreeWidgetItem *item : qAsConst(m_items)) {
        if (item->data(0, IdRole).toLongLong() == select)
            m_tree->setCurrentItem(item);
    }
    loadSelected();
}

// Says why the report dialog's entry was refused; the dialog stays open then.
bool Frmview::refused(ReportEditStatus status, bool creating, const QString &name, const QString &error)
{
    // For Failed and BadTemplate the caller's error text is the message. Other statuses get a
    // standard message, and an empty one means the entry is accepted.
    const bool reasoned = status == ReportEditStatus::Failed || status == ReportEditStatus::BadTemplate;
    const QString message = reasoned ? error : reportEditMessage(status, creating, name);
    if (message.isEmpty())
        return false;
    m_prompter.exclamation(message);
    return true;
}

void Frmview::newReport()
{
    if (!m_state.projectConnection.isOpen())
        return;
    Frmnew dialog(m_prompter, m_dialogs, QStringLiteral("新建报表"), this);
    qint64 added = 0;
    // The new entry's id comes back through added. The current item's id is passed to addReport, 0
    // when nothing is current.
    dialog.confirmed = [this, &added](const ReportEntryInput &entry) {
        QString error;
        ReportEditStatus status = checkReportEntry(entry, &error);
        if (status == ReportEditStatus::Done)
            status = addReport(m_state.projectConnection, selectedId(), entry, &added, &error);
        // Returning true lets the dialog close; a refused entry keeps it open.
        return !refused(status, true, entry.name, error);
    };
    if (dialogAccepted(dialog) && added > 0)
        reloadTree(added);
}

void Frmview::editReport()
{
    const qint64 id = selectedId();
    ReportEntryInput entry;
    // With nothing current the id is 0, and the dialog opens only if readReportEntry finds that
    // entry.
    if (!m_state.projectConnection.isOpen() || !readReportEntry(m_state.projectConnection, id, &entry))
        return;
    Frmnew dialog(m_prompter, m_dialogs, QStringLiteral("报表属性"), this);
    dialog.setEntry(entry);
    bool changed = false;
    dialog.confirmed = [this, id, &changed](const ReportEntryInput &edited) {
        QString error;
        ReportEditStatus status = checkReportEntry(edited, &error);
        if (status == ReportEditStatus::Done)
            status = updateReport(m_state.projectConnection, id, edited, &error);
        if (refused(status, false, edited.name, error))
            return false;
        // A status that is not Done and not refused closes the dialog without reloading the tree.
        changed = status == ReportEditStatus::Done;
        return true;
    };
    if (dialogAccepted(dialog) && changed)
        reloadTree(id);
}

void Frmview::saveReport()
{
    if (m_shown.isEmpty())
        return;
    const QTreeWidgetItem *item = selectedItem();
    // The file dialog suggests the current item's name, or the shown report's name when no item is
    // current.
    const QString path
        = AskFileName(m_dialogs, m_prompter, item ? item->text(0) : m_shown, FileDialogMode::Save,
                      programFile(QStringLiteral("报表文件")), QStringLiteral("另存当前报表"),
                      QStringLiteral("报表文件|*.qdrt|"), QStringLiteral("qdrt"), QStringLiteral("qdrt"));
    if (path.isEmpty())
        return;
    QString error;
    // Saves the template as loaded, without the bold-border or blank-row changes.
    if (!m_loaded.report.saveToFile(path, &error))
        m_prompter.exclamation(error);
}

void Frmview::designReport()
{
    const QTreeWidgetItem *item = selectedItem();
    if (!m_state.projectConnection.isOpen() || !item || isFolder(item))
        return;
    const QString name = item->text(0);
    ReportForDesign design;
    if (openReportForDesign(m_state.projectConnection, name, &design) != ReportDesignOpen::Opened)
        return;
    // A template that cannot be read still opens, as a blank report, after a warning.
    if (!design.loadError.isEmpty())
        m_prompter.exclamation(QStringLiteral("报表模板无法读取，打开的是空白报表：") + design.loadError);
    Frmbbsj designer(m_state, m_totals, m_prompter, m_dialogs, design, window());
    std::optional<ReportTemplate> posted;
    designer.posted = [&posted](const ReportTemplate &report) { posted = report; };
    runDialog(designer);
    m_state.pageNumber = 1;
    // Cancelled after a post: the posted template is shown directly, without reading the project
    // again. Any other ending reloads the report from the project.
    if (designer.outcome() == Frmbbsj::Outcome::Cancelled && posted) {
        LoadedReport shown;
        shown.id = design.id;
        shown.name = name;
        shown.title = reportDocumentTitle(name, m_state.currentItemCode);
        shown.report = *posted;
        showLoaded(shown);
        return;
    }
    // Closed: the report as the project now stores it.
    loadview(name);
}

void Frmview::setBoldBorders(bool on)
{
    m_boldBorders = on;
    if (QAction *action = tool(QStringLiteral("butbold"))) {
        // Blocks toggled so that setting the check from code does not call this method again or
        // reset the page number.
        const QSignalBlocker quiet(action);
        action->setChecked(on);
    }
    // Lays out the current item again so the change shows at once.
    loadSelected();
}

void Frmview::setBlankRows(bool on)
{
    m_blankRows = on;
    if (QAction *action = tool(QStringLiteral("butblank"))) {
        const QSignalBlocker quiet(action);
        action->setChecked(on);
    }
    loadSelected();
}

void Frmview::turnPage(int step)
{
    // Keeps the page between 1 and the page count, with at least 1. From page 1 with step -1 the
    // result is qBound(1, 0, n), which is 1, and an empty preview stays at 1.
    const int page = qBound(1, m_preview->currentPage() + step, qMax(1, m_preview->pageCount()));
    m_preview->setCurrentPage(page);
}

bool Frmview::eventFilter(QObject *watched, QEvent *event)
{
    // Coordinates are in the watched object's own frame. Only a point past x 800 and y 150 calls
    // pointerFarInside, which is skipped when unset.
    if (event->type() == QEvent::MouseMove && pointerFarInside) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (at.x() > 800 && at.y() > 150)
            pointerFarInside();
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            turnPage(key == Qt::Key_PageUp ? -1 : 1);
            // Page Up and Page Down are consumed, so the preview's own views never scroll on them.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Quadrel
