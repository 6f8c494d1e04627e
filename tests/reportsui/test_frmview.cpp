// The report pane on a project made from the blank template: its tree, the
// preview of the selected report, printing and export of the ticked reports.
#include "computeproject.h"

#include "common/programfolder.h"
#include "engine/feeformulas.h"
#include "engine/fullcomputation.h"
#include "common/rowkinds.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/xlsx/workbookreader.h"
#include "reports/reportexport.h"
#include "reports/ui/frmnew.h"
#include "reports/ui/frmview.h"
#include "endlessquery.h"
#include "reports/reportpreparation.h"
#include "support/hangguard.h"
#include "support/pdftext.h"
#include "support/staleness.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

// Walks every item of the tree depth first, children included, and returns the first whose
// column-0 text equals name. When no item matches it returns nullptr, so callers must check it
// before they dereference it.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &name)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == name)
            return *it;
    }
    return nullptr;
}

// A project from the blank template, its item T1 computed:
//  表三甲: one quota row of 12.5 skilled days (结算技工 12.50).
//  表二: 技工费 12.5 × 114 = 1425, 直接费 and the root 建筑安装工程费 1425.
class ReportPane : public ::testing::Test
{
protected:
    // Builds the fixture in a fixed order. The program folder is seeded first, then item and table
    // rows are inserted and computed, fee totals are loaded into p.totals, and the file opener is
    // replaced. The report tree is loaded last, once the data it reports on is in place.
    void SetUp() override
    {
        // A fatal failure inside SetUp stops GoogleTest from running the test body, so no test
        // runs on a half-built project.
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        QString error;
        ASSERT_TRUE(seedProgramFolder(&error)) << error.toStdString();
        p.state.vatMode.clear();
        // The project file's base name 样例 becomes the title part of export names. With the item 线路
        // it gives 样例_线路.xlsx, as the export test expects.
        p.state.projectPath = p.home.file(u("我的工程/样例.qdrp"));
        p.state.currentItemName = u("[T1]线路");
        p.insert("gcxx", row({{"索引", u("010101")}, {"项目编号", u("T1")}, {"项目名称", u("[T1]线路")}}));
        // 12.5 skilled days is what the fee formula uses: 12.5 × 114 = 1425. The preview prints
        // the value with two decimals as 12.50.
        p.insert("b3j", row({{"定额编号", u("TXL1-002")}, {"结算技工", 12.5}, {"结算普工", 4}}));
        // Marker rows for the subtotal, total and grand total, told apart by their MainSORT and
        // SUBSORT kinds rather than by their names.
        p.insert("b3j", row({{"项目名称", u("小计")}, {"MainSORT", B3jMainSort::Subtotal}, {"SUBSORT", B3jSubSort::Subtotal}}));
        p.insert("b3j", row({{"项目名称", u("合计")}, {"MainSORT", B3jMainSort::Total}, {"SUBSORT", B3jSubSort::Total}}));
        p.insert("b3j", row({{"项目名称", u("总计")}, {"MainSORT", B3jMainSort::GrandTotal}, {"SUBSORT", B3jSubSort::GrandTotal}}));
        // The 表二 fee rows form a tree through base: the root, then 直接费 (numbered 一), then 技工费. The
        // root's rule 一 refers to the row numbered 一, so 1425 flows from 技工费 up through 直接费 to the
        // root.
        const qint64 root = p.insert("b2", row({{"费用名称", u("建筑安装工程费")}, {"依据和算法", u("一")},
                                                {"OPTION", B2Option::Root}, {"sort", 1}}));
        const qint64 direct = p.insert("b2", row({{"序号", u("一")}, {"费用名称", u("直接费")}, {"OPTION", 1},
                                                  {"sort", 2}, {"base", root}}));
        p.insert("b2", row({{"费用名称", u("技工费")}, {"依据和算法", u("技工总工日×114")}, {"OPTION", 2}, {"sort", 3},
                            {"base", direct}}));
        p.writeTable1();
        setStale(p.state, StaleKind::Table1, true);
        // Runs the full computation for the current item into p.totals. Any error text becomes the
        // failure message.
        ASSERT_TRUE(
            jsall(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
            << error.toStdString();
        // Reloads the fee totals into p.totals, the same object the view was built on.
        ASSERT_TRUE(LoadFeeTotals(p.state.projectConnection, p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        // Records each path the view would open instead of opening it. It returns true so the view
        // behaves as though opening succeeded.
        view.setOpener([this](const QString &path) {
            opened.append(path);
            return true;
        });
        ASSERT_TRUE(view.LoadReportTree());
    }

    // Members initialise in declaration order, so p exists before view takes references to p.state
    // and p.totals, and p is destroyed after view.
    ComputeProject p;
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    Frmview view {p.state, p.totals, prompter, dialogs};
    QStringList opened;
};

} // namespace

TEST_F(ReportPane, ListsTheProjectsReportsWithTickBoxesForReportsOnly)
{
    QStringList reports, folders;
    for (QTreeWidgetItemIterator it(view.tree()); *it; ++it) {
        // Only report nodes carry the user-checkable flag; folder nodes lack it, which splits the
        // tree into reports and folders.
        const bool tickable = (*it)->flags() & Qt::ItemIsUserCheckable;
        (tickable ? reports : folders).append((*it)->text(0));
    }
    EXPECT_EQ(reports.size(), 18);
    EXPECT_EQ(folders, (QStringList {u("单项工程报表"), u("建设项目报表")}));
    EXPECT_EQ(node(view.tree(), u("项目汇总表"))->parent()->text(0), u("建设项目报表"));
    ASSERT_NE(view.tree()->currentItem(), nullptr);
    // After loading, the cover is the current item.
    EXPECT_EQ(view.tree()->currentItem()->text(0), u("封面"));
    // Nothing is ticked on load.
    EXPECT_TRUE(view.tickedReports().isEmpty());
    EXPECT_TRUE(view.tool(u("butset"))->isEnabled());

    // The project closes: nothing of it stays in the pane.
    // The cover reads no rows, and says nothing about it.
    view.showReports();
    EXPECT_EQ(view.shownReport(), u("封面"));
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u("|")).toStdString();
    // Releasing the project empties the tree, the laid-out pages and the shown report name.
    view.releaseProject();
    EXPECT_EQ(view.tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(view.shownLayouts().isEmpty());
    EXPECT_TRUE(view.shownReport().isEmpty());
}

TEST_F(ReportPane, ClickingTable3APreviewsTheItemsRows)
{
    // Page number 7 is set beforehand so the click can be seen resetting it to 1.
    p.state.pageNumber = 7;
    QTreeWidgetItem *item = node(view.tree(), u("表三甲"));
    ASSERT_NE(item, nullptr);
    // Emitting itemClicked stands in for a mouse click and runs the same slot.
    emit view.tree()->itemClicked(item, 0);
    EXPECT_EQ(p.state.pageNumber, 1);
    EXPECT_EQ(view.shownReport(), u("表三甲"));
    ASSERT_EQ(view.shownLayouts().size(), 1);
    const ReportLayout &layout = view.shownLayouts().front();
    ASSERT_GE(layout.pageCount(), 1);
    EXPECT_EQ(layout.firstPageNumber, 1);
    QStringList texts;
    // Only the first page's cells are gathered; the one quota row fits there.
    for (const ReportLaidRow &row : layout.pages.front().rows) {
        for (const ReportLaidCell &cell : row.cells)
            texts.append(cell.text);
    }
    EXPECT_TRUE(texts.contains(u("TXL1-002"))) << texts.join(u("|")).toStdString();
    EXPECT_TRUE(texts.contains(u("12.50")));
    EXPECT_GE(view.preview()->pageCount(), 1);
    EXPECT_TRUE(prompter.messages().isEmpty());

    // A folder leaves the report on screen.
    emit view.tree()->itemClicked(node(view.tree(), u("单项工程报表")), 0);
    EXPECT_EQ(view.shownReport(), u("表三甲"));
}

TEST_F(ReportPane, BoldBordersAndBlankRowsChangeTheLayout)
{
    // The report is both loaded and current before the toolbar buttons are pressed.
    ASSERT_TRUE(view.loadview(u("表三甲")));
    view.tree()->setCurrentItem(node(view.tree(), u("表三甲")));
    // Counts laid rows with a negative dataRow, meaning rows with no data row behind them, across
    // every page of the first layout.
    const auto blankRows = [this] {
        int blank = 0;
        for (const ReportLaidPage &page : view.shownLayouts().front().pages) {
            for (const ReportLaidRow &row : page.rows)
                blank += row.dataRow < 0 ? 1 : 0;
        }
        return blank;
    };
    EXPECT_EQ(view.shownLayouts().front().borderWidth, 1);
    EXPECT_EQ(blankRows(), 0);
    // butbold raises the border width from 1 to 2.
    view.tool(u("butbold"))->trigger();
    EXPECT_EQ(view.shownLayouts().front().borderWidth, 2);
    view.tool(u("butblank"))->trigger();
    EXPECT_GT(blankRows(), 0);
    // Pressing butbold and butblank a second time each reverts its effect, so the layout returns
    // to width 1 with no blank rows.
    view.tool(u("butbold"))->trigger();
    view.tool(u("butblank"))->trigger();
    EXPECT_EQ(view.shownLayouts().front().borderWidth, 1);
    EXPECT_EQ(blankRows(), 0);
}

TEST_F(ReportPane, PageKeysTurnThePreviewsPages)
{
    // 80 extra quota rows, with sort values 2 to 81, make the preview run past one page.
    for (int i = 0; i < 80; ++i)
        p.insert("b3j", row({{"定额编号", u("TXL1-002")}, {"项目名称", u("测量 %1").arg(i)}, {"sort", i + 2}}));
    ASSERT_TRUE(view.loadview(u("表三甲")));
    ASSERT_GE(view.preview()->pageCount(), 2);
    // Key presses go to the preview's inner QGraphicsView, since that widget receives them.
    auto *pages = view.preview()->findChild<QGraphicsView *>();
    ASSERT_NE(pages, nullptr);
    // Preview pages count from 1; page 1 is the first.
    view.preview()->setCurrentPage(1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(pages, &down);
    EXPECT_EQ(view.preview()->currentPage(), 2);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QCoreApplication::sendEvent(pages, &up);
    EXPECT_EQ(view.preview()->currentPage(), 1);
}

TEST_F(ReportPane, AnExportWithNothingTickedTakesTheDefaultSetIntoOneWorkbook)
{
    // Every question the export asks is answered Yes.
    prompter.setDefaultAnswer(Prompter::Answer::Yes);
    // With nothing ticked, the export ticks the default set checked below and merges it into one
    // workbook named after the project and item.
    const QString merged = view.dcexcel(ReportExportKind::Excel);
    EXPECT_EQ(view.tickedReports(),
              (QStringList {u("封面"), u("表一"), u("表二"), u("表三甲"), u("表三乙"), u("表三丙"),
                            u("表四甲 国内主要材料表"), u("表五甲 工程其他费用")}));
    // The project's title, "_" and the item's name after its code.
    EXPECT_EQ(merged, programFile(u("我的工程/样例_线路.xlsx")));
    EXPECT_EQ(opened, QStringList {merged});
    WorkbookContents book;
    QString error;
    ASSERT_TRUE(readWorkbook(merged, &book, &error)) << error.toStdString();
    // One sheet per default report, eight in all.
    ASSERT_EQ(book.sheets.size(), 8u);
    bool fees = false;
    // Sheet 2 is the third report, 表二, where the computed 1425 must appear as a number cell rather
    // than as text.
    for (const ReadCell &cell : book.sheets.at(2).cells)
        fees = fees || (cell.type == ReadCell::Type::Number && cell.number == 1425);
    EXPECT_TRUE(fees) << book.sheets.at(2).name.toStdString();
    // The merge took the exported workbooks.
    EXPECT_TRUE(QDir(reportExportFolder()).entryList({u("*.xlsx")}, QDir::Files).isEmpty());
}

// Each form numbers its own pages, 第 1 页 共 1 页, whatever place it takes
// in the batch.
TEST_F(ReportPane, TickedReportsGoToPdfWithTheirAmountsAndPageNumbersOfTheirOwn)
{
    prompter.setDefaultAnswer(Prompter::Answer::Yes);
    view.setTicked(u("表二"), true);
    view.setTicked(u("表三甲"), true);
    // A PDF export returns the export folder, not a file, and hands that folder to the opener.
    EXPECT_EQ(view.dcexcel(ReportExportKind::Pdf), reportExportFolder());
    EXPECT_EQ(opened, QStringList {reportExportFolder()});
    // Export file names carry the title, the report's place in the batch and its name: 表二 is first
    // and 表三甲 second.
    const QString fees = QuadrelTest::pdfText(reportExportPath(u("样例_线路"), 1, u("表二"), ReportExportKind::Pdf));
    for (const char *text : {"技工费", "1425.00", "第1页共1页"})
        EXPECT_TRUE(fees.contains(u(text))) << text << "\n" << fees.toStdString();
    const QString quotas = QuadrelTest::pdfText(reportExportPath(u("样例_线路"), 2, u("表三甲"), ReportExportKind::Pdf));
    for (const char *text : {"TXL1-002", "12.50", "第1页共1页"})
        EXPECT_TRUE(quotas.contains(u(text))) << text << "\n" << quotas.toStdString();
    EXPECT_FALSE(quotas.contains(u("第2页"))) << quotas.toStdString();
}

TEST_F(ReportPane, PrintingTakesTheTickedReportsInOneJobOrAsksForTheReportOnScreen)
{
    const QString out = p.home.file(u("printed.pdf"));
    QVector<bool> asked;
    // The probe reports that a default printer exists, so the ticked-reports job is expected to
    // skip the dialog.
    view.setDefaultPrinterProbe([] { return true; });
    // The printer setup records whether a dialog was asked for and sends the job to a PDF file, so
    // the printed text can be read back.
    view.setPrinterSetup([&](QPrinter &printer, bool dialog) {
        asked.append(dialog);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return true;
    });
    view.setTicked(u("表二"), true);
    view.setTicked(u("表三甲"), true);
    view.tool(u("butprint"))->trigger();
    EXPECT_EQ(asked, QVector<bool> {false});
    const QString both = QuadrelTest::pdfText(out);
    for (const char *text : {"1425.00", "12.50"})
        EXPECT_TRUE(both.contains(u(text))) << text << "\n" << both.toStdString();
    // Each form carries its own page line, so the text 第1页共1页 occurs twice in the joined job.
    EXPECT_EQ(both.count(u("第1页共1页")), 2) << both.toStdString();

    // With no report ticked, printing falls back to the report on screen. That path asks for the
    // dialog, recorded as true.
    view.setTicked(u("表二"), false);
    view.setTicked(u("表三甲"), false);
    ASSERT_TRUE(view.loadview(u("表二")));
    // The old output is removed so the second read sees only the new job.
    QFile::remove(out);
    view.tool(u("butprint"))->trigger();
    EXPECT_EQ(asked, (QVector<bool> {false, true}));
    const QString one = QuadrelTest::pdfText(out);
    EXPECT_TRUE(one.contains(u("1425.00")));
    EXPECT_FALSE(one.contains(u("TXL1-002")));
}

// The pane's own print and export stop at a ticked report whose query
// never ends: nothing is printed or written, and the user is told.
TEST_F(ReportPane, PrintAndExportStopAtAnEndlessQueryAndOutputNothing)
{
    // The endless report's template text goes into the bg column with an empty path.
    ReportTemplate endless;
    endless.query = QuadrelTest::endlessReportQuery();
    endless.table = u("B3J");
    ASSERT_TRUE(p.state.projectConnection.exec(u("INSERT INTO bb (syid, lb, mc, path, bg, note) VALUES ('99', 1, '无尽', '', ?, '')"),
                                               {QString::fromUtf8(endless.toText())}));
    // The tree is reloaded so the new bb row appears in it.
    ASSERT_TRUE(view.LoadReportTree());
    view.setTicked(u("表二"), true);
    view.setTicked(u("无尽"), true);
    // The step box is stopped a moment after it appears, as though the user pressed 取消.
    prompter.stopStepsAfter(cancellableStepDelayMs + 200);
    prompter.setDefaultAnswer(Prompter::Answer::Yes);
    int printed = 0;
    view.setDefaultPrinterProbe([] { return true; });
    // Counts setup calls and declines each one. The count must stay 0, showing that the stop comes
    // before any printer is set up.
    view.setPrinterSetup([&printed](QPrinter &, bool) {
        ++printed;
        return false;
    });
    const struct
    {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"print", [this] { view.tool(u("butprint"))->trigger(); }},
        {"pdf", [this] { EXPECT_TRUE(view.dcexcel(ReportExportKind::Pdf).isEmpty()); }},
        {"excel", [this] { EXPECT_TRUE(view.dcexcel(ReportExportKind::Excel).isEmpty()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that texts() holds only that case's messages.
        prompter.clear();
        {
            // Fails the case after 30 seconds rather than letting the endless query hang the run.
            QuadrelTest::HangGuard guard(std::chrono::seconds(30), c.name);
            c.run();
        }
        EXPECT_EQ(prompter.texts(), QStringList {reportQueryCancelledMessage()});
        ASSERT_FALSE(prompter.steps().isEmpty());
        EXPECT_TRUE(prompter.steps().last().stopped);
    }
    EXPECT_EQ(printed, 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(QDir(reportExportFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(programFile(u("我的工程/样例_线路.xlsx"))));
}

TEST_F(ReportPane, TheReportDialogAddsAReportAfterTheSelectedOneAndRefusesATakenName)
{
    ScriptedDialogs scripts;
    // The selected report fixes where a new one goes: directly after it.
    view.tree()->setCurrentItem(node(view.tree(), u("表二")));
    const QString form = programFile(u("报表文件/表三甲.qdrt"));
    QStringList refused;
    // The first entry reuses the taken name 表一 and is refused. The message is captured, then a
    // free name is confirmed.
    scripts.answer<Frmnew>([&](Frmnew &dialog) {
        dialog.setEntry({u("表一"), form, QString()});
        if (dialog.confirm())
            return true;
        refused = prompter.texts();
        dialog.setEntry({u("我的表三"), form, u("备注")});
        return dialog.confirm();
    });
    view.tool(u("butnew"))->trigger();
    EXPECT_EQ(refused, QStringList {u("新建[表一],已经存在！")});
    QTreeWidgetItem *added = node(view.tree(), u("我的表三"));
    ASSERT_NE(added, nullptr);
    QTreeWidgetItem *parent = added->parent();
    ASSERT_NE(parent, nullptr);
    // The sibling just before the new node is 表二, the report selected when the dialog opened.
    EXPECT_EQ(parent->child(parent->indexOfChild(added) - 1)->text(0), u("表二"));
    EXPECT_EQ(view.shownReport(), u("我的表三"));
}

TEST_F(ReportPane, PropertiesRenameTheSelectedReportAndSaveWritesItsTemplate)
{
    ScriptedDialogs scripts;
    view.tree()->setCurrentItem(node(view.tree(), u("表二")));
    ReportEntryInput shown;
    scripts.answer<Frmnew>([&](Frmnew &dialog) {
        // Captures what the dialog showed for the selected report before renaming it. The path
        // stays unchanged.
        shown = dialog.entry();
        dialog.setEntry({u("表二 费用"), shown.path, QString()});
        return dialog.confirm();
    });
    view.tool(u("butopen"))->trigger();
    EXPECT_EQ(shown.name, u("表二"));
    EXPECT_EQ(shown.path, u("表二.qdrt"));
    EXPECT_EQ(node(view.tree(), u("表二")), nullptr);
    ASSERT_NE(node(view.tree(), u("表二 费用")), nullptr);
    EXPECT_EQ(view.shownReport(), u("表二 费用"));

    const QString saved = p.home.file(u("费用.qdrt"));
    // The queued path answers the save dialog that butsave opens.
    dialogs.queuePath(saved);
    view.tool(u("butsave"))->trigger();
    ReportTemplate copy;
    QString error;
    ASSERT_TRUE(copy.loadFromFile(saved, &error)) << error.toStdString();
    EXPECT_EQ(copy.query, u("select 序号,费用名称,依据和算法,合计 from b2 order by sort"));
}

namespace {

// A template cut off in the middle, as a failed copy leaves it: the third
// line opens the page object and the file ends inside it.
const char cutOffTemplate[] = "{\n  \"format\": \"qdrt\",\n  \"page\": { \"size\": \"A4\"";

// Writes the cut-off text into the program's 报表文件 folder. It returns the path whether or not the
// write succeeded.
QString writeCutOffTemplate(const QString &name)
{
    const QString path = programFile(u("报表文件/") + name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(cutOffTemplate);
    return path;
}

} // namespace

// A template the program cannot read never enters the list: 确定 is refused
// with the file and the place of the fault, and the dialog stays open.
TEST_F(ReportPane, TheReportDialogRefusesATemplateItCannotRead)
{
    ScriptedDialogs scripts;
    const QString cut = writeCutOffTemplate(u("半截.qdrt"));
    // The file ends after `  "page": { "size": "A4"` (24 characters) on
    // line 3: it breaks off at column 25.
    const struct
    {
        const char *name;
        QString path;
        QString message;
    } cases[] = {
        {"cut off", cut, u("报表模板文件[") + cut + u("]：不是报表模板：第3行第25列，内容不完整，文件在此处中断")},
        {"missing", u("无此模板.qdrt"), u("找不到报表模板文件：无此模板.qdrt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        // Each case starts with 表二 selected and shown, so the final check can see that a refused
        // entry leaves it on screen.
        view.tree()->setCurrentItem(node(view.tree(), u("表二")));
        ASSERT_TRUE(view.loadview(u("表二")));
        bool stayedOpen = false;
        scripts.answer<Frmnew>([&](Frmnew &dialog) {
            dialog.setEntry({u("坏表"), c.path, QString()});
            // confirm returning false means the dialog stayed open. The callback then reports it
            // as not accepted.
            stayedOpen = !dialog.confirm();
            return !stayedOpen;
        });
        view.tool(u("butnew"))->trigger();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(prompter.texts().join(u("|")).toStdString(), c.message.toStdString());
        EXPECT_EQ(node(view.tree(), u("坏表")), nullptr);
        EXPECT_EQ(view.shownReport(), u("表二"));
    }
}

// Three reports ticked, one of them with a template cut off since it was
// listed: the other two are written and the message names the third.
TEST_F(ReportPane, AnExportNamesTheReportsItCouldNotWrite)
{
    const QString cut = writeCutOffTemplate(u("半截.qdrt"));
    // Finds 表三甲's id in bb so the bad report is added right after it.
    const qint64 after = p.state.projectConnection.queryValue(u("SELECT id FROM bb WHERE mc=?"), {u("表三甲")}).toLongLong();
    ASSERT_EQ(addReport(p.state.projectConnection, after, {u("坏表"), cut, QString()}), ReportEditStatus::Done);
    ASSERT_TRUE(view.LoadReportTree());
    const QString unwritten = u("下列报表无法读取，没有输出：\n坏表：报表模板文件[") + cut
                              + u("]：不是报表模板：第3行第25列，内容不完整，文件在此处中断");
    for (const ReportExportKind kind : {ReportExportKind::Pdf, ReportExportKind::Excel}) {
        SCOPED_TRACE(kind == ReportExportKind::Pdf ? "pdf" : "excel");
        prompter.clear();
        // Every question after the export is answered No.
        prompter.setDefaultAnswer(Prompter::Answer::No);
        // The ticks are set again on each pass, once for PDF and once for Excel.
        for (const char *name : {"表二", "表三甲", "坏表"})
            view.setTicked(u(name), true);
        view.dcexcel(kind);
        ASSERT_FALSE(prompter.texts().isEmpty());
        // The first message lists only the report that could not be read, together with the parse
        // fault from its template.
        EXPECT_EQ(prompter.texts().first().toStdString(), unwritten.toStdString());
    }
    // The PDF files written in the first pass remain for the two readable reports.
    EXPECT_TRUE(QFileInfo::exists(reportExportPath(u("样例_线路"), 1, u("表二"), ReportExportKind::Pdf)));
    EXPECT_TRUE(QFileInfo::exists(reportExportPath(u("样例_线路"), 2, u("表三甲"), ReportExportKind::Pdf)));
}
