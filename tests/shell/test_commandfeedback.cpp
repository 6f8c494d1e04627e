// The main window's commands as a user meets them: greyed while they have
// nothing to act on, a word when what they open is not there, bars whose
// look the style commands change, pane marks that follow the panes, and a
// status bar and title that say what was done.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/frmys.h"
#include "platform/db/database.h"
#include "platform/ui/widgets/chineseui.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/ui/widgets/qtfiledialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectsession.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/projectfixture.h"
#include "support/onefeeproject.h"
#include "support/startsequence.h"
#include "support/testhome.h"

#include <QAction>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTableView>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// The program started on a fresh program folder, its questions answered by
// a scripted prompter and the pages and files it hands to the desktop
// recorded; browserPresent says whether the desktop took them.
struct Program
{
    ScriptedDialogs scripts;
    Program()
    {
        EXPECT_TRUE(seedProgramFolder());
        setTipsShownAtStartup(false);
        start.start();
        QuadrelTest::holdStartSequence(start);
        main = start.mainWindow();
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        auto scripted = std::make_unique<ScriptedPrompter>();
        answers = scripted.get();
        main->setPrompter(std::move(scripted));
        scripts.answerAny([](QDialog &) { return int(QDialog::Rejected); });
        main->setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return browserPresent;
        });
    }
    ~Program() { delete main; }

    bool enabled(const char *id) const { return main->tool(u(id))->isEnabled(); }
    bool checked(const char *id) const { return main->tool(u(id))->isChecked(); }
    void trigger(const char *id) const { main->tool(u(id))->trigger(); }
    QString statusMessage() const { return main->statusBar()->currentMessage(); }

    QuadrelTest::TestHome home;
    AppState state {Configuration::load()};
    Forgy start {state, QString()};
    MDIForm1 *main = nullptr;
    ScriptedPrompter *answers = nullptr;
    QList<QUrl> opened;
    bool browserPresent = true;
};

// Unit item A1 with one quota row and a 表一 whose 总计 takes 表五甲 alone,
// which holds one fee of 4 × 2,500.25 at 6 % VAT. Every computed amount is
// stored stale (0).
QString projectWithOneFee(const QuadrelTest::TestHome &home)
{
    return QuadrelTest::createProjectWithOneFee(home.file(u("我的工程/一项费用.qdrp")), 4, 2500.25);
}

} // namespace

// Export, the reference to another project and the standard Excel export
// act on the open project: grey until one is open, grey again after it.
TEST(CommandFeedback, ProjectCommandsAreGreyWithoutAProject)
{
    Program program;
    for (const char *id : {"miFpdf", "miFexcel", "miFyygc", "miEex"})
        EXPECT_FALSE(program.enabled(id)) << id;

    ASSERT_EQ(program.main->projects().openProject(projectWithOneFee(program.home), false),
              ProjectSession::OpenOutcome::Opened)
        << qPrintable(program.answers->texts().join(QLatin1Char('|')));
    for (const char *id : {"miFpdf", "miFexcel", "miEex"})
        EXPECT_TRUE(program.enabled(id)) << id;

    program.answers->setDefaultAnswer(Prompter::Answer::No);
    ASSERT_TRUE(program.main->projects().session().closeProject());
    for (const char *id : {"miFpdf", "miFexcel", "miFyygc", "miEex"})
        EXPECT_FALSE(program.enabled(id)) << id;
}

