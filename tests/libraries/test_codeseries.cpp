/*
 * Checks how the next free code of a series is chosen. nextCodeInSeries works on a plain list of
 * codes, a prefix and a SeriesWidth, and the tests then exercise it through the library and
 * project helpers, which read their codes from an in-memory database. The table cases fix the
 * rule. The next number follows the highest well-formed code of the prefix, and the prefix matches
 * regardless of case. With ThreeDigits, a taken 999 sends the search to the lowest free number. A
 * full series gives an empty string, and a database error gives an empty string with the error
 * text set.
 */
#include "libraries/codeseries.h"
#include "libraries/libraryschema.h"

#include "projectfiles/projectschema.h"
#include "support/stringlist.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::utf8List;

TEST(CodeSeries, NextCodeFollowsTheHighestNumber)
{
    // One row of the table: the codes already present, the series prefix, its width and the code
    // expected next.
    struct Case { QStringList codes; const char *prefix; SeriesWidth width; const char *next; };
    // BCL-004 and TXL1-001 do not start with "BC-", so the second row counts as empty. In the
    // fifth row BC-0A7, the bare prefix, BC-12x and the overlong number are all passed over, which
    // leaves BC-005 as the highest and gives BC-006. BCZC999 grows to four digits only under
    // AtLeastThreeDigits.
    const Case cases[] = {
        {{}, "BC-", SeriesWidth::ThreeDigits, "BC-001"},
        {utf8List({"TXL1-001", "BCL-004"}), "BC-", SeriesWidth::ThreeDigits, "BC-001"},
        {utf8List({"BC-007", "BC-002"}), "BC-", SeriesWidth::ThreeDigits, "BC-008"},        // not the last row
        {utf8List({"BC-001", "BC-009", "BC-003"}), "BC-", SeriesWidth::ThreeDigits, "BC-010"}, // gaps stay gaps
        {utf8List({"BC-005", "BC-0A7", "BC-", "BC-12x", "BC-9999999999999999999999"}), "BC-", SeriesWidth::ThreeDigits,
         "BC-006"},
        {utf8List({"bc-041"}), "BC-", SeriesWidth::ThreeDigits, "BC-042"},
        {utf8List({"BC-998"}), "BC-", SeriesWidth::ThreeDigits, "BC-999"},
        {utf8List({"BC-001", "BC-002", "BC-999"}), "BC-", SeriesWidth::ThreeDigits, "BC-003"}, // full at the top
        {utf8List({"BCZC009", "BCZC001"}), "BCZC", SeriesWidth::AtLeastThreeDigits, "BCZC010"},
        {utf8List({"BCZC999"}), "BCZC", SeriesWidth::AtLeastThreeDigits, "BCZC1000"},
        {utf8List({"BCZCX01"}), "BCZC", SeriesWidth::AtLeastThreeDigits, "BCZC001"},
        {utf8List({"C-001", "C-002", "C-009"}), "C-", SeriesWidth::AtLeastThreeDigits, "C-010"},
    };
    // Each failure is labelled with the code it expected, so a broken row can be found in the
    // table.
    for (const Case &c : cases)
        EXPECT_EQ(nextCodeInSeries(c.codes, QString::fromUtf8(c.prefix), c.width), QString::fromUtf8(c.next))
            << c.next;

    // Builds BJX-001 to BJX-999, so no three-digit number is left free.
    QStringList full;
    for (int n = 1; n <= 999; ++n)
        full.append(QStringLiteral("BJX-%1").arg(n, 3, 10, QLatin1Char('0')));
    // With no free number the result is an empty QString rather than a code past 999.
    EXPECT_EQ(nextCodeInSeries(full, QStringLiteral("BJX-"), SeriesWidth::ThreeDigits), QString());
}

