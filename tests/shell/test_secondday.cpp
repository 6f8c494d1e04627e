// The second day: a project computed, saved and closed computes to the same
// amounts when it is opened again through the main window and 造价计算 is
// pressed, whatever the settings the opening reads (the cable rules K29 and
// K40, the exchange rate T21).
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/celldelegate.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/projectbrowser.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/workingcopies.h"
#include "platform/grid/sqltablemodel.h"
#include "projectfiles/ui/frmnewgc.h"
#include "projectfiles/ui/frmtree.h"
#include "settings/macrovariables.h"
#include "settings/settingsmodel.h"
#include "settings/ui/frmgcbl.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/settingsrunner.h"
#include "support/newunititem.h"
#include "support/runningprogram.h"
#include "support/staleness.h"
#include "support/testhome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::stale;
using QuadrelTest::TestHome;
using Program = QuadrelTest::RunningProgram;

namespace {

// Every amount the item's tables hold, row by row (id left out: a
// regeneration may number rows anew), sorted so that only the contents count.
QStringList amounts(const Database &project)
{
    QStringList rows;
    for (const char *table : {"b1", "b2", "B5j", "b3j", "b3y", "b3b", "b4", "B4j", "B4j_JL", "B4j_XY", "B4j_BX",
                              "gcxx"}) {
        QStringList columns = project.tableColumns(u(table));
        columns.removeAll(u("id"));
        const auto result = project.queryRows(u("SELECT ") + columns.join(u(", ")) + u(" FROM ") + u(table));
        for (const QVariantList &row : result) {
            QStringList cells {u(table)};
            for (const QVariant &cell : row)
                cells << cell.toString();
            rows << cells.join(u("|"));
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A new project from the blank template with the single item 01 and the
// line item A1, its settings as edit leaves them, the quotas TXL2-020 (2
// 千米条 of optical cable) and TXL3-010 (10 poles) entered and 造价计算 pressed.
Frmys *computedLineItem(Program &program, TestHome &home, const QString &target,
                        const QuadrelTest::SettingsAnswer::Edit &edit = {})
{
    Frmys *window = QuadrelTest::newProjectWithUnitItem(program, home, target, u("A1"), u("架空光缆"), edit);
    if (!window)
        return nullptr;
    window->openTableBand(u("but3"));
    for (const auto &quota : {std::pair<const char *, const char *> {"TXL2-020", "2"}, {"TXL3-010", "10"}}) {
        program.scripts.answer<Frmhs>([&quota](Frmhs &d) {
            d.quantityBox()->setText(u(quota.second));
            d.okButton()->click();
            return true;
        });
        emit window->libraryPanel()->quotaActivated(u(quota.first));
    }
    program.main->tool(u("miEzjs"))->trigger();
    return window;
}

// A quantity typed into the 数量 cell of the 表三甲 row of the quota code.
void typeQuantity(Frmys *window, const char *code, const char *text)
{
    window->clickTableTool(u("but31"));
    SqlTableModel &model = window->model();
    const GridQuery &query = window->currentView().query;
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.value(r, query.columnOf(u("定额编号"))).toString() == u(code))
            row = r;
    }
    ASSERT_GE(row, 0) << code;
    const QModelIndex cell = model.index(row, query.columnOf(u("数量")));
    auto *delegate = qobject_cast<CellDelegate *>(window->grid()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    std::unique_ptr<QWidget> editor(delegate->createEditor(window->grid()->viewport(), QStyleOptionViewItem(), cell));
    delegate->setEditorData(editor.get(), cell);
    static_cast<QLineEdit *>(editor.get())->setText(u(text));
    delegate->setModelData(editor.get(), &model, cell);
}

double itemCost(const Database &project)
{
    return project.queryValue(u("SELECT 造价 FROM gcxx WHERE 项目编号='A1'")).toDouble();
}

// The rows only one of the two days holds, one a line, marked - and +.
QString differences(const QStringList &first, const QStringList &second)
{
    QStringList lines;
    for (const QString &row : first) {
        if (!second.contains(row))
            lines << u("- ") + row;
    }
    for (const QString &row : second) {
        if (!first.contains(row))
            lines << u("+ ") + row;
    }
    return lines.join(u("\n"));
}

double materialSum(const Database &project, const char *table)
{
    return project.queryValue(u("SELECT coalesce(sum(合计), 0) FROM ") + u(table)
                              + u(" WHERE 项目编号='A1' AND 材料编号 IS NOT NULL AND 材料编号<>''"))
        .toDouble();
}

} // namespace

TEST(SecondDay, ReopenedProjectComputesAsItWasSaved)
{
    // The quotas of the line item: TXL2-020 lays 2 千米条 of optical cable,
    // 1010 m a 千米条 at 2.15 = 4343.00; TXL3-010 sets 10 poles at 265 =
    // 2650.00. Which print table holds the cable follows the settings.
    struct Case
    {
        const char *name;
        bool k29;       // 将光电缆计入需安装设备中
        bool k40;       // 将光电缆设置为局领主材
        const char *t21; // exchange rate
        double domestic;    // B4j lines: poles, plus the cable when bought
        double issued;      // B4j_JL lines
        double installed;   // B4j_XY lines
    };
    const Case cases[] = {
        {"cables bought", false, false, "", 2650 + 4343, 0, 0},
        {"cables issued", false, true, "", 2650, 4343, 0},
        {"cables as equipment", true, false, "", 2650, 0, 4343},
        {"exchange rate", false, false, "7.1", 2650 + 4343, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        ASSERT_TRUE(seedProgramFolder());
        setTipsShownAtStartup(false);
        const QString target = home.file(u("我的工程/二日工程.qdrp"));
        QStringList firstDay;
        {
            Program program;
            ASSERT_NE(computedLineItem(program, home, target, [&c](SettingsModel &m) {
                m.setChecked(Check::CablesAsEquipment, c.k29);
                m.setChecked(Check::CablesAsIssuedMaterials, c.k40);
                if (*c.t21)
                    m.setText(Text::ExchangeRate, u(c.t21));
            }), nullptr);
            const Database &project = program.state.projectConnection;
            EXPECT_NEAR(materialSum(project, "B4j"), c.domestic, 0.001);
            EXPECT_NEAR(materialSum(project, "B4j_JL"), c.issued, 0.001);
            EXPECT_NEAR(materialSum(project, "B4j_XY"), c.installed, 0.001);
            firstDay = amounts(project);
            program.main->tool(u("miFSave"))->trigger();
            ASSERT_TRUE(program.main->close());
        }
        {
            // The next day: the program started anew, the project opened from
            // the recent list, 造价计算 pressed.
            Program program;
            program.main->refreshRecentTools();
            QAction *recent = program.main->tool(u("file1"));
            ASSERT_EQ(recent->data().toString(), target);
            recent->trigger();
            ASSERT_TRUE(program.state.projectConnection.isOpen());
            program.main->tool(u("miEzjs"))->trigger();
            EXPECT_TRUE(program.answers->messages().isEmpty()) << qPrintable(program.answers->texts().join(u("|")));
            const QStringList secondDay = amounts(program.state.projectConnection);
            EXPECT_EQ(differences(firstDay, secondDay).toStdString(), std::string());
            ASSERT_TRUE(program.main->close());
        }
    }
}

// Quantities typed again and again keep 表三甲's labour up to date row by
// row; reopened the next day, the project reads its items whole, and 造价计算
// must find nothing to move. 技工 of 小计: TXL2-020 5.62 × 0.3 = 1.686 and
// TXL3-010 0.52 × 7 = 3.64, 5.326 → 5.33.
TEST(SecondDay, TypedQuantitiesComputeAsTheyWereSaved)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString target = home.file(u("我的工程/改量工程.qdrp"));
    QStringList firstDay;
    {
        Program program;
        Frmys *window = computedLineItem(program, home, target);
        ASSERT_NE(window, nullptr);
        for (const auto &typed : {std::pair<const char *, const char *> {"TXL2-020", "2.1"}, {"TXL3-010", "7.7"},
                                  {"TXL2-020", "0.3"}, {"TXL3-010", "7"}})
            typeQuantity(window, typed.first, typed.second);
        EXPECT_TRUE(stale(program.state, StaleKind::Materials) && stale(program.state, StaleKind::Machines));
        program.main->tool(u("miEzjs"))->trigger();
        EXPECT_FALSE(Staleness(program.state.projectConnection).anyStale());
        const Database &project = program.state.projectConnection;
        EXPECT_DOUBLE_EQ(
            project.queryValue(u("SELECT 结算技工 FROM b3j WHERE 项目编号='A1' AND MainSORT=1")).toDouble(), 5.33);
        firstDay = amounts(project);
        program.main->tool(u("miFSave"))->trigger();
        ASSERT_TRUE(program.main->close());
    }
    Program program;
    program.main->refreshRecentTools();
    program.main->tool(u("file1"))->trigger();
    ASSERT_TRUE(program.state.projectConnection.isOpen());
    // A project opened has nothing pending: its file holds computed tables.
    EXPECT_FALSE(Staleness(program.state.projectConnection).anyStale());
    program.main->tool(u("miEzjs"))->trigger();
    EXPECT_EQ(differences(firstDay, amounts(program.state.projectConnection)).toStdString(), std::string());
    EXPECT_FALSE(Staleness(program.state.projectConnection).anyStale());
    ASSERT_TRUE(program.main->close());
}

// Killed after an edit: the next start offers the left-over working copy;
// 是 opens the recovered project at once, names its file and shows totals
// that 造价计算 would not move. The edit of 表三甲 left 表一 pending in the
// program that died.
TEST(SecondDay, RecoveredProjectOpensAtOnceWithCurrentTotals)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    // The crash is staged on a copy of today's project, left behind as the
    // working copy of a project that was never saved.
    const QString today = home.file(u("我的工程/今日工程.qdrp"));
    const QString target = home.file(u("我的工程/事故工程.qdrp"));
    double computedBefore = 0;
    {
        Program program;
        Frmys *window = computedLineItem(program, home, today);
        ASSERT_NE(window, nullptr);
        program.main->tool(u("miFSave"))->trigger();
        const Database &project = program.state.projectConnection;
        computedBefore = itemCost(project);
        ASSERT_GT(computedBefore, 0);

        typeQuantity(window, "TXL3-010", "20");
        ASSERT_DOUBLE_EQ(project.queryValue(u("SELECT 数量 FROM b3j WHERE 定额编号='TXL3-010'")).toDouble(), 20);
        ASSERT_DOUBLE_EQ(itemCost(project), computedBefore);   // pending, not yet computed

        // The crash: the working copy as the edit left it stays behind.
        ASSERT_TRUE(project.backupTo(workingCopyPath(target, u("qdrp"))));
        program.answers->setDefaultAnswer(Prompter::Answer::No);
        ASSERT_TRUE(program.main->close());
    }
    ASSERT_FALSE(QFileInfo::exists(target));

    Program program;
    program.answers->queueAnswer(Prompter::Answer::Yes);
    program.start.onStartTimer();
    ASSERT_TRUE(program.state.projectConnection.isOpen());
    EXPECT_EQ(program.state.projectPath, target);
    ASSERT_GE(program.answers->messages().size(), 2);
    EXPECT_TRUE(program.answers->texts().last().contains(QDir::toNativeSeparators(target)))
        << qPrintable(program.answers->texts().join(u("|")));
    const Database &project = program.state.projectConnection;
    EXPECT_DOUBLE_EQ(project.queryValue(u("SELECT 数量 FROM b3j WHERE 定额编号='TXL3-010'")).toDouble(), 20);
    const double shown = itemCost(project);
    EXPECT_GT(shown, computedBefore);
    program.main->tool(u("miEzjs"))->trigger();
    EXPECT_DOUBLE_EQ(itemCost(project), shown);
    program.answers->setDefaultAnswer(Prompter::Answer::No);
    ASSERT_TRUE(program.main->close());
}

// Killed after an edit the user did not save: 否 to "是否恢复上次文件" means
// the project opens as it was saved (25 poles, not the 33 typed before the
// crash), so that a Save cannot write the rejected edit; the crashed copy is
// not thrown away but kept in 备份文件 under the name the message gives.
TEST(SecondDay, DeclinedRecoveryOpensTheProjectAsSavedAndKeepsTheCopyAside)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString target = home.file(u("我的工程/拒绝恢复.qdrp"));
    const QString crashed = home.file(u("crashed.qdrp"));
    {
        Program program;
        Frmys *window = computedLineItem(program, home, target);
        ASSERT_NE(window, nullptr);
        typeQuantity(window, "TXL3-010", "25");
        program.main->tool(u("miFSave"))->trigger();
        typeQuantity(window, "TXL3-010", "33");
        // The crash: the working copy as the edit left it stays behind.
        ASSERT_TRUE(program.state.projectConnection.backupTo(crashed));
        program.answers->setDefaultAnswer(Prompter::Answer::No);
        ASSERT_TRUE(program.main->close());
    }
    const QString copy = workingCopyPath(target, u("qdrp"));
    ASSERT_FALSE(QFileInfo::exists(copy));
    ASSERT_TRUE(QFile::rename(crashed, copy));
    const auto poles = [](const Database &project) {
        return project.queryValue(u("SELECT 数量 FROM b3j WHERE 定额编号='TXL3-010'")).toDouble();
    };

