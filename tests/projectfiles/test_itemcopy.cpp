/*
 * Tests copying one item's rows under a new code: ItemTree::pasteItem copies
 * m_state.sourceItemCode into the tree, copyItemRows copies within one file and can return
 * old-to-new id maps, and copyItemRowsFrom copies into another file. SetUp gives A1 rows in every
 * copied table, with links that must be remapped: hlb.bh to 表三甲 ids, and base to parent rows in b2
 * and B5j. It also adds links that lead outside the item, which must keep their value. The tests
 * compare row counts per table and follow those links in the copy. They also check that the
 * edition family drops tables and that a failed insert leaves nothing behind.
 */
#include "projectfiles/itemcopy.h"
#include "projectfiles/itemtree.h"
#include "projectfiles/projectschema.h"

#include "support/itemfixture.h"
#include "support/itemtables.h"
#include "support/stringlist.h"

#include <QTemporaryDir>

#include "itemtreefixture.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::utf8List;

namespace {

// Unit item A1 of the item fixture with rows in every copied table: three
// 表三甲 rows with consumption lines and take-off lines, a consumption line
// whose row is gone, 表二 and 表五甲 rows linked to their parents (one child
// stored before its parent), settings naming the item.
class ItemCopyTest : public QuadrelTest::ItemTreeFixture
{
protected:
    void SetUp() override
    {
        ItemTreeFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this stops
        // building rows on a fixture that is not there.
        if (HasFatalFailure())
            return;

        const char *quotas[] = {"TXL1-001", "TXL1-002", "TSB1-001"};
        QVector<qint64> ids;
        for (const char *quota : quotas) {
            exec("INSERT INTO b3j (项目编号, 定额编号, 数量) VALUES ('A1', ?, 2.5)", {QString::fromUtf8(quota)});
            // Each 表三甲 id is kept so the consumption and take-off lines below can point at their
            // own row through bh and 记录号.
            ids.append(db().lastInsertId());
        }
        // The line with bh 9999 has no 表三甲 row behind it; the copy must leave that bh as it is.
        for (const QVariantList &line : QVector<QVariantList> {
                 {ids[0], QStringLiteral("光缆")},
                 {ids[0], QStringLiteral("膨胀螺栓")},
                 {ids[1], QStringLiteral("钢绞线")},
                 {ids[2], QStringLiteral("光时域反射仪")},
                 {9999, QStringLiteral("无主材料")},
             })
            exec("INSERT INTO hlb (bh, 项目编号, 材料名称) VALUES (?, 'A1', ?)", line);
        // Both take-off lines hang off the first quota row; the paste test expects them neither
        // copied nor moved.
        exec("INSERT INTO gcl (记录号, 行号, 计算式, 工程量) VALUES (?, 1, '1+1.5', 2.5)", {ids[0]});
        exec("INSERT INTO gcl (记录号, 行号, 计算式, 工程量) VALUES (?, 2, '0', 0)", {ids[0]});

        // Another item's consumption line stays where it is.
        exec("INSERT INTO b3j (项目编号, 定额编号) VALUES ('A2', 'TXL2-001')");
        exec("INSERT INTO hlb (bh, 项目编号, 材料名称) VALUES (?, 'A2', '其他')", {db().lastInsertId()});

        // The OPTION 0 row already exists in the fixture; it becomes the parent of 直接费.
        const qint64 root = db().queryValue(QStringLiteral("SELECT id FROM b2 WHERE 项目编号='A1' AND OPTION=0")).toLongLong();
        // 技工费 is inserted before its parent 直接费 and linked afterwards, so its id is lower than its
        // parent's; the copy must remap a base that points at a row copied later.
        exec("INSERT INTO b2 (项目编号, 费用名称, OPTION) VALUES ('A1', '技工费', 2)");
        const qint64 child = db().lastInsertId();
        exec("INSERT INTO b2 (项目编号, 费用名称, OPTION, base) VALUES ('A1', '直接费', 1, ?)", {root});
        const qint64 parent = db().lastInsertId();
        exec("UPDATE b2 SET base=? WHERE id=?", {parent, child});

        exec("INSERT INTO B5j (项目编号, 费用名称) VALUES ('A1', '总计')");
        const qint64 total = db().lastInsertId();
        exec("INSERT INTO B5j (项目编号, 费用名称, base) VALUES ('A1', '建设单位管理费', ?)", {total});
        // 424242 names no row in the item, so this is the link that must keep its value in the
        // copy.
        exec("INSERT INTO B5j (项目编号, 费用名称, base) VALUES ('A1', '外部链接', 424242)");

        // T0 holds the item code and T2 the name without the bracketed code; the copy rewrites
        // both for the new item and leaves C5 as it was.
        for (const QVariantList &row : QVector<QVariantList> {
                 {QStringLiteral("T"), 0, QStringLiteral("A1")},
                 {QStringLiteral("T"), 2, QStringLiteral("管道")},
                 {QStringLiteral("C"), 5, QStringLiteral("通信线路工程")},
             })
            exec("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES ('A1', ?, ?, ?)", row);
        // One bare row in each remaining table, so the paste test can require at least one copied
        // row in every table the copy covers.
        for (const char *table : {"b3y", "b3b", "b4", "B4j", "B4j_BX", "B4j_JL", "B4j_XY", "B4y", "B4y_BX", "B4y_ZC",
                                  "B5y", "yfset"})
            exec(QStringLiteral("INSERT INTO ") + QString::fromUtf8(table) + QStringLiteral(" (项目编号) VALUES ('A1')"));
    }


