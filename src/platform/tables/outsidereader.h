#pragma once

// Files from other programs are read by the libraries of their formats
// (libmdb, pxlib, FreeXL, shapelib), which trust what they are given: a
// damaged file can make them loop, allocate without end or write past their
// buffers. They run in the reader program (quadrel_tablereader, beside the
// program), under a time and a memory limit; the program takes the rows from
// the scratch SQLite file the reader writes. Whatever becomes of the reader,
// the program only sees a file it could not read.

#include "platform/base/errortext.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Quadrel {

class Database;
class Prompter;

enum class OutsideKind {
    Tables,     // a table source (.xls, .dbf, .db, .mdb) as text tables
    JetNames,   // an Access file's user table names only
    Jet,        // an Access file's named tables (none named: all) as typed tables
};

// The words of OutsideKind on the reader's command line.
QString outsideKindName(OutsideKind kind);
bool outsideKindOfName(const QString &name, OutsideKind *kind);

// Reads path in this process and writes what kind asks for into a new SQLite
// file at scratchPath. The reader program's main calls this; fuzzing calls it
// too. False with error set for a file the readers refuse.
//
// The scratch file: for Tables, "~tables"(position, name, spreadsheet,
// rowcount, error) with one row per table of the source (error: why that
// table could not be read), "~columns"(tableposition, position, name), and
// each readable table with columns as "~table<position>"(c0, c1, …) of text
// in row order. For JetNames and Jet, "~jettables"(position, name) with the
// file's user tables; Jet adds copies of the named tables as copyJetTables
// makes them.
bool readOutsideTables(OutsideKind kind, const QString &path, const QString &scratchPath,
                       const QStringList &tables, QString *error);

// The reader program's work: arguments are the program, the kind's name,
// the file, the scratch file and the table names. Exit code 0 when the
// scratch file is written; 2 with the reason on standard output when the
// file was refused; 1 for arguments it does not understand.
int outsideReaderMain(const QStringList &arguments);

struct OutsideReaderLimits
{
    // A big Access file takes a few seconds; nothing sound takes this long.
    int seconds = 30;
    // The reader's address space (Qt and SQLite take well under 100 MB),
    // and the largest file it may write.
    qint64 memoryBytes = qint64(1) << 30;
    // The processor time the reader may use, its own limit (0: seconds): a
    // reader left running by a program that is gone dies by it too.
    int cpuSeconds = 0;
};

// The scratch folders of the readers of this user's programs that have
// ended (killed, crashed) are removed; those of running programs stay.
// The start-up calls it. Returns how many went.
int removeStaleReaderFolders();

// The prompter of the window the user waits in: a reading that takes more
// than a moment shows its box (Prompter::cancellableStep), whose 取消 stops
// the reader. Without one (nullptr, the default) the reading runs until the
// reader ends or its limits end it. The prompter must outlive the setting.
void setOutsideReaderPrompter(Prompter *prompter);

// "已停止读取文件：<path>", the reason of a reading the user stopped.
QString readerStoppedMessage(const QString &path);

OutsideReaderLimits outsideReaderLimits();
// The tests lower the limits so that a file that hangs the reader fails fast.
void setOutsideReaderLimits(const OutsideReaderLimits &limits);

// The reader program: beside the running program, else in the bin folder of
// the install tree whose share folder QUADREL_SHARE names (the tests' build).
QString outsideReaderProgram();

// How a reading runs: given the reader's arguments (the kind's name, the
// file, the scratch file, the table names), the file for its reason and the
// limits, it returns the reader's exit code, or kReaderFailed when it did not
// end by itself within the limits (crashed, aborted, killed). The reader
// program by default; fuzzing runs outsideReaderMain in a forked child of its
// own, which keeps the sanitizers inside the format libraries.
constexpr int kReaderFailed = -1;
using OutsideReaderRunner =
    std::function<int(const QStringList &arguments, const QString &reasonPath, const OutsideReaderLimits &limits)>;
void setOutsideReaderRunner(OutsideReaderRunner runner);

// Runs the reader program on path and copies its scratch file into a new
// in-memory database (the scratch file is removed). nullptr with error set:
// the reader's own reason for a file it refused, damagedFileMessage(path)
// when it crashed, aborted, ran out of time or memory, readerStoppedMessage
// when the user stopped it. The window's events keep being painted while it
// waits; user input waits until it is done, but for the box that stops it
// (setOutsideReaderPrompter). The reader dies with the program.
std::unique_ptr<Database> runOutsideReader(OutsideKind kind, const QString &path, const QStringList &tables,
                                           QString *error);

// The user tables of an Access file, read by the reader program (see
// jetTableNames for what is listed).
QStringList accessTableNames(const QString &mdbPath, QString *error);

// The named tables of an Access file (none named: every user table) in an
// in-memory database, read by the reader program; values as copyJetTables
// stores them.
std::unique_ptr<Database> openAccessAsDatabase(const QString &mdbPath, const QStringList &tables, QString *error);

} // namespace Quadrel
