#include "libraries/ui/frmxj.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace Quadrel {

Frmxj::Frmxj(Inquiry findjg, QWidget *parent)
    : QWidget(parent, Qt::Tool),
      m_findjg(std::move(findjg))
{
    setObjectName(QStringLiteral("Frmxj"));
    setWindowTitle(QStringLiteral("网上询价"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    m_options = new QButtonGroup(this);
    const char *const captions[] = {"按材料编码", "材料名称", "材料类别"};
    for (int n = 0; n < 3; ++n) {
        auto *button = new QRadioButton(QString::fromUtf8(captions[n]), this);
        button->setObjectName(QStringLiteral("Option1_%1").arg(n));
        m_options->addButton(button, n);
        layout->addWidget(button);
    }
    m_options->button(0)->setChecked(true);
    m_history = new QComboBox(this);
    m_history->setObjectName(QStringLiteral("Combo1"));
    m_history->setEditable(true);
    m_history->setInsertPolicy(QComboBox::NoInsert);
    m_history->setToolTip(QStringLiteral("查询材料"));
    m_history->setMinimumWidth(160);
    layout->addWidget(m_history, 1);

    connect(m_options, &QButtonGroup::idClicked, this, [this](int id) { m_findjg(id, QString()); });
    connect(m_history->lineEdit(), &QLineEdit::returnPressed, this, &Frmxj::askWithText);
    connect(m_history, qOverload<int>(&QComboBox::activated), this, [this](int) { askWithText(); });
}

int Frmxj::option() const
{
    return qMax(0, m_options->checkedId());
}

void Frmxj::askWithText()
{
    const QString text = m_history->currentText();
    if (text.isEmpty())
        return;
    if (m_history->findText(text) < 0)
        m_history->addItem(text);
    m_findjg(option(), text);
}

} // namespace Quadrel
