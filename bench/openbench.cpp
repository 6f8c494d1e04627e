// Opening a project in the estimate window until it is painted, beside the
// bare work it cannot avoid: copying the file, opening the copy with SQLite,
// reading the item tree and the first item's rows of the table the window
// opens on (its shown columns), and painting a window of the tree and one
// grid of the rows on the first screen. Two
// projects: 100 unit items of 200 quota rows, and 1,000 unit items of 200
// rows as the program enters and copies them (a thousand items must open in
// under a second). The window runs on Qt's offscreen platform unless
// another one is set.
#include "benchproject.h"
#include "programwindow.h"
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/frmys.h"
#include "platform/db/database.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "projectfiles/ui/frmtree.h"
#include "shell/tips.h"
#include "shell/ui/forgy.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace Quadrel;
using namespace QuadrelBench;

namespace {


constexpr int kSingleItems = 2;
constexpr int kUnitItemsPerSingle = 50;


// A seeded program folder holding 我的工程/大工程.qdrp: the shipped blank
// project with two single items of 50 unit items each, every unit item
// rows / 100 quota rows cycling through the shipped library with their
// material and machine lines.
class LargeProject
{
public:
    explicit LargeProject(int rows)
    {
        path = seedBlankProject(m_home.path(), QStringLiteral("大工程.qdrp"), &m_error);
        if (path.isEmpty())
            return;
        m_ready = fill(rows / (kSingleItems * kUnitItemsPerSingle));
    }

    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }
    QString path;

private:
    bool fill(int rowsPerItem)
    {
        Database db;
        if (!db.open(path, &m_error)
            || !db.exec(QStringLiteral("ATTACH DATABASE ? AS lib"), {programFile(QStringLiteral("定额文件/db.qdlb"))},
                        &m_error))
            return false;
        Transaction transaction(db);
        for (int s = 1; s <= kSingleItems; ++s) {
            const QString single = QStringLiteral("01%1").arg(s, 2, 10, QLatin1Char('0'));
            if (!db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"),
                         {single, QStringLiteral("S%1").arg(s), QStringLiteral("单项工程%1").arg(s)}, &m_error))
                return false;
            for (int u = 1; u <= kUnitItemsPerSingle; ++u) {
                const QString code = QStringLiteral("A%1").arg((s - 1) * kUnitItemsPerSingle + u, 3, 10, QLatin1Char('0'));
                if (!db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"),
                             {QString(single + QStringLiteral("%1").arg(u, 2, 10, QLatin1Char('0'))), code,
                              QString(QLatin1Char('[') + code + QStringLiteral("]单位工程"))},
                             &m_error)
                    || !db.exec(QStringLiteral(
                                    "INSERT INTO b3j (项目编号, 序号, sort, 定额编号, 定额编号1, 项目名称, 单位, 数量, "
                                    "单位技工, 单位普工, 结算技工, 结算普工, option1) "
                                    "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < ?2), "
                                    "q AS (SELECT row_number() OVER (ORDER BY id) - 1 AS r, * FROM lib.dek) "
                                    "SELECT ?1, k + 1, k + 1, q.编号, q.编号, q.名称, q.单位, 1 + k % 7 * 0.5, q.技工工日, "
                                    "q.普工工日, (1 + k % 7 * 0.5) * q.技工工日, (1 + k % 7 * 0.5) * q.普工工日, q.参数 "
                                    "FROM n JOIN q ON q.r = n.k % (SELECT count(*) FROM lib.dek) ORDER BY k"),
                                {code, rowsPerItem}, &m_error))
                    return false;
            }
        }
        // The project was last closed on its first unit item.
        return db.exec(QStringLiteral("UPDATE xtxx SET nr = '[A001]单位工程' WHERE mc = '工程名称'"), {}, &m_error)
            && db.exec(QStringLiteral("INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 规格程式, 单位, 单价, 数量, 类别, "
                                      "来源, 输出, 系数, 税率) "
                                      "SELECT b.id, b.项目编号, z.材料编号, c.材料名称, c.规格程式, c.单位, c.单价, z.数量, "
                                      "'主要材料', '自购主材', 0, 1, c.税率 FROM b3j b "
                                      "JOIN lib.dezck z ON z.定额编号 = b.定额编号 JOIN lib.clk c ON c.材料编号 = z.材料编号"),
                       {}, &m_error)
            && db.exec(QStringLiteral("INSERT INTO hlb (bh, 项目编号, 材料编号, 材料名称, 单位, 单价, 数量, 类别, 输出, 系数) "
                                      "SELECT b.id, b.项目编号, x.机械编号, j.机械名称, j.单位, j.台班单价, x.台班数量, "
                                      "j.备注, 1, 1 FROM b3j b "
                                      "JOIN lib.dejxk x ON x.定额编号 = b.定额编号 JOIN lib.jxk j ON j.机械编号 = x.机械编号"),
                       {}, &m_error)
            && transaction.commit(&m_error);
    }

    QTemporaryDir m_home;
    bool m_ready = false;
    QString m_error;
};

