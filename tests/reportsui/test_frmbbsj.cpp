// The report designer window opened from the report pane: closing and its
// question, saving into the project and over the template file, opening and
// saving template files, the query check, and one whole road from a project
// to a PDF that prints the changed report.
#include "computeproject.h"

#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmys.h"
#include "platform/db/database.h"
#include "platform/report/designer/reportdesigner.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "reports/reportdesign.h"
#include "reports/reportexport.h"
#include "reports/ui/frmbbsj.h"
#include "reports/ui/frmview.h"
#include "endlessquery.h"
#include "reports/reportpreparation.h"
#include "support/hangguard.h"
#include "support/pdftext.h"
#include "support/estimatewindow.h"
#include "support/testhome.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// Walks every item of the tree depth-first with QTreeWidgetItemIterator and returns the first
// whose column-0 text equals name. If two nodes share a name, the one met first in that order
// wins.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &name)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == name)
            return *it;
    }
    // A null result lets callers stop on ASSERT_NE before using the item. select() does this for
    // every report it clicks.
    return nullptr;
}

// Returns the whole file, or an empty array when it cannot be opened. SetUp's
// ASSERT_FALSE(isEmpty()) therefore fails when the template file is missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of the header cell over column of the first page.
QString headerText(const ReportLayout &layout, int row, int column)
{
    // Only the first page's header cells are searched, so callers must pass a layout with at least
    // one page.
    for (const ReportLaidCell &cell : layout.pages.front().headerCells) {
        if (cell.row == row && cell.column == column)
            return cell.text;
    }
    // A recognisable text makes a missing cell fail the comparison visibly instead of matching an
    // empty caption.
    return QStringLiteral("<none>");
}

// A project from the blank template; item T1 with two quota rows, item T2
// with one. 表三甲's template: column 2 is 项目名称 (87 mm), printed under
// the header cell of row 0.
class DesignerTest : public ::testing::Test
{
    // The handler that design() registers for Frmbbsj runs through this object while the designer
    // dialog is open.
    ScriptedDialogs scripts;
protected:
    void SetUp() override
    {
        // SetUp runs in this order: the project is ready, the program folder is seeded, the rows
        // are inserted, and only then is the tree loaded and 表三甲 clicked. The viewer therefore
        // shows the report with these rows.
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        QString error;
        // programFile() paths such as templateFile only lead to real files once seeding has
        // succeeded.
        ASSERT_TRUE(seedProgramFolder(&error)) << error.toStdString();
        // The first two rows set no 项目编号 and the third names T2. The preview test expects only the
        // first two to print for [T1]线路.
        p.state.currentItemName = u("[T1]线路");
        p.insert("b3j", row({{"定额编号", u("TXL1-001")}, {"项目名称", u("施工测量")}, {"sort", 1}}));
        p.insert("b3j", row({{"定额编号", u("TXL1-002")}, {"项目名称", u("光缆接续")}, {"sort", 2}}));
        // This row shares sort 1 with the first row, so ordering by sort cannot keep it apart.
        // Only the filter on the item does.
        p.insert("b3j", row({{"项目编号", u("T2")}, {"定额编号", u("TXL9-999")}, {"sort", 1}}));
        // The tree must be loaded before select() can find the 表三甲 node.
        ASSERT_TRUE(view.LoadReportTree());
        select(u("表三甲"));
        // id is the bb row whose mc is 表三甲. bg(), path() and every UPDATE in the tests key on it.
        // ASSERT_GT stops the fixture unless a positive id came back.
        id = p.state.projectConnection.queryValue(u("SELECT id FROM bb WHERE mc=?"), {u("表三甲")}).toLongLong();
        ASSERT_GT(id, 0);
        // The shipped template's bytes are kept so each test can check the file was left byte for
        // byte as it was.
        templateFile = programFile(u("报表文件/表三甲.qdrt"));
        templateBytes = readAll(templateFile);
        ASSERT_FALSE(templateBytes.isEmpty());
    }

    // Mimics a user's click: first the current item is set, then itemClicked is emitted so the
    // viewer loads the report. An ASSERT failure here only returns from select(), not from the
    // calling test.
    void select(const QString &name)
    {
        QTreeWidgetItem *item = node(view.tree(), name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        view.tree()->setCurrentItem(item);
        emit view.tree()->itemClicked(item, 0);
    }

    // bg() and path() query the row anew on each call, so they reflect whatever the designer
    // stored up to that moment.
    QString bg() { return p.state.projectConnection.queryValue(u("SELECT bg FROM bb WHERE id=?"), {id}).toString(); }
    QString path() { return p.state.projectConnection.queryValue(u("SELECT path FROM bb WHERE id=?"), {id}).toString(); }

    // Runs butset with work done inside the designer.
    void design(const std::function<void(Frmbbsj &)> &work)
    {
        // ran proves the designer was really shown. If butset opened nothing, the EXPECT_TRUE
        // below fails the test.
        bool ran = false;
        // work runs while the dialog is open. The works in this file end by clicking button 0 or
        // button 1, which leave the designer.
        scripts.answer<Frmbbsj>([&](Frmbbsj &designer) {
            ran = true;
            work(designer);
        });
        // butset opens the designer for the tree's current item, not for the report the viewer
        // shows (see the unloadable-report test).
        view.tool(u("butset"))->trigger();
        EXPECT_TRUE(ran);
    }

    // p, prompter and dialogs are declared before view, so they are constructed before view's
    // initializer uses them.
    ComputeProject p;
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    // Questions and file dialogs raised by the viewer and by the designer it opens are answered
    // from these two scripted queues.
    Frmview view {p.state, p.totals, prompter, dialogs};
    // Stays 0 until SetUp finds the 表三甲 row.
    qint64 id = 0;
    QString templateFile;
    QByteArray templateBytes;
};

} // namespace

