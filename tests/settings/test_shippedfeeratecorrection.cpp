// A library copied into the program folder by an older install keeps the fee
// rates it was shipped with; opening it brings the rows shipped in error up to
// today's, and leaves what the user wrote.
#include "common/programfolder.h"
#include "common/quotalibrary.h"
#include "feerules/feeratetree.h"
#include "feerules/managementfee.h"
#include "support/feeonamount.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::feeOnAmount;

namespace {

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

const char *const kOldBand11 = "9400000+(工程费-1000000000)×0.5%";
const char *const kOldBand12 = "14400000+(工程费-2000000000)×0.2%";
const char *const kPublishedBand = "9400000+(工程费-1000000000)×0.4%";

struct ShippedTree
{
    const char *seed;  // file under 定额文件
    qint64 band11Id;   // rows of the 2016 management-fee bands 11 and 12
    qint64 band12Id;
    bool telecom;      // the tree with the 项目建设管理费 name and VAT row
};

void PrintTo(const ShippedTree &tree, std::ostream *os) { *os << tree.seed; }

const ShippedTree kTelecom{"db.qdlb", 528, 529, true};
const ShippedTree kBroadcast{"广电定额2016.qdlb", 335, 336, false};

class ShippedFeeRateCorrection : public ::testing::Test
{
protected:
    static constexpr const char *kName = "旧安装";

    // The shipped seed as an older install left it in the program folder: the
    // two top bands at 0.5 % and 0.2 %, and in the telecom tree the row
    // 建设单位管理费 without its VAT row.
    void installOldCopy(const ShippedTree &tree)
    {
        const QString path = quotaLibraryPath(text(kName));
        ASSERT_TRUE(QDir().mkpath(programFile(QStringLiteral("定额文件"))));
        ASSERT_TRUE(QFile::copy(QuadrelTest::shareDir() + QStringLiteral("/定额文件/") + text(tree.seed), path));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        Database db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE feilv SET 依据和算法=? WHERE id=?"), {text(kOldBand11), tree.band11Id}));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE feilv SET 依据和算法=? WHERE id=?"), {text(kOldBand12), tree.band12Id}));
        if (tree.telecom) {
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE feilv SET 费率名称=? WHERE id=125"), {text("建设单位管理费")}));
            ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM feilv WHERE id=1061")));
        }
    }

    void edit(const QString &sql, const QVariantList &params = {})
    {
        Database db;
        ASSERT_TRUE(db.open(quotaLibraryPath(text(kName))));
        ASSERT_TRUE(db.exec(sql, params));
    }

    // Opens the copy as the program does; false when it was refused.
    bool openCopy()
    {
        QString error;
        const bool opened = SelectQuotaLibrary(m_state, text(kName), &error);
        EXPECT_TRUE(opened) << qPrintable(error);
        return opened;
    }

    std::string formulaOf(qint64 id) const
    {
        const std::optional<FeeRateRow> row = FeeRateTree(m_state.libraryConnection).row(id);
        return row ? row->formula.toStdString() : std::string("<no row>");
    }

    // The 2016 management fee for an amount in yuan, by the formula of the
    // band the program picks for it.
    double managementFee(double yuan) const
    {
        const FeeRateTree tree(m_state.libraryConnection);
        const QString formula =
            ManagementFeeTable(tree, m_state.editionFamily, WorkKind::Other).formulaFor(yuan / 10000);
        EXPECT_FALSE(formula.isEmpty()) << yuan;
        return feeOnAmount(formula, yuan);
    }

    QuadrelTest::TestHome m_home;
    AppState m_state{Configuration()};
};

class ShippedTreeCorrection : public ShippedFeeRateCorrection, public ::testing::WithParamInterface<ShippedTree>
{
};

} // namespace

TEST_P(ShippedTreeCorrection, OldBandsBecomeThePublishedOnes)
{
    installOldCopy(GetParam());
    ASSERT_TRUE(openCopy());
    EXPECT_EQ(formulaOf(GetParam().band11Id), kPublishedBand);
    EXPECT_EQ(formulaOf(GetParam().band12Id), kPublishedBand);
    // 20亿 (band 11): 940万 + (200000 - 100000)万 × 0.4 % = 940 + 400 = 1340万;
    // the old band gave 940 + 500 = 1440万. 30亿 (band 12): 940万 + 200000万 ×
    // 0.4 % = 1740万; the old one 1440 + 100000万 × 0.2 % = 1640万.
    EXPECT_DOUBLE_EQ(managementFee(2e9), 13400000);
    EXPECT_DOUBLE_EQ(managementFee(3e9), 17400000);
}

