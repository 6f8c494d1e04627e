/*
 * Runs QueryScalar against an in-memory library database and an in-memory project database, both
 * built fresh for each test, and checks the text it returns. Numbers come back as plain decimal
 * text without an exponent. A query that finds no row, or that cannot run, gives "0", while a NULL
 * or empty value gives an empty string. The two connections hold different tables, which shows
 * which connection a query actually used.
 */
#include "common/appstate.h"
#include "common/queryscalar.h"

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

class QueryScalarTest : public ::testing::Test
{
protected:
    // Both connections are in memory, so every test starts from the same rows and no file is left
    // behind.
    void SetUp() override
    {
        ASSERT_TRUE(m_state.libraryConnection.openMemory());
        ASSERT_TRUE(m_state.projectConnection.openMemory());
        // The second row has a NULL 工日 and the third has an empty code. These rows feed the NULL
        // and empty cases, and the 基价 values sum to 2.5 + 3.0 + 0.1, expected as "5.6".
        ASSERT_TRUE(m_state.libraryConnection.execScript(QStringLiteral(
            "CREATE TABLE de (id INTEGER PRIMARY KEY AUTOINCREMENT, 定额编号 TEXT, 基价 REAL, 工日 INTEGER);"
            "INSERT INTO de (定额编号, 基价, 工日) VALUES ('TXL1-001', 2.5, 7);"
            "INSERT INTO de (定额编号, 基价, 工日) VALUES ('TXL1-002', 3.0, NULL);"
            "INSERT INTO de (定额编号, 基价, 工日) VALUES ('', 0.1, 0);")));
        ASSERT_TRUE(m_state.projectConnection.execScript(QStringLiteral(
            "CREATE TABLE b3j (id INTEGER PRIMARY KEY AUTOINCREMENT, 项目编号 TEXT, 数量 REAL);"
            "INSERT INTO b3j (项目编号, 数量) VALUES ('01', 1.25);")));
    }

    QString library(const char *sql, const QVariantList &params = {})
    {
        return QueryScalar(m_state.libraryConnection, QString::fromUtf8(sql), params);
    }

    AppState m_state;
};

} // namespace

TEST_F(QueryScalarTest, NumbersComeOutAsPlainDecimals)
{
    EXPECT_EQ(library("SELECT 基价 FROM de WHERE 定额编号 = ?", {QStringLiteral("TXL1-001")}), QStringLiteral("2.5"));
    // A REAL value of 3.0 is written without a decimal part.
    EXPECT_EQ(library("SELECT 基价 FROM de WHERE 定额编号 = ?", {QStringLiteral("TXL1-002")}), QStringLiteral("3"));
    EXPECT_EQ(library("SELECT 工日 FROM de WHERE 定额编号 = ?", {QStringLiteral("TXL1-001")}), QStringLiteral("7"));
    EXPECT_EQ(library("SELECT SUM(基价) FROM de"), QStringLiteral("5.6"));
    EXPECT_EQ(library("SELECT COUNT(*) FROM de"), QStringLiteral("3"));
    // Several rows match, and only the first one in id order is returned.
    EXPECT_EQ(library("SELECT 定额编号 FROM de ORDER BY id"), QStringLiteral("TXL1-001"));
}

TEST_F(QueryScalarTest, NoRowIsZeroButNullOrEmptyIsEmpty)
{
    EXPECT_EQ(library("SELECT 基价 FROM de WHERE 定额编号 = ?", {QStringLiteral("无此定额")}), QStringLiteral("0"));
    // SUM over no rows still returns one row holding NULL, so the result is empty rather than "0".
    EXPECT_EQ(library("SELECT SUM(基价) FROM de WHERE 定额编号 = ?", {QStringLiteral("无此定额")}), QString());
    EXPECT_EQ(library("SELECT 工日 FROM de WHERE 定额编号 = ?", {QStringLiteral("TXL1-002")}), QString());
    // The row whose 基价 is 0.1 has an empty 定额编号, which gives an empty result.
    EXPECT_EQ(library("SELECT 定额编号 FROM de WHERE 基价 = 0.1"), QString());
}

TEST_F(QueryScalarTest, TheQueryRunsOnTheConnectionGiven)
{
    const QString sql = QStringLiteral("SELECT 数量 FROM b3j WHERE 项目编号 = ? ORDER BY id");
    EXPECT_EQ(QueryScalar(m_state.projectConnection, sql, {QStringLiteral("01")}), QStringLiteral("1.25"));
    // The library has no such table: the query cannot run.
    EXPECT_EQ(QueryScalar(m_state.libraryConnection, sql, {QStringLiteral("01")}), QStringLiteral("0"));
}

// An unknown column, text that is not SQL, and a closed connection all give the same "0" as a
// query with no row.
TEST_F(QueryScalarTest, AQueryThatCannotRunGivesZero)
{
    EXPECT_EQ(library("SELECT nothing FROM de"), QStringLiteral("0"));
    EXPECT_EQ(library("NOT SQL AT ALL"), QStringLiteral("0"));
    m_state.projectConnection.close();
    EXPECT_EQ(QueryScalar(m_state.projectConnection, QStringLiteral("SELECT 1")), QStringLiteral("0"));
}

TEST_F(QueryScalarTest, SmallAndLargeNumbersHaveNoExponent)
{
    EXPECT_EQ(library("SELECT 0.00001"), QStringLiteral("0.00001"));
    EXPECT_EQ(library("SELECT 123456789012.5"), QStringLiteral("123456789012.5"));
    EXPECT_EQ(library("SELECT 0.1 + 0.2"), QStringLiteral("0.3"));
}
