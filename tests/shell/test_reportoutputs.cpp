// What the program writes and shows of its reports, as the user meets it
// through the main window: previews that leave the project unchanged, every
// output reading current tables, and exports of two items that never write
// over each other and say where they went.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/frmys.h"
#include "exchange/ui/frmdcwj.h"
#include "platform/db/database.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/xlsx/workbookreader.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmtree.h"
#include "reports/outputfiles.h"
#include "reports/reportexport.h"
#include "reports/ui/frmview.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/pdftext.h"
#include "support/projectfixture.h"
#include "support/onefeeproject.h"
#include "support/startsequence.h"
#include "support/testhome.h"
#include "support/staleness.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPrinter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using QuadrelTest::TestHome;

namespace {

// The project 工程 with the unit items A1 线路 and A2 管道, one quota row
// each. A1 has a 表五甲 of one fee (2 × 150.5 at 6 % VAT) under its 总计 and
// a 表一 whose 总计 takes 表五甲; every computed amount is stored stale (0).
QString twoItemProject(const TestHome &home)
{
    return QuadrelTest::createProjectWithOneFee(home.file(u("我的工程/工程.qdrp")), 2, 150.5, true);
}

// The program started on the test's program folder with twoItemProject
// open, its questions answered by a scripted prompter (No unless queued).
class ReportOutputs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(seedProgramFolder());
        setTipsShownAtStartup(false);
        path = twoItemProject(home);
        start.start();
        QuadrelTest::holdStartSequence(start);
        main = start.mainWindow();
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        auto prompter = std::make_unique<ScriptedPrompter>();
        answers = prompter.get();
        main->setPrompter(std::move(prompter));
        ASSERT_EQ(main->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened)
            << qPrintable(answers->texts().join(u("|")));
        window = main->projects().window();
        ASSERT_NE(window, nullptr);
        reports = window->reportView();
        reports->setOpener([this](const QString &target) {
            opened.append(target);
            return openerWorks;
        });
    }
    void TearDown() override
    {
        delete main;
    }

    // The unit item code becomes the current one, clicked in the item tree.
    void chooseItem(const QString &code)
    {
        Frmtree *tree = window->itemTree();
        for (QTreeWidgetItemIterator it(tree->tree()); *it; ++it) {
            if ((*it)->data(0, Frmtree::CodeRole).toString() == code) {
                tree->tree()->setCurrentItem(*it);
                emit tree->tree()->itemClicked(*it, 0);
            }
        }
        ASSERT_EQ(state.currentItemCode, code);
    }

    // 标准Excel with only the template B1表一 ticked; the merged workbook.
    QString standardExcel()
    {
        QString merged;
        scripts.answer<Frmdcwj>([this, &merged](Frmdcwj &dialog) {
            dialog.tickAll(false);
            for (int i = 0; i < dialog.list()->count(); ++i) {
                if (dialog.list()->item(i)->text().startsWith(u("B1")))
                    dialog.list()->item(i)->setCheckState(Qt::Checked);
            }
            dialog.open = [this](const QString &target) {
                opened.append(target);
                return openerWorks;
            };
            merged = dialog.output();
            return true;
        });
        main->tool(u("miEex"))->trigger();
        return merged;
    }

    TestHome home;
    QString path;
    AppState state {Configuration::load()};
    Forgy start {state, QString()};
    ScriptedDialogs scripts;
    MDIForm1 *main = nullptr;
    ScriptedPrompter *answers = nullptr;
    Frmys *window = nullptr;
    Frmview *reports = nullptr;
    QStringList opened;
    bool openerWorks = true;
};

// Every text of the report on screen: boxes and cells of all pages.
QString shownText(const Frmview &view)
{
    QStringList texts;
    for (const ReportLayout &layout : view.shownLayouts()) {
        for (const ReportLaidPage &page : layout.pages) {
            for (const ReportLaidText &box : page.boxes)
                texts.append(box.text);
            for (const ReportLaidRow &row : page.rows)
                for (const ReportLaidCell &cell : row.cells)
                    texts.append(cell.text);
        }
    }
    return texts.join(u("|"));
}

