// The material fee settings (yfset) as the settings write them from the
// shipped telecom fee-rate tree.
#include "computeproject.h"

#include "settings/feerows/feerowphases.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// A 通信线路工程 item of the telecom family as the dialog starts it: every
// distance "0", no fee charged.
SettingsValues defaultSettings()
{
    // t[6]-t[12] are the distances T6-T12. Every one "0" means that no category gets a distance
    // band.
    SettingsValues values;
    values.combo(Combo::ProjectType) = u("通信线路工程");
    for (int i = 6; i <= 12; ++i)
        values.t[size_t(i)] = u("0");
    return values;
}

struct FeeRow
{
    QString name;
    QVariant rate;
    QString category;
    QString source;
    int subsort = 0;
    bool charged = false;

    // A null rate equals only another null rate. Values are compared through qFuzzyCompare on 1 +
    // x, because qFuzzyCompare fails near zero; this way 0 equals 0 and a stored 0.1 matches the
    // literal 0.1.
    bool operator==(const FeeRow &o) const
    {
        return name == o.name && rate.isNull() == o.rate.isNull()
            && qFuzzyCompare(1 + rate.toDouble(), 1 + o.rate.toDouble()) && category == o.category
            && source == o.source && subsort == o.subsort && charged == o.charged;
    }
};

// gtest calls this to print FeeRow values in failure messages. A null rate prints as "-".
void PrintTo(const FeeRow &row, std::ostream *os)
{
    *os << row.name.toStdString() << " | " << (row.rate.isNull() ? std::string("-") : row.rate.toString().toStdString())
        << " | " << row.category.toStdString() << " | " << row.source.toStdString() << " | " << row.subsort << " | "
        << (row.charged ? "charged" : "not charged");
}

// `where` is ANDed after the item filter, and `params` follow the item code in placeholder order.
// ORDER BY id returns rows in insertion order, which both the expected lists and the adjacency
// check rely on.
QVector<FeeRow> feeRows(ComputeProject &p, const QString &where = QString(), const QVariantList &params = {})
{
    QVector<FeeRow> rows;
    const QString sql = u("SELECT 费用名称, 费率, 材料类别, 来源, subsort, 是否 FROM yfset WHERE 项目编号=?")
        + (where.isEmpty() ? QString() : u(" AND ") + where) + u(" ORDER BY id");
    for (const QVariantList &v : p.state.projectConnection.queryRows(sql, QVariantList {p.state.currentItemCode} + params))
        rows.append({v[0].toString(), v[1], v[2].toString(), v[3].toString(), v[4].toInt(), v[5].toBool()});
    return rows;
}

FeeRow fee(const char *name, QVariant rate, const char *category, const char *source, int subsort, bool charged)
{
    return {u(name), rate, u(category), u(source), subsort, charged};
}

// A null QVariant, standing for a fee row whose rate is empty.
const QVariant none;

} // namespace

