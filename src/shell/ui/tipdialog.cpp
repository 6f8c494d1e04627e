/*
 * Builds the 日积月累 dialog: a panel with a bold heading and a plain-text label for the tip, 确定 and
 * next-tip buttons stacked on the right, and the startup checkbox below. The constructor loads the
 * tips file into m_tips once. After that, the next-tip button steps through that list. The
 * checkbox writes the startup choice as soon as it is clicked.
 */
#include "shell/ui/tipdialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quadrel {

frmTip::frmTip(const QString &tipsFile, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QString::fromUtf8("日积月累"));

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setBackgroundRole(QPalette::Base);
    panel->setAutoFillBackground(true);

    auto *heading = new QLabel(QString::fromUtf8("您知道吗..."), panel);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);

    m_tipText = new QLabel(panel);
    m_tipText->setObjectName(QStringLiteral("lblTipText"));
    m_tipText->setWordWrap(true);
    m_tipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so a tip's characters are shown as written and never read as rich-text markup.
    m_tipText->setTextFormat(Qt::PlainText);
    m_tipText->setMinimumSize(360, 140);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(heading);
    panelLayout->addWidget(m_tipText, 1);

    m_loadAtStartup = new QCheckBox(QString::fromUtf8("在启动时显示提示(&S)"), this);
    m_loadAtStartup->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));

    m_next = new QPushButton(QString::fromUtf8("下一条提示(&N)"), this);
    m_next->setObjectName(QStringLiteral("cmdNextTip"));
    // Without auto-default, Enter still goes to 确定 (the default button) even while the next-tip
    // button has focus.
    m_next->setAutoDefault(false);

    m_ok = new QPushButton(QString::fromUtf8("确定"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_next);
    buttons->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addWidget(panel, 1);
    top->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_loadAtStartup);

    // Escape closes the dialog through reject(), as 确定 does.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_next, &QPushButton::clicked, this, &frmTip::showNextTip);
    // The choice is saved on each click rather than when the dialog closes, so it holds however
    // the dialog is closed.
    connect(m_loadAtStartup, &QCheckBox::clicked, this, [](bool checked) { setTipsShownAtStartup(checked); });

    // setChecked does not emit clicked, so showing the stored choice here does not write it back.
    m_loadAtStartup->setChecked(tipsShownAtStartup());
    if (m_tips.LoadTips(tipsFile))
        m_tipText->setText(m_tips.DisplayCurrentTip());
    else
        m_tipText->setText(missingTipsText());
}

bool frmTip::shouldShowTipsAtStartup()
{
    return tipsShownAtStartup();
}

void frmTip::showNextTip()
{
    // With no tips the button does nothing, and whatever text is showing, such as the missing-tips
    // text, stays in place.
    if (m_tips.isEmpty())
        return;
    m_tips.nextTip();
    m_tipText->setText(m_tips.DisplayCurrentTip());
}

} // namespace Quadrel