    int count(const QString &table, const QString &code)
    {
        // The table name is quoted with quoteIdentifier, so mixed-case names such as B4j_BX work;
        // the item code is bound.
        return db().queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table)
                                   + QStringLiteral(" WHERE 项目编号=?"),
                               {code})
            .toInt();
    }

    QStringList column(const char *sql, const QString &code) { return column(QString::fromUtf8(sql), code); }
    QStringList column(const QString &sql, const QString &code)
    {
        QStringList values;
        // Only the first column of each row is kept, as text; the one code value is bound to every
        // ? or ?1 in the SQL.
        for (const QVariantList &row : db().queryRows(sql, {code}))
            values.append(row.value(0).toString());
        return values;
    }

    // "material -> quota" of an item's consumption lines whose row is in the item.
    QStringList consumption(const QString &code)
    {
        // Requiring both the line and its 表三甲 row to belong to the item leaves out the 9999 line
        // and any line still pointing into the source item.
        return column("SELECT h.材料名称 || '->' || q.定额编号 FROM hlb h JOIN b3j q ON q.id=h.bh "
                      "WHERE h.项目编号=?1 AND q.项目编号=?1 ORDER BY h.id",
                      code);
    }

    // "row <- parent" of a table's rows linked inside the item.
    QStringList parents(const char *table, const QString &code)
    {
        // %1 puts the same table on both sides of the self-join; ?1 binds the item code to both
        // item conditions.
        return column(QStringLiteral("SELECT c.费用名称 || '<-' || p.费用名称 FROM %1 c JOIN %1 p ON p.id=c.base "
                                     "WHERE c.项目编号=?1 AND p.项目编号=?1 ORDER BY c.id")
                          .arg(QString::fromUtf8(table)),
                      code);
    }

};

