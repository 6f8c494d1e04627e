/*
 * Checks the code reading and formatting of QuotaCode together with the row-kind lookups and VAT
 * amounts that quota rows print. QuotaCode::parse splits a code's text into the base, the 拆 mark,
 * an optional step code with its count k, and the 借 mark. format() writes these back as text, and
 * libraryCode(), breakdownCode() and chapter() derive shorter forms from the same fields. The
 * row-kind checks map categories and sources to names, codes, print tables and fee-total slots,
 * and vatAmounts rounds the unit and row tax.
 */
#include "engine/quotacode.h"
#include "common/rowkinds.h"

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// One expected reading per text. An empty stepCode with a stepCount of 0 means there is no step
// part. libraryCode keeps 拆 but drops the step and 借, and breakdownCode keeps the step but drops
// 借. chapter is the text before the '-', and it is empty when there is none, as in TX999.
struct CodeCase
{
    const char *text;
    const char *base;
    bool demolition;
    const char *stepCode;
    double stepCount;
    bool borrowed;
    const char *libraryCode;
    const char *breakdown;
    const char *chapter;
};

} // namespace

TEST(QuotaCode, ParsesAndFormatsEveryForm)
{
    // The table covers a bare base, each mark alone, integer, negative and fractional step counts,
    // and both marks around a step, as in A-1拆+B-2*3借.
    const CodeCase cases[] = {
        {"TXL1-001", "TXL1-001", false, "", 0, false, "TXL1-001", "TXL1-001", "TXL1"},
        {"TXL1-001拆", "TXL1-001", true, "", 0, false, "TXL1-001拆", "TXL1-001拆", "TXL1"},
        {"TXL1-001借", "TXL1-001", false, "", 0, true, "TXL1-001", "TXL1-001", "TXL1"},
        {"A-1+B-2*3", "A-1", false, "B-2", 3, false, "A-1", "A-1+B-2*3", "A"},
        {"A-1拆+B-2*3借", "A-1", true, "B-2", 3, true, "A-1拆", "A-1拆+B-2*3", "A"},
        {"A-1+B-2*-1.6", "A-1", false, "B-2", -1.6, false, "A-1", "A-1+B-2*-1.6", "A"},
        {"A-1+B-2*0.5借", "A-1", false, "B-2", 0.5, true, "A-1", "A-1+B-2*0.5", "A"},
        {"TX999", "TX999", false, "", 0, false, "TX999", "TX999", ""},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.text);
        QuotaCode code;
        ASSERT_TRUE(QuotaCode::parse(u(c.text), &code));
        EXPECT_EQ(code.base, u(c.base));
        EXPECT_EQ(code.demolition, c.demolition);
        EXPECT_EQ(code.stepCode, u(c.stepCode));
        EXPECT_DOUBLE_EQ(code.stepCount, c.stepCount);
        EXPECT_EQ(code.borrowed, c.borrowed);
        EXPECT_EQ(code.libraryCode(), u(c.libraryCode));
        EXPECT_EQ(code.breakdownCode(), u(c.breakdown));
        EXPECT_EQ(code.chapter(), u(c.chapter));
        // Each text here is already written the way format() writes it, so format() must give back
        // exactly the input.
        EXPECT_EQ(code.format(), u(c.text));
    }
}

TEST(QuotaCode, DemolitionAfterTheStepPartIsReadAsTheMark)
{
    // Older breakdown codes put 拆 behind the step count; k must stay a number.
    const QuotaCode code = QuotaCode::parsed(u("A-1+B-2*3拆"));
    EXPECT_TRUE(code.demolition);
    EXPECT_DOUBLE_EQ(code.stepCount, 3);
    // format() moves 拆 back to directly after the base, so the written code differs from the text
    // that was read.
    EXPECT_EQ(code.format(), u("A-1拆+B-2*3"));
}

TEST(QuotaCode, RefusesMalformedText)
{
    // The list covers empty text, a lone mark, a step with no count or a non-numeric count, a
    // missing base, infinities, NaN, a count that overflows a double (1e400), blanks around marks
    // with no base, and a blank step code.
    for (const char *text : {"", "借", "拆", "A+B", "A+*3", "A+B*x", "+B*2", "A+B*inf", "A+B*-inf", "A+B*nan",
                             "A+B*1e400", " 拆 借", "A+ *2"}) {
        SCOPED_TRACE(text);
        QuotaCode code;
        // Seeding a stale base proves that a refused parse resets the output and does not merely
        // leave it untouched.
        code.base = u("stale");
        EXPECT_FALSE(QuotaCode::parse(u(text), &code));
        EXPECT_TRUE(code.base.isEmpty());
    }
}

