/*
 * Picks the first file, in name order, that isTutorialFile accepts in the folder and classifies it
 * by programKind. Programs of this machine and scripts are started only when marked executable and
 * are otherwise opened. A folder without such a file, or one that does not exist, yields
 * Use::Missing with an empty path.
 */
#include "shell/tutorial.h"

#include "common/programfolder.h"
#include "platform/ui/programkind.h"

#include <QDir>
#include <QFileInfo>

namespace Quadrel {

Tutorial findTutorial(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        if (!isTutorialFile(file.fileName()))
            continue;
        Tutorial tutorial;
        tutorial.path = file.absoluteFilePath();
        switch (programKind(tutorial.path)) {
        case ProgramKind::ThisMachine:
        case ProgramKind::Script:
            tutorial.use = file.isExecutable() ? Tutorial::Use::Start : Tutorial::Use::Open;
            break;
        case ProgramKind::OtherMachine:
            tutorial.use = Tutorial::Use::Foreign;
            break;
        case ProgramKind::NotAProgram:
            tutorial.use = Tutorial::Use::Open;
            break;
        }
        return tutorial;
    }
    return Tutorial();
}

} // namespace Quadrel
