/*
 * Ties the project session to the main window and registers most of the window's commands. The
 * controller owns the file dialogs and the ProjectSession and gives the session hooks that create,
 * refresh and drop the single estimate window (Frmys) as projects open, change connection and
 * close. After a project closes, that window is hidden and kept as a spare for the next opening,
 * unless the program is shutting down. Commands that act on the estimate window go through
 * onWindow, which looks the window up at click time and does nothing when there is none. The
 * library, price, calculator, handbook and import windows are created on first use and then kept.
 */
#include "shell/ui/projectcontroller.h"

#include "common/askfilename.h"
#include "common/fileutil.h"
#include "common/programfolder.h"
#include "engine/consumption.h"
#include "engine/feeformulas.h"
#include "engine/feeparents.h"
#include "estimate/ui/forgs.h"
#include "estimate/ui/frmjsq.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "libraries/ui/frmdek.h"
#include "libraries/ui/frmjgk.h"
#include "libraries/ui/frmsc.h"
#include "libraries/ui/frmjgwj.h"
#include "libraries/ui/frmnewjg.h"
#include "exchange/ui/frmdcwj.h"
#include "exchange/ui/frmdrgc.h"
#include "exchange/ui/frmex.h"
#include "exchange/ui/frmhbgc.h"
#include "exchange/foreignjet.h"
#include "exchange/foreignparadox.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/ui/widgets/qtfiledialogs.h"
#include "projectfiles/itemtree.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/ui/frmtree.h"
#include "projectfiles/settingsdatabase.h"
#include "reports/reportexport.h"
#include "reports/ui/frmview.h"
#include "settings/ui/frmfl.h"
#include "settings/ui/frmgcbl.h"
#include "settings/ui/frmsjf.h"
#include "settings/ui/frmxx.h"
#include "shell/statusmessages.h"
#include "shell/ui/mdiform1.h"

#include <QAction>
#include <QMdiArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QUrl>
#include <QTableView>

