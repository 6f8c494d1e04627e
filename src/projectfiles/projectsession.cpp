#include "projectfiles/projectsession.h"

#include "common/askfilename.h"
#include "common/fileutil.h"
#include "common/programfolder.h"
#include "projectfiles/projectfileutil.h"
#include "projectfiles/projectschema.h"
#include "projectfiles/settingsdatabase.h"
#include "projectfiles/workingcopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Quadrel {

namespace {

// Working copies take the extension of their project file, so that copies
// of radio-and-TV projects are found again whatever library is open.
QString copyExtension(const QString &path, const QString &fallback)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("qdrp") || suffix == QLatin1String("qdrv"))
        return suffix;
    return fallback.isEmpty() ? QStringLiteral("qdrp") : fallback;
}

// A recovered file is only trusted when it opens as a project and SQLite
// finds it sound.
bool verifyProjectFile(const QString &path, QString *error)
{
    Database db;
    if (!db.open(path, error, Database::Access::ReadOnly))
        return false;
    if (!isProjectDatabase(db)) {
        if (error)
            *error = QStringLiteral("不是工程文件");
        return false;
    }
    const QString check = db.queryValue(QStringLiteral("PRAGMA quick_check")).toString();
    if (check != QLatin1String("ok")) {
        if (error)
            *error = check;
        return false;
    }
    return true;
}

// Something wrote the project file after its left-over working copy was
// last written (saved from elsewhere, or edited while recovery was declined).
bool writtenAfter(const QString &file, const QString &copy)
{
    return QFileInfo(file).lastModified() > databaseWrittenAt(copy);
}

QString newerFileQuestion(const QString &title)
{
    return QStringLiteral("系统检测到[") + title
           + QStringLiteral("]工程文件比上次遗留的工作副本新,是否打开工程文件？\n"
                            "是:打开工程文件,工作副本另存到\"我的工程\"文件夹;\n"
                            "否:打开上次的工作副本,保存时将覆盖工程文件。");
}

} // namespace

void markProjectChanged(AppState &state)
{
    ++state.projectChangeCount;
}

QString compileDateText(const QDate &date)
{
    return QString::number(date.year()) + QStringLiteral("年") + QString::number(date.month()) + QStringLiteral("月")
           + QString::number(date.day()) + QStringLiteral("日");
}

void settleInterruptedWrite(const QString &path)
{
    // Closing the file plays a log back into it and rolls a journal back:
    // afterwards the file alone holds the last committed state.
    if (!QFileInfo::exists(path + QStringLiteral("-journal")) && !QFileInfo::exists(path + QStringLiteral("-wal")))
        return;
    Database settle;
    if (settle.open(path))
        settle.close();
}

bool isProjectFile(const QString &path)
{
    Database db;
    return db.open(path, nullptr, Database::Access::ReadOnly) && isProjectDatabase(db);
}

QString projectAlreadyOpenMessage(const QString &title)
{
    return QStringLiteral("对不起！当前[") + title + QStringLiteral("]工程已经打开！");
}

ProjectSession::ProjectSession(AppState &state, Prompter &prompter, SettingsDatabase *settings)
    : m_state(state),
      m_prompter(prompter),
      m_settings(settings)
{
}

ProjectSession::~ProjectSession() = default;

bool ProjectSession::isProjectOpen() const
{
    return m_state.projectConnection.isOpen() && !m_state.workingCopyPath.isEmpty();
}

bool ProjectSession::hasUnsavedChanges() const
{
    if (m_state.projectChangeCount > 0)
        return true;
    return !m_inPlace && !FileExists(m_state.projectPath);
}

ProjectSession::OpenOutcome ProjectSession::opengcfile(const QString &filepath)
{
    return openProject(filepath, filepath);
}

