/*
 * Tests the project tree pane Frmtree on an item fixture whose project holds single items S1 and
 * S2, with unit items A1 and A2 under S1 and B1 under S2. The fixture logs, in order, the pending
 * recomputation the pane runs and the currentItemChanged signal, and it answers the item dialog
 * Frmnewgc from queued code and name pairs. Tests trigger the pane's tools by name and check the
 * tree, the current item in AppState, the frame's boxes and which tools are enabled. The last test
 * drives batch report output through tick boxes on the tree.
 */
#include "projectfiles/ui/frmnewgc.h"
#include "projectfiles/ui/frmtree.h"

#include "platform/ui/widgets/dialogrunner.h"
#include "support/itemfixture.h"
#include "support/stringlist.h"

#include <QAction>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>

using namespace Quadrel;
using QuadrelTest::utf8List;

namespace {

class FrmtreeTest : public ::testing::Test
{
protected:
    // Creates the fixture project in a temporary directory, makes but21 the current table and
    // builds the pane, then wires every hook before loadlist so that the first selection can be
    // checked against them.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QString error;
        ASSERT_TRUE(QuadrelTest::createItemFixture(m_dir.filePath(QStringLiteral("项目.qdrp")), m_state.projectConnection,
                                                   &error))
            << qPrintable(error);
        m_state.currentTableKey = QStringLiteral("but21");
        m_pane = std::make_unique<Frmtree>(m_state, m_prompter, m_dialogs);
        // Logs the current item code at the moment the recomputation runs, which is still the item
        // being left.
        m_pane->setPendingRecomputation([this] { m_events.append(QStringLiteral("zjs:") + m_state.currentItemCode); });
        // The log notes when the changed code has no node in the tree at the time of the signal.
        QObject::connect(m_pane.get(), &Frmtree::currentItemChanged, [this](const QString &code, const QString &) {
            // The window refreshes against the tree as it is then.
            m_events.append(QStringLiteral("changed:") + code + (node(code) ? QString() : QStringLiteral(" (no node)")));
        });
        // The item dialog is filled and pressed instead of being shown.
        m_scripts.answer<Frmnewgc>([this](Frmnewgc &dialog) {
            // Records the dialog's caption and its starting code|name, then tries the queued
            // answers in turn; a refused answer leaves the dialog open for the next, and running
            // out counts as a cancel.
            m_dialogCaptions.append(dialog.windowTitle());
            m_dialogStart.append(dialog.code() + QLatin1Char('|') + dialog.name());
            while (!m_answers.isEmpty()) {
                const QStringList answer = m_answers.takeFirst();
                dialog.codeEdit()->setText(answer.at(0));
                dialog.nameEdit()->setText(answer.at(1));
                dialog.okButton()->click();
                if (dialog.result() == QDialog::Accepted)
                    return true;
            }
            return false;
        });
        // Loads the tree with A2 selected through its node text.
        m_pane->loadlist(QStringLiteral("[A2]线路"));
    }

    QTreeWidgetItem *node(const QString &code) const
    {
        // Finds a node by the code held in CodeRole; in this fixture the project root has an empty
        // code.
        for (QTreeWidgetItemIterator it(m_pane->tree()); *it; ++it) {
            if ((*it)->data(0, Frmtree::CodeRole).toString() == code)
                return *it;
        }
        return nullptr;
    }

    void click(const char *code)
    {
        QTreeWidgetItem *item = node(QString::fromUtf8(code));
        ASSERT_NE(item, nullptr) << code;
        m_pane->tree()->setCurrentItem(item);
        // The current item is set and itemClicked is emitted, as a mouse click on the node would
        // do.
        emit m_pane->tree()->itemClicked(item, 0);
    }

    void trigger(const char *tool)
    {
        QAction *action = m_pane->tool(QString::fromUtf8(tool));
        ASSERT_NE(action, nullptr) << tool;
        // A disabled tool fails the test instead of being triggered.
        ASSERT_TRUE(action->isEnabled()) << tool;
        action->trigger();
    }

