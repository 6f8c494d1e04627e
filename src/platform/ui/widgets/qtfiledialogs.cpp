#include "platform/ui/widgets/qtfiledialogs.h"

#include "platform/ui/filefilter.h"
#include "platform/ui/widgets/dialogrunner.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

namespace Quadrel {

namespace {

class NameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    // The style loads its icon from an image on every call: a folder tree
    // asks once per folder it lists (hundreds in a busy parent folder), so
    // each icon is loaded once per style.
    QIcon icon(IconType type) const override
    {
        const QStyle *style = QApplication::style();
        if (style != m_style) {
            m_style = style;
            m_folder = style->standardIcon(QStyle::SP_DirIcon);
            m_file = style->standardIcon(QStyle::SP_FileIcon);
        }
        return type == Folder || type == Drive || type == Computer ? m_folder : m_file;
    }
    QIcon icon(const QFileInfo &info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
    }

private:
    mutable const QStyle *m_style = nullptr;
    mutable QIcon m_folder;
    mutable QIcon m_file;
};

// The type and date columns of the dialog's file list. Qt names a file's
// type by its inner format in the system's language (a project file shows
// as "SQLite3 database", cut to "SQL…ase") and writes dates in the system
// locale ("14 Dec 2026"); here a file of the filter takes the filter's name
// and dates follow the program's locale.
class FileListColumns : public QIdentityProxyModel
{
public:
    FileListColumns(const QString &programFilter, QObject *parent)
        : QIdentityProxyModel(parent)
    {
        const QStringList parts = programFilter.split(QLatin1Char('|'));
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            for (const QString &pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString suffix = pattern.trimmed().section(QLatin1Char('.'), -1).toLower();
                if (!suffix.isEmpty() && suffix != QLatin1String("*") && !m_types.contains(suffix))
                    m_types.insert(suffix, parts.at(i).trimmed());
            }
        }
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && (index.column() == 2 || index.column() == 3)) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            const QString type = m_types.value(files->fileInfo(source).suffix().toLower());
            if (!files->isDir(source) && !type.isEmpty())
                return type;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    QHash<QString, QString> m_types;
};

} // namespace

QAbstractFileIconProvider *nameOnlyIconProvider()
{
    static NameOnlyIconProvider provider;
    return &provider;
}

void prepareFileDialog(QFileDialog &dialog, const QString &programFilter)
{
    dialog.setIconProvider(nameOnlyIconProvider());
    // Qt's own dialog honours the options below on every desktop; the
    // overwrite question is asked by the program in its own words.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QString filter = toQtFileFilter(programFilter);
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    dialog.setProxyModel(new FileListColumns(programFilter, &dialog));
    // Size, type and date shown whole, the name taking the rest.
    dialog.resize(820, 500);
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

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
    QFileDialog dialog(m_parent, title, initialFolder);
    prepareFileDialog(dialog, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (runDialog(dialog) != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

QString QtFileDialogs::run(bool save, const QString &initialName, const QString &initialFolder,
                           const QString &title, const QString &filter)
{
    QFileDialog dialog(m_parent, title, initialFolder);
    prepareFileDialog(dialog, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!initialName.isEmpty())
        dialog.selectFile(initialName);
    if (runDialog(dialog) != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace Quadrel