    Program program;
    program.answers->queueAnswer(Prompter::Answer::No);
    program.start.onStartTimer();
    const QString aside = home.file(u("备份文件/拒绝恢复(上次意外退出).qdrp"));
    ASSERT_GE(program.answers->messages().size(), 2);
    EXPECT_EQ(program.answers->texts().first(), u("系统检测到你上次意外退出,是否恢复上次文件？"));
    EXPECT_TRUE(program.answers->texts().at(1).contains(QDir::toNativeSeparators(aside)))
        << qPrintable(program.answers->texts().join(u("|")));
    EXPECT_FALSE(QFileInfo::exists(copy));
    {
        Database kept;
        ASSERT_TRUE(kept.open(aside, nullptr, Database::Access::ReadOnly));
        EXPECT_DOUBLE_EQ(poles(kept), 33);
    }

    program.main->refreshRecentTools();
    ASSERT_EQ(program.main->tool(u("file1"))->data().toString(), target);
    program.main->tool(u("file1"))->trigger();
    ASSERT_TRUE(program.state.projectConnection.isOpen());
    EXPECT_EQ(program.state.projectPath, target);
    EXPECT_DOUBLE_EQ(poles(program.state.projectConnection), 25);
    program.main->tool(u("miFSave"))->trigger();
    ASSERT_TRUE(program.main->close());
    Database saved;
    ASSERT_TRUE(saved.open(target, nullptr, Database::Access::ReadOnly));
    EXPECT_DOUBLE_EQ(poles(saved), 25);
}

