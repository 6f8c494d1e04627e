#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace Quadrel {

class FileDialogs;
class Prompter;

// The price files of one folder as the price dialogs offer them: the folder
// combo ("文件路径:"), "浏览(&F)" and the list of names without extension
// (columns "价格文件名称" and "日期", only the name filled). With
// skipPriceLibraries the names that hold "价格库" are left out.
class PriceFileList : public QWidget
{
    Q_OBJECT

public:
    PriceFileList(FileDialogs &dialogs, Prompter &prompter, bool skipPriceLibraries, QWidget *parent = nullptr);

    // Adds folder to the combo, shows it and lists its price files.
    void showFolder(const QString &folder);
    QString folder() const;
    // The selected name, empty without one.
    QString selectedName() const;
    // folder + "/" + selected name + ".qdpf"; empty without a selection.
    QString selectedPath() const;

    QLabel *listLabel() const { return m_label; }
    QTreeWidget *list() const { return m_list; }
    QComboBox *folderBox() const { return m_folders; }
    QPushButton *browseButton() const { return m_browse; }

signals:
    void activated();

private:
    void browse();

    FileDialogs &m_dialogs;
    Prompter &m_prompter;
    bool m_skipPriceLibraries;
    QComboBox *m_folders = nullptr;
    QPushButton *m_browse = nullptr;
    QLabel *m_label = nullptr;
    QTreeWidget *m_list = nullptr;
};

// The names (without ".qdpf") of the price files of folder.
QStringList priceFileNames(const QString &folder, bool skipPriceLibraries);

} // namespace Quadrel
