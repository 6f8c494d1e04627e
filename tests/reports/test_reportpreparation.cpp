// A template's query made into the current item's rows, read only.
#include "reportproject.h"

#include "platform/report/reporttemplate.h"
#include "reports/reportpreparation.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ReportTest;

namespace {

ReportTemplate withQuery(const QString &query, bool allItems = false, const QString &table = QString())
{
    ReportTemplate report;
    report.query = query;
    report.allItems = allItems;
    report.table = table;
    return report;
}

// One column of the rows read, as texts.
QStringList column(const ReportData &data, int index)
{
    QStringList values;
    for (const QVariantList &row : data.rows)
        values << row.value(index).toString();
    return values;
}

// 表四甲 rows of two items: T1 has materials 丙, 甲, 乙 (乙 without a
// quantity), a fee row with an amount and one without; T2 has 丁.
void fillMaterials(ReportProject &project)
{
    project.insert("B4j", row({{"序号", u("9")}, {"材料编号", u("M3")}, {"名称", u("丙")}, {"数量", 2}, {"单价", 10.0},
                               {"合计", 20.0}, {"TYPE", u("光缆")}, {"subsort", 1}, {"sort", 5}}));
    project.insert("B4j", row({{"序号", u("8")}, {"材料编号", u("M1")}, {"名称", u("甲")}, {"数量", 1.5}, {"单价", 4.0},
                               {"合计", 6.0}, {"TYPE", u("光缆")}, {"subsort", 1}, {"sort", 3}}));
    project.insert("B4j", row({{"序号", u("7")}, {"材料编号", u("M2")}, {"名称", u("乙")}, {"数量", 0}, {"单价", 3.0},
                               {"合计", 0.0}, {"TYPE", u("光缆")}, {"subsort", 1}, {"sort", 1}}));
    project.insert("B4j", row({{"序号", u("(一)")}, {"名称", u("运杂费")}, {"合计", 1.3}, {"TYPE", u("光缆")},
                               {"subsort", 2}, {"sort", 6}}));
    project.insert("B4j", row({{"序号", u("(二)")}, {"名称", u("采购保管费")}, {"合计", 0.0}, {"TYPE", u("光缆")},
                               {"subsort", 3}, {"sort", 7}}));
    project.insert("B4j", row({{"项目编号", u("T2")}, {"材料编号", u("M9")}, {"名称", u("丁")}, {"数量", 1},
                               {"单价", 1.0}, {"合计", 1.0}, {"TYPE", u("光缆")}, {"subsort", 1}, {"sort", 1}}));
}

} // namespace

TEST(ReportQueryRewrite, TheItemFilterGoesBeforeTheOrderClause)
{
    const ReportQuery q = rewriteReportQuery(u("select * from b4j order by type,subSORT,名称"), u("T1"), 1);
    ASSERT_TRUE(q.hasData);
    EXPECT_EQ(q.table, u("B4J"));
    EXPECT_EQ(q.params, QVariantList {u("T1")});
    const int filter = q.sql.indexOf(u("项目编号=?"));
    ASSERT_GE(filter, 0) << q.sql.toStdString();
    EXPECT_LT(filter, q.sql.indexOf(u("order by type,subSORT,名称"))) << q.sql.toStdString();
    EXPECT_TRUE(q.sql.endsWith(u("order by type,subSORT,名称"))) << q.sql.toStdString();
    // The item code is bound, never written into the text.
    EXPECT_FALSE(rewriteReportQuery(u("select * from b4j"), u("T1' OR 1=1 --"), 1).sql.contains(u("OR 1=1")));
}