TEST_P(ShippedTreeCorrection, SecondOpeningWritesNothing)
{
    installOldCopy(GetParam());
    ASSERT_TRUE(openCopy());
    EXPECT_EQ(m_state.libraryConnection.committedWrites(), 1u) << "the correction is one transaction";
    ASSERT_TRUE(openCopy());
    EXPECT_EQ(m_state.libraryConnection.committedWrites(), 0u);
    EXPECT_EQ(formulaOf(GetParam().band12Id), kPublishedBand);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedTreeCorrection, ::testing::Values(kTelecom, kBroadcast));

TEST_F(ShippedFeeRateCorrection, TelecomTreeGetsTheNameAndTheVatRow)
{
    installOldCopy(kTelecom);
    ASSERT_TRUE(openCopy());
    const FeeRateTree tree(m_state.libraryConnection);
    const std::optional<FeeRateRow> fee = tree.row(125);
    ASSERT_TRUE(fee);
    EXPECT_EQ(fee->name, text("项目建设管理费"));
    EXPECT_EQ(fee->formula, text("工程费×2%"));
    const std::optional<FeeRateRow> vat = tree.childByName(466, text("项目建设管理费"));
    ASSERT_TRUE(vat);
    EXPECT_EQ(vat->id, 1061);
    EXPECT_EQ(vat->syid, QStringLiteral("070215"));
    EXPECT_EQ(vat->rate, std::optional<double>(0));
    EXPECT_EQ(vat->formula, QStringLiteral("B5j"));
    EXPECT_EQ(vat->mainIndex, text("增值税率"));
}

TEST_F(ShippedFeeRateCorrection, RowsTheUserEditedStayAsWritten)
{
    installOldCopy(kTelecom);
    const QString own = text("9400000+(工程费-1000000000)×0.45%");
    edit(QStringLiteral("UPDATE feilv SET 依据和算法=? WHERE id=528"), {own});
    edit(QStringLiteral("UPDATE feilv SET 费率名称=? WHERE id=125"), {text("建设单位管理费(本公司)")});
    // The user's own row at the VAT row's place in the tree.
    edit(QStringLiteral("INSERT INTO feilv (id, PARENT, syid, 费率名称, 费率, 依据和算法, MainIndex) "
                        "VALUES (1100, 466, '070215', ?, 3, 'B1', ?)"),
         {text("自定税率"), text("增值税率")});
    ASSERT_TRUE(openCopy());
    EXPECT_EQ(formulaOf(528), own.toStdString());
    EXPECT_EQ(formulaOf(529), kPublishedBand) << "a row left as shipped is still corrected";
    const FeeRateTree tree(m_state.libraryConnection);
    EXPECT_EQ(tree.row(125)->name, text("建设单位管理费(本公司)"));
    EXPECT_FALSE(tree.row(1061)) << "the place of the VAT row is taken";
}

// Libraries of other editions hold bands of their own rules: never ours to
// correct, even where a row reads as one of ours.
TEST_F(ShippedFeeRateCorrection, OtherEditionsAreLeftAlone)
{
    const struct
    {
        const char *what;
        const char *sql;
        QVariantList params;
    } cases[] = {
        {"no edition row (oldest rules)", "DELETE FROM Variants", {}},
        {"an edition of the user's own", "UPDATE Variants SET name=?", {text("本公司定额")}},
        {"the broadcast edition's name on the telecom tree", "UPDATE Variants SET name=?", {text("广电定额")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(quotaLibraryPath(text(kName)));
        installOldCopy(kTelecom);
        edit(QString::fromUtf8(c.sql), c.params);
        ASSERT_TRUE(openCopy());
        EXPECT_EQ(m_state.libraryConnection.committedWrites(), 0u);
        EXPECT_EQ(formulaOf(528), kOldBand11);
        EXPECT_EQ(formulaOf(529), kOldBand12);
        EXPECT_FALSE(FeeRateTree(m_state.libraryConnection).row(1061));
    }
}
