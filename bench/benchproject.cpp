/*
 * Builds the project the benchmarks work on, and the hand-written SQLite floors each program
 * benchmark is measured against. BenchProject sets up a temporary home with the shipped library, a
 * new project and its 表三 structure rows; writeFeeRows adds fee rows, and fillProject enters quota
 * rows into the first item and copies them into more items. Every floor goes through Raw, which
 * owns one prepared statement that is reset and rebound for each use. floorEnter writes quota rows
 * with their material and machine lines; FloorCost rebuilds 表三乙/丙, 表四 and the totals of one item;
 * FloorEntries enters single rows after an anchor. FloorQuantityEdits keeps chapter labour sums in
 * memory so that an edit rewrites only the structure rows whose sums change, while PeakMemory
 * reads memory from /proc and registerWithFloor pairs each benchmark with its floor.
 */
#include "benchproject.h"

#include "common/programfolder.h"
#include "common/quotalibrary.h"
#include "common/rowkinds.h"
#include "platform/numbers/rounding.h"
#include "projectfiles/itemcopy.h"
#include "projectfiles/projectschema.h"

#include "platform/ui/prompter.h"
#include "projectfiles/itemtree.h"
#include "settings/feerows/applysettings.h"
#include "settings/settingsmodel.h"
#include "shell/tips.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace QuadrelBench {

using namespace Quadrel;

// Fractional seconds elapsed on Clock since start.
double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Registers the benchmark under name, and its floor under name followed by "Floor", once per size
// in each of five rounds. Every registration uses manual time in milliseconds and passes the
// size's row count as its argument. The reporter in benchmain reads that argument back as the
// run's row count, and pairs the two names by the "Floor" suffix. Always returns true.
bool registerWithFloor(const char *name, void (*program)(benchmark::State &), void (*floor)(benchmark::State &),
                       std::initializer_list<Size> sizes)
{
    const std::string floorName = std::string(name) + "Floor";
    // Both halves of a pair get the same iteration count for a size, so their samples stand on an
    // equal footing.
    const auto add = [](const std::string &benchmarkName, void (*work)(benchmark::State &), const Size &size) {
        benchmark::RegisterBenchmark(benchmarkName.c_str(), work)
            ->Arg(size.rows)
            ->Iterations(size.iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    // Five rounds give five samples per name and size, and the reporter takes their median.
    constexpr int runs = 5;
    for (int run = 0; run < runs; ++run) {
        for (const Size &size : sizes) {
            // Rounds 0, 2 and 4 run the program before its floor, and rounds 1 and 3 the floor
            // first, so that neither side always gains from running second.
            if (run % 2 == 0) {
                add(name, program, size);
                add(floorName, floor, size);
            } else {
                add(floorName, floor, size);
                add(name, program, size);
            }
        }
    }
    return true;
}

namespace {

// A field of /proc/self/status in kB, or -1.
double statusKb(const char *field)
{
    // Reads the whole file and takes the line that starts with the field and a colon. From "VmRSS:
    // 2048 kB" it takes the first word after the prefix, 2048, and drops the unit. A file that
    // cannot be opened, or a field that is not found, gives -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a field from matching a longer field name that merely begins with it.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

} // namespace

// Heap memory that is freed but still held is returned to the system first, so that the baseline
// is what the process really uses. The peak is then reset and the current resident size is taken
// as the start. If the reset cannot be written, m_startKb is not set here, and megabytes depends
// on its initial value.
PeakMemory::PeakMemory()
{
    malloc_trim(0);
    QFile marks(QStringLiteral("/proc/self/clear_refs"));
    // 5 resets the high-water mark to what the process holds now.
    if (marks.open(QIODevice::WriteOnly) && marks.write("5") == 1) {
        marks.close();
        m_startKb = statusKb("VmRSS");
    }
}

// Gives the rise of the peak resident size above the start, in MB: a peak of 307200 kB over a
// start of 204800 kB gives 100. It gives -1 when either reading is missing.
double PeakMemory::megabytes() const
{
    const double peak = statusKb("VmHWM");
    return m_startKb < 0 || peak < 0 ? -1 : (peak - m_startKb) / 1024;
}

// Marks the benchmark run as failed with the text, which also makes the reporter skip the run.
// Returns false so that a caller can write return fail(state, text).
bool fail(benchmark::State &state, const QString &text)
{
    state.SkipWithError(text.toUtf8().constData());
    return false;
}

// Points the program's home and shared data at the given folder and the bench share folder through
// environment variables. It then seeds the program folder, turns off tips at startup, and copies
// the shipped blank project into 我的工程 under fileName. It returns the new path, or an empty string
// when seeding or copying fails; error may be null, and when it is not, it receives the reason.
QString seedBlankProject(const QString &home, const QString &fileName, QString *error)
{
    qputenv("QUADREL_HOME", QFile::encodeName(home));
    qputenv("QUADREL_SHARE", QByteArray(QUADREL_BENCH_SHARE_DIR));
    if (!seedProgramFolder(error))
        return QString();
    setTipsShownAtStartup(false);
    const QString path = programFile(QStringLiteral("我的工程/") + fileName);
    if (!QFile::copy(programFile(QStringLiteral("模板文件/空白工程.qdrp")), path)) {
        if (error)
            *error = QStringLiteral("the shipped blank project was not found; build the quadrel_data target");
        return QString();
    }
    // The copy gets owner read and write whatever the shipped file allowed, so that the project
    // can be written.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

namespace {

// The code of the one item the benchmark project starts with; BenchProject makes it the current
// item.
const char *const itemCode = "0101";

// The floor talks to SQLite directly: prepared once, reset per row, texts
// passed through as UTF-8 without conversion.
class Raw
{
public:
    // Prepares sql once. On failure m_stmt stays null, ok() reports false, and SQLite's message
    // goes to stderr together with the statement. A length of -1 makes SQLite read up to the
    // terminating zero.
    Raw(sqlite3 *db, const char *sql)
    {
        // A floor that cannot prepare its statement says why.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", sqlite3_errmsg(db), sql);
    }
    // Finalising a null statement does nothing in SQLite, so a failed prepare needs no separate
    // case. Copying is deleted because two owners would finalise the same statement.
    ~Raw() { sqlite3_finalize(m_stmt); }
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }
    // A statement that has been stepped must be reset before it can be stepped again from the
    // start, which is why callers reset before every new binding.
    void reset() { sqlite3_reset(m_stmt); }
    // Steps once and is true while a result row is available; the columns of that row can be read
    // until the next step or reset.
    bool row() { return sqlite3_step(m_stmt) == SQLITE_ROW; }
    // Used for statements that return no rows. It steps, then resets at once so the statement is
    // ready for its next bindings, and reports success only on SQLITE_DONE. A reset keeps the
    // bindings, so the next call needs to rebind only the parameters that change, and any
    // parameter left unbound keeps its last value.
    bool run()
    {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        return rc == SQLITE_DONE;
    }
    // SQLITE_STATIC tells SQLite not to copy the text. The bytes must therefore stay alive and
    // unchanged until the statement is rebound or finalised, which is why callers bind QByteArrays
    // that outlive every step.
    void text(int i, const char *value) { sqlite3_bind_text(m_stmt, i, value, -1, SQLITE_STATIC); }
    void number(int i, double value) { sqlite3_bind_double(m_stmt, i, value); }
    void integer(int i, sqlite3_int64 value) { sqlite3_bind_int64(m_stmt, i, value); }
    // Binds column c of another statement's current row as parameter i.
    void copy(int i, sqlite3_stmt *from, int c) { sqlite3_bind_value(m_stmt, i, sqlite3_column_value(from, c)); }
    // Column c of the current row as a double, using SQLite's own conversion, in which null
    // becomes 0.
    double numberAt(int c) const { return sqlite3_column_double(m_stmt, c); }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace

// The quantity of the n-th entered row, cycling through seven values from 1 to 4 in steps of 0.5.
// For n = 9 it gives 9 % 7 = 2, times 0.5, plus 1 = 2. The entry and its labour sums both call it,
// so they agree.
double quantityOf(int n)
{
    return 1 + n % 7 * 0.5;
}

// Copies the shipped db.qdlb into the home's 定额文件 folder, then creates the project file, builds
// its schema with "6", selects the library, and turns on write-ahead logging. It then makes 0101
// the current item on b3j and reads every quota code of the library in id order. Each failure
// leaves its message in m_error and returns before m_ready is assigned. m_ready also needs at
// least one code and the structure rows to have been written.
BenchProject::BenchProject()
{
    qputenv("QUADREL_HOME", QFile::encodeName(m_home.path()));
    qputenv("QUADREL_SHARE", QByteArray(QUADREL_BENCH_SHARE_DIR));
    const QString libraries = m_home.path() + QStringLiteral("/定额文件");
    const QString library = libraries + QStringLiteral("/db.qdlb");
    QDir().mkpath(libraries);
    if (!QFile::copy(QStringLiteral(QUADREL_BENCH_SHARE_DIR) + QStringLiteral("/定额文件/db.qdlb"), library)) {
        m_error = QStringLiteral("the shipped library was not found; build the quadrel_data target");
        return;
    }
    QFile::setPermissions(library, QFile::ReadOwner | QFile::WriteOwner);

    // The chain stops at the first step that fails, and that step's message stays in m_error.
    if (!state.projectConnection.create(path(), &m_error) || !createProjectSchema(state.projectConnection, QStringLiteral("6"), &m_error)
        || !SelectQuotaLibrary(state, QStringLiteral("db"), &m_error))
        return;
    // Commits as the program's working copy makes them: a user's 造价计算 never
    // waits for a journal synced to disk, so neither may the program here nor
    // its floor.
    if (!state.projectConnection.useWriteAheadLog(&m_error))
        return;
    state.projectLibraryName = QStringLiteral("db");
    state.currentItemCode = QString::fromUtf8(itemCode);
    state.currentTableKey = QStringLiteral("but31");
    state.currentTableName = QStringLiteral("b3j");
    state.vatMode = vatLayoutMode();
    // The codes are kept in the library's id order, and the floors cycle through them in that
    // order as they enter rows.
    const QVector<QVariantList> codes =
        state.libraryConnection.queryRows(QStringLiteral("SELECT 编号 FROM dek ORDER BY id"), {}, &m_error);
    for (const QVariantList &code : codes)
        m_codes.append(code.value(0).toString());
    m_ready = !m_codes.isEmpty() && createStructureRows();
}

sqlite3 *BenchProject::project() const
{
    return state.projectConnection.handle();
}

sqlite3 *BenchProject::library() const
{
    return state.libraryConnection.handle();
}

QString BenchProject::path() const
{
    return m_home.path() + QStringLiteral("/bench.qdrp");
}

// Writes the fee rows as the settings dialog would, with the current settings loaded first so that
// untouched values keep what the project holds. A failed load or apply leaves its message in
// m_error and returns false.
bool BenchProject::writeFeeRows()
{
    // The fee rows as the settings' OK writes them for a line item of the
    // 2016 rules, 150 km from the crew's base, with the three 表三 discounts;
    // pressed from code, as the converters do, so no computation follows.
    state.quotaStandardCode = QStringLiteral("#3");
    SettingsModel model(state);
    if (!model.load(&m_error))
        return false;
    model.setMode(SettingsMode::Import);
    model.setText(Text::DispatchDistance, QStringLiteral("150"));
    for (const Text discount : {Text::Table3jDiscount, Text::Table3yDiscount, Text::Table3bDiscount})
        model.setText(discount, QStringLiteral("5"));
    // The request is built from the model's mode, values and flags, with the dialog marked hidden.
    SettingsApplyRequest request;
    request.mode = model.mode();
    request.values = model.values();
    request.flags = model.flags();
    request.dialogVisible = false;
    ScriptedPrompter prompter;
    ItemTree items(state, prompter);
    return ApplySettings(state, items, totals, request, nullptr, &m_error);
}

// In one transaction, writes the item's gcxx row and an xtbl setting, then fixed structure rows.
// 表三甲 (b3j) gets subtotal, small labour, total, 5% discount and grand total; b3y and b3b get the
// same rows without the small labour. ok chains every insert, so after the first failure no
// further statement runs and the commit is skipped.
bool BenchProject::createStructureRows()
{
    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    Transaction transaction(db);
    bool ok = db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', ?, '[0101]基准')"),
                      {item}, &m_error)
        && db.exec(QStringLiteral("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES (?, 'C', 5, '通信线路工程')"), {item},
                   &m_error);
    // Each b3j structure row carries its rate twice, as rate and rate1, which FloorQuantityEdits
    // reads as the skilled and the ordinary side: 0.15 for the small labour, 0.05 for the
    // discount, and 1 for every other row.
    const struct
    {
        const char *name;
        int mainSort, subSort;
        double rate;
    } b3j[] = {
        {"小计", B3jMainSort::Subtotal, B3jSubSort::Subtotal, 1},
        {"小工日调整", B3jMainSort::SmallLabour, B3jSubSort::Subtotal, 0.15},
        {"合计", B3jMainSort::Total, B3jSubSort::Total, 1},
        {"折扣(5%)", B3jMainSort::Discount, B3jSubSort::Total, 0.05},
        {"总计", B3jMainSort::GrandTotal, B3jSubSort::GrandTotal, 1},
    };
    for (const auto &row : b3j) {
        ok = ok
            && db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT, rate, rate1, sort) "
                                      "VALUES (?, ?, ?, ?, ?, ?, 0)"),
                       {item, QString::fromUtf8(row.name), row.mainSort, row.subSort, row.rate, row.rate}, &m_error);
    }
    // b3y and b3b share one shape. Their discount row keeps its 0.05 in 数量, and the other rows
    // keep 0 there.
    for (const char *table : {"b3y", "b3b"}) {
        const struct
        {
            const char *name;
            int subsort;
            double quantity;
        } rows[] = {
            {"小计", ShiftSubsort::Subtotal, 0},
            {"合计", ShiftSubsort::Total, 0},
            {"折扣(5%)", ShiftSubsort::Discount, 0.05},
            {"总计", ShiftSubsort::GrandTotal, 0},
        };
        for (const auto &row : rows) {
            ok = ok
                && db.exec(QStringLiteral("INSERT INTO ") + QString::fromUtf8(table)
                               + QStringLiteral(" (项目编号, 项目名称, subsort, 数量, sort) VALUES (?, ?, ?, ?, 0)"),
                           {item, QString::fromUtf8(row.name), row.subsort, row.quantity}, &m_error);
        }
    }
    return ok && transaction.commit(&m_error);
}

// Writes the fee rows, then, in one transaction, enters 200 quota rows into the first item. Every
// further item is a gcxx row coded from the count plus a copy of the first item's rows: n = 12
// gives code U0012 and 索引 01020012. items receives every code in order, the first item included;
// with a count of 1 only the first item exists. The function returns false at the first failure,
// and error carries the reason only for the copy and the commit.
bool fillProject(BenchProject &project, int count, QStringList *items, QString *error)
{
    constexpr int rowsPerItem = 200;
    // The fee rows are written before the filling transaction opens; a failure there leaves its
    // message in the project's own error.
    if (!project.writeFeeRows())
        return false;
    Database &db = project.state.projectConnection;
    Transaction filling(db);
    if (!floorEnter(project, rowsPerItem))
        return false;
    const QString first = project.state.currentItemCode;
    items->append(first);
    for (int n = 2; n <= count; ++n) {
        const QString code = QStringLiteral("U%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"),
                     {QStringLiteral("0102%1").arg(n, 4, 10, QLatin1Char('0')), code,
                      QStringLiteral("[%1]单位工程").arg(code)},
                     error)
            || !copyItemRows(db, first, code, QString(), nullptr, error))
            return false;
        items->append(code);
    }
    return filling.commit(error);
}

