#include "nethelpers.h"
#include "platform/net/signature.h"
#include "platform/net/siteaddress.h"
#include "shell/upgradedownload.h"
#include "support/loopbackserver.h"
#include "support/signingkeys.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::fileBytes;
using QuadrelTest::LoopbackServer;
using QuadrelTest::KeyPair;
using QuadrelTest::writeBytes;

namespace {

QByteArray packageBytes()
{
    QByteArray bytes;
    for (int n = 0; n < 300000; ++n)
        bytes.append(char('A' + n % 26));
    return bytes;
}

struct UpgradeFixture
{
    UpgradeFixture()
        : download(network, keys.publicKey, QStringLiteral("版本:V5.8"))
    {
        // Long enough that a busy machine never fails a transfer meant to
        // arrive or to be stopped; the silent-server cases shorten it.
        download.setTimeout(30000);
        QObject::connect(&download, &UpgradeDownload::progress, [this](qint64 received, qint64 total) {
            lastTotal = total;
            ++chunks;
            if (stopAtFirstChunk)
                download.stop();
        });
        QObject::connect(&download, &UpgradeDownload::finished, [this](UpgradeDownload::Outcome o) {
            outcome = o;
            over = true;
        });
    }
    QUrl url() const { return SiteAddress::page(server.host(), QStringLiteral("/up/pkg.exe")); }
    QString target() const { return QDir(folder.path()).filePath(QStringLiteral("升级包.exe")); }
    bool run()
    {
        EXPECT_TRUE(download.start(url(), target()));
        return QuadrelTest::waitFor([this] { return over; });
    }

    KeyPair keys;
    LoopbackServer server;
    QTemporaryDir folder;
    QNetworkAccessManager network;
    UpgradeDownload download;
    bool stopAtFirstChunk = false;
    bool over = false;
    int chunks = 0;
    qint64 lastTotal = 0;
    UpgradeDownload::Outcome outcome = UpgradeDownload::Outcome::Failed;
};

} // namespace

// A package signed with the installation's key stays, as it came, and is
// reported verified; nothing runs it.
TEST(UpgradeDownload, AGoodSignatureKeepsThePackage)
{
    for (const bool announced : {true, false}) {
        UpgradeFixture f;
        LoopbackServer::Answer package;
        package.body = packageBytes();
        package.contentLength = announced;
        f.server.set("/up/pkg.exe", package);
        f.server.set("/up/pkg.exe.sig", f.keys.signPackage(package.body));
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.outcome, UpgradeDownload::Outcome::Verified) << announced;
        EXPECT_EQ(fileBytes(f.target()), package.body);
        EXPECT_FALSE(QFileInfo(f.target()).isExecutable());
        // Without a length the display has nothing to divide by.
        EXPECT_EQ(f.lastTotal, announced ? package.body.size() : -1);
    }
}

// A package whose signature is another's, cut short, missing, made with
// another key, or whose version was changed after signing is deleted; one
// signed as no newer version than the running V5.8 is deleted too, as a
// version and not as text: 5.10 is newer than 5.8.
TEST(UpgradeDownload, OnlyAPackageSignedAsANewerVersionStays)
{
    const QByteArray body = packageBytes();
    using Outcome = UpgradeDownload::Outcome;
    const struct
    {
        const char *name;
        std::function<QByteArray(const KeyPair &)> signature; // none: no signature served
        Outcome outcome;
    } cases[] = {
        {"over other bytes", [&](const KeyPair &k) { return k.signPackage(body + "x"); }, Outcome::Unverified},
        {"cut short", [&](const KeyPair &k) { return k.signPackage(body).left(63); }, Outcome::Unverified},
        {"missing", nullptr, Outcome::Unverified},
        {"another key", [&](const KeyPair &) { return KeyPair().signPackage(body); }, Outcome::Unverified},
        // Signed as 5.7, then given out as 5.9.
        {"version changed", [&](const KeyPair &k) { return k.signPackage(body, QStringLiteral("5.7")).left(64) + "5.9"; },
         Outcome::Unverified},
        {"the running version", [&](const KeyPair &k) { return k.signPackage(body, QStringLiteral("5.8")); },
         Outcome::NotNewer},
        {"an older version", [&](const KeyPair &k) { return k.signPackage(body, QStringLiteral("5.7.9")); },
         Outcome::NotNewer},
        {"5.10", [&](const KeyPair &k) { return k.signPackage(body, QStringLiteral("5.10")); }, Outcome::Verified},
        {"5.8.1", [&](const KeyPair &k) { return k.signPackage(body, QStringLiteral("5.8.1")); }, Outcome::Verified},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeFixture f;
        f.server.set("/up/pkg.exe", body);
        if (c.signature)
            f.server.set("/up/pkg.exe.sig", c.signature(f.keys));
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.outcome, c.outcome);
        EXPECT_EQ(QFileInfo::exists(f.target()), c.outcome == Outcome::Verified);
    }
}

