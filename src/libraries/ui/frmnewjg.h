#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

namespace Quadrel {

class FileDialogs;
class PriceFileList;
class Prompter;

// Frmnewjg ("价格文件向导"): a new price file as a copy of a listed one (tab
// "新建价格文件"), with the 编制依据 typed (when any) as its basis, or a
// listed one to open (tab "打开价格文件"). Value out: the file the editor is
// to load, after OK.
class Frmnewjg : public QDialog
{
    Q_OBJECT

public:
    Frmnewjg(FileDialogs &dialogs, Prompter &prompter, const QString &folder, QWidget *parent = nullptr);

    // The price file to open in the editor once OK was accepted.
    QString fileToOpen() const { return m_fileToOpen; }

    // 0: 新建价格文件, 1: 打开价格文件.
    void setTab(int tab);
    QTabBar *tabs() const { return m_tabs; }
    PriceFileList *files() const { return m_files; }
    QLineEdit *nameBox() const { return m_name; }
    QPlainTextEdit *basisBox() const { return m_basis; }
    QPushButton *okButton() const { return m_ok; }

    static QString caption() { return QStringLiteral("价格文件向导"); }

private:
    void confirm();
    void tabChanged(int tab);

    Prompter &m_prompter;
    QTabBar *m_tabs = nullptr;
    PriceFileList *m_files = nullptr;
    QWidget *m_newBoxes = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_basis = nullptr;
    QPushButton *m_ok = nullptr;
    QString m_fileToOpen;
};

} // namespace Quadrel
