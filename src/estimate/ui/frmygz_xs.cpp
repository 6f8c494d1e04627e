/*
 * Collects a VAT rate and whether it applies to the selected rows or to all rows. confirm() parses
 * the rate into m_rate before the dialog may close.
 */
#include "estimate/ui/frmygz_xs.h"

#include "engine/materialcommands.h"
#include "platform/ui/prompter.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace Quadrel {

QString Frmygz_xs::caption()
{
    return QStringLiteral("批量设置增值税率");
}

Frmygz_xs::Frmygz_xs(Prompter &prompter, QWidget *parent)
    : OptionDialog(prompter, caption(), parent)
{
    const QButtonGroup *rows = addOptions({QStringLiteral("选中行"), QStringLiteral("全部行")}, 2);
    m_selected = optionOf(rows, 0);
    m_all = optionOf(rows, 1);
    // Selected rows is the default, so allRows() is false unless the user picks the second option.
    m_selected->setChecked(true);

    m_rateBox = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("税率(%)"), m_rateBox);
    addRow(form);
    addButtons();
    setMinimumWidth(240);
}

bool Frmygz_xs::allRows() const
{
    return m_all->isChecked();
}

bool Frmygz_xs::confirm()
{
    if (!vatRateValue(m_rateBox->text(), &m_rate)) {
        m_prompter.info(vatRateMissingMessage());
        return false;
    }
    return true;
}

} // namespace Quadrel
