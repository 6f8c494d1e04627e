/*
 * Tests the tip-of-the-day support: the startup choice stored under Options in the program
 * folder's options file, the TipList loader that reads one tip per line, and the frmTip dialog
 * built on both. The TipsTest fixture gives each test a fresh TestHome and temporary folder;
 * tipsFile writes a tips file there, and userSettings reads the stored choice back straight from
 * the options file. The last test points HOME and the user-scope settings paths at a separate
 * folder to show the choice is written nowhere but the program folder.
 */
#include "common/programfolder.h"
#include "shell/tips.h"
#include "shell/ui/tipdialog.h"
#include "support/testhome.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// The tests compare the stored value as the strings "0" and "1", not as booleans.
const QString settingKey = QString::fromUtf8("Options/在启动时显示提示");

// Where the choice is kept: the options file of the program folder.
QSettings userSettings()
{
    // IniFormat on the program folder's options file, the one file
    // TheStartupChoiceStaysInTheProgramFolder expects to find written.
    return QSettings(programFile(optionsFileName()), QSettings::IniFormat);
}

class TipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixed names, so settings opened without an explicit file resolve to one predictable
        // user-scope place in every test.
        QCoreApplication::setOrganizationName(QStringLiteral("Quadrel"));
        QCoreApplication::setApplicationName(QStringLiteral("Quadrel"));
    }

    // Writes the content under the name tipsFileName() gives, inside the temporary folder; the
    // QFile closes, and so flushes, when it leaves scope, before the caller uses the path.
    QString tipsFile(const QByteArray &content)
    {
        const QString path = m_dir.filePath(tipsFileName());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QuadrelTest::TestHome m_home;
    QTemporaryDir m_dir;
};

// Every file in all subfolders, hidden ones included, as full paths; callers compare it only to a
// one-element or empty list, so order does not matter.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

} // namespace

// No key at all counts as shown; "0" turns it off, "1" back on, and setTipsShownAtStartup writes
// those same two strings.
TEST_F(TipsTest, StartupSettingMissingCountsAsShown)
{
    EXPECT_TRUE(tipsShownAtStartup());
    EXPECT_TRUE(frmTip::shouldShowTipsAtStartup());

    userSettings().setValue(settingKey, QStringLiteral("0"));
    EXPECT_FALSE(tipsShownAtStartup());
    EXPECT_FALSE(frmTip::shouldShowTipsAtStartup());

    userSettings().setValue(settingKey, QStringLiteral("1"));
    EXPECT_TRUE(tipsShownAtStartup());

    setTipsShownAtStartup(false);
    EXPECT_EQ(userSettings().value(settingKey).toString(), QStringLiteral("0"));
    setTipsShownAtStartup(true);
    EXPECT_EQ(userSettings().value(settingKey).toString(), QStringLiteral("1"));
}

