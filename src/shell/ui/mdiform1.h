#pragma once

#include "common/appstate.h"
#include "estimate/ui/commandhost.h"
#include "libraries/priceinquiry.h"
#include "platform/ui/progresspace.h"
#include "platform/ui/prompter.h"
#include "shell/mainproini.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;

namespace Quadrel {

class Frmxj;
class Frmxtxx;
class ProjectController;
class SettingsDatabase;
class SiteDownloader;
class SymbolPicker;
class frmTip;

// MDIForm1: the main MDI window with its menus, toolbar and status bar and
// the one dispatch of every command by its tool id.
class MDIForm1 : public QMainWindow, public CommandHost
{
    Q_OBJECT

public:
    MDIForm1(AppState &state, const StartupSettings &settings, QWidget *parent = nullptr);
    ~MDIForm1() override;

    // The window's load: settings database, configured library. Reports a
    // library that cannot be opened; the program goes on without it.
    void load();

    AppState &state() { return m_state; }
    Prompter &prompter() { return *m_prompter; }
    // Tests answer the program's questions through a scripted prompter. The
    // window owns it; the session and the windows keep asking through
    // prompter(), which stays the same object.
    void setPrompter(std::unique_ptr<Prompter> prompter);
    SettingsDatabase &settingsDatabase() { return *m_settings; }
    ProjectController &projects() { return *m_projects; }
    QMdiArea *mdiArea() const { return m_mdi; }
    QProgressBar *progressBar() const { return m_progress; }
    // The clock the progress bar is paced by (ProgressPace); a steady one
    // unless set.
    void setProgressClock(ProgressPace::Clock clock);
    QAction *tool(const QString &id) const { return m_actions.value(id); }
    QMenu *popupMenu(const QString &band) const override { return m_menus.value(band); }

    // A command becomes usable once the code that carries it out is
    // registered; until then its tool stays disabled.
    void registerTool(const QString &id, std::function<void()> handler);
    bool hasHandler(const QString &id) const { return m_handlers.contains(id); }

    // OnToolClick: routes a tool by its id.
    void OnToolClick(const QString &id);
    // closecd: switches the project-dependent tools on or off (i = 0 when a
    // project is opened, 1 when it closes).
    void closecd(int i, bool boo) override;
    void setStatusText(int index, const QString &text) override;
    // A command is enabled only while its code is registered, and one of
    // the estimate window's (estimateWindowTools) only while that window is
    // in front.
    void setToolEnabled(const QString &id, bool enabled) override;
    void setToolVisible(const QString &id, bool visible) override;
    void setToolChecked(const QString &id, bool checked) override;

    // Fills the recent-project tools file1 … file4.
    void refreshRecentTools();
    // The child window in front: the active one, else the topmost shown.
    QMdiSubWindow *frontWindow() const;
    bool estimateWindowInFront() const;
    // The estimate window's commands follow the window in front; a child
    // window added is watched so that they follow it as it comes and goes.
    void watchSubWindow(QMdiSubWindow *window);
    void refreshWindowTools();
    // A working copy this run made; only such copies are ever cleaned up, so
    // a crash's copy waits for recovery and another program's stays.
    void rememberWorkingCopy(const QString &path);
    // Timer2: the clean-up of left-over working copies after a project closed.
    void startWorkingCopyCleanup();

    int barStyle() const { return m_barStyle; }
    // Tests answer the colour dialog of mifcolor: initial colour in, the
    // chosen one out (invalid for Cancel).
    void setColorChooser(std::function<QColor(const QColor &)> chooser) { m_chooseColor = std::move(chooser); }
    // BackgroundColor on the command bars and, with a project open, its window.
    void applyBackgroundColor();

    // Web site: the one transfer control, the notification popup and the
    // price inquiry.
    SiteDownloader &downloader() { return *m_downloader; }
    // Frmxtxx, created on first use.
    Frmxtxx *notificationPopup();
    // findjg: the inquiry page for option lb (0 code, 1 name, 2 category)
    // and text txt, the estimate grid giving the value when txt is empty;
    // shown in the inquiry window.
    void findjg(InquiryOption option, const QString &txt);
    Frmxj *inquiryWindow() const;
    // 工程特殊符号's picker once it has been opened.
    SymbolPicker *symbolPicker() const;
    // Pages and folders go to the desktop; tests record them instead. False
    // when nothing on the desktop took it (no browser, no file manager).
    bool openUrl(const QUrl &url);
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }
    // A page of the maker's site in the browser; says so when there is none.
    void openWebPage(const QUrl &url);

    // A word in the status bar on what a command did.
    void showStatusMessage(const QString &text);
    // The title's mark of unsaved changes, read from the open project's
    // changes; every command and every edit passes here.
    void refreshModified();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void applyStartupSettings(const StartupSettings &settings);
    void registerShellCommands();
    void applyBarStyle(int style);
    // The bars' style sheet from the bar style, the tick of 设置菜单样式 and
    // the background colour.
    void applyBarLook();
    void arrangeWindows(Qt::Orientation orientation);
    // The 窗口 menu's list of the open child windows, the one in front ticked.
    void listWindowsInMenu();
    void applyToolState(const QString &id);
    // 窗口（最小化）排列: the minimised windows in a row along the bottom.
    void arrangeMinimizedWindows();
    // 工程特殊符号: the symbol picker, created on first use.
    void showSymbolPicker();
    // Opens the first of the documents at paths that is there; says that
    // what (the document's caption) is not installed when none is.
    void openDocument(const QStringList &paths, const QString &what);
    // A file handed to the desktop's opener; says so when nothing took it.
    void openLocalFile(const QString &path);
    // 学习教程: the tutorial of the install tree, opened or started.
    void openTutorial();
    void showTips();
    void cleanupWorkingCopies();
    void registerSiteCommands();
    void downloadPriceFiles();

    AppState &m_state;
    std::unique_ptr<RelayPrompter> m_prompter;
    std::unique_ptr<SettingsDatabase> m_settings;
    QMdiArea *m_mdi = nullptr;
    QToolBar *m_toolbar = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer *m_cleanupTimer = nullptr;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QLabel *> m_statusLabels;
    QHash<QString, std::function<void()>> m_handlers;
    QHash<QString, bool> m_wanted;   // enabled as the commands' owners last asked
    QList<QAction *> m_windowList;   // the 窗口 menu's entries of open windows
    ProjectController *m_projects = nullptr;
    QPointer<frmTip> m_tips;
    QStringList m_ownWorkingCopies;
    int m_barStyle = 2;
    QString m_barLook;   // the sheet and colour the bars wear
    std::function<QColor(const QColor &)> m_chooseColor;
    SiteDownloader *m_downloader = nullptr;
    QPointer<Frmxtxx> m_popup;
    // Frmxj, made by the inquiry plugin (libraries/ui/inquiryview.h).
    QPointer<QWidget> m_inquiry;
    QPointer<SymbolPicker> m_symbols;
    std::function<bool(const QUrl &)> m_openUrl;
    bool m_modifiedCheckQueued = false;
};

} // namespace Quadrel
