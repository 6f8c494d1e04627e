/*
 * Builds the 网上询价 tool window: back and forward buttons, three search options and an editable
 * history combo, above a web view whose page is an InquiryPage. The window does no searching
 * itself. The options and the combo call the findjg function it was given, and the caller answers
 * through showPage, which hands the address to the page's ask. The back and forward buttons follow
 * the view's own history actions.
 */
#include "libraries/ui/frmxj.h"

#include "libraries/ui/inquirypage.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace Quadrel {

// Qt::Tool makes the window a tool window of parent.
Frmxj::Frmxj(Inquiry findjg, QWidget *parent)
    : QWidget(parent, Qt::Tool),
      m_findjg(std::move(findjg))
{
    setObjectName(QStringLiteral("Frmxj"));
    setWindowTitle(QStringLiteral("网上询价"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(6, 4, 6, 4);
    layout->addLayout(strip);

    // Each button is named by where it goes.
    m_back = new QPushButton(QStringLiteral("<<后退"), this);
    m_back->setObjectName(QStringLiteral("goBack"));
    m_forward = new QPushButton(QStringLiteral("向前>>"), this);
    m_forward->setObjectName(QStringLiteral("goForward"));
    strip->addWidget(m_back);
    strip->addWidget(m_forward);

    m_options = new QButtonGroup(this);
    const char *const captions[] = {"按材料编码", "材料名称", "材料类别"};
    // The button ids 0 to 2 are cast straight to InquiryOption, both in the idClicked handler and
    // in option(), so the captions' order must match that enum's order.
    for (int n = 0; n < 3; ++n) {
        auto *button = new QRadioButton(QString::fromUtf8(captions[n]), this);
        button->setObjectName(QStringLiteral("Option1_%1").arg(n));
        m_options->addButton(button, n);
        strip->addWidget(button);
    }
    // Ticking the first button makes checkedId start at 0.
    m_options->button(0)->setChecked(true);
    m_history = new QComboBox(this);
    m_history->setObjectName(QStringLiteral("Combo1"));
    m_history->setEditable(true);
    // Enter puts a new text at the end of the list (never twice) and, like
    // choosing an entry, activates it: one path asks, so Enter asks once.
    m_history->setInsertPolicy(QComboBox::InsertAtBottom);
    m_history->setToolTip(QStringLiteral("查询材料"));
    m_history->setMinimumWidth(160);
    strip->addWidget(m_history, 1);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser1"));
    m_page = new InquiryPage(m_view);
    m_view->setPage(m_page);
    layout->addWidget(m_view, 1);
    resize(760, 540);

    connect(m_back, &QPushButton::clicked, m_view, &QWebEngineView::back);
    connect(m_forward, &QPushButton::clicked, m_view, &QWebEngineView::forward);
    // The buttons follow the view's history: greyed where there is no page to go to.
    const auto follow = [this](QAbstractButton *button, QWebEnginePage::WebAction step) {
        // pageAction gives the view's own Back or Forward action, whose enabled state tracks the
        // history. The button copies that state now and again on every change of the action.
        QAction *action = m_view->pageAction(step);
        button->setEnabled(action->isEnabled());
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    };
    follow(m_back, QWebEnginePage::Back);
    follow(m_forward, QWebEnginePage::Forward);

    // Clicking an option asks at once with an empty text, not with the combo's text.
    connect(m_options, &QButtonGroup::idClicked, this, [this](int id) { m_findjg(static_cast<InquiryOption>(id), QString()); });
    // activated fires both for Enter and for an entry picked from the list, so both paths reach
    // askWithText.
    connect(m_history, qOverload<int>(&QComboBox::activated), this, [this](int) { askWithText(); });
}

InquiryOption Frmxj::option() const
{
    // checkedId is -1 when no button is ticked; qMax turns that into 0, the first option.
    return static_cast<InquiryOption>(qMax(0, m_options->checkedId()));
}

void Frmxj::askWithText()
{
    const QString text = m_history->currentText();
    // An empty combo text asks nothing.
    if (!text.isEmpty())
        m_findjg(option(), text);
}

void Frmxj::showPage(const QUrl &address)
{
    // InquiryPage::ask may try the address over https before taking it as given.
    m_page->ask(address);
}

} // namespace Quadrel
