/*
 * Builds and runs the main window: an MDI area whose actions, menus, toolbar and status bar all
 * come from tool specification tables. Every action starts disabled and becomes usable only once a
 * handler is registered for its id, the enable wish in m_wanted is true, and, for estimate-window
 * tools, the estimate window is the front sub-window; applyToolState combines these three, and
 * refreshWindowTools reapplies them whenever windows change. All commands enter through
 * OnToolClick, and an application-wide event filter rechecks the unsaved-changes mark after input.
 * The notification popup, inquiry window, symbol picker and tip dialog are created on first use.
 * closeEvent closes sub-windows first and aborts the exit if any remain open.
 */
#include "shell/ui/mdiform1.h"

#include "common/fileutil.h"
#include "common/programfolder.h"
#include "common/quotalibrary.h"
#include "estimate/ui/backgroundcolor.h"
#include "estimate/ui/frmys.h"
#include "libraries/pricedownload.h"
#include "libraries/priceinquiry.h"
#include "libraries/ui/frmdown.h"
#include "libraries/ui/frmxj.h"
#include "libraries/ui/inquiryview.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/net/siteaddress.h"
#include "platform/net/sitedownloader.h"
#include "platform/tables/outsidereader.h"
#include "platform/ui/widgets/desktop.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/ui/widgets/qtprompter.h"
#include "platform/ui/widgets/subwindowframe.h"
#include "projectfiles/settingsdatabase.h"
#include "projectfiles/workingcopies.h"
#include "shell/barstyle.h"
#include "shell/helpdocuments.h"
#include "shell/startup.h"
#include "shell/tips.h"
#include "shell/tooltable.h"
#include "shell/tutorial.h"
#include "shell/ui/frmxtxx.h"
#include "shell/ui/projectcontroller.h"
#include "shell/ui/symbolpicker.h"
#include "shell/windowarrangement.h"
#include "shell/ui/tipdialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDateTime>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace Quadrel {

// The prompter is a relay around the Qt one, so setPrompter can swap the real target later while
// everything holding the relay keeps using it.
MDIForm1::MDIForm1(AppState &state, const StartupSettings &settings, QWidget *parent)
    : QMainWindow(parent),
      m_state(state),
      m_prompter(std::make_unique<RelayPrompter>(std::make_unique<QtPrompter>(this))),
      m_settings(std::make_unique<SettingsDatabase>(state)),
      m_downloader(new SiteDownloader(this))
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Quadrel[*]"));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);

    // Single-shot with a 1 ms interval: the cleanup runs once the event loop regains control after
    // startWorkingCopyCleanup, not inside the caller.
    m_cleanupTimer = new QTimer(this);
    m_cleanupTimer->setObjectName(QStringLiteral("Timer2"));
    m_cleanupTimer->setSingleShot(true);
    m_cleanupTimer->setInterval(1);
    connect(m_cleanupTimer, &QTimer::timeout, this, &MDIForm1::cleanupWorkingCopies);

    // Actions come first because buildMenus, buildToolbar and registerTool all look them up by id
    // in m_actions.
    buildActions();
    buildMenus();
    buildToolbar();
    buildStatusBar();
    registerShellCommands();
    m_projects = new ProjectController(*this);
    // Changing the active sub-window can bring the estimate window to the front or hide it, which
    // changes what its tools may do.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MDIForm1::refreshWindowTools);
    connect(m_menus.value(QStringLiteral("popWindows")), &QMenu::aboutToShow, this, &MDIForm1::listWindowsInMenu);
    applyStartupSettings(settings);
    // A file of another program that takes long to read shows the box that
    // stops its reader.
    setOutsideReaderPrompter(m_prompter.get());
    // Edits in the grids and dialogs go through no tool: the mark of unsaved
    // changes is looked at again after each key and click anywhere.
    qApp->installEventFilter(this);
}

MDIForm1::~MDIForm1()
{
    // The child windows go with the window after its own members: what
    // they signal while they go must not reach the tools of a half-gone window.
    for (QMdiSubWindow *window : m_mdi->subWindowList())
        disconnect(window, nullptr, this, nullptr);
    // Stops subWindowActivated from calling refreshWindowTools while the area empties during
    // destruction.
    disconnect(m_mdi, nullptr, this, nullptr);
    // The state outlives the window and its progress bar.
    m_state.progress = nullptr;
    setOutsideReaderPrompter(nullptr);
    // Matches the application-wide installEventFilter in the constructor; otherwise events would
    // still reach a destroyed window.
    qApp->removeEventFilter(this);
}

