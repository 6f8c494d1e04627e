// Data exchange: importing quota rows of an external table into 表三甲, and
// merging two projects into a new one, each beside the bare SQLite work of
// the same result. Every run starts from fresh files; only the work is timed.
#include "benchproject.h"

#include "exchange/projectmerge.h"
#include "exchange/tableimport.h"
#include "projectfiles/itemcopy.h"

#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <vector>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {




// The external table as the window hands it over: code, name (empty: the
// library's), quantity.
std::vector<QStringList> tableRows(const BenchProject &project, int rows)
{
    std::vector<QStringList> table;
    table.reserve(size_t(rows));
    const QStringList &codes = project.quotaCodes();
    for (int n = 0; n < rows; ++n)
        table.push_back({codes.at(n % codes.size()), QString(), QString::number(quantityOf(n))});
    return table;
}

// Each run, the program's and the floor's alike, starts from an empty log
// and ends with its pages in the file. Left to the log's own checkpoint
// (every thousand pages), 5,000 rows paid for copying and syncing their
// pages into the file inside the import while 500 stayed under the mark
// and left that to whatever wrote next: ten times the rows measured more
// than ten times the work.
void ImportTable3(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        BenchProject project;
        if (!project.isReady()) {
            fail(state, project.errorText());
            break;
        }
        const std::vector<QStringList> table = tableRows(project, rows);
        const QStringList mapping {QStringLiteral("编码"), QStringLiteral("工程名称"), QStringLiteral("数量")};
        ImportOptions options;
        options.onlyCoded = true;
        Database &db = project.state.projectConnection;
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const auto start = Clock::now();
        QString error;
        if (importRows(project.state, project.totals, ImportTarget::Table3, mapping, table, options, &error) != rows) {
            fail(state, error.isEmpty() ? QStringLiteral("rows were left out") : error);
            break;
        }
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        state.SetIterationTime(seconds(start));
    }
}

// The same rows written straight: the quota read, the row and its
// consumption lines written (floorEnter), in one transaction. Apart, so that
// a profiler can count it alone (callgrind --toggle-collect='*floorImport*').
[[gnu::noinline]] bool floorImport(BenchProject &project, int rows)
{
    Transaction transaction(project.state.projectConnection);
    return floorEnter(project, rows) && transaction.commit();
}

void ImportTable3Floor(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        BenchProject project;
        if (!project.isReady()) {
            fail(state, project.errorText());
            break;
        }
        Database &db = project.state.projectConnection;
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const auto start = Clock::now();
        if (!floorImport(project, rows)) {
            fail(state, QStringLiteral("the floor failed"));
            break;
        }
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        state.SetIterationTime(seconds(start));
    }
}

// Two project files of items unit items of rows quota rows each (with their
// consumption lists), and the merge's view of them, every node ticked.
struct MergeSources
{
    BenchProject project;
    QStringList paths;
    QVector<MergeFile> files;
    QString target;
    bool ready = false;
};

