/*
 * Drives the library maintenance operations against a small in-memory library that every fixture
 * test rebuilds. They cover new user codes, addjg's add, refresh and replace paths, guarded
 * deletes, code renames that carry into the consumption tables, numeric cell checks, imports from
 * another library file with rollback, and the picker's command routing. Each operation answers
 * with an EditOutcome: result is Done, Refused, Nothing or Failed, and message holds the text
 * shown to the user. Rows with 标志 1 are treated as shipped and resist deletes and code edits,
 * while 标志 0 rows are the user's.
 */
#include "libraries/librarymaintenance.h"
#include "libraries/librarypicker.h"
#include "libraries/libraryschema.h"

#include "platform/db/database.h"
#include "support/testhome.h"

#include <QFile>

#include <functional>
#include <initializer_list>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// Another library at path holding the rows of sql, as an import finds it.
void makeSourceLibrary(const QString &path, std::initializer_list<const char *> sql)
{
    // Creates the file at path with the library schema and runs each statement in turn. A failing
    // ASSERT here only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    Database source;
    ASSERT_TRUE(source.create(path));
    ASSERT_TRUE(createLibrarySchema(source));
    for (const char *statement : sql)
        ASSERT_TRUE(source.exec(u(statement))) << statement;
}

// A library with two shipped materials, one user material, two machines and
// a shipped item TXL1-001 that uses the cable and the truck.
class MaintenanceLibrary : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so every test starts from the same rows.
    void SetUp() override { fill(db); }

    // A static helper, so a library other than db can be filled the same way.
    static void fill(Database &library)
    {
        // Opens an in-memory database only if library is not open yet, so an open file library can
        // be filled as well.
        ASSERT_TRUE(library.isOpen() || library.openMemory());
        ASSERT_TRUE(createLibrarySchema(library));
        // C001 and C002 are shipped (标志 1). Their price and type are read back after being picked
        // into an item.
        run(library, "INSERT INTO clk (序号, 材料编号, 材料名称, 单位, 单价, type, 标志) VALUES "
                     "('0101', 'C001', '光缆', '米', 2.5, 2, 1), ('0102', 'C002', '钢管', '根', 40, 6, 1)");
        // The one user material, BCL-002, lives in clk_yh with 标志 0.
        run(library, "INSERT INTO clk_yh (序号, 材料编号, 材料名称, 单位, 单价, type, 标志) VALUES "
                     "('0501', 'BCL-002', '自备线', '米', 1.5, 4, 0)");
        run(library, "INSERT INTO jxk (机械编号, 机械名称, 单位, 台班单价, 备注, 标志) VALUES "
                     "('J001', '汽车', '台班', 300, '机械费', 1), ('J002', '吊车', '台班', 800, '机械费', 1)");
        run(library, "INSERT INTO dek (编号, 名称, 单位, 技工工日, 普工工日, 标志, 索引) VALUES "
                     "('TXL1-001', '敷设光缆', '千米', 1, 2, 1, 'TXL1')");
        // The 1010 quantity is the one that must not double when C001 is added again.
        run(library, "INSERT INTO dezck (定额编号, 材料编号, 材料名称, 单位, 数量, 单价, TYPE) VALUES "
                     "('TXL1-001', 'C001', '光缆', '米', 1010, 2.5, 2)");
        run(library, "INSERT INTO dejxk (定额编号, 机械编号, 机械名称, 单位, 台班单价, 台班数量) VALUES "
                     "('TXL1-001', 'J001', '汽车', '台班', 300, 0.5)");
    }
    // Asserts that the statement ran and prints the database's error text when it did not.
    static void run(Database &library, const char *sql, const QVariantList &values = {})
    {
        QString error;
        ASSERT_TRUE(library.exec(u(sql), values, &error)) << error.toStdString();
    }
    // Both helpers read the first column of the first row. count turns it into an int for COUNT(*)
    // and small numeric reads.
    QVariant value(const char *sql, const QVariantList &values = {}) { return db.queryValue(u(sql), values); }
    int count(const char *sql, const QVariantList &values = {}) { return value(sql, values).toInt(); }
    // The codes of an item's consumption, materials then machines.
    QStringList lines(const QString &item)
    {
        QStringList codes;
        // Materials come before machines in the returned order. The expected lists below rely on
        // that order.
        for (const ConsumptionLine &line : consumptionLines(db, item))
            codes.append(line.code);
        return codes;
    }
    void userItem(const QString &code)
    {
        // Adds a user item (标志 0) under index TXL1 with only its code set.
        run(db, "INSERT INTO dek (编号, 名称, 标志, 索引) VALUES (?, '补充子目', 0, 'TXL1')", {code});
    }

    Database db;
};

