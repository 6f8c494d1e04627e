// One quantity typed into 表三甲 of a unit item of 2,000 quota rows in the
// estimate window: from the stored cell (the grid's setData) through the
// recomputation to the repainted grid, beside the SQLite work of the same
// edit and re-reading the rows on screen. The window runs on Qt's offscreen platform unless
// another one is set.
#include "benchproject.h"
#include "programwindow.h"
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/frmys.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/db/database.h"
#include "platform/ui/prompter.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"

#include <QCoreApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {



// A seeded program folder holding 我的工程/编辑.qdrp: the shipped blank
// project with one unit item A1 of rows quota rows cycling through the
// shipped library, with their material and machine lines.
class EditedItem
{
public:
    explicit EditedItem(int rows)
    {
        path = seedBlankProject(m_home.path(), QStringLiteral("编辑.qdrp"), &m_error);
        if (path.isEmpty())
            return;
        m_ready = fill(rows);
    }

    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }
    QString path;

private:
    bool fill(int rows)
    {
        Database db;
        if (!db.open(path, &m_error)
            || !db.exec(QStringLiteral("ATTACH DATABASE ? AS lib"), {programFile(QStringLiteral("定额文件/db.qdlb"))},
                        &m_error))
            return false;
        Transaction transaction(db);
        return db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项工程')"), {},
                       &m_error)
            && db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]单位工程')"),
                       {}, &m_error)
            && db.exec(QStringLiteral(
                           "INSERT INTO b3j (项目编号, 序号, sort, 定额编号, 定额编号1, 章号, 项目名称, 单位, 数量, "
                           "单位技工, 单位普工, 结算技工, 结算普工) "
                           "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < ?1), "
                           "q AS (SELECT row_number() OVER (ORDER BY id) - 1 AS r, * FROM lib.dek) "
                           "SELECT 'A1', k + 1, k + 1, q.编号, q.编号, substr(q.编号, 1, instr(q.编号, '-') - 1), q.名称, "
                           "q.单位, 1 + k % 7 * 0.5, q.技工工日, q.普工工日, (1 + k % 7 * 0.5) * q.技工工日, "
                           "(1 + k % 7 * 0.5) * q.普工工日 "
                           "FROM n JOIN q ON q.r = n.k % (SELECT count(*) FROM lib.dek) ORDER BY k"),
                       {rows}, &m_error)
            && db.exec(QStringLiteral("INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 规格程式, 单位, 单价, 数量, 类别, "
                                      "来源, 输出, 系数) "
                                      "SELECT b.id, b.项目编号, z.材料编号, c.材料名称, c.规格程式, c.单位, c.单价, z.数量, "
                                      "'主要材料', '自购主材', 0, 1 FROM b3j b "
                                      "JOIN lib.dezck z ON z.定额编号 = b.定额编号 JOIN lib.clk c ON c.材料编号 = z.材料编号"),
                       {}, &m_error)
            && db.exec(QStringLiteral("UPDATE xtxx SET nr = '[A1]单位工程' WHERE mc = '工程名称'"), {}, &m_error)
            && transaction.commit(&m_error);
    }

    QTemporaryDir m_home;
    bool m_ready = false;
    QString m_error;
};

// The program on the edited item (ProgramOnFile).
struct OpenWindow : ProgramOnFile
{
    explicit OpenWindow(const EditedItem &item) : ProgramOnFile(item.path) {}
};

// The program open on the item, its grid on the middle row's quantity;
// the cell edited, or an invalid index when the window did not show it.
QModelIndex showMiddleQuantity(benchmark::State &state, const OpenWindow &program)
{
    if (!program.window || program.window->model().rowCount() < state.range(0)) {
        state.SkipWithError("the item's 表三甲 was not shown");
        return QModelIndex();
    }
    Frmys &window = *program.window;
    const int row = int(window.model().rowCount() / 2);
    const QModelIndex cell = window.model().index(row, window.currentView().query.columnOf(QStringLiteral("数量")));
    window.grid()->scrollTo(cell);
    window.grid()->setCurrentIndex(cell);
    QCoreApplication::processEvents();
    return cell;
}

