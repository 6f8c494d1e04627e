#pragma once

#include "shell/tips.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Quadrel {

// 日积月累: a random tip from the tips file, with the choice whether it shows
// at start. Modal at start, modeless from the Help menu; the caller decides.
class frmTip : public QDialog
{
    Q_OBJECT

public:
    explicit frmTip(const QString &tipsFile, QWidget *parent = nullptr);

    // The start sequence asks this before it creates the dialog.
    static bool shouldShowTipsAtStartup();

    const TipList &tipList() const { return m_tips; }

private:
    void showNextTip();

    TipList m_tips;
    QLabel *m_tipText = nullptr;
    QCheckBox *m_loadAtStartup = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace Quadrel
