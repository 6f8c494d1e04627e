#pragma once

#include "estimate/ui/optiondialog.h"

namespace Quadrel {

// Frmtycl ("统一更改材料来源"): one source for the selected 表四 materials.
// Value out: source() after OK; the window applies it. OK with no option
// picked, or without a material row to change, stays open; so does No to
// the question.
class Frmtycl : public OptionDialog
{
    Q_OBJECT

public:
    Frmtycl(Prompter &prompter, bool hasRows, QWidget *parent = nullptr);

    // The caption of the option picked; empty for none.
    QString source() const;

    QRadioButton *option(int index) const;

    static QString caption();

private:
    bool confirm() override;

    bool m_hasRows = false;
    QButtonGroup *m_options = nullptr;
};

} // namespace Quadrel
