#include "exchange/templateexport.h"

#include "engine/feetotals.h"

#include "entryfixture.h"
#include "platform/xlsx/workbookreader.h"
#include "platform/xlsx/workbookwriter.h"

#include <QDir>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::EntryProject;

namespace {

// A template from "A1" → text pairs.
QString makeTemplate(const QString &path, std::initializer_list<std::pair<const char *, const char *>> cells)
{
    WorkbookLayout layout;
    SheetLayout sheet;
    sheet.name = QStringLiteral("Sheet1");
    for (const auto &cell : cells) {
        const QString ref = QString::fromLatin1(cell.first);
        const int column = ref.at(0).unicode() - 'A';
        const int row = ref.mid(1).toInt() - 1;
        sheet.cells.push_back(SheetCell::textCell(row, column, u(cell.second)));
    }
    layout.sheets.push_back(sheet);
    QString error;
    EXPECT_TRUE(writeWorkbook(layout, path, &error)) << error.toStdString();
    return path;
}

// The output's cell as text ("" when blank), by "B3".
struct Sheet
{
    explicit Sheet(const QString &path)
    {
        QString error;
        EXPECT_TRUE(readWorkbook(path, &contents, &error)) << error.toStdString();
    }
    QString operator()(const char *ref) const
    {
        const QString name = QString::fromLatin1(ref);
        const ReadCell *cell = contents.sheets.at(0).cell(name.mid(1).toInt() - 1, name.at(0).unicode() - 'A');
        if (!cell || cell->type == ReadCell::Type::Blank)
            return QString();
        return cell->type == ReadCell::Type::Number ? QString::number(cell->number) : cell->text;
    }
    bool isNumber(const char *ref) const
    {
        const QString name = QString::fromLatin1(ref);
        const ReadCell *cell = contents.sheets.at(0).cell(name.mid(1).toInt() - 1, name.at(0).unicode() - 'A');
        return cell && cell->type == ReadCell::Type::Number;
    }
    WorkbookContents contents;
};

TEST(TemplateExport, PlaceholdersReplaceTheFirstOnly)
{
    const QHash<QString, QString> parameters {{u("工程名称"), u("光缆")}, {u("总页"), u("2")}};
    const struct { const char *text; const char *result; } cases[] = {
        {"[#工程名称#]工程", "光缆工程"},
        {"第[#总页#]页共[#总页#]页", "第2页共[#总页#]页"},
        {"[#没有#]x", "x"},
        {"无占位", ""},
        {"前[#未完", "前"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mcht(u(c.text), parameters), u(c.result)) << c.text;
}

TEST(TemplateExport, QueryGetsTheItemFilterBeforeItsOrder)
{
    TemplateQuery q = splitTemplateQuery(u("select 名称,数量 from b4 order by sort"));
    EXPECT_EQ(q.table, u("B4"));
    EXPECT_TRUE(q.filtered);
    EXPECT_EQ(q.sql, u("select 名称,数量 from  B4 where 项目编号=? order by sort"));
    q = splitTemplateQuery(u("select 项目名称,造价 from gcxx order by 索引"));
    EXPECT_FALSE(q.filtered);
    q = splitTemplateQuery(u("select 1"));
    EXPECT_EQ(q.sql, u("select 1"));
    EXPECT_TRUE(q.table.isEmpty());
}

class TemplateFillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(project.ready());
        folder = project.state.projectConnection.path() + QStringLiteral(".out");
        QDir().mkpath(folder);
        parameters = {{u("表格标题"), u("旧标题")}, {u("编制人"), u("张三")}};
    }
    QString file(const char *name) const { return folder + QLatin1Char('/') + u(name); }
    quint64 writes() const { return project.state.projectConnection.committedWrites(); }

    EntryProject project;
    QString folder;
    QHash<QString, QString> parameters;
};

