/*
 * Drives the quota library window Frmdek, the material and machine picker Frmjgk and the fee-rate
 * editor Frmfl against the library connection held in AppState, filled by fillLibrary before each
 * test. RecordingPrompter records every message and answers every question Yes, so paths guarded
 * by a confirmation run through. Dialogs that a window opens itself are answered by
 * ScriptedDialogs callbacks. Several tests close and reopen the state's connection on another
 * library while a window is open, to check where a later edit is written and which library the
 * window then shows.
 */
#include "libraries/ui/frmdek.h"
#include "libraries/ui/frmjgk.h"
#include "settings/ui/frmfl.h"

#include "common/appstate.h"
#include "libraries/libraryschema.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "support/testhome.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// Reports a failed statement together with the database's error text.
void run(Database &db, const char *sql, const QVariantList &values = {})
{
    QString error;
    ASSERT_TRUE(db.exec(u(sql), values, &error)) << error.toStdString();
}

// The open library: two chapters whose rows have an id gap and a row
// without caption between them, a shipped item, materials in two categories
// and two machines.
void fillLibrary(Database &library, const char *secondChapter = "TXL2")
{
    // desyb gets ids 1, 2 and 5, and row 2 has an empty caption. Row 5's caption follows
    // secondChapter: "TXL2" gives 第二章 管道 and any other key gives 新库章节, so two filled libraries can
    // be told apart in the chapter tree.
    ASSERT_TRUE(createLibrarySchema(library));
    run(library, "INSERT INTO desyb (id, 内容, parent, 起始定额编号, 工作内容) VALUES "
                 "(1, '第一章 光缆', 1, 'TXL1', '光缆工作'), (2, '', 1, 'TXL9', ''), (5, ?, 1, ?, '管道工作')",
        {u(secondChapter) == u("TXL2") ? u("第二章 管道") : u("新库章节"), u(secondChapter)});
    run(library, "INSERT INTO dek (编号, 名称, 单位, 技工工日, 普工工日, 标志, 索引) VALUES "
                 "('TXL1-001', '敷设光缆', '千米', 1, 2, 1, 'TXL1'), ('TXL2-001', '敷设管道', '米', 3, 4, 1, 'TXL2')");
    // Two-digit syid values are the top categories, and four-digit ones sit under the category
    // sharing their first two digits.
    run(library, "INSERT INTO cjsyb (id, syid, mc) VALUES (1, '01', '系统材料'), (2, '0101', '光缆'), "
                 "(3, '0102', '钢材'), (4, '05', '用户主材'), (5, '0501', '自备')");
    run(library, "INSERT INTO clk (序号, 材料编号, 材料名称, 单位, 单价, type, 标志) VALUES "
                 "('0101', 'C001', '光缆', '米', 2.5, 2, 1), ('0102', 'C002', '钢管', '根', 40, 6, 1)");
    run(library, "INSERT INTO jxk (机械编号, 机械名称, 单位, 台班单价, 标志) VALUES "
                 "('J001', '汽车', '台班', 300, 1), ('J002', '吊车', '台班', 800, 1)");
}

// Keys typed into a box, as the user types them.
void keyClicks(QWidget *box, const QString &text)
{
    // Only presses carrying text are sent, with no key code, so the box receives them as typed
    // characters, one at a time.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box, &press);
    }
}
void keyClick(QWidget *box, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
}

// Every text shown is appended to texts, and every question is answered Yes.
class RecordingPrompter : public Prompter
{
public:
    void info(const QString &text, const QString & = QString()) override { texts.append(text); }
    void exclamation(const QString &text, const QString & = QString()) override { texts.append(text); }
    Answer yesNo(const QString &text, const QString & = QString()) override
    {
        texts.append(text);
        return Answer::Yes;
    }
    Answer yesNoCancel(const QString &text, const QString & = QString()) override
    {
        texts.append(text);
        return Answer::Yes;
    }
    QStringList texts;
};

struct RecordingTarget : LibraryPickTarget
{
    // Each call is recorded as kind/action/code, e.g. "machine/add/J002".
    void addjg(ResourceKind kind, PickAction action, const QString &cjid) override
    {
        calls.append(QString::fromLatin1(kind == ResourceKind::Material ? "material" : "machine")
                     + QString::fromLatin1(action == PickAction::Replace ? "/replace/" : "/add/") + cjid);
    }
    QStringList calls;
};

class LibraryWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(state.libraryConnection.openMemory());
        fillLibrary(state.libraryConnection);
    }
    // Searches the whole tree by exact caption and returns the first match, or nullptr if there is
    // none.
    QTreeWidgetItem *node(QTreeWidget *tree, const char *caption)
    {
        const auto found = tree->findItems(u(caption), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Rows with an empty code are the blank rows kept for a new entry and are skipped. Each other
    // row gives kind, code, "×" and quantity, e.g. "主材C001×0".
    QStringList detailCodes(Frmdek &window)
    {
        QStringList codes;
        QStandardItemModel *model = window.detailModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString code = model->data(model->index(row, Frmdek::Code)).toString();
            if (!code.isEmpty())
                codes.append(model->data(model->index(row, Frmdek::Kind)).toString() + code + u("×")
                             + model->data(model->index(row, Frmdek::Quantity)).toString());
        }
        return codes;
    }
    // Finds the row by its code in column 1 and makes it current. Returns -1 when the code is not
    // listed, which the callers assert against.
    int pickRow(Frmjgk &picker, const char *code)
    {
        for (int row = 0; row < picker.listModel()->rowCount(); ++row) {
            if (picker.listModel()->value(row, 1).toString() == u(code)) {
                picker.list()->setCurrentIndex(picker.listModel()->index(row, 1));
                return row;
            }
        }
        return -1;
    }

    AppState state;
    RecordingPrompter prompter;
    ScriptedFileDialogs dialogs;
};

// A chapter node shows its own chapter's items, however many rows of the
// table stand before it.
TEST_F(LibraryWindows, ChaptersAreFoundByTheirRowNotTheirPlace)
{
    Frmdek window(state, prompter, dialogs);
    // Only two top-level nodes exist for the three desyb rows: the row with the empty caption does
    // not become a node.
    ASSERT_EQ(window.chapterTree()->topLevelItemCount(), 2);
    window.chooseChapter(node(window.chapterTree(), "第二章 管道"));
    EXPECT_EQ(window.chapterKey(), u("TXL2"));
    ASSERT_EQ(window.itemModel()->rowCount(), 1);
    EXPECT_EQ(window.currentItemCode(), u("TXL2-001"));
    EXPECT_EQ(window.workContentBox()->toPlainText(), u("管道工作"));
}

