// Table files of 表一, 表二 and 表五甲: what goes out comes back as it was,
// columns are matched by name, and a file without rows for the table
// changes nothing.
#include "computeproject.h"

#include "engine/feeparents.h"
#include "engine/table1computation.h"
#include "engine/table2computation.h"
#include "engine/table5computation.h"
#include "engine/tablefiles.h"
#include "support/testhome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// The seed file handed to every successful saveTableFile call here; the last test passes a path
// under home that was never created and expects the save to fail.
QString seedPath()
{
    return QuadrelTest::shareDir() + u("/模板文件/模板设置.qdts");
}

// The current item's rows of table in their order, one line per row:
// every column but id and the item code, base given as the parent's sort
// (ids change on every load; the parent they name must not).
QStringList snapshot(const AppState &state, const QString &table)
{
    const Database &db = state.projectConnection;
    // Column names are read once so that each SELECT * value can be paired with its name by
    // position n below.
    const QStringList columns = db.tableColumns(table);
    // Maps each id of the current item's rows to that row's sort, so a base holding an id can be
    // shown as the parent's sort, which survives a reload while the id does not.
    QHash<qint64, QString> sortOfId;
    for (const QVariantList &row :
         db.queryRows(u("SELECT id, sort FROM ") + quoteIdentifier(table) + u(" WHERE 项目编号=?"), {state.currentItemCode}))
        sortOfId.insert(row.value(0).toLongLong(), row.value(1).toString());
    QStringList lines;
    // Rows with equal sort fall back to id order.
    for (const QVariantList &row : db.queryRows(u("SELECT * FROM ") + quoteIdentifier(table)
                                                    + u(" WHERE 项目编号=? ORDER BY sort, id"),
                                                {state.currentItemCode})) {
        QStringList cells;
        for (int n = 0; n < columns.size(); ++n) {
            const QString &column = columns.at(n);
            // id is reassigned on every load, and the item code is already fixed by the WHERE
            // clause, so neither may take part in the comparison.
            if (column == QLatin1String("id") || column == u("项目编号"))
                continue;
            // NULL is written as "<null>" so that it never compares equal to an empty string.
            QString value = row.value(n).isNull() ? u("<null>") : row.value(n).toString();
            if (column == QLatin1String("base") && !row.value(n).isNull())
                value = u("parent sort ") + sortOfId.value(row.value(n).toLongLong(), u("<none>"));
            cells.append(column + u("=") + value);
        }
        lines.append(cells.join(u("|")));
    }
    return lines;
}

