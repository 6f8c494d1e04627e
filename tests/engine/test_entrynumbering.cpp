// Entries number their rows without renumbering the whole item; the numbers
// must come out exactly as a full renumbering would give them.
#include "engine/feetotals.h"
#include "engine/rowedits.h"
#include "engine/table3computation.h"
#include "entryfixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

EntryTarget shownTarget(const AppState &state)
{
    return {state.currentItemCode, state.currentTableKey, state.projectLibraryName};
}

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

    // A row whose code the user cleared: the row entered after it takes the
    // number after the coded row before it.
    project.projectExec(QStringLiteral("UPDATE b3j SET 定额编号 = NULL WHERE 定额编号 = 'TXL1-'"));
    const qint64 cleared = project.state.projectConnection
                               .queryValue(QStringLiteral("SELECT id FROM b3j WHERE sort = 3 AND SUBSORT = 1 AND 项目编号 = '01'"))
                               .toLongLong();
    project.enter(QStringLiteral("TXL1-002"), EntryMode::Insert, accepted(QStringLiteral("1")), cleared);
    const QStringList afterCleared = numbering(project);
    ASSERT_EQ(afterCleared.size(), 6) << qPrintable(afterCleared.join(QLatin1Char(' ')));
    EXPECT_EQ(afterCleared.at(2), QStringLiteral("/3/3"));
    EXPECT_EQ(afterCleared.at(3), QStringLiteral("TXL1-002/4/3"));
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

// Counts the statements run on the project connection whose text holds
// needle while it lives.
class StatementCount
{
public:
    StatementCount(sqlite3 *db, const char *needle) : m_db(db), m_needle(QString::fromUtf8(needle))
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_PROFILE, &StatementCount::seen, this);
    }
    ~StatementCount() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    int count = 0;

private:
    static int seen(unsigned, void *context, void *statement, void *)
    {
        auto *self = static_cast<StatementCount *>(context);
        if (QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))).contains(self->m_needle))
            ++self->count;
        return 0;
    }
    sqlite3 *m_db;
    QString m_needle;
};

// Placing and numbering a row costs an entry five statements on 表三甲
// however long the table: one read of the anchor's place, the rows after it
// moved, one read of the number before it, the numbers after it moved, and
// the row itself with its number. After the last row nothing moves: the
// read of the anchor's place tells so, and the two moves are left out.
TEST(EntryNumbering, AnEntryTouchesTheQuotaTableFiveTimesOrThreeTimesAtTheEnd)
{
    const struct
    {
        const char *name;
        int anchor;            // index of the row the new one follows
        int statements;
        const char *numbering; // the item's rows afterwards, as code/sort/序号
    } cases[] = {
        {"after the last row", 2, 3, "TXL1-001/1/1 TXL1-002/2/2 TXL1-003/3/3 TXL1-005/4/4"},
        {"in the middle", 0, 5, "TXL1-001/1/1 TXL1-005/2/2 TXL1-002/3/3 TXL1-003/4/4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EntryProject project;
        ASSERT_TRUE(project.ready());
        QVector<qint64> rows;
        qint64 anchor = 0;
        for (const char *code : {"TXL1-001", "TXL1-002", "TXL1-003"}) {
            anchor = project.enter(QString::fromLatin1(code), EntryMode::Insert, accepted(QStringLiteral("1")), anchor).rowId;
            rows.append(anchor);
        }
        int statements = 0;
        {
            StatementCount quotaTable(project.state.projectConnection.handle(), "b3j");
            project.enter(QStringLiteral("TXL1-005"), EntryMode::Insert, accepted(QStringLiteral("1")), rows.at(c.anchor));
            statements = quotaTable.count;
        }
        EXPECT_EQ(statements, c.statements);
        EXPECT_EQ(numbering(project).join(QLatin1Char(' ')), QString::fromLatin1(c.numbering));
    }
}

// An entry is one action: its row, its consumption lines and the item's
// 表三甲 sums go in together or not at all, under the one savepoint the entry
// opens. The steps take no savepoint of their own inside it, each of which
// would copy every page they write once more.
TEST(EntryNumbering, AnEntryWithItsSumsOpensOneSavepoint)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    const qint64 first = project.enterQuantity(QStringLiteral("TXL1-001"), 1);
    FeeTotals totals;
    EntryServices services;
    services.dialog = [](const QuotaEntryDialogInput &) { return accepted(QStringLiteral("2")); };
    services.jsb3 = [&](QString *error) {
        return jsb3(project.state.projectContext(), project.state.currentItemCode, totals, error);
    };
    EntryOutcome outcome;
    QString error;
    int savepoints = 0;
    {
        StatementCount opened(project.state.projectConnection.handle(), "SAVEPOINT");
        ASSERT_TRUE(addh(project.state.projectContext(), project.prompter, shownTarget(project.state),
                         EntryAnchor {first}, QStringLiteral("TXL1-002"), EntryMode::Insert, services, &outcome, &error))
            << error.toStdString();
        savepoints = opened.count;
    }
    EXPECT_EQ(savepoints, 1);
    ASSERT_NE(outcome.rowId, 0);
    EXPECT_EQ(project.row(QStringLiteral("数量"), outcome.rowId).value(0).toDouble(), 2.0);

    // A step that fails still takes the whole entry back with it.
    const int quotaRows = project.count(QStringLiteral("b3j"));
    const int lines = project.count(QStringLiteral("hlb"));
    services.jsb3 = [](QString *failure) {
        *failure = QStringLiteral("磁盘已满");
        return false;
    };
    EXPECT_FALSE(addh(project.state.projectContext(), project.prompter, shownTarget(project.state),
                      EntryAnchor {outcome.rowId}, QStringLiteral("TXL1-003"), EntryMode::Insert, services, &outcome,
                      &error));
    EXPECT_EQ(project.count(QStringLiteral("b3j")), quotaRows);
    EXPECT_EQ(project.count(QStringLiteral("hlb")), lines);
}