TEST(ReportQueryRewrite, RowsReadForTheCurrentItemAndNothingElse)
{
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    fillMaterials(project);
    // 表三甲 rows with a gcl sheet: the quota row of T1 (SUBSORT 1) is read,
    // its chapter row (SUBSORT 2) and the row of T2 are not.
    const qint64 quota = project.insert("b3j", row({{"项目名称", u("敷设光缆")}, {"SUBSORT", 1}, {"sort", 5}}));
    const qint64 chapter = project.insert("b3j", row({{"项目名称", u("第一章")}, {"SUBSORT", 2}, {"sort", 2}}));
    const qint64 other = project.insert("b3j", row({{"项目编号", u("T2")}, {"项目名称", u("别的")}, {"SUBSORT", 1}}));
    for (qint64 id : {quota, chapter, other})
        project.insert("gcl", row({{"记录号", id}, {"工程量", 2.5}}));
    project.insert("B5j", row({{"费用名称", u("勘察设计费")}, {"合计", 100.0}}));
    const auto before = project.snapshot("B4j");
    const auto b3jBefore = project.snapshot("b3j");
    const auto b5jBefore = project.snapshot("B5j");

    struct Case
    {
        const char *query;
        bool allItems;
        double rate;
        QStringList firstColumn; // empty with refused: no data
        bool refused;
    };
    const Case cases[] = {
        // Named order within type and sub-sort; 乙 (数量 0) and 采购保管费
        // (合计 0) are left out, T2's 丁 is not the item's.
        {"select 名称 from b4j order by type,subSORT,名称", false, 1, {u("丙"), u("甲"), u("运杂费")}, false},
        {"SELECT 名称 FROM b4j ORDER BY sort", false, 1, {u("甲"), u("丙"), u("运杂费")}, false},
        {"select 名称 From\nb4j\norder  by sort", false, 1, {u("甲"), u("丙"), u("运杂费")}, false},
        // A report over all items.
        {"select 名称 from b4j order by 名称", true, 1, {u("丁"), u("丙"), u("甲"), u("运杂费")}, false},
        {"select b3j.项目名称 from b3j left join gcl on gcl.记录号=b3j.id order by b3j.sort", false, 1,
         {u("敷设光缆")}, false},
        // 汇率 at rate 0 is 1; at 6.5 it multiplies.
        {"select 单价*汇率 from b4j order by sort", false, 0, {u("4"), u("10"), u("")}, false},
        {"select 单价*汇率 from b4j order by sort", false, 6.5, {u("26"), u("65"), u("")}, false},
        // Nothing that writes or reaches past the project runs.
        {"delete from b5j", false, 1, {}, true},
        // Refused before 表三甲 is renumbered (its quota row keeps sort 5).
        {"delete from b3j", false, 1, {}, true},
        {"select 费用名称 from b5j; delete from b5j", true, 1, {}, true},
        {"select 费用名称 from b5j; attach database 'other.db' as other", true, 1, {}, true},
        {"update b5j set 费用名称='x' from gcxx", false, 1, {}, true},
        {"select 费用名称 from b5j where 1 union select 费用名称 from b5j", true, 1, {u("勘察设计费")}, false},
        {"select 名称 from no_such_table", false, 1, {}, true},
    };
    for (const Case &c : cases) {
        project.state.exchangeRate = c.rate;
        const PreparedReport prepared = prepareReport(project.state, project.totals, withQuery(u(c.query), c.allItems));
        EXPECT_EQ(column(prepared.data, 0), c.firstColumn) << c.query;
        EXPECT_EQ(prepared.message.isEmpty(), !c.refused) << c.query << " " << prepared.message.toStdString();
        EXPECT_EQ(prepared.parameters.size(), 51) << c.query;
    }

    // No "from": no data, a message, the parameters all the same.
    const PreparedReport noTable = prepareReport(project.state, project.totals, withQuery(u("select 1"), false, u("B1")));
    EXPECT_TRUE(noTable.data.rows.isEmpty());
    EXPECT_EQ(noTable.message, reportWithoutTableMessage());
    EXPECT_EQ(noTable.parameters.value(u("表格编号")), u("表一"));

    // The project is as it was: no row deleted, renumbered or re-sorted.
    EXPECT_EQ(project.snapshot("B4j"), before);
    EXPECT_EQ(project.snapshot("b3j"), b3jBefore);
    EXPECT_EQ(project.snapshot("B5j"), b5jBefore);
    EXPECT_FALSE(QFile::exists(project.home.file(u("other.db"))));
}