ProjectSession::OpenOutcome ProjectSession::openProject(const QString &filepath, const QString &origin)
{
    if (!FileExists(origin)) {
        m_prompter.info(QStringLiteral("当前要打开的工程文件不存在!"));
        return OpenOutcome::Missing;
    }
    const QString title = FileTitle(filepath);
    const bool inPlace = isNetworkPath(filepath) || m_state.openInPlace;
    const QString copy = inPlace ? QString() : workingCopyPath(filepath, copyExtension(filepath, m_state.projectExtension));

    if (isProjectOpen()
        && (sameFile(filepath, m_state.projectPath) || sameFile(filepath, m_state.workingCopyPath)
            || (!copy.isEmpty() && sameFile(copy, m_state.workingCopyPath)))) {
        m_prompter.exclamation(projectAlreadyOpenMessage(title));
        return OpenOutcome::AlreadyOpen;
    }

    std::unique_ptr<WorkingCopyLock> lock;
    if (!inPlace) {
        lock = std::make_unique<WorkingCopyLock>(copy);
        if (!lock->tryLock()) {
            m_prompter.exclamation(projectAlreadyOpenMessage(title));
            return OpenOutcome::AlreadyOpen;
        }
    }

    // A copy left by an earlier run holds work that never reached the file,
    // unless the file was written after it: then neither may silently win.
    // An in-place open never looks at a left-over copy.
    bool keepFile = false;
    if (!inPlace && QFileInfo::exists(copy) && writtenAfter(filepath, copy)) {
        const Prompter::Answer answer = m_prompter.yesNoCancel(newerFileQuestion(title));
        if (answer == Prompter::Answer::Cancel)
            return OpenOutcome::Cancelled;
        keepFile = answer == Prompter::Answer::Yes;
    }

    // A working copy is not forced to disk when it is made, so a power cut
    // can leave it empty or torn. Such a copy holds nothing readable, and it
    // must not lock the user out of a sound file: the file is opened instead.
    if (!inPlace && !keepFile && QFileInfo::exists(copy)) {
        settleInterruptedWrite(copy);
        if (!isProjectFile(copy) && isProjectFile(origin))
            removeDatabaseFile(copy);
    }

    // A file that is not ours is refused before anything is closed. Without
    // a copy left over, the working copy is made now and asked, with the
    // connection the project is then loaded on: the file is opened and its
    // tables checked once. A copy that cannot be made leaves the question
    // to the file, and the copy to the steps below.
    const QString candidate = !inPlace && !keepFile && QFileInfo::exists(copy) ? copy : origin;
    settleInterruptedWrite(candidate);
    Database opened;
    bool createdCopy = false;
    if (!inPlace && !keepFile && candidate == origin) {
        // A log or journal that outlived its copy would be played into the new one.
        removeDatabaseFile(copy);
        createdCopy = copyFileExclusive(origin, copy, nullptr, CopyFlush::Scratch);
    }
    if (createdCopy ? !openProjectDatabase(opened, copy) : !isProjectFile(candidate)) {
        opened.close();
        if (createdCopy)
            removeDatabaseFile(copy);
        m_prompter.exclamation(wrongFormatMessage());
        return OpenOutcome::Refused;
    }
    // The copy the user did not choose is kept under a fresh name.
    if (keepFile && recoverWorkingCopy(copy).isEmpty())
        return OpenOutcome::Failed;

    // The project open now goes through its whole close sequence before
    // anything of the new one is set.
    if (isProjectOpen()
        && !closeWithQuestion(QStringLiteral("打开新文件,是否保存[") + FileTitle(m_state.projectPath)
                              + QStringLiteral("]工程？"))) {
        m_state.newProjectPending = false;
        opened.close();
        if (createdCopy)
            removeDatabaseFile(copy);
        return OpenOutcome::Cancelled;
    }

    m_state.projectPath = filepath;
    const bool leftover = !inPlace && !createdCopy && QFileInfo::exists(copy);
    if (!inPlace && !leftover && !createdCopy) {
        // A log or journal that outlived its copy would be played into the new one.
        removeDatabaseFile(copy);
        createdCopy = copyFileExclusive(origin, copy, nullptr, CopyFlush::Scratch);
    }
    // A failed copy leaves no working copy; loading then reports it.
    const QString database = inPlace ? filepath : copy;

    ProjectLoadResult result;
    const bool loaded = opened.isOpen()
                            ? loadProjectFile(m_state, m_prompter, std::move(opened), m_hooks.upgrade, &result)
                            : loadProjectFile(m_state, m_prompter, database, m_hooks.upgrade, &result);
    if (!loaded) {
        if (createdCopy)
            removeDatabaseFile(copy);
        m_state.newProjectPending = false;
        m_state.projectPath.clear();
        m_state.projectConnection.close();
        return OpenOutcome::Failed;
    }

    m_lock = std::move(lock);
    m_inPlace = inPlace;
    if (!inPlace)
        useFastCommits();
    // A left-over copy holds work that never reached the file.
    if (leftover)
        markChanged();
    recordRecent(filepath);
    if (m_hooks.projectOpened)
        m_hooks.projectOpened(result);
    if (result.vatSettingsPending && m_hooks.showSettingsDialog)
        m_hooks.showSettingsDialog({SettingsMode::VatUpgrade, QString(), QString()});
    return OpenOutcome::Opened;
}