// The copy of A1 lands at 010102, right after A1, and A2 is pushed from 010102 to 010103.
TEST_F(ItemCopyTest, PasteCopiesTheRowsWithTheirLinksInsideTheCopy)
{
    m_state.sourceItemCode = QStringLiteral("A1");
    ASSERT_TRUE(m_tree.pasteItem(QStringLiteral("A1"), QStringLiteral("A3"), QStringLiteral("管道副本")))
        << qPrintable(m_prompter.texts().join(QLatin1Char('|')));

    const QVector<QVariantList> tree =
        db().queryRows(QStringLiteral("SELECT 索引, 项目编号, 项目名称, 造价 FROM gcxx WHERE length(索引)=6 ORDER BY 索引"));
    ASSERT_EQ(tree.size(), 4);
    EXPECT_EQ(tree[1], (QVariantList {QStringLiteral("010102"), QStringLiteral("A3"), QStringLiteral("[A3]管道副本"), 100.5}));
    EXPECT_EQ(tree[2].value(1).toString(), QStringLiteral("A2"));
    EXPECT_EQ(tree[2].value(0).toString(), QStringLiteral("010103"));

    for (const QString &table : itemCopyTables(QString())) {
        EXPECT_EQ(count(table, QStringLiteral("A3")), count(table, QStringLiteral("A1"))) << qPrintable(table);
        EXPECT_GT(count(table, QStringLiteral("A3")), 0) << qPrintable(table);
    }

    // Every copied consumption line points at the copy of its 表三甲 row.
    const QStringList expectedLines = utf8List({"光缆->TXL1-001", "膨胀螺栓->TXL1-001", "钢绞线->TXL1-002",
                                                "光时域反射仪->TSB1-001"});
    EXPECT_EQ(consumption(QStringLiteral("A3")), expectedLines);
    EXPECT_EQ(consumption(QStringLiteral("A1")), expectedLines);
    // No A3 consumption line may point at a 表三甲 row of another item, including the source's.
    EXPECT_EQ(db().queryValue(QStringLiteral("SELECT COUNT(*) FROM hlb WHERE 项目编号='A3' "
                                             "AND bh IN (SELECT id FROM b3j WHERE 项目编号<>'A3')"))
                  .toInt(),
              0);
    EXPECT_EQ(column("SELECT bh FROM hlb WHERE 项目编号=? AND 材料名称='无主材料'", QStringLiteral("A3")),
              QStringList {QStringLiteral("9999")});

    // Parent links of 表二 and 表五甲 stay inside the copy; a link that led
    // outside the item keeps its value.
    const QStringList b2Links = utf8List({"技工费<-直接费", "直接费<-建筑安装工程费"});
    EXPECT_EQ(parents("b2", QStringLiteral("A3")), b2Links);
    EXPECT_EQ(parents("b2", QStringLiteral("A1")), b2Links);
    EXPECT_EQ(parents("B5j", QStringLiteral("A3")), utf8List({"建设单位管理费<-总计"}));
    EXPECT_EQ(column("SELECT base FROM B5j WHERE 项目编号=? AND 费用名称='外部链接'", QStringLiteral("A3")),
              QStringList {QStringLiteral("424242")});

    // The settings name the new item.
    EXPECT_EQ(column("SELECT 变量 || 编号 || '=' || 值 FROM xtbl WHERE 项目编号=? ORDER BY id", QStringLiteral("A3")),
              utf8List({"T0=A3", "T2=管道副本", "C5=通信线路工程"}));

    // Take-off lines are not copied and the source's stay.
    EXPECT_EQ(db().queryValue(QStringLiteral("SELECT COUNT(*) FROM gcl")).toInt(), 2);
    EXPECT_EQ(db().queryValue(QStringLiteral("SELECT COUNT(*) FROM gcl WHERE 记录号 IN "
                                             "(SELECT id FROM b3j WHERE 项目编号='A1')"))
                  .toInt(),
              2);

    // After the paste A3 is current and the source is cleared; the recomputation hook ran while A1
    // was still current, then the change hook saw A3.
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("A3"));
    EXPECT_EQ(m_state.currentItemName, QStringLiteral("[A3]管道副本"));
    EXPECT_TRUE(m_state.sourceItemCode.isEmpty());
    EXPECT_EQ(m_events, utf8List({"zjs:A1", "changed:A3"}));
}

