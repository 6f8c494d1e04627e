/*
 * Reads Jet and ACE database files through libmdb and hands their user tables on as rows of
 * QVariant values, either copied into a SQLite Database or returned directly. JetFile owns one
 * libmdb handle: open() checks the file's header before libmdb sees it, then reads the table
 * catalog, and only after that may userTables(), findTable() and readTable() be called.
 * readTable() binds one buffer per column, fetches the rows one at a time, converts each column
 * with value() and passes every row to a sink that decides whether reading goes on.
 * copyJetTables() uses that sink to create each SQLite table on its first row and insert the rows
 * inside one transaction; readJetTable() uses it to collect the rows in memory.
 */
#include "platform/jet/jetdatabase.h"
#include "platform/base/errortext.h"
#include "platform/jet/jetvalues.h"

#include "platform/db/database.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTime>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <functional>

#include <mdbtools.h>

namespace Quadrel {

// Days since 1899-12-30; the fraction is the time of day. Before that day
// the whole part counts back while the fraction still counts forward
// (-1.25 is 1899-12-29 06:00).
QString jetDateText(double value)
{
    // Non-finite input and input more than 3e6 days away from day zero give empty text instead of
    // a date.
    if (!std::isfinite(value) || std::fabs(value) > 3e6)
        return QString();
    double whole = 0;
    // modf keeps the sign on both parts: -1.25 gives whole -1 and fraction -0.25, so the time is
    // taken from the fraction's magnitude, 0.25 * 86400 = 21600 seconds, which is 06:00:00 on
    // 1899-12-29.
    const double fraction = std::modf(value, &whole);
    qint64 seconds = std::llround(std::fabs(fraction) * 86400.0);
    qint64 days = qint64(whole);
    // Rounding can reach a whole day (a fraction of 0.9999999 rounds to 86400 seconds); that is
    // carried into the day so the time stays below 24:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
           + time.toString(QStringLiteral("HH:mm:ss"));
}

// A single as the decimal a user typed: the shortest text that reads back as
// the same single (0.05f is 0.0500000007 as a double; this gives 0.05).
double jetSingleAsDouble(float value)
{
    char text[64];
    // std::to_chars without a precision writes the shortest text that reads back as the same
    // float, so 0.05f becomes "0.05", and parsing that as a double gives 0.05 rather than
    // 0.0500000007.
    const auto result = std::to_chars(text, text + sizeof text, value);
    // If the text does not fit, the float is simply widened, keeping its binary value.
    if (result.ec != std::errc())
        return double(value);
    return QByteArray(text, int(result.ptr - text)).toDouble();
}

namespace {

// Big enough for the memo fields of ordinary tables; libmdb writes every
// bound column up to this size, so each column's buffer has it.
constexpr size_t kBindSize = 64 * 1024;

// libmdb trusts the file it is given; a file that is not a Jet database, or
// one cut short, is refused before it gets there.
bool looksLikeJet(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        setError(error, QStringLiteral("文件不存在：%1").arg(path));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法读取%1：%2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray head = file.read(0x18);
    // The header must be 0x18 bytes long, start with a zero byte and carry one of the two
    // signature strings from offset 4; anything shorter or different is refused.
    const bool magic = head.size() == 0x18 && head.at(0) == 0
                       && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
    if (!magic) {
        setError(error, QStringLiteral("不是Access(Jet)数据库文件：%1").arg(path));
        return false;
    }
    const quint32 version = qFromLittleEndian<quint32>(head.constData() + 0x14);
    // The page size follows from the version word: Jet 3 files use 2048-byte pages, every later
    // version 4096. A 12288-byte file of a later version passes (three whole pages); 6000 bytes
    // would fail both the two-page minimum and the whole-page check.
    const qint64 pageSize = version == MDB_VER_JET3 ? 2048 : 4096;
    if (version > MDB_VER_ACCDB_2019 || file.size() < 2 * pageSize || file.size() % pageSize != 0) {
        setError(error, QStringLiteral("Access(Jet)数据库文件已损坏或不完整：%1").arg(path));
        return false;
    }
    return true;
}

bool isHiddenTableName(const QString &name)
{
    // Compared without case, so "msysObjects" and "USysConfig" are both hidden.
    return name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1String("USys"), Qt::CaseInsensitive);
}

QString sqliteType(int jetType)
{
    switch (jetType) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    // Dates fall to the default TEXT, matching the text that jetDateText() produces for them.
    case MDB_COMPLEX:
        return QStringLiteral("INTEGER");
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_NUMERIC:
        return QStringLiteral("REAL");
    case MDB_OLE:
    case MDB_BINARY:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

class JetFile
{
public:
    JetFile() = default;
    // Copying is deleted so that only one object ever closes the libmdb handle.
    JetFile(const JetFile &) = delete;
    JetFile &operator=(const JetFile &) = delete;
    ~JetFile()
    {
        if (m_mdb)
            mdb_close(m_mdb);
    }

    bool open(const QString &path, QString *error)
    {
        if (!looksLikeJet(path, error))
            return false;
        // If the catalog cannot be read below, m_mdb stays set and the destructor still closes it.
        m_mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!m_mdb) {
            setError(error, QStringLiteral("无法打开Access(Jet)数据库文件：%1").arg(path));
            return false;
        }
        mdb_set_bind_size(m_mdb, kBindSize);
        // Booleans are then written into the bound buffers as numbers, which value() relies on
        // when it compares the bound text with "1".
        mdb_set_boolean_fmt_numbers(m_mdb);
        if (!mdb_read_catalog(m_mdb, MDB_TABLE)) {
            setError(error, QStringLiteral("无法读取%1的数据表列表").arg(path));
            return false;
        }
        m_path = path;
        return true;
    }

    std::vector<MdbCatalogEntry *> userTables() const
    {
        std::vector<MdbCatalogEntry *> entries;
        for (unsigned int i = 0; i < m_mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
            // Entries that are not tables, and tables libmdb flags as system tables, are skipped
            // before the name check.
            if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
                continue;
            if (isHiddenTableName(QString::fromUtf8(entry->object_name)))
                continue;
            entries.push_back(entry);
        }
        return entries;
    }

    MdbCatalogEntry *findTable(const QString &name) const
    {
        // A linear search through the filtered list; the first case-insensitive match is returned,
        // so system and USys tables are never found by name.
        for (MdbCatalogEntry *entry : userTables()) {
            if (QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) == 0)
                return entry;
        }
        return nullptr;
    }

