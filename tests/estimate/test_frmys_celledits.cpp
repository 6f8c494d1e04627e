// Typing in the estimate window's grid: what a stored cell recomputes on
// screen at once, and what Enter does in the code and quantity columns.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/formula.h"
#include "common/programfolder.h"
#include "engine/feetotals.h"
#include "engine/quotaentry.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "support/projectfixture.h"
#include "support/estimatewindow.h"
#include "support/testhome.h"
#include "support/staleness.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>

#include <functional>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using QuadrelTest::TestHome;

namespace {

// Unit item A1 with one quota row (TXL1-002, quantity 2) whose consumption
// list holds machine TXJ001 at 1038 a shift, 0.8 shifts a unit, and the
// structure rows of 表三乙; opened in the window.
struct EditedProject : QuadrelTest::EstimateWindow
{
    EditedProject()
    {
        const QString file = createProject(
            QStringLiteral("我的工程/编辑.qdrp"),
            {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
             "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
             "INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 章号, 项目名称, 单位, 数量, 单位技工, 单位普工, sort, 序号) "
             "VALUES ('A1', 'TXL1-002', 'TXL1-002', 'TXL1', '测量', '百米', 2, 0.46, 0.12, 1, '1')",
             "INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 单位, 单价, 数量, 系数, 类别, 输出) "
             "SELECT id, 'A1', 'TXJ001', '汽车', '台班', 1038, 0.8, 1, '机械费', 1 FROM b3j",
             "INSERT INTO b3y (项目编号, 项目名称, subsort) VALUES ('A1', '小计', 2)",
             "INSERT INTO b3y (项目编号, 项目名称, subsort) VALUES ('A1', '合计', 4)",
             "INSERT INTO b3y (项目编号, 项目名称, subsort) VALUES ('A1', '总计', 6)",
             "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"});

        state.openInPlace = false;
        EXPECT_EQ(open(file), ProjectSession::OpenOutcome::Opened);
        state.quotaStandardCode.clear();
        window->resize(1200, 800);
        window->show();
    }

    // The grid row whose column `column` shows text, or -1.
    int rowShowing(const QString &title, const QString &text) const
    {
        const int column = window->model().columnOf(title);
        for (int row = 0; row < window->model().rowCount(); ++row) {
            if (window->model().index(row, column).data().toString() == text)
                return row;
        }
        return -1;
    }
    QString shown(int row, const QString &title) const
    {
        return window->model().index(row, window->model().columnOf(title)).data().toString();
    }
    // Opens the cell's editor, types text and presses Enter in it.
    void typeAndEnter(int row, const QString &title, const QString &text)
    {
        QTableView *grid = window->grid();
        const QModelIndex index = window->model().index(row, window->model().columnOf(title));
        grid->setCurrentIndex(index);
        grid->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(index));
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &enter);
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QVariant stored(const char *sql) { return state.projectConnection.queryValue(QString::fromUtf8(sql)); }

};

} // namespace

