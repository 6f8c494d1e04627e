// Commands of the estimate window as the user waits for them, from the
// command to what it left to show painted (the event loop turned once):
// 造价计算 of the item on screen through the main window's command, and a
// quota entered into items of 20, 200 and 2,000 quota rows (an entry must
// not cost more in a long item). Each beside the SQLite work of the same
// result on a connection of its own, the rows on screen read again and
// what changed on screen painted. The windows run on Qt's offscreen
// platform unless another one is set.
#include "benchproject.h"
#include "programwindow.h"

#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "engine/fullcomputation.h"
#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmys.h"
#include "platform/db/database.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {

// A saved project of one unit item of rows quota rows with the fee rows of
// a line item, computed, in a program folder of its own that the program
// starts in.
class SavedItem
{
public:
    explicit SavedItem(int rows)
    {
        QString error;
        Database &db = m_project.state.projectConnection;
        m_ready = m_project.isReady() && m_project.writeFeeRows() && fill(rows, &error)
            && db.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES ('版本', '6'), ('定额库', 'db'), "
                                      "('工程名称', '[0101]基准')"),
                       {}, &error)
            && db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('01', '', '项目'), "
                                      "('0101', 'S1', '单项工程')"),
                       {}, &error);
        m_error = m_project.errorText() + error;
        item = m_project.state.currentItemCode;
        path = m_project.path();
        db.close();
        qputenv("QUADREL_HOME", QFile::encodeName(QFileInfo(path).absolutePath()));
        m_ready = m_ready && seedProgramFolder(&m_error);
        setTipsShownAtStartup(false);
    }

    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }
    const QStringList &quotaCodes() const { return m_project.quotaCodes(); }
    QString path;
    QString item;

private:
    bool fill(int rows, QString *error)
    {
        Transaction filling(m_project.state.projectConnection);
        return floorEnter(m_project, rows)
            && computeCost(m_project.state.projectContext(), m_project.state.currentItemCode,
                           m_project.state.exchangeRate, m_project.totals, error)
            && filling.commit(error);
    }

    BenchProject m_project;
    bool m_ready = false;
    QString m_error;
};

// The program on the saved item (ProgramOnFile).
struct ProgramOnItem : ProgramOnFile
{
    explicit ProgramOnItem(const SavedItem &saved) : ProgramOnFile(saved.path) {}
};