namespace {

// A row a statement read, kept after the statement moves on.
class KeptRow
{
public:
    // Duplicates each column value of the statement's current row, because the values
    // sqlite3_column_value returns stop being valid once the statement steps or resets. The
    // destructor frees the copies.
    explicit KeptRow(sqlite3_stmt *from)
    {
        for (int c = 0; c < sqlite3_column_count(from); ++c)
            m_values.push_back(sqlite3_value_dup(sqlite3_column_value(from, c)));
    }
    ~KeptRow()
    {
        for (sqlite3_value *value : m_values)
            sqlite3_value_free(value);
    }
    // The source is left empty, so each value is freed by exactly one KeptRow. Copying and
    // assignment are deleted, which keeps that ownership single.
    KeptRow(KeptRow &&other) noexcept : m_values(std::move(other.m_values)) { other.m_values.clear(); }
    KeptRow(const KeptRow &) = delete;
    KeptRow &operator=(const KeptRow &) = delete;
    KeptRow &operator=(KeptRow &&) = delete;

    // Uses at(), so a column past the row's end throws instead of reading past the vector.
    sqlite3_value *at(int c) const { return m_values.at(size_t(c)); }
    int integerAt(int c) const { return sqlite3_value_int(at(c)); }

private:
    std::vector<sqlite3_value *> m_values;
};

// What a quota brings into an item, read once.
struct QuotaRead
{
    std::vector<KeptRow> quota; // one row, or none when the library lacks it
    // Hold the rows of quotaMaterialsSql and quotaMachinesSql, with their columns in the order
    // those selects list them.
    std::vector<KeptRow> materials;
    std::vector<KeptRow> machines;
};

// sqlite3_bind_value binds a copy of the value, so the bound parameter does not depend on the
// KeptRow.
void bindKept(Raw &statement, int i, const KeptRow &row, int c)
{
    sqlite3_bind_value(statement.get(), i, row.at(c));
}

// What the floors read of a quota from the library and write of it into
// the item, by hand or not.
const char *const quotaMaterialsSql = "SELECT z.材料编号, c.材料名称, c.规格程式, c.单位, c.单价, c.type, z.数量, c.税率 "
                                      "FROM dezck z JOIN clk c ON c.材料编号=z.材料编号 WHERE z.定额编号=?";
// Ordered by the library's id, so that machine lines are entered in the library's order.
const char *const quotaMachinesSql = "SELECT x.机械编号, j.机械名称, j.单位, j.台班单价, j.备注, x.台班数量 "
                                     "FROM dejxk x JOIN jxk j ON j.机械编号=x.机械编号 WHERE x.定额编号=? ORDER BY x.id";
// ?2 fills both 序号 and sort, and ?3 fills both 定额编号 and 定额编号1. SQLite computes the settled labour
// as quantity ?6 times the unit labour ?7 or ?8, so a quantity of 2 with 0.5 skilled days per unit
// stores 1.
const char *const insertQuotaRowSql =
    "INSERT INTO b3j (项目编号, 序号, sort, 定额编号, 项目名称, 单位, 数量, 单位技工, 单位普工, 结算技工, "
    "结算普工, 定额编号1, 章号, option1) VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?6*?7, ?6*?8, ?3, ?9, ?10)";
// 系数 is always 1. ?11 fills 输出, which the floors bind as 0 for a material line and 1 for a machine
// line; FloorCost later tells the two kinds apart by it.
const char *const insertConsumptionSql =
    "INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 规格程式, 单位, 单价, 数量, 类别, 来源, 输出, 系数, 税率) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)";

// The texts the floors write beside each entered row, made once: the quota
// codes and their chapters, the sources and the category names.
struct EntryTexts
{
    // Converts each quota code to UTF-8 once and takes its chapter as the part before the first
    // '-'. A code A-12 gives A, and a code without '-' is its own chapter.
    explicit EntryTexts(const QStringList &quotaCodes)
    {
        for (const QString &code : quotaCodes) {
            codes.append(code.toUtf8());
            chapters.append(code.section(QLatin1Char('-'), 0, 0).toUtf8());
        }
        // One category name for each material type from 0 through 14, kept in type order so that
        // category() can index the list directly.
        for (int type = 0; type <= 14; ++type)
            categories.append(categoryName(type).toUtf8());
    }
    // The category of a library material type; an unknown type counts as the first.
    const QByteArray &category(int type) const { return type >= 0 && type <= 14 ? categories.at(type) : categories.at(0); }

