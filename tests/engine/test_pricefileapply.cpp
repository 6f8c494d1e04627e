// Market prices taken into the current item's materials (采用信息价) and
// materials replaced from an external price table.
#include "computeproject.h"

#include "engine/pricefileapply.h"
#include "common/rowkinds.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// A bought material at 税率 13, 数量 2, 单价 price, in b4, B4j and hlb.
void material(ComputeProject &p, const char *code, double price)
{
    const VatAmounts amounts = vatAmounts(price, 13, 2);
    const QVariantMap values = row({{"材料编号", u(code)}, {"名称", u("旧名")}, {"TYPE", u("钢材及其它")},
                                    {"SOURCE", Sources::selfPurchased()}, {"数量", 2}, {"单价", price},
                                    {"合计", amounts.total}, {"税率", 13}, {"增值税", amounts.vat},
                                    {"含税价", amounts.withTax}, {"合计_增值税", amounts.totalVat},
                                    {"合计_含税价", amounts.totalWithTax}, {"subsort", 1}});
    p.insert("b4", values);
    QVariantMap copy = values;
    copy.insert(u("sort1"), printSort1ForSource(Sources::selfPurchased()));
    p.insert("B4j", copy);
    p.insert("hlb", row({{"材料编号", u(code)}, {"材料名称", u("旧名")}, {"单价", price}, {"bh", 1}}));
}

QVariantList columns(ComputeProject &p, const char *table, const char *code, const char *list)
{
    return p.state.projectConnection
        .queryRows(u("SELECT ") + u(list) + u(" FROM ") + u(table) + u(" WHERE 项目编号=? AND 材料编号=?"),
                   {p.state.currentItemCode, u(code)})
        .value(0);
}

const char *const vatList = "单价, 增值税, 含税价, 合计, 合计_增值税, 合计_含税价";

void expectAmounts(ComputeProject &p, const char *table, const char *code, const QVector<double> &expected)
{
    const QVariantList values = columns(p, table, code, vatList);
    ASSERT_EQ(values.size(), expected.size()) << table << " " << code;
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values.at(i).toDouble(), expected.at(i), 1e-9) << table << " " << code << " column " << i;
}

} // namespace

// 税率 13, 数量 2, 单价 100, file price 120.5:
// 增值税 = 120.5 × 13 / 100 = 15.665 → 15.67 (half away), 含税价 = 120.5 +
// 15.67 = 136.17, 合计 = 120.5 × 2 = 241, 合计_增值税 = 13 % of the row's 241
// = 31.33 (not 15.67 × 2 = 31.34), 合计_含税价 = 241 + 31.33 = 272.33, in b4
// and B4j; hlb 单价 120.5. ZC2 is shown at the file's price 50 and is not
// counted; ZC3 has no file price. B4j computed again: 总计 241 + 100 (ZC2)
// + 60 (ZC3) = 401, its VAT 31.33 + 13 + 7.8 = 52.13.
TEST(ApplyMarketPrices, TheFilePriceCarriesTheVatAmountsAndTotals)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.insert("B4j", row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}}));
    material(p, "ZC1", 100);
    material(p, "ZC2", 50);
    material(p, "ZC3", 30);
    const QHash<QString, double> prices {{u("ZC1"), 120.5}, {u("ZC2"), 50}, {u("ZX"), 1}};
    const QVector<ShownMaterial> shown {{u("ZC1"), {}, {}, {}, 100.0}, {u("ZC2"), {}, {}, {}, 50.0},
                                        {u("ZC3"), {}, {}, {}, 30.0}, {QString(), {}, {}, {}, QVariant()}};
    const quint64 changes = p.state.projectChangeCount;

    int updated = -1;
    QString error;
    ASSERT_TRUE(applyMarketPrices(p.state.projectContext(), p.totals, p.state.currentItemCode, prices, shown,
                                  &updated, &error))
        << error.toStdString();
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(pricesUpdatedMessage(updated), u("更新价格完成！本次共更新[1]项价格!"));
    for (const char *table : {"b4", "B4j"}) {
        expectAmounts(p, table, "ZC1", {120.5, 15.67, 136.17, 241, 31.33, 272.33});
        expectAmounts(p, table, "ZC2", {50, 6.5, 56.5, 100, 13, 113});
    }
    EXPECT_DOUBLE_EQ(columns(p, "hlb", "ZC1", "单价").value(0).toDouble(), 120.5);
    EXPECT_DOUBLE_EQ(columns(p, "hlb", "ZC3", "单价").value(0).toDouble(), 30);
    const QVariantList total = p.state.projectConnection
                                   .queryRows(u("SELECT 合计, 合计_增值税 FROM B4j WHERE subsort=?"),
                                              {PrintSubsort::GrandTotal})
                                   .value(0);
    EXPECT_NEAR(total.value(0).toDouble(), 401, 1e-9);
    EXPECT_NEAR(total.value(1).toDouble(), 52.13, 1e-9);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 401);
    EXPECT_GT(quint64(p.state.projectChangeCount), changes);
}

