#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "shell/startup.h"
#include "shell/ui/forgy.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quadrel"));
    QApplication::setApplicationName(QStringLiteral("Quadrel"));
    // Qt's own dialogs (file dialogs, standard buttons) in Chinese, like the
    // rest of the program.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    Quadrel::seedProgramFolder();
    Quadrel::AppState state(Quadrel::Configuration::load());
    Quadrel::Forgy start(state, Quadrel::projectPathFromCommandLine(QApplication::arguments()));
    start.start();
    return app.exec();
}
