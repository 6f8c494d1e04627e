// Price files: the editor's material list of 5,000 library materials filled
// against a price file of 5,000 prices, and those prices taken into an item
// of 2,000 表四 materials (采用信息价), each beside the bare SQLite work of the
// same result: each table read once, and the updates in one transaction.
#include "benchproject.h"

#include "engine/pricefileapply.h"
#include "common/rowkinds.h"
#include "libraries/pricefile.h"
#include "platform/db/database.h"

#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {


constexpr int materials = 5000;


// The price of material k in the file: every other one differs from its
// quota price 10 + k % 97.
const char *const priceSql =
    "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < ?1) "
    "SELECT 'M' || k, 10 + k % 97 + (k % 2) * 0.5 FROM n";

// A library holding only clk (materials rows) and a price file pricing each
// of them, in a temporary folder.
class PriceFiles
{
public:
    explicit PriceFiles(int rows)
    {
        library = m_dir.path() + QStringLiteral("/db.qdlb");
        prices = m_dir.path() + QStringLiteral("/信息价.qdpf");
        Database lib;
        Database file;
        m_ready = lib.create(library, &m_error)
            && lib.execScript(QStringLiteral("CREATE TABLE clk (id INTEGER PRIMARY KEY, 材料编号 TEXT COLLATE NOCASE,"
                                             " 材料名称 TEXT, 规格程式 TEXT, 单位 TEXT, 单价 REAL);"),
                              &m_error)
            && lib.exec(QStringLiteral("INSERT INTO clk (材料编号, 材料名称, 规格程式, 单位, 单价) WITH RECURSIVE "
                                       "n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < ?1) "
                                       "SELECT 'M' || k, '材料' || k, 'S' || k, 'm', 10 + k % 97 FROM n"),
                        {rows}, &m_error)
            && file.create(prices, &m_error)
            && file.execScript(QStringLiteral(
                                   "CREATE TABLE xt (id INTEGER PRIMARY KEY AUTOINCREMENT, zy TEXT, yj TEXT);"
                                   "CREATE TABLE jgk (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT COLLATE NOCASE,"
                                   " scdj REAL);"
                                   "CREATE TABLE jgsy (id INTEGER PRIMARY KEY AUTOINCREMENT, cjid TEXT, cjid1 TEXT,"
                                   " scdj REAL, note TEXT);"),
                               &m_error)
            && file.exec(QStringLiteral("INSERT INTO jgk (cjid, scdj) ") + QString::fromUtf8(priceSql), {rows},
                         &m_error);
    }

    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }
    QString library;
    QString prices;

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
    QString m_error;
};

void FillPriceList(benchmark::State &state)
{
    PriceFiles files(int(state.range(0)));
    Database library;
    PriceFile file;
    if (!files.isReady() || !library.open(files.library) || !file.open(files.prices)) {
        fail(state, files.errorText());
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        const QVector<PriceListRow> rows = fillPriceList(library, file, false);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (rows.size() != state.range(0) || !rows.at(1).differs) {
            fail(state, QStringLiteral("the list is wrong"));
            break;
        }
    }
}

// The least work of the same list: the file's prices read once into memory
// by code (the first of a code counts), then the materials read once in
// order, every field taken and each code looked up. (Joined in SQL, the
// price table, which has no index on its codes, would be indexed anew on
// every run.) Apart, so that a profiler can count it alone
// (callgrind --toggle-collect='*floorPriceList*').
[[gnu::noinline]] int floorPriceList(sqlite3 *library, sqlite3 *priceFile)
{
    QHash<QByteArray, double> prices;
    sqlite3_stmt *read = nullptr;
    sqlite3_prepare_v2(priceFile, "SELECT cjid, scdj FROM jgk ORDER BY rowid", -1, &read, nullptr);
    while (sqlite3_step(read) == SQLITE_ROW) {
        const QByteArray code(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)), sqlite3_column_bytes(read, 0));
        if (!prices.contains(code))
            prices.insert(code, sqlite3_column_double(read, 1));
    }
    sqlite3_finalize(read);
    sqlite3_prepare_v2(library, "SELECT 材料编号, 材料名称, 规格程式, 单位, 单价 FROM clk ORDER BY id", -1, &read, nullptr);
    int count = 0;
    while (sqlite3_step(read) == SQLITE_ROW) {
        for (int column = 1; column < 4; ++column)
            benchmark::DoNotOptimize(sqlite3_column_text(read, column));
        const auto price = prices.constFind(QByteArray::fromRawData(
            reinterpret_cast<const char *>(sqlite3_column_text(read, 0)), sqlite3_column_bytes(read, 0)));
        benchmark::DoNotOptimize(price != prices.constEnd() && *price != sqlite3_column_double(read, 4));
        ++count;
    }
    sqlite3_finalize(read);
    return count;
}

