/*
 * Brings quota rows from a reference project's 表三甲 (table b3j) into the current item of the open
 * project. readReferenceTree and referenceRowsQuery feed the picking window with the reference
 * project's item tree and one item's rows. takeReferenceRows then copies or merges the picked rows
 * inside one project transaction, together with their hlb lines and, optionally, the item's b4
 * materials. copyRow moves each row between the two databases by matching column names, and a
 * local guard puts the fee totals back unless the commit succeeds.
 */
#include "exchange/referencerows.h"

#include "common/staleness.h"
#include "common/appstate.h"
#include "engine/feetotals.h"
#include "engine/materialtables.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "platform/base/errortext.h"
#include "projectfiles/itemtree.h"

#include <QVariantMap>

#include <algorithm>

namespace Quadrel {

namespace {

// Column and override names match regardless of case, so an override keyed "sort" reaches a column
// spelled "SORT".
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Copies one row (by id) of table from source to target, columns matched by
// name, every column but id; overrides replace the values of their columns.
// The new row's id, 0 when the source has no such row.
qint64 copyRow(const Database &source, Database &target, const QString &table, qint64 id,
               const QVariantMap &overrides, QString *error)
{
    const QStringList sourceColumns = source.tableColumns(table);
    QStringList columns;
    // Only columns present in both tables are copied, in the target's order. id is left out so the
    // target assigns a fresh one. Example: target (id, 项目编号, sort, x) and a source without x give
    // the columns 项目编号 and sort.
    for (const QString &column : target.tableColumns(table)) {
        if (sameName(column, QStringLiteral("id")))
            continue;
        if (std::any_of(sourceColumns.cbegin(), sourceColumns.cend(), [&](const QString &c) { return sameName(c, column); }))
            columns.append(column);
    }
    QStringList quoted;
    QStringList marks;
    for (const QString &column : columns) {
        quoted.append(quoteIdentifier(column));
        marks.append(QStringLiteral("?"));
    }
    // The SELECT lists the same columns in the same order, so values[c] lines up with columns[c]
    // and with the INSERT's placeholders.
    const QVector<QVariantList> rows = source.queryRows(QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", "))
                                                            + QStringLiteral(" FROM ") + quoteIdentifier(table)
                                                            + QStringLiteral(" WHERE id=?"),
                                                        {id}, error);
    // An empty result gives 0 and a failed insert gives -1, so callers test for <= 0 to catch
    // both.
    if (rows.isEmpty())
        return 0;
    QVariantList values = rows.first();
    for (int c = 0; c < columns.size(); ++c) {
        // Every override whose key names this column replaces the copied value. An override naming
        // a column not shared by both tables is dropped, not added.
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
            if (sameName(it.key(), columns.at(c)))
                values[c] = it.value();
        }
    }
    if (!target.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (")
                         + quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
                         + QStringLiteral(")"),
                     values, error))
        return -1;
    return target.lastInsertId();
}

} // namespace

// Each node's index length sets its level: 2 characters give 0, 4 give 1, and any other length
// gives 2. Example: the indexes "01", "0102" and "010203" give levels 0, 1 and 2.
QVector<ReferenceItem> readReferenceTree(const Database &reference, QString *error)
{
    QVector<ReferenceItem> items;
    for (const ItemNode &node : readItemListing(reference, error).nodes) {
        const int length = node.index.length();
        items.append({length == 2 ? 0 : length == 4 ? 1 : 2, node.code, node.name});
    }
    return items;
}

// Builds a grid over b3j that shows one 项目编号, ordered by SUBSORT, SORT and id. Every column is
// read-only.
GridQuery referenceRowsQuery(const QString &itemCode)
{
    GridQuery query;
    query.table = QStringLiteral("b3j");
    // Each column is built non-editable; decimals stays -1 when it is not given.
    const auto column = [](const char *field, const char *caption, int width, int decimals = -1) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.decimals = decimals;
        c.editable = false;
        return c;
    };
    query.columns = {column("定额编号", "", 1000),    column("项目名称", "", 3300), column("单位", "", 0),
                     column("数量", "", 0, 3),        column("单位技工", "", 0),    column("单位普工", "", 0),
                     column("结算技工", "", 0, 2),    column("结算普工", "", 0, 2), column("rate", "系数1", 0),
                     column("rate1", "系数2", 0),     column("备注", "", 0),        column("定额编号1", "", 0),
                     column("id", "", 0)};
    // The indices point into the list just built: 2 is 单位, 11 is 定额编号1 and 12 is id. Reordering
    // the list means moving these indices too. The hidden id still travels with each row, so a
    // picked row can report its id.
    query.columns[2].alignment = Qt::AlignCenter;
    query.columns[11].hidden = true;
    query.columns[12].hidden = true;
    query.filters = {{QStringLiteral("项目编号"), GridFilter::Op::Equals, itemCode}};
    query.orderBy = {QStringLiteral("SUBSORT"), QStringLiteral("SORT"), QStringLiteral("id")};
    return query;
}

