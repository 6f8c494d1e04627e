#pragma once

#include "common/appstate.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectbrowser.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/settingcodes.h"
#include "projectfiles/projectupgrade.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Quadrel {

class SettingsDatabase;
class WorkingCopyLock;

// What the settings dialog Frmset is asked to show.
struct SettingsDialogRequest
{
    SettingsMode mode;    // Properties after a new project, VatUpgrade after the VAT upgrade
    QString projectName;  // 建设项目名称 of a new project
    QString compileDate;  // 编制日期 of a new project: "2024年5月3日"
};

// The places where the windows and the engine take part in opening and
// closing a project. Every hook may be left empty.
struct SessionHooks
{
    UpgradeHooks upgrade;
    // zjs: the pending recomputation of the open project. False, with the
    // reason in error, when it failed: the save or close waits.
    std::function<bool(QString *error)> zjs;
    // The project is open on ProjectConnection: the estimate window shows it
    // (item tree, report list, hidden tables, table view, tools).
    std::function<void(const ProjectLoadResult &)> projectOpened;
    // Save As moved ProjectConnection to another file: the window reloads its
    // table view and takes ProjectPath as its caption.
    std::function<void()> connectionChanged;
    // The project is about to close: the report list and viewer let go of
    // the connection.
    std::function<void()> projectClosing;
    // The project is closed: working-copy clean-up, project tools off, the
    // estimate window goes.
    std::function<void()> projectClosed;
    // Frmset, shown modally.
    std::function<void(const SettingsDialogRequest &)> showSettingsDialog;
};

// Counts an edit of the open project; code that has only the application
// state calls this after every change it writes.
void markProjectChanged(AppState &state);

// The 编制日期 text of a new project: year + "年" + month + "月" + day + "日",
// without leading zeros.
QString compileDateText(const QDate &date);

// A program that crashed inside a transaction leaves the file with pages of
// the unfinished write and its journal beside it. Opening the file read and
// write lets SQLite roll the journal back; a byte copy or a read-only look
// would otherwise see half a write (or refuse the file).
void settleInterruptedWrite(const QString &path);

// True when path is an SQLite file holding a project of ours; the file is
// only read.
bool isProjectFile(const QString &path);

// The life of the open project: opening (opengcfile), saving, saving under
// another name, closing, new projects from templates and the recovery of
// working copies a crash left behind. A project file is edited through a
// working copy in the program folder, locked while open; a file on a
// network path, or opened with OpenInPlace, is edited where it lies.
//
// Saving never deletes first: the database is written to a temporary file in
// the target folder and renamed over the target (writeDatabaseFile). A save
// that fails shows saveFailedMessage and keeps everything as it was.
class ProjectSession
{
public:
    enum class OpenOutcome {
        Opened,      // the project is open
        Missing,     // the file does not exist: the caller shows the browser again
        AlreadyOpen, // this file is open here or in another running program
        Refused,     // not a project file of ours; nothing was created or deleted
        Cancelled,   // Cancel to a question, or the open project's save failed
        Failed,      // loading failed; its message has been shown
    };

    ProjectSession(AppState &state, Prompter &prompter, SettingsDatabase *settings = nullptr);
    ~ProjectSession();
    ProjectSession(const ProjectSession &) = delete;
    ProjectSession &operator=(const ProjectSession &) = delete;

    void setHooks(SessionHooks hooks) { m_hooks = std::move(hooks); }
    SessionHooks &hooks() { return m_hooks; }
    void setSettingsDatabase(SettingsDatabase *settings) { m_settings = settings; }

    bool isProjectOpen() const;
    bool isOpenInPlace() const { return m_inPlace; }

    // opengcfile: opens filepath, as OpenInPlace (set by the caller) says.
    // A working copy left by an earlier run is opened in its place, unless
    // the file was written after the copy: then the user chooses (Yes: the
    // file, the copy going to a fresh name in 我的工程; No: the copy).
    // A project open before is closed first through its close sequence,
    // asking "打开新文件,是否保存[" + title + "]工程？" (Yes/No/Cancel).
    OpenOutcome opengcfile(const QString &filepath);

