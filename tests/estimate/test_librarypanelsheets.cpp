// The library panel's chapter tree with the main window's progress bar, and
// the price sheets of the library folder among the material categories.
#include "common/appstate.h"
#include "common/quotalibrary.h"
#include "estimate/librarybrowser.h"
#include "estimate/ui/librarypanel.h"
#include "libraries/libraryschema.h"
#include "platform/ui/prompter.h"
#include "platform/xlsx/workbookwriter.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPair>
#include <QTableView>
#include <QTreeWidget>
#include <QVector>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

// Three desyb rows, one without a caption: the bar runs 0 … 3 over all of
// them in one pass and goes back to 0.
TEST(LibraryPanelProgress, ChapterTreeAdvancesTheBarOncePerRow)
{
    Database library;
    ASSERT_TRUE(library.openMemory());
    ASSERT_TRUE(createLibrarySchema(library));
    for (const char *caption : {"第一册", "", "第一章"})
        ASSERT_TRUE(library.exec(u("INSERT INTO desyb (内容, parent) VALUES (?, 1)"), {u(caption)}));
    QVector<QPair<int, int>> steps;
    const QVector<ChapterNode> nodes =
        loadChapterTree(library, nullptr, [&steps](int value, int maximum) { steps.append({value, maximum}); });
    EXPECT_EQ(nodes.size(), 2);
    EXPECT_EQ(steps, (QVector<QPair<int, int>> {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 3}}));
}

namespace {

// The shipped library opened as db and the panel on it; 定额文件 also holds
// an .xlsx price sheet written here, the .xls fixture and a file that only
// calls itself a workbook.
class PriceSheetPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = home.file(u("定额文件"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QuadrelTest::shareDir() + u("/定额文件/db.qdlb"), folder + u("/db.qdlb")));
        QString error;
        ASSERT_TRUE(SelectQuotaLibrary(state, u("db"), &error)) << error.toStdString();
        ASSERT_TRUE(QFile::copy(QuadrelTest::sourceDir() + u("/fixtures/pricesheet.xls"), folder + u("/通信材料.xls")));
        writeXlsx(folder + u("/电源材料.xlsx"));
        QFile broken(folder + u("/损坏.xls"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a workbook");
        broken.close();

        panel = std::make_unique<LibraryPanel>(state, prompter);
        panel->LoadLibraryBrowser();
        panel->ShowMaterialList(u("clk"), u("010101"));
        tree = panel->findChild<QTreeWidget *>(u("Tree1_1"));
        list = panel->findChild<QTableView *>(u("Grid1_3"));
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(list, nullptr);
    }

    // Row 0 the captions, then two materials; seven columns.
    static void writeXlsx(const QString &path)
    {
        WorkbookLayout layout;
        SheetLayout sheet;
        sheet.name = u("电源");
        const QStringList rows[] = {
            {u("序号"), u("编号"), u("名称"), u("规格"), u("单位"), u("单价"), u("来源")},
            {u("1"), u("DY001"), u("蓄电池"), u("2V500Ah"), u("只"), u("1200"), u("厂家")},
            {u("2"), u("DY002"), u("电源线"), u("RVVZ-1×35"), u("米"), u("28.5"), QString()},
        };
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < rows[r].size(); ++c) {
                // Prices are numbers in the file, as a price list holds them.
                if (r > 0 && c == 5)
                    sheet.cells.push_back(SheetCell::numberCell(r, c, rows[r].at(c).toDouble()));
                else
                    sheet.cells.push_back(SheetCell::textCell(r, c, rows[r].at(c)));
            }
        }
        layout.sheets.push_back(sheet);
        QString error;
        ASSERT_TRUE(writeWorkbook(layout, path, &error)) << error.toStdString();
    }

    QTreeWidgetItem *node(const QString &caption) const
    {
        const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString cell(int row, int column) const { return list->model()->index(row, column).data().toString(); }
    QString caption(int column) const { return list->model()->headerData(column, Qt::Horizontal).toString(); }

    QuadrelTest::TestHome home;
    AppState state;
    ScriptedPrompter prompter;
    std::unique_ptr<LibraryPanel> panel;
    QTreeWidget *tree = nullptr;
    QTableView *list = nullptr;
};

} // namespace

// Each workbook of 定额文件 is a root node after the categories; a click
// shows its first sheet in six columns below its first row's captions.
TEST_F(PriceSheetPanel, WorkbooksAreNodesWhoseFirstSheetFillsTheList)
{
    const int roots = tree->topLevelItemCount();
    ASSERT_GE(roots, 4);
    QStringList sheets;
    for (int n = roots - 3; n < roots; ++n)
        sheets << tree->topLevelItem(n)->text(0);
    sheets.sort();
    EXPECT_EQ(sheets, (QStringList {u("损坏"), u("电源材料"), u("通信材料")}));
    EXPECT_NE(tree->topLevelItem(roots - 4)->text(0), u("损坏"));

    emit tree->itemClicked(node(u("通信材料")), 0);
    ASSERT_EQ(list->model()->rowCount(), 3);
    ASSERT_EQ(list->model()->columnCount(), 6);
    EXPECT_EQ(caption(2), u("材料名称"));
    EXPECT_EQ(cell(1, 2), u("钢绞线"));
    EXPECT_EQ(cell(2, 3), u("φ4.0"));
    EXPECT_EQ(cell(0, 5), u("3.85"));
    EXPECT_EQ(list->font().pointSize(), 9);

    emit tree->itemClicked(node(u("电源材料")), 0);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(cell(1, 3), u("RVVZ-1×35"));
    EXPECT_EQ(cell(1, 5), u("28.5"));
    EXPECT_TRUE(prompter.messages().isEmpty());

    // A file that cannot be read is said so and leaves the list.
    emit tree->itemClicked(node(u("损坏")), 0);
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(cell(1, 3), u("RVVZ-1×35"));

    // A category brings the library's list back, even the one shown before.
    emit tree->itemClicked(node(u("室外光缆")), 0);
    EXPECT_NE(list->model()->columnCount(), 6);
    EXPECT_GT(list->model()->rowCount(), 0);
    // ... in its own widths, not those the sheet's texts asked for.
    EXPECT_EQ(list->columnWidth(1), list->horizontalHeader()->defaultSectionSize());
}

// On a price sheet a search only moves to the first row whose name
// (column 2) is the text: no list, no history.
TEST_F(PriceSheetPanel, SearchOnASheetOnlyMoves)
{
    emit tree->itemClicked(node(u("通信材料")), 0);
    tree->setCurrentItem(node(u("通信材料")));
    auto *box = panel->findChild<QComboBox *>(u("Combo1_1"));
    const int history = box->count();
    box->setEditText(u("钢绞线"));
    panel->search(1);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(box->count(), history);
    // Part of a name, or the code column, finds nothing: the row stays.
    for (const char *text : {"钢绞", "GL0003"}) {
        box->setEditText(u(text));
        panel->search(1);
        EXPECT_EQ(list->currentIndex().row(), 1) << text;
    }

    // A double-click hands over the code of column 1.
    QStringList codes;
    QObject::connect(panel.get(), &LibraryPanel::libraryItemActivated,
                     [&codes](const QString &code, int) { codes << code; });
    emit list->doubleClicked(list->model()->index(2, 4));
    EXPECT_EQ(codes, QStringList {u("GL0003")});
}
