#pragma once

// The program's memory as the system counts it (/proc), not as the test's
// clock would guess it: the peak of resident memory since the last reset.

#include <QFile>
#include <QRegularExpression>

namespace QuadrelTest {

// Starts a new peak at what the process holds now; false where the system
// does not allow it.
inline bool resetPeakMemory()
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    return reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
}

inline qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The peak since resetPeakMemory (VmHWM), in bytes; -1 when unknown.
inline qint64 peakMemory()
{
    const qint64 kilobytes = statusKilobytes("VmHWM");
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

// What the process holds now (VmRSS), in bytes; -1 when unknown.
inline qint64 residentMemory()
{
    const qint64 kilobytes = statusKilobytes("VmRSS");
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

} // namespace QuadrelTest
