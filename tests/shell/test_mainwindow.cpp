#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/db/database.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/settingsdatabase.h"
#include "projectfiles/ui/frmtree.h"
#include "projectfiles/ui/frmxd.h"
#include "reports/reportexport.h"
#include "reports/ui/frmview.h"
#include "shell/tips.h"
#include "shell/tooltable.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "platform/ui/prompter.h"
#include "support/projectfixture.h"
#include "support/startsequence.h"
#include "support/testhome.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

#include <cstdio>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

void writeIni(const TestHome &home, const QByteArray &text)
{
    QFile file(home.file(QStringLiteral("MainPro.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A project window that refuses to close, as the estimate window does when
// the user answers Cancel to its save question.
class RefusingWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

struct StartedProgram
{
    ScriptedDialogs scripts;
    explicit StartedProgram(const QByteArray &ini)
    {
        EXPECT_TRUE(seedProgramFolder());
        writeIni(home, ini);
        setTipsShownAtStartup(false);
        start = std::make_unique<Forgy>(state, QString());
        start->start();
        QuadrelTest::holdStartSequence(*start);
        scripts.answerAny([](QDialog &) { return int(QDialog::Rejected); });
    }
    ~StartedProgram()
    {
        if (MDIForm1 *main = start->mainWindow())
            delete main;
    }
    TestHome home;
    AppState state {Configuration::load()};
    std::unique_ptr<Forgy> start;
};

} // namespace

TEST(MainWindow, StartsWithTitleToolsAndConfiguredLibrary)
{
    StartedProgram program("ico=none.ico\nsname=Quadrel 测试版\nname=Tolvan\ntel=400-1\nday=0\nisdb=0\n");
    MDIForm1 *main = program.start->mainWindow();
    ASSERT_NE(main, nullptr);
    // The title comes through although ico stood before sname, with the
    // place of the mark of unsaved changes.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Quadrel 测试版[*]"));
    EXPECT_EQ(main->prompter().title(), QStringLiteral("Quadrel 测试版"));
    EXPECT_EQ(program.start->versionLabel(), QStringLiteral("版本:V5.8"));

    for (const ToolSpec &spec : mainWindowTools()) {
        QAction *action = main->findChild<QAction *>(spec.id);
        ASSERT_NE(action, nullptr) << qPrintable(spec.id);
        EXPECT_EQ(action, main->tool(spec.id));
    }
    for (const QString &id : mainToolbarTools()) {
        if (id != QLatin1String("|")) {
            EXPECT_NE(main->findChild<QToolBar *>(QStringLiteral("barTable"))->actions().indexOf(main->tool(id)), -1)
                << qPrintable(id);
        }
    }
    for (const char *band : {"popFile", "popEdit", "popdegl", "popfzgl", "popWindows", "popHelp", "popcd",
                             "popgcl", "pophl"})
        EXPECT_NE(main->popupMenu(QString::fromUtf8(band)), nullptr) << band;
    EXPECT_EQ(main->menuBar()->actions().size(), 6);
    EXPECT_EQ(main->findChild<QLabel *>(QStringLiteral("text1"))->text(), QStringLiteral("400-1"));
    EXPECT_NE(main->findChild<QProgressBar *>(QStringLiteral("PrgBar1")), nullptr);

    EXPECT_EQ(main->tool(QStringLiteral("miHwz"))->text(), QStringLiteral("访问Tolvan网站"));
    EXPECT_EQ(main->tool(QStringLiteral("miHabout"))->text(), QStringLiteral("关于Tolvan"));
    EXPECT_FALSE(main->tool(QStringLiteral("miHday"))->isVisible());
    EXPECT_TRUE(main->tool(QStringLiteral("miHlive"))->isVisible());

    // Commands whose work is not in the program are never live.
    EXPECT_TRUE(main->tool(QStringLiteral("miFExit"))->isEnabled());
    EXPECT_TRUE(main->tool(QStringLiteral("miHabout"))->isEnabled());
    // Project commands wait for a project.
    EXPECT_FALSE(main->tool(QStringLiteral("miFSave"))->isEnabled());
    main->closecd(0, true);
    EXPECT_TRUE(main->tool(QStringLiteral("miFSave"))->isEnabled());
    EXPECT_TRUE(main->tool(QStringLiteral("miEzjs"))->isEnabled());
    // The estimate window's own commands wait for that window in front.
    EXPECT_FALSE(main->tool(QStringLiteral("miEjg"))->isEnabled());
    EXPECT_FALSE(main->tool(QStringLiteral("miFyy"))->isEnabled());

    // isdb=0 chose the second library password; the shipped library is open.
    EXPECT_EQ(program.state.libraryPassword, program.state.config.libraryPassword2);
    EXPECT_EQ(program.state.defaultLibraryName, QStringLiteral("db"));
    EXPECT_TRUE(program.state.libraryConnection.isOpen());
    EXPECT_EQ(program.state.quotaStandardCode, QStringLiteral("#3"));
    EXPECT_EQ(program.state.projectExtension, QStringLiteral("qdrp"));
    EXPECT_FALSE(program.state.unitList.isEmpty());

    program.start->onStartTimer();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(program.start->isVisible());
}

// The main window is there to use as soon as it is built: the start picture
// never holds it back for a time of its own. Counted in turns of the event
// loop, not in milliseconds: the start waits on no timer that runs for a
// while, and the first turn shows the window.
TEST(MainWindow, IsUsableOnTheFirstTurnOfTheEventLoop)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    writeIni(home, "sname=Quadrel\n");
    setTipsShownAtStartup(false);
    AppState state {Configuration::load()};
    Forgy start(state, QString());
    start.start();
    MDIForm1 *main = start.mainWindow();
    ASSERT_NE(main, nullptr);
    ScriptedDialogs scripts;
    scripts.answerAny([](QDialog &) { return int(QDialog::Rejected); });
    EXPECT_FALSE(main->isVisible());
    for (QTimer *timer : start.findChildren<QTimer *>()) {
        if (timer->isActive())
            EXPECT_EQ(timer->interval(), 0) << qPrintable(timer->objectName());
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(start.isVisible());
    delete main;
}

// The start sequence ends on the browser's 新建 tab. 现存's folder tree reads
// and watches every folder from the root down to 我的工程, so nothing of it
// is read before 现存 shows; when it shows, and each time the kept browser
// comes back on it, it lists what was saved since.
TEST(MainWindow, TheBrowserReadsTheFoldersOnlyWhenItShowsThem)
{
    StartedProgram program("sname=Quadrel\n");
    MDIForm1 *main = program.start->mainWindow();
    const QDir folder(program.home.file(QStringLiteral("我的工程")));
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(folder.filePath(QStringLiteral("早先.qdrp")), QStringLiteral("6")));
    Frmxd *browser = nullptr;
    program.scripts.answerAny([&browser](QDialog &dialog) {
        browser = qobject_cast<Frmxd *>(&dialog);
        return int(QDialog::Rejected);
    });
    const auto listed = [&browser] {
        QStringList names;
        for (int i = 0; i < browser->fileList()->topLevelItemCount(); ++i)
            names << browser->fileList()->topLevelItem(i)->text(0);
        names.sort();
        return names;
    };

    program.start->onStartTimer();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->tabs()->currentIndex(), 0);
    EXPECT_EQ(browser->currentFolder(), QDir::toNativeSeparators(folder.path()));
    const QAbstractItemModel *folders = browser->folderTree()->model();
    EXPECT_TRUE(!folders || folders->rowCount() == 0);
    EXPECT_EQ(browser->fileList()->topLevelItemCount(), 0);

    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(folder.filePath(QStringLiteral("后来.qdrp")), QStringLiteral("6")));
    main->tool(QStringLiteral("miFopen"))->trigger();
    EXPECT_EQ(browser->tabs()->currentIndex(), 1);
    EXPECT_EQ(listed(), QStringList({QStringLiteral("后来"), QStringLiteral("早先")}));
    folders = browser->folderTree()->model();
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(QDir(folders->data(browser->folderTree()->currentIndex(), QFileSystemModel::FilePathRole).toString()),
              folder);

    // The browser comes back on 现存, where it was left.
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(folder.filePath(QStringLiteral("再后来.qdrp")), QStringLiteral("6")));
    main->tool(QStringLiteral("miFopen"))->trigger();
    EXPECT_EQ(listed(), QStringList({QStringLiteral("再后来"), QStringLiteral("后来"), QStringLiteral("早先")}));
}

