#include "platform/db/database.h"

#include "platform/base/errortext.h"
#include "platform/db/rawstatement.h"
#include "platform/numbers/rounding.h"

#include <algorithm>
#include <type_traits>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace Quadrel {

namespace {

// A fault of the file or the disk, which the user can act on, is said in the
// program's language, SQLite's own words following for whoever looks
// further; a fault of a statement keeps SQLite's words, which name the table
// or column.
QString sqliteMessage(sqlite3 *db)
{
    if (!db)
        return QStringLiteral("数据库没有打开");
    const QString own = QString::fromUtf8(sqlite3_errmsg(db));
    QString said;
    switch (sqlite3_errcode(db)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        said = QStringLiteral("数据库文件正被其他程序使用");
        break;
    case SQLITE_NOTADB:
        said = QStringLiteral("不是数据库文件");
        break;
    case SQLITE_CORRUPT:
        said = QStringLiteral("数据库文件已损坏");
        break;
    case SQLITE_FULL:
        said = QStringLiteral("磁盘已满");
        break;
    case SQLITE_IOERR:
        said = QStringLiteral("读写磁盘出错");
        break;
    case SQLITE_READONLY:
        said = QStringLiteral("数据库文件只读,不能写入");
        break;
    case SQLITE_CANTOPEN:
        said = QStringLiteral("无法打开数据库文件");
        break;
    case SQLITE_PERM:
        said = QStringLiteral("没有访问数据库文件的权限");
        break;
    default:
        return own;
    }
    return said + QStringLiteral("（") + own + QStringLiteral("）");
}

// SQLite calls it for every write transaction about to commit; never for a
// transaction that only read or that is rolled back.
// Only a commit that wrote a file counts: the connection's temporary tables
// (what is stale, a computation's scratch lists) are no change of a project.
bool wroteFile(sqlite3 *db)
{
    for (int i = 0; const char *schema = sqlite3_db_name(db, i); ++i) {
        if (i != 1 && sqlite3_txn_state(db, schema) == SQLITE_TXN_WRITE)
            return true;
    }
    return false;
}

// The schema version is asked before every use of the kept column lists: a
// statement kept prepared per connection and read raw, so that a column
// check costs no more than the lookup it saves.
std::mutex schemaVersionMutex;
std::unordered_map<sqlite3 *, sqlite3_stmt *> schemaVersionStatements;

qint64 schemaVersion(sqlite3 *db)
{
    if (!db)
        return -1;
    const std::lock_guard<std::mutex> lock(schemaVersionMutex);
    sqlite3_stmt *&statement = schemaVersionStatements[db];
    if (!statement && sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
        schemaVersionStatements.erase(db);
        return -1;
    }
    const qint64 version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_reset(statement);
    return version;
}

void forgetSchemaVersion(sqlite3 *db)
{
    const std::lock_guard<std::mutex> lock(schemaVersionMutex);
    const auto found = schemaVersionStatements.find(db);
    if (found == schemaVersionStatements.end())
        return;
    sqlite3_finalize(found->second);
    schemaVersionStatements.erase(found);
}

quint64 nextConnectionSerial()
{
    static std::atomic<quint64> serial {0};
    return ++serial;
}

} // namespace

// ---------------------------------------------------------------- Statement

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db),
      m_stmt(other.m_stmt),
      m_stepped(other.m_stepped),
      m_error(std::move(other.m_error)),
      m_cacheSlot(std::move(other.m_cacheSlot)),
      m_ownTexts(std::move(other.m_ownTexts))
{
    other.m_db = nullptr;
    other.m_stmt = nullptr;
    other.m_cacheSlot.reset();
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        finalize();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_stepped = other.m_stepped;
        m_error = std::move(other.m_error);
        m_cacheSlot = std::move(other.m_cacheSlot);
        m_ownTexts = std::move(other.m_ownTexts);
        other.m_db = nullptr;
        other.m_stmt = nullptr;
        other.m_cacheSlot.reset();
    }
    return *this;
}

Statement::~Statement()
{
    finalize();
}

