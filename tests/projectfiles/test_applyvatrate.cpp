/*
 * Tests ApplyVatRate, which fills the 税率 column of one item's b1, B5j and B5y rows from a default
 * rate and the library's feilv rows whose MainIndex is '增值税率'. SetUp builds an in-memory project
 * at format "6" and an empty in-memory library, then seeds items A1 and B2; addRates adds VAT
 * rates keyed by table (依据和算法) and fee name. rates() reads each row's 税率 back in id order, so
 * every expectation is one entry per seeded row. Each test checks both what A1 gets and that B2
 * and failed runs leave NULL behind.
 */
#include "projectfiles/applyvatrate.h"

#include "libraries/libraryschema.h"
#include "projectfiles/projectschema.h"
#include "support/stringlist.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::utf8List;

namespace {

class VatRates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_project.openMemory());
        ASSERT_TRUE(createProjectSchema(m_project, QStringLiteral("6")));
        ASSERT_TRUE(m_library.openMemory());
        ASSERT_TRUE(createLibrarySchema(m_library));

        // Setting C5 holds the kind of works and C6 the class of works; the library rows 0303 and
        // 0307 carry these same names, so the family decides whether rows get 9 or 3.
        for (const QVariantList &row : QVector<QVariantList> {
                 {QStringLiteral("A1"), 5, QStringLiteral("通信线路工程")},
                 {QStringLiteral("A1"), 6, QStringLiteral("一类工程")},
                 {QStringLiteral("B2"), 5, QStringLiteral("通信线路工程")},
             })
            exec("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES (?, 'C', ?, ?)", row);
        // The 预备费 row carries extra text after the name; the library row named just 预备费 still sets
        // it to 0, so a library name matches a fee name that starts with it.
        for (const QVariantList &row : QVector<QVariantList> {
                 {QStringLiteral("A1"), QStringLiteral("建筑安装工程费")},
                 {QStringLiteral("A1"), QStringLiteral("预备费[(工程费+其他费)×4%]")},
                 {QStringLiteral("A1"), QStringLiteral("总计")},
                 {QStringLiteral("B2"), QStringLiteral("建筑安装工程费")},
             })
            exec("INSERT INTO b1 (项目编号, 工程或费用名称) VALUES (?, ?)", row);
        // The fifth value is option; rows given only four values get NULL appended below. Row 4
        // (总计, option 0) and row 5 (生产准备费) have subsort 0, unlike the rest.
        for (const QVariantList &row : QVector<QVariantList> {
                 {1, QStringLiteral("A1"), QStringLiteral("建设单位管理费"), 1},
                 {2, QStringLiteral("A1"), QStringLiteral("工程监理费(施工阶段)"), 1},
                 {3, QStringLiteral("A1"), QStringLiteral("勘察设计费"), 1},
                 {4, QStringLiteral("A1"), QStringLiteral("总计"), 0, 0},
                 {5, QStringLiteral("A1"), QStringLiteral("生产准备费"), 0},
                 {6, QStringLiteral("A1"), QStringLiteral("安全生产费"), 2},
                 {7, QStringLiteral("B2"), QStringLiteral("建设单位管理费"), 1},
             })
            exec("INSERT INTO B5j (id, 项目编号, 费用名称, subsort, option) VALUES (?, ?, ?, ?, ?)",
                 row.size() == 5 ? row : row + QVariantList {QVariant()});
        for (const QVariantList &row : QVector<QVariantList> {
                 {1, QStringLiteral("A1"), QStringLiteral("国外设计费"), 1},
                 {2, QStringLiteral("A1"), QStringLiteral("总计"), 2},
             })
            exec("INSERT INTO B5y (id, 项目编号, 费用名称, subsort) VALUES (?, ?, ?, ?)", row);
    }

    void exec(const char *sql, const QVariantList &values)
    {
        QString error;
        ASSERT_TRUE(m_project.exec(QString::fromUtf8(sql), values, &error)) << qPrintable(error);
    }

    // Row 0305 names its table as lowercase "b5y" and still rates B5y row 1 at 6, so the table is
    // matched regardless of case.
    void addRates()
    {
        for (const QVariantList &row : QVector<QVariantList> {
                 {QStringLiteral("0301"), QStringLiteral("B5j"), QStringLiteral("工程监理费"), 6},
                 {QStringLiteral("0302"), QStringLiteral("B5j"), QStringLiteral("勘察设计费"), 6},
                 {QStringLiteral("0303"), QStringLiteral("B5j"), QStringLiteral("通信线路工程"), 9},
                 {QStringLiteral("0304"), QStringLiteral("B5j"), QStringLiteral("设备安装工程"), 11},
                 {QStringLiteral("0305"), QStringLiteral("b5y"), QStringLiteral("国外设计费"), 6},
                 {QStringLiteral("0306"), QStringLiteral("B1"), QStringLiteral("预备费"), 0},
                 {QStringLiteral("0307"), QStringLiteral("B5j"), QStringLiteral("一类工程"), 3},
             }) {
            // Each row binds syid, the table (依据和算法), the fee name (费率名称) and the rate (费率), in
            // that order.
            ASSERT_TRUE(m_library.exec(QStringLiteral("INSERT INTO feilv (syid, 依据和算法, 费率名称, 费率, MainIndex) "
                                                      "VALUES (?, ?, ?, ?, '增值税率')"),
                                       row));
        }
        // Rates of other kinds are not VAT rates.
        ASSERT_TRUE(m_library.exec(QStringLiteral("INSERT INTO feilv (syid, 依据和算法, 费率名称, 费率, MainIndex) "
                                                  "VALUES ('0201', 'B5j', '建设单位管理费', 1.5, '建设单位管理费')")));
    }

    // The table name is pasted into the SQL while the item code is bound. NULL becomes "-", and
    // QString::number drops a whole number's decimals, so 11.0 reads as "11".
    QStringList rates(const char *table, const QString &item = QStringLiteral("A1"))
    {
        QStringList values;
        const auto rows = m_project.queryRows(QStringLiteral("SELECT 税率 FROM ") + QString::fromUtf8(table)
                                                  + QStringLiteral(" WHERE 项目编号=? ORDER BY id"),
                                              {item});
        for (const QVariantList &row : rows)
            values.append(row.value(0).isNull() ? QStringLiteral("-") : QString::number(row.value(0).toDouble()));
        return values;
    }

    Database m_project;
    Database m_library;
};

} // namespace