TEST_F(MaintenanceLibrary, NewUserCodesFollowTheHighestOfTheirSeries)
{
    QString code;
    // Rows out of code order: the last row is BC-003, the highest BC-012.
    userItem(u("BC-012"));
    userItem(u("BC-003"));
    // The new row takes the index it was given and 标志 0, as the two reads below confirm.
    ASSERT_TRUE(newUserItem(db, u("TXL1"), &code).done());
    EXPECT_EQ(code, u("BC-013"));
    EXPECT_EQ(value("SELECT 索引 FROM dek WHERE 编号 = 'BC-013'").toString(), u("TXL1"));
    EXPECT_EQ(count("SELECT 标志 FROM dek WHERE 编号 = 'BC-013'"), 0);

    // Past 999 the lowest free number; BC-001 … BC-012 less BC-004 are taken.
    userItem(u("BC-999"));
    // Adds BC-001 to BC-011 except 3 and 4. With BC-003 and BC-012 already there and BC-999 taken,
    // BC-004 is the only gap.
    for (int n = 1; n <= 11; ++n)
        if (n != 3 && n != 4)
            userItem(QStringLiteral("BC-%1").arg(n, 3, 10, QLatin1Char('0')));
    ASSERT_TRUE(newUserItem(db, u("TXL1"), &code).done());
    EXPECT_EQ(code, u("BC-004"));

    // Materials: one code space over clk and clk_yh; BCL-007 of clk counts.
    run(db, "INSERT INTO clk (序号, 材料编号, 标志) VALUES ('0101', 'BCL-007', 1)");
    // clk_yh holds BCL-002 and clk now holds BCL-007, so the highest is 007 and the next is
    // BCL-008. The new row keeps the 序号 passed in.
    ASSERT_TRUE(newUserMaterial(db, u("0501"), &code).done());
    EXPECT_EQ(code, u("BCL-008"));
    EXPECT_EQ(value("SELECT 材料名称 || '/' || 序号 FROM clk_yh WHERE 材料编号 = 'BCL-008'").toString(), u("补充材料/0501"));
    // jxk only has J codes, so the BJX series starts at 001.
    ASSERT_TRUE(newUserMachine(db, &code).done());
    EXPECT_EQ(code, u("BJX-001"));
    EXPECT_EQ(value("SELECT 机械名称 FROM jxk WHERE 机械编号 = 'BJX-001'").toString(), u("补充机械"));

    // A full series is refused with a message and adds nothing.
    for (int n = 2; n <= 999; ++n)
        run(db, "INSERT INTO jxk (机械编号, 标志) VALUES (?, 0)", {QStringLiteral("BJX-%1").arg(n, 3, 10, QLatin1Char('0'))});
    // BJX-001 to BJX-999 are now all taken.
    const EditOutcome full = newUserMachine(db, &code);
    EXPECT_EQ(full.result, EditOutcome::Result::Refused);
    EXPECT_EQ(full.message, fullSeriesMessage(u("BJX-")));
    // The two fixture machines plus the 999 BJX rows, with no extra row from the refused call.
    EXPECT_EQ(count("SELECT COUNT(*) FROM jxk"), 2 + 999);
}

