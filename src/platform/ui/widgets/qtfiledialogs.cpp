#include "platform/ui/widgets/qtfiledialogs.h"

#include "platform/ui/filefilter.h"

#include <QFileDialog>

namespace Quadrel {

QString QtFileDialogs::openFileName(const QString &initialName, const QString &initialFolder,
                                    const QString &title, const QString &filter)
{
    return run(false, initialName, initialFolder, title, filter);
}

QString QtFileDialogs::saveFileName(const QString &initialName, const QString &initialFolder,
                                    const QString &title, const QString &filter)
{
    return run(true, initialName, initialFolder, title, filter);
}

QStringList QtFileDialogs::openFileNames(const QString &initialFolder, const QString &title,
                                        const QString &filter)
{
    QFileDialog dialog(m_parent, title, initialFolder, toQtFileFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

QString QtFileDialogs::run(bool save, const QString &initialName, const QString &initialFolder,
                           const QString &title, const QString &filter)
{
    QFileDialog dialog(m_parent, title, initialFolder, toQtFileFilter(filter));
    // Qt's own dialog honours the options below on every desktop; the
    // overwrite question is asked by the program in its own words.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!initialName.isEmpty())
        dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace Quadrel
