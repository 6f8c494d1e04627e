#include "common/frmfs.h"

#include <QDir>

#include <algorithm>

namespace Quadrel {

Frmfs::Frmfs(const QString &path, const QString &pattern)
    : m_path(path),
      m_pattern(pattern)
{
    Refresh();
}

void Frmfs::Refresh()
{
    m_names = listFolderFiles(m_path, m_pattern);
}

QStringList listFolderFiles(const QString &folder, const QString &pattern)
{
    if (folder.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns.append(part.trimmed());
    if (patterns.isEmpty())
        patterns.append(QStringLiteral("*"));
    // "*.*" matched every file on the system this lister stands in for,
    // names without a dot included.
    for (QString &part : patterns) {
        if (part == QLatin1String("*.*"))
            part = QStringLiteral("*");
    }
    // Name filters compare without case unless told otherwise.
    const QDir dir(folder);
    QStringList names = dir.entryList(patterns, QDir::Files, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

} // namespace Quadrel