namespace Quadrel {

// The main window's prompter and settings database are dereferenced here, so MDIForm1 must have
// built them before it builds this controller.
ProjectController::ProjectController(MDIForm1 &main)
    : QObject(&main),
      m_main(main),
      m_state(main.state()),
      m_dialogs(std::make_unique<QtFileDialogs>(&main)),
      m_session(std::make_unique<ProjectSession>(main.state(), main.prompter(), &main.settingsDatabase()))
{
    // Hooks are set before any command is registered, so no opening can reach the session without
    // them.
    m_session->setHooks(sessionHooks());
    registerCommands();
}

ProjectController::~ProjectController() = default;

Frmys *ProjectController::window() const
{
    return m_frmys.data();
}

FileDialogs &ProjectController::fileDialogs()
{
    return *m_dialogs;
}

SessionHooks ProjectController::sessionHooks()
{
    SessionHooks hooks;
    // The rebuild of consumption lists belongs to the opening that asks for
    // it: its statements live on the connections as they are then.
    hooks.upgrade.makeAddrcj = [this] { return makeUpgradeAddrcjHook(m_state.projectContext()); };
    // Connection and item code are read when the hook runs, not when it is made, so an upgrade
    // works on the project being opened.
    hooks.upgrade.sjfyb = [this](FeeParentScope scope, QString *error) {
        return sjfyb(m_state.projectConnection, scope, m_state.currentItemCode, error);
    };
    // With no estimate window there is nothing to bring up to date, so the hook reports success.
    hooks.zjs = [this](QString *error) { return !m_frmys || m_frmys->zjs(error); };
    hooks.projectOpened = [this](const ProjectLoadResult &result) {
        // Reuses the current or spare window, so a reopened project keeps the same MDI child.
        Frmys *window = ensureWindow();
        window->projectOpened(result);
        // Only copies under the program folder whose names start with "~$" are remembered; the
        // later clean-up touches nothing else.
        if (m_state.workingCopyPath.startsWith(programFolder() + QStringLiteral("/~$")))
            m_main.rememberWorkingCopy(m_state.workingCopyPath);
        m_main.refreshRecentTools();
        m_main.refreshModified();
        m_main.refreshWindowTools();
    };
    // A connection change only refreshes an existing window; it never creates one.
    hooks.connectionChanged = [this] {
        if (!m_frmys)
            return;
        // "[*]" is the placeholder Qt's window-modified mark fills in, so refreshModified can show
        // unsaved changes in the title.
        m_frmys->setWindowTitle(m_state.projectPath + QStringLiteral("[*]"));
        m_frmys->loadbg(m_state.currentTableKey);
        if (m_state.workingCopyPath.startsWith(programFolder() + QStringLiteral("/~$")))
            m_main.rememberWorkingCopy(m_state.workingCopyPath);
        m_main.refreshRecentTools();
    };
    hooks.showSettingsDialog = [this](const SettingsDialogRequest &request) {
        // Needs both a window and a current item code; otherwise the request is dropped without a
        // word.
        if (!m_frmys || m_state.currentItemCode.isEmpty())
            return;
        SettingsDialogPreset preset;
        preset.mode = request.mode;
        preset.projectName = request.projectName;
        preset.compileDate = request.compileDate;
        m_frmys->showSettings(preset);
    };
    // The report pane holds the project's report rows: they go before the
    // connection closes.
    hooks.projectClosing = [this] {
        if (m_frmys)
            m_frmys->reportView()->releaseProject();
    };
    hooks.projectClosed = [this] {
        // Order matters: the project tools are switched off and the clean-up timer started before
        // the window goes. The modified mark and window tools are refreshed after dropWindow, so
        // they see no estimate window in front.
        m_main.closecd(1, false);
        m_main.startWorkingCopyCleanup();
        dropWindow();
        m_main.refreshModified();
        m_main.refreshWindowTools();
    };
    return hooks;
}

// Returns the one estimate window, creating it only when there is neither a live window nor a
// spare with its sub-window.
Frmys *ProjectController::ensureWindow()
{
    if (m_frmys)
        return m_frmys;
    // A spare is used only while both it and its sub-window are set; startOver resets it before it
    // is shown again.
    if (m_spare && m_spareSub) {
        m_frmys = m_spare;
        m_sub = m_spareSub;
        m_spare = nullptr;
        m_spareSub = nullptr;
        m_frmys->startOver();
        m_sub->showMaximized();
        return m_frmys;
    }
    auto *window = new Frmys(m_state, *m_session, m_main.prompter(), *m_dialogs, m_main);
    m_frmys = window;
    // The window reaches the shared graphic-formula window through this controller rather than
    // owning one.
    window->graphicFormulaWindow = [this] { return graphicFormulaWindow(); };
    // Queued: the opening closes the project whose window sent the request.
    connect(window, &Frmys::openSharedFileRequested, this,
            [this](const QString &path) { openProject(path, true); }, Qt::QueuedConnection);
    // The sub-window is named so it can be found by object name.
    m_sub = m_main.mdiArea()->addSubWindow(window);
    m_sub->setObjectName(QStringLiteral("FrmysWindow"));
    m_sub->showMaximized();
    // Watched so that the estimate commands follow this window as it comes to the front or leaves
    // it.
    m_main.watchSubWindow(m_sub);
    return window;
}

// Both members are cleared before anything else, so a call made while the window is hidden sees no
// window.
void ProjectController::dropWindow()
{
    QMdiSubWindow *sub = m_sub;
    Frmys *window = m_frmys;
    m_sub = nullptr;
    m_frmys = nullptr;
    if (!sub)
        return;
    sub->hide();
    // While the program shuts down the window goes with the rest.
    if (m_state.appClosing.isEmpty() && window) {
        m_spare = window;
        m_spareSub = sub;
    } else {
        // deleteLater lets the sub-window finish any event it is handling before it goes.
        sub->deleteLater();
    }
}

ProjectSession::OpenOutcome ProjectController::openProject(const QString &path, bool inPlace)
{
    // Set before opengcfile so the session reads the in-place choice for this opening.
    m_state.openInPlace = inPlace;
    const ProjectSession::OpenOutcome outcome = m_session->opengcfile(path);
    // A missing file opens the browser on its open tab, and only while the main window is shown.
    if (outcome == ProjectSession::OpenOutcome::Missing && !m_main.isHidden())
        showBrowser(Frmxd::Tabs::OpenOnly);
    return outcome;
}

void ProjectController::showBrowser(Frmxd::Tabs tabs)
{
    // The browser is created and loaded once, then reused; each call only chooses which tabs it
    // shows.
    if (!m_browser) {
        m_browser = new Frmxd(m_state, m_main.settingsDatabase(), m_main.prompter(), *m_dialogs, &m_main);
        m_browser->load();
    }
    m_browser->showTabs(tabs);
    const int answer = runDialog(*m_browser);
    // Any result other than Accepted, Cancel included, leaves everything as it was.
    if (answer != QDialog::Accepted)
        return;
    const BrowserChoice choice = m_browser->choice();
    if (choice.kind == BrowserChoice::Kind::NewProject)
        m_session->createProject(choice.plan);
    else if (choice.kind == BrowserChoice::Kind::OpenFile)
        openProject(choice.path, false);
    // Runs after either choice, whether or not the creation or opening worked.
    m_main.refreshRecentTools();
}

// Copies the session sets aside are only reported. Recovered copies are reported, and one of them
// is opened.
void ProjectController::recoverWorkingCopies()
{
    QStringList setAside;
    const QStringList recovered = m_session->recoverWorkingCopies(&setAside);
    if (!setAside.isEmpty()) {
        QStringList files;
        for (const QString &file : std::as_const(setAside))
            files << QDir::toNativeSeparators(file);
        m_main.prompter().info(QStringLiteral("上次意外退出时的工程没有恢复,其内容已另存为：\n") + files.join(QLatin1Char('\n'))
                               + QStringLiteral("\n打开工程时将打开上次保存的工程文件。"));
    }
    if (recovered.isEmpty())
        return;
    // A copy of the other family's extension needs the other library; the
    // open library's kind comes first.
    QString first = recovered.first();
    // Picks the first recovered file whose suffix matches the open library's extension, ignoring
    // case. For example, with the extension "abc" and files x.ABD and y.abc, y.abc is opened. When
    // no file matches, the first one is kept.
    for (const QString &file : recovered) {
        if (QFileInfo(file).suffix().compare(m_state.projectExtension, Qt::CaseInsensitive) == 0) {
            first = file;
            break;
        }
    }
    if (openProject(first, false) == ProjectSession::OpenOutcome::Opened && m_frmys) {
        // Which tables the last edits left pending was known only to the
        // program that crashed: the item is computed whole before its totals
        // are shown.
        m_frmys->computeCost();
    }
    QStringList files;
    for (const QString &file : recovered)
        files << QDir::toNativeSeparators(file);
    // Every recovered file is listed; the "opened" note is added only when the opening succeeded,
    // i.e. the project path equals the file tried.
    m_main.prompter().info(QStringLiteral("上次意外退出时的工程已恢复为：\n") + files.join(QLatin1Char('\n'))
                           + (m_state.projectPath == first
                                  ? QStringLiteral("\n已打开[") + FileTitle(first) + QStringLiteral("]。")
                                  : QString()));
}

// The filter reads edition word + filterWord + "|*." + extension, and the extension also serves as
// the default. An empty path means the dialog was cancelled.
void ProjectController::askAndOpen(const QString &title, const QString &filterWord, bool inPlace)
{
    const QString ext = m_state.projectExtension;
    const QString path = AskFileName(*m_dialogs, m_main.prompter(), QString(), FileDialogMode::Open,
                                     programFile(QStringLiteral("我的工程")), title,
                                     m_state.editionWord + filterWord + QStringLiteral("|*.") + ext, ext, ext);
    if (!path.isEmpty())
        openProject(path, inPlace);
}

void ProjectController::registerCommands()
{
    // The browser on its new-project tab alone.
    m_main.registerTool(QStringLiteral("miFnew"), [this] { showBrowser(Frmxd::Tabs::NewOnly); });
    m_main.registerTool(QStringLiteral("miFopen"), [this] { showBrowser(Frmxd::Tabs::OpenOnly); });
    m_main.registerTool(QStringLiteral("miFopenfile"), [this] {
        askAndOpen(QStringLiteral("打开工程文件"), QStringLiteral("概预算"), false);
    });
    m_main.registerTool(QStringLiteral("miFgc"), [this] {
        askAndOpen(QStringLiteral("打开网络共享工程文件"), QStringLiteral("概预算文件"), true);
    });
    // Builds the four handlers file1 to file4 in one loop.
    for (int n = 1; n <= 4; ++n) {
        const QString id = QStringLiteral("file%1").arg(n);
        m_main.registerTool(id, [this, id] {
            // The path is read from the action's data at click time, so later refreshRecentTools
            // updates apply without registering again. An empty slot does nothing.
            const QString path = m_main.tool(id)->data().toString();
            if (!path.isEmpty())
                openProject(path, false);
        });
    }
    // Save, save as and the table commands follow the project: closecd
    // switches them with it.
    m_main.registerTool(QStringLiteral("miFSave"), [this] {
        // The recent list is refreshed even when the save fails.
        if (m_session->save())
            m_main.showStatusMessage(savedMessage(m_state.projectPath));
        m_main.refreshRecentTools();
    });
    m_main.registerTool(QStringLiteral("miFSaveAs"), [this] {
        if (m_session->saveAs(*m_dialogs, programFile(QStringLiteral("我的工程"))))
            m_main.showStatusMessage(savedMessage(m_state.projectPath));
    });
    m_main.registerTool(QStringLiteral("miEinsert"), [this] {
        if (m_frmys)
            m_frmys->addh(QString(), EntryMode::Insert);
    });
    m_main.registerTool(QStringLiteral("miFname"), [this] {
        if (!m_frmys)
            return;
        SettingsDialogPreset preset;
        preset.mode = SettingsMode::Properties;
        preset.page = settingsTabForTable(m_state.currentTableKey);
        m_frmys->showSettings(preset);
    });
    m_main.registerTool(QStringLiteral("miEdjjs"), [this] {
        if (m_frmys)
            m_frmys->editMaterialFeeRates();
    });
    m_main.registerTool(QStringLiteral("miEzjs"), [this] {
        if (m_frmys && m_frmys->computeCost())
            m_main.showStatusMessage(costComputedMessage(m_state));
    });
    // The window ticks them as its bands come and go, whoever moves them.
    m_main.registerTool(QStringLiteral("miEysc"), [this] {
        if (m_frmys)
            m_frmys->toggleTableBand();
    });
    m_main.registerTool(QStringLiteral("miEgcc"), [this] {
        if (m_frmys)
            m_frmys->toggleItemBand();
    });
    // Registered but disabled at first; they wait for an open project.
    for (const char *id : {"miFSave", "miFSaveAs", "miFname", "miEinsert", "miEzjs", "miEysc", "miEgcc"})
        m_main.setToolEnabled(QString::fromUtf8(id), false);
    // Checkable, so the window can tick them as its bands show and hide.
    m_main.tool(QStringLiteral("miEysc"))->setCheckable(true);
    m_main.tool(QStringLiteral("miEgcc"))->setCheckable(true);

    // Table files, library prices and the detail pane's consumption lines.
    const auto onWindow = [this](std::function<void(Frmys &)> command) {
        return [this, command] {
            if (m_frmys)
                command(*m_frmys);
        };
    };
    // Member function pointers convert into the std::function taking Frmys&, so each command runs
    // on the live window.
    m_main.registerTool(QStringLiteral("miEbc"), onWindow(&Frmys::saveTableFile));
    m_main.registerTool(QStringLiteral("miEopen"), onWindow(&Frmys::openTableFile));
    m_main.registerTool(QStringLiteral("miEbcjg"), onWindow(&Frmys::saveLibraryPrices));
    m_main.registerTool(QStringLiteral("popaddcl"), onWindow(&Frmys::addConsumptionRow));
    m_main.registerTool(QStringLiteral("popdel"), onWindow(&Frmys::deleteConsumptionRow));
    // The table files follow the project: closecd switches them with it.
    m_main.setToolEnabled(QStringLiteral("miEbc"), false);
    m_main.setToolEnabled(QStringLiteral("miEopen"), false);
    // 表四 dialogs: 统一设置材料来源 and 批量设置营改增税率; the window acts on
    // the master list only. The insert (miEinsert) reaches the
    // supplementary material dialog through the window's entry.
    m_main.registerTool(QStringLiteral("miEtycl"), onWindow(&Frmys::setMaterialSource));
    m_main.registerTool(QStringLiteral("miEygzxs"), onWindow(&Frmys::setVatRates));
    // Report export from the file menu: the report pane's ticks, or its
    // default set when none is ticked. closecd switches them with the project.
    m_main.registerTool(QStringLiteral("miFexcel"),
                        onWindow([](Frmys &w) { w.reportView()->dcexcel(ReportExportKind::Excel); }));
    m_main.registerTool(QStringLiteral("miFpdf"),
                        onWindow([](Frmys &w) { w.reportView()->dcexcel(ReportExportKind::Pdf); }));
    m_main.setToolEnabled(QStringLiteral("miFexcel"), false);
    m_main.setToolEnabled(QStringLiteral("miFpdf"), false);
    // Row operations: clipboard, moves, sort, delete, bookmarks. closecd and
    // the table bars switch them with the project and the table.
    m_main.registerTool(QStringLiteral("miECut"), onWindow([](Frmys &w) { w.cutRows(); }));
    m_main.registerTool(QStringLiteral("miECopy"), onWindow([](Frmys &w) { w.copyRows(); }));
    m_main.registerTool(QStringLiteral("miEPaste"), onWindow([](Frmys &w) { w.pasteRows(); }));
    m_main.registerTool(QStringLiteral("miEmove1"), onWindow([](Frmys &w) { w.moveRows(0); }));
    m_main.registerTool(QStringLiteral("miEmove2"), onWindow([](Frmys &w) { w.moveRows(1); }));
    m_main.registerTool(QStringLiteral("miEsort"), onWindow([](Frmys &w) { w.sortRows(); }));
    m_main.registerTool(QStringLiteral("miEDelete"), onWindow([](Frmys &w) { w.deleteRows(); }));
    m_main.registerTool(QStringLiteral("miEsetbq"), onWindow([](Frmys &w) { w.toggleBookmark(); }));
    m_main.registerTool(QStringLiteral("miEsetbq1"), onWindow([](Frmys &w) { w.gotoBookmark(-1); }));
    m_main.registerTool(QStringLiteral("miEsetbq2"), onWindow([](Frmys &w) { w.gotoBookmark(1); }));
    // All ten row commands start disabled.
    for (const char *id : {"miECut", "miECopy", "miEPaste", "miEmove1", "miEmove2", "miEsort", "miEDelete", "miEsetbq",
                           "miEsetbq1", "miEsetbq2"})
        m_main.setToolEnabled(QString::fromUtf8(id), false);

    // Library maintenance: the quota library window, the material and
    // machine libraries with their picker, the fee-rate editor. They work on
    // the open library, with or without a project.
    m_main.registerTool(QStringLiteral("middek"), [this] {
        // Only one quota library window: a second click brings its MDI sub-window, the parent of
        // Frmdek, to the front.
        if (m_frmdek) {
            m_main.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(m_frmdek->parentWidget()));
            m_main.refreshWindowTools();
            return;
        }
        // Created without a parent; adding it to the MDI area makes the new sub-window its parent.
        m_frmdek = new Frmdek(m_state, m_main.prompter(), fileDialogs());
        QMdiSubWindow *sub = m_main.mdiArea()->addSubWindow(m_frmdek);
        sub->showMaximized();
        m_main.watchSubWindow(sub);
    });
    // Builds a fresh modal picker on each call. libraryPickerMode goes back to 0 once the dialog
    // ends, whatever its answer.
    const auto libraries = [this](ResourceKind kind, PickerMode mode, LibraryPickTarget *target) {
        Frmjgk picker(m_state, m_main.prompter(), fileDialogs(), &m_main);
        picker.dkdek(kind);
        picker.setPickTarget(mode, target);
        runDialog(picker);
        m_state.libraryPickerMode = 0;
    };
    m_main.registerTool(QStringLiteral("midjgk"), [libraries] { libraries(ResourceKind::Material, PickerMode::Maintenance, nullptr); });
    m_main.registerTool(QStringLiteral("midjxk"), [libraries] { libraries(ResourceKind::Machine, PickerMode::Maintenance, nullptr); });
    // The detail pane's tab decides the kind: the materials tab picks materials, any other tab
    // picks machines. The window receives the pick.
    m_main.registerTool(QStringLiteral("popjg"), onWindow([libraries](Frmys &w) {
        libraries(w.libraryPanel()->detailTab() == DetailTab::Materials ? ResourceKind::Material : ResourceKind::Machine,
                  PickerMode::Estimate, &w);
    }));
    m_main.registerTool(QStringLiteral("midflk"), [this] {
        Frmfl editor(m_state.libraryConnection, m_main.prompter(), &m_main);
        runDialog(editor);
    });

