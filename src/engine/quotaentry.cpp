#include "engine/quotaentry.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "engine/adjustmentcomposition.h"
#include "engine/consumption.h"
#include "engine/materialentry.h"
#include "engine/quotacode.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "common/staleness.h"
#include "platform/base/errortext.h"
#include "platform/ui/prompter.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Quadrel {

namespace {

// The row order of a table on screen, as the grid lists it.
struct TableOrder
{
    QString table;
    QString filter;      // extra condition on the rows renumbered
    QString order;
    enum class Links { None, AllSubsorts, SubsortsAboveOne } links = Links::None;
};

// The statements makeRoomByShifting runs on one table, made once: every
// entry runs them again from the same text.
struct ShiftingSql
{
    QString facts;   // (a row without a number, the anchor's number, rows with it, rows after it)
    QString last;    // the highest number
    QString shift;   // the rows after a number move up by one
};

ShiftingSql shiftingSql(const TableOrder &order)
{
    thread_local QHash<QString, ShiftingSql> known;
    const QString key = order.table + QLatin1Char('\n') + order.filter;
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    const QString table = quoteIdentifier(order.table);
    QString rowsOfItem = QStringLiteral(" WHERE 项目编号 = ?1");
    if (!order.filter.isEmpty())
        rowsOfItem += QStringLiteral(" AND ") + order.filter;
    // The anchor's number is read once, in the FROM, and compared from there.
    const QString anchorSort = QStringLiteral("(SELECT sort FROM ") + table + rowsOfItem + QStringLiteral(" AND id = ?2)");
    ShiftingSql sql;
    sql.facts = QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + table + rowsOfItem + QStringLiteral(" AND sort IS NULL), ")
        + QStringLiteral("anchor.sort, (SELECT count(*) FROM ") + table + rowsOfItem
        + QStringLiteral(" AND sort = anchor.sort), EXISTS (SELECT 1 FROM ") + table + rowsOfItem
        + QStringLiteral(" AND sort > anchor.sort) FROM (SELECT ") + anchorSort + QStringLiteral(" AS sort) AS anchor");
    sql.last = QStringLiteral("SELECT max(sort) FROM ") + table + rowsOfItem;
    sql.shift = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET sort = sort + 1") + rowsOfItem
        + QStringLiteral(" AND sort > ?2");
    known.insert(key, sql);
    return sql;
}

// Renumbers sort in screen order leaving one number free after the anchor,
// and returns the sort the new row takes (at the end when the anchor is not
// among the rows). Where subsort holds the parent's sort (表二, 表五甲) the
// children follow their parent's new number, so the parent links survive.
// The common case without renumbering the whole item: the table keeps no
// parent links, every row has a number and the anchor's number is its own.
// Then only the rows after the anchor move up by one (none when the new row
// goes at the end), so an entry costs the same in a long table as in a
// short one. Returns false (and changes nothing) when the case does not hold.
bool makeRoomByShifting(Database &db, const TableOrder &order, const QString &itemCode, qint64 anchorId,
                        int *newSort, bool *anchorFound, bool *rowsAfter, QString *error)
{
    if (order.links != TableOrder::Links::None)
        return false;
    // One read answers all four questions: whether a row lacks a number,
    // the anchor's number, whether that number is the anchor's alone, and
    // whether any row comes after it. The last spares the common entry, one
    // row after another at the end, a write that would move nothing.
    const ShiftingSql sql = shiftingSql(order);
    const QVector<QVariantList> facts = db.queryRows(sql.facts, {itemCode, anchorId});
    const QVariantList fact = facts.value(0);
    if (fact.value(0).toInt() != 0)
        return false;

    const QVariant anchorSortValue = fact.value(1);
    if (anchorId == 0 || anchorSortValue.isNull()) {
        // After a row that is not one of these: the new row goes at the end.
        const QVariant last = db.queryValue(sql.last, {itemCode});
        *anchorFound = false;
        *rowsAfter = false;
        *newSort = last.isNull() ? 1 : last.toInt() + 1;
        return true;
    }
    const int sort = anchorSortValue.toInt();
    if (fact.value(2).toInt() != 1)
        return false;
    *rowsAfter = fact.value(3).toInt() != 0;
    if (*rowsAfter && !db.exec(sql.shift, {itemCode, sort}, error))
        return false;
    *anchorFound = true;
    *newSort = sort + 1;
    return true;
}

// rowsAfter, when asked, tells whether any row follows the new one: false
// only when that is known for certain; renumbered, whether the rows were
// numbered again in screen order (rows before the new one too).
bool makeRoomAfter(Database &db, const TableOrder &order, const QString &itemCode, qint64 anchorId, int *newSort,
                   bool *anchorFound, QString *error, bool *rowsAfter = nullptr, bool *renumbered = nullptr)
{
    QString failure;
    bool after = true;
    const bool shifted = makeRoomByShifting(db, order, itemCode, anchorId, newSort, anchorFound, &after, &failure);
    if (rowsAfter)
        *rowsAfter = !shifted || after;
    if (renumbered)
        *renumbered = !shifted;
    if (shifted)
        return true;
    if (!failure.isEmpty()) {
        setFirstError(error, failure);
        return false;
    }

    QString sql = QStringLiteral("SELECT id, sort, subsort FROM ") + quoteIdentifier(order.table)
        + QStringLiteral(" WHERE 项目编号 = ?");
    if (!order.filter.isEmpty())
        sql += QStringLiteral(" AND ") + order.filter;
    sql += QStringLiteral(" ORDER BY ") + order.order;
    const QVector<QVariantList> rows = db.queryRows(sql, {itemCode}, error);

    Statement setSort = db.prepare(QStringLiteral("UPDATE ") + quoteIdentifier(order.table)
                                       + QStringLiteral(" SET sort = ? WHERE id = ?"),
                                   error);
    if (!setSort.isValid())
        return false;

    QHash<qint64, qint64> moved;   // old sort → new sort, for unique old sorts
    QHash<qint64, int> seen;
    int number = 1;
    *anchorFound = false;
    *newSort = 0;
    for (const QVariantList &row : rows) {
        const qint64 id = row.value(0).toLongLong();
        if (!row.value(1).isNull()) {
            const qint64 old = row.value(1).toLongLong();
            moved.insert(old, number);
            seen[old] += 1;
        }
        if (row.value(1).isNull() || row.value(1).toLongLong() != number) {
            setSort.reset();
            setSort.bindAll({number, id});
            if (!setSort.exec(error))
                return false;
        }
        if (id == anchorId) {
            *anchorFound = true;
            *newSort = number + 1;
            number += 2;
        } else {
            number += 1;
        }
    }
    if (!*anchorFound)
        *newSort = number;

    if (order.links == TableOrder::Links::None)
        return true;
    Statement setLink = db.prepare(QStringLiteral("UPDATE ") + quoteIdentifier(order.table)
                                       + QStringLiteral(" SET subsort = ? WHERE id = ?"),
                                   error);
    if (!setLink.isValid())
        return false;
    for (const QVariantList &row : rows) {
        if (row.value(2).isNull())
            continue;
        const qint64 link = row.value(2).toLongLong();
        if (order.links == TableOrder::Links::SubsortsAboveOne && link <= 1)
            continue;
        if (!moved.contains(link) || seen.value(link) != 1 || moved.value(link) == link)
            continue;
        setLink.reset();
        setLink.bindAll({moved.value(link), row.value(0)});
        if (!setLink.exec(error))
            return false;
    }
    return true;
}

bool anchorExists(const Database &db, const QString &table, const QString &itemCode, qint64 anchorId)
{
    if (anchorId <= 0)
        return false;
    bool found = false;
    db.queryValue(QStringLiteral("SELECT id FROM ") + quoteIdentifier(table)
                      + QStringLiteral(" WHERE id = ? AND 项目编号 = ?"),
                  {anchorId, itemCode}, &found);
    return found;
}

QVariantList anchorValues(const Database &db, const QString &table, const QString &columns, qint64 anchorId)
{
    const QVector<QVariantList> rows = db.queryRows(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ")
                                                       + quoteIdentifier(table) + QStringLiteral(" WHERE id = ?"),
                                                   {anchorId});
    return rows.isEmpty() ? QVariantList() : rows.first();
}

struct LibraryQuota
{
    QString code;
    QString name;
    QString unit;
    QString chapterKey;
    double skilled = 0;
    double ordinary = 0;
    QVariant parameter;
};

bool readLibraryQuota(const Database &library, const QString &code, LibraryQuota *quota)
{
    Statement row = library.prepareCached(
        QStringLiteral("SELECT 编号, 名称, 单位, 索引, 技工工日, 普工工日, 参数 FROM dek WHERE 编号 = ? ORDER BY id LIMIT 1"));
    row.bindText(1, code);
    if (!row.next())
        return false;
    // Read as the columns' values convert: NULL as empty text or 0.
    quota->code = row.text(0);
    quota->name = row.text(1);
    quota->unit = row.text(2);
    quota->chapterKey = row.isNull(3) ? QStringLiteral("0") : row.text(3);
    quota->skilled = row.number(4);
    quota->ordinary = row.number(5);
    quota->parameter = row.value(6);
    return true;
}

// A main material of a quota as the entry dialog lists it: code and name.
struct ListedMaterial
{
    QString code;
    QString name;
};

// The quota's materials as the entry dialog lists them, read on their own
// (the dialog's contents without an entry).
QVector<ListedMaterial> listedMaterials(const Database &library, const QString &quotaCode)
{
    QVector<ListedMaterial> listed;
    const QVector<QVariantList> rows = library.queryRows(
        QStringLiteral("SELECT z.材料编号, COALESCE(c.材料名称, y.材料名称) FROM dezck z "
                       "LEFT JOIN clk c ON c.材料编号 = z.材料编号 "
                       "LEFT JOIN clk_yh y ON y.材料编号 = z.材料编号 AND c.id IS NULL "
                       "WHERE z.定额编号 = ? AND (c.id IS NOT NULL OR y.id IS NOT NULL) ORDER BY z.材料编号, z.id"),
        {quotaCode});
    for (const QVariantList &row : rows)
        listed.append({row.value(0).toString(), row.value(1).toString()});
    return listed;
}

// What the entry dialog shows of a quota already read from the library,
// with its materials.
void fillQuotaEntry(const Database &library, const LibraryQuota &quota, const QVector<ListedMaterial> &materials,
                    QuotaEntryDialogInput *input);

bool toNumber(const QString &text, double *value)
{
    return toFiniteNumber(text, value);
}

class EntryRun
{
public:
    EntryRun(const ProjectContext &ctx, const EntryTarget &target, Prompter &prompter,
             const EntryServices &services, EntryOutcome &outcome, QString *error)
        : m_ctx(ctx), m_target(target), m_db(ctx.project), m_prompter(prompter),
          m_services(services), m_outcome(outcome), m_error(error)
    {
    }