TEST(MainWindow, CancelInAProjectWindowKeepsTheProgramRunning)
{
    StartedProgram program("sname=Quadrel\n");
    MDIForm1 *main = program.start->mainWindow();
    program.start->onStartTimer();
    QMdiSubWindow *child = main->mdiArea()->addSubWindow(new RefusingWindow);
    child->show();

    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(program.state.appClosing.isEmpty());
    EXPECT_TRUE(program.state.libraryConnection.isOpen());
    EXPECT_TRUE(program.state.settingsConnection.isOpen());

    delete child;
    main->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(main->close());
    EXPECT_EQ(program.state.appClosing, QStringLiteral("close"));
    EXPECT_FALSE(program.state.libraryConnection.isOpen());
    EXPECT_FALSE(program.state.settingsConnection.isOpen());
}

TEST(MainWindow, BarStyleIsKeptInTheSettingsDatabase)
{
    {
        StartedProgram program("sname=Quadrel\n");
        MDIForm1 *main = program.start->mainWindow();
        main->OnToolClick(QStringLiteral("Tcd4"));
        EXPECT_EQ(main->barStyle(), 3);
        EXPECT_TRUE(main->tool(QStringLiteral("Tcd4"))->isChecked());
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(main->close());

        AppState again {Configuration::load()};
        SettingsDatabase settings(again);
        ASSERT_TRUE(settings.open());
        settings.read();
        EXPECT_EQ(settings.barStyle(), 3);
    }
}

