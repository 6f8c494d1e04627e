#pragma once

#include "reports/reporttree.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace Quadrel {

class FileDialogs;
class Prompter;

// The report dialog: "新建报表" or "报表属性". Name, template file (the
// program folder's templates to choose from, or any file through "..."),
// remark. 确定 hands the entry to confirmed; the dialog closes only when
// that accepts it.
class Frmnew : public QDialog
{
    Q_OBJECT

public:
    Frmnew(Prompter &prompter, FileDialogs &dialogs, const QString &caption, QWidget *parent = nullptr);

    void setEntry(const ReportEntryInput &entry);
    ReportEntryInput entry() const;
    // What choosing a template of the list does: its file title becomes
    // the name.
    void chooseTemplate(int index);
    // "...": a template file from anywhere.
    void browseTemplate();
    // 确定: true when confirmed took the entry (and the dialog closed).
    bool confirm();

    std::function<bool(const ReportEntryInput &)> confirmed;

private:
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    QLineEdit *m_name = nullptr;      // Text1(0)
    QComboBox *m_template = nullptr;  // Combb(0)
    QPlainTextEdit *m_note = nullptr; // Text1(1)
};

} // namespace Quadrel