    bool run(const EntryAnchor &anchor, const QString &deh, EntryMode mode)
    {
        const QString key = m_target.tableKey;
        if (key == TableKeys::b3j)
            return quotaTable(anchor, deh, mode);
        if (key == TableKeys::b1)
            return siblingRow(anchor, {QString(Tables::b1), QString(), QStringLiteral("sort, id")},
                              QStringLiteral("RecType, subsort"), QStringLiteral("RecType, subsort, auto"), {false});
        if (key == TableKeys::b2)
            return siblingRow(anchor,
                              {QString(Tables::b2), QString(), QStringLiteral("sort, id"), TableOrder::Links::AllSubsorts},
                              QStringLiteral("subsort, OPTION, base"), QStringLiteral("subsort, OPTION, base"), {});
        if (key == TableKeys::b5j)
            return siblingRow(anchor,
                              {QString(Tables::b5j), QString(), QStringLiteral("sort, id"),
                               TableOrder::Links::SubsortsAboveOne},
                              QStringLiteral("option, subsort, base"), QStringLiteral("option, subsort, base"), {});
        if (key == TableKeys::b5y)
            return foreignCostRow(anchor);
        if (key == TableKeys::b3y || key == TableKeys::b3b)
            return shiftLine(anchor, deh, mode, key == TableKeys::b3y ? QString(Tables::b3y) : QString(Tables::b3b));
        if (key == TableKeys::b4)
            return materialRow(anchor, deh, mode);
        m_prompter.info(tableTakesNoRowsMessage());
        m_outcome.refused = true;
        return true;
    }

private:
    // 表一, 表二, 表五甲: a sibling of the anchor row, copying its codes.
    bool siblingRow(const EntryAnchor &anchor, const TableOrder &order, const QString &copied,
                    const QString &insertColumns, const QVariantList &extraValues)
    {
        const QString item = m_target.itemCode;
        if (!anchorExists(m_db, order.table, item, anchor.rowId))
            return true;
        Transaction transaction(m_db, Transaction::JoinCaller);
        int sort = 0;
        bool found = false;
        const qint64 after = anchor.branchEndId != 0 ? anchor.branchEndId : anchor.rowId;
        if (!makeRoomAfter(m_db, order, item, after, &sort, &found, m_error))
            return false;
        QVariantList values = anchorValues(m_db, order.table, copied, anchor.rowId);
        values += extraValues;
        const int placeholders = values.size();
        QString marks;
        for (int i = 0; i < placeholders; ++i)
            marks += QStringLiteral(", ?");
        QVariantList all {item, sort};
        all += values;
        if (!m_db.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(order.table)
                           + QStringLiteral(" (项目编号, sort, ") + insertColumns + QStringLiteral(") VALUES (?, ?")
                           + marks + QStringLiteral(")"),
                       all, m_error))
            return false;
        return finish(transaction, m_db.lastInsertId(), 0);
    }

