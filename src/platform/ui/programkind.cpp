#include "platform/ui/programkind.h"

#include <QFile>

namespace Quadrel {

namespace {

// ELF header fields that decide where a program runs: e_ident's class (4)
// and byte order (5), then e_type (16) and e_machine (18) in that order.
constexpr int HeaderBytes = 20;

QByteArray readHead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
}

bool isElf(const QByteArray &head)
{
    return head.size() >= HeaderBytes && head.startsWith("\x7f" "ELF");
}

quint16 half(const QByteArray &head, int at)
{
    const auto low = quint8(head.at(at));
    const auto high = quint8(head.at(at + 1));
    // Byte order 2 is big-endian.
    return head.at(5) == 2 ? quint16(low << 8 | high) : quint16(high << 8 | low);
}

// The running program is itself the one sure description of this machine:
// no table of processors to keep up to date.
const QByteArray &ownHead()
{
    static const QByteArray head = readHead(QStringLiteral("/proc/self/exe"));
    return head;
}

} // namespace

ProgramKind programKindOf(const QByteArray &head)
{
    if (head.startsWith("#!"))
        return ProgramKind::Script;
    // The DOS header every Windows program starts with.
    if (head.startsWith("MZ"))
        return ProgramKind::OtherMachine;
    if (!isElf(head))
        return ProgramKind::NotAProgram;
    // 2 executable, 3 shared object (position-independent executables);
    // relocatable objects and core dumps are no programs.
    const quint16 type = half(head, 16);
    if (type != 2 && type != 3)
        return ProgramKind::NotAProgram;
    const QByteArray &own = ownHead();
    if (!isElf(own))
        return ProgramKind::OtherMachine;
    const bool same = head.at(4) == own.at(4) && head.at(5) == own.at(5) && half(head, 18) == half(own, 18);
    return same ? ProgramKind::ThisMachine : ProgramKind::OtherMachine;
}

ProgramKind programKind(const QString &path)
{
    return programKindOf(readHead(path));
}

} // namespace Quadrel