void Statement::finalize()
{
    if (m_stmt && m_cacheSlot && m_cacheSlot->cached && m_cacheSlot->stmt == m_stmt) {
        // Its values are cleared by the next borrower, and only when that
        // one does not bind them all anew: most statements run again with
        // every value bound.
        if (m_stepped)
            sqlite3_reset(m_stmt);
        m_cacheSlot->bindingsLeft = true;
        m_cacheSlot->inUse = false;
    } else if (m_stmt) {
        sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
    m_stepped = false;
    m_cacheSlot.reset();
    m_ownTexts.reset();
}

char *BoundTexts::buffer(int index, int size)
{
    if (index >= int(m_buffers.size()))
        m_buffers.resize(size_t(index) + 1);
    Buffer &buffer = m_buffers[size_t(index)];
    if (!buffer.bytes || buffer.capacity < size) {
        // SQLite may still point at the old bytes until this parameter is
        // bound again, which the caller does next; it never reads them.
        const int capacity = std::max(size, 32);
        buffer.bytes = std::make_unique<char[]>(size_t(capacity));
        buffer.capacity = capacity;
    }
    return buffer.bytes.get();
}

BoundTexts &Statement::boundTexts()
{
    if (m_cacheSlot)
        return m_cacheSlot->texts;
    if (!m_ownTexts)
        m_ownTexts = std::make_unique<BoundTexts>();
    return *m_ownTexts;
}

void Statement::bind(int index, const QVariant &value)
{
    if (!m_stmt)
        return;
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(m_stmt, index);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(m_stmt, index, static_cast<sqlite3_int64>(value.toULongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: {
        // Stored as text that sorts in time order, as date columns are read back.
        const QByteArray text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate: {
        const QByteArray text = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString:
        bindText(index, *static_cast<const QString *>(value.constData()));
        break;
    default:
        bindText(index, value.toString());
        break;
    }
}

void Statement::bindText(int index, QStringView text)
{
    // Codes, names and units, bound for every row written: encoded into the
    // statement's own buffer for the parameter and handed to SQLite as they
    // lie there, so that no copy is made and nothing is allocated once the
    // buffers have grown. The buffer stays put until the parameter is bound
    // again or the statement finalised, which is all SQLite asks.
    if (!m_stmt)
        return;
    char *buffer = boundTexts().buffer(index, int(text.size()) * 3);
    int n = 0;
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            buffer[n++] = char(u);
        } else if (u < 0x800) {
            buffer[n++] = char(0xC0 | (u >> 6));
            buffer[n++] = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            plain = false;
            break;
        } else {
            buffer[n++] = char(0xE0 | (u >> 12));
            buffer[n++] = char(0x80 | ((u >> 6) & 0x3F));
            buffer[n++] = char(0x80 | (u & 0x3F));
        }
    }
    if (!plain) {
        // A character beyond the BMP, or half of one: the encoder knows what
        // to make of a half.
        QStringEncoder encoder(QStringEncoder::Utf8);
        buffer = boundTexts().buffer(index, int(encoder.requiredSpace(text.size())));
        n = int(encoder.appendToBuffer(buffer, text) - buffer);
    }
    sqlite3_bind_text(m_stmt, index, buffer, n, SQLITE_STATIC);
}

void Statement::bindNumber(int index, double value)
{
    if (m_stmt)
        sqlite3_bind_double(m_stmt, index, value);
}

void Statement::bindInteger(int index, qint64 value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
}

void Statement::bindNull(int index)
{
    if (m_stmt)
        sqlite3_bind_null(m_stmt, index);
}

void Statement::bindColumn(int index, const Statement &source, int column)
{
    if (m_stmt && source.m_stmt)
        sqlite3_bind_value(m_stmt, index, sqlite3_column_value(source.m_stmt, column));
}

void Statement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

void Statement::reset()
{
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_stepped = false;
    m_error.clear();
}

bool Statement::next()
{
    if (!m_stmt)
        return false;
    m_stepped = true;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = sqliteMessage(m_db);
    return false;
}

bool Statement::exec(QString *error)
{
    if (!m_stmt) {
        setError(error, m_error.isEmpty() ? QStringLiteral("无效的SQL语句") : m_error);
        return false;
    }
    int rc;
    do {
        rc = sqlite3_step(m_stmt);
    } while (rc == SQLITE_ROW);
    const bool ok = rc == SQLITE_DONE;
    if (!ok) {
        m_error = sqliteMessage(m_db);
        setError(error, m_error);
    }
    sqlite3_reset(m_stmt);
    m_stepped = false;
    return ok;
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int column) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, column)) : QString();
}

