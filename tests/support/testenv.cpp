// Compiled into every test program: before any test runs, the program folder
// and the seeds point into the build and a temporary folder, so no test can
// reach a real user's data even when it forgets its own TestHome.
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace QuadrelTest {

QString shareDir()
{
    return QStringLiteral(QUADREL_TEST_SHARE_DIR);
}

QString sourceDir()
{
    return QStringLiteral(QUADREL_TEST_SOURCE_DIR);
}

namespace {

struct ProcessEnvironment
{
    ProcessEnvironment()
    {
        home.setAutoRemove(true);
        qputenv("QUADREL_HOME", QFile::encodeName(home.path()));
        qputenv("QUADREL_SHARE", QByteArray(QUADREL_TEST_SHARE_DIR));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    }
    QTemporaryDir home;
};

const ProcessEnvironment environment;

} // namespace
} // namespace QuadrelTest
