/*
 * Copies every row of one item into another item, either inside one project database or from a
 * second project file, and gives the SQL that fixes an item's total cost. copyItemRows and
 * copyItemRowsFrom walk itemCopyTables in order inside one transaction and pass each table to
 * copyTable or copyTableFrom, which set the 项目编号 column to the target code. Copies of b3j, b2 and
 * B5j rows record each old id against its new id in an ItemCopyMaps. The hlb copy then rewrites
 * its bh column through the b3j map, so b3j must come before hlb in that order. b2 and B5j run
 * relinkParents right after their own copy, so each copy's base points at the copied parent.
 */
#include "projectfiles/itemcopy.h"

#include "platform/base/errortext.h"
#include "projectfiles/projectschema.h"

#include <QVector>

#include <algorithm>

namespace Quadrel {

namespace {

// Table and column names match without regard to case, so "ID" counts as the id column and the
// "B5j" branch also takes a table spelled "b5j".
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One shared copy of the item-code column name, built on first use. Every copy filters on this
// column and rewrites it.
const QString &itemCodeColumn()
{
    static const QString column = QStringLiteral("项目编号");
    return column;
}

// Copies one table's rows of source to target. ids (when given) receives old
// id -> new id; linkColumn (when not empty) is written through links instead
// of being copied as it is.
bool copyTable(Database &db, const QString &table, const QString &source, const QString &target,
               QHash<qint64, qint64> *ids, const QString &linkColumn, const QHash<qint64, qint64> *links,
               QString *error)
{
    // Builds a single INSERT ... SELECT over every column but id. The item-code column selects ?1
    // (the target code), the link column selects ?3, and every other column copies itself. With
    // columns id, 项目编号, bh, 数量 and linkColumn "bh", the statement inserts (项目编号, bh, 数量) from (?1,
    // ?3, 数量).
    const QStringList columns = db.tableColumns(table);
    bool hasId = false;
    bool hasLink = false;
    QStringList insertColumns;
    QStringList selectColumns;
    for (const QString &column : columns) {
        if (sameName(column, QStringLiteral("id"))) {
            hasId = true;
            continue;
        }
        insertColumns.append(quoteIdentifier(column));
        if (sameName(column, itemCodeColumn())) {
            selectColumns.append(QStringLiteral("?1"));
        } else if (!linkColumn.isEmpty() && sameName(column, linkColumn)) {
            hasLink = true;
            selectColumns.append(QStringLiteral("?3"));
        } else {
            selectColumns.append(quoteIdentifier(column));
        }
    }
    const QString insert = QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (")
                           + insertColumns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
                           + selectColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                           + quoteIdentifier(table);

    // Rows without an id cannot be rewritten one at a time, so a link column here is an error.
    // Otherwise ?1 = target and ?2 = source copy the whole item in one statement.
    if (!hasId) {
        // Nothing can point at a row without an id: one statement copies them all.
        if (hasLink) {
            setError(error, QStringLiteral("%1 has no id column").arg(table));
            return false;
        }
        return db.exec(insert + QStringLiteral(" WHERE ") + quoteIdentifier(itemCodeColumn()) + QStringLiteral("=?2"),
                       {target, source}, error);
    }

    // Reads each source row's id, plus its link value when there is one, in id order, so the
    // copies are inserted in the order of the originals.
    const QString read = QStringLiteral("SELECT id") + (hasLink ? QStringLiteral(", ") + quoteIdentifier(linkColumn) : QString())
                         + QStringLiteral(" FROM ") + quoteIdentifier(table) + QStringLiteral(" WHERE ")
                         + quoteIdentifier(itemCodeColumn()) + QStringLiteral("=? ORDER BY id");
    QString readError;
    const QVector<QVariantList> rows = db.queryRows(read, {source}, &readError);
    // queryRows reports failure only through readError. An empty result with no error just means
    // the item has no rows in this table, which counts as success.
    if (!readError.isEmpty()) {
        setError(error, readError);
        return false;
    }
    if (rows.isEmpty())
        return true;

    // The same INSERT ... SELECT, narrowed to one source row by ?2 = old id, is prepared once and
    // then reset and rebound for each row.
    Statement statement = db.prepare(insert + QStringLiteral(" WHERE id=?2"), error);
    if (!statement.isValid())
        return false;
    for (const QVariantList &row : rows) {
        const qint64 oldId = row.value(0).toLongLong();
        statement.reset();
        statement.bind(1, target);
        statement.bind(2, oldId);
        // A link found in links is replaced by its new id. A null link, or one to a row outside
        // the copied set, keeps its value. If links maps 7 to 42, a bh of 7 becomes 42, while a bh
        // of 9 that is not in the map stays 9.
        if (hasLink) {
            const QVariant old = row.value(1);
            const bool mapped = links && !old.isNull() && links->contains(old.toLongLong());
            statement.bind(3, mapped ? QVariant(links->value(old.toLongLong())) : old);
        }
        if (!statement.exec(error))
            return false;
        // lastInsertId is read right after this row's exec and before the next insert, so each old
        // id is paired with the new id of its own copy.
        if (ids)
            ids->insert(oldId, db.lastInsertId());
    }
    return true;
}

// base of 表二 and 表五甲 names the parent row of the same table, which may come
// after its child in id order: the copies' base is rewritten once all of the
// table's rows have their new ids.
bool relinkParents(Database &db, const QString &table, const QHash<qint64, qint64> &ids, QString *error)
{
    // An empty map means no rows were copied, and a table without base has no parent links to
    // rewrite, so both return success at once.
    if (ids.isEmpty() || !db.hasColumn(table, QStringLiteral("base")))
        return true;
    Statement read = db.prepare(QStringLiteral("SELECT base FROM ") + quoteIdentifier(table)
                                    + QStringLiteral(" WHERE id=?"),
                                error);
    Statement write = db.prepare(QStringLiteral("UPDATE ") + quoteIdentifier(table)
                                     + QStringLiteral(" SET base=? WHERE id=?"),
                                 error);
    if (!read.isValid() || !write.isValid())
        return false;
    // Each pass reads the base of the copy (the new id), which copyTable copied unchanged. Only a
    // base that is found in the map is rewritten. Example: old rows 10 (base null) and 11 (base
    // 10) are copied to 50 and 51. The base of 51 reads 10, the map gives 50, so 51 now points at
    // 50.
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        read.reset();
        read.bind(1, it.value());
        // If no row is found for a new id, a read error aborts the whole copy; without an error
        // that id is skipped.
        if (!read.next()) {
            if (!read.errorString().isEmpty()) {
                setError(error, read.errorString());
                return false;
            }
            continue;
        }
        const QVariant base = read.value(0);
        if (base.isNull() || !ids.contains(base.toLongLong()))
            continue;
        write.reset();
        write.bind(1, ids.value(base.toLongLong()));
        write.bind(2, it.value());
        if (!write.exec(error))
            return false;
    }
    return true;
}

// One table's rows of source (another file) to target, columns by name.
bool copyTableFrom(const Database &source, Database &target, const QString &table, const QString &sourceCode,
                   const QString &targetCode, QHash<qint64, qint64> *ids, const QString &linkColumn,
                   const QHash<qint64, qint64> *links, QString *error)
{
    // Only columns that both files have, compared without case, take part, and they use the
    // target's spelling in both statements. itemColumn and linkIndex are positions in that shared
    // list, not in either table.
    const QStringList sourceColumns = source.tableColumns(table);
    bool sourceHasId = false;
    QStringList columns; // the target's spelling, present in both
    int itemColumn = -1;
    int linkIndex = -1;
    for (const QString &column : target.tableColumns(table)) {
        if (sameName(column, QStringLiteral("id")))
            continue;
        const bool inSource = std::any_of(sourceColumns.cbegin(), sourceColumns.cend(),
                                          [&](const QString &c) { return sameName(c, column); });
        if (!inSource)
            continue;
        if (sameName(column, itemCodeColumn()))
            itemColumn = columns.size();
        else if (!linkColumn.isEmpty() && sameName(column, linkColumn))
            linkIndex = columns.size();
        columns.append(column);
    }
    // Without an id in the source, rows are read in rowid order and 0 fills the id slot, so no
    // old-to-new pair is recorded for them.
    for (const QString &column : sourceColumns)
        sourceHasId = sourceHasId || sameName(column, QStringLiteral("id"));
    // The table is skipped as a success when either file lacks the item-code column or the two
    // files share no columns.
    if (itemColumn < 0 || columns.isEmpty())
        return true; // not a per-item table in one of the files: nothing to copy

    // One placeholder per shared column. Read column c+1 goes to parameter c+1, because read
    // column 0 holds the id.
    QStringList quoted;
    QStringList marks;
    for (const QString &column : columns) {
        quoted.append(quoteIdentifier(column));
        marks.append(QStringLiteral("?"));
    }
    // The same statements serve every item of a merge.
    Statement read = source.prepareCached(QStringLiteral("SELECT ") + (sourceHasId ? QStringLiteral("id") : QStringLiteral("0"))
                                        + QStringLiteral(", ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                        + quoteIdentifier(table) + QStringLiteral(" WHERE ") + quoteIdentifier(itemCodeColumn())
                                        + QStringLiteral("=? ORDER BY ") + (sourceHasId ? QStringLiteral("id") : QStringLiteral("rowid")),
                                    error);
    Statement write = target.prepareCached(QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (")
                                         + quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                         + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                                     error);
    if (!read.isValid() || !write.isValid())
        return false;
    // Source rows are read one at a time and each is written to target at once, so the full result
    // is never held in memory.
    read.bind(1, sourceCode);
    while (read.next()) {
        const qint64 oldId = read.value(0).toLongLong();
        write.reset();
        // Every column is rebound for each row. The item-code column gets targetCode, the link
        // column is remapped through links exactly as in copyTable, and the rest pass through
        // unchanged.
        for (int c = 0; c < columns.size(); ++c) {
            QVariant value = read.value(c + 1);
            if (c == itemColumn)
                value = targetCode;
            else if (c == linkIndex && links && !value.isNull() && links->contains(value.toLongLong()))
                value = links->value(value.toLongLong());
            write.bind(c + 1, value);
        }
        if (!write.exec(error))
            return false;
        if (ids && sourceHasId)
            ids->insert(oldId, target.lastInsertId());
    }
    // next() returns false both at the end of the rows and on a failed step; a non-empty
    // errorString marks the failure.
    if (!read.errorString().isEmpty()) {
        setError(error, read.errorString());
        return false;
    }
    return true;
}

} // namespace

// Starts from the catalog's Copied tables. For family "1", every table listed as LaterFamilies is
// removed. Any other family string, including the empty one, keeps the full list.
QStringList itemCopyTables(const QString &editionFamily)
{
    QStringList tables = itemTables(ItemTableRole::Copied);
    if (editionFamily == QLatin1String("1")) {
        for (const QString &later : itemTables(ItemTableRole::LaterFamilies))
            tables.removeAll(later);
    }
    return tables;
}

bool copyItemRows(Database &db, const QString &sourceCode, const QString &targetCode, const QString &editionFamily,
                  ItemCopyMaps *maps, QString *error)
{
    // Both codes must be non-empty before any table is touched.
    if (sourceCode.isEmpty() || targetCode.isEmpty()) {
        setError(error, QStringLiteral("复制项目需要源项目和目标项目的编号"));
        return false;
    }
    // Any early return below skips commit, so the rows copied so far are never committed.
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.isOpen() ? db.errorString() : QStringLiteral("数据库没有打开"));
        return false;
    }
    ItemCopyMaps local;
    // Without maps from the caller, the id maps live in local and are dropped on return. The loop
    // needs them in both cases to relink parents and hlb.
    ItemCopyMaps &ids = maps ? *maps : local;
    for (const QString &table : itemCopyTables(editionFamily)) {
        // Tables this file lacks are skipped, not treated as errors.
        if (!db.hasTable(table))
            continue;
        bool ok = true;
        if (sameName(table, QStringLiteral("b3j"))) {
            ok = copyTable(db, table, sourceCode, targetCode, &ids.b3j, QString(), nullptr, error);
        } else if (sameName(table, QStringLiteral("b2"))) {
            ok = copyTable(db, table, sourceCode, targetCode, &ids.b2, QString(), nullptr, error)
                 && relinkParents(db, table, ids.b2, error);
        } else if (sameName(table, QStringLiteral("B5j"))) {
            ok = copyTable(db, table, sourceCode, targetCode, &ids.b5j, QString(), nullptr, error)
                 && relinkParents(db, table, ids.b5j, error);
        } else if (sameName(table, QStringLiteral("hlb"))) {
            // By this point ids.b3j holds the b3j copies, so each copied hlb row's bh is moved to
            // the matching new b3j id.
            ok = copyTable(db, table, sourceCode, targetCode, nullptr, QStringLiteral("bh"), &ids.b3j, error);
        } else {
            ok = copyTable(db, table, sourceCode, targetCode, nullptr, QString(), nullptr, error);
        }
        if (!ok)
            return false;
    }
    return transaction.commit(error);
}

bool copyItemRowsFrom(const Database &source, Database &target, const QString &sourceCode,
                      const QString &targetCode, ItemCopyMaps *maps, QString *error)
{
    if (sourceCode.isEmpty() || targetCode.isEmpty()) {
        setError(error, QStringLiteral("复制项目需要源项目和目标项目的编号"));
        return false;
    }
    Transaction transaction(target);
    if (!transaction.isActive()) {
        setError(error, target.isOpen() ? target.errorString() : QStringLiteral("数据库没有打开"));
        return false;
    }
    ItemCopyMaps local;
    ItemCopyMaps &ids = maps ? *maps : local;
    // Whatever library is open: the consumption list goes wherever both
    // files have it.
    for (const QString &table : itemCopyTables(QString())) {
        // A table missing from either file is skipped, so a pair of files with different table
        // sets still merges what they share.
        if (!source.hasTable(table) || !target.hasTable(table))
            continue;
        bool ok = true;
        if (sameName(table, QStringLiteral("b3j"))) {
            ok = copyTableFrom(source, target, table, sourceCode, targetCode, &ids.b3j, QString(), nullptr, error);
        } else if (sameName(table, QStringLiteral("b2"))) {
            // relinkParents works on target, where the copies and their new ids now are.
            ok = copyTableFrom(source, target, table, sourceCode, targetCode, &ids.b2, QString(), nullptr, error)
                 && relinkParents(target, table, ids.b2, error);
        } else if (sameName(table, QStringLiteral("B5j"))) {
            ok = copyTableFrom(source, target, table, sourceCode, targetCode, &ids.b5j, QString(), nullptr, error)
                 && relinkParents(target, table, ids.b5j, error);
        } else if (sameName(table, QStringLiteral("hlb"))) {
            ok = copyTableFrom(source, target, table, sourceCode, targetCode, nullptr, QStringLiteral("bh"), &ids.b3j,
                               error);
        } else {
            ok = copyTableFrom(source, target, table, sourceCode, targetCode, nullptr, QString(), nullptr, error);
        }
        if (!ok)
            return false;
    }
    return transaction.commit(error);
}

QString itemCostAmount(const Database &db, bool vatLayout)
{
    // Returns an SQL expression, not a number. Only in the VAT layout, and only when b1 has the
    // 含税价 column, COALESCE falls back row by row to 总价值_人民币; otherwise 总价值_人民币 alone is used.
    if (vatLayout && db.hasColumn(QStringLiteral("b1"), QStringLiteral("总价值_含税价")))
        return QStringLiteral("COALESCE(总价值_含税价, 总价值_人民币)");
    return QStringLiteral("总价值_人民币");
}

bool storeItemCost(Database &db, const QString &itemCode, bool vatLayout, QString *error)
{
    // A scalar subquery that takes the item's first RecType 4 row by sort, then id. Every
    // placeholder is ?1, so the single bound itemCode serves all three uses.
    const QString total = QStringLiteral("(SELECT ") + itemCostAmount(db, vatLayout)
                          + QStringLiteral(" FROM b1 WHERE 项目编号=?1 AND RecType=4 ORDER BY sort, id LIMIT 1)");
    // The EXISTS guard leaves 造价 untouched for an item without such a row, instead of setting it
    // to NULL from the empty subquery.
    return db.exec(QStringLiteral("UPDATE gcxx SET 造价=") + total
                       + QStringLiteral(" WHERE 项目编号=?1 AND EXISTS (SELECT 1 FROM b1 WHERE 项目编号=?1 AND RecType=4)"),
                   {itemCode}, error);
}

} // namespace Quadrel
