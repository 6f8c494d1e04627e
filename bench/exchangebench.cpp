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
    }
}

// The bare work of the same merge: the first file copied, its item rows
// emptied, then every row of every unit item read from its file and written
// with a new id (the consumption lines pointing at the new quota rows), in
// one transaction.
bool floorMerge(const MergeSources &sources)
{
    if (!QFile::copy(sources.paths.first(), sources.target))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(sources.target).constData(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db, "BEGIN; DELETE FROM gcxx; DELETE FROM b3j; DELETE FROM hlb; DELETE FROM xtbl; "
                               "DELETE FROM b1; DELETE FROM b2; DELETE FROM b4; DELETE FROM B5j;",
                           nullptr, nullptr, nullptr)
              == SQLITE_OK;
    int unit = 0;
    for (int f = 0; ok && f < sources.paths.size(); ++f) {
        sqlite3 *source = nullptr;
        ok = sqlite3_open_v2(QFile::encodeName(sources.paths.at(f)).constData(), &source, SQLITE_OPEN_READONLY, nullptr)
             == SQLITE_OK;
        sqlite3_stmt *rows = nullptr;
        sqlite3_stmt *lines = nullptr;
        sqlite3_stmt *putRow = nullptr;
        sqlite3_stmt *putLine = nullptr;
        sqlite3_stmt *putItem = nullptr;
        ok = ok
             && sqlite3_prepare_v2(source, "SELECT id, 序号, 定额编号, 项目名称, 单位, 数量, 单位技工, 单位普工, 结算技工, 结算普工, "
                                           "rate, rate1, 备注, 定额编号1, 章号, option1, MainSORT, SUBSORT, sort "
                                           "FROM b3j WHERE 项目编号=? ORDER BY id", -1, &rows, nullptr) == SQLITE_OK
             && sqlite3_prepare_v2(source, "SELECT bh, 材料编号, 材料名称, 规格程式, 单位, 单价, 数量, 类别, 来源, 输出, 备注, 系数, 税率 "
                                           "FROM hlb WHERE 项目编号=? ORDER BY id", -1, &lines, nullptr) == SQLITE_OK
             && sqlite3_prepare_v2(db, "INSERT INTO b3j (项目编号, 序号, 定额编号, 项目名称, 单位, 数量, 单位技工, 单位普工, 结算技工, "
                                       "结算普工, rate, rate1, 备注, 定额编号1, 章号, option1, MainSORT, SUBSORT, sort) "
                                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &putRow, nullptr) == SQLITE_OK
             && sqlite3_prepare_v2(db, "INSERT INTO hlb (项目编号, bh, 材料编号, 材料名称, 规格程式, 单位, 单价, 数量, 类别, 来源, 输出, "
                                       "备注, 系数, 税率) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &putLine, nullptr) == SQLITE_OK
             && sqlite3_prepare_v2(db, "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)", -1, &putItem, nullptr) == SQLITE_OK;
        for (const MergeNode &node : sources.files.at(f).nodes) {
            if (!ok || node.kind != MergeNode::Kind::Unit)
                continue;
            ++unit;
            const QByteArray source_code = node.code.toUtf8();
            const QByteArray code = QString::number(unit).rightJustified(3, QLatin1Char('0')).toUtf8();
            const QByteArray index = (QStringLiteral("0101") + QString::number(unit).rightJustified(2, QLatin1Char('0'))).toUtf8();
            sqlite3_bind_text(putItem, 1, index.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(putItem, 2, code.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(putItem, 3, code.constData(), -1, SQLITE_STATIC);
            ok = sqlite3_step(putItem) == SQLITE_DONE;
            sqlite3_reset(putItem);
            QHash<sqlite3_int64, sqlite3_int64> ids;
            sqlite3_bind_text(rows, 1, source_code.constData(), -1, SQLITE_STATIC);
            while (ok && sqlite3_step(rows) == SQLITE_ROW) {
                sqlite3_bind_text(putRow, 1, code.constData(), -1, SQLITE_STATIC);
                for (int c = 1; c < 19; ++c)
                    sqlite3_bind_value(putRow, c + 1, sqlite3_column_value(rows, c));
                ok = sqlite3_step(putRow) == SQLITE_DONE;
                sqlite3_reset(putRow);
                ids.insert(sqlite3_column_int64(rows, 0), sqlite3_last_insert_rowid(db));
            }
            sqlite3_reset(rows);
            sqlite3_bind_text(lines, 1, source_code.constData(), -1, SQLITE_STATIC);
            while (ok && sqlite3_step(lines) == SQLITE_ROW) {
                sqlite3_bind_text(putLine, 1, code.constData(), -1, SQLITE_STATIC);
                sqlite3_bind_int64(putLine, 2, ids.value(sqlite3_column_int64(lines, 0)));
                for (int c = 1; c < 13; ++c)
                    sqlite3_bind_value(putLine, c + 2, sqlite3_column_value(lines, c));
                ok = sqlite3_step(putLine) == SQLITE_DONE;
                sqlite3_reset(putLine);
            }
            sqlite3_reset(lines);
        }
        for (sqlite3_stmt *stmt : {rows, lines, putRow, putLine, putItem})
            sqlite3_finalize(stmt);
        sqlite3_close(source);
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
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
        const auto start = Clock::now();
        if (!floorMerge(sources)) {
            fail(state, QStringLiteral("the floor failed"));
            break;
        }
        state.SetIterationTime(seconds(start));
    }
}

} // namespace

BENCHMARK(ImportTable3)->Arg(500)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ImportTable3Floor)->Arg(500)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MergeProjects)->Arg(50)->Arg(500)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MergeProjectsFloor)->Arg(50)->Arg(500)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
