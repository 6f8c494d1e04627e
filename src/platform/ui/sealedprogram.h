#pragma once

#include <QByteArray>
#include <QString>

namespace Quadrel {

// Reads the regular file at path, at most maxBytes of it, through one open
// of the file itself: a symbolic link, a folder or a device is refused, and
// so is a file that grows past maxBytes. False with the reason.
bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *content, QString *error = nullptr);

// A program taken from a file into memory that nothing can change any more:
// whatever becomes of the file meanwhile (replaced, renamed, written to),
// starting it runs exactly the bytes that were read and checked. For a
// downloaded package, which lies in the user's folder between its check and
// its start.
class SealedProgram
{
public:
    SealedProgram() = default;
    ~SealedProgram();
    SealedProgram(const SealedProgram &) = delete;
    SealedProgram &operator=(const SealedProgram &) = delete;

    // Reads the program at path (readRegularFile, up to 1 GB). False with
    // the reason.
    bool read(const QString &path, QString *error = nullptr);

    bool isRead() const { return m_fd >= 0; }
    // The file it was read from; the started program is given it as its name.
    QString path() const { return m_path; }
    const QByteArray &bytes() const { return m_bytes; }

    // Starts the bytes read as a program of its own, in folder, outliving
    // this process; false with the reason when it could not be started.
    bool start(const QString &folder, QString *error = nullptr) const;

private:
    QString m_path;
    QByteArray m_bytes;
    int m_fd = -1; // sealed memory holding m_bytes
};

} // namespace Quadrel