// 停止升级 during the transfer, a server that falls silent, a missing
// package or one cut short leave no 升级包.exe at all.
TEST(UpgradeDownload, StopOrFailureLeavesNoPartialPackage)
{
    const QByteArray body = packageBytes();
    {
        UpgradeFixture f;
        LoopbackServer::Answer stalled;
        stalled.body = body;
        stalled.stallAfter = 5000;
        f.server.set("/up/pkg.exe", stalled);
        f.stopAtFirstChunk = true;
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.outcome, UpgradeDownload::Outcome::Stopped);
        EXPECT_GE(f.chunks, 1);
        EXPECT_FALSE(QFileInfo::exists(f.target()));
    }
    for (int variant = 0; variant < 2; ++variant) {
        UpgradeFixture f;
        LoopbackServer::Answer answer;
        answer.body = body;
        answer.stallAfter = 5000;
        if (variant == 0)
            f.server.set("/up/pkg.exe", answer);
        f.download.setTimeout(500);
        f.server.set("/up/pkg.exe.sig", f.keys.signPackage(body));
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.outcome, UpgradeDownload::Outcome::Failed) << variant;
        EXPECT_FALSE(QFileInfo::exists(f.target())) << variant;
    }
}

// A package verified earlier stays under its name until another one has
// verified: a new package that does not verify, a stop while its signature
// is fetched, or a failed transfer leave the old one as it was, and no
// other file behind.
TEST(UpgradeDownload, OnlyAVerifiedPackageReplacesTheLastGoodOne)
{
    const QByteArray body = packageBytes();
    const QByteArray old("the package verified last time");
    enum class Signature { Good, OverOtherBytes, Missing, Stalled };
    const struct
    {
        const char *name;
        bool packageThere;
        Signature signature;
        UpgradeDownload::Outcome outcome;
        bool replaced;
    } cases[] = {
        {"good", true, Signature::Good, UpgradeDownload::Outcome::Verified, true},
        {"signature over other bytes", true, Signature::OverOtherBytes, UpgradeDownload::Outcome::Unverified, false},
        {"no signature", true, Signature::Missing, UpgradeDownload::Outcome::Unverified, false},
        {"stopped while the signature comes", true, Signature::Stalled, UpgradeDownload::Outcome::Stopped, false},
        {"no package", false, Signature::Good, UpgradeDownload::Outcome::Failed, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeFixture f;
        writeBytes(f.target(), old);
        if (c.packageThere)
            f.server.set("/up/pkg.exe", body);
        LoopbackServer::Answer signature;
        signature.body = f.keys.signPackage(c.signature == Signature::OverOtherBytes ? old : body);
        if (c.signature == Signature::Stalled) {
            signature.stallAfter = 10;
            QObject::connect(&f.download, &UpgradeDownload::progress, [&f, &body](qint64 received, qint64) {
                if (received == body.size())
                    QTimer::singleShot(200, &f.download, [&f] { f.download.stop(); });
            });
        }
        if (c.signature != Signature::Missing)
            f.server.set("/up/pkg.exe.sig", signature);
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.outcome, c.outcome);
        EXPECT_EQ(fileBytes(f.target()), c.replaced ? body : old);
        // A verified package keeps its signature beside it, to be checked
        // again when it is started.
        QStringList kept {QStringLiteral("升级包.exe")};
        if (c.replaced) {
            kept << QStringLiteral("升级包.exe.sig");
            EXPECT_EQ(fileBytes(UpgradeDownload::signaturePath(f.target())), signature.body);
        }
        EXPECT_EQ(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden), kept);
    }
}