    // 表五乙: the total row first when the item has none, then a detail row.
    bool foreignCostRow(const EntryAnchor &anchor)
    {
        const QString item = m_target.itemCode;
        Transaction transaction(m_db, Transaction::JoinCaller);
        bool hasTotal = false;
        m_db.queryValue(QStringLiteral("SELECT id FROM B5y WHERE 项目编号 = ? AND subsort = ? ORDER BY id LIMIT 1"),
                        {item, B5ySubsort::Total}, &hasTotal);
        if (!hasTotal
            && !m_db.exec(QStringLiteral("INSERT INTO B5y (项目编号, 费用名称, NEEDED, subsort, sort) VALUES (?, ?, ?, ?, ?)"),
                          {item, QString::fromUtf8("总计"), true, B5ySubsort::Total, 1}, m_error))
            return false;
        int sort = 0;
        bool found = false;
        const TableOrder order {QString(Tables::b5y), QString(), QStringLiteral("subsort, sort, id")};
        if (!makeRoomAfter(m_db, order, item, anchor.rowId, &sort, &found, m_error))
            return false;
        if (!found) {
            // Without an anchor the detail row goes before the total row.
            const QVariant first = m_db.queryValue(
                QStringLiteral("SELECT MIN(sort) FROM B5y WHERE 项目编号 = ? AND subsort = ?"), {item, B5ySubsort::Total});
            sort = first.isNull() ? 1 : first.toInt();
        }
        if (!m_db.exec(QStringLiteral("INSERT INTO B5y (项目编号, sort, NEEDED, subsort) VALUES (?, ?, ?, ?)"),
                       {item, sort, false, B5ySubsort::Detail}, m_error))
            return false;
        return finish(transaction, m_db.lastInsertId(), 0);
    }

    // 表三乙/丙: a machine or instrument line the user enters (auto False),
    // which no rebuild from the consumption lists touches.
    bool shiftLine(const EntryAnchor &anchor, const QString &deh, EntryMode mode, const QString &table)
    {
        const QString item = m_target.itemCode;
        const QString code = deh.trimmed();
        const QString name = quoteIdentifier(table);
        Transaction transaction(m_db, Transaction::JoinCaller);
        qint64 rowId = anchor.rowId;
        if (mode == EntryMode::Insert) {
            int sort = 0;
            bool found = false;
            const TableOrder order {table, QStringLiteral("subsort = 1"), QStringLiteral("subsort, sort, id")};
            if (!makeRoomAfter(m_db, order, item, anchor.rowId, &sort, &found, m_error))
                return false;
            if (!m_db.exec(QStringLiteral("INSERT INTO ") + name
                               + QStringLiteral(" (项目编号, 序号, sort, auto, 数量, 单位数量) VALUES (?, ?, ?, ?, ?, ?)"),
                           {item, QString::number(sort), sort, false, 0.0, 1.0}, m_error))
                return false;
            rowId = m_db.lastInsertId();
            if (code.isEmpty())
                return finishEdit(transaction, rowId, 1);
        } else {
            // Only a line of the item is filled, never a structure row.
            bool found = false;
            m_db.queryValue(QStringLiteral("SELECT id FROM ") + name
                                + QStringLiteral(" WHERE id = ? AND 项目编号 = ? AND subsort = 1"),
                            {rowId, item}, &found);
            if (!found || code.isEmpty())
                return true;
        }

        LibraryMachine machine;
        if (findLibraryMachine(m_ctx.library, code, &machine)) {
            QString sql = QStringLiteral("UPDATE ") + name + QStringLiteral(" SET 机械名称 = ?, 单位 = ?, 单位单价 = ?");
            QVariantList values {machine.name, machine.unit, machine.price};
            if (m_db.hasColumn(table, QStringLiteral("机械编号"))) {
                sql += QStringLiteral(", 机械编号 = ?");
                values.append(machine.code);
            }
            values.append(rowId);
            if (!m_db.exec(sql + QStringLiteral(" WHERE id = ?"), values, m_error))
                return false;
        }
        // The line's settled shifts and amount follow its new price at once.
        if (!m_db.exec(QStringLiteral("UPDATE ") + name
                           + QStringLiteral(" SET 结算数量 = ifnull(数量, 0) * ifnull(单位数量, 0), "
                                            "结算合价 = ifnull(数量, 0) * ifnull(单位数量, 0) * ifnull(单位单价, 0) "
                                            "WHERE id = ?"),
                       {rowId}, m_error))
            return false;
        if (m_services.jsb32 && !m_services.jsb32(m_error))
            return false;
        return finishEdit(transaction, rowId, 5);
    }

