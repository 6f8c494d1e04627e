/*
 * Tests the spreadsheet import that adds rows to an item's quota table (b3j, through
 * `ImportTarget::Table3`) and to its material list (b4, through `ImportTarget::Table4`).
 * `importLibraryCode` reduces a typed code to its library code. `mappedColumns` and
 * `importMappingMessage` turn and check the column mapping that `importRows` needs. `importRows`
 * returns the number of rows it added, or -1 with an error text. The `EntryProject` fixture
 * supplies the project state the rows go into. Later tests run against the rows earlier calls left
 * behind, so the order of calls within a test matters.
 */
#include "exchange/tableimport.h"

#include "engine/feetotals.h"
#include "common/rowkinds.h"
#include "entryfixture.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using QuadrelTest::EntryProject;

namespace {

// Builds a `QStringList` in the given order, each name passed through `u()`; the tests use it both
// for column mappings and for data rows.
QStringList fields(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(u(name));
    return list;
}

TEST(TableImport, LibraryCodeCutsTheMarkers)
{
    // The markers 换, 拆, 扩 and a `*factor` are cut from the end of the code, one after another, as
    // the last case shows. A code that starts with a marker gives an empty library code.
    const struct { const char *code; const char *library; } cases[] = {
        {"TXL1-001换", "TXL1-001"},
        {"TXL1-002*1.2", "TXL1-002"},
        {"TXL1-003拆", "TXL1-003"},
        {"TXL1-004扩", "TXL1-004"},
        {"拆TXL1-001", ""},
        {"TXL1-005换*2拆", "TXL1-005"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(importLibraryCode(u(c.code)), u(c.library)) << c.code;
}

TEST(TableImport, LastColumnNamingAFieldWinsAndMissingFieldsAreNamed)
{
    // "数量" names columns 1 and 3, and the later index, 3, is kept. "无" and the empty name leave a
    // column unmapped, so neither becomes a key.
    const QHash<QString, int> columns = mappedColumns(fields({"编码", "数量", "无", "数量", ""}));
    EXPECT_EQ(columns.value(u("编码")), 0);
    EXPECT_EQ(columns.value(u("数量")), 3);
    EXPECT_FALSE(columns.contains(u("无")));
    // An empty result means the mapping is accepted. For 表四 the name column is checked before the
    // unit column: {"编码","单位"} gets the name message, not the unit message.
    EXPECT_EQ(importMappingMessage(ImportTarget::Table3, fields({"无", "数量"})), u("请选择相关编码!"));
    EXPECT_EQ(importMappingMessage(ImportTarget::Table3, fields({"编码"})), QString());
    EXPECT_EQ(importMappingMessage(ImportTarget::Table4, fields({"编码", "单位"})), u("请选择相关名称列!"));
    EXPECT_EQ(importMappingMessage(ImportTarget::Table4, fields({"材料名称", "编码"})), u("请选择相关单位列!"));
    EXPECT_EQ(importMappingMessage(ImportTarget::Table4, fields({"材料名称", "单位"})), QString());
}

class Table3Import : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(project.ready()); }

    // The mapping is fixed to five columns, and the fifth ("无") is never read. A negative count
    // means the import failed; the error text is then shown.
    int run(const std::vector<QStringList> &rows, const ImportOptions &options)
    {
        QString error;
        const int n = importRows(project.state, totals, ImportTarget::Table3,
                                 fields({"编码", "工程名称", "数量", "合计技工", "无"}), rows, options, &error);
        EXPECT_GE(n, 0) << error.toStdString();
        return n;
    }
    // Reads item '01''s main rows in display order. The tests index the columns 0–9, and column 9,
    // the row id, is the key `project.lines` uses to find a row's consumption list.
    QVector<QVariantList> quotaRows()
    {
        return project.state.projectConnection.queryRows(QStringLiteral(
            "SELECT 定额编号, 定额编号1, 项目名称, 单位, 数量, 单位技工, 结算技工, 结算普工, 章号, id FROM b3j "
            "WHERE 项目编号='01' AND MainSORT=0 ORDER BY sort, id"));
    }

    EntryProject project;
    FeeTotals totals;
};

TEST_F(Table3Import, RowsAreCompletedFromTheLibraryAndGetTheirLists)
{
    ImportOptions options;
    // With `onlyCoded`, a code the library does not have is skipped. Of the five rows only three
    // come in.
    options.onlyCoded = true;
    const std::vector<QStringList> rows {
        fields({"TXL2-007换", "", "2", "", "x"}),        // library name, unit, labour
        fields({"TXL1-020*1.2", "路面", "abc", "7", ""}), // 数量 abc → 0, 合计技工 given
        fields({"TXL2-008拆", "", "1", "", ""}),          // demolition: no consumption list
        fields({"拆TXL2-007", "", "1", "", ""}),          // no library code: skipped
        fields({"NONE-1", "无此定额", "1", "", ""}),      // not in the library: skipped here
    };
    EXPECT_EQ(run(rows, options), 3);
    const QVector<QVariantList> b3j = quotaRows();
    ASSERT_EQ(b3j.size(), 3);
    EXPECT_EQ(b3j.at(0).at(0).toString(), u("TXL2-007换"));
    EXPECT_EQ(b3j.at(0).at(1).toString(), u("TXL2-007"));
    EXPECT_EQ(b3j.at(0).at(2).toString(), u("平原地区敷设埋式光缆(36芯以下)"));
    EXPECT_EQ(b3j.at(0).at(3).toString(), u("千米条"));
    // 单位技工 comes from the library because the file's 合计技工 column is empty for this row.
    EXPECT_DOUBLE_EQ(b3j.at(0).at(5).toDouble(), 7.32);
    // 结算技工 = 2 × 7.32 = 14.64; 结算普工 = 2 × 26.46 = 52.92.
    EXPECT_NEAR(b3j.at(0).at(6).toDouble(), 14.64, 1e-9);
    EXPECT_NEAR(b3j.at(0).at(7).toDouble(), 52.92, 1e-9);
    EXPECT_EQ(b3j.at(0).at(8).toString(), u("TXL2"));
    // A coded, non-demolition row gets a consumption list from the library.
    EXPECT_GT(project.lines(b3j.at(0).at(9).toLongLong()).size(), 0);
    // abc → 0, the file's 合计技工 7 stands.
    EXPECT_EQ(b3j.at(1).at(2).toString(), u("路面"));
    EXPECT_DOUBLE_EQ(b3j.at(1).at(4).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(b3j.at(1).at(6).toDouble(), 7.0);
    EXPECT_TRUE(project.lines(b3j.at(2).at(9).toLongLong()).isEmpty());
    // The import marks the material and machine summaries stale, so they are recomputed before
    // they are next read.
    EXPECT_TRUE(stale(project.state, StaleKind::Materials));
    EXPECT_TRUE(stale(project.state, StaleKind::Machines));
}

TEST_F(Table3Import, UnlistedCodesComeInWhenAllowedAndClearingTakesTheListsAlong)
{
    ImportOptions options;
    // With `onlyCoded` off, a code missing from the library is still imported, with only what the
    // file gives.
    options.onlyCoded = false;
    ASSERT_EQ(run({fields({"TXL2-007", "", "1", "", ""})}, options), 1);
    const qint64 old = quotaRows().at(0).at(9).toLongLong();
    ASSERT_FALSE(project.lines(old).isEmpty());
    // `clear` removes the item's existing rows before importing. The hlb lines keyed by the old
    // row's id (bh) go with them.
    options.clear = true;
    ASSERT_EQ(run({fields({"NONE-1", "无此定额", "3", "", ""})}, options), 1);
    const QVector<QVariantList> b3j = quotaRows();
    ASSERT_EQ(b3j.size(), 1);
    EXPECT_EQ(b3j.at(0).at(2).toString(), u("无此定额"));
    // NONE-1 has no library labour and the file's 合计技工 is empty, so 结算技工 stays 0.
    EXPECT_DOUBLE_EQ(b3j.at(0).at(6).toDouble(), 0.0);
    EXPECT_EQ(project.count(QStringLiteral("hlb WHERE bh=") + QString::number(old)), 0);
}

// Imported rows are numbered with the item's quota rows: sort runs 1, 2, …
// in (sort, id) order and 序号 counts the coded rows up to each.
TEST_F(Table3Import, ImportedRowsAreNumberedWithTheItemsRows)
{
    ImportOptions options;
    options.onlyCoded = true;
    // A row without a code first: it takes a place in sort, not in 序号.
    project.projectExec(QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, sort, MainSORT, SUBSORT) VALUES ('01', '说明', 1, 0, 1)"));
    const auto numbering = [this] {
        QStringList shown;
        for (const QVariantList &row : project.state.projectConnection.queryRows(QStringLiteral(
                 "SELECT ifnull(定额编号,'-'), sort, ifnull(序号,'-') FROM b3j WHERE 项目编号='01' AND MainSORT=0 "
                 "ORDER BY sort, id")))
            shown << row.value(0).toString() + QLatin1Char('/') + row.value(1).toString() + QLatin1Char('/')
                         + row.value(2).toString();
        return shown.join(QLatin1Char(' '));
    };
    // After the item's rows (start at its last sort): sorts 2, 3; 序号 1, 2.
    options.startSort = 1;
    ASSERT_EQ(run({fields({"TXL2-007", "", "1", "", ""}), fields({"TXL2-008", "", "1", "", ""})}, options), 2);
    EXPECT_EQ(numbering(), u("-/1/- TXL2-007/2/1 TXL2-008/3/2"));
    // Again at the end: sort 4, 序号 3.
    options.startSort = 3;
    ASSERT_EQ(run({fields({"TXL1-020", "", "1", "", ""})}, options), 1);
    EXPECT_EQ(numbering(), u("-/1/- TXL2-007/2/1 TXL2-008/3/2 TXL1-020/4/3"));
    // From sort 0 the first imported row goes before every row and the
    // second (sort 1, a later id) after the uncoded row: all renumbered.
    options.startSort = 0;
    ASSERT_EQ(run({fields({"TXL2-008换", "", "1", "", ""}), fields({"TXL2-007换", "", "1", "", ""})}, options), 2);
    EXPECT_EQ(numbering(), u("TXL2-008换/1/1 -/2/- TXL2-007换/3/2 TXL2-007/4/3 TXL2-008/5/4 TXL1-020/6/5"));
}

// Rows with gaps in their sorts (1 and 5) keep their order: imported from
// sort 5 on, the new rows come after both.
TEST_F(Table3Import, ImportedRowsFollowRowsWithGapsInTheirSorts)
{
    ImportOptions options;
    // Existing sorts 1 and 5 are closed up: 乙 becomes 2, and the two imported rows take 3 and 4.
    options.startSort = 5;
    for (const char *row : {"('01', '甲', 1, 0, 1)", "('01', '乙', 5, 0, 1)"})
        project.projectExec(QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, sort, MainSORT, SUBSORT) VALUES ") + QString::fromUtf8(row));
    ASSERT_EQ(run({fields({"TXL2-007", "", "1", "", ""}), fields({"TXL2-008", "", "1", "", ""})}, options), 2);
    QStringList order;
    for (const QVariantList &row : project.state.projectConnection.queryRows(QStringLiteral(
             "SELECT 项目名称, sort FROM b3j WHERE 项目编号='01' AND MainSORT=0 ORDER BY sort, id")))
        order << row.value(0).toString().left(2) + QLatin1Char('/') + row.value(1).toString();
    // The library names begin 平原 (TXL2-007) and 平原 (TXL2-008): by sort.
    EXPECT_EQ(order.join(QLatin1Char(' ')), u("甲/1 乙/2 平原/3 平原/4"));
}

// The note comes from its column; both unit labours the file leaves empty
// come from the library and multiply out with the quantity; rows imported
// into an empty item are numbered from 1.
TEST_F(Table3Import, NoteAndBothLabourSidesReachTheRow)
{
    QString error;
    // Into the empty item: numbered 1 and 2.
    ASSERT_EQ(importRows(project.state, totals, ImportTarget::Table3, fields({"编码", "数量", "备注"}),
                         {fields({"TXL2-007", "3", "沿路"}), fields({"TXL2-008", "1", ""})}, {}, &error),
              2)
        << error.toStdString();
    const QVector<QVariantList> rows = project.state.projectConnection.queryRows(QStringLiteral(
        "SELECT 备注, 单位技工, 单位普工, 结算技工, 结算普工, sort, 序号 FROM b3j WHERE 项目编号='01' AND MainSORT=0 "
        "ORDER BY id"));
    ASSERT_EQ(rows.size(), 2);
    // Sort is stored as a number, while 序号 comes back as the text "1" and "2".
    EXPECT_EQ(rows.at(0).at(5).toInt(), 1);
    EXPECT_EQ(rows.at(0).at(6).toString(), u("1"));
    EXPECT_EQ(rows.at(1).at(5).toInt(), 2);
    EXPECT_EQ(rows.at(1).at(6).toString(), u("2"));
    EXPECT_EQ(rows.at(0).at(0).toString(), u("沿路"));
    EXPECT_DOUBLE_EQ(rows.at(0).at(1).toDouble(), 7.32);
    EXPECT_DOUBLE_EQ(rows.at(0).at(2).toDouble(), 26.46);
    // 3 × 7.32 = 21.96; 3 × 26.46 = 79.38.
    EXPECT_NEAR(rows.at(0).at(3).toDouble(), 21.96, 1e-9);
    EXPECT_NEAR(rows.at(0).at(4).toDouble(), 79.38, 1e-9);
}

TEST(Table4Import, HeadingsSkippedCodesFollowTheSeriesAndTheOptionIsSet)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    FeeTotals totals;
    // An existing row at sort 4 with code BC003 sets where the series and the sort continue.
    project.projectExec(QStringLiteral("INSERT INTO b4 (项目编号, 材料编号, 名称, 单位, sort, SOURCE) VALUES ('01', 'BC003', '旧', '个', 4, '自购主材')"));
    const QStringList mapping = fields({"编码", "材料名称", "单位", "数量", "单价", "材料类型"});
    // The heading row repeats the mapping and is skipped, and a row with no unit is skipped too,
    // so 2 of the 4 rows come in. 钢管 has no code and no type, so it gets BC004, sort 5 and the
    // type 钢材及其它. For 水泥, "x" as quantity becomes 0 and "y" as price stays NULL.
    const std::vector<QStringList> rows {
        fields({"编码", "名称", "单位", "数量", "单价", "类型"}),   // heading row
        fields({"", "钢管", "根", "3", "2.5", ""}),
        fields({"M7", "水泥", "吨", "x", "y", "水泥及水泥构件"}),
        fields({"", "无单位", "", "1", "1", ""}),
    };
    QString error;
    ASSERT_EQ(importRows(project.state, totals, ImportTarget::Table4, mapping, rows, {}, &error), 2) << error.toStdString();
    const QVector<QVariantList> b4 = project.state.projectConnection.queryRows(QStringLiteral(
        "SELECT 材料编号, 合计, TYPE, SOURCE, sort, 单价, 数量 FROM b4 WHERE 项目编号='01' ORDER BY sort"));
    ASSERT_EQ(b4.size(), 3);
    EXPECT_EQ(b4.at(1).at(0).toString(), u("BC004"));
    EXPECT_DOUBLE_EQ(b4.at(1).at(1).toDouble(), 7.5); // 3 × 2.5
    EXPECT_EQ(b4.at(1).at(2).toString(), u("钢材及其它"));
    EXPECT_EQ(b4.at(1).at(4).toInt(), 5);
    EXPECT_EQ(b4.at(2).at(0).toString(), u("M7"));
    EXPECT_TRUE(b4.at(2).at(5).isNull());
    EXPECT_DOUBLE_EQ(b4.at(2).at(6).toDouble(), 0.0);
    // Imported rows are also copied into the print table for their source 自购主材, so both codes are
    // found there.
    const QString print = printTableForSource(u("自购主材"));
    EXPECT_EQ(project.count(print + QStringLiteral(" WHERE 材料编号 IN ('BC004','M7')")), 2);

    // Nothing imported at all: the option is on all the same.
    EntryProject empty;
    // Even with no rows, the import sets the project option stored in xtbl (变量 'K', 编号 34) to "1".
    ASSERT_EQ(importRows(empty.state, totals, ImportTarget::Table4, mapping, {}, {}, &error), 0);
    EXPECT_EQ(empty.state.projectConnection.queryValue(QStringLiteral(
                  "SELECT 值 FROM xtbl WHERE 项目编号='01' AND 变量='K' AND 编号=34")).toString(), u("1"));
    // A mapping without 单位 changes nothing.
    EXPECT_EQ(importRows(empty.state, totals, ImportTarget::Table4, fields({"材料名称"}), rows, {}, &error), -1);
    EXPECT_EQ(error, u("请选择相关单位列!"));
}


// Clearing before a 表四 import empties the item's master list and the
// domestic print tables made from it; the imported equipment's print tables
// and other items' rows stay.
TEST(Table4Import, ClearingEmptiesTheMasterListAndItsDomesticPrintTablesOnly)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    FeeTotals totals;
    // Each table is paired with whether a 表四 import with `clear` should empty item 01's rows in
    // it.
    const struct
    {
        const char *table;
        bool cleared;
    } cases[] = {
        {"b4", true},      {"B4j", true},     {"B4j_JL", true}, {"B4j_XY", true}, {"B4j_BX", true},
        {"B4y_ZC", false}, {"B4y", false},    {"B4y_BX", false},
    };
    for (const auto &c : cases) {
        // Every table gets the same old row in items 01 and 02, so clearing can be checked per
        // item.
        for (const char *item : {"01", "02"})
            project.projectExec(QStringLiteral("INSERT INTO %1 (项目编号, 材料编号, 名称, 单位, 数量, auto, subsort) "
                                               "VALUES ('%2', 'OLD1', '旧行', '个', 1, 0, 1)")
                                    .arg(QString::fromUtf8(c.table), QString::fromUtf8(item)));
    }
    ImportOptions options;
    options.clear = true;
    QString error;
    ASSERT_EQ(importRows(project.state, totals, ImportTarget::Table4, fields({"材料名称", "单位", "数量", "单价"}),
                         {fields({"钢管", "根", "3", "2.5"})}, options, &error),
              1)
        << error.toStdString();
    for (const auto &c : cases) {
        const QString table = QString::fromUtf8(c.table);
        // Only the cleared tables lose item 01's row. Item 02's row must stay in every table.
        EXPECT_EQ(project.count(table + QStringLiteral(" WHERE 项目编号='01' AND 名称='旧行'")), c.cleared ? 0 : 1)
            << c.table;
        EXPECT_EQ(project.count(table + QStringLiteral(" WHERE 项目编号='02' AND 名称='旧行'")), 1) << c.table;
    }
}

} // namespace