    // Reads every row of the table, handing each to sink (false stops).
    bool readTable(MdbCatalogEntry *entry, QStringList *columns, QVector<int> *types,
                   const std::function<bool(const QVariantList &)> &sink, QString *error)
    {
        const QString tableName = QString::fromUtf8(entry->object_name);
        MdbTableDef *table = mdb_read_table(entry);
        if (!table) {
            setError(error, QStringLiteral("无法读取%2中的数据表%1").arg(tableName, m_path));
            return false;
        }
        if (!mdb_read_columns(table)) {
            mdb_free_tabledef(table);
            setError(error, QStringLiteral("无法读取%2中数据表%1的字段").arg(tableName, m_path));
            return false;
        }
        const int count = int(table->num_cols);
        // Each column gets its own kBindSize buffer, because libmdb may write up to that many
        // bytes into every bound column.
        std::vector<QByteArray> buffers(size_t(count), QByteArray(int(kBindSize), '\0'));
        std::vector<int> lengths(size_t(count), 0);
        columns->clear();
        types->clear();
        for (int i = 0; i < count; ++i) {
            auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
            columns->append(QString::fromUtf8(column->name));
            types->append(column->col_type);
            // libmdb numbers bound columns from 1, so column i is bound as i + 1.
            mdb_bind_column(table, i + 1, buffers[size_t(i)].data(), &lengths[size_t(i)]);
        }
        mdb_rewind_table(table);
        bool ok = true;
        // A sink that returns false ends the loop and makes readTable() return false; the table
        // definition is freed on both paths.
        while (ok && mdb_fetch_row(table)) {
            QVariantList row;
            row.reserve(count);
            for (int i = 0; i < count; ++i) {
                auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
                row.append(value(column, buffers[size_t(i)].constData()));
            }
            ok = sink(row);
        }
        mdb_free_tabledef(table);
        return ok;
    }

private:
    // The value of one column of the row just fetched. Numbers come from the
    // stored bytes (still in the page buffer) where libmdb's text would
    // shorten them.
    QVariant value(MdbColumn *column, const char *bound) const
    {
        if (column->col_type == MDB_BOOL)
            return QVariant(qstrcmp(bound, "1") == 0 ? 1 : 0);
        // Null values and empty text both have no stored length, so both come back as an invalid
        // QVariant, which becomes NULL in SQLite.
        if (column->cur_value_len <= 0)
            return QVariant();
        // The fixed-size numeric types are decoded from the page buffer at this offset, which
        // still holds the row just fetched.
        const int start = column->cur_value_start;
        switch (column->col_type) {
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return QVariant(QByteArray(bound).toLongLong());
        case MDB_FLOAT:
            return QVariant(jetSingleAsDouble(mdb_get_single(m_mdb->pg_buf, start)));
        case MDB_DOUBLE:
            return QVariant(mdb_get_double(m_mdb->pg_buf, start));
        case MDB_MONEY:
            // Currency is a count of ten-thousandths.
            return QVariant(double(qFromLittleEndian<qint64>(m_mdb->pg_buf + start)) / 10000.0);
        case MDB_NUMERIC: {
            bool ok = false;
            const double number = QByteArray(bound).toDouble(&ok);
            // When the bound text is not a number, the text itself is kept rather than a zero.
            return ok ? QVariant(number) : QVariant(QString::fromUtf8(bound));
        }
        case MDB_DATETIME:
            return QVariant(jetDateText(mdb_get_double(m_mdb->pg_buf, start)));
        case MDB_BINARY:
            return QVariant(QByteArray(reinterpret_cast<const char *>(m_mdb->pg_buf) + start, column->cur_value_len));
        case MDB_OLE: {
            size_t size = 0;
            // The full OLE value is gathered into one malloc'd block, which is copied into the
            // QByteArray and then released with free().
            void *data = mdb_ole_read_full(m_mdb, column, &size);
            const QByteArray bytes(static_cast<const char *>(data), int(size));
            free(data);
            return QVariant(bytes);
        }
        default:
            return QVariant(QString::fromUtf8(bound));
        }
    }

