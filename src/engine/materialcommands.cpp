/*
 * Batch commands over an item's b4 rows. setMaterialSource and setVatRates work inside
 * runComputation on a copy of the fee totals. They update b4 and the tables that copy its rows,
 * and finally mark 表二 and 表一 stale. sortMaterialList renumbers b4.sort in its own transaction, and
 * takes only keys named in materialSortColumns, which it checks before quoting them into ORDER BY.
 */
#include "engine/materialcommands.h"

#include "common/formula.h"
#include "engine/computationtransaction.h"
#include "engine/materialtables.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "common/staleness.h"
#include "platform/base/errortext.h"

#include <QSet>

namespace Quadrel {

bool setMaterialSource(const ProjectContext &ctx, Prompter &prompter, FeeTotals &totals,
                       const QString &itemCode, const QVector<qint64> &rowIds, const QString &source, QString *error)
{
    Database &db = ctx.project;
    const QString item = itemCode;
    // Rows are handled in the order of rowIds; ids of other items, and rows without a 材料编号, are
    // skipped.
    return runComputation(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        for (const qint64 id : rowIds) {
            const QVector<QVariantList> rows = db.queryRows(
                QStringLiteral("SELECT 材料编号, SOURCE FROM b4 WHERE id=? AND 项目编号=?"), {id, item}, failure);
            // Any text in failure after the read ends the whole command.
            if (!failure->isEmpty())
                return false;
            if (rows.isEmpty() || rows.first().value(0).toString().isEmpty())
                continue;
            const QString code = rows.first().value(0).toString();
            const QString oldSource = rows.first().value(1).toString();
            // editxx runs only for a real change, and any result other than Saved aborts with
            // cellNotSavedMessage.
            if (oldSource != source
                && editxx(db, prompter, QString(Tables::b4), id, QStringLiteral("SOURCE"), source)
                    != CellEditResult::Saved) {
                setFirstError(failure, cellNotSavedMessage());
                return false;
            }
            // rercj runs even when the source was already set, and then receives equal old and new
            // sources.
            if (!rercj(ctx, item, computed, code, oldSource, source,
                       failure))
                return false;
        }
        // Staleness is marked once, after every row has succeeded.
        return Staleness(db).mark({StaleKind::Table2, StaleKind::Table1}, failure);
    });
}

const QVector<MaterialSortColumn> &materialSortColumns()
{
    // Built once; the order is the order the sort dialog lists its fields in.
    static const QVector<MaterialSortColumn> columns {
        {QStringLiteral("材料编码"), QStringLiteral("材料编号")},
        {QStringLiteral("材料名称"), QStringLiteral("名称")},
        {QStringLiteral("材料来源"), QStringLiteral("SOURCE")},
        {QStringLiteral("材料类别"), QStringLiteral("TYPE")},
        {QStringLiteral("规格程式"), QStringLiteral("规格程式")},
    };
    return columns;
}

bool sortMaterialList(Database &project, const QString &itemCode, const QStringList &keys, QString *error)
{
    QStringList order;
    for (const QString &key : keys) {
        bool known = false;
        for (const MaterialSortColumn &column : materialSortColumns())
            known = known || column.column == key;
        if (!known) {
            setFirstError(error, QStringLiteral("没有排序字段%1").arg(key));
            return false;
        }
        const QString quoted = quoteIdentifier(key);
        // A repeated key is dropped, so keys {"TYPE","名称","TYPE"} order by TYPE, then 名称, then
        // sort and id.
        if (!order.contains(quoted))
            order.append(quoted);
    }
    // Rows alike in every key keep the order they had.
    order << QStringLiteral("sort") << QStringLiteral("id");

    Database &db = project;
    Transaction transaction(db);
    QString failure;
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT id FROM b4 WHERE 项目编号=? ORDER BY ") + order.join(QLatin1Char(',')), {itemCode},
        &failure);
    if (!failure.isEmpty()) {
        setFirstError(error, failure);
        return false;
    }
    // One prepared statement is reset and rebound for each row.
    Statement setSort = db.prepare(QStringLiteral("UPDATE b4 SET sort=? WHERE id=?"), error);
    if (!setSort.isValid())
        return false;
    int number = 0;
    for (const QVariantList &row : rows) {
        setSort.reset();
        // sort restarts from 1, so three rows get sort 1, 2 and 3 in the queried order.
        setSort.bindAll({++number, row.value(0)});
        if (!setSort.exec(error))
            return false;
    }
    return transaction.commit(error);
}