bool ProjectSession::closeProject()
{
    return closeWithQuestion(QStringLiteral("退出本系统，是否保存[") + FileTitle(m_state.projectPath)
                             + QStringLiteral("]工程文件！"));
}

bool ProjectSession::closeWithQuestion(const QString &question)
{
    if (!isProjectOpen()) {
        forgetProject();
        return true;
    }
    Prompter::Answer answer = Prompter::Answer::No;
    if (!m_inPlace && hasUnsavedChanges())
        answer = m_prompter.yesNoCancel(question);
    if (answer == Prompter::Answer::Cancel)
        return false;

    // A failed recomputation keeps the project open when its tables were to
    // be kept (saved, or edited in place); after a No they go with the
    // working copy anyway, and a close that can never succeed would trap the user.
    if (!runPendingRecomputation() && (answer == Prompter::Answer::Yes || m_inPlace))
        return false;
    if (answer == Prompter::Answer::Yes && !writeProjectFile())
        return false;

    if (m_hooks.projectClosing)
        m_hooks.projectClosing();
    const QString copy = m_state.workingCopyPath;
    m_state.projectConnection.close();
    if (!m_inPlace)
        removeDatabaseFile(copy);
    forgetProject();
    if (m_hooks.projectClosed)
        m_hooks.projectClosed();
    return true;
}

bool ProjectSession::runPendingRecomputation()
{
    if (!m_hooks.zjs)
        return true;
    QString error;
    if (m_hooks.zjs(&error))
        return true;
    // Saving or closing now would keep the stale tables in the file, or
    // throw away the edits that made them stale.
    m_prompter.exclamation(saveFailedMessage(m_state.projectPath, error));
    return false;
}

void ProjectSession::forgetProject()
{
    m_state.projectConnection.close();
    m_lock.reset();
    m_inPlace = false;
    m_state.workingCopyPath.clear();
    m_state.projectChangeCount = 0;
    m_state.vatMode.clear();
    m_state.hasConsumptionList = false;
    m_state.currentItemCode.clear();
    m_state.currentItemName.clear();
    m_state.rootItemName.clear();
}

bool ProjectSession::save()
{
    if (!isProjectOpen() || m_inPlace)
        return true;
    // As Save As and the close: the file gets current tables and no row the
    // window still holds half-begun.
    return runPendingRecomputation() && writeProjectFile();
}

bool ProjectSession::writeProjectFile()
{
    if (!isProjectOpen() || m_inPlace)
        return true;
    QString error;
    if (!writeDatabaseFile(m_state.projectConnection, m_state.projectPath, &error)) {
        m_prompter.exclamation(saveFailedMessage(m_state.projectPath, error));
        return false;
    }
    m_state.projectChangeCount = 0;
    // The copy now holds what the file holds. Left behind by a crash, it must
    // not pass for older than the file, or the next opening asks which of two
    // equal states to keep.
    const QDateTime saved = QFileInfo(m_state.projectPath).lastModified();
    for (const QString &part : QStringList {m_state.workingCopyPath, m_state.workingCopyPath + QStringLiteral("-wal")}) {
        QFile copy(part);
        if (copy.exists() && copy.open(QIODevice::ReadWrite))
            copy.setFileTime(saved, QFileDevice::FileModificationTime);
    }
    recordRecent(m_state.projectPath);
    return true;
}

