// The start form shows the picture MainPro.ini names, or the drawn one
// where it names none, both as the start picture and in the About view.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "support/startsequence.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

void writePicture(const QString &path, const QColor &colour)
{
    QImage picture(454, 299, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path));
}

// What the form shows near its top left corner, with the start picture or,
// hidden as the About view hides it, with the form's own picture.
QColor shownColour(Forgy &form, bool about)
{
    if (QLabel *start = form.findChild<QLabel *>(QStringLiteral("Image1")))
        start->setVisible(!about);
    return form.grab().toImage().pixelColor(8, 8);
}

} // namespace

TEST(StartForm, ShowsTheNamedPictureOrTheDrawnOne)
{
    // The drawn picture's top is its gradient's first colour, #1f4e8c.
    const QColor drawn(0x1f, 0x4e, 0x8c);
    const struct {
        const char *ini;
        QColor start;
        QColor about;
    } cases[] = {
        {"", drawn, drawn},
        // pic names both pictures.
        {"pic=Start.png\n", Qt::red, Qt::red},
        // pic1 names only the form's own picture.
        {"pic1=About.png\n", drawn, Qt::green},
        // A named picture that is no picture falls back to the drawn one.
        {"pic=Broken.png\n", drawn, drawn},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        TestHome home;
        ASSERT_TRUE(seedProgramFolder());
        setTipsShownAtStartup(false);
        const QDir folder(programFolder());
        writePicture(folder.filePath(QStringLiteral("Start.png")), Qt::red);
        writePicture(folder.filePath(QStringLiteral("About.png")), Qt::green);
        QFile broken(folder.filePath(QStringLiteral("Broken.png")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        QFile ini(folder.filePath(QStringLiteral("MainPro.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(c.ini);
        ini.close();

        AppState state {Configuration::load()};
        Forgy form(state, QString());
        form.start();
        QuadrelTest::holdStartSequence(form);
        EXPECT_EQ(form.size(), QSize(454, 299));
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        const QColor start = shownColour(form, false);
        EXPECT_TRUE(near(start, c.start)) << start.name().toStdString();
        const QColor about = shownColour(form, true);
        EXPECT_TRUE(near(about, c.about)) << about.name().toStdString();
        delete form.mainWindow();
    }
}