QVariant Statement::value(int column) const
{
    return m_stmt ? columnValue(m_stmt, column) : QVariant();
}

QVariantList Statement::row() const
{
    QVariantList values;
    const int n = columnCount();
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.append(value(i));
    return values;
}

bool Statement::isNull(int column) const
{
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

bool Statement::holdsNumber(int column) const
{
    if (!m_stmt)
        return false;
    const int type = sqlite3_column_type(m_stmt, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

QString Statement::text(int column) const
{
    return m_stmt ? columnText(m_stmt, column) : QString();
}

bool Statement::holdsText(int column, QStringView text) const
{
    if (!m_stmt || sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return false;
    const auto *stored = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QAnyStringView::equal(QUtf8StringView(stored, sqlite3_column_bytes(m_stmt, column)), text);
}

double Statement::number(int column) const
{
    return m_stmt ? sqlite3_column_double(m_stmt, column) : 0;
}

qint64 Statement::integer(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

// ----------------------------------------------------------------- Database

Database::Database(Database &&other) noexcept
    : m_db(other.m_db),
      m_path(std::move(other.m_path)),
      m_savepointDepth(other.m_savepointDepth),
      m_failedStepDepth(other.m_failedStepDepth),
      m_commitCount(std::move(other.m_commitCount)),
      m_cache(std::move(other.m_cache)),
      m_recent(std::move(other.m_recent))
{
    other.m_db = nullptr;
    other.m_savepointDepth = 0;
    other.m_failedStepDepth = -1;
    other.m_cache.clear();
    other.m_recent = {};
}

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = other.m_db;
        m_path = std::move(other.m_path);
        m_savepointDepth = other.m_savepointDepth;
        m_failedStepDepth = other.m_failedStepDepth;
        m_commitCount = std::move(other.m_commitCount);
        m_cache = std::move(other.m_cache);
        m_recent = std::move(other.m_recent);
        m_columns.clear();
        m_columnsSchemaVersion = -1;
        other.m_db = nullptr;
        other.m_savepointDepth = 0;
        other.m_failedStepDepth = -1;
        other.m_cache.clear();
        other.m_recent = {};
    }
    return *this;
}

Database::~Database()
{
    close();
}

namespace {

// cent(x): x to the cent as every amount of the program is rounded (half
// away from zero on the decimal value), for statements that write amounts
// set-wise; SQLite's own round() works on the binary value. NULL stays NULL.
void centFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_double(context, Quadrel::roundHalfAway(sqlite3_value_double(args[0]), 2));
}

} // namespace

bool Database::openWithFlags(const QString &path, int flags, QString *error)
{
    // SQLite keeps statistics of its memory under a process-wide lock,
    // taken for every allocation of every statement; nothing here reads
    // them. Only settable before SQLite first starts: later it stays on.
    static const bool noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(noMemoryStatistics);
    close();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, sqliteMessage(db));
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    m_path = path;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 2000);
    sqlite3_create_function(m_db, "cent", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            centFunction, nullptr, nullptr);
    // Every computation nests savepoints; their undo pages spilled to a
    // temporary file cost a write for each page a statement touches, which
    // made half of an item's 造价计算. Memory holds them for our sizes.
    sqlite3_exec(m_db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    m_commitCount = std::make_unique<CommitCount>();
    m_commitCount->serial = nextConnectionSerial();
    m_commitCount->handle = m_db;
    sqlite3_commit_hook(
        m_db,
        [](void *data) {
            auto *count = static_cast<CommitCount *>(data);
            if (wroteFile(count->handle))
                ++count->commits;
            return 0;
        },
        m_commitCount.get());
    sqlite3_rollback_hook(
        m_db, [](void *data) { ++static_cast<CommitCount *>(data)->rollbacks; }, m_commitCount.get());
    return true;
}

bool Database::verifyIsDatabase(QString *error)
{
    // SQLite opens any file lazily; reading the schema is what tells a
    // foreign file apart.
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        setError(error, message ? QString::fromUtf8(message) : sqliteMessage(m_db));
        sqlite3_free(message);
        close();
        return false;
    }
    return true;
}

