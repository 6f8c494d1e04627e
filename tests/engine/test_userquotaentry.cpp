/*
 * Checks that a user quota item made in the library, with its own skilled labour days and picked
 * material and machine consumption, carries its name, its labour and those consumption lines into
 * a project row when a quantity is entered.
 */
#include "entryfixture.h"

#include "libraries/librarymaintenance.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace QuadrelTest;

// A user item made in the quota library window, with picked materials and
// a machine and their typed quantities, brings those lines into a project.
TEST(UserQuotaEntry, PickedConsumptionComesWithTheItem)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    Database &library = project.state.libraryConnection;
    QString code;
    ASSERT_TRUE(newUserItem(library, u("TXL6"), &code).done());
    // The item's row id is looked up by the code newUserItem handed back, so the cell writes below
    // address that same row.
    const qint64 item = library.queryValue(u("SELECT id FROM dek WHERE 编号 = ?"), {code}).toLongLong();
    ASSERT_TRUE(writeItemCell(library, item, u("名称"), u("补充光缆箱")).done());
    ASSERT_TRUE(writeItemCell(library, item, u("单位"), u("个")).done());
    ASSERT_TRUE(writeItemCell(library, item, u("技工工日"), u("1.5")).done());
    ASSERT_TRUE(addjg(library, code, ResourceKind::Material, QString(), u("GL001")).done());
    ASSERT_TRUE(addjg(library, code, ResourceKind::Machine, QString(), u("TXJ004")).done());
    // The quantities are written only after addjg has added both lines to the item, and each line
    // is named by its kind and its resource code.
    ASSERT_TRUE(writeConsumptionCell(library, code, {ResourceKind::Material, u("GL001")}, 5, u("1.02")).done());
    ASSERT_TRUE(writeConsumptionCell(library, code, {ResourceKind::Machine, u("TXJ004")}, 5, u("0.2")).done());

    // enterQuantity gives the id of the new project row; a value of zero or less fails the test
    // here, before any row is read.
    const qint64 row = project.enterQuantity(code, 2);
    ASSERT_GT(row, 0);
    // 2 units × 1.5 skilled days = 3.
    const QVariantList entered = project.row(u("项目名称, 单位技工, 结算技工"), row);
    EXPECT_EQ(entered.value(0).toString(), u("补充光缆箱"));
    EXPECT_DOUBLE_EQ(entered.value(1).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(entered.value(2).toDouble(), 3);
    QStringList codes;
    // Each line's first and third values are joined as code×quantity, so one match checks both the
    // resource and the consumption it carried.
    for (const QVariantList &line : project.lines(row))
        codes.append(line.value(0).toString() + u("×") + line.value(2).toString());
    EXPECT_TRUE(codes.contains(u("GL001×1.02"))) << codes.join(u(",")).toStdString();
    EXPECT_TRUE(codes.contains(u("TXJ004×0.2"))) << codes.join(u(",")).toStdString();
}