// 定额库维护 end to end: a new user item gets its materials and machine
// from the picker and the quantities typed into the detail grid.
TEST_F(LibraryWindows, UserItemGetsPickedMaterialsAndMachines)
{
    ScriptedDialogs scripts;
    Frmdek window(state, prompter, dialogs);
    window.chooseChapter(node(window.chapterTree(), "第一章 光缆"));
    // A user item (标志 0) coded BC-007 already exists, so the next new item's code continues as
    // BC-008.
    run(state.libraryConnection, "INSERT INTO dek (编号, 标志, 索引) VALUES ('BC-007', 0, 'TXL9')");
    window.activateItemGrid();
    window.tool(u("butcr"))->trigger();
    EXPECT_EQ(window.currentItemCode(), u("BC-008"));

    QStringList modes;
    // The callback runs for each picker the window opens. modes records the picker mode, the kind
    // tag and the text of the butsc tool.
    scripts.answer<Frmjgk>([&](Frmjgk &picker) {
        modes.append(QString::number(state.libraryPickerMode) + picker.kindTag()
                     + picker.tool(u("butsc"))->text());
        if (picker.kindTag() == u("0")) {
            // 光缆 is the category shown first.
            ASSERT_GE(pickRow(picker, "C001"), 0);
            picker.tool(u("butcr"))->trigger();
            // Picked twice: still one line.
            picker.rowActivated(pickRow(picker, "C001"));
            // Category 2 holds C002 under 0102, while the picker opened on C001's category.
            picker.selectCategory(2);
            ASSERT_GE(pickRow(picker, "C002"), 0);
            picker.tool(u("butcr"))->trigger();
        } else {
            ASSERT_GE(pickRow(picker, "J002"), 0);
            picker.tool(u("butsc"))->trigger();
            EXPECT_EQ(picker.result(), QDialog::Accepted);
        }
    });
    window.openPicker(0);
    // A picked line starts with no consumption until the user types it.
    EXPECT_EQ(detailCodes(window), (QStringList {u("主材C001×0"), u("主材C002×0")}));
    // The row kept for a new machine.
    window.openPicker(3);
    // Both pickers ran with the mode set to 1 and "替换" on butsc, and the mode is back to 0 once
    // they close.
    EXPECT_EQ(modes, (QStringList {u("10替换"), u("11替换")}));
    EXPECT_EQ(state.libraryPickerMode, 0);
    EXPECT_EQ(detailCodes(window), (QStringList {u("主材C001×0"), u("主材C002×0"), u("机械J002×0")}));

    // Quantities typed into the grid; text in a number column is refused.
    QStandardItemModel *detail = window.detailModel();
    // Each accepted quantity is written at once. "两根" is refused with a prompt, and row 1 keeps
    // its 0.
    detail->setData(detail->index(0, Frmdek::Quantity), u("1010"));
    detail->setData(detail->index(2, Frmdek::Quantity), u("0.5"));
    detail->setData(detail->index(1, Frmdek::Quantity), u("两根"));
    EXPECT_EQ(prompter.texts.last(), u("对不起！[数量]只能输入数字！"));
    EXPECT_EQ(detailCodes(window), (QStringList {u("主材C001×1010"), u("主材C002×0"), u("机械J002×0.5")}));
    // A code typed into the empty material row adds it; typed again, it
    // refreshes the line it has.
    detail->setData(detail->index(3, Frmdek::Code), u("C002"));
    // C002 is already on row 1, so the typed code adds no second line.
    EXPECT_EQ(detailCodes(window), (QStringList {u("主材C001×1010"), u("主材C002×0"), u("机械J002×0.5")}));

    // Replacing C001 by C002, which the item has, is refused.
    window.detailGrid()->setCurrentIndex(detail->index(0, Frmdek::Code));
    window.addjg(ResourceKind::Material, PickAction::Replace, u("C002"));
    EXPECT_EQ(prompter.texts.last(), u("对不起！该子目中已有编号为[C002]的材料！"));
    EXPECT_EQ(detailCodes(window).size(), 3);

    // Only the two material lines are stored in dezck, each with the 单价 taken from clk (2.5 for
    // C001). The machine's 0.5 is stored in dejxk.
    const auto stored = state.libraryConnection.queryRows(
        u("SELECT 材料编号, 数量, 单价 FROM dezck WHERE 定额编号 = 'BC-008' ORDER BY 材料编号"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0).value(1).toDouble(), 1010);
    EXPECT_EQ(stored.at(0).value(2).toDouble(), 2.5);
    EXPECT_EQ(state.libraryConnection.queryValue(u("SELECT 台班数量 FROM dejxk WHERE 定额编号 = 'BC-008'")).toDouble(), 0.5);
}

TEST_F(LibraryWindows, ItemGridRefusesTextInLabourColumns)
{
    Frmdek window(state, prompter, dialogs);
    SqlTableModel *items = window.itemModel();
    // Column 4 is 技工工日. The refused text leaves the stored 1 in place.
    EXPECT_FALSE(items->setData(items->index(0, 4), u("一天")));
    EXPECT_EQ(prompter.texts.last(), u("对不起！[技工工日]只能输入数字！"));
    EXPECT_EQ(items->value(0, 4).toDouble(), 1);
    EXPECT_TRUE(items->setData(items->index(0, 4), u("1.5")));
    EXPECT_EQ(state.libraryConnection.queryValue(u("SELECT 技工工日 FROM dek WHERE 编号 = 'TXL1-001'")).toDouble(), 1.5);
    // A shipped item's code is not open for editing.
    EXPECT_FALSE(items->flags(items->index(0, 1)) & Qt::ItemIsEditable);
}