bool Database::open(const QString &path, QString *error, Access access)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        close();
        setError(error, QStringLiteral("文件不存在：%1").arg(path));
        return false;
    }
    // A connection is only ever used by the thread that opened it: SQLite's
    // own mutex would lock and unlock on every bind and every column read.
    const int flags = (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
                      | SQLITE_OPEN_NOMUTEX;
    if (!openWithFlags(path, flags, error))
        return false;
    return verifyIsDatabase(error);
}

bool Database::create(const QString &path, QString *error)
{
    if (QFileInfo::exists(path)) {
        close();
        setError(error, QStringLiteral("文件已存在：%1").arg(path));
        return false;
    }
    if (!openWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, error))
        return false;
    // Writes the header now, so the new file is a database even while empty.
    return execScript(QStringLiteral("PRAGMA user_version=0; VACUUM;"), error);
}

bool Database::openMemory(QString *error)
{
    return openWithFlags(QStringLiteral(":memory:"),
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX, error);
}

void Database::close()
{
    clearCache();
    forgetSchemaVersion(m_db);
    m_columns.clear();
    m_columnsSchemaVersion = -1;
    if (m_db) {
        // Statements still alive elsewhere keep the handle; close_v2 defers,
        // and the count they would report to is going.
        sqlite3_commit_hook(m_db, nullptr, nullptr);
        sqlite3_rollback_hook(m_db, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
    m_commitCount.reset();
    m_db = nullptr;
    m_path.clear();
    m_savepointDepth = 0;
    m_failedStepDepth = -1;
}

Statement Database::prepare(const QString &sql, QString *error) const
{
    if (!m_db) {
        setError(error, QStringLiteral("数据库没有打开"));
        Statement invalid;
        invalid.m_error = QStringLiteral("数据库没有打开");
        return invalid;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = sqliteMessage(m_db);
        setError(error, message);
        sqlite3_finalize(stmt);
        Statement invalid;
        invalid.m_error = message;
        return invalid;
    }
    return Statement(m_db, stmt);
}

bool Database::exec(const QString &sql, const QVariantList &params, QString *error)
{
    Statement statement = cachedStatement(sql, error, int(params.size()));
    if (!statement.isValid())
        return false;
    statement.bindAll(params);
    return statement.exec(error);
}

bool Database::execScript(const QString &sql, QString *error)
{
    if (!m_db) {
        setError(error, QStringLiteral("数据库没有打开"));
        return false;
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        setError(error, message ? QString::fromUtf8(message) : sqliteMessage(m_db));
        sqlite3_free(message);
        return false;
    }
    return true;
}

QVariant Database::queryValue(const QString &sql, const QVariantList &params, bool *found,
                              QString *error) const
{
    if (found)
        *found = false;
    Statement statement = cachedStatement(sql, error, int(params.size()));
    if (!statement.isValid())
        return {};
    statement.bindAll(params);
    if (!statement.next()) {
        setError(error, statement.errorString());
        return {};
    }
    if (found)
        *found = true;
    return statement.value(0);
}

QVector<QVariantList> Database::queryRows(const QString &sql, const QVariantList &params,
                                          QString *error) const
{
    QVector<QVariantList> rows;
    Statement statement = cachedStatement(sql, error, int(params.size()));
    if (!statement.isValid())
        return rows;
    statement.bindAll(params);
    while (statement.next())
        rows.append(statement.row());
    if (!statement.errorString().isEmpty())
        setError(error, statement.errorString());
    return rows;
}

namespace {

// The one thing an outside query was refused, for the message.
struct ReadOnlyGuard
{
    int refusedAction = 0;
};

int allowOnlyReading(void *data, int action, const char *, const char *, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
        return SQLITE_OK;
    default:
        break;
    }
    auto *guard = static_cast<ReadOnlyGuard *>(data);
    if (!guard->refusedAction)
        guard->refusedAction = action;
    return SQLITE_DENY;
}

QString actionName(int action)
{
    switch (action) {
    case SQLITE_ATTACH:
        return QStringLiteral("ATTACH");
    case SQLITE_DETACH:
        return QStringLiteral("DETACH");
    case SQLITE_PRAGMA:
        return QStringLiteral("PRAGMA");
    case SQLITE_INSERT:
        return QStringLiteral("INSERT");
    case SQLITE_UPDATE:
        return QStringLiteral("UPDATE");
    case SQLITE_DELETE:
        return QStringLiteral("DELETE");
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return QStringLiteral("事务");
    default:
        return QStringLiteral("操作%1").arg(action);
    }
}

// Keeps the authorizer on the connection while the statement is prepared,
// run and finalised (SQLite may prepare it again while it runs).
class AuthorizerScope
{
public:
    AuthorizerScope(sqlite3 *db, ReadOnlyGuard *guard) : m_db(db)
    {
        sqlite3_set_authorizer(m_db, allowOnlyReading, guard);
    }
    ~AuthorizerScope() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }
    AuthorizerScope(const AuthorizerScope &) = delete;
    AuthorizerScope &operator=(const AuthorizerScope &) = delete;

private:
    sqlite3 *m_db;
};

int askToStop(void *stop)
{
    return (*static_cast<const std::function<bool()> *>(stop))() ? 1 : 0;
}

// The stop check of one query, removed however the query ends.
class ProgressScope
{
public:
    ProgressScope(sqlite3 *db, const std::function<bool()> &stop) : m_db(stop ? db : nullptr)
    {
        // A few thousand virtual machine steps take well under a
        // millisecond: often enough for a box to answer at once, rare
        // enough to cost a good query nothing.
        if (m_db)
            sqlite3_progress_handler(m_db, 4000, askToStop, const_cast<std::function<bool()> *>(&stop));
    }
    ~ProgressScope()
    {
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

private:
    sqlite3 *m_db;
};

} // namespace

bool Database::queryReadOnly(const QString &sql, const QVariantList &params, QVector<QVariantList> *rows,
                             QStringList *columns, QString *error, const std::function<bool()> &stop) const
{
    if (rows)
        rows->clear();
    if (columns)
        columns->clear();
    if (!m_db) {
        setError(error, QStringLiteral("数据库没有打开"));
        return false;
    }
    ReadOnlyGuard guard;
    const AuthorizerScope scope(m_db, &guard);
    const ProgressScope progress(m_db, stop);
    const auto refused = [&](const QString &why) {
        setError(error, QStringLiteral("查询被拒绝：") + why);
        return false;
    };
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &raw, &tail) != SQLITE_OK) {
        sqlite3_finalize(raw);
        if (guard.refusedAction)
            return refused(QStringLiteral("只能读取,不能使用") + actionName(guard.refusedAction));
        setError(error, sqliteMessage(m_db));
        return false;
    }
    if (!raw)
        return refused(QStringLiteral("没有SQL语句"));
    Statement statement(m_db, raw);
    // Whatever follows must prepare to nothing: blanks, ';' and comments.
    const char *end = text.constData() + text.size();
    while (tail && tail < end) {
        sqlite3_stmt *next = nullptr;
        const char *after = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), &next, &after);
        const bool another = next != nullptr || rc != SQLITE_OK;
        sqlite3_finalize(next);
        if (another)
            return refused(QStringLiteral("多于一条SQL语句"));
        if (after == tail)
            break;
        tail = after;
    }
    if (!sqlite3_stmt_readonly(raw) || sqlite3_stmt_isexplain(raw))
        return refused(QStringLiteral("不是只读的SELECT语句"));
    if (sqlite3_column_count(raw) == 0)
        return refused(QStringLiteral("查询没有结果列"));

    statement.bindAll(params);
    QVector<QVariantList> result;
    while (statement.next())
        result.append(statement.row());
    if (!statement.errorString().isEmpty()) {
        setError(error, statement.errorString());
        return false;
    }
    if (columns) {
        for (int c = 0; c < statement.columnCount(); ++c)
            columns->append(statement.columnName(c));
    }
    if (rows)
        *rows = std::move(result);
    return true;
}