bool ProjectSession::saveAs(FileDialogs &dialogs, const QString &initialFolder)
{
    if (!isProjectOpen())
        return false;
    const QString extension = copyExtension(m_state.projectPath, m_state.projectExtension);
    const QString path = AskFileName(
        dialogs, m_prompter, QString(), FileDialogMode::Save, initialFolder, QStringLiteral("另存工程文件"),
        m_state.editionWord + QStringLiteral("概预算文件|*.") + extension, extension, extension);
    if (path.isEmpty())
        return false;
    return saveAsPath(path);
}

bool ProjectSession::saveAsPath(const QString &path)
{
    if (!isProjectOpen() || path.isEmpty())
        return false;
    if (!runPendingRecomputation())
        return false;

    // The file being edited is already the chosen one.
    if (sameFile(path, m_state.workingCopyPath)) {
        if (!m_inPlace) {
            m_prompter.exclamation(saveFailedMessage(path));
            return false;
        }
        m_state.projectChangeCount = 0;
        recordRecent(path);
        return true;
    }
    if (!m_inPlace && sameFile(path, m_state.projectPath))
        return writeProjectFile();

    const bool inPlace = m_inPlace || isNetworkPath(path);
    std::unique_ptr<WorkingCopyLock> lock;
    QString copy;
    if (!inPlace) {
        copy = workingCopyPath(path, copyExtension(path, m_state.projectExtension));
        lock = std::make_unique<WorkingCopyLock>(copy);
        // Another running program edits that file: writing it now would be
        // overwritten by that program's next save.
        if (!lock->tryLock()) {
            m_prompter.exclamation(projectAlreadyOpenMessage(FileTitle(path)));
            return false;
        }
    }

    QString error;
    if (!writeDatabaseFile(m_state.projectConnection, path, &error)) {
        m_prompter.exclamation(saveFailedMessage(path, error));
        return false;
    }
    const QString database = inPlace ? path : copy;
    if (!inPlace && !writeDatabaseFile(m_state.projectConnection, copy, &error)) {
        m_prompter.exclamation(saveFailedMessage(copy, error));
        return false;
    }
    Database reopened;
    if (!openProjectDatabase(reopened, database, &error)) {
        if (!inPlace)
            removeDatabaseFile(copy);
        m_prompter.exclamation(saveFailedMessage(database, error));
        return false;
    }

    const QString oldCopy = m_state.workingCopyPath;
    const bool oldThroughCopy = !m_inPlace;
    m_state.projectConnection = std::move(reopened);
    if (oldThroughCopy)
        removeDatabaseFile(oldCopy);
    m_lock = std::move(lock);
    m_inPlace = inPlace;
    if (!inPlace)
        useFastCommits();
    m_state.workingCopyPath = database;
    m_state.projectPath = path;
    m_state.projectChangeCount = 0;
    recordRecent(path);
    if (m_hooks.connectionChanged)
        m_hooks.connectionChanged();
    return true;
}

bool ProjectSession::createProject(const NewProjectPlan &plan, const QDate &today)
{
    // A working copy of that name holds a crash's unsaved work, which a new
    // project must neither open nor bury.
    const bool unsavedWork = !isNetworkPath(plan.target)
        && QFileInfo::exists(workingCopyPath(plan.target, copyExtension(plan.target, m_state.projectExtension)));
    if (QFileInfo::exists(plan.target) || unsavedWork) {
        m_prompter.info(QStringLiteral("新建的工程名称已经存在！"));
        return false;
    }
    if (!FileExists(plan.templatePath)) {
        m_prompter.info(QStringLiteral("新建的工程,没有相关模板文件！"));
        return false;
    }
    m_state.newProjectPending = true;
    m_state.newProjectName = plan.name;
    m_state.openInPlace = false;
    OpenOutcome outcome = OpenOutcome::Failed;
    if (isNetworkPath(plan.target)) {
        // Edited in place, the project is the file itself.
        QString error;
        if (!copyFileExclusive(plan.templatePath, plan.target, &error)) {
            m_state.newProjectPending = false;
            m_state.newProjectName.clear();
            m_prompter.exclamation(saveFailedMessage(plan.target, error));
            return false;
        }
        outcome = opengcfile(plan.target);
    } else {
        // A new project lives in its working copy until it is saved, so the
        // copy is made straight from the template: a blank file under the
        // new name would outlive a kill and pass for the finished project.
        outcome = openProject(plan.target, plan.templatePath);
    }
    m_state.newProjectPending = false;
    m_state.newProjectName.clear();
    if (outcome != OpenOutcome::Opened)
        return false;

    bool unitItem = false;
    m_state.projectConnection.queryValue(
        QStringLiteral("SELECT 1 FROM gcxx WHERE 项目编号 = ? AND length(索引) > 4 LIMIT 1"),
        {m_state.currentItemCode}, &unitItem);
    if (unitItem && m_hooks.showSettingsDialog)
        m_hooks.showSettingsDialog({SettingsMode::Properties, plan.name, compileDateText(today)});
    return true;
}