    // Price files: the wizard and editor (not bound to a project), and
    // 采用信息价 / 选择价格表生成材料 on the project window, which closecd
    // and the table bars switch with the project and the table.
    m_main.registerTool(QStringLiteral("midjgwj"), [this] {
        // The wizard chooses or creates a price file. Cancel stops here.
        Frmnewjg wizard(*m_dialogs, m_main.prompter(), programFile(QStringLiteral("价格文件")), &m_main);
        if (!dialogAccepted(wizard))
            return;
        auto *editor = new Frmjgwj(*m_dialogs, m_main.prompter(), m_state.progress);
        // An editor whose file fails to load is deleted before it is ever shown.
        if (!editor->loadjgwj(wizard.fileToOpen(), Frmjgwj::PriceRows::All)) {
            delete editor;
            return;
        }
        QMdiSubWindow *sub = m_main.mdiArea()->addSubWindow(editor);
        sub->showMaximized();
        m_main.watchSubWindow(sub);
    });
    m_main.registerTool(QStringLiteral("miEjg"), onWindow(&Frmys::adoptMarketPrices));
    m_main.registerTool(QStringLiteral("miEdrjg"), onWindow(&Frmys::replaceFromPriceTable));
    // Waits for the project and table to enable it.
    m_main.setToolEnabled(QStringLiteral("miEjg"), false);