    MdbHandle *m_mdb = nullptr;
    QString m_path;
};

bool targetHasTable(const Database &target, const QString &name)
{
    bool found = false;
    target.queryValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') "
                                     "AND name = ? COLLATE NOCASE"),
                      {name}, &found);
    return found;
}

} // namespace

QStringList jetTableNames(const QString &mdbPath, QString *error)
{
    JetFile file;
    if (!file.open(mdbPath, error))
        return {};
    QStringList names;
    for (MdbCatalogEntry *entry : file.userTables())
        names.append(QString::fromUtf8(entry->object_name));
    return names;
}

bool copyJetTables(const QString &mdbPath, const QStringList &tables, Database &target, QString *error)
{
    if (!target.isOpen()) {
        setError(error, QStringLiteral("数据库没有打开"));
        return false;
    }
    JetFile file;
    if (!file.open(mdbPath, error))
        return false;

    std::vector<MdbCatalogEntry *> entries;
    if (tables.isEmpty()) {
        entries = file.userTables();
    } else {
        // Two requested names that match the same table without case ("Items", "items") copy it
        // once.
        QSet<MdbCatalogEntry *> seen;
        for (const QString &name : tables) {
            MdbCatalogEntry *entry = file.findTable(name);
            if (!entry) {
                setError(error, QStringLiteral("%1 has no table %2").arg(mdbPath, name));
                return false;
            }
            if (!seen.contains(entry)) {
                seen.insert(entry);
                entries.push_back(entry);
            }
        }
    }
    // Every clash is checked before anything is created, so a refusal here leaves target
    // unchanged.
    for (MdbCatalogEntry *entry : entries) {
        const QString name = QString::fromUtf8(entry->object_name);
        if (targetHasTable(target, name)) {
            setError(error, QStringLiteral("数据库中已有数据表%1").arg(name));
            return false;
        }
    }

    Transaction transaction(target);
    for (MdbCatalogEntry *entry : entries) {
        const QString name = QString::fromUtf8(entry->object_name);
        QStringList columns;
        QVector<int> types;
        Statement insert;
        QString failure;
        // The table is created when its columns are known, before the first
        // row arrives.
        bool created = false;
        // The table cannot be created before readTable() has filled columns and types, so it is
        // created from inside the sink on the first row, or after reading when no row arrived.
        auto createTable = [&]() {
            QStringList definitions;
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i) {
                definitions.append(quoteIdentifier(columns.at(i)) + QLatin1Char(' ') + sqliteType(types.at(i)));
                marks.append(QStringLiteral("?"));
            }
            if (!target.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                                 .arg(quoteIdentifier(name), definitions.join(QStringLiteral(", "))),
                             {}, &failure))
                return false;
            insert = target.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                        .arg(quoteIdentifier(name), marks.join(QStringLiteral(", "))),
                                    &failure);
            // created is only set once the INSERT has prepared, so a failed prepare stops the copy
            // on the next check instead of inserting through an invalid statement.
            created = insert.isValid();
            return created;
        };
        const bool read = file.readTable(
            entry, &columns, &types,
            [&](const QVariantList &row) {
                if (!created && !createTable())
                    return false;
                // The one prepared statement is reused for every row and is reset before the next
                // row's values are bound.
                insert.reset();
                insert.bindAll(row);
                return insert.exec(&failure);
            },
            &failure);
        // A table without rows is created all the same.
        if (!read || (!created && !createTable())) {
            // failure carries libmdb's or SQLite's message when there was one; otherwise only the
            // table name is reported.
            setError(error, failure.isEmpty() ? QStringLiteral("无法复制数据表%1").arg(name)
                                              : QStringLiteral("无法复制数据表%1：%2").arg(name, failure));
            return false;
        }
    }
    QString failure;
    if (!transaction.commit(&failure)) {
        setError(error, failure);
        return false;
    }
    return true;
}