QStringList ProjectSession::recoverWorkingCopies(QStringList *setAside)
{
    QStringList copies = leftoverWorkingCopies(QStringLiteral("qdrp"));
    copies += leftoverWorkingCopies(QStringLiteral("qdrv"));
    if (copies.isEmpty())
        return {};
    // A declined copy left where it lay would be opened, unasked, in place
    // of its project file the next time that project is opened, and saved
    // over it: it is put aside instead, and the user is told where.
    const bool recover
        = m_prompter.yesNo(QStringLiteral("系统检测到你上次意外退出,是否恢复上次文件？")) == Prompter::Answer::Yes;

    QStringList moved;
    for (const QString &copy : std::as_const(copies)) {
        WorkingCopyLock lock(copy);
        if (!lock.tryLock() || !QFileInfo::exists(copy))
            continue;
        const QString target = recover
            ? recoverWorkingCopy(copy)
            : recoverWorkingCopy(copy, QStringLiteral("备份文件"),
                                 pathComponent(workingCopyTitle(copy)) + QStringLiteral("(上次意外退出)"));
        if (!target.isEmpty())
            moved.append(target);
    }
    if (recover)
        return moved;
    if (setAside)
        *setAside = moved;
    return {};
}

QString ProjectSession::recoverWorkingCopy(const QString &copy, const QString &folderName, const QString &chosenName)
{
    const QString folder = programFile(folderName);
    QDir().mkpath(folder);
    settleInterruptedWrite(copy);
    QString name = chosenName.isEmpty() ? pathComponent(workingCopyTitle(copy)) : chosenName;
    if (name.isEmpty())
        name = QStringLiteral("未命名工程");
    const QString extension = QFileInfo(copy).suffix();
    QString target;
    QString error;
    bool copied = false;
    // A file may appear under the chosen name meanwhile; the copy never
    // replaces it and takes the next free name instead.
    for (int attempt = 0; attempt < 3 && !copied; ++attempt) {
        target = freshFilePath(folder, name, extension);
        copied = copyFileExclusive(copy, target, &error);
    }
    if (!copied) {
        m_prompter.exclamation(saveFailedMessage(target, error));
        return QString();
    }
    // The copy ran with a log; the recovered file is a saved project like any
    // other and keeps its changes in itself, with no log files beside it.
    {
        Database recovered;
        if (recovered.open(target, &error))
            recovered.exec(QStringLiteral("PRAGMA journal_mode=DELETE"), {}, &error);
    }
    if (!verifyProjectFile(target, &error)) {
        removeDatabaseFile(target);
        m_prompter.exclamation(saveFailedMessage(target, error));
        return QString();
    }
    removeDatabaseFile(copy);
    return target;
}

// The working copy is private to this program and the saved file stays whole
// on disk, so its commits need not wait for the disk: each cell edit would
// otherwise pay for a journal created, flushed and deleted. A filesystem
// without shared memory keeps the journal; only speed is lost.
void ProjectSession::useFastCommits()
{
    // Switching writes the file's header, which is no change of the user's.
    const quint64 changes = m_state.projectChangeCount;
    m_state.projectConnection.useWriteAheadLog();
    m_state.projectChangeCount = changes;
}

void ProjectSession::recordRecent(const QString &path)
{
    if (m_settings)
        m_settings->recordOpenedProject(FileTitle(path), path);
}

} // namespace Quadrel