namespace {

// Counts the style changes a widget is sent: each style sheet set on it
// polishes it and its children anew.
class StyleChanges : public QObject
{
public:
    explicit StyleChanges(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

} // namespace

// Start-up asks for the bars' look when they are built, when the settings
// are read and when the colour is applied: the bars are dressed again only
// when the settings want another look than the one they wear.
TEST(MainWindow, LoadingDressesTheBarsAgainOnlyForAnotherLook)
{
    const struct
    {
        const char *name;
        int style;
        bool dressed;
    } cases[] = {
        {"the style the bars were built with", 2, false},
        {"text only", 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        ASSERT_TRUE(seedProgramFolder());
        {
            AppState before {Configuration::load()};
            SettingsDatabase settings(before);
            ASSERT_TRUE(settings.open());
            settings.read();
            settings.setBarStyle(c.style);
            ASSERT_TRUE(settings.write());
        }
        AppState state {Configuration::load()};
        MDIForm1 main(state, StartupSettings());
        main.setPrompter(std::make_unique<ScriptedPrompter>());
        StyleChanges menuBar(main.menuBar());
        main.load();
        EXPECT_EQ(menuBar.count > 0, c.dressed) << menuBar.count;
        EXPECT_EQ(main.barStyle(), c.style);
        EXPECT_EQ(main.findChild<QToolBar *>(QStringLiteral("barTable"))->toolButtonStyle(),
                  c.style == 0 ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    }
}

TEST(MainWindow, MissingConfiguredLibraryIsReportedAndTheProgramGoesOn)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    QFile::remove(home.file(QStringLiteral("定额文件/db.qdlb")));
    AppState state {Configuration::load()};
    MDIForm1 main(state, StartupSettings());
    auto prompter = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter *messages = prompter.get();
    main.setPrompter(std::move(prompter));
    main.load();
    EXPECT_FALSE(state.libraryConnection.isOpen());
    EXPECT_TRUE(state.quotaStandardCode.isEmpty());
    ASSERT_EQ(messages->messages().size(), 1);
    EXPECT_EQ(messages->messages().first().text, QStringLiteral("对不起！定额库[db]无法打开！"));
    EXPECT_EQ(messages->messages().first().caption, QStringLiteral("Quadrel"));
}

TEST(MainWindow, ADamagedSettingsFileIsPutAsideAndTheShippedOneTakesItsPlace)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    QFile settings(home.file(QStringLiteral("qdsy.sys")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(QByteArray(4096, 'x'));
    settings.close();

    AppState state {Configuration::load()};
    MDIForm1 main(state, StartupSettings());
    auto prompter = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter *messages = prompter.get();
    main.setPrompter(std::move(prompter));
    main.load();

    EXPECT_TRUE(state.settingsConnection.isOpen());
    EXPECT_EQ(state.defaultLibraryName, QStringLiteral("db"));
    const QStringList aside = QDir(home.path()).entryList({QStringLiteral("qdsy.sys.损坏-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(home.file(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4096, 'x'));
    ASSERT_EQ(messages->messages().size(), 1);
    EXPECT_TRUE(messages->messages().first().text.startsWith(QStringLiteral("设置文件qdsy.sys已损坏")));
}

TEST(MainWindow, APrompterSwappedInAnswersTheOpenProjectsQuestions)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    const QString path = home.file(QStringLiteral("我的工程/换人.qdrp"));
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6")));
    AppState state {Configuration::load()};
    MDIForm1 main(state, StartupSettings());
    main.load();
    // The session was made with the window's first prompter; two swaps
    // later that one and the one after it are gone.
    main.setPrompter(std::make_unique<ScriptedPrompter>());
    auto prompter = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter *answers = prompter.get();
    main.setPrompter(std::move(prompter));

    ASSERT_EQ(main.projects().openProject(path, false), ProjectSession::OpenOutcome::Opened)
        << qPrintable(answers->texts().join(QLatin1Char('|')));
    ASSERT_TRUE(state.projectConnection.exec(QStringLiteral("UPDATE gcxx SET 项目名称 = '改' WHERE 索引 = '01'")));
    answers->clear();
    answers->queueAnswer(Prompter::Answer::Cancel);
    EXPECT_FALSE(main.projects().session().closeProject());
    ASSERT_EQ(answers->messages().size(), 1);
    EXPECT_EQ(answers->texts().first(), QStringLiteral("退出本系统，是否保存[换人]工程文件！"));
    EXPECT_EQ(answers->messages().first().caption, QStringLiteral("Quadrel"));
    answers->queueAnswer(Prompter::Answer::No);
    EXPECT_TRUE(main.projects().session().closeProject());
}

namespace {

// A project file with one unit item A1 holding a 表三甲 row; hideTable1
// switches 表一 off in its table settings.
void writeUnitItemProject(const QString &path, bool hideTable1)
{
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6")));
    Database db;
    ASSERT_TRUE(db.open(path));
    for (const char *sql :
         {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
          "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
          "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-002', '测量', 5, 1)",
          "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"})
        ASSERT_TRUE(db.exec(QString::fromUtf8(sql)));
    if (hideTable1)
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE bgset SET 显示=0 WHERE 数据表='B1'")));
}

} // namespace

// The estimate window is built once and kept between projects; whatever the
// last project left on screen, the next one opens as in a window just built:
// 表一, both bands, the item band in front, no library band, the library tab
// of the detail pane, no tick boxes, its own hidden tables.
TEST(MainWindow, TheNextProjectOpensInTheKeptWindowAsBuilt)
{
    const struct
    {
        const char *left;
        std::function<void(Frmys &)> leave;
    } cases[] = {
        {"表三甲 with its library band", [](Frmys &w) { w.openTableBand(QStringLiteral("but3")); }},
        {"the report view", [](Frmys &w) { w.openTableBand(QStringLiteral("but6")); }},
        {"the item band closed", [](Frmys &w) { w.toggleItemBand(); }},
        {"both bands closed",
         [](Frmys &w) {
             w.toggleItemBand();
             w.toggleTableBand();
         }},
        {"the materials tab", [](Frmys &w) {
             w.openTableBand(QStringLiteral("but3"));
             w.libraryPanel()->setDetailTab(DetailTab::Materials);
         }},
    };
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    const QString first = home.file(QStringLiteral("我的工程/第一.qdrp"));
    const QString second = home.file(QStringLiteral("我的工程/第二.qdrp"));
    writeUnitItemProject(first, true);
    writeUnitItemProject(second, false);
    AppState state {Configuration::load()};
    MDIForm1 main(state, StartupSettings());
    main.load();
    main.setPrompter(std::make_unique<ScriptedPrompter>());
    ProjectController &projects = main.projects();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.left);
        ASSERT_EQ(projects.openProject(first, false), ProjectSession::OpenOutcome::Opened);
        Frmys *built = projects.window();
        ASSERT_NE(built, nullptr);
        built->setProperty("builtFor", QStringLiteral("第一"));
        c.leave(*built);
        ASSERT_TRUE(projects.session().closeProject());
        EXPECT_EQ(projects.window(), nullptr);

        ASSERT_EQ(projects.openProject(second, false), ProjectSession::OpenOutcome::Opened);
        Frmys *window = projects.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->property("builtFor").toString(), QStringLiteral("第一"));
        EXPECT_FALSE(window->parentWidget()->isHidden());
        EXPECT_EQ(state.currentTableKey, QStringLiteral("but11"));
        EXPECT_EQ(window->currentView().table, QStringLiteral("b1"));
        EXPECT_TRUE(window->tableTool(QStringLiteral("but11"))->isChecked());
        EXPECT_FALSE(window->tableTool(QStringLiteral("but11"))->isHidden());
        EXPECT_FALSE(window->tableTool(QStringLiteral("but31"))->isChecked());
        EXPECT_TRUE(window->isTableBandShown());
        EXPECT_TRUE(window->isItemBandShown());
        EXPECT_FALSE(window->isLibraryBandShown());
        EXPECT_EQ(window->libraryPanel()->detailTab(), DetailTab::Library);
        EXPECT_FALSE(window->reportView()->isVisibleTo(window));
        EXPECT_TRUE(window->grid()->isVisibleTo(window));
        ASSERT_TRUE(projects.session().closeProject());
    }
}

// A Windows tutorial program named vcd.exe is no tutorial of this program
// (that is 学习教程 in the shared data): lying in the program folder it is
// neither run nor handed to the desktop, and the user hears none is
// installed.
TEST(MainWindow, TheTutorialCommandNeverRunsAWindowsProgram)
{
    StartedProgram program("sname=Quadrel\n");
    MDIForm1 *main = program.start->mainWindow();
    QFile exe(programFile(QStringLiteral("vcd.exe")));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    auto prompter = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter *answers = prompter.get();
    main->setPrompter(std::move(prompter));
    main->tool(QStringLiteral("miEvcd"))->trigger();
    EXPECT_EQ(answers->texts(), QStringList {QStringLiteral("对不起!你没有安装软件VCD教程")});
}

// Every command of the main window's menus, toolbar and popups has its work:
// none stands on a band without a handler, and none is left over in the
// table without a band (mifcolor, answered without a place on a band, aside).
TEST(MainWindow, EveryCommandOnTheBandsHasItsWork)
{
    StartedProgram program("sname=Quadrel\n");
    MDIForm1 *main = program.start->mainWindow();
    QStringList placed;
    for (const MenuSpec &menu : mainWindowMenus())
        placed += menu.tools;
    placed += mainToolbarTools();
    for (const QString &id : placed) {
        if (id == QLatin1String("|") || id.startsWith(QLatin1Char('@')))
            continue;
        ASSERT_NE(main->tool(id), nullptr) << qPrintable(id);
        EXPECT_TRUE(main->hasHandler(id)) << qPrintable(id);
    }
    for (const ToolSpec &spec : mainWindowTools()) {
        EXPECT_TRUE(main->hasHandler(spec.id)) << qPrintable(spec.id);
        if (spec.id != QLatin1String("mifcolor"))
            EXPECT_TRUE(placed.contains(spec.id)) << qPrintable(spec.id);
    }
}

// 导出PDF文档 on an open project: nothing is ticked in the report pane, so
// the default set goes out, one file a report, and the folder opens when
// the user says so.
TEST(MainWindow, ThePdfExportCommandWritesTheDefaultReports)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    const QString path = home.file(QStringLiteral("我的工程/导出.qdrp"));
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6")));
    {
        Database db;
        ASSERT_TRUE(db.open(path));
        for (const char *sql : {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
                                "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
                                "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-002', '测量', 5, 1)",
                                "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"})
            ASSERT_TRUE(db.exec(QString::fromUtf8(sql))) << sql;
    }
    AppState state {Configuration::load()};
    MDIForm1 main(state, StartupSettings());
    main.load();
    auto prompter = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter *answers = prompter.get();
    main.setPrompter(std::move(prompter));
    ASSERT_EQ(main.projects().openProject(path, false), ProjectSession::OpenOutcome::Opened)
        << qPrintable(answers->texts().join(QLatin1Char('|')));
    Frmview *reports = main.projects().window()->reportView();
    QStringList opened;
    reports->setOpener([&opened](const QString &folder) {
        opened.append(folder);
        return true;
    });

    answers->queueAnswer(Prompter::Answer::Yes);
    main.tool(QStringLiteral("miFpdf"))->trigger();
    EXPECT_EQ(opened, QStringList {reportExportFolder()});
    EXPECT_EQ(reports->tickedReports().size(), 8);
    EXPECT_EQ(QDir(reportExportFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 8);
    answers->queueAnswer(Prompter::Answer::No);
    EXPECT_TRUE(main.projects().session().closeProject());
}

namespace {

// A project of one unit item on library, its file at path.
void writeLibraryProject(const QString &path, const QString &library)
{
    writeUnitItemProject(path, false);
    Database db;
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM xtxx WHERE mc = '定额库'")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES ('定额库', ?)"), {library}));
    // A unit item of its own, named after the file.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010102', 'A2', ?)"),
                        {QFileInfo(path).completeBaseName()}));
}