// The generated line: 0.8 × 2 = 1.6 shifts, 1.6 × 1038 = 1660.80. The price
// 2000 typed on it: 1.6 × 2000 = 3200.00 on the line, 小计 and 总计 3200.00
// and machine use 3200 at once, the list price 2000. Quantity 3 typed in
// 表三甲 afterwards: the lines are rebuilt on the way back with the typed
// price, 0.8 × 3 × 2000 = 4800.00.
TEST(FrmysCellEdits, AShiftPriceTypedInTheGridRecomputesAtOnceAndSurvivesTheNextQuotaEdit)
{
    EditedProject p;
    Frmys &window = *p.window;
    window.openTableBand(QStringLiteral("but3"));
    setStale(p.state, StaleKind::Machines, true);
    window.clickTableTool(QStringLiteral("but32"));
    const int line = p.rowShowing(QStringLiteral("机械名称"), QStringLiteral("汽车"));
    ASSERT_GE(line, 0);
    EXPECT_EQ(p.shown(line, QStringLiteral("结算合价")), QStringLiteral("1660.80"));

    const QModelIndex price = window.model().index(line, window.model().columnOf(QStringLiteral("单位单价")));
    ASSERT_TRUE(window.model().setData(price, QStringLiteral("2000")));
    EditedProject::settle();
    EXPECT_TRUE(p.prompter.messages().isEmpty()) << p.prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(p.shown(line, QStringLiteral("结算合价")), QStringLiteral("3200.00"));
    for (const char *total : {"小计", "总计"}) {
        const int row = p.rowShowing(QStringLiteral("项目名称"), QString::fromUtf8(total));
        ASSERT_GE(row, 0) << total;
        EXPECT_EQ(p.shown(row, QStringLiteral("结算合价")), QStringLiteral("3200.00")) << total;
    }
    EXPECT_DOUBLE_EQ(window.feeTotals().value(FeeTotals::MachineUse), 3200);
    EXPECT_DOUBLE_EQ(p.stored("SELECT 单价 FROM hlb WHERE 材料编号='TXJ001'").toDouble(), 2000);

    window.clickTableTool(QStringLiteral("but31"));
    const int quota = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
    ASSERT_GE(quota, 0);
    ASSERT_TRUE(window.model().setData(window.model().index(quota, 4), QStringLiteral("3")));
    EditedProject::settle();
    window.clickTableTool(QStringLiteral("but32"));
    const int rebuilt = p.rowShowing(QStringLiteral("机械名称"), QStringLiteral("汽车"));
    ASSERT_GE(rebuilt, 0);
    EXPECT_EQ(p.shown(rebuilt, QStringLiteral("单位单价")), QStringLiteral("2000"));
    EXPECT_EQ(p.shown(rebuilt, QStringLiteral("结算合价")), QStringLiteral("4800.00"));
    EXPECT_DOUBLE_EQ(window.feeTotals().value(FeeTotals::MachineUse), 4800);
}

