#pragma once

// The reader program's work run in a forked child of the fuzzer: the program
// reads a file of another program the same way, in a process of its own under
// a time and a memory limit, and the fuzzer then takes the rows through the
// program's own path. The child keeps the sanitizers.
//
// The format libraries (libmdb, pxlib, FreeXL) have faults of their own that
// the reader's process contains by design: those end in a message, as they
// do for the user. A sanitizer report whose first frame of ours-or-theirs is
// in this program's sources is a fault of ours, and the fuzzer stops on it.

#include "platform/tables/outsidereader.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern "C" void __sanitizer_set_death_callback(void (*callback)(void));

namespace QuadrelFuzz {

// What the child's report says about where it failed: the first frame that
// is not the sanitizers' own runtime, and every "runtime error" line.
inline bool reportBlamesOurCode(const QByteArray &report)
{
    // Our sources by their place in the tree, whether the compiler was
    // handed them by an absolute or (through ccache) a relative path; the
    // system's format libraries come without sources.
    static const QRegularExpression ours(QStringLiteral(
        "(^|[ /])src/(platform|common|libraries|projectfiles|engine|settings|estimate|reports|exchange|shell)/"));
    const auto isOurs = [](const QByteArray &line) { return ours.match(QString::fromUtf8(line)).hasMatch(); };
    const QList<QByteArray> lines = report.split('\n');
    // Only the stack of the fault speaks (the stacks that follow, where the
    // memory was allocated or whose frame holds it, may well be ours), and
    // in it the first frame that is either ours or a format library's: a
    // fault in the C library or Qt belongs to whoever called it.
    static const QRegularExpression theirs(QStringLiteral("/lib(mdb|mdbsql|px|freexl|shp)\\.so"));
    enum { BeforeStack, InStack, AfterStack } place = BeforeStack;
    for (const QByteArray &line : lines) {
        if (line.contains("runtime error:") && isOurs(line.left(line.indexOf("runtime error:"))))
            return true;
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("#")) {
            if (place == InStack)
                place = AfterStack;
            continue;
        }
        if (place == AfterStack)
            continue;
        place = InStack;
        if (isOurs(trimmed))
            return true;
        if (theirs.match(QString::fromUtf8(trimmed)).hasMatch())
            place = AfterStack;
    }
    return false;
}

inline qint64 residentBytes(pid_t child)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(child));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The reading child: forked once and kept, as a fork of a sanitized fuzzer
// costs a quarter of a second (the sanitizers' fork handlers touch all their
// memory). It takes one request at a time over a pipe and answers with the
// reader's exit code; when it dies, hangs or grows past the memory limit it
// is ended and the next request forks a new one.
class ReadingChild
{
public:
    ~ReadingChild() { end(); }

    int run(const QStringList &arguments, const QString &reasonPath, const Quadrel::OutsideReaderLimits &limits)
    {
        if (m_pid <= 0 && !start())
            return Quadrel::kReaderFailed;
        const QString reportPath = reasonPath + QStringLiteral(".report");
        const QByteArray request =
            (QStringList {reasonPath, reportPath} + arguments).join(QChar(0)).toUtf8();
        const quint32 length = quint32(request.size());
        if (!writeAll(&length, sizeof length) || !writeAll(request.constData(), request.size())) {
            end();
            return Quadrel::kReaderFailed;
        }
        int code = Quadrel::kReaderFailed;
        const bool answered = readAnswer(&code, limits);
        if (!answered)
            end();
        QFile reportFile(reportPath);
        const QByteArray report = reportFile.open(QIODevice::ReadOnly) ? reportFile.read(1 << 20) : QByteArray();
        reportFile.close();
        QFile::remove(reportPath);
        if (reportBlamesOurCode(report)) {
            fwrite(report.constData(), 1, size_t(report.size()), stderr);
            fprintf(stderr, "the reader failed in this program's own code\n");
            abort();
        }
        return answered ? code : Quadrel::kReaderFailed;
    }

private:
    bool start()
    {
        int requests[2];
        int answers[2];
        if (pipe(requests) != 0)
            return false;
        if (pipe(answers) != 0) {
            close(requests[0]);
            close(requests[1]);
            return false;
        }
        const pid_t child = fork();
        if (child < 0)
            return false;
        if (child == 0) {
            close(requests[1]);
            close(answers[0]);
            serve(requests[0], answers[1]);
        }
        close(requests[0]);
        close(answers[1]);
        m_pid = child;
        m_requests = requests[1];
        m_answers = answers[0];
        return true;
    }