TEST_F(ItemCopyTest, IdMapsNameTheCopiedRows)
{
    ItemCopyMaps maps;
    QString error;
    ASSERT_TRUE(copyItemRows(db(), QStringLiteral("A1"), QStringLiteral("X1"), QString(), &maps, &error))
        << qPrintable(error);
    const QStringList sourceIds = column("SELECT id FROM b3j WHERE 项目编号=? ORDER BY id", QStringLiteral("A1"));
    const QStringList copyIds = column("SELECT id FROM b3j WHERE 项目编号=? ORDER BY id", QStringLiteral("X1"));
    // Pairing the source and copy ids by sorted position assumes the copies are inserted in the
    // source's id order.
    ASSERT_EQ(maps.b3j.size(), 3);
    for (int i = 0; i < sourceIds.size(); ++i)
        EXPECT_EQ(maps.b3j.value(sourceIds.at(i).toLongLong()), copyIds.at(i).toLongLong());
    // b2 maps three rows: the fixture's root, 技工费 and 直接费; B5j maps 总计, 建设单位管理费 and 外部链接.
    EXPECT_EQ(maps.b2.size(), 3);
    EXPECT_EQ(maps.b5j.size(), 3);
    QStringList expectedBh;
    // The first quota id appears twice because two consumption lines hang off it; the orphan line
    // keeps 9999 and comes last in id order.
    for (const qint64 old : {sourceIds[0].toLongLong(), sourceIds[0].toLongLong(), sourceIds[1].toLongLong(),
                             sourceIds[2].toLongLong()})
        expectedBh.append(QString::number(maps.b3j.value(old)));
    expectedBh.append(QStringLiteral("9999"));
    EXPECT_EQ(column("SELECT bh FROM hlb WHERE 项目编号=? ORDER BY id", QStringLiteral("X1")), expectedBh);
}

TEST_F(ItemCopyTest, OldestFamilyCopiesSixteenTables)
{
    EXPECT_EQ(itemCopyTables(QString()).size(), 18);
    EXPECT_EQ(itemCopyTables(QStringLiteral("2")).size(), 18);
    const QStringList oldest = itemCopyTables(QStringLiteral("1"));
    EXPECT_EQ(oldest.size(), 16);
    EXPECT_FALSE(oldest.contains(QStringLiteral("b3b")));
    EXPECT_FALSE(oldest.contains(QStringLiteral("hlb")));

    m_state.editionFamily = QStringLiteral("1");
    m_state.sourceItemCode = QStringLiteral("A1");
    // With family "1", A1's b3b row and consumption lines are not copied, while its three 表三甲 rows
    // and yfset row are.
    ASSERT_TRUE(m_tree.pasteItem(QStringLiteral("S2"), QStringLiteral("B2"), QStringLiteral("设备副本")));
    EXPECT_EQ(column("SELECT 索引 FROM gcxx WHERE 项目编号=?", QStringLiteral("B2")), QStringList {QStringLiteral("010202")});
    EXPECT_EQ(count(QStringLiteral("b3b"), QStringLiteral("B2")), 0);
    EXPECT_EQ(count(QStringLiteral("hlb"), QStringLiteral("B2")), 0);
    EXPECT_EQ(count(QStringLiteral("b3j"), QStringLiteral("B2")), 3);
    EXPECT_EQ(count(QStringLiteral("yfset"), QStringLiteral("B2")), 1);
}