// Enter in 数量 adds an empty row with its code cell open; a code typed there
// and Enter fill the row from the library (TXL2-020: 5.62 and 4.8 labour
// days a unit) with its consumption list. Over a named row the question
// comes first, and No leaves the row as it was.
TEST(FrmysCellEdits, EnterAddsARowAndACodeTypedIntoItFillsIt)
{
    ScriptedDialogs scripts;
    EditedProject p;
    Frmys &window = *p.window;
    window.openTableBand(QStringLiteral("but3"));
    scripts.answer<Frmhs>([](Frmhs &d) {
        d.quantityBox()->setText(QStringLiteral("2"));
        d.okButton()->click();
        return true;
    });
    const int quota = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
    ASSERT_GE(quota, 0);
    p.typeAndEnter(quota, QStringLiteral("数量"), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(p.stored("SELECT 数量 FROM b3j WHERE 定额编号='TXL1-002'").toDouble(), 4);
    ASSERT_EQ(p.stored("SELECT count(*) FROM b3j WHERE 项目编号='A1' AND MainSORT=0").toInt(), 2);
    const QModelIndex current = window.grid()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.column(), 1);
    EXPECT_TRUE(p.shown(current.row(), QStringLiteral("项目名称")).isEmpty());
    EXPECT_NE(window.grid()->indexWidget(current), nullptr) << "the code cell is open for typing";
    const qint64 added = window.model().rowId(current.row()).toLongLong();

    window.grid()->closePersistentEditor(current);
    p.typeAndEnter(current.row(), QStringLiteral("定额编号"), QStringLiteral("TXL2-020"));
    const QVector<QVariantList> filled = p.state.projectConnection.queryRows(
        QStringLiteral("SELECT 定额编号, 项目名称, 单位技工, 单位普工, 数量 FROM b3j WHERE id=?"), {added});
    ASSERT_EQ(filled.size(), 1);
    EXPECT_EQ(filled.first().value(0).toString(), QStringLiteral("TXL2-020"));
    EXPECT_FALSE(filled.first().value(1).toString().isEmpty());
    EXPECT_DOUBLE_EQ(filled.first().value(2).toDouble(), 5.62);
    EXPECT_DOUBLE_EQ(filled.first().value(3).toDouble(), 4.8);
    EXPECT_GT(p.state.projectConnection.queryValue(QStringLiteral("SELECT count(*) FROM hlb WHERE bh=?"), {added}).toInt(),
              0);
    const int shownRow = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL2-020"));
    ASSERT_GE(shownRow, 0);
    EXPECT_EQ(p.shown(shownRow, QStringLiteral("项目名称")), filled.first().value(1).toString());

    // The named row asks first; No changes nothing.
    p.prompter.clear();
    p.prompter.queueAnswer(Prompter::Answer::No);
    p.typeAndEnter(shownRow, QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
    EXPECT_EQ(p.prompter.texts(), QStringList {QStringLiteral("是否替换当前子目？")});
    EXPECT_EQ(p.state.projectConnection.queryValue(QStringLiteral("SELECT 定额编号 FROM b3j WHERE id=?"), {added})
                  .toString(),
              QStringLiteral("TXL2-020"));
}

// A quantity repaints its own row and the computed rows, and nothing is
// laid out again: 总计 shows 3 × 0.46 = 1.38 skilled days at once, the other
// quota row is not touched and the grid is not reset.
TEST(FrmysCellEdits, AQuantityRepaintsOnlyTheRowsItChanged)
{
    EditedProject p;
    for (const char *sql : {"INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT, rate, rate1, sort) "
                            "VALUES ('A1', '小计', 1, 2, 1, 1, 7)",
                            "INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT, rate, rate1, sort) "
                            "VALUES ('A1', '合计', 2, 3, 1, 1, 8)",
                            "INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT, rate, rate1, sort) "
                            "VALUES ('A1', '总计', 3, 4, 1, 1, 9)"})
        ASSERT_TRUE(p.state.projectConnection.exec(QString::fromUtf8(sql)));
    ASSERT_TRUE(p.state.projectConnection.exec(QStringLiteral(
        "INSERT INTO b3j (项目编号, 定额编号, 章号, 项目名称, 数量, 单位技工, sort) "
        "VALUES ('A1', 'TXL1-003', 'TXL1', '其他', 1, 0.5, 2)")));
    Frmys &window = *p.window;
    window.openTableBand(QStringLiteral("but3"));
    const int quota = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
    const int other = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-003"));
    const int total = p.rowShowing(QStringLiteral("项目名称"), QStringLiteral("总计"));
    ASSERT_GE(quota, 0);
    ASSERT_GE(other, 0);
    ASSERT_GE(total, 0);
    // Both rows written by hand: the other row's labour stays as stored.
    ASSERT_TRUE(p.state.projectConnection.exec(QStringLiteral("UPDATE b3j SET 结算技工=0.5 WHERE 定额编号='TXL1-003'")));

    int resets = 0;
    QSet<int> repainted;
    QObject::connect(&window.model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(&window.model(), &QAbstractItemModel::dataChanged,
                     [&repainted](const QModelIndex &first, const QModelIndex &last) {
                         for (int row = first.row(); row <= last.row(); ++row)
                             repainted.insert(row);
                     });
    ASSERT_TRUE(window.model().setData(window.model().index(quota, 4), QStringLiteral("3")));
    EditedProject::settle();
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(repainted.contains(quota));
    EXPECT_TRUE(repainted.contains(total));
    EXPECT_FALSE(repainted.contains(other));
    EXPECT_EQ(p.shown(quota, QStringLiteral("结算技工")), QStringLiteral("1.38"));
    // 1.38 + 0.5 of the other row.
    EXPECT_EQ(p.shown(total, QStringLiteral("结算技工")), QStringLiteral("1.88"));
}

// A computed row that comes with a later load of the grid is repainted by
// the next edit as well: after a first edit the item gets its 小计 and the
// grid is read again; then 5 typed into TXL1-002 (0.46 a unit) shows
// 5 × 0.46 = 2.30 on the row and on 小计, the item's only quota row.
TEST(FrmysCellEdits, AComputedRowAddedSinceTheLastEditFollowsTheNextOne)
{
    EditedProject p;
    Frmys &window = *p.window;
    window.openTableBand(QStringLiteral("but3"));
    const int quota = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
    ASSERT_GE(quota, 0);
    const int quantity = window.model().columnOf(QStringLiteral("数量"));
    ASSERT_TRUE(window.model().setData(window.model().index(quota, quantity), QStringLiteral("3")));
    EditedProject::settle();
    ASSERT_EQ(p.shown(quota, QStringLiteral("结算技工")), QStringLiteral("1.38"));

    ASSERT_TRUE(p.state.projectConnection.exec(
        QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT, rate, rate1, sort) "
                       "VALUES ('A1', '小计', 1, 2, 1, 1, 7)")));
    ASSERT_TRUE(window.model().reload());
    const int subtotal = p.rowShowing(QStringLiteral("项目名称"), QStringLiteral("小计"));
    const int row = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
    ASSERT_GE(subtotal, 0);
    ASSERT_TRUE(window.model().setData(window.model().index(row, quantity), QStringLiteral("5")));
    EditedProject::settle();
    EXPECT_EQ(p.shown(row, QStringLiteral("数量")), QStringLiteral("5.000"));
    EXPECT_EQ(p.shown(row, QStringLiteral("结算技工")), QStringLiteral("2.30"));
    EXPECT_EQ(p.shown(subtotal, QStringLiteral("结算技工")), QStringLiteral("2.30"));
}

