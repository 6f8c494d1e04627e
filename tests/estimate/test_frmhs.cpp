/*
 * Tests the quota entry dialog Frmhs, with a ScriptedPrompter recording the messages a real
 * prompter would show. Every test passes a QuotaEntryDialogInput through setInput first. Ticking
 * adjustments then builds the coefficient boxes and the adjusted name, and ticking main materials
 * and their replacements builds the result. OK, Cancel or Return decide whether result() reports
 * acceptance, and each setInput starts from empty results while the demolition check box keeps its
 * state. Other tests check that OK refuses a quantity that does not evaluate, that each
 * coefficient part lands in its own box, and that the dialog keeps one size and focuses the
 * quantity.
 */
#include "estimate/ui/frmhs.h"
#include "platform/ui/prompter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// Builds a quota with four adjustments, the last of them a demolition, and two main materials of
// which only the cable has replacement choices.
QuotaEntryDialogInput quota()
{
    QuotaEntryDialogInput input;
    input.code = QStringLiteral("TXL3-001");
    input.name = u("安装光缆");
    input.unit = u("千米条");
    // Each adjustment is a caption followed by bracketed parts, each naming a box, an operator and
    // a value, ended by a semicolon.
    input.adjustments = {u("调整一[工日*1.2;]"), u("调整二[工日*1.1;]"), u("高处[工日+0.5;]"),
                         u("拆除(不需清理入库)[工日*0.40;]")};
    MainMaterialEntry cable {QStringLiteral("GL001"), u("光缆"), {u("GL001B01|光缆"), u("GL001B02|光缆")}};
    MainMaterialEntry wire {QStringLiteral("GC001"), u("镀锌铁线"), {}};
    // The wire is placed first, so row 0 of the main material list has no replacements and row 1
    // is the cable.
    input.mainMaterials = {wire, cable};
    return input;
}