// Defaults: the fourteen category and subtotal rows, no freight (neither
// K1 nor K9), the fees of the tree uncharged (67 运输保险费 0.1, 664 0.4,
// 222 采购及保管费 of 通信线路工程 1.1, 666 0.82, 667 0.41, 250 and 1060
// 采购代理服务费 without a rate), the two 分类小计 and the four totals
// charged at 1: 32 rows.
TEST(MaterialFeeSettings, DefaultsGiveThirtyTwoRowsWithOnlyTheTotalsCharged)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    QString error;
    ASSERT_TRUE(writeMaterialFeeSettings(p.state, defaultSettings(), &error)) << error.toStdString();

    // Ordered by subsort within the write: 0 category, 2 its subtotal, 4 分类小计, 5 fees on a
    // source's subtotal, 6 合计, 7 总计. Category and subtotal rows carry source "0". Subsort 3 is
    // left for freight rows, which these defaults do not write.
    const QVector<FeeRow> expected = {
        fee("光缆", none, "光缆", "0", 0, false),
        fee("光缆(小计)", none, "光缆", "0", 2, false),
        fee("电缆", none, "电缆", "0", 0, false),
        fee("电缆(小计)", none, "电缆", "0", 2, false),
        fee("钢材及其它", none, "钢材及其它", "0", 0, false),
        fee("钢材及其它(小计)", none, "钢材及其它", "0", 2, false),
        fee("塑料及塑料制品", none, "塑料及塑料制品", "0", 0, false),
        fee("塑料及塑料制品(小计)", none, "塑料及塑料制品", "0", 2, false),
        fee("木材及木制品", none, "木材及木制品", "0", 0, false),
        fee("木材及木制品(小计)", none, "木材及木制品", "0", 2, false),
        fee("水泥及水泥制品", none, "水泥及水泥制品", "0", 0, false),
        fee("水泥及水泥制品(小计)", none, "水泥及水泥制品", "0", 2, false),
        fee("设备", none, "设备", "0", 0, false),
        fee("设备(小计)", none, "设备", "0", 2, false),
        fee("分类小计", 1, "小计", "自购主材", 4, true),
        fee("(局领)分类小计", 1, "小计", "局领主材", 4, true),
        fee("运输保险费(材料原价×0.1%)", 0.1, "小计", "自购主材", 5, false),
        fee("(局领)运输保险费(材料原价×0.1%)", 0.1, "小计", "局领主材", 5, false),
        fee("运输保险费(设备原价×0.4%)", 0.4, "小计", "需要安装设备", 5, false),
        fee("运输保险费(设备原价×0.4%)", 0.4, "小计", "不需安装设备", 5, false),
        fee("采购及保管费(材料原价×1.1%)", 1.1, "小计", "自购主材", 5, false),
        fee("(局领)采购及保管费(材料原价×1.1%)", 1.1, "小计", "局领主材", 5, false),
        fee("采购及保管费(设备原价×0.82%)", 0.82, "小计", "需要安装设备", 5, false),
        fee("采购及保管费(设备原价×0.41%)", 0.41, "小计", "不需安装设备", 5, false),
        fee("采购代理服务费(按实计列)", none, "小计", "自购主材", 5, false),
        fee("(局领)采购代理服务费(按实计列)", none, "小计", "局领主材", 5, false),
        fee("采购代理服务费(按实计列)", none, "小计", "需要安装设备", 5, false),
        fee("采购代理服务费(按实计列)", none, "小计", "不需安装设备", 5, false),
        fee("合计", 1, "小计", "自购主材", 6, true),
        fee("(局领)合计", 1, "小计", "局领主材", 6, true),
        fee("总计", 1, "小计", "自购主材", 7, true),
        fee("总计", 1, "小计", "局领主材", 7, true),
    };
    // Compares the whole sequence, so order, count and every field must match. Mismatches are
    // printed through PrintTo.
    EXPECT_EQ(feeRows(p), expected);
}