// The names of the item tree's nodes, in tree order.
QStringList treeNames(Frmys &window)
{
    QStringList names;
    for (QTreeWidgetItemIterator it(window.itemTree()->tree()); *it; ++it)
        names.append((*it)->text(0));
    return names;
}

// The texts of a row of a grid of the library panel, its columns joined.
QString panelRow(Frmys &window, const char *grid, int row)
{
    auto *view = window.libraryPanel()->findChild<QTableView *>(QString::fromLatin1(grid));
    if (!view || row >= view->model()->rowCount())
        return QString();
    QStringList cells;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        cells.append(view->model()->index(row, column).data().toString());
    return cells.join(QLatin1Char('|'));
}

QString panelLibrary(Frmys &window)
{
    return window.libraryPanel()->findChild<QComboBox *>(QStringLiteral("Combo2"))->currentText();
}

QTreeWidget *chapterTree(Frmys &window)
{
    return window.libraryPanel()->findChild<QTreeWidget *>(QStringLiteral("Tree1_0"));
}

// Another connection renames the first quota (TXL1-001) and the first
// chapter (id 1) of the library file at path.
void renameFirstQuotaAndChapter(const QString &path, const char *quota, const char *chapter)
{
    Database other;
    ASSERT_TRUE(other.open(path));
    ASSERT_TRUE(other.exec(QStringLiteral("UPDATE dek SET 名称 = ? WHERE 编号 = 'TXL1-001'"), {QString::fromUtf8(quota)}));
    ASSERT_TRUE(other.exec(QStringLiteral("UPDATE desyb SET 内容 = ? WHERE id = 1"), {QString::fromUtf8(chapter)}));
}

} // namespace