TEST_F(TemplateFillTest, MaterialsFillTheirColumnsWithFooterBelowAndTheProjectUntouched)
{
    project.projectExec(u("INSERT INTO b4 (项目编号, 序号, 材料编号, 名称, 数量, 合计, 备注, TYPE, subsort, sort) VALUES "
                          "('01', '9', 'M1', '光缆', 2, 10.5, '合计', 'A', 1, 3), "
                          "('01', '9', 'M2', '零数量', 0, 0, '', 'A', 1, 1), "
                          "('01', '9', '', '无编号', 3, 0, '0.00', 'B', 1, 2)"));
    const quint64 before = writes();
    makeTemplate(file("t.xlsx"), {{"A1", "select 序号,名称,数量,合计,备注 from b4 order by sort"},
                                  {"A2", "[#编制人#]编"}, {"B2", "x[#没有#]"},
                                  {"A3", "&序号"}, {"B3", "&名称"}, {"C3", "&数量"}, {"D3", "&合计"}, {"E3", "&备注"},
                                  {"A4", "∑"}, {"A5", "编制:[#编制人#]"}});
    TemplateFill fill;
    QString error;
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("t.xlsx"), file("out.xlsx"), &fill, &error))
        << error.toStdString();
    EXPECT_TRUE(fill.queryError.isEmpty()) << fill.queryError.toStdString();
    // The zero-quantity row is left out: two records and the 总计 the
    // master list ends with; the footer starts at 3 + 3 = 6, one further for
    // the ∑: row 7 (the ∑ row, now empty), row 8 the 编制 line.
    ASSERT_EQ(fill.records.size(), 3);
    EXPECT_EQ(fill.dataRow, 3);
    EXPECT_EQ(fill.footerStart, 7);
    const Sheet out(file("out.xlsx"));
    EXPECT_EQ(out("A1"), QString());
    EXPECT_EQ(out("A2"), u("张三编"));
    EXPECT_EQ(out("B2"), u("x"));
    // Ordered by type, then name: 光缆 (A) is 1, 无编号 (B) has no code and no number.
    EXPECT_EQ(out("A3"), u("1"));
    EXPECT_EQ(out("B3"), u("光缆"));
    EXPECT_EQ(out("C3"), u("2"));
    EXPECT_TRUE(out.isNumber("C3"));
    EXPECT_EQ(out("D3"), u("10.5"));
    EXPECT_EQ(out("E3"), u("合计"));
    EXPECT_EQ(out("A4"), u("9"));   // stays as stored: no code, no new number
    EXPECT_EQ(out("D4"), QString()); // 0 blank
    EXPECT_EQ(out("E4"), QString()); // "0.00" blank
    // 总计: 10.5 + 0.
    EXPECT_EQ(out("A5"), QString());
    EXPECT_EQ(out("B5"), u("总计"));
    EXPECT_EQ(out("D5"), u("10.5"));
    EXPECT_EQ(out("A6"), QString());
    EXPECT_EQ(out("A7"), QString());
    EXPECT_EQ(out("A8"), u("编制:张三"));
    // The project reads the same: the zero row is still there, nothing committed.
    EXPECT_EQ(project.count(u("b4 WHERE 项目编号='01'")), 3);
    EXPECT_EQ(project.count(u("b4 WHERE 序号='9'")), 3);
    EXPECT_EQ(writes(), before);
}

// A print table goes out in the order of the form: the categories as the
// program lists them, the 小计 rows last (text order put 分类小计 between
// 塑料 and 木材, and 钢材 after them all); 序号 counts in that order. The
// 分类小计 prints what it holds: 原价合计.
TEST_F(TemplateFillTest, PrintTableRowsGoOutInTheOrderOfTheForm)
{
    project.projectExec(u("INSERT INTO B4j (项目编号, 材料编号, 名称, 数量, 合计, TYPE, subsort) VALUES "
                          "('01', 'M1', '木', 1, 1, '木材及木制品', 1), "
                          "('01', '', '分类小计', NULL, 4, '小计', 4), "
                          "('01', 'M2', '钢', 1, 1, '钢材及其它', 1), "
                          "('01', 'M3', '塑', 1, 1, '塑料及塑料制品', 1), "
                          "('01', 'M4', '光', 1, 1, '光缆', 1)"));
    makeTemplate(file("t.xlsx"), {{"A1", "select 序号,名称 from B4j order by sort"}, {"A3", "&序号"}, {"B3", "&名称"}});
    TemplateFill fill;
    QString error;
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("t.xlsx"), file("out.xlsx"), &fill, &error))
        << error.toStdString();
    const Sheet out(file("out.xlsx"));
    const char *const names[] = {"光", "钢", "塑", "木", "原价合计"};
    const char *const serials[] = {"1", "2", "3", "4", ""};
    for (int r = 0; r < 5; ++r) {
        const QString row = QString::number(3 + r);
        EXPECT_EQ(out(qPrintable(u("B") + row)), u(names[r])) << r;
        EXPECT_EQ(out(qPrintable(u("A") + row)), u(serials[r])) << r;
    }
}

