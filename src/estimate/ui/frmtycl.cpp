/*
 * Lets the user pick one source for the selected materials from selectableSources(), shown as
 * radio options, and asks for confirmation before the window applies it.
 */
#include "estimate/ui/frmtycl.h"

#include "common/rowkinds.h"
#include "platform/ui/prompter.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace Quadrel {

QString Frmtycl::caption()
{
    return QStringLiteral("统一更改材料来源");
}

Frmtycl::Frmtycl(Prompter &prompter, bool hasRows, QWidget *parent)
    : OptionDialog(prompter, caption(), parent), m_hasRows(hasRows)
{
    addText(QStringLiteral("统一把选中的主材的来源更改为以下来源...."));
    m_options = addOptions(selectableSources(), 2);
    addButtons();
}

QRadioButton *Frmtycl::option(int index) const
{
    return optionOf(m_options, index);
}

QString Frmtycl::source() const
{
    QAbstractButton *checked = m_options->checkedButton();
    return checked ? checked->text() : QString();
}

bool Frmtycl::confirm()
{
    const QString chosen = source();
    // Without material rows or a picked option, OK returns false with no message, so the dialog
    // just stays open.
    if (!m_hasRows || chosen.isEmpty())
        return false;
    return m_prompter.yesNo(QStringLiteral("是否把选中的主材来源更换为[") + chosen + QStringLiteral("]?"))
           == Prompter::Answer::Yes;
}

} // namespace Quadrel
