#include "projectfiles/projectsession.h"
#include "projectfiles/settingsdatabase.h"
#include "projectfiles/ui/frmnewmc.h"
#include "projectfiles/ui/frmxd.h"
#include "platform/ui/widgets/qtfiledialogs.h"

#include "projectfiles/sessionfixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileSystemModel>
#include <QTreeView>
#include <QFileInfo>
#include <QAbstractFileIconProvider>
#include <QDir>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

// Members are built in declaration order, so the seeded home, state, settings, prompter and
// dialogs all exist before m_browser takes its references to them. They are destroyed after it, in
// reverse order.
class Browser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings are opened and read before load, so whatever load takes from them is
        // already there. A failed open aborts SetUp, and the test body does not run.
        ASSERT_TRUE(m_settings.open());
        m_settings.read();
        // Each request is logged as "caption|name" in m_asked and answered with the next queued
        // name from m_names. When nothing is queued the answer is an empty QString.
        m_browser.setNameAsker([this](const QString &caption, const QString &name) {
            m_asked.append(caption + QLatin1Char('|') + name);
            return m_names.isEmpty() ? QString() : m_names.takeFirst();
        });
        m_browser.load();
    }

    // findItems without MatchRecursive searches only the top-level items of column 0. Of several
    // exact matches the first is returned, and nullptr when there is none.
    QTreeWidgetItem *entry(QTreeWidget *list, const QString &text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.constFirst();
    }

    // Simulates a user click without mouse events. The item is made current first, so the
    // browser's slot finds it both as its argument and as the list's current item.
    void click(QTreeWidget *list, const QString &text)
    {
        QTreeWidgetItem *item = entry(list, text);
        // A fatal assertion in a void helper returns only from the helper. The calling test keeps
        // running, but it is already marked failed.
        ASSERT_NE(item, nullptr) << qPrintable(text);
        list->setCurrentItem(item);
        emit list->itemClicked(item, 0);
    }

    SeededHome m_home;
    AppState m_state;
    SettingsDatabase m_settings {m_state};
    ScriptedPrompter m_prompter;
    ScriptedFileDialogs m_dialogs;
    Frmxd m_browser {m_state, m_settings, m_prompter, m_dialogs};
    // Names the asker hands back, taken from the front one per request.
    QStringList m_names;
    // Every caption|name pair the browser asked for, in order.
    QStringList m_asked;
};

} // namespace

TEST_F(Browser, ShowsItsTabsAndStartsWithOkDisabled)
{
    EXPECT_EQ(m_browser.windowTitle(), QStringLiteral("快速向导"));
    QTabWidget *tabs = m_browser.tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral(" 新建 "));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral(" 现存 "));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral(" 最新 "));
    EXPECT_FALSE(m_browser.okButton()->isEnabled());
    EXPECT_TRUE(m_prompter.messages().isEmpty());
    // The starting folder is 我的工程 under the seeded home, compared with native separators because
    // that is how the browser reports it.
    EXPECT_EQ(m_browser.currentFolder(), QDir::toNativeSeparators(m_home.file(QStringLiteral("我的工程"))));

    // NewOnly leaves only tab 0 visible. OpenOnly hides it, shows 现存 and 最新, and moves the current
    // tab to index 1, so a hidden tab is never left current.
    m_browser.showTabs(Frmxd::Tabs::NewOnly);
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_FALSE(tabs->isTabVisible(1) || tabs->isTabVisible(2));
    m_browser.showTabs(Frmxd::Tabs::OpenOnly);
    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_TRUE(tabs->isTabVisible(1) && tabs->isTabVisible(2));
    EXPECT_EQ(tabs->currentIndex(), 1);
}

