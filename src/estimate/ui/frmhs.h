#pragma once

#include "engine/quotaentry.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QShowEvent;

namespace Quadrel {

class Prompter;

// Frmhs: the quantity and conversion dialog ("输入工程量") of a quota taken
// into 表三甲. Value in, value out: setInput() fills it for one quota,
// result() tells what the user chose; it writes nothing itself. One instance
// lives on between entries, so the demolition check box keeps its state.
// OK with a quantity that is no number nor formula says so through the
// prompter and leaves the dialog open.
class Frmhs : public QDialog
{
    Q_OBJECT

public:
    explicit Frmhs(Prompter &prompter, QWidget *parent = nullptr);

    // Clears the previous results and shows the quota's boxes and frames.
    void setInput(const QuotaEntryDialogInput &input);
    // What the boxes and lists hold now; accepted after OK only.
    QuotaEntryDialogResult result() const;

    // The widgets a test drives.
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *quantityBox() const { return m_quantity; }
    QLineEdit *actualAmountBox() const { return m_actual; }
    QListWidget *adjustmentList() const { return m_adjustments; }
    QListWidget *mainMaterialList() const { return m_materials; }
    QListWidget *replacementList() const { return m_replacements; }
    QCheckBox *demolitionBox() const { return m_demolitionBox; }
    QLineEdit *labourBox() const { return m_labour; }
    QLineEdit *machineBox() const { return m_machine; }
    QLineEdit *instrumentBox() const { return m_instrument; }
    QLineEdit *otherBox() const { return m_other; }
    QGroupBox *adjustmentFrame() const { return m_adjustmentFrame; }
    QGroupBox *materialFrame() const { return m_materialFrame; }
    QGroupBox *stepFrame() const { return m_stepFrame; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // "输入工程量"
    static QString caption();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();
    void recomposeAdjustments();
    void showReplacements(int materialRow);
    void replacementChanged(QListWidgetItem *item);

    Prompter &m_prompter;
    QuotaEntryDialogInput m_input;
    QString m_adjustedName;
    bool m_demolitionMark = false;
    bool m_accepted = false;
    bool m_filling = false;
    int m_currentMaterial = -1;
    QStringList m_choices;

    QLineEdit *m_code = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_unit = nullptr;
    QGroupBox *m_adjustmentFrame = nullptr;
    QListWidget *m_adjustments = nullptr;
    QLineEdit *m_labour = nullptr;
    QLineEdit *m_machine = nullptr;
    QLineEdit *m_instrument = nullptr;
    QLineEdit *m_other = nullptr;
    QCheckBox *m_demolitionBox = nullptr;
    QGroupBox *m_materialFrame = nullptr;
    QListWidget *m_materials = nullptr;
    QListWidget *m_replacements = nullptr;
    QGroupBox *m_stepFrame = nullptr;
    QLineEdit *m_base = nullptr;
    QLineEdit *m_increment = nullptr;
    QLineEdit *m_stepCode = nullptr;
    QLineEdit *m_actual = nullptr;
    QLabel *m_unitLabel = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The dialog function quota entry calls (EntryServices::dialog): fills
// dialog, shows it modally and returns its result.
QuotaEntryDialog makeFrmhsDialog(Frmhs &dialog);

} // namespace Quadrel
