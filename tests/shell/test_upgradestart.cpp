// Yes to "已成功下载升级程序,是否关闭系统进行升级！": the program closes as
// every exit does (the open project saved on Yes to its question) and the
// downloaded package is started, but only while its kept signature verifies
// under the installation's key and it is a program of this machine.
#include "common/programfolder.h"
#include "net/nethelpers.h"
#include "platform/db/database.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/ui/frmnewgc.h"
#include "projectfiles/ui/frmtree.h"
#include "shell/tips.h"
#include "shell/ui/frmxtxx.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "shell/upgradedownload.h"
#include "estimate/ui/frmys.h"
#include "platform/net/sitedownloader.h"
#include "support/loopbackserver.h"
#include "support/projectfixture.h"
#include "support/recordingdesktop.h"
#include "support/runningprogram.h"
#include "support/signingkeys.h"
#include "support/testhome.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::fileBytes;
using QuadrelTest::waitFor;
using QuadrelTest::RecordingDesktop;
using QuadrelTest::RunningProgram;
using QuadrelTest::TestHome;

namespace {

// A scripted prompter that lets the test act while a question stands open,
// as a user (or anything else on the machine) may.
class AskingPrompter : public ScriptedPrompter
{
public:
    Answer yesNo(const QString &text, const QString &caption) override
    {
        if (whileAsked)
            whileAsked(text);
        return ScriptedPrompter::yesNo(text, caption);
    }
    Answer yesNoCancel(const QString &text, const QString &caption) override
    {
        if (whileAsked)
            whileAsked(text);
        return ScriptedPrompter::yesNoCancel(text, caption);
    }
    std::function<void(const QString &)> whileAsked;
};

const QString upgradeQuestion = QStringLiteral("系统检测到新版本的软件,版本号是V5.9,更新修正表四。是否进行升级？");
const QString startQuestion = QStringLiteral("已成功下载升级程序,是否关闭系统进行升级！");
const QString saveQuestion = QStringLiteral("退出本系统，是否保存[机械]工程文件！");

// The program with a project whose item tree has just been changed (unit
// item A1 copied and pasted as A3), a loopback site offering version V5.9
// with a package signed by the installation's key.
struct UpgradeProgram
{
    ScriptedDialogs scripts;
    UpgradeProgram(const QByteArray &package)
    {
        EXPECT_TRUE(seedProgramFolder());
        setTipsShownAtStartup(false);
        project = home.file(QStringLiteral("我的工程/机械.qdrp"));
        EXPECT_TRUE(QuadrelTest::createProjectAtVersion(project, QStringLiteral("6")));
        {
            Database db;
            EXPECT_TRUE(db.open(project));
            EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')")));
            EXPECT_TRUE(db.exec(
                QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]管道')")));
            EXPECT_TRUE(db.exec(QStringLiteral("UPDATE xtxx SET nr='[A1]管道' WHERE mc='工程名称'")));
        }
        running = std::make_unique<RunningProgram>();
        auto asking = std::make_unique<AskingPrompter>();
        answers = asking.get();
        running->main->setPrompter(std::move(asking));
        running->main->show();
        running->main->downloader().setTimeout(30000);
        running->state.siteHost = server.host();
        running->state.config.upgradePublicKey = QString::fromLatin1(keys.publicKey.toBase64());

        const QString address = QStringLiteral("http://") + server.host() + QStringLiteral("/up/q.exe");
        server.set("/17Veskor.txt", (QStringLiteral("版本:V5.9,修正表四。,") + address).toUtf8());
        server.set("/up/q.exe", package);
        server.set("/up/q.exe.sig", keys.signPackage(package));

        EXPECT_EQ(running->main->projects().openProject(project, false), ProjectSession::OpenOutcome::Opened);
        Frmtree *tree = running->main->projects().window()->itemTree();
        for (QTreeWidgetItemIterator it(tree->tree()); *it; ++it) {
            if ((*it)->data(0, Frmtree::CodeRole).toString() == QLatin1String("A1")) {
                tree->tree()->setCurrentItem(*it);
                emit tree->tree()->itemClicked(*it, 0);
            }
        }
        tree->tool(QStringLiteral("miecopy"))->trigger();
        scripts.answer<Frmnewgc>([](Frmnewgc &d) {
            d.codeEdit()->setText(QStringLiteral("A3"));
            d.nameEdit()->setText(QStringLiteral("管道副本"));
            d.okButton()->click();
            return d.result() == QDialog::Accepted;
        });
        tree->tool(QStringLiteral("miepaste"))->trigger();
        answers->clear();
    }

    // A3 as the project file on disk holds it: saved or not.
    int savedPastes() const
    {
        Database saved;
        EXPECT_TRUE(saved.open(project));
        return saved.queryValue(QStringLiteral("SELECT count(*) FROM gcxx WHERE 项目编号='A3'")).toInt();
    }

    TestHome home;
    QuadrelTest::LoopbackServer server;
    const QuadrelTest::KeyPair keys;
    RecordingDesktop desktop;
    QString project;
    std::unique_ptr<RunningProgram> running;
    AskingPrompter *answers = nullptr;
};

QByteArray markerProgram()
{
    return fileBytes(QStringLiteral(QUADREL_TEST_MARKER_PROGRAM));
}

// The marker program built for another processor: its e_machine changed.
QByteArray otherMachineProgram()
{
    QByteArray program = markerProgram();
    const int machineLow = program.at(5) == 2 ? 19 : 18;
    program[machineLow] = char(program.at(machineLow) ^ 0x5a);
    return program;
}

} // namespace

// Puts bytes in the place of path in one step, as a swap on the disk does.
void replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString aside = path + QStringLiteral(".new");
    QuadrelTest::writeBytes(aside, bytes);
    ASSERT_EQ(std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()), 0);
}

