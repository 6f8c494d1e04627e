#pragma once

#include "platform/ui/widgets/dialogrunner.h"
#include "startsequence.h"
#include "common/appstate.h"
#include "common/configuration.h"
#include "platform/ui/prompter.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"

#include <memory>

namespace QuadrelTest {

// The program started as main() starts it, on the test's program folder,
// its questions answered by a scripted prompter and its dialogs by scripts
// (a dialog without one is cancelled). The start timer is left to the test
// (Forgy::onStartTimer).
struct RunningProgram
{
    RunningProgram()
    {
        start.start();
        holdStartSequence(start);
        main = start.mainWindow();
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        auto scripted = std::make_unique<Quadrel::ScriptedPrompter>();
        answers = scripted.get();
        main->setPrompter(std::move(scripted));
    }
    ~RunningProgram() { delete main; }
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    // Before the window: a script outlives every dialog the window runs.
    Quadrel::ScriptedDialogs scripts;
    Quadrel::AppState state {Quadrel::Configuration::load()};
    Quadrel::Forgy start {state, QString()};
    Quadrel::MDIForm1 *main = nullptr;
    Quadrel::ScriptedPrompter *answers = nullptr;
};

} // namespace QuadrelTest
