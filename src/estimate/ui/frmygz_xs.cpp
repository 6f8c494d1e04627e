#include "estimate/ui/frmygz_xs.h"

#include "engine/materialcommands.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogbuttons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Quadrel {

QString Frmygz_xs::caption()
{
    return QStringLiteral("批量设置增值税率");
}

Frmygz_xs::Frmygz_xs(Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setWindowTitle(caption());
    setModal(true);
    m_selected = new QRadioButton(QStringLiteral("选中行"), this);
    m_all = new QRadioButton(QStringLiteral("全部行"), this);
    m_selected->setChecked(true);
    auto *options = new QHBoxLayout;
    options->addWidget(m_selected);
    options->addWidget(m_all);
    options->addStretch();

    m_rateBox = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("税率(%)"), m_rateBox);

    const DialogButtons buttons = okCancelButtons(this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    setMinimumWidth(240);

    connect(m_ok, &QPushButton::clicked, this, &Frmygz_xs::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool Frmygz_xs::allRows() const
{
    return m_all->isChecked();
}

void Frmygz_xs::confirm()
{
    if (!vatRateValue(m_rateBox->text(), &m_rate)) {
        m_prompter.info(vatRateMissingMessage());
        return;
    }
    accept();
}

} // namespace Quadrel
