#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Quadrel {

class Database;

// The text values bound to one statement, encoded once and lent to SQLite
// without a copy of its own: each parameter keeps its buffer, grown but
// never moved while bound, until the statement is finalised.
class BoundTexts
{
public:
    // A buffer of at least size bytes for parameter index (from 1); what it
    // held before is gone.
    char *buffer(int index, int size);

private:
    struct Buffer
    {
        std::unique_ptr<char[]> bytes;
        int capacity = 0;
    };
    std::vector<Buffer> m_buffers;
};

// A prepared statement a database's cache keeps, shared with the Statement
// it is lent to, so that giving it back needs no lookup.
struct CachedStatementSlot
{
    sqlite3_stmt *stmt = nullptr;
    bool inUse = false;
    // False once the cache has let it go (cleared, closed): the Statement
    // that has it then finalises it when done.
    bool cached = true;
    // The last borrower's values are still bound: the next borrower clears
    // them unless it binds every parameter anew.
    bool bindingsLeft = false;
    // Outlives the borrowers, as the values left bound point into it.
    BoundTexts texts;
};

// A prepared statement. Values always travel as bound parameters; SQL text
// never carries data. Reuse one Statement for many rows (reset + bind).
class Statement
{
public:
    Statement() = default;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    bool isValid() const { return m_stmt != nullptr; }

    // Parameters are numbered from 1, as SQLite numbers them.
    void bind(int index, const QVariant &value);
    void bindAll(const QVariantList &values);
    // The same for a value of known type, without a QVariant made for it:
    // for the statements that run for every row written.
    void bindText(int index, QStringView text);
    void bindNumber(int index, double value);
    void bindInteger(int index, qint64 value);
    void bindNull(int index);
    // The value in column of source's current row, as it is stored: a row
    // read and written elsewhere keeps its values' types.
    void bindColumn(int index, const Statement &source, int column);
    void reset();

    // Steps once: true while a row is available.
    bool next();
    // Runs to completion (for statements without rows); false on error.
    bool exec(QString *error = nullptr);

    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    QVariantList row() const;
    bool isNull(int column) const;
    // Stored as an integer or a real, not as text, a blob or nothing.
    bool holdsNumber(int column) const;
    // A column of the current row read as one type, as SQLite converts it:
    // NULL reads as empty text and as 0.
    QString text(int column) const;
    // Whether the column holds text, and that text; compared as stored,
    // without making a QString of it.
    bool holdsText(int column, QStringView text) const;
    double number(int column) const;
    qint64 integer(int column) const;

    QString errorString() const { return m_error; }

private:
    friend class Database;
    Statement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}
    BoundTexts &boundTexts();
    void finalize();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    // Stepped since it was last reset: only then does it need a reset
    // before it is bound again.
    bool m_stepped = false;
    QString m_error;
    // A statement lent by the database's cache goes back to it instead of
    // being finalised.
    std::shared_ptr<CachedStatementSlot> m_cacheSlot;
    // The texts of a statement of its own (none from the cache); finalised
    // before they go.
    std::unique_ptr<BoundTexts> m_ownTexts;
};

// One SQLite database file. Opening never creates a missing file; create()
// is the only way a new file appears. A connection belongs to the thread
// that opened it: SQLite guards it with no lock of its own.
class Database
{
public:
    enum class Access { ReadWrite, ReadOnly };

    Database() = default;
    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    ~Database();

