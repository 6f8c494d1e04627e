// What a user meets on an ordinary day, through the main window: the
// commands act on the window in front and are grey where they would do
// nothing, a typed name and a typed basis are kept, a table that takes no
// market prices says so, the system's words come in Chinese, and a price
// bulletin comes in with its usual headings.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "engine/rowedits.h"
#include "engine/pricefileapply.h"
#include "estimate/ui/celldelegate.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "libraries/pricefile.h"
#include "libraries/ui/frmdek.h"
#include "libraries/ui/frmjg.h"
#include "libraries/ui/frmjgwj.h"
#include "libraries/ui/frmnewjg.h"
#include "libraries/ui/pricefilelist.h"
#include "libraries/ui/priceimportdialog.h"
#include "platform/db/database.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/ui/widgets/mappinggrid.h"
#include "platform/xlsx/workbookwriter.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmxd.h"
#include "shell/tips.h"
#include "shell/tooltable.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/projectfixture.h"
#include "support/runningprogram.h"
#include "support/testhome.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::TestHome;
using Program = QuadrelTest::RunningProgram;

namespace {

// Item A1 with three quota rows in 表三甲 and two materials in 表四.
QString projectWithRows(const TestHome &home)
{
    const QString path = home.file(u("我的工程/日常.qdrp"));
    EXPECT_TRUE(QuadrelTest::createProjectAtVersion(path, u("6")));
    Database db;
    EXPECT_TRUE(db.open(path));
    for (const char *sql :
         {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
          "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
          "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'",
          "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-001', '甲', 1, 1)",
          "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-002', '乙', 2, 2)",
          "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL2-001', '丙', 3, 3)",
          "INSERT INTO b4 (项目编号, 序号, 材料编号, 名称, 单位, TYPE, SOURCE, 数量, 单价, 合计, sort, subsort, auto) "
          "VALUES ('A1', '1', 'GL001', '光缆', 'm', '光缆', '自购主材', 10, 2.15, 21.5, 1, 1, 1)",
          "INSERT INTO b4 (项目编号, 序号, 材料编号, 名称, 单位, TYPE, SOURCE, 数量, 单价, 合计, sort, subsort, auto) "
          "VALUES ('A1', '2', 'GC001', '镀锌铁线', 'kg', '钢材及其它', '自购主材', 3, 6.8, 20.4, 2, 1, 1)"})
        EXPECT_TRUE(db.exec(u(sql))) << sql;
    return path;
}

struct OrdinaryDay
{
    OrdinaryDay()
    {
        EXPECT_TRUE(seedProgramFolder());
        setTipsShownAtStartup(false);
        program = std::make_unique<Program>();
    }
    ~OrdinaryDay()
    {
        program->answers->setDefaultAnswer(Prompter::Answer::No);
        program.reset();
    }
    MDIForm1 *main() const { return program->main; }
    ScriptedPrompter &answers() const { return *program->answers; }
    bool enabled(const char *id) const { return main()->tool(u(id))->isEnabled(); }
    Frmys *openRows()
    {
        EXPECT_EQ(main()->projects().openProject(projectWithRows(home), false), ProjectSession::OpenOutcome::Opened);
        return main()->projects().window();
    }
    // The entries the 窗口 menu lists for the open windows, as it opens.
    QList<QAction *> windowList() const
    {
        QMenu *menu = main()->popupMenu(u("popWindows"));
        emit menu->aboutToShow();
        QList<QAction *> entries;
        for (QAction *action : menu->actions()) {
            if (action->objectName().startsWith(u("windowList")))
                entries.append(action);
        }
        return entries;
    }

    TestHome home;
    std::unique_ptr<Program> program;
};

QStringList names(Frmys &window)
{
    QStringList texts;
    for (int row = 0; row < window.model().rowCount(); ++row)
        texts.append(window.model().value(row, 2).toString());
    return texts;
}

} // namespace