// 工程变量说明 on a project opened computed shows the item's amounts, and
// after an edit that leaves 表二 pending, the amounts computed anew.
//   技工: TXL2-020 5.62 × 2 + TXL3-010 0.52 × 10 = 16.44, 小工日调整 15 %
//   2.466 → 2.47: 18.91. With 20 poles 11.24 + 10.40 = 21.64, 3.246 → 3.25:
//   24.89.
TEST(SecondDay, MacroVariablesShowTheItemsCurrentAmounts)
{
    TestHome home;
    ASSERT_TRUE(seedProgramFolder());
    setTipsShownAtStartup(false);
    const QString target = home.file(u("我的工程/变量工程.qdrp"));
    {
        Program program;
        ASSERT_NE(computedLineItem(program, home, target), nullptr);
        program.main->tool(u("miFSave"))->trigger();
        ASSERT_TRUE(program.main->close());
    }
    Program program;
    ASSERT_EQ(program.main->projects().openProject(target, false), ProjectSession::OpenOutcome::Opened);
    Frmgcbl *dialog = nullptr;
    program.scripts.answerAny([&dialog](QDialog &d) {
        dialog = qobject_cast<Frmgcbl *>(&d);
        return int(QDialog::Rejected);
    });
    const auto shown = [&](const char *name) {
        program.main->projects().window()->openTableBand(u("but3"));
        program.main->OnToolClick(u("miEgcbl"));
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return -1.0;
        SqlTableModel *model = dialog->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->value(r, MacroVariableNameColumn).toString() == u(name))
                return model->index(r, MacroVariableAmountColumn).data().toString().remove(u(",")).toDouble();
        }
        ADD_FAILURE() << name;
        return -1.0;
    };
    const Database &project = program.state.projectConnection;
    const auto table2 = [&](const char *name) {
        return project.queryValue(u("SELECT 合计 FROM b2 WHERE 项目编号='A1' AND 费用名称=?"), {u(name)}).toDouble();
    };
    EXPECT_DOUBLE_EQ(shown("技工总工日"), 18.91);
    const double buildingBefore = table2("建筑安装工程费");
    EXPECT_NEAR(shown("建筑安装工程费"), buildingBefore, 0.005);

    typeQuantity(program.main->projects().window(), "TXL3-010", "20");
    EXPECT_DOUBLE_EQ(shown("技工总工日"), 24.89);
    const double buildingAfter = table2("建筑安装工程费");
    EXPECT_GT(buildingAfter, buildingBefore);
    EXPECT_NEAR(shown("建筑安装工程费"), buildingAfter, 0.005);
    program.answers->setDefaultAnswer(Prompter::Answer::No);
    ASSERT_TRUE(program.main->close());
}
