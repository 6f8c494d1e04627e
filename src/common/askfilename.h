#pragma once

#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"

#include <QString>

namespace Quadrel {

enum class FileDialogMode { Open, Save };

// The program's open or save dialog with its checks:
// open refuses a missing file, save asks before overwriting, and both refuse a
// file whose extension is neither ext1 nor ext2 (without the dot, any case).
// In save mode a name typed without an extension gets ext1. Returns the chosen
// path, or empty when cancelled or refused.
QString AskFileName(FileDialogs &dialogs, Prompter &prompter, const QString &initialName, FileDialogMode mode,
                    const QString &initDir, const QString &title, const QString &filter, const QString &ext1,
                    const QString &ext2);

} // namespace Quadrel
