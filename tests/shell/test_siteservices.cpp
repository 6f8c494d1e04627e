#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/frmys.h"
#include "platform/db/database.h"
#include "platform/grid/sqltablemodel.h"
#include "libraries/priceinquiry.h"
#include "libraries/ui/frmdown.h"
#include "platform/net/sitedownloader.h"
#include "libraries/ui/frmxj.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/frmxtxx.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/loopbackserver.h"
#include "support/projectfixture.h"
#include "support/signingkeys.h"
#include "support/startsequence.h"
#include "support/testhome.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QWebEngineView>


#include <gtest/gtest.h>

#include <unistd.h>

using namespace Quadrel;
using QuadrelTest::LoopbackServer;
using QuadrelTest::TestHome;

namespace {

// The time is a guard against a hang: a busy machine must not fail a wait
// that would have succeeded.
bool waitFor(const std::function<bool()> &done, int milliseconds = 60000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program started against a loopback site, its messages answered by a
// scripted prompter and the pages it opens recorded.
struct SiteProgram
{
    ScriptedDialogs scripts;
    SiteProgram()
    {
        EXPECT_TRUE(seedProgramFolder());
        setTipsShownAtStartup(false);
        start = std::make_unique<Forgy>(state, QString());
        start->start();
        QuadrelTest::holdStartSequence(*start);
        scripts.answerAny([](QDialog &) { return int(QDialog::Rejected); });
        auto scripted = std::make_unique<ScriptedPrompter>();
        answers = scripted.get();
        main()->setPrompter(std::move(scripted));
        main()->setUrlOpener([this](const QUrl &url) {
            opened.append(url.toString(QUrl::FullyEncoded));
            return browserPresent;
        });
        // Only the site's silence fails a transfer; none of these stalls.
        main()->downloader().setTimeout(30000);
        state.siteHost = server.host();
    }
    ~SiteProgram()
    {
        if (MDIForm1 *window = start->mainWindow())
            delete window;
    }
    MDIForm1 *main() const { return start->mainWindow(); }

    TestHome home;
    LoopbackServer server;
    AppState state {Configuration::load()};
    std::unique_ptr<Forgy> start;
    ScriptedPrompter *answers = nullptr;
    QStringList opened;
    bool browserPresent = true;
};

} // namespace

// 下载价格文件: the index lists the price files that are missing, never a
// program, an archive or a name that hides its ending; of the ticked files
// only those that open as price files are kept in 价格文件, and the popup
// says which.
TEST(SiteServices, PriceDownloadFetchesOnlyPriceFiles)
{
    SiteProgram program;
    const QString folder = program.home.file(QStringLiteral("价格文件"));
    QDir().mkpath(folder);
    QFile present(folder + QStringLiteral("/old.qdpf"));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.close();
    program.server.set("/down/downjg/qdpf.ini",
                       QStringLiteral("\"本月信息价,请勾选\"\nold.qdpf\n价格2024.exe\n一季度|pack.rar\nnotes.txt\n"
                                      "价格\u202Eexe.qdpf\n二季度|new.qdpf\nbroken.qdpf\nmissing.qdpf")
                           .toUtf8());
    program.server.set("/down/downjg/qd/%E4%BB%B7%E6%A0%BC2024.exe", QByteArray("MZ program"));
    program.server.set("/down/downjg/qd/pack.rar", QByteArray("Rar!"));
    program.server.set("/down/downjg/qd/notes.txt", QByteArray("价格说明"));
    program.server.set("/down/downjg/qd/broken.qdpf", QByteArray("SQLite format 3 but no more"));
    // A price file as the editor makes one: the three tables.
    const QString made = program.home.file(QStringLiteral("made.qdpf"));
    {
        Database db;
        ASSERT_TRUE(db.create(made));
        ASSERT_TRUE(db.execScript(QStringLiteral("create table xt(yj text); create table jgk(cjid text, scdj real);"
                                                 "create table jgsy(cjid text, cjid1 text, scdj real, note text);")));
    }
    program.server.set("/down/downjg/qd/new.qdpf", readAll(made));

    bool okWasEnabled = false;
    QStringList listed;
    program.scripts.answer<Frmdown>([&](Frmdown &dialog) {
        okWasEnabled = dialog.okButton()->isEnabled();
        EXPECT_EQ(dialog.noticeBox()->toPlainText(), QStringLiteral("本月信息价,请勾选"));
        for (int n = 0; n < dialog.entries()->count(); ++n) {
            listed.append(dialog.entries()->item(n)->text());
            dialog.entries()->item(n)->setCheckState(Qt::Checked);
        }
        dialog.okButton()->click();
        return dialog.result() == QDialog::Accepted;
    });
    // The price files shipped with the program are there already.
    QStringList kept = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    kept << QStringLiteral("new.qdpf") << QStringLiteral("qdpf.ini");
    kept.sort();
    program.main()->tool(QStringLiteral("middown"))->trigger();
    EXPECT_TRUE(okWasEnabled);
    EXPECT_EQ(listed, (QStringList {QStringLiteral("二季度|new.qdpf"), QStringLiteral("broken.qdpf"),
                                    QStringLiteral("missing.qdpf")}));
    EXPECT_EQ(readAll(folder + QStringLiteral("/new.qdpf")), readAll(made));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), kept);
    for (const QByteArray &asked : program.server.requests())
        EXPECT_TRUE(asked.endsWith(".qdpf") || asked.endsWith("qdpf.ini")) << asked.constData();
    // No archive arrived: no folder is opened.
    EXPECT_TRUE(program.opened.isEmpty());
    Frmxtxx *popup = program.main()->notificationPopup();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->label(0)->text(),
              QStringLiteral("你现在已成功下载价格文件如下:\n1.new.qdpf\n\n提示：文件保存在[价格文件]目录中"));
}