// The library list follows the current row. The materials tab below 表三甲
// is typed in: a new name gives the material
// a variant of its code (C9 → C9-001) at once; the quantity sheet
// stays read-only. In 表四 a code typed over a named material asks first
// and Yes fills the row from the library (GL001).
TEST(FrmysCellEdits, DetailMaterialsAreTypedInAndA表四CodeReplacesTheMaterial)
{
    EditedProject p;
    ASSERT_TRUE(p.state.projectConnection.exec(QStringLiteral(
        "INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 单位, 单价, 数量, 系数, 类别, 来源, 输出) "
        "SELECT id, 'A1', 'C9', '接头盒', '个', 10, 2, 1, '光缆', '自购主材', 0 FROM b3j")));
    Frmys &window = *p.window;
    window.openTableBand(QStringLiteral("but3"));
    const int quota = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
    window.grid()->setCurrentIndex(window.model().index(quota, 2));
    window.grid()->setCurrentIndex(window.model().index(quota, 1));
    // The library list follows the row (seletab).
    auto *quotas = window.libraryPanel()->findChild<QTableView *>(QStringLiteral("Grid1_1"));
    ASSERT_NE(quotas, nullptr);
    EXPECT_EQ(quotas->model()->index(quotas->currentIndex().row(), 1).data().toString(), QStringLiteral("TXL1-002"));
    window.libraryPanel()->setDetailTab(DetailTab::Materials);
    auto *detail = window.libraryPanel()->findChild<QTableView *>(QStringLiteral("Grid1_2"));
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail->model()->rowCount(), 1);
    EXPECT_TRUE(detail->model()->flags(detail->model()->index(0, 2)) & Qt::ItemIsEditable);
    ASSERT_TRUE(detail->model()->setData(detail->model()->index(0, 2), QStringLiteral("光缆接头盒")));
    EditedProject::settle();
    EXPECT_EQ(p.stored("SELECT 材料编号 FROM hlb WHERE 材料名称='光缆接头盒'").toString(), QStringLiteral("C9-001"));
    EXPECT_EQ(detail->model()->index(0, 1).data().toString(), QStringLiteral("C9-001"));
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));
    window.libraryPanel()->setDetailTab(DetailTab::Quantities);
    EXPECT_FALSE(detail->model()->flags(detail->model()->index(0, 0)) & Qt::ItemIsEditable);

    ASSERT_TRUE(p.state.projectConnection.exec(QStringLiteral(
        "INSERT INTO b4 (项目编号, 材料编号, 名称, 单位, 数量, 单价, 合计, TYPE, SOURCE, subsort, auto, sort) "
        "VALUES ('A1', 'X1', '旧材料', '个', 3, 1, 3, '光缆', '自购主材', 1, 0, 1)")));
    window.openTableBand(QStringLiteral("but4"));
    const int material = p.rowShowing(QStringLiteral("材料编号"), QStringLiteral("X1"));
    ASSERT_GE(material, 0);
    p.prompter.clear();
    p.prompter.queueAnswer(Prompter::Answer::Yes);
    p.typeAndEnter(material, QStringLiteral("材料编号"), QStringLiteral("GL001"));
    EXPECT_EQ(p.prompter.texts().value(0), QStringLiteral("是否替换当前主材？"));
    EXPECT_EQ(p.stored("SELECT count(*) FROM b4 WHERE 材料编号='X1'").toInt(), 0);
    const QVector<QVariantList> replaced = p.state.projectConnection.queryRows(
        QStringLiteral("SELECT 名称 FROM b4 WHERE 项目编号='A1' AND 材料编号='GL001'"));
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_NE(replaced.first().value(0).toString(), QStringLiteral("旧材料"));
}