// Every 表四 table an export template reads is prepared alike, the imported
// equipment's print tables too: a material of no quantity is left out, the
// rest go out in the order of the form.
TEST_F(TemplateFillTest, EveryMaterialTableLeavesOutRowsOfNothingInTheFormsOrder)
{
    const char *const tables[] = {"b4", "B4j", "B4j_JL", "B4j_XY", "B4j_BX", "B4y_ZC", "B4y", "B4y_BX"};
    for (const char *table : tables) {
        SCOPED_TRACE(table);
        project.projectExec(u("INSERT INTO %1 (项目编号, 材料编号, 名称, 数量, 合计, TYPE, subsort) VALUES "
                              "('01', 'M1', '木', 1, 1, '木材及木制品', 1), "
                              "('01', 'M2', '无量', 0, 0, '光缆', 1), "
                              "('01', 'M3', '光', 1, 1, '光缆', 1)")
                                .arg(u(table)));
        makeTemplate(file("t.xlsx"),
                     {{"A1", qPrintable(u("select 名称 from %1 order by sort").arg(u(table)))}, {"A3", "&名称"}});
        TemplateFill fill;
        QString error;
        ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("t.xlsx"), file("out.xlsx"), &fill, &error))
            << error.toStdString();
        const Sheet out(file("out.xlsx"));
        EXPECT_EQ(out("A3"), u("光"));
        EXPECT_EQ(out("A4"), u("木"));
        // The master list ends with its total; the print tables have theirs.
        EXPECT_EQ(out("A5"), QString::fromUtf8(table) == u("b4") ? u("总计") : QString());
    }
}

// A row below 总计 (生产准备费) is a cost outside the total, not a deduction:
// it prints as computed, positive, so that its row foots on paper.
TEST_F(TemplateFillTest, RowsBelowTheTotalPrintAsComputedAndWritingQueriesFail)
{
    project.projectExec(u("INSERT INTO b1 (项目编号, 工程或费用名称, 总价值_人民币, subsort, RecType) VALUES "
                          "('01', '回收', 100, 5, 5), ('01', '总计', 300, 1, 4)"));
    makeTemplate(file("b1.xlsx"), {{"A1", "select 工程或费用名称,总价值_人民币 from b1 order by id"},
                                   {"A2", "&工程或费用名称"}, {"B2", "&总价值_人民币"}});
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("b1.xlsx"), file("b1out.xlsx")));
    const Sheet out(file("b1out.xlsx"));
    EXPECT_EQ(out("B2"), u("100"));
    EXPECT_EQ(out("B3"), u("300"));
    EXPECT_DOUBLE_EQ(project.state.projectConnection.queryValue(u("SELECT 总价值_人民币 FROM b1 WHERE subsort=5")).toDouble(), 100.0);

    makeTemplate(file("del.xlsx"), {{"A1", "delete from b1"}, {"A2", "&x"}});
    TemplateFill fill;
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("del.xlsx"), file("delout.xlsx"), &fill));
    EXPECT_FALSE(fill.queryError.isEmpty());
    EXPECT_EQ(project.count(u("b1")), 2);
}

// The standard workbook's 表一 cites the forms by their numbers, as the
// printed one does; the codes stay in the project for the computation.
TEST_F(TemplateFillTest, Table1CitesTheFormsByNumber)
{
    project.projectExec(u("INSERT INTO b1 (项目编号, 表编号, 工程或费用名称, sort) VALUES "
                          "('01', 'B2', '建筑安装工程费', 1), ('01', 'b4j_bx*0.5', '半数不需安装的设备', 2), "
                          "('01', 'B4Y_ZC', '引进主材', 3), ('01', '折扣*-0.05', '折扣', 4), "
                          "('01', 'GX-5', '手填编号', 5), ('01', NULL, '总计', 6)"));
    makeTemplate(file("b1n.xlsx"), {{"A1", "select 表编号,工程或费用名称 from b1 order by sort"},
                                    {"A2", "&表编号"}, {"B2", "&工程或费用名称"}});
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("b1n.xlsx"), file("b1nout.xlsx")));
    const Sheet out(file("b1nout.xlsx"));
    EXPECT_EQ(out("A2"), u("表二"));
    EXPECT_EQ(out("A3"), u("表四甲（不需安装设备）"));
    EXPECT_EQ(out("A4"), u("表四乙（主要材料）"));
    EXPECT_EQ(out("A5"), QString());
    EXPECT_EQ(out("A6"), u("GX-5"));
    EXPECT_EQ(out("A7"), QString());
    EXPECT_EQ(project.state.projectConnection.queryValue(u("SELECT 表编号 FROM b1 WHERE sort=1")).toString(), u("B2"));
}