    // Quantities: the take-off sheet's popup (popgcl) and the two
    // calculators of the tool menu.
    m_main.registerTool(QStringLiteral("popadd"), onWindow([](Frmys &w) { w.gs(Frmys::SheetCommand::Insert); }));
    m_main.registerTool(QStringLiteral("popdelete"), onWindow([](Frmys &w) { w.gs(Frmys::SheetCommand::Delete); }));
    m_main.registerTool(QStringLiteral("popcopy"), onWindow([](Frmys &w) { w.gs(Frmys::SheetCommand::Copy); }));
    m_main.registerTool(QStringLiteral("poppase"), onWindow([](Frmys &w) { w.gs(Frmys::SheetCommand::Paste); }));
    m_main.registerTool(QStringLiteral("popgcl"),
                        onWindow([](Frmys &w) { w.gs(Frmys::SheetCommand::GraphicFormula); }));
    // Shown without blocking and raised, so it can stay open beside the estimate.
    m_main.registerTool(QStringLiteral("mifgs"), [this] {
        Forgs *window = graphicFormulaWindow();
        window->show();
        window->raise();
    });
    m_main.registerTool(QStringLiteral("mifjsq"), [this] {
        Frmjsq *window = calculatorWindow();
        window->show();
        window->raise();
    });

