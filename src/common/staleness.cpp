#include "common/staleness.h"

#include "platform/db/database.h"

#include <array>

namespace Quadrel {

namespace {

QString nameOf(StaleKind kind)
{
    switch (kind) {
    case StaleKind::Machines:
        return QStringLiteral("machines");
    case StaleKind::Materials:
        return QStringLiteral("materials");
    case StaleKind::Table2:
        return QStringLiteral("table2");
    case StaleKind::Table1:
        return QStringLiteral("table1");
    }
    return QString();
}

// The kinds known to be marked on a connection, good while it has rolled
// nothing back: every entry marks the same kinds again, and asking the
// table each time cost more than the rest of the marking. Only the marks
// this code made or read are known; a rollback or another connection
// (serial) starts from nothing known.
struct KnownMarks
{
    quint64 serial = 0;
    quint64 rollbacks = 0;
    std::array<bool, 4> marked {};
};

KnownMarks &knownMarks(const Database &db)
{
    thread_local std::array<KnownMarks, 4> known;
    thread_local int next = 0;
    const quint64 serial = db.connectionSerial();
    for (KnownMarks &marks : known) {
        if (marks.serial == serial && serial != 0) {
            if (marks.rollbacks != db.rollbacks()) {
                marks.rollbacks = db.rollbacks();
                marks.marked = {};
            }
            return marks;
        }
    }
    KnownMarks &marks = known[size_t(next)];
    next = (next + 1) % int(known.size());
    marks = KnownMarks();
    marks.serial = serial;
    marks.rollbacks = db.rollbacks();
    return marks;
}

} // namespace

bool Staleness::isStale(StaleKind kind) const
{
    KnownMarks &known = knownMarks(m_project);
    if (known.marked[size_t(kind)])
        return true;
    // No table yet (nothing marked on this connection, or the transaction
    // that made it rolled back) reads as nothing stale.
    bool found = false;
    QString ignored;
    m_project.queryValue(QStringLiteral("SELECT 1 FROM temp.stale_tables WHERE kind = ?"), {nameOf(kind)}, &found,
                         &ignored);
    // Read back in the same state: the lookup above rolled nothing back.
    known.marked[size_t(kind)] = found && m_project.connectionSerial() != 0;
    return found;
}

bool Staleness::anyStale() const
{
    for (StaleKind kind : {StaleKind::Machines, StaleKind::Materials, StaleKind::Table2, StaleKind::Table1}) {
        if (isStale(kind))
            return true;
    }
    return false;
}

bool Staleness::mark(StaleKind kind, QString *error)
{
    // Every entry marks the same kinds again and again: a read tells the
    // mark is there already, for less than an insert that changes nothing.
    if (isStale(kind))
        return true;
    // Once the table is there the insert alone does it. It is missing before
    // the connection's first mark and after the transaction that made it
    // rolled back; then it is made and the insert runs again, and a failure
    // of that one is the error.
    const QString insert = QStringLiteral("INSERT OR IGNORE INTO temp.stale_tables (kind) VALUES (?)");
    QString missing;
    const bool marked = m_project.exec(insert, {nameOf(kind)}, &missing)
        || (m_project.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stale_tables (kind TEXT PRIMARY KEY)"), {},
                           error)
            && m_project.exec(insert, {nameOf(kind)}, error));
    if (marked)
        knownMarks(m_project).marked[size_t(kind)] = true;
    return marked;
}

bool Staleness::mark(std::initializer_list<StaleKind> kinds, QString *error)
{
    for (StaleKind kind : kinds) {
        if (!mark(kind, error))
            return false;
    }
    return true;
}

bool Staleness::clear(StaleKind kind, QString *error)
{
    // Nothing written when nothing is marked: clearing after a computation
    // that found the table up to date leaves the connection as it was.
    if (!isStale(kind))
        return true;
    // Known no more, whether the delete goes through or not.
    knownMarks(m_project).marked[size_t(kind)] = false;
    return m_project.exec(QStringLiteral("DELETE FROM temp.stale_tables WHERE kind = ?"), {nameOf(kind)}, error);
}

bool Staleness::clear(std::initializer_list<StaleKind> kinds, QString *error)
{
    for (StaleKind kind : kinds) {
        if (!clear(kind, error))
            return false;
    }
    return true;
}

const std::array<ScheduledComputation, 5> &pendingSchedule()
{
    static const std::array<ScheduledComputation, 5> schedule {{
        {PendingComputation::Rejxb, StaleKind::Machines},
        {PendingComputation::Rcj, StaleKind::Materials},
        {PendingComputation::Jsb2, StaleKind::Table2},
        {PendingComputation::Jsb5, StaleKind::Table1},
        {PendingComputation::Jsb1, StaleKind::Table1},
    }};
    return schedule;
}

} // namespace Quadrel
