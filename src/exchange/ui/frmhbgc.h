#pragma once

#include "exchange/projectmerge.h"

#include <QDialog>
#include <QString>
#include <QVector>


class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace Quadrel {

class FileDialogs;
class Prompter;

// 合并工程: picks project files, shows their item trees with check boxes and
// builds one new project out of the ticked items. Value out: the new file's
// path (result()), which the caller opens.
class Frmhbgc : public QDialog
{
    Q_OBJECT

public:
    struct Context
    {
        FileDialogs *dialogs = nullptr;
        Prompter *prompter = nullptr;
        QString initialFolder;    // 我的工程
        QString editionWord;      // 通信 / 广电
        QString extension;        // ProjectExtension
        QString openProjectPath;  // the project open now: never a merge target
        SourceUpgrade upgrade;    // brings an older source up, on a copy
    };
    explicit Frmhbgc(Context context, QWidget *parent = nullptr);

    // 选择工程: the file dialog, then the trees of the chosen files.
    void chooseFiles();
    // The trees of these files (the dialog's answer), every node ticked.
    void addFiles(const QStringList &paths);
    // 确定: the checks, then hbgc; true when the new file is written.
    bool confirm();
    // The new project's path once confirm() succeeded.
    QString result() const { return m_result; }
    // The files as shown, with the ticks of the tree.
    QVector<MergeFile> tickedFiles() const;

    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *chooseButton() const { return m_choose; }

private:
    Context m_context;
    QVector<MergeFile> m_files;
    QString m_folder; // Tag: the folder of the chosen files
    QString m_result;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_choose = nullptr;
};

} // namespace Quadrel