    // 表四: a library material for the master list (ListMaterial) or into
    // the anchor row (FillAnchor); Insert enters what the
    // supplementary material dialog gives.
    bool materialRow(const EntryAnchor &anchor, const QString &deh, EntryMode mode)
    {
        if (mode == EntryMode::Insert)
            return supplementaryRow(anchor);
        const QString item = m_target.itemCode;
        const QString code = deh.trimmed();
        const auto listedElsewhere = [&](qint64 exceptId) {
            bool found = false;
            m_db.queryValue(QStringLiteral("SELECT id FROM b4 WHERE 项目编号 = ? AND 材料编号 = ? AND id <> ? LIMIT 1"),
                            {item, code, exceptId}, &found);
            return found;
        };
        Transaction transaction(m_db, Transaction::JoinCaller);
        qint64 rowId = anchor.rowId;
        double quantity = 1;
        QString oldSource;
        if (mode == EntryMode::ListMaterial) {
            if (!code.isEmpty() && listedElsewhere(0)) {
                m_prompter.info(materialListedMessage());
                return true;
            }
            int sort = 0;
            bool found = false;
            if (!makeRoomAfter(m_db, {QString(Tables::b4), QString(), QStringLiteral("sort, id")}, item, anchor.rowId,
                               &sort, &found, m_error))
                return false;
            if (!m_db.exec(QStringLiteral("INSERT INTO b4 (项目编号, 序号, sort, auto, 数量, 材料编号) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           {item, QString::number(sort), sort, false, quantity,
                            QString(QStringLiteral("bc") + QString::number(sort - 1))},
                           m_error))
                return false;
            rowId = m_db.lastInsertId();
            if (code.isEmpty())
                return finishEdit(transaction, rowId, 1);
        } else {
            const QVector<QVariantList> rows = m_db.queryRows(
                QStringLiteral("SELECT 数量, SOURCE FROM b4 WHERE id = ? AND 项目编号 = ?"), {rowId, item});
            if (rows.isEmpty() || code.isEmpty())
                return true;
            // The master list holds a material once: a code another row
            // carries is refused here as well.
            if (listedElsewhere(rowId)) {
                m_prompter.info(materialListedMessage());
                return true;
            }
            quantity = rows.first().value(0).toDouble();
            oldSource = rows.first().value(1).toString();
        }

        const bool withRate = entersVatRate(m_ctx.edition) && m_db.hasColumn(QString(Tables::b4), QStringLiteral("税率"));
        LibraryMaterial material;
        if (!findLibraryMaterial(m_ctx.library, code, withRate, &material))
            return finishEdit(transaction, rowId, 5);
        const QString source = defaultSourceForCategory(material.category);
        const VatAmounts amounts = vatAmounts(material.price, material.rate.toDouble(), quantity);
        QString sql = QStringLiteral("UPDATE b4 SET 材料编号 = ?, 名称 = ?, 规格程式 = ?, 单位 = ?, 单价 = ?, 合计 = ?, "
                                     "TYPE = ?, SOURCE = ?");
        QVariantList values {material.code, material.name, material.modelSize, material.unit, material.price,
                             amounts.total, material.category, source};
        if (withRate) {
            sql += QStringLiteral(", 税率 = ?, 增值税 = ?, 含税价 = ?, 合计_增值税 = ?, 合计_含税价 = ?");
            values += QVariantList {material.rate, amounts.vat, amounts.withTax, amounts.totalVat, amounts.totalWithTax};
        }
        values.append(rowId);
        if (!m_db.exec(sql + QStringLiteral(" WHERE id = ?"), values, m_error))
            return false;
        if (material.category.isEmpty())
            return finishEdit(transaction, rowId, 5);
        // A refilled row leaves the print table of its former source.
        const QString from = oldSource == source ? QString() : oldSource;
        return finishMaterialRow(transaction, rowId, material.code, from, source);
    }

    // The supplementary material after the anchor, copied into the print
    // table of its source. The dialog closes before anything is written.
    bool supplementaryRow(const EntryAnchor &anchor)
    {
        if (!m_services.supplementaryMaterial) {
            m_outcome.unsupported = true;
            return true;
        }
        SupplementaryMaterial material;
        if (!m_services.supplementaryMaterial(&material))
            return true;
        const QString item = m_target.itemCode;
        const QString code = material.code.trimmed();
        bool listed = false;
        m_db.queryValue(QStringLiteral("SELECT id FROM b4 WHERE 项目编号 = ? AND 材料编号 = ? LIMIT 1"), {item, code},
                        &listed);
        if (listed) {
            m_prompter.info(supplementaryListedMessage());
            return true;
        }
        Transaction transaction(m_db, Transaction::JoinCaller);
        int sort = 0;
        bool found = false;
        qint64 rowId = 0;
        if (!makeRoomAfter(m_db, {QString(Tables::b4), QString(), QStringLiteral("sort, id")}, item, anchor.rowId,
                           &sort, &found, m_error)
            || !insertSupplementaryMaterial(m_db, item, material, sort, &rowId, m_error))
            return false;
        return finishMaterialRow(transaction, rowId, code, QString(), material.source);
    }