// Sets a list row's check state as a user's tick would; the tests read the dialog straight after,
// relying on it reacting to that change.
void tick(QListWidget *list, int row, bool on)
{
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

TEST(Frmhs, AdjustmentTicksComposeTheBoxesAndName)
{
    ScriptedPrompter prompter;
    Frmhs dialog(prompter);
    dialog.setInput(quota());
    EXPECT_EQ(dialog.windowTitle(), u("输入工程量"));
    EXPECT_FALSE(dialog.adjustmentFrame()->isHidden());
    EXPECT_TRUE(dialog.stepFrame()->isHidden());

    tick(dialog.adjustmentList(), 0, true);
    tick(dialog.adjustmentList(), 1, true);
    // Two multiplying adjustments fold into one factor: 1.2 × 1.1 = 1.32.
    EXPECT_EQ(dialog.labourBox()->text(), QStringLiteral("*1.32"));
    tick(dialog.adjustmentList(), 2, true);
    // An additive part is appended after the factor rather than folded into it.
    EXPECT_EQ(dialog.labourBox()->text(), QStringLiteral("*1.32+0.5"));
    // Of the three ticked adjustments, only the additive one appears in braces after the quota
    // name.
    EXPECT_EQ(dialog.result().adjustedName, u("安装光缆 {高处[工日+0.5;]}"));

    // Ticking the demolition adjustment turns 安装 at the start of the name into 拆除, leaves only
    // that adjustment in the braces and sets both demolition flags.
    tick(dialog.adjustmentList(), 3, true);
    QuotaEntryDialogResult result = dialog.result();
    EXPECT_EQ(result.adjustedName, u("拆除光缆 {拆除(不需清理入库)[工日*0.40;]}"));
    EXPECT_TRUE(result.demolitionMark);
    EXPECT_TRUE(result.demolitionWithoutMaterials);

    // Clearing every tick empties the labour box and the name and drops the demolition mark.
    for (int i = 0; i < 4; ++i)
        tick(dialog.adjustmentList(), i, false);
    result = dialog.result();
    EXPECT_TRUE(dialog.labourBox()->text().isEmpty());
    EXPECT_TRUE(result.adjustedName.isEmpty());
    EXPECT_FALSE(result.demolitionMark);
}

TEST(Frmhs, MainMaterialTicksAndReplacements)
{
    ScriptedPrompter prompter;
    Frmhs dialog(prompter);
    dialog.setInput(quota());
    // Selecting row 1, the cable, fills the replacement list with its two choices.
    dialog.mainMaterialList()->setCurrentRow(1);
    ASSERT_EQ(dialog.replacementList()->count(), 2);
    tick(dialog.replacementList(), 1, true);
    // The frame title shows the replacement just ticked.
    EXPECT_EQ(dialog.materialFrame()->title(), u("选择主材[GL001B02|光缆]"));
    // Unticks the wire, whose flag the result reports below.
    tick(dialog.mainMaterialList(), 0, false);

    // Row 0 has no replacements, and coming back to row 1 shows the earlier choice still ticked,
    // so the choice is kept for each material.
    dialog.mainMaterialList()->setCurrentRow(0);
    EXPECT_EQ(dialog.replacementList()->count(), 0);
    dialog.mainMaterialList()->setCurrentRow(1);
    EXPECT_EQ(dialog.replacementList()->item(1)->checkState(), Qt::Checked);

    const QuotaEntryDialogResult result = dialog.result();
    // One entry per main material in list order: the wire unticked with no choice, the cable
    // ticked with its replacement.
    EXPECT_EQ(result.mainMaterialTicked, (QVector<bool> {false, true}));
    EXPECT_EQ(result.mainMaterialChoices, (QStringList {QString(), u("GL001B02|光缆")}));
}

TEST(Frmhs, OkAcceptsAndCancelAbandons)
{
    ScriptedPrompter prompter;
    Frmhs dialog(prompter);
    QuotaEntryDialogInput input = quota();
    // A step conversion makes the step frame visible, and the frame's title takes the first field
    // of the step.
    input.step = {u("光缆芯数"), QStringLiteral("36"), QStringLiteral("12"), u("芯"), QStringLiteral("TXL5-005"), QString()};
    dialog.setInput(input);
    EXPECT_FALSE(dialog.stepFrame()->isHidden());
    EXPECT_EQ(dialog.stepFrame()->title(), u("步距换算(光缆芯数)"));

    dialog.quantityBox()->setText(QStringLiteral("2.5"));
    dialog.actualAmountBox()->setText(QStringLiteral("60"));
    // The demolition box is cleared before OK, so the result's flag and the next show can both be
    // checked against it.
    dialog.demolitionBox()->setChecked(false);
    dialog.okButton()->click();
    QuotaEntryDialogResult result = dialog.result();
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.quantity, QStringLiteral("2.5"));
    EXPECT_EQ(result.actualAmount, QStringLiteral("60"));
    EXPECT_FALSE(result.demolitionWithoutMaterials);

    // A new show starts from empty results; the check box keeps its state.
    dialog.setInput(quota());
    EXPECT_TRUE(dialog.actualAmountBox()->text().isEmpty());
    EXPECT_FALSE(dialog.result().accepted);
    EXPECT_FALSE(dialog.demolitionBox()->isChecked());
    dialog.quantityBox()->setText(QStringLiteral("3"));
    dialog.cancelButton()->click();
    EXPECT_FALSE(dialog.result().accepted);

    dialog.setInput(quota());
    dialog.quantityBox()->setText(QStringLiteral("4"));
    // Return in the quantity box accepts just as OK does.
    emit dialog.quantityBox()->returnPressed();
    EXPECT_TRUE(dialog.result().accepted);
}

// OK takes the quantity as the grid does: a formula gives its value; what is
// neither a number nor a formula is refused with a message and the dialog
// stays open for the user to mend it.
TEST(Frmhs, OkRefusesAQuantityThatDoesNotEvaluate)
{
    ScriptedPrompter prompter;
    Frmhs dialog(prompter);
    // None of these is a plain number or a formula that evaluates: a thousands comma, a dangling
    // operator, inf and letters.
    for (const char *text : {"1,000", "2*", "inf", "abc"}) {
        SCOPED_TRACE(text);
        // Clearing the prompter lets each case count its own single message.
        prompter.clear();
        dialog.setInput(quota());
        // The dialog is shown so that isVisible can tell whether OK closed it.
        dialog.show();
        dialog.quantityBox()->setText(QString::fromUtf8(text));
        dialog.okButton()->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.result().accepted);
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(prompter.messages().first().text, quantityRefusedMessage());
        // Mended, the same dialog takes it.
        dialog.quantityBox()->setText(QStringLiteral("2*3"));
        emit dialog.quantityBox()->returnPressed();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(dialog.result().accepted);
        EXPECT_EQ(dialog.result().quantity, QStringLiteral("2*3"));
        // The accepted retry adds no message to the one the refusal raised.
        EXPECT_EQ(prompter.messages().size(), 1);
    }
    // An empty quantity is 0, as before.
    dialog.setInput(quota());
    // Nothing was typed in the quantity, and OK still accepts.
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.result().accepted);
}

