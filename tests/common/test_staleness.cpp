// What is stale lives in the transaction of the rows it describes, on the
// connection that wrote them, and never in the saved file.
#include "common/staleness.h"
#include "platform/db/database.h"
#include "support/testhome.h"

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

const StaleKind allKinds[] = {StaleKind::Machines, StaleKind::Materials, StaleKind::Table2, StaleKind::Table1};

QString staleKinds(const Staleness &staleness)
{
    const char *names[] = {"machines", "materials", "table2", "table1"};
    QStringList stale;
    for (int i = 0; i < 4; ++i) {
        if (staleness.isStale(allKinds[i]))
            stale.append(QString::fromUtf8(names[i]));
    }
    return stale.join(QLatin1Char(' '));
}

struct ProjectFile
{
    ProjectFile()
    {
        EXPECT_TRUE(db.create(path));
        EXPECT_TRUE(db.exec(QStringLiteral("CREATE TABLE b3j (id INTEGER PRIMARY KEY, 数量 REAL)")));
    }

    QuadrelTest::TestHome home;
    QString path = home.file(QStringLiteral("stale.qdrp"));
    Database db;
};

} // namespace

TEST(Staleness, AMarkGoesBackWithTheTransactionThatWroteIt)
{
    ProjectFile project;
    Staleness staleness(project.db);
    EXPECT_EQ(staleKinds(staleness), QString());

    // The first mark of the connection, rolled back with its row: the table
    // that held it is gone too, and that reads as nothing stale.
    {
        Transaction edit(project.db);
        ASSERT_TRUE(project.db.exec(QStringLiteral("INSERT INTO b3j (数量) VALUES (2)")));
        ASSERT_TRUE(staleness.mark({StaleKind::Materials, StaleKind::Machines}));
        EXPECT_EQ(staleKinds(staleness), QStringLiteral("machines materials"));
    }
    EXPECT_EQ(staleKinds(staleness), QString());

    ASSERT_TRUE(staleness.mark(StaleKind::Table1));
    // A computation nested in an edit: its savepoint rolls back what it
    // cleared and marked, the edit's own mark stays with the edit's commit.
    {
        Transaction edit(project.db);
        ASSERT_TRUE(staleness.mark(StaleKind::Materials));
        {
            Transaction computation(project.db);
            ASSERT_TRUE(staleness.clear(StaleKind::Table1));
            ASSERT_TRUE(staleness.mark(StaleKind::Table2));
            computation.rollback();
        }
        ASSERT_TRUE(edit.commit());
    }
    EXPECT_EQ(staleKinds(staleness), QStringLiteral("materials table1"));
    ASSERT_TRUE(staleness.clear({StaleKind::Materials, StaleKind::Table1}));
    EXPECT_FALSE(staleness.anyStale());
}

// The marks are no change of the project: they neither count as an edit
// (the close would ask to save) nor reach the file, and a connection opened
// on the file starts with nothing stale.
TEST(Staleness, MarksAreNoChangeOfTheProjectAndDieWithTheConnection)
{
    ProjectFile project;
    Staleness staleness(project.db);
    const quint64 before = project.db.committedWrites();
    ASSERT_TRUE(staleness.mark({StaleKind::Table2, StaleKind::Table1}));
    ASSERT_TRUE(staleness.clear(StaleKind::Table2));
    EXPECT_EQ(project.db.committedWrites(), before);
    ASSERT_TRUE(project.db.exec(QStringLiteral("INSERT INTO b3j (数量) VALUES (2)")));
    EXPECT_EQ(project.db.committedWrites(), before + 1);

    const QString saved = project.home.file(QStringLiteral("saved.qdrp"));
    ASSERT_TRUE(project.db.backupTo(saved));
    Database copy;
    ASSERT_TRUE(copy.open(saved));
    EXPECT_EQ(copy.tables(), QStringList {QStringLiteral("b3j")});
    EXPECT_EQ(staleKinds(Staleness(copy)), QString());

    project.db.close();
    ASSERT_TRUE(project.db.open(project.path));
    EXPECT_EQ(staleKinds(staleness), QString());
}

// The tables feed one another: the consumption-based tables first, then
// 表二 from them, then 表五甲 and 表一 from 表二.
TEST(Staleness, ThePendingScheduleRunsTheTablesInTheOrderTheyFeedOneAnother)
{
    const struct
    {
        PendingComputation computation;
        StaleKind due;
    } expected[] = {
        {PendingComputation::Rejxb, StaleKind::Machines}, {PendingComputation::Rcj, StaleKind::Materials},
        {PendingComputation::Jsb2, StaleKind::Table2},    {PendingComputation::Jsb5, StaleKind::Table1},
        {PendingComputation::Jsb1, StaleKind::Table1},
    };
    ASSERT_EQ(pendingSchedule().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pendingSchedule()[i].computation, expected[i].computation);
        EXPECT_EQ(pendingSchedule()[i].due, expected[i].due);
    }
}