// The help documents ship in the install tree and open where they lie; an
// install tree without them falls back on documents an office put in the
// program folder; the web pages open in a browser: what is not there is
// said, as 学习教程 does.
TEST(CommandFeedback, DocumentsAndPagesThatCannotOpenSaySo)
{
    Program program;
    const struct
    {
        const char *id;
        const char *shipped;
        const char *message;
    } documents[] = {
        {"miHbz", "index.html", "对不起!你没有安装软件使用帮助"},
        {"miHdoc", "费用定额说明.html", "对不起!你没有安装工程概算、预算编制办法"},
        {"miHdoc1", "费用定额说明.html", "对不起!你没有安装工程费用定额说明"},
        {"miHjc", "版本说明.html", "对不起!你没有安装版本升级内容"},
    };
    for (const auto &c : documents) {
        SCOPED_TRACE(c.id);
        program.answers->clear();
        program.opened.clear();
        program.trigger(c.id);
        const QString shipped = helpFolder() + u("/") + u(c.shipped);
        EXPECT_TRUE(QFileInfo(shipped).size() > 0);
        EXPECT_EQ(program.opened, QList<QUrl> {QUrl::fromLocalFile(shipped)});
        EXPECT_TRUE(program.answers->texts().isEmpty());
        // Never copied into the program folder, where it would outlive its version.
        EXPECT_FALSE(QFileInfo::exists(program.home.file(u("帮助/") + u(c.shipped))));
    }
    program.opened.clear();

    const QByteArray share = qgetenv("QUADREL_SHARE");
    QTemporaryDir bare;
    qputenv("QUADREL_SHARE", QFile::encodeName(bare.path()));
    for (const auto &c : documents) {
        SCOPED_TRACE(c.id);
        program.answers->clear();
        program.trigger(c.id);
        ASSERT_EQ(program.answers->messages().size(), 1);
        EXPECT_EQ(program.answers->messages().first().kind, ScriptedPrompter::Kind::Info);
        EXPECT_EQ(program.answers->texts(), QStringList {u(c.message)});
    }
    program.answers->clear();
    program.trigger("miEvcd");
    EXPECT_EQ(program.answers->texts(), QStringList {u("对不起!你没有安装软件VCD教程")});
    EXPECT_TRUE(program.opened.isEmpty());

    // Present, it opens without a word; the desktop refusing it is said.
    const QString document = program.home.file(u("通信建设工程费用定额.doc"));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    program.answers->clear();
    program.trigger("miHdoc1");
    EXPECT_EQ(program.opened, QList<QUrl> {QUrl::fromLocalFile(document)});
    EXPECT_TRUE(program.answers->texts().isEmpty());
    program.browserPresent = false;
    program.trigger("miHdoc1");
    EXPECT_EQ(program.answers->texts(),
              QStringList {u("对不起!没有找到可以打开[") + QDir::toNativeSeparators(document) + u("]的程序")});
    qputenv("QUADREL_SHARE", share);

    for (const char *id : {"miHwz", "miEfw", "miEqq", "miEshop"}) {
        SCOPED_TRACE(id);
        program.answers->clear();
        program.opened.clear();
        program.trigger(id);
        ASSERT_EQ(program.opened.size(), 1);
        EXPECT_EQ(program.answers->texts(),
                  QStringList {u("对不起!没有找到可以打开网页的浏览器,请在浏览器中访问:\n") + program.opened.first().toString()});
    }
}

// 设置菜单样式 and the four bar styles of 菜单样式 each give the toolbar a
// look of its own: every combination draws differently.
TEST(CommandFeedback, MenuStylesChangeHowTheBarsLook)
{
    Program program;
    program.main->resize(1000, 600);
    program.main->show();
    QToolBar *bar = program.main->findChild<QToolBar *>(u("barTable"));
    ASSERT_NE(bar, nullptr);
    const auto look = [&] {
        QApplication::processEvents();
        return bar->grab().toImage();
    };

    QVector<QImage> looks;
    QStringList names;
    for (const bool flat : {false, true}) {
        if (program.checked("mifycl") != flat)
            program.trigger("mifycl");
        ASSERT_EQ(program.checked("mifycl"), flat);
        for (int style = 1; style <= 4; ++style) {
            program.main->tool(u("Tcd%1").arg(style))->trigger();
            looks.append(look());
            names.append(u("%1 Tcd%2").arg(flat ? u("flat") : u("classic")).arg(style));
        }
    }
    for (int a = 0; a < looks.size(); ++a) {
        for (int b = a + 1; b < looks.size(); ++b)
            EXPECT_NE(looks.at(a), looks.at(b)) << qPrintable(names.at(a)) << " and " << qPrintable(names.at(b));
    }
}