// Each coefficient part goes to the box it names and from there to the
// result field of that box: machines and instruments are never swapped.
TEST(Frmhs, MachineAndInstrumentPartsFillTheirOwnBoxes)
{
    ScriptedPrompter prompter;
    Frmhs dialog(prompter);
    QuotaEntryDialogInput input = quota();
    input.adjustments = {u("夜间施工[机械*1.5;仪表*1.2;工日*1.1;]")};
    dialog.setInput(input);
    // Finds a box's caption through the label whose buddy it is, so a caption sitting beside the
    // wrong box would fail.
    const auto captionOf = [&dialog](const QLineEdit *box) {
        for (const QLabel *label : dialog.findChildren<QLabel *>()) {
            if (label->buddy() == box)
                return label->text();
        }
        return QString();
    };
    EXPECT_EQ(captionOf(dialog.labourBox()), u("工日"));
    EXPECT_EQ(captionOf(dialog.machineBox()), u("机械"));
    EXPECT_EQ(captionOf(dialog.instrumentBox()), u("仪表"));
    EXPECT_EQ(captionOf(dialog.otherBox()), u("其他"));
    tick(dialog.adjustmentList(), 0, true);
    EXPECT_EQ(dialog.machineBox()->text(), QStringLiteral("*1.5"));
    EXPECT_EQ(dialog.instrumentBox()->text(), QStringLiteral("*1.2"));
    // The parts reach the result fields through OK; the labour part *1.1 is checked only there.
    dialog.okButton()->click();
    const QuotaEntryDialogResult result = dialog.result();
    EXPECT_EQ(result.machine, QStringLiteral("*1.5"));
    EXPECT_EQ(result.instrument, QStringLiteral("*1.2"));
    EXPECT_EQ(result.labour, QStringLiteral("*1.1"));
}

// Shown for quotas with lists of different lengths, the dialog keeps one
// size; every list lies inside it and each of its rows can be scrolled
// into view. The quantity has the focus with its text selected at every show.
TEST(Frmhs, KeepsOneSizeShowsEveryListRowAndFocusesTheQuantity)
{
    ScriptedPrompter prompter;
    Frmhs dialog(prompter);
    // Fourteen extra adjustments and nine extra materials make lists far longer than the default
    // quota's.
    QuotaEntryDialogInput longLists = quota();
    for (int n = 1; n <= 14; ++n)
        longLists.adjustments.append(u("海拔%1000m以上[工日*1.%2;]").arg(n).arg(n));
    for (int n = 1; n <= 9; ++n)
        longLists.mainMaterials.append({QStringLiteral("GC05%1").arg(n), u("镀锌钢绞线7/2.%1").arg(n), {}});
    longLists.quantity = QStringLiteral("12.5");
    // A quota with only a step conversion, so both of its lists are empty.
    QuotaEntryDialogInput stepOnly;
    stepOnly.code = QStringLiteral("TXL5-001");
    stepOnly.name = u("布放光缆");
    stepOnly.quantity = QStringLiteral("3");
    stepOnly.step = {u("光缆芯数"), QStringLiteral("36"), QStringLiteral("12"), u("芯"), QStringLiteral("TXL5-005"), QString()};

    QSize firstSize;
    // The default quota is shown again last, so the size is also checked after the lists shrink.
    for (const QuotaEntryDialogInput &input : {quota(), longLists, stepOnly, quota()}) {
        SCOPED_TRACE(input.code.toStdString() + " " + input.quantity.toStdString());
        dialog.setInput(input);
        dialog.show();
        // Pending events are processed so the layout settles before size and geometry are read.
        QCoreApplication::processEvents();
        // The size of the first show becomes the reference for every later one.
        if (!firstSize.isValid())
            firstSize = dialog.size();
        EXPECT_EQ(dialog.size(), firstSize);
        for (QListWidget *list : {dialog.adjustmentList(), dialog.mainMaterialList()}) {
            // Lists not visible for this input are skipped.
            if (!list->isVisibleTo(&dialog))
                continue;
            // The list's rectangle in dialog coordinates must lie wholly inside the dialog.
            const QRect inDialog(list->mapTo(&dialog, QPoint(0, 0)), list->size());
            EXPECT_TRUE(dialog.rect().contains(inDialog)) << "a list cut by the dialog's frame";
            for (int row = 0; row < list->count(); ++row) {
                // Each row, once scrolled to, must lie entirely within the list's viewport.
                list->scrollToItem(list->item(row));
                const QRect shown = list->visualItemRect(list->item(row));
                EXPECT_TRUE(shown.top() >= 0 && shown.bottom() < list->viewport()->height()) << "row " << row;
            }
        }
        EXPECT_EQ(dialog.focusWidget(), dialog.quantityBox());
        EXPECT_EQ(dialog.quantityBox()->selectedText(), input.quantity);
        // Cancel closes the dialog before the next input is shown.
        dialog.cancelButton()->click();
    }
}
