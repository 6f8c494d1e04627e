/*
 * Builds the report entry dialog and returns what the user typed in it. The template combo lists
 * the program folder's template files but stays editable and starts with nothing chosen. Picking a
 * list item or browsing for a file fills the name from the file's title. 确定 passes the entry to
 * the confirmed callback, and the dialog is accepted only when that callback returns true.
 */
#include "reports/ui/frmnew.h"

#include "common/askfilename.h"
#include "common/programfolder.h"
#include "platform/ui/widgets/dialogfont.h"
#include "platform/ui/widgets/dialogbuttons.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quadrel {

Frmnew::Frmnew(Prompter &prompter, FileDialogs &dialogs, const QString &caption, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Frmnew"));
    setWindowTitle(caption);
    setFont(songTiFont());
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1_0"));
    m_template = new QComboBox(this);
    m_template->setObjectName(QStringLiteral("Combb_0"));
    m_template->setEditable(true);
    m_template->addItems(reportTemplateFiles());
    // Index -1 clears the selection, so a new entry starts with an empty template path until one
    // is picked or typed.
    m_template->setCurrentIndex(-1);
    m_template->setMinimumWidth(320);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("cmdex_0"));
    browse->setToolTip(QStringLiteral("选择报表模板文件"));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("Text1_1"));
    m_note->setFixedHeight(80);

    auto *templateRow = new QHBoxLayout;
    templateRow->addWidget(m_template, 1);
    templateRow->addWidget(browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("名称"), m_name);
    form->addRow(QStringLiteral("报表模板"), templateRow);
    form->addRow(QStringLiteral("备注"), m_note);
    const DialogButtons buttons = okCancelButtons(this);
    QPushButton *ok = buttons.ok;
    QPushButton *cancel = buttons.cancel;
    ok->setObjectName(QStringLiteral("cmdex_1"));
    ok->setDefault(true);
    cancel->setObjectName(QStringLiteral("cmdex_2"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);

    connect(m_template, qOverload<int>(&QComboBox::activated), this, &Frmnew::chooseTemplate);
    connect(browse, &QPushButton::clicked, this, &Frmnew::browseTemplate);
    connect(ok, &QPushButton::clicked, this, &Frmnew::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// An empty path or note leaves that field as it was, so a blank combo keeps no text from the
// entry.
void Frmnew::setEntry(const ReportEntryInput &entry)
{
    m_name->setText(entry.name);
    if (!entry.path.isEmpty())
        m_template->setCurrentText(entry.path);
    if (!entry.note.isEmpty())
        m_note->setPlainText(entry.note);
}

ReportEntryInput Frmnew::entry() const
{
    return {m_name->text(), m_template->currentText(), m_note->toPlainText()};
}

// Runs on activated, which fires even when the same item is picked again, so the name is refilled
// each time. For "x/工程.v2.qdrt" the name becomes "工程.v2", because completeBaseName drops only the
// last suffix.
void Frmnew::chooseTemplate(int index)
{
    if (index < 0 || index >= m_template->count())
        return;
    m_template->setCurrentIndex(index);
    m_name->setText(QFileInfo(m_template->itemText(index)).completeBaseName());
}

void Frmnew::browseTemplate()
{
    // An empty path means the user cancelled the file dialog, and then nothing changes.
    const QString path
        = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Open, programFile(QStringLiteral("报表文件")),
                      QStringLiteral("打开报表文件"), QStringLiteral("报表文件|*.qdrt|"), QStringLiteral("qdrt"),
                      QStringLiteral("qdrt"));
    if (path.isEmpty())
        return;
    m_name->setText(QFileInfo(path).completeBaseName());
    m_template->setCurrentText(path);
}

// With no confirmed callback set this returns false and the dialog stays open. A refusal also
// keeps it open so the user can correct the entry.
bool Frmnew::confirm()
{
    if (!confirmed || !confirmed(entry()))
        return false;
    accept();
    return true;
}

} // namespace Quadrel