void FillPriceListFloor(benchmark::State &state)
{
    PriceFiles files(int(state.range(0)));
    Database library;
    Database prices;
    if (!files.isReady() || !library.open(files.library) || !prices.open(files.prices)) {
        fail(state, files.errorText());
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        const int count = floorPriceList(library.handle(), prices.handle());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (count != state.range(0)) {
            fail(state, QStringLiteral("the read is wrong"));
            break;
        }
    }
}

// An item of rows bought materials (税率 13) in b4, B4j and hlb, and the
// prices of the file for every one of them and as many more.
bool fillItem(BenchProject &project, int rows, QString *error)
{
    Database &db = project.state.projectConnection;
    Transaction transaction(db);
    const QString materialRows = QStringLiteral(
        " (项目编号, 序号, 材料编号, 名称, 单位, TYPE, SOURCE, 数量, 单价, 合计, 税率, sort, subsort, auto) "
        "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < ?2) "
        "SELECT ?1, k + 1, 'M' || k, '材料' || k, 'm', '光缆', '自购主材', 2, 10 + k % 97, 2 * (10 + k % 97), 13, "
        "k + 1, 1, 1 FROM n");
    return db.exec(QStringLiteral("INSERT INTO b4") + materialRows, {project.state.currentItemCode, rows}, error)
        && db.exec(QStringLiteral("INSERT INTO B4j") + materialRows, {project.state.currentItemCode, rows}, error)
        && db.exec(QStringLiteral("INSERT INTO hlb (项目编号, bh, 材料编号, 材料名称, 单价, 数量) "
                                  "SELECT 项目编号, sort, 材料编号, 名称, 单价, 数量 FROM b4 WHERE 项目编号=?"),
                   {project.state.currentItemCode}, error)
        && transaction.commit(error);
}

// The item of rows materials filled in and the price files made; false,
// with the run failed, when either could not be.
bool readyToApply(benchmark::State &state, BenchProject &project, const PriceFiles &files, int rows)
{
    QString error;
    if (project.isReady() && files.isReady() && fillItem(project, rows, &error))
        return true;
    fail(state, project.errorText() + files.errorText() + error);
    return false;
}

// The 含税价 material 1 came out at: it costs 11 in the library and 11.5 in
// the file, 增值税 11.5 × 13 % = 1.495 → 1.50, 含税价 13 once the prices are
// taken.
double takenPrice(BenchProject &project)
{
    return project.state.projectConnection.queryValue(QStringLiteral("SELECT 含税价 FROM B4j WHERE 材料编号='M1'"))
        .toDouble();
}

template<typename Work>
void timedApply(benchmark::State &state, Work work)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        BenchProject project;
        PriceFiles files(2 * rows);
        if (!readyToApply(state, project, files, rows))
            break;
        // Each run starts from an empty log and ends with its pages in the
        // file. Left to the log's own checkpoint (every thousand pages), a
        // run of 20,000 materials paid for copying and syncing its pages
        // into the file in its commit, while one of 2,000 stayed under the
        // mark and left that work to whatever wrote next: ten times the
        // materials measured more than ten times the work.
        Database &db = project.state.projectConnection;
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const auto start = Clock::now();
        if (!work(project, files))
            break;
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        const double price = takenPrice(project);
        if (std::abs(price - 13) > 1e-9) {
            fail(state, QStringLiteral("the prices were not taken"));
            break;
        }
    }
}