// Puts a symbolic link to a copy of what path holds in its place.
void replaceByLink(const QString &path)
{
    const QString copy = path + QStringLiteral(".elsewhere");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(copy, path));
}

TEST(UpgradeStart, YesSavesClosesAndStartsOnlyAVerifiedProgramOfThisMachine)
{
    const QString badSignature = QStringLiteral("升级包.exe未通过数字签名验证,没有启动升级程序!");
    const QString notHere = QStringLiteral("升级包.exe不是本机系统可以运行的程序,没有启动升级程序!");
    const QString notAFile = QStringLiteral("升级包.exe不是可以读取的普通文件,没有启动升级程序!");
    const QString notNewer = QStringLiteral("升级包.exe的版本V5.7不比本系统的版本新,没有启动升级程序!");
    const QuadrelTest::KeyPair *signer = nullptr;
    const auto onStart = [](std::function<void()> act) {
        return [act](const QString &text) {
            if (text == startQuestion)
                act();
        };
    };
    const auto tamper = onStart([] {
        QFile package(Frmxtxx::packagePath());
        ASSERT_TRUE(package.open(QIODevice::Append));
        package.write("x");
    });
    const auto dropSignature =
        onStart([] { ASSERT_TRUE(QFile::remove(UpgradeDownload::signaturePath(Frmxtxx::packagePath()))); });
    // While the save question stands, an unsigned program takes the file's
    // place: what was checked before is what runs.
    const auto swapWhileSaving = [](const QString &text) {
        if (text == saveQuestion)
            replaceFile(Frmxtxx::packagePath(), "#!/bin/sh\necho swapped > started.marker\n");
    };
    const auto linkPackage = onStart([] { replaceByLink(Frmxtxx::packagePath()); });
    const auto linkSignature = onStart([] { replaceByLink(UpgradeDownload::signaturePath(Frmxtxx::packagePath())); });
    // An older package, signed in its day, under the name.
    const auto older = onStart([&signer] {
        const QByteArray old = markerProgram() + QByteArray("old");
        replaceFile(Frmxtxx::packagePath(), old);
        replaceFile(UpgradeDownload::signaturePath(Frmxtxx::packagePath()),
                    signer->signPackage(old, QStringLiteral("5.7")));
    });
    const struct
    {
        const char *name;
        QByteArray package;
        std::function<void(const QString &)> whileAsked;  // done while a question stands
        QVector<Prompter::Answer> answers;                // to the start question, then the save question
        QStringList last;                                 // what is said after the start question
        bool started;
    } cases[] = {
        {"signed program of this machine", markerProgram(), nullptr,
         {Prompter::Answer::Yes, Prompter::Answer::Yes}, {saveQuestion}, true},
        {"swapped while the save question stands", markerProgram(), swapWhileSaving,
         {Prompter::Answer::Yes, Prompter::Answer::Yes}, {saveQuestion}, true},
        {"changed after its download", markerProgram(), tamper, {Prompter::Answer::Yes}, {badSignature}, false},
        {"its signature gone", markerProgram(), dropSignature, {Prompter::Answer::Yes}, {badSignature}, false},
        {"a link to the signed program", markerProgram(), linkPackage, {Prompter::Answer::Yes}, {notAFile}, false},
        {"a link to its signature", markerProgram(), linkSignature, {Prompter::Answer::Yes}, {badSignature}, false},
        {"an older signed package", markerProgram(), older, {Prompter::Answer::Yes}, {notNewer}, false},
        {"a windows program", QByteArray("MZ\x90\0\3\0\0\0", 8) + QByteArray(4000, 'W'), nullptr,
         {Prompter::Answer::Yes}, {notHere}, false},
        {"a program of another processor", otherMachineProgram(), nullptr, {Prompter::Answer::Yes}, {notHere}, false},
        // The user's work comes first: a Cancel to the save question keeps
        // the program and its project, and nothing starts.
        {"save question cancelled", markerProgram(), nullptr, {Prompter::Answer::Yes, Prompter::Answer::Cancel},
         {saveQuestion}, false},
        {"no", markerProgram(), nullptr, {Prompter::Answer::No},
         {QStringLiteral("你没有进行升级！如要升级可以到[%1]中运行[升级包.exe]升级！")},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeProgram program(c.package);
        signer = &program.keys;
        program.answers->whileAsked = c.whileAsked;
        program.answers->queueAnswer(Prompter::Answer::Yes);
        for (Prompter::Answer answer : c.answers)
            program.answers->queueAnswer(answer);
        program.running->main->tool(QStringLiteral("miHlive"))->trigger();
        QStringList expected = QStringList {upgradeQuestion, startQuestion} + c.last;
        expected.replaceInStrings(QStringLiteral("%1"), QDir::toNativeSeparators(programFolder()));
        ASSERT_TRUE(waitFor([&] { return program.answers->messages().size() >= expected.size(); }))
            << qPrintable(program.answers->texts().join(QLatin1Char('|')));
        // Nothing more is said after a moment's wait.
        waitFor([] { return false; }, 200);
        EXPECT_EQ(program.answers->texts(), expected) << qPrintable(program.answers->texts().join(QLatin1Char('|')));

        const QString marker = programFolder() + QStringLiteral("/started.marker");
        if (c.started) {
            EXPECT_EQ(program.desktop.started, QStringList {Frmxtxx::packagePath()});
            ASSERT_TRUE(waitFor([&] { return QFile::exists(marker) && !fileBytes(marker).isEmpty(); }));
            EXPECT_EQ(fileBytes(marker), Frmxtxx::packagePath().toUtf8());
            EXPECT_FALSE(program.running->main->isVisible());
            EXPECT_EQ(program.savedPastes(), 1);
        } else {
            EXPECT_TRUE(program.desktop.started.isEmpty());
            EXPECT_FALSE(QFile::exists(marker));
            EXPECT_TRUE(program.running->main->isVisible());
            EXPECT_NE(program.running->main->projects().window(), nullptr);
            EXPECT_EQ(program.savedPastes(), 0);
        }
    }
}