    QVector<QByteArray> codes;
    QVector<QByteArray> chapters;
    QVector<QByteArray> categories;
    // Kept as UTF-8 members because the floors bind them with SQLITE_STATIC, which needs them to
    // live as long as the EntryTexts. The EntryTexts outlives every step that uses them.
    const QByteArray self = QStringLiteral("自购主材").toUtf8();
    const QByteArray equipment = QStringLiteral("需要安装设备").toUtf8();
    const QByteArray machineKind = ConsumptionKinds::machine().toUtf8();
};

// floorEnter without the entry by hand: the rows written straight, each
// quota's row, materials and machines read from the library once however
// many rows take it.
bool enterRowsReadingEachQuotaOnce(BenchProject &project, int rows)
{
    // Kept alive for the whole function, because every binding of the item's code points into
    // these bytes.
    const QByteArray item = project.state.currentItemCode.toUtf8();
    // Its columns 0 to 5 feed parameters ?3, ?4, ?5, ?7, ?8 and ?10 of the row insert.
    Raw quota(project.library(), "SELECT 编号, 名称, 单位, 技工工日, 普工工日, 参数 FROM dek WHERE 编号=?");
    Raw materials(project.library(), quotaMaterialsSql);
    Raw machines(project.library(), quotaMachinesSql);
    Raw insertRow(project.project(), insertQuotaRowSql);
    Raw insertLine(project.project(), insertConsumptionSql);
    // A statement that did not prepare fails the floor before anything is written.
    for (const Raw *statement : {&quota, &materials, &machines, &insertRow, &insertLine}) {
        if (!statement->ok())
            return false;
    }
    const EntryTexts texts(project.quotaCodes());
    // One slot per quota code, filled the first time a row takes that code. With 200 rows over 50
    // codes, each code is read once and then reused three times.
    std::vector<std::unique_ptr<QuotaRead>> read(size_t(texts.codes.size()));
    // Resets before binding and again after reading, so that no library statement stays pending
    // between uses. Every row read is kept as a KeptRow.
    const auto readAll = [](Raw &statement, const QByteArray &code, std::vector<KeptRow> *into) {
        statement.reset();
        statement.text(1, code.constData());
        while (statement.row())
            into->emplace_back(statement.get());
        statement.reset();
    };

    for (int n = 0; n < rows; ++n) {
        // Row n takes code n modulo the number of codes. The codes must not be empty, and
        // BenchProject is only ready when there is at least one.
        const int k = n % int(texts.codes.size());
        std::unique_ptr<QuotaRead> &known = read[size_t(k)];
        if (!known) {
            known = std::make_unique<QuotaRead>();
            readAll(quota, texts.codes.at(k), &known->quota);
            readAll(materials, texts.codes.at(k), &known->materials);
            readAll(machines, texts.codes.at(k), &known->machines);
        }
        // A code the library lacks enters no row; its empty read stays cached, so the library is
        // not asked again, and that row's number n + 1 stays unused.
        if (known->quota.empty())
            continue;
        const KeptRow &q = known->quota.front();
        insertRow.text(1, item.constData());
        insertRow.integer(2, n + 1);
        bindKept(insertRow, 3, q, 0);
        bindKept(insertRow, 4, q, 1);
        bindKept(insertRow, 5, q, 2);
        insertRow.number(6, quantityOf(n));
        bindKept(insertRow, 7, q, 3);
        bindKept(insertRow, 8, q, 4);
        insertRow.text(9, texts.chapters.at(k).constData());
        bindKept(insertRow, 10, q, 5);
        if (!insertRow.run())
            return false;
        // The id SQLite gave the inserted row becomes the bh of each of its lines, which ties the
        // lines to it.
        const sqlite3_int64 rowId = sqlite3_last_insert_rowid(project.project());
        for (const KeptRow &m : known->materials) {
            const int type = m.integerAt(5);
            insertLine.integer(1, rowId);
            insertLine.text(2, item.constData());
            // Columns 0 to 4 (code, name, spec, unit, price) go to ?3 to ?7, the amount per unit
            // (column 6) goes to ?8, and the tax rate (column 7) to ?12. The type in column 5
            // chooses the category and the source.
            for (int c = 0; c < 5; ++c)
                bindKept(insertLine, 3 + c, m, c);
            bindKept(insertLine, 8, m, 6);
            insertLine.text(9, texts.category(type).constData());
            insertLine.text(10, type == 14 ? texts.equipment.constData() : texts.self.constData());
            insertLine.integer(11, 0);
            bindKept(insertLine, 12, m, 7);
            if (!insertLine.run())
                return false;
        }
        // A machine line has an empty spec, takes the shift price as 单价 and the shifts per unit as
        // 数量, and has no tax rate. It stores the library's 备注 as its category ?9, which FloorCost
        // compares with the machine kind.
        for (const KeptRow &m : known->machines) {
            insertLine.integer(1, rowId);
            insertLine.text(2, item.constData());
            bindKept(insertLine, 3, m, 0);
            bindKept(insertLine, 4, m, 1);
            insertLine.text(5, "");
            bindKept(insertLine, 6, m, 2);
            bindKept(insertLine, 7, m, 3);
            bindKept(insertLine, 8, m, 5);
            bindKept(insertLine, 9, m, 4);
            insertLine.text(10, "");
            insertLine.integer(11, 1);
            sqlite3_bind_null(insertLine.get(), 12);
            if (!insertLine.run())
                return false;
        }
    }
    return true;
}

} // namespace