// The program as started by the user, its questions answered No.
struct RunningProgram
{
    RunningProgram()
    {
        start.start();
        main = start.mainWindow();
        main->setAttribute(Qt::WA_DeleteOnClose, false);
        main->setPrompter(std::make_unique<ScriptedPrompter>());
    }
    // The main window up on the screen, as it is when the user opens a
    // project: the start form steps aside while a project is open, so it
    // asks for none.
    void showMainWindow(const QString &path)
    {
        if (main->projects().openProject(path, false) == ProjectSession::OpenOutcome::Opened) {
            QCoreApplication::processEvents();
            main->projects().session().closeProject();
        }
        QCoreApplication::processEvents();
    }
    ~RunningProgram() { delete main; }
    AppState state {Configuration::load()};
    Forgy start {state, QString()};
    MDIForm1 *main = nullptr;
};

// Opening the file from the recent list: working copy, loading, the window
// with its item tree, library panel and first table, painted on the
// screen. Closing is not timed.
void timeOpening(benchmark::State &state, const QString &path, const QString &firstItem)
{
    RunningProgram program;
    program.showMainWindow(path);
    ProjectController &projects = program.main->projects();
    PaintCounter painted;
    for (auto _ : state) {
        const int before = painted.count;
        const auto start = Clock::now();
        const ProjectSession::OpenOutcome outcome = projects.openProject(path, false);
        if (projects.window())
            projects.window()->itemTree()->tree()->viewport()->installEventFilter(&painted);
        QCoreApplication::processEvents();
        state.SetIterationTime(seconds(start));
        if (outcome != ProjectSession::OpenOutcome::Opened || program.state.currentItemCode != firstItem
            || painted.count == before) {
            state.SkipWithError("the project did not open on its first unit item, painted");
            break;
        }
        projects.session().closeProject();
        QCoreApplication::processEvents();
    }
}

// The file copied by the kernel, as a program that copies the file it opens
// has it copied: no round trip of every byte through the process.
bool kernelCopy(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n == 0)
            break;
        ok = n > 0;
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

// Each value as it is stored: numbers are formatted only when a cell on
// screen is painted, not all of them on opening.
void readValue(sqlite3_stmt *rows, int column)
{
    switch (sqlite3_column_type(rows, column)) {
    case SQLITE_TEXT:
        benchmark::DoNotOptimize(sqlite3_column_text(rows, column));
        break;
    case SQLITE_FLOAT:
        benchmark::DoNotOptimize(sqlite3_column_double(rows, column));
        break;
    default:
        benchmark::DoNotOptimize(sqlite3_column_int64(rows, column));
        break;
    }
}

// What the program's opening puts on the screen: its window's size, where
// the item tree and the grid sit in it, the grid's shown columns and how
// many rows fit. Taken from one untimed opening, so the floor paints the
// same area and the same cells.
struct Screen
{
    QSize window;
    QRect tree;
    QRect grid;
    QStringList fields;
    QStringList captions;
    QVector<int> widths;
    bool rowNumbers = true;
    bool gridShown = false;
    QString table;              // the grid's table: the window opens on 表一, not always on 表三甲
    QByteArray select;          // the grid's select list, for the table's rows of the first item
    QVector<int> shownColumns;  // the select's columns on screen
    int gridRows = 0;           // the rows the grid holds
    int rows = 0;               // the rows on screen
};

// The rows the grid shows, whole or in part.
int rowsOnScreen(const QTableView &grid)
{
    const int top = grid.rowAt(0);
    const int bottom = grid.rowAt(grid.viewport()->height() - 1);
    return top < 0 ? 0 : (bottom < 0 ? grid.model()->rowCount() - 1 : bottom) - top + 1;
}