// addjg through every route: the item always ends with one line per code.
TEST_F(MaintenanceLibrary, AddjgAddsRefreshesReplacesAndRefuses)
{
    userItem(u("BC-001"));
    // Each case calls addjg with the item, kind, replaced code and picked code, then checks the
    // result and the item's line codes.
    struct Case
    {
        const char *name;
        ResourceKind kind;
        const char *replaced;
        const char *cjid;
        EditOutcome::Result result;
        QStringList lines;
    };
    // The cases run in order on the same item, so each starts from the lines the previous one
    // left. An empty replaced code means an add. A code found in neither table of the kind gives
    // Nothing, and so does a machine code picked as a material.
    const Case cases[] = {
        {"add a shipped material", ResourceKind::Material, "", "C001", EditOutcome::Result::Done, {u("C001")}},
        // The second add of C001 refreshes its line: no second 1010 m.
        {"add it twice", ResourceKind::Material, "", "C001", EditOutcome::Result::Done, {u("C001")}},
        {"a user material", ResourceKind::Material, "", "BCL-002", EditOutcome::Result::Done, {u("C001"), u("BCL-002")}},
        {"replace C001 by C002", ResourceKind::Material, "C001", "C002", EditOutcome::Result::Done,
         {u("C002"), u("BCL-002")}},
        {"replace onto a code it has", ResourceKind::Material, "C002", "BCL-002", EditOutcome::Result::Refused,
         {u("C002"), u("BCL-002")}},
        {"a machine", ResourceKind::Machine, "", "J002", EditOutcome::Result::Done, {u("C002"), u("BCL-002"), u("J002")}},
        {"replace the machine", ResourceKind::Machine, "J002", "J001", EditOutcome::Result::Done,
         {u("C002"), u("BCL-002"), u("J001")}},
        {"an unknown code", ResourceKind::Material, "", "X999", EditOutcome::Result::Nothing,
         {u("C002"), u("BCL-002"), u("J001")}},
        {"a machine code as material", ResourceKind::Material, "C002", "J002", EditOutcome::Result::Nothing,
         {u("C002"), u("BCL-002"), u("J001")}},
    };
    for (const Case &c : cases) {
        // addjg receives the item code, resource kind, the replaced code and the picked code.
        const EditOutcome outcome = addjg(db, u("BC-001"), c.kind, u(c.replaced), u(c.cjid));
        EXPECT_EQ(outcome.result, c.result) << c.name;
        EXPECT_EQ(lines(u("BC-001")), c.lines) << c.name;
    }
    // Replacing C002 by BCL-002, which the item already has, is refused with this message, and the
    // lines stay as they were.
    EXPECT_EQ(addjg(db, u("BC-001"), ResourceKind::Material, u("C002"), u("BCL-002")).message,
              u("对不起！该子目中已有编号为[BCL-002]的材料！"));
    // A picked line takes name, unit, price and category from the library;
    // its quantity is the user's to type.
    const QVector<ConsumptionLine> picked = consumptionLines(db, u("BC-001"));
    EXPECT_EQ(picked.at(0).name, u("钢管"));
    EXPECT_EQ(picked.at(0).price.toDouble(), 40);
    EXPECT_EQ(picked.at(0).type.toInt(), 6);
    EXPECT_EQ(picked.at(2).name, u("汽车"));
    EXPECT_EQ(picked.at(2).price.toDouble(), 300);
    // A refresh keeps the quantity already typed.
    ASSERT_TRUE(writeConsumptionCell(db, u("BC-001"), {ResourceKind::Material, u("C002")}, 5, u("3.5")).done());
    run(db, "UPDATE clk SET 单价 = 42 WHERE 材料编号 = 'C002'");
    // Replacing C002 by itself takes the refresh path. The price follows clk's new 42, while the
    // typed quantity survives.
    ASSERT_TRUE(addjg(db, u("BC-001"), ResourceKind::Material, u("C002"), u("C002")).done());
    // SQLite renders the REAL 42 as "42.0" when it is concatenated.
    EXPECT_EQ(value("SELECT 数量 || '@' || 单价 FROM dezck WHERE 定额编号 = 'BC-001' AND 材料编号 = 'C002'").toString(),
              u("3.5@42.0"));
}