// Enters rows quota rows into the current item. Without byHand it hands over to the faster entry
// that reads each quota once. By hand, each row's quota is read again, the row goes after the one
// entered before it, the lookups the entry dialog makes are run, and the item's 表三甲 sums are
// rewritten after every row. A code the library lacks is skipped; a failed write returns false,
// and the rows already written stay.
bool floorEnter(BenchProject &project, int rows, bool byHand)
{
    if (!byHand)
        return enterRowsReadingEachQuotaOnce(project, rows);
    const QByteArray item = project.state.currentItemCode.toUtf8();
    // 索引, column 6, is the chapter key that the third conversion lookup takes.
    Raw quota(project.library(), "SELECT 编号, 名称, 单位, 技工工日, 普工工日, 参数, 索引 FROM dek WHERE 编号=?");
    Raw materials(project.library(), quotaMaterialsSql);
    Raw machines(project.library(), quotaMachinesSql);
    Raw insertRow(project.project(), insertQuotaRowSql);
    Raw insertLine(project.project(), insertConsumptionSql);
    // What the entry dialog shows beside the materials: each main
    // material's replacements (its code followed by "B") and the quota's
    // conversions, under its code, its chapter or its chapter key.
    Raw replacements(project.library(), "SELECT 材料编号, 材料名称 FROM clk WHERE 材料编号>=?1 AND 材料编号<?2");
    // Three lookups in one statement: an IN list would have SQLite build a
    // temporary table of its values for every entry.
    Raw conversions(project.library(), "SELECT 换算名称, 类别, 换算内容 FROM dehs WHERE 定额编号=?1 UNION ALL "
                                       "SELECT 换算名称, 类别, 换算内容 FROM dehs WHERE 定额编号=?2 UNION ALL "
                                       "SELECT 换算名称, 类别, 换算内容 FROM dehs WHERE 定额编号=?3");
    // By hand each row goes after the row entered before it: the anchor's
    // place and number read, the rows below it moved down; and a price the
    // item already holds for a material (表四) or a machine (表三乙/丙)
    // wins over the library's.
    Raw anchor(project.project(), "SELECT sort, 序号 FROM b3j WHERE id=?1");
    // Moves down only rows with SUBSORT 1 whose sort lies after the anchor's, so the structure
    // rows keep their sort.
    Raw makeRoom(project.project(), "UPDATE b3j SET sort=sort+1, 序号=序号+1 WHERE 项目编号=?1 AND SUBSORT=1 AND sort>?2");
    // These lookups are only stepped, and their values are not used; DoNotOptimize keeps the work
    // from being dropped.
    Raw materialPrice(project.project(), "SELECT 单价, TYPE, SOURCE FROM b4 WHERE 项目编号=?1 AND 材料编号=?2 LIMIT 1");
    Raw machinePrice(project.project(), "SELECT 单位单价 FROM b3y WHERE 项目编号=?1 AND 机械编号=?2 LIMIT 1");
    Raw instrumentPrice(project.project(), "SELECT 单位单价 FROM b3b WHERE 项目编号=?1 AND 机械编号=?2 LIMIT 1");
    // By hand each entry also shows the item's 表三甲 sums: the labour kept
    // from entry to entry, the structure rows found once and written anew.
    Raw structure(project.project(), "SELECT id FROM b3j WHERE 项目编号=?1 AND MainSORT<>0");
    Raw writeSums(project.project(), "UPDATE b3j SET 结算技工=?1, 结算普工=?2 WHERE id=?3");
    for (const Raw *statement : {&quota, &materials, &machines, &insertRow, &insertLine, &replacements, &conversions,
                                 &anchor, &makeRoom, &materialPrice, &machinePrice, &instrumentPrice, &structure,
                                 &writeSums}) {
        if (!statement->ok())
            return false;
    }
    // previous is 0 until the first row is entered, so the first row takes its plain number n + 1
    // and nothing moves.
    sqlite3_int64 previous = 0;
    // Holds the running labour sums and the ids of the structure rows they are written to.
    FloorLabour labour;
    if (byHand) {
        structure.text(1, item.constData());
        // The structure rows are those with a nonzero MainSORT. They are read once, and every
        // entry then rewrites each of them.
        while (structure.row())
            labour.structure.append(sqlite3_column_int64(structure.get(), 0));
    }

    const EntryTexts texts(project.quotaCodes());

    for (int n = 0; n < rows; ++n) {
        const int k = n % int(texts.codes.size());
        quota.reset();
        quota.text(1, texts.codes.at(k).constData());
        // A code the library lacks skips the row; quota is reset at the start of the next pass.
        if (!quota.row())
            continue;
        sqlite3_int64 sort = n + 1;
        // The new row goes one place after the previous row. For example, with the previous row at
        // sort 4, the row at 5 moves to 6 and the new row takes 5. If the previous row is not
        // found, the sort stays n + 1.
        if (byHand && previous != 0) {
            anchor.reset();
            anchor.integer(1, previous);
            if (anchor.row())
                sort = sqlite3_column_int64(anchor.get(), 0) + 1;
            anchor.reset();
            makeRoom.text(1, item.constData());
            makeRoom.integer(2, sort - 1);
            if (!makeRoom.run())
                return false;
        }
        insertRow.text(1, item.constData());
        insertRow.integer(2, sort);
        // The current quota row's values are copied into the insert: code, name and unit, then the
        // two unit labours and 参数.
        insertRow.copy(3, quota.get(), 0);
        insertRow.copy(4, quota.get(), 1);
        insertRow.copy(5, quota.get(), 2);
        insertRow.number(6, quantityOf(n));
        insertRow.copy(7, quota.get(), 3);
        insertRow.copy(8, quota.get(), 4);
        insertRow.text(9, texts.chapters.at(k).constData());
        insertRow.copy(10, quota.get(), 5);
        if (!insertRow.run())
            return false;
        const sqlite3_int64 rowId = sqlite3_last_insert_rowid(project.project());
        previous = rowId;

        materials.reset();
        materials.text(1, texts.codes.at(k).constData());
        while (materials.row()) {
            // Read with its byte count, so that the replacement range below can be built from the
            // exact bytes.
            const QByteArray code(reinterpret_cast<const char *>(sqlite3_column_text(materials.get(), 0)),
                                  sqlite3_column_bytes(materials.get(), 0));
            if (byHand) {
                // The range from code + "B" up to code + "C" holds, in byte order, every code that
                // begins with code + "B".
                const QByteArray from = code + "B", to = code + "C";
                replacements.reset();
                replacements.text(1, from.constData());
                replacements.text(2, to.constData());
                while (replacements.row())
                    benchmark::DoNotOptimize(sqlite3_column_text(replacements.get(), 1));
                materialPrice.reset();
                materialPrice.text(1, item.constData());
                materialPrice.text(2, code.constData());
                // Whether the item already prices this material is only stepped; the lookup stays
                // open until the reset at the end of the entry.
                benchmark::DoNotOptimize(materialPrice.row());
            }
            const int type = sqlite3_column_int(materials.get(), 5);
            const QByteArray &category = texts.category(type);
            insertLine.integer(1, rowId);
            insertLine.text(2, item.constData());
            for (int c = 0; c < 5; ++c)
                insertLine.copy(3 + c, materials.get(), c);
            insertLine.copy(8, materials.get(), 6);
            insertLine.text(9, category.constData());
            insertLine.text(10, type == 14 ? texts.equipment.constData() : texts.self.constData());
            insertLine.integer(11, 0);
            insertLine.copy(12, materials.get(), 7);
            if (!insertLine.run())
                return false;
        }
        // quota is still on its row, because it is reset only at the end of the entry, so its 索引
        // can be copied as the third key.
        if (byHand) {
            conversions.reset();
            conversions.text(1, texts.codes.at(k).constData());
            conversions.text(2, texts.chapters.at(k).constData());
            conversions.copy(3, quota.get(), 6);
            while (conversions.row())
                benchmark::DoNotOptimize(sqlite3_column_text(conversions.get(), 2));
        }
        machines.reset();
        machines.text(1, texts.codes.at(k).constData());
        while (machines.row()) {
            if (byHand) {
                const char *kind = reinterpret_cast<const char *>(sqlite3_column_text(machines.get(), 4));
                // A machine line whose 备注 equals the machine kind is priced from b3y; every other
                // line, a null 备注 included, is priced from b3b.
                Raw &price = kind && texts.machineKind == kind ? machinePrice : instrumentPrice;
                price.reset();
                price.text(1, item.constData());
                price.copy(2, machines.get(), 0);
                benchmark::DoNotOptimize(price.row());
            }
            insertLine.integer(1, rowId);
            insertLine.text(2, item.constData());
            insertLine.copy(3, machines.get(), 0);
            insertLine.copy(4, machines.get(), 1);
            insertLine.text(5, "");
            insertLine.copy(6, machines.get(), 2);
            insertLine.copy(7, machines.get(), 3);
            insertLine.copy(8, machines.get(), 5);
            insertLine.copy(9, machines.get(), 4);
            insertLine.text(10, "");
            insertLine.integer(11, 1);
            sqlite3_bind_null(insertLine.get(), 12);
            if (!insertLine.run())
                return false;
        }
        // Each entry by hand is a user action of its own: its reads end with
        // it, so the next entry takes the library's lock again.
        if (byHand) {
            // The sums grow by quantity times the quota's unit labour, read while quota is still
            // on its row. They are then written to every structure row, so each entry writes as
            // many rows as the structure holds.
            labour.skilled += quantityOf(n) * quota.numberAt(3);
            labour.ordinary += quantityOf(n) * quota.numberAt(4);
            for (sqlite3_int64 id : labour.structure) {
                writeSums.number(1, labour.skilled);
                writeSums.number(2, labour.ordinary);
                writeSums.integer(3, id);
                if (!writeSums.run())
                    return false;
            }
            quota.reset();
            materialPrice.reset();
            machinePrice.reset();
            instrumentPrice.reset();
        }
    }
    return true;
}


