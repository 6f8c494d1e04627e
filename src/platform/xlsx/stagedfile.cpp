#include "platform/xlsx/stagedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Quadrel {

StagedFile::StagedFile(const QString &target)
    : m_target(target)
{
}

StagedFile::~StagedFile()
{
    if (!m_committed && !m_staged.isEmpty())
        QFile::remove(m_staged);
}

bool StagedFile::open(QString *error)
{
    const QFileInfo info(m_target);
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                           + QStringLiteral(".XXXXXX"));
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        if (error)
            *error = reserve.errorString();
        return false;
    }
    m_staged = reserve.fileName();
    return true;
}

bool StagedFile::commit(QString *error)
{
    // A temporary file is made private; the workbook is the user's own file.
    QFile::setPermissions(m_staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // rename(2) replaces an existing target in one step; QFile::rename
    // would refuse it.
    if (std::rename(QFile::encodeName(m_staged).constData(), QFile::encodeName(m_target).constData())
        != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_committed = true;
    return true;
}

} // namespace Quadrel
