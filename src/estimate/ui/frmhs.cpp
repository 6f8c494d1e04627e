/*
 * Builds and runs the "输入工程量" dialog for one quota: basic boxes, an adjustment frame, a
 * main-material frame with its replacement list, and a step-conversion frame, each frame shown
 * only when the input holds something for it. setInput() resets the per-entry state and fills the
 * widgets; the user's ticks drive recomposeAdjustments() and the replacement choices, and result()
 * gathers everything into a QuotaEntryDialogResult. m_filling guards the item-changed handlers, so
 * lists filled or unticked by the code are not taken as the user's choices. makeFrmhsDialog turns
 * one instance into the function quota entry calls: fill, run modally, read the result.
 */
#include "estimate/ui/frmhs.h"

#include "common/formula.h"

#include "engine/adjustmentcomposition.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

QString t(const char *text)
{
    return QString::fromUtf8(text);
}

// For values this dialog only shows: the code, the unit, the composed adjustments and the step
// data.
QLineEdit *readOnlyBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setReadOnly(true);
    return box;
}

// The item is already in the list when its check state is set, so the list's itemChanged fires;
// callers raise m_filling around the fill.
QListWidgetItem *checkableItem(QListWidget *list, const QString &text, bool checked)
{
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// The plain title of the material frame; replacementChanged appends the chosen replacement in
// brackets and showReplacements restores this title.
QString materialsCaption()
{
    return t("选择主材");
}

} // namespace

QString Frmhs::caption()
{
    return t("输入工程量");
}