// The statements of the floors of 表三 and of 造价计算, prepared once for
// every item they compute. The generated rows and the structure rows are
// written by item: a program need not read their ids first.
namespace {

// Reads every row of an item's query and every field of it, as a
// computation takes its inputs: the fields' bytes, counted.
size_t readAll(Raw &rows, const QByteArray &item)
{
    // Counts each field's bytes, plus one for a non-null text, that is, its terminating zero.
    // Asking for the text makes SQLite convert numbers to text, as a computation reading them
    // would. A row holding "ab" and a null counts 3.
    size_t bytes = 0;
    // Reset before binding, so that a statement left on a row by an earlier call can be rebound.
    rows.reset();
    rows.text(1, item.constData());
    sqlite3_stmt *statement = rows.get();
    const int columns = sqlite3_column_count(statement);
    while (rows.row()) {
        for (int c = 0; c < columns; ++c)
            bytes += size_t(sqlite3_column_bytes(statement, c)) + (sqlite3_column_text(statement, c) ? 1 : 0);
    }
    rows.reset();
    return bytes;
}

} // namespace

// All the statements of one FloorCost, on the project and on the library. Members are built in
// declaration order; lineColumns and materialColumns are static constants, so they exist before
// any member's constructor uses them.
struct FloorCost::Statements
{
    Statements(sqlite3 *db, sqlite3 *library)
        : clear(db, "DELETE FROM b3y WHERE 项目编号=?1 AND auto<>0 AND subsort=1"),
          clearInstruments(db, "DELETE FROM b3b WHERE 项目编号=?1 AND auto<>0 AND subsort=1"),
          labour(db, "SELECT MainSORT, 结算技工, 结算普工 FROM b3j WHERE 项目编号=?"),
          lines(db, "SELECT j.定额编号, j.项目名称, j.数量, h.材料编号, h.材料名称, h.单位, h.单价, h.数量*h.系数, h.类别 "
                    "FROM hlb h JOIN b3j j ON j.id=h.bh WHERE j.项目编号=? AND h.输出<>0 ORDER BY j.sort, h.id"),
          insertMachine(db, QByteArray(QByteArray("INSERT INTO b3y") + lineColumns).constData()),
          insertInstrument(db, QByteArray(QByteArray("INSERT INTO b3b") + lineColumns).constData()),
          tonnage(library, "SELECT 吨位 FROM jxk WHERE 机械编号=?1"),
          structureB3j(db, "UPDATE b3j SET 结算技工=?1, 结算普工=?2 WHERE 项目编号=?3 AND MainSORT<>0"),
          structureB3y(db, "UPDATE b3y SET 结算合价=?1 WHERE 项目编号=?2 AND subsort<>1"),
          structureB3b(db, "UPDATE b3b SET 结算合价=?1 WHERE 项目编号=?2 AND subsort<>1"),
          clearB4(db, "DELETE FROM b4 WHERE 项目编号=?1 AND auto<>0"),
          clearPrint(db, "DELETE FROM B4j WHERE 项目编号=?1 AND auto<>0"),
          clearInstalled(db, "DELETE FROM B4j_XY WHERE 项目编号=?1 AND auto<>0"),
          materials(db, "SELECT h.材料编号, min(h.材料名称), min(h.规格程式), min(h.单位), min(h.单价), min(h.类别), "
                        "min(h.来源), min(h.税率), sum(h.数量*h.系数*j.数量) FROM hlb h JOIN b3j j ON j.id=h.bh "
                        "WHERE j.项目编号=?1 AND h.输出=0 GROUP BY h.材料编号 ORDER BY min(h.id)"),
          insertB4(db, QByteArray(QByteArray("INSERT INTO b4") + materialColumns).constData()),
          insertPrint(db, QByteArray(QByteArray("INSERT INTO B4j") + materialColumns).constData()),
          insertInstalled(db, QByteArray(QByteArray("INSERT INTO B4j_XY") + materialColumns).constData()),
          fees(db, "SELECT 费用名称, 费率, 材料类别, 来源, subsort FROM yfset WHERE 项目编号=?1 AND 是否<>0 ORDER BY id"),
          insertFee(db, "INSERT INTO B4j (项目编号, 名称, TYPE, SOURCE, rate, subsort, 合计, auto, sort1) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, 1)"),
          settings(db, "SELECT 变量, 编号, 值 FROM xtbl WHERE 项目编号=?1"),
          readTable2(db, "SELECT id, 费用名称, 依据和算法, OPTION, base FROM b2 WHERE 项目编号=?1"),
          readTable5(db, "SELECT id, base, option, NEEDED, 数量, 单价, 费用名称, 税率 FROM B5j WHERE 项目编号=?1"),
          readTable1(db, "SELECT id, 表编号, 工程或费用名称, RecType, subsort FROM b1 WHERE 项目编号=?1"),
          updateTable2(db, "UPDATE b2 SET 技工费=?1, 普工费=?1, 合计=?1 WHERE 项目编号=?2"),
          updateTable5(db, "UPDATE B5j SET 合计=?1, 合计_增值税=?1, 合计_含税价=?1 WHERE 项目编号=?2"),
          updateTable1(db, "UPDATE b1 SET 建筑工程=?1, 安装工程=?1, 需要安装的设备=?1, 不需安装的设备=?1, 其他费用=?1, "
                           "预备费=?1, 总价值_人民币=?1, 总价值_外币=?1, 总价值_增值税=?1, 总价值_含税价=?1 WHERE 项目编号=?2"),
          itemCost(db, "UPDATE gcxx SET 造价=?1 WHERE 项目编号=?2")
    {
    }

    // True only when every statement prepared; computeTable3 checks this before anything is
    // deleted.
    bool ok() const
    {
        for (const Raw *statement :
             {&clear, &clearInstruments, &labour, &lines, &insertMachine, &insertInstrument, &tonnage, &structureB3j,
              &structureB3y, &structureB3b, &clearB4, &clearPrint, &clearInstalled, &materials, &insertB4,
              &insertPrint, &insertInstalled, &fees, &insertFee, &settings, &readTable2, &readTable5, &readTable1,
              &updateTable2, &updateTable5, &updateTable1, &itemCost}) {
            if (!statement->ok())
                return false;
        }
        return true;
    }

    // A line: the row's code, name and quantity (?3-?5), the machine's
    // code, name, unit and price (?6-?9), its shifts per unit (?10) and, on
    // 表三乙, the machine's tonnage from the library (?11).
    static constexpr const char *lineColumns =
        " (序号, 项目编号, sort, 定额编号, 项目名称, 机械编号, 机械名称, 单位, 数量, 单位数量, 单位单价, "
        "结算数量, 结算合价, 吨位, subsort, auto) VALUES (?1, ?2, ?1, ?3, ?4, ?6, ?7, ?8, ?5, ?10, ?9, "
        "?5*?10, ?5*?10*?9, ?11, 1, 1)";
    // ?2 fills both 序号 and sort, and SQLite computes 合计 as price ?7 times quantity ?11.
    static constexpr const char *materialColumns =
        " (项目编号, 序号, sort, 材料编号, 名称, 规格程式, 单位, 单价, TYPE, SOURCE, 税率, 数量, 合计, "
        "subsort, auto) VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?7*?11, 1, 1)";

    Raw clear, clearInstruments, labour, lines, insertMachine, insertInstrument, tonnage, structureB3j, structureB3y,
        structureB3b;
    Raw clearB4, clearPrint, clearInstalled, materials, insertB4, insertPrint, insertInstalled, fees, insertFee,
        settings, readTable2, readTable5, readTable1, updateTable2, updateTable5, updateTable1, itemCost;
    // Each machine's tonnage is looked up once.
    QHash<QByteArray, double> tonnages;
    size_t inputBytes = 0; // of the settings and fee rows read
    // Compared with a line's 类别 to send it to b3y rather than b3b; equipment is compared with a
    // material's 来源 to choose B4j_XY.
    const QByteArray machineKind = ConsumptionKinds::machine().toUtf8();
    const QByteArray equipment = QStringLiteral("需要安装设备").toUtf8();
};

// Prepares every statement at once; ready() tells whether all of them prepared.
FloorCost::FloorCost(sqlite3 *db, sqlite3 *library) : m_statements(std::make_unique<Statements>(db, library)) {}

FloorCost::~FloorCost() = default;

bool FloorCost::ready() const
{
    return m_statements->ok();
}