// The window shows the library that is open now: an edit after a switch
// never lands in the new library under the old one's rows.
TEST_F(LibraryWindows, QuotaWindowReloadsAfterALibraryChange)
{
    Frmdek window(state, prompter, dialogs);
    window.chooseChapter(node(window.chapterTree(), "第二章 管道"));
    // The library is swapped under the open window for one whose second chapter is NEW1.
    state.libraryConnection.close();
    ASSERT_TRUE(state.libraryConnection.openMemory());
    fillLibrary(state.libraryConnection, "NEW1");
    SqlTableModel *items = window.itemModel();
    items->setData(items->index(0, 2), u("改名"));
    // The rename aimed at a row of the old library is not written into the new one, and the tree
    // now shows the new library's chapters.
    EXPECT_EQ(state.libraryConnection.queryValue(u("SELECT COUNT(*) FROM dek WHERE 名称 = '改名'")).toInt(), 0);
    EXPECT_TRUE(node(window.chapterTree(), "新库章节"));
    EXPECT_FALSE(node(window.chapterTree(), "第二章 管道"));
}

// An edit made on the rows of a library that was replaced meanwhile goes
// to that library, and the window then shows the open one.
TEST_F(LibraryWindows, AnEditAfterALibraryChangeGoesToItsOwnLibrary)
{
    // File-backed libraries are used so that the first one can be reopened afterwards to see where
    // the edit landed.
    QuadrelTest::TestHome home;
    const QString first = home.file(QStringLiteral("first.qdlb"));
    const QString second = home.file(QStringLiteral("second.qdlb"));
    for (const auto &[path, key] : {std::pair {first, "TXL2"}, std::pair {second, "NEW1"}}) {
        Database library;
        ASSERT_TRUE(library.create(path));
        fillLibrary(library, key);
    }
    state.libraryConnection.close();
    ASSERT_TRUE(state.libraryConnection.open(first));
    Frmdek window(state, prompter, dialogs);
    window.chooseChapter(node(window.chapterTree(), "第二章 管道"));
    state.libraryConnection.close();
    ASSERT_TRUE(state.libraryConnection.open(second));

    SqlTableModel *items = window.itemModel();
    items->setData(items->index(0, 2), u("改名"));
    // Exactly one renamed TXL2-001 is expected, in the first library only.
    const char *renamed = "SELECT COUNT(*) FROM dek WHERE 名称 = '改名' AND 编号 = 'TXL2-001'";
    EXPECT_EQ(state.libraryConnection.queryValue(u(renamed)).toInt(), 0);
    Database old;
    ASSERT_TRUE(old.open(first));
    EXPECT_EQ(old.queryValue(u(renamed)).toInt(), 1);
    EXPECT_TRUE(node(window.chapterTree(), "新库章节"));
}

TEST_F(LibraryWindows, PickerHandsCodesToItsTargetByMode)
{
    RecordingTarget target;
    // The same steps run in each mode. A result of 0 after butcr shows that the dialog is still
    // open, and butsc accepts it and clears the mode.
    for (PickerMode mode : {PickerMode::QuotaLibrary, PickerMode::Estimate}) {
        Frmjgk picker(state, prompter, dialogs);
        picker.dkdek(ResourceKind::Machine);
        picker.setPickTarget(mode, &target);
        EXPECT_EQ(state.libraryPickerMode, int(mode));
        EXPECT_EQ(picker.list()->editTriggers(), QAbstractItemView::NoEditTriggers);
        picker.rowActivated(pickRow(picker, "J002"));
        picker.tool(u("butcr"))->trigger();
        EXPECT_EQ(picker.result(), 0);
        picker.tool(u("butsc"))->trigger();
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(state.libraryPickerMode, 0);
    }
    // Mode 1 adds on a double click as well; mode 2 does not.
    EXPECT_EQ(target.calls, (QStringList {u("machine/add/J002"), u("machine/add/J002"), u("machine/replace/J002"),
                                          u("machine/add/J002"), u("machine/replace/J002")}));
}

