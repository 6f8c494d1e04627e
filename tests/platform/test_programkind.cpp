#include "platform/ui/programkind.h"

#include <QFile>

#include <utility>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// The test program's own header: an executable of this machine.
QByteArray ownHead()
{
    QFile self(QStringLiteral("/proc/self/exe"));
    return self.open(QIODevice::ReadOnly) ? self.read(64) : QByteArray();
}

QByteArray withByte(QByteArray head, int at, char value)
{
    head[at] = value;
    return head;
}

// The same header written in the other byte order: the processor the same,
// the order not this machine's.
QByteArray otherOrder(QByteArray head)
{
    head[5] = char(head.at(5) == 2 ? 1 : 2);
    std::swap(head[16], head[17]);
    std::swap(head[18], head[19]);
    return head;
}

} // namespace

TEST(ProgramKind, OnlyThisMachinesProgramsAndScriptsRun)
{
    const QByteArray own = ownHead();
    ASSERT_GE(own.size(), 64);
    // e_machine's low byte is at 18 (little-endian) or 19 (big-endian);
    // flipping both bits of one names another processor either way.
    const int machineLow = own.at(5) == 2 ? 19 : 18;
    const struct
    {
        const char *name;
        QByteArray head;
        ProgramKind kind;
    } cases[] = {
        {"this program", own, ProgramKind::ThisMachine},
        {"another processor", withByte(own, machineLow, char(own.at(machineLow) ^ 0x5a)), ProgramKind::OtherMachine},
        {"another word size", withByte(own, 4, char(own.at(4) == 2 ? 1 : 2)), ProgramKind::OtherMachine},
        {"another byte order", otherOrder(own), ProgramKind::OtherMachine},
        // e_type 1: an object file to link, nothing to run.
        {"relocatable object", withByte(withByte(own, 16, own.at(5) == 2 ? 0 : 1), 17, own.at(5) == 2 ? 1 : 0),
         ProgramKind::NotAProgram},
        {"cut short", own.left(12), ProgramKind::NotAProgram},
        {"windows exe", QByteArray("MZ\x90\0\3\0\0\0\4\0\0\0\xff\xff\0\0\xb8\0\0\0", 20), ProgramKind::OtherMachine},
        {"shell script", QByteArray("#!/bin/sh\necho upgrade\n"), ProgramKind::Script},
        {"pdf", QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"), ProgramKind::NotAProgram},
        {"empty", QByteArray(), ProgramKind::NotAProgram},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(programKindOf(c.head), c.kind);
    }
}
