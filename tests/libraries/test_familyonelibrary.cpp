/*
 * Builds a family-one library file with the test fixture in a temporary directory and reopens it.
 * The checks confirm it is still recognised as a quota library even though it has no Variants
 * table and clk has no 税率 column. They also confirm that its consumption rows only reference codes
 * present in the library and that the desyb ids are gapless.
 */
#include "libraries/libraryschema.h"

#include "support/projectfixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

TEST(FamilyOneLibrary, IsALibraryWithoutEditionRecordOrMaterialRates)
{
    // The temporary directory and the library file in it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("老定额.qdlb"));
    QString error;
    // The fixture's error text is printed on failure.
    ASSERT_TRUE(QuadrelTest::createFamilyOneLibrary(path, &error)) << qPrintable(error);
    Database db;
    ASSERT_TRUE(db.open(path, &error)) << qPrintable(error);
    EXPECT_TRUE(isQuotaLibrary(db));
    EXPECT_FALSE(db.hasTable(QStringLiteral("Variants")));
    EXPECT_FALSE(db.hasColumn(QStringLiteral("clk"), QStringLiteral("税率")));
    // Exactly four dek rows have 标志 1.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM dek WHERE 标志=1")).toInt(), 4);
    // Every consumption row names a quota item and a material or machine of the library.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM dezck WHERE 定额编号 NOT IN (SELECT 编号 FROM dek) "
                                           "OR 材料编号 NOT IN (SELECT 材料编号 FROM clk)"))
                  .toInt(),
              0);
    // The same integrity check for machine lines against jxk. Together with the one above, it
    // shows that no consumption row names a missing code.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM dejxk WHERE 定额编号 NOT IN (SELECT 编号 FROM dek) "
                                           "OR 机械编号 NOT IN (SELECT 机械编号 FROM jxk)"))
                  .toInt(),
              0);
    // Chapter ids run without gaps, as the tree relies on.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT max(id) - count(*) FROM desyb")).toInt(), 0);
}
