#pragma once

#include <QString>

namespace Quadrel {

// What the program calls its program folder: the user's data folder, where
// working copies, qdsy.sys, 我的工程, 备份文件 and downloads live.
// $QUADREL_HOME when set, else the platform's application data location.
QString programFolder();

// The read-only shipped data: $QUADREL_SHARE when set, else share/quadrel
// beside the executable's bin folder.
QString shareFolder();

// The program's icon, installed with its desktop entry under
// share/icons/hicolor beside the shipped data's share/quadrel.
QString programIconFile();

// The tutorial (学习教程) of the install tree's shared data: "学习教程" or
// "学习教程.<ending>". It is opened where it lies and never copied into the
// program folder: a video is large and a program is started only from the
// install tree.
bool isTutorialFile(const QString &fileName);

// The Help documents of the install tree (user guide, release notes, the
// page of the fee rules) lie in its folder 帮助. They are opened where they
// lie and never copied: a copy in the program folder would outlive the
// version it describes, since seeds never overwrite what is there.
QString helpFolder();
bool isHelpFile(const QString &relativePath);

// programFolder() + "/" + relative.
QString programFile(const QString &relative);

// Copies every shipped seed that the program folder lacks; a file the user
// already has is never overwritten. Creates the program folder when needed.
bool seedProgramFolder(QString *error = nullptr);

} // namespace Quadrel
