#include "estimate/ui/frmtycl.h"

#include "common/rowkinds.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogbuttons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Quadrel {

QString Frmtycl::caption()
{
    return QStringLiteral("统一更改材料来源");
}

Frmtycl::Frmtycl(Prompter &prompter, bool hasRows, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_hasRows(hasRows)
{
    setWindowTitle(caption());
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("统一把选中的主材的来源更改为以下来源...."), this));

    m_options = new QButtonGroup(this);
    auto *grid = new QGridLayout;
    const QStringList sources = selectableSources();
    for (int i = 0; i < sources.size(); ++i) {
        auto *radio = new QRadioButton(sources.at(i), this);
        m_options->addButton(radio, i);
        grid->addWidget(radio, i / 2, i % 2);
    }
    layout->addLayout(grid);

    const DialogButtons buttons = okCancelButtons(this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    layout->addLayout(buttons.row);

    connect(m_ok, &QPushButton::clicked, this, &Frmtycl::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QRadioButton *Frmtycl::option(int index) const
{
    return qobject_cast<QRadioButton *>(m_options->button(index));
}

QString Frmtycl::source() const
{
    QAbstractButton *checked = m_options->checkedButton();
    return checked ? checked->text() : QString();
}

void Frmtycl::confirm()
{
    const QString chosen = source();
    if (!m_hasRows || chosen.isEmpty())
        return;
    if (m_prompter.yesNo(QStringLiteral("是否把选中的主材来源更换为[") + chosen + QStringLiteral("]?"))
        != Prompter::Answer::Yes)
        return;
    accept();
}

} // namespace Quadrel