// Freight by the distance band of the category's table: 光缆 150 km band 2
// (147, 1.5 %); 2500 km the open-ended band 2.8 + (2500-2000)/250 × 0.3 =
// 3.4 %; 水泥 600 km band 6, which its table (up to 500 km) lacks; 设备
// 150 km band 2 by SubIndex (209, 0.9 %), 2500 km 2.6 + 2 × 0.1 = 2.8 %.
// Each fee row is charged by its own box: K1 自购主材, K9 equipment, K5 局领.
TEST(MaterialFeeSettings, FreightFollowsTheDistanceBandOfEachCategory)
{
    struct Case
    {
        const char *what;
        std::function<void(SettingsValues &)> set;
        const char *category;
        QVector<FeeRow> rows;
    };
    // 水泥 at 600 km expects no row because the band is missing. 光缆 with its distance cleared and 光缆
    // without K1 or K9 expect none either. The K9-only 光缆 case and the K1-only 设备 case write rows
    // uncharged, because each row's own box is off.
    const Case cases[] = {
        {"光缆 150 km with K1",
         [](SettingsValues &v) {
             v.check(Check::MainFreight) = true;
             v.text(Text::OpticalCableDistance) = u("150");
         },
         "光缆",
         {fee("光缆运杂费(类小计×1.5%)", 1.5, "光缆", "自购主材", 3, true),
          fee("(局领)光缆运杂费(类小计×1.5%)", 1.5, "光缆", "局领主材", 3, false)}},
        {"光缆 2500 km with K1 and K5",
         [](SettingsValues &v) {
             v.check(Check::MainFreight) = v.check(Check::IssuedFreight) = true;
             v.text(Text::OpticalCableDistance) = u("2500");
         },
         "光缆",
         {fee("光缆运杂费(类小计×3.4%)", 3.4, "光缆", "自购主材", 3, true),
          fee("(局领)光缆运杂费(类小计×3.4%)", 3.4, "光缆", "局领主材", 3, true)}},
        {"水泥 600 km", [](SettingsValues &v) {
             v.check(Check::MainFreight) = true;
             v.text(Text::CementDistance) = u("600");
         },
         "水泥及水泥制品", {}},
        {"水泥 500 km",
         [](SettingsValues &v) {
             v.check(Check::MainFreight) = true;
             v.text(Text::CementDistance) = u("500");
         },
         "水泥及水泥制品",
         {fee("水泥及水泥制品运杂费(类小计×27%)", 27, "水泥及水泥制品", "自购主材", 3, true),
          fee("(局领)水泥及水泥制品运杂费(类小计×27%)", 27, "水泥及水泥制品", "局领主材", 3, false)}},
        {"光缆 without a distance", [](SettingsValues &v) {
             v.check(Check::MainFreight) = true;
             v.text(Text::OpticalCableDistance).clear();
         },
         "光缆", {}},
        {"光缆 150 km without K1 or K9", [](SettingsValues &v) { v.text(Text::OpticalCableDistance) = u("150"); }, "光缆", {}},
        {"光缆 150 km with K9 only: written, not charged",
         [](SettingsValues &v) {
             v.check(Check::ToolsFreight) = true;
             v.text(Text::OpticalCableDistance) = u("150");
         },
         "光缆",
         {fee("光缆运杂费(类小计×1.5%)", 1.5, "光缆", "自购主材", 3, false),
          fee("(局领)光缆运杂费(类小计×1.5%)", 1.5, "光缆", "局领主材", 3, false)}},
        {"设备 150 km with K9",
         [](SettingsValues &v) {
             v.check(Check::ToolsFreight) = true;
             v.text(Text::EquipmentDistance) = u("150");
         },
         "设备",
         {fee("设备运杂费(类小计×0.9%)", 0.9, "设备", "需要安装设备", 3, true),
          fee("设备运杂费(类小计×0.9%)", 0.9, "设备", "不需安装设备", 3, true),
          fee("(局领)设备运杂费(类小计×0.9%)", 0.9, "设备", "局领主材", 3, false)}},
        {"设备 2500 km with K1 only",
         [](SettingsValues &v) {
             v.check(Check::MainFreight) = true;
             v.text(Text::EquipmentDistance) = u("2500");
         },
         "设备",
         {fee("设备运杂费(类小计×2.8%)", 2.8, "设备", "需要安装设备", 3, false),
          fee("设备运杂费(类小计×2.8%)", 2.8, "设备", "不需安装设备", 3, false),
          fee("(局领)设备运杂费(类小计×2.8%)", 2.8, "设备", "局领主材", 3, false)}},
    };
    for (const Case &c : cases) {
        // Labels every failure in the loop with the case, since all cases share one body.
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        SettingsValues values = defaultSettings();
        c.set(values);
        QString error;
        ASSERT_TRUE(writeMaterialFeeSettings(p.state, values, &error)) << error.toStdString();
        // Only the freight rows (subsort 3) of the case's category, in id order.
        EXPECT_EQ(feeRows(p, u("材料类别=? AND subsort=3"), {u(c.category)}), c.rows);
        // The freight rows stand right after their category's subtotal.
        const QVector<FeeRow> all = feeRows(p);
        for (int i = 0; i < all.size(); ++i) {
            // The check is skipped when a case expects no freight rows, because `first()` would
            // then be invalid.
            if (all[i].name == u(c.category) + u("(小计)") && !c.rows.isEmpty()) {
                ASSERT_LT(i + 1, all.size());
                EXPECT_EQ(all[i + 1], c.rows.first());
            }
        }
    }
}

