/*
 * Checks that sjfyb sets each row's base to the id of the row in the same item whose sort equals
 * its subsort: in b2 for one item under FeeParentScope::Table2, and in b2 and B5j for every item
 * under FeeParentScope::EveryItem. Every row is inserted with base -1, so any row that is left
 * alone reads back as -1.
 */
#include "engine/feeparents.h"
#include "projectfiles/projectschema.h"
#include "support/testhome.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

struct FeeRow
{
    const char *item;
    int sort;
    int subsort;
    int option;
};

void insertRows(Database &db, const QString &table, std::initializer_list<FeeRow> rows)
{
    for (const FeeRow &row : rows) {
        // ASSERT_TRUE here returns only from this void helper, so a failed insert does not stop
        // the test that called it.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO ") + table
                                + QStringLiteral(" (项目编号, sort, subsort, option, base) VALUES (?, ?, ?, ?, -1)"),
                            {QString::fromUtf8(row.item), row.sort, row.subsort, row.option}));
    }
}

// Ordering by id makes each vector follow the insertion order of that item's rows.
QVector<int> bases(const Database &db, const QString &table, const QString &item)
{
    QVector<int> out;
    for (const QVariantList &row : db.queryRows(QStringLiteral("SELECT base FROM ") + table
                                                    + QStringLiteral(" WHERE 项目编号=? ORDER BY id"),
                                                {item}))
        out.append(row.value(0).toInt());
    return out;
}

} // namespace

TEST(FeeParents, RebuildsLinksFromSubsortPerItem)
{
    TestHome home;
    Database db;
    ASSERT_TRUE(db.create(home.file(QStringLiteral("p.qdrp"))));
    ASSERT_TRUE(createProjectSchema(db, QStringLiteral("6")));
    // 表二 of two items: ids 1-4 (A1), 5-6 (B2). Row 4's subsort names no sort:
    // it keeps its link.
    insertRows(db, QStringLiteral("b2"), {{"A1", 1, 0, 0}, {"A1", 2, 1, 1}, {"A1", 3, 2, 2}, {"A1", 4, 9, 2},
                                          {"B2", 1, 0, 0}, {"B2", 2, 1, 1}});
    // 表五甲: root (option 0, sort 1), two rows under it, one under row sort 2.
    insertRows(db, QStringLiteral("B5j"), {{"A1", 1, 0, 0}, {"A1", 2, 1, 1}, {"A1", 3, 1, 1}, {"A1", 4, 2, 2},
                                           {"B2", 1, 0, 0}, {"B2", 2, 1, 1}});

    ASSERT_TRUE(sjfyb(db, FeeParentScope::Table2, QStringLiteral("A1")));
    // subsort 0 names no row with sort 0: the root keeps its link too.
    EXPECT_EQ(bases(db, QStringLiteral("b2"), QStringLiteral("A1")), (QVector<int> {-1, 1, 2, -1}));
    // Only A1 of 表二 was rebuilt, so B2 and all of 表五甲 still hold -1.
    EXPECT_EQ(bases(db, QStringLiteral("b2"), QStringLiteral("B2")), (QVector<int> {-1, -1}));
    EXPECT_EQ(bases(db, QStringLiteral("B5j"), QStringLiteral("A1")), (QVector<int> {-1, -1, -1, -1}));

    ASSERT_TRUE(sjfyb(db, FeeParentScope::EveryItem, QString()));
    // B2's second row has subsort 1, the sort of B2's first row, which is id 5.
    EXPECT_EQ(bases(db, QStringLiteral("b2"), QStringLiteral("B2")), (QVector<int> {-1, 5}));
    // The 表五甲 root reads 0, not -1, and the other rows link to ids 1, 1 and 2 by their subsorts 1,
    // 1 and 2.
    EXPECT_EQ(bases(db, QStringLiteral("B5j"), QStringLiteral("A1")), (QVector<int> {0, 1, 1, 2}));
    EXPECT_EQ(bases(db, QStringLiteral("B5j"), QStringLiteral("B2")), (QVector<int> {0, 5}));
}
