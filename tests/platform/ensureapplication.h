#pragma once

#include <QApplication>

namespace QuadrelTest {

// Widgets need an application; this test program has none of its own.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char *argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
}

} // namespace QuadrelTest