// The library panel is filled once for a library: each project opened after
// another shows its own library, whichever was shown before, and one of the
// library shown already finds the panel as it was filled, not read again.
TEST(MainWindow, EachProjectOpenedShowsItsOwnLibraryInThePanel)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    const QString telecom = home.file(QStringLiteral("我的工程/通信.qdrp"));
    const QString telecomToo = home.file(QStringLiteral("我的工程/通信二.qdrp"));
    const QString broadcast = home.file(QStringLiteral("我的工程/广电.qdrv"));
    writeLibraryProject(telecom, QStringLiteral("db"));
    writeLibraryProject(telecomToo, QStringLiteral("db"));
    writeLibraryProject(broadcast, QStringLiteral("广电定额2016"));
    AppState state {Configuration::load()};
    MDIForm1 main(state, StartupSettings());
    main.load();
    main.setPrompter(std::make_unique<ScriptedPrompter>());
    ProjectController &projects = main.projects();

    // The shipped libraries' first quotas: TXL1-001 in 通信定额2017 (db),
    // 5YD1-001 in 广电定额2016.
    const struct
    {
        const QString &project;
        const char *library;
        const char *firstQuota;
        const char *family;
    } openings[] = {
        {telecom, "通信定额2017", "TXL1-001", ""},
        {broadcast, "广电定额2016", "5YD1-001", "2"},
        {telecom, "通信定额2017", "TXL1-001", ""},
        {telecomToo, "通信定额2017", "TXL1-001", ""},
        {broadcast, "广电定额2016", "5YD1-001", "2"},
    };
    quint64 lastSerial = 0;
    QString lastLibrary;
    for (const auto &opening : openings) {
        SCOPED_TRACE(QFileInfo(opening.project).fileName().toStdString());
        ASSERT_EQ(projects.openProject(opening.project, false), ProjectSession::OpenOutcome::Opened);
        Frmys &window = *projects.window();
        EXPECT_EQ(panelLibrary(window), QString::fromUtf8(opening.library));
        EXPECT_TRUE(panelRow(window, "Grid1_1", 0).contains(QString::fromUtf8(opening.firstQuota)))
            << panelRow(window, "Grid1_1", 0).toStdString();
        EXPECT_GT(chapterTree(window)->topLevelItemCount(), 0);
        EXPECT_EQ(state.editionFamily, QString::fromUtf8(opening.family));
        // The project's own items, none of the project before.
        const QStringList names = treeNames(window);
        for (const QString &project : {telecom, telecomToo, broadcast})
            EXPECT_EQ(names.contains(QFileInfo(project).completeBaseName()), project == opening.project)
                << names.join(QLatin1Char('|')).toStdString();
        // The library of the project before is kept open when it is this one.
        const quint64 serial = state.libraryConnection.connectionSerial();
        EXPECT_EQ(serial == lastSerial, lastLibrary == QString::fromUtf8(opening.library));
        lastSerial = serial;
        lastLibrary = QString::fromUtf8(opening.library);
        ASSERT_TRUE(projects.session().closeProject());
    }
}

