// The web engine of the inquiry window is loaded with the window, not with
// the program: the program's executable needs none of its libraries, the
// inquiry plugin all of them.
#include "libraries/ui/inquiryview.h"
#include "support/testhome.h"

#include <QFileInfo>
#include <QProcess>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

namespace {

// The shared libraries file needs when it is loaded, as the dynamic
// loader resolves them (ldd), one a line.
QString librariesOf(const QString &file)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    if (!ldd.waitForFinished(60000))
        return QString();
    return QString::fromLocal8Bit(ldd.readAllStandardOutput());
}

} // namespace

TEST(InquiryPlugin, OnlyThePluginLoadsTheWebEngine)
{
    const QString program = QuadrelTest::shareDir() + QStringLiteral("/../../bin/quadrel");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    const QString plugin = Quadrel::inquiryPluginFile();
    ASSERT_FALSE(plugin.isEmpty());
    const QString programLibraries = librariesOf(program);
    const QString pluginLibraries = librariesOf(plugin);
    ASSERT_TRUE(programLibraries.contains(QStringLiteral("libQt6Widgets"))) << programLibraries.toStdString();
    EXPECT_FALSE(programLibraries.contains(QStringLiteral("WebEngine"))) << programLibraries.toStdString();
    EXPECT_TRUE(pluginLibraries.contains(QStringLiteral("libQt6WebEngineWidgets"))) << pluginLibraries.toStdString();
}

// The plugin loads, and the window it makes is the inquiry window.
TEST(InquiryPlugin, MakesTheInquiryWindow)
{
    QString why;
    Quadrel::InquiryViewFactory *factory = Quadrel::inquiryViewFactory(&why);
    ASSERT_NE(factory, nullptr) << why.toStdString();
    std::unique_ptr<QWidget> window(factory->createWindow([](Quadrel::InquiryOption, const QString &) {}, nullptr));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("Frmxj"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("网上询价"));
    EXPECT_EQ(factory->option(window.get()), Quadrel::ByCode);
}