bool programScreen(const QString &path, Screen *screen)
{
    RunningProgram program;
    program.showMainWindow(path);
    ProjectController &projects = program.main->projects();
    if (projects.openProject(path, false) != ProjectSession::OpenOutcome::Opened || !projects.window())
        return false;
    QCoreApplication::processEvents();
    Frmys &window = *projects.window();
    QTableView *grid = window.grid();
    QWidget *tree = window.itemTree()->tree();
    screen->window = program.main->size();
    screen->tree = QRect(tree->mapTo(program.main, QPoint(0, 0)), tree->size());
    screen->grid = QRect(grid->mapTo(program.main, QPoint(0, 0)), grid->size());
    const GridQuery &query = window.model().query();
    // The grid's own select list, without its filter: the floor puts the
    // item's in itself.
    GridQuery rows = query;
    rows.filters.clear();
    QVariantList none;
    screen->select = rows.sql(&none).toUtf8();
    for (int c = 0; c < query.columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        screen->shownColumns.append(c);
        screen->fields.append(query.columns.at(c).field);
        screen->captions.append(query.columns.at(c).title());
        screen->widths.append(grid->columnWidth(c));
    }
    screen->rowNumbers = !grid->verticalHeader()->isHidden();
    screen->gridShown = grid->isVisible();
    screen->rows = screen->gridShown ? rowsOnScreen(*grid) : 0;
    screen->table = query.table;
    screen->gridRows = window.model().rowCount();
    const bool treeShown = tree->isVisible();
    projects.session().closeProject();
    QCoreApplication::processEvents();
    return treeShown;
}

// The grid's rows: every row counted, the values of the first screen kept
// as stored (numbers are formatted by the delegate as the cell is painted).
class ScreenRows : public QAbstractTableModel
{
public:
    ScreenRows(const QStringList &captions, int rows, QVector<QVariant> values)
        : m_captions(captions), m_rows(rows), m_values(std::move(values))
    {
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_captions.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const qsizetype at = qsizetype(index.row()) * m_captions.size() + index.column();
        if (role != Qt::DisplayRole || at >= m_values.size())
            return QVariant();
        return m_values.at(at);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return orientation == Qt::Horizontal ? QVariant(m_captions.value(section)) : QVariant(section + 1);
    }

private:
    QStringList m_captions;
    int m_rows;
    QVector<QVariant> m_values;
};

QVariant storedValue(sqlite3_stmt *rows, int column)
{
    switch (sqlite3_column_type(rows, column)) {
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, column)),
                                 sqlite3_column_bytes(rows, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(rows, column);
    case SQLITE_INTEGER:
        return sqlite3_column_int64(rows, column);
    default:
        return QVariant();
    }
}

void timeFloor(benchmark::State &state, const QString &path)
{
    Screen screen;
    if (!programScreen(path, &screen)) {
        state.SkipWithError("the program showed no item tree");
        return;
    }
    const QString copy = programFile(QStringLiteral("floor.qdrp"));
    // The rows of the table the window opens on, as shown, of the item
    // (the grid's select list, its filter the item's code).
    QByteArray itemRows = screen.select;
    const int order = itemRows.indexOf(" ORDER BY");
    itemRows.insert(order < 0 ? itemRows.size() : order, " WHERE 项目编号=?");
    for (auto _ : state) {
        QFile::remove(copy);
        const auto start = Clock::now();
        sqlite3 *db = nullptr;
        sqlite3_stmt *tree = nullptr;
        sqlite3_stmt *rows = nullptr;
        bool ok = kernelCopy(path, copy)
            && sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT 索引, 项目编号, 项目名称 FROM gcxx ORDER BY 索引", -1, &tree, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, itemRows.constData(), -1, &rows, nullptr) == SQLITE_OK;
        auto *items = new QStandardItemModel;
        QHash<QByteArray, QStandardItem *> byIndex;
        QByteArray first;
        while (ok && sqlite3_step(tree) == SQLITE_ROW) {
            const QByteArray index(reinterpret_cast<const char *>(sqlite3_column_text(tree, 0)),
                                   sqlite3_column_bytes(tree, 0));
            auto *node = new QStandardItem(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tree, 2)),
                                                             sqlite3_column_bytes(tree, 2)));
            QStandardItem *parent = byIndex.value(index.left(index.size() - 2));
            (parent ? parent : items->invisibleRootItem())->appendRow(node);
            byIndex.insert(index, node);
            if (first.isEmpty() && index.size() != 2 && index.size() != 4)
                first = reinterpret_cast<const char *>(sqlite3_column_text(tree, 1));
        }
        int count = 0;
        QVector<QVariant> values;
        if (ok) {
            sqlite3_bind_text(rows, 1, first.constData(), -1, SQLITE_STATIC);
            const int columns = sqlite3_column_count(rows);
            values.reserve(screen.rows * screen.shownColumns.size());
            while (sqlite3_step(rows) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c)
                    readValue(rows, c);
                if (count++ < screen.rows) {
                    for (const int c : screen.shownColumns)
                        values.append(c < columns ? storedValue(rows, c) : QVariant());
                }
            }
        }
        sqlite3_finalize(tree);
        sqlite3_finalize(rows);
        sqlite3_close(db);
        // The window: the tree, every node open, and one grid, painted once.
        QWidget window;
        window.resize(screen.window);
        auto *treeView = new QTreeView(&window);
        treeView->setHeaderHidden(true);
        treeView->setModel(items);
        items->setParent(treeView);
        treeView->expandAll();
        treeView->setGeometry(screen.tree);
        PaintCounter painted;
        treeView->viewport()->installEventFilter(&painted);
        QTableView *grid = nullptr;
        if (screen.gridShown) {
            grid = new QTableView(&window);
            auto *model = new ScreenRows(screen.captions, count, std::move(values));
            grid->setModel(model);
            model->setParent(grid);
            grid->verticalHeader()->setVisible(screen.rowNumbers);
            for (int c = 0; c < screen.widths.size(); ++c)
                grid->setColumnWidth(c, screen.widths.at(c));
            grid->setGeometry(screen.grid);
        }
        window.show();
        QCoreApplication::processEvents();
        state.SetIterationTime(seconds(start));
            if (!ok || count != screen.gridRows || painted.count == 0 || (grid && rowsOnScreen(*grid) != screen.rows)) {
            state.SkipWithError("the floor found no rows or painted another screen than the program's");
            break;
        }
    }
}

