// The 表四 dialogs in the estimate window: the supplementary material of
// the insert, one source for the selected materials, the sort of the
// master list and batch VAT rates.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "common/rowkinds.h"
#include "engine/supplementarymaterial.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmbczc.h"
#include "estimate/ui/frmsort.h"
#include "estimate/ui/frmtycl.h"
#include "estimate/ui/frmygz_xs.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/optiondialog.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "support/projectfixture.h"
#include "support/estimatewindow.h"
#include "support/testhome.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "support/text.h"

using namespace Quadrel;

namespace {

// A version-6 project (VAT layout) whose item A1 lists three bought
// materials in 表四, copied into B4j, shown on the master list.
struct MaterialWindow : QuadrelTest::EstimateWindow
{
    MaterialWindow()
    {
        const QString path = createProject(u("我的工程/表四.qdrp"),
                                           {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
                                            "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
                                            "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'",
                                            "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) "
                                            "VALUES ('A1', 'TXL1-002', '测量', 5, 1)"});
        Database db;
        EXPECT_TRUE(db.open(path));
        const struct
        {
            const char *code, *name, *type;
            double quantity, price;
        } rows[] = {{"ZC1", "钢管", "钢材及其它", 3, 200}, {"ZC2", "光缆A", "光缆", 2, 100},
                    {"ZC3", "电缆B", "电缆", 1, 50}};
        int sort = 0;
        for (const auto &r : rows) {
            ++sort;
            for (const char *table : {"b4", "B4j"}) {
                EXPECT_TRUE(db.exec(u("INSERT INTO ") + u(table)
                                        + u(" (项目编号, 序号, 材料编号, 名称, 单位, TYPE, SOURCE, 数量, 单价, 合计, "
                                            "税率, 增值税, 含税价, 合计_增值税, 合计_含税价, sort, subsort, auto) "
                                            "VALUES ('A1', ?, ?, ?, '米', ?, '自购主材', ?, ?, ?, 0, 0, ?, 0, ?, ?, 1, 1)"),
                                    {QString::number(sort), u(r.code), u(r.name), u(r.type), r.quantity, r.price,
                                     r.quantity * r.price, r.price, r.quantity * r.price, sort}));
            }
        }
        db.close();

        state.openInPlace = false;
        EXPECT_EQ(open(path), ProjectSession::OpenOutcome::Opened);
        window->openTableBand(QStringLiteral("but4"));
    }

    QVariant value(const char *sql, const QVariantList &values = {})
    {
        return state.projectConnection.queryValue(u(sql), values);
    }
    QString shownCode(int row) { return window->model().index(row, 1).data().toString(); }
    int rowOf(const char *code)
    {
        for (int row = 0; row < window->model().rowCount(); ++row) {
            if (shownCode(row) == u(code))
                return row;
        }
        return -1;
    }
    // Selects rows from..to the way a drag from row from to row to leaves
    // them: the current row where the drag ended.
    void drag(int from, int to)
    {
        QTableView *grid = window->grid();
        grid->setCurrentIndex(window->model().index(from, 1));
        grid->selectionModel()->select(QItemSelection(window->model().index(from, 1), window->model().index(to, 1)),
                                       QItemSelectionModel::ClearAndSelect);
        grid->selectionModel()->setCurrentIndex(window->model().index(to, 1), QItemSelectionModel::NoUpdate);
    }

};

} // namespace

// 插入 on the master list after a copy of ZC2: 增加 opens with BCZC001 and
// ZC2's unit, name, price, category and source; OK writes the row after the
// current one, and the cursor lands on it in column 5. The next 插入 opens
// with the defaults again (the marker is used once).
TEST(MaterialDialogs, InsertOpens增加AndWritesItsRow)
{
    ScriptedDialogs scripts;
    MaterialWindow w;
    ASSERT_EQ(w.window->model().rowCount(), 3);
    const int copied = w.rowOf("ZC2");
    w.state.copiedRowMarker = copiedMaterialMarker(w.window->model().rowId(copied).toLongLong());
    w.window->grid()->setCurrentIndex(w.window->model().index(0, 2));

    SupplementaryMaterial shown;
    bool accept = true;
    scripts.answer<Frmbczc>([&](Frmbczc &dialog) {
        shown = dialog.material();
        dialog.quantityBox()->setText(QStringLiteral("4"));
        dialog.okButton()->click();
        return accept && dialog.result() == QDialog::Accepted;
    });
    w.window->addh(QString(), EntryMode::Insert);
    EXPECT_EQ((QStringList {shown.code, shown.unit, shown.name, shown.price, shown.category, shown.source}),
              (QStringList {u("BCZC001"), u("米"), u("光缆A"), u("100"), u("光缆"), u("自购主材")}));
    EXPECT_TRUE(w.state.copiedRowMarker.isEmpty());
    ASSERT_EQ(w.window->model().rowCount(), 4);
    EXPECT_EQ(w.shownCode(1), u("BCZC001"));
    EXPECT_EQ(w.window->grid()->currentIndex().row(), 1);
    EXPECT_EQ(w.window->grid()->currentIndex().column(), 5);
    EXPECT_DOUBLE_EQ(w.value("SELECT 合计 FROM b4 WHERE 材料编号='BCZC001'").toDouble(), 400);
    EXPECT_DOUBLE_EQ(w.value("SELECT 合计 FROM B4j WHERE 材料编号='BCZC001'").toDouble(), 400);

    accept = false;
    w.window->addh(QString(), EntryMode::Insert);
    EXPECT_EQ((QStringList {shown.code, shown.name, shown.category}),
              (QStringList {u("BCZC002"), QString(), u("钢材及其它")}));
    EXPECT_EQ(w.window->model().rowCount(), 4);
}