    // Opens an existing database file. Refuses a missing file and a file
    // that is not an SQLite database.
    bool open(const QString &path, QString *error = nullptr, Access access = Access::ReadWrite);
    // Creates a new, empty database; refuses when the file already exists.
    bool create(const QString &path, QString *error = nullptr);
    bool openMemory(QString *error = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    Statement prepare(const QString &sql, QString *error = nullptr) const;
    // As prepare, but the statement comes from (and goes back to) the
    // database's cache of prepared statements, for SQL that runs again and
    // again. The statement must not outlive the database.
    Statement prepareCached(const QString &sql, QString *error = nullptr) const;
    bool exec(const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
    // Runs several statements without parameters (schema scripts).
    bool execScript(const QString &sql, QString *error = nullptr);

    // First field of the first row; an invalid QVariant when there is no row.
    // found (when given) tells "no row" apart from a NULL first field.
    QVariant queryValue(const QString &sql, const QVariantList &params = {}, bool *found = nullptr,
                        QString *error = nullptr) const;
    QVector<QVariantList> queryRows(const QString &sql, const QVariantList &params = {},
                                    QString *error = nullptr) const;
    // Runs SQL that does not come from the program (a report template's
    // query) as one read-only SELECT: exactly one statement (blanks, ';' and
    // comments may follow it), one SQLite itself finds read-only, prepared
    // and run under an authorizer that lets it read tables and call
    // functions and nothing else: no write, ATTACH, PRAGMA or transaction.
    // False with the reason when refused or failed, and nothing changed;
    // rows and the result's column names otherwise. Such a query may run
    // for ever: stop, when given, is asked every few thousand SQLite steps
    // while it prepares and runs, and true interrupts it (false, no rows).
    bool queryReadOnly(const QString &sql, const QVariantList &params, QVector<QVariantList> *rows,
                       QStringList *columns = nullptr, QString *error = nullptr,
                       const std::function<bool()> &stop = {}) const;

    qint64 lastInsertId() const;
    int changes() const;

    QStringList tables() const;
    bool hasTable(const QString &table) const;
    QStringList tableColumns(const QString &table) const;
    // The declared type of a column ("REAL", "TEXT") as table_info reports
    // it; empty when it was declared without one or the table has no column
    // of that exact name. Kept with the column list, so asking costs no query.
    QString columnType(const QString &table, const QString &column) const;
    bool hasColumn(const QString &table, const QString &column) const;
    // Adds the column when the table lacks it; declaration is the SQL column
    // type and constraints ("REAL DEFAULT 0"). Table and column come from the
    // program's own fixed lists, never from data.
    bool addColumnIfMissing(const QString &table, const QString &column, const QString &declaration,
                            QString *error = nullptr);

    // Writes a consistent copy of the whole database to target with SQLite's
    // backup API; the target file is replaced. Used for atomic saves. The
    // copy always keeps its changes in a rollback journal, whatever this
    // connection uses, so it opens anywhere, read-only too.
    bool backupTo(const QString &target, QString *error = nullptr) const;

    // Switches a private file to a write-ahead log whose commits do not wait
    // for the disk: a killed program loses nothing committed, a power cut at
    // most the last commits, never the file's consistency. Not for files on
    // a network share (the log needs shared memory) nor the user's own file.
    bool useWriteAheadLog(QString *error = nullptr);

    QString errorString() const;

    // Write transactions committed on this connection since it was opened,
    // whoever wrote them; a transaction rolled back, or one that wrote only
    // the connection's temporary tables, does not count. Tells
    // whether a file was changed since a moment without each writer having
    // to say so.
    quint64 committedWrites() const;
    // Transactions and savepoints rolled back on this connection since it
    // was opened, SQLite's own rollbacks after a failure among them: what a
    // caller remembers having written holds while this stays the same.
    quint64 rollbacks() const;
    // A number no other connection of this process had: tells a connection
    // opened anew apart from the one before it (0 while closed).
    quint64 connectionSerial() const;
    // SQLite's data version: changes when another connection or program
    // commits to the file, not for this connection's own writes (0 while
    // closed).
    qint64 dataVersion() const;
    // True while the connection reads the file now found at path: opened
    // from that path, and the file there not since removed, renamed or
    // replaced by another one (a copy put over it).
    bool readsFileAt(const QString &path) const;

private:
    bool openWithFlags(const QString &path, int flags, QString *error);
    bool verifyIsDatabase(QString *error);
    // exec, queryValue and queryRows reuse their prepared statements: the
    // same SQL text run again (an entry per row, a lookup per material)
    // skips SQLite's parsing and planning.
    // bound: how many values the borrower binds from the first parameter
    // on, or -1 when it does not say (then nothing is left bound).
    Statement cachedStatement(const QString &sql, QString *error, int bound = -1) const;
    Statement lend(const std::shared_ptr<CachedStatementSlot> &slot, int bound) const;
    void clearCache() const;

    // The statements used last, by where their SQL text lives: the same
    // text object run again (a literal in a loop) finds its statement
    // without hashing the text. Each keeps its text alive, so an address
    // seen again is the same text.
    struct RecentStatement
    {
        QString sql;
        std::shared_ptr<CachedStatementSlot> slot;
    };
    static constexpr int RecentCount = 64;

    sqlite3 *m_db = nullptr;
    QString m_path;
    int m_savepointDepth = 0;
    // The savepoint (its depth, from 0) that holds the writes of a joined
    // step that failed: it may only be rolled back. -1 when none.
    int m_failedStepDepth = -1;
    // Kept off the object, so that SQLite's commit hook finds it after a move.
    struct CommitCount
    {
        quint64 serial = 0;
        quint64 commits = 0;
        quint64 rollbacks = 0;
        sqlite3 *handle = nullptr;
    };
    std::unique_ptr<CommitCount> m_commitCount;
    mutable QHash<QString, std::shared_ptr<CachedStatementSlot>> m_cache;
    mutable std::array<RecentStatement, RecentCount> m_recent;
    // Column lists (names and declared types) by table, valid while the
    // schema version stays the same.
    struct TableShape
    {
        QStringList names;
        QStringList types;
    };
    const TableShape &tableShape(const QString &table) const;
    mutable QHash<QString, TableShape> m_columns;
    mutable qint64 m_columnsSchemaVersion = -1;
    friend class Transaction;
    friend class Statement;
};

// RAII transaction: rolls back unless commit() was called. Nests through
// savepoints, so a procedure that opens its own transaction may be called
// inside a user action's transaction.
//
// A step made with JoinCaller is itself the transaction when nothing is
// open, and a step of the caller's transaction when the caller opened one
// with a Transaction: then it opens no savepoint of its own, whose undo copy
// of every page it writes would cost more than the step's writes. A joined
// step that ends without commit, having written rows, leaves them to the
// caller, whose savepoint can then only roll back: its commit rolls back and
// fails, so nothing of the failed step is ever kept.
class Transaction
{
public:
    enum Nesting { OwnSavepoint, JoinCaller };

    explicit Transaction(Database &db, Nesting nesting = OwnSavepoint);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit(QString *error = nullptr);
    void rollback();

private:
    Database &m_db;
    QString m_name;
    bool m_active = false;
    // The savepoint began the connection's transaction: rolling it back ends
    // that transaction with ROLLBACK, not with a commit of nothing.
    bool m_outermost = false;
    // A step of the caller's transaction, without a savepoint of its own,
    // and the connection's count of changed rows when it began: a step that
    // ends without commit having changed nothing leaves nothing to undo.
    bool m_joined = false;
    qint64 m_changesAtJoin = 0;
};

// The tables whose rows were inserted, updated or deleted on a connection
// while this lives, whoever wrote them: tells a window whether the table it
// shows needs reading again after a command, without each writer having to
// say what it wrote. A table emptied by a DELETE without a WHERE clause is
// not seen (SQLite reports no rows for it); the program's own tables are
// always deleted from by item. Recorders nest: each sees every write made
// while it lives.
class TableWrites
{
public:
    explicit TableWrites(Database &db);
    ~TableWrites();
    TableWrites(const TableWrites &) = delete;
    TableWrites &operator=(const TableWrites &) = delete;

    // Compared without case, as SQLite names tables.
    bool wrote(const QString &table) const;

private:
    static void written(void *self, int operation, const char *database, const char *table, long long row);

    sqlite3 *m_handle;
    void *m_previous;
    QSet<QByteArray> m_tables;
};

// Quotes an identifier from the program's own fixed lists (table and column
// names), for the places where SQL cannot bind a name.
QString quoteIdentifier(const QString &name);

// Escapes % and _ (and the escape character itself) for LIKE ... ESCAPE '\'.
QString escapeLike(const QString &text);

} // namespace Quadrel
