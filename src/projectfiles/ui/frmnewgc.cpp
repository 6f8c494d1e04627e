/*
 * Builds a modal dialog with a code field, a name field and 确定 and 取消 buttons. The caller fills
 * the fields with setValues, installs a check with setCheck, and reads code() and name() once the
 * dialog closes. 确定 runs the check on the typed text and accepts only when the check passes or
 * none is set; 取消 always rejects.
 */
#include "projectfiles/ui/frmnewgc.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quadrel {

Frmnewgc::Frmnewgc(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("Text1_0"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1_1"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("cmdex_1"));
    // As the default button, 确定 is also pressed by Enter in either field, so Enter goes through
    // onOk and its check too.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cmdex_2"));

    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("项目编号:"), this), m_code);
    form->addRow(new QLabel(QStringLiteral("项目名称:"), this), m_name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(m_ok, &QPushButton::clicked, this, &Frmnewgc::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Frmnewgc::setValues(const QString &code, const QString &name)
{
    m_code->setText(code);
    m_name->setText(name);
}

QString Frmnewgc::code() const
{
    return m_code->text();
}

QString Frmnewgc::name() const
{
    return m_name->text();
}

void Frmnewgc::onOk()
{
    // A false check leaves the dialog open with the typed text still in place; with no check set,
    // any input is accepted.
    if (m_check && !m_check(code(), name()))
        return;
    accept();
}

} // namespace Quadrel
