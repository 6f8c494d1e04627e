#pragma once

#include <QDialog>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace Quadrel {

class Prompter;

// Frmtycl ("统一更改材料来源"): one source for the selected 表四 materials.
// Value out: source() after OK; the window applies it. OK with no option
// picked, or without a material row to change, stays open; so does No to
// the question.
class Frmtycl : public QDialog
{
    Q_OBJECT

public:
    Frmtycl(Prompter &prompter, bool hasRows, QWidget *parent = nullptr);

    // The caption of the option picked; empty for none.
    QString source() const;

    QRadioButton *option(int index) const;
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    static QString caption();

private:
    void confirm();

    Prompter &m_prompter;
    bool m_hasRows = false;
    QButtonGroup *m_options = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace Quadrel