// The failure is said and no empty dialog stays open after it: a site that
// answers without the index (404) is no network failure and is not called
// one; a site that cannot be reached is.
TEST(SiteServices, PriceDownloadWithoutAnIndexSaysSo)
{
    SiteProgram program;
    bool shown = false;
    program.scripts.answer<Frmdown>([&](Frmdown &) {
        shown = true;
        return false;
    });
    program.main()->tool(QStringLiteral("middown"))->trigger();
    EXPECT_EQ(program.answers->texts(),
              QStringList {QStringLiteral("网站上没有文件[qdpf.ini]，请稍后再试或与软件供应商联系！")});
    EXPECT_FALSE(shown);

    program.answers->clear();
    program.state.siteHost = QuadrelTest::closedHost();
    program.main()->tool(QStringLiteral("middown"))->trigger();
    EXPECT_EQ(program.answers->texts(), QStringList {QStringLiteral("下载价格文件失败!请检查网络是否正常!")});
    EXPECT_FALSE(shown);
}

// 在线软件升级 from the Help menu: the same version, no site, then a newer
// one whose signed package arrives (Yes starts it only when it is a program
// of this machine, see test_upgradestart.cpp).
TEST(SiteServices, VerboseVersionCheck)
{
    SiteProgram program;
    QAction *live = program.main()->tool(QStringLiteral("miHlive"));
    ASSERT_TRUE(live->isEnabled());
    const QString kept = program.home.file(QStringLiteral("版本信息.txt"));

    // No version file on the site: the site answered, the file is missing.
    live->trigger();
    ASSERT_TRUE(waitFor([&] { return !program.answers->messages().isEmpty(); }));
    EXPECT_EQ(program.answers->texts(),
              QStringList {QStringLiteral("网站上没有文件[17Veskor.txt]，请稍后再试或与软件供应商联系！")});

    // No site at all.
    program.answers->clear();
    const QString site = program.state.siteHost;
    program.state.siteHost = QuadrelTest::closedHost();
    live->trigger();
    ASSERT_TRUE(waitFor([&] { return !program.answers->messages().isEmpty(); }));
    EXPECT_EQ(program.answers->texts(),
              QStringList {QStringLiteral("无法连接网络,请检查网络是否正常,请稍后再试！")});
    program.state.siteHost = site;

    // The installed version: kept as 版本信息.txt, no popup without notice lines.
    program.answers->clear();
    program.server.set("/17Veskor.txt", QStringLiteral("版本:V5.8,无,http://h/u.exe,,,a=1").toUtf8());
    live->trigger();
    ASSERT_TRUE(waitFor([&] { return !program.answers->messages().isEmpty(); }));
    EXPECT_EQ(program.answers->texts(), QStringList {QStringLiteral("对不起！没有发现升级版本！")});
    EXPECT_EQ(readAll(kept), QStringLiteral("版本:V5.8,无,http://h/u.exe,,,a=1").toUtf8());
    EXPECT_FALSE(program.main()->notificationPopup()->isVisible());
    program.main()->notificationPopup()->close();

    // A newer one, signed with the installation's key.
    const QuadrelTest::KeyPair keys;
    program.state.config.upgradePublicKey = QString::fromLatin1(keys.publicKey.toBase64());
    const QByteArray package(200000, 'Q');
    const QByteArray signature = keys.signPackage(package);
    program.server.set("/up/q.exe", package);
    program.server.set("/up/q.exe.sig", signature);
    const QString address = QStringLiteral("http://") + program.server.host() + QStringLiteral("/up/q.exe");
    program.server.set("/17Veskor.txt",
                       (QStringLiteral("版本:V5.9,修正表四。,") + address + QStringLiteral(",,,第一行,b=2")).toUtf8());
    program.answers->clear();
    program.answers->queueAnswer(Prompter::Answer::Yes);
    program.answers->queueAnswer(Prompter::Answer::Yes);
    live->trigger();
    ASSERT_TRUE(waitFor([&] { return program.answers->messages().size() >= 3; }));
    EXPECT_EQ(program.answers->texts(),
              (QStringList {QStringLiteral("系统检测到新版本的软件,版本号是V5.9,更新修正表四。是否进行升级？"),
                            QStringLiteral("已成功下载升级程序,是否关闭系统进行升级！"),
                            QStringLiteral("升级包.exe不是本机系统可以运行的程序,没有启动升级程序!")}));
    EXPECT_EQ(readAll(Frmxtxx::packagePath()), package);
    EXPECT_TRUE(program.opened.isEmpty());
    // The package is no program: the program goes on.
    ASSERT_NE(program.main(), nullptr);
    EXPECT_TRUE(program.state.appClosing.isEmpty());
}

