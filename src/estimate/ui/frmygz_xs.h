#pragma once

#include "estimate/ui/optiondialog.h"

class QLineEdit;

namespace Quadrel {

// Frmygz_xs ("批量设置增值税率"): the VAT rate for many 表四 rows, and
// whether it goes to the selected rows or to all. Value out: rate() and
// allRows() after OK; the window applies them. A rate that is no number
// says so and keeps the dialog open.
class Frmygz_xs : public OptionDialog
{
    Q_OBJECT

public:
    explicit Frmygz_xs(Prompter &prompter, QWidget *parent = nullptr);

    double rate() const { return m_rate; }
    bool allRows() const;

    QLineEdit *rateBox() const { return m_rateBox; }
    QRadioButton *selectedRowsOption() const { return m_selected; }
    QRadioButton *allRowsOption() const { return m_all; }

    static QString caption();

private:
    bool confirm() override;

    double m_rate = 0;
    QLineEdit *m_rateBox = nullptr;
    QRadioButton *m_selected = nullptr;
    QRadioButton *m_all = nullptr;
};

} // namespace Quadrel
