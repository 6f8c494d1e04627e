#pragma once

#include <QDialog>

class QPushButton;

namespace Quadrel {

class FileDialogs;
class PriceFileList;
class Prompter;

// Frmjg ("选择材料信息价"): picks the price file whose market prices the
// current item takes. Value out: the chosen file after OK (the caller
// applies it); names holding "价格库" are not offered.
class Frmjg : public QDialog
{
    Q_OBJECT

public:
    Frmjg(FileDialogs &dialogs, Prompter &prompter, const QString &folder, QWidget *parent = nullptr);

    // The chosen file; empty when the selected name names no file.
    QString chosenFile() const;
    PriceFileList *files() const { return m_files; }
    QPushButton *okButton() const { return m_ok; }

    static QString caption() { return QStringLiteral("选择材料信息价"); }

private:
    PriceFileList *m_files = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace Quadrel
