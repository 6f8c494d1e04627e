// The estimate window's report band: it shows the report pane, and the
// report on screen follows the current item and its settings.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmys.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmtree.h"
#include "reports/outputfiles.h"
#include "reports/ui/frmview.h"
#include "reports/reportpreparation.h"
#include "endlessquery.h"
#include "support/hangguard.h"
#include "support/projectfixture.h"
#include "support/settingsrunner.h"
#include "support/estimatewindow.h"
#include "support/testhome.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPrinter>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// Every text of the first page of the report on screen.
QString shownTexts(const Frmview &view)
{
    QStringList texts;
    if (!view.shownLayouts().isEmpty()) {
        for (const ReportLaidText &box : view.shownLayouts().front().pages.front().boxes)
            texts.append(box.text);
    }
    return texts.join(QLatin1Char('|'));
}

} // namespace

TEST(FrmysReports, TheReportBandShowsTheCoverOfTheCurrentItemAndFollowsIt)
{
    QuadrelTest::EstimateWindow w;
    const QString path = w.createProject(
        QStringLiteral("我的工程/报表.qdrp"),
        {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
         "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
         "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010102', 'A2', '[A2]设备')",
         "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A1', 'TXL1-002', '测量', 5, 1)",
         "INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, sort) VALUES ('A2', 'TXL1-002', '测量', 5, 1)",
         "INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES ('A1', 'T', 2, '线路')",
         "INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES ('A2', 'T', 2, '设备')",
         "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"});
    AppState &state = w.state;
    Frmys &window = *w.window;
    state.openInPlace = false;
    ASSERT_EQ(w.open(path), ProjectSession::OpenOutcome::Opened);
    ASSERT_EQ(state.currentItemCode, QStringLiteral("A1"));

    Frmview *view = window.reportView();
    ASSERT_NE(view, nullptr);
    state.pageNumber = 5;
    window.openTableBand(QStringLiteral("but6"));
    EXPECT_EQ(window.findChild<QStackedWidget *>(QStringLiteral("Pic1_0"))->currentWidget(), view);
    EXPECT_EQ(state.currentTableKey, QStringLiteral("but61"));
    EXPECT_EQ(state.pageNumber, 1);
    EXPECT_EQ(view->tree()->topLevelItemCount(), 2);
    EXPECT_EQ(view->shownReport(), QStringLiteral("封面"));
    EXPECT_TRUE(shownTexts(*view).contains(QStringLiteral("线路"))) << shownTexts(*view).toStdString();

    // The pointer far right and down in the preview brings back a hidden
    // item tree; near the corner it does not.
    window.toggleItemBand();
    ASSERT_FALSE(window.isItemBandShown());
    QGraphicsView *page = view->findChild<QGraphicsView *>();
    ASSERT_NE(page, nullptr);
    const auto moveTo = [page](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), page->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page->viewport(), &move);
    };
    moveTo(QPoint(300, 100));
    EXPECT_FALSE(window.isItemBandShown());
    moveTo(QPoint(900, 200));
    EXPECT_TRUE(window.isItemBandShown());

    // Another item: its cover.
    state.currentItemCode = QStringLiteral("A2");
    state.currentItemName = QStringLiteral("[A2]设备");
    window.refreshItem();
    EXPECT_TRUE(shownTexts(*view).contains(QStringLiteral("设备"))) << shownTexts(*view).toStdString();

    // The settings' OK: the cover shows the new name.
    {
        QuadrelTest::SettingsAnswer answer(QString(), QStringLiteral("[A2]机房电源"));
        SettingsDialogPreset preset;
        preset.mode = SettingsMode::Properties;
        window.showSettings(preset);
    }
    EXPECT_TRUE(shownTexts(*view).contains(QStringLiteral("机房电源"))) << shownTexts(*view).toStdString();
}

// Batch output from the item tree takes the reports ticked in the report
// pane: one click of midexcel, every unit item ticked, then one merged
// workbook per item in 我的工程, its folder offered for opening.
TEST(FrmysReports, TheItemTreesBatchExportsTheReportsTickedInThePane)
{
    QuadrelTest::EstimateWindow w;
    const QString path = w.createProject(
        QStringLiteral("我的工程/批量.qdrp"),
        {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
         "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
         "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010102', 'A2', '[A2]设备')",
         "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"});
    const QuadrelTest::TestHome &home = w.home;
    AppState &state = w.state;
    ScriptedPrompter &prompter = w.prompter;
    Frmys &window = *w.window;
    state.openInPlace = false;
    ASSERT_EQ(w.open(path), ProjectSession::OpenOutcome::Opened);

    Frmview *view = window.reportView();
    window.openTableBand(QStringLiteral("but6"));
    QStringList opened;
    view->setOpener([&opened](const QString &file) {
        opened.append(file);
        return true;
    });
    view->setTicked(QStringLiteral("封面"), true);

    QAction *batch = window.itemTree()->tool(QStringLiteral("midexcel"));
    ASSERT_NE(batch, nullptr);
    prompter.queueAnswer(Prompter::Answer::No);
    prompter.queueAnswer(Prompter::Answer::Yes);
    batch->trigger();
    EXPECT_EQ(opened, QStringList {programFile(QStringLiteral("我的工程"))})
        << qPrintable(prompter.texts().join(QLatin1Char('|')));
    for (const char *file : {"我的工程/批量_线路.xlsx", "我的工程/批量_设备.xlsx"})
        EXPECT_TRUE(QFileInfo::exists(home.file(QString::fromUtf8(file)))) << file;
}

