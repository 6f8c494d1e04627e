/*
 * Tests the shell's version-check helpers with tables of cases. They cover which file name a
 * family and standard fetch, what message or upgrade question the silent and verbose checks give,
 * how a fetched file replaces the kept 版本信息.txt, and which fields make up the notice popup.
 * readVersionFields and readVersionNotice parse the text, and their results feed decideVersion and
 * showsVersionPopup. The file tests go through a temporary folder with the helpers writeBytes and
 * fileBytes.
 */
#include "nethelpers.h"
#include "shell/versioncheck.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::fileBytes;
using QuadrelTest::writeBytes;

// From the rows: family "" gives 08Veskor.txt for standard "9" and for "#2", but 17Pilvaro.txt for
// "#1"; family "1" gives Veskor.txt for both standards shown.
TEST(VersionCheck, FileNameByEdition)
{
    const struct {
        const char *family;
        const char *standard;
        const char *name;
    } cases[] = {
        {"", "9", "08Veskor.txt"},      {"2", "?", "Pilvaro.txt"},      {"1", "9", "Veskor.txt"},
        {"", "#1", "17Pilvaro.txt"},   {"2", "#3", "17Veskor.txt"},   {"1", "#2", "Veskor.txt"},
        {"", "#2", "08Veskor.txt"},
    };
    // Family and standard are streamed so that a failing row names itself.
    for (const auto &c : cases)
        EXPECT_EQ(versionFileName(QString::fromUtf8(c.family), QString::fromUtf8(c.standard)), QString::fromUtf8(c.name))
            << c.family << c.standard;
}

// Silent (at start) and verbose (Help menu) against the label 版本:V5.8.
TEST(VersionCheck, DecisionSilentAndVerbose)
{
    const QString label = QStringLiteral("版本:V5.8");
    const QString none = QStringLiteral("对不起！没有发现升级版本！");
    const QString offline = QStringLiteral("无法连接网络,请检查网络是否正常,请稍后再试！");
    // For example, ask("5.9") is the question that offers version V5.9.
    const auto ask = [](const char *number) -> QString {
        return QStringLiteral("系统检测到新版本的软件,版本号是V") + QString::fromUtf8(number)
            + QStringLiteral(",更新修正表四。是否进行升级？");
    };
    // An empty message or question means nothing is shown; each row expects at most one of the
    // two, and rows not fetched carry an empty file.
    const struct {
        bool verbose;
        bool fetched;
        const char *file;
        QString message;
        QString question;
    } cases[] = {
        {false, true, "版本:V5.8,修正表四。,http://h/u.exe", {}, {}},
        {true, true, "版本:V5.8,修正表四。,http://h/u.exe", none, {}},
        {false, true, "版本:V5.9,修正表四。,http://h/u.exe", {}, ask("5.9")},
        {true, true, "版本:V5.9,修正表四。,http://h/u.exe", {}, ask("5.9")},
        // "5.10" is below "5.8" as text: only the verbose check offers it.
        {false, true, "版本:V5.10,修正表四。,http://h/u.exe", {}, {}},
        {true, true, "版本:V5.10,修正表四。,http://h/u.exe", {}, ask("5.10")},
        // An error page is no version.
        {false, true, "<html><body>not found</body></html>", {}, {}},
        {true, true, "<html><body>not found</body></html>", none, {}},
        {false, false, "", {}, {}},
        {true, false, "", offline, {}},
    };
    for (const auto &c : cases) {
        const VersionFields fields = readVersionFields(QString::fromUtf8(c.file));
        // The parsed fields go in whole, so an error page reaches the decision as fields with no
        // version.
        const VersionDecision decision = decideVersion(c.verbose, c.fetched, fields, label);
        EXPECT_EQ(decision.message, c.message) << c.verbose << c.file;
        EXPECT_EQ(decision.question, c.question) << c.verbose << c.file;
    }
}

// The fetched file becomes 版本信息.txt whole; an error page leaves it.
TEST(VersionCheck, KeptFileReplacedWholeOrLeftOnAnErrorPage)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString kept = dir.filePath(QStringLiteral("版本信息.txt"));
    const QString fetched = dir.filePath(QStringLiteral("08Veskor.txt"));
    const QByteArray older = "版本:V5.7,旧的说明,http://h/old.exe,,,第一行很长很长的旧通知,第二行";
    writeBytes(kept, older);

    writeBytes(fetched, "<html><head><title>404</title></head></html>");
    // An error page yields an empty version and leaves the older bytes in place.
    EXPECT_TRUE(takeVersionFile(fetched, folder.path()).version.isEmpty());
    EXPECT_EQ(fileBytes(kept), older);

    writeBytes(fetched, "版本:V5.9,新,http://h/u.exe");
    const VersionFields fields = takeVersionFile(fetched, folder.path());
    EXPECT_EQ(fields.version, QStringLiteral("版本:V5.9"));
    EXPECT_EQ(fields.updateText, QStringLiteral("新"));
    EXPECT_EQ(fields.packageUrl, QStringLiteral("http://h/u.exe"));
    // The kept file takes the fetched bytes unchanged, and the fetched copy is then removed.
    EXPECT_EQ(fileBytes(kept), QByteArray("版本:V5.9,新,http://h/u.exe"));
    EXPECT_FALSE(QFileInfo::exists(fetched));
}

// Notice lines are fields 6 to 30 without "="; with none the popup stays away.
TEST(VersionCheck, NoticeLinesAndThePopup)
{
    // Fields split at newlines: 第一行 is field 6 and key=value is field 7, so the notice holds 第一行,
    // 第二行 and 行9 to 行30, which are fields 6 to 30 without field 7.
    QString text = QStringLiteral("版本:V5.9\n修正表四\nhttp://h/u.exe\n四\n五\n第一行\nkey=value\n第二行");
    for (int n = 9; n <= 40; ++n)
        text += QStringLiteral("\n行%1").arg(n);
    const VersionNotice notice = readVersionNotice(text);
    EXPECT_EQ(notice.label0, QStringLiteral("版本:V5.9"));
    EXPECT_EQ(notice.label1, QStringLiteral("修正表四"));
    QString expected = QStringLiteral("第一行\n第二行\n");
    for (int n = 9; n <= 30; ++n)
        expected += QStringLiteral("行%1\n").arg(n);
    EXPECT_EQ(notice.notice, expected);

    const VersionFields fields = readVersionFields(text);
    EXPECT_TRUE(showsVersionPopup(fields, notice));
    // Commas also split fields here; fields 6 and 7 both hold "=", so no notice line is left.
    const VersionNotice onlySettings = readVersionNotice(QStringLiteral("版本:V5.9,a,b,c,d,x=1,y=2"));
    EXPECT_TRUE(onlySettings.notice.isEmpty());
    EXPECT_FALSE(showsVersionPopup(fields, onlySettings));
    // Default fields keep the popup away even when there are notice lines.
    EXPECT_FALSE(showsVersionPopup(VersionFields(), notice));
}
