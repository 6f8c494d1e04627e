#pragma once

#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmxd.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMdiSubWindow;

namespace Quadrel {

class Frmdek;
class Frmgcbl;
class Frmsc;
class Forgs;
class Frmjsq;
class Frmys;
class MDIForm1;
class QtFileDialogs;

// The project-file commands of the main window: the browser, opening,
// saving and closing through the one ProjectSession, and the estimate
// window that shows the open project.
class ProjectController : public QObject
{
    Q_OBJECT

public:
    explicit ProjectController(MDIForm1 &main);
    ~ProjectController() override;

    ProjectSession &session() { return *m_session; }
    Frmys *window() const;
    FileDialogs &fileDialogs();

    // opengcfile with OpenInPlace as given; the browser comes back for a
    // missing file.
    ProjectSession::OpenOutcome openProject(const QString &path, bool inPlace);
    // The project browser, modal, with the given tabs; carries out its choice.
    void showBrowser(Frmxd::Tabs tabs);
    // Offers the working copies a crash left behind; what the user takes
    // back is opened at once, its files named, its totals computed anew.
    void recoverWorkingCopies();

    // The service windows that outlive their command (the handbook) close
    // for good; the main window calls it as it shuts down.
    void closeServiceWindows();

    // The quota library window, while it is open.
    Frmdek *quotaLibraryWindow() const;

    // The service windows of the quantities, owned by the main window and
    // made on first use: 图形公式计算 (its tree following the open library)
    // and 表达式计算器.
    Forgs *graphicFormulaWindow();
    Frmjsq *calculatorWindow();

private:
    void registerCommands();
    void showMacroVariables();
    void showHandbook();
    void askAndOpen(const QString &title, const QString &filterWord, bool inPlace);
    Frmys *ensureWindow();
    void dropWindow();
    SessionHooks sessionHooks();

    MDIForm1 &m_main;
    AppState &m_state;
    std::unique_ptr<QtFileDialogs> m_dialogs;
    std::unique_ptr<ProjectSession> m_session;
    QPointer<Frmxd> m_browser;
    QPointer<QMdiSubWindow> m_sub;
    QPointer<Frmys> m_frmys;
    // The estimate window, hidden, between projects: the next opening
    // takes it up again (window() is null while no project is open).
    QPointer<QMdiSubWindow> m_spareSub;
    QPointer<Frmys> m_spare;
    QPointer<Frmdek> m_frmdek;
    QPointer<Frmgcbl> m_macroVariables;
    QPointer<Frmsc> m_handbook;
    QPointer<Forgs> m_forgs;
    QPointer<Frmjsq> m_frmjsq;
};

} // namespace Quadrel