TEST_F(TemplateFillTest, Table2FillsTwoBlocksAndWholePages)
{
    for (int i = 1; i <= 7; ++i)
        project.projectExec(u("INSERT INTO b2 (项目编号, 费用名称, 合计, sort) VALUES ('01', ?, ?, ?)"),
                            {QStringLiteral("F%1").arg(i), i * 10.0, i});
    makeTemplate(file("b2.xlsx"), {{"A1", "select 费用名称,合计 from b2 order by sort"}, {"B1", "3"},
                                   {"A2", "&费用名称"}, {"B2", "&合计"}, {"G2", "&费用名称"}, {"H2", "&合计"},
                                   {"A3", "页脚"}});
    TemplateFill fill;
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("b2.xlsx"), file("b2out.xlsx"), &fill));
    const Sheet out(file("b2out.xlsx"));
    // Left: records 1–3, right: 4–6; record 7 does not show.
    EXPECT_EQ(out("A2"), u("F1"));
    EXPECT_EQ(out("A4"), u("F3"));
    EXPECT_EQ(out("G2"), u("F4"));
    EXPECT_EQ(out("H4"), u("60"));
    EXPECT_EQ(out("A5"), QString());
    // u = 3 rows of a page of 30 − 2 = 28: one page, the footer at 2 + 28 = 30.
    EXPECT_EQ(fill.footerStart, 30);
    EXPECT_EQ(out("A30"), u("页脚"));
}

// As the standard form stands: the building cost heads it, unnumbered, in
// place of the root row; the right half begins with 二 (间接费), however
// many rows the left one holds, and the footer follows the longer half
// directly.
TEST_F(TemplateFillTest, Table2HalvesSplitWhereTheFormHasItsIndirectCosts)
{
    project.projectExec(u("INSERT INTO b2 (项目编号, 序号, 费用名称, 合计, sort) VALUES "
                          "('01', ' (1)', '建筑安装工程费', 99, 0), ('01', '五', '建安工程费(含税价)', 99, 9)"));
    const char *serials[] = {"一", "(一)", "1.", "二", "三"};
    for (int i = 0; i < 5; ++i)
        project.projectExec(u("INSERT INTO b2 (项目编号, 序号, 费用名称, 合计, sort) VALUES ('01', ?, ?, ?, ?)"),
                            {u(serials[i]), QStringLiteral("F%1").arg(i + 1), (i + 1) * 10.0, i + 1});
    makeTemplate(file("b2s.xlsx"), {{"A1", "select 序号,费用名称,合计 from b2 order by sort"}, {"B1", "2"},
                                    {"A2", "&序号"}, {"B2", "&费用名称"}, {"G2", "&序号"}, {"H2", "&费用名称"},
                                    {"A3", "页脚"}});
    TemplateFill fill;
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("b2s.xlsx"), file("b2sout.xlsx"), &fill));
    const Sheet out(file("b2sout.xlsx"));
    // Left: 建筑安装工程费(含税价) unnumbered, then 一 … 1., four rows; right:
    // 二 and 三.
    EXPECT_EQ(out("A2"), QString());
    EXPECT_EQ(out("B2"), u("建筑安装工程费(含税价)"));
    EXPECT_EQ(out("B3"), u("F1"));
    EXPECT_EQ(out("B5"), u("F3"));
    EXPECT_EQ(out("G2"), u("二"));
    EXPECT_EQ(out("H3"), u("F5"));
    EXPECT_EQ(out("G4"), QString());
    EXPECT_EQ(fill.footerStart, 6);
    EXPECT_EQ(out("A6"), u("页脚"));
}

// 表三乙 as the form prints it: the quota's unit beside its quantity, also on
// a line written before the lines carried it (台班), and the quota's
// conversion in words.
TEST_F(TemplateFillTest, ShiftLinesPrintTheQuotasUnitAndNameAsTheFormDoes)
{
    project.projectExec(u("INSERT INTO b3j (项目编号, 定额编号, 项目名称, 单位, 数量, SUBSORT, sort) VALUES "
                          "('01', 'TXL3-010', '立9m以下水泥电杆 {使用8t汽车式起重机立杆[TXJ008->TXJ009;]}', '根', 10, 1, 1)"));
    project.projectExec(u("INSERT INTO b3y (项目编号, 定额编号, 项目名称, 机械名称, 单位, 数量, subsort, sort, auto) "
                          "VALUES ('01', 'TXL3-010', '立9m以下水泥电杆 {使用8t汽车式起重机立杆[TXJ008->TXJ009;]}', "
                          "'汽车式起重机(8t)', '台班', 10, 1, 1, 1)"));
    makeTemplate(file("b3y.xlsx"), {{"A1", "select 项目名称,单位,数量 from b3y order by sort"},
                                    {"A2", "&项目名称"}, {"B2", "&单位"}, {"C2", "&数量"}});
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("b3y.xlsx"), file("b3yout.xlsx")));
    const Sheet out(file("b3yout.xlsx"));
    EXPECT_EQ(out("A2"), u("立9m以下水泥电杆（换：使用8t汽车式起重机立杆）"));
    EXPECT_EQ(out("B2"), u("根"));
    EXPECT_EQ(project.state.projectConnection.queryValue(u("SELECT 单位 FROM b3y")).toString(), u("台班"));
}