// Enter in 数量 starts the next row with the code prefix of the row above, to
// help typing its code. Given up with Escape, by leaving the row, or left
// there while the project is saved, that row goes: the table closes up and
// the saved file never holds it.
TEST(FrmysCellEdits, APrefixRowGivenUpGoesAndIsNeverSaved)
{
    enum class GiveUp { Escape, Leave, Save };
    const struct { GiveUp way; const char *what; } cases[] = {
        {GiveUp::Escape, "Escape"}, {GiveUp::Leave, "leaving the row"}, {GiveUp::Save, "saving in the row"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EditedProject p;
        Frmys &window = *p.window;
        // As in the program, a save runs the window's pending computation first.
        SessionHooks hooks;
        hooks.projectOpened = [&window](const ProjectLoadResult &result) { window.projectOpened(result); };
        hooks.zjs = [&window](QString *error) { return window.zjs(error); };
        p.session.setHooks(hooks);
        window.openTableBand(QStringLiteral("but3"));
        const int quota = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
        ASSERT_GE(quota, 0);

        p.typeAndEnter(quota, QStringLiteral("数量"), QStringLiteral("4"));
        const QModelIndex added = window.grid()->currentIndex();
        ASSERT_TRUE(added.isValid());
        ASSERT_EQ(p.shown(added.row(), QStringLiteral("定额编号")), QStringLiteral("TXL1-"));
        QWidget *editor = window.grid()->indexWidget(added);
        ASSERT_NE(editor, nullptr);

        if (c.way == GiveUp::Escape) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &escape);
        } else if (c.way == GiveUp::Leave) {
            window.grid()->setCurrentIndex(window.model().index(quota, window.model().columnOf(QStringLiteral("数量"))));
        }
        p.settle();
        if (c.way != GiveUp::Save) {
            EXPECT_EQ(p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-")), -1);
            EXPECT_EQ(p.stored("SELECT count(*) FROM b3j WHERE 项目编号='A1' AND MainSORT=0").toInt(), 1);
            // Escape goes back to the row above, leaving to the row chosen.
            const QModelIndex current = window.grid()->currentIndex();
            ASSERT_TRUE(current.isValid());
            EXPECT_EQ(p.shown(current.row(), QStringLiteral("定额编号")), QStringLiteral("TXL1-002"));
        }

        ASSERT_TRUE(p.session.save());
        Database saved;
        ASSERT_TRUE(saved.open(p.path, nullptr, Database::Access::ReadOnly));
        EXPECT_EQ(saved.queryValue(QStringLiteral("SELECT count(*) FROM b3j WHERE 定额编号 LIKE '%-'")).toInt(), 0);
        EXPECT_DOUBLE_EQ(saved.queryValue(QStringLiteral("SELECT 数量 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 4);
        EXPECT_EQ(saved.queryValue(QStringLiteral("SELECT group_concat(sort) FROM (SELECT sort FROM b3j WHERE 项目编号='A1' "
                                                  "AND SUBSORT=1 ORDER BY sort)")).toString(),
                  QStringLiteral("1"));
    }
}

// Older versions saved such a row: opening the file leaves it out, the rows
// after it close up, and that alone does not make the close ask to save.
TEST(FrmysCellEdits, APrefixRowSavedByAnOlderVersionIsGoneWhenTheProjectOpens)
{
    EditedProject p;
    ASSERT_TRUE(p.session.closeProject());
    {
        Database db;
        ASSERT_TRUE(db.open(p.path));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 定额编号, 序号, sort) VALUES ('A1', 'TXL1-', '2', 2)")));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 项目名称, 单位, 数量, 序号, sort) "
                                           "VALUES ('A1', 'TXL1-003', 'TXL1-003', '复测', '百米', 1, '3', 3)")));
    }
    ASSERT_EQ(p.session.opengcfile(p.path), ProjectSession::OpenOutcome::Opened);
    EXPECT_EQ(p.stored("SELECT count(*) FROM b3j WHERE 定额编号='TXL1-'").toInt(), 0);
    // TXL1-003 closes up behind TXL1-002: 序号 2 and sort 2.
    EXPECT_EQ(p.stored("SELECT 序号 FROM b3j WHERE 定额编号='TXL1-003'").toString(), QStringLiteral("2"));
    EXPECT_EQ(p.stored("SELECT sort FROM b3j WHERE 定额编号='TXL1-003'").toInt(), 2);
    EXPECT_FALSE(p.session.hasUnsavedChanges());
    p.window->openTableBand(QStringLiteral("but3"));
    EXPECT_EQ(p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-")), -1);
}

