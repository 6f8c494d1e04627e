#pragma once

#include <QByteArray>
#include <QString>

namespace Quadrel {

// Whether a file is a program this machine can run. Packages and tutorials
// arrive from outside: a Windows .exe or a build for another processor
// must never be handed to the system to run.
enum class ProgramKind {
    NotAProgram,   // a document, a video, a page …
    ThisMachine,   // an ELF executable of this machine's class, byte order and processor
    Script,        // "#!" and an interpreter: runs wherever the interpreter does
    OtherMachine,  // an ELF executable of another processor or word size, a Windows .exe
};

// From the first bytes of the file (64 are enough), against the running
// program's own ELF header.
ProgramKind programKindOf(const QByteArray &head);
ProgramKind programKind(const QString &path);

} // namespace Quadrel