TEST_F(TipsTest, EveryLineIsATip)
{
    TipList tips;
    // An empty path, a missing file and a folder all fail and leave the list empty;
    // DisplayCurrentTip then gives an empty string.
    EXPECT_FALSE(tips.LoadTips(QString()));
    EXPECT_FALSE(tips.LoadTips(m_dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(tips.LoadTips(m_dir.path()));
    EXPECT_TRUE(tips.isEmpty());
    EXPECT_TRUE(tips.DisplayCurrentTip().isEmpty());

    // Blank lines stay as empty tips and the CRLF endings are dropped, so three lines give three
    // entries.
    ASSERT_TRUE(tips.LoadTips(tipsFile("第一条\r\n\r\n第三条\r\n")));
    EXPECT_EQ(tips.tips(), QStringList({QString::fromUtf8("第一条"), QString(), QString::fromUtf8("第三条")}));
    EXPECT_EQ(tips.DisplayCurrentTip(), tips.tips().at(tips.currentIndex()));

    // Lines written in the old Windows code page are read too.
    TipList legacy;
    // These bytes are not UTF-8; the expected list shows they are decoded through the legacy code
    // page.
    ASSERT_TRUE(legacy.LoadTips(tipsFile("\xC4\xFA\xD6\xAA\xB5\xC0\xC2\xF0\n")));
    EXPECT_EQ(legacy.tips(), QStringList({QString::fromUtf8("您知道吗")}));

    TipList empty;
    // An empty file loads successfully but gives no tips, unlike a missing file, which fails.
    EXPECT_TRUE(empty.LoadTips(tipsFile(QByteArray())));
    EXPECT_TRUE(empty.isEmpty());
}

TEST_F(TipsTest, RandomTipsCoverTheList)
{
    TipList tips;
    ASSERT_TRUE(tips.LoadTips(tipsFile("a\nb\nc\n")));
    QSet<int> seen;
    // With 200 draws over three tips, the chance of never seeing a given index is about 3 ×
    // (2/3)^200, far too small to make the test flaky.
    for (int i = 0; i < 200; ++i) {
        tips.nextTip();
        seen.insert(tips.currentIndex());
    }
    EXPECT_EQ(seen, QSet<int>({0, 1, 2}));
}

TEST_F(TipsTest, DialogWithOneLineAlwaysShowsThatLine)
{
    frmTip dialog(tipsFile("双击表格中的定额编号可以查看定额内容。\n"));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("frmTip"));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("日积月累"));
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("lblTipText"));
    auto *next = dialog.findChild<QPushButton *>(QStringLiteral("cmdNextTip"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    ASSERT_TRUE(text && next && ok);
    EXPECT_EQ(next->text(), QString::fromUtf8("下一条提示(&N)"));
    EXPECT_EQ(ok->text(), QString::fromUtf8("确定"));
    EXPECT_TRUE(ok->isDefault());

    const QString tip = QString::fromUtf8("双击表格中的定额编号可以查看定额内容。");
    EXPECT_EQ(text->text(), tip);
    // With a single tip, each press of next lands on that same tip again.
    for (int i = 0; i < 5; ++i) {
        next->click();
        EXPECT_EQ(text->text(), tip);
    }
}

TEST_F(TipsTest, DialogWithoutTipsFileExplainsAndNextChangesNothing)
{
    // No file is written, so the dialog falls back to its explanatory text.
    frmTip dialog(m_dir.filePath(tipsFileName()));
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("lblTipText"));
    auto *next = dialog.findChild<QPushButton *>(QStringLiteral("cmdNextTip"));
    ASSERT_TRUE(text && next);
    const QString expected = QString::fromUtf8(
        "文件 TIPOFDAY.TXT 没有被找到吗? \r\n\r\n创建文本文件名为 TIPOFDAY.TXT 使用记事本每行写一条提示。 "
        "然后将它存放在应用程序所在的目录 ");
    EXPECT_EQ(text->text(), expected);
    next->click();
    EXPECT_EQ(text->text(), expected);
}

TEST_F(TipsTest, CheckBoxWritesTheSettingAtEachClick)
{
    frmTip dialog(tipsFile("一条提示\n"));
    auto *check = dialog.findChild<QCheckBox *>(QStringLiteral("chkLoadTipsAtStartup"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->text(), QString::fromUtf8("在启动时显示提示(&S)"));
    EXPECT_TRUE(check->isChecked());
    // The box starts checked even though nothing is stored yet, matching the rule that a missing
    // key counts as shown.
    EXPECT_FALSE(userSettings().contains(settingKey));

    check->click();
    EXPECT_EQ(userSettings().value(settingKey).toString(), QStringLiteral("0"));
    EXPECT_FALSE(frmTip::shouldShowTipsAtStartup());

    check->click();
    EXPECT_EQ(userSettings().value(settingKey).toString(), QStringLiteral("1"));
    EXPECT_TRUE(frmTip::shouldShowTipsAtStartup());
}

TEST_F(TipsTest, OkClosesTheDialog)
{
    frmTip dialog(tipsFile("一条提示\n"));
    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(TipsTest, TheStartupChoiceStaysInTheProgramFolder)
{
    // The user's home and its configuration store lie elsewhere; the choice
    // must reach neither.
    QTemporaryDir userHome;
    const QByteArray previousHome = qgetenv("HOME");
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(userHome.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userHome.path() + QStringLiteral("/.config")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userHome.path() + QStringLiteral("/.config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userHome.path() + QStringLiteral("/.config"));

    frmTip dialog(tipsFile("一条提示\n"));
    dialog.findChild<QCheckBox *>(QStringLiteral("chkLoadTipsAtStartup"))->click();
    const bool shown = frmTip::shouldShowTipsAtStartup();

    // Restored before any expectation is checked, so the paths are back in place even when an
    // expectation fails.
    const QString previousConfigFolder = QString::fromLocal8Bit(previousConfig);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, previousConfigFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, previousConfigFolder);
    qputenv("HOME", previousHome);
    qputenv("XDG_CONFIG_HOME", previousConfig);

    EXPECT_FALSE(shown);
    // Under the test home, the options file is the only file written.
    EXPECT_EQ(filesUnder(m_home.path()), QStringList({m_home.file(optionsFileName())}));
    EXPECT_EQ(userSettings().value(settingKey).toString(), QStringLiteral("0"));
    EXPECT_TRUE(filesUnder(userHome.path()).isEmpty()) << qPrintable(filesUnder(userHome.path()).join(QLatin1Char(' ')));
}