// An upgrade whose signature does not verify is said and dropped; the
// package verified last time stays as 升级包.exe, and nothing unverified
// is left in the program folder.
TEST(SiteServices, AnUpgradeThatDoesNotVerifyKeepsTheLastGoodPackage)
{
    SiteProgram program;
    const QuadrelTest::KeyPair keys;
    program.state.config.upgradePublicKey = QString::fromLatin1(keys.publicKey.toBase64());
    const QByteArray package(200000, 'Q');
    // Signed over other bytes: the signature is sound but not this package's.
    const QByteArray other(200000, 'R');
    const QByteArray signature = keys.signPackage(other);
    program.server.set("/up/q.exe", package);
    program.server.set("/up/q.exe.sig", signature);
    const QString address = QStringLiteral("http://") + program.server.host() + QStringLiteral("/up/q.exe");
    program.server.set("/17Veskor.txt", (QStringLiteral("版本:V5.9,修正表四。,") + address).toUtf8());
    QFile kept(Frmxtxx::packagePath());
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("verified last time");
    kept.close();
    // The check keeps the version file as 版本信息.txt; nothing else is new.
    const auto ourFiles = [] {
        QStringList files = QDir(programFolder()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("版本信息.txt"));
        return files;
    };
    const QStringList before = ourFiles();

    program.answers->queueAnswer(Prompter::Answer::Yes);
    program.main()->tool(QStringLiteral("miHlive"))->trigger();
    ASSERT_TRUE(waitFor([&] { return program.answers->messages().size() >= 2; }));
    EXPECT_EQ(program.answers->texts(),
              (QStringList {QStringLiteral("系统检测到新版本的软件,版本号是V5.9,更新修正表四。是否进行升级？"),
                            QStringLiteral("升级程序未通过数字签名验证,已删除下载的文件!")}));
    EXPECT_EQ(readAll(Frmxtxx::packagePath()), QByteArray("verified last time"));
    EXPECT_EQ(ourFiles(), before);
    EXPECT_TRUE(program.opened.isEmpty());
}

namespace {

// The inquiry pages of the loopback site, titled by what was asked; the
// first start of the browser engine takes seconds on a loaded machine.
constexpr int EngineWait = 60000;

LoopbackServer::Answer inquiryPage(const QString &title)
{
    LoopbackServer::Answer page;
    page.body = "<html><head><meta charset='utf-8'><title>" + title.toUtf8() + "</title></head><body></body></html>";
    page.contentType = "text/html; charset=utf-8";
    return page;
}

QList<QByteArray> inquiriesAsked(const LoopbackServer &server)
{
    QList<QByteArray> asked;
    for (const QByteArray &path : server.requests()) {
        if (path.startsWith("/down/jglist.asp?"))
            asked.append(path.mid(int(qstrlen("/down/jglist.asp?"))));
    }
    return asked;
}

bool inquiryShows(Frmxj *window, const QString &title)
{
    return window && waitFor([&] { return window->view()->title() == title; }, EngineWait);
}

} // namespace