    bool enabled(const char *tool) const { return m_pane->tool(QString::fromUtf8(tool))->isEnabled(); }

    // "code:name" of a node's children.
    QStringList children(const QString &code) const
    {
        QStringList list;
        const QTreeWidgetItem *parent = node(code);
        for (int i = 0; parent && i < parent->childCount(); ++i)
            list.append(parent->child(i)->data(0, Frmtree::CodeRole).toString() + QLatin1Char(':')
                        + parent->child(i)->text(0));
        return list;
    }

    QTemporaryDir m_dir;
    AppState m_state;
    ScriptedPrompter m_prompter;
    ScriptedFileDialogs m_dialogs;
    ScriptedDialogs m_scripts;
    std::unique_ptr<Frmtree> m_pane;
    QStringList m_events;
    // Code and name pairs consumed in order by the Frmnewgc script.
    QVector<QStringList> m_answers;
    QStringList m_dialogCaptions;
    QStringList m_dialogStart;
};

TEST_F(FrmtreeTest, ShowsTheTreeWithItsCodesAndTheSelectedItemsFrame)
{
    const QStringList tools = utf8List({"minew0", "minew1", "miopen", "miedit", "miecopy", "miepaste", "midele",
                                        "miline", "miesort"});
    for (const QString &id : tools)
        EXPECT_NE(m_pane->tool(id), nullptr) << qPrintable(id);

    ASSERT_EQ(m_pane->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(m_pane->tree()->topLevelItem(0)->text(0), QStringLiteral("空白工程"));
    EXPECT_EQ(children(QString()), utf8List({"S1:单项一", "S2:单项二"}));
    EXPECT_EQ(children(QStringLiteral("S1")), utf8List({"A1:[A1]管道", "A2:[A2]线路"}));
    EXPECT_EQ(m_pane->selectedCode(), QStringLiteral("A2"));
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("A2"));
    EXPECT_TRUE(m_events.isEmpty());

    EXPECT_EQ(m_pane->frame()->title(), QStringLiteral("项目属性(A2)"));
    EXPECT_EQ(m_pane->nameBox()->text(), QStringLiteral("[A2]线路"));
    EXPECT_EQ(m_pane->totalCostBox()->text(), QStringLiteral("200.25"));
    EXPECT_EQ(m_pane->worksCostBox()->text(), QStringLiteral("150"));
    EXPECT_TRUE(enabled("miopen"));
    EXPECT_TRUE(enabled("miecopy"));
    // minew0 is off while a unit item is selected and on for the project node; miepaste stays off
    // until something is copied.
    EXPECT_FALSE(enabled("minew0"));
    EXPECT_FALSE(enabled("miepaste"));
}

// The style makes a new icon on every request, which cost more than the rest
// of the tree: each kind's icon is asked for once and shared, by a reload and
// by the tree of the next window as well.
TEST_F(FrmtreeTest, NodesOfOneKindShareOneIcon)
{
    // Icons are compared by cacheKey across a reload and a second pane, so equal keys mean one
    // shared icon.
    m_pane->reload();
    Frmtree later(m_state, m_prompter, m_dialogs);
    later.reload();
    const auto icon = [](const Frmtree &pane, const char *code) {
        for (QTreeWidgetItemIterator it(pane.tree()); *it; ++it) {
            if ((*it)->data(0, Frmtree::CodeRole).toString() == QString::fromUtf8(code))
                return (*it)->icon(0);
        }
        return QIcon();
    };
    const QIcon unit = icon(*m_pane, "A1");
    const QIcon single = icon(*m_pane, "S1");
    // The empty code is the project root.
    const QIcon project = icon(*m_pane, "");
    for (const QIcon &kind : {unit, single, project})
        EXPECT_FALSE(kind.isNull());
    EXPECT_EQ(icon(*m_pane, "A2").cacheKey(), unit.cacheKey());
    EXPECT_EQ(icon(*m_pane, "S2").cacheKey(), single.cacheKey());
    EXPECT_EQ(icon(later, "A2").cacheKey(), unit.cacheKey());
    EXPECT_EQ(icon(later, "").cacheKey(), project.cacheKey());
    // Different kinds of node have different icons.
    EXPECT_NE(unit.cacheKey(), single.cacheKey());
    EXPECT_NE(single.cacheKey(), project.cacheKey());
}