// A copy reaches every table the file keys by item, as the file itself lists
// them, but the item tree's own row (the tree makes it); the oldest family
// has no 表三丙 and no consumption list to copy.
TEST_F(ItemCopyTest, EveryTableKeyedByTheItemIsCopiedButWhatTheFamilyLacks)
{
    const QStringList tables = QuadrelTest::tablesKeyedByItem(db());
    // The lower bound keeps the loop from passing on an empty or short table list.
    ASSERT_GE(tables.size(), 19);
    for (const QString &table : tables) {
        // Tables the fixture left empty get a bare A1 row, so a table the copy skips would show as
        // a count mismatch.
        if (count(table, QStringLiteral("A1")) == 0)
            exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (项目编号) VALUES ('A1')"));
    }
    const struct
    {
        const char *family;
        const char *target;
        QStringList leftOut;
    } cases[] = {
        {"", "X1", {QStringLiteral("gcxx")}},
        {"2", "X2", {QStringLiteral("gcxx")}},
        {"1", "X3", {QStringLiteral("gcxx"), QStringLiteral("b3b"), QStringLiteral("hlb")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        const QString target = QString::fromUtf8(c.target);
        QString error;
        ASSERT_TRUE(copyItemRows(db(), QStringLiteral("A1"), target, QString::fromUtf8(c.family), nullptr, &error))
            << qPrintable(error);
        for (const QString &table : tables) {
            // Names are compared without case because the lists spell some tables differently,
            // such as b3j and B5j.
            if (c.leftOut.contains(table, Qt::CaseInsensitive))
                EXPECT_EQ(count(table, target), 0) << qPrintable(table);
            else
                EXPECT_EQ(count(table, target), count(table, QStringLiteral("A1"))) << qPrintable(table);
        }
    }

    // From another file every table both files have goes, whatever the family.
    Database other;
    QString error;
    ASSERT_TRUE(other.openMemory(&error)) << qPrintable(error);
    ASSERT_TRUE(createProjectSchema(other, currentProjectFormat(), &error)) << qPrintable(error);
    // The first database is the source and the second the target; the target is a fresh project at
    // the current format, so counts there compare with A1's counts in the source.
    ASSERT_TRUE(copyItemRowsFrom(db(), other, QStringLiteral("A1"), QStringLiteral("Y1"), nullptr, &error))
        << qPrintable(error);
    for (const QString &table : QuadrelTest::tablesKeyedByItem(other)) {
        const int copied = other.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table)
                                            + QStringLiteral(" WHERE 项目编号='Y1'"))
                               .toInt();
        if (table.compare(QLatin1String("gcxx"), Qt::CaseInsensitive) == 0)
            EXPECT_EQ(copied, 0);
        else
            EXPECT_EQ(copied, count(table, QStringLiteral("A1"))) << qPrintable(table);
    }
}

TEST_F(ItemCopyTest, AFailedCopyLeavesTheProjectAsItWas)
{
    // The trigger aborts every insert into B5y with the given message, so the paste fails partway,
    // after earlier tables may have been copied.
    exec("CREATE TRIGGER refuse_b5y BEFORE INSERT ON B5y BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    m_state.sourceItemCode = QStringLiteral("A1");
    EXPECT_FALSE(m_tree.pasteItem(QStringLiteral("A1"), QStringLiteral("A3"), QStringLiteral("管道副本")));
    ASSERT_EQ(m_prompter.texts().size(), 1);
    EXPECT_TRUE(m_prompter.texts().first().startsWith(QStringLiteral("操作没有完成")));
    EXPECT_TRUE(m_prompter.texts().first().contains(QStringLiteral("磁盘已满")));
    // No table keeps an A3 row, and A2 still sits at 010102, so the tree's shift was not kept
    // either.
    for (const QString &table : perItemTables())
        EXPECT_EQ(count(table, QStringLiteral("A3")), 0) << qPrintable(table);
    EXPECT_EQ(column("SELECT 索引 FROM gcxx WHERE 项目编号=?", QStringLiteral("A2")), QStringList {QStringLiteral("010102")});
    EXPECT_EQ(m_state.currentItemCode, QStringLiteral("A1"));
    // Only the recomputation of A1 ran: the current item never changed.
    EXPECT_EQ(m_events, utf8List({"zjs:A1"}));
}

} // namespace