// A connection of the floor's own on the program's working copy, with its
// durability (the write-ahead log synced at checkpoints), and one on the
// library.
struct FloorConnection
{
    explicit FloorConnection(const ProgramOnItem &program)
    {
        const char *workingCopy = sqlite3_db_filename(program.state.projectConnection.handle(), "main");
        const QByteArray library = QFile::encodeName(programFile(QStringLiteral("定额文件/db.qdlb")));
        ok = workingCopy && sqlite3_open_v2(workingCopy, &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_open_v2(library.constData(), &lib, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    }
    ~FloorConnection()
    {
        sqlite3_finalize(rows);
        sqlite3_close(db);
        sqlite3_close(lib);
    }

    // Prepares the grid's own select list for one row by its key.
    bool prepareRows(const SqlTableModel &model)
    {
        GridQuery byKey = model.query();
        byKey.filters.append({QStringLiteral("id"), GridFilter::Op::Equals, qint64(0)});
        QVariantList params;
        const QByteArray sql = byKey.sql(&params).toUtf8();
        for (int p = 0; p + 1 < params.size(); ++p)
            values.append(params.at(p).toString().toUtf8());
        return sqlite3_prepare_v2(db, sql.constData(), -1, &rows, nullptr) == SQLITE_OK;
    }

    // Reads the rows of ids again, each by its key; how many it found.
    int readRows(const QVector<sqlite3_int64> &ids)
    {
        int count = 0;
        for (const sqlite3_int64 id : ids) {
            sqlite3_reset(rows);
            for (int p = 0; p < values.size(); ++p)
                sqlite3_bind_text(rows, p + 1, values.at(p).constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(rows, int(values.size()) + 1, id);
            const int columns = sqlite3_column_count(rows);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                ++count;
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(rows, c));
            }
        }
        sqlite3_reset(rows);
        return count;
    }

    bool begin() { return sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool commit() { return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK; }

    sqlite3 *db = nullptr;
    sqlite3 *lib = nullptr;
    sqlite3_stmt *rows = nullptr;
    QVector<QByteArray> values;
    bool ok = false;
};

// The keys of the rows the grid shows.
QVector<sqlite3_int64> rowsOnScreen(Frmys &window)
{
    QTableView *grid = window.grid();
    QVector<sqlite3_int64> shown;
    const int last = grid->rowAt(grid->viewport()->height() - 1);
    for (int row = qMax(grid->rowAt(0), 0); row < window.model().rowCount() && (last < 0 || row <= last); ++row)
        shown.append(window.model().rowId(row).toLongLong());
    return shown;
}

double itemCost(sqlite3 *db, const QString &item)
{
    sqlite3_stmt *read = nullptr;
    sqlite3_prepare_v2(db, "SELECT 造价 FROM gcxx WHERE 项目编号=?", -1, &read, nullptr);
    const QByteArray code = item.toUtf8();
    sqlite3_bind_text(read, 1, code.constData(), -1, SQLITE_STATIC);
    const double cost = sqlite3_step(read) == SQLITE_ROW ? sqlite3_column_double(read, 0) : 0;
    sqlite3_finalize(read);
    return cost;
}

// The program on a saved item of rows quota rows, its 表三甲 on screen.
struct ShownItem
{
    explicit ShownItem(int rows) : saved(rows)
    {
        if (saved.isReady())
            program = std::make_unique<ProgramOnItem>(saved);
    }
    // Why the item is not on screen; empty when it is.
    QString problem() const
    {
        if (!saved.isReady())
            return saved.errorText();
        return program->showsQuotaRows() ? QString() : QStringLiteral("the item's 表三甲 was not shown");
    }

    SavedItem saved;
    std::unique_ptr<ProgramOnItem> program;
};

constexpr int costedRows = 200;

// 造价计算 through the main window's command, the item's 表三甲 on screen,
// until what the command left to show is painted.
void ComputeCostInWindow(benchmark::State &state)
{
    ShownItem shown(int(state.range(0)));
    if (!shown.problem().isEmpty())
        return void(fail(state, shown.problem()));
    const SavedItem &saved = shown.saved;
    ProgramOnItem &program = *shown.program;
    QAction *command = program.main->tool(QStringLiteral("miEzjs"));
    PaintCounter painted(program.window->grid()->viewport());
    for (auto _ : state) {
        const int before = painted.count;
        const auto start = Clock::now();
        command->trigger();
        // What the command left to show painted, as the event loop does.
        QCoreApplication::processEvents();
        state.SetIterationTime(seconds(start));
        benchmark::DoNotOptimize(painted.count - before);
        if (itemCost(program.state.projectConnection.handle(), saved.item) <= 0) {
            fail(state, QStringLiteral("the item has no total"));
            break;
        }
    }
}

// The same result without the window's work: FloorCost on the working copy
// (its statements prepared once, as a program keeps them) and the rows on
// screen read again. The item was computed before: its 表三甲 rows come out
// as they are shown, and nothing needs painting again.
void ComputeCostInWindowFloor(benchmark::State &state)
{
    ShownItem onScreen(int(state.range(0)));
    if (!onScreen.problem().isEmpty())
        return void(fail(state, onScreen.problem()));
    const SavedItem &saved = onScreen.saved;
    ProgramOnItem &program = *onScreen.program;
    FloorConnection floor(program);
    if (!floor.ok || !floor.prepareRows(program.window->model()))
        return void(fail(state, QStringLiteral("the floor's connection did not open")));
    FloorCost cost(floor.db, floor.lib);
    const QVector<sqlite3_int64> shown = rowsOnScreen(*program.window);
    const QByteArray item = saved.item.toUtf8();
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool computed = floor.begin() && cost.computeCost(item) && floor.commit();
        // The rows on screen read again; their amounts are those shown,
        // so nothing is painted again.
        const int read = floor.readRows(shown);
        state.SetIterationTime(seconds(start));
        if (!computed || read != shown.size() || itemCost(floor.db, saved.item) <= 0) {
            fail(state, QStringLiteral("the floor's computation failed"));
            break;
        }
    }
}

// The program on an item of rows quota rows, the cursor on its last quota
// row, where the next entry goes.
struct EntryWindow : ShownItem
{
    explicit EntryWindow(int rows) : ShownItem(rows)
    {
        if (!problem().isEmpty())
            return;
        Frmys &window = *program->window;
        const qint64 last = program->state.projectConnection
                                .queryValue(QStringLiteral("SELECT id FROM b3j WHERE 项目编号=? AND 定额编号 IS NOT NULL "
                                                           "ORDER BY sort DESC, id DESC LIMIT 1"),
                                            {saved.item})
                                .toLongLong();
        for (int row = 0; row < window.model().rowCount(); ++row) {
            if (window.model().rowId(row).toLongLong() == last) {
                const QModelIndex cell = window.model().index(row, 1);
                window.grid()->scrollTo(cell);
                window.grid()->setCurrentIndex(cell);
                anchor = last;
            }
        }
        QCoreApplication::processEvents();
    }

