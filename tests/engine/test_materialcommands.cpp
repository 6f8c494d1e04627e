// Commands over many rows of the 表四 master list: batch VAT rates, one
// source for many materials, and the sort by chosen columns.
#include "computeproject.h"

#include "engine/materialcommands.h"
#include "common/rowkinds.h"
#include "platform/ui/prompter.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

// A material of the master list and, when its source has a print table, its
// copy there, as the entry leaves them before any VAT rate is set.
qint64 material(ComputeProject &p, const char *code, const QString &source, double quantity, double price, int sort)
{
    const QVariantMap values = row({{"材料编号", u(code)}, {"名称", u(code)}, {"TYPE", u("钢材及其它")},
                                    {"SOURCE", source}, {"数量", quantity}, {"单价", price},
                                    {"合计", quantity * price}, {"税率", 0}, {"增值税", 0}, {"含税价", price},
                                    {"合计_增值税", 0}, {"合计_含税价", quantity * price}, {"sort", sort},
                                    {"subsort", 1}});
    const qint64 id = p.insert("b4", values);
    const QString table = printTableForSource(source);
    if (!table.isEmpty()) {
        QVariantMap copy = values;
        copy.insert(u("sort1"), printSort1ForSource(source));
        p.insert(table.toUtf8().constData(), copy);
    }
    return id;
}

void grandTotalRow(ComputeProject &p, const char *table)
{
    p.insert(table, row({{"名称", u("总计")}, {"subsort", PrintSubsort::GrandTotal}}));
}

QVariantList printed(ComputeProject &p, const QString &table, const char *code, const QString &columns)
{
    const QVector<QVariantList> rows = p.state.projectConnection.queryRows(
        u("SELECT ") + columns + u(" FROM ") + table + u(" WHERE 项目编号=? AND 材料编号=?"),
        {p.state.currentItemCode, u(code)});
    EXPECT_EQ(rows.size(), 1) << table.toStdString() << " " << code;
    return rows.value(0);
}

QVariantList grandTotal(ComputeProject &p, const char *table)
{
    return p.state.projectConnection
        .queryRows(u("SELECT 合计, 合计_增值税, 合计_含税价 FROM ") + u(table) + u(" WHERE 项目编号=? AND subsort=?"),
                   {p.state.currentItemCode, PrintSubsort::GrandTotal})
        .value(0);
}

const QString vatColumns = QString::fromUtf8("税率, 增值税, 含税价, 合计, 合计_增值税, 合计_含税价");

} // namespace

// 13 % on 单价 200, 数量 3: 增值税 200 × 13 % = 26, 含税价 226, 合计 600,
// 合计_增值税 3 × 26 = 78, 合计_含税价 3 × 226 = 678, in b4 and in the
// print table of each source: a bought material in B4j, an imported one in
// B4y_ZC, a reused one in B4j too (printed, kept out of the sums). Both
// print tables are computed again: B4j 总计 600 / 78 / 678 (the reused
// material stays out), B4y_ZC the same; slots 3 and 7 get 600. The
// consumption lines of the material take the rate and the list's price. A
// row not handed over keeps its rate.
TEST(SetVatRates, RatesEveryHandedRowAndRecomputesItsPrintTables)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    grandTotalRow(p, "B4j");
    grandTotalRow(p, "B4y_ZC");
    const qint64 bought = material(p, "ZC1", Sources::selfPurchased(), 3, 200, 1);
    const qint64 imported = material(p, "ZC2", Sources::importedMaterial(), 3, 200, 2);
    const qint64 reused = material(p, "ZC3", Sources::reused(), 3, 200, 3);
    material(p, "ZC4", Sources::selfPurchased(), 2, 50, 4);
    p.insert("hlb", row({{"材料编号", u("ZC1")}, {"单价", 180}, {"税率", 0}, {"bh", 1}}));

    QString error;
    ASSERT_TRUE(setVatRates(p.state.projectContext(), p.totals, p.state.currentItemCode,
                            {bought, imported, reused}, 13, &error))
        << error.toStdString();

    const QVariantList expected {13.0, 26.0, 226.0, 600.0, 78.0, 678.0};
    const struct
    {
        const char *table;
        const char *code;
    } cases[] = {{"b4", "ZC1"}, {"B4j", "ZC1"}, {"b4", "ZC2"}, {"B4y_ZC", "ZC2"}, {"b4", "ZC3"}, {"B4j", "ZC3"}};
    for (const auto &c : cases) {
        const QVariantList values = printed(p, u(c.table), c.code, vatColumns);
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_DOUBLE_EQ(values.value(i).toDouble(), expected.at(i).toDouble())
                << c.table << " " << c.code << " column " << i;
    }
    EXPECT_DOUBLE_EQ(printed(p, u("b4"), "ZC4", vatColumns).value(0).toDouble(), 0);
    for (const char *table : {"B4j", "B4y_ZC"}) {
        const QVariantList total = grandTotal(p, table);
        EXPECT_DOUBLE_EQ(total.value(0).toDouble(), 600 + (table == std::string("B4j") ? 100 : 0)) << table;
        EXPECT_DOUBLE_EQ(total.value(1).toDouble(), 78) << table;
        EXPECT_DOUBLE_EQ(total.value(2).toDouble(), 678 + (table == std::string("B4j") ? 100 : 0)) << table;
    }
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::DomesticMaterials), 700);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::ImportedMaterials), 600);
    const QVariantList line = printed(p, u("hlb"), "ZC1", u("单价, 税率"));
    EXPECT_DOUBLE_EQ(line.value(0).toDouble(), 200);
    EXPECT_DOUBLE_EQ(line.value(1).toDouble(), 13);
    EXPECT_TRUE(stale(p.state, StaleKind::Table2));
}

