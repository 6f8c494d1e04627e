#pragma once

#include "common/appstate.h"
#include "common/exactsum.h"
#include "engine/feetotals.h"
#include "platform/ui/prompter.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <initializer_list>
#include <memory>

struct sqlite3;

namespace QuadrelBench {

using Clock = std::chrono::steady_clock;

// Seconds since start, for manual iteration times.
double seconds(Clock::time_point start);

// A size a benchmark runs at, and how many times one run does the work:
// enough that a run takes some tens of milliseconds.
struct Size
{
    int rows;
    int iterations = 1;
};

// Registers the benchmark name and its floor, name + "Floor", at each size:
// five runs of each, every run of the program beside a run of the floor,
// taking turns at going first, and the sizes' runs one after the other in
// each round. On a shared machine a busy moment then falls on both sides of
// a ratio, not on one, and on every size alike. The summary takes the median
// of the five runs. True, for a registration at namespace scope.
bool registerWithFloor(const char *name, void (*program)(benchmark::State &), void (*floor)(benchmark::State &),
                       std::initializer_list<Size> sizes);

// The memory a piece of work takes at its peak, above what the process
// held when it began: made just before the work, it gives the heap's free
// memory back to the system and resets the kernel's high-water mark of the
// process; megabytes() after the work. The benchmark reports it as its
// counter "peak_mb", which the summary takes in place of the time.
class PeakMemory
{
public:
    PeakMemory();
    // Below 0 when the system keeps no resettable mark.
    double megabytes() const;

private:
    double m_startKb = -1;
};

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

// The bare SQLite work of entering rows quota rows: read each quota, its
// materials and its machines from the library once (a quota that many rows
// take is not read again for each) and write every 表三甲 row and its
// consumption lines. No recomputation, no renumbering. byHand, as
// the user enters them one by one after the row entered before: per entry
// the quota read again with what the entry dialog shows (each main material's replacements, the
// quota's conversions), the anchor's place read and the rows below it
// moved, the item's own material and machine prices looked up, the
// library's lock taken anew, and the item's 表三甲 sums brought up to date
// and written to its structure rows. Runs inside the caller's transaction.
bool floorEnter(BenchProject &project, int rows, bool byHand = false);

// The bare SQLite work of computing the 表三 tables and of 造价计算, for as
// many items as asked, its statements prepared once. Inside the caller's
// transaction.
class FloorCost
{
public:
    FloorCost(sqlite3 *db, sqlite3 *library);
    ~FloorCost();
    FloorCost(const FloorCost &) = delete;
    FloorCost &operator=(const FloorCost &) = delete;

    bool ready() const;
    // 表三: read the quota rows and the machine and instrument lines of
    // their consumption lists once, write the generated 表三乙/丙 lines once
    // and the structure rows by item.
    bool computeTable3(const QByteArray &item);
    // 造价计算: computeTable3, then the item's settings read once, the
    // materials of the consumption lists read once (summed per material)
    // and written once to b4 and their print table with the charged fee
    // rows of the settings, and every row of 表二, 表五甲 and 表一 read once
    // (their formulas and options) and written once, and the item total,
    // by item.
    bool computeCost(const QByteArray &item);

private:
    struct Statements;
    std::unique_ptr<Statements> m_statements;
};

// FloorCost of the project's current item, made for it alone.
bool floorCompute(BenchProject &project);
bool floorComputeCost(BenchProject &project);

// The bare SQLite work of quota entries by hand into one item, one after
// another, on a connection of its own and the library's, as a program that
// keeps what it needs between entries does it: start prepares the
// statements and reads the item's 表三甲 structure rows and quota labour
// once. An entry then reads the quota, its materials and machines with
// what the entry dialog shows (each main material's replacements, the
// quota's conversions) and the item's own prices of them, writes the row
// after the anchor (the rows after it moved down) and its consumption
// lines, and writes the item's labour sums to the structure rows. Inside
// the caller's transaction.
class FloorEntries
{
public:
    FloorEntries();
    ~FloorEntries();
    FloorEntries(const FloorEntries &) = delete;
    FloorEntries &operator=(const FloorEntries &) = delete;

    bool start(sqlite3 *db, sqlite3 *library, const QByteArray &item);
    // The new row's id, or 0 when the entry failed.
    sqlite3_int64 enter(const QByteArray &code, sqlite3_int64 anchor, double quantity);

private:
    struct Statements;
    std::unique_ptr<Statements> m_statements;
};

// The item's quota labour and its 表三甲 structure rows, as a program keeps
// them between entries: read once when the item is computed (one pass).
struct FloorLabour
{
    double skilled = 0;
    double ordinary = 0;
    QVector<sqlite3_int64> structure;
};

// The bare SQLite work of quantity edits of the quota rows of one item as
// the user waits for them, on a connection of its own. start reads once
// what a program keeps of the shown item (its quota labour summed, its
// 表三甲 structure rows with their kinds, rates and amounts) and prepares the
// statements of an edit. An edit then reads the row's unit labour and old
// labour, writes its quantity and settled labour, brings the kept sums up
// to date and works out 小计, 小工日调整 and the adjustments on it, 合计,
// the discount and 总计 by the table's rules, writing only the structure
// rows whose amounts changed. The consumption lines hold amounts per unit
// of the quota, so a quantity leaves them as they are; what they feed
// (表三乙/丙, 表四 and every table after) waits for 造价计算, which
// ComputeCost measures. Items with chapter subtotals, or an edit that moves
// the labour across a band of the small-labour rate, are not covered: start
// or edit then fails rather than write other amounts than the program.
class FloorQuantityEdits
{
public:
    FloorQuantityEdits() = default;
    ~FloorQuantityEdits() { finish(); }
    FloorQuantityEdits(const FloorQuantityEdits &) = delete;
    FloorQuantityEdits &operator=(const FloorQuantityEdits &) = delete;

    bool start(sqlite3 *db, const QByteArray &item);
    // Inside the caller's transaction.
    bool edit(qint64 id, double quantity);
    // Lets go of the statements, before their connection closes.
    void finish();

private:
    struct Structure
    {
        sqlite3_int64 id = 0;
        int mainSort = 0;
        int subSort = 0;
        double rate = 0, rate1 = 0;
        double skilled = 0, ordinary = 0;
    };
    // A chapter's quota labour, kept exactly: the amounts are rounded sums,
    // and a sum that drifted by a bit could round to another cent.
    struct Chapter
    {
        Quadrel::ExactSum skilled, ordinary;
    };
    sqlite3_stmt *m_read = nullptr;
    sqlite3_stmt *m_writeRow = nullptr;
    sqlite3_stmt *m_writeSums = nullptr;
    QHash<QString, Chapter> m_chapters;   // by 章号, without case
    QVector<Structure> m_structure;
};

} // namespace QuadrelBench