Frmhs::Frmhs(Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setWindowTitle(caption());
    setModal(true);

    auto *basics = new QFormLayout;
    m_code = readOnlyBox(this);
    m_name = new QLineEdit(this);
    m_quantity = new QLineEdit(this);
    m_unit = readOnlyBox(this);
    basics->addRow(t("定额编号"), m_code);
    basics->addRow(t("工程名称"), m_name);
    basics->addRow(t("工程量"), m_quantity);
    basics->addRow(t("单位"), m_unit);

    m_adjustmentFrame = new QGroupBox(t("定额调整"), this);
    m_adjustments = new QListWidget(m_adjustmentFrame);
    m_labour = readOnlyBox(m_adjustmentFrame);
    m_machine = readOnlyBox(m_adjustmentFrame);
    m_instrument = readOnlyBox(m_adjustmentFrame);
    m_other = readOnlyBox(m_adjustmentFrame);
    m_demolitionBox = new QCheckBox(t("拆除子目不计取主材"), m_adjustmentFrame);
    m_demolitionBox->setToolTip(t("如是拆除子目则不计取相关主材"));
    m_demolitionBox->setChecked(true);
    auto *boxes = new QGridLayout;
    // Each caption is its box's buddy, so the caption and the box that
    // feeds the entry cannot drift apart.
    const auto addBox = [this, boxes](const char *caption, QLineEdit *box, int row, int column) {
        auto *label = new QLabel(t(caption), m_adjustmentFrame);
        label->setBuddy(box);
        boxes->addWidget(label, row, column);
        boxes->addWidget(box, row, column + 1);
    };
    // Two rows of two caption and box pairs, the captions in columns 0 and 2.
    addBox("工日", m_labour, 0, 0);
    addBox("机械", m_machine, 0, 2);
    addBox("仪表", m_instrument, 1, 0);
    addBox("其他", m_other, 1, 2);
    auto *adjustmentLayout = new QVBoxLayout(m_adjustmentFrame);
    adjustmentLayout->addWidget(m_adjustments);
    adjustmentLayout->addLayout(boxes);
    adjustmentLayout->addWidget(m_demolitionBox);

    m_materialFrame = new QGroupBox(materialsCaption(), this);
    m_materials = new QListWidget(m_materialFrame);
    m_materials->setToolTip(t("不需要的主材可以把勾去掉"));
    m_replacements = new QListWidget(m_materialFrame);
    m_replacements->setToolTip(t("选择主材更换为其他规格的主材"));
    auto *materialLayout = new QHBoxLayout(m_materialFrame);
    materialLayout->addWidget(m_materials);
    materialLayout->addWidget(m_replacements);

    // Untitled here; setInput puts the quota's step name into the title.
    m_stepFrame = new QGroupBox(this);
    m_base = readOnlyBox(m_stepFrame);
    m_increment = readOnlyBox(m_stepFrame);
    m_stepCode = readOnlyBox(m_stepFrame);
    m_actual = new QLineEdit(m_stepFrame);
    m_unitLabel = new QLabel(m_stepFrame);
    auto *stepLayout = new QGridLayout(m_stepFrame);
    stepLayout->addWidget(new QLabel(t("基本量"), m_stepFrame), 0, 0);
    stepLayout->addWidget(m_base, 0, 1);
    stepLayout->addWidget(new QLabel(t("增加量"), m_stepFrame), 0, 2);
    stepLayout->addWidget(m_increment, 0, 3);
    stepLayout->addWidget(new QLabel(t("定额号"), m_stepFrame), 1, 0);
    stepLayout->addWidget(m_stepCode, 1, 1);
    stepLayout->addWidget(new QLabel(t("实际量"), m_stepFrame), 1, 2);
    stepLayout->addWidget(m_actual, 1, 3);
    stepLayout->addWidget(m_unitLabel, 1, 4);

    m_ok = new QPushButton(t("确定"), this);
    m_ok->setToolTip(t("确定"));
    // OK is the default button; Enter in the name and quantity boxes is also wired to it below.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(t("取消"), this);
    m_cancel->setToolTip(t("取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *frames = new QHBoxLayout;
    // Half the width each, or the whole width for the one shown alone.
    frames->addWidget(m_adjustmentFrame, 1);
    frames->addWidget(m_materialFrame, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(basics);
    // The lists take the height the dialog has; a quota without lists
    // leaves it to the spacer, so the buttons stay at the bottom and the
    // step frame keeps its own height.
    layout->addLayout(frames, 1);
    m_stepFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(m_stepFrame);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addLayout(buttons);
    // One size for every quota, one that holds every frame: a dialog that
    // grew and shrank with each quota moved its buttons under the mouse and
    // cut its lists. Longer lists scroll inside themselves.
    resize(layout->minimumSize().expandedTo(QSize(640, 460)));

    // OK goes through confirm, so a refused quantity never reaches accept().
    connect(m_ok, &QPushButton::clicked, this, &Frmhs::confirm);
    // Cancel, Escape and the window frame all end here: the entry is abandoned.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // m_accepted is cleared, so result() after any rejection reports the entry as not accepted.
    connect(this, &QDialog::rejected, this, [this] {
        m_accepted = false;
        m_quantity->setFocus();
    });
    // Enter in either box clicks OK, which still runs the quantity checks of confirm.
    for (QLineEdit *box : {m_name, m_quantity})
        connect(box, &QLineEdit::returnPressed, m_ok, &QPushButton::click);
    // Ticks set by setInput also emit itemChanged; m_filling keeps them from composing an
    // adjustment.
    connect(m_adjustments, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            recomposeAdjustments();
    });
    // Clearing the material list can report row -1; showReplacements then leaves the replacement
    // list empty.
    connect(m_materials, &QListWidget::currentRowChanged, this, &Frmhs::showReplacements);
    connect(m_replacements, &QListWidget::itemChanged, this, &Frmhs::replacementChanged);
}

void Frmhs::setInput(const QuotaEntryDialogInput &input)
{
    // Raised for the whole fill, so no handler treats the new items as user input.
    m_filling = true;
    m_input = input;
    m_accepted = false;
    // The adjusted name and demolition mark stay empty and false unless the user ticks an
    // adjustment.
    m_adjustedName.clear();
    m_demolitionMark = false;
    m_currentMaterial = -1;
    // One empty choice per main material, so choices index like the material rows; three materials
    // give ["", "", ""], empty meaning no replacement chosen.
    m_choices = QStringList();
    for (int i = 0; i < input.mainMaterials.size(); ++i)
        m_choices.append(QString());

    m_code->setText(input.code);
    m_name->setText(input.name);
    m_quantity->setText(input.quantity);
    m_unit->setText(input.unit);
    // Clears the composed values and the actual amount, so nothing of the previous quota reaches
    // this quota's result.
    for (QLineEdit *box : {m_labour, m_machine, m_instrument, m_other, m_actual})
        box->clear();

    m_adjustments->clear();
    for (const QString &entry : input.adjustments)
        checkableItem(m_adjustments, entry, false);
    m_materials->clear();
    m_replacements->clear();
    for (const MainMaterialEntry &material : input.mainMaterials)
        checkableItem(m_materials, material.text(), true);
    m_materialFrame->setTitle(materialsCaption());

    // The quota's step name goes in parentheses after "步距换算".
    m_stepFrame->setTitle(t("步距换算(") + input.step.name + QLatin1Char(')'));
    m_base->setText(input.step.base);
    m_increment->setText(input.step.increment);
    m_stepCode->setText(input.step.stepCode);
    m_unitLabel->setText(input.step.unitLabel);

    // Each frame is hidden when the input has nothing for it; the demolition box, inside the
    // adjustment frame, hides with it but keeps its state.
    m_adjustmentFrame->setVisible(!input.adjustments.isEmpty());
    m_materialFrame->setVisible(!input.mainMaterials.isEmpty());
    m_stepFrame->setVisible(input.step.isValid());
    m_filling = false;
}

// Whatever had the focus at the last entry, the quantity is what the user
// types next; selected, so typing replaces the quantity of an edited row.
void Frmhs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_quantity->setFocus(Qt::OtherFocusReason);
    m_quantity->selectAll();
    // The window's activation, which follows the show, drops the selection
    // again: select once more after it.
    QTimer::singleShot(0, m_quantity, &QLineEdit::selectAll);
}

QuotaEntryDialogResult Frmhs::result() const
{
    // accepted is true only after confirm passed and no later rejection cleared it.
    QuotaEntryDialogResult result;
    result.accepted = m_accepted;
    result.name = m_name->text();
    result.quantity = m_quantity->text();
    result.labour = m_labour->text();
    result.machine = m_machine->text();
    result.instrument = m_instrument->text();
    result.other = m_other->text();
    result.adjustedName = m_adjustedName;
    result.demolitionMark = m_demolitionMark;
    result.demolitionWithoutMaterials = m_demolitionBox->isChecked();
    result.actualAmount = m_actual->text();
    // One tick per material row, in the order of input.mainMaterials.
    for (int i = 0; i < m_materials->count(); ++i)
        result.mainMaterialTicked.append(m_materials->item(i)->checkState() == Qt::Checked);
    result.mainMaterialChoices = m_choices;
    return result;
}

void Frmhs::confirm()
{
    // Focus returns to the quantity first, so after a refusal the selected quantity is ready to be
    // retyped.
    m_quantity->setFocus();
    // A quantity is never stored as another number than the one typed.
    if (hasTooManyDigits(m_quantity->text())) {
        m_prompter.exclamation(tooManyDigitsMessage());
        m_quantity->selectAll();
        return;
    }
    // The quantity is read as the grid reads it; what it cannot read is
    // refused here rather than entered as 0.
    if (!quantityBoxValue(m_quantity->text(), nullptr)) {
        m_prompter.info(quantityRefusedMessage());
        m_quantity->selectAll();
        return;
    }
    // Set before accept(), so result() read after the modal run sees it.
    m_accepted = true;
    accept();
}

void Frmhs::recomposeAdjustments()
{
    // Ticked texts are collected in list order; unticking every entry recomposes from the name
    // with an empty list.
    QStringList ticked;
    for (int i = 0; i < m_adjustments->count(); ++i) {
        if (m_adjustments->item(i)->checkState() == Qt::Checked)
            ticked.append(m_adjustments->item(i)->text());
    }
    // Uses the name box as it stands at the tick; editing the name afterwards does not recompose.
    const AdjustmentOutcome outcome = AdjustmentComposition::compose(m_name->text(), ticked);
    m_labour->setText(outcome.labour);
    m_machine->setText(outcome.machine);
    m_instrument->setText(outcome.instrument);
    m_other->setText(outcome.other);
    m_adjustedName = outcome.name;
    m_demolitionMark = outcome.demolition;
}

// Runs when the current material row changes: rebuilds the replacement list, ticking the one
// already chosen for that row.
void Frmhs::showReplacements(int materialRow)
{
    m_materialFrame->setTitle(materialsCaption());
    m_currentMaterial = materialRow;
    // The flag is restored rather than cleared, because this can run while setInput is filling and
    // must not end setInput's guard.
    const bool filling = m_filling;
    m_filling = true;
    m_replacements->clear();
    // With choice "B" stored for row 1 and replacements A, B, C, only B comes up ticked; a row of
    // -1 leaves the list empty.
    if (materialRow >= 0 && materialRow < m_input.mainMaterials.size()) {
        const QString chosen = m_choices.value(materialRow);
        for (const QString &entry : m_input.mainMaterials.at(materialRow).replacements)
            checkableItem(m_replacements, entry, entry == chosen);
    }
    m_filling = filling;
}

void Frmhs::replacementChanged(QListWidgetItem *item)
{
    // Only a tick reacts; unticking a replacement by hand keeps the stored choice for that
    // material.
    if (m_filling || !item || item->checkState() != Qt::Checked)
        return;
    // Without a current material row the tick is not stored.
    if (m_currentMaterial < 0 || m_currentMaterial >= m_choices.size())
        return;
    m_materialFrame->setTitle(materialsCaption() + QLatin1Char('[') + item->text() + QLatin1Char(']'));
    m_choices[m_currentMaterial] = item->text();
    // One replacement per material: the newest tick wins.
    m_filling = true;
    for (int i = 0; i < m_replacements->count(); ++i) {
        if (m_replacements->item(i) != item)
            m_replacements->item(i)->setCheckState(Qt::Unchecked);
    }
    m_filling = false;
}

QuotaEntryDialog makeFrmhsDialog(Frmhs &dialog)
{
    // The lambda keeps a reference to dialog, so dialog must outlive the returned function; every
    // call reuses the same instance.
    return [&dialog](const QuotaEntryDialogInput &input) {
        dialog.setInput(input);
        runDialog(dialog);
        return dialog.result();
    };
}

} // namespace Quadrel
