/*
 * Builds the shared option-dialog form from top to bottom in one vertical layout. The constructor
 * sets the caption and makes the dialog modal. Subclasses then append option groups, text and rows
 * in the order they should appear, and call addButtons last so OK and Cancel sit below everything
 * else. OK asks the subclass's confirm() and accepts only when it returns true, while Cancel
 * rejects directly.
 */
#include "estimate/ui/optiondialog.h"

#include "platform/ui/widgets/dialogbuttons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Quadrel {

OptionDialog::OptionDialog(Prompter &prompter, const QString &caption, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_layout(new QVBoxLayout(this))
{
    setWindowTitle(caption);
    setModal(true);
}

QButtonGroup *OptionDialog::addOptions(const QStringList &captions, int columns, const QString &frameCaption)
{
    QWidget *owner = this;
    auto *grid = new QGridLayout;
    if (frameCaption.isEmpty()) {
        m_layout->addLayout(grid);
    } else {
        auto *box = new QGroupBox(frameCaption, this);
        box->setLayout(grid);
        m_layout->addWidget(box);
        owner = box;
    }
    // The group is parented to the frame when there is one, so it goes with that box; otherwise it
    // belongs to the dialog.
    auto *group = new QButtonGroup(owner);
    for (int i = 0; i < captions.size(); ++i) {
        auto *radio = new QRadioButton(captions.at(i), owner);
        group->addButton(radio, i);
        // Index i fills each row from left to right. With 3 columns, option 4 lands in row 4/3 =
        // 1, column 4%3 = 1. columns must be at least 1, because it is the divisor here.
        grid->addWidget(radio, i / columns, i % columns);
    }
    // Options keep their natural width; spare room goes to the right.
    grid->setColumnStretch(columns, 1);
    return group;
}

void OptionDialog::addText(const QString &text)
{
    m_layout->addWidget(new QLabel(text, this));
}

void OptionDialog::addRow(QLayout *row)
{
    m_layout->addLayout(row);
}

void OptionDialog::addButtons()
{
    const DialogButtons buttons = okCancelButtons(this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    m_layout->addLayout(buttons.row);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QRadioButton *OptionDialog::optionOf(const QButtonGroup *group, int index)
{
    // Returns null when the group has no button with that id.
    return qobject_cast<QRadioButton *>(group->button(index));
}

} // namespace Quadrel