// 在线网上询价: the site's page shows in the inquiry window, not in the
// system browser, and the strip asks again by its options and its history.
TEST(SiteServices, InquiryWindowShowsTheSitesPage)
{
    SiteProgram program;
    program.server.set("/down/jglist.asp?cjid=GL%201", inquiryPage(QStringLiteral("光缆价格")));
    program.server.set("/down/jglist.asp?mc=%E9%92%A2%E7%AE%A1", inquiryPage(QStringLiteral("钢管价格")));
    program.main()->findjg(ByCode, QStringLiteral("GL 1"));
    Frmxj *strip = program.main()->inquiryWindow();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    ASSERT_TRUE(inquiryShows(strip, QStringLiteral("光缆价格"))) << strip->view()->title().toStdString();
    EXPECT_TRUE(program.opened.isEmpty());

    // No project: nothing to ask by name from the grid.
    strip->options()->button(ByName)->click();

    strip->history()->setEditText(QStringLiteral("钢管"));
    emit strip->history()->lineEdit()->returnPressed();
    EXPECT_TRUE(inquiryShows(strip, QStringLiteral("钢管价格"))) << strip->view()->title().toStdString();
    EXPECT_EQ(strip->history()->count(), 1);
    emit strip->history()->lineEdit()->returnPressed();
    EXPECT_EQ(strip->history()->count(), 1);
    EXPECT_TRUE(waitFor([&] { return inquiriesAsked(program.server).size() >= 3; }, EngineWait));
    EXPECT_EQ(inquiriesAsked(program.server),
              (QList<QByteArray> {"cjid=GL%201", "mc=%E9%92%A2%E7%AE%A1", "mc=%E9%92%A2%E7%AE%A1"}));
    EXPECT_TRUE(program.opened.isEmpty());
}

// Run as root without the engine's sandbox switched off, the web engine
// would end the whole program as the window starts: the command says why
// and opens nothing. (The test program runs with the switch set, and as
// root on the build machines; elsewhere there is nothing to refuse.)
TEST(SiteServices, InquiryAsRootWithTheSandboxOnSaysWhyAndOpensNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the engine refuses only root";
    SiteProgram program;
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    program.main()->findjg(ByCode, QStringLiteral("GL 1"));
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
    if (!flags.isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    EXPECT_EQ(program.main()->inquiryWindow(), nullptr);
    ASSERT_EQ(program.answers->messages().size(), 1);
    EXPECT_TRUE(program.answers->texts().value(0).contains(QLatin1String("QTWEBENGINE_DISABLE_SANDBOX=1")));
    EXPECT_TRUE(program.opened.isEmpty());
}

// From the 表四 grid of a VAT-layout project: the category is read from the
// field 类别 (column 8 there holds 增值税), and a selection made upwards
// asks for every selected code.
TEST(SiteServices, InquiryReadsTheMaterialGridByField)
{
    SiteProgram program;
    const QString path = program.home.file(QStringLiteral("我的工程/询价.qdrp"));
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6")));
    {
        Database db;
        ASSERT_TRUE(db.open(path));
        for (const char *sql :
             {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
              "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
              "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'",
              "INSERT INTO b4 (项目编号, 序号, 材料编号, 名称, 数量, 单价, 增值税, TYPE, sort) "
              "VALUES ('A1', 1, 'GL-1', '光缆 GYTA', 2, 100, 13, '光缆', 1)",
              "INSERT INTO b4 (项目编号, 序号, 材料编号, 名称, 数量, 单价, 增值税, TYPE, sort) "
              "VALUES ('A1', 2, 'DL-2', '电缆', 1, 50, 6.5, '电缆', 2)",
              "INSERT INTO b4 (项目编号, 序号, 材料编号, 名称, 数量, 单价, 增值税, TYPE, sort) "
              "VALUES ('A1', 3, 'C''3', '机柜', 1, 900, 117, '设备', 3)"})
            ASSERT_TRUE(db.exec(QString::fromUtf8(sql))) << sql;
    }
    ASSERT_EQ(program.main()->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened);
    Frmys *window = program.main()->projects().window();
    ASSERT_NE(window, nullptr);
    window->openTableBand(QStringLiteral("but4"));
    ASSERT_EQ(window->model().rowCount(), 3);
    ASSERT_EQ(window->model().value(2, 1).toString(), QStringLiteral("C'3"));

    // Upwards: from the last row to the first, the current row the last.
    QTableView *grid = window->grid();
    grid->setCurrentIndex(window->model().index(2, 1));
    grid->selectionModel()->select(QItemSelection(window->model().index(0, 1), window->model().index(2, 1)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Each page is waited for, so no question cuts the one before it short.
    const QByteArray expected[] = {"cjid=cjid%3D%27GL-1%27%20or%20cjid%3D%27DL-2%27%20or%20cjid%3D%27C%27%273%27",
                                   "lb=14", "mc=%E6%9C%BA%E6%9F%9C"};
    const InquiryOption options[] = {ByCode, ByCategory, ByName};
    for (int n = 0; n < 3; ++n) {
        const QString title = QStringLiteral("page %1").arg(n);
        program.server.set("/down/jglist.asp?" + expected[n], inquiryPage(title));
        program.main()->findjg(options[n], QString());
        EXPECT_TRUE(inquiryShows(program.main()->inquiryWindow(), title)) << n;
    }
    EXPECT_EQ(inquiriesAsked(program.server), QList<QByteArray>(std::begin(expected), std::end(expected)));
}