// The fees charged per category (K39 insurance, K37 purchase and storage,
// K36 agency) have one row per source and material category, cables left
// out while they count as equipment (K29); the subtotal rows go. 设备安装工程
// takes its own purchase rate (223, 1 %).
TEST(MaterialFeeSettings, FeesChargedPerCategory)
{
    struct Case
    {
        const char *what;
        std::function<void(SettingsValues &)> set;
        const char *name;       // the per-category rows
        QVariant rate;
        int categories;         // per source
        bool selfCharged, issuedCharged;
        const char *subtotalName; // the row per source that must be gone
    };
    const Case cases[] = {
        {"K39 insurance",
         [](SettingsValues &v) {
             v.check(Check::SeparateInsurance) = true;
             v.check(Check::MainInsurance) = true;
         },
         "运输保险费(材料原价×0.1%)", 0.1, 6, true, false, "(局领)运输保险费(材料原价×0.1%)"},
        {"K39 with K29",
         [](SettingsValues &v) {
             v.check(Check::SeparateInsurance) = v.check(Check::CablesAsEquipment) = true;
             v.check(Check::IssuedInsurance) = true;
         },
         "运输保险费(材料原价×0.1%)", 0.1, 4, false, true, "(局领)运输保险费(材料原价×0.1%)"},
        {"K37 purchase and storage of 设备安装工程",
         [](SettingsValues &v) {
             v.check(Check::SeparatePurchaseStorage) = true;
             v.combo(Combo::ProjectType) = u("设备安装工程");
             v.check(Check::MainPurchaseStorage) = v.check(Check::IssuedPurchaseStorage) = true;
         },
         "采购及保管费(材料原价×1%)", 1, 6, true, true, "(局领)采购及保管费(材料原价×1%)"},
        {"K36 agency",
         [](SettingsValues &v) {
             v.check(Check::SeparateSupplyFee) = true;
             v.check(Check::IssuedSupplyFee) = true;
         },
         "采购代理服务费(按实计列)", none, 6, false, true, "(局领)采购代理服务费(按实计列)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        SettingsValues values = defaultSettings();
        c.set(values);
        QString error;
        ASSERT_TRUE(writeMaterialFeeSettings(p.state, values, &error)) << error.toStdString();

        const char *const categories[] = {"光缆", "电缆", "钢材及其它", "塑料及塑料制品", "木材及木制品", "水泥及水泥制品"};
        QVector<FeeRow> expected;
        for (const char *source : {"自购主材", "局领主材"}) {
            // `charged` comes from the case's flag for that source, so one source can be charged
            // while the other is not.
            const bool charged = QString::fromUtf8(source) == u("自购主材") ? c.selfCharged : c.issuedCharged;
            // Starts at 6 - categories. With K29 the count is 4, so i runs from 2 and 光缆 and 电缆
            // are left out, as cables counted as equipment.
            for (int i = 6 - c.categories; i < 6; ++i)
                expected.append(fee(c.name, c.rate, categories[i], source, 3, charged));
        }
        EXPECT_EQ(feeRows(p, u("费用名称=? AND subsort=3"), {u(c.name)}), expected);
        // The per-category rows replace the named subtotal row for that source: no row of that
        // name may remain.
        EXPECT_TRUE(feeRows(p, u("费用名称=?"), {u(c.subtotalName)}).isEmpty());
    }
}

// The boxes that charge the fees on a source's subtotal, and the supply
// department's fee on equipment: the oldest rules by the transfer kind
// (649 两级中转 1.8 %, 650 不需中转 1 %), the others from 1060 whatever O1
// says.
TEST(MaterialFeeSettings, SubtotalFeesAreChargedByTheirBoxes)
{
    struct Case
    {
        const char *what;
        const char *family;
        std::function<void(SettingsValues &)> set;
        QVector<FeeRow> charged;    // every fee row on a subtotal that is charged
    };
    const Case cases[] = {
        {"K2 K6 K10", "",
         [](SettingsValues &v) { v.check(Check::MainInsurance) = v.check(Check::IssuedInsurance) = v.check(Check::ToolsInsurance) = true; },
         {fee("运输保险费(材料原价×0.1%)", 0.1, "小计", "自购主材", 5, true),
          fee("(局领)运输保险费(材料原价×0.1%)", 0.1, "小计", "局领主材", 5, true),
          fee("运输保险费(设备原价×0.4%)", 0.4, "小计", "需要安装设备", 5, true),
          fee("运输保险费(设备原价×0.4%)", 0.4, "小计", "不需安装设备", 5, true)}},
        {"K3 K11", "",
         [](SettingsValues &v) { v.check(Check::MainPurchaseStorage) = v.check(Check::ToolsPurchaseStorage) = true; },
         {fee("采购及保管费(材料原价×1.1%)", 1.1, "小计", "自购主材", 5, true),
          fee("采购及保管费(设备原价×0.82%)", 0.82, "小计", "需要安装设备", 5, true),
          fee("采购及保管费(设备原价×0.41%)", 0.41, "小计", "不需安装设备", 5, true)}},
        {"K7 K0", "",
         [](SettingsValues &v) { v.check(Check::IssuedPurchaseStorage) = v.check(Check::MainSupplyFee) = true; },
         {fee("(局领)采购及保管费(材料原价×1.1%)", 1.1, "小计", "局领主材", 5, true),
          fee("采购代理服务费(按实计列)", none, "小计", "自购主材", 5, true)}},
        {"K4 K8, telecom with 两级中转", "",
         [](SettingsValues &v) {
             v.check(Check::IssuedSupplyFee) = v.check(Check::ToolsSupplyFee) = true;
             // O1 {true, false} selects 两级中转. The last case leaves O1 at its default, which gives
             // 不需中转 and the 1 % rate.
             v.o1 = {true, false};
         },
         {fee("(局领)采购代理服务费(按实计列)", none, "小计", "局领主材", 5, true),
          fee("采购代理服务费(按实计列)", none, "小计", "需要安装设备", 5, true),
          fee("采购代理服务费(按实计列)", none, "小计", "不需安装设备", 5, true)}},
        {"K8, oldest rules, 两级中转", "1",
         [](SettingsValues &v) {
             v.check(Check::ToolsSupplyFee) = true;
             v.o1 = {true, false};
         },
         {fee("供销部门手续费(设备原价×1.8%)", 1.8, "小计", "需要安装设备", 5, true),
          fee("供销部门手续费(设备原价×1.8%)", 1.8, "小计", "不需安装设备", 5, true)}},
        {"K8, oldest rules, 不需中转", "1",
         [](SettingsValues &v) { v.check(Check::ToolsSupplyFee) = true; },
         {fee("供销部门手续费(设备原价×1%)", 1, "小计", "需要安装设备", 5, true),
          fee("供销部门手续费(设备原价×1%)", 1, "小计", "不需安装设备", 5, true)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        // Family "1" selects the oldest rules. The other cases use "", where the supply fee comes
        // from 1060 with no rate.
        p.state.editionFamily = u(c.family);
        SettingsValues values = defaultSettings();
        c.set(values);
        QString error;
        ASSERT_TRUE(writeMaterialFeeSettings(p.state, values, &error)) << error.toStdString();
        // Only charged rows on a subtotal (subsort 5), in id order. Every row a box should not
        // charge must stay uncharged.
        EXPECT_EQ(feeRows(p, u("subsort=5 AND 是否<>0")), c.charged);
        // Charging by these boxes never changes how many rows are written: the default's 32
        // remain.
        EXPECT_EQ(feeRows(p).size(), 32);
    }
}

// A library row that is missing leaves its fee out, while the category,
// subtotal and total rows stay; the phase replaces only the current item's
// rows, and a statement that fails ends it with the database's message.
TEST(MaterialFeeSettings, MissingLibraryRowsAndFailures)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    p.insert("yfset", row({{"费用名称", u("edited by hand")}}));
    // A row of another item. It must survive, since writing replaces only the current item's rows.
    p.insert("yfset", row({{"项目编号", u("T2")}, {"费用名称", u("other item")}}));
    QString error;
    // Removes the library rows behind the subtotal fees, so none of the fee rows can be built.
    ASSERT_TRUE(p.state.libraryConnection.exec(u("DELETE FROM feilv WHERE id IN (67, 68, 222, 664, 666, 667, 250, 1060)"),
                                               QVariantList(), &error))
        << error.toStdString();
    ASSERT_TRUE(writeMaterialFeeSettings(p.state, defaultSettings(), &error)) << error.toStdString();
    // 32 rows less the 12 on subtotals (4 insurance, 4 storage, 4 agency) leaves 20. These are the
    // category, subtotal, 分类小计, 合计 and 总计 rows.
    EXPECT_EQ(feeRows(p).size(), 20);
    EXPECT_TRUE(feeRows(p, u("subsort IN (3, 5)")).isEmpty());
    EXPECT_TRUE(feeRows(p, u("费用名称='edited by hand'")).isEmpty());
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT count(*) FROM yfset WHERE 项目编号='T2'")).toInt(), 1);

    // Without yfset, the write's first statement fails. The call must return false and pass the
    // database's message through `error`.
    ASSERT_TRUE(p.state.projectConnection.exec(u("DROP TABLE yfset")));
    error.clear();
    EXPECT_FALSE(writeMaterialFeeSettings(p.state, defaultSettings(), &error));
    EXPECT_FALSE(error.isEmpty());
}