void MDIForm1::buildActions()
{
    for (const ToolSpec &spec : mainWindowTools()) {
        auto *action = new QAction(spec.caption, this);
        action->setObjectName(spec.id);
        if (!spec.barCaption.isEmpty())
            action->setIconText(spec.barCaption);
        if (!spec.tooltip.isEmpty())
            action->setToolTip(spec.tooltip);
        // Nothing runs until the code that carries the command is there.
        action->setEnabled(false);
        const QString id = spec.id;
        // Every action goes through OnToolClick by id, so the front-window check and the handler
        // lookup apply however the command was triggered.
        connect(action, &QAction::triggered, this, [this, id] { OnToolClick(id); });
        m_actions.insert(spec.id, action);
    }
    // The recent-project tools stay hidden until refreshRecentTools fills them; mifcolor stays
    // hidden; mifycl is checkable because applyBarLook reads its checked state.
    for (int n = 1; n <= 4; ++n)
        m_actions.value(QStringLiteral("file%1").arg(n))->setVisible(false);
    m_actions.value(QStringLiteral("mifcolor"))->setVisible(false);
    m_actions.value(QStringLiteral("mifycl"))->setCheckable(true);
}

void MDIForm1::buildMenus()
{
    const auto &menus = mainWindowMenus();
    // Sub-menus and popups first, so a menu can hold them.
    for (const MenuSpec &spec : menus) {
        auto *menu = new QMenu(spec.caption, this);
        menu->setObjectName(spec.id);
        m_menus.insert(spec.id, menu);
    }
    for (const MenuSpec &spec : menus) {
        QMenu *menu = m_menus.value(spec.id);
        for (const QString &id : spec.tools) {
            // In the tool lists "|" means a separator and "@id" embeds the menu of that id, which
            // the first pass has already created.
            if (id == QLatin1String("|"))
                menu->addSeparator();
            else if (id.startsWith(QLatin1Char('@')))
                menu->addMenu(m_menus.value(id.mid(1)));
            else
                menu->addAction(m_actions.value(id));
        }
    }
    // The menu bar mnuMain holds the six menus; popcd, popgcl and pophl are
    // opened from elsewhere.
    menuBar()->setObjectName(QStringLiteral("mnuMain"));
    // The order here is the order of the menu bar from left to right.
    for (const char *id : {"popFile", "popEdit", "popdegl", "popfzgl", "popWindows", "popHelp"})
        menuBar()->addMenu(m_menus.value(QString::fromUtf8(id)));
}

void MDIForm1::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("barTable"));
    m_toolbar->setObjectName(QStringLiteral("barTable"));
    m_toolbar->setMovable(false);
    for (const QString &id : mainToolbarTools()) {
        if (id == QLatin1String("|"))
            m_toolbar->addSeparator();
        else
            m_toolbar->addAction(m_actions.value(id));
    }
    // Applies the current style to the new bar; load applies the stored one again once the
    // settings are read.
    applyBarStyle(m_barStyle);
}

void MDIForm1::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("barStatus"));
    for (const QString &id : statusBarTools()) {
        // The PrgBar1 entry becomes the progress bar instead of a label, and the application state
        // is wired to it at once.
        if (id == QLatin1String("PrgBar1")) {
            m_progress = new QProgressBar(this);
            m_progress->setObjectName(id);
            m_progress->setMaximumWidth(200);
            m_progress->setValue(0);
            m_progress->setTextVisible(false);
            statusBar()->addPermanentWidget(m_progress);
            setProgressClock({});
            continue;
        }
        auto *label = new QLabel(this);
        label->setObjectName(id);
        // The texts name the project and its item: shown as they are.
        label->setTextFormat(Qt::PlainText);
        // The text2 label gets stretch 1 and takes the spare width; the others keep their natural
        // size.
        statusBar()->addWidget(label, id == QLatin1String("text2") ? 1 : 0);
        m_statusLabels.insert(id, label);
    }
}

// The callback holds the bar's raw pointer inside m_state, which outlives this window; that is why
// the destructor clears m_state.progress.
void MDIForm1::setProgressClock(ProgressPace::Clock clock)
{
    // The bar repaints as its value changes, at once: at every step of a
    // computation that cost more than the computation.
    m_state.progress = ProgressPace(
        [bar = m_progress](int value, int maximum) {
            bar->setMaximum(maximum);
            bar->setValue(value);
        },
        std::move(clock));
}