TEST(SetVatRates, TheRateMustBeANumber)
{
    const struct
    {
        const char *text;
        bool ok;
        double rate;
    } cases[] = {{"13", true, 13}, {" 9 ", true, 9}, {"6.5", true, 6.5}, {"0", true, 0},
                 {"", false, 0}, {"  ", false, 0}, {"abc", false, 0}, {"13%", false, 0}, {"inf", false, 0}};
    for (const auto &c : cases) {
        double rate = -1;
        EXPECT_EQ(vatRateValue(u(c.text), &rate), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(rate, c.rate) << c.text;
        }
    }
    EXPECT_EQ(vatRateMissingMessage(), u("提示!请录入增值税率!"));
}

// Three materials bought (自购主材) and one already issued (局领主材, its
// copy in B4j_JL stale at price 1) all become 局领主材: the three leave
// B4j, all four stand in B4j_JL as the master list holds them, and both
// tables are computed again (B4j 总计 0, B4j_JL 总计 3 × 100 + 2 × 10 = 320
// in slot 5). A row without a code is passed over.
TEST(SetMaterialSource, MovesTheRowsAndCopiesAnUnchangedOneAfresh)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    grandTotalRow(p, "B4j");
    grandTotalRow(p, "B4j_JL");
    QVector<qint64> ids;
    for (const char *code : {"ZC1", "ZC2", "ZC3"})
        ids.append(material(p, code, Sources::selfPurchased(), 1, 100, ids.size() + 1));
    ids.append(material(p, "ZC4", Sources::issued(), 2, 10, 4));
    p.state.projectConnection.exec(u("UPDATE B4j_JL SET 单价=1, 合计=2 WHERE 材料编号='ZC4'"));
    ids.append(p.insert("b4", row({{"名称", u("无编号")}, {"SOURCE", Sources::selfPurchased()}, {"sort", 5}})));

    ScriptedPrompter prompter;
    QString error;
    ASSERT_TRUE(setMaterialSource(p.state.projectContext(), prompter, p.totals, p.state.currentItemCode, ids,
                                  Sources::issued(), &error))
        << error.toStdString();

    for (const char *code : {"ZC1", "ZC2", "ZC3", "ZC4"}) {
        EXPECT_EQ(printed(p, u("b4"), code, u("SOURCE")).value(0).toString(), Sources::issued()) << code;
        EXPECT_EQ(printed(p, u("B4j_JL"), code, u("SOURCE")).value(0).toString(), Sources::issued()) << code;
    }
    EXPECT_EQ(printed(p, u("B4j_JL"), "ZC4", u("单价")).value(0).toDouble(), 10);
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT count(*) FROM B4j WHERE subsort=1")).toInt(), 0);
    EXPECT_EQ(p.state.projectConnection.queryValue(u("SELECT SOURCE FROM b4 WHERE 名称='无编号'")).toString(),
              Sources::selfPurchased());
    EXPECT_DOUBLE_EQ(grandTotal(p, "B4j").value(0).toDouble(), 0);
    EXPECT_DOUBLE_EQ(grandTotal(p, "B4j_JL").value(0).toDouble(), 320);
    EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::IssuedMaterials), 320);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// The master list ordered by the chosen keys; rows alike in every key keep
// their order, and a column named twice sorts by it once.
TEST(SortMaterialList, OrdersByTheChosenColumns)
{
    ComputeProject p;
    ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
    const auto add = [&](const char *code, const char *name, const char *type, const QString &source, int sort) {
        return p.insert("b4", row({{"材料编号", u(code)}, {"名称", u(name)}, {"TYPE", u(type)}, {"SOURCE", source},
                                   {"sort", sort}}));
    };
    const qint64 a = add("A", "b", "光缆", Sources::selfPurchased(), 1);
    const qint64 b = add("B", "a", "光缆", Sources::issued(), 2);
    const qint64 c = add("C", "a", "电缆", Sources::selfPurchased(), 3);
    const qint64 d = add("D", "a", "电缆", Sources::selfPurchased(), 4);
    const qint64 e = add("E", "c", "光缆", Sources::selfPurchased(), 5);

    const auto order = [&] {
        QVector<qint64> ids;
        for (const QVariantList &r :
             p.state.projectConnection.queryRows(u("SELECT id FROM b4 WHERE 项目编号=? ORDER BY sort"),
                                                 {p.state.currentItemCode}))
            ids.append(r.value(0).toLongLong());
        return ids;
    };
    const struct
    {
        QStringList keys;
        QVector<qint64> expected;
    } cases[] = {
        // SOURCE compares 局领主材 (U+5C40) before 自购主材 (U+81EA); then
        // TYPE 光缆 (U+5149) before 电缆 (U+7535); then 名称.
        {{u("SOURCE"), u("TYPE"), u("名称")}, {b, a, e, c, d}},
        {{u("名称"), u("名称")}, {b, c, d, a, e}},
        {{u("材料编号")}, {a, b, c, d, e}},
    };
    for (const auto &c : cases) {
        QString error;
        ASSERT_TRUE(sortMaterialList(p.state.projectConnection, p.state.currentItemCode, c.keys, &error))
            << error.toStdString();
        EXPECT_EQ(order(), c.expected) << c.keys.join(u(",")).toStdString();
    }
    QString error;
    EXPECT_FALSE(
        sortMaterialList(p.state.projectConnection, p.state.currentItemCode, {u("id; DROP TABLE b4")}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(order(), cases[2].expected);
}