void OpenInWindow(benchmark::State &state)
{
    LargeProject project(int(state.range(0)));
    if (!project.isReady()) {
        state.SkipWithError(project.errorText().toUtf8().constData());
        return;
    }
    timeOpening(state, project.path, QStringLiteral("A001"));
}

void OpenInWindowFloor(benchmark::State &state)
{
    LargeProject project(int(state.range(0)));
    if (!project.isReady()) {
        state.SkipWithError(project.errorText().toUtf8().constData());
        return;
    }
    timeFloor(state, project.path);
}

// The project of count unit items, made once for all repetitions (filling
// it takes longer than all the openings), its program folder seeded so the
// program starts in it. The file is closed: a copy of it holds every row.
BenchProject *itemsProject(int count, QString *error)
{
    static std::map<int, std::unique_ptr<BenchProject>> made;
    std::unique_ptr<BenchProject> &project = made[count];
    if (!project) {
        project = std::make_unique<BenchProject>();
        QStringList items;
        if (!project->isReady() || !fillProject(*project, count, &items, error)) {
            *error = project->errorText() + *error;
            project.reset();
            return nullptr;
        }
        // What a saved project holds beside its rows: its format, library
        // and last item, and the single items above the unit items.
        Database &db = project->state.projectConnection;
        if (!db.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES ('版本', '6'), ('定额库', 'db'), "
                                    "('工程名称', '[0101]基准')"),
                     {}, error)
            || !db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('01', '', '大项目'), "
                                       "('0101', 'S1', '单项工程1'), ('0102', 'S2', '单项工程2')"),
                        {}, error)) {
            project.reset();
            return nullptr;
        }
        db.close();
    }
    qputenv("QUADREL_HOME", QFile::encodeName(QFileInfo(project->path()).absolutePath()));
    if (!seedProgramFolder(error))
        return nullptr;
    setTipsShownAtStartup(false);
    return project.get();
}

void OpenItemsInWindow(benchmark::State &state)
{
    QString error;
    BenchProject *project = itemsProject(int(state.range(0)), &error);
    if (!project) {
        fail(state, error);
        return;
    }
    timeOpening(state, project->path(), project->state.currentItemCode);
}

void OpenItemsInWindowFloor(benchmark::State &state)
{
    QString error;
    BenchProject *project = itemsProject(int(state.range(0)), &error);
    if (!project) {
        fail(state, error);
        return;
    }
    timeFloor(state, project->path());
}

} // namespace

[[maybe_unused]] const bool openInWindowRegistered =
    registerWithFloor("OpenInWindow", OpenInWindow, OpenInWindowFloor, {{20000, 10}});
[[maybe_unused]] const bool openItemsInWindowRegistered =
    registerWithFloor("OpenItemsInWindow", OpenItemsInWindow, OpenItemsInWindowFloor, {{1000, 3}});
