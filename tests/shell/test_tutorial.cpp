// 学习教程 (miEvcd): the tutorial of the install tree's shared data opens as
// what it is, and its absence is said.
#include "common/programfolder.h"
#include "net/nethelpers.h"
#include "platform/ui/prompter.h"
#include "shell/tips.h"
#include "shell/ui/mdiform1.h"
#include "support/recordingdesktop.h"
#include "support/runningprogram.h"
#include "support/testhome.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::fileBytes;
using QuadrelTest::RecordingDesktop;
using QuadrelTest::RunningProgram;
using QuadrelTest::TestHome;

namespace {

bool writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// An install tree's shared data of the test's own: QUADREL_SHARE points
// there while this lives.
struct InstalledShare
{
    InstalledShare() : m_previous(qgetenv("QUADREL_SHARE"))
    {
        qputenv("QUADREL_SHARE", QFile::encodeName(dir.path()));
    }
    ~InstalledShare() { qputenv("QUADREL_SHARE", m_previous); }
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir;

private:
    QByteArray m_previous;
};

} // namespace

TEST(Tutorial, OpensAsWhatItIsOrSaysItIsNotInstalled)
{
    const QByteArray program = fileBytes(QStringLiteral(QUADREL_TEST_MARKER_PROGRAM));
    ASSERT_FALSE(program.isEmpty());
    const struct
    {
        const char *name;
        const char *file;        // placed in the shared data; empty: nothing
        QByteArray content;
        bool executable;
        bool opened;             // handed to the desktop's opener
        bool started;            // started as a program
        const char *message;     // "%1": the file's path
    } cases[] = {
        {"nothing installed", "", QByteArray(), false, false, false, "对不起!你没有安装软件VCD教程"},
        // Only the name 学习教程 itself, with or without an ending, counts.
        {"another file", "学习教程说明.pdf", QByteArray("%PDF-1.4\n"), false, false, false,
         "对不起!你没有安装软件VCD教程"},
        {"a document", "学习教程.pdf", QByteArray("%PDF-1.4\n"), false, true, false, ""},
        {"a video", "学习教程.mp4", QByteArray("\0\0\0\x18" "ftypmp42", 12), false, true, false, ""},
        {"a program of this machine", "学习教程", program, true, false, true, ""},
        {"a program not marked executable", "学习教程", program, false, true, false, ""},
        // The Windows tutorial is never run, not even by an opener that
        // maps .exe files to something that runs them.
        {"a windows program", "学习教程.exe", QByteArray("MZ\x90\0\3\0\0\0", 8), true, false, false,
         "对不起![%1]不是本机系统可以运行的程序"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        ASSERT_TRUE(seedProgramFolder());
        setTipsShownAtStartup(false);
        RunningProgram running;
        RecordingDesktop desktop;
        InstalledShare share;
        const QString path = share.file(QString::fromUtf8(c.file));
        if (*c.file)
            ASSERT_TRUE(writeFile(path, c.content, c.executable));

        running.main->tool(QStringLiteral("miEvcd"))->trigger();

        const QString message = QString::fromUtf8(c.message).replace(QStringLiteral("%1"), path);
        EXPECT_EQ(running.answers->texts(), message.isEmpty() ? QStringList() : QStringList {message})
            << qPrintable(running.answers->texts().join(QLatin1Char('|')));
        EXPECT_EQ(desktop.opened,
                  c.opened ? QStringList {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} : QStringList())
            << qPrintable(desktop.opened.join(QLatin1Char('|')));
        EXPECT_EQ(desktop.started, c.started ? QStringList {path} : QStringList());
        if (c.started) {
            // It ran, in its own folder.
            const QString marker = share.file(QStringLiteral("started.marker"));
            // A guard against a hang, not a measure of speed.
            QDeadlineTimer deadline(60000);
            while (!QFile::exists(marker) && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_TRUE(QFile::exists(marker));
        }
    }
}

// A tutorial in the shared data is opened where it lies: the first start
// copies the other seeds but never the tutorial (a video is large).
TEST(Tutorial, IsNotCopiedIntoTheProgramFolder)
{
    TestHome home;
    InstalledShare share;
    ASSERT_TRUE(writeFile(share.file(QStringLiteral("TIPOFDAY.TXT")), QByteArray("提示")));
    ASSERT_TRUE(writeFile(share.file(QStringLiteral("学习教程.mp4")), QByteArray("video")));
    ASSERT_TRUE(seedProgramFolder());
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("TIPOFDAY.TXT"))));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("学习教程.mp4"))));
}