Statement Database::cachedStatement(const QString &sql, QString *error, int bound) const
{
    // Texts lie a few bytes apart: the address is spread over the slots, so
    // that the thirty-odd statements of one entry do not take each other's.
    const quint64 address = reinterpret_cast<quintptr>(sql.constData());
    RecentStatement &recent = m_recent[((address * 0x9E3779B97F4A7C15ull) >> 58) % RecentCount];
    if (m_db && recent.slot && recent.sql.constData() == sql.constData() && recent.sql.size() == sql.size()
        && recent.slot->cached && !recent.slot->inUse)
        return lend(recent.slot, bound);
    auto it = m_cache.find(sql);
    if (it != m_cache.end() && !(*it)->inUse && m_db) {
        recent = {sql, *it};
        return lend(*it, bound);
    }
    Statement statement = prepare(sql, error);
    if (!statement.isValid() || it != m_cache.end())
        return statement;
    // A bounded cache: text built per call (a table name, a filter) must not
    // pile up statements without end.
    constexpr int MaxCached = 256;
    if (m_cache.size() >= MaxCached)
        clearCache();
    auto slot = std::make_shared<CachedStatementSlot>();
    slot->stmt = statement.m_stmt;
    slot->inUse = true;
    m_cache.insert(sql, slot);
    recent = {sql, slot};
    statement.m_cacheSlot = std::move(slot);
    return statement;
}

