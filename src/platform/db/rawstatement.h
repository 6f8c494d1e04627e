#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <sqlite3.h>

namespace Quadrel {

// A text column of the current row.
inline QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// A column of the current row as Statement::value gives it.
inline QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        return QVariant(columnText(statement, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return {};
    }
}

// A statement prepared once and stepped row by row on a connection's
// handle, for the few readers and writers that go through many thousands
// of rows: values are bound and read as SQLite takes them, without a
// QVariant each. Everything else uses Statement.
class RawStatement
{
public:
    RawStatement(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~RawStatement() { sqlite3_finalize(m_statement); }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    QString errorText() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    sqlite3_stmt *get() const { return m_statement; }
    void reset() { sqlite3_reset(m_statement); }
    // A text as Statement::bind writes a QString: UTF-8, empty as ''. The
    // bytes are kept here until the next text of the parameter, so SQLite
    // reads them where they are instead of copying them.
    void text(int index, const QString &value) { bytes(index, value.toUtf8()); }
    void bytes(int index, const QByteArray &value)
    {
        if (m_kept.size() < index)
            m_kept.resize(index);
        QByteArray &kept = m_kept[index - 1];
        kept = value;
        sqlite3_bind_text(m_statement, index, kept.isNull() ? "" : kept.constData(), int(kept.size()), SQLITE_STATIC);
    }
    void number(int index, double value) { sqlite3_bind_double(m_statement, index, value); }
    void integer(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    void null(int index) { sqlite3_bind_null(m_statement, index); }
    // The next row; false at the end, on a failure and for a statement
    // that did not prepare.
    bool row() { return m_statement && sqlite3_step(m_statement) == SQLITE_ROW; }
    // Runs a statement that returns no rows and makes it ready to run again.
    bool run()
    {
        const bool done = sqlite3_step(m_statement) == SQLITE_DONE;
        sqlite3_reset(m_statement);
        return done;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QVector<QByteArray> m_kept;
};

} // namespace Quadrel
