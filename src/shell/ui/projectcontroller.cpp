#include "shell/ui/projectcontroller.h"

#include "common/askfilename.h"
#include "common/programfolder.h"
#include "engine/consumption.h"
#include "engine/feeparents.h"
#include "estimate/ui/frmys.h"
#include "exchange/foreignjet.h"
#include "exchange/foreignparadox.h"
#include "platform/ui/widgets/qtfiledialogs.h"
#include "projectfiles/itemtree.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/ui/frmtree.h"
#include "projectfiles/settingsdatabase.h"
#include "reports/ui/frmview.h"
#include "shell/ui/mdiform1.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace Quadrel {

ProjectController::ProjectController(MDIForm1 &main)
    : QObject(&main),
      m_main(main),
      m_state(main.state()),
      m_dialogs(std::make_unique<QtFileDialogs>(&main)),
      m_session(std::make_unique<ProjectSession>(main.state(), main.prompter(), &main.settingsDatabase()))
{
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
    hooks.upgrade.makeAddrcj = [this] { return makeUpgradeAddrcjHook(m_state); };
    hooks.upgrade.sjfyb = [this](int which, QString *error) { return sjfyb(m_state, which, error); };
    hooks.zjs = [this](QString *error) { return !m_frmys || m_frmys->zjs(error); };
    hooks.projectOpened = [this](const ProjectLoadResult &result) {
        Frmys *window = ensureWindow();
        window->projectOpened(result);
        if (m_state.workingCopyPath.startsWith(programFolder() + QStringLiteral("/~$")))
            m_main.rememberWorkingCopy(m_state.workingCopyPath);
        m_main.refreshRecentTools();
    };
    hooks.connectionChanged = [this] {
        if (!m_frmys)
            return;
        m_frmys->setWindowTitle(m_state.projectPath);
        m_frmys->loadbg(m_state.currentTableKey);
        if (m_state.workingCopyPath.startsWith(programFolder() + QStringLiteral("/~$")))
            m_main.rememberWorkingCopy(m_state.workingCopyPath);
        m_main.refreshRecentTools();
    };
    hooks.showSettingsDialog = [this](const SettingsDialogRequest &request) {
        if (!m_frmys || m_state.currentItemCode.isEmpty())
            return;
        SettingsDialogPreset preset;
        preset.mode = request.caption;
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
        m_main.closecd(1, false);
        m_main.startWorkingCopyCleanup();
        dropWindow();
    };
    return hooks;
}

Frmys *ProjectController::ensureWindow()
{
    if (m_frmys)
        return m_frmys;
    auto *window = new Frmys(m_state, *m_session, m_main.prompter(), *m_dialogs, m_main);
    m_frmys = window;
    // Queued: the opening closes the project whose window sent the request.
    connect(window, &Frmys::openSharedFileRequested, this,
            [this](const QString &path) { openProject(path, true); }, Qt::QueuedConnection);
    m_sub = m_main.mdiArea()->addSubWindow(window);
    m_sub->setObjectName(QStringLiteral("FrmysWindow"));
    m_sub->showMaximized();
    return window;
}

void ProjectController::dropWindow()
{
    QMdiSubWindow *sub = m_sub;
    m_sub = nullptr;
    m_frmys = nullptr;
    if (sub) {
        sub->hide();
        sub->deleteLater();
    }
}

ProjectSession::OpenOutcome ProjectController::openProject(const QString &path, bool inPlace)
{
    m_state.openInPlace = inPlace;
    const ProjectSession::OpenOutcome outcome = m_session->opengcfile(path);
    if (outcome == ProjectSession::OpenOutcome::Missing && !m_main.isHidden())
        showBrowser(Frmxd::Tabs::OpenOnly);
    return outcome;
}

void ProjectController::showBrowser(Frmxd::Tabs tabs)
{
    if (!m_browser) {
        m_browser = new Frmxd(m_state, m_main.settingsDatabase(), m_main.prompter(), *m_dialogs, &m_main);
        m_browser->load();
    }
    m_browser->showTabs(tabs);
    const int answer = m_runDialog ? m_runDialog(*m_browser) : m_browser->exec();
    if (answer != QDialog::Accepted)
        return;
    const BrowserChoice choice = m_browser->choice();
    if (choice.kind == BrowserChoice::Kind::NewProject)
        m_session->createProject(choice.plan);
    else if (choice.kind == BrowserChoice::Kind::OpenFile)
        openProject(choice.path, false);
    m_main.refreshRecentTools();
}

void ProjectController::recoverWorkingCopies()
{
    m_session->recoverWorkingCopies();
}

