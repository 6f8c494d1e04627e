#pragma once

#include "libraries/priceinquiry.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QUrl;
class QWebEngineView;

namespace Quadrel {

class InquiryPage;

// Frmxj (网上询价): a small browser for the site's price inquiry. Its strip
// goes back and forward through the pages seen, and its options and history
// combo ask the main window's findjg for a page, shown in the view below.
class Frmxj : public QWidget
{
    Q_OBJECT

public:
    // findjg(option, text): the main window's inquiry.
    using Inquiry = std::function<void(InquiryOption option, const QString &text)>;

    explicit Frmxj(Inquiry findjg, QWidget *parent = nullptr);

    // The ticked option: 按材料编码, 材料名称 or 材料类别.
    InquiryOption option() const;
    QComboBox *history() const { return m_history; }
    QButtonGroup *options() const { return m_options; }
    QAbstractButton *backButton() const { return m_back; }
    QAbstractButton *forwardButton() const { return m_forward; }
    QWebEngineView *view() const { return m_view; }

    // Enter in the combo or an entry chosen: the inquiry with the combo's
    // text (the combo has listed it by then).
    void askWithText();

    // The page findjg asks for, opened in the view.
    void showPage(const QUrl &address);

private:
    Inquiry m_findjg;
    QAbstractButton *m_back = nullptr;
    QAbstractButton *m_forward = nullptr;
    QButtonGroup *m_options = nullptr;
    QComboBox *m_history = nullptr;
    QWebEngineView *m_view = nullptr;
    InquiryPage *m_page = nullptr;
};

} // namespace Quadrel
