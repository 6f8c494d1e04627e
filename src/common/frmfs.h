#pragma once

#include <QString>
#include <QStringList>

namespace Quadrel {

// The file lister: the names of the files of one folder that match a
// wildcard pattern, compared without case, sorted without case. Several
// patterns are separated by ";" ("*.qdrp;*.qdrv"). The list is read by
// Refresh, so it stays as it was until the caller asks again.
class Frmfs
{
public:
    Frmfs() = default;
    Frmfs(const QString &path, const QString &pattern);

    QString Path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    QString Pattern() const { return m_pattern; }
    void setPattern(const QString &pattern) { m_pattern = pattern; }

    // Reads the folder again.
    void Refresh();

    int ListCount() const { return int(m_names.size()); }
    // The file name without folder; empty outside 0 … ListCount() - 1.
    QString List(int index) const { return m_names.value(index); }
    QStringList names() const { return m_names; }

private:
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
    QStringList m_names;
};

// The files of folder that match pattern, as Frmfs lists them.
QStringList listFolderFiles(const QString &folder, const QString &pattern);

} // namespace Quadrel