TEST_F(DesignerTest, ClosingAsksOnlyAboutChangesAndShowsTheStoredReportAfterwards)
{
    // Each case gives whether column 2's caption changes, the answer to the exit question, whether
    // the designer closes, and whether the change ends up in bg.
    const struct
    {
        const char *name;
        bool modify;
        Prompter::Answer answer;
        bool closes;
        bool stored;
    } cases[] = {
        {"unmodified", false, Prompter::Answer::No, true, false},
        {"modified, Yes", true, Prompter::Answer::Yes, true, true},
        {"modified, No", true, Prompter::Answer::No, true, false},
        {"modified, Cancel", true, Prompter::Answer::Cancel, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // bg is cleared per case so a stored caption from the earlier "Yes" case cannot leak into
        // the following cases.
        p.state.projectConnection.exec(u("UPDATE bb SET bg='' WHERE id=?"), {id});
        // Old texts are dropped so that asked holds only this case's questions.
        prompter.clear();
        // A page number other than 1 shows that the designer run resets it (checked below).
        p.state.pageNumber = 7;
        bool closed = false;
        QStringList asked;
        design([&](Frmbbsj &designer) {
            if (c.modify)
                ASSERT_TRUE(designer.document().setColumnCaption(2, u("工程项目")));
            // Answers are used in the order asked. The first answers the exit question; the second
            // is only used if saving asks about the template file. In the unmodified case neither
            // is used, and the next clear() drops them.
            prompter.queueAnswer(c.answer);
            prompter.queueAnswer(Prompter::Answer::No); // do not replace the template file
            // Button 0 is the close button, and the outcome is read right after it.
            designer.button(0)->click();
            closed = designer.outcome() == Frmbbsj::Outcome::Closed;
            asked = prompter.texts();
            // Only Yes saves, which clears the modified flag. No closes with the change still
            // marked, and Cancel keeps it. Example: "modified, No" gives true && !false = true.
            EXPECT_EQ(designer.document().isModified(), c.modify && !c.stored);
            // In the Cancel case the designer is still open, so button 1 ends the run.
            if (!closed)
                designer.button(1)->click();
        });
        EXPECT_EQ(closed, c.closes);
        // value(0) is an empty QString when nothing was asked, which is what the unmodified case
        // expects.
        EXPECT_EQ(asked.value(0), c.modify ? designerExitQuestion() : QString());
        EXPECT_EQ(p.state.pageNumber, 1);
        EXPECT_EQ(bg().contains(u("工程项目")), c.stored) << bg().toStdString();
        // The template file keeps its bytes in every case because the second queued answer is No.
        EXPECT_EQ(readAll(templateFile), templateBytes);
        // The viewer shows the report as stored now.
        ASSERT_EQ(view.shownReport(), u("表三甲"));
        // The viewer reloads from bb: row 0, column 2 shows 工程项目 only when it was stored, else the
        // template's 项目名称.
        EXPECT_EQ(headerText(view.shownLayouts().front(), 0, 2), c.stored ? u("工程项目") : u("项目名称"));
    }
}

TEST_F(DesignerTest, CancelHidesWithoutAQuestionAndTheViewerShowsWhatWasPosted)
{
    // Both values are set away from their reset values so the checks below show that Cancel resets
    // them too.
    p.state.pageNumber = 4;
    p.state.pageEndToggle = true;
    design([&](Frmbbsj &designer) {
        ASSERT_TRUE(designer.document().setColumnCaption(2, u("另存的名称")));
        // The queued path answers the save-as file dialog that button 4 opens.
        dialogs.queuePath(p.home.file(u("另存.qdrt")));
        designer.button(4)->click(); // 另存报表 posts the copy
        // Button 1 cancels with no question, although the document is modified.
        designer.button(1)->click();
        EXPECT_EQ(designer.outcome(), Frmbbsj::Outcome::Cancelled);
    });
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u("|")).toStdString();
    // The only file dialog shown is the save-as one, titled 另存通信报表.
    EXPECT_EQ(dialogs.titles(), QStringList {u("另存通信报表")});
    EXPECT_EQ(p.state.pageNumber, 1);
    EXPECT_FALSE(p.state.pageEndToggle);
    // Save-as writes the file only, so bg stays empty.
    EXPECT_TRUE(bg().isEmpty());
    // Although nothing was stored, the viewer shows the copy that save-as posted.
    EXPECT_EQ(headerText(view.shownLayouts().front(), 0, 2), u("另存的名称"));
    // The next click on the report shows it as stored again.
    select(u("表三甲"));
    // A fresh click reloads from bb, which still holds the template's caption.
    EXPECT_EQ(headerText(view.shownLayouts().front(), 0, 2), u("项目名称"));
}