namespace {

// A project of two unit items, A1 [A1]线路 and A2 [A2]设备, open in the
// estimate window with the report band shown.
struct TwoItemWindow : QuadrelTest::EstimateWindow
{
    TwoItemWindow()
    {
        const QString file = createProject(QStringLiteral("我的工程/两项.qdrp"),
                                           {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
                                            "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
                                            "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010102', 'A2', '[A2]设备')",
                                            "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"});
        state.openInPlace = false;
        opened = open(file) == ProjectSession::OpenOutcome::Opened;
        window->openTableBand(QStringLiteral("but6"));
        view = window->reportView();
    }

    Frmview *view = nullptr;
    bool opened = false;
};

} // namespace

// Batch printing from the item tree prints as the report pane does: with no
// default printer the print dialog is offered rather than a job sent
// nowhere, a job printed to a PDF file says where it went, and a printer
// that cannot be painted on is said in Chinese.
TEST(FrmysReports, TheItemTreesBatchPrintOffersTheDialogWithoutADefaultPrinter)
{
    TwoItemWindow w;
    ASSERT_TRUE(w.opened);
    w.view->setTicked(QStringLiteral("封面"), true);

    const QString printed = w.home.file(QStringLiteral("打印.pdf"));
    const QString nowhere = w.home.file(QStringLiteral("无此文件夹/打印.pdf"));
    const QString written = writtenFilesQuestion({printed}, true);
    const struct
    {
        const char *name;
        bool defaultPrinter;
        bool picked; // the dialog's answer
        QString output;
        bool askedExpected;
        QStringList messages;
    } cases[] = {
        {"no default printer: the dialog", false, true, printed, true, {written}},
        {"the dialog cancelled", false, false, printed, true, {}},
        {"a default printer: no dialog", true, true, printed, false, {written}},
        {"a printer that cannot be painted on", false, true, nowhere, true,
         {QStringLiteral("报表没有打印：无法在打印设备上输出")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(printed);
        w.prompter.clear();
        QVector<bool> asked;
        w.view->setDefaultPrinterProbe([&c] { return c.defaultPrinter; });
        w.view->setPrinterSetup([&](QPrinter &printer, bool dialog) {
            asked.append(dialog);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(c.output);
            return c.picked;
        });
        w.prompter.queueAnswer(Prompter::Answer::No);
        w.prompter.queueAnswer(Prompter::Answer::No);
        w.window->itemTree()->tool(QStringLiteral("midprint"))->trigger();
        EXPECT_EQ(asked, QVector<bool> {c.askedExpected});
        EXPECT_EQ(w.prompter.texts().mid(1), c.messages);
        // Both items' covers in one job, when it printed.
        const bool wrote = c.picked && c.output == printed;
        EXPECT_EQ(QFileInfo(printed).size() > 0, wrote);
    }
}

// A ticked report whose template no longer reads is named for every item
// of the batch before the rest is offered as written.
TEST(FrmysReports, TheItemTreesBatchNamesTheReportsItLeftOut)
{
    TwoItemWindow w;
    ASSERT_TRUE(w.opened);
    const QString cut = programFile(QStringLiteral("报表文件/半截.qdrt"));
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"format\": \"qdrt\"");
    }
    ASSERT_TRUE(w.state.projectConnection.exec(
        QStringLiteral("INSERT INTO bb (syid, lb, mc, path, bg, note) VALUES ('99', 1, '坏表', ?, '', '')"), {cut}));
    ASSERT_TRUE(w.view->LoadReportTree());
    w.view->setTicked(QStringLiteral("封面"), true);
    w.view->setTicked(QStringLiteral("坏表"), true);
    w.view->setOpener([](const QString &) { return true; });
    w.prompter.queueAnswer(Prompter::Answer::No);
    w.prompter.queueAnswer(Prompter::Answer::No);
    w.window->itemTree()->tool(QStringLiteral("midexcel"))->trigger();
    const QStringList texts = w.prompter.texts();
    ASSERT_GE(texts.size(), 3) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts.at(1).toStdString(),
              QStringLiteral("下列报表无法读取，没有输出：\n[A1]线路: 坏表\n[A2]设备: 坏表").toStdString());
    EXPECT_TRUE(texts.at(2).startsWith(QStringLiteral("文件已导出到文件夹："))) << texts.at(2).toStdString();
}