// With no VAT rows in the library, every row with a non-zero subsort gets the default 11, while
// B5j rows 4 and 5 (subsort 0) stay NULL.
TEST_F(VatRates, WithoutLibraryRatesTheTaxRateReachesTheCountedRows)
{
    QString error;
    ASSERT_TRUE(ApplyVatRate(m_project, m_library, QString(), QStringLiteral("A1"), 11, &error)) << qPrintable(error);
    EXPECT_EQ(rates("b1"), utf8List({"11", "11", "11"}));
    EXPECT_EQ(rates("B5j"), utf8List({"11", "11", "11", "-", "-", "11"}));
    EXPECT_EQ(rates("B5y"), utf8List({"11", "11"}));
    // Other items are not touched.
    EXPECT_EQ(rates("b1", QStringLiteral("B2")), utf8List({"-"}));
    EXPECT_EQ(rates("B5j", QStringLiteral("B2")), utf8List({"-"}));
}

TEST_F(VatRates, LibraryRatesByFeeAndByKindOfWorks)
{
    addRates();
    struct Case { const char *family; QStringList b5j; };
    // The cases run one after another on the same rows, so family "1" turning row 1 from 9 into 3
    // shows existing rates are overwritten, not only NULLs filled.
    const Case cases[] = {
        // Fees by name; the kind-of-works row 通信线路工程 (setting C5) fills
        // every unrated fee but the total (option 0): 生产准备费, listed
        // below the total, pays its tax too.
        {"", utf8List({"9", "6", "6", "0", "9", "9"})},
        {"2", utf8List({"9", "6", "6", "0", "9", "9"})},
        // The oldest family reads the 工程类别 (C6) instead.
        {"1", utf8List({"3", "6", "6", "0", "3", "3"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        QString error;
        ASSERT_TRUE(ApplyVatRate(m_project, m_library, QString::fromUtf8(c.family), QStringLiteral("A1"), 11, &error))
            << qPrintable(error);
        EXPECT_EQ(rates("B5j"), c.b5j);
        EXPECT_EQ(rates("B5y"), utf8List({"6", "0"}));
        // b1: 建筑安装工程费 and 总计 keep the default 11 and 预备费 takes the library's 0, even with library
        // rates present.
        EXPECT_EQ(rates("b1"), utf8List({"11", "0", "11"}));
        EXPECT_EQ(rates("B5j", QStringLiteral("B2")), utf8List({"-"}));
    }
}

// With the library holding only the '100%' rate, all seven B5j rows get 0, not the default 11. Row
// 8, 100x费, would match '100%' if it were read as a LIKE pattern.
TEST_F(VatRates, FeeNamesAreMatchedLiterally)
{
    exec("INSERT INTO B5j (id, 项目编号, 费用名称, subsort) VALUES (8, 'A1', '100x费', 1)", {});
    ASSERT_TRUE(m_library.exec(QStringLiteral("INSERT INTO feilv (syid, 依据和算法, 费率名称, 费率, MainIndex) "
                                              "VALUES ('0301', 'B5j', '100%', 6, '增值税率')")));
    ASSERT_TRUE(ApplyVatRate(m_project, m_library, QString(), QStringLiteral("A1"), 11));
    // "100%" is a name, not a pattern: nothing starts with it.
    EXPECT_EQ(rates("B5j"), utf8List({"0", "0", "0", "0", "0", "0", "0"}));
}

// Row 0399 points the rate at table B2, which makes ApplyVatRate fail. The b1 and B5j rows it may
// have reached first still read NULL afterwards, so partial writes are not kept.
TEST_F(VatRates, AFailingStatementLeavesTheItemAsItWas)
{
    addRates();
    ASSERT_TRUE(m_library.exec(QStringLiteral("INSERT INTO feilv (syid, 依据和算法, 费率名称, 费率, MainIndex) "
                                              "VALUES ('0399', 'B2', '安全生产费', 9, '增值税率')")));
    QString error;
    EXPECT_FALSE(ApplyVatRate(m_project, m_library, QString(), QStringLiteral("A1"), 11, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rates("b1"), utf8List({"-", "-", "-"}));
    EXPECT_EQ(rates("B5j"), utf8List({"-", "-", "-", "-", "-", "-"}));

    // A project without the VAT columns fails on its first statement.
    Database five;
    ASSERT_TRUE(five.openMemory());
    ASSERT_TRUE(createProjectSchema(five, QStringLiteral("5")));
    EXPECT_FALSE(ApplyVatRate(five, m_library, QString(), QStringLiteral("A1"), 11, &error));

    // So does a closed library when rates must be read.
    EXPECT_FALSE(ApplyVatRate(m_project, Database(), QString(), QStringLiteral("A1"), 11, &error));
    // After all three failures A1's rows still read NULL.
    EXPECT_EQ(rates("b1"), utf8List({"-", "-", "-"}));
}

TEST_F(VatRates, TheApplicationStateConnections)
{
    addRates();
    // m_project and m_library are moved into the state, so from here the test reads only
    // state.projectConnection.
    AppState state;
    state.projectConnection = std::move(m_project);
    state.libraryConnection = std::move(m_library);
    state.editionFamily = QStringLiteral("1");
    QString error;
    // This overload takes the connections and editionFamily from the state; family "1" reads C6,
    // so B5j row 1 gets the 一类工程 rate 3.
    ASSERT_TRUE(ApplyVatRate(state, QStringLiteral("A1"), 11, &error)) << qPrintable(error);
    EXPECT_EQ(state.projectConnection
                  .queryValue(QStringLiteral("SELECT 税率 FROM B5j WHERE id=1"))
                  .toDouble(),
              3.0);
}