// 采用信息价 as the window runs it: the file's prices read, the item's
// materials written and the four domestic print tables computed again.
void ApplyPriceFile(benchmark::State &state)
{
    timedApply(state, [&state](BenchProject &project, PriceFiles &files) {
        PriceFile file;
        MarketPrices prices;
        QString error;
        if (!file.open(files.prices, &error) || !file.readMarketPrices(&prices, &error))
            return fail(state, error);
        // The window's grid rows: code and price.
        const QVector<QVariantList> rows = project.state.projectConnection.queryRows(
            QStringLiteral("SELECT 材料编号, 单价 FROM b4 WHERE 项目编号=? ORDER BY sort"),
            {project.state.currentItemCode});
        int updated = 0;
        return applyMarketPrices(project.state.projectContext(), project.totals, project.state.currentItemCode,
                                 prices, ShownPrices {rows, 0, 1}, &updated, &error)
            || fail(state, error);
    });
}

// Whether column holds price as a number.
bool isPrice(sqlite3_stmt *row, int column, double price)
{
    const int type = sqlite3_column_type(row, column);
    return (type == SQLITE_FLOAT || type == SQLITE_INTEGER) && sqlite3_column_double(row, column) == price;
}

// The least a program can do for the same rows: the file's prices read once
// into memory, each table's rows of the item read once and each row whose
// price changes written by its id with the same amounts, in one
// transaction.
bool applyFloor(benchmark::State &state, BenchProject &project, PriceFiles &files)
{
    sqlite3 *db = project.project();
    Database &connection = project.state.projectConnection;
    if (!connection.exec(QStringLiteral("ATTACH DATABASE ? AS price"), {files.prices}))
        return fail(state, connection.errorString());
    QHash<QByteArray, double> prices;
    sqlite3_stmt *file = nullptr;
    sqlite3_prepare_v2(db, "SELECT cjid, scdj FROM price.jgk", -1, &file, nullptr);
    while (sqlite3_step(file) == SQLITE_ROW)
        prices.insert(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(file, 0))),
                      sqlite3_column_double(file, 1));
    sqlite3_finalize(file);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const QByteArray item = project.state.currentItemCode.toUtf8();
    for (const char *table : {"b4", "B4j", "B4j_JL", "B4j_XY", "B4j_BX"}) {
        sqlite3_stmt *read = nullptr;
        sqlite3_stmt *write = nullptr;
        const QByteArray select = QByteArray("SELECT id, 税率, 数量, 材料编号, 单价 FROM ") + table + " WHERE 项目编号 = ?";
        const QByteArray update = QByteArray("UPDATE ") + table
                                  + " SET 单价=?, 增值税=?, 含税价=?, 合计=?, 合计_增值税=?, 合计_含税价=? WHERE id=?";
        sqlite3_prepare_v2(db, select.constData(), -1, &read, nullptr);
        sqlite3_prepare_v2(db, update.constData(), -1, &write, nullptr);
        sqlite3_bind_text(read, 1, item.constData(), -1, SQLITE_STATIC);
        while (sqlite3_step(read) == SQLITE_ROW) {
            const auto found =
                prices.constFind(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(read, 3))));
            // A row that has the price already stays as it is.
            if (found == prices.constEnd() || isPrice(read, 4, *found))
                continue;
            const double price = *found;
            const VatAmounts amounts =
                vatAmounts(price, sqlite3_column_double(read, 1), sqlite3_column_double(read, 2));
            const double values[] = {price, amounts.vat, amounts.withTax, amounts.total, amounts.totalVat,
                                     amounts.totalWithTax};
            for (int i = 0; i < 6; ++i)
                sqlite3_bind_double(write, i + 1, values[i]);
            sqlite3_bind_int64(write, 7, sqlite3_column_int64(read, 0));
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
    }
    sqlite3_stmt *lines = nullptr;
    sqlite3_stmt *price = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, 材料编号, 单价 FROM hlb WHERE 项目编号 = ?", -1, &lines, nullptr);
    sqlite3_prepare_v2(db, "UPDATE hlb SET 单价=? WHERE id=?", -1, &price, nullptr);
    sqlite3_bind_text(lines, 1, item.constData(), -1, SQLITE_STATIC);
    while (sqlite3_step(lines) == SQLITE_ROW) {
        const auto found = prices.constFind(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(lines, 1))));
        if (found == prices.constEnd() || isPrice(lines, 2, *found))
            continue;
        sqlite3_bind_double(price, 1, *found);
        sqlite3_bind_int64(price, 2, sqlite3_column_int64(lines, 0));
        sqlite3_step(price);
        sqlite3_reset(price);
    }
    sqlite3_finalize(lines);
    sqlite3_finalize(price);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK || fail(state, QStringLiteral("commit"));
}

