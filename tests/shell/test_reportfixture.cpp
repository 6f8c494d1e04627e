// Makes the project the report tests print from, through the program's own
// windows, and writes it to tests/fixtures/reports. It is committed; run
// this again when the project format changes:
//   build/tests/shell/test_shell --gtest_also_run_disabled_tests \
//       --gtest_filter='ReportFixture.DISABLED_*'
#include "common/appstate.h"
#include "common/programfolder.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmtycl.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/ui/frmtree.h"
#include "settings/settingsmodel.h"
#include "shell/tips.h"
#include "shell/ui/mdiform1.h"
#include "support/itementries.h"
#include "support/newunititem.h"
#include "support/runningprogram.h"
#include "support/settingsrunner.h"
#include "support/testhome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <iostream>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::RunningProgram;
using QuadrelTest::TestHome;
using QuadrelTest::enterEquipment;
using QuadrelTest::enterQuotas;

namespace {

QTreeWidgetItem *treeNode(Frmtree *tree, const QString &code)
{
    for (QTreeWidgetItemIterator it(tree->tree()); *it; ++it) {
        if ((*it)->data(0, Frmtree::CodeRole).toString() == code)
            return *it;
    }
    return nullptr;
}

} // namespace

// 报表样例.qdrp: 单项工程 01 一标段 with two unit items, each computed.
//  A1 架空光缆 (通信线路): TXL1-002 ×5, TXL2-020 ×2 (光缆), TXL3-010 ×10
//   (水泥电杆), TXL4-003 ×1 (塑料子管, 镀锌铁线): priced materials of four
//   categories, a cable among them, with 运杂费, 运输保险费 and 采购及保管费
//   at 100 km.
//  A2 传输设备 (有线通信 设备安装工程): TSY1-005 ×1, TSY2-001 ×1; an SDH
//   光传输设备 as 需要安装设备 and a 综合机柜 as 不需安装设备.
TEST(ReportFixture, DISABLED_MakeTheReportSampleProject)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    RunningProgram program;
    program.answers->setDefaultAnswer(Prompter::Answer::Yes);
    const QString target = home.file(u("我的工程/报表样例.qdrp"));
    // The main materials carry their freight, insurance and storage fees,
    // 100 km from the store, as a line estimate has them.
    Frmys *window = QuadrelTest::newProjectWithUnitItem(program, home, target, u("A1"), u("架空光缆"), [](SettingsModel &m) {
        for (const int fee : {1, 2, 3})
            m.setChecked(fee, true);
        for (int distance = 6; distance <= 11; ++distance)
            m.setText(distance, u("100"));
    });
    ASSERT_NE(window, nullptr);
    enterQuotas(window, {{"TXL1-002", "5"}, {"TXL2-020", "2"}, {"TXL3-010", "10"}, {"TXL4-003", "1"}});
    program.main->tool(QStringLiteral("miEzjs"))->trigger();

    {
        QuadrelTest::SettingsAnswer answer(u("A2"), u("传输设备"), [](SettingsModel &m) {
            EXPECT_TRUE(m.selectCombo(Combo::ProjectType, u("设备安装工程")));
            EXPECT_TRUE(m.selectCombo(Combo::InstallationType, u("有线通信")));
        });
        // A new unit item goes under the single item selected.
        window->itemTree()->tree()->setCurrentItem(treeNode(window->itemTree(), u("01")));
        window->itemTree()->tool(QStringLiteral("minew1"))->trigger();
        ASSERT_EQ(answer.shown, 1) << program.answers->texts().join(u(" | ")).toStdString();
    }
    ASSERT_EQ(program.state.currentItemCode, u("A2"));
    enterQuotas(window, {{"TSY1-005", "1"}, {"TSY2-001", "1"}});
    window->openTableBand(QStringLiteral("but4"));
    enterEquipment(window, {"SB010", "1"}, 3);
    enterEquipment(window, {"SB014", "2"}, 4);
    program.main->tool(QStringLiteral("miEzjs"))->trigger();
    ASSERT_TRUE(program.main->tool(QStringLiteral("miFSave")) != nullptr);
    program.main->tool(QStringLiteral("miFSave"))->trigger();
    ASSERT_TRUE(program.main->close());

    const QString fixture = QStringLiteral(QUADREL_TEST_REPORT_FIXTURES) + u("/报表样例.qdrp");
    QFile::remove(fixture);
    ASSERT_TRUE(QFile::copy(target, fixture));
    std::cout << "messages: " << program.answers->texts().join(u(" | ")).toStdString() << "\n";
}