bool makeSources(MergeSources &sources, int items, int rows)
{
    BenchProject &project = sources.project;
    if (!project.isReady())
        return false;
    Database &db = project.state.projectConnection;
    {
        Transaction filling(db);
        if (!floorEnter(project, rows))
            return false;
        const QString first = project.state.currentItemCode;
        if (!db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', '01', '单项')")))
            return false;
        for (int u = 2; u <= items; ++u) {
            const QString code = QStringLiteral("U%1").arg(u);
            if (!db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"),
                         {QStringLiteral("0101%1").arg(u, 2, 10, QLatin1Char('0')), code, QStringLiteral("[%1]单位").arg(code)})
                || !copyItemRows(db, first, code, QString()))
                return false;
        }
        // What a saved project holds beside its rows: its format. Without it
        // the file reads as the oldest format, which has no consumption
        // lists, and a merge rightly leaves them out.
        if (!db.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES ('版本', '6')")) || !filling.commit())
            return false;
    }
    const QString path = db.path();
    sources.paths = {path + QStringLiteral(".a.qdrp"), path + QStringLiteral(".b.qdrp")};
    for (const QString &copy : sources.paths) {
        if (!db.backupTo(copy))
            return false;
        MergeFile file;
        if (!readMergeFile(copy, &file))
            return false;
        sources.files.append(file);
    }
    sources.target = path + QStringLiteral(".merged.qdrp");
    sources.ready = true;
    return true;
}

// A merge that left a unit out, a quota row or a consumption line behind,
// or a line pointing at another item's row, did not do the job; nor one
// whose file is not of the sources' format.
bool mergedWhole(const MergeSources &sources, benchmark::State &state)
{
    Database merged;
    if (!merged.open(sources.target, nullptr, Database::Access::ReadOnly))
        return fail(state, QStringLiteral("the merged file does not open"));
    const Database &source = sources.project.state.projectConnection;
    const auto count = [](const Database &db, const QString &table) {
        return db.queryValue(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    };
    const int units = merged.queryValue(QStringLiteral("SELECT count(DISTINCT 项目编号) FROM b3j")).toInt();
    const int stray = merged.queryValue(QStringLiteral("SELECT count(*) FROM hlb h LEFT JOIN b3j j ON j.id=h.bh "
                                                       "WHERE j.项目编号 IS NOT h.项目编号")).toInt();
    const QString version = merged.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc='版本'")).toString();
    // Both sources are copies of the one project: every row twice.
    if (units != 40 || stray != 0 || version != QStringLiteral("6") || count(merged, QStringLiteral("b3j")) != 2 * count(source, QStringLiteral("b3j"))
        || count(merged, QStringLiteral("hlb")) != 2 * count(source, QStringLiteral("hlb")))
        return fail(state, QStringLiteral("merged %1 units, %2 lines astray, format %3, %4 of %5 consumption lines")
                               .arg(units)
                               .arg(stray)
                               .arg(version)
                               .arg(count(merged, QStringLiteral("hlb")))
                               .arg(2 * count(source, QStringLiteral("hlb"))));
    return true;
}

void MergeProjects(benchmark::State &state)
{
    for (auto _ : state) {
        MergeSources sources;
        if (!makeSources(sources, 20, int(state.range(0)))) {
            fail(state, QStringLiteral("set-up failed"));
            break;
        }
        const auto start = Clock::now();
        QString error;
        if (!hbgc(sources.files, QStringLiteral("合并"), sources.target, {}, &error)) {
            fail(state, error);
            break;
        }
        state.SetIterationTime(seconds(start));
        if (!mergedWhole(sources, state))
            break;
    }
}

// The per-item tables of a merge with their columns but id, read from the
// schema before the clock starts: a program knows its own tables.
struct MergeTable
{
    QByteArray name;
    QByteArray columns;       // "a, b, …" without id and 项目编号
    QByteArray sourceColumns; // the same as "s.a, s.b, …"
};

// What the floor knows of the format before it starts: the statements that
// make its tables and its indexes (kept up row by row: built at the end
// over all rows they cost more), the per-item tables, and the tables of
// project-wide rows (settings and the like) the new file takes from the
// first source.
struct MergeSchema
{
    QVector<QByteArray> tables;
    QVector<QByteArray> indexes;
    QVector<MergeTable> items;
    QVector<QByteArray> projectTables;
};

MergeSchema mergeSchema(const QString &path)
{
    MergeSchema schema;
    Database db;
    if (!db.open(path, nullptr, Database::Access::ReadOnly))
        return schema;
    const QStringList perItem = itemCopyTables(QString());
    for (const QVariantList &row : db.queryRows(QStringLiteral(
             "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
             "AND type IN ('table', 'index') ORDER BY rowid"))) {
        const QString name = row.value(1).toString();
        (row.value(0).toString() == QStringLiteral("index") ? schema.indexes : schema.tables)
            .append(row.value(2).toString().toUtf8());
        if (row.value(0).toString() == QStringLiteral("table") && name.compare(QStringLiteral("gcxx"), Qt::CaseInsensitive) != 0
            && name.compare(QStringLiteral("gcl"), Qt::CaseInsensitive) != 0 && !perItem.contains(name, Qt::CaseInsensitive))
            schema.projectTables.append(quoteIdentifier(name).toUtf8());
    }
    for (const QString &table : perItem) {
        if (!db.hasTable(table))
            continue;
        MergeTable t {table.toUtf8(), {}, {}};
        for (const QString &column : db.tableColumns(table)) {
            if (column.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0 || column == QStringLiteral("项目编号"))
                continue;
            const QByteArray quoted = quoteIdentifier(column).toUtf8();
            t.columns += (t.columns.isEmpty() ? "" : ", ") + quoted;
            t.sourceColumns += (t.sourceColumns.isEmpty() ? "s." : ", s.") + quoted;
        }
        schema.items.append(t);
    }
    return schema;
}

// The least work of the same merge: a new file without a journal (it is
// the program's own until it is renamed) given the format's tables, the
// item tree's root and single item, the first source's project-wide rows,
// then each source attached and every per-item table filled with one
// INSERT … SELECT of the ticked units' rows under their new codes, the ids
// shifted past the rows already there and the consumption lines' 表三甲 ids
// with them, in id order so that each row goes on the end of its table;
// last the new units' code and name in their settings and their cost from
// 表一, one statement each for all units of the source. Apart, so that a
// profiler can count it alone (callgrind --toggle-collect='*floorMerge*').
[[gnu::noinline]] bool floorMerge(const MergeSources &sources, const MergeSchema &schema)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(sources.target).constData(), &db) != SQLITE_OK)
        return false;
    QByteArray create = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY; BEGIN;";
    for (const QByteArray &table : schema.tables)
        create += " " + table + ";";
    for (const QByteArray &index : schema.indexes)
        create += " " + index + ";";
    create += " CREATE TEMP TABLE codes (old TEXT PRIMARY KEY, new TEXT, name TEXT);";
    bool ok = sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *item = nullptr;
    sqlite3_stmt *code = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?1, ?2, ?3)", -1, &item, nullptr) == SQLITE_OK
         && sqlite3_prepare_v2(db, "INSERT INTO temp.codes VALUES (?1, ?2, ?3)", -1, &code, nullptr) == SQLITE_OK;
    const auto run = [](sqlite3_stmt *statement, std::initializer_list<QByteArray> values) {
        int i = 0;
        for (const QByteArray &value : values)
            sqlite3_bind_text(statement, ++i, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    };
    // The sources' single items by name, numbered in the order they come.
    QVector<QString> singles;
    for (const MergeFile &file : sources.files) {
        for (const MergeNode &node : file.nodes) {
            if (node.kind == MergeNode::Kind::Single && !singles.contains(node.name))
                singles.append(node.name);
        }
    }
    ok = ok && run(item, {"01", "00", QByteArray("合并")});
    for (int n = 0; ok && n < singles.size(); ++n) {
        const QByteArray number = QString::number(n + 1).rightJustified(2, QLatin1Char('0')).toUtf8();
        ok = run(item, {"01" + number, number, singles.at(n).toUtf8()});
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const auto maxId = [db](const QByteArray &table) {
        sqlite3_stmt *read = nullptr;
        const QByteArray sql = "SELECT ifnull(max(id),0) FROM main." + table;
        sqlite3_prepare_v2(db, sql.constData(), -1, &read, nullptr);
        const sqlite3_int64 value = sqlite3_step(read) == SQLITE_ROW ? sqlite3_column_int64(read, 0) : 0;
        sqlite3_finalize(read);
        return QByteArray::number(value);
    };
    int unit = 0;
    for (int f = 0; ok && f < sources.paths.size(); ++f) {
        QByteArray projectRows = "BEGIN; DELETE FROM temp.codes;";
        if (f == 0) {
            for (const QByteArray &table : schema.projectTables)
                projectRows += " INSERT INTO main." + table + " SELECT * FROM src." + table + ";";
        }
        sqlite3_stmt *attach = nullptr;
        ok = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS src", -1, &attach, nullptr) == SQLITE_OK
             && run(attach, {QFile::encodeName(sources.paths.at(f))});
        sqlite3_finalize(attach);
        ok = ok && sqlite3_exec(db, projectRows.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        QString single;
        for (const MergeNode &node : sources.files.at(f).nodes) {
            if (node.kind == MergeNode::Kind::Single)
                single = node.name;
            if (!ok || node.kind != MergeNode::Kind::Unit)
                continue;
            ++unit;
            const QByteArray number = QString::number(unit).rightJustified(3, QLatin1Char('0')).toUtf8();
            const QByteArray index = "01" + QString::number(singles.indexOf(single) + 1).rightJustified(2, QLatin1Char('0')).toUtf8()
                                     + QString::number(unit).rightJustified(2, QLatin1Char('0')).toUtf8();
            const QByteArray name = node.name.mid(node.name.indexOf(QLatin1Char(']')) + 1).toUtf8();
            ok = run(item, {index, number, "[" + number + "]" + name}) && run(code, {node.code.toUtf8(), number, name});
        }
        QByteArray quotaShift = "0";
        for (const MergeTable &t : schema.items) {
            if (!ok)
                break;
            const QByteArray shift = maxId(t.name);
            QByteArray values = t.sourceColumns;
            if (t.name == "hlb")
                values.replace(QByteArray("s.\"bh\""), QByteArray(QByteArray("s.\"bh\"+") + quotaShift));
            if (t.name.compare("b3j", Qt::CaseInsensitive) == 0)
                quotaShift = shift;
            const QByteArray insert = "INSERT INTO main." + t.name + " (id, 项目编号, " + t.columns + ") SELECT s.id+" + shift
                                      + ", c.new, " + values + " FROM src." + t.name
                                      + " s JOIN temp.codes c ON c.old=s.项目编号 ORDER BY s.rowid";
            ok = sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        const char *settle =
            "UPDATE main.xtbl SET 值=(SELECT CASE xtbl.编号 WHEN 0 THEN c.new ELSE c.name END FROM temp.codes c "
            "WHERE c.new=xtbl.项目编号) WHERE 变量='T' AND 编号 IN (0, 2) AND 项目编号 IN (SELECT new FROM temp.codes);"
            "UPDATE main.gcxx SET 造价=(SELECT COALESCE(总价值_含税价, 总价值_人民币) FROM main.b1 "
            "WHERE b1.项目编号=gcxx.项目编号 AND RecType=4 ORDER BY sort, id LIMIT 1) WHERE 项目编号 IN (SELECT new FROM temp.codes) "
            "AND EXISTS (SELECT 1 FROM main.b1 WHERE b1.项目编号=gcxx.项目编号 AND RecType=4);"
            "COMMIT; DETACH DATABASE src";
        ok = ok && sqlite3_exec(db, settle, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_finalize(item);
    sqlite3_finalize(code);
    sqlite3_close(db);
    return ok;
}

void MergeProjectsFloor(benchmark::State &state)
{
    for (auto _ : state) {
        MergeSources sources;
        if (!makeSources(sources, 20, int(state.range(0)))) {
            fail(state, QStringLiteral("set-up failed"));
            break;
        }
        const MergeSchema schema = mergeSchema(sources.paths.first());
        const auto start = Clock::now();
        if (!floorMerge(sources, schema)) {
            fail(state, QStringLiteral("the floor failed"));
            break;
        }
        state.SetIterationTime(seconds(start));
        if (!mergedWhole(sources, state))
            break;
    }
}

} // namespace

[[maybe_unused]] const bool importTable3Registered =
    registerWithFloor("ImportTable3", ImportTable3, ImportTable3Floor, {{500, 5}, {5000, 1}});
[[maybe_unused]] const bool mergeProjectsRegistered =
    registerWithFloor("MergeProjects", MergeProjects, MergeProjectsFloor, {{50, 3}, {500, 1}});