TEST_F(Browser, NewProjectIsCheckedBeforeTheBrowserCloses)
{
    m_browser.showTabs(Frmxd::Tabs::All);
    click(m_browser.templateList(), QStringLiteral("空白工程"));
    EXPECT_EQ(m_browser.templateCombo()->currentText(), QStringLiteral("空白工程"));
    EXPECT_TRUE(m_browser.okButton()->isEnabled());

    // A name that exists keeps the browser open with its inputs.
    ASSERT_TRUE(QFile::copy(m_home.file(QStringLiteral("模板文件/空白工程.qdrp")),
                            m_home.file(QStringLiteral("我的工程/已有.qdrp"))));
    // The name clashes with the file copied just above. OK must show the message, leave the choice
    // at None, and keep the dialog open with the typed name intact.
    m_browser.nameEdit()->setText(QStringLiteral("已有"));
    m_browser.okButton()->click();
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("新建的工程名称已经存在！")});
    EXPECT_EQ(m_browser.choice().kind, BrowserChoice::Kind::None);
    EXPECT_NE(m_browser.result(), QDialog::Accepted);
    EXPECT_EQ(m_browser.nameEdit()->text(), QStringLiteral("已有"));

    // A free name is accepted. The plan's target is the current folder plus the name and the .qdrp
    // suffix.
    m_browser.nameEdit()->setText(QStringLiteral("管道工程"));
    m_browser.okButton()->click();
    ASSERT_EQ(m_browser.choice().kind, BrowserChoice::Kind::NewProject);
    EXPECT_EQ(m_browser.result(), QDialog::Accepted);
    EXPECT_EQ(m_browser.choice().plan.target, m_home.file(QStringLiteral("我的工程/管道工程.qdrp")));

    // The main window carries the choice out through the session.
    ProjectSession session(m_state, m_prompter, &m_settings);
    // createProject takes the plan as the browser left it. The root item is named after the file's
    // base name, 管道工程.
    ASSERT_TRUE(session.createProject(m_browser.choice().plan));
    EXPECT_EQ(m_state.rootItemName, QStringLiteral("管道工程"));
    EXPECT_TRUE(session.closeProject());
}

TEST_F(Browser, TheTemplateCanBeAnyProjectFile)
{
    const QString chosen = m_home.file(QStringLiteral("模板文件/空白工程.qdrp"));
    // The scripted dialog returns the queued path on its next call and records the caption it was
    // asked with.
    m_dialogs.queuePath(chosen);
    m_browser.browseTemplateButton()->click();
    EXPECT_EQ(m_dialogs.titles(), QStringList {QStringLiteral("打开工程文件")});
    // The combo holds the full path of a browsed template, where a clicked list template shows
    // only its name.
    EXPECT_EQ(m_browser.templateCombo()->currentText(), chosen);
}

TEST_F(Browser, FolderAndFileCommandsActOnTheListClickedLast)
{
    const QString folder = m_home.file(QStringLiteral("我的工程"));
    // A project file is written into 我的工程 at version "6", so the listing has an entry to act on.
    ASSERT_TRUE(createProjectAtVersion(folder + QStringLiteral("/报价.qdrp"), QStringLiteral("6")));
    m_browser.showTabs(Frmxd::Tabs::OpenOnly);
    m_browser.listFolderProjects(folder);
    // Files are listed by base name, without the .qdrp suffix.
    ASSERT_NE(entry(m_browser.fileList(), QStringLiteral("报价")), nullptr);

    // A file: renamed in place, then deleted into 备份文件.
    click(m_browser.fileList(), QStringLiteral("报价"));
    m_names = {QStringLiteral("新报价")};
    // The clicked file list is the last list used, so rename asks about the file. It offers the
    // old base name and renames the file on disk in place.
    m_browser.renameButton()->click();
    EXPECT_EQ(m_asked, QStringList {QStringLiteral("文件重命名|报价")});
    ASSERT_NE(entry(m_browser.fileList(), QStringLiteral("新报价")), nullptr);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/新报价.qdrp")));

    m_prompter.queueAnswer(Prompter::Answer::Yes);
    // The queued Yes confirms the delete. The entry leaves the list, and the file is moved into
    // 备份文件 rather than erased.
    m_browser.deleteButton()->click();
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("是否删除当前[新报价]工程文件？")});
    EXPECT_EQ(m_browser.fileList()->topLevelItemCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(m_home.file(QStringLiteral("备份文件/新报价.qdrp"))));

    // A folder: made in the current folder, then deleted again.
    m_names = {QStringLiteral("二期")};
    // Emitting the tree's clicked for its current index makes the folder tree the last list used.
    // New Folder then acts on the folder rather than the file list.
    m_browser.setCurrentFolder(folder);
    emit m_browser.folderTree()->clicked(m_browser.folderTree()->currentIndex());
    m_browser.newFolderButton()->click();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/二期")).isDir());
    // A new folder is created inside the current folder and becomes the current folder itself.
    EXPECT_EQ(m_browser.currentFolder(), QDir::toNativeSeparators(folder + QStringLiteral("/二期")));
    EXPECT_EQ(m_browser.lastList(), Frmxd::LastList::Folder);
    // Earlier texts are cleared, so the check below sees only the folder question.
    m_prompter.clear();
    m_prompter.queueAnswer(Prompter::Answer::Yes);
    m_browser.deleteButton()->click();
    EXPECT_EQ(m_prompter.texts(), QStringList {QStringLiteral("是否删除当前项目文件夹？")});
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/二期")));
    // After a folder is deleted, its parent becomes current again.
    EXPECT_EQ(m_browser.currentFolder(), QDir::toNativeSeparators(folder));

    // 我的工程 keeps its name.
    m_asked.clear();
    // 我的工程 is now current and the folder tree was clicked last. Rename asks for no name at all.
    m_browser.renameButton()->click();
    EXPECT_TRUE(m_asked.isEmpty());
}

