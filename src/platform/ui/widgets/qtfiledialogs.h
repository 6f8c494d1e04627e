#pragma once

#include "platform/ui/filedialogs.h"

#include <QPointer>
#include <QWidget>

namespace Quadrel {

// The common open/save dialog on QFileDialog. The dialog itself checks
// nothing: the existence, overwrite and extension checks are the caller's
// (AskFileName), so that the program's own messages are the ones shown.
class QtFileDialogs : public FileDialogs
{
public:
    explicit QtFileDialogs(QWidget *parent = nullptr) : m_parent(parent) {}

    void setParentWidget(QWidget *parent) { m_parent = parent; }

    QString openFileName(const QString &initialName, const QString &initialFolder, const QString &title,
                         const QString &filter) override;
    QString saveFileName(const QString &initialName, const QString &initialFolder, const QString &title,
                         const QString &filter) override;
    QStringList openFileNames(const QString &initialFolder, const QString &title, const QString &filter) override;

private:
    QString run(bool save, const QString &initialName, const QString &initialFolder, const QString &title,
                const QString &filter);

    QPointer<QWidget> m_parent;
};

} // namespace Quadrel
