#pragma once

#include <QString>

namespace Quadrel {

// 学习教程 as it lies in folder (the install tree's shared data).
struct Tutorial
{
    enum class Use {
        Missing,  // no tutorial is installed
        Open,     // a document, a video or a page: the desktop's opener
        Start,    // a program of this machine (or a script), marked executable
        Foreign,  // a program of another system (the Windows tutorial): neither
                  // started nor handed to an opener that might run it
    };
    QString path;
    Use use = Use::Missing;
};

// The first tutorial file of folder by name and what to do with it.
Tutorial findTutorial(const QString &folder);

} // namespace Quadrel