// Every cell of a workbook as text, numbers with two decimals.
QString workbookText(const QString &file)
{
    WorkbookContents book;
    QString error;
    EXPECT_TRUE(readWorkbook(file, &book, &error)) << qPrintable(file) << qPrintable(error);
    QStringList texts;
    for (const ReadSheet &sheet : book.sheets)
        for (const ReadCell &cell : sheet.cells)
            texts << (cell.type == ReadCell::Type::Number ? QString::number(cell.number, 'f', 2) : cell.text);
    return texts.join(u("|"));
}

} // namespace

// Looking at reports renumbers 表三甲 and sums up the item tree in the
// working copy, but that is no edit: the close asks nothing.
TEST_F(ReportOutputs, PreviewingReportsLeavesNothingToSave)
{
    window->openTableBand(u("but6"));
    for (const char *name : {"表三甲", "项目汇总表", "表一"}) {
        state.pageNumber = 1;
        EXPECT_TRUE(reports->loadview(u(name))) << name;
    }
    // The preparation did write: 表三甲's row got its number.
    EXPECT_EQ(state.projectConnection.queryValue(u("SELECT 序号 FROM b3j WHERE 项目编号='A1'")).toString(), u("1"));
    EXPECT_TRUE(answers->messages().isEmpty()) << qPrintable(answers->texts().join(u("|")));
    ASSERT_TRUE(main->projects().session().closeProject());
    EXPECT_TRUE(answers->messages().isEmpty()) << qPrintable(answers->texts().join(u("|")));
}