// Each series reads its own tables. BC- comes from 编号 of dek, BCL- from clk and clk_yh together,
// and BJX- from jxk.
TEST(CodeSeries, UserCodesOfTheLibrary)
{
    Database library;
    ASSERT_TRUE(library.openMemory());
    ASSERT_TRUE(createLibrarySchema(library));
    // A new schema has empty tables, so every series starts at 001.
    EXPECT_EQ(nextUserQuotaCode(library), QStringLiteral("BC-001"));
    EXPECT_EQ(nextUserMaterialCode(library), QStringLiteral("BCL-001"));
    EXPECT_EQ(nextUserMachineCode(library), QStringLiteral("BJX-001"));

    // BCL-077 sits in dek, so it does not count toward materials. BC-X01 is not numeric and is
    // skipped.
    for (const char *code : {"BC-012", "BC-003", "BCL-077", "BC-X01"})
        ASSERT_TRUE(library.exec(QStringLiteral("INSERT INTO dek (编号) VALUES (?)"), {QString::fromUtf8(code)}));
    // Material codes are one space over both tables.
    ASSERT_TRUE(library.exec(QStringLiteral("INSERT INTO clk_yh (材料编号) VALUES (?)"), {QStringLiteral("BCL-009")}));
    ASSERT_TRUE(library.exec(QStringLiteral("INSERT INTO clk (材料编号) VALUES (?)"), {QStringLiteral("BCL-020")}));
    ASSERT_TRUE(library.exec(QStringLiteral("INSERT INTO jxk (机械编号) VALUES (?)"), {QStringLiteral("BJX-999")}));
    // BC-012 is the highest valid BC- code, so the next is BC-013.
    EXPECT_EQ(nextUserQuotaCode(library), QStringLiteral("BC-013"));
    // BCL-020 in clk beats BCL-009 in clk_yh, which shows both tables are read.
    EXPECT_EQ(nextUserMaterialCode(library), QStringLiteral("BCL-021"));
    // BJX-999 is the only code and is taken, so the lowest free number, 001, is returned.
    EXPECT_EQ(nextUserMachineCode(library), QStringLiteral("BJX-001"));

    // A Database that was never opened makes the query fail.
    Database closed;
    QString error;
    EXPECT_EQ(nextUserQuotaCode(closed, &error), QString());
    EXPECT_FALSE(error.isEmpty());
}

TEST(CodeSeries, ProjectCodesStayWithinTheItem)
{
    Database project;
    ASSERT_TRUE(project.openMemory());
    // A project schema holds b4 and hlb rows keyed by 项目编号.
    ASSERT_TRUE(createProjectSchema(project, QStringLiteral("6")));
    // No b4 rows exist yet, so the supplementary series starts at BCZC001.
    EXPECT_EQ(nextSupplementaryMaterialCode(project, QStringLiteral("A1")), QStringLiteral("BCZC001"));
    const QVector<QVariantList> materials {
        {QStringLiteral("A1"), QStringLiteral("BCZC004")},
        {QStringLiteral("A1"), QStringLiteral("bc12")},
        {QStringLiteral("B2"), QStringLiteral("BCZC050")},
    };
    for (const QVariantList &row : materials)
        ASSERT_TRUE(project.exec(QStringLiteral("INSERT INTO b4 (项目编号, 材料编号) VALUES (?, ?)"), row));
    // Only A1's rows count: B2's BCZC050 is ignored, and bc12 does not carry the BCZC prefix, so
    // BCZC004 is the highest.
    EXPECT_EQ(nextSupplementaryMaterialCode(project, QStringLiteral("A1")), QStringLiteral("BCZC005"));

    // Variants: base "G_1%" must match itself only, not any code LIKE would.
    const QVector<QVariantList> lines {
        {1, QStringLiteral("A1"), QStringLiteral("G_1%-002")},
        {2, QStringLiteral("A1"), QStringLiteral("GX1Y-007")},
        {3, QStringLiteral("A1"), QStringLiteral("G_1%-005")},   // the row being renamed
        {4, QStringLiteral("B2"), QStringLiteral("G_1%-009")},
        {5, QStringLiteral("A1"), QStringLiteral("G_1%")},
    };
    for (const QVariantList &row : lines)
        ASSERT_TRUE(project.exec(QStringLiteral("INSERT INTO hlb (id, 项目编号, 材料编号) VALUES (?, ?, ?)"), row));
    // Excluding row 3 (G_1%-005) leaves G_1%-002 as the highest. GX1Y-007 would match only as a
    // LIKE pattern, the bare base G_1% has no number, and row 4 belongs to B2. The result is 003.
    EXPECT_EQ(nextVariantCode(project, QStringLiteral("A1"), QStringLiteral("G_1%"), 3), QStringLiteral("G_1%-003"));
    // No row has id 99, so G_1%-005 counts and the next is 006.
    EXPECT_EQ(nextVariantCode(project, QStringLiteral("A1"), QStringLiteral("G_1%"), 99), QStringLiteral("G_1%-006"));
    // No hlb row belongs to C3, so the variant series starts at 001.
    EXPECT_EQ(nextVariantCode(project, QStringLiteral("C3"), QStringLiteral("G_1%"), 0), QStringLiteral("G_1%-001"));
}
