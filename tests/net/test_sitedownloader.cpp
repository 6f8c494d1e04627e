#include "nethelpers.h"
#include "platform/net/siteaddress.h"
#include "platform/net/sitedownloader.h"
#include "support/loopbackserver.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::fileBytes;
using QuadrelTest::LoopbackServer;
using QuadrelTest::writeBytes;

namespace {

struct DownloadFixture
{
    // A transfer that is to succeed must not fail on a busy machine; the
    // tests of a silent server shorten the time where they need to.
    DownloadFixture() { downloader.setTimeout(30000); }
    QUrl url(const char *name) const
    {
        return SiteAddress::versionFile(server.host(), QString::fromUtf8(name));
    }
    QString target(const char *name) const { return QDir(folder.path()).filePath(QString::fromUtf8(name)); }

    LoopbackServer server;
    QTemporaryDir folder;
    SiteDownloader downloader;
};

} // namespace

// The answer replaces the file whole: a shorter file leaves none of the old
// one's tail, with or without a length announced.
TEST(SiteDownloader, WritesTheAnswerWholeOverAnOlderLongerFile)
{
    DownloadFixture f;
    ASSERT_TRUE(f.server.isListening());
    f.server.set("/a.txt", QByteArray("new"));
    LoopbackServer::Answer unannounced;
    unannounced.body = "also new";
    unannounced.contentLength = false;
    f.server.set("/b.txt", unannounced);

    for (const char *name : {"a.txt", "b.txt"}) {
        writeBytes(f.target(name), "an older and much longer file");
        DownloadResult result;
        EXPECT_TRUE(f.downloader.DownloadUrlToFolder(f.url(name), f.folder.path(), &result)) << name;
        EXPECT_EQ(result.savedPath, f.target(name));
    }
    EXPECT_EQ(fileBytes(f.target("a.txt")), QByteArray("new"));
    EXPECT_EQ(fileBytes(f.target("b.txt")), QByteArray("also new"));
}

// What is no file to keep fails and leaves the file that was there.
TEST(SiteDownloader, FailuresLeaveThePreviousFile)
{
    DownloadFixture f;
    LoopbackServer::Answer error;
    error.status = 500;
    error.body = "<html>server error</html>";
    f.server.set("/error.txt", error);
    f.server.set("/empty.txt", QByteArray());
    LoopbackServer::Answer stalled;
    stalled.body = "0123456789";
    stalled.stallAfter = 4;
    f.server.set("/stalled.txt", stalled);
    f.server.set("/refused.txt", QByteArray("not wanted"));
    // A status outside 2xx that is no error to the network layer.
    LoopbackServer::Answer choice;
    choice.status = 300;
    choice.body = "<html>choose one</html>";
    f.server.set("/choice.txt", choice);

    for (const char *name : {"missing.txt", "error.txt", "empty.txt", "stalled.txt", "refused.txt", "choice.txt"}) {
        writeBytes(f.target(name), "previous");
        // The body waits under another name while it is looked at.
        const auto refuse = [&f](const QString &staged, const QString &name) {
            EXPECT_EQ(fileBytes(staged), QByteArray("not wanted"));
            EXPECT_EQ(fileBytes(f.target("refused.txt")), QByteArray("previous"));
            return name != QLatin1String("refused.txt");
        };
        f.downloader.setTimeout(QByteArray(name) == "stalled.txt" ? 400 : 30000);
        DownloadResult result;
        EXPECT_FALSE(f.downloader.DownloadUrlToFolder(f.url(name), f.folder.path(), &result, refuse)) << name;
        EXPECT_FALSE(result.error.isEmpty()) << name;
        EXPECT_EQ(fileBytes(f.target(name)), QByteArray("previous")) << name;
    }
    EXPECT_EQ(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
    // An empty answer with no file before leaves no empty file either.
    EXPECT_FALSE(f.downloader.DownloadUrlToFolder(f.url("empty.txt"), f.folder.path()));
    QFile::remove(f.target("empty.txt"));
    EXPECT_FALSE(f.downloader.DownloadUrlToFolder(f.url("empty.txt"), f.folder.path()));
    EXPECT_FALSE(QFileInfo::exists(f.target("empty.txt")));
}

// One transfer at a time: while one waits on a silent server a second
// request is refused at once and the first still ends in its time limit.
TEST(SiteDownloader, OneTransferAtATime)
{
    DownloadFixture f;
    LoopbackServer::Answer stalled;
    stalled.body = "0123456789";
    stalled.stallAfter = 0;
    f.server.set("/slow.txt", stalled);
    f.server.set("/quick.txt", QByteArray("quick"));

    bool over = false;
    DownloadResult first;
    f.downloader.setTimeout(400);
    ASSERT_TRUE(f.downloader.start(f.url("slow.txt"), f.folder.path(), [&](const DownloadResult &r) {
        first = r;
        over = true;
    }));
    EXPECT_TRUE(f.downloader.isBusy());
    DownloadResult second;
    EXPECT_FALSE(f.downloader.DownloadUrlToFolder(f.url("quick.txt"), f.folder.path(), &second));
    EXPECT_EQ(second.error, QStringLiteral("busy"));
    EXPECT_FALSE(QFileInfo::exists(f.target("quick.txt")));

    ASSERT_TRUE(QuadrelTest::waitFor([&] { return over; }));
    EXPECT_FALSE(first.ok);
    EXPECT_FALSE(f.downloader.isBusy());
    f.downloader.setTimeout(30000);
    EXPECT_TRUE(f.downloader.DownloadUrlToFolder(f.url("quick.txt"), f.folder.path()));
    EXPECT_EQ(fileBytes(f.target("quick.txt")), QByteArray("quick"));
}

// A name that leaves nothing to save under is never fetched.
TEST(SiteDownloader, AnAddressWithoutAFileNameIsRefused)
{
    DownloadFixture f;
    EXPECT_FALSE(f.downloader.DownloadUrlToFolder(SiteAddress::home(f.server.host()), f.folder.path()));
    EXPECT_TRUE(f.server.requests().isEmpty());
}