// The shipped 表三甲: a name longer than its column wraps, and its row is
// made as high as its lines (a spreadsheet keeps a row as high as the file
// says); a short name's row keeps the sheet's height. The small-labour
// adjustment at 0 % is left out, the totals stay.
TEST_F(TemplateFillTest, LongNamesWrapInRowsAsHighAsTheirLines)
{
    project.projectExec(u("INSERT INTO b3j (项目编号, 定额编号, 项目名称, 单位, 数量, SUBSORT, mainsort, sort) VALUES "
                          "('01', 'TXL5-003+TXL5-005*1', '光缆接续（48芯以下）并做光纤熔接损耗测试及接头盒密封安装', '头', 2, 1, 0, 1), "
                          "('01', 'TXL1-002', '光缆施工测量', '百米', 5, 1, 0, 2)"));
    project.projectExec(u("INSERT INTO b3j (项目编号, 项目名称, SUBSORT, mainsort, 结算技工, 结算普工, sort) VALUES "
                          "('01', '小计', 2, 1, 5, 1, 3), ('01', '市话工程小工日调整(小计×0%)', 2, 8, 0, 0, 4), "
                          "('01', '总计', 4, 3, 5, 1, 5)"));
    TemplateFill fill;
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, QuadrelTest::shareDir() + u("/导出格式/B3表三甲.xlsx"),
                                   file("b3jout.xlsx"), &fill));
    WorkbookContents book;
    ASSERT_TRUE(readWorkbook(file("b3jout.xlsx"), &book));
    const ReadSheet &sheet = book.sheets.at(0);
    const int first = fill.dataRow - 1;
    ASSERT_NE(sheet.cell(first, 2), nullptr);
    EXPECT_TRUE(sheet.cell(first, 2)->text.startsWith(u("光缆接续")));
    const auto height = [&sheet](int row) {
        const auto found = sheet.rows.find(row);
        return found == sheet.rows.end() || !found->second.customHeight ? 0.0 : found->second.height;
    };
    EXPECT_GE(height(first), 24);
    EXPECT_EQ(height(first + 1), 0);
    QStringList names;
    for (int r = first; r < first + 4; ++r)
        names << (sheet.cell(r, 2) ? sheet.cell(r, 2)->text : QString());
    EXPECT_EQ(names.mid(2), (QStringList {u("小计"), u("总计")}));
}

TEST_F(TemplateFillTest, TreeTotalsCoverTheWholeProject)
{
    project.projectExec(u("INSERT INTO gcxx (索引, 项目编号, 项目名称, 造价) VALUES ('0101', 'S', '单项', 5), "
                          "('010101', 'A', '[A]a', 100), ('010102', 'B', '[B]b', 50.5)"));
    makeTemplate(file("g.xlsx"), {{"A1", "select 项目名称,造价 from gcxx order by 索引"}, {"A2", "&项目名称"}, {"B2", "&造价"}});
    ASSERT_TRUE(fillExportTemplate(project.state, parameters, file("g.xlsx"), file("gout.xlsx")));
    const Sheet out(file("gout.xlsx"));
    // The single item: 100 + 50.5 = 150.5, and so the root.
    EXPECT_EQ(out("B2"), u("150.5"));
    EXPECT_EQ(out("B3"), u("150.5"));
    EXPECT_EQ(out("B4"), u("100"));
    EXPECT_DOUBLE_EQ(project.state.projectConnection.queryValue(u("SELECT 造价 FROM gcxx WHERE 索引='0101'")).toDouble(), 5.0);
}

TEST(TemplateExport, HandOverFileListsEveryParameterInGb18030)
{
    const QByteArray ini = setdbIni(u("/p/甲.qdrp"), u("/h/我的工程/甲_线路.xlsx"), {{u("工程名称"), u("甲")}, {u("空"), QString()}},
                                    {u("B1表一"), u("B3表三")});
    const QString text = QStringDecoder("GB18030").decode(ini);
    EXPECT_EQ(text, u("路径=/p/甲.qdrp\r\n导出路径=/h/我的工程/甲_线路.xlsx\r\n工程名称=甲\r\n"
                      "报表列表=B1表一.xlsx;B3表三.xlsx\r\n报表标题=B1表一;B3表三\r\n"));
    EXPECT_NE(ini, text.toUtf8());
}

} // namespace