TEST_F(FrmtreeTest, ClickingAUnitItemMakesItCurrent)
{
    click("A1");
    // Leaving A2 runs its recomputation before the switch to A1 is signalled.
    EXPECT_EQ(m_events, utf8List({"zjs:A2", "changed:A1"}));
    EXPECT_EQ(m_state.currentItemName, QStringLiteral("[A1]管道"));

    // The current item again, a single item, the project: no switch.
    m_events.clear();
    // Clicking A1 again, S1 or the project switches no item and raises no event, though the frame
    // shows the clicked node's sums.
    click("A1");
    click("S1");
    EXPECT_TRUE(enabled("minew1"));
    EXPECT_FALSE(enabled("midele"));   // it has unit items
    EXPECT_EQ(m_pane->totalCostBox()->text(), QStringLiteral("300.75"));
    click("");
    EXPECT_TRUE(enabled("minew0"));
    EXPECT_FALSE(enabled("midele"));
    EXPECT_EQ(m_pane->worksCostBox()->text(), QStringLiteral("260"));
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("A1"));
}

TEST_F(FrmtreeTest, NewSingleItemThroughTheItemDialog)
{
    click("");
    // The first answer reuses S1 and is refused with a message; the second makes S3.
    m_answers = {utf8List({"S1", "重复"}), utf8List({"S3", "单项三"})};
    trigger("minew0");
    EXPECT_EQ(m_dialogCaptions, utf8List({"新建项目"}));
    // The taken code kept the dialog open.
    EXPECT_EQ(m_prompter.texts(), utf8List({"项目编号已存在,请重新输入!"}));
    EXPECT_EQ(children(QString()), utf8List({"S1:单项一", "S2:单项二", "S3:单项三"}));
    EXPECT_EQ(m_pane->selectedCode(), QStringLiteral("S3"));
    EXPECT_EQ(m_events, utf8List({"zjs:A2", "changed:S3"}));
}

TEST_F(FrmtreeTest, CopyAndPasteAUnitItem)
{
    click("A1");
    m_events.clear();
    EXPECT_FALSE(enabled("miepaste"));
    // Copying enables paste.
    trigger("miecopy");
    EXPECT_TRUE(enabled("miepaste"));

    m_answers = {utf8List({"A3", "管道副本"})};
    trigger("miepaste");
    // Paste asks for the new unit item's code and name through the same dialog, captioned 新建工程,
    // and puts the copy right after its source.
    EXPECT_EQ(m_dialogCaptions, utf8List({"新建工程"}));
    EXPECT_EQ(children(QStringLiteral("S1")), utf8List({"A1:[A1]管道", "A3:[A3]管道副本", "A2:[A2]线路"}));
    EXPECT_EQ(m_pane->selectedCode(), QStringLiteral("A3"));
    EXPECT_EQ(m_events, utf8List({"zjs:A1", "changed:A3"}));
    EXPECT_FALSE(enabled("miepaste"));
    // A finished paste clears sourceItemCode and disables paste again.
    EXPECT_TRUE(m_state.sourceItemCode.isEmpty());

    // A cancelled paste also forgets the copy.
    trigger("miecopy");
    // With no answers queued the script returns false, which the pane takes as a cancelled paste.
    m_answers.clear();
    trigger("miepaste");
    EXPECT_FALSE(enabled("miepaste"));
    EXPECT_EQ(children(QStringLiteral("S1")).size(), 3);
}

