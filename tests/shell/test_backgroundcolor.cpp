// mifcolor: the chosen background colour is shown, kept in the settings
// file when the program ends and shown again at the next start.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/startsequence.h"
#include "support/testhome.h"

#include <QColor>
#include <QDialog>
#include <QFile>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// Starts the program in a test home with the tips turned off, holds its start sequence and rejects
// every dialog it raises; the destructor deletes the main window, and the unique_ptr then frees
// the starter.
struct Program
{
    ScriptedDialogs scripts;
    explicit Program(const TestHome &home)
    {
        // A settings file holding only day=0 is written before the starter is built, so each start
        // begins from the same file.
        QFile ini(home.file(QStringLiteral("MainPro.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("day=0\n");
        ini.close();
        setTipsShownAtStartup(false);
        start = std::make_unique<Forgy>(state, QString());
        start->start();
        QuadrelTest::holdStartSequence(*start);
        scripts.answerAny([](QDialog &) { return int(QDialog::Rejected); });
    }
    ~Program() { delete main(); }

    MDIForm1 *main() const { return start->mainWindow(); }
    QColor barColor() const
    {
        // Reads the Window role of the barTable toolbar's palette; main() must already return a
        // window.
        return main()->findChild<QToolBar *>(QStringLiteral("barTable"))->palette().color(QPalette::Window);
    }

    // Built before the constructor body runs, so the starter gets the loaded configuration.
    AppState state {Configuration::load()};
    std::unique_ptr<Forgy> start;
};

} // namespace

TEST(BackgroundColor, ChosenColourIsShownStoredAndShownAgainAtStart)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    const QColor chosen(10, 20, 30);
    {
        Program program(home);
        MDIForm1 *main = program.main();
        ASSERT_NE(main, nullptr);
        const QColor before = program.barColor();

        // Cancel and black change nothing.
        for (const QColor &answer : {QColor(), QColor(Qt::black)}) {
            // The invalid QColor stands for a cancelled dialog; neither it nor black may be stored
            // or change the bar.
            main->setColorChooser([answer](const QColor &) { return answer; });
            main->OnToolClick(QStringLiteral("mifcolor"));
            EXPECT_TRUE(program.state.backgroundColor.isEmpty());
            EXPECT_EQ(program.barColor(), before);
        }

        QColor offered;
        // Records the colour the dialog is opened with, so the second click below can show it
        // starts from the colour in use.
        main->setColorChooser([&offered, chosen](const QColor &initial) {
            offered = initial;
            return chosen;
        });
        main->OnToolClick(QStringLiteral("mifcolor"));
        // 10 + 20 × 256 + 30 × 65536 = 1971210
        EXPECT_EQ(program.state.backgroundColor, QStringLiteral("1971210"));
        EXPECT_EQ(program.barColor(), chosen);
        main->OnToolClick(QStringLiteral("mifcolor"));
        EXPECT_EQ(offered, chosen) << "the dialog starts from the colour in use";
        // Closing the window is what writes the colour to the settings when the program ends.
        main->close();
    }
    // The first Program is gone by now, so this reads what it left in table xtb under mc='color'.
    Database settings;
    ASSERT_TRUE(settings.open(programFile(QStringLiteral("qdsy.sys"))));
    EXPECT_EQ(settings.queryValue(QStringLiteral("SELECT \"set\" FROM xtb WHERE mc='color'")).toString(),
              QStringLiteral("1971210"));
    settings.close();

    // A second start in the same home must read the stored value back and paint the bar with it.
    Program again(home);
    EXPECT_EQ(again.state.backgroundColor, QStringLiteral("1971210"));
    EXPECT_EQ(again.barColor(), chosen);
}