    // The estimate window's closing: the save question "退出本系统，是否保存["
    // + title + "]工程文件！" (Yes/No/Cancel) when the project changed and is
    // edited through a working copy; then the pending recomputation (always,
    // while the connection is live), the save on Yes, the connection closes
    // and the working copy goes. False when the project stays open (Cancel,
    // the recomputation or the save failed).
    bool closeProject();

    // miFSave: the pending recomputation, then the working copy over
    // ProjectPath. Nothing to do for a project edited in place.
    bool save();

    // miFSaveAs: asks for the path ("另存工程文件"), then saveAsPath.
    bool saveAs(FileDialogs &dialogs, const QString &initialFolder);
    // Runs the pending recomputation, writes the project to path at once and
    // goes on editing it there (through a new working copy, or in place when
    // the project was edited in place or path is a network path). The file
    // the project came from is never deleted.
    bool saveAsPath(const QString &path);

    // "Changed?": edits since opening or the last save. Every write committed
    // on ProjectConnection counts by itself (an upgrade on opening too, the
    // lookup indexes made while opening not); markChanged adds one by hand.
    void markChanged() { markProjectChanged(m_state); }
    quint64 changeCount() const { return m_state.projectChangeCount; }
    // Changed, or the project file is not there (a new project, or the file
    // was moved away).
    bool hasUnsavedChanges() const;

    // A new project from a template: opens it as the new project plan.target
    // (its root item takes the file's name) in a working copy made from the
    // template; nothing is written under plan.target until the first save.
    // A network target, edited in place, is a copy of the template. A name
    // whose file or left-over working copy exists is refused
    // ("新建的工程名称已经存在！"). Shows the settings dialog "工程属性" when the current
    // item is a unit item.
    bool createProject(const NewProjectPlan &plan, const QDate &today = QDate::currentDate());

    // Crash recovery at start: asks "系统检测到你上次意外退出,是否恢复上次文件？"
    // once when working copies (qdrp and qdrv) are left over; on Yes each is
    // copied to a fresh name in 我的工程 (an existing file is never
    // replaced: "name(2)"), the copy is checked to open as a project, and only
    // then the working copy is deleted. Returns the recovered files.
    // On No the copies leave the program folder all the same, so that the
    // next opening of their projects gives the files as saved: each goes,
    // checked the same way, to 备份文件 as title + "(上次意外退出)" (numbered
    // when taken), listed in setAside for the user to be told where.
    QStringList recoverWorkingCopies(QStringList *setAside = nullptr);

    // loadfile(""): the current item changed.
    ItemViewState refreshCurrentItem() { return Quadrel::refreshCurrentItem(m_state); }

private:
    // opengcfile of filepath, whose working copy is made from origin (the
    // template of a new project, else filepath itself).
    OpenOutcome openProject(const QString &filepath, const QString &origin);
    bool closeWithQuestion(const QString &question);
    // save without the pending recomputation, for callers that ran it.
    bool writeProjectFile();
    // Moves one left-over working copy, whose lock is held, to a fresh name
    // (name, or the copy's title) in the program folder's folder and deletes
    // it once the moved file opens as a project. The new file, or empty after
    // a message (the copy stays).
    QString recoverWorkingCopy(const QString &copy, const QString &folder = QStringLiteral("我的工程"),
                               const QString &name = QString());
    // zjs; a failure is shown and stops what was to follow.
    bool runPendingRecomputation();
    void forgetProject();
    void recordRecent(const QString &path);
    void useFastCommits();

    AppState &m_state;
    Prompter &m_prompter;
    SettingsDatabase *m_settings = nullptr;
    SessionHooks m_hooks;
    std::unique_ptr<WorkingCopyLock> m_lock;
    bool m_inPlace = false;
};

// "对不起！当前[" + title + "]工程已经打开！"
QString projectAlreadyOpenMessage(const QString &title);

} // namespace Quadrel
