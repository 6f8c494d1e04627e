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
        const auto start = Clock::now();
        QString error;
        if (importRows(project.state, project.totals, ImportTarget::Table3, mapping, table, options, &error) != rows) {
            fail(state, error.isEmpty() ? QStringLiteral("rows were left out") : error);
            break;
        }
        state.SetIterationTime(seconds(start));
    }
}

// The same rows written straight: the quota read, the row and its
// consumption lines written (floorEnter), in one transaction.
void ImportTable3Floor(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        BenchProject project;
        if (!project.isReady()) {
            fail(state, project.errorText());
            break;
        }
        const auto start = Clock::now();
        Transaction transaction(project.state.projectConnection);
        if (!floorEnter(project, rows) || !transaction.commit()) {
            fail(state, QStringLiteral("the floor failed"));
            break;
        }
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
        if (!filling.commit())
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

// A merge that left a unit out or a consumption line pointing at another
// item's row did not do the job.
bool mergedWhole(const MergeSources &sources, benchmark::State &state)
{
    Database merged;
    if (!merged.open(sources.target, nullptr, Database::Access::ReadOnly))
        return fail(state, QStringLiteral("the merged file does not open"));
    const int units = merged.queryValue(QStringLiteral("SELECT count(DISTINCT 项目编号) FROM b3j")).toInt();
    const int stray = merged.queryValue(QStringLiteral("SELECT count(*) FROM hlb h LEFT JOIN b3j j ON j.id=h.bh "
                                                       "WHERE j.项目编号 IS NOT h.项目编号")).toInt();
    if (units != 40 || stray != 0)
        return fail(state, QStringLiteral("merged %1 units, %2 lines astray").arg(units).arg(stray));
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
            && !perItem.contains(name, Qt::CaseInsensitive))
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
// first source's project-wide rows, then each source attached and every
// per-item table filled with one INSERT … SELECT of the ticked units' rows
// under their new codes, the ids shifted past the rows already there and
// the consumption lines' 表三甲 ids with them, in id order so that each row
// goes on the end of its table.
bool floorMerge(const MergeSources &sources, const MergeSchema &schema)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(sources.target).constData(), &db) != SQLITE_OK)
        return false;
    QByteArray create = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY; BEGIN;";
    for (const QByteArray &table : schema.tables)
        create += " " + table + ";";
    for (const QByteArray &index : schema.indexes)
        create += " " + index + ";";
    create += " CREATE TEMP TABLE codes (old TEXT PRIMARY KEY, new TEXT); COMMIT;";
    bool ok = sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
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
        const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(sources.paths.at(f)) + "' AS src";
        QByteArray codes = "BEGIN; DELETE FROM temp.codes;";
        if (f == 0) {
            for (const QByteArray &table : schema.projectTables)
                codes += " INSERT INTO main." + table + " SELECT * FROM src." + table + ";";
        }
        for (const MergeNode &node : sources.files.at(f).nodes) {
            if (node.kind != MergeNode::Kind::Unit)
                continue;
            ++unit;
            const QByteArray code = QString::number(unit).rightJustified(3, QLatin1Char('0')).toUtf8();
            const QByteArray index = (QStringLiteral("0101") + QString::number(unit).rightJustified(2, QLatin1Char('0'))).toUtf8();
            codes += " INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('" + index + "', '" + code + "', '" + code + "');"
                     " INSERT INTO temp.codes VALUES ('" + node.code.toUtf8() + "', '" + code + "');";
        }
        ok = sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
             && sqlite3_exec(db, codes.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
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
        ok = ok && sqlite3_exec(db, "COMMIT; DETACH DATABASE src", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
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

BENCHMARK(ImportTable3)->Arg(500)->Arg(5000)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ImportTable3Floor)->Arg(500)->Arg(5000)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MergeProjects)->Arg(50)->Arg(500)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MergeProjectsFloor)->Arg(50)->Arg(500)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