namespace {

// Every shipped template reads columns the project has and marks its data row.
TEST(ShippedExportTemplates, EachRunsItsQueryOnAProject)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    const QString folder = QuadrelTest::shareDir() + u("/导出格式");
    const QStringList names = exportTemplateNames(folder);
    ASSERT_GE(names.size(), 16);
    QHash<QString, QString> parameters;
    for (const QString &name : names) {
        TemplateFill fill;
        QString error;
        ASSERT_TRUE(fillExportTemplate(project.state, parameters, folder + QLatin1Char('/') + name + u(".xlsx"),
                                       project.state.projectConnection.path() + u(".x.xlsx"), &fill, &error))
            << name.toStdString() << error.toStdString();
        EXPECT_TRUE(fill.queryError.isEmpty()) << name.toStdString() << fill.queryError.toStdString();
        // The data row follows the form's head; the title, the header lines
        // and the head print on every page.
        WorkbookContents shipped;
        ASSERT_TRUE(readWorkbook(folder + QLatin1Char('/') + name + u(".xlsx"), &shipped));
        const ReadPageSetup &page = shipped.sheets.at(0).page;
        EXPECT_EQ(page.repeatFirstRow, 1) << name.toStdString();
        EXPECT_EQ(fill.dataRow, page.repeatLastRow + 2) << name.toStdString();
    }
}

} // namespace

#include "exchange/ui/frmdcwj.h"

#include <QListWidget>