    // Data exchange: merging projects, rows from another project, imports of
    // external tables, the export by template workbooks.
    m_main.registerTool(QStringLiteral("miFhbwj"), [this] {
        // The merge dialog gets its own context. openProjectPath stays empty with no project open,
        // and upgrade comes from the open library.
        Frmhbgc::Context context;
        context.dialogs = m_dialogs.get();
        context.prompter = &m_main.prompter();
        context.initialFolder = programFile(QStringLiteral("我的工程"));
        context.editionWord = m_state.editionWord;
        context.extension = m_state.projectExtension;
        context.openProjectPath = m_session->isProjectOpen() ? m_state.projectPath : QString();
        context.upgrade = upgradeWithLibrary(m_state);
        Frmhbgc window(context, &m_main);
        // The merged project opens only when the dialog was accepted and its result file exists.
        if (!dialogAccepted(window) || !FileExists(window.result()))
            return;
        openProject(window.result(), false);
    });
    m_main.registerTool(QStringLiteral("miFyygc"), [this] {
        if (!m_frmys)
            return;
        Frmdrgc window(m_state, m_frmys->feeTotals(), m_main.prompter(), &m_main);
        if (!window.chooseReference(*m_dialogs))
            return;
        // Reports a 1-based row, so the grid's row 0 gives 1. It gives 0 when there is no window
        // or no valid current index.
        window.currentRow = [this] {
            const QModelIndex index = m_frmys ? m_frmys->grid()->currentIndex() : QModelIndex();
            return index.isValid() ? index.row() + 1 : 0;
        };
        window.taken = [this] {
            const QString key = m_state.currentTableKey;
            // Only the tables keyed but31 and but41 are reloaded after rows are taken.
            if (m_frmys && (key == QLatin1String("but31") || key == QLatin1String("but41")))
                m_frmys->loadbg(key);
        };
        runDialog(window);
    });
    // The import window stays (hidden) between imports, with its file and
    // mapping; the file dialog comes first every time.
    auto importWindow = std::make_shared<QPointer<Frmex>>();
    m_main.registerTool(QStringLiteral("miFyy"), [this, importWindow] {
        if (!m_frmys)
            return;
        if (!*importWindow) {
            auto *window = new Frmex(m_state, m_main.prompter(), &m_main);
            window->feeTotals = [this] { return m_frmys ? &m_frmys->feeTotals() : nullptr; };
            window->gridRowCount = [this] { return m_frmys ? m_frmys->grid()->model()->rowCount() : 0; };
            window->dialogs = m_dialogs.get();
            window->imported = [this](int rows) {
                if (m_frmys)
                    m_frmys->loadbg(m_state.currentTableKey);
                m_main.showStatusMessage(importedMessage(rows));
            };
            *importWindow = window;
        }
        Frmex *window = *importWindow;
        // Stops only when no file was chosen and the window holds no tables. A cancelled dialog
        // still reopens a window with earlier tables.
        if (!window->chooseFile(*m_dialogs) && window->tables()->count() == 0)
            return;
        runDialog(*window);
    });
    m_main.registerTool(QStringLiteral("miEex"), [this] {
        if (!m_frmys)
            return;
        ExportPlaces places;
        places.templateFolder = programFile(QStringLiteral("导出格式"));
        places.outputFolder = reportExportFolder();
        places.programFolder = programFolder();
        places.installFolder = QCoreApplication::applicationDirPath();
        Frmdcwj window(m_state, m_frmys->feeTotals(), m_main.prompter(), places, &m_main);
        // The exported file goes to the desktop's opener; its result tells whether anything took
        // it.
        window.open = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
        runDialog(window);
    });
    // Both need the project's tables: closecd and the table bars switch them.
    m_main.setToolEnabled(QStringLiteral("miFyygc"), false);
    m_main.setToolEnabled(QStringLiteral("miEex"), false);

