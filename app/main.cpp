#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "platform/ui/widgets/chineseui.h"
#include "shell/startup.h"
#include "shell/ui/forgy.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The inquiry window's browser shares its GL contexts with the windows;
    // Qt wants that said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quadrel"));
    QApplication::setApplicationName(QStringLiteral("Quadrel"));
    Quadrel::useChineseForQt(app);

    Quadrel::seedProgramFolder();
    Quadrel::AppState state(Quadrel::Configuration::load());
    Quadrel::Forgy start(state, Quadrel::projectPathFromCommandLine(QApplication::arguments()));
    start.start();
    return app.exec();
}