// Entries made inside a caller's transaction (a batch of them as one user
// action) are steps of it: no savepoint of their own, whose undo copy of
// every page they write would cost more than the entry. An entry that fails
// there still leaves nothing: the caller's transaction can only roll back.
TEST(EntryNumbering, EntriesInsideACallersTransactionAreStepsOfIt)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    const qint64 first = project.enterQuantity(QStringLiteral("TXL1-001"), 1);
    const int quotaRows = project.count(QStringLiteral("b3j"));
    const int lines = project.count(QStringLiteral("hlb"));
    FeeTotals totals;
    bool failing = false;
    EntryServices services;
    services.dialog = [](const QuotaEntryDialogInput &) { return accepted(QStringLiteral("2")); };
    services.jsb3 = [&](QString *error) {
        if (failing) {
            *error = QStringLiteral("磁盘已满");
            return false;
        }
        return jsb3(project.state.projectContext(), project.state.currentItemCode, totals, error);
    };
    Database &db = project.state.projectConnection;
    const auto enter = [&](qint64 anchor, EntryOutcome *outcome) {
        QString error;
        return addh(project.state.projectContext(), project.prompter, shownTarget(project.state), EntryAnchor {anchor},
                    QStringLiteral("TXL1-002"), EntryMode::Insert, services, outcome, &error);
    };

    {
        Transaction action(db);
        EntryOutcome outcome;
        int savepoints = 0;
        {
            StatementCount opened(db.handle(), "SAVEPOINT");
            ASSERT_TRUE(enter(first, &outcome));
            ASSERT_TRUE(enter(outcome.rowId, &outcome));
            savepoints = opened.count;
        }
        EXPECT_EQ(savepoints, 0);
        ASSERT_TRUE(action.commit());
    }
    EXPECT_EQ(project.count(QStringLiteral("b3j")), quotaRows + 2);
    const int linesOfTwo = project.count(QStringLiteral("hlb")) - lines;
    EXPECT_GT(linesOfTwo, 0);

    // The second entry fails after its row and lines are written: the
    // action keeps neither it nor the entry before it.
    {
        Transaction action(db);
        EntryOutcome outcome;
        ASSERT_TRUE(enter(first, &outcome));
        failing = true;
        EXPECT_FALSE(enter(outcome.rowId, &outcome));
        EXPECT_FALSE(action.commit());
    }
    EXPECT_EQ(project.count(QStringLiteral("b3j")), quotaRows + 2);
    EXPECT_EQ(project.count(QStringLiteral("hlb")), lines + linesOfTwo);
}

// An entry reads the quota's materials from the library once: the dialog
// lists them and the consumption lines are written from the same read.
TEST(EntryNumbering, AnEntryReadsTheQuotaMaterialsOnce)
{
    EntryProject project;
    ASSERT_TRUE(project.ready());
    int reads = 0;
    qint64 row = 0;
    {
        StatementCount materials(project.state.libraryConnection.handle(), "dezck");
        row = project.enter(QStringLiteral("TXL3-001"), EntryMode::Insert, accepted(QStringLiteral("1"))).rowId;
        reads = materials.count;
    }
    EXPECT_EQ(reads, 1);
    ASSERT_GT(row, 0);
    // The dialog and the lines have the quota's four materials all the same.
    EXPECT_EQ(project.lastInput.mainMaterials.size(), 4);
    EXPECT_EQ(project.state.projectConnection
                  .queryValue(QStringLiteral("SELECT count(*) FROM hlb WHERE bh = ? AND 输出 = 0"), {row})
                  .toInt(),
              4);
}