// Closing a project hides the project's tools. The next project opened
// shows them again as its tables ask: the sort tool on 表三 and the
// material tools on 表四, not hidden for the rest of the session.
TEST(MainWindow, AProjectOpenedAfterAnotherClosedHasItsTableToolsBack)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    const QString first = home.file(QStringLiteral("我的工程/通信.qdrp"));
    const QString second = home.file(QStringLiteral("我的工程/通信二.qdrp"));
    writeLibraryProject(first, QStringLiteral("db"));
    writeLibraryProject(second, QStringLiteral("db"));
    AppState state {Configuration::load()};
    MDIForm1 main(state, StartupSettings());
    main.load();
    main.setPrompter(std::make_unique<ScriptedPrompter>());
    ProjectController &projects = main.projects();

    const auto shown = [&main](const char *id) {
        QAction *action = main.tool(QString::fromLatin1(id));
        return action && action->isVisible() && action->isEnabled();
    };
    for (const QString &project : {first, second}) {
        SCOPED_TRACE(QFileInfo(project).fileName().toStdString());
        ASSERT_EQ(projects.openProject(project, false), ProjectSession::OpenOutcome::Opened);
        Frmys &window = *projects.window();
        window.openTableBand(QStringLiteral("but3"));
        EXPECT_TRUE(shown("miEsort"));
        window.openTableBand(QStringLiteral("but4"));
        for (const char *id : {"miEsort", "miEtycl", "miExj", "miEdjjs"})
            EXPECT_TRUE(shown(id)) << id;
        ASSERT_TRUE(projects.session().closeProject());
        for (const char *id : {"miEsort", "miEtycl", "miExj", "miEdjjs"})
            EXPECT_FALSE(main.tool(QString::fromLatin1(id))->isVisible()) << id;
    }
}