void MDIForm1::applyStartupSettings(const StartupSettings &settings)
{
    // The "[*]" marker lets setWindowModified show the unsaved mark in the title.
    if (!m_state.appTitle.isEmpty())
        setWindowTitle(m_state.appTitle + QStringLiteral("[*]"));
    m_prompter->setTitle(m_state.messageTitle());
    if (!settings.iconFile.isEmpty())
        setWindowIcon(QIcon(settings.iconFile));
    if (settings.hasVendorName) {
        tool(QStringLiteral("miHwz"))->setText(QStringLiteral("访问") + settings.vendorName + QStringLiteral("网站"));
        tool(QStringLiteral("miHabout"))->setText(QStringLiteral("关于") + settings.vendorName);
    }
    if (settings.hasStatusText)
        setStatusText(1, settings.statusText);
    setToolVisible(QStringLiteral("miEfw"), !settings.hideOnlineService);
    setToolVisible(QStringLiteral("miHwz"), !settings.hideWebsite);
    setToolVisible(QStringLiteral("miHjc"), !settings.hideVersionNotes);
    setToolVisible(QStringLiteral("miHday"), !settings.hideTipOfDay);
    // Each hide flag from the start-up settings hides one help or site command; the default is
    // shown.
    setToolVisible(QStringLiteral("miHlive"), !settings.hideOnlineUpgrade);
}

void MDIForm1::setPrompter(std::unique_ptr<Prompter> prompter)
{
    // The new prompter inherits the current title, so messages keep the application's title after
    // a swap.
    prompter->setTitle(m_prompter->title());
    m_prompter->setTarget(std::move(prompter));
}

void MDIForm1::load()
{
    initialiseEditionDefaults(m_state);

    QString error;
    // Recovery is tried only when opening fails and the file exists; a missing file is left to the
    // code that seeds the folder.
    if (!m_settings->open(&error) && QFileInfo::exists(programFile(QStringLiteral("qdsy.sys")))) {
        // A damaged settings file is put aside, never deleted, and the
        // shipped one takes its place.
        const QString broken = programFile(QStringLiteral("qdsy.sys"));
        const QString aside = broken + QStringLiteral(".损坏-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        // The message appears only if all three steps succeed; if any fails, the settings simply
        // stay closed and the steps below are skipped.
        if (QFile::rename(broken, aside) && seedProgramFolder() && m_settings->open(&error))
            m_prompter->info(QStringLiteral("设置文件qdsy.sys已损坏,已另存为[") + aside
                             + QStringLiteral("],系统已恢复默认设置。"));
    }
    // Bar style, background, recent projects and the default library name all come from the
    // settings, so nothing of them is applied when the file could not be opened.
    if (m_settings->isOpen()) {
        m_settings->read();
        m_barStyle = m_settings->barStyle();
        applyBarStyle(m_barStyle);
        applyBackgroundColor();
        refreshRecentTools();
        m_settings->readDefaultLibraryName();
    }

    if (!m_state.defaultLibraryName.isEmpty()
        && !SelectQuotaLibrary(m_state, m_state.defaultLibraryName, &error)) {
        // An empty error from the library falls back to a generic message naming the library.
        m_prompter->exclamation(error.isEmpty() ? libraryOpenFailedMessage(m_state.defaultLibraryName) : error);
    }
}

void MDIForm1::registerTool(const QString &id, std::function<void()> handler)
{
    m_handlers.insert(id, std::move(handler));
    // Registering also records the wish to enable, so the action becomes usable at once unless it
    // is an estimate-window tool without that window in front; registering the same id again
    // replaces the handler.
    m_wanted.insert(id, true);
    applyToolState(id);
}

void MDIForm1::setToolEnabled(const QString &id, bool enabled)
{
    // The wish is recorded even for a tool without a handler; it takes effect when registerTool
    // supplies one.
    m_wanted.insert(id, enabled);
    applyToolState(id);
}

void MDIForm1::applyToolState(const QString &id)
{
    if (QAction *action = tool(id))
        action->setEnabled(m_wanted.value(id) && hasHandler(id)
                           && (!isEstimateWindowTool(id) || estimateWindowInFront()));
}

QMdiSubWindow *MDIForm1::frontWindow() const
{
    const auto shown = [this](QMdiSubWindow *window) {
        return window && window->isVisibleTo(m_mdi) && !window->isMinimized();
    };
    // The active sub-window wins if it is visible and not minimized.
    if (QMdiSubWindow *active = m_mdi->currentSubWindow(); shown(active))
        return active;
    const QList<QMdiSubWindow *> stack = m_mdi->subWindowList(QMdiArea::StackingOrder);
    // The stacking list runs from bottom to top, so it is walked backwards to find the topmost
    // shown window; null when every window is hidden or minimized.
    for (auto window = stack.crbegin(); window != stack.crend(); ++window) {
        if (shown(*window))
            return *window;
    }
    return nullptr;
}

bool MDIForm1::estimateWindowInFront() const
{
    const QWidget *estimate = m_projects ? m_projects->window() : nullptr;
    const QMdiSubWindow *front = frontWindow();
    return estimate && front && front->widget() == estimate;
}

void MDIForm1::watchSubWindow(QMdiSubWindow *window)
{
    if (!window)
        return;
    // Each new sub-window is wired so that showing, minimizing or destroying it updates the
    // estimate-window tools.
    paintOnlyTheDrawnFrame(window);
    // Queued: a window going away is still in the list while it is destroyed.
    connect(window, &QObject::destroyed, this, &MDIForm1::refreshWindowTools, Qt::QueuedConnection);
    connect(window, &QMdiSubWindow::windowStateChanged, this, &MDIForm1::refreshWindowTools);
    refreshWindowTools();
}

void MDIForm1::refreshWindowTools()
{
    for (const QString &id : estimateWindowTools())
        applyToolState(id);
}

void MDIForm1::listWindowsInMenu()
{
    QMenu *menu = m_menus.value(QStringLiteral("popWindows"));
    // The window entries are rebuilt each time the menu opens: the previous ones are removed and
    // deleted later, since one of them may be the action whose triggered signal is still being
    // delivered.
    for (QAction *entry : std::as_const(m_windowList)) {
        menu->removeAction(entry);
        entry->deleteLater();
    }
    m_windowList.clear();
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        // Minimized windows are listed too, so the menu can bring them back.
        if (window->isVisibleTo(m_mdi) || window->isMinimized())
            windows.append(window);
    }
    if (windows.isEmpty())
        return;
    m_windowList.append(menu->addSeparator());
    QMdiSubWindow *front = frontWindow();
    for (int n = 0; n < windows.size(); ++n) {
        QMdiSubWindow *window = windows.at(n);
        QString title = window->windowTitle();
        title.remove(QStringLiteral("[*]"));
        // Numbered from 1 in creation order with an accelerator, e.g. "&2 Title" for the second
        // window; only the front window is checked.
        QAction *entry = menu->addAction(QStringLiteral("&%1 %2").arg(n + 1).arg(title));
        entry->setObjectName(QStringLiteral("windowList%1").arg(n + 1));
        entry->setCheckable(true);
        entry->setChecked(window == front);
        // The QPointer makes the entry do nothing if its window has gone since the menu was built.
        connect(entry, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
            if (!window)
                return;
            if (window->isMinimized())
                window->showNormal();
            m_mdi->setActiveSubWindow(window);
            window->raise();
            refreshWindowTools();
        });
        m_windowList.append(entry);
    }
}

