// What the forms print in place of what the tables keep: 表三's quota names
// and 表二's rows as the standard form lists them.
#include "engine/printedforms.h"
#include "support/text.h"

#include <gtest/gtest.h>

using namespace Quadrel;

TEST(PrintedForms, AQuotaNameSaysItsConversionInWords)
{
    const struct
    {
        const char *stored;
        const char *printed;
    } cases[] = {
        // The quantity dialog's name: the name box, " {", the entry, "}".
        {"立9m以下水泥电杆 {使用8t汽车式起重机立杆[TXJ008->TXJ009;]}", "立9m以下水泥电杆（换：使用8t汽车式起重机立杆）"},
        {"拆除架空光缆 {拆除[工日*0.4;机械*0.7;]}", "拆除架空光缆（换：拆除）"},
        {"敷设光缆 {人工调整}", "敷设光缆（换：人工调整）"},
        // Nothing of the entry to say: the braces go.
        {"敷设光缆 {[工日*1.2;]}", "敷设光缆"},
        // No conversion, or braces that are part of the name.
        {"光缆接续(48芯以下)", "光缆接续(48芯以下)"},
        {"{编号}中继段测试 甲", "{编号}中继段测试 甲"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(printedQuotaName(u(c.stored)).toStdString(), std::string(c.printed));
    }
    const QStringList columns {u("定额编号"), u("项目名称")};
    QVector<QVariantList> rows {{u("TXL3-010"), u("立杆 {使用吊车[TXJ008->TXJ009;]}")}, {u(""), QVariant()}};
    describeQuotaNames(columns, rows);
    EXPECT_EQ(rows.at(0).at(1).toString(), u("立杆（换：使用吊车）"));
    EXPECT_TRUE(rows.at(1).at(1).isNull());
}

// The rows as the settings write them for a VAT-era item: the root
// 建筑安装工程费 numbered " (1)", 一 … 四, and 五, 六 for 含税价 and 除税价 at
// the end. The form heads with 含税价 and 除税价, unnumbered, and ends with 四.
TEST(PrintedForms, Table2HeadsWithTheBuildingCostUnnumbered)
{
    const QStringList columns {u("序号"), u("费用名称"), u("依据和算法"), u("合计")};
    const auto rowsOf = [](bool vat) {
        QVector<QVariantList> rows {
            {u(" (1)"), u("建筑安装工程费"), u("一+二+三+四"), 109.0},
            {u("一"), u("直接费"), u("直接工程费+措施项目费"), 60.0},
            {u(" (1)"), u("技工费"), u("技工总工日×114"), 10.0},
            {u("二"), u("间接费"), u("规费+企业管理费"), 20.0},
            {u("三"), u("利润"), u("人工费×20%"), 20.0},
            {u("四"), u("销项税额"), u("(一+二+三)×9%"), 9.0},
        };
        if (vat) {
            rows.append({u("五"), u("建安工程费(含税价)"), u("一+二+三+四"), 109.0});
            rows.append({u("六"), u("建安工程费(除税价)"), u("一+二+三"), 100.0});
        }
        return rows;
    };

    QVector<QVariantList> vat = rowsOf(true);
    printTable2Rows(columns, vat);
    QStringList printed;
    for (const QVariantList &row : vat)
        printed << row.at(0).toString() + u("|") + row.at(1).toString() + u("|") + row.at(3).toString();
    EXPECT_EQ(printed.join(u("\n")).toStdString(),
              u("|建筑安装工程费(含税价)|109\n|建筑安装工程费(除税价)|100\n一|直接费|60\n (1)|技工费|10\n二|间接费|20\n"
                "三|利润|20\n四|销项税额|9")
                  .toStdString());
    EXPECT_EQ(vat.at(0).at(2).toString(), u("一+二+三+四"));
    EXPECT_EQ(vat.at(1).at(2).toString(), u("一+二+三"));

    // Without the VAT rows the building cost keeps its place, unnumbered.
    QVector<QVariantList> plain = rowsOf(false);
    printTable2Rows(columns, plain);
    ASSERT_EQ(plain.size(), 6);
    EXPECT_EQ(plain.at(0).at(0).toString(), QString());
    EXPECT_EQ(plain.at(0).at(1).toString(), u("建筑安装工程费"));
    EXPECT_EQ(plain.at(2).at(0).toString(), u(" (1)"));

    // A query without 序号 is left as read.
    QVector<QVariantList> bare {{u("建筑安装工程费"), 1.0}};
    printTable2Rows({u("费用名称"), u("合计")}, bare);
    EXPECT_EQ(bare.at(0).at(0).toString(), u("建筑安装工程费"));
}