// Rebuilds the item's b3y and b3b from its lines with 输出 nonzero. The generated rows (auto
// nonzero, subsort 1) are deleted first. A line whose category is the machine kind goes to b3y and
// any other to b3b, numbered from 1 separately in each table. Both tables' structure rows then get
// the sum of their line totals, and the b3j structure rows get the labour summed over rows of the
// quota kind. The function returns false at the first failed statement.
bool FloorCost::computeTable3(const QByteArray &item)
{
    Statements &s = *m_statements;
    if (!s.ok())
        return false;
    for (Raw *clear : {&s.clear, &s.clearInstruments}) {
        clear->text(1, item.constData());
        if (!clear->run())
            return false;
    }

    // Labour is summed only from rows whose MainSORT is the quota kind, so structure rows do not
    // count their own sums.
    double skilled = 0, ordinary = 0;
    s.labour.reset();
    s.labour.text(1, item.constData());
    while (s.labour.row()) {
        if (sqlite3_column_int(s.labour.get(), 0) != B3jMainSort::Quota)
            continue;
        skilled += s.labour.numberAt(1);
        ordinary += s.labour.numberAt(2);
    }
    s.labour.reset();

    double machineSum = 0, instrumentSum = 0;
    int machineCount = 0, instrumentCount = 0;
    s.lines.reset();
    s.lines.text(1, item.constData());
    // Columns 0 to 7 (the row's code, name and quantity, then the line's code, name, unit, price
    // and amount) go to ?3 to ?10 of lineColumns.
    while (s.lines.row()) {
        const char *kind = reinterpret_cast<const char *>(sqlite3_column_text(s.lines.get(), 8));
        const bool machine = kind && s.machineKind == kind;
        Raw &target = machine ? s.insertMachine : s.insertInstrument;
        target.integer(1, machine ? ++machineCount : ++instrumentCount);
        target.text(2, item.constData());
        for (int c = 0; c < 8; ++c)
            target.copy(3 + c, s.lines.get(), c);
        // ?11 is set to null for every line, because a reset keeps the bindings; without this, an
        // instrument line would keep the tonnage of the machine line before it.
        sqlite3_bind_null(target.get(), 11);
        if (machine) {
            const QByteArray code(reinterpret_cast<const char *>(sqlite3_column_text(s.lines.get(), 3)),
                                  sqlite3_column_bytes(s.lines.get(), 3));
            // The tonnage is looked up the first time a machine code appears and is cached for the
            // life of the FloorCost; a code the library lacks caches 0.
            auto known = s.tonnages.constFind(code);
            if (known == s.tonnages.constEnd()) {
                s.tonnage.reset();
                s.tonnage.text(1, code.constData());
                known = s.tonnages.insert(code, s.tonnage.row() ? s.tonnage.numberAt(0) : 0.0);
                s.tonnage.reset();
            }
            target.number(11, *known);
        }
        // After the row is written, its total is added to its table's sum as row quantity times
        // amount times price, the same product SQLite stores as 结算合价: for example, 10 × 0.2 × 500
        // = 1000.
        if (!target.run())
            return false;
        (machine ? machineSum : instrumentSum) += s.lines.numberAt(2) * s.lines.numberAt(7) * s.lines.numberAt(6);
    }
    s.lines.reset();

    s.structureB3j.number(1, skilled);
    s.structureB3j.number(2, ordinary);
    s.structureB3j.text(3, item.constData());
    if (!s.structureB3j.run())
        return false;
    // The structure rows of each table (subsort other than 1) get that table's sum: machines in
    // b3y, instruments in b3b.
    for (auto [statement, sum] : {std::pair<Raw *, double>(&s.structureB3y, machineSum), {&s.structureB3b, instrumentSum}}) {
        statement->number(1, sum);
        statement->text(2, item.constData());
        if (!statement->run())
            return false;
    }
    return true;
}

// Runs computeTable3, then rebuilds 表四 for the item. The generated b4, B4j and B4j_XY rows are
// deleted, and each material, summed over every entered row, goes into b4 and into either B4j or,
// when its source is the equipment text, B4j_XY. Each chosen fee of yfset becomes a B4j row. The
// item's settings and the rows of 表二, 表五甲 and 表一 are read, and those tables' amounts and the
// item's 造价 are then all set to the material total.
bool FloorCost::computeCost(const QByteArray &item)
{
    Statements &s = *m_statements;
    if (!computeTable3(item))
        return false;
    // The item's settings, read once: its fee options and what its
    // formulas name.
    s.inputBytes += readAll(s.settings, item);
    for (Raw *clear : {&s.clearB4, &s.clearPrint, &s.clearInstalled}) {
        clear->text(1, item.constData());
        if (!clear->run())
            return false;
    }

    // A material's quantity is its amount per unit times 系数 times the row quantity. At 2 per unit
    // in rows of quantity 1 and 1.5, it sums to 5, and at 单价 12 it adds 60 to the total.
    double materialSum = 0;
    int count = 0;
    s.materials.reset();
    s.materials.text(1, item.constData());
    // Materials come in the order they first appear and are numbered from 1. Their nine columns go
    // to ?3 to ?11 of materialColumns.
    while (s.materials.row()) {
        const char *source = reinterpret_cast<const char *>(sqlite3_column_text(s.materials.get(), 6));
        Raw &print = source && s.equipment == source ? s.insertInstalled : s.insertPrint;
        ++count;
        // Each material is written twice under the same number: once to b4 and once to its printed
        // table.
        for (Raw *target : {&s.insertB4, &print}) {
            target->text(1, item.constData());
            target->integer(2, count);
            for (int c = 0; c < 9; ++c)
                target->copy(3 + c, s.materials.get(), c);
            if (!target->run())
                return false;
        }
        materialSum += s.materials.numberAt(4) * s.materials.numberAt(8);
    }
    s.materials.reset();
    s.fees.reset();
    s.fees.text(1, item.constData());
    while (s.fees.row()) {
        s.insertFee.text(1, item.constData());
        for (int c = 0; c < 5; ++c)
            s.insertFee.copy(2 + c, s.fees.get(), c);
        // A fee's amount is its 费率 taken as a percentage of the material total: 3 on a total of 60
        // gives 1.8.
        s.insertFee.number(7, materialSum * s.fees.numberAt(1) / 100);
        if (!s.insertFee.run())
            return false;
    }
    s.fees.reset();

    // The rows of 表二, 表五甲 and 表一 as their formulas and options stand,
    // each read once before it is written.
    for (Raw *rows : {&s.readTable2, &s.readTable5, &s.readTable1})
        s.inputBytes += readAll(*rows, item);
    // Each of these updates sets every amount it names to the material total.
    for (Raw *update : {&s.updateTable2, &s.updateTable5, &s.updateTable1, &s.itemCost}) {
        update->number(1, materialSum);
        update->text(2, item.constData());
        if (!update->run())
            return false;
    }
    return true;
}

