#pragma once

#include "platform/ui/filedialogs.h"

#include <QPointer>
#include <QWidget>

class QFileDialog;

namespace Quadrel {

// Qt's own file dialog set up as the program shows it: the program's filter,
// the file types of its files named as the filter names them ("通信概预算",
// not the file's inner format) and the dates in the default locale.
void prepareFileDialog(QFileDialog &dialog, const QString &programFilter);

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