    // Conversions of other vendors' projects: each opens its result as a new
    // project and shows the first unit item.
    const auto convert = [this](bool (*conversion)(AppState &, ProjectSession &, FileDialogs &, Prompter &)) {
        return [this, conversion] {
            if (!conversion(m_state, *m_session, *m_dialogs, m_main.prompter()))
                return;
            if (m_frmys) {
                // The item tree reloads for the current item name before that item is refreshed.
                m_frmys->itemTree()->loadlist(m_state.currentItemName);
                m_frmys->refreshItem();
            }
            m_main.refreshRecentTools();
            m_main.showStatusMessage(projectImportedMessage(m_state.projectPath));
        };
    };
    m_main.registerTool(QStringLiteral("miFex"), convert(&ImportForeignJetProject));
    m_main.registerTool(QStringLiteral("miFsf"), convert(&ImportForeignParadoxProject));

    // Settings and library tools: macro variables, survey and design fees,
    // common lists, the budget handbook.
    m_main.registerTool(QStringLiteral("miEgcbl"), [this] { showMacroVariables(); });
    m_main.registerTool(QStringLiteral("mifsjf"), [this] {
        // Runs with null fee totals when no window is open. The table is reloaded only after
        // success and only with a window.
        FeeTotals *totals = m_frmys ? &m_frmys->feeTotals() : nullptr;
        if (runSurveyDesignFee(&m_main, m_state, totals, m_main.prompter()) && m_frmys)
            m_frmys->loadbg(m_state.currentTableKey);
    });
    m_main.registerTool(QStringLiteral("midxxk"), [this] {
        Frmxx dialog(m_state.libraryConnection, m_main.prompter(), &m_main);
        runDialog(dialog);
    });
    m_main.registerTool(QStringLiteral("mifys"), [this] { showHandbook(); });
    // The table bars switch it with the table on screen.
    m_main.setToolEnabled(QStringLiteral("miEgcbl"), false);
}