// The statements that one FloorEntries prepares in start, together with the item and its running
// labour sums. Here the anchor reads only sort, and writeSums updates every structure row of the
// item by its code in one statement, with no list of ids.
struct FloorEntries::Statements
{
    Statements(sqlite3 *db, sqlite3 *library)
        : quota(library, "SELECT 编号, 名称, 单位, 技工工日, 普工工日, 参数, 索引 FROM dek WHERE 编号=?"),
          materials(library, "SELECT z.材料编号, c.材料名称, c.规格程式, c.单位, c.单价, c.type, z.数量, c.税率 "
                             "FROM dezck z JOIN clk c ON c.材料编号=z.材料编号 WHERE z.定额编号=?"),
          machines(library, "SELECT x.机械编号, j.机械名称, j.单位, j.台班单价, j.备注, x.台班数量 "
                            "FROM dejxk x JOIN jxk j ON j.机械编号=x.机械编号 WHERE x.定额编号=? ORDER BY x.id"),
          replacements(library, "SELECT 材料编号, 材料名称 FROM clk WHERE 材料编号>=?1 AND 材料编号<?2"),
          conversions(library, "SELECT 换算名称, 类别, 换算内容 FROM dehs WHERE 定额编号=?1 UNION ALL "
                               "SELECT 换算名称, 类别, 换算内容 FROM dehs WHERE 定额编号=?2 UNION ALL "
                               "SELECT 换算名称, 类别, 换算内容 FROM dehs WHERE 定额编号=?3"),
          anchor(db, "SELECT sort FROM b3j WHERE id=?1"),
          makeRoom(db, "UPDATE b3j SET sort=sort+1, 序号=序号+1 WHERE 项目编号=?1 AND SUBSORT=1 AND sort>?2"),
          insertRow(db, "INSERT INTO b3j (项目编号, 序号, sort, 定额编号, 项目名称, 单位, 数量, 单位技工, 单位普工, 结算技工, "
                        "结算普工, 定额编号1, 章号, option1) VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?6*?7, ?6*?8, ?3, ?9, ?10)"),
          insertLine(db, "INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 规格程式, 单位, 单价, 数量, 类别, 来源, 输出, "
                         "系数, 税率) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
          materialPrice(db, "SELECT 单价 FROM b4 WHERE 项目编号=?1 AND 材料编号=?2 LIMIT 1"),
          machinePrice(db, "SELECT 单位单价 FROM b3y WHERE 项目编号=?1 AND 机械编号=?2 LIMIT 1"),
          instrumentPrice(db, "SELECT 单位单价 FROM b3b WHERE 项目编号=?1 AND 机械编号=?2 LIMIT 1"),
          labour(db, "SELECT MainSORT, 结算技工, 结算普工 FROM b3j WHERE 项目编号=?1"),
          writeSums(db, "UPDATE b3j SET 结算技工=?1, 结算普工=?2 WHERE 项目编号=?3 AND MainSORT<>0"),
          db(db)
    {
    }

    bool ok() const
    {
        for (const Raw *statement : {&quota, &materials, &machines, &replacements, &conversions, &anchor, &makeRoom,
                                     &insertRow, &insertLine, &materialPrice, &machinePrice, &instrumentPrice, &labour,
                                     &writeSums}) {
            if (!statement->ok())
                return false;
        }
        return true;
    }

    Raw quota, materials, machines, replacements, conversions, anchor, makeRoom, insertRow, insertLine, materialPrice,
        machinePrice, instrumentPrice, labour, writeSums;
    // The project connection, used to take the id of the row just inserted.
    sqlite3 *db;
    QByteArray item;
    // The running 表三甲 labour sums, seeded in start from the rows already entered and grown by each
    // enter.
    double skilled = 0, ordinary = 0;
    // Built with no quota codes, since enter is given its code; only the category names and the
    // fixed texts are used.
    const EntryTexts texts {QStringList()};
};

FloorEntries::FloorEntries() = default;

FloorEntries::~FloorEntries() = default;

// Prepares the statements, remembers the item, and seeds the labour sums with the labour stored on
// the item's rows of the quota kind. It must succeed before enter, which uses the statements
// without checking them. A second call replaces the statements and seeds the sums afresh from the
// database.
bool FloorEntries::start(sqlite3 *db, sqlite3 *library, const QByteArray &item)
{
    m_statements = std::make_unique<Statements>(db, library);
    Statements &s = *m_statements;
    if (!s.ok())
        return false;
    s.item = item;
    s.labour.text(1, item.constData());
    while (s.labour.row()) {
        if (sqlite3_column_int(s.labour.get(), 0) != B3jMainSort::Quota)
            continue;
        s.skilled += s.labour.numberAt(1);
        s.ordinary += s.labour.numberAt(2);
    }
    s.labour.reset();
    return true;
}

// Enters quota code after the row anchorId with the given quantity and returns the new row's id.
// It returns 0 when the library lacks the code or a write fails. The chapter is the code up to its
// first '-'; with no '-', indexOf gives -1 and left(-1) returns the whole code.
sqlite3_int64 FloorEntries::enter(const QByteArray &code, sqlite3_int64 anchorId, double quantity)
{
    Statements &s = *m_statements;
    const QByteArray chapter = code.left(code.indexOf('-'));
    s.quota.reset();
    s.quota.text(1, code.constData());
    if (!s.quota.row())
        return 0;
    s.anchor.reset();
    s.anchor.integer(1, anchorId);
    // With the anchor at sort 7, the new row takes 8 once the rows after 7 have moved down. An
    // anchor that is not found puts the row at sort 1, which moves every entered row down.
    const sqlite3_int64 sort = s.anchor.row() ? sqlite3_column_int64(s.anchor.get(), 0) + 1 : 1;
    s.anchor.reset();
    s.makeRoom.text(1, s.item.constData());
    s.makeRoom.integer(2, sort - 1);
    if (!s.makeRoom.run())
        return 0;
    s.insertRow.text(1, s.item.constData());
    s.insertRow.integer(2, sort);
    for (int c = 0; c < 3; ++c)
        s.insertRow.copy(3 + c, s.quota.get(), c);
    s.insertRow.number(6, quantity);
    s.insertRow.copy(7, s.quota.get(), 3);
    s.insertRow.copy(8, s.quota.get(), 4);
    s.insertRow.text(9, chapter.constData());
    s.insertRow.copy(10, s.quota.get(), 5);
    if (!s.insertRow.run())
        return 0;
    // The id SQLite gave the inserted row becomes the bh of each of its lines, which ties the
    // lines to it.
    const sqlite3_int64 rowId = sqlite3_last_insert_rowid(s.db);

    s.materials.reset();
    s.materials.text(1, code.constData());
    while (s.materials.row()) {
        const QByteArray material(reinterpret_cast<const char *>(sqlite3_column_text(s.materials.get(), 0)),
                                  sqlite3_column_bytes(s.materials.get(), 0));
        const QByteArray from = material + "B", to = material + "C";
        s.replacements.reset();
        s.replacements.text(1, from.constData());
        s.replacements.text(2, to.constData());
        while (s.replacements.row())
            benchmark::DoNotOptimize(sqlite3_column_text(s.replacements.get(), 1));
        s.materialPrice.reset();
        s.materialPrice.text(1, s.item.constData());
        s.materialPrice.text(2, material.constData());
        benchmark::DoNotOptimize(s.materialPrice.row());
        // Each lookup is reset as soon as it has been stepped, so no read stays open across the
        // writes that follow.
        s.materialPrice.reset();
        const int type = sqlite3_column_int(s.materials.get(), 5);
        s.insertLine.integer(1, rowId);
        s.insertLine.text(2, s.item.constData());
        for (int c = 0; c < 5; ++c)
            s.insertLine.copy(3 + c, s.materials.get(), c);
        s.insertLine.copy(8, s.materials.get(), 6);
        s.insertLine.text(9, s.texts.category(type).constData());
        s.insertLine.text(10, type == 14 ? s.texts.equipment.constData() : s.texts.self.constData());
        s.insertLine.integer(11, 0);
        s.insertLine.copy(12, s.materials.get(), 7);
        if (!s.insertLine.run())
            return 0;
    }
    s.materials.reset();
    s.conversions.reset();
    s.conversions.text(1, code.constData());
    s.conversions.text(2, chapter.constData());
    s.conversions.copy(3, s.quota.get(), 6);
    while (s.conversions.row())
        benchmark::DoNotOptimize(sqlite3_column_text(s.conversions.get(), 2));
    s.conversions.reset();
    s.machines.reset();
    s.machines.text(1, code.constData());
    while (s.machines.row()) {
        const char *kind = reinterpret_cast<const char *>(sqlite3_column_text(s.machines.get(), 4));
        Raw &price = kind && s.texts.machineKind == kind ? s.machinePrice : s.instrumentPrice;
        price.reset();
        price.text(1, s.item.constData());
        price.copy(2, s.machines.get(), 0);
        benchmark::DoNotOptimize(price.row());
        price.reset();
        s.insertLine.integer(1, rowId);
        s.insertLine.text(2, s.item.constData());
        s.insertLine.copy(3, s.machines.get(), 0);
        s.insertLine.copy(4, s.machines.get(), 1);
        s.insertLine.text(5, "");
        s.insertLine.copy(6, s.machines.get(), 2);
        s.insertLine.copy(7, s.machines.get(), 3);
        s.insertLine.copy(8, s.machines.get(), 5);
        s.insertLine.copy(9, s.machines.get(), 4);
        s.insertLine.text(10, "");
        s.insertLine.integer(11, 1);
        sqlite3_bind_null(s.insertLine.get(), 12);
        if (!s.insertLine.run())
            return 0;
    }
    s.machines.reset();
    // quota is still on its row, so its unit labour is read before the reset below.
    s.skilled += quantity * s.quota.numberAt(3);
    s.ordinary += quantity * s.quota.numberAt(4);
    s.quota.reset();
    s.writeSums.number(1, s.skilled);
    s.writeSums.number(2, s.ordinary);
    s.writeSums.text(3, s.item.constData());
    // The new sums go to every structure row of the item in one update, and the id is returned
    // only if that update succeeds.
    return s.writeSums.run() ? rowId : 0;
}

// A new FloorCost per call, so each run prepares its statements afresh and starts with an empty
// tonnage cache.
bool floorCompute(BenchProject &project)
{
    FloorCost floor(project.project(), project.library());
    return floor.computeTable3(project.state.currentItemCode.toUtf8());
}

// Like floorCompute, a new FloorCost per call, but running the whole computation of the current
// item.
bool floorComputeCost(BenchProject &project)
{
    FloorCost floor(project.project(), project.library());
    return floor.computeCost(project.state.currentItemCode.toUtf8());
}

namespace {

// A stored number, or 0 for an empty cell or text.
double storedNumber(sqlite3_stmt *statement, int column)
{
    const int type = sqlite3_column_type(statement, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT ? sqlite3_column_double(statement, column) : 0.0;
}

// The labour bands of the small-labour rate: under 100 days, under 250,
// from 250 on.
int labourBand(double days)
{
    // 99.9 days is band 0, 100 days is band 1, and 250 days is band 2.
    return days < 100 ? 0 : days < 250 ? 1 : 2;
}

// Chapters are keyed in lower case, so keys that differ only in letter case share one sum. A null
// text gives an empty key.
QString chapterKey(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column)).toLower();
}

} // namespace