void ProjectController::askAndOpen(const QString &title, const QString &filterWord, bool inPlace)
{
    const QString ext = m_state.projectExtension;
    const QString path = AskFileName(*m_dialogs, m_main.prompter(), QString(), 1, programFile(QStringLiteral("我的工程")),
                                     title, m_state.editionWord + filterWord + QStringLiteral("|*.") + ext, ext, ext);
    if (!path.isEmpty())
        openProject(path, inPlace);
}

void ProjectController::registerCommands()
{
    m_main.registerTool(QStringLiteral("miFnew"), [this] { showBrowser(Frmxd::Tabs::NewOnly); });
    m_main.registerTool(QStringLiteral("miFopen"), [this] { showBrowser(Frmxd::Tabs::OpenOnly); });
    m_main.registerTool(QStringLiteral("miFopenfile"), [this] {
        askAndOpen(QStringLiteral("打开工程文件"), QStringLiteral("概预算"), false);
    });
    m_main.registerTool(QStringLiteral("miFgc"), [this] {
        askAndOpen(QStringLiteral("打开网络共享工程文件"), QStringLiteral("概预算文件"), true);
    });
    for (int n = 1; n <= 4; ++n) {
        const QString id = QStringLiteral("file%1").arg(n);
        m_main.registerTool(id, [this, id] {
            const QString path = m_main.tool(id)->data().toString();
            if (!path.isEmpty())
                openProject(path, false);
        });
    }
    // Save, save as and the table commands follow the project: closecd
    // switches them with it.
    m_main.registerTool(QStringLiteral("miFSave"), [this] {
        m_session->save();
        m_main.refreshRecentTools();
    });
    m_main.registerTool(QStringLiteral("miFSaveAs"), [this] {
        m_session->saveAs(*m_dialogs, programFile(QStringLiteral("我的工程")));
    });
    m_main.registerTool(QStringLiteral("miEinsert"), [this] {
        if (m_frmys)
            m_frmys->addh(QString(), 0);
    });
    m_main.registerTool(QStringLiteral("miFname"), [this] {
        if (!m_frmys)
            return;
        SettingsDialogPreset preset;
        preset.mode = QStringLiteral("工程属性");
        preset.page = settingsTabForTable(m_state.currentTableKey);
        m_frmys->showSettings(preset);
    });
    m_main.registerTool(QStringLiteral("miEdjjs"), [this] {
        if (m_frmys)
            m_frmys->editMaterialFeeRates();
    });
    m_main.registerTool(QStringLiteral("miEzjs"), [this] {
        if (m_frmys)
            m_frmys->computeCost();
    });
    m_main.registerTool(QStringLiteral("miEysc"), [this] {
        if (!m_frmys)
            return;
        m_frmys->toggleTableBand();
        m_main.tool(QStringLiteral("miEysc"))->setChecked(m_frmys->isTableBandShown());
    });
    m_main.registerTool(QStringLiteral("miEgcc"), [this] {
        if (!m_frmys)
            return;
        m_frmys->toggleItemBand();
        m_main.tool(QStringLiteral("miEgcc"))->setChecked(m_frmys->isItemBandShown());
    });
    for (const char *id : {"miFSave", "miFSaveAs", "miFname", "miEinsert", "miEzjs", "miEysc", "miEgcc"})
        m_main.setToolEnabled(QString::fromUtf8(id), false);
    m_main.tool(QStringLiteral("miEysc"))->setCheckable(true);
    m_main.tool(QStringLiteral("miEgcc"))->setCheckable(true);

    // Table files, library prices and the detail pane's consumption lines.
    const auto onWindow = [this](std::function<void(Frmys &)> command) {
        return [this, command] {
            if (m_frmys)
                command(*m_frmys);
        };
    };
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
    for (const char *id : {"miECut", "miECopy", "miEPaste", "miEmove1", "miEmove2", "miEsort", "miEDelete", "miEsetbq",
                           "miEsetbq1", "miEsetbq2"})
        m_main.setToolEnabled(QString::fromUtf8(id), false);

    // Conversions of other vendors' projects: each opens its result as a new
    // project and shows the first unit item.
    const auto convert = [this](bool (*conversion)(AppState &, ProjectSession &, FileDialogs &, Prompter &)) {
        return [this, conversion] {
            if (!conversion(m_state, *m_session, *m_dialogs, m_main.prompter()))
                return;
            if (m_frmys) {
                m_frmys->itemTree()->loadlist(m_state.currentItemName);
                m_frmys->refreshItem();
            }
            m_main.refreshRecentTools();
        };
    };
    m_main.registerTool(QStringLiteral("miFex"), convert(&ImportForeignJetProject));
    m_main.registerTool(QStringLiteral("miFsf"), convert(&ImportForeignParadoxProject));
}

} // namespace Quadrel
