#pragma once

#include "common/appstate.h"
#include "shell/mainproini.h"

namespace Quadrel {

// Copies the MainPro.ini values that live in the application state.
void applyStartupSettings(AppState &state, const StartupSettings &settings);

// The main window's first steps: the library password chosen by isdb, the
// project extension and the project password before any library is open.
void initialiseEditionDefaults(AppState &state);

// What runs of the program that were killed left behind and nothing else
// would take away: the temporary files of saves cut short in the program
// folder and 我的工程 (with SQLite's files beside them) and the scratch
// folders of file readers whose program has ended. What a running program
// holds stays.
void removeLeftoversOfEndedRuns();

// The command line as the start sequence takes it: every double quote removed.
QString projectPathFromCommandLine(const QStringList &arguments);

} // namespace Quadrel