TEST_F(DesignerTest, OpeningAFileThenSavingStoresThatTemplateAndKeepsThePath)
{
    // Another template file: 表二's.
    const QString other = programFile(u("报表文件/表二.qdrt"));
    design([&](Frmbbsj &designer) {
        // The queued path answers the open dialog behind button 2.
        dialogs.queuePath(other);
        designer.button(2)->click();
        // After loading another template the document counts as modified, and its query is 表二's.
        EXPECT_TRUE(designer.document().isModified());
        EXPECT_EQ(designer.document().report().query, u("select 序号,费用名称,依据和算法,合计 from b2 order by sort"));
        prompter.queueAnswer(Prompter::Answer::No);
        // Button 3 stores into the project. The queued No declines replacing the template file,
        // and the save clears the modified flag.
        designer.button(3)->click();
        EXPECT_FALSE(designer.document().isModified());
        designer.button(0)->click();
        EXPECT_EQ(designer.outcome(), Frmbbsj::Outcome::Closed);
    });
    EXPECT_EQ(dialogs.titles(), QStringList {u("打开通信报表")});
    ReportTemplate stored;
    // Both templates are compared through toText(), so only their content counts, not the layout
    // of the raw text.
    ASSERT_TRUE(stored.loadFromText(bg().toUtf8()));
    ReportTemplate opened;
    ASSERT_TRUE(opened.loadFromFile(other));
    EXPECT_EQ(stored.toText(), opened.toText());
    // The row's path still names 表三甲.qdrt and not the file that was opened.
    EXPECT_EQ(path(), u("表三甲.qdrt"));
    // Saving asked exactly one question, the one about replacing the template file.
    EXPECT_EQ(prompter.texts(), QStringList {replaceTemplateFileQuestion()});
    EXPECT_EQ(readAll(templateFile), templateBytes);
}

TEST_F(DesignerTest, AfterSaveAsTheCloseStillAsks)
{
    const QString copy = p.home.file(u("副本.qdrt"));
    design([&](Frmbbsj &designer) {
        // Column 2 is widened from 81 to 95 mm.
        ASSERT_TRUE(designer.document().setColumnWidth(2, 95));
        dialogs.queuePath(copy);
        // Save-as writes the copy but leaves the document modified, because the project is
        // unchanged. The close below therefore still asks.
        designer.button(4)->click();
        EXPECT_TRUE(designer.document().isModified());
        // No closes without storing, so bg stays empty.
        prompter.queueAnswer(Prompter::Answer::No);
        designer.button(0)->click();
    });
    EXPECT_EQ(prompter.texts(), QStringList {designerExitQuestion()});
    ReportTemplate written;
    ASSERT_TRUE(written.loadFromFile(copy));
    EXPECT_EQ(written.detail.columns.at(2).width, 95);
    EXPECT_TRUE(bg().isEmpty());
    // The viewer keeps laying out column 2 at the stored 81 mm, not the 95 mm written to the copy.
    EXPECT_EQ(view.shownLayouts().front().columnWidths.at(2), 81);
}

TEST_F(DesignerTest, AReportNamedWithAQuoteSavesIntoItsOwnEntry)
{
    // The new name with a quote goes in as a bound parameter. The tree is then reloaded so its
    // node carries that name.
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE bb SET mc=? WHERE id=?"), {u("表三甲'旧"), id}));
    ASSERT_TRUE(view.LoadReportTree());
    select(u("表三甲'旧"));
    design([&](Frmbbsj &designer) {
        // The designer resolved the quoted name to the same row id.
        EXPECT_EQ(designer.reportId(), id);
        // Nine columns show that the row's template was actually loaded.
        EXPECT_EQ(designer.document().report().detail.columns.size(), 9);
        ASSERT_TRUE(designer.document().setColumnCaption(2, u("引号")));
        prompter.queueAnswer(Prompter::Answer::No);
        designer.button(3)->click();
        designer.button(0)->click();
    });
    EXPECT_TRUE(bg().contains(u("引号")));
    // Exactly one bb row holds the new caption, so the save touched no other entry.
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT count(*) FROM bb WHERE bg LIKE '%引号%'")).toInt(), 1);
}

