/*
 * Saves one item's rows of 表一, 表二 or 表五甲 to a database file of their own, and loads such a file
 * back into an item. Saving builds the file's table in memory from the project's column list,
 * copies the item's rows in id order inside a transaction, then writes the whole database to the
 * path. Loading opens the file read-only, keeps the columns both sides share apart from id and the
 * item code, and in one project transaction deletes the item's rows, inserts the file's rows under
 * itemCode, relinks fee parents where the table has them and recomputes the table. The caller's
 * totals change only once that transaction has committed.
 */
#include "engine/tablefiles.h"

#include "common/programfolder.h"
#include "engine/feeparents.h"
#include "common/rowkinds.h"
#include "engine/table1computation.h"
#include "engine/table2computation.h"
#include "engine/table5computation.h"
#include "platform/base/errortext.h"
#include "projectfiles/projectfileutil.h"

#include <QFileInfo>
#include <QStringList>
#include <QVector>

namespace Quadrel {

namespace {

// A function-local static returned by reference, so every caller shares one string built on first
// use.
const QString &itemCodeColumn()
{
    static const QString column = QStringLiteral("项目编号");
    return column;
}

// Compared case-insensitively, so "ID" or "Id" count as the id column too.
bool isIdColumn(const QString &column)
{
    return column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
}

bool isItemColumn(const QString &column)
{
    return column.compare(itemCodeColumn(), Qt::CaseInsensitive) == 0;
}

// Keeps the order of names, so the quoted list lines up with the values bound by position.
QStringList quoted(const QStringList &names)
{
    QStringList result;
    for (const QString &name : names)
        result.append(quoteIdentifier(name));
    return result;
}

// The project's columns of table that the file's table has too, in the
// project's order; id and the item code never come from a file.
QStringList sharedColumns(const Database &project, const Database &file, const QString &table)
{
    // Read once, before the loop, rather than for each project column.
    const QStringList fileColumns = file.tableColumns(table);
    QStringList shared;
    for (const QString &column : project.tableColumns(table)) {
        // The project gives loaded rows new ids, and loadTableFile binds the item code from
        // itemCode, so neither may come from the file.
        if (isIdColumn(column) || isItemColumn(column))
            continue;
        // Example: project (id, 项目编号, 名称, 单价, 税率) and file (ID, 名称, 单价) give (名称, 单价), spelled and
        // ordered as in the project.
        if (fileColumns.contains(column, Qt::CaseInsensitive))
            shared.append(column);
    }
    return shared;
}

// 表二 and 表五甲 point at their parent rows by id, and the loaded rows have
// new ones: the links are built again from the rows' subsort before the
// table is computed.
bool computeLoadedTable(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                        const QString &key, QString *error)
{
    // 表一 takes the exchange rate and has no parent links to rebuild.
    if (key == TableKeys::b1)
        return jsb1(ctx, itemCode, exchangeRate, totals, error);
    // && stops at a failed relinking, so the table is never computed against broken links; error
    // holds whichever step failed.
    if (key == TableKeys::b2)
        return sjfyb(ctx.project, FeeParentScope::Table2, itemCode, error)
            && jsb2(ctx, itemCode, totals, error);
    if (key == TableKeys::b5j)
        return sjfyb(ctx.project, FeeParentScope::Table5j, itemCode, error)
            && jsb5(ctx, itemCode, totals, error);
    // Any other key loads its rows without a computation and counts as success.
    return true;
}

} // namespace

// The kinds are static, so the returned pointer stays valid for the whole run; key is matched
// exactly, case included.
const TableFileKind *tableFileKind(const QString &key)
{
    static const QVector<TableFileKind> kinds = {
        {QStringLiteral("but11"), QStringLiteral("b1"), QStringLiteral("qdt1"), QStringLiteral("另存为表一文件"),
         QStringLiteral("打开表一文件"), QStringLiteral("表一文件|*.qdt1|")},
        {QStringLiteral("but21"), QStringLiteral("b2"), QStringLiteral("qdt2"), QStringLiteral("另存为表二文件"),
         QStringLiteral("打开表二文件"), QStringLiteral("表二文件|*.qdt2|")},
        {QStringLiteral("but51"), QStringLiteral("B5j"), QStringLiteral("qdt5"), QStringLiteral("另存为表五文件"),
         QStringLiteral("打开表五文件"), QStringLiteral("表五文件|*.qdt5|")},
    };
    for (const TableFileKind &kind : kinds) {
        if (kind.key == key)
            return &kind;
    }
    return nullptr;
}

QString tableFileSeedPath()
{
    return programFile(QStringLiteral("模板文件/模板设置.qdts"));
}

QString tableFileEmptyMessage()
{
    return QStringLiteral("对不起！导入数据没有内容！");
}

bool saveTableFile(const Database &project, const TableFileKind &kind, const QString &itemCode,
                   const QString &seedPath, const QString &path, QString *error)
{
    Database seed;
    // Opened read-only just to confirm the seed is there and readable: without it nothing is
    // written.
    if (!seed.open(seedPath, error, Database::Access::ReadOnly))
        return false;
    // Closed at once; the file itself is built from nothing in memory.
    seed.close();

    // The file is put together in memory and written in one piece, so a
    // failure half-way never leaves a table file without its rows.
    Database file;
    if (!file.openMemory(error))
        return false;
    const QStringList columns = project.tableColumns(kind.table);
    // The project has no such table: no file is written.
    if (columns.isEmpty()) {
        setError(error, QStringLiteral("没有数据表：%1").arg(kind.table));
        return false;
    }
    // Untyped columns keep every value exactly as the project stores it.
    if (!file.exec(QStringLiteral("CREATE TABLE ") + quoteIdentifier(kind.table) + QStringLiteral(" (")
                       + quoted(columns).join(QStringLiteral(", ")) + QStringLiteral(")"),
                   {}, error))
        return false;

    // An empty row list cannot tell "no rows" from a failed query, so a non-empty readError is
    // what marks failure.
    QString readError;
    const QVector<QVariantList> rows = project.queryRows(
        QStringLiteral("SELECT ") + quoted(columns).join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + quoteIdentifier(kind.table) + QStringLiteral(" WHERE ") + quoteIdentifier(itemCodeColumn())
            + QStringLiteral("=? ORDER BY id"),
        {itemCode}, &readError);
    if (!readError.isEmpty()) {
        setError(error, readError);
        return false;
    }
    // One placeholder per column; bindAll fills them by position, in the SELECT's column order.
    QStringList marks;
    for (int n = 0; n < columns.size(); ++n)
        marks.append(QStringLiteral("?"));
    Transaction transaction(file);
    Statement insert = file.prepare(QStringLiteral("INSERT INTO ") + quoteIdentifier(kind.table) + QStringLiteral(" (")
                                        + quoted(columns).join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                        + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                                    error);
    if (!insert.isValid())
        return false;
    for (const QVariantList &row : rows) {
        // The one prepared statement is reset and reused for every row.
        insert.reset();
        insert.bindAll(row);
        if (!insert.exec(error))
            return false;
    }
    if (!transaction.commit(error))
        return false;
    // Reached only after the commit. An item with no rows still gets a file with an empty table,
    // which loadTableFile later reports as NoContent.
    return writeDatabaseFile(file, path, error);
}

TableFileLoad loadTableFile(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                            const TableFileKind &kind, const QString &path, QString *error)
{
    Database file;
    // Passing nullptr leaves no error text: an unreadable file, a path that is no file or a file
    // without the table all count as NoContent.
    if (!QFileInfo(path).isFile() || !file.open(path, nullptr, Database::Access::ReadOnly)
        || !file.hasTable(kind.table))
        return TableFileLoad::NoContent;
    Database &project = ctx.project;
    const QStringList columns = sharedColumns(project, file, kind.table);
    if (columns.isEmpty())
        return TableFileLoad::NoContent;
    QString readError;
    // rowid keeps the order the rows were written in, whatever the file's key.
    const QVector<QVariantList> rows = file.queryRows(QStringLiteral("SELECT ")
                                                          + quoted(columns).join(QStringLiteral(", "))
                                                          + QStringLiteral(" FROM ") + quoteIdentifier(kind.table)
                                                          + QStringLiteral(" ORDER BY rowid"),
                                                      {}, &readError);
    // The file is closed before the project is written to.
    file.close();
    // Returning here leaves the project untouched.
    if (rows.isEmpty())
        return TableFileLoad::NoContent;

    Transaction transaction(project);
    if (!transaction.isActive()) {
        setError(error, project.errorString());
        return TableFileLoad::Failed;
    }
    // The item's old rows go first, so the loaded rows replace them rather than adding to them.
    if (!project.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(kind.table) + QStringLiteral(" WHERE ")
                          + quoteIdentifier(itemCodeColumn()) + QStringLiteral("=?"),
                      {itemCode}, error))
        return TableFileLoad::Failed;
    // One mark for the item code, then one per shared column: two shared columns give "?, ?, ?".
    QStringList marks {QStringLiteral("?")};
    for (int n = 0; n < columns.size(); ++n)
        marks.append(QStringLiteral("?"));
    Statement insert = project.prepare(QStringLiteral("INSERT INTO ") + quoteIdentifier(kind.table)
                                           + QStringLiteral(" (") + quoteIdentifier(itemCodeColumn())
                                           + QStringLiteral(", ") + quoted(columns).join(QStringLiteral(", "))
                                           + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
                                           + QStringLiteral(")"),
                                       error);
    if (!insert.isValid())
        return TableFileLoad::Failed;
    for (const QVariantList &row : rows) {
        insert.reset();
        // Binding is 1-based: the item code takes 1 and file column n takes n + 2, so for (名称, 单价)
        // 名称 goes to 2 and 单价 to 3.
        insert.bind(1, itemCode);
        for (int n = 0; n < row.size(); ++n)
            insert.bind(n + 2, row.at(n));
        if (!insert.exec(error))
            return TableFileLoad::Failed;
    }
    // The computation works on a copy, so a failed computation or commit leaves the caller's
    // totals as they were.
    FeeTotals computed = totals;
    // Computed inside the transaction: on failure the return comes before any commit, so the
    // deleted and inserted rows are never committed.
    if (!computeLoadedTable(ctx, itemCode, exchangeRate, computed, kind.key, error) || !transaction.commit(error))
        return TableFileLoad::Failed;
    totals = computed;
    return TableFileLoad::Loaded;
}

} // namespace Quadrel