// With 定额库维护 in front of the estimate window, 删除 and the other commands
// of the estimate's table are grey and, however reached, touch nothing of
// the table behind; the 窗口 menu lists both windows and brings the estimate
// forward, whose commands work again.
TEST(OrdinaryDay, TheCommandsActOnTheWindowInFront)
{
    OrdinaryDay day;
    Frmys *window = day.openRows();
    ASSERT_NE(window, nullptr);
    window->openTableBand(u("but3"));
    window->grid()->setCurrentIndex(window->model().index(0, 1));
    ASSERT_EQ(names(*window), QStringList({u("甲"), u("乙"), u("丙")}));
    for (const char *id : {"miEDelete", "miECopy", "miEinsert", "miEmove1", "miFyy"})
        EXPECT_TRUE(day.enabled(id)) << id;

    day.main()->tool(u("middek"))->trigger();
    auto *library = day.main()->findChild<Frmdek *>();
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(day.main()->frontWindow()->widget(), library);
    for (const QString &id : estimateWindowTools())
        EXPECT_FALSE(day.main()->tool(id)->isEnabled()) << qPrintable(id);
    // Save, the computation and the settings belong to the project, not to a window.
    for (const char *id : {"miFSave", "miEzjs", "miFname"})
        EXPECT_TRUE(day.enabled(id)) << id;
    day.answers().queueAnswer(Prompter::Answer::Yes);
    day.main()->OnToolClick(u("miEDelete"));
    EXPECT_TRUE(day.answers().texts().isEmpty()) << qPrintable(day.answers().texts().join(u("|")));
    EXPECT_EQ(names(*window), QStringList({u("甲"), u("乙"), u("丙")}));
    day.answers().clear();

    const QList<QAction *> entries = day.windowList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries.at(0)->text().contains(QDir::toNativeSeparators(day.home.file(u("我的工程/日常.qdrp"))))
        || entries.at(0)->text().contains(day.home.file(u("我的工程/日常.qdrp"))))
        << qPrintable(entries.at(0)->text());
    EXPECT_FALSE(entries.at(0)->isChecked());
    EXPECT_TRUE(entries.at(1)->text().endsWith(u("定额库维护")));
    EXPECT_TRUE(entries.at(1)->isChecked());

    entries.at(0)->trigger();
    ASSERT_EQ(day.main()->frontWindow()->widget(), window);
    EXPECT_TRUE(day.enabled("miEDelete"));
    day.answers().queueAnswer(Prompter::Answer::Yes);
    day.main()->tool(u("miEDelete"))->trigger();
    EXPECT_EQ(day.answers().texts(), QStringList {u("是否删除[TXL1-001 甲]子目?")});
    EXPECT_EQ(names(*window), QStringList({u("乙"), u("丙")}));
}

// Before any project is open, every command that needs one is grey and
// does nothing; a new project is saved before its first unit item exists.
// Its name, typed with "/" and quotes, stays as typed: only the file's
// name is made safe.
TEST(OrdinaryDay, WithoutAProjectItsCommandsAreGreyAndANewOneKeepsItsNameAndSaves)
{
    OrdinaryDay day;
    // What may be used without a project: opening or making one, the
    // conversions that make one, the libraries, price files and site, the
    // windows, the tools and the help.
    const QStringList free = QString::fromUtf8(
        "miFnew miFopen miFopenfile miFgc miFhbwj miFex miFsf miFExit miWss miWzy miWcd miWzc mifjsq mifgs miffh "
        "mifys mifsjf mifycl Tcd1 Tcd2 Tcd3 Tcd4 mifcolor miHbz miHdoc miHdoc1 miHday miHjc miHwz miHlive miHabout "
        "middek midjgk midjxk midflk midxxk midjgwj middown miExj miEfw miEqq miEvcd miEshop")
                                 .split(QLatin1Char(' '));
    QStringList live;
    for (const ToolSpec &tool : mainWindowTools()) {
        if (day.main()->tool(tool.id)->isEnabled() && !free.contains(tool.id))
            live << tool.id;
    }
    EXPECT_TRUE(live.isEmpty()) << qPrintable(live.join(u(" ")));
    for (const char *id : {"miEbcjg", "miEtycl", "miEdjjs", "miEdrjg", "miEygzxs", "miFSave", "miFSaveAs", "miEDelete",
                           "miEinsert", "miEjg", "miEzjs", "miFname", "miFyy", "miEopen", "miEbc", "miFexcel",
                           "miFpdf", "miEex", "miFyygc", "miEgcbl"})
        EXPECT_FALSE(day.enabled(id)) << id;
    day.program->scripts.answerAny([](QDialog &dialog) {
        ADD_FAILURE() << qPrintable(dialog.windowTitle());
        return int(QDialog::Rejected);
    });
    for (const char *id : {"miEbcjg", "miEtycl", "miEdjjs", "miEdrjg", "miEygzxs"})
        day.main()->OnToolClick(u(id));
    EXPECT_TRUE(day.answers().messages().isEmpty()) << qPrintable(day.answers().texts().join(u("|")));
    day.program->scripts.answerAny([](QDialog &) { return int(QDialog::Rejected); });

    const QString typed = u("光缆\"一期\"/二段");
    day.program->scripts.answer<Frmxd>([&](Frmxd &browser) {
        QTreeWidget *templates = browser.templateList();
        for (int i = 0; i < templates->topLevelItemCount(); ++i) {
            if (templates->topLevelItem(i)->text(0) == u("空白工程"))
                emit templates->itemClicked(templates->topLevelItem(i), 0);
        }
        browser.nameEdit()->setText(typed);
        browser.okButton()->click();
        return browser.result() == QDialog::Accepted;
    });
    day.main()->tool(u("miFnew"))->trigger();
    const QString file = day.home.file(u("我的工程/光缆\"一期\"_二段.qdrp"));
    ASSERT_TRUE(day.program->state.projectConnection.isOpen()) << qPrintable(day.answers().texts().join(u("|")));
    EXPECT_EQ(day.program->state.projectPath, file);
    EXPECT_EQ(day.program->state.rootItemName, typed);

    // The blank project has no unit item yet.
    EXPECT_TRUE(day.enabled("miFSave"));
    EXPECT_TRUE(day.enabled("miFSaveAs"));
    day.main()->tool(u("miFSave"))->trigger();
    ASSERT_TRUE(QFileInfo::exists(file)) << qPrintable(day.answers().texts().join(u("|")));
    Database saved;
    ASSERT_TRUE(saved.open(file, nullptr, Database::Access::ReadOnly));
    EXPECT_EQ(saved.queryValue(u("SELECT 项目名称 FROM gcxx WHERE 索引='01'")).toString(), typed);
}