std::unique_ptr<Database> openJetAsDatabase(const QString &mdbPath, const QStringList &tables, QString *error)
{
    auto database = std::make_unique<Database>();
    if (!database->openMemory(error))
        return nullptr;
    // On refusal the in-memory database is destroyed when the unique_ptr goes out of scope, and
    // nullptr is returned.
    if (!copyJetTables(mdbPath, tables, *database, error))
        return nullptr;
    return database;
}

bool readJetTable(const QString &mdbPath, const QString &table, QStringList *columns,
                  std::vector<QVariantList> *rows, QString *error)
{
    JetFile file;
    if (!file.open(mdbPath, error))
        return false;
    MdbCatalogEntry *entry = file.findTable(table);
    if (!entry) {
        setError(error, QStringLiteral("%1 has no table %2").arg(mdbPath, table));
        return false;
    }
    QVector<int> types;
    QStringList names;
    std::vector<QVariantList> read;
    if (!file.readTable(entry, &names, &types,
                        [&](const QVariantList &row) {
                            read.push_back(row);
                            return true;
                        },
                        error))
        return false;
    // Both outputs are optional and are only written after the whole table has been read, so a
    // failed read leaves them untouched.
    if (columns)
        *columns = names;
    if (rows)
        *rows = std::move(read);
    return true;
}

} // namespace Quadrel
