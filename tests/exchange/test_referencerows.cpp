#include "exchange/referencerows.h"
#include "exchange/ui/frmdrgc.h"

#include "engine/feetotals.h"
#include "common/rowkinds.h"
#include "entryfixture.h"
#include "platform/grid/sqltablemodel.h"
#include "support/projectfixture.h"
#include "support/staleness.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using QuadrelTest::EntryProject;

namespace {

// The reference project: item R1 [R1]线路 and, named the same, R2.
class ReferenceRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(project.ready());
        path = project.state.projectConnection.path() + QStringLiteral(".ref.qdrp");
        QString error;
        ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << error.toStdString();
        ASSERT_TRUE(ref.open(path, &error));
        exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S', '单项'), "
                            "('010101', 'R1', '[R]线路'), ('010102', 'R2', '[R]线路')"));
        plain = quota("R1", "TXL1-001", 10, 1, 1);
        merged = quota("R1", "TXL1-001+TXL1-002*3", 5, 1, 1);
        scaled = quota("R1", "TXL1-001", 7, 1.2, 1);
        other = quota("R2", "TXL1-003", 1, 1, 1);
        exec(QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, 数量, MainSORT, SUBSORT, sort) VALUES ('R1', '小计', 0, 1, 2, 1)"));
        summary = ref.lastInsertId();
        exec(QStringLiteral("INSERT INTO b4 (项目编号, 材料编号, 名称, 单价, SOURCE, sort) VALUES "
                            "('R1', 'M1', '光缆', 100, '自购主材', 1), ('R1', '', '无编号', 1, '自购主材', 2), "
                            "('R1', 'M2', '钢绞线', 8, '自购主材', 3)"));
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        ASSERT_TRUE(ref.exec(sql, values, &error)) << error.toStdString();
    }

    // A quota row of 单位技工 2 with one consumption line of 系数 3.
    qint64 quota(const char *item, const char *code, double quantity, double rate, double rate1)
    {
        ref.exec(QStringLiteral("INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 项目名称, 数量, 单位技工, 单位普工, 结算技工, rate, rate1, MainSORT, SUBSORT, sort) "
                                "VALUES (?, ?, 'TXL1-001', '立杆', ?, 2, 1, ?, ?, ?, 0, 1, 1)"),
                 {u(item), u(code), quantity, quantity * 2 * rate, rate, rate1});
        const qint64 id = ref.lastInsertId();
        ref.exec(QStringLiteral("INSERT INTO hlb (项目编号, bh, 材料编号, 数量, 系数) VALUES (?, ?, 'M9', 4, 3)"), {u(item), id});
        return id;
    }

    bool take(const QVector<qint64> &ids, bool join, bool materials = false)
    {
        QVector<PickedRow> rows;
        for (int i = 0; i < ids.size(); ++i)
            rows.append({ids.at(i), i + 1});
        TakeRowsOptions options;
        options.join = join;
        options.syncMaterials = materials;
        QString error;
        const bool ok = takeReferenceRows(project.state, totals, ref, QStringLiteral("R1"), rows, options, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    }

    QVector<QVariantList> quotaRows() const
    {
        return project.state.projectConnection.queryRows(QStringLiteral(
            "SELECT 定额编号, 数量, 结算技工, rate, id FROM b3j WHERE 项目编号='01' AND MainSORT=0 ORDER BY sort, id"));
    }

    EntryProject project;
    FeeTotals totals;
    Database ref;
    QString path;
    qint64 plain = 0, merged = 0, scaled = 0, other = 0, summary = 0;
};

TEST_F(ReferenceRows, SameRowTakenTwiceJoinsOnlyWhenAsked)
{
    ASSERT_TRUE(take({plain}, true));
    ASSERT_TRUE(take({plain}, true));
    QVector<QVariantList> rows = quotaRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.at(0).at(1).toDouble(), 20.0);
    // 结算技工 follows the quantity: 20 × 2 × rate 1 = 40.
    EXPECT_DOUBLE_EQ(rows.at(0).at(2).toDouble(), 40.0);
    // The joined row kept its single consumption line; the line kept 系数 3.
    EXPECT_EQ(project.lines(rows.at(0).at(4).toLongLong()).size(), 1);
    EXPECT_DOUBLE_EQ(project.lines(rows.at(0).at(4).toLongLong()).at(0).at(3).toDouble(), 3.0);
    EXPECT_TRUE(stale(project.state, StaleKind::Materials));
    EXPECT_TRUE(stale(project.state, StaleKind::Machines));

    ASSERT_TRUE(take({plain}, false));
    rows = quotaRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows.at(1).at(1).toDouble(), 10.0);
    EXPECT_EQ(project.lines(rows.at(1).at(4).toLongLong()).size(), 1);
    EXPECT_EQ(project.lines(rows.at(1).at(4).toLongLong()).at(0).at(7).toString(), u("01"));
}

TEST_F(ReferenceRows, MergedCodesAndOtherCoefficientsAreCopiedNotJoined)
{
    ASSERT_TRUE(take({plain}, true));
    // A+B*3 shares the library code of A and rate 1.2 its code: each stays a
    // row of its own, and the summary row is passed over.
    ASSERT_TRUE(take({merged, scaled, summary}, true));
    const QVector<QVariantList> rows = quotaRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_DOUBLE_EQ(rows.at(0).at(1).toDouble(), 10.0);
    EXPECT_EQ(rows.at(1).at(0).toString(), u("TXL1-001+TXL1-002*3"));
    EXPECT_DOUBLE_EQ(rows.at(2).at(3).toDouble(), 1.2);
    EXPECT_EQ(project.count(QStringLiteral("b3j WHERE MainSORT<>0")), 0);
}

