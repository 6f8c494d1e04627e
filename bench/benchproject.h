#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "platform/ui/prompter.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

struct sqlite3;

namespace QuadrelBench {

using Clock = std::chrono::steady_clock;

// Seconds since start, for manual iteration times.
double seconds(Clock::time_point start);

// Marks the benchmark skipped with text; false, so a step can end with it.
bool fail(benchmark::State &state, const QString &text);

// Points QUADREL_HOME at home, seeds it from the built share folder with the
// start-up tips off, and copies the shipped blank project to
// 我的工程/fileName, writable. The copy's path, or empty with error.
QString seedBlankProject(const QString &home, const QString &fileName, QString *error);

// A fresh version-6 project with one unit item and the structure rows the
// settings write below 表三甲, 表三乙 and 表三丙, and a copy of the shipped
// telecom library, both open on an AppState. Everything lives in a temporary
// program folder.
class BenchProject
{
public:
    BenchProject();

    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }

    // The library's quota codes in id order; entries cycle through them.
    const QStringList &quotaCodes() const { return m_codes; }

    sqlite3 *project() const;
    sqlite3 *library() const;
    // The project file, in the temporary program folder.
    QString path() const;

    Quadrel::AppState state;
    Quadrel::FeeTotals totals;
    Quadrel::ScriptedPrompter prompter;

    // The item's fee rows as the settings' apply writes them for a
    // 通信线路工程 item: 表一, 表二, 表五甲 and the material fee settings
    // (yfset).
    bool writeFeeRows();

private:
    bool createStructureRows();

    QTemporaryDir m_home;
    QStringList m_codes;
    bool m_ready = false;
    QString m_error;
};

// A project of count unit items of 200 quota rows each: the first item
// entered and its fee rows written by the program's own code, then copied to
// items 2 … count as the item tree's paste copies them. items receives the
// codes in order.
bool fillProject(BenchProject &project, int count, QStringList *items, QString *error);

// The quantity the n-th entered row gets.
double quantityOf(int n);

// The bare SQLite work of entering rows quota rows: per row, read the quota,
// its materials and its machines from the library and write the 表三甲 row
// and its consumption lines. No recomputation, no renumbering. byHand, as
// the user enters them one by one after the row entered before: per entry
// also what the entry dialog shows (each main material's replacements, the
// quota's conversions), the anchor's place read and the rows below it
// moved, the item's own material and machine prices looked up, the
// library's lock taken anew, and the item's 表三甲 sums brought up to date
// and written to its structure rows. Runs inside the caller's transaction.
bool floorEnter(BenchProject &project, int rows, bool byHand = false);

// The bare SQLite work of computing the 表三 tables: read the quota rows and
// the machine and instrument lines of their consumption lists once, write
// the generated 表三乙/丙 lines and the structure rows once. Inside the
// caller's transaction.
bool floorCompute(BenchProject &project);

// The bare SQLite work of 造价计算 of the item: floorCompute, then the
// materials of the consumption lists read once (summed per material) and
// written once to b4 and their print table with the charged fee rows of the
// settings, and every row of 表二, 表五甲 and 表一 and the item total written
// once. Inside the caller's transaction.
bool floorComputeCost(BenchProject &project);

// The item's quota labour and its 表三甲 structure rows, as a program keeps
// them between edits: read once when the item is computed (one pass).
struct FloorLabour
{
    double skilled = 0;
    double ordinary = 0;
    QVector<sqlite3_int64> structure;
};
bool floorReadLabour(sqlite3 *db, const QByteArray &item, FloorLabour *labour);

// The bare SQLite work of a quantity edit of the quota row id as the user
// waits for it: the row's old labour and unit labour read, its quantity and
// settled labour written, the kept sums brought up to date and the
// structure rows written. What the consumption feeds (表三乙/丙, 表四 and
// every table after) waits for 造价计算, which ComputeCost measures. Inside
// the caller's transaction.
bool floorEditQuantity(sqlite3 *db, qint64 id, double quantity, FloorLabour &labour);

} // namespace QuadrelBench
