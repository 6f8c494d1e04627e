#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;

namespace Quadrel {

// Frmxj (网上询价): the inquiry strip. Its options and its history combo ask
// the main window's findjg for the page, which opens in the system browser.
class Frmxj : public QWidget
{
    Q_OBJECT

public:
    // findjg(option, text): the main window's inquiry.
    using Inquiry = std::function<void(int option, const QString &text)>;

    explicit Frmxj(Inquiry findjg, QWidget *parent = nullptr);

    // 0 按材料编码, 1 材料名称, 2 材料类别.
    int option() const;
    QComboBox *history() const { return m_history; }
    QButtonGroup *options() const { return m_options; }

    // Enter in the combo or an entry chosen: the inquiry with the combo's
    // text, which joins the history unless it is there.
    void askWithText();

private:
    Inquiry m_findjg;
    QButtonGroup *m_options = nullptr;
    QComboBox *m_history = nullptr;
};

} // namespace Quadrel