// 显示预算表 and 显示管理窗 are ticked while their panes show: after the
// project opens, after each click, and when a pane goes another way.
TEST(CommandFeedback, PaneMarksFollowThePanes)
{
    Program program;
    ASSERT_EQ(program.main->projects().openProject(projectWithOneFee(program.home), false),
              ProjectSession::OpenOutcome::Opened);
    Frmys *window = program.main->projects().window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isTableBandShown());
    ASSERT_TRUE(window->isItemBandShown());
    EXPECT_TRUE(program.checked("miEysc"));
    EXPECT_TRUE(program.checked("miEgcc"));

    const struct
    {
        const char *tool;
        std::function<bool()> shown;
    } panes[] = {
        {"miEysc", [window] { return window->isTableBandShown(); }},
        {"miEgcc", [window] { return window->isItemBandShown(); }},
    };
    for (const auto &pane : panes) {
        SCOPED_TRACE(pane.tool);
        program.trigger(pane.tool);
        EXPECT_FALSE(pane.shown());
        EXPECT_FALSE(program.checked(pane.tool));
        program.trigger(pane.tool);
        EXPECT_TRUE(pane.shown());
        EXPECT_TRUE(program.checked(pane.tool));
    }

    // The item pane hidden by the window itself, not by the command.
    window->toggleItemBand();
    EXPECT_FALSE(program.checked("miEgcc"));
    program.trigger("miEgcc");
    EXPECT_TRUE(window->isItemBandShown());
    EXPECT_TRUE(program.checked("miEgcc"));
    program.answers->setDefaultAnswer(Prompter::Answer::No);
}

// 造价计算 and 保存 end with a word in the status bar; the title carries the
// mark of unsaved changes from the first change to the save, whether the
// change came from a command or from typing.
TEST(CommandFeedback, StatusBarAndTitleSayWhatWasDone)
{
    Program program;
    const QString path = projectWithOneFee(program.home);
    ASSERT_EQ(program.main->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened);
    Frmys *window = program.main->projects().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(program.main->windowTitle().endsWith(u("[*]")));
    EXPECT_TRUE(window->windowTitle().endsWith(u("[*]")));
    EXPECT_FALSE(program.main->isWindowModified());

    // 4 × 2,500.25 = 10,001.00; 6 % VAT 600.06; with tax 10,601.06, the
    // amount 表一 总计 takes from 表五甲.
    program.trigger("miEzjs");
    EXPECT_TRUE(program.answers->messages().isEmpty()) << qPrintable(program.answers->texts().join(QLatin1Char('|')));
    EXPECT_EQ(program.statusMessage(), u("造价计算完成：表一总计 10,601.06"));
    EXPECT_TRUE(program.main->isWindowModified());
    EXPECT_TRUE(window->isWindowModified());

    program.trigger("miFSave");
    EXPECT_EQ(program.statusMessage(), u("已保存到 ") + QDir::toNativeSeparators(path));
    EXPECT_FALSE(program.main->isWindowModified());
    EXPECT_FALSE(window->isWindowModified());

    // An edit typed into a grid passes through no command: the mark follows
    // the key that made it.
    ASSERT_TRUE(program.state.projectConnection.exec(u("UPDATE B5j SET 单价=2600 WHERE 费用名称='勘察费'")));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window->grid(), &release);
    QApplication::processEvents();
    EXPECT_TRUE(program.main->isWindowModified());
    EXPECT_TRUE(window->isWindowModified());
    program.answers->setDefaultAnswer(Prompter::Answer::No);
}

// Qt's own texts in the file dialogs come in Chinese: the dialog's words,
// and in its file list a project's type (not "SQLite3 database", cut to
// "SQL…ase") and its date (not "14 Dec 2026").
TEST(CommandFeedback, FileDialogsSpeakChinese)
{
    QuadrelTest::TestHome home;
    const QString path = home.file(u("甲.qdrp"));
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, u("6")));

    ASSERT_TRUE(useChineseForQt(*qApp));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), u("文件名称(&N)："));

    QFileDialog dialog(nullptr, u("打开工程文件"), home.path());
    prepareFileDialog(dialog, u("通信概预算|*.qdrp"));
    auto *files = qobject_cast<QFileSystemModel *>(dialog.proxyModel()->sourceModel());
    ASSERT_NE(files, nullptr);
    const auto shown = [&](int column) {
        return dialog.proxyModel()->mapFromSource(files->index(path).siblingAtColumn(column)).data().toString();
    };
    // A guard against a hang, not a measure of speed.
    QDeadlineTimer deadline(60000);
    while (shown(2).isEmpty() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString type = shown(2);
    const QString date = shown(3);

    for (QTranslator *translator : qApp->findChildren<QTranslator *>())
        delete translator;
    QLocale::setDefault(QLocale::system());

    EXPECT_EQ(type, u("通信概预算"));
    EXPECT_FALSE(date.isEmpty());
    EXPECT_FALSE(date.contains(QRegularExpression(u("[A-Za-z]")))) << qPrintable(date);
    EXPECT_TRUE(date.startsWith(QString::number(QFileInfo(path).lastModified().date().year()))) << qPrintable(date);
}
