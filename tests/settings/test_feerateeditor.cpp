#include "settings/feerateeditor.h"

#include "libraries/libraryschema.h"

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

class FeeRateEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.openMemory());
        ASSERT_TRUE(createLibrarySchema(library));
        // Inserted out of outline order; 012 has an odd length, the last row
        // is 26 characters long (13 levels); 0301 follows 02 in outline order.
        const struct
        {
            const char *syid;
            int number;
            const char *name;
            QVariant rate;
        } rows[] = {
            {"0102", 4, "规费", 0.5},
            {"01", 1, "建筑安装工程费", QVariant()},
            {"0101", 2, "直接费", 10},
            {"010101", 3, "人工费", 12.5},
            {"012", 5, "奇数", 1},
            {"0301", 6, "无父", 1},
            {"02", 7, "设备费", QVariant()},
            {"01010101010101010101010101", 8, "过深", 1},
        };
        for (const auto &row : rows)
            ASSERT_TRUE(library.exec(u("INSERT INTO feilv (syid, 编号, 费率名称, 费率, 依据和算法) VALUES (?, ?, ?, ?, '')"),
                                     {u(row.syid), row.number, u(row.name), row.rate}));
    }
    QVariant stored(const char *column, int number)
    {
        return library.queryValue(u("SELECT ") + u(column) + u(" FROM feilv WHERE 编号 = ?"), {number});
    }

    Database library;
};

TEST_F(FeeRateEditor, TreeFollowsTheOutlineCodes)
{
    const QVector<FeeRateNode> nodes = feeRateEditorTree(library);
    QStringList shown;
    for (const FeeRateNode &node : nodes)
        shown.append(QString::number(node.number) + u(":") + QString::number(node.level) + u(":")
                     + QString::number(node.parent));
    // 01 (root) > 0101 > 010101, 0102 under 01, then 02 as a root and 0301
    // under it, the last root read.
    EXPECT_EQ(shown, (QStringList {u("1:1:-1"), u("2:2:0"), u("3:3:1"), u("4:2:0"), u("7:1:-1"), u("6:2:4")}));
}

TEST_F(FeeRateEditor, BoxesStoreWhatIsTyped)
{
    FeeRateFields fields;
    ASSERT_TRUE(feeRateFields(library, 3, &fields));
    EXPECT_EQ(fields.name, u("人工费"));
    EXPECT_EQ(fields.rate, u("12.5"));
    ASSERT_TRUE(feeRateFields(library, 1, &fields));
    EXPECT_EQ(fields.rate, QString());

    // "1" is stored; "1a" is no rate, so 1 stays (never 0).
    EXPECT_TRUE(writeFeeRateBox(library, 3, FeeRateBox::Rate, u("1")).written);
    EXPECT_DOUBLE_EQ(stored("费率", 3).toDouble(), 1);
    const FeeRateWrite slip = writeFeeRateBox(library, 3, FeeRateBox::Rate, u("1a"));
    EXPECT_FALSE(slip.written);
    EXPECT_TRUE(slip.message.isEmpty());
    EXPECT_DOUBLE_EQ(stored("费率", 3).toDouble(), 1);
    // An emptied box leaves the fee without a rate.
    EXPECT_TRUE(writeFeeRateBox(library, 3, FeeRateBox::Rate, QString()).written);
    EXPECT_TRUE(stored("费率", 3).isNull());

    // An empty name is refused; the last name stays.
    const FeeRateWrite empty = writeFeeRateBox(library, 2, FeeRateBox::Name, QString());
    EXPECT_FALSE(empty.written);
    EXPECT_EQ(empty.message, u("对不起！费率名称不能为空！"));
    EXPECT_EQ(stored("费率名称", 2).toString(), u("直接费"));
    EXPECT_TRUE(writeFeeRateBox(library, 2, FeeRateBox::Name, u("直接工程费")).written);
    EXPECT_EQ(stored("费率名称", 2).toString(), u("直接工程费"));
    EXPECT_TRUE(writeFeeRateBox(library, 2, FeeRateBox::Basis, u("人工费+材料费")).written);
    EXPECT_EQ(stored("依据和算法", 2).toString(), u("人工费+材料费"));
    // Only the row of that number changed.
    EXPECT_EQ(stored("费率名称", 4).toString(), u("规费"));
    EXPECT_DOUBLE_EQ(stored("费率", 4).toDouble(), 0.5);
    // A missing row stores nothing.
    EXPECT_FALSE(writeFeeRateBox(library, 99, FeeRateBox::Basis, u("x")).written);
}

} // namespace