// 统一设置材料来源 over a selection dragged upwards (from ZC3 up to ZC2) and
// one dragged downwards: every row of the block changes, top to bottom;
// the row outside it keeps its source.
TEST(MaterialDialogs, OneSourceForTheSelectionWhicheverWayItWasMade)
{
    ScriptedDialogs scripts;
    for (const bool upwards : {true, false}) {
        SCOPED_TRACE(upwards);
        MaterialWindow w;
        const int upper = w.rowOf("ZC2");
        const int lower = w.rowOf("ZC3");
        upwards ? w.drag(lower, upper) : w.drag(upper, lower);
        w.prompter.queueAnswer(Prompter::Answer::Yes);
        scripts.answer<Frmtycl>([](Frmtycl &dialog) {
            dialog.option(1)->setChecked(true);
            dialog.okButton()->click();
            return dialog.result() == QDialog::Accepted;
        });
        w.window->setMaterialSource();
        EXPECT_EQ(w.prompter.texts(), QStringList {u("是否把选中的主材来源更换为[局领主材]?")});
        for (const char *code : {"ZC2", "ZC3"}) {
            EXPECT_EQ(w.value("SELECT SOURCE FROM b4 WHERE 材料编号=?", {u(code)}).toString(), u("局领主材")) << code;
            EXPECT_EQ(w.value("SELECT count(*) FROM B4j_JL WHERE 材料编号=?", {u(code)}).toInt(), 1) << code;
            EXPECT_EQ(w.value("SELECT count(*) FROM B4j WHERE 材料编号=?", {u(code)}).toInt(), 0) << code;
        }
        EXPECT_EQ(w.value("SELECT SOURCE FROM b4 WHERE 材料编号='ZC1'").toString(), u("自购主材"));
    }
}

// 排序 starts from source, category, name; a frame's pick replaces its key;
// No to the question keeps the dialog open.
TEST(MaterialDialogs, SortKeysComeFromTheDialogsColumns)
{
    ScriptedDialogs scripts;
    MaterialWindow w;
    QStringList keys;
    scripts.answer<Frmsort>([&](Frmsort &dialog) {
        keys = dialog.keys();
        dialog.option(0, 1)->setChecked(true);   // 材料名称
        dialog.option(1, 0)->setChecked(true);   // 材料编码
        dialog.option(2, 1)->setChecked(true);   // 材料名称 again
        EXPECT_EQ(dialog.keys(), (QStringList {u("名称"), u("材料编号"), u("名称")}));
        // No to the question keeps the dialog open.
        dialog.okButton()->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        w.prompter.queueAnswer(Prompter::Answer::Yes);
        dialog.okButton()->click();
        return dialog.result() == QDialog::Accepted;
    });
    w.window->sortMaterials();
    EXPECT_EQ(keys, (QStringList {u("SOURCE"), u("TYPE"), u("名称")}));
    EXPECT_EQ(w.prompter.texts(), (QStringList {u("是否按当前设置进行排序"), u("是否按当前设置进行排序")}));
    // By name: 光缆A, 电缆B, 钢管 in code-point order (U+5149, U+7535, U+94A2).
    EXPECT_EQ((QStringList {w.shownCode(0), w.shownCode(1), w.shownCode(2)}),
              (QStringList {u("ZC2"), u("ZC3"), u("ZC1")}));
}

