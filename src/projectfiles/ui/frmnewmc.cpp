/*
 * Builds a one-field name prompt and a static ask() that shows it and returns the outcome. name()
 * gives the field text only when the dialog ended accepted, and 取消 also clears the field, so a
 * cancelled prompt always yields an empty string.
 */
#include "projectfiles/ui/frmnewmc.h"
#include "platform/ui/widgets/dialogrunner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quadrel {

Frmnewmc::Frmnewmc(const QString &caption, const QString &name, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    m_text = new QLineEdit(name, this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_ok->setDefault(true);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("项目名称:"), this));
    row->addWidget(m_text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel hands back an empty name, which every caller reads as "nothing".
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_text->clear();
        reject();
    });
    // The starting name is selected so typing replaces it at once.
    m_text->selectAll();
}

QString Frmnewmc::name() const
{
    // result() is Accepted only after 确定; closing the prompt any other way also gives an empty
    // name.
    return result() == QDialog::Accepted ? m_text->text() : QString();
}

QString Frmnewmc::ask(QWidget *parent, const QString &caption, const QString &name)
{
    Frmnewmc prompt(caption, name, parent);
    // runDialog's own return is ignored; the outcome is read from prompt.name() while the dialog
    // still exists on the stack.
    runDialog(prompt);
    return prompt.name();
}

} // namespace Quadrel