// A folder typed into the folder box and confirmed is the one 现存 lists.
TEST_F(Browser, AFolderTypedIntoTheFolderBoxIsListed)
{
    const QString folder = m_home.file(QStringLiteral("我的工程/二期"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(createProjectAtVersion(folder + QStringLiteral("/管道.qdrp"), QStringLiteral("6")));
    m_browser.showTabs(Frmxd::Tabs::OpenOnly);
    // The starting listing shows only files directly in 我的工程, so the project in the subfolder is
    // absent until that folder is chosen.
    EXPECT_EQ(entry(m_browser.fileList(), QStringLiteral("管道")), nullptr);

    m_browser.folderCombo()->setEditText(folder);
    // returnPressed is emitted on the combo's line edit, the signal that confirms a typed folder.
    emit m_browser.folderCombo()->lineEdit()->returnPressed();
    EXPECT_NE(entry(m_browser.fileList(), QStringLiteral("管道")), nullptr);
    EXPECT_EQ(m_browser.currentFolder(), QDir::toNativeSeparators(folder));
}

TEST_F(Browser, OkOpensTheSelectedFileOrRecentProject)
{
    const QString folder = m_home.file(QStringLiteral("我的工程"));
    const QString file = folder + QStringLiteral("/线路.qdrp");
    ASSERT_TRUE(createProjectAtVersion(file, QStringLiteral("6")));
    ASSERT_TRUE(m_settings.recordOpenedProject(QStringLiteral("线路"), file));

    m_browser.showTabs(Frmxd::Tabs::OpenOnly);
    // With nothing selected in 现存, OK records no choice.
    m_browser.okButton()->click();
    EXPECT_EQ(m_browser.choice().kind, BrowserChoice::Kind::None);
    m_browser.listFolderProjects(folder);
    click(m_browser.fileList(), QStringLiteral("线路"));
    // The flag is set before OK, so the check below shows that opening a listed file clears it.
    m_state.openInPlace = true;
    m_browser.okButton()->click();
    EXPECT_EQ(m_browser.choice().kind, BrowserChoice::Kind::OpenFile);
    EXPECT_EQ(m_browser.choice().path, file);
    EXPECT_FALSE(m_state.openInPlace);

    m_browser.showTabs(Frmxd::Tabs::OpenOnly);
    m_browser.tabs()->setCurrentIndex(2);
    click(m_browser.recentList(), QStringLiteral("线路"));
    // Clicking a recent entry puts its full path into the list's tooltip.
    EXPECT_EQ(m_browser.recentList()->toolTip(), file);
    m_browser.okButton()->click();
    EXPECT_EQ(m_browser.choice().path, file);

    // Closing the browser wrote its folder into the settings database.
    EXPECT_TRUE(m_state.settingsConnection.queryValue(QStringLiteral("SELECT \"set\" FROM xtb WHERE mc = '浏览'"))
                    .toString()
                    .startsWith(folder));
}

TEST(NamePrompt, HandsBackTheTypedNameOnlyAfterOk)
{
    // The prompt takes its caption as the window title and pre-fills the name box with the second
    // argument.
    Frmnewmc prompt(QStringLiteral("新建项目"), QStringLiteral("一期"));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("新建项目"));
    EXPECT_EQ(prompt.nameEdit()->text(), QStringLiteral("一期"));
    prompt.nameEdit()->setText(QStringLiteral("二期"));
    prompt.okButton()->click();
    EXPECT_EQ(prompt.name(), QStringLiteral("二期"));

    Frmnewmc cancelled(QStringLiteral("项目重命名"), QStringLiteral("一期"));
    cancelled.cancelButton()->click();
    // Cancel hands back an empty name, whatever the box held.
    EXPECT_TRUE(cancelled.name().isEmpty());
}

// The browser lists the program folder, where the open project's working
// copy lives. Listing it must not open the copy: closing any handle on a
// file drops every lock this process holds on it, and without them the next
// program that reads the copy (here the sqlite3 shell) folds the log away and
// takes the latest edits with it.
TEST_F(Browser, ListingTheProgramFolderLeavesTheOpenCopysLogInPlace)
{
    // The check needs a second program that reads the file, so the test is skipped where sqlite3
    // is not on the PATH.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "the sqlite3 shell is not installed";
    // A working copy in the program folder, named with a ~$ prefix like the copies the browser
    // lists there.
    const QString copy = m_home.file(QStringLiteral("~$锁定-0badc0de.qdrp"));
    Database project;
    ASSERT_TRUE(project.create(copy));
    // In write-ahead mode, committed rows stay in the -wal file until a checkpoint. The -wal
    // file's existence is therefore what the test watches.
    ASSERT_TRUE(project.useWriteAheadLog());
    ASSERT_TRUE(project.exec(QStringLiteral("CREATE TABLE t (a)")));
    ASSERT_TRUE(project.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    ASSERT_TRUE(QFileInfo::exists(copy + QStringLiteral("-wal")));

    m_browser.showTabs(Frmxd::Tabs::OpenOnly);
    // The tree must be backed by a QFileSystemModel so that its directoryLoaded signal can be
    // watched.
    auto *folders = qobject_cast<QFileSystemModel *>(m_browser.folderTree()->model());
    ASSERT_NE(folders, nullptr);
    bool programFolderRead = false;
    // QDir comparison ignores separator and trailing-slash differences between the loaded path and
    // the home path. Using &m_browser as the context drops the connection when the browser goes
    // away.
    QObject::connect(folders, &QFileSystemModel::directoryLoaded, &m_browser, [&](const QString &path) {
        programFolderRead = programFolderRead || QDir(path) == QDir(m_home.path());
    });
    // The browser is shown so the tree fetches and draws its folders as it would on screen.
    m_browser.show();
    // The folder tree reads its folders in the background: it is watched
    // until it has read the program folder, and has drawn what it found.
    QDeadlineTimer guard(120000);
    // Events are pumped in 50 ms slices for at most two minutes. A missed load fails the assertion
    // below instead of hanging the test.
    while (!programFolderRead && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(programFolderRead);
    // One more event pass and a repaint let the tree finish drawing what it read before the shell
    // opens the copy.
    QCoreApplication::processEvents();
    m_browser.repaint();

    QProcess reader;
    // The shell reads the row count from the copy, expected to be 1. A -wal file still present
    // afterwards means the shell did not fold the log away.
    reader.start(shell, {copy, QStringLiteral("SELECT count(*) FROM t")});
    ASSERT_TRUE(reader.waitForFinished(10000));
    EXPECT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray("1"));
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("-wal")));
    // A second row written after the shell ran must survive close and reopen, giving a count of 2.
    ASSERT_TRUE(project.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    project.close();
    Database again;
    ASSERT_TRUE(again.open(copy));
    EXPECT_EQ(again.queryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    m_browser.hide();
}

// The browser's folder tree asks for an icon per folder it lists; a busy
// parent folder holds hundreds. Each kind of icon is one icon, loaded once,
// not an image read per folder.
TEST(Frmxd, TheFolderTreeSharesOneIconPerKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("甲")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("乙")));
    // The provider is shared, and every icon below is asked of the same instance.
    const QAbstractFileIconProvider *provider = nameOnlyIconProvider();
    const QIcon first = provider->icon(QFileInfo(dir.filePath(QStringLiteral("甲"))));
    // Each case names what is asked, the icon given, and whether it must share the first folder
    // icon's cache key. A shared key means one shared icon rather than a fresh copy.
    const struct
    {
        const char *asked;
        QIcon icon;
        bool sameAsFolder;
    } cases[] = {
        {"another folder", provider->icon(QFileInfo(dir.filePath(QStringLiteral("乙")))), true},
        {"the folder kind", provider->icon(QAbstractFileIconProvider::Folder), true},
        {"a drive", provider->icon(QAbstractFileIconProvider::Drive), true},
        {"a file", provider->icon(QAbstractFileIconProvider::File), false},
    };
    // The first folder icon is the reference for every case, so it must be a real icon.
    ASSERT_FALSE(first.isNull());
    for (const auto &c : cases) {
        // SCOPED_TRACE labels any failure with the case it came from.
        SCOPED_TRACE(c.asked);
        EXPECT_FALSE(c.icon.isNull());
        EXPECT_EQ(c.icon.cacheKey() == first.cacheKey(), c.sameAsFolder);
    }
    // A file asked for twice is the same icon too.
    EXPECT_EQ(provider->icon(QAbstractFileIconProvider::File).cacheKey(),
              provider->icon(QAbstractFileIconProvider::File).cacheKey());
}