TEST_F(MaintenanceLibrary, DeletesRefuseShippedRowsAndRowsInUse)
{
    userItem(u("BC-001"));
    ASSERT_TRUE(addjg(db, u("BC-001"), ResourceKind::Material, QString(), u("BCL-002")).done());
    ASSERT_TRUE(addjg(db, u("BC-001"), ResourceKind::Machine, QString(), u("J002")).done());

    // TXL1-001 has 标志 1, so the delete is refused and its dezck line stays.
    EXPECT_EQ(deleteItem(db, u("TXL1-001")).message, u("警告！该记录为系统记录,不能删除"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dezck WHERE 定额编号 = 'TXL1-001'"), 1);

    // A material or machine that items use stays, naming one user.
    EditOutcome used = deleteResource(db, ResourceKind::Material, u("clk_yh"), u("BCL-002"));
    // BCL-002 is a user material, but BC-001 uses it, and the message names that item.
    EXPECT_EQ(used.result, EditOutcome::Result::Refused);
    EXPECT_EQ(used.message, u("对不起！定额子目[BC-001]使用了该材料，不能删除！"));
    // A user machine, BJX-001, is made used by giving BC-001 a line for it.
    run(db, "INSERT INTO jxk (机械编号, 机械名称, 标志) VALUES ('BJX-001', '补充机械', 0)");
    run(db, "INSERT INTO dejxk (定额编号, 机械编号) VALUES ('BC-001', 'BJX-001')");
    EXPECT_EQ(deleteResource(db, ResourceKind::Machine, u("jxk"), u("BJX-001")).message,
              u("对不起！定额子目[BC-001]使用了该机械，不能删除！"));
    // C002 is used by no item yet is still refused, because its row is shipped.
    EXPECT_EQ(deleteResource(db, ResourceKind::Material, u("clk"), u("C002")).message,
              u("警告！该记录为系统记录,不能删除"));

    // The user item goes with its consumption rows; then the material is free.
    ASSERT_TRUE(deleteItem(db, u("BC-001")).done());
    // Deleting the item also removes its dezck and dejxk rows. That frees BCL-002 and BJX-001, so
    // the deletes below go through.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dek WHERE 编号 = 'BC-001'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dezck WHERE 定额编号 = 'BC-001'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dejxk WHERE 定额编号 = 'BC-001'"), 0);
    ASSERT_TRUE(deleteResource(db, ResourceKind::Material, u("clk_yh"), u("BCL-002")).done());
    ASSERT_TRUE(deleteResource(db, ResourceKind::Machine, u("jxk"), u("BJX-001")).done());
    EXPECT_EQ(count("SELECT COUNT(*) FROM clk_yh"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM jxk WHERE 机械编号 = 'BJX-001'"), 0);

    // Selected consumption rows of an item.
    ASSERT_TRUE(deleteConsumption(db, u("TXL1-001"), {{ResourceKind::Material, u("C001")},
                                                      {ResourceKind::Machine, u("J001")}})
                    .done());
    // Consumption rows can be deleted even from a shipped item. Both of TXL1-001's lines are gone.
    EXPECT_TRUE(lines(u("TXL1-001")).isEmpty());
}

TEST_F(MaintenanceLibrary, CodeEditsCarryToTheConsumptionRows)
{
    userItem(u("BC-001"));
    ASSERT_TRUE(addjg(db, u("BC-001"), ResourceKind::Material, QString(), u("BCL-002")).done());
    ASSERT_TRUE(addjg(db, u("BC-001"), ResourceKind::Machine, QString(), u("J002")).done());
    // writeItemCell addresses the item by row id, not by code, so the id stays valid across the
    // rename.
    const qint64 item = value("SELECT id FROM dek WHERE 编号 = 'BC-001'").toLongLong();

    // Renaming 编号 moves the item's dezck and dejxk rows to the new code.
    ASSERT_TRUE(writeItemCell(db, item, u("编号"), u("BC-101")).done());
    EXPECT_EQ(lines(u("BC-101")), (QStringList {u("BCL-002"), u("J002")}));
    EXPECT_TRUE(lines(u("BC-001")).isEmpty());
    // An existing code is refused and nothing moves.
    EXPECT_EQ(writeItemCell(db, item, u("编号"), u("TXL1-001")).message, u("对不起！编号[TXL1-001]已经存在！"));
    // The refused rename leaves the row at BC-101, and TXL1-001's lines are untouched.
    EXPECT_EQ(value("SELECT 编号 FROM dek WHERE id = ?", {item}).toString(), u("BC-101"));
    EXPECT_EQ(lines(u("TXL1-001")), (QStringList {u("C001"), u("J001")}));
    // A shipped item keeps its code.
    const qint64 shipped = value("SELECT id FROM dek WHERE 编号 = 'TXL1-001'").toLongLong();
    // Code edits on a 标志 1 item do not go through, and the code stays unique in dek.
    EXPECT_FALSE(writeItemCell(db, shipped, u("编号"), u("TXL9-001")).done());
    EXPECT_EQ(count("SELECT COUNT(*) FROM dek WHERE 编号 = 'TXL1-001'"), 1);

    // A material's code moves with every item that uses it, shipped or not.
    run(db, "INSERT INTO dezck (定额编号, 材料编号) VALUES ('TXL1-001', 'BCL-002')");
    // clk_yh's row id for BCL-002, used to address the rename.
    const qint64 material = value("SELECT id FROM clk_yh WHERE 材料编号 = 'BCL-002'").toLongLong();
    // The rename is carried into every dezck row naming BCL-002, in both BC-101 and the shipped
    // TXL1-001.
    ASSERT_TRUE(writeResourceCell(db, ResourceKind::Material, u("clk_yh"), material, u("材料编号"), u("BCL-020")).done());
    EXPECT_EQ(lines(u("BC-101")), (QStringList {u("BCL-020"), u("J002")}));
    EXPECT_EQ(lines(u("TXL1-001")), (QStringList {u("C001"), u("BCL-020"), u("J001")}));
    // clk and clk_yh share their codes.
    EXPECT_EQ(writeResourceCell(db, ResourceKind::Material, u("clk_yh"), material, u("材料编号"), u("C001")).message,
              u("对不起！编号[C001]已经存在！"));
    // Both rows still read BCL-020 after the refused rename to C001.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dezck WHERE 材料编号 = 'BCL-020'"), 2);

    const qint64 machine = value("SELECT id FROM jxk WHERE 机械编号 = 'J002'").toLongLong();
    // Machine renames carry into dejxk the same way.
    ASSERT_TRUE(writeResourceCell(db, ResourceKind::Machine, u("jxk"), machine, u("机械编号"), u("J020")).done());
    EXPECT_EQ(lines(u("BC-101")), (QStringList {u("BCL-020"), u("J020")}));
    // J001 already exists in jxk, so the rename is refused.
    EXPECT_EQ(writeResourceCell(db, ResourceKind::Machine, u("jxk"), machine, u("机械编号"), u("J001")).result,
              EditOutcome::Result::Refused);
}

// Numbers only in the numeric columns: text is refused and the old value stays.
TEST_F(MaintenanceLibrary, NumericColumnsTakeNumbersOnly)
{
    // Row ids and consumption keys for the shipped item, cable and truck that the cases write to.
    const qint64 item = value("SELECT id FROM dek WHERE 编号 = 'TXL1-001'").toLongLong();
    const qint64 material = value("SELECT id FROM clk WHERE 材料编号 = 'C001'").toLongLong();
    const qint64 machine = value("SELECT id FROM jxk WHERE 机械编号 = 'J001'").toLongLong();
    const ConsumptionKey cable {ResourceKind::Material, u("C001")};
    const ConsumptionKey truck {ResourceKind::Machine, u("J001")};
    // column is the name the refusal message must quote, write performs the edit, read fetches the
    // stored value, and before is the value expected while writes are refused.
    struct Case
    {
        const char *column;
        std::function<EditOutcome(const QVariant &)> write;
        const char *read;
        double before;
    };
    // For consumption lines, column 4 is the price and column 5 the quantity. 税率 is read through
    // ifnull because the fixture leaves it NULL, so -1 stands for untouched.
    const Case cases[] = {
        {"技工工日", [&](const QVariant &v) { return writeItemCell(db, item, u("技工工日"), v); },
         "SELECT 技工工日 FROM dek WHERE 编号 = 'TXL1-001'", 1},
        {"普工工日", [&](const QVariant &v) { return writeItemCell(db, item, u("普工工日"), v); },
         "SELECT 普工工日 FROM dek WHERE 编号 = 'TXL1-001'", 2},
        {"单价", [&](const QVariant &v) { return writeConsumptionCell(db, u("TXL1-001"), cable, 4, v); },
         "SELECT 单价 FROM dezck WHERE 材料编号 = 'C001'", 2.5},
        {"数量", [&](const QVariant &v) { return writeConsumptionCell(db, u("TXL1-001"), cable, 5, v); },
         "SELECT 数量 FROM dezck WHERE 材料编号 = 'C001'", 1010},
        {"台班单价", [&](const QVariant &v) { return writeConsumptionCell(db, u("TXL1-001"), truck, 4, v); },
         "SELECT 台班单价 FROM dejxk WHERE 机械编号 = 'J001'", 300},
        {"台班数量", [&](const QVariant &v) { return writeConsumptionCell(db, u("TXL1-001"), truck, 5, v); },
         "SELECT 台班数量 FROM dejxk WHERE 机械编号 = 'J001'", 0.5},
        {"单价", [&](const QVariant &v) { return writeResourceCell(db, ResourceKind::Material, u("clk"), material, u("单价"), v); },
         "SELECT 单价 FROM clk WHERE 材料编号 = 'C001'", 2.5},
        {"税率", [&](const QVariant &v) { return writeResourceCell(db, ResourceKind::Material, u("clk"), material, u("税率"), v); },
         "SELECT ifnull(税率, -1) FROM clk WHERE 材料编号 = 'C001'", -1},
        {"台班单价", [&](const QVariant &v) { return writeResourceCell(db, ResourceKind::Machine, u("jxk"), machine, u("台班单价"), v); },
         "SELECT 台班单价 FROM jxk WHERE 机械编号 = 'J001'", 300},
    };
    // Each case shares db. After a case passes, its column holds 12.25, and no later case reads
    // that column again.
    for (const Case &c : cases) {
        // A unit suffix, an empty string and plain text are each refused with the column's
        // message, and the old value is kept.
        for (const char *text : {"1.2元", "", "abc"}) {
            const EditOutcome outcome = c.write(u(text));
            EXPECT_EQ(outcome.result, EditOutcome::Result::Refused) << c.column << " " << text;
            EXPECT_EQ(outcome.message, u("对不起！[") + u(c.column) + u("]只能输入数字！")) << c.column;
            EXPECT_DOUBLE_EQ(value(c.read).toDouble(), c.before) << c.column << " " << text;
        }
        // Surrounding spaces are accepted, and 12.25 is stored.
        ASSERT_TRUE(c.write(u(" 12.25 ")).done()) << c.column;
        EXPECT_DOUBLE_EQ(value(c.read).toDouble(), 12.25) << c.column;
    }
    // Stored as a number, so sums and comparisons treat it as one.
    EXPECT_EQ(value("SELECT typeof(数量) FROM dezck WHERE 材料编号 = 'C001'").toString(), u("real"));
    // Text columns take text as typed.
    ASSERT_TRUE(writeConsumptionCell(db, u("TXL1-001"), cable, 2, u("光缆(24芯)")).done());
    // Column 2 of a material line is 材料名称, which keeps the parentheses and text exactly as typed.
    EXPECT_EQ(value("SELECT 材料名称 FROM dezck WHERE 材料编号 = 'C001'").toString(), u("光缆(24芯)"));
}

TEST(LibraryImports, UserItemsAndMaterialsComeFromAnotherLibrary)
{
    TestHome home;
    // The source library is a file under the test home, because the import opens it by path.
    const QString sourcePath = home.file(QStringLiteral("other.qdlb"));
    // The source has user items BC-001 and BC-002 and the shipped TXL1-001. Its clk_yh has
    // BCL-005, C001 (already in the target's clk) and the shipped BCL-006.
    ASSERT_NO_FATAL_FAILURE(makeSourceLibrary(
        sourcePath,
        {"INSERT INTO dek (编号, 名称, 单位, 技工工日, 标志, 索引) VALUES ('BC-001', '补充甲', '个', 1.5, 0, 'TXL1'),"
         " ('BC-002', '补充乙', '米', 0.25, 0, 'TXL2'), ('TXL1-001', '系统', '个', 1, 1, 'TXL1')",
         "INSERT INTO dezck (定额编号, 材料编号, 材料名称, 数量) VALUES ('BC-002', 'BCL-005', '自备', 3)",
         "INSERT INTO dejxk (定额编号, 机械编号, 台班数量) VALUES ('BC-002', 'J001', 0.2)",
         "INSERT INTO clk_yh (序号, 材料编号, 材料名称, 单价, 标志) VALUES ('0501', 'BCL-005', '自备', 7, 0),"
         " ('0501', 'C001', '同码', 1, 0), ('0501', 'BCL-006', '系统行', 1, 1)"}));
    Database library;
    ASSERT_TRUE(library.openMemory());
    ASSERT_TRUE(createLibrarySchema(library));
    // BC-001 and C001 already exist in the target, so those source rows must be skipped.
    ASSERT_TRUE(library.exec(u("INSERT INTO dek (编号, 名称, 标志) VALUES ('BC-001', '已有', 0)")));
    ASSERT_TRUE(library.exec(u("INSERT INTO clk (材料编号, 标志) VALUES ('C001', 1)")));

    // BC-001 is there already and TXL1-001 is shipped: only BC-002 comes,
    // with its material and machine lines.
    int count = -1;
    // count receives how many rows came across.
    ASSERT_TRUE(importUserItems(library, sourcePath, &count).done());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(itemImportMessage(count), u("导入定额成功！共计导入[1]项子目"));
    // Name, index and 技工工日 all came across, and 0.25 concatenates as shown.
    EXPECT_EQ(library.queryValue(u("SELECT 名称 || 索引 || 技工工日 FROM dek WHERE 编号 = 'BC-002'")).toString(),
              u("补充乙TXL20.25"));
    // The existing BC-001 keeps its own name instead of the source's.
    EXPECT_EQ(library.queryValue(u("SELECT 名称 FROM dek WHERE 编号 = 'BC-001'")).toString(), u("已有"));
    // BC-002's dezck and dejxk lines came with it.
    EXPECT_EQ(library.queryValue(u("SELECT 数量 FROM dezck WHERE 定额编号 = 'BC-002' AND 材料编号 = 'BCL-005'")).toDouble(), 3);
    EXPECT_EQ(library.queryValue(u("SELECT 台班数量 FROM dejxk WHERE 定额编号 = 'BC-002'")).toDouble(), 0.2);
    // Again: everything is there, nothing comes.
    ASSERT_TRUE(importUserItems(library, sourcePath, &count).done());
    // A repeated import finds every code present, so the count is 0 and the failure message is
    // shown.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(itemImportMessage(count), u("无法导入可能定额格式不对"));

    // Materials: C001 is taken by clk, BCL-006 is shipped; BCL-005 comes.
    ASSERT_TRUE(importUserMaterials(library, sourcePath, &count).done());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(materialImportMessage(count), u("导入补充材料成功！共计导入[1]项"));
    EXPECT_EQ(library.queryValue(u("SELECT 单价 FROM clk_yh WHERE 材料编号 = 'BCL-005'")).toDouble(), 7);
    ASSERT_TRUE(importUserMaterials(library, sourcePath, &count).done());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(materialImportMessage(count), u("无法导入可能材料格式不对"));

    // A file that is no library is refused and left as it was.
    const QString notLibrary = home.file(QStringLiteral("notes.qdlb"));
    // A 14-byte text file under a library extension.
    QFile file(notLibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database");
    file.close();
    // Both imports refuse it with a message naming the file without its extension.
    for (const EditOutcome &outcome : {importUserItems(library, notLibrary, &count),
                                       importUserMaterials(library, notLibrary, &count)}) {
        EXPECT_EQ(outcome.result, EditOutcome::Result::Refused);
        EXPECT_EQ(outcome.message, u("对不起！定额库[notes]无法打开！"));
    }
    // Still 14 bytes: the failed open wrote nothing to the file.
    EXPECT_EQ(file.size(), 14);
    // The source was only read.
    Database source;
    // The three source dek rows are all still there after both imports.
    ASSERT_TRUE(source.open(sourcePath));
    EXPECT_EQ(source.queryValue(u("SELECT COUNT(*) FROM dek")).toInt(), 3);
}

// A write that fails part-way (here a trigger refusing the second code's
// rows, as a full disk would) rolls the whole import back: no code of the
// source stays half-copied, and the count says nothing came.
TEST(LibraryImports, AFailedWriteLeavesTheLibraryAsItWas)
{
    TestHome home;
    const QString sourcePath = home.file(QStringLiteral("other.qdlb"));
    ASSERT_NO_FATAL_FAILURE(makeSourceLibrary(
        sourcePath,
        {"INSERT INTO dek (编号, 名称, 标志) VALUES ('BC-001', '补充甲', 0), ('BC-002', '补充乙', 0)",
         "INSERT INTO dejxk (定额编号, 机械编号, 台班数量) VALUES ('BC-001', 'J001', 0.1), ('BC-002', 'J002', 0.2)",
         "INSERT INTO clk_yh (材料编号, 材料名称, 标志) VALUES ('BCL-001', '甲', 0), ('BCL-002', '乙', 0)"}));
    // trigger aborts the second code's rows, import runs the import, and copied counts what
    // arrived.
    struct Case
    {
        const char *name;
        const char *trigger; // refuses the rows of the second code
        std::function<EditOutcome(Database &, int *)> import;
        const char *copied;  // counts what of the source arrived
    };
    const Case cases[] = {
        {"items",
         "CREATE TRIGGER refuse BEFORE INSERT ON dejxk WHEN NEW.定额编号 = 'BC-002' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         [&](Database &library, int *count) { return importUserItems(library, sourcePath, count); },
         "SELECT (SELECT COUNT(*) FROM dek) + (SELECT COUNT(*) FROM dejxk)"},
        {"materials",
         "CREATE TRIGGER refuse BEFORE INSERT ON clk_yh WHEN NEW.材料编号 = 'BCL-002' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         [&](Database &library, int *count) { return importUserMaterials(library, sourcePath, count); },
         "SELECT COUNT(*) FROM clk_yh"},
    };
    // A new in-memory library per case, so one case's trigger and rows do not reach the other.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Database library;
        ASSERT_TRUE(library.openMemory());
        ASSERT_TRUE(createLibrarySchema(library));
        // The trigger lets BC-001 or BCL-001 in, then aborts on the second code with "disk full".
        ASSERT_TRUE(library.exec(u(c.trigger)));
        int count = -1;
        const EditOutcome outcome = c.import(library, &count);
        // The abort surfaces as Failed, and the trigger's text is carried in the message.
        EXPECT_EQ(outcome.result, EditOutcome::Result::Failed);
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("disk full"))) << outcome.message.toStdString();
        // The count reports 0, not the one row that was written before the abort.
        EXPECT_EQ(count, 0);
        // The first code went in before the second failed; it is gone again.
        EXPECT_EQ(library.queryValue(u(c.copied)).toInt(), 0);
    }
}

// pickerStep maps a picker mode and a command to an action. pick and close are checked only for
// Pick, since they mean nothing for the other actions.
TEST(LibraryPicker, EachModeRoutesItsCommands)
{
    using A = PickerStep::Action;
    struct Case
    {
        PickerMode mode;
        PickerCommand command;
        A action;
        PickAction pick;
        bool close;
    };
    // Maintenance edits the list on Insert and Delete and ignores double-clicks. In the other two
    // modes Insert adds a pick, and Delete replaces and closes the picker. Only QuotaLibrary picks
    // on double-click.
    const Case cases[] = {
        {PickerMode::Maintenance, PickerCommand::Insert, A::EditList, PickAction::Add, false},
        {PickerMode::Maintenance, PickerCommand::Delete, A::EditList, PickAction::Add, false},
        {PickerMode::Maintenance, PickerCommand::DoubleClick, A::Nothing, PickAction::Add, false},
        {PickerMode::QuotaLibrary, PickerCommand::Insert, A::Pick, PickAction::Add, false},
        {PickerMode::QuotaLibrary, PickerCommand::Delete, A::Pick, PickAction::Replace, true},
        {PickerMode::QuotaLibrary, PickerCommand::DoubleClick, A::Pick, PickAction::Add, false},
        {PickerMode::Estimate, PickerCommand::Insert, A::Pick, PickAction::Add, false},
        {PickerMode::Estimate, PickerCommand::Delete, A::Pick, PickAction::Replace, true},
        {PickerMode::Estimate, PickerCommand::DoubleClick, A::Nothing, PickAction::Add, false},
    };
    for (const Case &c : cases) {
        const PickerStep step = pickerStep(c.mode, c.command);
        // Labels failures with the numeric mode and command, since the enums have no printer.
        const std::string name = std::to_string(int(c.mode)) + "/" + std::to_string(int(c.command));
        EXPECT_EQ(step.action, c.action) << name;
        if (step.action == A::Pick) {
            EXPECT_EQ(step.pick, c.pick) << name;
            EXPECT_EQ(step.close, c.close) << name;
        }
    }
}

} // namespace