// In the VAT layout 表一 总计 makes 造价 the amount with tax; a pasted copy
// of a computed item holds that same amount, not the one without tax.
TEST_F(FrmtreeTest, PastedUnitItemKeepsTheSourcesCostInTheVatLayout)
{
    m_state.vatMode = QStringLiteral("营改增");
    Database &db = m_state.projectConnection;
    // A1 as 表一 left it: 总计 14,276.04 without tax, 15,238.72 with it, and
    // 造价 the amount with tax. A2 and B1 are computed items of the same file.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b1 SET 总价值_人民币=14276.04, 总价值_含税价=15238.72 WHERE 项目编号='A1'")));
    // Every other item gets equal amounts with and without tax, so only A1 shows which amount the
    // copy takes.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b1 SET 总价值_含税价=总价值_人民币 WHERE 项目编号<>'A1'")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE gcxx SET 造价=15238.72 WHERE 项目编号='A1'")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE gcxx SET 造价=200.25 WHERE 项目编号='A2'")));

    click("A1");
    trigger("miecopy");
    m_answers = {utf8List({"A3", "管道副本"})};
    trigger("miepaste");
    ASSERT_EQ(children(QStringLiteral("S1")), utf8List({"A1:[A1]管道", "A3:[A3]管道副本", "A2:[A2]线路"}));

    const auto cost = [&db](const char *code) {
        return db.queryValue(QStringLiteral("SELECT 造价 FROM gcxx WHERE 项目编号=?"), {QString::fromUtf8(code)}).toDouble();
    };
    // The copy holds A1's 造价 with tax, 15,238.72, not 14,276.04.
    EXPECT_DOUBLE_EQ(cost("A3"), 15238.72);
    // What 项目汇总表 sums for 单项一: 15,238.72 + 15,238.72 + 200.25.
    EXPECT_DOUBLE_EQ(db.queryValue(QStringLiteral("SELECT sum(造价) FROM gcxx WHERE 索引 LIKE '0101__'")).toDouble(),
                     30677.69);
    // The frame of the single item shows the same sum.
    click("S1");
    EXPECT_EQ(m_pane->totalCostBox()->text(), QStringLiteral("30677.69"));
}

TEST_F(FrmtreeTest, DeleteMakesTheNodeBeforeCurrent)
{
    click("A1");
    m_events.clear();
    // The delete confirmation is answered Yes.
    m_prompter.setDefaultAnswer(Prompter::Answer::Yes);
    trigger("midele");
    EXPECT_EQ(node(QStringLiteral("A1")), nullptr);
    // With A1 gone, S1, the node before it, becomes current after A1's recomputation has run.
    EXPECT_EQ(m_pane->selectedCode(), QStringLiteral("S1"));
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("S1"));
    EXPECT_EQ(m_events, utf8List({"zjs:A1", "changed:S1"}));
}

TEST_F(FrmtreeTest, RenameFromTheFrameActsOnTheNodeShown)
{
    click("S2");
    // The name of the sibling S1 is refused with a message.
    m_pane->nameBox()->setText(QStringLiteral("单项一"));
    emit m_pane->nameBox()->returnPressed();
    EXPECT_EQ(m_prompter.texts(), utf8List({"单项一的工程已存在！"}));

    m_pane->nameBox()->setText(QStringLiteral("设备单项"));
    emit m_pane->nameBox()->returnPressed();
    EXPECT_EQ(children(QString()), utf8List({"S1:单项一", "S2:设备单项"}));
    EXPECT_EQ(m_pane->selectedCode(), QStringLiteral("S2"));
}