    // A 表四 row written: its material is copied into the print table of its
    // source now, or at the next rebuild of 表四 when no copy is bound; the
    // cursor goes to the row's quantity.
    bool finishMaterialRow(Transaction &transaction, qint64 rowId, const QString &code, const QString &from,
                           const QString &to)
    {
        if (m_services.rercj ? !m_services.rercj(code, from, to, m_error)
                             : !Staleness(m_db).mark(StaleKind::Materials, m_error))
            return false;
        return finishEdit(transaction, rowId, 5);
    }

    // finish for a table whose totals feed 表二 and 表一.
    bool finishEdit(Transaction &transaction, qint64 rowId, int column)
    {
        return Staleness(m_db).mark({StaleKind::Table2, StaleKind::Table1}, m_error)
            && finish(transaction, rowId, column);
    }

    bool quotaTable(const EntryAnchor &anchor, const QString &deh, EntryMode mode)
    {
        const QString code = deh.trimmed();
        if (code.isEmpty())
            return mode == EntryMode::Insert ? emptyQuotaRow(anchor) : true;
        return quotaRow(anchor, code, mode);
    }

    bool emptyQuotaRow(const EntryAnchor &anchor)
    {
        const QString item = m_target.itemCode;
        Transaction transaction(m_db, Transaction::JoinCaller);
        int sort = 0;
        bool found = false;
        if (!makeRoomAfter(m_db, quotaOrder(), item, anchor.rowId, &sort, &found, m_error))
            return false;
        if (!m_db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 序号, sort, 定额编号) VALUES (?, ?, ?, ?)"),
                       {item, QString::number(sort), sort, inheritedPrefix(anchor.rowId)}, m_error))
            return false;
        const qint64 id = m_db.lastInsertId();
        if (!newbh(m_db, item, QString(Tables::b3j), Renumbering::Whole, 0, {}, 0, m_error))
            return false;
        return finish(transaction, id, 1);
    }

    // The code prefix of the nearest coded row at or above the anchor.
    QString inheritedPrefix(qint64 anchorId) const
    {
        QString prefix;
        if (anchorId > 0) {
            const QVector<QVariantList> rows = m_db.queryRows(
                QStringLiteral("SELECT id, 定额编号 FROM b3j WHERE 项目编号 = ? ORDER BY SUBSORT, sort, id"),
                {m_target.itemCode});
            for (const QVariantList &row : rows) {
                if (!row.value(1).toString().isEmpty())
                    prefix = quotaCodePrefix(row.value(1).toString());
                if (row.value(0).toLongLong() == anchorId)
                    break;
            }
        }
        return prefix.isEmpty() ? QStringLiteral("Tx-") : prefix;
    }

    static TableOrder quotaOrder()
    {
        return {QString(Tables::b3j), QStringLiteral("SUBSORT = 1"), QStringLiteral("SUBSORT, sort, id")};
    }

    bool quotaRow(const EntryAnchor &anchor, const QString &code, EntryMode mode)
    {
        const QString item = m_target.itemCode;
        LibraryQuota quota;
        if (!readLibraryQuota(m_ctx.library, code, &quota)) {
            // The row the code was typed into goes back to the prefix it
            // started with, so it is left no blank row with a stray code.
            m_prompter.exclamation(unknownQuotaMessage(code));
            if (mode == EntryMode::FillAnchor
                && !m_db.exec(QStringLiteral("UPDATE b3j SET 定额编号=? WHERE id=? AND 项目编号=? AND MainSORT=? "
                                             "AND ifnull(项目名称,'')=''"),
                              {quotaCodePrefix(code), anchor.rowId, item, B3jMainSort::Quota}, m_error))
                return false;
            return true;
        }

        // Filling: only a quota row of the item is filled.
        QVariantList existing;
        if (mode != EntryMode::Insert) {
            const QVector<QVariantList> rows = m_db.queryRows(
                QStringLiteral("SELECT 数量, rate, rate1 FROM b3j WHERE id = ? AND 项目编号 = ? AND MainSORT = ?"),
                {anchor.rowId, item, B3jMainSort::Quota});
            if (rows.isEmpty())
                return true;
            existing = rows.first();
        }

        // One builder for the entry: the materials the dialog lists are the
        // ones its lines are written from, read from the library once.
        ConsumptionBuilder lines(m_ctx.project, m_ctx.library, ConsumptionContext::of(m_ctx.edition));
        const QVector<ConsumptionBuilder::QuotaMaterial> *quotaMaterials = lines.quotaMaterials(quota.code, m_error);
        if (!quotaMaterials)
            return false;
        QVector<ListedMaterial> listed;
        listed.reserve(quotaMaterials->size());
        for (const ConsumptionBuilder::QuotaMaterial &material : *quotaMaterials)
            listed.append({material.code.toString(), material.name.toString()});
        QuotaEntryDialogInput input;
        fillQuotaEntry(m_ctx.library, quota, listed, &input);
        if (mode != EntryMode::Insert)
            input.quantity = plainDecimal(existing.value(0).toDouble());
        QuotaEntryDialogResult answer;
        if (m_services.dialog) {
            answer = m_services.dialog(input);
        } else {
            answer.accepted = true;
            answer.name = input.name;
            answer.quantity = input.quantity;
        }
        if (!answer.accepted)
            return true;

        // The codes.
        const bool demolition = answer.demolitionMark && answer.demolitionWithoutMaterials;
        QuotaCode rowCode;
        rowCode.base = quota.code;
        rowCode.demolition = demolition;
        QString name = !answer.adjustedName.isEmpty() ? answer.adjustedName
                     : !answer.name.isEmpty()         ? answer.name
                                                      : quota.name;
        double steps = 0;
        if (input.step.isValid() && !answer.actualAmount.trimmed().isEmpty()
            && stepCount(input.step.base, input.step.increment, answer.actualAmount, &steps)) {
            if (!input.step.nameTemplate.isEmpty()) {
                name = input.step.nameTemplate;
                name.replace(QStringLiteral("{sl}"), answer.actualAmount.trimmed());
            }
            rowCode.stepCode = input.step.stepCode;
            rowCode.stepCount = steps;
        }
        rowCode.borrowed = isBorrowedQuota(m_ctx.library, m_target.projectLibraryName);

        // Coefficients and labour.
        const double machineCoefficient = parseCoefficientBox(answer.machine);
        const double instrumentCoefficient = parseCoefficientBox(answer.instrument);
        double factor = 1;
        double addend = 0;
        parseLabourBox(answer.labour, &factor, &addend);
        // The dialog refuses such a quantity already; whatever else answers
        // in its place is refused here, before anything is written.
        double quantity = 0;
        if (hasTooManyDigits(answer.quantity)) {
            m_prompter.exclamation(tooManyDigitsMessage());
            return true;
        }
        if (!quantityBoxValue(answer.quantity, &quantity)) {
            m_prompter.info(quantityRefusedMessage());
            return true;
        }
        const double unitSkilled = quota.skilled != 0 ? quota.skilled + addend : quota.skilled;
        const double unitOrdinary = quota.ordinary != 0 ? quota.ordinary + addend : quota.ordinary;
        QVariant rate = mode == EntryMode::Insert ? QVariant(1.0) : existing.value(1);
        QVariant rate1 = mode == EntryMode::Insert ? QVariant(1.0) : existing.value(2);
        if (factor != 1) {
            rate = factor;
            rate1 = factor;
        }

        Transaction transaction(m_db, Transaction::JoinCaller);
        const QVariantList values {rowCode.format(), name, quota.unit, quantity, unitSkilled, unitOrdinary,
                                   quantity * factor * unitSkilled, quantity * factor * unitOrdinary, rate, rate1,
                                   rowCode.libraryCode(), rowCode.chapter(), quota.parameter};
        const QString columns = QStringLiteral(
            "定额编号, 项目名称, 单位, 数量, 单位技工, 单位普工, 结算技工, 结算普工, rate, rate1, 定额编号1, 章号, option1");
        qint64 rowId = anchor.rowId;
        bool renumberAll = false;
        if (mode == EntryMode::Insert) {
            int sort = 0;
            bool found = false;
            bool rowsAfter = true;
            bool renumbered = false;
            if (!makeRoomAfter(m_db, quotaOrder(), item, anchor.rowId, &sort, &found, m_error, &rowsAfter,
                               &renumbered))
                return false;
            m_outcome.renumbered = renumbered;
            QString number = QString::number(sort);
            if (!numberNewQuotaRow(sort, found ? anchor.rowId : 0, rowsAfter, &number, &renumberAll))
                return false;
            QVariantList all {item, number, sort};
            all += values;
            // Made once: an entry's statements are found by their text's place.
            static const QString insert = QStringLiteral("INSERT INTO b3j (项目编号, 序号, sort, ") + columns
                + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            if (!m_db.exec(insert, all, m_error))
                return false;
            rowId = m_db.lastInsertId();
        } else {
            QVariantList all = values;
            all.append(rowId);
            if (!m_db.exec(QStringLiteral("UPDATE b3j SET 定额编号 = ?, 项目名称 = ?, 单位 = ?, 数量 = ?, 单位技工 = ?, "
                                          "单位普工 = ?, 结算技工 = ?, 结算普工 = ?, rate = ?, rate1 = ?, 定额编号1 = ?, "
                                          "章号 = ?, option1 = ? WHERE id = ?"),
                           all, m_error))
                return false;
        }

        // The breakdown: demolition mark only with 拆除子目不计取主材.
        const QString breakdown = rowCode.breakdownCode();
        if (rowCode.hasStep() && !hbdeh(m_db, m_ctx.library, breakdown, rowId, m_error))
            return false;
        if (!lines.addrcj(ConsumptionLines::Replace, item, rowId, breakdown, machineCoefficient, instrumentCoefficient,
                          m_error))
            return false;
        if (!applyMainMaterialChoices(input, answer, rowId))
            return false;
        if (!replaceMachine(answer.other, rowId))
            return false;

        if (renumberAll && !newbh(m_db, item, QString(Tables::b3j), Renumbering::Whole, 0, {}, 0, m_error))
            return false;
        m_outcome.renumbered = m_outcome.renumbered || renumberAll;
        if (m_services.jsb3 && !m_services.jsb3(m_error))
            return false;
        return finish(transaction, rowId, 4);
    }

    bool applyMainMaterialChoices(const QuotaEntryDialogInput &input, const QuotaEntryDialogResult &answer,
                                  qint64 rowId)
    {
        const QString item = m_target.itemCode;
        // The rate columns are looked up only for an entry that replaces a
        // material: most entries keep the quota's own.
        std::optional<bool> rateColumns;
        const auto withRate = [&]() {
            if (!rateColumns)
                rateColumns = entersVatRate(m_ctx.edition) && m_db.hasColumn(QString(Tables::hlb), QStringLiteral("税率"))
                    && m_ctx.library.hasColumn(QStringLiteral("clk"), QStringLiteral("税率"));
            return *rateColumns;
        };
        for (int i = 0; i < input.mainMaterials.size(); ++i) {
            const QString listed = input.mainMaterials.at(i).code;
            const bool ticked = i >= answer.mainMaterialTicked.size() || answer.mainMaterialTicked.at(i);
            if (!ticked) {
                if (!m_db.exec(QStringLiteral("DELETE FROM hlb WHERE bh = ? AND 材料编号 = ? AND 项目编号 = ?"),
                               {rowId, listed, item}, m_error))
                    return false;
                continue;
            }
            const QString choice = answer.mainMaterialChoices.value(i);
            if (choice.isEmpty())
                continue;
            const QString replacement = choice.section(QLatin1Char('|'), 0, 0);
            LibraryMaterial m;
            if (!findLibraryMaterial(m_ctx.library, replacement, withRate(), &m))
                continue;
            QString sql = QStringLiteral("UPDATE hlb SET 材料编号 = ?, 材料名称 = ?, 规格程式 = ?, 单位 = ?, 单价 = ?");
            QVariantList values {m.code, m.name, m.modelSize, m.unit, m.price};
            if (withRate()) {
                sql += QStringLiteral(", 税率 = ?");
                values.append(m.rate);
            }
            sql += QStringLiteral(" WHERE bh = ? AND 材料编号 = ? AND 项目编号 = ?");
            values += QVariantList {rowId, listed, item};
            if (!m_db.exec(sql, values, m_error))
                return false;
        }
        return true;
    }

    bool replaceMachine(const QString &other, qint64 rowId)
    {
        const int arrow = other.indexOf(QStringLiteral("->"));
        if (arrow < 0)
            return true;
        const QString oldCode = other.left(arrow).trimmed();
        const QString newCode = other.mid(arrow + 2).trimmed();
        const QVector<QVariantList> machine = m_ctx.library.queryRows(
            QStringLiteral("SELECT 机械编号, 机械名称, 单位, 台班单价 FROM jxk WHERE 机械编号 = ? ORDER BY id LIMIT 1"),
            {newCode});
        if (machine.isEmpty())
            return true;
        const QVariantList &m = machine.first();
        return m_db.exec(QStringLiteral("UPDATE hlb SET 材料编号 = ?, 材料名称 = ?, 规格程式 = ?, 单位 = ?, 单价 = ? "
                                        "WHERE bh = ? AND 材料编号 = ?"),
                         {m.value(0), m.value(1), QString(), m.value(2), m.value(3), rowId, oldCode}, m_error);
    }

    // The printed number 序号 of a quota row about to go in at sort: one
    // more than the coded row before it, and the coded rows after it move up
    // by one. Every other change of the rows renumbers the whole table
    // (newbh), so the numbers before the new row already run 1, 2, …; a
    // number that is not one sends this entry the same way, once the row is in.
    // Without rows after it (rowsAfter false) no number moves.
    // anchorId: the row the new one follows, the only one numbered sort - 1
    // (0 when the new row does not follow a row of the table).
    bool numberNewQuotaRow(int sort, qint64 anchorId, bool rowsAfter, QString *number, bool *renumberAll)
    {
        const QString item = m_target.itemCode;
        bool found = false;
        QVariant previous;
        // The row just before the new one: with a code of its own, it is the
        // coded row before, found by its id rather than by a search.
        if (anchorId != 0)
            previous = m_db.queryValue(QStringLiteral("SELECT 序号 FROM b3j WHERE id = ? AND ifnull(定额编号, '') <> ''"),
                                       {anchorId}, &found);
        if (!found)
            previous = m_db.queryValue(
                QStringLiteral("SELECT 序号 FROM b3j WHERE 项目编号 = ? AND SUBSORT = 1 AND sort < ? "
                               "AND ifnull(定额编号, '') <> '' ORDER BY sort DESC, id DESC LIMIT 1"),
                {item, sort}, &found);
        bool numeric = true;
        const int before = found ? previous.toString().toInt(&numeric) : 0;
        if (!numeric) {
            *renumberAll = true;
            return true;
        }
        if (rowsAfter
            && !m_db.exec(QStringLiteral("UPDATE b3j SET 序号 = CAST(CAST(序号 AS INTEGER) + 1 AS TEXT) WHERE 项目编号 = ? "
                                         "AND SUBSORT = 1 AND sort > ? AND ifnull(定额编号, '') <> ''"),
                          {item, sort}, m_error))
            return false;
        *number = QString::number(before + 1);
        return true;
    }

    bool finish(Transaction &transaction, qint64 rowId, int column)
    {
        if (!transaction.commit(m_error))
            return false;
        m_outcome.written = true;
        m_outcome.rowId = rowId;
        m_outcome.cursorColumn = column;
        return true;
    }

    const ProjectContext &m_ctx;
    const EntryTarget &m_target;
    Database &m_db;
    Prompter &m_prompter;
    const EntryServices &m_services;
    EntryOutcome &m_outcome;
    QString *m_error;
};

} // namespace