TEST_F(DesignerTest, AnUnloadableReportOpensEmptyAndAFolderOpensNothing)
{
    ScriptedDialogs scripts;
    // Stored text that is no template, while 表二 is on screen.
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE bb SET bg=? WHERE id=?"), {u("{ broken template text"), id}));
    // 表二 is clicked, then 表三甲 is made current without a click. The viewer keeps showing 表二 while
    // butset opens 表三甲.
    select(u("表二"));
    view.tree()->setCurrentItem(node(view.tree(), u("表三甲")));
    design([&](Frmbbsj &designer) {
        // The designer opens an empty report instead of taking over the template 表二 has on screen.
        EXPECT_TRUE(designer.document().report().detail.columns.isEmpty());
        EXPECT_TRUE(designer.document().report().query.isEmpty());
        ASSERT_TRUE(designer.document().setTitleText(u("新表")));
        prompter.queueAnswer(Prompter::Answer::No);
        designer.button(3)->click();
        designer.button(0)->click();
    });
    ASSERT_FALSE(prompter.texts().isEmpty());
    // The first message reports that the stored template could not be read.
    EXPECT_TRUE(prompter.texts().first().startsWith(u("报表模板无法读取"))) << prompter.texts().first().toStdString();
    ReportTemplate stored;
    // What was saved is a valid template holding the new title and no columns.
    ASSERT_TRUE(stored.loadFromText(bg().toUtf8()));
    EXPECT_EQ(stored.title.boxes.value(0).text, u("新表"));
    EXPECT_TRUE(stored.detail.columns.isEmpty()); // nothing of 表二

    // 单项工程报表 is a node for which butset must open no designer, so ran stays false.
    bool ran = false;
    scripts.answer<Frmbbsj>([&](Frmbbsj &) { ran = true; });
    view.tree()->setCurrentItem(node(view.tree(), u("单项工程报表")));
    view.tool(u("butset"))->trigger();
    EXPECT_FALSE(ran);
}

namespace {

// A template file no write can replace, also for root: a name in 报表文件's
// place that leads into /proc.
QString unwritableTemplate(const QString &path)
{
    // The folder is made first, and any earlier file at the path is removed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    // A read-only file blocks writes for an ordinary user.
    if (::geteuid() != 0) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("{}");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    } else {
        // Root is not held back by permission bits, so the path becomes a symbolic link into /proc
        // instead.
        QFile::link(QStringLiteral("/proc/self/comm"), path);
    }
    return path;
}

} // namespace

TEST_F(DesignerTest, AFailedSaveIsReportedAndTheDesignerKeepsItsChanges)
{
    const QString locked = unwritableTemplate(p.home.file(u("只读/表三甲.qdrt")));
    // The row points at the locked file and holds the template text, so saving tries to replace
    // that file.
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE bb SET path=?, bg=? WHERE id=?"),
                                               {locked, QString::fromUtf8(templateBytes), id}));
    design([&](Frmbbsj &designer) {
        ASSERT_TRUE(designer.document().setColumnCaption(2, u("改过的")));
        prompter.queueAnswer(Prompter::Answer::Yes); // save on closing
        prompter.queueAnswer(Prompter::Answer::Yes); // replace the file
        designer.button(0)->click();
        // The failed replace leaves the designer open with the change still in it.
        EXPECT_EQ(designer.outcome(), Frmbbsj::Outcome::Open);
        EXPECT_TRUE(designer.document().isModified());
        EXPECT_EQ(designer.document().report().detail.columns.at(2).caption, u("改过的"));
        // Three texts: the exit question, the replace question and the report that only the
        // project was saved.
        ASSERT_EQ(prompter.texts().size(), 3);
        EXPECT_TRUE(prompter.texts().at(2).startsWith(u("报表模板已保存到工程，但报表文件没有替换")))
            << prompter.texts().at(2).toStdString();

        // The entry gone meanwhile: nothing written, said so, still open.
        prompter.clear();
        // The row is deleted while the designer is open. Its next save has no entry to write into.
        p.state.projectConnection.exec(u("DELETE FROM bb WHERE id=?"), {id});
        prompter.queueAnswer(Prompter::Answer::Yes);
        // Yes answers the exit question. The second text then says the report is no longer in the
        // list, and the designer stays open.
        designer.button(0)->click();
        EXPECT_EQ(designer.outcome(), Frmbbsj::Outcome::Open);
        EXPECT_EQ(prompter.texts().value(1), u("报表已不在报表列表中，报表模板没有保存。"));
        // Button 1 leaves the designer, which is still open after the second refused save.
        designer.button(1)->click();
    });
}