// Every table that carries a material's price takes the file's price: the
// master list, the four domestic print tables and the consumption lines;
// the same code in another item keeps its own. 120.5 at 13 %, 数量 2 as
// above: 15.67, 136.17, 241, 31.33, 272.33.
TEST(ApplyMarketPrices, EveryTableOfTheItemTakesThePrice)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    material(p, "ZC1", 100);
    const VatAmounts old = vatAmounts(100, 13, 2);
    QVariantMap values = row({{"材料编号", u("ZC1")}, {"名称", u("旧名")}, {"TYPE", u("设备")}, {"数量", 2},
                              {"单价", 100}, {"合计", old.total}, {"税率", 13}, {"增值税", old.vat},
                              {"含税价", old.withTax}, {"合计_增值税", old.totalVat},
                              {"合计_含税价", old.totalWithTax}, {"subsort", 1}});
    for (const char *table : {"B4j_JL", "B4j_XY", "B4j_BX"})
        p.insert(table, values);
    values.insert(u("项目编号"), u("另一项"));
    p.insert("B4j_BX", values);
    p.insert("hlb", row({{"项目编号", u("另一项")}, {"材料编号", u("ZC1")}, {"单价", 100}, {"bh", 2}}));

    int updated = 0;
    QString error;
    ASSERT_TRUE(applyMarketPrices(p.state.projectContext(), p.totals, p.state.currentItemCode,
                                  {{u("ZC1"), 120.5}}, {{u("ZC1"), {}, {}, {}, 100.0}}, &updated, &error))
        << error.toStdString();
    EXPECT_EQ(updated, 1);
    for (const char *table : {"b4", "B4j", "B4j_JL", "B4j_XY", "B4j_BX"})
        expectAmounts(p, table, "ZC1", {120.5, 15.67, 136.17, 241, 31.33, 272.33});
    EXPECT_DOUBLE_EQ(columns(p, "hlb", "ZC1", "单价").value(0).toDouble(), 120.5);
    const QVector<QVariantList> other = p.state.projectConnection.queryRows(
        u("SELECT 单价, 合计_含税价 FROM B4j_BX WHERE 项目编号=? UNION ALL SELECT 单价, 0 FROM hlb WHERE 项目编号=?"),
        {u("另一项"), u("另一项")});
    ASSERT_EQ(other.size(), 2);
    for (const QVariantList &row : other)
        EXPECT_DOUBLE_EQ(row.value(0).toDouble(), 100);
    EXPECT_DOUBLE_EQ(other.first().value(1).toDouble(), 226);
}

// 材料编号 compares without the case of its letters, so a print table row
// or a consumption line that spells the code "zc1" is the material shown
// as "ZC1" and takes its price, with the amounts of the first test:
// 120.5 at 13 %, 数量 2 → 15.67, 136.17, 241, 31.33, 272.33. Another
// item's line (ZC9, 100) keeps its price, though its id is that of a
// priced print table row.
TEST(ApplyMarketPrices, ACodeSpelledInOtherCaseTakesThePriceToo)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.insert("hlb", row({{"项目编号", u("另一项")}, {"材料编号", u("ZC9")}, {"单价", 100}, {"bh", 9}}));
    material(p, "ZC1", 100);
    const VatAmounts old = vatAmounts(100, 13, 2);
    for (const char *table : {"B4j_JL", "B4j_BX"}) {
        p.insert(table, row({{"材料编号", u("zc1")}, {"名称", u("旧名")}, {"TYPE", u("设备")}, {"数量", 2},
                             {"单价", 100}, {"合计", old.total}, {"税率", 13}, {"增值税", old.vat},
                             {"含税价", old.withTax}, {"合计_增值税", old.totalVat},
                             {"合计_含税价", old.totalWithTax}, {"subsort", 1}}));
    }
    p.insert("hlb", row({{"材料编号", u("zc1")}, {"材料名称", u("旧名")}, {"单价", 100}, {"bh", 2}}));

    int updated = 0;
    QString error;
    ASSERT_TRUE(applyMarketPrices(p.state.projectContext(), p.totals, p.state.currentItemCode,
                                  {{u("ZC1"), 120.5}}, {{u("ZC1"), {}, {}, {}, 100.0}}, &updated, &error))
        << error.toStdString();
    for (const char *table : {"B4j_JL", "B4j_BX"})
        expectAmounts(p, table, "zc1", {120.5, 15.67, 136.17, 241, 31.33, 272.33});
    const QVector<QVariantList> lines = p.state.projectConnection.queryRows(
        u("SELECT 项目编号=?, 单价 FROM hlb ORDER BY id"), {p.state.currentItemCode});
    ASSERT_EQ(lines.size(), 3);
    for (const QVariantList &line : lines)
        EXPECT_DOUBLE_EQ(line.value(1).toDouble(), line.value(0).toBool() ? 120.5 : 100);
}