// The wizard's new price file keeps the 编制依据 typed into it, and the
// shipped sample says in its own basis that it is a sample.
TEST(OrdinaryDay, ThePriceFileWizardKeepsTheTypedBasis)
{
    OrdinaryDay day;
    const QString basis = u("依据本市2024年第二季度通信工程材料信息价编制。");
    day.program->scripts.answer<Frmnewjg>([&](Frmnewjg &wizard) {
        wizard.nameBox()->setText(u("二季度"));
        wizard.basisBox()->setPlainText(basis);
        QTreeWidget *list = wizard.files()->list();
        EXPECT_GT(list->topLevelItemCount(), 0);
        list->setCurrentItem(list->topLevelItem(0));
        wizard.okButton()->click();
        return wizard.result() == QDialog::Accepted;
    });
    day.main()->tool(u("midjgwj"))->trigger();
    auto *editor = day.main()->findChild<Frmjgwj *>();
    ASSERT_NE(editor, nullptr) << qPrintable(day.answers().texts().join(u("|")));
    EXPECT_EQ(editor->fileName(), programFile(u("价格文件/二季度.qdpf")));
    EXPECT_EQ(editor->basisBox()->toPlainText(), basis);
    PriceFile made;
    ASSERT_TRUE(made.open(programFile(u("价格文件/二季度.qdpf"))));
    EXPECT_EQ(made.basis(), basis);

    PriceFile sample;
    ASSERT_TRUE(sample.open(programFile(u("价格文件/通信材料信息价2017.qdpf"))));
    EXPECT_TRUE(sample.basis().startsWith(u("样例价格文件"))) << qPrintable(sample.basis());
    EXPECT_FALSE(sample.basis().contains(u("第三季度")));
}

// 采用信息价 on 表一 says which tables it prices and asks for no file; on
// 表四 it prices them.
TEST(OrdinaryDay, MarketPricesOnATableTheyDoNotPriceSaySo)
{
    OrdinaryDay day;
    Frmys *window = day.openRows();
    ASSERT_NE(window, nullptr);
    bool asked = false;
    day.program->scripts.answer<Frmjg>([&](Frmjg &) {
        asked = true;
        return false;
    });
    window->openTableBand(u("but1"));
    ASSERT_EQ(day.program->state.currentTableKey, u("but11"));
    day.main()->tool(u("miEjg"))->trigger();
    EXPECT_EQ(day.answers().texts(), QStringList {tableNotPricedMessage()});
    EXPECT_FALSE(asked);

    day.answers().clear();
    window->openTableBand(u("but4"));
    day.main()->tool(u("miEjg"))->trigger();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(day.answers().texts().isEmpty());
}