TEST_F(ReferenceRows, MaterialsTheItemLacksFollowItsOwnSorts)
{
    project.projectExec(QStringLiteral("INSERT INTO b4 (项目编号, 材料编号, 名称, 单价, SOURCE, sort) VALUES ('01', 'M1', '光缆', 9, '甲供主材', 5)"));
    ASSERT_TRUE(take({plain}, true, true));
    const QVector<QVariantList> b4 = project.state.projectConnection.queryRows(
        QStringLiteral("SELECT 材料编号, 单价, SOURCE, sort FROM b4 WHERE 项目编号='01' ORDER BY sort"));
    ASSERT_EQ(b4.size(), 2);
    // M1 stays the item's own: price 9, its source.
    EXPECT_EQ(b4.at(0).at(0).toString(), u("M1"));
    EXPECT_DOUBLE_EQ(b4.at(0).at(1).toDouble(), 9.0);
    EXPECT_EQ(b4.at(0).at(2).toString(), u("甲供主材"));
    // M2 is the third reference material with a code... the second: k = 2
    // (the row without a code does not count), so sort = base 5 + 2 = 7.
    EXPECT_EQ(b4.at(1).at(0).toString(), u("M2"));
    EXPECT_EQ(b4.at(1).at(3).toInt(), 7);
    // Filed into the print table of its source.
    const QString print = printTableForSource(u("自购主材"));
    EXPECT_EQ(project.state.projectConnection.queryValue(QStringLiteral("SELECT count(*) FROM ") + print
                                                            + QStringLiteral(" WHERE 材料编号='M2'")).toInt(), 1);
}

TEST_F(ReferenceRows, WindowShowsTheClickedItemAndTakesTheSelectionTopToBottom)
{
    Frmdrgc window(project.state, totals, project.prompter);
    ASSERT_TRUE(window.openReference(path));
    EXPECT_EQ(window.referenceItemCode(), u("R1"));
    // Rows of R1: three quota rows and the summary row.
    EXPECT_EQ(window.model()->rowCount(), 4);
    // Two items called [R]线路: the second node shows its own rows.
    QTreeWidgetItem *second = window.tree()->topLevelItem(0)->child(0)->child(1);
    ASSERT_NE(second, nullptr);
    emit window.tree()->itemClicked(second, 0);
    EXPECT_EQ(window.referenceItemCode(), u("R2"));
    EXPECT_EQ(window.model()->rowCount(), 1);

    emit window.tree()->itemClicked(window.tree()->topLevelItem(0)->child(0)->child(0), 0);
    // Selected upwards, from row 3 to row 1: all three taken, in grid order.
    window.materialsCheck()->setChecked(false);
    QItemSelectionModel *selection = window.grid()->selectionModel();
    selection->select(window.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(window.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(window.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(window.take());
    const QVector<QVariantList> rows = quotaRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).at(0).toString(), u("TXL1-001"));
    EXPECT_EQ(rows.at(1).at(0).toString(), u("TXL1-001+TXL1-002*3"));
}

} // namespace

#include "exchange/projectmerge.h"

namespace {

// A source of the older format 3 joins a format-6 merge through an upgraded
// copy: its rows arrive, and the file itself keeps its version.
TEST(ProjectMergeUpgrade, OlderSourceIsUpgradedInACopyOnly)
{
    EntryProject project; // the library the upgrade works with
    ASSERT_TRUE(project.ready());
    const QString folder = project.state.projectConnection.path() + u(".merge");
    QDir().mkpath(folder);
    const QString first = folder + u("/新.qdrp");
    const QString old = folder + u("/旧.qdrp");
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(first, u("6")));
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(old, u("3")));
    {
        Database db;
        ASSERT_TRUE(db.open(old));
        ASSERT_TRUE(db.exec(u("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S', '单项'), ('010101', 'O1', '[O1]旧')")));
        ASSERT_TRUE(db.exec(u("INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 数量, SUBSORT) VALUES ('O1', 'TXL2-007', 'TXL2-007', 4, 1)")));
    }
    const QByteArray before = [&] { QFile f(old); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QVector<MergeFile> files(2);
    ASSERT_TRUE(readMergeFile(first, &files[0]));
    ASSERT_TRUE(readMergeFile(old, &files[1]));
    QString error;
    const QString target = folder + u("/合并.qdrp");
    ASSERT_TRUE(hbgc(files, u("合并"), target, upgradeWithLibrary(project.state), &error)) << error.toStdString();
    Database merged;
    ASSERT_TRUE(merged.open(target, nullptr, Database::Access::ReadOnly));
    EXPECT_DOUBLE_EQ(merged.queryValue(u("SELECT 数量 FROM b3j WHERE 项目编号='001'")).toDouble(), 4.0);
    // The upgrade rebuilt the consumption list of the old row in the copy.
    EXPECT_GT(merged.queryValue(u("SELECT count(*) FROM hlb WHERE 项目编号='001'")).toInt(), 0);
    const QByteArray after = [&] { QFile f(old); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(before, after);
}

} // namespace