    qint64 anchor = 0; // the last quota row
};

// A quota entered as the user enters one from the library: the code, the
// quantity in the entry dialog, the row and its consumption lines written
// after the current row, 表三甲 computed, the grid on screen again.
void EnterQuotaInWindow(benchmark::State &state)
{
    EntryWindow entry(int(state.range(0)));
    if (!entry.anchor)
        return void(fail(state, entry.saved.errorText() + QStringLiteral(" the item's 表三甲 was not shown")));
    Frmys &window = *entry.program->window;
    ScriptedDialogs dialogs;
    dialogs.answer<Frmhs>([](Frmhs &dialog) {
        dialog.quantityBox()->setText(QStringLiteral("2"));
        dialog.okButton()->click();
        return true;
    });
    const QStringList &codes = entry.saved.quotaCodes();
    // The first entry of a session builds the entry dialog; the entries
    // measured are those that follow it, one after another.
    window.addh(codes.last());
    QCoreApplication::processEvents();
    PaintCounter painted(window.grid()->viewport());
    int n = 0;
    for (auto _ : state) {
        const QString code = codes.at(n++ % codes.size());
        const int before = window.model().rowCount();
        const int paintings = painted.count;
        const auto start = Clock::now();
        window.addh(code);
        // What the entry left to show painted, as the event loop does.
        QCoreApplication::processEvents();
        state.SetIterationTime(seconds(start));
        const QModelIndex current = window.grid()->currentIndex();
        if (window.model().rowCount() != before + 1 || painted.count == paintings
            || window.model().value(current.row(), window.model().columnOf(QStringLiteral("定额编号"))).toString() != code) {
            fail(state, QStringLiteral("the quota was not entered and shown"));
            break;
        }
    }
}

// The same entries through SQLite on a connection of the floor's own
// (FloorEntries, what it keeps read once before), each after the one
// before, then the rows on screen with the new one read again, the new
// row's consumption lines read for the pane below the grid, and the grid
// and that pane painted again.
void EnterQuotaInWindowFloor(benchmark::State &state)
{
    EntryWindow entry(int(state.range(0)));
    if (!entry.anchor)
        return void(fail(state, entry.saved.errorText() + QStringLiteral(" the item's 表三甲 was not shown")));
    Frmys &window = *entry.program->window;
    FloorConnection floor(*entry.program);
    FloorEntries entries;
    if (!floor.ok || !floor.prepareRows(window.model())
        || !entries.start(floor.db, floor.lib, entry.saved.item.toUtf8()))
        return void(fail(state, QStringLiteral("the floor's connection did not open")));
    QVector<sqlite3_int64> shown = rowsOnScreen(window);
    // The pane below the grid shows the current row's consumption lines
    // (or the library's quotas): it shows the new row's.
    QTableView *detail = nullptr;
    for (const char *name : {"Grid1_2", "Grid1_1"}) {
        auto *view = window.findChild<QTableView *>(QString::fromLatin1(name));
        if (!detail && view && view->isVisible())
            detail = view;
    }
    sqlite3_stmt *lines = nullptr;
    if (!detail || sqlite3_prepare_v2(floor.db, "SELECT * FROM hlb WHERE bh=? ORDER BY id", -1, &lines, nullptr) != SQLITE_OK)
        return void(fail(state, QStringLiteral("the pane below the grid is not shown")));
    QVector<QByteArray> codes;
    for (const QString &code : entry.saved.quotaCodes())
        codes.append(code.toUtf8());
    // As the program's, an entry before the measured ones.
    sqlite3_int64 anchor = floor.begin() ? entries.enter(codes.last(), entry.anchor, 2) : 0;
    if (!anchor || !floor.commit())
        return void(fail(state, QStringLiteral("the floor's entry failed")));
    int n = 0;
    for (auto _ : state) {
        const QByteArray &code = codes.at(n++ % codes.size());
        const auto start = Clock::now();
        const bool begun = floor.begin();
        anchor = begun ? entries.enter(code, anchor, 2) : 0;
        const bool committed = floor.commit();
        // The new row shows where the first row on screen was.
        shown.removeFirst();
        shown.append(anchor);
        const int read = floor.readRows(shown);
        sqlite3_reset(lines);
        sqlite3_bind_int64(lines, 1, anchor);
        int consumed = 0;
        while (sqlite3_step(lines) == SQLITE_ROW) {
            ++consumed;
            for (int c = 0; c < sqlite3_column_count(lines); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(lines, c));
        }
        window.grid()->viewport()->repaint();
        detail->viewport()->repaint();
        state.SetIterationTime(seconds(start));
        benchmark::DoNotOptimize(consumed);
        if (!anchor || !committed || read != shown.size()) {
            fail(state, QStringLiteral("the floor's entry failed"));
            break;
        }
    }
    sqlite3_finalize(lines);
}

} // namespace

[[maybe_unused]] const bool computeCostInWindowRegistered =
    registerWithFloor("ComputeCostInWindow", ComputeCostInWindow, ComputeCostInWindowFloor, {{costedRows, 20}});
[[maybe_unused]] const bool enterQuotaInWindowRegistered =
    registerWithFloor("EnterQuotaInWindow", EnterQuotaInWindow, EnterQuotaInWindowFloor, {{20, 10}, {200, 10}, {2000, 10}});