Statement Database::lend(const std::shared_ptr<CachedStatementSlot> &slot, int bound) const
{
    if (slot->bindingsLeft && (bound < 0 || bound < sqlite3_bind_parameter_count(slot->stmt)))
        sqlite3_clear_bindings(slot->stmt);
    slot->bindingsLeft = false;
    slot->inUse = true;
    Statement statement(m_db, slot->stmt);
    statement.m_cacheSlot = slot;
    return statement;
}

void Database::clearCache() const
{
    m_recent = {};
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        // A statement still lent out is finalised when it comes back.
        (*it)->cached = false;
        if (!(*it)->inUse)
            sqlite3_finalize((*it)->stmt);
    }
    m_cache.clear();
}

qint64 Database::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

QStringList Database::tables() const
{
    QStringList names;
    const auto rows = queryRows(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY name"));
    for (const QVariantList &row : rows)
        names.append(row.value(0).toString());
    return names;
}

bool Database::hasTable(const QString &table) const
{
    bool found = false;
    queryValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
               {table}, &found);
    return found;
}

Statement Database::prepareCached(const QString &sql, QString *error) const
{
    return cachedStatement(sql, error);
}

const Database::TableShape &Database::tableShape(const QString &table) const
{
    // Reading a table's columns builds SQLite's schema view each time; the
    // schema version tells when a kept list is stale.
    const qint64 version = schemaVersion(m_db);
    if (version != m_columnsSchemaVersion) {
        m_columns.clear();
        m_columnsSchemaVersion = version;
    }
    const QString key = table.toLower();
    const auto known = m_columns.constFind(key);
    if (known != m_columns.constEnd())
        return *known;
    TableShape shape;
    const auto rows =
        queryRows(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), {table});
    for (const QVariantList &row : rows) {
        shape.names.append(row.value(0).toString());
        shape.types.append(row.value(1).toString());
    }
    return *m_columns.insert(key, shape);
}

