#pragma once

#include "libraries/librarybrowser.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace Quadrel {

struct AppState;
class Database;

// What the library panel below the estimate grid decides beyond the
// library's own trees and lists (libraries/librarybrowser.h): which
// libraries there are, and switching between them.

// FillLibraryList: the base names of the files 定额文件/*.qdlb of the
// program folder, sorted, without the default library db (it is opened by
// the program itself and never offered for browsing).
QStringList libraryListNames();

// Who asks SwitchLibrary to open a library.
enum class LibrarySwitchMode { ProjectOpened = 0, BandChange = 1, LibraryCombo = 2 };

// SwitchLibrary: opens library name with SelectQuotaLibrary for the panel
// (the edition values follow it). A library that does not open is refused
// with libraryOpenFailedMessage, and the library open before stays open
// with its edition values, so the panel goes on showing it.
bool SwitchLibrary(AppState &state, const QString &name, LibrarySwitchMode mode, QString *error = nullptr);

// After a library was picked in the library combo: a project that names no
// library (no xtxx row 定额库) records it as its own, and it becomes
// ProjectLibraryName; a project that names one keeps it, so the next band
// change returns to it. True when the row was added.
bool rememberProjectLibrary(AppState &state, const QString &name, QString *error = nullptr);

} // namespace Quadrel
