#pragma once

#include "platform/ui/filedialogs.h"

#include <QPointer>
#include <QWidget>

class QAbstractFileIconProvider;
class QFileDialog;

namespace Quadrel {

// Icons and types of listed files told by their kind and name alone. Qt's
// own provider opens every file it lists to read its format, and opening and
// closing a file drops every lock this process holds on it: listing the
// folder of an open project released SQLite's locks on the working copy, so
// that another program reading it folded away the log that held the latest
// edits. Every file list of the program uses this one.
QAbstractFileIconProvider *nameOnlyIconProvider();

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
