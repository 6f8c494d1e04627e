// 保存价格信息到库: prices and sources of 表四 into the open library.
#include "computeproject.h"

#include "engine/libraryprices.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// Reads one value through the library connection rather than the project's, so the checks below
// see what saveLibraryPrices wrote into the library itself.
QVariant libraryValue(const AppState &state, const QString &sql, const QVariantList &params = {})
{
    return state.libraryConnection.queryValue(sql, params);
}

// Inserts one 表四 row with a fixed spec, unit and quantity 3 and returns its id. A null code is
// stored as a null QVariant instead of an empty string, so the save meets a row that has no code
// at all.
qint64 addMaterial(ComputeProject &p, const QString &code, const QString &name, double price, const QString &category,
                   const QString &source, int sort)
{
    return p.insert("b4", row({{"材料编号", code.isNull() ? QVariant() : QVariant(code)},
                               {"名称", name},
                               {"规格程式", u("Φ12")},
                               {"单位", u("米")},
                               {"数量", 3},
                               {"单价", price},
                               {"TYPE", category},
                               {"SOURCE", source},
                               {"sort", sort}}));
}

} // namespace

TEST(LibraryPrices, QuotaMaterialsGetPriceAndSourceNewCodesBecomeUserMaterials)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const AppState &state = p.state;
    // Picks a code listed in both dezck and clk, so the first row takes the update path on both
    // library tables. ORDER BY id keeps the pick the same from run to run.
    const QString quotaMaterial = libraryValue(state, u("SELECT 材料编号 FROM dezck WHERE 材料编号 IN (SELECT 材料编号 FROM clk) "
                                                        "ORDER BY id LIMIT 1"))
                                      .toString();
    ASSERT_FALSE(quotaMaterial.isEmpty());
    // Counted before the save, so the later check measures only the rows this save adds to clk_yh.
    const int userMaterials = libraryValue(state, u("SELECT count(*) FROM clk_yh")).toInt();

    addMaterial(p, quotaMaterial, u("库内材料"), 123.45, u("电缆"), u("局领主材"), 1);
    addMaterial(p, u("ZX-NEW1"), u("新材料"), 8.5, u("钢材及其它"), u("自购主材"), 2);
    addMaterial(p, u("ZX-NEW2"), u("无类别材料"), 4, u("其它"), QString(), 3);
    // Without a code the library has no way to find it again.
    addMaterial(p, QString(), u("无编号材料"), 99, u("电缆"), u("自购主材"), 4);
    // A code of spaces only must count like a missing one: clk_yh grows by two further down, not
    // three.
    addMaterial(p, u("  "), u("空白编号材料"), 98, u("电缆"), u("自购主材"), 5);

    LibraryPriceOutcome outcome;
    QString error;
    ASSERT_TRUE(saveLibraryPrices(p.state.projectConnection, p.state.libraryConnection, p.state.currentItemCode,
                                  u("b4"), &outcome, &error))
        << error.toStdString();
    // Only the quota material counts as updated. The two new codes count as added, and the null
    // and blank codes count as neither.
    EXPECT_EQ(outcome.updated, 1);
    EXPECT_EQ(outcome.added, 2);

    // Counts the dezck rows for the code whose price or 备注 differs from the saved row. Zero means
    // every matching row took 123.45 and took the row's source as its 备注.
    EXPECT_EQ(libraryValue(state, u("SELECT count(*) FROM dezck WHERE 材料编号=? AND (单价<>123.45 OR 备注<>'局领主材')"),
                           {quotaMaterial})
                  .toInt(),
              0);
    EXPECT_DOUBLE_EQ(libraryValue(state, u("SELECT 单价 FROM clk WHERE 材料编号=?"), {quotaMaterial}).toDouble(), 123.45);

    const auto added = state.libraryConnection.queryRows(
        u("SELECT 序号, 材料名称, 规格程式, 单位, 单价, type FROM clk_yh WHERE 材料编号 IN ('ZX-NEW1', 'ZX-NEW2') "
          "ORDER BY 材料编号"));
    ASSERT_EQ(added.size(), 2);
    // The rows are read in 材料编号 order, so added[0] is ZX-NEW1 and added[1] is ZX-NEW2.
    EXPECT_EQ(added[0][0].toString(), u("05"));
    EXPECT_EQ(added[0][1].toString(), u("新材料"));
    EXPECT_EQ(added[0][2].toString(), u("Φ12"));
    EXPECT_EQ(added[0][3].toString(), u("米"));
    EXPECT_DOUBLE_EQ(added[0][4].toDouble(), 8.5);
    // The category text 钢材及其它 becomes type 6 in clk_yh. 其它 has no number, so ZX-NEW2's type stays
    // NULL.
    EXPECT_EQ(added[0][5].toInt(), 6) << "钢材及其它";
    EXPECT_TRUE(added[1][5].isNull()) << "a category the library does not number";
    EXPECT_EQ(libraryValue(state, u("SELECT count(*) FROM clk_yh")).toInt(), userMaterials + 2)
        << "rows without a code add nothing";

    // Saved again with another price: the user material stays as it was added.
    ASSERT_TRUE(p.state.projectConnection.exec(u("UPDATE b4 SET 单价=9 WHERE 材料编号='ZX-NEW1'")));
    ASSERT_TRUE(saveLibraryPrices(p.state.projectConnection, p.state.libraryConnection, p.state.currentItemCode,
                                  u("b4"), &outcome, &error))
        << error.toStdString();
    // ZX-NEW1 is already in clk_yh, so the second save adds nothing and leaves its price at 8.5
    // rather than 9.
    EXPECT_EQ(outcome.added, 0);
    EXPECT_DOUBLE_EQ(libraryValue(state, u("SELECT 单价 FROM clk_yh WHERE 材料编号='ZX-NEW1'")).toDouble(), 8.5);
}

TEST(LibraryPrices, ALibraryMaterialOutsideTheQuotasIsNotAddedTwice)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady());
    const QString listed = libraryValue(p.state, u("SELECT 材料编号 FROM clk WHERE 材料编号 NOT IN "
                                                   "(SELECT 材料编号 FROM dezck) ORDER BY id LIMIT 1"))
                               .toString();
    ASSERT_FALSE(listed.isEmpty());
    // This code is in clk but not in dezck, so it can be neither updated as a quota material nor
    // added as a user material.
    addMaterial(p, listed, u("库内非定额材料"), 7, u("电缆"), u("自购主材"), 1);
    addMaterial(p, u("ZX-NEW3"), u("新材料"), 2, u("光缆"), u("自购主材"), 2);
    LibraryPriceOutcome outcome;
    QString error;
    // The library refuses a clk code in clk_yh: the other rows must still go in.
    ASSERT_TRUE(saveLibraryPrices(p.state.projectConnection, p.state.libraryConnection, p.state.currentItemCode,
                                  u("b4"), &outcome, &error))
        << error.toStdString();
    // Only ZX-NEW3 counts as added, and it takes type 2 for 光缆. The refused clk code does not fail
    // the whole save.
    EXPECT_EQ(outcome.added, 1);
    EXPECT_EQ(libraryValue(p.state, u("SELECT type FROM clk_yh WHERE 材料编号='ZX-NEW3'")).toInt(), 2) << "光缆";
    // b3j is not a 表四 table, so the save returns false.
    EXPECT_FALSE(saveLibraryPrices(p.state.projectConnection, p.state.libraryConnection, p.state.currentItemCode,
                                   u("b3j"), &outcome, &error))
        << "only 表四 tables";
}