TEST_F(DesignerTest, AnEditedQueryIsCheckedAndThePreviewPrintsTheItemsRowsWithoutTurningPages)
{
    design([&](Frmbbsj &designer) {
        // The report of a batch runs on from page 3.
        p.state.pageNumber = 3;
        ReportDesigner *d = designer.designer();
        QString next;
        // The runner replaces the query dialog. It writes next into the query and returns true as
        // if the user accepted it.
        d->setQueryRunner([&next](QString &query) {
            query = next;
            return true;
        });
        const QString before = designer.document().report().query;
        // Each of the four is refused: the query is left unchanged, and exactly one message is
        // shown per try.
        for (const char *bad : {"delete from b3j", "select 定额编号 from b3j; delete from b3j",
                                "attach database 'x.db' as x", "select 定额编号 from b3j where sort=1"}) {
            prompter.clear();
            next = u(bad);
            d->action(u("actQuery"))->trigger();
            EXPECT_EQ(designer.document().report().query, before) << bad;
            EXPECT_EQ(prompter.texts().size(), 1) << bad;
        }
        // A plain select with an order is accepted and becomes the report's query.
        next = u("select 序号,定额编号,项目名称 from b3j order by sort");
        d->action(u("actQuery"))->trigger();
        EXPECT_EQ(designer.document().report().query, next);

        // The preview: the item's two rows (not T2's), first page number 3.
        for (int i = 0; i < 2; ++i) {
            const QVector<ReportLayout> shown = d->previewSource(designer.document().report());
            ASSERT_EQ(shown.size(), 1);
            // The first page number is taken from state.pageNumber, here 3.
            EXPECT_EQ(shown.front().firstPageNumber, 3);
            QStringList codes;
            for (const ReportLaidRow &row : shown.front().pages.front().rows)
                codes.append(row.cells.value(1).text);
            EXPECT_EQ(codes, (QStringList {u("TXL1-001"), u("TXL1-002")}));
        }
        // Neither the preview nor turning pages with showPage changes the batch's page number.
        EXPECT_EQ(p.state.pageNumber, 3);
        d->showPage(1);
        d->showPage(0);
        EXPECT_EQ(p.state.pageNumber, 3);
        designer.button(1)->click();
    });
}

// The designer's query check and its preview run a query the user may have
// written never to end: both stop from the box, change nothing and say so.
TEST_F(DesignerTest, AnEndlessQueryIsStoppedInTheCheckAndInThePreview)
{
    // The scripted prompter stops steps after that delay plus 200, so the stop comes from the box
    // and not from the query ending.
    prompter.stopStepsAfter(cancellableStepDelayMs + 200);
    design([&](Frmbbsj &designer) {
        ReportDesigner *d = designer.designer();
        const QString endless = QuadrelTest::endlessReportQuery();
        // The endless query is offered as if the user typed it into the query dialog.
        d->setQueryRunner([&endless](QString &query) {
            query = endless;
            return true;
        });
        const QString before = designer.document().report().query;
        prompter.clear();
        {
            // The guard exists only around the check, with 30 s and a label naming what it
            // watches.
            QuadrelTest::HangGuard guard(std::chrono::seconds(30), "the designer's query check");
            d->action(u("actQuery"))->trigger();
        }
        // The stopped check leaves the query as it was and gives the single cancel message.
        EXPECT_EQ(designer.document().report().query, before);
        EXPECT_EQ(prompter.texts(), QStringList {reportQueryCancelledMessage()});
        ASSERT_FALSE(prompter.steps().isEmpty());
        // The last recorded step shows it was stopped.
        EXPECT_TRUE(prompter.steps().last().stopped);

        // The preview gets the endless query directly in a copy, bypassing the check, which would
        // refuse it.
        ReportTemplate report = designer.document().report();
        report.query = endless;
        prompter.clear();
        QVector<ReportLayout> shown;
        {
            QuadrelTest::HangGuard guard(std::chrono::seconds(30), "the designer's preview");
            shown = d->previewSource(report);
        }
        // A stopped preview returns no layouts.
        EXPECT_TRUE(shown.isEmpty());
        // Events are processed first, so anything the preview posted to the event loop has reached
        // the prompter before the texts are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(prompter.texts(), QStringList {reportQueryCancelledMessage()});
        designer.button(1)->click();
    });
}

TEST_F(DesignerTest, TheThreeDialogsChangePageTitleAndFormatOfTheSelectedColumns)
{
    design([&](Frmbbsj &designer) {
        // Page, title and format runners replace their dialogs. Each edits the input it is given
        // and returns true as accepted.
        designer.setPageRunner([](ReportPageInput &input) {
            input.page.size = u("A3");
            input.page.landscape = false;
            input.page.marginLeft = 25;
            return true;
        });
        designer.setTitleRunner([](ReportTitleInput &input) {
            input.title = u("[#工程名称#]的表三甲");
            input.rows.removeLast(); // the row of roman numbers
            return true;
        });
        designer.setFormatRunner([](ReportColumnFormat &input) {
            input.format = u("0.0");
            input.alignment = ReportAlignment::Center;
            return true;
        });
        designer.button(7)->click(); // nothing selected: says so
        EXPECT_EQ(prompter.texts().size(), 1);
        // Columns 7 and 8 are selected, so only they get the new format.
        designer.document().selectColumns(7, 8);
        // Buttons 5, 6 and 7 run the page, title and format runners in turn.
        for (int b : {5, 6, 7})
            designer.button(b)->click();
        const ReportTemplate &t = designer.document().report();
        EXPECT_EQ(t.page.size, u("A3"));
        EXPECT_FALSE(t.page.landscape);
        EXPECT_EQ(t.page.marginLeft, 25);
        EXPECT_EQ(t.title.boxes.first().text, u("[#工程名称#]的表三甲"));
        // The title runner dropped one header row, which leaves two.
        EXPECT_EQ(t.columnHeader.rows.size(), 2);
        for (int c : {7, 8}) {
            EXPECT_EQ(t.detail.columns.at(c).format, u("0.0"));
            EXPECT_EQ(t.detail.columns.at(c).alignment, ReportAlignment::Center);
        }
        // Column 6 was not selected and keeps 0.000.
        EXPECT_EQ(t.detail.columns.at(6).format, u("0.000"));
        designer.button(1)->click();
    });
}