QStringList Database::tableColumns(const QString &table) const
{
    return tableShape(table).names;
}

QString Database::columnType(const QString &table, const QString &column) const
{
    const TableShape &shape = tableShape(table);
    const qsizetype at = shape.names.indexOf(column);
    return at < 0 ? QString() : shape.types.at(at);
}

bool Database::hasColumn(const QString &table, const QString &column) const
{
    const QStringList columns = tableColumns(table);
    // Callers mostly spell a column as the schema does: the exact match is
    // a plain comparison, the case-blind one walks every character.
    if (columns.contains(column))
        return true;
    for (const QString &name : columns) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool Database::addColumnIfMissing(const QString &table, const QString &column, const QString &declaration,
                                  QString *error)
{
    if (!hasTable(table)) {
        setError(error, QStringLiteral("没有数据表：%1").arg(table));
        return false;
    }
    if (hasColumn(table, column))
        return true;
    QString sql = QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) + QStringLiteral(" ADD COLUMN ")
                  + quoteIdentifier(column);
    if (!declaration.isEmpty())
        sql += QLatin1Char(' ') + declaration;
    return exec(sql, {}, error);
}

bool Database::backupTo(const QString &target, QString *error) const
{
    if (!m_db) {
        setError(error, QStringLiteral("数据库没有打开"));
        return false;
    }
    sqlite3 *dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, sqliteMessage(dest));
        sqlite3_close(dest);
        return false;
    }
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", m_db, "main");
    if (!backup) {
        setError(error, sqliteMessage(dest));
        sqlite3_close(dest);
        return false;
    }
    rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        setError(error, QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close(dest);
        return false;
    }
    // The copied header carries the source's journal mode: a copy of a
    // logged file would need its log and shared memory beside it wherever
    // it goes, and could not be opened read-only from a write-protected place.
    rc = sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, sqliteMessage(dest));
        sqlite3_close(dest);
        return false;
    }
    rc = sqlite3_close(dest);
    if (rc != SQLITE_OK) {
        setError(error, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
}

bool Database::useWriteAheadLog(QString *error)
{
    if (!m_db) {
        setError(error, QStringLiteral("数据库没有打开"));
        return false;
    }
    // The switch itself writes the header through a rollback journal, which
    // at any other setting than OFF forces the journal, the folder and the
    // whole file to the disk: for a copy just made, every page of it. A
    // private file that was never forced to the disk loses nothing it had by
    // not being forced now; its commits afterwards are the log's.
    if (!exec(QStringLiteral("PRAGMA synchronous=OFF"), {}, error))
        return false;
    const QString mode = queryValue(QStringLiteral("PRAGMA journal_mode=WAL")).toString();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
        && !exec(QStringLiteral("PRAGMA synchronous=NORMAL"), {}, error))
        return false;
    // The working copy of a project is read whole by every computation of a
    // long item: SQLite's 2 MB of pages held a fifth of a 20,000-row item,
    // the rest read from the file again each time. Memory is taken only as
    // the pages are read.
    exec(QStringLiteral("PRAGMA cache_size=-65536"));
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        // A rollback journal stays safe against a power cut only when synced fully.
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        setError(error, QStringLiteral("无法使用预写日志(%1)").arg(mode));
        return false;
    }
    return true;
}

QString Database::errorString() const
{
    return sqliteMessage(m_db);
}

quint64 Database::committedWrites() const
{
    return m_commitCount ? m_commitCount->commits : 0;
}

quint64 Database::rollbacks() const
{
    return m_commitCount ? m_commitCount->rollbacks : 0;
}

quint64 Database::connectionSerial() const
{
    return m_commitCount ? m_commitCount->serial : 0;
}

qint64 Database::dataVersion() const
{
    return isOpen() ? queryValue(QStringLiteral("PRAGMA data_version")).toLongLong() : 0;
}