TEST_F(FrmtreeTest, PropertiesOpenTheSettingsForUnitItemsAndTheDialogOtherwise)
{
    QList<int> pages;
    // For a unit item, miedit asks the window for the settings dialog on tab 1. For the project
    // and single items it opens Frmnewgc, captioned 项目属性, with the node's code and name.
    QObject::connect(m_pane.get(), &Frmtree::itemSettingsRequested, [&pages](int tab) { pages.append(tab); });
    click("A1");
    trigger("miedit");
    EXPECT_EQ(pages, QList<int> {1});

    click("");
    m_answers = {utf8List({"01", "光缆工程"})};
    trigger("miedit");
    click("S1");
    m_answers = {utf8List({"S1", "线路单项"})};
    trigger("miedit");
    EXPECT_EQ(m_dialogCaptions, utf8List({"项目属性", "项目属性"}));
    EXPECT_EQ(m_dialogStart, utf8List({"01|空白工程", "S1|单项一"}));
    // The project's code and name take the dialog's answer and AppState.rootItemName follows,
    // while the current item stays A1.
    EXPECT_EQ(m_pane->tree()->topLevelItem(0)->text(0), QStringLiteral("光缆工程"));
    EXPECT_EQ(m_pane->tree()->topLevelItem(0)->data(0, Frmtree::CodeRole).toString(), QStringLiteral("01"));
    EXPECT_EQ(node(QStringLiteral("S1"))->text(0), QStringLiteral("线路单项"));
    EXPECT_EQ(m_state.rootItemName, QStringLiteral("光缆工程"));
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("A1"));
}

TEST_F(FrmtreeTest, NewUnitItemGoesThroughTheSettingsDialog)
{
    QVector<NewUnitItemPreset> presets;
    QObject::connect(m_pane.get(), &Frmtree::newUnitItemRequested,
                     [&presets](const NewUnitItemPreset &preset) { presets.append(preset); });
    click("S2");
    // minew1 only emits newUnitItemRequested with a NewItem preset carrying the project name; the
    // item itself is made by createUnitItem.
    trigger("minew1");
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets.first().mode, SettingsMode::NewItem);
    EXPECT_EQ(presets.first().projectName, QStringLiteral("空白工程"));

    // What the settings dialog's OK does.
    ASSERT_TRUE(m_pane->createUnitItem(QStringLiteral("B2"), QStringLiteral("电源")));
    EXPECT_EQ(children(QStringLiteral("S2")), utf8List({"B1:[B1]设备", "B2:[B2]电源"}));
    EXPECT_EQ(m_pane->selectedCode(), QStringLiteral("B2"));
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("B2"));
    // The settings dialog refreshes the window at its end.
    EXPECT_EQ(m_events, utf8List({"zjs:A2"}));
}

TEST_F(FrmtreeTest, SortAndSharedFile)
{
    // Renaming A1 to [Z1] makes its name sort after A2's, so the sort visibly moves it last.
    m_pane->items().renameItem(QStringLiteral("A1"), QStringLiteral("[Z1]管道"));
    // The sort asks for confirmation, answered Yes, and the selection stays on A2.
    m_prompter.queueAnswer(Prompter::Answer::Yes);
    trigger("miesort");
    EXPECT_EQ(children(QStringLiteral("S1")), utf8List({"A2:[A2]线路", "A1:[Z1]管道"}));
    EXPECT_EQ(m_pane->selectedCode(), QStringLiteral("A2"));

    QStringList opened;
    QObject::connect(m_pane.get(), &Frmtree::openSharedFileRequested,
                     [&opened](const QString &path) { opened.append(path); });
    const QString shared = m_dir.filePath(QStringLiteral("共享.qdrp"));
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(shared, QStringLiteral("6")));
    // One path is queued; the second miline gets none and opens nothing.
    m_dialogs.queuePath(shared);
    trigger("miline");
    trigger("miline");   // cancelled
    EXPECT_EQ(opened, QStringList {shared});
}

} // namespace