// Opening the project shown before brings back the panel a fill leaves:
// the first chapter and its first quotas, not the chapter browsed last; and
// a library changed meanwhile, by another connection or by a file copied
// over it, is read again.
TEST(MainWindow, OpeningTheSameProjectAgainShowsNothingStale)
{
    const struct
    {
        const char *meanwhile;
        std::function<void(const QString &library)> change;
        const char *firstQuotaName;
        const char *firstChapter;
    } cases[] = {
        {"nothing", [](const QString &) {}, nullptr, "通信线路工程"},
        {"a quota and a chapter renamed by another connection",
         [](const QString &library) { renameFirstQuotaAndChapter(library, "改过的测量", "改过的工程"); },
         "改过的测量", "改过的工程"},
        {"a changed copy put over the file",
         [](const QString &library) {
             const QString copy = library + QStringLiteral(".new");
             ASSERT_TRUE(QFile::copy(library, copy));
             renameFirstQuotaAndChapter(copy, "换过的测量", "换过的工程");
             ASSERT_TRUE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(library).constData()) == 0);
         },
         "换过的测量", "换过的工程"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.meanwhile);
        TestHome home;
        ASSERT_TRUE(seedProgramFolder());
        const QString project = home.file(QStringLiteral("我的工程/通信.qdrp"));
        writeLibraryProject(project, QStringLiteral("db"));
        AppState state {Configuration::load()};
        MDIForm1 main(state, StartupSettings());
        main.load();
        main.setPrompter(std::make_unique<ScriptedPrompter>());
        ProjectController &projects = main.projects();

        ASSERT_EQ(projects.openProject(project, false), ProjectSession::OpenOutcome::Opened);
        Frmys *window = projects.window();
        const QString firstRow = panelRow(*window, "Grid1_1", 0);
        ASSERT_TRUE(firstRow.contains(QStringLiteral("TXL1-001"))) << firstRow.toStdString();
        // The user browses a later chapter.
        QTreeWidget *tree = chapterTree(*window);
        ASSERT_GT(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *later = tree->topLevelItem(tree->topLevelItemCount() - 1);
        tree->setCurrentItem(later);
        emit tree->itemClicked(later, 0);
        ASSERT_NE(panelRow(*window, "Grid1_1", 0), firstRow);
        ASSERT_TRUE(projects.session().closeProject());

        c.change(programFile(QStringLiteral("定额文件/db.qdlb")));
        ASSERT_EQ(projects.openProject(project, false), ProjectSession::OpenOutcome::Opened);
        window = projects.window();
        tree = chapterTree(*window);
        EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8(c.firstChapter));
        const QString row = panelRow(*window, "Grid1_1", 0);
        EXPECT_TRUE(row.contains(QStringLiteral("TXL1-001"))) << row.toStdString();
        if (c.firstQuotaName)
            EXPECT_TRUE(row.contains(QString::fromUtf8(c.firstQuotaName))) << row.toStdString();
        ASSERT_TRUE(projects.session().closeProject());
    }
}