namespace {

class ExportWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(project.ready());
        root = project.state.projectConnection.path() + u(".home");
        places.templateFolder = QuadrelTest::shareDir() + u("/导出格式");
        places.outputFolder = root + u("/导出报表");
        places.programFolder = root;
        places.installFolder = root + u("/bin");
        QDir().mkpath(places.installFolder);
        QDir().mkpath(places.outputFolder);
        project.state.projectPath = u("/x/甲.qdrp");
        project.state.currentItemName = u("[01]线路");
        project.projectExec(u("INSERT INTO b3j (项目编号, 定额编号, 项目名称, 数量, SUBSORT, sort) VALUES ('01', 'TXL2-007', '敷设', 2, 1, 1)"));
        QFile stale(places.outputFolder + u("/旧.xlsx"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }

    EntryProject project;
    FeeTotals totals;
    ExportPlaces places;
    QString root;
};

TEST_F(ExportWindow, TickedTemplatesBecomeOneWorkbookOpenedAndTheProjectStaysUnchanged)
{
    Frmdcwj window(project.state, totals, project.prompter, places);
    // A to E and L are ticked at the start.
    EXPECT_EQ(window.ticked().size(), window.list()->count());
    window.tickAll(false);
    EXPECT_TRUE(window.ticked().isEmpty());
    EXPECT_TRUE(window.output().isEmpty()); // nothing ticked: nothing written
    for (int i = 0; i < window.list()->count(); ++i) {
        if (window.list()->item(i)->text().startsWith(u("B3")) || window.list()->item(i)->text().startsWith(u("C1")))
            window.list()->item(i)->setCheckState(Qt::Checked);
    }
    QString opened;
    window.open = [&opened](const QString &path) {
        opened = path;
        return true;
    };
    project.prompter.queueAnswer(Prompter::Answer::Yes);
    const quint64 writes = project.state.projectConnection.committedWrites();
    const QString merged = window.output();
    // Named apart from the report band's workbook of the item.
    EXPECT_EQ(merged, root + u("/我的工程/甲_线路_标准Excel.xlsx"));
    EXPECT_EQ(opened, merged);
    WorkbookContents book;
    ASSERT_TRUE(readWorkbook(merged, &book));
    EXPECT_EQ(book.sheets.size(), 2u);
    // The filled files went into the merge; a file that was there before
    // is neither merged nor deleted.
    EXPECT_EQ(QDir(places.outputFolder).entryList({u("*.xlsx")}, QDir::Files), QStringList {u("旧.xlsx")});
    EXPECT_EQ(project.state.projectConnection.committedWrites(), writes);
    EXPECT_EQ(project.prompter.texts(), QStringList {writtenFilesQuestion({merged}, false)});
}

// Every form filled: tabs named by form, one page wide, no placeholder left;
// amounts to the cent in two-decimal formats, the 表四甲 rows in the form's
// order with the totals at the foot and its VAT columns adding up.
TEST_F(ExportWindow, EveryFormIsFilledToTheStandardLayout)
{
    // Stored out of the form's order: the 总计 first, 电缆 before 光缆 (the
    // form lists 光缆 first).
    //   光缆 2 × 95.91451 = 191.82902 → 191.83; VAT 13 %: 24.9377726 → 24.94;
    //   with VAT 216.7667926 → 216.77 = 191.83 + 24.94.
    //   电缆 1 × 10.125 → 10.13; 总计 191.82902 + 10.125 = 201.95402 → 201.95.
    project.projectExec(u("INSERT INTO B4j (项目编号, 材料编号, 名称, 单位, 数量, 单价, 合计, 合计_增值税, 合计_含税价, type, "
                          "subsort, sort) VALUES "
                          "('01', '', '总计', '', 0, 0, 201.95402, 0, 0, '', 7, 1), "
                          "('01', 'M2', '电缆', '米', 1, 10.125, 10.125, 0, 0, '电缆', 1, 2), "
                          "('01', 'M1', '光缆', '米', 2, 95.91451, 191.82902, 24.9377726, 216.7667926, '光缆', 1, 3), "
                          "('01', '', '小计', '', 0, 0, 191.82902, 24.9377726, 216.7667926, '光缆', 2, 4)"));
    //   表一: 1234.5678 → 1234.57, VAT 111.1111 → 111.11, with VAT
    //   1345.6789 → 1345.68 = 1234.57 + 111.11.
    project.projectExec(u("INSERT INTO b1 (项目编号, 序号, 工程或费用名称, 安装工程, 总价值_人民币, 总价值_增值税, "
                          "总价值_含税价, sort) VALUES ('01', '1', '工程费', 1234.5678, 1234.5678, 111.1111, 1345.6789, 1)"));
    Frmdcwj window(project.state, totals, project.prompter, places);
    window.tickAll(true);
    window.open = [](const QString &) { return true; };
    project.prompter.queueAnswer(Prompter::Answer::Yes);
    const QString merged = window.output();
    WorkbookContents book;
    ASSERT_TRUE(readWorkbook(merged, &book));

    const auto bordered = [&book](const ReadCell &cell) {
        const int border = book.styles.cellFormats.at(size_t(cell.style)).borderId;
        return border > 0 && book.styles.borders.at(border).contains(u("thin"));
    };
    const auto wraps = [&book](const ReadCell &cell) {
        return book.styles.cellFormats.at(size_t(cell.style)).xml.contains(u("wrapText=\"1\""));
    };
    QStringList names;
    for (const ReadSheet &sheet : book.sheets) {
        SCOPED_TRACE(sheet.name.toStdString());
        names << sheet.name;
        EXPECT_TRUE(sheet.page.fitToPage);
        EXPECT_EQ(sheet.page.fitToWidth, 1);
        EXPECT_EQ(sheet.page.fitToHeight, 0);
        EXPECT_TRUE(sheet.page.landscape);
        // Every printed page: the title (row 2), the header lines and the
        // form's head; numbered in the page footer from 1 in every sheet.
        EXPECT_EQ(sheet.page.repeatFirstRow, 1);
        EXPECT_GE(sheet.page.repeatLastRow, 4);
        EXPECT_EQ(sheet.page.footer, u("&C第 &P 页"));
        EXPECT_EQ(sheet.page.firstPageNumber, 1);
        bool client = false;
        for (const ReadCell &cell : sheet.cells) {
            EXPECT_FALSE(cell.text.contains(u("[#")) || cell.text.contains(u("#]"))) << cell.text.toStdString();
            client = client || (cell.row <= sheet.page.repeatLastRow && cell.text.startsWith(u("建设单位名称：")));
        }
        EXPECT_TRUE(client) << "建设单位名称 in the header";
        // The table's borders end with its own last column, the title's.
        int lastColumn = -1;
        for (const CellRange &merge : sheet.merges) {
            if (merge.firstRow == 1 && merge.lastRow == 1)
                lastColumn = merge.lastColumn;
        }
        ASSERT_GE(lastColumn, 1);
        for (const ReadCell &cell : sheet.cells)
            EXPECT_FALSE(bordered(cell) && cell.column > lastColumn) << "a bordered cell right of the table, column "
                                                                     << cell.column + 1;
    }
    EXPECT_EQ(names, QStringList({u("汇总表"), u("表一"), u("表二"), u("表三甲"), u("表三乙"), u("表三丙"), u("表四"),
                                  u("表四甲（主要材料）"), u("表四甲（局领材料）"), u("表四甲（需要安装的设备）"),
                                  u("表四甲（不需要安装的设备）"), u("表四乙（主要材料）"), u("表四乙（需要安装的设备）"),
                                  u("表四乙（不需要安装的设备）"), u("表五甲"), u("表五乙")}));

    const auto amount = [&book](int sheet, int row, int column) {
        const ReadCell *cell = book.sheets.at(size_t(sheet)).cell(row, column);
        EXPECT_TRUE(cell && cell->type == ReadCell::Type::Number) << sheet << ":" << row << "," << column;
        if (cell)
            EXPECT_EQ(book.styles.numberFormat(cell->style), u("0.00")) << sheet << ":" << row << "," << column;
        return cell ? cell->number : -1.0;
    };
    const auto text = [&book](int sheet, int row, int column) {
        const ReadCell *cell = book.sheets.at(size_t(sheet)).cell(row, column);
        if (cell && cell->type == ReadCell::Type::Number)
            return QString::number(cell->number);
        return cell ? cell->text : QString();
    };
    // 表一, row 7: 除税价 J, 增值税 K, 含税价 L; a long text wraps in its cell.
    EXPECT_EQ(text(1, 6, 2), u("工程费"));
    EXPECT_TRUE(wraps(*book.sheets.at(1).cell(6, 2)));
    EXPECT_DOUBLE_EQ(amount(1, 6, 6), 1234.57);
    EXPECT_DOUBLE_EQ(amount(1, 6, 9), 1234.57);
    EXPECT_DOUBLE_EQ(amount(1, 6, 10), 111.11);
    EXPECT_DOUBLE_EQ(amount(1, 6, 11), 1345.68);
    EXPECT_DOUBLE_EQ(amount(1, 6, 9) + amount(1, 6, 10), amount(1, 6, 11));

    // 表四甲 in the form's order of categories: 光缆 with its 小计, then
    // 电缆, then the 总计 at the foot.
    const int materials = 7;
    EXPECT_EQ(text(materials, 6, 1), u("光缆"));
    EXPECT_EQ(text(materials, 7, 1), u("小计"));
    EXPECT_EQ(text(materials, 8, 1), u("电缆"));
    EXPECT_EQ(text(materials, 9, 1), u("总计"));
    EXPECT_EQ(text(materials, 6, 0), u("1"));
    EXPECT_EQ(text(materials, 8, 0), u("2"));
    EXPECT_DOUBLE_EQ(amount(materials, 8, 6), 10.13);
    EXPECT_DOUBLE_EQ(amount(materials, 6, 5), 95.91);
    EXPECT_DOUBLE_EQ(amount(materials, 6, 6), 191.83);
    EXPECT_DOUBLE_EQ(amount(materials, 6, 7), 24.94);
    EXPECT_DOUBLE_EQ(amount(materials, 6, 8), 216.77);
    EXPECT_DOUBLE_EQ(amount(materials, 6, 6) + amount(materials, 6, 7), amount(materials, 6, 8));
    EXPECT_DOUBLE_EQ(amount(materials, 9, 6), 201.95);
    EXPECT_EQ(text(materials, 4, 6), u("合计（元）"));
    EXPECT_EQ(text(materials, 5, 7), u("增值税"));

    // The 汇总表: the standard form's title and heads, the item by its name
    // and the 总计, none of the tree's outline codes.
    const ReadSheet &summary = book.sheets.at(0);
    EXPECT_EQ(text(0, 1, 0), u("建设项目总预算表（汇总表）"));
    EXPECT_EQ(text(0, 4, 2), u("单项工程名称"));
    QStringList texts;
    for (const ReadCell &cell : summary.cells) {
        if (cell.row > summary.page.repeatLastRow)
            texts << cell.text;
    }
    EXPECT_TRUE(texts.contains(u("总计"))) << texts.join(u("|")).toStdString();
    for (const QString &t : qAsConst(texts))
        EXPECT_FALSE(t.size() >= 2 && t.size() % 2 == 0 && t.startsWith(u("0")) && t.toInt() > 0) << t.toStdString();
}

TEST_F(ExportWindow, WithTheMergerPresentTheExportIsHandedOver)
{
    QFile merger(places.installFolder + u("/Korrimat"));
    ASSERT_TRUE(merger.open(QIODevice::WriteOnly));
    merger.write("#!/bin/sh\n");
    merger.close();
    merger.setPermissions(merger.permissions() | QFile::ExeOwner);
    Frmdcwj window(project.state, totals, project.prompter, places);
    QString started;
    window.start = [&started](const QString &program, const QString &) {
        started = program;
        return true;
    };
    EXPECT_TRUE(window.output().isEmpty());
    EXPECT_EQ(started, places.installFolder + u("/Korrimat"));
    QFile ini(root + u("/setdb.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QStringDecoder("GB18030").decode(ini.readAll());
    EXPECT_TRUE(text.contains(u("导出路径=") + root + u("/我的工程/甲_线路_标准Excel.xlsx\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("报表列表=A1工程造价汇总.xlsx;B1表一.xlsx;"))) << text.toStdString();
    EXPECT_EQ(QDir(places.outputFolder).entryList({u("*.xlsx")}, QDir::Files), QStringList {u("旧.xlsx")});
}

} // namespace
