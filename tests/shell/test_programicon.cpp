// The program's own icon: installed with a desktop entry that names it, and
// the icon of every window from start-up on.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "support/startsequence.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// The keys of a desktop entry's [Desktop Entry] group.
QHash<QString, QString> desktopEntry(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    // A file that cannot be opened gives an empty hash, so the checks below fail on empty values
    // instead of stopping the test.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Each group header switches the state, so keys of any later group are skipped even when
        // the same key is in [Desktop Entry].
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        const int equals = line.indexOf(QLatin1Char('='));
        // Requiring equals > 0 drops lines without '=' and lines with an empty key; the value
        // keeps everything after the first '='. A repeated key keeps its last value.
        if (inGroup && equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

} // namespace

TEST(ProgramIcon, TheDesktopEntryNamesTheInstalledIconThatEveryWindowShows)
{
    // cleanPath removes the "..", so this path compares as a plain string with programIconFile()
    // below.
    const QString share = QDir::cleanPath(QuadrelTest::shareDir() + QStringLiteral("/.."));
    const QHash<QString, QString> entry = desktopEntry(share + QStringLiteral("/applications/quadrel.desktop"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_TRUE(entry.value(QStringLiteral("Exec")).startsWith(QStringLiteral("quadrel")));
    // Asserted, because the icon files checked next only matter if the entry names this icon.
    ASSERT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral("quadrel"));
    EXPECT_EQ(programIconFile(), share + QStringLiteral("/icons/hicolor/256x256/apps/quadrel.png"));
    EXPECT_EQ(QImage(programIconFile()).size(), QSize(256, 256));
    EXPECT_TRUE(QFile::exists(share + QStringLiteral("/icons/hicolor/scalable/apps/quadrel.svg")));

    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    AppState state {Configuration::load()};
    Forgy start(state, QString());
    start.start();
    QuadrelTest::holdStartSequence(start);
    // A 256 × 256 size shows the application icon was built from the 256 px file.
    EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
    ASSERT_NE(start.mainWindow(), nullptr);
    EXPECT_TRUE(start.mainWindow()->windowIcon().availableSizes().contains(QSize(256, 256)));
    // Read only when drawn, the window's icon is the shipped picture.
    const QImage drawn = start.mainWindow()->windowIcon().pixmap(QSize(256, 256)).toImage();
    const QImage shipped = QImage(programIconFile());
    ASSERT_EQ(drawn.size(), QSize(256, 256));
    // The centre pixel of the drawn pixmap matching the shipped file shows the window shows that
    // picture, not just an icon of the same size.
    EXPECT_EQ(drawn.pixel(128, 128), shipped.pixel(128, 128));
    delete start.mainWindow();
}