// Finalises the three statements that start prepared and sets them to null, so a second call does
// not finalise any of them twice.
void FloorQuantityEdits::finish()
{
    for (sqlite3_stmt **statement : {&m_read, &m_writeRow, &m_writeSums}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

// Prepares the row read and the two writes, then reads the item's b3j rows in id order into two
// caches. One holds the labour of rows of the quota kind summed per chapter; the other holds every
// other kept row with its kind, subsort, rates and stored sums. It returns false if a statement
// does not prepare or a row of the chapter kind appears.
bool FloorQuantityEdits::start(sqlite3 *db, const QByteArray &item)
{
    Raw rows(db, "SELECT id, MainSORT, SUBSORT, 结算技工, 结算普工, rate, rate1, 章号 FROM b3j WHERE 项目编号=?1 ORDER BY id");
    if (!rows.ok()
        || sqlite3_prepare_v2(db, "SELECT 单位技工, 单位普工, rate, rate1, 结算技工, 结算普工, 章号 FROM b3j WHERE id=?1",
                              -1, &m_read, nullptr)
            != SQLITE_OK
        || sqlite3_prepare_v2(db, "UPDATE b3j SET 数量=?1, 结算技工=?2, 结算普工=?3 WHERE id=?4", -1, &m_writeRow, nullptr)
            != SQLITE_OK
        || sqlite3_prepare_v2(db, "UPDATE b3j SET 结算技工=?1, 结算普工=?2 WHERE id=?3", -1, &m_writeSums, nullptr)
            != SQLITE_OK)
        return false;
    rows.text(1, item.constData());
    while (rows.row()) {
        sqlite3_stmt *row = rows.get();
        // A null MainSORT marks a row without a kind, and a null SUBSORT counts as the quota
        // subsort.
        const bool hasKind = sqlite3_column_type(row, 1) != SQLITE_NULL;
        const int mainSort = sqlite3_column_int(row, 1);
        const int subSort = sqlite3_column_type(row, 2) == SQLITE_NULL ? B3jSubSort::Quota : sqlite3_column_int(row, 2);
        if (hasKind && mainSort == B3jMainSort::Quota) {
            Chapter &chapter = m_chapters[chapterKey(row, 7)];
            chapter.skilled += storedNumber(row, 3);
            chapter.ordinary += storedNumber(row, 4);
            continue;
        }
        if (mainSort == B3jMainSort::Chapter)
            return false;
        // A row without a kind is skipped when its subsort is the quota subsort; at any other
        // subsort it is kept as structure.
        if ((!hasKind || mainSort == B3jMainSort::Quota) && subSort == B3jSubSort::Quota)
            continue;
        // Kept as id, kind, subsort, rate, rate1, and the stored skilled and ordinary sums.
        m_structure.append({sqlite3_column_int64(row, 0), mainSort, subSort, storedNumber(row, 5), storedNumber(row, 6),
                            storedNumber(row, 3), storedNumber(row, 4)});
    }
    return true;
}

// Sets the quantity of row id and works out the 表三甲 structure sums in memory by the table's rules,
// writing only the rows whose sums change. It returns false, writing nothing, when the row is
// missing or when the edit moves total labour into another band of labourBand. It also returns
// false when a write fails.
bool FloorQuantityEdits::edit(qint64 id, double quantity)
{
    sqlite3_bind_int64(m_read, 1, id);
    if (sqlite3_step(m_read) != SQLITE_ROW) {
        sqlite3_reset(m_read);
        return false;
    }
    // A coefficient of 0 or none counts as 1.
    const auto coefficient = [](double rate) { return rate != 0 ? rate : 1.0; };
    // The row's new labour is quantity times unit labour times its coefficient. For example,
    // quantity 3 with 0.5 days per unit and rate 0 gives 3 × 0.5 × 1 = 1.5.
    const double skilled = quantity * storedNumber(m_read, 0) * coefficient(storedNumber(m_read, 2));
    const double ordinary = quantity * storedNumber(m_read, 1) * coefficient(storedNumber(m_read, 3));
    // Adds up the chapters' sums into one total per side, both before and after the edit.
    const auto total = [this] {
        Quadrel::ExactSum skilled, ordinary;
        for (const Chapter &chapter : std::as_const(m_chapters)) {
            skilled += chapter.skilled.value();
            ordinary += chapter.ordinary.value();
        }
        return std::pair(skilled.value(), ordinary.value());
    };
    const auto [skilledBefore, ordinaryBefore] = total();
    // The row's chapter gains the new labour and loses the labour stored on the row, so its sum
    // moves by the difference: stored 1.0 and new 1.5 add 0.5.
    Chapter &chapter = m_chapters[chapterKey(m_read, 6)];
    chapter.skilled += skilled;
    chapter.skilled -= storedNumber(m_read, 4);
    chapter.ordinary += ordinary;
    chapter.ordinary -= storedNumber(m_read, 5);
    // Every column of m_read has been taken by now. The early return above resets it as well, so
    // the next edit can bind a new id.
    sqlite3_reset(m_read);
    const auto [skilledAfter, ordinaryAfter] = total();
    if (labourBand(skilledAfter + ordinaryAfter) != labourBand(skilledBefore + ordinaryBefore))
        return false;
    sqlite3_bind_double(m_writeRow, 1, quantity);
    sqlite3_bind_double(m_writeRow, 2, skilled);
    sqlite3_bind_double(m_writeRow, 3, ordinary);
    sqlite3_bind_int64(m_writeRow, 4, id);
    const bool written = sqlite3_step(m_writeRow) == SQLITE_DONE;
    sqlite3_reset(m_writeRow);
    if (!written)
        return false;

    // The table's rules: 小计 the rounded sum; each adjustment and the small
    // labour a rounded share of it; 合计 the rounded sum of those; a
    // discount of rate r the rounded r-th part of 合计 taken off (above 1, a
    // surcharge of r - 1, unrounded), every discount row at the first one's
    // rate; 总计 the rounded sum of 合计 and the discounts.
    const double subtotalSkilled = roundHalfAway(skilledAfter);
    const double subtotalOrdinary = roundHalfAway(ordinaryAfter);
    // Works on a copy, so that the final loop can compare each row with the sums still stored in
    // m_structure.
    QVector<Structure> rows = m_structure;
    // Only the first discount row's rates are kept, and every discount row is then computed at
    // those rates.
    const Structure *discount = nullptr;
    for (Structure &row : rows) {
        if (row.mainSort == B3jMainSort::Subtotal) {
            row.skilled = subtotalSkilled;
            row.ordinary = subtotalOrdinary;
        } else if (row.mainSort == B3jMainSort::Adjustment || row.mainSort == B3jMainSort::SmallLabour) {
            row.skilled = roundHalfAway(subtotalSkilled * row.rate);
            row.ordinary = roundHalfAway(subtotalOrdinary * row.rate1);
        } else if (row.mainSort == B3jMainSort::Discount && !discount) {
            discount = &row;
        }
    }
    // Sums one side over every row of a subsort and rounds the result. The Subtotal subsort feeds
    // 合计, and the Total subsort feeds 总计.
    const auto sumOf = [&rows](int subSort, bool skilledSide) {
        double sum = 0;
        for (const Structure &row : rows) {
            if (row.subSort == subSort)
                sum += skilledSide ? row.skilled : row.ordinary;
        }
        return roundHalfAway(sum);
    };
    const double totalSkilled = sumOf(B3jSubSort::Subtotal, true);
    const double totalOrdinary = sumOf(B3jSubSort::Subtotal, false);
    // A rate of 0.05 on a total of 203 gives minus the rounded 10.15. A rate of 1.2 adds an
    // unrounded 0.2 × 203 = 40.6.
    const auto discounted = [](double total, double rate) {
        return rate > 1 ? (rate - 1) * total : -roundHalfAway(total * rate);
    };
    const double discountSkilled = discount ? discount->rate : 0, discountOrdinary = discount ? discount->rate1 : 0;
    for (Structure &row : rows) {
        if (row.mainSort == B3jMainSort::Total) {
            row.skilled = totalSkilled;
            row.ordinary = totalOrdinary;
        } else if (row.mainSort == B3jMainSort::Discount) {
            row.skilled = discounted(totalSkilled, discountSkilled);
            row.ordinary = discounted(totalOrdinary, discountOrdinary);
        }
    }
    const double grandSkilled = sumOf(B3jSubSort::Total, true);
    const double grandOrdinary = sumOf(B3jSubSort::Total, false);
    // Indexes line up with m_structure because rows is a copy of it. A row is written only when a
    // side differs from what is stored, so an edit that changes no sum writes no structure row.
    for (int n = 0; n < rows.size(); ++n) {
        Structure &row = rows[n];
        if (row.mainSort == B3jMainSort::GrandTotal) {
            row.skilled = grandSkilled;
            row.ordinary = grandOrdinary;
        }
        if (row.skilled == m_structure.at(n).skilled && row.ordinary == m_structure.at(n).ordinary)
            continue;
        sqlite3_bind_double(m_writeSums, 1, row.skilled);
        sqlite3_bind_double(m_writeSums, 2, row.ordinary);
        sqlite3_bind_int64(m_writeSums, 3, row.id);
        const bool done = sqlite3_step(m_writeSums) == SQLITE_DONE;
        sqlite3_reset(m_writeSums);
        if (!done)
            return false;
    }
    // The new sums become the stored ones for the next edit's comparison.
    m_structure = rows;
    return true;
}

} // namespace QuadrelBench