// One click, one batch: the click shows tick boxes with every unit item
// ticked and goes on at once; without a ticked report, or after Cancel, the
// tick boxes stay for the items to be chosen and the next click runs on
// them. Ticking a node with children ticks the items under it and clears
// its own tick. The ticked items go to the batch in tree order.
TEST_F(FrmtreeTest, BatchTicksItemsAndHandsThemToTheBatch)
{
    struct Run
    {
        QStringList items, reports;
        bool excel = false, continuous = false;
    };
    QVector<Run> runs;
    QStringList ticked;
    // The pane reads the ticked reports through this callback at each click and hands each run to
    // the batch callback.
    m_pane->setTickedReports([&ticked] { return ticked; });
    m_pane->setReportBatch([&runs](const QStringList &items, const QStringList &reports, bool excel, bool continuous) {
        runs.append({items, reports, excel, continuous});
    });
    const auto tickState = [this](const char *code) {
        return node(QString::fromUtf8(code))->data(0, Qt::CheckStateRole);
    };

    // No report ticked: said at the first click; the tick boxes stay.
    trigger("midprint");
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("对不起！请你先选择要输出的报表!")});
    EXPECT_TRUE(m_pane->batchMode());
    EXPECT_TRUE(m_pane->tool(QStringLiteral("midprint"))->isChecked());
    // The first click ticks every unit item in tree order and leaves single items unticked.
    EXPECT_EQ(m_pane->tickedItemCodes(), utf8List({"A1", "A2", "B1"}));
    EXPECT_EQ(tickState("S1").toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(runs.isEmpty());

    for (const char *code : {"A1", "A2", "B1"})
        node(QString::fromUtf8(code))->setCheckState(0, Qt::Unchecked);
    // Ticking S1 ticks A1 and A2 and clears its own tick; ticking the project then ticks all three
    // unit items.
    node(QStringLiteral("S1"))->setCheckState(0, Qt::Checked);
    EXPECT_EQ(m_pane->tickedItemCodes(), utf8List({"A1", "A2"}));
    EXPECT_EQ(tickState("S1").toInt(), int(Qt::Unchecked));
    node(QString())->setCheckState(0, Qt::Checked);
    EXPECT_EQ(m_pane->tickedItemCodes(), utf8List({"A1", "A2", "B1"}));
    node(QStringLiteral("A2"))->setCheckState(0, Qt::Unchecked);

    ticked = utf8List({"表一", "表二"});
    m_prompter.clear();
    // Yes asks for continuous page numbers across all reports.
    m_prompter.queueAnswer(Prompter::Answer::Yes);
    trigger("midprint");
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("批量输出报表,是否对所有报表进行连续编页号？")});
    ASSERT_EQ(runs.size(), 1);
    // A2 was unticked, so A1 and B1 go to the batch in tree order.
    EXPECT_EQ(runs[0].items, utf8List({"A1", "B1"}));
    EXPECT_EQ(runs[0].reports, ticked);
    EXPECT_FALSE(runs[0].excel);
    EXPECT_TRUE(runs[0].continuous);
    EXPECT_FALSE(m_pane->batchMode());
    EXPECT_FALSE(m_pane->tool(QStringLiteral("midprint"))->isChecked());
    // After the run the tick boxes are gone, so A1 has no check state at all.
    EXPECT_FALSE(tickState("A1").isValid());

    // Cancel runs nothing and keeps the ticks; the next click, answered No
    // (pages restart per item), exports the items chosen meanwhile.
    m_prompter.queueAnswer(Prompter::Answer::Cancel);
    trigger("midexcel");
    EXPECT_EQ(runs.size(), 1);
    EXPECT_TRUE(m_pane->batchMode());
    EXPECT_TRUE(m_pane->tool(QStringLiteral("midexcel"))->isChecked());
    node(QStringLiteral("A1"))->setCheckState(0, Qt::Unchecked);
    // No restarts the page numbers for each item.
    m_prompter.queueAnswer(Prompter::Answer::No);
    trigger("midexcel");
    EXPECT_FALSE(m_pane->batchMode());
    EXPECT_FALSE(m_pane->tool(QStringLiteral("midexcel"))->isChecked());
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].items, utf8List({"A2", "B1"}));
    EXPECT_TRUE(runs[1].excel);
    EXPECT_FALSE(runs[1].continuous);
}