void EditQuantityInWindow(benchmark::State &state)
{
    EditedItem item(int(state.range(0)));
    if (!item.isReady()) {
        state.SkipWithError(item.errorText().toUtf8().constData());
        return;
    }
    OpenWindow program(item);
    const QModelIndex cell = showMiddleQuantity(state, program);
    if (!cell.isValid())
        return;
    Frmys &window = *program.window;
    QTableView *grid = window.grid();
    int n = 0;
    for (auto _ : state) {
        const QString typed = QString::number(20 + n++ % 5 * 0.5);
        const auto start = Clock::now();
        const bool stored = window.model().setData(cell, typed);
        QCoreApplication::processEvents();
        grid->viewport()->repaint();
        state.SetIterationTime(seconds(start));
        if (!stored || window.model().index(cell.row(), cell.column()).data(Qt::EditRole).toString() != typed) {
            state.SkipWithError("the quantity was not stored and shown");
            break;
        }
    }
}

// What the same edit cannot do without, through SQLite directly: the row's
// quantity and labour and 表三甲's sums written in one transaction
// (FloorQuantityEdits, from the labour kept since the item was shown), then
// the rows on screen read again with the grid's own select list, each by
// its key, and the grid painted again like the program's.
void EditQuantityInWindowFloor(benchmark::State &state)
{
    EditedItem item(int(state.range(0)));
    if (!item.isReady()) {
        state.SkipWithError(item.errorText().toUtf8().constData());
        return;
    }
    OpenWindow program(item);
    const QModelIndex cell = showMiddleQuantity(state, program);
    if (!cell.isValid())
        return;
    const SqlTableModel &model = program.window->model();
    QTableView *grid = program.window->grid();
    const qint64 edited = model.rowId(cell.row()).toLongLong();
    QVector<qint64> shown;
    for (int row = grid->rowAt(0), last = grid->rowAt(grid->viewport()->height() - 1); row >= 0 && row <= last; ++row)
        shown.append(model.rowId(row).toLongLong());
    GridQuery byKey = model.query();
    byKey.filters.append({QStringLiteral("id"), GridFilter::Op::Equals, qint64(0)});
    QVariantList params;
    const QByteArray sql = byKey.sql(&params).toUtf8();
    // The working copy the window edits, not the saved file.
    const char *workingCopy = sqlite3_db_filename(program.state.projectConnection.handle(), "main");
    sqlite3 *db = nullptr;
    if (!workingCopy || sqlite3_open_v2(workingCopy, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the project did not open");
        return;
    }
    // The working copy's own durability: its write-ahead log synced at
    // checkpoints, not at every commit.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt *rows = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &rows, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the grid's query did not prepare");
        return;
    }
    QVector<QByteArray> values;
    for (const QVariant &value : params)
        values.append(value.toString().toUtf8());
    FloorQuantityEdits edits;
    if (!edits.start(db, program.state.currentItemCode.toUtf8())) {
        edits.finish();
        sqlite3_finalize(rows);
        sqlite3_close(db);
        state.SkipWithError("the item's labour was not read");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const double quantity = 20 + n++ % 5 * 0.5;
        const auto start = Clock::now();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const bool edit = edits.edit(edited, quantity);
        const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        int count = 0;
        for (const qint64 id : shown) {
            sqlite3_reset(rows);
            for (int p = 0; p + 1 < values.size(); ++p)
                sqlite3_bind_text(rows, p + 1, values.at(p).constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(rows, int(values.size()), id);
            const int columns = sqlite3_column_count(rows);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                ++count;
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(rows, c));
            }
        }
        // The grid painted again, as the program's measure forces it to.
        grid->viewport()->repaint();
        state.SetIterationTime(seconds(start));
        if (!edit || !committed || count != shown.size() || shown.size() < 10) {
            state.SkipWithError("the floor's edit failed or it found too few rows");
            break;
        }
    }
    sqlite3_reset(rows);
    sqlite3_finalize(rows);
    edits.finish();
    sqlite3_close(db);
}

} // namespace

[[maybe_unused]] const bool editQuantityInWindowRegistered =
    registerWithFloor("EditQuantityInWindow", EditQuantityInWindow, EditQuantityInWindowFloor, {{2000, 50}});
