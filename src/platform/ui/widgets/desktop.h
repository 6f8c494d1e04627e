#pragma once

#include <QString>
#include <QUrl>

namespace Quadrel {

class SealedProgram;

// The desktop the program hands documents, videos, folders and pages to, and
// the one way a program of ours is started. Windows go through desktop();
// a test puts a recorder in its place with ScopedDesktop and sees what
// would have been opened or started.
class Desktop
{
public:
    virtual ~Desktop() = default;
    // The desktop's opener; false when nothing on the desktop took it.
    virtual bool openUrl(const QUrl &url);
    // program started on its own, in folder, outliving this process; false
    // when it could not be started.
    virtual bool startProgram(const QString &program, const QString &folder);
    // The bytes read into program, started on their own in folder (see
    // SealedProgram::start); false when they could not be started.
    virtual bool startSealedProgram(const SealedProgram &program, const QString &folder);
};

Desktop &desktop();

// desktop() is replacement while this lives; the one before comes back.
class ScopedDesktop
{
public:
    explicit ScopedDesktop(Desktop &replacement);
    ~ScopedDesktop();
    ScopedDesktop(const ScopedDesktop &) = delete;
    ScopedDesktop &operator=(const ScopedDesktop &) = delete;

private:
    Desktop *m_previous;
};

} // namespace Quadrel