bool takeReferenceRows(AppState &state, FeeTotals &totals, const Database &reference, const QString &referenceItem,
                       const QVector<PickedRow> &rows, const TakeRowsOptions &options, QString *error)
{
    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    // If the transaction cannot start, the function returns before anything is written.
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }
    // The print tables' totals go back with a rollback.
    const FeeTotals before = totals;
    // Restore copies before back into totals on every early return. It is disarmed only after the
    // commit. before is declared first, so it is still alive when the destructor runs.
    struct Restore
    {
        FeeTotals &totals;
        const FeeTotals &before;
        bool done = false;
        ~Restore()
        {
            if (!done)
                totals = before;
        }
    } restore {totals, before};
    QVector<PickedRow> ordered = rows;
    // Rows are taken in grid order, so their sort values (gridRow + currentRow) rise as the grid
    // shows them. Example: picked grid rows 3 and 1 with currentRow 5 become sorts 6 and 8.
    std::sort(ordered.begin(), ordered.end(), [](const PickedRow &a, const PickedRow &b) { return a.gridRow < b.gridRow; });
    // Consumption lines are copied only when both databases have an hlb table.
    const bool hasList = reference.hasTable(QStringLiteral("hlb")) && db.hasTable(QStringLiteral("hlb"));
    int done = 0;
    for (const PickedRow &picked : ordered) {
        bool found = false;
        // Only a quota row of the reference item passes, with a null MainSORT counted as 0. rate
        // and rate1 default to 1, so a null and a 1 compare equal in the join test below.
        const QVector<QVariantList> source = reference.queryRows(
            QStringLiteral("SELECT 定额编号, ifnull(rate,1), ifnull(rate1,1), 数量 FROM b3j "
                           "WHERE id=? AND 项目编号=? AND ifnull(MainSORT,0)=?"),
            {picked.id, referenceItem, B3jMainSort::Quota}, error);
        if (source.isEmpty())
            continue; // a summary or chapter row, or gone
        const QVariantList &ref = source.first();
        qint64 joinInto = 0;
        if (options.join) {
            // The first match by SUBSORT, sort and id receives the quantity. found tells a real
            // match apart from a query that returned nothing.
            joinInto = db.queryValue(QStringLiteral("SELECT id FROM b3j WHERE 项目编号=? AND ifnull(MainSORT,0)=? "
                                                    "AND 定额编号=? AND ifnull(rate,1)=? AND ifnull(rate1,1)=? "
                                                    "ORDER BY SUBSORT, sort, id"),
                                     {item, B3jMainSort::Quota, ref.at(0), ref.at(1), ref.at(2)}, &found, error)
                           .toLongLong();
        }
        if (found && joinInto > 0) {
            // The reference 数量 is added to the existing row, with a null counted as 0, and then
            // that row's labour is recomputed. A joined row gets no hlb lines copied.
            if (!db.exec(QStringLiteral("UPDATE b3j SET 数量=ifnull(数量,0)+? WHERE id=?"), {ref.at(3).toDouble(), joinInto},
                         error)
                || !recomputeQuotaLabour(state.projectConnection, joinInto, error))
                return false;
        } else {
            const qint64 newId = copyRow(reference, db, QStringLiteral("b3j"), picked.id,
                                         {{QStringLiteral("项目编号"), item},
                                          {QStringLiteral("sort"), picked.gridRow + options.currentRow}},
                                         error);
            if (newId <= 0)
                return false;
            if (hasList) {
                // A row's lines are found by bh, the reference row's id. Each copy has bh set to
                // newId, so the lines belong to the new row.
                const QVector<QVariantList> lines = reference.queryRows(
                    QStringLiteral("SELECT id FROM hlb WHERE bh=? ORDER BY id"), {picked.id}, error);
                for (const QVariantList &line : lines) {
                    if (copyRow(reference, db, QStringLiteral("hlb"), line.at(0).toLongLong(),
                                {{QStringLiteral("项目编号"), item}, {QStringLiteral("bh"), newId}}, error)
                        <= 0)
                        return false;
                }
            }
        }
        // done counts merged and copied rows only. Skipped summary rows still count in the total
        // passed to progress.
        ++done;
        if (state.progress)
            state.progress(done, ordered.size());
    }

    if (options.syncMaterials) {
        // base is the highest positive sort among the item's b4 rows, or 0 when there is none.
        const int base = db.queryValue(QStringLiteral("SELECT ifnull(max(sort),0) FROM b4 WHERE 项目编号=? AND sort>0"),
                                       {item})
                             .toInt();
        const QVector<QVariantList> materials = reference.queryRows(
            QStringLiteral("SELECT id, 材料编号, SOURCE FROM b4 WHERE 项目编号=? AND ifnull(材料编号,'')<>'' ORDER BY id"),
            {referenceItem}, error);
        int k = 0;
        for (const QVariantList &material : materials) {
            // k counts every reference material, whether it is added or not. Sorts therefore keep
            // the reference order, with gaps where materials were skipped. Example: with base 10,
            // a missing third material gets sort 13.
            ++k;
            bool present = false;
            // Presence is judged by 材料编号 alone, and an existing row with that code is kept as it
            // is.
            db.queryValue(QStringLiteral("SELECT id FROM b4 WHERE 项目编号=? AND 材料编号=? ORDER BY id"),
                          {item, material.at(1)}, &present);
            if (present)
                continue;
            // Each added material is filed into the print tables with the reference row's SOURCE.
            if (copyRow(reference, db, QStringLiteral("b4"), material.at(0).toLongLong(),
                        {{QStringLiteral("项目编号"), item}, {QStringLiteral("sort"), base + k}}, error)
                    <= 0
                || !rercj(state.projectContext(), state.currentItemCode, totals, material.at(1).toString(),
                          QString(), material.at(2).toString(), error))
                return false;
        }
    }

    // 表三甲 got the rows, whatever table is on screen: it is renumbered.
    const bool numbered = newbh(db, item, QString(Tables::b3j), Renumbering::Whole, 0, {}, 0, error);
    // Renumbering, the stale marks and the commit must all succeed. Any failure returns false, and
    // Restore then puts totals back.
    if (!numbered || !Staleness(db).mark({StaleKind::Materials, StaleKind::Machines}, error)
        || !transaction.commit(error))
        return false;
    // Restore is disarmed only here, once the commit has succeeded.
    restore.done = true;
    if (state.progress)
        state.progress(0, ordered.size());
    return true;
}

} // namespace Quadrel