TEST_F(DesignerTest, TheToolsEditTextsWithParametersAndColumnsOfTheQuery)
{
    design([&](Frmbbsj &designer) {
        ReportDesigner *d = designer.designer();
        ReportDocument &doc = designer.document();
        QStringList offered;
        // The runner records the parameters offered, appends a parameter to the text and
        // right-aligns it.
        d->setTextRunner([&offered](ReportTextInput &input) {
            offered = input.parameters;
            input.text = input.text + QStringLiteral("（[#工程名称#]）");
            input.alignment = ReportAlignment::Right;
            return true;
        });
        // Title box 0 is selected so that actEditText edits it.
        doc.selectBox(ReportBandKind::Title, 0);
        d->action(u("actEditText"))->trigger();
        EXPECT_TRUE(offered.contains(u("工程名称")));
        EXPECT_TRUE(offered.contains(u("总页")));
        // The old text was [#表格标题#]; the runner's addition follows it.
        EXPECT_EQ(doc.report().title.boxes.at(0).text, u("[#表格标题#]（[#工程名称#]）"));
        EXPECT_EQ(doc.report().title.boxes.at(0).alignment, ReportAlignment::Right);

        // A new column after 数量 from the query's table, moved left once.
        d->setColumnRunner([](ReportColumnInput &input) {
            // The fields offered come from the query's table, so 定额编号 must be among them.
            EXPECT_TRUE(input.fields.contains(u("定额编号")));
            input.field = u("备注");
            input.width = 20;
            return true;
        });
        // Selecting 数量 at column 4 makes the new column go in at 5, and the new column becomes the
        // selection.
        doc.selectColumns(4, 4);
        d->action(u("actAddColumn"))->trigger();
        ASSERT_EQ(doc.report().detail.columns.size(), 10);
        EXPECT_EQ(doc.report().detail.columns.at(5).caption, u("备注"));
        EXPECT_EQ(doc.selectedColumns(), QVector<int> {5});
        // Moving left once puts 备注 at column 4.
        d->action(u("actColumnLeft"))->trigger();
        EXPECT_EQ(doc.report().detail.columns.at(4).field, u("备注"));
        // Into the merged 单位定额值 it cannot go: refused with a message.
        prompter.clear();
        // The first move right brings 备注 back to 5. The second would go into the merged 单位定额值 and
        // is refused with one message.
        d->action(u("actColumnRight"))->trigger();
        d->action(u("actColumnRight"))->trigger();
        EXPECT_EQ(doc.report().detail.columns.at(5).field, u("备注"));
        EXPECT_EQ(prompter.texts().size(), 1);
        // Removing the selected column brings the count back to 9.
        d->action(u("actRemoveColumn"))->trigger();
        EXPECT_EQ(doc.report().detail.columns.size(), 9);

        // The box is added at zoom 3, and deleting it must still remove it from the title band.
        d->canvas()->setZoom(3);
        d->action(u("actAddBox"))->trigger();
        EXPECT_EQ(doc.selection().kind, ReportSelection::Kind::Box);
        // boxes counts the band that the new box's selection names. The next check reads the title
        // band, so the box went there.
        const int boxes = int(ReportDocument::band(doc.report(), doc.selection().band).boxes.size());
        d->action(u("actDeleteBox"))->trigger();
        EXPECT_EQ(int(ReportDocument::band(doc.report(), ReportBandKind::Title).boxes.size()), boxes - 1);
        designer.button(1)->click();
    });
}