// 批量设置营改增税率: a rate that is no number keeps the dialog open with the
// message; 13 % on the selected rows (dragged upwards over ZC1 and ZC2)
// gives ZC1 (单价 200, 数量 3) 26, 226, 600, 78, 678 in b4 and in B4j, ZC2
// (100 × 2) 13, 113, 200, 26, 226; ZC3 keeps rate 0. B4j 总计 is not
// written (the fixture has none), so the fee total reads the materials:
// 600 + 200 + 50 = 850 in slot 3.
TEST(MaterialDialogs, BatchVatRatesOnTheSelectedRows)
{
    ScriptedDialogs scripts;
    MaterialWindow w;
    w.drag(w.rowOf("ZC2"), w.rowOf("ZC1"));
    int shown = 0;
    scripts.answer<Frmygz_xs>([&](Frmygz_xs &dialog) {
        ++shown;
        EXPECT_TRUE(dialog.selectedRowsOption()->isChecked());
        dialog.rateBox()->setText(QStringLiteral("abc"));
        dialog.okButton()->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(w.prompter.texts(), QStringList {u("提示!请录入增值税率!")});
        dialog.rateBox()->setText(QStringLiteral("13"));
        dialog.okButton()->click();
        return dialog.result() == QDialog::Accepted;
    });
    w.window->setVatRates();
    ASSERT_EQ(shown, 1);
    const struct
    {
        const char *code;
        double amounts[6];
    } cases[] = {{"ZC1", {13, 26, 226, 600, 78, 678}}, {"ZC2", {13, 13, 113, 200, 26, 226}},
                 {"ZC3", {0, 0, 50, 50, 0, 50}}};
    for (const auto &c : cases) {
        for (const char *table : {"b4", "B4j"}) {
            const QVariantList row =
                w.state.projectConnection
                    .queryRows(u("SELECT 税率, 增值税, 含税价, 合计, 合计_增值税, 合计_含税价 FROM ") + u(table)
                                   + u(" WHERE 材料编号=?"),
                               {u(c.code)})
                    .value(0);
            for (int i = 0; i < 6; ++i)
                EXPECT_DOUBLE_EQ(row.value(i).toDouble(), c.amounts[i]) << table << " " << c.code << " " << i;
        }
    }
    EXPECT_DOUBLE_EQ(w.window->feeTotals().value(FeeTotals::DomesticMaterials), 850);

    // Only the master list takes the command.
    w.window->clickTableTool(QStringLiteral("but42"));
    w.window->setVatRates();
    EXPECT_EQ(shown, 1);
}

// 增加 itself: Enter in the code box fills it from the item's consumption
// list, a category pick offers the next code again, and OK without a name
// keeps it open.
TEST(MaterialDialogs, 增加LooksUpCodesAndChecksItsBoxes)
{
    MaterialWindow w;
    ASSERT_TRUE(w.state.projectConnection.exec(
        u("INSERT INTO hlb (项目编号, bh, 材料编号, 材料名称, 单位, 单价, 类别, 来源) "
          "VALUES ('A1', 1, 'ZC9', '钢管', '根', 30, '钢材及其它', '局领主材')")));
    SupplementaryMaterialForm form(w.state.projectContext(), w.state.currentItemCode, w.prompter);
    Frmbczc dialog(form);
    dialog.setMaterial(form.opening(w.state.copiedRowMarker));
    EXPECT_EQ(dialog.codeBox()->text(), u("BCZC001"));

    dialog.codeBox()->setText(QStringLiteral("ZC9"));
    emit dialog.codeBox()->returnPressed();
    EXPECT_EQ((QStringList {dialog.nameBox()->currentText(), dialog.unitBox()->currentText(), dialog.priceBox()->text(),
                            dialog.sourceList()->currentText()}),
              (QStringList {u("钢管"), u("根"), u("30"), u("局领主材")}));

    dialog.categoryList()->setCurrentText(u("光缆"));
    EXPECT_EQ(dialog.codeBox()->text(), u("BCZC001"));

    dialog.nameBox()->setCurrentText(QString());
    dialog.okButton()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(w.prompter.texts(), QStringList {u("请录入名称！")});
}

// 排序, 统一更改材料来源 and 批量设置增值税率 are one form: captioned, modal,
// an OK that stays open while the choice is not complete (without asking
// anything, or with the dialog's own message) and a Cancel that closes
// without a question.
TEST(OptionDialogs, OneFormThreeDialogs)
{
    struct Case
    {
        const char *name;
        const char *caption;
        std::function<std::unique_ptr<OptionDialog>(Prompter &)> make;
        QStringList okMessages; // what OK with the choice not complete says
    };
    const Case cases[] = {
        // A frame whose option is unticked adds no key; all three unticked: no key at all.
        {"排序", "排序",
         [](Prompter &prompter) {
             auto dialog = std::make_unique<Frmsort>(prompter);
             for (int frame = 0; frame < Frmsort::FrameCount; ++frame) {
                 for (int i = 0; QRadioButton *option = dialog->option(frame, i); ++i) {
                     option->setAutoExclusive(false);
                     option->group()->setExclusive(false);
                     option->setChecked(false);
                 }
             }
             return dialog;
         },
         {u("没有选择排序项目")}},
        {"来源未选", "统一更改材料来源",
         [](Prompter &prompter) { return std::make_unique<Frmtycl>(prompter, true); }, {}},
        {"没有主材行", "统一更改材料来源",
         [](Prompter &prompter) {
             auto dialog = std::make_unique<Frmtycl>(prompter, false);
             dialog->option(0)->setChecked(true);
             return dialog;
         },
         {}},
        {"税率空", "批量设置增值税率", [](Prompter &prompter) { return std::make_unique<Frmygz_xs>(prompter); },
         {u("提示!请录入增值税率!")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        prompter.setDefaultAnswer(Prompter::Answer::Yes);
        std::unique_ptr<OptionDialog> dialog = c.make(prompter);
        EXPECT_EQ(dialog->windowTitle(), u(c.caption));
        EXPECT_TRUE(dialog->isModal());
        dialog->okButton()->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(prompter.texts(), c.okMessages);
        dialog->cancelButton()->click();
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(prompter.texts(), c.okMessages);
    }
}