// 材料库维护: user materials are made, edited and deleted; shipped rows and
// rows that items use stay.
TEST_F(LibraryWindows, MaterialLibraryKeepsUserMaterials)
{
    // A user material BCL-009 already exists, so the material made below gets BCL-010.
    run(state.libraryConnection, "INSERT INTO clk_yh (序号, 材料编号, 标志) VALUES ('0501', 'BCL-009', 0)");
    Frmjgk window(state, prompter, dialogs);
    window.dkdek(ResourceKind::Material);
    EXPECT_EQ(window.windowTitle(), u("材料库维护"));
    // The second node, 光缆, is shown first.
    ASSERT_EQ(window.listModel()->rowCount(), 1);
    EXPECT_EQ(window.listModel()->value(0, 1).toString(), u("C001"));
    // Category 4 is the one whose new materials get 序号 0501, as the stored row checked below
    // shows.
    window.selectCategory(4);
    window.tool(u("butcr"))->trigger();
    ASSERT_EQ(window.listModel()->rowCount(), 2);
    EXPECT_EQ(window.listModel()->value(window.list()->currentIndex().row(), 1).toString(), u("BCL-010"));
    SqlTableModel *list = window.listModel();
    const int row = window.list()->currentIndex().row();
    // Column 5 is 单价 and refuses text. Column 6 is type.
    EXPECT_FALSE(list->setData(list->index(row, 5), u("贵")));
    EXPECT_TRUE(list->setData(list->index(row, 5), u("7.5")));
    EXPECT_TRUE(list->setData(list->index(row, 6), 4));
    EXPECT_EQ(state.libraryConnection
                  .queryValue(u("SELECT 单价 || '/' || type || '/' || 序号 FROM clk_yh WHERE 材料编号 = 'BCL-010'"))
                  .toString(),
              u("7.5/4/0501"));
    // A quota item using the new material blocks its deletion. Once that row is gone, the delete
    // asks first and then removes it.
    run(state.libraryConnection, "INSERT INTO dezck (定额编号, 材料编号) VALUES ('TXL1-001', 'BCL-010')");
    window.tool(u("butsc"))->trigger();
    EXPECT_EQ(prompter.texts.last(), u("对不起！定额子目[TXL1-001]使用了该材料，不能删除！"));
    run(state.libraryConnection, "DELETE FROM dezck WHERE 材料编号 = 'BCL-010'");
    window.list()->setCurrentIndex(list->index(row, 1));
    window.tool(u("butsc"))->trigger();
    EXPECT_EQ(prompter.texts.last(), u("是否删除编号为[BCL-010]的材料?"));
    EXPECT_EQ(list->rowCount(), 1);

    // A search covers the whole table of the branch.
    window.selectCategory(1);
    window.searchBox()->setEditText(u("钢"));
    window.search();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->value(0, 1).toString(), u("C002"));
    EXPECT_EQ(window.searchBox()->count(), 2);
}

TEST_F(LibraryWindows, FeeRateBoxesStoreTheUsersTyping)
{
    // Rate 01 is a top node with NULL rate and basis. Rate 0101 is its child.
    run(state.libraryConnection, "INSERT INTO feilv (syid, 编号, 费率名称, 费率, 依据和算法) VALUES "
                                 "('01', 1, '工程费', NULL, NULL), ('0101', 2, '规费', 3, '人工费×3%')");
    Frmfl editor(state.libraryConnection, prompter);
    QTreeWidget *tree = editor.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(editor.box(1)->text(), u("3"));
    editor.box(1)->clear();
    // Each keystroke is stored at once. A trailing "a" makes the text "1a", which is not a number,
    // so the stored 1 stays.
    keyClicks(editor.box(1), u("1"));
    EXPECT_EQ(state.libraryConnection.queryValue(u("SELECT 费率 FROM feilv WHERE 编号 = 2")).toDouble(), 1);
    keyClicks(editor.box(1), u("a"));
    EXPECT_EQ(state.libraryConnection.queryValue(u("SELECT 费率 FROM feilv WHERE 编号 = 2")).toDouble(), 1);
    editor.box(0)->selectAll();
    // Emptying the name is refused with one prompt, and the stored name stays 规费.
    keyClick(editor.box(0), Qt::Key_Backspace);
    EXPECT_EQ(prompter.texts, QStringList {u("对不起！费率名称不能为空！")});
    EXPECT_EQ(state.libraryConnection.queryValue(u("SELECT 费率名称 FROM feilv WHERE 编号 = 2")).toString(), u("规费"));
    keyClicks(editor.box(0), u("规费甲"));
    EXPECT_EQ(tree->currentItem()->text(0), u("规费甲"));
    // Another node refills the boxes and writes nothing.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(editor.box(0)->text(), u("工程费"));
    EXPECT_TRUE(state.libraryConnection.queryValue(u("SELECT 费率 FROM feilv WHERE 编号 = 1")).isNull());
    EXPECT_TRUE(state.libraryConnection.queryValue(u("SELECT 依据和算法 FROM feilv WHERE 编号 = 1")).isNull());
}

} // namespace
