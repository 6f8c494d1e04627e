#pragma once

#include <QString>

namespace Quadrel {

// A file written under a temporary name in its target's folder and renamed
// over the target only once it is whole: a failed write leaves the target
// as it was and no temporary file behind.
class StagedFile
{
public:
    explicit StagedFile(const QString &target);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Reserves the temporary name; false with a reason when the target's
    // folder takes no new file.
    bool open(QString *error = nullptr);
    // The temporary file to write (after open()).
    QString path() const { return m_staged; }
    // Renames the written file over the target.
    bool commit(QString *error = nullptr);

private:
    QString m_target;
    QString m_staged;
    bool m_committed = false;
};

} // namespace Quadrel