void ApplyPriceFileFloor(benchmark::State &state)
{
    timedApply(state, [&state](BenchProject &project, PriceFiles &files) { return applyFloor(state, project, files); });
}

// The peak memory of 采用信息价 and of its floor, the work done once per
// run: the same work as ApplyPriceFile, the window's grid rows (code and
// price) read before, as the grid holds them.
template<typename Work>
void measuredApply(benchmark::State &state, Work work)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        BenchProject project;
        PriceFiles files(2 * rows);
        if (!readyToApply(state, project, files, rows))
            break;
        // The window's grid rows of the item's 表四: code and price.
        const QVector<QVariantList> grid = project.state.projectConnection.queryRows(
            QStringLiteral("SELECT 材料编号, 单价 FROM b4 WHERE 项目编号=? ORDER BY sort"),
            {project.state.currentItemCode});
        project.state.projectConnection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const auto start = Clock::now();
        const PeakMemory memory;
        if (!work(project, files, grid))
            break;
        const double megabytes = memory.megabytes();
        state.SetIterationTime(seconds(start));
        state.counters["peak_mb"] = megabytes;
        const double price = takenPrice(project);
        if (megabytes < 0 || std::abs(price - 13) > 1e-9) {
            fail(state, QStringLiteral("the prices were not taken, or the system keeps no peak of memory"));
            break;
        }
    }
}

void ApplyPriceFileMemory(benchmark::State &state)
{
    measuredApply(state, [&state](BenchProject &project, PriceFiles &files, const QVector<QVariantList> &grid) {
        PriceFile file;
        MarketPrices prices;
        QString error;
        if (!file.open(files.prices, &error) || !file.readMarketPrices(&prices, &error))
            return fail(state, error);
        int updated = 0;
        return applyMarketPrices(project.state.projectContext(), project.totals, project.state.currentItemCode, prices,
                                 ShownPrices {grid, 0, 1}, &updated, &error)
            || fail(state, error);
    });
}

void ApplyPriceFileMemoryFloor(benchmark::State &state)
{
    measuredApply(state, [&state](BenchProject &project, PriceFiles &files, const QVector<QVariantList> &) {
        return applyFloor(state, project, files);
    });
}

} // namespace

[[maybe_unused]] const bool fillPriceListRegistered =
    registerWithFloor("FillPriceList", FillPriceList, FillPriceListFloor, {{materials, 5}});
[[maybe_unused]] const bool applyPriceFileRegistered =
    registerWithFloor("ApplyPriceFile", ApplyPriceFile, ApplyPriceFileFloor, {{2000, 3}, {20000, 1}});
[[maybe_unused]] const bool applyPriceFileMemoryRegistered = registerWithFloor(
    "ApplyPriceFileMemory", ApplyPriceFileMemory, ApplyPriceFileMemoryFloor, {{20000, 1}, {200000, 1}});