// While the signature is on its way (the moment a crash would catch), the
// new package is not under the name the user is told to run; a package a
// crash left waiting is dropped by the next download.
TEST(UpgradeDownload, AnUncheckedPackageNeverTakesTheName)
{
    const QByteArray body = packageBytes();
    UpgradeFixture f;
    writeBytes(f.target(), "old");
    f.server.set("/up/pkg.exe", body);
    LoopbackServer::Answer stalled;
    stalled.body = f.keys.signPackage(body);
    stalled.stallAfter = 0;
    f.server.set("/up/pkg.exe.sig", stalled);
    EXPECT_TRUE(f.download.start(f.url(), f.target()));
    ASSERT_TRUE(QuadrelTest::waitFor([&f] { return f.server.requests().contains("/up/pkg.exe.sig"); }));
    EXPECT_EQ(fileBytes(f.target()), QByteArray("old"));
    const QString pending = UpgradeDownload::pendingPath(f.target());
    EXPECT_EQ(fileBytes(pending), body);

    UpgradeFixture next;
    writeBytes(UpgradeDownload::pendingPath(next.target()), "left by a crash");
    next.server.set("/up/pkg.exe", body);
    next.server.set("/up/pkg.exe.sig", next.keys.signPackage(body));
    ASSERT_TRUE(next.run());
    EXPECT_EQ(next.outcome, UpgradeDownload::Outcome::Verified);
    EXPECT_EQ(fileBytes(next.target()), body);
    EXPECT_EQ(QDir(next.folder.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList {QStringLiteral("升级包.exe"), QStringLiteral("升级包.exe.sig")}));
}

TEST(UpgradeDownload, ElapsedTimeInHoursMinutesSeconds)
{
    // 3725 s = 1 h (3600) + 2 min (120) + 5 s.
    EXPECT_EQ(elapsedText(3725), QStringLiteral("1:2:5"));
    EXPECT_EQ(elapsedText(0), QStringLiteral("0:0:0"));
    EXPECT_EQ(elapsedText(59), QStringLiteral("0:0:59"));
    EXPECT_EQ(elapsedText(36000), QStringLiteral("10:0:0"));
}

// The download display: percentage, speed and time left second by second.
TEST(UpgradeDownload, TheMeterShowsShareSpeedAndTimeLeft)
{
    DownloadMeter meter;
    meter.setTotal(10240);
    // 1280 of 10240 = 0.125, rounded half away to 0.13: 13%.
    meter.setReceived(1280);
    EXPECT_EQ(meter.percentText(), QStringLiteral("13%"));
    EXPECT_EQ(meter.sizeText(), QStringLiteral("10kb"));
    meter.setReceived(4096);
    // 4096 bytes in the first second: 4 KB/s; (10240 - 4096) / 4096 = 1.5 s left, 1 whole.
    DownloadMeter::Second first = meter.tick();
    EXPECT_EQ(first.speed, QStringLiteral("4KB/s"));
    EXPECT_EQ(first.elapsed, QStringLiteral("0:0:0"));
    EXPECT_EQ(first.remaining, QStringLiteral("0:0:1"));
    // A second with nothing: no time left is guessed.
    DownloadMeter::Second second = meter.tick();
    EXPECT_EQ(second.speed, QStringLiteral("0KB/s"));
    EXPECT_EQ(second.elapsed, QStringLiteral("0:0:1"));
    EXPECT_TRUE(second.remaining.isEmpty());

    // No length announced: a busy bar, no share and no time left.
    DownloadMeter unknown;
    unknown.setTotal(-1);
    unknown.setReceived(5000);
    EXPECT_TRUE(unknown.percentText().isEmpty());
    EXPECT_TRUE(unknown.sizeText().isEmpty());
    EXPECT_TRUE(unknown.tick().remaining.isEmpty());
}

TEST(UpgradeDownload, ThePublicKeyComesAsBase64)
{
    const KeyPair keys;
    EXPECT_EQ(decodePublicKey(QString::fromLatin1(keys.publicKey.toBase64())), keys.publicKey);
    EXPECT_TRUE(decodePublicKey(QString()).isEmpty());
    EXPECT_TRUE(decodePublicKey(QStringLiteral("c2hvcnQ=")).isEmpty());
    EXPECT_TRUE(decodePublicKey(QStringLiteral("not base64 at all!")).isEmpty());
}
