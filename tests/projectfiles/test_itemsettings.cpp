/*
 * Checks how per-item settings in xtbl are read and written, against an in-memory database built
 * fresh for each test. SetUp creates the project schema and seeds rows, including a setting that
 * A1 holds twice. Each test calls itemSetting, updateItemSetting, storeItemSetting or
 * nameCopiedItemSettings, then compares the whole table through rows(), which flattens each row in
 * id order. Appended rows therefore show up at the end.
 */
#include "projectfiles/itemsettings.h"
#include "projectfiles/projectschema.h"

#include "support/stringlist.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::utf8List;

namespace {

// Each test gets its own in-memory database, so the four seeded rows are the only data. The
// ASSERTs in SetUp end the test before it can run against a half-built schema.
class ItemSettingRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(db.openMemory(&error)) << qPrintable(error);
        ASSERT_TRUE(createProjectSchema(db, currentProjectFormat(), &error)) << qPrintable(error);
        // A1 holds 单项工程名称 twice (an old file's duplicate) and 外币 once;
        // A2 holds its own name.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES "
                                           "('A1', 'T', 2, '第一'), ('A1', 'T', 2, '第二'), ('A1', 'T', 20, '5'), "
                                           "('A2', 'T', 2, '别的')")));
    }

    // "项目编号 变量编号=值" of every row, in id order.
    QStringList rows() const
    {
        QStringList lines;
        for (const QVariantList &row :
             db.queryRows(QStringLiteral("SELECT 项目编号 || ' ' || 变量 || 编号 || '=' || 值 FROM xtbl ORDER BY id")))
            lines.append(row.value(0).toString());
        return lines;
    }

    // Owned by the fixture, so the in-memory database lasts exactly as long as one test.
    Database db;
};

// The expected rows in the next test show how keys map to rows: UnitItemName is 变量 T with 编号 2,
// ForeignAmount is T20 and ProjectCode is T0. A1 has no T0 row and A3 has no rows at all, so both
// read as an empty string with found false.
TEST_F(ItemSettingRows, ReadTakesTheFirstRowAndTellsAMissingSetting)
{
    const struct
    {
        const char *item;
        SettingKey key;
        const char *value;
        bool found;
    } cases[] = {
        {"A1", Text::UnitItemName, "第一", true},
        {"A2", Text::UnitItemName, "别的", true},
        {"A1", Text::ForeignAmount, "5", true},
        {"A1", Text::ProjectCode, "", false},
        {"A3", Text::UnitItemName, "", false},
    };
    for (const auto &c : cases) {
        // found starts as the opposite of the expected flag, so a call that never writes it fails
        // the check below.
        bool found = !c.found;
        EXPECT_EQ(itemSetting(db, QString::fromUtf8(c.item), c.key, &found), QString::fromUtf8(c.value)) << c.item;
        EXPECT_EQ(found, c.found) << c.item;
    }
}

// updateItemSetting changes both duplicate T2 rows of A1. It adds no row for ProjectCode, which A1
// lacks, so the table keeps four rows after the first two calls.
TEST_F(ItemSettingRows, UpdateWritesEveryRowOfTheSettingAndStoreAddsAMissingOne)
{
    QString error;
    ASSERT_TRUE(updateItemSetting(db, QStringLiteral("A1"), Text::UnitItemName, QStringLiteral("新名"), &error));
    ASSERT_TRUE(updateItemSetting(db, QStringLiteral("A1"), Text::ProjectCode, QStringLiteral("A1"), &error));
    EXPECT_EQ(rows(), utf8List({"A1 T2=新名", "A1 T2=新名", "A1 T20=5", "A2 T2=别的"}));

    // The same value again matches the rows all the same: no row is added.
    ASSERT_TRUE(storeItemSetting(db, QStringLiteral("A1"), Text::ForeignAmount, QStringLiteral("5"), &error));
    // A1 has no T0 row, so storeItemSetting appends one, and it appears last in id order.
    ASSERT_TRUE(storeItemSetting(db, QStringLiteral("A1"), Text::ProjectCode, QStringLiteral("A1"), &error));
    EXPECT_EQ(rows(), utf8List({"A1 T2=新名", "A1 T2=新名", "A1 T20=5", "A2 T2=别的", "A1 T0=A1"}));

    // Only A2's name row, T2, takes the new name; A1's rows and A2's other rows stay as they were.
    ASSERT_TRUE(nameCopiedItemSettings(db, QStringLiteral("A2"), QStringLiteral("副本"), &error));
    EXPECT_EQ(rows(), utf8List({"A1 T2=新名", "A1 T2=新名", "A1 T20=5", "A2 T2=副本", "A1 T0=A1"}));
}

} // namespace
