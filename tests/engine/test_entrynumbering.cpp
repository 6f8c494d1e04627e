// Entries number their rows without renumbering the whole item; the numbers
// must come out exactly as a full renumbering would give them.
#include "engine/rowedits.h"
#include "entryfixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

QStringList numbering(const EntryProject &project)
{
    QStringList out;
    for (const QVariantList &row : project.state.projectConnection.queryRows(QStringLiteral(
             "SELECT 定额编号, sort, 序号 FROM b3j WHERE 项目编号='01' AND SUBSORT=1 ORDER BY sort, id")))
        out.append(row.value(0).toString() + QLatin1Char('/') + row.value(1).toString() + QLatin1Char('/')
                   + row.value(2).toString());
    return out;
}

} // namespace

TEST(EntryNumbering, InsertsInTheMiddleAndAtTheEndLikeAFullRenumbering)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    const qint64 first = project.enterQuantity(QStringLiteral("TXL1-001"), 1);
    const qint64 second
        = project.enter(QStringLiteral("TXL1-002"), EntryMode::Insert, accepted(QStringLiteral("1")), first).rowId;
    project.enter(QStringLiteral("TXL1-003"), EntryMode::Insert, accepted(QStringLiteral("1")), second);
    // An empty row in between starts with its neighbour's chapter prefix, so
    // it is a coded row and takes a number too.
    project.enter(QString(), EntryMode::Insert, QuotaEntryDialogResult(), first);
    project.enter(QStringLiteral("TXL1-005"), EntryMode::Insert, accepted(QStringLiteral("1")), first);

    const QStringList incremental = numbering(project);
    ASSERT_EQ(incremental.size(), 5) << qPrintable(incremental.join(QLatin1Char(' ')));
    EXPECT_EQ(incremental.first(), QStringLiteral("TXL1-001/1/1"));
    EXPECT_EQ(incremental.at(1), QStringLiteral("TXL1-005/2/2"));
    EXPECT_EQ(incremental.at(2), QStringLiteral("TXL1-/3/3"));
    EXPECT_EQ(incremental.last(), QStringLiteral("TXL1-003/5/5"));

    project.state.currentTableName = QStringLiteral("b3j");
    ASSERT_TRUE(newbh(project.state.projectConnection, project.state.currentItemCode, project.state.currentTableName,
                      Renumbering::Whole, 0));
    EXPECT_EQ(numbering(project), incremental);
}

// A number the entry cannot count on sends it to renumbering the whole
// table once the row is in: the new row then takes its place among 1, 2, 3.
TEST(EntryNumbering, ANumberThatIsNoNumberRenumbersTheWholeTable)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    const qint64 first = project.enterQuantity(QStringLiteral("TXL1-001"), 1);
    const qint64 second = project.enter(QStringLiteral("TXL1-002"), EntryMode::Insert, accepted(QStringLiteral("1")), first).rowId;
    project.projectExec(QStringLiteral("UPDATE b3j SET 序号 = 'x' WHERE id = ?"), {second});
    project.enter(QStringLiteral("TXL1-003"), EntryMode::Insert, accepted(QStringLiteral("1")), second);

    EXPECT_EQ(numbering(project), QStringList({QStringLiteral("TXL1-001/1/1"), QStringLiteral("TXL1-002/2/2"),
                                               QStringLiteral("TXL1-003/3/3")}));
}

// Placing and numbering a row costs an entry five statements on 表三甲
// however long the table: one read of the anchor's place, the rows after it
// moved, one read of the number before it, the numbers after it moved, and
// the row itself with its number.
TEST(EntryNumbering, AnEntryTouchesTheQuotaTableFiveTimes)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    qint64 anchor = 0;
    for (const char *code : {"TXL1-001", "TXL1-002", "TXL1-003"})
        anchor = project.enter(QString::fromLatin1(code), EntryMode::Insert, accepted(QStringLiteral("1")), anchor).rowId;

    int statements = 0;
    const auto count = [](unsigned, void *context, void *statement, void *) -> int {
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (sql.contains(QStringLiteral("b3j")))
            ++*static_cast<int *>(context);
        return 0;
    };
    sqlite3 *db = project.state.projectConnection.handle();
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, count, &statements);
    project.enter(QStringLiteral("TXL1-005"), EntryMode::Insert, accepted(QStringLiteral("1")), anchor);
    sqlite3_trace_v2(db, 0, nullptr, nullptr);

    EXPECT_EQ(statements, 5);
    EXPECT_EQ(numbering(project).last(), QStringLiteral("TXL1-005/4/4"));
}
