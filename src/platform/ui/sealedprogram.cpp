#include "platform/ui/sealedprogram.h"

#include "platform/base/errortext.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace Quadrel {

namespace {

constexpr qint64 maxProgramBytes = qint64(1) << 30;

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *content, QString *error)
{
    // O_NOFOLLOW: a link put in the file's place is refused rather than
    // followed to whatever it names.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setError(error, errno == ELOOP ? QStringLiteral("%1是符号链接").arg(path) : systemReason(errno));
        return false;
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        setError(error, QStringLiteral("%1不是普通文件").arg(path));
    QByteArray read;
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, systemReason(errno));
            ok = false;
        } else if (n == 0) {
            break;
        } else if (read.size() + n > maxBytes) {
            setError(error, QStringLiteral("%1过大").arg(path));
            ok = false;
        } else {
            read.append(buffer, n);
        }
    }
    ::close(fd);
    if (ok)
        *content = read;
    return ok;
}

SealedProgram::~SealedProgram()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SealedProgram::read(const QString &path, QString *error)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_path = path;
    if (!readRegularFile(path, maxProgramBytes, &m_bytes, error))
        return false;
    // Sealed memory: once the seals are on, nobody (this process included)
    // can write, shrink or grow it, so it holds the bytes read until it runs.
    const int fd = ::memfd_create("quadrel-program", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        setError(error, systemReason(errno));
        return false;
    }
    if (!writeAll(fd, m_bytes.constData(), m_bytes.size())
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        setError(error, systemReason(errno));
        ::close(fd);
        return false;
    }
    // A program open for writing cannot be run: it is kept open for reading
    // only, and the descriptor it was written through goes.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    m_fd = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
    const int code = errno;
    ::close(fd);
    if (m_fd < 0) {
        setError(error, systemReason(code));
        return false;
    }
    return true;
}

bool SealedProgram::start(const QString &folder, QString *error) const
{
    if (m_fd < 0) {
        setError(error, QStringLiteral("没有读入程序"));
        return false;
    }
    // Everything the child needs is made before the fork: between fork and
    // exec only system calls are safe.
    const QByteArray name = QFile::encodeName(m_path);
    const QByteArray where = QFile::encodeName(folder);
    char *const arguments[] = {const_cast<char *>(name.constData()), nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        setError(error, systemReason(errno));
        return false;
    }
    const int fd = m_fd;
    const pid_t child = ::fork();
    if (child < 0) {
        const int code = errno;
        ::close(report[0]);
        ::close(report[1]);
        setError(error, systemReason(code));
        return false;
    }
    if (child == 0) {
        // The program outlives this one: a grandchild in a session of its
        // own, whose parent ends at once.
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        int code = 0;
        if (::chdir(where.constData()) != 0)
            code = errno;
        // A script's interpreter opens the program by its descriptor, so
        // the descriptor must stay open in the program started.
        if (code == 0 && ::fcntl(fd, F_SETFD, 0) == 0) {
            ::fexecve(fd, arguments, environ);
            code = errno;
        } else if (code == 0) {
            code = errno;
        }
        // The pipe closes on a successful exec; a failure writes its reason.
        const ssize_t ignored = ::write(report[1], &code, sizeof code);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == sizeof code) {
        setError(error, systemReason(code));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        setError(error, QStringLiteral("无法启动%1").arg(m_path));
        return false;
    }
    return true;
}

} // namespace Quadrel
