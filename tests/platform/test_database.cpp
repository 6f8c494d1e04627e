#include "platform/db/database.h"
#include "support/testhome.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

Database makeDatabase(const TestHome &home, const QString &name = QStringLiteral("t.db"))
{
    Database db;
    EXPECT_TRUE(db.create(home.file(name)));
    EXPECT_TRUE(db.execScript(QStringLiteral(
        "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, mc TEXT COLLATE NOCASE, v REAL);")));
    return db;
}

} // namespace

TEST(Database, OpenNeverCreatesAMissingFile)
{
    TestHome home;
    Database db;
    QString error;
    EXPECT_FALSE(db.open(home.file(QStringLiteral("missing.qdlb")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("missing.qdlb"))));
    EXPECT_FALSE(db.isOpen());
}

TEST(Database, RefusesAFileThatIsNotSqlite)
{
    TestHome home;
    QFile foreign(home.file(QStringLiteral("foreign.qdrp")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray("Standard Jet DB\0\0\0 not really a database at all, just bytes", 60));
    foreign.close();
    Database db;
    QString error;
    EXPECT_FALSE(db.open(foreign.fileName(), &error));
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(error.isEmpty());
}

TEST(Database, CreateRefusesAnExistingFile)
{
    TestHome home;
    Database first = makeDatabase(home);
    Database second;
    EXPECT_FALSE(second.create(home.file(QStringLiteral("t.db"))));
}

TEST(Database, BoundValuesRoundTripWithoutInterpretation)
{
    TestHome home;
    Database db = makeDatabase(home);
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t (mc, v) VALUES (?, ?)"), {hostile, 2.675}));
    EXPECT_EQ(db.lastInsertId(), 1);
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t (mc, v) VALUES (?, ?)"), {QStringLiteral("光缆"), QVariant()}));
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT mc FROM t WHERE id=1")).toString(), hostile);
    EXPECT_DOUBLE_EQ(db.queryValue(QStringLiteral("SELECT v FROM t WHERE id=1")).toDouble(), 2.675);

    bool found = false;
    const QVariant nullValue = db.queryValue(QStringLiteral("SELECT v FROM t WHERE mc=?"), {QStringLiteral("光缆")}, &found);
    EXPECT_TRUE(found);
    EXPECT_TRUE(nullValue.isNull());
    db.queryValue(QStringLiteral("SELECT v FROM t WHERE mc='none'"), {}, &found);
    EXPECT_FALSE(found);
    // Code and name columns compare without case, as the stored files expect.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM t WHERE mc=?"), {QStringLiteral("X'); drop TABLE T; --")}).toInt(), 1);
}

TEST(Database, TransactionRollsBackUnlessCommittedAndNests)
{
    TestHome home;
    Database db = makeDatabase(home);
    {
        Transaction outer(db);
        ASSERT_TRUE(outer.isActive());
        db.exec(QStringLiteral("INSERT INTO t (mc) VALUES ('a')"));
        {
            Transaction inner(db);
            db.exec(QStringLiteral("INSERT INTO t (mc) VALUES ('b')"));
            // inner goes out of scope without commit: only 'b' is undone
        }
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
        ASSERT_TRUE(outer.commit());
    }
    {
        Transaction dropped(db);
        db.exec(QStringLiteral("DELETE FROM t"));
    }
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT group_concat(mc) FROM t")).toString(), QStringLiteral("a"));
}

// A joined step opens no savepoint inside the caller's transaction, yet
// nothing of a step that fails is kept: the savepoint that holds it can
// only roll back. Alone it is a transaction of its own.
TEST(Database, AJoinedStepThatFailsCanOnlyBeRolledBack)
{
    TestHome home;
    Database db = makeDatabase(home);
    const auto names = [&db]() { return db.queryValue(QStringLiteral("SELECT group_concat(mc, '') FROM t")).toString(); };
    const auto step = [&db](const char *name, bool succeed) {
        Transaction joined(db, Transaction::JoinCaller);
        EXPECT_TRUE(joined.isActive());
        db.exec(QStringLiteral("INSERT INTO t (mc) VALUES (?)"), {QString::fromLatin1(name)});
        if (succeed)
            EXPECT_TRUE(joined.commit());
    };
    struct Case
    {
        const char *what;
        std::function<void()> run;
        QString kept;
    };
    const Case cases[] = {
        {"a step alone commits itself and rolls itself back",
         [&]() {
             step("a", true);
             step("b", false);
         },
         QStringLiteral("a")},
        {"joined steps that succeed are kept with the caller's commit",
         [&]() {
             Transaction outer(db);
             step("a", true);
             step("b", true);
             EXPECT_TRUE(outer.commit());
         },
         QStringLiteral("ab")},
        {"a failed step makes the caller's commit roll everything back",
         [&]() {
             Transaction outer(db);
             step("a", true);
             step("b", false);
             QString error;
             EXPECT_FALSE(outer.commit(&error));
             EXPECT_FALSE(error.isEmpty());
             EXPECT_FALSE(outer.isActive());
         },
         QString()},
        {"a step that wrote nothing before it gave up spoils nothing",
         [&]() {
             Transaction outer(db);
             step("a", true);
             { Transaction joined(db, Transaction::JoinCaller); }
             EXPECT_TRUE(outer.commit());
         },
         QStringLiteral("a")},
        {"the savepoint that holds the failed step rolls back, its caller goes on",
         [&]() {
             Transaction outer(db);
             step("a", true);
             {
                 Transaction inner(db);
                 step("b", false);
                 EXPECT_FALSE(inner.commit());
             }
             step("c", true);
             EXPECT_TRUE(outer.commit());
         },
         QStringLiteral("ac")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM t")));
        c.run();
        EXPECT_EQ(names(), c.kept);
        // The next transaction starts clean.
        Transaction next(db);
        db.exec(QStringLiteral("INSERT INTO t (mc) VALUES ('z')"));
        EXPECT_TRUE(next.commit());
        EXPECT_EQ(names(), c.kept + QStringLiteral("z"));
    }
}

TEST(Database, SchemaHelpers)
{
    TestHome home;
    Database db = makeDatabase(home);
    EXPECT_EQ(db.tables(), QStringList {QStringLiteral("t")});
    EXPECT_TRUE(db.hasTable(QStringLiteral("T")));
    EXPECT_EQ(db.tableColumns(QStringLiteral("t")),
              (QStringList {QStringLiteral("id"), QStringLiteral("mc"), QStringLiteral("v")}));
    ASSERT_TRUE(db.addColumnIfMissing(QStringLiteral("t"), QStringLiteral("税率"), QStringLiteral("REAL DEFAULT 0")));
    ASSERT_TRUE(db.addColumnIfMissing(QStringLiteral("t"), QStringLiteral("税率"), QStringLiteral("REAL DEFAULT 0")));
    EXPECT_EQ(db.tableColumns(QStringLiteral("t")).size(), 4);
    EXPECT_FALSE(db.addColumnIfMissing(QStringLiteral("nosuch"), QStringLiteral("x"), QString()));
}

// A column's declared type is read from the kept column list: it must
// follow the schema when a column is added and say nothing for a column the
// table lacks or spells otherwise.
TEST(Database, ColumnTypesFollowTheSchema)
{
    TestHome home;
    Database db = makeDatabase(home);
    ASSERT_TRUE(db.execScript(QStringLiteral("CREATE TABLE u (a, b DECIMAL(10,2));")));
    struct Case
    {
        const char *table;
        const char *column;
        const char *type;
    };
    const Case before[] = {
        {"t", "id", "INTEGER"}, {"t", "mc", "TEXT"}, {"t", "v", "REAL"}, {"T", "v", "REAL"},
        {"t", "V", ""},         {"t", "nosuch", ""}, {"nosuch", "v", ""}, {"u", "a", ""},
        {"u", "b", "DECIMAL(10,2)"},
    };
    for (const Case &c : before)
        EXPECT_EQ(db.columnType(QString::fromUtf8(c.table), QString::fromUtf8(c.column)), QString::fromUtf8(c.type))
            << c.table << "." << c.column;
    ASSERT_TRUE(db.addColumnIfMissing(QStringLiteral("t"), QStringLiteral("税率"), QStringLiteral("REAL DEFAULT 0")));
    ASSERT_TRUE(db.execScript(QStringLiteral("DROP TABLE u; CREATE TABLE u (a TEXT, b INTEGER);")));
    EXPECT_EQ(db.columnType(QStringLiteral("t"), QStringLiteral("税率")), QStringLiteral("REAL"));
    EXPECT_EQ(db.columnType(QStringLiteral("u"), QStringLiteral("a")), QStringLiteral("TEXT"));
    EXPECT_EQ(db.columnType(QStringLiteral("u"), QStringLiteral("b")), QStringLiteral("INTEGER"));
}

TEST(Database, BackupWritesACompleteCopy)
{
    TestHome home;
    Database db = makeDatabase(home);
    Statement insert = db.prepare(QStringLiteral("INSERT INTO t (mc, v) VALUES (?, ?)"));
    for (int i = 0; i < 100; ++i) {
        insert.reset();
        insert.bindAll({QStringLiteral("row%1").arg(i), i * 1.5});
        ASSERT_TRUE(insert.exec());
    }
    const QString target = home.file(QStringLiteral("copy.db"));
    ASSERT_TRUE(db.backupTo(target));
    Database copy;
    ASSERT_TRUE(copy.open(target));
    EXPECT_EQ(copy.queryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 100);
    EXPECT_DOUBLE_EQ(copy.queryValue(QStringLiteral("SELECT sum(v) FROM t")).toDouble(), 1.5 * 4950);
}

TEST(Database, EscapeLike)
{
    EXPECT_EQ(escapeLike(QStringLiteral("10%_a\\b")), QStringLiteral("10\\%\\_a\\\\b"));
}

TEST(Database, RepeatedStatementsAreReusedSafely)
{
    TestHome home;
    Database db = makeDatabase(home);
    const QString insert = QStringLiteral("INSERT INTO t (mc, v) VALUES (?, ?)");
    // The same SQL lent out by the cache while it runs again: the second use
    // gets a statement of its own.
    Statement held = db.prepareCached(insert);
    held.bindAll({QStringLiteral("a"), 1.0});
    ASSERT_TRUE(db.exec(insert, {QStringLiteral("b"), 2.0}));
    ASSERT_TRUE(held.exec());
    held = Statement();
    for (int i = 0; i < 300; ++i)   // more distinct texts than the cache keeps
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE t SET v = v + %1 WHERE id < 0").arg(i)));
    ASSERT_TRUE(db.exec(insert, {QStringLiteral("c"), 3.0}));
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT group_concat(mc, '') FROM t")).toString(), QStringLiteral("bac"));

    // A kept column list follows a schema change.
    EXPECT_FALSE(db.hasColumn(QStringLiteral("t"), QStringLiteral("单价")));
    ASSERT_TRUE(db.addColumnIfMissing(QStringLiteral("t"), QStringLiteral("单价"), QStringLiteral("REAL")));
    EXPECT_TRUE(db.hasColumn(QStringLiteral("t"), QStringLiteral("单价")));

    // Closing with statements in the cache releases the file.
    db.close();
    EXPECT_TRUE(QFile::remove(home.file(QStringLiteral("t.db"))));
}

TEST(Database, CountsTheWriteTransactionsItCommitsAndNothingElse)
{
    TestHome home;
    const auto insert = [](Database &db) { EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO t (mc) VALUES ('a')"))); };
    struct Case
    {
        const char *what;
        std::function<void(Database &)> run;
        quint64 commits;
        int rows;
    };
    const Case cases[] = {
        {"a read", [](Database &db) { db.queryRows(QStringLiteral("SELECT * FROM t")); }, 0, 0},
        {"a write of its own", insert, 1, 1},
        {"a failed write",
         [](Database &db) { EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO t (id) VALUES ('x')"))); }, 0, 0},
        {"two writes in one transaction",
         [&](Database &db) {
             Transaction transaction(db);
             insert(db);
             insert(db);
             EXPECT_TRUE(transaction.commit());
         },
         1, 2},
        {"a transaction rolled back",
         [&](Database &db) {
             Transaction transaction(db);
             insert(db);
         },
         0, 0},
        {"a nested transaction committed inside one rolled back",
         [&](Database &db) {
             Transaction outer(db);
             {
                 Transaction inner(db);
                 insert(db);
                 EXPECT_TRUE(inner.commit());
             }
             outer.rollback();
         },
         0, 0},
        {"a nested transaction rolled back inside one committed",
         [&](Database &db) {
             Transaction outer(db);
             insert(db);
             {
                 Transaction inner(db);
                 insert(db);
             }
             EXPECT_TRUE(outer.commit());
         },
         1, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Database db = makeDatabase(home, QStringLiteral("c%1.db").arg(n++));
        const quint64 serial = db.connectionSerial();
        const quint64 before = db.committedWrites();
        c.run(db);
        EXPECT_EQ(db.committedWrites() - before, c.commits);
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), c.rows);
        // Opened again, it is another connection, counting from nothing.
        const QString path = db.path();
        ASSERT_TRUE(db.open(path));
        EXPECT_NE(db.connectionSerial(), serial);
        EXPECT_EQ(db.committedWrites(), 0u);
    }
}

TEST(Database, AnOutsideQueryRunsOnlyAsOneReadOnlySelect)
{
    TestHome home;
    Database db = makeDatabase(home);
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t (mc, v) VALUES ('甲', 1.5), ('乙', 2), ('甲', 3)")));
    const QString attached = home.file(QStringLiteral("other.db"));
    const quint64 writesBefore = db.committedWrites();

    const struct
    {
        QString sql;
        const char *reason;
    } refused[] = {
        {QStringLiteral("delete from t"), "DELETE"},
        {QStringLiteral("update t set v = 0"), "UPDATE"},
        {QStringLiteral("insert into t (mc) values ('丙')"), "INSERT"},
        {QStringLiteral("select * from t; delete from t"), "多于一条SQL语句"},
        {QStringLiteral("select * from t;select 1"), "多于一条SQL语句"},
        {QStringLiteral("select * from t; -- x\n drop table t"), "多于一条SQL语句"},
        {QStringLiteral("attach database '%1' as other").arg(attached), "ATTACH"},
        {QStringLiteral("pragma writable_schema = 1"), "PRAGMA"},
        {QStringLiteral("select * from pragma_table_info('t')"), "查询被拒绝"},
        {QStringLiteral("drop table t"), "不能使用"},
        {QStringLiteral("create table u (a)"), "不能使用"},
        {QStringLiteral("with d as (select 1) delete from t"), "DELETE"},
        {QStringLiteral("explain select * from t"), "不是只读的SELECT语句"},
        {QStringLiteral("begin"), "事务"},
        {QStringLiteral("  ;  "), "没有SQL语句"},
    };
    for (const auto &c : refused) {
        QVector<QVariantList> rows {{1}};
        QString error;
        EXPECT_FALSE(db.queryReadOnly(c.sql, {}, &rows)) << c.sql.toStdString();
        EXPECT_FALSE(db.queryReadOnly(c.sql, {}, &rows, nullptr, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.sql.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(rows.isEmpty()) << c.sql.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(attached));
    EXPECT_EQ(db.queryRows(QStringLiteral("SELECT mc, v FROM t ORDER BY id")),
              (QVector<QVariantList> {{QStringLiteral("甲"), 1.5}, {QStringLiteral("乙"), 2.0}, {QStringLiteral("甲"), 3.0}}));
    EXPECT_FALSE(db.queryValue(QStringLiteral("PRAGMA writable_schema")).toBool());
    EXPECT_EQ(db.committedWrites(), writesBefore);

    // The guard goes with the query: the program's own writes go on.
    EXPECT_TRUE(db.exec(QStringLiteral("UPDATE t SET v = v + 1 WHERE mc = ?"), {QStringLiteral("乙")}));

    QVector<QVariantList> rows;
    QStringList columns;
    QString error;
    ASSERT_TRUE(db.queryReadOnly(QStringLiteral("select mc, sum(v) as 合计 from t where mc = ?1 group by mc; -- 表三\n"),
                                 {QStringLiteral("甲")}, &rows, &columns, &error))
        << error.toStdString();
    EXPECT_EQ(columns, (QStringList {QStringLiteral("mc"), QStringLiteral("合计")}));
    EXPECT_EQ(rows, (QVector<QVariantList> {{QStringLiteral("甲"), 4.5}}));
    ASSERT_TRUE(db.queryReadOnly(QStringLiteral("SELECT v FROM t WHERE mc = ? ORDER BY v"), {QStringLiteral("乙")}, &rows));
    EXPECT_EQ(rows, (QVector<QVariantList> {{3.0}}));
    EXPECT_FALSE(db.queryReadOnly(QStringLiteral("select 无此列 from t"), {}, &rows, nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no such column"))) << error.toStdString();
}

// Text goes in and comes back exactly, whatever its length and script:
// short values, values just either side of the length encoded on the stack
// (84 and 85 characters of three UTF-8 bytes each), long ones, characters
// outside the basic plane, and a value of another type bound as its text.
TEST(Database, BoundTextComesBackExactly)
{
    TestHome home;
    Database db = makeDatabase(home);
    const QString cable = QString::fromUtf8("光");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xA1"); // one character, two UTF-16 units, four bytes
    const struct
    {
        const char *name;
        QVariant value;
        QString expected;
    } cases[] = {
        {"empty", QString(), QString()},
        {"ascii", QStringLiteral("TXL1-001"), QStringLiteral("TXL1-001")},
        {"84 wide", cable.repeated(84), cable.repeated(84)},
        {"85 wide", cable.repeated(85), cable.repeated(85)},
        {"long", QStringLiteral("GYTA-").repeated(300), QStringLiteral("GYTA-").repeated(300)},
        {"outside the basic plane", QString(emoji.repeated(64) + cable), emoji.repeated(64) + cable},
        {"two bytes a character", QString::fromUtf8("m²×°é"), QString::fromUtf8("m²×°é")},
        {"one, two, three and four bytes", QString(QStringLiteral("a") + QString::fromUtf8("é") + cable + emoji),
         QString(QStringLiteral("a") + QString::fromUtf8("é") + cable + emoji)},
        {"not a string", QVariant(QChar(0x5149)), cable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t (mc) VALUES (?)"), {c.value}));
        const QVariant back = db.queryValue(QStringLiteral("SELECT mc FROM t WHERE id = ?"), {db.lastInsertId()});
        EXPECT_EQ(back.toString(), c.expected);
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT length(mc) FROM t WHERE id = ?"), {db.lastInsertId()}).toInt(),
                  c.expected.toUcs4().size());
    }
}

// Bound text is handed to SQLite where the statement keeps it, not copied:
// it must still be there, and unchanged, when the statement runs, whatever
// happened to the statement's other values or to the statement itself in
// between. Empty text stays text, apart from NULL.
TEST(Database, TextLentToSqliteIsThereWhenTheStatementRuns)
{
    TestHome home;
    Database db = makeDatabase(home);
    ASSERT_TRUE(db.execScript(QStringLiteral("CREATE TABLE wide (a, b, c, d, e, f, g, h, i);")));
    const QString insert = QStringLiteral("INSERT INTO wide VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    const QString cable = QString::fromUtf8("光缆");
    const auto stored = [&db]() {
        const QVector<QVariantList> rows = db.queryRows(QStringLiteral(
            "SELECT quote(a), quote(b), quote(i) FROM wide ORDER BY rowid DESC LIMIT 1"));
        return rows.value(0);
    };
    const auto quoted = [](const QString &text) { return QVariant(QLatin1Char('\'') + text + QLatin1Char('\'')); };

    // The first value bound, then one far beyond it: the second makes room
    // for more values and must not move the first.
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "lent by the cache" : "prepared on its own");
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM wide")));
        Statement statement = cached ? db.prepareCached(insert) : db.prepare(insert);
        statement.bindText(1, cable);
        statement.bindText(9, QStringLiteral("TXL1-001"));
        ASSERT_TRUE(statement.exec());
        EXPECT_EQ(stored(), (QVariantList {quoted(cable), QStringLiteral("NULL"), quoted(QStringLiteral("TXL1-001"))}));

        // A longer text in the same place, the other values left bound.
        statement.bindText(1, cable.repeated(200));
        ASSERT_TRUE(statement.exec());
        EXPECT_EQ(stored(), (QVariantList {quoted(cable.repeated(200)), QStringLiteral("NULL"),
                                           quoted(QStringLiteral("TXL1-001"))}));

        // Bound, then moved out of the variable that bound it, which is gone
        // when the statement runs.
        statement.reset();
        Statement moved = [&]() {
            Statement binding = cached ? db.prepareCached(insert) : db.prepare(insert);
            binding.bindText(2, QString());
            binding.bind(9, QString::fromUtf8("m²"));
            return Statement(std::move(binding));
        }();
        ASSERT_TRUE(moved.exec());
        EXPECT_EQ(stored(), (QVariantList {QStringLiteral("NULL"), QStringLiteral("''"), quoted(QString::fromUtf8("m²"))}));
    }

    // The kinds bound and read without a QVariant, NULL among them.
    Statement typed = db.prepare(QStringLiteral("SELECT ?1, ?2, ?3, ?4, typeof(?4), typeof(?5)"));
    typed.bindText(1, QString::fromUtf8("人工费"));
    typed.bindNumber(2, 0.1);
    typed.bindInteger(3, 10000000000LL);
    typed.bindNull(4);
    typed.bindText(5, QString());
    ASSERT_TRUE(typed.next());
    EXPECT_EQ(typed.text(0), QString::fromUtf8("人工费"));
    EXPECT_EQ(typed.number(1), 0.1);
    EXPECT_EQ(typed.integer(2), 10000000000LL);
    EXPECT_TRUE(typed.text(3).isNull());
    EXPECT_EQ(typed.number(3), 0.0);
    EXPECT_EQ(typed.text(4), QStringLiteral("null"));
    EXPECT_EQ(typed.text(5), QStringLiteral("text"));
}

// A statement the cache lends again carries nothing of its last run: a
// value the new run does not bind is NULL, whichever way it is run.
TEST(Database, AValueARunDoesNotBindIsNull)
{
    TestHome home;
    Database db = makeDatabase(home);
    const QString insert = QStringLiteral("INSERT INTO t (mc, v) VALUES (?, ?)");
    const QString find = QStringLiteral("SELECT count(*) FROM t WHERE mc IS ? AND v IS ?");
    ASSERT_TRUE(db.exec(insert, {QStringLiteral("a"), 1.5}));
    ASSERT_TRUE(db.exec(insert, {QStringLiteral("b")}));
    ASSERT_TRUE(db.exec(insert));
    {
        Statement lent = db.prepareCached(insert);
        lent.bind(2, 2.5);
        ASSERT_TRUE(lent.exec());
    }
    {
        Statement lent = db.prepareCached(insert);
        lent.bind(1, QStringLiteral("c"));
        ASSERT_TRUE(lent.exec());
        lent.reset();
        lent.bind(1, QStringLiteral("d"));
        ASSERT_TRUE(lent.exec());
    }
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT group_concat(ifnull(mc, '-') || ':' || ifnull(v, '-'), ' ') FROM t "
                                           "ORDER BY id")).toString(),
              QStringLiteral("a:1.5 b:- -:- -:2.5 c:- d:-"));
    EXPECT_EQ(db.queryValue(find, {QStringLiteral("a"), 1.5}).toInt(), 1);
    EXPECT_EQ(db.queryValue(find, {QStringLiteral("b")}).toInt(), 1);
    EXPECT_EQ(db.queryValue(find).toInt(), 1);
    EXPECT_EQ(db.queryRows(find, {QStringLiteral("c")}).value(0).value(0).toInt(), 1);
}

// The same SQL text run again while its first run is still open (a lookup
// inside the loop over the rows of the same query) gets a statement of its
// own: neither run disturbs the other, and both go on being reused.
TEST(Database, SqlRunWhileTheSameTextIsOpenGetsItsOwnStatement)
{
    TestHome home;
    Database db = makeDatabase(home);
    for (const char *name : {"a", "b", "c"})
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t (mc) VALUES (?)"), {QString::fromLatin1(name)}));
    const QString sql = QStringLiteral("SELECT mc FROM t WHERE id >= ? ORDER BY id");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QStringList pairs;
        Statement outer = db.prepareCached(sql);
        outer.bind(1, 1);
        while (outer.next()) {
            const QString name = outer.value(0).toString();
            pairs << name + QLatin1Char('/') + db.queryValue(sql, {3}).toString() + QLatin1Char('/') + outer.value(0).toString();
        }
        EXPECT_EQ(pairs.join(QLatin1Char(' ')), QStringLiteral("a/c/a b/c/b c/c/c"));
    }
}

namespace {

// The data version tells a connection that another one committed to its
// file; its own writes and an unchanged file leave the version as it was.
TEST(Database, DataVersionMovesForAnotherConnectionsCommitsOnly)
{
    TestHome home;
    Database db = makeDatabase(home);
    Database other;
    ASSERT_TRUE(other.open(home.file(QStringLiteral("t.db"))));
    const qint64 start = db.dataVersion();
    EXPECT_EQ(db.dataVersion(), start);
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t (mc) VALUES ('own')")));
    EXPECT_EQ(db.dataVersion(), start);
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO t (mc) VALUES ('other')")));
    EXPECT_NE(db.dataVersion(), start);
    db.close();
    EXPECT_EQ(db.dataVersion(), 0);
}

} // namespace

// A recorder sees the tables whose rows were inserted, updated or deleted
// while it lived, named in any case; a table only read, or written after it
// ended, is not among them. Nested recorders each see what was written while
// they lived, and the outer one goes on seeing after the inner one ends.
TEST(Database, TableWritesNamesTheTablesWrittenWhileItLives)
{
    TestHome home;
    Database db = makeDatabase(home);
    ASSERT_TRUE(db.execScript(QStringLiteral("CREATE TABLE b3j (id INTEGER PRIMARY KEY, v REAL);"
                                             "CREATE TABLE b4 (id INTEGER PRIMARY KEY, v REAL);"
                                             "INSERT INTO b3j (v) VALUES (1); INSERT INTO b4 (v) VALUES (2);")));
    {
        TableWrites outer(db);
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM b3j")).toInt(), 1);
        EXPECT_FALSE(outer.wrote(QStringLiteral("b3j")));
        {
            TableWrites inner(db);
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE B3J SET v=3 WHERE id=1")));
            EXPECT_TRUE(inner.wrote(QStringLiteral("b3j")));
            EXPECT_TRUE(outer.wrote(QStringLiteral("B3j")));
            EXPECT_FALSE(inner.wrote(QStringLiteral("b4")));
        }
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM b4 WHERE id=1")));
        EXPECT_TRUE(outer.wrote(QStringLiteral("b4")));
        EXPECT_FALSE(outer.wrote(QStringLiteral("t")));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t (mc) VALUES ('a')")));
        EXPECT_TRUE(outer.wrote(QStringLiteral("t")));
    }
    TableWrites after(db);
    EXPECT_FALSE(after.wrote(QStringLiteral("t")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE t SET v=1")));
    EXPECT_TRUE(after.wrote(QStringLiteral("t")));
}
