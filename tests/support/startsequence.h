#pragma once

#include "shell/ui/forgy.h"

#include <QTimer>

namespace QuadrelTest {

// The start sequence (recovery, version check, tips, project browser) runs
// on the first turn of the event loop. Tests that drive the main window
// themselves hold it back and call Forgy::onStartTimer when they want it.
inline void holdStartSequence(Quadrel::Forgy &start)
{
    if (QTimer *timer = start.findChild<QTimer *>(QStringLiteral("Timer1")))
        timer->stop();
}

} // namespace QuadrelTest