// May be null while the quota library window has not been opened.
Frmdek *ProjectController::quotaLibraryWindow() const
{
    return m_frmdek;
}

void ProjectController::showMacroVariables()
{
    // Hidden, not closed, after each showing: the next one finds its list.
    if (!m_macroVariables)
        m_macroVariables = new Frmgcbl(m_state.libraryConnection, &m_main);
    // The amounts are those of the item on screen, brought up to date first
    // as a save would; read on a copy of its fee totals, so looking changes
    // nothing.
    MacroVariableAmount amountOf;
    if (m_frmys) {
        QString error;
        // An error from bringing the item up to date is shown, and the dialog still opens.
        if (!m_frmys->zjs(&error))
            m_main.prompter().exclamation(error);
        // The totals are captured by value when the dialog opens and copied again for each name.
        // jsbl can change only that copy, never the capture or the window's totals.
        amountOf = [this, totals = m_frmys->feeTotals()](const QString &name) -> std::optional<double> {
            FeeTotals copy = totals;
            return FeeFormulas(m_state.projectContext(), m_state.currentItemCode, copy).jsbl(name);
        };
    }
    // With no estimate window, amountOf is left default-constructed.
    m_macroVariables->setAmounts(amountOf);
    runDialog(*m_macroVariables);
}

