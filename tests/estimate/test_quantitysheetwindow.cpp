// The take-off sheet in the estimate window (tab 子目工程量), the graphic
// formula window on a line, the expression calculator, and what a
// double-click on the material and machine list enters.
#include "common/appstate.h"
#include "common/quotalibrary.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/forgs.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmjsq.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "support/projectfixture.h"
#include "support/estimatewindow.h"
#include "support/testhome.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// Hands out the popup menus the sheet asks for.
class MenuHost : public QuadrelTest::RecordingHost
{
public:
    QMenu *popupMenu(const QString &band) const override { return band == u("popgcl") ? menu.get() : nullptr; }
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Item A1 with quota row TXL1-002 (百米, quantity 2 typed, 0.46 and 0.12
// labour days a unit) and the 小计, 合计 and 总计 rows of 表三甲, opened in
// the window on 表三甲 with tab 子目工程量 chosen.
struct SheetWindow : QuadrelTest::EstimateWindowOf<MenuHost>
{
    SheetWindow()
    {
        const QString path = createProject(
            u("我的工程/清单.qdrp"),
            {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
             "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
             "INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 章号, 项目名称, 单位, 数量, 单位技工, 单位普工, sort, 序号) "
             "VALUES ('A1', 'TXL1-002', 'TXL1-002', 'TXL1', '测量', '百米', 2, 0.46, 0.12, 1, '1')",
             "INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT) VALUES ('A1', '小计', 1, 2)",
             "INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT) VALUES ('A1', '合计', 2, 3)",
             "INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT) VALUES ('A1', '总计', 3, 4)",
             "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"});
        EXPECT_EQ(open(path), ProjectSession::OpenOutcome::Opened);
        window->graphicFormulaWindow = [this] {
            forgs.followLibrary();
            return &forgs;
        };
        window->resize(1200, 800);
        window->show();
        window->openTableBand(u("but3"));
        window->clickTableTool(u("but31"));
        quota = rowShowing(1, u("TXL1-002"));
        EXPECT_GE(quota, 0);
        window->grid()->setCurrentIndex(window->model().index(quota, 4));
        panel().setDetailTab(DetailTab::Quantities);
        settle();
    }

    LibraryPanel &panel() { return *window->libraryPanel(); }
    SqlTableModel &lines() { return *panel().detailModel(); }
    int rowShowing(int column, const QString &text) const
    {
        for (int row = 0; row < window->model().rowCount(); ++row) {
            if (window->model().index(row, column).data().toString() == text)
                return row;
        }
        return -1;
    }
    QString shown(int row, int column) const { return window->model().index(row, column).data().toString(); }
    QString shownQuantity() const { return shown(quota, 4); }
    QString sheetText(int line, int column) { return lines().index(line - 1, column).data().toString(); }
    void setLine(int line) { panel().detailGrid()->setCurrentIndex(lines().index(line - 1, 1)); }
    // Types text into a cell of the sheet as the editor would.
    void type(int line, int column, const QString &text)
    {
        EXPECT_TRUE(lines().setData(lines().index(line - 1, column), text));
        settle();
    }
    QVariant stored(const QString &sql, const QVariantList &values = {})
    {
        return state.projectConnection.queryValue(sql, values);
    }

    Forgs forgs {state, prompter, dialogs};
    int quota = -1;
};

} // namespace

// Lines 120 and 2*40 in 百米: (120 + 80) / 100 = 2 on screen, 结算技工
// 2 × 0.46 = 0.92 and 结算普工 2 × 0.12 = 0.24 on the row and in 总计. Line 1
// copied and pasted onto line 2, which holds a calculation: a line 3 "120"
// and 320 / 100 = 3.2, 结算技工 3.2 × 0.46 = 1.472, 1.47 in 总计.
TEST(QuantitySheetWindow, TypedLinesGiveTheQuantityAndCopyPasteAddsALine)
{
    SheetWindow p;
    Frmys &window = *p.window;
    ASSERT_TRUE(p.panel().detailGrid()->isVisible());
    // 行号 and 工程量 are not typed, the texts are.
    window.gs(Frmys::SheetCommand::Insert);
    ASSERT_EQ(p.lines().rowCount(), 1);
    EXPECT_FALSE(p.lines().flags(p.lines().index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(p.lines().flags(p.lines().index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(p.lines().flags(p.lines().index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_NE(p.panel().detailGrid()->indexWidget(p.lines().index(0, 0))->findChild<QToolButton *>(), nullptr);

    p.type(1, 2, u("120"));
    window.gs(Frmys::SheetCommand::Insert);
    ASSERT_EQ(p.lines().rowCount(), 2);
    p.type(2, 2, u("2*40"));
    EXPECT_TRUE(p.prompter.messages().isEmpty()) << p.prompter.texts().join(u("|")).toStdString();
    EXPECT_EQ(p.sheetText(2, 3), u("80"));
    EXPECT_EQ(p.shownQuantity(), u("2.000"));
    EXPECT_DOUBLE_EQ(p.stored(u("SELECT 结算技工 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 0.92);
    EXPECT_DOUBLE_EQ(p.stored(u("SELECT 结算普工 FROM b3j WHERE 项目名称='总计'")).toDouble(), 0.24);

    p.setLine(1);
    window.gs(Frmys::SheetCommand::Copy);
    p.setLine(2);
    window.gs(Frmys::SheetCommand::Paste);
    ASSERT_EQ(p.lines().rowCount(), 3);
    EXPECT_EQ(p.sheetText(3, 2), u("120"));
    EXPECT_EQ(p.sheetText(3, 0), u("3"));
    EXPECT_EQ(p.shownQuantity(), u("3.200"));
    EXPECT_DOUBLE_EQ(p.stored(u("SELECT 结算技工 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 1.472);
    EXPECT_DOUBLE_EQ(p.stored(u("SELECT 结算技工 FROM b3j WHERE 项目名称='总计'")).toDouble(), 1.47);
    EXPECT_TRUE(QGuiApplication::clipboard() == nullptr || !QGuiApplication::clipboard()->text().startsWith(u("copy:")));

    // A faulty text is refused and the line keeps its own.
    p.type(1, 2, u("12*3a"));
    EXPECT_EQ(p.prompter.texts(), QStringList {u("当前数据无法保存！请检查输入是否有误！")});
    EXPECT_EQ(p.sheetText(1, 2), u("120"));
    EXPECT_EQ(p.shownQuantity(), u("3.200"));

    // Deleting lines 1 and 2 leaves the pasted line as line 1.
    p.panel().detailGrid()->selectionModel()->select(
        QItemSelection(p.lines().index(0, 1), p.lines().index(1, 1)), QItemSelectionModel::ClearAndSelect);
    p.panel().detailGrid()->selectionModel()->setCurrentIndex(p.lines().index(0, 1), QItemSelectionModel::NoUpdate);
    window.gs(Frmys::SheetCommand::Delete);
    ASSERT_EQ(p.lines().rowCount(), 1);
    EXPECT_EQ(p.sheetText(1, 0), u("1"));
    EXPECT_EQ(p.shownQuantity(), u("1.200"));
}

// The sheet's popup opens only over a line of a row whose cell is typed in.
TEST(QuantitySheetWindow, ThePopupBelongsToTheQuotaRowsSheet)
{
    SheetWindow p;
    EXPECT_EQ(p.window->quantityPopup(), p.host.menu.get());
    const int total = p.rowShowing(2, u("总计"));
    ASSERT_GE(total, 0);
    p.window->grid()->setCurrentIndex(p.window->model().index(total, 4));
    EXPECT_EQ(p.window->quantityPopup(), nullptr);
    p.window->grid()->setCurrentIndex(p.window->model().index(p.quota, 4));
    p.panel().setDetailTab(DetailTab::Materials);
    EXPECT_EQ(p.window->quantityPopup(), nullptr);
}

// 沟槽土方(放坡) with B 0.4, K 0.33, H 1.2, L 100 twice: 191.04 m on the
// line, 1.9104 百米 on the row. Opened again, the line brings back its
// values and count.
TEST(QuantitySheetWindow, AGraphicFormulaWritesTheLineWhichReopensWithItsValues)
{
    ScriptedDialogs scripts;
    SheetWindow p;
    Frmys &window = *p.window;
    window.gs(Frmys::SheetCommand::Insert);
    const QString name = u("沟槽土方(放坡)");
    scripts.answer<Forgs>([&](Forgs &f) {
        const QList<QTreeWidgetItem *> nodes = f.tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(nodes.size(), 1);
        f.chooseNode(nodes.first());
        EXPECT_EQ(f.formulaBox()->text(), u("(B+K*H)*H*L"));
        const char *values[] = {"0.4", "0.33", "1.2", "100"};
        for (int column = 1; column <= 4; ++column)
            f.setCell(2, column, u(values[column - 1]));
        f.countBox()->setText(u("2"));
        f.calculateButton()->click();
        EXPECT_EQ(f.resultBox()->text(), u("191.04"));
    });
    window.gs(Frmys::SheetCommand::GraphicFormula);
    EXPECT_TRUE(p.prompter.messages().isEmpty()) << p.prompter.texts().join(u("|")).toStdString();
    EXPECT_EQ(p.sheetText(1, 2), u("((0.4+0.33*1.2)*1.2*100)*2"));
    EXPECT_EQ(p.sheetText(1, 3), u("191.04"));
    EXPECT_EQ(p.sheetText(1, 4), name);
    EXPECT_EQ(p.sheetText(1, 5), u("沟槽土方(放坡):(B+K*H)*H*L:B=0.4:K=0.33:H=1.2:L=100:sl:2"));
    EXPECT_DOUBLE_EQ(p.stored(u("SELECT 数量 FROM b3j WHERE 定额编号='TXL1-002'")).toDouble(), 1.9104);
    EXPECT_EQ(p.shownQuantity(), u("1.910"));

    // Somebody else's values in the window; the line brings its own back.
    for (int column = 1; column <= 4; ++column)
        p.forgs.setCell(2, column, u("9"));
    p.forgs.countBox()->setText(u("5"));
    QStringList reopened;
    scripts.answer<Forgs>([&](Forgs &f) {
        for (int column = 1; column <= 4; ++column)
            reopened << f.cell(2, column);
        reopened << f.countBox()->text() << f.nameBox()->text() << f.calculationBox()->text() << f.resultBox()->text();
    });
    p.setLine(1);
    window.gs(Frmys::SheetCommand::GraphicFormula);
    EXPECT_EQ(reopened, (QStringList {u("0.4"), u("0.33"), u("1.2"), u("100"), u("2"), name,
                                      u("((0.4+0.33*1.2)*1.2*100)*2"), u("191.04")}));

    // A record without "sl:" keeps the count the window shows.
    p.state.projectConnection.exec(u("UPDATE gcl SET 公式=? WHERE 行号=1"), {u("沟槽土方(放坡):(B+K*H)*H*L:B=1:")});
    p.window->clickTableTool(u("but31"));
    p.window->grid()->setCurrentIndex(p.window->model().index(p.quota, 4));
    p.setLine(1);
    p.forgs.countBox()->setText(u("7"));
    reopened.clear();
    window.gs(Frmys::SheetCommand::GraphicFormula);
    EXPECT_EQ(reopened.value(0), u("1"));
    EXPECT_EQ(reopened.value(4), u("7"));
}

TEST(QuantitySheetWindow, ExpressionCalculatorEvaluatesSelectionsAndNotesEachLineOnce)
{
    Frmjsq calculator;
    calculator.show();
    calculator.notes()->setPlainText(u("沟长 2*(3+4) 米"));
    QTextCursor cursor = calculator.notes()->textCursor();
    cursor.setPosition(3);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    calculator.notes()->setTextCursor(cursor);
    ASSERT_EQ(cursor.selectedText(), u("2*(3+4)"));
    QWidget *viewport = calculator.notes()->viewport();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
    settle();
    EXPECT_EQ(calculator.result()->text(), u("14"));

    calculator.notes()->clear();
    calculator.expression()->setText(u("1.5*4"));
    for (int n = 0; n < 2; ++n) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(calculator.expression(), &enter);
    }
    EXPECT_EQ(calculator.result()->text(), u("6"));
    EXPECT_EQ(calculator.notes()->toPlainText(), u("\t1.5*4"));
    calculator.close();
    EXPECT_TRUE(calculator.isHidden());
}

// A double-click on the list below 表四 enters the material into the
// master list; below 表三乙 the machine becomes a line.
TEST(QuantitySheetWindow, DoubleClickedMaterialsAndMachinesAreEntered)
{
    ScriptedDialogs scripts;
    SheetWindow p;
    Frmys &window = *p.window;
    scripts.answer<Frmhs>([](Frmhs &d) {
        d.quantityBox()->setText(u("3"));
        d.okButton()->click();
        return true;
    });
    auto *list = p.panel().findChild<QTableView *>(u("Grid1_3"));
    ASSERT_NE(list, nullptr);
    struct Case
    {
        const char *band;
        const char *tool;
        const char *table;
    };
    for (const Case &c : {Case {"but4", "but41", "b4"}, Case {"but3", "but32", "b3y"}}) {
        SCOPED_TRACE(c.table);
        window.openTableBand(u(c.band));
        window.clickTableTool(u(c.tool));
        if (u(c.table) == u("b4")) {
            auto *tree = p.panel().findChild<QTreeWidget *>(u("Tree1_1"));
            const QList<QTreeWidgetItem *> nodes = tree->findItems(u("室外光缆"), Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(nodes.size(), 1);
            emit tree->itemClicked(nodes.first(), 0);
        }
        settle();
        ASSERT_GT(list->model()->rowCount(), 0);
        const QString code = list->model()->index(0, 1).data().toString();
        const QString sql = u("SELECT count(*) FROM ") + u(c.table) + u(" WHERE 项目编号='A1' AND ")
            + (u(c.table) == u("b4") ? u("材料编号=?") : u("机械编号=?"));
        const int before = p.stored(sql, {code}).toInt();
        emit list->doubleClicked(list->model()->index(0, 2));
        settle();
        EXPECT_EQ(p.stored(sql, {code}).toInt(), before + 1) << code.toStdString();
    }
}

// Design mode: the formula on screen, its grid and its picture go back into
// gs when the user moves to another formula; a group node empties the name
// and formula but keeps the grid.
TEST(GraphicFormulaWindow, DesignModeSavesTheFormulaOnScreenIntoTheLibrary)
{
    TestHome home;
    const QString folder = home.file(u("定额文件"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(QuadrelTest::shareDir() + u("/定额文件/db.qdlb"), folder + u("/db.qdlb")));
    QFile::setPermissions(folder + u("/db.qdlb"), QFile::ReadOwner | QFile::WriteOwner);
    AppState state;
    ASSERT_TRUE(SelectQuotaLibrary(state, u("db")));
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    Forgs window(state, prompter, dialogs);
    window.DBOpen();
    const auto node = [&window](const char *text) {
        return window.tree()->findItems(u(text), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    window.chooseNode(node("圆柱体积"));
    // The shipped formulas have no picture: the pane says so.
    EXPECT_EQ(window.picture()->text(), Forgs::noPictureText());
    EXPECT_FALSE(window.grid()->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(window.grid()->item(2, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(window.grid()->isColumnHidden(3));

    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), window.grid()->viewport()->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.grid()->viewport(), &twice);
    ASSERT_TRUE(window.designMode());
    EXPECT_FALSE(window.grid()->isColumnHidden(3));
    window.setCell(0, 3, u("根数"));
    window.setCell(1, 3, u("N"));
    window.setCell(2, 3, u("4"));
    window.formulaBox()->setText(u("3.1416*R*R*H*N"));
    // A picture that is not there is said so; a PNG is taken.
    dialogs.queuePath(home.file(u("无此图.png")));
    window.choosePicture();
    EXPECT_EQ(prompter.texts(), QStringList {u("当前图象文件不存在!")});
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(home.file(u("圆柱.png"))));
    dialogs.queuePath(home.file(u("圆柱.png")));
    window.choosePicture();
    EXPECT_FALSE(window.picture()->pixmap().isNull());

    window.chooseNode(node("几何"));
    // A group is no formula: nothing to say about a picture.
    EXPECT_TRUE(window.picture()->text().isEmpty());
    EXPECT_TRUE(window.nameBox()->text().isEmpty());
    EXPECT_TRUE(window.formulaBox()->text().isEmpty());
    EXPECT_EQ(window.cell(1, 3), u("N"));
    FormulaEntry saved;
    ASSERT_TRUE(readFormula(state.libraryConnection, u("圆柱体积"), &saved));
    EXPECT_EQ(saved.formula, u("3.1416*R*R*H*N"));
    EXPECT_EQ(formulaGridFromClipText(saved.grid).at(1).at(3), u("N"));
    EXPECT_EQ(formulaGridFromClipText(saved.grid).at(0).at(3), u("根数"));
    EXPECT_TRUE(QImage::fromData(saved.picture).pixelColor(1, 1) == QColor(Qt::red));

    // Out of design mode nothing is written.
    QCoreApplication::sendEvent(window.grid()->viewport(), &twice);
    ASSERT_FALSE(window.designMode());
    window.chooseNode(node("圆柱体积"));
    window.formulaBox()->setText(u("R"));
    window.chooseNode(node("拉线长度"));
    ASSERT_TRUE(readFormula(state.libraryConnection, u("圆柱体积"), &saved));
    EXPECT_EQ(saved.formula, u("3.1416*R*R*H*N"));
}

// A line typed and left by a click on another row of the grid goes into
// the sheet of the row it was typed for.
TEST(QuantitySheetWindow, ALineLeftForAnotherRowStaysWithItsOwn)
{
    SheetWindow p;
    p.window->gs(Frmys::SheetCommand::Insert);
    ASSERT_EQ(p.lines().rowCount(), 1);
    const qint64 quotaId = p.window->model().rowId(p.quota).toLongLong();
    const int total = p.rowShowing(2, u("总计"));
    EXPECT_TRUE(p.lines().setData(p.lines().index(0, 2), u("300")));
    p.window->grid()->setCurrentIndex(p.window->model().index(total, 2));
    settle();
    EXPECT_EQ(p.stored(u("SELECT 计算式 FROM gcl WHERE 记录号=?"), {quotaId}).toString(), u("300"));
    EXPECT_DOUBLE_EQ(p.stored(u("SELECT 数量 FROM b3j WHERE id=?"), {quotaId}).toDouble(), 3.0);
    EXPECT_EQ(p.stored(u("SELECT count(*) FROM gcl WHERE 记录号<>?"), {quotaId}).toInt(), 0);
    EXPECT_EQ(p.lines().rowCount(), 0);
}