// Codes read from a file may carry blanks anywhere around their pieces and
// marks. Each reads as the code without them, and what format() writes reads
// back as the very same code.
TEST(QuotaCode, BlanksDoNotCountAndFormattedCodesReadBackTheSame)
{
    struct Case
    {
        const char *text;
        const char *formatted;
        bool demolition;
        double stepCount;
        bool borrowed;
    };
    const Case cases[] = {
        {"A拆+B*2", "A拆+B*2", true, 2, false},
        {"A拆 +B*2", "A拆+B*2", true, 2, false},
        {"A 拆 + B * 2", "A拆+B*2", true, 2, false},
        {" A拆+B*2 借 ", "A拆+B*2借", true, 2, true},
        {"A+B*2 拆", "A拆+B*2", true, 2, false},
        {"A+B*2拆 借", "A拆+B*2借", true, 2, true},
        {"A + B*-1.5", "A+B*-1.5", false, -1.5, false},
        {"A+B*0.333333333333333", "A+B*0.333333333333333", false, 0.333333333333333, false},
        {"TXL1-001 借", "TXL1-001借", false, 0, true},
        {"TXL1-001 拆", "TXL1-001拆", true, 0, false},
        {"A+B*1e3", "A+B*1000", false, 1000, false},
        // Every digit stays: 15 significant digits would write 1302.3001330133.
        {"1+B*1302.300133013301", "1+B*1302.300133013301", false, 1302.300133013301, false},
        {"A+B*0.30000000000000004", "A+B*0.30000000000000004", false, 0.1 + 0.2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QuotaCode first;
        ASSERT_TRUE(QuotaCode::parse(u(c.text), &first));
        EXPECT_EQ(first.format(), u(c.formatted));
        EXPECT_EQ(first.demolition, c.demolition);
        EXPECT_DOUBLE_EQ(first.stepCount, c.stepCount);
        EXPECT_EQ(first.borrowed, c.borrowed);
        QuotaCode again;
        ASSERT_TRUE(QuotaCode::parse(first.format(), &again));
        EXPECT_EQ(again.base, first.base);
        EXPECT_EQ(again.demolition, first.demolition);
        EXPECT_EQ(again.stepCode, first.stepCode);
        // This uses exact equality rather than DOUBLE_EQ, because a formatted count must read back
        // as the same double bit for bit.
        EXPECT_EQ(again.stepCount, first.stepCount);
        EXPECT_EQ(again.borrowed, first.borrowed);
        EXPECT_EQ(again.format(), first.format());
        EXPECT_EQ(again.breakdownCode(), first.breakdownCode());
    }
}

TEST(QuotaCode, PrefixOfAnInheritedEmptyRow)
{
    // The prefix runs up to and including the '-', and a code with no '-' is its own prefix.
    EXPECT_EQ(quotaCodePrefix(u("TXL3-012")), u("TXL3-"));
    EXPECT_EQ(quotaCodePrefix(u("TX999")), u("TX999"));
}

TEST(RowKinds, CategoriesSourcesAndPrintTables)
{
    EXPECT_EQ(categoryName(2), u("光缆"));
    EXPECT_EQ(categoryName(14), u("设备"));
    // Category 3 has no name, so the lookup yields empty text.
    EXPECT_TRUE(categoryName(3).isEmpty());
    EXPECT_EQ(categoryCode(u("水泥及水泥制品")), 12);
    EXPECT_EQ(defaultSourceForCategory(u("设备")), u("需要安装设备"));
    EXPECT_EQ(defaultSourceForCategory(u("电缆")), u("自购主材"));

    EXPECT_EQ(printTableForSource(u("利旧主材")), u("B4j"));
    EXPECT_EQ(printSort1ForSource(u("利旧主材")), 2);
    EXPECT_EQ(printSort1ForSource(u("自购主材")), 1);
    EXPECT_EQ(feeTotalSlotForSource(u("引进设备")), 15);
    EXPECT_EQ(feeTotalSlotForSource(u("引进不需安装设备")), 11);
    // A source typed in an older version, outside the list, counts as 自购主材.
    EXPECT_EQ(printTableForSource(u("甲供")), u("B4j"));
    EXPECT_EQ(feeTotalSlotForSource(u("甲供")), 3);
    EXPECT_FALSE(isMaterialSource(u("甲供")));
    EXPECT_TRUE(isMaterialSource(u("引进不需安装设备")));
    EXPECT_FALSE(isMaterialCategory(u("其他")));
    EXPECT_TRUE(isMaterialCategory(u("设备")));
    EXPECT_EQ(selectableSources().size(), 7);
    // Table names compare without regard to case.
    EXPECT_TRUE(sameTableName(u("B4J"), u("B4j")));

    // With a unit price of 10.05, a 13 % rate and a quantity of 3, the unit tax is 10.05 × 0.13 =
    // 1.3065, which rounds to 1.31. The taxed unit price is then 10.05 + 1.31 = 11.36, and the row
    // total is 10.05 × 3 = 30.15.
    const VatAmounts amounts = vatAmounts(10.05, 13, 3);
    EXPECT_DOUBLE_EQ(amounts.vat, 1.31);
    EXPECT_DOUBLE_EQ(amounts.withTax, 11.36);
    EXPECT_DOUBLE_EQ(amounts.total, 30.15);
    // The row's tax is 13 % of its own 30.15 = 3.9195 → 3.92, not the unit
    // tax 1.31 × 3 = 3.93; the row foots: 30.15 + 3.92 = 34.07.
    EXPECT_DOUBLE_EQ(amounts.totalVat, 3.92);
    EXPECT_DOUBLE_EQ(amounts.totalWithTax, 34.07);
    // The tax is on the amount as it prints: 2.345 × 3 = 7.035 prints 7.04,
    // whose 13 % is 0.9152 → 0.92 (on 7.035 it would be 0.91 and the row
    // would print 7.04 + 0.91 = 7.96 beside 7.95).
    const VatAmounts thirds = vatAmounts(2.345, 13, 3);
    EXPECT_DOUBLE_EQ(thirds.total, 7.04);
    EXPECT_DOUBLE_EQ(thirds.totalVat, 0.92);
    EXPECT_DOUBLE_EQ(thirds.totalWithTax, 7.96);
}
