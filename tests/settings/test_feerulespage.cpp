// The page of the fee rules the Help menu opens, written at build time from
// the shipped library's fee-rate tree: every fee the tree charges is on it
// with its rate and base, each with the rule it follows, and what it says of
// the open-ended bands is what the computation does with them.
#include "common/quotalibrary.h"
#include "feerules/bands.h"
#include "feerules/feerulespage.h"
#include "platform/db/database.h"
#include "support/testhome.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class FeeRulesPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_library.open(QuadrelTest::shareDir() + u("/定额文件/db.qdlb"), &error, Database::Access::ReadOnly))
            << qPrintable(error);
        m_page = feeRulesPage(FeeRateTree(m_library), libraryDisplayName(m_library), &error);
        ASSERT_FALSE(m_page.isEmpty()) << qPrintable(error);
    }

    // The cells of the first row of the fee tables whose first cell is name.
    QStringList rowOf(const QString &name) const
    {
        static const QRegularExpression rowPattern(u("<tr[^>]*>(.*?)</tr>"));
        static const QRegularExpression cellPattern(u("<td[^>]*>(.*?)</td>"));
        for (auto rows = rowPattern.globalMatch(m_page); rows.hasNext();) {
            QStringList cells;
            for (auto it = cellPattern.globalMatch(rows.next().captured(1)); it.hasNext();)
                cells << it.next().captured(1);
            if (cells.size() == 5 && cells.first() == name.toHtmlEscaped())
                return cells;
        }
        return {};
    }

    Database m_library;
    QString m_page;
};

} // namespace

// The page the build wrote into the install tree is this page.
TEST_F(FeeRulesPage, IsTheOneTheBuildShips)
{
    QFile shipped(QuadrelTest::shareDir() + u("/帮助/费用定额说明.html"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(shipped.readAll()), m_page);
    EXPECT_TRUE(m_page.contains(u("通信定额2017")));
}

// Every fee the regenerations write into 表二 and 表五甲 stands on the page
// with its formula; the rates are read as the rules write them.
TEST_F(FeeRulesPage, ListsEveryChargedFeeWithItsRateBaseAndRule)
{
    const FeeRateTree tree(m_library);
    QVector<FeeRateRow> charged = tree.table2Rows();
    charged += tree.table5Rows();
    ASSERT_GT(charged.size(), 40);
    for (const FeeRateRow &row : charged) {
        if (!row.shown)
            continue;
        SCOPED_TRACE(row.name.toStdString());
        const QStringList cells = rowOf(row.name);
        ASSERT_EQ(cells.size(), 5);
        EXPECT_EQ(cells.at(2), row.formula.toHtmlEscaped());
        EXPECT_FALSE(cells.at(4).isEmpty());
    }
    const struct
    {
        const char *fee;
        const char *rate;
        const char *method;
        const char *rule;
    } worked[] = {
        {"社会保障费", "28.5%", "人工费×28.5%", "工信部通信〔2016〕451号"},
        {"利润", "20%", "人工费×20%", "工信部通信〔2016〕451号"},
        {"安全生产费", "1.5%", "建安费_除税价×1.5%", "工信部通信〔2016〕451号"},
        {"项目建设管理费", "2%", nullptr, "财建〔2016〕504号"},
        {"A≤100万元", "", nullptr, "财建〔2016〕504号"},
        {"海拔4000米以上(补贴25元/工日)", "25元", "总工日×25", "工信部通信〔2016〕451号"},
        {"环境保护费", "", "", "已停止计取，程序不再计取"},
    };
    for (const auto &c : worked) {
        SCOPED_TRACE(c.fee);
        const QStringList cells = rowOf(u(c.fee));
        ASSERT_EQ(cells.size(), 5);
        EXPECT_EQ(cells.at(1), u(c.rate));
        if (c.method)
            EXPECT_EQ(cells.at(2), u(c.method));
        EXPECT_TRUE(cells.at(4).startsWith(u(c.rule))) << qPrintable(cells.at(4));
    }
    // The base of 项目建设管理费, 监理费 and 预备费 is named for what it is.
    EXPECT_TRUE(m_page.contains(u("<tr><td>工程费</td><td>表一的工程费(除税价)")));
    EXPECT_TRUE(m_page.contains(u("工信部通信〔2016〕451号")));
    EXPECT_TRUE(m_page.contains(u("财建〔2016〕504号")));
}

// What the page says of an open-ended band, the computation does: above
// the bound every step begun adds the increment once. For each such band of
// the tree, one unit above the bound gives the first value plus one step.
TEST_F(FeeRulesPage, OpenEndedBandsReadAsTheyAreComputed)
{
    EXPECT_EQ(describeBandFormula(u("2.8+(n-2000)/250*0.3")),
              u("2.8+(n-2000)/250*0.3（超过2000后，每增加250加0.3，不足250按250计）：2.8＋⌈(n−2000)÷250⌉×0.3"));
    EXPECT_EQ(describeBandFormula(u("人工费×1.5%")), u("人工费×1.5%"));

    static const QRegularExpression stepped(u(R"(^([0-9.]+)\+\(n-([0-9.]+)\)/([0-9.]+)\*([0-9.]+)$)"));
    int bands = 0;
    for (const FeeRateRow &row : FeeRateTree(m_library).allRows()) {
        const QRegularExpressionMatch match = stepped.match(row.formula);
        if (!match.hasMatch())
            continue;
        SCOPED_TRACE(row.formula.toStdString());
        ++bands;
        const double start = match.captured(1).toDouble();
        const double bound = match.captured(2).toDouble();
        const double step = match.captured(3).toDouble();
        const double add = match.captured(4).toDouble();
        EXPECT_TRUE(m_page.contains(describeBandFormula(row.formula).toHtmlEscaped()));
        // One unit above the bound and a whole step above it are one step;
        // a unit more begins the second.
        EXPECT_DOUBLE_EQ(evaluateBandFormula(row.formula, bound + 1).toDouble(), start + add);
        EXPECT_DOUBLE_EQ(evaluateBandFormula(row.formula, bound + step).toDouble(), start + add);
        EXPECT_DOUBLE_EQ(evaluateBandFormula(row.formula, bound + step + 1).toDouble(), start + 2 * add);
    }
    EXPECT_GE(bands, 8);
}

TEST(FeeRuleOf, TheBranchNamesTheRule)
{
    FeeRateRow row;
    const struct
    {
        const char *name;
        QStringList branches;
        const char *rule;
    } cases[] = {
        {"社会保障费", {u("工程费用"), u("建筑安装工程费(表二)")}, "工信部通信〔2016〕451号"},
        {"项目建设管理费", {u("工程费用"), u("工程建设其它费")}, "财建〔2016〕504号"},
        {"A≤100万元", {u("工程建设其它费标准"), u("建设单位管理费")}, "财建〔2016〕504号"},
        {"A≤100万元", {u("工程建设其它费标准"), u("建设单位管理费(原标准 设备安装工程)")}, "原标准，仅供按原标准编制的工程"},
        {"通信线路工程", {u("工程建设其它费标准"), u("工程质量监督费(已停止计取)")}, "已停止计取，程序不再计取"},
        {"安全生产费", {u("税率"), u("增值税率")}, "2019年4月1日起执行的增值税税率（财政部 税务总局 海关总署公告2019年第39号）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        row.name = u(c.name);
        EXPECT_EQ(feeRuleOf(row, c.branches), u(c.rule));
    }
}