// A fee changed behind 表一 (表二 left pending): whichever way the report
// leaves the program, it reads 表一 as computed now. Each case sets 勘察费's
// quantity anew; the total without tax is quantity × 150.5, with 6 % VAT
// × 1.06.
TEST_F(ReportOutputs, EveryOutputRunsThePendingComputationFirst)
{
    main->tool(u("miEzjs"))->trigger();
    ASSERT_NEAR(state.projectConnection.queryValue(u("SELECT 总价值_含税价 FROM b1 WHERE RecType=4")).toDouble(),
                319.06, 1e-9); // 2 × 150.5 = 301, + 18.06 VAT
    window->openTableBand(u("but6"));
    answers->setDefaultAnswer(Prompter::Answer::Yes);
    const QString base = u("工程_线路");

    const struct
    {
        const char *path;
        int quantity;
        const char *total; // what 表一 reads after the computation
        std::function<QString()> output; // the text or numbers it wrote
    } cases[] = {
        {"preview", 3, "478.59", [&] { // 451.5 + 27.09
             reports->loadview(u("表一"));
             return shownText(*reports);
         }},
        {"print", 4, "638.12", [&] { // 602 + 36.12
             const QString printed = home.file(u("printed.pdf"));
             reports->setPrinterSetup([&](QPrinter &printer, bool) {
                 printer.setOutputFormat(QPrinter::PdfFormat);
                 printer.setOutputFileName(printed);
                 return true;
             });
             reports->setTicked(u("表一"), true);
             reports->tool(u("butprint"))->trigger();
             return QuadrelTest::pdfText(printed);
         }},
        {"导出PDF", 5, "797.65", [&] { // 752.5 + 45.15
             main->tool(u("miFpdf"))->trigger();
             return QuadrelTest::pdfText(reportExportPath(base, 1, u("表一"), ReportExportKind::Pdf));
         }},
        {"导出EXCEL", 6, "957.18", [&] { // 903 + 54.18
             main->tool(u("miFexcel"))->trigger();
             return opened.isEmpty() ? QString() : workbookText(opened.last());
         }},
        // The template's 表一 as the form: 7 × 150.5 = 1053.5 without tax,
        // 1053.5 + 63.21 with it.
        {"标准Excel", 7, "1116.71", [&] {
             return workbookText(standardExcel());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(state.projectConnection.exec(u("UPDATE B5j SET 数量=? WHERE 费用名称='勘察费'"), {c.quantity}));
        setStale(state, StaleKind::Table2, true);
        answers->clear();
        const QString written = c.output();
        EXPECT_TRUE(written.contains(u(c.total))) << qPrintable(written);
        EXPECT_FALSE(stale(state, StaleKind::Table2));
    }
}

// The reports' workbook as the forms print: a sheet per form named by it,
// the cover and the explanation with their texts, every sheet one page
// wide with its pages numbered within the form in the footer alone; the
// forms repeat their title and header lines with the column head on every
// printed page.
TEST_F(ReportOutputs, TheReportWorkbookHoldsEachFormByName)
{
    main->tool(u("miEzjs"))->trigger();
    window->openTableBand(u("but6"));
    for (const char *name : {"封面", "编制说明", "表一", "表四甲 国内主要材料表"})
        reports->setTicked(u(name), true);
    answers->setDefaultAnswer(Prompter::Answer::Yes);
    main->tool(u("miFexcel"))->trigger();
    ASSERT_FALSE(opened.isEmpty()) << qPrintable(answers->texts().join(u("|")));
    WorkbookContents book;
    QString error;
    ASSERT_TRUE(readWorkbook(opened.last(), &book, &error)) << qPrintable(error);
    QStringList names;
    for (const ReadSheet &sheet : book.sheets) {
        SCOPED_TRACE(sheet.name.toStdString());
        names << sheet.name;
        EXPECT_TRUE(sheet.page.fitToPage);
        EXPECT_EQ(sheet.page.fitToWidth, 1);
        EXPECT_EQ(sheet.page.fitToHeight, 0);
        EXPECT_EQ(sheet.page.footer, u("&C第 &P 页"));
        EXPECT_EQ(sheet.page.firstPageNumber, 1);
        // A footer deeper than the bottom margin would not print.
        EXPECT_LT(sheet.page.footerMargin, sheet.page.marginBottom);
        EXPECT_FALSE(sheet.cells.empty());
        for (const ReadCell &cell : sheet.cells)
            EXPECT_FALSE(cell.text.contains(u("页")) || cell.text.contains(u("[#"))) << qPrintable(cell.text);
    }
    EXPECT_EQ(names, (QStringList {u("封面"), u("编制说明"), u("表一"), u("表四甲（主要材料）")}));
    // The forms: title (row 1), the two header lines and the column head
    // repeat; the last of them is the column head's last row.
    for (size_t form : {size_t(2), size_t(3)}) {
        const ReadSheet &sheet = book.sheets.at(form);
        SCOPED_TRACE(sheet.name.toStdString());
        EXPECT_EQ(sheet.page.repeatFirstRow, 0);
        ASSERT_GE(sheet.page.repeatLastRow, 3);
        const ReadCell *title = sheet.cell(0, 0);
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->text.contains(u("（表")));
        bool numerals = false;
        for (const ReadCell &cell : sheet.cells)
            numerals = numerals || (cell.row == sheet.page.repeatLastRow && cell.text == u("I"));
        EXPECT_TRUE(numerals) << "the column head ends the repeated rows";
        // Every column as wide as the form prints it, so that what fits its
        // cell on paper fits here: 表一's 表格编号 32 mm, the materials' 名称 55.
        const double expected = form == 2 ? 32 : 55;
        const auto column = std::find_if(sheet.columns.begin(), sheet.columns.end(),
                                         [](const ReadColumn &c) { return c.first <= 1 && 1 <= c.last; });
        ASSERT_NE(column, sheet.columns.end());
        EXPECT_TRUE(column->customWidth);
        // The file keeps the width with the cell's padding added.
        EXPECT_GE(mmFromColumnWidth(column->width), expected);
        EXPECT_LT(mmFromColumnWidth(column->width), expected + 2);
    }
    EXPECT_TRUE(workbookText(opened.last()).contains(u("编 制 说 明")));
    // 表一's 总计 with tax, as in the other outputs: 301 + 18.06.
    EXPECT_TRUE(workbookText(opened.last()).contains(u("319.06")));
}

// Two items exported to PDF and to both kinds of Excel, then the first item
// once more: every file is there, named by project, item and form; nothing
// is written over; each export names its folder and asks before opening.
TEST_F(ReportOutputs, ExportsOfTwoItemsAreAllKeptAndSayWhereTheyWent)
{
    window->openTableBand(u("but6"));
    reports->setTicked(u("表二"), true);
    reports->setTicked(u("表三甲"), true);
    const QString exportFolder = reportExportFolder();
    const QString projects = programFile(u("我的工程"));
    answers->setDefaultAnswer(Prompter::Answer::Yes);

    const auto exportItem = [&](const QString &code) {
        chooseItem(code);
        main->tool(u("miFpdf"))->trigger();
        main->tool(u("miFexcel"))->trigger();
        standardExcel();
    };
    exportItem(u("A1"));
    ASSERT_EQ(answers->messages().size(), 3) << qPrintable(answers->texts().join(u("|")));
    // The question names the folder and the files, and Yes opens what it
    // offers: the folder of the PDFs, the workbook itself.
    EXPECT_EQ(answers->messages().at(0).kind, ScriptedPrompter::Kind::YesNo);
    EXPECT_TRUE(answers->texts().at(0).contains(QDir::toNativeSeparators(exportFolder)));
    EXPECT_TRUE(answers->texts().at(0).contains(u("工程_线路_02表三甲.pdf")));
    EXPECT_TRUE(answers->texts().at(1).contains(u("工程_线路.xlsx")));
    EXPECT_EQ(opened, (QStringList {exportFolder, projects + u("/工程_线路.xlsx"),
                                    projects + u("/工程_线路_标准Excel.xlsx")}));
    exportItem(u("A2"));
    exportItem(u("A1"));

    QStringList pdfs = QDir(exportFolder).entryList({u("*.pdf")}, QDir::Files);
    pdfs.sort();
    EXPECT_EQ(pdfs, (QStringList {u("工程_管道_01表二.pdf"), u("工程_管道_02表三甲.pdf"), u("工程_线路_01表二(2).pdf"),
                                  u("工程_线路_01表二.pdf"), u("工程_线路_02表三甲(2).pdf"),
                                  u("工程_线路_02表三甲.pdf")}));
    QStringList books = QDir(projects).entryList({u("*.xlsx")}, QDir::Files);
    books.sort();
    EXPECT_EQ(books, (QStringList {u("工程_管道.xlsx"), u("工程_管道_标准Excel.xlsx"), u("工程_线路(2).xlsx"),
                                   u("工程_线路.xlsx"), u("工程_线路_标准Excel(2).xlsx"),
                                   u("工程_线路_标准Excel.xlsx")}));
    // The export folder keeps no parts of the merged workbooks.
    EXPECT_TRUE(QDir(exportFolder).entryList({u("*.xlsx")}, QDir::Files).isEmpty());
}

// A print that goes to a PDF file (on a machine without a printer every
// print does, through the print dialog) is named by project, item and form
// in the export folder, as the exports are: the form on screen alone, or
// the ticked forms together; a file already there is kept; the user is told
// where it went.
TEST_F(ReportOutputs, APrintToAFileIsNamedByProjectItemAndForm)
{
    window->openTableBand(u("but6"));
    ASSERT_TRUE(reports->loadview(u("表一")));
    reports->setDefaultPrinterProbe([] { return false; });
    QStringList offered;
    QList<bool> dialogs;
    reports->setPrinterSetup([&](QPrinter &printer, bool dialog) {
        // The dialog accepted as it came: without a printer it prints to the file offered.
        offered << printer.outputFileName();
        dialogs << dialog;
        return true;
    });
    const QString folder = reportExportFolder();
    reports->tool(u("butprint"))->trigger();
    reports->tool(u("butprint"))->trigger();
    reports->setTicked(u("表一"), true);
    reports->setTicked(u("表二"), true);
    reports->tool(u("butprint"))->trigger();
    EXPECT_EQ(offered, (QStringList {folder + u("/工程_线路_01表一.pdf"), folder + u("/工程_线路_01表一(2).pdf"),
                                     folder + u("/工程_线路_报表.pdf")}));
    EXPECT_EQ(dialogs, (QList<bool> {true, true, true}));
    for (const QString &file : offered)
        EXPECT_GT(QFileInfo(file).size(), 0) << qPrintable(file);
    ASSERT_EQ(answers->messages().size(), 3) << qPrintable(answers->texts().join(u("|")));
    EXPECT_TRUE(answers->texts().at(0).contains(QDir::toNativeSeparators(folder)));
    EXPECT_TRUE(answers->texts().at(0).contains(u("工程_线路_01表一.pdf")));
    // Nothing lands in the program folder itself.
    EXPECT_TRUE(QDir(programFolder()).entryList({u("*.pdf")}, QDir::Files).isEmpty());
}

// Without a program to open the folder the user is told so, with the
// folder named; No opens nothing.
TEST_F(ReportOutputs, AFolderThatCannotBeOpenedIsNamedInAMessage)
{
    window->openTableBand(u("but6"));
    reports->setTicked(u("表一"), true);
    answers->queueAnswer(Prompter::Answer::No);
    main->tool(u("miFpdf"))->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(answers->messages().size(), 1);

    openerWorks = false;
    answers->clear();
    answers->queueAnswer(Prompter::Answer::Yes);
    main->tool(u("miFpdf"))->trigger();
    EXPECT_EQ(opened, QStringList {reportExportFolder()});
    ASSERT_EQ(answers->messages().size(), 2) << qPrintable(answers->texts().join(u("|")));
    EXPECT_EQ(answers->messages().at(1).kind, ScriptedPrompter::Kind::Exclamation);
    EXPECT_EQ(answers->texts().at(1), cannotOpenMessage(reportExportFolder(), reportExportFolder()));
    EXPECT_TRUE(answers->texts().at(1).contains(QDir::toNativeSeparators(reportExportFolder())));
}

// A pending computation that fails is shown and nothing goes out on stale
// figures: the preview stays as it was, no PDF and no workbook is written.
TEST_F(ReportOutputs, AFailingPendingComputationIsShownAndStopsTheOutput)
{
    window->openTableBand(u("but6"));
    reports->setTicked(u("表一"), true);
    ASSERT_TRUE(state.projectConnection.exec(u(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.b1 BEGIN SELECT RAISE(ABORT, '表一写入失败'); END")));
    const struct
    {
        const char *path;
        std::function<void()> output;
    } cases[] = {
        {"preview", [&] { EXPECT_FALSE(reports->loadview(u("表一"))); }},
        {"导出PDF", [&] { main->tool(u("miFpdf"))->trigger(); }},
        {"导出EXCEL", [&] { main->tool(u("miFexcel"))->trigger(); }},
        {"标准Excel", [&] { EXPECT_TRUE(standardExcel().isEmpty()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        setStale(state, StaleKind::Table2, true);
        answers->clear();
        c.output();
        ASSERT_EQ(answers->messages().size(), 1) << qPrintable(answers->texts().join(u("|")));
        EXPECT_EQ(answers->messages().first().kind, ScriptedPrompter::Kind::Exclamation);
        EXPECT_TRUE(answers->texts().first().contains(u("表一写入失败"))) << qPrintable(answers->texts().first());
        EXPECT_TRUE(stale(state, StaleKind::Table2));
    }
    EXPECT_TRUE(QDir(reportExportFolder()).entryList({u("*.pdf")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(programFile(u("我的工程"))).entryList({u("*.xlsx")}, QDir::Files).isEmpty());
    ASSERT_TRUE(state.projectConnection.exec(u("DROP TRIGGER temp.refuse")));
}