QString tableTakesNoRowsMessage()
{
    return QString::fromUtf8("对不起！当前表格不可以增加行!");
}

QString materialListedMessage()
{
    return QString::fromUtf8("对不起!当前工程材料已存在!");
}

QString unknownQuotaMessage(const QString &code)
{
    return QString::fromUtf8("对不起！定额库中没有定额编号为“%1”的子目，请检查输入！").arg(code);
}

QString quantityRefusedMessage()
{
    return QString::fromUtf8("工程量输入有误！请输入数字或算式(如 2*3)。");
}

bool quantityBoxValue(const QString &text, double *quantity)
{
    if (text.trimmed().isEmpty()) {
        if (quantity)
            *quantity = 0;
        return true;
    }
    return numberOrFormula(text, quantity);
}

bool isProjectLibraryOpen(const Database &library, const QString &projectLibraryName)
{
    if (!library.isOpen())
        return false;
    // Library names are file names, compared without case as the library
    // list compares them.
    return QFileInfo(library.path()).completeBaseName().compare(projectLibraryName, Qt::CaseInsensitive) == 0;
}

bool isBorrowedQuota(const Database &library, const QString &projectLibraryName)
{
    // A project that names no library has no other library to borrow from.
    return !projectLibraryName.isEmpty() && !isProjectLibraryOpen(library, projectLibraryName);
}

