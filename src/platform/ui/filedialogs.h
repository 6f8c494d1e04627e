#pragma once

#include <QString>
#include <QStringList>

namespace Quadrel {

// The common open/save dialog. filter uses the program's own form:
// description and pattern pairs separated by "|" ("通信概预算|*.qdrp").
// An empty result means the user cancelled.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual QString openFileName(const QString &initialName, const QString &initialFolder,
                                 const QString &title, const QString &filter) = 0;
    virtual QString saveFileName(const QString &initialName, const QString &initialFolder,
                                 const QString &title, const QString &filter) = 0;
    // Several existing files at once, each as a full path; empty when the
    // user cancelled. Without a dialog of its own, the single open.
    virtual QStringList openFileNames(const QString &initialFolder, const QString &title, const QString &filter)
    {
        const QString path = openFileName(QString(), initialFolder, title, filter);
        return path.isEmpty() ? QStringList() : QStringList {path};
    }
};

// Returns queued paths in order; an empty queue means Cancel. Records the
// titles it was asked with.
class ScriptedFileDialogs : public FileDialogs
{
public:
    void queuePath(const QString &path) { m_paths.append(path); }
    // The answer of the next multi-file open; none queued means Cancel.
    void queuePaths(const QStringList &paths) { m_multi.append(paths); }
    QStringList titles() const { return m_titles; }

    QString openFileName(const QString &, const QString &, const QString &title, const QString &) override
    {
        m_titles.append(title);
        return m_paths.isEmpty() ? QString() : m_paths.takeFirst();
    }
    QString saveFileName(const QString &, const QString &, const QString &title, const QString &) override
    {
        m_titles.append(title);
        return m_paths.isEmpty() ? QString() : m_paths.takeFirst();
    }

    QStringList openFileNames(const QString &, const QString &title, const QString &) override
    {
        m_titles.append(title);
        return m_multi.isEmpty() ? QStringList() : m_multi.takeFirst();
    }

private:
    QList<QStringList> m_multi;
    QStringList m_paths;
    QStringList m_titles;
};

} // namespace Quadrel
