/*
 * Checks the library panel: quota double-clicks emit codes, chapter clicks filter the quota list
 * and set the work-content tab, quota search falls back from codes to names with a history of
 * searches that found rows, failed library switches keep the open library, and detail tabs and the
 * machine and material lists work. Before each test the fixture copies the shipped library twice
 * into the test home, selects db, and opens an empty version-6 project that names db. It then
 * builds the panel and fills its library list and browser. Helpers look up child widgets by object
 * name and read model columns, tree nodes and combo entries.
 */
#include "common/appstate.h"
#include "common/quotalibrary.h"
#include "estimate/ui/librarypanel.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// The shipped library opened as db (and offered once more as 副本), an
// empty project of the current format, and the panel on both.
class LibraryPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = home.file(u("定额文件"));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const char *name : {"db", "副本"}) {
            const QString target = folder + QLatin1Char('/') + u(name) + u(".qdlb");
            ASSERT_TRUE(QFile::copy(QuadrelTest::shareDir() + u("/定额文件/db.qdlb"), target));
            // QFile::copy carries the source's permissions over, so each copy is made
            // owner-writable here.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        QString error;
        // Selects by base name, so db.qdlb becomes the open library; on failure the error text is
        // printed with the assertion.
        ASSERT_TRUE(SelectQuotaLibrary(state, u("db"), &error)) << error.toStdString();
        const QString project = home.file(u("p.qdrp"));
        ASSERT_TRUE(QuadrelTest::createProjectAtVersion(project, u("6"), &error)) << error.toStdString();
        ASSERT_TRUE(state.projectConnection.open(project, &error)) << error.toStdString();
        // The project names db, which the last part of the library-switch test relies on: browsing
        // 副本 must leave this name alone.
        state.projectLibraryName = u("db");