bool stepCount(const QString &base, const QString &increment, const QString &actual, double *count)
{
    double baseValue = 0;
    double incrementValue = 0;
    double actualValue = 0;
    if (!toNumber(base, &baseValue) || !toNumber(increment, &incrementValue) || !toNumber(actual, &actualValue))
        return false;
    const double difference = actualValue - baseValue;
    if (difference == 0 || incrementValue == 0)
        return false;
    const double ratio = roundHalfAway(difference / incrementValue, 1);
    const double steps = std::ceil(std::fabs(ratio) - 1e-9);
    if (steps == 0)
        return false;
    if (count)
        *count = ratio < 0 ? -steps : steps;
    return true;
}

namespace {

// A text as SQLite's NOCASE collation orders it: NULL first, then the UTF-8
// bytes with only A-Z folded to a-z, a prefix first.
struct NoCaseOrder
{
    bool null = true;
    QByteArray folded;

    explicit NoCaseOrder(const QString &text) : null(text.isNull()), folded(text.toUtf8())
    {
        for (char &c : folded) {
            if (c >= 'A' && c <= 'Z')
                c = char(c + ('a' - 'A'));
        }
    }
    int compare(const NoCaseOrder &other) const
    {
        if (null || other.null)
            return int(!null) - int(!other.null);
        // Byte order, unsigned: UTF-8 sorts as the code points do.
        return folded.compare(other.folded);
    }
};

struct Conversion
{
    QString name;
    int kind = 0;
    QString content;
    qint64 id = 0;
    NoCaseOrder key;
};

void fillQuotaEntry(const Database &library, const LibraryQuota &quota, const QVector<ListedMaterial> &materials,
                    QuotaEntryDialogInput *input)
{
    *input = QuotaEntryDialogInput();
    input->code = quota.code;
    input->name = quota.name;
    input->unit = quota.unit;

    // The codes that begin with base + "B", as a range on the code index:
    // SQLite plans a LIKE on a bound pattern anew for every value.
    Statement replacements = library.prepareCached(
        QStringLiteral("SELECT 材料编号, 材料名称 FROM clk WHERE 材料编号 >= ? AND 材料编号 < ? AND 材料编号 <> ? "
                       "ORDER BY 材料编号, id"));
    for (const ListedMaterial &material : materials) {
        MainMaterialEntry entry;
        entry.code = material.code;
        entry.name = material.name;
        const QString prefix = entry.code + QLatin1Char('B');
        QString after = prefix;
        after.back() = QChar(after.back().unicode() + 1);
        replacements.reset();
        replacements.bindText(1, prefix);
        replacements.bindText(2, after);
        replacements.bindText(3, entry.code);
        while (replacements.next())
            entry.replacements.append(replacements.text(0) + QLatin1Char('|') + replacements.text(1));
        input->mainMaterials.append(entry);
    }

    // The conversions filed under the quota, its chapter or its chapter
    // key: one lookup on the code index for each, where a list after IN
    // would first be built into a temporary table at every entry. A key
    // named twice is looked up once (NULL matches nothing).
    QString keys[] = {quota.code, quotaChapter(quota.code), quota.chapterKey};
    Statement read = library.prepareCached(
        QStringLiteral("SELECT 换算名称, 类别, 换算内容, id FROM dehs WHERE 定额编号 = ?1 "
                       "UNION ALL SELECT 换算名称, 类别, 换算内容, id FROM dehs WHERE 定额编号 = ?2 "
                       "UNION ALL SELECT 换算名称, 类别, 换算内容, id FROM dehs WHERE 定额编号 = ?3"));
    for (int i = 0; i < 3; ++i) {
        bool named = false;
        for (int j = 0; j < i; ++j)
            named = named || keys[j] == keys[i];
        if (named)
            read.bindNull(i + 1);
        else
            read.bindText(i + 1, keys[i]);
    }
    std::vector<Conversion> conversions;
    while (read.next()) {
        const QString name = read.text(0);
        conversions.push_back({name, int(read.integer(1)), read.text(2), read.integer(3), NoCaseOrder(name)});
    }
    // Listed by name, then id, as the names' NOCASE collation orders them.
    // The few rows are put in order here: an ORDER BY would make SQLite
    // build and sort a temporary table for each part at every entry.
    std::sort(conversions.begin(), conversions.end(), [](const Conversion &a, const Conversion &b) {
        const int byName = a.key.compare(b.key);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    QString previousName;
    bool first = true;
    for (const Conversion &row : conversions) {
        if (row.kind == 1) {
            const QStringList fields = row.content.split(QLatin1Char(';'));
            input->step.name = row.name;
            input->step.base = fields.value(0).trimmed();
            input->step.increment = fields.value(1).trimmed();
            input->step.unitLabel = fields.value(2).trimmed();
            input->step.stepCode = fields.value(3).trimmed();
            input->step.nameTemplate = fields.value(4).trimmed();
        } else if (first || row.name != previousName) {
            input->adjustments.append(row.name + QLatin1Char('[') + row.content + QLatin1Char(']'));
        }
        previousName = row.name;
        first = false;
    }
}

} // namespace

bool prepareQuotaEntry(const Database &library, const QString &deh, QuotaEntryDialogInput *input)
{
    LibraryQuota quota;
    if (!readLibraryQuota(library, deh, &quota))
        return false;
    fillQuotaEntry(library, quota, listedMaterials(library, quota.code), input);
    return true;
}

bool addh(const ProjectContext &ctx, Prompter &prompter, const EntryTarget &target,
          const EntryAnchor &anchor, const QString &deh, EntryMode mode, const EntryServices &services,
          EntryOutcome *outcome, QString *error)
{
    EntryOutcome local;
    EntryOutcome &result = outcome ? *outcome : local;
    result = EntryOutcome();
    if (!ctx.project.isOpen()) {
        setFirstError(error, QStringLiteral("没有打开的工程"));
        return false;
    }
    // One read transaction on the library for the whole entry: its many
    // small lookups then share one lock and one check of the file, instead
    // of each taking its own.
    Transaction libraryRead(ctx.library);
    EntryRun run(ctx, target, prompter, services, result, error);
    const bool ok = run.run(anchor, deh, mode);
    libraryRead.commit();
    if (!ok)
        result = EntryOutcome();
    return ok;
}

} // namespace Quadrel