// A disk that fills up under an edit: the message says so in Chinese, with
// the system's own words kept in brackets.
TEST(OrdinaryDay, TheSystemsWordsComeInChinese)
{
    OrdinaryDay day;
    Frmys *window = day.openRows();
    ASSERT_NE(window, nullptr);
    window->openTableBand(u("but3"));
    ASSERT_TRUE(day.program->state.projectConnection.exec(
        u("CREATE TEMP TRIGGER full_disk BEFORE UPDATE OF 数量 ON main.b3j "
          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    SqlTableModel &model = window->model();
    const QModelIndex cell = model.index(0, window->currentView().query.columnOf(u("数量")));
    auto *delegate = qobject_cast<CellDelegate *>(window->grid()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    std::unique_ptr<QWidget> editor(delegate->createEditor(window->grid()->viewport(), QStyleOptionViewItem(), cell));
    delegate->setEditorData(editor.get(), cell);
    static_cast<QLineEdit *>(editor.get())->setText(u("5"));
    delegate->setModelData(editor.get(), &model, cell);
    ASSERT_EQ(day.answers().messages().size(), 1);
    const QString shown = day.answers().texts().first();
    EXPECT_EQ(shown, u("当前数据无法保存！\n磁盘空间已满（database or disk is full）"));
    EXPECT_DOUBLE_EQ(
        day.program->state.projectConnection.queryValue(u("SELECT 数量 FROM b3j WHERE 项目名称='甲'")).toDouble(), 1);
}

namespace {

// A provincial bulletin: its title, then the usual two-line heading with
// 除税价 and 含税价 side by side, then the prices.
QString bulletin(const QString &path, const QVector<QStringList> &rows)
{
    WorkbookLayout layout;
    SheetLayout sheet;
    sheet.name = u("信息价");
    sheet.cells.push_back(SheetCell::textCell(0, 0, u("2024年第二季度通信工程主要材料信息价")));
    const QStringList heading {u("序号"), u("材料编码"), u("材料名称"), u("规格型号"), u("计量单位"),
                               u("含税单价(元)"), u("除税价(元)"), u("备注")};
    for (int c = 0; c < heading.size(); ++c)
        sheet.cells.push_back(SheetCell::textCell(1, c, heading.at(c)));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            bool number = false;
            const double value = rows.at(r).at(c).toDouble(&number);
            sheet.cells.push_back(number && (c == 5 || c == 6) ? SheetCell::numberCell(r + 2, c, value)
                                                               : SheetCell::textCell(r + 2, c, rows.at(r).at(c)));
        }
    }
    layout.sheets = {sheet};
    EXPECT_TRUE(writeWorkbook(layout, path));
    return path;
}

} // namespace

// 导入价格 as the user runs it from the price-file editor: the bulletin's
// headings name the code and the price without tax; the names the user
// changed are there again when the dialog opens anew; the codes no library
// knows are named, and only Yes imports them.
TEST(OrdinaryDay, APriceBulletinComesInWithItsUsualHeadings)
{
    OrdinaryDay day;
    const QString workbook = bulletin(day.home.file(u("二季度信息价.xlsx")),
                                      {{u("1"), u("GL001"), u("光缆"), u("GYTA-36B1"), u("m"), u("2.6"), u("2.3"), QString()},
                                       {u("2"), u("XX999"), u("未知材料"), QString(), u("个"), u("11.3"), u("10"), QString()}});
    day.program->scripts.answer<Frmnewjg>([&](Frmnewjg &wizard) {
        wizard.setTab(1);
        QTreeWidget *list = wizard.files()->list();
        list->setCurrentItem(list->topLevelItem(0));
        wizard.okButton()->click();
        return wizard.result() == QDialog::Accepted;
    });
    day.main()->tool(u("midjgwj"))->trigger();
    auto *editor = day.main()->findChild<Frmjgwj *>();
    ASSERT_NE(editor, nullptr);
    day.program->scripts.answer<QFileDialog>([&](QFileDialog &dialog) {
        dialog.selectFile(workbook);
        return true;
    });

    const QString none = u("无");
    QStringList suggested;
    day.program->scripts.answer<PriceImportDialog>([&](PriceImportDialog &dialog) {
        suggested = dialog.grid()->mapping();
        dialog.grid()->setMapping(2, u("名称"));
        dialog.grid()->setMapping(3, none);
        EXPECT_TRUE(dialog.preview());
        return false;
    });
    editor->tool(u("butdr"))->trigger();
    EXPECT_EQ(suggested, (QStringList {none, u("材料编号"), u("名称"), u("规格"), u("单位"), none, u("单价"), none}));

    QStringList reopened;
    QStringList unknown;
    day.program->scripts.answer<PriceImportDialog>([&](PriceImportDialog &dialog) {
        reopened = dialog.grid()->mapping();
        EXPECT_TRUE(dialog.preview());
        unknown = dialog.unknownCodes();
        EXPECT_TRUE(dialog.summary()->text().contains(u("1项材料编号不在定额库中"))) << qPrintable(dialog.summary()->text());
        day.answers().queueAnswer(Prompter::Answer::No);
        EXPECT_FALSE(dialog.importNow());
        day.answers().queueAnswer(Prompter::Answer::Yes);
        EXPECT_TRUE(dialog.importNow());
        return dialog.result() == QDialog::Accepted;
    });
    editor->tool(u("butdr"))->trigger();
    EXPECT_EQ(reopened, (QStringList {none, u("材料编号"), u("名称"), none, u("单位"), none, u("单价"), none}));
    EXPECT_EQ(unknown, QStringList {u("XX999")});
    ASSERT_GE(day.answers().texts().size(), 3);
    EXPECT_EQ(day.answers().texts().at(0), codesInNoLibraryQuestion({u("XX999")}));
    EXPECT_TRUE(day.answers().texts().at(0).contains(u("XX999")));
    double price = 0;
    EXPECT_TRUE(editor->priceFile().marketPrice(u("GL001"), &price));
    EXPECT_DOUBLE_EQ(price, 2.3);
    EXPECT_TRUE(editor->priceFile().marketPrice(u("XX999"), &price));
    EXPECT_DOUBLE_EQ(price, 10);
}

namespace {

// Counts the paintings and focus arrivals of the widgets it watches.
class WidgetEvents : public QObject
{
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    int count(QWidget *widget, QEvent::Type type) const { return m_counts.value({widget, type}); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::FocusIn)
            ++m_counts[{watched, event->type()}];
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<std::pair<QObject *, QEvent::Type>, int> m_counts;
};

} // namespace

// Quotas entered one after another into the maximised estimate window: the
// new row's quantity cell opens for typing with the focus in it, the grid
// repaints, and the item tree and the library panel are left alone (the
// focus never passes through the grid, whose focus repaints it whole, and
// a maximised window has no frame to repaint). Restored, the window has its frame again.
TEST(OrdinaryDay, AQuotaEntryRepaintsTheGridAndNotTheWindowAroundIt)
{
    OrdinaryDay day;
    Frmys *window = day.openRows();
    ASSERT_NE(window, nullptr);
    day.main()->resize(1200, 800);
    day.main()->show();
    day.main()->activateWindow();
    QApplication::setActiveWindow(day.main());
    window->openTableBand(u("but3"));
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->isMaximized());
    day.program->scripts.answer<Frmhs>([](Frmhs &d) {
        d.quantityBox()->setText(u("2"));
        d.okButton()->click();
        return true;
    });
    QTableView *grid = window->grid();
    grid->setCurrentIndex(window->model().index(2, 1));
    const int rows = window->model().rowCount();
    emit window->libraryPanel()->quotaActivated(u("TXL1-002"));
    QCoreApplication::processEvents();
    ASSERT_EQ(window->model().rowCount(), rows + 1);

    auto *tree = window->findChild<QWidget *>(u("Tree1_0"));
    ASSERT_NE(tree, nullptr);
    WidgetEvents events;
    for (QWidget *widget : {tree, static_cast<QWidget *>(window->libraryPanel()), static_cast<QWidget *>(grid),
                            grid->viewport()})
        events.watch(widget);
    emit window->libraryPanel()->quotaActivated(u("TXL1-002"));
    QCoreApplication::processEvents();
    ASSERT_EQ(window->model().rowCount(), rows + 2);

    const QModelIndex current = grid->currentIndex();
    EXPECT_EQ(window->model().value(current.row(), window->model().columnOf(u("定额编号"))).toString(), u("TXL1-002"));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(grid->viewport()->isAncestorOf(focus)) << focus->metaObject()->className();
    EXPECT_EQ(events.count(grid, QEvent::FocusIn), 0);
    EXPECT_GT(events.count(grid->viewport(), QEvent::Paint), 0);
    EXPECT_EQ(events.count(tree, QEvent::Paint), 0);
    EXPECT_EQ(events.count(window->libraryPanel(), QEvent::Paint), 0);

    const int frame = QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    EXPECT_EQ(sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub), 0);
    sub->showNormal();
    EXPECT_EQ(sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub), frame);
    EXPECT_GT(frame, 0);
}