// Opening a project builds no quantity dialog: the first quota entered
// builds it, and the next entries use the same one.
TEST(FrmysCellEdits, TheQuantityDialogIsBuiltForTheFirstQuotaEntered)
{
    ScriptedDialogs scripts;
    EditedProject p;
    Frmys &window = *p.window;
    EXPECT_TRUE(window.findChildren<Frmhs *>().isEmpty());
    window.openTableBand(QStringLiteral("but3"));
    QVector<Frmhs *> asked;
    scripts.answer<Frmhs>([&asked](Frmhs &d) {
        asked.append(&d);
        d.quantityBox()->setText(QStringLiteral("2"));
        d.okButton()->click();
        return true;
    });
    for (const char *code : {"TXL2-020", "TXL2-020"}) {
        const int quota = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
        ASSERT_GE(quota, 0);
        p.typeAndEnter(quota, QStringLiteral("数量"), QStringLiteral("4"));
        const QModelIndex current = window.grid()->currentIndex();
        ASSERT_TRUE(current.isValid());
        window.grid()->closePersistentEditor(current);
        p.typeAndEnter(current.row(), QStringLiteral("定额编号"), QString::fromLatin1(code));
    }
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.first(), asked.last());
    EXPECT_EQ(window.findChildren<Frmhs *>(), QList<Frmhs *> {asked.first()});
}

namespace {

// The kinds stale on the open project, in the order of StaleKind.
QString staleKinds(AppState &state)
{
    QStringList kinds;
    const std::pair<StaleKind, const char *> names[] = {{StaleKind::Machines, "machines"},
                                                        {StaleKind::Materials, "materials"},
                                                        {StaleKind::Table2, "table2"},
                                                        {StaleKind::Table1, "table1"}};
    for (const auto &[kind, name] : names) {
        if (stale(state, kind))
            kinds.append(QString::fromUtf8(name));
    }
    return kinds.join(QLatin1Char(' '));
}

} // namespace

