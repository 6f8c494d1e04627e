#include "common/appstate.h"
#include "exchange/ui/frmex.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The program a test kills (test_outsidefiles.cpp): the import window
// opening the file named, with the reader's limits as they ship.
int importAndWait(const QString &path)
{
    Quadrel::AppState state;
    Quadrel::ScriptedPrompter prompter;
    Quadrel::Frmex window(state, prompter);
    QString error;
    window.openFile(path, &error);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("QUADREL_TEST_IMPORT_AND_WAIT"))
        return importAndWait(qEnvironmentVariable("QUADREL_TEST_IMPORT_AND_WAIT"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
