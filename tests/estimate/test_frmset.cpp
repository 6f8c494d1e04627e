/*
 * Tests the project settings dialog Frmset against SettingsProject fixtures of different edition
 * families. Each test loads the dialog from the project state before reading its controls, which
 * are reached by kind and index through controlWidget and labelOf. The tests check how pages,
 * captions and shown controls follow the family, and how clicking one control refills or enables
 * others and sets rebuild flags. They also check how the table grid writes through to bgset and
 * reports tool visibility, and how the apply callback decides whether OK closes the dialog.
 */
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "settings/ui/frmset.h"
#include "support/settingsproject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// Gives a combo box's item texts; any other widget, or a null one, gives an empty list because the
// cast yields null and the loop never runs.
QStringList items(QWidget *widget)
{
    auto *box = qobject_cast<QComboBox *>(widget);
    QStringList out;
    for (int i = 0; box && i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST(Frmset, PagesAndCaptionsFollowTheEdition)
{
    struct Case
    {
        const char *family;
        const char *k0Caption;
        bool c4Shown, supplyFrameShown, longDistanceShown;
        QStringList projectTypes;
    };
    // The empty family shows the procurement agency caption and hides combo 4, the supply frame
    // and check 26; family 1 shows all three; family 2 shows only the supply frame and offers
    // broadcast project types.
    const Case cases[] = {
        {"", "采购代理服务费", false, false, false, {u("通信线路工程"), u("设备安装工程"), u("通信管道工程")}},
        {"1", "供销部门手续费", true, true, true, {u("通信线路工程"), u("设备安装工程"), u("通信管道工程")}},
        {"2", "供销部门手续费", false, true, false, {u("广电管道线路工程"), u("广电网络设备安装工程")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        QuadrelTest::SettingsProject project(u(c.family));
        ASSERT_TRUE(project.ready) << qPrintable(project.error);
        Frmset dialog(project.state);
        EXPECT_EQ(dialog.windowTitle(), u("工程设置"));
        ASSERT_TRUE(dialog.load());
        // setMode retitles the dialog and hands the mode to its model.
        dialog.setMode(SettingsMode::Properties);
        EXPECT_EQ(dialog.windowTitle(), u("工程属性"));
        EXPECT_EQ(dialog.model().mode(), SettingsMode::Properties);

        ASSERT_EQ(dialog.tabs()->count(), 5);
        const QStringList pages {u("基本信息"), u("工程信息"), u("材料选项"), u("设置选项"), u("高级选项")};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(dialog.tabs()->tabText(i), pages.at(i));
        dialog.setCurrentPage(3);
        EXPECT_EQ(dialog.currentPage(), 3);

        EXPECT_EQ(qobject_cast<QCheckBox *>(dialog.controlWidget({SettingKind::Check, 8}))->text(), u(c.k0Caption));
        EXPECT_EQ(dialog.controlWidget({SettingKind::Combo, 4})->isHidden(), !c.c4Shown);
        EXPECT_EQ(dialog.labelOf({SettingKind::Combo, 4})->isHidden(), !c.c4Shown);
        EXPECT_EQ(items(dialog.controlWidget({SettingKind::Combo, 5})), c.projectTypes);
        // The supply frame is found by its caption in the model's frame list rather than by a
        // fixed index.
        int supplyFrame = -1;
        for (int f = 0; f < SettingsModel::frames().size(); ++f)
            if (SettingsModel::frames().at(f).caption == u("供销部门手续费(设备)"))
                supplyFrame = f;
        ASSERT_GE(supplyFrame, 0);
        EXPECT_EQ(dialog.frameWidget(supplyFrame)->isHidden(), !c.supplyFrameShown);
        EXPECT_EQ(dialog.controlWidget({SettingKind::Check, 26})->isHidden(), !c.longDistanceShown);
        EXPECT_EQ(qobject_cast<QComboBox *>(dialog.controlWidget({SettingKind::Combo, 13}))->currentText(), u("预算"));
        // In every family the table settings grid holds 15 rows and hides column 4.
        EXPECT_EQ(dialog.tableSettings()->rowCount(), 15);
        EXPECT_TRUE(dialog.tableGrid()->isColumnHidden(4));
    }
}

TEST(Frmset, ClickingInstrumentFeeRefillsStationTypes)
{
    QuadrelTest::SettingsProject project(u("1"));
    ASSERT_TRUE(project.ready);
    Frmset dialog(project.state);
    ASSERT_TRUE(dialog.load());
    QWidget *stations = dialog.controlWidget({SettingKind::Combo, 12});
    // Family 1 starts with 15 station types; ticking check 20 narrows them to the single trunk
    // section test type and flags table 2 for rebuilding.
    EXPECT_EQ(items(stations).size(), 15);
    qobject_cast<QCheckBox *>(dialog.controlWidget({SettingKind::Check, 20}))->click();
    EXPECT_EQ(items(stations), QStringList({u("通信线路工程－光(电)缆中继段测试（中继段）")}));
    EXPECT_TRUE(dialog.model().flags()[RebuildFlag::Table2]);

    // Choosing 设备安装工程 in the box itself refills it with the station
    // types of installation work and clears 设备安装类型.
    auto *type = qobject_cast<QComboBox *>(dialog.controlWidget({SettingKind::Combo, 5}));
    // Setting the index alone does not emit textActivated, so the test emits it to run the handler
    // a user's choice would.
    type->setCurrentIndex(1);
    emit type->textActivated(type->currentText());
    EXPECT_EQ(dialog.model().values().combo(Combo::ProjectType), u("设备安装工程"));
    EXPECT_EQ(items(stations).size(), 15);
    EXPECT_EQ(items(stations).first(), u("不计取费用"));

    // The long-distance choices follow their box.
    QWidget *cores = dialog.controlWidget({SettingKind::Text, 22});
    // Text 22 stays disabled until check 26 is ticked, and the tick enables option 3,3 as well.
    EXPECT_FALSE(cores->isEnabled());
    qobject_cast<QCheckBox *>(dialog.controlWidget({SettingKind::Check, 26}))->click();
    EXPECT_TRUE(cores->isEnabled());
    EXPECT_TRUE(dialog.controlWidget({SettingKind::Option, 3, 3})->isEnabled());
}

TEST(Frmset, UntickingShownHidesTheToolAtOnce)
{
    QuadrelTest::SettingsProject project;
    ASSERT_TRUE(project.ready);
    Frmset dialog(project.state);
    QStringList calls;
    dialog.tableToolVisibilityChanged = [&](const QString &tool, bool visible) {
        calls << tool + (visible ? u(" on") : u(" off"));
    };
    ASSERT_TRUE(dialog.load());
    SqlTableModel *grid = dialog.tableSettings();
    // The row is found by its id, 15, rather than by its position in the grid.
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->rowId(r).toInt() == 15)
            row = r;
    ASSERT_GE(row, 0);
    // Unticking column 0 reports but33 hidden at once and writes 0 to bgset.
    ASSERT_TRUE(grid->setData(grid->index(row, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(calls, QStringList({u("but33 off")}));
    EXPECT_EQ(project.state.projectConnection.queryValue(u("SELECT 显示 FROM bgset WHERE id=15")).toInt(), 0);

    // Renaming in column 1 is written to bgset but reports no visibility change, so only one call
    // is logged.
    ASSERT_TRUE(grid->setData(grid->index(row, 1), u("仪表表"), Qt::EditRole));
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(project.state.projectConnection.queryValue(u("SELECT 表格名称 FROM bgset WHERE id=15")).toString(),
              u("仪表表"));
}

TEST(Frmset, RefusedOkKeepsTheDialogOpenWithWhatWasTyped)
{
    QuadrelTest::SettingsProject project;
    ASSERT_TRUE(project.ready);
    Frmset dialog(project.state);
    ASSERT_TRUE(dialog.load());
    bool agree = false;
    int asked = 0;
    QString seen;
    // apply receives the model holding what was typed and returns whether OK may close; here it
    // counts its calls and records the dispatch distance.
    dialog.apply = [&](SettingsModel &model) {
        ++asked;
        seen = model.values().text(Text::DispatchDistance);
        return agree;
    };
    bool accepted = false;
    ScriptedDialogs scripts;
    // The script stands in for running the dialog: it types 150, gets a refusal that leaves the
    // dialog open with the text kept, then agrees and clicks OK again.
    scripts.answer<Frmset>([&](Frmset &shown) {
        shown.show();
        auto *distance = qobject_cast<QLineEdit *>(shown.controlWidget({SettingKind::Text, 4}));
        distance->insert(u("150"));
        shown.okButton()->click();
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(distance->text(), u("150"));
        agree = true;
        shown.okButton()->click();
        accepted = shown.result() == QDialog::Accepted;
        return accepted;
    });
    // The dialog is run through the script: apply was asked twice and saw 150, and table 5j is
    // flagged for rebuilding.
    EXPECT_TRUE(dialogAccepted(dialog));
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(seen, u("150"));
    EXPECT_TRUE(dialog.model().flags()[RebuildFlag::Table5j]);
}

TEST(Frmset, CancelLeavesTheCallerOut)
{
    QuadrelTest::SettingsProject project;
    ASSERT_TRUE(project.ready);
    Frmset dialog(project.state);
    ASSERT_TRUE(dialog.load());
    bool asked = false;
    // apply is replaced so the test can see that Cancel never reaches it.
    dialog.apply = [&](SettingsModel &) { return asked = true; };
    dialog.show();
    dialog.cancelButton()->click();
    EXPECT_FALSE(asked);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}
