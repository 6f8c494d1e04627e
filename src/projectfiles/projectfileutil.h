#pragma once

#include "platform/db/database.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

namespace Quadrel {

// A name typed by the user or read from data, made into one file or folder
// name: separators and control characters become "_", leading dots and
// blanks go (so "." and ".." cannot come out), and the result is trimmed.
// Empty when nothing usable is left. folder + "/" + the result always stays
// inside folder.
QString pathComponent(const QString &name);

// A path of the network: it begins with two separators ("//server/share",
// "\\server\share"). Such files are edited in place.
bool isNetworkPath(const QString &path);

// True when a and b name the same file: their canonical paths when both
// exist, else their cleaned absolute paths.
bool sameFile(const QString &a, const QString &b);

// folder/name.extension when no such file exists, else the first free of
// folder/name(2).extension, name(3) … Never an existing file.
QString freshFilePath(const QString &folder, const QString &name, const QString &extension);

// Writes a consistent copy of the open database source to path without
// ever deleting first: the SQLite backup goes to a temporary file in the
// target's folder, is flushed to disk and then renamed over the target. On
// failure the target is exactly as before and no temporary file remains. A
// target that exists keeps its permissions. When path is a symbolic link the
// target is the file it leads to, and the link stays. Temporary files that an
// earlier write of the same target left behind (killed half-way) go first,
// unless a running program is writing them.
bool writeDatabaseFile(const Database &source, const QString &path, QString *error = nullptr);

// Whether a copy is forced to disk before it takes its name. A scratch copy
// (a working copy, whose source stays intact on disk) needs no flush: a kill
// cannot tear it, since it only appears whole under its name.
enum class CopyFlush { ToDisk, Scratch };

// Copies the closed file source to target, never replacing a file that
// exists: the copy is written (and flushed, unless a scratch copy) to a
// temporary file in the target folder and only then given the target's name.
// Fails when target exists.
bool copyFileExclusive(const QString &source, const QString &target, QString *error = nullptr,
                       CopyFlush flush = CopyFlush::ToDisk);

// Scratch files of a kind a kill leaves behind: the files of folder whose
// names match name, group 1 the scratch file, group 2 the ending of a file
// SQLite keeps beside it ("-journal", "-wal", "-shm") or nothing. A scratch
// file no running program holds (FileLock) goes with what lies beside it; a
// companion goes when its file is gone. Returns how many files went.
int removeAbandonedFiles(const QString &folder, const QRegularExpression &name);

// The temporary files of the saves into folder that were killed half-way,
// with the journal, log and shared memory SQLite left beside them, and such
// files left alone: all that no running program holds goes. The start-up
// sweeps the folders saves write into, since a file saved once under a
// name may never be saved again. Returns how many files went.
int removeAbandonedSaveTemporaries(const QString &folder);

// Removes a database file with the journal, log and shared memory SQLite
// keeps beside it, those first: a log left without its file would be played
// into the next file of that name. True when the file itself is gone.
bool removeDatabaseFile(const QString &path);

// When the database at path was last written: its log counts, since commits
// reach the file itself only at a checkpoint.
QDateTime databaseWrittenAt(const QString &path);

// "对不起！工程文件[" + path + "]无法保存！", with the reason on a second line
// when there is one.
QString saveFailedMessage(const QString &path, const QString &reason = QString());

} // namespace Quadrel
