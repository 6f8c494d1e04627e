// The reports of several items printed or exported in one run.
#include "reportproject.h"

#include "common/programfolder.h"
#include "platform/report/reportlayout.h"
#include "platform/xlsx/workbookreader.h"
#include "reports/reportbatch.h"
#include "support/pdftext.h"
#include "support/staleness.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ReportTest;

namespace {

ReportColumn column(const char *field, double width, const char *format = "")
{
    ReportColumn c;
    c.field = u(field);
    c.caption = c.field;
    c.width = width;
    c.format = u(format);
    return c;
}

// A report on 表三甲 whose title carries the item's skilled days (a fee
// total) and whose footer carries the running page number.
ReportTemplate labourReport(const char *query)
{
    ReportTemplate t;
    t.query = u(query);
    ReportTextBox title;
    title.text = u("技工总工日[#结算技工#]");
    title.rect = QRectF(0, 0, 150, 8);
    t.title.height = 10;
    t.title.boxes = {title};
    ReportTextBox page;
    page.text = u("第[#总页#]页");
    page.rect = QRectF(0, 0, 40, 6);
    t.footer.height = 8;
    t.footer.boxes = {page};
    t.detail.columns = {column("项目名称", 60), column("结算技工", 30, "0.00")};
    t.columnHeader.rows = {{{u("项目名称"), 1, 1, {}}, {u("结算技工"), 1, 1, {}}}};
    return t;
}

class ReportBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(p.ready) << p.error.toStdString();
        Database &db = p.state.projectConnection;
        ASSERT_TRUE(db.exec(u("DELETE FROM bb")));
        ASSERT_TRUE(db.exec(u("DELETE FROM gcxx WHERE 项目编号 IN ('T1','T2')")));
        p.insert("gcxx", row({{"索引", u("0101")}, {"项目编号", u("T1")}, {"项目名称", u("[T1]甲工程")}}));
        p.insert("gcxx", row({{"索引", u("0102")}, {"项目编号", u("T2")}, {"项目名称", u("[T2]乙工程")}}));
        p.state.currentItemCode = u("T1");
        p.state.currentItemName = u("[T1]甲工程");
    }

    void addReport(const char *syid, const char *name, const ReportTemplate &report)
    {
        ASSERT_TRUE(p.state.projectConnection.exec(
            u("INSERT INTO bb (syid, lb, mc, path, bg, note) VALUES (?, 1, ?, '', ?, '')"),
            {u(syid), u(name), QString::fromUtf8(report.toText())}));
    }

    void addLabour(const char *item, const char *name, double skilled, double ordinary)
    {
        p.insert("b3j", row({{"项目编号", u(item)}, {"项目名称", u(name)}, {"结算技工", skilled}, {"结算普工", ordinary}}));
    }

    // How many detail rows one A4 portrait page of the labour report holds.
    static int rowsPerPage()
    {
        ReportData data;
        data.columns = {u("项目名称"), u("结算技工")};
        for (int i = 0; i < 300; ++i)
            data.rows.append({u("行"), 1.0});
        const ReportLayout probe = layoutReport(labourReport("select 项目名称, 结算技工 from b3j"), {}, data);
        return probe.pages.isEmpty() ? 0 : int(probe.pages.first().rows.size());
    }

    static QString footerText(const ReportLaidPage &page)
    {
        for (const ReportLaidText &box : page.boxes) {
            if (box.text.startsWith(u("第")))
                return box.text;
        }
        return {};
    }

    // The running page numbers of every page of the batch, item by item.
    static QVector<QStringList> pageFooters(const ReportBatch &batch)
    {
        QVector<QStringList> footers;
        for (const ReportBatchItem &item : batch.items) {
            QStringList texts;
            for (const ReportForExport &report : item.reports)
                for (const ReportLaidPage &page : report.layout.pages)
                    texts << footerText(page);
            footers.append(texts);
        }
        return footers;
    }

    ReportProject p;
};

} // namespace

