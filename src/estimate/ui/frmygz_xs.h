#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Quadrel {

class Prompter;

// Frmygz_xs ("批量设置增值税率"): the VAT rate for many 表四 rows, and
// whether it goes to the selected rows or to all. Value out: rate() and
// allRows() after OK; the window applies them. A rate that is no number
// says so and keeps the dialog open.
class Frmygz_xs : public QDialog
{
    Q_OBJECT

public:
    explicit Frmygz_xs(Prompter &prompter, QWidget *parent = nullptr);

    double rate() const { return m_rate; }
    bool allRows() const;

    QLineEdit *rateBox() const { return m_rateBox; }
    QRadioButton *selectedRowsOption() const { return m_selected; }
    QRadioButton *allRowsOption() const { return m_all; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    static QString caption();

private:
    void confirm();

    Prompter &m_prompter;
    double m_rate = 0;
    QLineEdit *m_rateBox = nullptr;
    QRadioButton *m_selected = nullptr;
    QRadioButton *m_all = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace Quadrel