namespace {

// TwoItemWindow with four quota rows in each item and, beside the shipped
// reports, 无尽 (the endless query) and 定额 (the same rows, plainly read).
struct StoppableWindow : TwoItemWindow
{
    StoppableWindow()
    {
        Database &db = state.projectConnection;
        for (const char *item : {"A1", "A2"}) {
            for (int n = 1; n <= 4; ++n)
                EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, 定额编号, 数量, sort) VALUES (?, ?, 'TXL1-001', 1, ?)"),
                                    {QString::fromUtf8(item), QStringLiteral("行%1").arg(n), n}));
        }
        const auto add = [&db](const char *syid, const char *name, const QString &query) {
            ReportTemplate report;
            report.query = query;
            report.table = QStringLiteral("B3J");
            ReportColumn column;
            column.field = column.caption = QStringLiteral("项目名称");
            column.width = 60;
            report.detail.columns = {column};
            EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO bb (syid, lb, mc, path, bg, note) VALUES (?, 1, ?, '', ?, '')"),
                                {QString::fromUtf8(syid), QString::fromUtf8(name), QString::fromUtf8(report.toText())}));
        };
        add("98", "定额", QStringLiteral("select 项目名称 from b3j order by sort"));
        add("99", "无尽", QuadrelTest::endlessReportQuery());
        EXPECT_TRUE(view->LoadReportTree());
        // The user presses 取消 once the box has been up a moment.
        prompter.stopStepsAfter(cancellableStepDelayMs + 200);
    }
};

} // namespace

// A report whose query never ends is stopped from its box: the preview
// shows nothing, the user is told, and the window goes on as before; a
// report whose query ends is shown as ever.
TEST(FrmysReports, APreviewsEndlessQueryStopsOnCancelAndAGoodOneRuns)
{
    StoppableWindow w;
    ASSERT_TRUE(w.opened);
    const struct
    {
        const char *report;
        bool stopped;
        int rows;  // detail rows previewed
    } cases[] = {
        {"无尽", true, 0},
        {"定额", false, 4},
        {"无尽", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        w.prompter.clear();
        // Only the endless query is waited out and stopped: a good one that
        // a busy machine makes slow must still run to its end.
        w.prompter.stopStepsAfter(c.stopped ? cancellableStepDelayMs + 200 : -1);
        const int steps = int(w.prompter.steps().size());
        {
            QuadrelTest::HangGuard guard(std::chrono::seconds(120), "the preview of a report");
            w.view->loadview(QString::fromUtf8(c.report));
        }
        ASSERT_EQ(w.prompter.steps().size(), steps + 1);
        EXPECT_EQ(w.prompter.steps().last().text, reportQueryStepText());
        EXPECT_EQ(w.prompter.steps().last().stopped, c.stopped);
        EXPECT_EQ(w.prompter.texts(), c.stopped ? QStringList {reportQueryCancelledMessage()} : QStringList());
        EXPECT_EQ(w.view->shownReport(), c.stopped ? QString() : QString::fromUtf8(c.report));
        int rows = 0;
        for (const ReportLayout &layout : w.view->shownLayouts())
            for (const ReportLaidPage &page : layout.pages)
                for (const ReportLaidRow &row : page.rows)
                    rows += row.dataRow >= 0 ? 1 : 0;
        EXPECT_EQ(rows, c.rows);
    }
}

// The item tree's batch output stops at the endless report: nothing is
// printed or written for any item, and the user is told why.
TEST(FrmysReports, TheItemTreesBatchStopsAtAnEndlessQueryAndOutputsNothing)
{
    StoppableWindow w;
    ASSERT_TRUE(w.opened);
    w.view->setTicked(QStringLiteral("封面"), true);
    w.view->setTicked(QStringLiteral("无尽"), true);
    QStringList opened;
    w.view->setOpener([&opened](const QString &file) {
        opened.append(file);
        return true;
    });
    int printed = 0;
    w.view->setDefaultPrinterProbe([] { return true; });
    w.view->setPrinterSetup([&printed](QPrinter &, bool) {
        ++printed;
        return false;
    });
    for (const char *tool : {"midexcel", "midprint"}) {
        SCOPED_TRACE(tool);
        w.prompter.clear();
        {
            QuadrelTest::HangGuard guard(std::chrono::seconds(120), "a batch output");
            // Asked whether the pages run on through the batch: no.
            w.prompter.queueAnswer(Prompter::Answer::No);
            w.window->itemTree()->tool(QString::fromUtf8(tool))->trigger();
        }
        ASSERT_FALSE(w.prompter.steps().isEmpty());
        EXPECT_TRUE(w.prompter.steps().last().stopped);
        EXPECT_EQ(w.prompter.texts().mid(1), QStringList {reportQueryCancelledMessage()});
    }
    EXPECT_EQ(printed, 0);
    EXPECT_TRUE(opened.isEmpty());
    const QStringList written = QDir(w.home.file(QStringLiteral("我的工程"))).entryList({QStringLiteral("*.xlsx")});
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char('|')).toStdString();
}