TEST(ReportPreparation, RowNumbersAreMadeInTheRowsRead)
{
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    fillMaterials(project);
    const auto before = project.snapshot("B4j");

    // 表四: the materials 1, 2 in the order read; the fee row keeps its (一).
    PreparedReport prepared = prepareReport(
        project.state, project.totals, withQuery(u("select 序号, 名称 from b4j order by type,subSORT,名称")));
    EXPECT_EQ(column(prepared.data, 0), (QStringList {u("1"), u("2"), u("(一)")}));
    EXPECT_EQ(column(prepared.data, 1), (QStringList {u("丙"), u("甲"), u("运杂费")}));
    EXPECT_EQ(project.snapshot("B4j"), before);

    // 表三乙: the machine rows (subsort 1) 1, 2, 3; the total row (subsort 2) not.
    project.insert("b3y", row({{"序号", u("5")}, {"机械名称", u("吊车")}, {"subsort", 1}, {"sort", 2}}));
    project.insert("b3y", row({{"序号", u("")}, {"机械名称", u("总计")}, {"subsort", 2}, {"sort", 9}}));
    project.insert("b3y", row({{"序号", u("6")}, {"机械名称", u("熔接机")}, {"subsort", 1}, {"sort", 1}}));
    project.insert("b3y", row({{"序号", u("4")}, {"机械名称", u("汽车")}, {"subsort", 1}, {"sort", 3}}));
    const auto b3yBefore = project.snapshot("b3y");
    prepared = prepareReport(project.state, project.totals,
                             withQuery(u("select 序号, 机械名称, subsort from b3y order by subsort, sort, id")));
    EXPECT_EQ(column(prepared.data, 0), (QStringList {u("1"), u("2"), u("3"), u("")}));
    EXPECT_EQ(column(prepared.data, 1), (QStringList {u("熔接机"), u("吊车"), u("汽车"), u("总计")}));
    EXPECT_EQ(project.snapshot("b3y"), b3yBefore);

    // 表三甲 is renumbered in the project as its computations leave it:
    // quota rows by sort, 序号 over the rows with a 定额编号.
    project.insert("b3j", row({{"序号", u("5")}, {"定额编号", u("TXL1-001")}, {"项目名称", u("后")}, {"SUBSORT", 1},
                               {"sort", 7}}));
    project.insert("b3j", row({{"序号", u("9")}, {"定额编号", u("TXL1-002")}, {"项目名称", u("前")}, {"SUBSORT", 1},
                               {"sort", 2}}));
    prepared = prepareReport(project.state, project.totals,
                             withQuery(u("select 序号, 项目名称 from b3j order by SUBSORT, sort")));
    EXPECT_EQ(column(prepared.data, 0), (QStringList {u("1"), u("2")}));
    EXPECT_EQ(column(prepared.data, 1), (QStringList {u("前"), u("后")}));
}

TEST(ReportPreparation, TheItemTreeReportSumsTheItemsUp)
{
    ReportProject project;
    ASSERT_TRUE(project.ready) << project.error.toStdString();
    // Single item 0101 with unit items of 100.25 and 200.5; single item
    // 0102 with one of 50: 0101 = 300.75, 0102 = 50, the root 350.75.
    project.insert("gcxx", row({{"索引", u("0101")}, {"项目名称", u("单项一")}, {"造价", 7.0}}));
    project.insert("gcxx", row({{"索引", u("010101")}, {"项目名称", u("单位一")}, {"造价", 100.25}}));
    project.insert("gcxx", row({{"索引", u("010102")}, {"项目名称", u("单位二")}, {"造价", 200.5}}));
    project.insert("gcxx", row({{"索引", u("0102")}, {"项目名称", u("单项二")}}));
    project.insert("gcxx", row({{"索引", u("010201")}, {"项目名称", u("单位三")}, {"造价", 50.0}}));
    const PreparedReport prepared = prepareReport(
        project.state, project.totals, withQuery(u("select 索引, 造价 from gcxx order by 索引")));
    ASSERT_EQ(prepared.data.rows.size(), 6);
    EXPECT_EQ(column(prepared.data, 1),
              (QStringList {u("350.75"), u("300.75"), u("100.25"), u("200.5"), u("50"), u("50")}));
}
