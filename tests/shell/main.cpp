#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The inquiry window's browser runs here; its renderer sandbox refuses to
    // start as root, which is how the tests are run on the build machines.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The browser shares its GL contexts with the windows; Qt wants that
    // said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