bool Database::readsFileAt(const QString &path) const
{
    if (!m_db || path.isEmpty() || m_path != path)
        return false;
    // SQLite compares the file it holds with the one the path names now.
    int moved = 1;
    return sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved == 0;
}

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db, Nesting nesting) : m_db(db)
{
    if (!db.isOpen())
        return;
    m_outermost = sqlite3_get_autocommit(db.m_db) != 0;
    // Only a transaction of ours is joined: one begun by plain SQL would not
    // refuse its commit after a failed step.
    if (nesting == JoinCaller && !m_outermost && db.m_savepointDepth > 0) {
        m_joined = true;
        m_active = true;
        m_changesAtJoin = sqlite3_total_changes64(db.m_db);
        return;
    }
    m_name = QStringLiteral("qd_sp_%1").arg(db.m_savepointDepth);
    // Savepoint statements go through the statement cache: an entry per row
    // opens and releases one each time.
    if (db.exec(QStringLiteral("SAVEPOINT ") + m_name)) {
        ++db.m_savepointDepth;
        m_active = true;
    }
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit(QString *error)
{
    if (!m_active) {
        setError(error, QStringLiteral("没有进行中的事务"));
        return false;
    }
    if (m_joined) {
        m_active = false;
        return true;
    }
    // A joined step failed inside this savepoint: what it wrote is still
    // here and must not be kept.
    if (m_db.m_failedStepDepth >= m_db.m_savepointDepth - 1) {
        rollback();
        setError(error, QStringLiteral("操作的一步失败，已全部撤销"));
        return false;
    }
    if (!m_db.exec(QStringLiteral("RELEASE ") + m_name, {}, error))
        return false;
    m_active = false;
    --m_db.m_savepointDepth;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_joined) {
        if (!m_db.isOpen() || sqlite3_total_changes64(m_db.m_db) == m_changesAtJoin)
            return;
        // The caller's savepoint holds the step's writes: it alone can take
        // them back.
        const int holder = m_db.m_savepointDepth - 1;
        if (m_db.m_failedStepDepth < 0 || holder < m_db.m_failedStepDepth)
            m_db.m_failedStepDepth = holder;
        return;
    }
    // ROLLBACK TO and RELEASE of the outermost savepoint would commit an
    // empty write transaction, and a commit counts as a change.
    if (m_outermost && m_db.isOpen() && !sqlite3_get_autocommit(m_db.m_db)) {
        m_db.exec(QStringLiteral("ROLLBACK"));
    } else if (!m_outermost) {
        m_db.exec(QStringLiteral("ROLLBACK TO ") + m_name);
        m_db.exec(QStringLiteral("RELEASE ") + m_name);
        // SQLite calls no hook for a savepoint.
        if (m_db.m_commitCount)
            ++m_db.m_commitCount->rollbacks;
    }
    --m_db.m_savepointDepth;
    if (m_db.m_failedStepDepth >= m_db.m_savepointDepth)
        m_db.m_failedStepDepth = -1;
}

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString escapeLike(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

static_assert(std::is_same_v<sqlite3_int64, long long>, "TableWrites::written takes SQLite's row id");

TableWrites::TableWrites(Database &db) : m_handle(db.handle()), m_previous(nullptr)
{
    if (m_handle)
        m_previous = sqlite3_update_hook(m_handle, &TableWrites::written, this);
}

TableWrites::~TableWrites()
{
    // The recorder before this one listens again; only recorders set the hook.
    if (m_handle)
        sqlite3_update_hook(m_handle, m_previous ? &TableWrites::written : nullptr, m_previous);
}

bool TableWrites::wrote(const QString &table) const
{
    return m_tables.contains(table.toUtf8().toLower());
}

void TableWrites::written(void *self, int, const char *, const char *table, long long)
{
    for (auto *recorder = static_cast<TableWrites *>(self); recorder;
         recorder = static_cast<TableWrites *>(recorder->m_previous)) {
        const QByteArray name = QByteArray(table).toLower();
        if (recorder->m_tables.contains(name))
            return;
        recorder->m_tables.insert(name);
    }
}

} // namespace Quadrel
