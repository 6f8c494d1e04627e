#include "shell/startup.h"

#include "common/programfolder.h"
#include "platform/tables/outsidereader.h"
#include "projectfiles/projectfileutil.h"

namespace Quadrel {

void removeLeftoversOfEndedRuns()
{
    removeAbandonedSaveTemporaries(programFolder());
    removeAbandonedSaveTemporaries(programFile(QStringLiteral("我的工程")));
    removeStaleReaderFolders();
}

void applyStartupSettings(AppState &state, const StartupSettings &settings)
{
    state.appTitle = settings.appTitle;
    state.libraryPasswordChoice = settings.libraryPasswordChoice;
    state.vendorName = settings.vendorName;
    state.compilingUnit = settings.compilingUnit;
    state.helpSetting = settings.helpSetting;
    if (!settings.siteHost.isEmpty())
        state.siteHost = settings.siteHost;
}

void initialiseEditionDefaults(AppState &state)
{
    state.libraryPassword = state.libraryPasswordChoice == QLatin1String("0") ? state.config.libraryPassword2
                                                                              : state.config.libraryPassword1;
    state.projectExtension = QStringLiteral("qdrp");
    state.projectPassword = state.config.projectPassword;
}

QString projectPathFromCommandLine(const QStringList &arguments)
{
    // A project opened from a desktop or a shortcut may come unquoted, its
    // path split at every blank: the arguments after the program name are
    // joined back so such a path still opens.
    QString line = arguments.mid(1).join(QLatin1Char(' '));
    line.remove(QLatin1Char('"'));
    return line.trimmed();
}

} // namespace Quadrel