// The numeral row under the shipped 表三甲's headers (I … IX) numbers the
// columns left to right, whatever the columns' order becomes.
TEST_F(DesignerTest, TheNumeralsNumberTheColumnsInTheirNewOrder)
{
    // Each case names a tool, the column checked after it, the field expected at that column, and
    // the numeral row that should follow.
    const struct
    {
        const char *name;
        const char *tool;
        int column;
        const char *moved;  // the field now at column, after the tool
        QStringList numerals;
    } cases[] = {
        {"单位 to the right of 数量", "actColumnRight", 3, "数量",
         {u("I"), u("II"), u("III"), u("IV"), u("V"), u("VI"), u("VII"), u("VIII"), u("IX")}},
        {"定额编号 to the left of 序号", "actColumnLeft", 1, "序号",
         {u("I"), u("II"), u("III"), u("IV"), u("V"), u("VI"), u("VII"), u("VIII"), u("IX")}},
        {"项目名称 removed", "actRemoveColumn", 2, "单位",
         {u("I"), u("II"), u("III"), u("IV"), u("V"), u("VI"), u("VII"), u("VIII")}},
        {"a column added after 数量", "actAddColumn", 5, "备注",
         {u("I"), u("II"), u("III"), u("IV"), u("V"), u("VI"), u("VII"), u("VIII"), u("IX"), u("X")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        design([&](Frmbbsj &designer) {
            ReportDesigner *d = designer.designer();
            ReportDocument &doc = designer.document();
            d->setColumnRunner([](ReportColumnInput &input) {
                input.field = u("备注");
                input.width = 20;
                return true;
            });
            // For the add case column 4 is selected, so the new column lands at 5. The other cases
            // act on the checked column itself. Example: 单位 at 3 moves right, and 数量 takes column
            // 3.
            doc.selectColumns(c.column == 5 ? 4 : c.column, c.column == 5 ? 4 : c.column);
            d->action(QString::fromUtf8(c.tool))->trigger();
            const ReportTemplate &t = doc.report();
            EXPECT_EQ(t.detail.columns.at(c.column).field, QString::fromUtf8(c.moved));
            // Header row 2 is the numeral row, so three rows must remain.
            ASSERT_EQ(t.columnHeader.rows.size(), 3);
            QStringList numerals;
            for (const ReportHeaderCell &cell : t.columnHeader.rows.at(2))
                numerals << cell.text;
            EXPECT_EQ(numerals, c.numerals);
            // Printed, each numeral stands over its column.
            const ReportLayout laid = layoutReport(t, {}, ReportData());
            for (int i = 0; i < c.numerals.size(); ++i)
                EXPECT_EQ(headerText(laid, 2, i), c.numerals.at(i)) << i;
            designer.button(1)->click();
        });
    }
}

// A new box in the title band takes the title's 16-point bold font and is
// big enough to print its text on one line.
TEST_F(DesignerTest, ANewTextBoxHoldsItsTextInItsFont)
{
    design([&](Frmbbsj &designer) {
        ReportDocument &doc = designer.document();
        const int before = int(doc.report().title.boxes.size());
        designer.designer()->action(u("actAddBox"))->trigger();
        ASSERT_EQ(int(doc.report().title.boxes.size()), before + 1);
        // The new box is the last in the title band and takes the title's font.
        const ReportTextBox box = doc.report().title.boxes.last();
        EXPECT_EQ(box.font.size, 16);
        EXPECT_TRUE(box.font.bold);
        // A 16-point line is 16/72 inch = 5.6 mm of glyph before its leading;
        // the old 6 mm box could not hold it with its padding.
        EXPECT_GE(box.rect.height(), reportLineHeightMm(box.font) + 2 * ReportCellPaddingY);
        const ReportLayout laid = layoutReport(doc.report(), {}, ReportData());
        // Index before is the new box, laid after the boxes that were already there.
        const ReportLaidText &shown = laid.pages.front().boxes.at(before);
        // One line shows the text did not wrap.
        EXPECT_EQ(shown.lines, QStringList {box.text});
        // The band grows so that it holds the box's bottom edge.
        EXPECT_GE(doc.report().title.height, box.rect.bottom());
        designer.button(1)->click();
    });
}

namespace {

// Builds a left-button event at a widget-local point with its global position and sends it
// straight to the widget. A release carries no held button, while press and move carry the left
// one.
void mouse(QWidget *widget, QEvent::Type type, const QPointF &at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// A project from the blank template with three quotas: 表三甲 designed in
// the report pane (项目名称 dragged 10 mm wider and renamed through the
// column tool), saved into the project but not over the template file; the
// viewer and a PDF show it, and so does the project saved and opened again.
TEST(DesignerRoad, AChangedReportPrintsAndStaysWithTheProject)
{
    ScriptedDialogs scripts;
    QuadrelTest::EstimateWindow w;
    const QuadrelTest::TestHome &home = w.home;
    const QString project = home.file(u("我的工程/设计.qdrp"));
    QDir().mkpath(home.file(u("我的工程")));
    // The project starts as a copy of the blank template in its own folder.
    ASSERT_TRUE(QFile::copy(programFile(u("模板文件/空白工程.qdrp")), project));
    {
        // One single item with one unit item, as the item tree adds them.
        Database db;
        ASSERT_TRUE(db.open(project));
        ASSERT_TRUE(db.exec(u("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')")));
        ASSERT_TRUE(db.exec(u("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')")));
        // 工程名称 is set to the unit item's name, the item the project opens on (A1 below).
        ASSERT_TRUE(db.exec(u("UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'")));
    }
    const QString templateFile = programFile(u("报表文件/表三甲.qdrt"));
    const QByteArray templateBytes = readAll(templateFile);

    AppState &state = w.state;
    ScriptedPrompter &prompter = w.prompter;
    ProjectSession &session = w.session;
    Frmys &window = *w.window;
    // openInPlace is set to false before the project is opened.
    state.openInPlace = false;
    ASSERT_EQ(w.open(project), ProjectSession::OpenOutcome::Opened);
    ASSERT_EQ(state.currentItemCode, u("A1"));
    // Three quota rows for the current item. 数量 and sort equal i, e.g. TXL1-002 with 数量 2 and sort
    // 2.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(state.projectConnection.exec(
            u("INSERT INTO b3j (项目编号, 定额编号, 项目名称, 单位, 数量, sort) VALUES (?, ?, ?, '百米', ?, ?)"),
            {state.currentItemCode, u("TXL1-00%1").arg(i), u("定额项%1").arg(i), i, i}));

    Frmview *view = window.reportView();
    // but6 shows the report pane. The tree is searched and 表三甲 clicked there before the designer
    // is opened.
    window.openTableBand(u("but6"));
    QTreeWidgetItem *report = node(view->tree(), u("表三甲"));
    ASSERT_NE(report, nullptr);
    view->tree()->setCurrentItem(report);
    emit view->tree()->itemClicked(report, 0);

    scripts.answer<Frmbbsj>([&](Frmbbsj &designer) {
        ReportDesigner *d = designer.designer();
        ReportDesignCanvas *canvas = d->canvas();
        const ReportTemplate &t = designer.document().report();
        // 项目名称's right border: left margin 15 + 12 + 34 + 81 = 142 mm, on
        // the column header.
        const double y = t.page.marginTop + t.title.height + t.header.height + 4;
        // toWidget turns the millimetre point on the page into canvas pixels at the current zoom.
        const QPointF border = canvas->toWidget(QPointF(142, y));
        mouse(canvas, QEvent::MouseButtonPress, border);
        // Dragging 10 mm is 10 × zoom pixels, which takes the border from 142 to 152 mm and the
        // width from 81 to 91 mm.
        mouse(canvas, QEvent::MouseMove, border + QPointF(10 * canvas->zoom(), 0));
        mouse(canvas, QEvent::MouseButtonRelease, border + QPointF(10 * canvas->zoom(), 0));
        EXPECT_DOUBLE_EQ(t.detail.columns.at(2).width, 91);
        // The column runner sees the current caption and the query's fields, and renames the
        // column to 工程项目名称.
        d->setColumnRunner([](ReportColumnInput &input) {
            EXPECT_EQ(input.caption, u("项目名称"));
            EXPECT_TRUE(input.fields.contains(u("项目名称")));
            input.caption = u("工程项目名称");
            return true;
        });
        d->action(u("actColumn"))->trigger();
        // No keeps the template file, so the project alone holds the change.
        prompter.queueAnswer(Prompter::Answer::No); // keep the template file
        designer.button(3)->click();
        designer.button(0)->click();
        EXPECT_EQ(designer.outcome(), Frmbbsj::Outcome::Closed);
    });
    // The handler is registered before butset is triggered, so it runs when the designer shows.
    view->tool(u("butset"))->trigger();
    EXPECT_EQ(prompter.texts(), QStringList {replaceTemplateFileQuestion()});

    ASSERT_EQ(view->shownReport(), u("表三甲"));
    const ReportLayout &shown = view->shownLayouts().front();
    EXPECT_EQ(headerText(shown, 0, 2), u("工程项目名称"));
    // The viewer lays out the dragged width and all three quota rows.
    EXPECT_DOUBLE_EQ(shown.columnWidths.at(2), 91);
    EXPECT_EQ(shown.pages.front().rows.size(), 3);

    // The opener returns true without opening the exported file.
    view->setOpener([](const QString &) { return true; });
    view->setTicked(u("表三甲"), true);
    // dcexcel returns the export folder when the PDF was written.
    ASSERT_EQ(view->dcexcel(ReportExportKind::Pdf), reportExportFolder());
    // The file name is built from outputBaseName of the project path and item name, index 1, the
    // report name and the PDF kind.
    const QString pdf = QuadrelTest::pdfText(reportExportPath(outputBaseName(state.projectPath, state.currentItemName), 1, u("表三甲"),
                                                        ReportExportKind::Pdf));
    for (const char *text : {"工程项目名称", "定额项1", "定额项3"})
        EXPECT_TRUE(pdf.contains(u(text))) << text << "\n" << pdf.toStdString();

    // Saved, closed and opened again: the project keeps the changed report.
    ASSERT_TRUE(session.save());
    // During the close every question is answered No.
    prompter.setDefaultAnswer(Prompter::Answer::No);
    ASSERT_TRUE(session.closeProject());
    ASSERT_EQ(session.opengcfile(project), ProjectSession::OpenOutcome::Opened);
    window.openTableBand(u("but6"));
    // reportView() is asked again after reopening instead of reusing the earlier pointer.
    view = window.reportView();
    ASSERT_TRUE(view->loadview(u("表三甲")));
    EXPECT_EQ(headerText(view->shownLayouts().front(), 0, 2), u("工程项目名称"));
    // The whole road left the shipped template file byte for byte as it was.
    EXPECT_EQ(readAll(templateFile), templateBytes);
}