// The same code shown twice counts twice (the second row still shows the
// old price); an empty shown price always differs. Outside the VAT layout
// only 合计 follows: 120.5 × 2 = 241, the VAT columns stay.
TEST(ApplyMarketPrices, CountsOnceAShownRowAndKeepsVatColumnsOutsideTheVatLayout)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.state.vatMode.clear();
    material(p, "ZC1", 100);
    material(p, "ZC2", 50);
    const QVector<ShownMaterial> shown {{u("ZC1"), {}, {}, {}, 100.0}, {u("ZC1"), {}, {}, {}, 100.0},
                                        {u("ZC2"), {}, {}, {}, QString()}};
    int updated = 0;
    QString error;
    ASSERT_TRUE(applyMarketPrices(p.state.projectContext(), p.totals, p.state.currentItemCode,
                                  {{u("ZC1"), 120.5}, {u("ZC2"), 50}}, shown, &updated, &error))
        << error.toStdString();
    EXPECT_EQ(updated, 3);
    expectAmounts(p, "b4", "ZC1", {120.5, 13, 113, 241, 26, 226});
}

// A statement that fails half-way (hlb refuses the write) leaves every
// table and the fee totals as they were and says why.
TEST(ApplyMarketPrices, AFailureRollsEverythingBack)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    material(p, "ZC1", 100);
    ASSERT_TRUE(p.state.projectConnection.execScript(
        u("CREATE TRIGGER refuse BEFORE UPDATE ON hlb BEGIN SELECT RAISE(ABORT, 'hlb is locked'); END;")));
    p.totals.set(FeeTotals::DomesticMaterials, 7);
    int updated = -1;
    QString error;
    EXPECT_FALSE(applyMarketPrices(p.state.projectContext(), p.totals, p.state.currentItemCode,
                                   {{u("ZC1"), 120.5}}, {{u("ZC1"), {}, {}, {}, 100.0}}, &updated, &error));
    EXPECT_TRUE(error.contains(u("hlb is locked"))) << error.toStdString();
    expectAmounts(p, "b4", "ZC1", {100, 13, 113, 200, 26, 226});
    expectAmounts(p, "B4j", "ZC1", {100, 13, 113, 200, 26, 226});
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 7);
}

// 88 at 13 %, 数量 2: 增值税 11.44, 含税价 99.44, 合计 176, 合计_增值税
// 22.88, 合计_含税价 198.88; name, model and size and unit everywhere, the
// code kept. A price with a unit is refused and writes nothing.
TEST(ReplaceMaterial, WritesTheEntryAndItsAmountsOrNothing)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    material(p, "ZC1", 100);
    QString error;
    for (const char *price : {"12.5元", "", "abc", "1 2"}) {
        error.clear();
        const PriceTableEntry entry {u("9"), u("新光缆"), u("GYTA-48"), u("km"), u(price), QString()};
        EXPECT_FALSE(replaceMaterial(p.state.projectContext(), p.state.currentItemCode, u("ZC1"), entry, &error))
            << price;
        EXPECT_EQ(error, u("价格[") + u(price).trimmed() + u("]不是数字，不能替换材料！"));
        expectAmounts(p, "b4", "ZC1", {100, 13, 113, 200, 26, 226});
    }
    ASSERT_TRUE(replaceMaterial(p.state.projectContext(), p.state.currentItemCode, u("ZC1"),
                                {u("9"), u("新光缆"), u("GYTA-48"), u("km"), u(" 88 "), QString()}, &error))
        << error.toStdString();
    for (const char *table : {"b4", "B4j"}) {
        expectAmounts(p, table, "ZC1", {88, 11.44, 99.44, 176, 22.88, 198.88});
        EXPECT_EQ(columns(p, table, "ZC1", "名称, 规格程式, 单位"),
                  (QVariantList {u("新光缆"), u("GYTA-48"), u("km")}));
    }
    EXPECT_EQ(columns(p, "hlb", "ZC1", "材料名称, 规格程式, 单位, 单价"),
              (QVariantList {u("新光缆"), u("GYTA-48"), u("km"), 88.0}));
}