        // The panel holds the state and prompter, and the two fill calls must run before any test
        // reads the tree, grids or combos.
        panel = std::make_unique<LibraryPanel>(state, prompter);
        panel->FillLibraryList();
        panel->LoadLibraryBrowser();
    }

    // A missing widget is reported by name as a non-fatal failure, and null is still returned.
    template<typename T>
    T *child(const char *name) const
    {
        T *widget = panel->findChild<T *>(u(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    SqlTableModel *model(const char *grid) const
    {
        // qobject_cast gives null if the view's model is not a SqlTableModel.
        return qobject_cast<SqlTableModel *>(child<QTableView>(grid)->model());
    }
    QStringList column(const char *grid, int column) const
    {
        QStringList values;
        const SqlTableModel *rows = model(grid);
        for (int row = 0; row < rows->rowCount(); ++row)
            values.append(rows->value(row, column).toString());
        return values;
    }
    QTreeWidgetItem *node(const char *tree, const QString &caption) const
    {
        // Matches the exact caption at any depth; the first match wins and null means none.
        const auto found = child<QTreeWidget>(tree)->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QStringList history(const char *combo) const
    {
        QStringList entries;
        const QComboBox *box = child<QComboBox>(combo);
        for (int n = 0; n < box->count(); ++n)
            entries.append(box->itemText(n));
        return entries;
    }
    // Searches as a user would, by typing into the box and clicking the button.
    void searchQuotas(const QString &text)
    {
        child<QComboBox>("Combo1_0")->setEditText(text);
        child<QPushButton>("Command1_0")->click();
    }

    // Members are destroyed in reverse order, so the panel goes before the prompter and state it
    // was built on.
    QuadrelTest::TestHome home;
    AppState state;
    ScriptedPrompter prompter;
    std::unique_ptr<LibraryPanel> panel;
};

TEST_F(LibraryPanelTest, DoubleClickOnAQuotaHandsItsCodeToTheWindow)
{
    QStringList picked;
    QObject::connect(panel.get(), &LibraryPanel::quotaActivated, [&picked](const QString &code) { picked.append(code); });

    QTableView *quotas = child<QTableView>("Grid1_1");
    // With no chapter chosen, the quota list holds all 10 quotas.
    EXPECT_EQ(column("Grid1_1", 1).size(), 10);
    // The double-clicked column does not matter: row 3 yields its code, as column 0 of row 1 does
    // later.
    emit quotas->doubleClicked(quotas->model()->index(3, 2));
    EXPECT_EQ(picked, QStringList {u("TXL1-005")});

    // After a chapter is chosen the list is that chapter's.
    QTreeWidgetItem *chapter = node("Tree1_0", u("二、开挖与恢复路面"));
    ASSERT_NE(chapter, nullptr);
    emit child<QTreeWidget>("Tree1_0")->itemClicked(chapter, 0);
    // The chapter 二、开挖与恢复路面 narrows the list to its three quotas.
    EXPECT_EQ(column("Grid1_1", 1), (QStringList {u("TXL1-011"), u("TXL1-013"), u("TXL1-020")}));
    EXPECT_TRUE(child<QTextEdit>("Rich1")->toPlainText().startsWith(u("工作内容：划线")));
    emit quotas->doubleClicked(quotas->model()->index(1, 0));
    EXPECT_EQ(picked, (QStringList {u("TXL1-005"), u("TXL1-013")}));

    // A chapter without work content says so in the tab.
    emit child<QTreeWidget>("Tree1_0")->itemClicked(node("Tree1_0", u("第一章 施工测量、单盘检验与开挖路面")), 0);
    EXPECT_TRUE(child<QTextEdit>("Rich1")->toPlainText().isEmpty());
    // With no text, the tab shows the panel's placeholder instead.
    EXPECT_EQ(child<QTextEdit>("Rich1")->placeholderText(), LibraryPanel::noWorkContentText());
}

TEST_F(LibraryPanelTest, QuotaSearchFallsBackToNamesAndRemembersWhatFoundRows)
{
    // Lower case still matches codes: TXL1-011 and TXL1-013 start with it, TXL1-020 does not.
    searchQuotas(u("txl1-01"));
    EXPECT_EQ(column("Grid1_1", 1), (QStringList {u("TXL1-011"), u("TXL1-013")}));
    // No code matches, so names are searched and TXL1-005 is found.
    searchQuotas(u("光缆单盘"));
    EXPECT_EQ(column("Grid1_1", 1), QStringList {u("TXL1-005")});
    searchQuotas(u("没有这种子目"));
    // A search that finds nothing leaves an empty list and adds no history entry.
    EXPECT_EQ(model("Grid1_1")->rowCount(), 0);
    searchQuotas(u("光缆单盘"));
    // Repeating 光缆单盘 adds no duplicate, so the history stays at two entries.
    EXPECT_EQ(history("Combo1_0"), (QStringList {u("txl1-01"), u("光缆单盘")}));

    // Enter in the box searches as the button does.
    QComboBox *box = child<QComboBox>("Combo1_0");
    box->setEditText(u("TXL1-020"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return is sent to the combo's line edit, where typing happens.
    QCoreApplication::sendEvent(box->lineEdit(), &enter);
    EXPECT_EQ(column("Grid1_1", 1), QStringList {u("TXL1-020")});
    // TXL1-020 found a row, so it becomes the third history entry.
    EXPECT_EQ(history("Combo1_0").size(), 3);
}

TEST_F(LibraryPanelTest, AFailedLibrarySwitchIsShownAndKeepsTheLibrary)
{
    // The library in use is absent from the list; only the other copy is offered.
    EXPECT_EQ(history("Combo2"), QStringList {u("副本")});
    const int chapters = child<QTreeWidget>("Tree1_0")->topLevelItemCount();
    ASSERT_GT(chapters, 0);

    // No 缺少 file exists, so the switch fails, and in this mode the prompter reports it.
    EXPECT_FALSE(panel->SwitchLibrary(u("缺少"), LibrarySwitchMode::LibraryCombo));
    EXPECT_EQ(prompter.texts(), QStringList {libraryOpenFailedMessage(u("缺少"))});
    // The default library goes by its edition, not by its file name db.
    EXPECT_EQ(child<QComboBox>("Combo2")->currentText(), u("通信定额2017"));
    EXPECT_EQ(QFileInfo(state.libraryConnection.path()).completeBaseName(), u("db"));
    // The tree and quota list are still those of db.
    EXPECT_EQ(child<QTreeWidget>("Tree1_0")->topLevelItemCount(), chapters);
    EXPECT_EQ(column("Grid1_1", 1).size(), 10);

    // A project's opening has reported its library already.
    prompter.clear();
    // In this mode the failure is returned without a message.
    EXPECT_FALSE(panel->SwitchLibrary(u("缺少"), LibrarySwitchMode::ProjectOpened));
    EXPECT_TRUE(prompter.texts().isEmpty());

    // Picking a library in a project that names one browses it only.
    QComboBox *combo = child<QComboBox>("Combo2");
    // Index 0 is 副本, the only entry.
    emit combo->activated(0);
    EXPECT_EQ(QFileInfo(state.libraryConnection.path()).completeBaseName(), u("副本"));
    EXPECT_EQ(combo->currentText(), u("副本"));
    EXPECT_EQ(state.projectLibraryName, u("db"));
}

TEST_F(LibraryPanelTest, DetailTabsSwitchBetweenTheQuotaListAndTheRowsDetails)
{
    QVector<int> tabs;
    QObject::connect(panel.get(), &LibraryPanel::detailTabChanged, [&tabs](int tab) { tabs.append(tab); });
    // Widgets report visible only once the panel is shown.
    panel->show();
    panel->setDetailRow(7, ViewContext::of(state));

    // The machines tab swaps the quota grid for Grid1_2, which queries hlb filtered on row 7.
    panel->setDetailTab(DetailTab::Machines);
    EXPECT_FALSE(child<QTableView>("Grid1_1")->isVisible());
    EXPECT_TRUE(child<QTableView>("Grid1_2")->isVisible());
    const GridQuery &detail = model("Grid1_2")->query();
    EXPECT_EQ(detail.table, u("hlb"));
    ASSERT_FALSE(detail.filters.isEmpty());
    EXPECT_EQ(detail.filters.first().value.toInt(), 7);

    // A chapter click goes back to the quota list.
    emit child<QTreeWidget>("Tree1_0")->itemClicked(node("Tree1_0", u("一、施工测量与单盘检验")), 0);
    EXPECT_TRUE(child<QTableView>("Grid1_1")->isVisible());
    EXPECT_EQ(panel->detailTab(), DetailTab::Library);
    // The signal carried 3 for the machines tab, then 1 for the return to the library tab.
    EXPECT_EQ(tabs, (QVector<int> {3, 1}));
}

TEST_F(LibraryPanelTest, MachineListThenTheLastMaterialListComesBack)
{
    QVector<QPair<QString, int>> picked;
    QObject::connect(panel.get(), &LibraryPanel::libraryItemActivated,
                     [&picked](const QString &code, int list) { picked.append({code, list}); });
    panel->show();

    emit child<QTreeWidget>("Tree1_1")->itemClicked(node("Tree1_1", u("室外光缆")), 0);
    const QStringList outdoorCables = column("Grid1_3", 1);
    ASSERT_FALSE(outdoorCables.isEmpty());
    EXPECT_TRUE(child<QTreeWidget>("Tree1_1")->isVisible());

    // The machine list hides the category tree and fills the same grid.
    panel->ShowMachineList(true);
    EXPECT_FALSE(child<QTreeWidget>("Tree1_1")->isVisible());
    const QStringList machines = column("Grid1_3", 5);
    EXPECT_EQ(machines.size(), 21);
    // Column 5 reads 机械费 on all 21 machine rows.
    EXPECT_EQ(machines.count(u("机械费")), 21);
    QTableView *list = child<QTableView>("Grid1_3");
    emit list->doubleClicked(list->model()->index(0, 0));
    // The activation names the machine list as its source.
    EXPECT_EQ(picked, (QVector<QPair<QString, int>> {{u("TXJ001"), int(LibraryGrid::MachineList)}}));

    // Empty arguments bring back the last material list shown, here 室外光缆.
    panel->ShowMaterialList(QString(), QString());
    EXPECT_EQ(column("Grid1_3", 1), outdoorCables);
}

} // namespace