// T1 has 12.5 skilled days, T2 40.25. T1 is current with its own totals
// loaded; T2's PDF must show 40.25 in the title (its fee totals) and its own
// rows, not T1's.
TEST_F(ReportBatchTest, EachItemPrintsItsOwnRowsAndFeeTotals)
{
    addReport("01", "工日表", labourReport("select 项目名称, 结算技工 from b3j"));
    addLabour("T1", "总计", 12.5, 3);
    addLabour("T1", "甲线路", 12.5, 3);
    addLabour("T2", "总计", 40.25, 7);
    addLabour("T2", "乙线路", 40.25, 7);
    p.totals.set(FeeTotals::SkilledDays, 12.5);
    p.totals.set(FeeTotals::OrdinaryDays, 3);
    const FeeTotals before = p.totals;

    ReportBatch batch;
    QString error;
    ASSERT_TRUE(layoutReportBatch(p.state, p.totals, {u("T1"), u("T2")}, {u("工日表")}, true, &batch, &error))
        << error.toStdString();
    ASSERT_EQ(batch.items.size(), 2);
    EXPECT_TRUE(batch.skipped.isEmpty()) << batch.skipped.join(u(", ")).toStdString();

    const QStringList files =
        writeReportBatchPdf(batch, p.home.file(u("pdf")), p.home.file(u("工程.qdrp")), &error);
    ASSERT_EQ(files.size(), 2) << error.toStdString();
    EXPECT_TRUE(files[0].endsWith(u("工程_甲工程.pdf"))) << files[0].toStdString();
    const QString first = QuadrelTest::pdfText(files[0]);
    const QString second = QuadrelTest::pdfText(files[1]);
    EXPECT_TRUE(first.contains(u("技工总工日12.5"))) << first.toStdString();
    EXPECT_TRUE(first.contains(u("甲线路")));
    EXPECT_FALSE(first.contains(u("乙线路")));
    EXPECT_TRUE(second.contains(u("技工总工日40.25"))) << second.toStdString();
    EXPECT_TRUE(second.contains(u("乙线路")));
    EXPECT_TRUE(second.contains(u("40.25")));
    EXPECT_FALSE(second.contains(u("12.5"))) << second.toStdString();

    // One merged workbook per item in 我的工程, each with its own numbers;
    // no merger program in the install folder, so the program merges.
    const MergeFolders where {programFolder(), p.home.file(u("install"))};
    const QStringList books = exportReportBatchExcel(batch, p.home.file(u("工程.qdrp")), where, &error);
    ASSERT_EQ(books.size(), 2) << error.toStdString();
    const QString expectedBooks[] = {u("工程_甲工程.xlsx"), u("工程_乙工程.xlsx")};
    const double expectedDays[] = {12.5, 40.25};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(books[i].endsWith(u("我的工程/") + expectedBooks[i])) << books[i].toStdString();
        WorkbookContents book;
        ASSERT_TRUE(readWorkbook(books[i], &book, &error)) << error.toStdString();
        ASSERT_EQ(book.sheets.size(), 1u);
        QVector<double> numbers;
        for (const ReadCell &cell : book.sheets[0].cells)
            if (cell.type == ReadCell::Type::Number)
                numbers.append(cell.number);
        EXPECT_EQ(numbers, QVector<double>({expectedDays[i], expectedDays[i]})) << i;
    }

    // The window's item and its totals are as before.
    EXPECT_EQ(p.state.currentItemCode, u("T1"));
    EXPECT_EQ(p.state.currentItemName, u("[T1]甲工程"));
    for (int slot = 0; slot < FeeTotals::SlotCount; ++slot) {
        EXPECT_EQ(p.totals.isEmpty(slot), before.isEmpty(slot)) << slot;
        EXPECT_EQ(p.totals.value(slot), before.value(slot)) << slot;
    }
}

// A 3-page and a 2-page report per item. Yes: the pages run 1 … 5 for the
// first item and on, 6 … 10, for the second; No: each item 1 … 5. An item
// without a gcxx row and a report not in the list are left out. The pending
// recomputation of the current item runs first.
TEST_F(ReportBatchTest, PageNumbersRunOnOrRestartPerItem)
{
    const int perPage = rowsPerPage();
    ASSERT_GT(perPage, 2);
    addReport("01", "三页", labourReport("select 项目名称, 结算技工 from b3j"));
    addReport("02", "两页", labourReport("select 工程或费用名称 as 项目名称, 建筑工程 as 结算技工 from b1"));
    for (const char *item : {"T1", "T2"}) {
        for (int i = 0; i < 2 * perPage + 1; ++i)
            addLabour(item, "线路", 1, 1);
        for (int i = 0; i < perPage + 1; ++i)
            p.insert("b1", row({{"项目编号", u(item)}, {"工程或费用名称", u("费用")}, {"建筑工程", 1.0}}));
    }

    const QStringList reports = {u("三页"), u("两页"), u("没有")};
    const QStringList items = {u("T1"), u("T9"), u("T2")};
    const QStringList firstItem = {u("第1页"), u("第2页"), u("第3页"), u("第4页"), u("第5页")};
    const QStringList runOn = {u("第6页"), u("第7页"), u("第8页"), u("第9页"), u("第10页")};
    struct Case
    {
        bool continuous;
        QStringList second;
    } cases[] = {{true, runOn}, {false, firstItem}};
    setStale(p.state, StaleKind::Table1, true);
    for (const Case &c : cases) {
        ReportBatch batch;
        QString error;
        ASSERT_TRUE(layoutReportBatch(p.state, p.totals, items, reports, c.continuous, &batch, &error))
            << error.toStdString();
        const QVector<QStringList> footers = pageFooters(batch);
        ASSERT_EQ(footers.size(), 2) << c.continuous;
        EXPECT_EQ(footers[0], firstItem) << c.continuous;
        EXPECT_EQ(footers[1], c.second) << c.continuous;
        EXPECT_EQ(batch.skipped, QStringList({u("[T1]甲工程: 没有"), u("T9"), u("[T2]乙工程: 没有")}));
        EXPECT_EQ(p.state.currentItemCode, u("T1"));
        EXPECT_FALSE(stale(p.state, StaleKind::Table1));
    }
}