    [[noreturn]] static void serve(int requests, int answers)
    {
        // The fuzzer's own handlers must not take a fault of the child for
        // one of the fuzzed process: no artefact, no summary, just an end.
        __sanitizer_set_death_callback([] { _exit(97); });
        for (int signalNumber : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGALRM, SIGINT, SIGTERM, SIGXFSZ,
                                 SIGUSR1, SIGUSR2})
            signal(signalNumber, SIG_DFL);
        for (;;) {
            quint32 length = 0;
            if (!readAll(requests, &length, sizeof length))
                _exit(0);
            QByteArray request(int(length), '\0');
            if (!readAll(requests, request.data(), length))
                _exit(0);
            const QStringList parts = QString::fromUtf8(request).split(QChar(0));
            const QByteArray reason = QFile::encodeName(parts.value(0));
            const QByteArray report = QFile::encodeName(parts.value(1));
            const int out = open(reason.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(report.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
                _exit(98);
            close(out);
            close(err);
            const int code =
                Quadrel::outsideReaderMain(QStringList {QStringLiteral("quadrel_tablereader")} + parts.mid(2));
            fflush(stdout);
            fflush(stderr);
            if (write(answers, &code, sizeof code) != ssize_t(sizeof code))
                _exit(0);
        }
    }

    static bool readAll(int descriptor, void *data, size_t size)
    {
        char *at = static_cast<char *>(data);
        while (size > 0) {
            const ssize_t got = read(descriptor, at, size);
            if (got <= 0)
                return false;
            at += got;
            size -= size_t(got);
        }
        return true;
    }

    bool writeAll(const void *data, size_t size)
    {
        const char *at = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t put = write(m_requests, at, size);
            if (put <= 0)
                return false;
            at += put;
            size -= size_t(put);
        }
        return true;
    }

    // The answer within the time limit while the child stays within the
    // memory limit; false when it died, hung or grew past it.
    bool readAnswer(int *code, const Quadrel::OutsideReaderLimits &limits)
    {
        // The fuzzer's own deadline, below the program's: a damaged file
        // that hangs a format library would otherwise cost seconds an input
        // and keep the run from covering much ground.
        (void)limits.seconds;
        static const int milliseconds = [] {
            const int asked = qEnvironmentVariableIntValue("QUADREL_FUZZ_READER_MS");
            return asked > 0 ? asked : 400;
        }();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd answer {m_answers, POLLIN, 0};
            const int ready = poll(&answer, 1, 20);
            if (ready > 0)
                return readAll(m_answers, code, sizeof *code);
            if (ready < 0 && errno != EINTR)
                return false;
            if (residentBytes(m_pid) > limits.memoryBytes)
                return false;
        }
        return false;
    }

    void end()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        close(m_requests);
        close(m_answers);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_requests = -1;
    int m_answers = -1;
};

inline int runForkedReader(const QStringList &arguments, const QString &reasonPath,
                           const Quadrel::OutsideReaderLimits &limits)
{
    static ReadingChild child;
    return child.run(arguments, reasonPath, limits);
}

inline void useForkedReader()
{
    static const bool installed = [] {
        // A sound file of a fuzz seed's size reads in well under a second
        // (the deadline itself is the fuzzer's, see readAnswer).
        Quadrel::OutsideReaderLimits limits;
        limits.seconds = 1;
        limits.memoryBytes = qint64(1) << 30;
        Quadrel::setOutsideReaderLimits(limits);
        Quadrel::setOutsideReaderRunner(runForkedReader);
        return true;
    }();
    (void)installed;
}

} // namespace QuadrelFuzz