bool vatRateValue(const QString &text, double *rate)
{
    // Blank text is refused before parsing; toFiniteNumber decides the rest.
    return !text.trimmed().isEmpty() && toFiniteNumber(text, rate);
}

QString vatRateMissingMessage()
{
    return QStringLiteral("提示!请录入增值税率!");
}

bool setVatRates(const ProjectContext &ctx, FeeTotals &totals, const QString &itemCode,
                 const QVector<qint64> &rowIds, double rate, QString *error)
{
    Database &db = ctx.project;
    const QString item = itemCode;
    const QString amountsSet =
        QStringLiteral(" SET 税率=?, 增值税=?, 含税价=?, 合计=?, 合计_增值税=?, 合计_含税价=? WHERE id=?");
    // Both b4 and print-table rows get the same six columns, each computed by vatAmounts from that
    // row's own price and quantity with the shared rate.
    const auto writeAmounts = [&](const QString &table, const QVariant &id, double price, double quantity,
                                  QString *failure) {
        const VatAmounts amounts = vatAmounts(price, rate, quantity);
        return db.exec(QStringLiteral("UPDATE ") + quoteIdentifier(table) + amountsSet,
                       {rate, amounts.vat, amounts.withTax, amounts.total, amounts.totalVat, amounts.totalWithTax, id},
                       failure);
    };

    return runComputation(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        // Checked once per command; without a 税率 column in hlb, the consumption lists are left
        // alone.
        const bool consumptionRates = db.hasColumn(QString(Tables::hlb), QStringLiteral("税率"));
        // Collects the print tables touched, so each is recomputed by jsb4 once, however many rows
        // name it.
        QSet<QString> written;
        for (const qint64 id : rowIds) {
            const QVector<QVariantList> rows = db.queryRows(
                QStringLiteral("SELECT 材料编号, 单价, 数量, SOURCE FROM b4 WHERE id=? AND 项目编号=?"), {id, item},
                failure);
            if (!failure->isEmpty())
                return false;
            if (rows.isEmpty())
                continue;
            const QString code = rows.first().value(0).toString();
            const double price = rows.first().value(1).toDouble();
            if (!writeAmounts(QString(Tables::b4), id, price, rows.first().value(2).toDouble(), failure))
                return false;
            // A row without a code has no copies to follow it.
            if (code.isEmpty())
                continue;
            // Every hlb row of the item with this code gets the b4 price and the rate.
            if (consumptionRates
                && !db.exec(QStringLiteral("UPDATE hlb SET 单价=?, 税率=? WHERE 材料编号=? AND 项目编号=?"),
                            {price, rate, code, item}, failure))
                return false;
            const QString printTable = printTableForSource(rows.first().value(3).toString());
            // A source with no print table has no copies to update.
            if (printTable.isEmpty())
                continue;
            const QVector<QVariantList> copies = db.queryRows(
                QStringLiteral("SELECT id, 单价, 数量 FROM ") + quoteIdentifier(printTable)
                    + QStringLiteral(" WHERE 材料编号=? AND 项目编号=?"),
                {code, item}, failure);
            if (!failure->isEmpty())
                return false;
            for (const QVariantList &copy : copies) {
                // Each copy keeps its own price and quantity; only the rate comes from b4.
                if (!writeAmounts(printTable, copy.value(0), copy.value(1).toDouble(), copy.value(2).toDouble(),
                                  failure))
                    return false;
            }
            written.insert(printTable);
        }
        // Recomputation follows the order of printTables(), not the order of the rows.
        for (const QString &table : printTables()) {
            if (written.contains(table)
                && !jsb4(ctx, item, computed, table, QString(), QString(),
                         failure))
                return false;
        }
        return Staleness(db).mark({StaleKind::Table2, StaleKind::Table1}, failure);
    });
}

} // namespace Quadrel