// Builds a project whose item T1 has filled 表一, 表二 and 表五甲 rows, then adds one T2 row to each of
// b1, b2 and B5j. EXPECT is used rather than ASSERT because gtest's ASSERT macros can only appear
// in functions returning void, which a constructor is not.
struct FilledProject
{
    FilledProject()
    {
        EXPECT_TRUE(p.isReady()) << p.errorText().toStdString();
        QString error;
        // writeTable1 signals success with a non-empty result.
        EXPECT_FALSE(writeTable1(p.state, Table1Settings {}, &error).isEmpty()) << error.toStdString();
        QVector<qint64> ids;
        EXPECT_TRUE(writeTable2(p.state, standardTable2(), &ids, &error)) << error.toStdString();
        EXPECT_TRUE(p.writeTable5FromTree()) << p.errorText().toStdString();
        // jsb2, jsb5 and jsb1 all write into the same p.totals, and jsb1 runs last.
        EXPECT_TRUE(jsb2(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        EXPECT_TRUE(jsb5(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        EXPECT_TRUE(
            jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
            << error.toStdString();
        // Another item's rows in the same tables: never saved with T1's, never
        // touched by a load into T1.
        for (const char *table : {"b1", "b2", "B5j"})
            EXPECT_NE(p.insert(table, row({{"项目编号", u("T2")}, {"序号", u("别项")}, {"sort", 1}})), 0);
    }

    // The constructor inserts exactly one T2 row per table, so any count other than 1 means a save
    // or load has reached another item's rows.
    int otherItemRows(const QString &table)
    {
        return p.state.projectConnection
            .queryValue(u("SELECT count(*) FROM ") + quoteIdentifier(table) + u(" WHERE 项目编号='T2'"))
            .toInt();
    }

    ComputeProject p;
};

} // namespace

TEST(TableFiles, EachTableComesBackAsItWasSaved)
{
    FilledProject project;
    AppState &state = project.p.state;
    // One pass for each of 表一, 表二 and 表五甲; the three kinds must resolve, or the ASSERT stops the
    // test.
    for (const char *key : {"but11", "but21", "but51"}) {
        const TableFileKind *kind = tableFileKind(u(key));
        ASSERT_NE(kind, nullptr) << key;
        const QStringList before = snapshot(state, kind->table);
        // More than two rows guarantees that the delete of sort > 2 below really removes
        // something.
        ASSERT_GT(before.size(), 2) << key;
        const QString path = project.p.home.file(u("表.") + kind->extension);
        QString error;
        ASSERT_TRUE(saveTableFile(state.projectConnection, *kind, u("T1"), seedPath(), path, &error))
            << error.toStdString();

        // Rows lost, a formula rewritten and a stray row: the file puts the
        // table back as it was.
        ASSERT_TRUE(state.projectConnection.exec(u("DELETE FROM ") + quoteIdentifier(kind->table)
                                                 + u(" WHERE 项目编号='T1' AND sort > 2")));
        // Every remaining T1 row gets the same 序号, so no row survives as it was saved; the next
        // ASSERT confirms the table really differs before loading.
        ASSERT_TRUE(state.projectConnection.exec(u("UPDATE ") + quoteIdentifier(kind->table)
                                                 + u(" SET 序号='改过' WHERE 项目编号='T1'")));
        ASSERT_NE(snapshot(state, kind->table), before);

        EXPECT_EQ(
            loadTableFile(state.projectContext(), state.currentItemCode, state.exchangeRate, project.p.totals, *kind,
                          path, &error),
            TableFileLoad::Loaded)
            << error.toStdString();
        // Equality with before covers row count, order, every value, and base links that now point
        // at reloaded parents.
        EXPECT_EQ(snapshot(state, kind->table), before) << key;
        EXPECT_EQ(project.otherItemRows(kind->table), 1) << key;
    }
}

TEST(TableFiles, AFileWithoutVatColumnsLoadsIntoAVatItemByName)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady());
    // An older file: no VAT columns, no base, and its columns in an order of
    // their own; its rows belong to another item.
    const QString path = p.home.file(u("旧.qdt5"));
    {
        Database file;
        ASSERT_TRUE(file.create(path));
        ASSERT_TRUE(file.exec(u("CREATE TABLE B5j (费用名称, NEEDED, 单价, id, 数量, 序号, 单位, subsort, sort, 项目编号, "
                                "备注, option, note, 合计)")));
        ASSERT_TRUE(file.exec(u("INSERT INTO B5j VALUES ('工程排污费', 1, 150, 7, 2, '1', '项', 1, 1, 'X9', NULL, 1, "
                                "'n1', 0)")));
        ASSERT_TRUE(file.exec(u("INSERT INTO B5j VALUES ('青苗赔偿费', 1, 12.5, 3, 4, '2', '处', 1, 2, 'X9', NULL, 1, "
                                "NULL, 0)")));
    }
    // The project's B5j has 合计_含税价, which the file does not, so this checks a load from a narrower
    // table.
    const QStringList vatColumns = p.state.projectConnection.tableColumns(u("B5j"));
    ASSERT_TRUE(vatColumns.contains(u("合计_含税价")));

    QString error;
    ASSERT_EQ(loadTableFile(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals,
                            *tableFileKind(u("but51")), path, &error),
              TableFileLoad::Loaded)
        << error.toStdString();
    // This query has no item filter, so the two-row check also shows that the load added nothing
    // beyond the file's rows.
    const auto rows = p.state.projectConnection.queryRows(
        u("SELECT 项目编号, 序号, 费用名称, 单位, 数量, 单价, 合计, note, 税率 FROM B5j ORDER BY sort"));
    ASSERT_EQ(rows.size(), 2);
    // The file's X9 is replaced with the current item's code.
    EXPECT_EQ(rows[0][0].toString(), u("T1"));
    EXPECT_EQ(rows[0][1].toString(), u("1"));
    EXPECT_EQ(rows[0][2].toString(), u("工程排污费"));
    EXPECT_EQ(rows[0][3].toString(), u("项"));
    EXPECT_EQ(rows[0][7].toString(), u("n1"));
    EXPECT_TRUE(rows[0][8].isNull()) << "a column the file lacks keeps its default";
    // NEEDED rows without a formula are computed as 单价 × 数量:
    // 150 × 2 = 300, 12.5 × 4 = 50.
    EXPECT_DOUBLE_EQ(rows[0][6].toDouble(), 300.0);
    EXPECT_EQ(rows[1][2].toString(), u("青苗赔偿费"));
    EXPECT_DOUBLE_EQ(rows[1][6].toDouble(), 50.0);
}

// A loaded 表一 is computed at the rate the caller gives (the item's 汇率):
// the file's 引进主材 row prices the item's 6,500 RMB of imported materials
// at 6,500 / 6.5 = 1,000 or 6,500 / 8 = 812.5 abroad, and 总计's foreign
// part is that alone; without a rate it stays empty.
TEST(TableFiles, ALoadedTable1IsComputedAtTheRateGiven)
{
    // Expected foreign totals follow 6,500 / rate: 6.5 gives 1,000, 8 gives 812.5, and a rate of 0
    // leaves the column NULL.
    const struct
    {
        const char *name;
        double rate;
        QVariant foreign;
    } cases[] = {{"6.5", 6.5, 1000.0}, {"8", 8, 812.5}, {"no rate", 0, QVariant()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        // The state's own rate is set to 1, which would give 6,500, so a pass shows loadTableFile
        // uses the c.rate argument instead.
        p.state.exchangeRate = 1;
        p.totals.set(FeeTotals::ImportedMaterials, 6500);
        const QString path = p.home.file(u("引进.qdt1"));
        {
            Database file;
            ASSERT_TRUE(file.create(path));
            // A minimal 表一: the 引进主材 row is tied to B4Y_ZC, and the 总计 row carries RecType 4.
            ASSERT_TRUE(file.exec(u("CREATE TABLE b1 (项目编号, 表编号, 工程或费用名称, auto, subsort, RecType, sort)")));
            ASSERT_TRUE(file.exec(u("INSERT INTO b1 VALUES ('X9', 'B4Y_ZC', '引进主材', 1, 4, NULL, 1), "
                                    "('X9', NULL, '总计', 1, 0, 4, 2)")));
        }
        QString error;
        ASSERT_EQ(loadTableFile(p.state.projectContext(), p.state.currentItemCode, c.rate, p.totals,
                                *tableFileKind(u("but11")), path, &error),
                  TableFileLoad::Loaded)
            << error.toStdString();
        const auto rows = p.state.projectConnection.queryRows(
            u("SELECT 工程或费用名称, 总价值_人民币, 总价值_外币 FROM b1 WHERE 项目编号=? ORDER BY sort"),
            {p.state.currentItemCode});
        ASSERT_EQ(rows.size(), 2);
        // The RMB value of the 引进主材 row is 6,500 at every rate; only the foreign column depends on
        // c.rate.
        EXPECT_NEAR(rows[0][1].toDouble(), 6500, 1e-9);
        // Both rows, 引进主材 and 总计, must carry the same foreign value, since 总计's foreign part is
        // that row alone.
        for (const QVariantList &row : rows) {
            SCOPED_TRACE(row[0].toString().toStdString());
            if (c.foreign.isNull())
                EXPECT_TRUE(row[2].isNull()) << row[2].toString().toStdString();
            else
                EXPECT_NEAR(row[2].toDouble(), c.foreign.toDouble(), 1e-9);
        }
    }
}

TEST(TableFiles, AnEmptyOrForeignFileChangesNothing)
{
    FilledProject project;
    AppState &state = project.p.state;
    const TableFileKind &table1 = *tableFileKind(u("but11"));
    const QStringList before = snapshot(state, table1.table);
    const auto &home = project.p.home;

    // Plain CSV text under a table-file extension, so it cannot be opened as a database file.
    const QString text = home.file(u("文本.qdt1"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("序号,工程或费用名称\n1,建筑安装工程费\n");
    }
    // A 表二 file chosen for 表一.
    const QString table2 = home.file(u("表二.qdt1"));
    // The saved file holds 表二 rows despite its .qdt1 name, so the extension alone does not make it
    // a 表一 file.
    ASSERT_TRUE(saveTableFile(state.projectConnection, *tableFileKind(u("but21")), u("T1"), seedPath(), table2));
    // 表一 of an item that has none.
    const QString noRows = home.file(u("空.qdt1"));
    // Item T9 has no 表一 rows, so this file has the right table but nothing in it.
    ASSERT_TRUE(saveTableFile(state.projectConnection, table1, u("T9"), seedPath(), noRows));
    // A b1 table with rows but none of 表一's columns.
    const QString strange = home.file(u("外来.qdt1"));
    {
        Database file;
        ASSERT_TRUE(file.create(strange));
        ASSERT_TRUE(file.exec(u("CREATE TABLE b1 (id, 项目编号, foo, bar)")));
        ASSERT_TRUE(file.exec(u("INSERT INTO b1 VALUES (1, 'T1', 'x', 'y')")));
    }

    // The last path is never created. Every one of the five must give NoContent and leave T1's 表一
    // exactly as before.
    for (const QString &path : {text, table2, noRows, strange, home.file(u("不存在.qdt1"))}) {
        QString error;
        EXPECT_EQ(
            loadTableFile(state.projectContext(), state.currentItemCode, state.exchangeRate, project.p.totals,
                          table1, path, &error),
            TableFileLoad::NoContent)
            << path.toStdString();
        EXPECT_EQ(snapshot(state, table1.table), before) << path.toStdString();
    }
    // The message callers show for a NoContent result.
    EXPECT_EQ(tableFileEmptyMessage(), u("对不起！导入数据没有内容！"));
}

TEST(TableFiles, SavingNeedsTheSeedAndLeavesAnExistingFileWholeOnFailure)
{
    FilledProject project;
    AppState &state = project.p.state;
    // The target already exists with the bytes "old", so a failed save can be checked for leaving
    // it whole.
    const QString path = project.p.home.file(u("表一.qdt1"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    QString error;
    // The seed path points at a file under home that does not exist, so saveTableFile must return
    // false.
    EXPECT_FALSE(saveTableFile(state.projectConnection, *tableFileKind(u("but11")), u("T1"),
                               project.p.home.file(u("模板文件/无.qdts")), path, &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old bytes survive: the failed save did not truncate or replace the existing file.
    EXPECT_EQ(file.readAll(), QByteArray("old"));
    // No file kind is registered for the key but31.
    EXPECT_EQ(tableFileKind(u("but31")), nullptr);
}
