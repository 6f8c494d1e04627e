/*
 * Checks how MainPro.ini is read. parseMainProIni splits text into key/value pairs with
 * lower-cased keys, splitting on line ends and commas outside quotes, and reads no more than
 * eighteen fields. readStartupSettings reads the file in a folder into StartupSettings and
 * resolves picture and icon names to files that exist there with the same case. Without the file
 * it falls back to a default version label and an empty title.
 */
#include "shell/mainproini.h"
#include "support/testhome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// Uses ASSERT_TRUE, so the helper must return void.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Turns pairs into one string so a single comparison checks both order and content, for example
// the pairs (fw, 0) and (wz, 0) become fw=0;wz=0.
QString keysAndValues(const QVector<QPair<QString, QString>> &pairs)
{
    QStringList parts;
    for (const auto &pair : pairs)
        parts.append(pair.first + QLatin1Char('=') + pair.second);
    return parts.join(QLatin1Char(';'));
}

} // namespace

TEST(MainProIni, FieldsAsTheDelimitedReaderSeesThem)
{
    struct Case
    {
        const char *name;
        const char *text;
        const char *expected;
    } cases[] = {
        {"keys lower-cased, values keep their case", "SName=Quadrel Pro\nPIC=Start.PNG",
         "sname=Quadrel Pro;pic=Start.PNG"},
        {"CR LF line ends", "sname=A\r\nname=B\r\n", "sname=A;name=B"},
        {"comma ends a field; the rest without = is skipped", "name=Tolvan, Inc\nsj=0",
         "name=Tolvan;sj=0"},
        {"comma separates two fields on one line", "fw=0,wz=0", "fw=0;wz=0"},
        {"quoted field keeps its comma, loses its quotes", "\"name=Tolvan, Inc\"\nday=0",
         "name=Tolvan, Inc;day=0"},
        {"empty value and missing = skipped", "sname=\njunk\n=x\ntel=110", "=x;tel=110"},
        {"value split at the first = only", "url=a=b", "url=a=b"},
    };
    // In the empty-value case an empty key with a value is still kept: =x survives, while sname=
    // and junk are dropped.
    for (const Case &c : cases) {
        EXPECT_EQ(keysAndValues(parseMainProIni(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected))
            << c.name;
    }
}

// Twenty lines k1=v to k20=v give eighteen pairs ending at k18, so the fields after the eighteenth
// are dropped.
TEST(MainProIni, OnlyEighteenFieldsAreRead)
{
    QString text;
    for (int i = 1; i <= 20; ++i)
        text += QStringLiteral("k%1=v\n").arg(i);
    const auto pairs = parseMainProIni(text);
    ASSERT_EQ(pairs.size(), 18);
    EXPECT_EQ(pairs.last().first, QStringLiteral("k18"));
}

TEST(MainProIni, SettingsActWhereverTheyStand)
{
    TestHome home;
    writeFile(home.file(QStringLiteral("Logo.ico")), "x");
    writeFile(home.file(QStringLiteral("Start.png")), "x");
    writeFile(home.file(QStringLiteral("About.png")), "x");
    // ico before sname: the title still reaches the main window, because the
    // whole file is read before the window is made.
    writeFile(home.file(QStringLiteral("MainPro.ini")),
              "ico=Logo.ico\nsname=Quadrel 工程\nisdb=0\nname=Tolvan\nver=版本:V6.0\n"
              "pic1=About.png\npic=Start.png\ntel=400-1\nurl=www.example.test\nfw=0\nday=0\n"
              "dw=某设计院\nhelp=1\nwz=1\n");
    // isdb=0 arrives as the string 0 in libraryPasswordChoice, and tel becomes the status text.
    const StartupSettings s = readStartupSettings(home.path());
    EXPECT_EQ(s.appTitle, QStringLiteral("Quadrel 工程"));
    EXPECT_EQ(s.libraryPasswordChoice, QStringLiteral("0"));
    EXPECT_EQ(s.iconFile, home.file(QStringLiteral("Logo.ico")));
    EXPECT_EQ(s.vendorName, QStringLiteral("Tolvan"));
    EXPECT_EQ(s.versionLabel, QStringLiteral("版本:V6.0"));
    // pic after pic1 overrides the picture that stays.
    EXPECT_EQ(s.startPicture, home.file(QStringLiteral("Start.png")));
    EXPECT_EQ(s.formPicture, home.file(QStringLiteral("Start.png")));
    EXPECT_EQ(s.statusText, QStringLiteral("400-1"));
    EXPECT_EQ(s.siteHost, QStringLiteral("www.example.test"));
    EXPECT_EQ(s.compilingUnit, QStringLiteral("某设计院"));
    EXPECT_TRUE(s.hideOnlineService);
    EXPECT_TRUE(s.hideTipOfDay);
    EXPECT_FALSE(s.hideWebsite);
    EXPECT_FALSE(s.hideOnlineUpgrade);
}

TEST(MainProIni, MissingPicturesAndMissingFile)
{
    TestHome home;
    // With no MainPro.ini in the folder the version label is 版本:V5.8 and the title stays empty.
    EXPECT_EQ(readStartupSettings(home.path()).versionLabel, QStringLiteral("版本:V5.8"));
    EXPECT_TRUE(readStartupSettings(home.path()).appTitle.isEmpty());

    writeFile(home.file(QStringLiteral("About.png")), "x");
    // A picture name differing only in case is another file on this system.
    writeFile(home.file(QStringLiteral("MainPro.ini")), "pic1=About.png\npic=missing.png\nico=about.PNG\n");
    // About.png exists, so it becomes the form picture. missing.png names no file, so the start
    // picture stays empty, and about.PNG does not match About.png, so no icon is set.
    const StartupSettings s = readStartupSettings(home.path());
    EXPECT_EQ(s.formPicture, home.file(QStringLiteral("About.png")));
    EXPECT_TRUE(s.startPicture.isEmpty());
    EXPECT_TRUE(s.iconFile.isEmpty());
}

TEST(MainProIni, LegacyEncodingIsRead)
{
    TestHome home;
    // "sname=工程" in GB18030.
    writeFile(home.file(QStringLiteral("MainPro.ini")), QByteArray("sname=\xB9\xA4\xB3\xCC\n"));
    // Bytes that are not UTF-8 are still turned into the title.
    EXPECT_EQ(readStartupSettings(home.path()).appTitle, QStringLiteral("工程"));
}