void ProjectController::showHandbook()
{
    // Created once with the main window's popEdit menu; later calls only show and raise it.
    if (!m_handbook)
        m_handbook = new Frmsc(m_state, m_main.prompter(), m_main.popupMenu(QStringLiteral("popEdit")), &m_main);
    m_handbook->show();
    m_handbook->raise();
    m_handbook->activateWindow();
}

// Only the handbook is closed here; the other kept windows are left as they are.
void ProjectController::closeServiceWindows()
{
    if (m_handbook)
        m_handbook->close();
}

// Created once. followLibrary runs on every call, so the window matches the library open at that
// moment.
Forgs *ProjectController::graphicFormulaWindow()
{
    if (!m_forgs) {
        m_forgs = new Forgs(m_state, m_main.prompter(), *m_dialogs, &m_main);
        // Opened from the menu the result goes to the sheet of the open
        // project, when there is one.
        m_forgs->resultTarget = [this](const GraphicFormulaResult &result) {
            // False when no project window is open, or when the window does not store the result.
            return m_frmys && m_frmys->storeGraphicFormula(result);
        };
    }
    m_forgs->followLibrary();
    return m_forgs;
}

// Created once with the main window as parent and kept for later calls.
Frmjsq *ProjectController::calculatorWindow()
{
    if (!m_frmjsq)
        m_frmjsq = new Frmjsq(&m_main);
    return m_frmjsq;
}

} // namespace Quadrel
