#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QLayout;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace Quadrel {

class Prompter;

// The form the option dialogs of the estimate window share: a caption,
// groups of options of which one each is picked, OK and Cancel. A dialog
// builds its groups in its constructor and says in confirm() whether OK may
// close it (asking through the prompter where it must); Cancel always does.
class OptionDialog : public QDialog
{
    Q_OBJECT

public:
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    OptionDialog(Prompter &prompter, const QString &caption, QWidget *parent);

    // A group of options, laid out in rows of `columns`; framed under
    // frameCaption unless that is empty. The buttons' ids are their indexes.
    QButtonGroup *addOptions(const QStringList &captions, int columns, const QString &frameCaption = QString());
    void addText(const QString &text);
    void addRow(QLayout *row);
    // OK and Cancel below everything added; called last by the constructor.
    void addButtons();

    // True when the choice may close the dialog as accepted.
    virtual bool confirm() = 0;

    static QRadioButton *optionOf(const QButtonGroup *group, int index);
    Prompter &m_prompter;

private:
    QVBoxLayout *m_layout = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace Quadrel