// What each action of the window leaves to be computed: an edit marks the
// tables computed from what it wrote, a computation clears what it brought
// up to date, and a band change computes what its tables show.
TEST(FrmysCellEdits, EachActionLeavesStaleWhatItsTablesFeed)
{
    struct Case
    {
        const char *action;
        const char *tool;  // the table on screen
        bool allStaleBefore;
        std::function<void(EditedProject &)> run;
        const char *staleAfter;
    };
    const auto typeInto = [](const char *column, const char *rowColumn, const char *rowText, const char *text) {
        return [=](EditedProject &p) {
            const int row = p.rowShowing(QString::fromUtf8(rowColumn), QString::fromUtf8(rowText));
            ASSERT_GE(row, 0);
            const QModelIndex cell = p.window->model().index(row, p.window->model().columnOf(QString::fromUtf8(column)));
            ASSERT_TRUE(p.window->model().setData(cell, QString::fromUtf8(text)));
            EditedProject::settle();
        };
    };
    const Case cases[] = {
        // jsb3 makes 表二 stale, the new quantity the consumption-based tables.
        {"表三甲 数量 2 → 3", "but31", false, typeInto("数量", "定额编号", "TXL1-002", "3"),
         "machines materials table2"},
        // The quantity the grid showed, typed again as a formula: nothing to compute.
        {"表三甲 数量 2 → 4/2", "but31", false, typeInto("数量", "定额编号", "TXL1-002", "4/2"), ""},
        // jsb32 makes 表二 stale, and every table but 表三甲 makes 表二 and 表一 stale.
        {"表三乙 单位单价 1038 → 2000", "but32", false, typeInto("单位单价", "机械名称", "汽车", "2000"),
         "table2 table1"},
        {"造价计算", "but31", true, [](EditedProject &p) { EXPECT_TRUE(p.window->computeCost()); }, ""},
        {"band 表一", "but31", true, [](EditedProject &p) { p.window->openTableBand(QStringLiteral("but1")); }, ""},
        // 表一 waits for its own band.
        {"band 表五", "but31", true, [](EditedProject &p) { p.window->openTableBand(QStringLiteral("but5")); },
         "table1"},
        {"band 表四", "but31", true, [](EditedProject &p) { p.window->openTableBand(QStringLiteral("but4")); },
         "table2 table1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        EditedProject p;
        // 表三乙 gets its generated line from the consumption list.
        p.window->openTableBand(QStringLiteral("but3"));
        setStale(p.state, StaleKind::Machines, true);
        p.window->clickTableTool(QStringLiteral("but32"));
        p.window->clickTableTool(QString::fromUtf8(c.tool));
        for (StaleKind kind : {StaleKind::Machines, StaleKind::Materials, StaleKind::Table2, StaleKind::Table1})
            setStale(p.state, kind, c.allStaleBefore);
        c.run(p);
        EXPECT_TRUE(p.prompter.messages().isEmpty()) << p.prompter.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(staleKinds(p.state).toStdString(), std::string(c.staleAfter));
    }
}

// Values a cell cannot hold are refused with a message and change nothing:
// a quantity of more significant digits than an amount keeps (stored, it
// would be 123456789012345680), a quota code the library lacks (the row it
// was typed into keeps only its prefix and is no blank row with a stray
// code), and a 材料来源 or 类别 outside its list (甲供 would take the material
// out of every print table), in 表四 and in the consumption list alike.
TEST(FrmysCellEdits, ValuesACellCannotHoldAreRefusedWithAMessage)
{
    ScriptedDialogs scripts;
    EditedProject p;
    Frmys &window = *p.window;
    window.openTableBand(QStringLiteral("but3"));
    const int quota = p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002"));
    ASSERT_GE(quota, 0);
    p.typeAndEnter(quota, QStringLiteral("数量"), QStringLiteral("123456789012345678"));
    EXPECT_EQ(p.prompter.texts(), QStringList {tooManyDigitsMessage()});
    EXPECT_DOUBLE_EQ(p.stored("SELECT 数量 FROM b3j WHERE 定额编号='TXL1-002'").toDouble(), 2);

    p.prompter.clear();
    p.typeAndEnter(quota, QStringLiteral("数量"), QStringLiteral("4"));
    ASSERT_TRUE(p.prompter.messages().isEmpty()) << p.prompter.texts().join(QLatin1Char('|')).toStdString();
    const QModelIndex added = window.grid()->currentIndex();
    ASSERT_TRUE(added.isValid());
    const qint64 addedId = window.model().rowId(added.row()).toLongLong();
    window.grid()->closePersistentEditor(added);
    p.typeAndEnter(added.row(), QStringLiteral("定额编号"), QStringLiteral("TXL9-999"));
    EXPECT_EQ(p.prompter.texts(), QStringList {unknownQuotaMessage(QStringLiteral("TXL9-999"))});
    EXPECT_EQ(p.state.projectConnection.queryValue(QStringLiteral("SELECT 定额编号 FROM b3j WHERE id=?"), {addedId})
                  .toString(),
              QStringLiteral("TXL9-"));
    EXPECT_EQ(p.stored("SELECT count(*) FROM b3j WHERE 定额编号='TXL9-999'").toInt(), 0);
    EXPECT_EQ(window.grid()->currentIndex().column(), 1) << "the code is typed again";

    ASSERT_TRUE(p.state.projectConnection.exec(QStringLiteral(
        "INSERT INTO b4 (项目编号, 材料编号, 名称, 单位, 数量, 单价, 合计, TYPE, SOURCE, subsort, auto, sort) "
        "VALUES ('A1', 'SN001', '水泥电杆', '根', 10, 265, 2650, '水泥及水泥制品', '自购主材', 1, 0, 1)")));
    window.openTableBand(QStringLiteral("but4"));
    const int material = p.rowShowing(QStringLiteral("材料编号"), QStringLiteral("SN001"));
    ASSERT_GE(material, 0);
    for (const char *title : {"材料来源", "类别"}) {
        p.prompter.clear();
        const int column = window.model().columnOf(QString::fromUtf8(title));
        ASSERT_GE(column, 0) << title;
        window.model().setData(window.model().index(material, column), QStringLiteral("甲供"));
        EditedProject::settle();
        ASSERT_EQ(p.prompter.texts().size(), 1) << title;
        EXPECT_TRUE(p.prompter.texts().first().startsWith(QStringLiteral("对不起！"))) << title;
        EXPECT_TRUE(p.prompter.texts().first().contains(QStringLiteral("自购主材")) ||
                    p.prompter.texts().first().contains(QStringLiteral("水泥及水泥制品")))
            << title;
    }
    EXPECT_EQ(p.stored("SELECT SOURCE FROM b4 WHERE 材料编号='SN001'").toString(), QStringLiteral("自购主材"));
    EXPECT_EQ(p.stored("SELECT TYPE FROM b4 WHERE 材料编号='SN001'").toString(), QStringLiteral("水泥及水泥制品"));
    // A value of the list is taken.
    p.prompter.clear();
    window.model().setData(window.model().index(material, window.model().columnOf(QStringLiteral("材料来源"))),
                           QStringLiteral("局领主材"));
    EditedProject::settle();
    EXPECT_TRUE(p.prompter.messages().isEmpty()) << p.prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(p.stored("SELECT SOURCE FROM b4 WHERE 材料编号='SN001'").toString(), QStringLiteral("局领主材"));

    // The consumption list of the quota row: its material's 来源.
    ASSERT_TRUE(p.state.projectConnection.exec(QStringLiteral(
        "INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 单位, 单价, 数量, 系数, 类别, 来源, 输出) "
        "SELECT id, 'A1', 'C9', '接头盒', '个', 10, 2, 1, '光缆', '自购主材', 0 FROM b3j WHERE 定额编号='TXL1-002'")));
    window.openTableBand(QStringLiteral("but3"));
    window.grid()->setCurrentIndex(window.model().index(p.rowShowing(QStringLiteral("定额编号"), QStringLiteral("TXL1-002")), 1));
    window.libraryPanel()->setDetailTab(DetailTab::Materials);
    auto *detail = window.libraryPanel()->findChild<QTableView *>(QStringLiteral("Grid1_2"));
    ASSERT_NE(detail, nullptr);
    int sourceColumn = -1;
    for (int c = 0; c < detail->model()->columnCount(); ++c) {
        if (detail->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("来源"))
            sourceColumn = c;
    }
    ASSERT_GE(sourceColumn, 0);
    p.prompter.clear();
    detail->model()->setData(detail->model()->index(0, sourceColumn), QStringLiteral("甲供"));
    EditedProject::settle();
    EXPECT_EQ(p.prompter.texts().size(), 1);
    EXPECT_EQ(p.stored("SELECT 来源 FROM hlb WHERE 材料编号='C9'").toString(), QStringLiteral("自购主材"));
}

// An older version let any 材料来源 be typed: such a material is named when
// the project opens, and until its source is picked it is counted as 自购主材
// (乙供): the 造价计算 puts it on 表四甲 and into the item's total.
TEST(FrmysCellEdits, AMaterialSourceOutsideTheListIsNamedAtOpeningAndCounted)
{
    EditedProject p;
    ASSERT_TRUE(p.session.closeProject());
    {
        Database db;
        ASSERT_TRUE(db.open(p.path));
        ASSERT_TRUE(db.exec(QStringLiteral(
            "INSERT INTO b4 (项目编号, 材料编号, 名称, 单位, 数量, 单价, 合计, TYPE, SOURCE, subsort, auto, sort) "
            "VALUES ('A1', 'SN001', '水泥电杆', '根', 10, 265, 2650, '水泥及水泥制品', '甲供', 1, 0, 1)")));
    }
    p.prompter.clear();
    ASSERT_EQ(p.session.opengcfile(p.path), ProjectSession::OpenOutcome::Opened);
    ASSERT_EQ(p.prompter.texts().size(), 1) << p.prompter.texts().join(QLatin1Char('|')).toStdString();
    const QString notice = p.prompter.texts().first();
    EXPECT_TRUE(notice.contains(QStringLiteral("SN001"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("甲供"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("自购主材"))) << notice.toStdString();

    ASSERT_TRUE(p.window->computeCost());
    // 10 poles at 265: 2650.00 on 表四甲, whose 总计 reaches 表二's 主要材料费.
    EXPECT_DOUBLE_EQ(p.stored("SELECT 合计 FROM B4j WHERE 项目编号='A1' AND 材料编号='SN001'").toDouble(), 2650);
    EXPECT_DOUBLE_EQ(p.window->feeTotals().value(FeeTotals::DomesticMaterials), 2650);
}