void MDIForm1::setToolVisible(const QString &id, bool visible)
{
    if (QAction *action = tool(id))
        action->setVisible(visible);
}

void MDIForm1::setToolChecked(const QString &id, bool checked)
{
    if (QAction *action = tool(id)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void MDIForm1::OnToolClick(const QString &id)
{
    if (id.startsWith(QLatin1String("Tcd"))) {
        // "Tcd3" gives right(1) = 3, so style 2, text beside icon; bar-style clicks return before
        // the handler lookup and the modified check.
        applyBarStyle(id.right(1).toInt() - 1);
        return;
    }
    // A command of the estimate window never reaches it behind another
    // window, whatever route the click took.
    if (isEstimateWindowTool(id) && !estimateWindowInFront())
        return;
    // Recent-project tools (file1 … file4) and every other command go to the
    // handler registered for them.
    const auto handler = m_handlers.constFind(id);
    if (handler != m_handlers.constEnd() && *handler)
        (*handler)();
    // After every command, since any of them may have changed the project.
    refreshModified();
}

void MDIForm1::refreshModified()
{
    // Cleared first, so the next key or click can queue a new check.
    m_modifiedCheckQueued = false;
    const ProjectSession &session = m_projects->session();
    // A project edited in place has every change in its file already.
    const bool modified = session.isProjectOpen() && !session.isOpenInPlace() && session.hasUnsavedChanges();
    setWindowModified(modified);
    if (Frmys *window = m_projects->window())
        window->setWindowModified(modified);
}

bool MDIForm1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
        // After the event has done its work, once for a burst of events.
        if (!m_modifiedCheckQueued) {
            m_modifiedCheckQueued = true;
            QTimer::singleShot(0, this, &MDIForm1::refreshModified);
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MDIForm1::showStatusMessage(const QString &text)
{
    // Shown for 10 s, then the bar clears.
    statusBar()->showMessage(text, 10000);
}

void MDIForm1::closecd(int i, bool boo)
{
    for (const char *id : {"miFname", "miFSave", "miFSaveAs", "miFyy", "miFexcel", "miFpdf", "miEopen", "miEbc"})
        setToolEnabled(QString::fromUtf8(id), boo);
    // A project is saved whatever its items: a new one before its first unit
    // item exists too.
    setToolEnabled(QStringLiteral("miFSave"), i == 0 || boo);
    setToolEnabled(QStringLiteral("miFSaveAs"), i == 0 || boo);
    setToolEnabled(QStringLiteral("miECut"), boo);
    setToolEnabled(QStringLiteral("miECopy"), boo);
    // Paste is disabled here whatever the arguments.
    setToolEnabled(QStringLiteral("miEPaste"), false);
    for (const char *id : {"miEsetbq", "miEsetbq1", "miEsetbq2", "miEinsert", "miEDelete", "miEzjs", "miEjg",
                           "miEgcc", "miEysc"})
        setToolEnabled(QString::fromUtf8(id), boo);
    setToolVisible(QStringLiteral("miEdrjg"), boo);
    setToolVisible(QStringLiteral("miEygzxs"), boo);
    // Only for i == 1 do these tools follow boo; moving and sorting are enabled with it, while
    // miEbcjg is hidden and miFyygc disabled outright.
    if (i == 1) {
        for (const char *id : {"miEtycl", "miExj", "miEdjjs", "miEsort"})
            setToolVisible(QString::fromUtf8(id), boo);
        setToolEnabled(QStringLiteral("miEmove1"), boo);
        setToolEnabled(QStringLiteral("miEmove2"), boo);
        setToolVisible(QStringLiteral("miEbcjg"), false);
        setToolEnabled(QStringLiteral("miFyygc"), false);
        setToolEnabled(QStringLiteral("miEsort"), boo);
    }
    setToolEnabled(QStringLiteral("miFname"), boo);
    setToolEnabled(QStringLiteral("miEex"), boo);
}

void MDIForm1::setStatusText(int index, const QString &text)
{
    // Index 1 addresses the label named "text1"; an index with no label is ignored.
    if (QLabel *label = m_statusLabels.value(QStringLiteral("text%1").arg(index)))
        label->setText(text);
}

void MDIForm1::refreshRecentTools()
{
    const auto entries = SettingsDatabase::recentMenuEntries(m_settings->loadRecentList());
    // At most four entries fill file1…file4; tools beyond the number of entries keep their earlier
    // text and visibility.
    for (int n = 0; n < entries.size() && n < 4; ++n) {
        QAction *action = tool(QStringLiteral("file%1").arg(n + 1));
        action->setText(entries.at(n).caption);
        action->setData(entries.at(n).description);
        action->setStatusTip(entries.at(n).description);
        action->setVisible(true);
        // Enabled only once a handler for that fileN id has been registered.
        action->setEnabled(hasHandler(action->objectName()));
    }
}

void MDIForm1::startWorkingCopyCleanup()
{
    m_cleanupTimer->start();
}

void MDIForm1::rememberWorkingCopy(const QString &path)
{
    // Empty and duplicate paths are skipped, so each copy is recorded once.
    if (!path.isEmpty() && !m_ownWorkingCopies.contains(path))
        m_ownWorkingCopies.append(path);
}

void MDIForm1::cleanupWorkingCopies()
{
    Quadrel::cleanupWorkingCopies(m_ownWorkingCopies);
    QStringList remaining;
    // Only copies still on disk are kept, so one that could not be removed is tried again on the
    // next cleanup.
    for (const QString &copy : qAsConst(m_ownWorkingCopies)) {
        if (QFileInfo::exists(copy))
            remaining.append(copy);
    }
    m_ownWorkingCopies = remaining;
}

void MDIForm1::applyBarStyle(int style)
{
    // The four command bar styles the user picks from, as Qt tool button
    // styles.
    static const Qt::ToolButtonStyle styles[] = {Qt::ToolButtonTextOnly, Qt::ToolButtonTextUnderIcon,
                                                 Qt::ToolButtonTextBesideIcon, Qt::ToolButtonFollowStyle};
    // An out-of-range style is ignored and leaves the current one in place.
    if (style < 0 || style > 3)
        return;
    m_barStyle = style;
    if (m_settings)
        m_settings->setBarStyle(style);
    if (m_toolbar)
        m_toolbar->setToolButtonStyle(styles[style]);
    for (int n = 1; n <= 4; ++n) {
        if (QAction *action = tool(QStringLiteral("Tcd%1").arg(n))) {
            action->setCheckable(true);
            // Exactly one of Tcd1…Tcd4 ends up checked: style 1 checks Tcd2.
            action->setChecked(n - 1 == style);
        }
    }
    applyBarLook();
}

void MDIForm1::applyBarLook()
{
    QAction *flatTool = tool(QStringLiteral("mifycl"));
    const bool flat = flatTool && flatTool->isChecked();
    const QColor background = backgroundColorFromText(m_state.backgroundColor);
    const QString sheet = barStyleSheet(m_barStyle, flat, background.isValid());
    // Start-up asks for the look three times (the bar built, the settings
    // read, the colour applied), mostly the same one: a sheet set again
    // polishes every button of the bars anew.
    const QString look = sheet + QLatin1Char('|') + (background.isValid() ? background.name(QColor::HexArgb) : QString());
    if (look == m_barLook)
        return;
    m_barLook = look;
    if (m_toolbar)
        m_toolbar->setStyleSheet(sheet);
    menuBar()->setStyleSheet(sheet);
    // A style sheet gives the bars a palette of its own: the chosen colour
    // goes on after it.
    paintBackground(menuBar(), background);
    paintBackground(m_toolbar, background);
}

// Splits the viewport evenly among visible, non-minimized windows: Vertical stacks rows, so three
// windows in 600 px get 200 px each at y 0, 200 and 400; Horizontal makes columns. Pixels left
// over by the integer division stay unused.
void MDIForm1::arrangeWindows(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : m_mdi->subWindowList()) {
        if (!window->isMinimized() && window->isVisible())
            windows.append(window);
    }
    if (windows.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *window = windows.at(i);
        // showNormal first, because a maximized window would ignore the new geometry.
        window->showNormal();
        if (orientation == Qt::Vertical) {
            const int h = area.height() / n;
            window->setGeometry(0, i * h, area.width(), h);
        } else {
            const int w = area.width() / n;
            window->setGeometry(i * w, 0, w, area.height());
        }
    }
}

void MDIForm1::arrangeMinimizedWindows()
{
    QList<QMdiSubWindow *> windows;
    QVector<QSize> sizes;
    for (QMdiSubWindow *window : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (window->isMinimized() && window->isVisible()) {
            windows.append(window);
            sizes.append(window->size());
        }
    }
    // Places come in the same order as the sizes, i.e. the windows' creation order.
    const QVector<QRect> places = minimizedWindowPlaces(m_mdi->viewport()->rect(), sizes);
    // On top as well: a window tiled over the whole area hides the row.
    for (int i = 0; i < windows.size(); ++i) {
        windows.at(i)->move(places.at(i).topLeft());
        windows.at(i)->raise();
    }
}

void MDIForm1::showSymbolPicker()
{
    // The keyboard's widget is taken before the picker shows: that is where
    // the user was typing when the menu opened.
    QWidget *typing = QApplication::focusWidget();
    // The picker is created once; only its first showing places it, so a position the user changes
    // later is kept.
    const bool first = !m_symbols;
    if (first)
        m_symbols = new SymbolPicker(this);
    m_symbols->showFor(typing);
    if (first) {
        m_symbols->adjustSize();
        // At the right of the window, under the toolbar, clear of the grid's
        // first columns where names and codes are typed.
        const QRect area(m_mdi->mapToGlobal(QPoint(0, 0)), m_mdi->size());
        m_symbols->move(area.right() - m_symbols->frameGeometry().width() - 20, area.top() + 20);
    }
}

SymbolPicker *MDIForm1::symbolPicker() const
{
    return m_symbols;
}

void MDIForm1::openLocalFile(const QString &path)
{
    // A replacement opener, when set, takes the place of the desktop service.
    if (!openUrl(QUrl::fromLocalFile(path)))
        m_prompter->info(QStringLiteral("对不起!没有找到可以打开[") + QDir::toNativeSeparators(path)
                         + QStringLiteral("]的程序"));
}

void MDIForm1::openDocument(const QStringList &paths, const QString &what)
{
    // Documents open only when they are there.
    for (const QString &path : paths) {
        if (FileExists(path)) {
            openLocalFile(path);
            return;
        }
    }
    m_prompter->info(QStringLiteral("对不起!你没有安装") + what);
}

void MDIForm1::openTutorial()
{
    const Tutorial tutorial = findTutorial(shareFolder());
    const QString shown = QDir::toNativeSeparators(tutorial.path);
    switch (tutorial.use) {
    // Each use case reports its own way: missing, opened as a document, not runnable on this
    // system, or started as a program in its own folder.
    case Tutorial::Use::Missing:
        m_prompter->info(QStringLiteral("对不起!你没有安装软件VCD教程"));
        return;
    case Tutorial::Use::Open:
        openLocalFile(tutorial.path);
        return;
    case Tutorial::Use::Foreign:
        m_prompter->info(QStringLiteral("对不起![") + shown + QStringLiteral("]不是本机系统可以运行的程序"));
        return;
    case Tutorial::Use::Start:
        if (!desktop().startProgram(tutorial.path, QFileInfo(tutorial.path).absolutePath()))
            m_prompter->info(QStringLiteral("无法启动[") + shown + QStringLiteral("]"));
        return;
    }
}

void MDIForm1::showTips()
{
    setTipsShownAtStartup(true);
    if (!m_tips) {
        // Built once from the tips file in the program folder and deleted when closed.
        m_tips = new frmTip(programFile(tipsFileName()), this);
        m_tips->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_tips->show();
    m_tips->raise();
}

void MDIForm1::registerShellCommands()
{
    registerTool(QStringLiteral("miFExit"), [this] { close(); });
    registerTool(QStringLiteral("miWss"), [this] { arrangeWindows(Qt::Vertical); });
    registerTool(QStringLiteral("miWzy"), [this] { arrangeWindows(Qt::Horizontal); });
    registerTool(QStringLiteral("miWcd"), [this] { m_mdi->cascadeSubWindows(); });
    registerTool(QStringLiteral("miWzc"), [this] { arrangeMinimizedWindows(); });
    registerTool(QStringLiteral("miffh"), [this] { showSymbolPicker(); });
    registerTool(QStringLiteral("mifycl"), [this] { applyBarLook(); });
    // Empty handlers only make the Tcd actions enable; OnToolClick handles bar-style ids before
    // any handler lookup.
    for (int n = 1; n <= 4; ++n)
        registerTool(QStringLiteral("Tcd%1").arg(n), [] {});
    // Each says what is missing, by the caption of its command.
    for (const char *id : {"miHbz", "miHdoc", "miHdoc1", "miHjc"}) {
        const QString tool = QString::fromUtf8(id);
        // The tool's caption doubles as the missing document's name in the message.
        registerTool(tool, [this, tool] { openDocument(helpDocuments(tool), findTool(tool)->caption); });
    }
    registerTool(QStringLiteral("miHday"), [this] { showTips(); });
    registerTool(QStringLiteral("miHwz"), [this] { openWebPage(SiteAddress::home(m_state.siteHost)); });
    // Returns a handler bound to one page path, so the three site commands differ only in their
    // page.
    const auto sitePage = [this](const QString &page) {
        return [this, page] { openWebPage(SiteAddress::page(m_state.siteHost, page)); };
    };
    registerTool(QStringLiteral("miEfw"), sitePage(QStringLiteral("/service/")));
    registerTool(QStringLiteral("miEqq"), sitePage(QStringLiteral("/group/")));
    registerTool(QStringLiteral("miEshop"), sitePage(QStringLiteral("/shop/")));
    registerTool(QStringLiteral("miEvcd"), [this] { openTutorial(); });
    registerTool(QStringLiteral("mifcolor"), [this] {
        const QColor initial = backgroundColorFromText(m_state.backgroundColor);
        // A replacement chooser, when set, takes the place of the colour dialog.
        const QColor chosen = m_chooseColor ? m_chooseColor(initial) : QColorDialog::getColor(initial, this);
        // Black is the number 0, which the settings read as "none chosen".
        if (!chosen.isValid() || !backgroundColorFromText(backgroundColorText(chosen)).isValid())
            return;
        m_state.backgroundColor = backgroundColorText(chosen);
        applyBackgroundColor();
    });
    registerSiteCommands();
}

// Web site: price-file download and price inquiry.
void MDIForm1::registerSiteCommands()
{
    registerTool(QStringLiteral("middown"), [this] { downloadPriceFiles(); });
    registerTool(QStringLiteral("miExj"), [this] {
        InquiryViewFactory *factory = m_inquiry ? inquiryViewFactory() : nullptr;
        // An open inquiry window supplies its current option; otherwise inquiries go by code.
        findjg(factory ? factory->option(m_inquiry) : ByCode, QString());
    });
}

bool MDIForm1::openUrl(const QUrl &url)
{
    return m_openUrl ? m_openUrl(url) : desktop().openUrl(url);
}

void MDIForm1::openWebPage(const QUrl &url)
{
    if (!openUrl(url))
        m_prompter->info(QStringLiteral("对不起!没有找到可以打开网页的浏览器,请在浏览器中访问:\n")
                         + url.toString());
}

Frmxj *MDIForm1::inquiryWindow() const
{
    return static_cast<Frmxj *>(m_inquiry.data());
}

Frmxtxx *MDIForm1::notificationPopup()
{
    // Created on first request and reused while it exists.
    if (!m_popup)
        m_popup = new Frmxtxx(*this);
    return m_popup;
}

void MDIForm1::downloadPriceFiles()
{
    Frmdown dialog(*m_downloader, m_state.siteHost, priceFileFolder(), *m_prompter, this);
    // Without the index there is nothing to choose from: the failure has
    // been said and no empty dialog follows.
    if (!dialog.load())
        return;
    const bool ok = dialogAccepted(dialog);
    if (!ok || dialog.resultNotice().isEmpty())
        return;
    Frmxtxx *popup = notificationPopup();
    // The result goes in the first label; the empty notice hides the text box and starts the
    // slide-in.
    popup->setLabels(dialog.resultNotice(), QString());
    popup->setNotice(QString());
    popup->setWindowModality(Qt::WindowModal);
    popup->show();
}

void MDIForm1::findjg(InquiryOption option, const QString &txt)
{
    InquirySelection grid;
    // Without an estimate window the selection stays empty and the inquiry rests on the option and
    // text alone.
    if (Frmys *window = m_projects ? m_projects->window() : nullptr) {
        const SqlTableModel &model = window->model();
        const int code = model.columnOf(QStringLiteral("材料编号"));
        const int name = model.columnOf(QStringLiteral("名称"));
        const int category = model.columnOf(QStringLiteral("类别"));
        const auto rowAt = [&](int row) {
            const auto text = [&](int column) {
                // A column the model lacks yields empty text rather than an error.
                return column < 0 ? QString() : model.value(row, column).toString().trimmed();
            };
            return InquiryRow {text(code), text(name), text(category)};
        };
        const QModelIndex current = window->grid()->currentIndex();
        if (current.isValid())
            grid.current = rowAt(current.row());
        QList<int> rows;
        for (const QModelIndex &index : window->grid()->selectionModel()->selectedIndexes()) {
            if (!rows.contains(index.row()))
                rows.append(index.row());
        }
        // Rows are deduplicated and sorted, so a selection made on rows 5, 2 and 5 yields rows 2
        // and 5 in grid order, whatever order the cells were clicked in.
        std::sort(rows.begin(), rows.end());
        for (const int row : rows)
            grid.selected.append(rowAt(row));
    }
    const QUrl address = Quadrel::findjg(m_state.siteHost, option, txt, grid);
    // An invalid address means there is nothing to look up, and no window opens.
    if (!address.isValid())
        return;
    QString why;
    // The start check applies only when no inquiry window exists yet; an open one is reused.
    if (!m_inquiry && !inquiryViewCanStart(&why)) {
        m_prompter->exclamation(why);
        return;
    }
    InquiryViewFactory *factory = inquiryViewFactory(&why);
    if (!factory) {
        m_prompter->exclamation(why);
        return;
    }
    if (!m_inquiry) {
        // The window's own searches come back through this method, so they pick up the current
        // grid selection as well.
        m_inquiry = factory->createWindow([this](InquiryOption option, const QString &text) { findjg(option, text); },
                                          this);
        m_inquiry->setAttribute(Qt::WA_DeleteOnClose);
    }
    factory->showPage(m_inquiry, address);
    if (!m_inquiry->isVisible()) {
        // 500 twips above the bottom, 100 from the right of the main window.
        const QRect frame = frameGeometry();
        // 7 and 33 px are the twip offsets at 15 twips a pixel; the position is set only when the
        // window is not already visible.
        m_inquiry->move(frame.left() + frame.width() - m_inquiry->frameGeometry().width() - 7,
                        frame.top() + frame.height() - m_inquiry->frameGeometry().height() - 33);
        m_inquiry->show();
    }
}

void MDIForm1::applyBackgroundColor()
{
    const QColor color = backgroundColorFromText(m_state.backgroundColor);
    // The bars and the estimate window both take the colour; an invalid colour is still passed to
    // the window.
    applyBarLook();
    if (Frmys *window = m_projects ? m_projects->window() : nullptr)
        window->applyBackgroundColor(color);
}

void MDIForm1::closeEvent(QCloseEvent *event)
{
    // Set for the duration of the closing and cleared again if a sub-window refuses to close.
    m_state.appClosing = QStringLiteral("close");
    // The project window asks its save question when it closes; a Cancel
    // there keeps the program running with the project open.
    m_mdi->closeAllSubWindows();
    // A sub-window still open means its save question was cancelled; ignoring the event makes
    // close() return false, which startUpgrade relies on to keep the package from starting.
    if (!m_mdi->subWindowList().isEmpty()) {
        m_state.appClosing.clear();
        event->ignore();
        return;
    }
    if (m_tips)
        m_tips->close();
    // The handbook asks about an edited page while its library is open.
    m_projects->closeServiceWindows();
    if (m_popup)
        m_popup->close();
    if (m_inquiry)
        m_inquiry->close();
    // Settings are written only once the exit is certain, after every window that might still
    // change them has closed.
    if (m_settings->isOpen()) {
        m_settings->write();
        m_settings->close();
    }
    m_state.libraryConnection.close();
    event->accept();
}

} // namespace Quadrel
