/*
 * Carries out the row commands of an item's grid tables: paste, move, sort, delete and bookmarks.
 * Each command that writes builds an Action, which holds a Transaction on the project and a
 * working copy of the fee totals. The command's steps write rows and run the table computations
 * into action.computed(), and Action::finish then commits both together or rolls both back. Most
 * commands settle a new row order first and pass it to writeSorts (and, for 表二 and 表五甲,
 * renumberFeeTable); GridRows supplies the selected block and the outline branches. DeleteRun
 * picks the delete path by table key.
 */
#include "engine/rowcommands.h"

#include "engine/supplementarymaterial.h"

#include "engine/feeformulas.h"
#include "engine/fullcomputation.h"
#include "engine/materialtables.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "common/staleness.h"
#include "engine/table1computation.h"
#include "engine/table2computation.h"
#include "engine/table3computation.h"
#include "engine/table5computation.h"
#include "projectfiles/itemsettings.h"
#include "platform/base/errortext.h"
#include "platform/base/utf8.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Quadrel {

namespace {

// One user action: its writes and its computation commit together or not
// at all; the totals change only with the commit.
class Action
{
public:
    // m_computed starts as a copy of the caller's totals, so computations during the action never
    // touch those totals directly.
    Action(Database &project, FeeTotals &totals)
        : m_project(project), m_totals(totals), m_computed(totals), m_transaction(project)
    {
    }
    // The totals the action's computations must write into; they reach the caller's totals only
    // through a successful finish.
    FeeTotals &computed() { return m_computed; }
    // Commits only when ok is true. On a good commit the working totals replace the caller's.
    // Otherwise it rolls back; the message is the commit's own, or the project's errorString when
    // the commit was never tried. Callers pass the same string their steps wrote into, and it goes
    // to setFirstError together with this message.
    bool finish(bool ok, QString *error)
    {
        QString failure;
        if (ok && m_transaction.commit(&failure)) {
            m_totals = m_computed;
            return true;
        }
        m_transaction.rollback();
        if (failure.isEmpty())
            failure = m_project.errorString();
        setFirstError(error, failure);
        return false;
    }

private:
    Database &m_project;
    FeeTotals &m_totals;
    FeeTotals m_computed;
    Transaction m_transaction;
};

// Only 表三甲's key counts as a quota table.
bool isQuotaKey(const QString &key)
{
    return key == TableKeys::b3j;
}

// Every table key beginning with "but4" belongs to the material tables.
bool isMaterialTableKey(const QString &key)
{
    return key.startsWith(QLatin1String("but4"));
}

// The quota and chapter rows of an item in the order 表三甲 shows them.
QVector<qint64> quotaRowOrder(const Database &db, const QString &item, QString *error)
{
    // Only quota rows (SUBSORT = Quota) are read, so sort decides the order and id breaks ties. On
    // a failed query the list is empty and error holds the text; callers check error, not
    // emptiness.
    QVector<qint64> ids;
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT id FROM b3j WHERE 项目编号 = ? AND SUBSORT = ? ORDER BY SUBSORT, sort, id"),
        {item, B3jSubSort::Quota}, error);
    ids.reserve(rows.size());
    for (const QVariantList &row : rows)
        ids.append(row.value(0).toLongLong());
    return ids;
}

// sort 1, 2, … in the order given, one number per row.
bool writeSorts(Database &db, const QString &table, const QVector<qint64> &order, QString *error)
{
    // One prepared statement is reset and rebound for each row. The k-th id gets sort k + 1, so
    // {42, 7, 19} gives 42 → 1, 7 → 2, 19 → 3. A failed exec stops the loop with earlier rows
    // already written, so the caller's transaction must roll back.
    Statement write = db.prepare(
        QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET sort = ? WHERE id = ?"), error);
    if (!write.isValid())
        return false;
    for (int k = 0; k < order.size(); ++k) {
        write.reset();
        write.bindAll({k + 1, order.at(k)});
        if (!write.exec(error))
            return false;
    }
    return true;
}

// Renumbers a fee table in the order given. In 表二 and 表五甲 a child's
// subsort names its parent's sort, so the links follow the parents' new
// numbers (表五甲's subsort 0 and 1 are no links).
bool renumberFeeTable(Database &db, const QString &table, const QString &item, const QVector<qint64> &order,
                      QString *error)
{
    // Only these two tables carry parent links in subsort; other tables just get their sorts
    // rewritten.
    const bool b2 = sameTableName(table, Tables::b2);
    const bool b5j = sameTableName(table, Tables::b5j);
    // The old sorts and links are read before writeSorts overwrites sort. Afterwards they are the
    // only record of which parent each child pointed to.
    QHash<qint64, qint64> oldSort;     // id → sort
    QHash<qint64, qint64> oldLink;     // id → subsort
    if (b2 || b5j) {
        const QVector<QVariantList> rows = db.queryRows(
            QStringLiteral("SELECT id, sort, subsort FROM ") + quoteIdentifier(table) + QStringLiteral(" WHERE 项目编号 = ?"),
            {item}, error);
        for (const QVariantList &row : rows) {
            const qint64 id = row.value(0).toLongLong();
            if (!row.value(1).isNull())
                oldSort.insert(id, row.value(1).toLongLong());
            if (!row.value(2).isNull())
                oldLink.insert(id, row.value(2).toLongLong());
        }
    }
    if (!writeSorts(db, table, order, error))
        return false;
    if (!b2 && !b5j)
        return true;

    // uses counts how many rows held each old sort. A link is followed only when exactly one row
    // held its parent's number, because otherwise the parent is ambiguous.
    QHash<qint64, int> uses;
    QHash<qint64, qint64> moved;       // old sort → new sort
    for (int k = 0; k < order.size(); ++k) {
        if (!oldSort.contains(order.at(k)))
            continue;
        const qint64 sort = oldSort.value(order.at(k));
        uses[sort] += 1;
        moved.insert(sort, k + 1);
    }
    Statement link = db.prepare(
        QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET subsort = ? WHERE id = ?"), error);
    if (!link.isValid())
        return false;
    // Each child's link is moved to its parent's new sort. Example: the parent held sort 3 and now
    // stands fifth in order, so a child with subsort 3 gets 5. Links to a sort no row held,
    // ambiguous ones and unchanged ones are left as they are.
    for (auto it = oldLink.constBegin(); it != oldLink.constEnd(); ++it) {
        const qint64 parent = it.value();
        if (b5j && parent <= B5jSubsort::RootChild)
            continue;
        if (uses.value(parent) != 1 || moved.value(parent) == parent)
            continue;
        link.reset();
        link.bindAll({moved.value(parent), it.key()});
        if (!link.exec(error))
            return false;
    }
    return true;
}

// The item that rows were cut from, when it is not the one on screen: its
// tables are computed again as a whole (consumption-based tables included),
// as the cost command would on screen, with its own fee totals and its own
// 汇率 (the one on screen belongs to the item the rows went to). What is
// stale stays stale: it is the item on screen that still waits for it.
bool recomputeOtherItem(const ProjectContext &ctx, const QString &item, QString *error)
{
    // The stale kinds are recorded before the computation and marked again after it. Whatever
    // computeCost does with the flags, the item on screen still finds them stale.
    Staleness staleness(ctx.project);
    QVector<StaleKind> pending;
    for (StaleKind kind : {StaleKind::Machines, StaleKind::Materials, StaleKind::Table2, StaleKind::Table1}) {
        if (staleness.isStale(kind))
            pending.append(kind);
    }
    FeeTotals totals;
    // The other item gets a fresh FeeTotals loaded for it and its own exchange rate, not the
    // totals of the item on screen.
    bool ok = LoadFeeTotals(ctx.project, item, totals, error)
        && computeCost(ctx, item, itemExchangeRate(ctx.project, item), totals, error);
    for (StaleKind kind : pending)
        ok = ok && staleness.mark(kind, error);
    return ok;
}

// The grid's ids without those deleted, for the renumbering after a delete.
QVector<qint64> remaining(const QVector<qint64> &ids, const QSet<qint64> &deleted)
{
    // Zero ids (rows with no record) are dropped along with the deleted ones.
    QVector<qint64> rest;
    for (qint64 id : ids) {
        if (id != 0 && !deleted.contains(id))
            rest.append(id);
    }
    return rest;
}

// The text of one row in a delete question's list.
QString listOf(const QStringList &entries)
{
    // A single entry stands alone. With several entries each one starts on a new line, so the list
    // opens on a fresh line after the question's "[". An empty list gives empty text.
    if (entries.size() == 1)
        return entries.first();
    QString list;
    for (const QString &entry : entries)
        list += QLatin1Char('\n') + entry;
    return list;
}

// Joins two values, such as a code and its name, with one space.
QString joined(const QVariant &a, const QVariant &b)
{
    return a.toString() + QLatin1Char(' ') + b.toString();
}

// extra is appended as it stands to the WHERE clause. A clause such as " AND SUBSORT = 1" means a
// matching id can still delete nothing; *deleted reports whether any row went.
bool deleteById(Database &db, const QString &table, qint64 id, const QString &extra, QString *error,
                bool *deleted = nullptr)
{
    if (!db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table) + QStringLiteral(" WHERE id = ?") + extra,
                 {id}, error))
        return false;
    if (deleted)
        *deleted = db.changes() > 0;
    return true;
}

// Copies the rows of table picked by where (bound to keyValue) with every
// column but id; the columns named in replaced take the values given.
bool copyRows(Database &db, const QString &table, const QString &where, const QVariant &keyValue,
              const QHash<QString, QVariant> &replaced, QString *error)
{
    // The INSERT … SELECT copies inside the database. id is left out so each copy gets a new id,
    // and column names are matched without case. Replaced columns become "?" parameters in column
    // order, and keyValue is bound last. where must therefore hold exactly one "?", and it comes
    // after all the replaced ones.
    QStringList insertColumns;
    QStringList selectColumns;
    QVariantList values;
    for (const QString &column : db.tableColumns(table)) {
        if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            continue;
        insertColumns.append(quoteIdentifier(column));
        bool taken = false;
        for (auto it = replaced.constBegin(); it != replaced.constEnd(); ++it) {
            if (column.compare(it.key(), Qt::CaseInsensitive) == 0) {
                selectColumns.append(QStringLiteral("?"));
                values.append(it.value());
                taken = true;
                break;
            }
        }
        if (!taken)
            selectColumns.append(quoteIdentifier(column));
    }
    values.append(keyValue);
    return db.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (")
                       + insertColumns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
                       + selectColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoteIdentifier(table)
                       + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY id"),
                   values, error);
}

} // namespace

// A negative selectionEnd means no selection, so the block is only the current row. With current 5
// and selectionEnd 2, upper is 2 and lower is 5.
int GridRows::upper() const
{
    const int end = selectionEnd < 0 ? current : selectionEnd;
    return std::min(current, end);
}

// The block's last row, held to the last index of ids.
int GridRows::lower() const
{
    const int end = selectionEnd < 0 ? current : selectionEnd;
    return std::min(std::max(current, end), int(ids.size()) - 1);
}

// Counts the following rows that are deeper than row as its branch. With levels {1, 2, 2, 1},
// branchEnd(0) is 2. A row outside levels is its own end.
int GridRows::branchEnd(int row) const
{
    if (row < 0 || row >= levels.size())
        return row;
    int end = row;
    while (end + 1 < ids.size() && end + 1 < levels.size() && levels.at(end + 1) > levels.at(row))
        ++end;
    return end;
}

QString deleteFeeRowQuestion()
{
    return utf8("是否删除当前费用行？");
}

QString sortQuestion()
{
    return utf8("是否对子目按章节进行排序？");
}

// Without a block the clipboard and the marker keep what they held. The new clip is built locally
// and replaces the old one whole. Zero ids are not taken.
void takeRows(const ItemTable &table, const QString &projectPath, const GridRows &grid, RowClipboard::Mode mode,
              RowClipboard &clipboard, QString &copiedRowMarker)
{
    RowClipboard clip;
    if (!grid.hasBlock())
        return;
    clip.mode = mode;
    clip.projectPath = projectPath;
    clip.table = table.name;
    clip.itemCode = table.itemCode;
    for (int row = grid.upper(); row <= grid.lower(); ++row) {
        if (grid.ids.at(row) != 0)
            clip.ids.append(grid.ids.at(row));
    }
    // The supplementary material dialog takes a copied 表四 row as its
    // model; any other cut or copy forgets it.
    if (mode == RowClipboard::Mode::Copy && table.key == TableKeys::b4)
        copiedRowMarker = copiedMaterialMarker(grid.ids.at(grid.current));
    else
        copiedRowMarker.clear();
    clipboard = clip;
}

// Only a 表三甲 clip from the same project pastes into 表三甲; anything else returns true and writes
// nothing. The clip is copied because the clipboard is cleared after a committed cut.
bool pasteRows(const ProjectContext &ctx, FeeTotals &totals, const ItemTable &table, const QString &projectPath,
               RowClipboard &clipboard, const GridRows &grid, RowCommandOutcome *outcome, QString *error)
{
    RowCommandOutcome local;
    RowCommandOutcome &out = outcome ? *outcome : local;
    const RowClipboard clip = clipboard;
    if (!isQuotaKey(table.key) || clip.isEmpty() || !sameTableName(clip.table, Tables::b3j)
        || clip.projectPath != projectPath)
        return true;
    const bool cut = clip.mode == RowClipboard::Mode::Cut;
    const QString item = table.itemCode;
    Database &db = ctx.project;
    Action action(db, totals);

    QString failure;
    const auto run = [&]() -> bool {
        // The order is read before any copy exists, so it lists only rows that were already there;
        // the copies are placed from pasted.
        const QVector<qint64> order = quotaRowOrder(db, item, &failure);
        if (!failure.isEmpty())
            return false;
        QVector<qint64> pasted;
        QSet<qint64> moved;
        int step = 0;
        for (qint64 source : clip.ids) {
            ctx.reportProgress(++step, int(clip.ids.size()));
            bool found = false;
            // A source id that no longer exists as a quota row is skipped quietly, for example a
            // row deleted since the copy.
            db.queryValue(QStringLiteral("SELECT id FROM b3j WHERE id = ? AND SUBSORT = ?"),
                          {source, B3jSubSort::Quota}, &found);
            if (!found)
                continue;
            // The row is copied into the target item, and its hlb lines follow with bh pointing at
            // the copy's new id (lastInsertId of that insert).
            if (!copyRows(db, QStringLiteral("b3j"), QStringLiteral("id = ?"), source,
                          {{QStringLiteral("项目编号"), item}}, &failure))
                return false;
            const qint64 copy = db.lastInsertId();
            if (!copyRows(db, QStringLiteral("hlb"), QStringLiteral("bh = ?"), source,
                          {{QStringLiteral("bh"), copy}, {QStringLiteral("项目编号"), item}}, &failure))
                return false;
            // The hlb lines were already copied, so only the originals are deleted here. The gcl
            // lines are re-pointed instead of copied, so they move with the row rather than being
            // doubled.
            if (cut) {
                // A move: the take-off lines follow the row, the source goes.
                if (!db.exec(QStringLiteral("UPDATE gcl SET 记录号 = ? WHERE 记录号 = ?"), {copy, source}, &failure)
                    || !db.exec(QStringLiteral("DELETE FROM hlb WHERE bh = ?"), {source}, &failure)
                    || !db.exec(QStringLiteral("DELETE FROM b3j WHERE id = ?"), {source}, &failure))
                    return false;
                moved.insert(source);
            }
            pasted.append(copy);
        }
        // A step of 0 ends the progress report.
        ctx.reportProgress(0, int(clip.ids.size()));
        if (pasted.isEmpty())
            return true;

        // The pasted block goes together right after the current row.
        const qint64 currentId = grid.hasBlock() ? grid.ids.at(grid.current) : 0;
        QVector<qint64> next;
        bool placed = false;
        for (qint64 id : order) {
            if (!moved.contains(id))
                next.append(id);
            if (id == currentId) {
                next += pasted;
                placed = true;
            }
        }
        if (!placed)
            next += pasted;
        // Quota rows changed, so materials and machines are marked stale before the renumbering
        // and the 表三甲 computation.
        if (!writeSorts(db, QStringLiteral("b3j"), next, &failure)
            || !Staleness(db).mark({StaleKind::Materials, StaleKind::Machines}, &failure))
            return false;
        if (!newbh(db, item, QString(Tables::b3j), Renumbering::Whole, 0, {}, 0, &failure)
            || !jsb3(ctx, item, action.computed(), &failure))
            return false;
        // A cut from another item leaves that item with fewer rows, so its tables are computed as
        // well.
        if (cut && !moved.isEmpty() && clip.itemCode != item
            && !recomputeOtherItem(ctx, clip.itemCode, &failure))
            return false;
        out.changed = true;
        out.selectIds = pasted;
        return true;
    };
    if (!action.finish(run(), &failure)) {
        setFirstError(error, failure);
        return false;
    }
    // The cut rows now stand where they were pasted: nothing is left to paste.
    if (cut && out.changed)
        clipboard = RowClipboard();
    return true;
}

// direction 0 moves up; any other value moves down.
bool moveRows(const ProjectContext &ctx, FeeTotals &totals, const ItemTable &shown,
              const GridRows &grid, int direction, RowCommandOutcome *outcome, QString *error)
{
    RowCommandOutcome local;
    RowCommandOutcome &out = outcome ? *outcome : local;
    const QString table = shown.name;
    const QString item = shown.itemCode;
    Database &db = ctx.project;
    if (!grid.hasBlock())
        return true;
    const bool up = direction == 0;

    // In the fee trees a row moves with its whole branch and swaps places with the neighbouring
    // branch on the same level. Without a level for every row nothing moves.
    if (sameTableName(table, Tables::b2) || sameTableName(table, Tables::b5j)) {
        if (grid.levels.size() != grid.ids.size())
            return true;
        const int row = grid.current;
        const int level = grid.levels.at(row);
        const int end = grid.branchEnd(row);
        QVector<qint64> order;
        if (up) {
            // The loop skips back over deeper rows to the previous sibling; a shallower row there
            // is the parent, so nothing moves. Example: levels {1, 2, 2, 1, 2} with row 3 (end 4)
            // finds sibling 0, and the new order is rows 3, 4, 0, 1, 2.
            int sibling = row - 1;
            while (sibling >= 0 && grid.levels.at(sibling) > level)
                --sibling;
            if (sibling < 0 || grid.levels.at(sibling) != level)
                return true;
            order = grid.ids.mid(0, sibling) + grid.ids.mid(row, end - row + 1) + grid.ids.mid(sibling, row - sibling)
                    + grid.ids.mid(end + 1);
        } else {
            // Moving down, the row right after the own branch must be a sibling; its whole branch
            // is put ahead of the moved one.
            const int sibling = end + 1;
            if (sibling >= grid.ids.size() || grid.levels.at(sibling) != level)
                return true;
            const int siblingEnd = grid.branchEnd(sibling);
            order = grid.ids.mid(0, row) + grid.ids.mid(sibling, siblingEnd - sibling + 1)
                    + grid.ids.mid(row, end - row + 1) + grid.ids.mid(siblingEnd + 1);
        }
        Action action(db, totals);
        QString failure;
        // The computation numbers the rows (一, 二, …) in their new order.
        const bool ok = renumberFeeTable(db, table, item, order, &failure)
            && (sameTableName(table, Tables::b2) ? jsb2(ctx, item, action.computed(), &failure)
                                                 : jsb5(ctx, item, action.computed(), &failure));
        if (!action.finish(ok, &failure)) {
            setFirstError(error, failure);
            return false;
        }
        out.changed = true;
        // The moved row stays selected by its id.
        out.selectIds = {grid.ids.at(row)};
        return true;
    }

    // Among the other tables only 表三甲 moves rows, and there a whole block moves one place.
    if (!sameTableName(table, Tables::b3j))
        return true;
    QString failure;
    QVector<qint64> order = quotaRowOrder(db, item, &failure);
    if (!failure.isEmpty()) {
        setFirstError(error, failure);
        return false;
    }
    QVector<qint64> block;
    // Only grid rows that are quota rows in order join the block; headings and other rows are
    // ignored.
    for (int row = grid.upper(); row <= grid.lower(); ++row) {
        if (order.contains(grid.ids.at(row)))
            block.append(grid.ids.at(row));
    }
    if (block.isEmpty())
        return true;
    const int first = int(order.indexOf(block.first()));
    const int last = int(order.indexOf(block.last()));
    // A block already at the top (moving up) or the bottom (moving down) stays where it is.
    if (up ? first == 0 : last == order.size() - 1)
        return true;
    // The neighbour jumps over the block instead of the block shifting. Example: order {a, b, c,
    // d}, block {b, c}: up, move(0, 2) gives b, c, a, d; down, move(3, 1) gives a, d, b, c.
    if (up)
        order.move(first - 1, last);
    else
        order.move(last + 1, first);

    Action action(db, totals);
    const bool ok = writeSorts(db, QStringLiteral("b3j"), order, &failure)
                    && newbh(db, item, QString(Tables::b3j), Renumbering::Whole, 0, {}, 0, &failure)
                    && jsb3(ctx, item, action.computed(), &failure);
    if (!action.finish(ok, &failure)) {
        setFirstError(error, failure);
        return false;
    }
    out.changed = true;
    out.selectIds = block;
    return true;
}

// Sorts 表三甲 by quota code and rebuilds the chapter headings. Only 表三甲 is sorted, and only after a
// Yes to sortQuestion.
bool sortTable(const ProjectContext &ctx, Prompter &prompter, FeeTotals &totals,
               const ItemTable &table, RowCommandOutcome *outcome, QString *error)
{
    RowCommandOutcome local;
    RowCommandOutcome &out = outcome ? *outcome : local;
    if (!sameTableName(table.name, Tables::b3j))
        return true;
    if (prompter.yesNo(sortQuestion()) != Prompter::Answer::Yes)
        return true;
    const QString item = table.itemCode;
    Database &db = ctx.project;
    const Database &library = ctx.library;
    Action action(db, totals);
    QString failure;

    // Looks up a chapter's title (the first desyb row by id). It returns false when the library is
    // closed or lacks the chapter, and then no heading is written for it.
    const auto chapterTitle = [&library](const QString &chapter, QString *title) {
        if (!library.isOpen())
            return false;
        bool found = false;
        *title = library.queryValue(QStringLiteral("SELECT 内容 FROM desyb WHERE 章号 = ? ORDER BY id LIMIT 1"),
                                    {chapter}, &found)
                     .toString();
        return found;
    };

    const auto run = [&]() -> bool {
        // Old chapter headings go first; new ones are made from the sorted codes below.
        if (!db.exec(QStringLiteral("DELETE FROM b3j WHERE MainSORT = ? AND 项目编号 = ?"),
                     {B3jMainSort::Chapter, item}, &failure))
            return false;
        // Codes are ordered as text, then by id for equal codes.
        const QVector<QVariantList> rows = db.queryRows(
            QStringLiteral("SELECT 定额编号, id, 章号 FROM b3j WHERE SUBSORT = ? AND 项目编号 = ? ORDER BY 定额编号, id"),
            {B3jSubSort::Quota, item}, &failure);
        if (!failure.isEmpty())
            return false;
        if (rows.isEmpty())
            return true;
        Statement heading = db.prepare(
            QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, 定额编号1, MainSORT, SUBSORT, sort) VALUES (?, ?, ?, ?, ?, ?)"),
            &failure);
        Statement place = db.prepare(QStringLiteral("UPDATE b3j SET sort = ?, 章号 = ? WHERE id = ?"), &failure);
        if (!heading.isValid() || !place.isValid())
            return false;
        // Every row and heading gets a number of its own, in the order shown.
        int number = 0;
        const auto addHeading = [&](const QString &chapter, const QString &code1) {
            QString title;
            if (!chapterTitle(chapter, &title))
                return true;
            heading.reset();
            heading.bindAll({item, title, code1, B3jMainSort::Chapter, B3jSubSort::Quota, ++number});
            return heading.exec(&failure);
        };
        QString previous;
        for (const QVariantList &row : rows) {
            const QString code = row.value(0).toString();
            const int dash = int(code.indexOf(QLatin1Char('-')));
            // The chapter is the row's stored 章号, otherwise the code's part before "-", otherwise
            // the fixed chapter TX1.
            QString chapter = row.value(2).toString();
            if (chapter.isEmpty())
                chapter = dash >= 0 ? code.left(dash) : QStringLiteral("TX1");
            // A heading is made when the part before "-" changes. A part ending in "1", say "AB1",
            // first gets a heading for chapter "AB0" with 定额编号1 "AB", then its own. A code without
            // "-" adds no heading and leaves previous as it was.
            if (dash >= 0) {
                const QString prefix = code.left(dash);
                if (prefix != previous) {
                    if (prefix.endsWith(QLatin1Char('1'))
                        && !addHeading(prefix.chopped(1) + QLatin1Char('0'), prefix.chopped(1)))
                        return false;
                    if (!addHeading(prefix, prefix))
                        return false;
                }
                previous = prefix;
            }
            // Each quota row takes the next number after any headings just written, and its
            // derived chapter is written back.
            place.reset();
            place.bindAll({++number, chapter, row.value(1)});
            if (!place.exec(&failure))
                return false;
        }
        if (!newbh(db, item, QString(Tables::b3j), Renumbering::Whole, 0, {}, 0, &failure)
            || !jsb3(ctx, item, action.computed(), &failure))
            return false;
        out.changed = true;
        return true;
    };
    if (!action.finish(run(), &failure)) {
        setFirstError(error, failure);
        return false;
    }
    return true;
}

namespace {

// One delete, table by table; ask() puts the question and runs the rest.
class DeleteRun
{
public:
    // Holds references only, so it must not outlive the delete call. m_failure is the string the
    // caller passes to Action::finish.
    DeleteRun(const ProjectContext &ctx, Prompter &prompter, const ItemTable &table, double exchangeRate,
              const GridRows &grid, RowCommandOutcome &out, QString *failure)
        : m_ctx(ctx), m_table(table), m_exchangeRate(exchangeRate), m_db(ctx.project), m_prompter(prompter),
          m_grid(grid), m_out(out), m_failure(failure)
    {
    }

    // Returns false on a failed statement; m_out.changed says whether
    // anything was deleted.
    bool run(FeeTotals &computed)
    {
        const QString key = m_table.key;
        if (key == TableKeys::b1)
            return table1(computed);
        if (key == TableKeys::b2 || key == TableKeys::b5j)
            return feeTree(computed, key == TableKeys::b2);
        if (key == TableKeys::b5y)
            return foreignCosts(computed);
        if (key == TableKeys::b3j)
            return quotaRows(computed);
        if (key == TableKeys::b3y || key == TableKeys::b3b)
            return shiftLines(computed);
        if (isMaterialTableKey(key))
            return materials(computed);
        return true;
    }

private:
    bool asked(const QString &question)
    {
        return m_prompter.yesNo(question) == Prompter::Answer::Yes;
    }

    // Rows from the block's upper row through lower, without zero ids. Fee trees pass a branch
    // end, so the branch under the last selected row goes too.
    QVector<qint64> block(int lower) const
    {
        QVector<qint64> ids;
        for (int row = m_grid.upper(); row <= lower; ++row) {
            if (m_grid.ids.at(row) != 0)
                ids.append(m_grid.ids.at(row));
        }
        return ids;
    }

    // Returns an empty list when the row is missing or the query fails; no error text is kept.
    QVariantList read(const QString &columns, const QString &table, qint64 id) const
    {
        const QVector<QVariantList> rows = m_db.queryRows(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ")
                                                              + quoteIdentifier(table) + QStringLiteral(" WHERE id = ?"),
                                                          {id});
        return rows.isEmpty() ? QVariantList() : rows.first();
    }

    // Only the current row is deleted, not the block. A row whose auto column is non-zero, or that
    // cannot be read, stays, and then nothing is computed.
    bool table1(FeeTotals &computed)
    {
        if (!asked(deleteFeeRowQuestion()))
            return true;
        const qint64 id = m_grid.ids.at(m_grid.current);
        // Automatic rows belong to the settings: they stay.
        const QVariantList row = read(QStringLiteral("auto"), QStringLiteral("b1"), id);
        if (row.isEmpty() || row.value(0).toInt() != 0)
            return true;
        bool deleted = false;
        if (!deleteById(m_db, QStringLiteral("b1"), id, QString(), m_failure, &deleted))
            return false;
        m_out.changed = deleted;
        return !deleted
            || jsb1(m_ctx, m_table.itemCode, m_exchangeRate, computed, m_failure);
    }

    // The selected rows and the branch of the last one are deleted. The remaining grid order then
    // renumbers the table and relinks children before the computation.
    bool feeTree(FeeTotals &computed, bool table2)
    {
        if (!asked(deleteFeeRowQuestion()))
            return true;
        const QString table = table2 ? QStringLiteral("b2") : QStringLiteral("B5j");
        const QVector<qint64> ids = block(m_grid.branchEnd(m_grid.lower()));
        QSet<qint64> deleted;
        for (qint64 id : ids) {
            if (!deleteById(m_db, table, id, QString(), m_failure))
                return false;
            deleted.insert(id);
        }
        if (deleted.isEmpty())
            return true;
        m_out.changed = true;
        if (!renumberFeeTable(m_db, table, m_table.itemCode, remaining(m_grid.ids, deleted), m_failure))
            return false;
        return table2 ? jsb2(m_ctx, m_table.itemCode, computed, m_failure)
                      : jsb5(m_ctx, m_table.itemCode, computed, m_failure);
    }

    // 表五乙 is flat: the remaining rows are just numbered 1, 2, … in grid order.
    bool foreignCosts(FeeTotals &computed)
    {
        if (!asked(deleteFeeRowQuestion()))
            return true;
        QSet<qint64> deleted;
        for (qint64 id : block(m_grid.lower())) {
            if (!deleteById(m_db, QStringLiteral("B5y"), id, QString(), m_failure))
                return false;
            deleted.insert(id);
        }
        if (deleted.isEmpty())
            return true;
        m_out.changed = true;
        return writeSorts(m_db, QStringLiteral("B5y"), remaining(m_grid.ids, deleted), m_failure)
               && jsb52(m_ctx, m_table.itemCode, computed, m_failure);
    }

    // The question lists only quota rows. The delete's SUBSORT clause leaves other rows in place,
    // and their gcl and hlb lines are not touched.
    bool quotaRows(FeeTotals &computed)
    {
        const QVector<qint64> ids = block(m_grid.lower());
        QStringList entries;
        for (qint64 id : ids) {
            // Structure rows (小计, 合计, …) belong to the settings: not listed, not deleted.
            const QVariantList row = read(QStringLiteral("定额编号, 项目名称, SUBSORT"), QStringLiteral("b3j"), id);
            if (!row.isEmpty() && row.value(2).toInt() == B3jSubSort::Quota)
                entries.append(joined(row.value(0), row.value(1)));
        }
        if (!asked(utf8("是否删除[") + listOf(entries) + utf8("]子目?")))
            return true;
        int step = 0;
        for (qint64 id : ids) {
            m_ctx.reportProgress(++step, int(ids.size()));
            bool deleted = false;
            if (!deleteById(m_db, QStringLiteral("b3j"), id, QStringLiteral(" AND SUBSORT = 1"), m_failure, &deleted))
                return false;
            if (!deleted)
                continue;
            if (!m_db.exec(QStringLiteral("DELETE FROM gcl WHERE 记录号 = ?"), {id}, m_failure)
                || !m_db.exec(QStringLiteral("DELETE FROM hlb WHERE bh = ?"), {id}, m_failure))
                return false;
            m_out.changed = true;
        }
        // Renumbering and computation run only when at least one row went.
        m_ctx.reportProgress(0, int(ids.size()));
        if (!m_out.changed)
            return true;
        return Staleness(m_db).mark({StaleKind::Materials, StaleKind::Machines}, m_failure)
            && newbh(m_db, m_table.itemCode, QString(Tables::b3j), Renumbering::Whole, 0, {}, 0, m_failure)
            && jsb3(m_ctx, m_table.itemCode, computed, m_failure);
    }

    // The table is 表三乙 or 表三丙 by key. Only rows with subsort 1 are deleted, and computation
    // follows only when something was deleted.
    bool shiftLines(FeeTotals &computed)
    {
        const QString table = m_table.key == TableKeys::b3y ? QStringLiteral("b3y") : QStringLiteral("b3b");
        const QVector<qint64> ids = block(m_grid.lower());
        QStringList entries;
        for (qint64 id : ids) {
            const QVariantList row = read(QStringLiteral("机械名称"), table, id);
            if (!row.isEmpty())
                entries.append(row.value(0).toString());
        }
        if (!asked(utf8("是否删除[") + listOf(entries) + utf8("]机械或仪表?")))
            return true;
        for (qint64 id : ids) {
            bool deleted = false;
            if (!deleteById(m_db, table, id, QStringLiteral(" AND subsort = 1"), m_failure, &deleted))
                return false;
            m_out.changed = m_out.changed || deleted;
        }
        return !m_out.changed || jsb32(m_ctx, m_table.itemCode, computed, m_failure);
    }

    // Yes deletes the listed rows of this table only. No also deletes the item's hlb lines with
    // each material's code. Cancel, or no readable rows, deletes nothing.
    bool materials(FeeTotals &computed)
    {
        const QString table = m_table.name;
        const QString item = m_table.itemCode;
        const QVector<qint64> ids = block(m_grid.lower());
        struct Material
        {
            qint64 id;
            QString code;
            QString source;
        };
        QVector<Material> rows;
        QStringList entries;
        for (qint64 id : ids) {
            const QVariantList row = read(QStringLiteral("材料编号, 名称, SOURCE"), table, id);
            if (row.isEmpty())
                continue;
            rows.append({id, row.value(0).toString(), row.value(2).toString()});
            entries.append(joined(row.value(0), row.value(1)));
        }
        const Prompter::Answer answer = m_prompter.yesNoCancel(
            utf8("【是】只删除当前表的主材,【否】彻底删除本表主材及定额关联主材？") + QLatin1Char('\n')
            + utf8("需删除的主材如下:") + listOf(entries));
        if (answer == Prompter::Answer::Cancel || rows.isEmpty())
            return true;
        // touched collects the print tables to compute again: the shown table when it is not 表四,
        // and the print table of each deleted row's source.
        QSet<QString> touched;
        if (!sameTableName(table, Tables::b4))
            touched.insert(table.toLower());
        for (int k = int(rows.size()) - 1; k >= 0; --k) {
            const Material &row = rows.at(k);
            if (!deleteById(m_db, table, row.id, QString(), m_failure))
                return false;
            if (answer == Prompter::Answer::No && !row.code.isEmpty()
                && !m_db.exec(QStringLiteral("DELETE FROM hlb WHERE 材料编号 = ? AND 项目编号 = ?"), {row.code, item},
                              m_failure))
                return false;
            // A source with no print table needs no further delete.
            const QString printTable = printTableForSource(row.source);
            if (printTable.isEmpty())
                continue;
            if (!m_db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(printTable)
                               + QStringLiteral(" WHERE 材料编号 = ? AND 项目编号 = ?"),
                           {row.code, item}, m_failure))
                return false;
            touched.insert(printTable.toLower());
        }
        m_out.changed = true;
        // Only 表四 is renumbered, from the remaining grid ids.
        if (sameTableName(table, Tables::b4)) {
            QSet<qint64> deleted;
            for (const Material &row : rows)
                deleted.insert(row.id);
            if (!writeSorts(m_db, table, remaining(m_grid.ids, deleted), m_failure))
                return false;
        }
        // Every print table that lost a row is computed again.
        for (const QString &printTable : printTables()) {
            if (touched.contains(printTable.toLower())
                && !jsb4(m_ctx, m_table.itemCode, computed, printTable, QString(),
                         QString(), m_failure))
                return false;
        }
        return true;
    }

    const ProjectContext &m_ctx;
    const ItemTable &m_table;
    const double m_exchangeRate;
    Database &m_db;
    Prompter &m_prompter;
    const GridRows &m_grid;
    RowCommandOutcome &m_out;
    QString *m_failure;
};

} // namespace

// Without a block nothing is asked or deleted. After a rolled-back delete nothing has changed, so
// changed is reset.
bool deleteRows(const ProjectContext &ctx, Prompter &prompter, FeeTotals &totals, const ItemTable &table,
                double exchangeRate, const GridRows &grid, RowCommandOutcome *outcome, QString *error)
{
    RowCommandOutcome local;
    RowCommandOutcome &out = outcome ? *outcome : local;
    if (!grid.hasBlock())
        return true;
    Action action(ctx.project, totals);
    QString failure;
    DeleteRun run(ctx, prompter, table, exchangeRate, grid, out, &failure);
    const bool ok = run.run(action.computed());
    if (!action.finish(ok, &failure)) {
        out.changed = false;
        setFirstError(error, failure);
        return false;
    }
    return true;
}

// A slot holds grid row + 1, so 0 is an empty slot; row 4 is stored as 5. A row already marked is
// cleared; otherwise the first empty slot takes it. Returns false when every slot is full.
bool toggleBookmark(BookmarkRows &bookmarks, int gridRow)
{
    const int mark = gridRow + 1;
    for (int &slot : bookmarks) {
        if (slot == mark) {
            slot = 0;
            return true;
        }
    }
    for (int &slot : bookmarks) {
        if (slot == 0) {
            slot = mark;
            return true;
        }
    }
    return false;
}

// Walks from the row after (or before) gridRow in steps of direction until a marked row or the
// grid's edge. Example: marks {3, 0, …}, gridRow 5, direction −1 checks rows 4, 3, 2 and returns
// 2. Returns −1 when nothing is found or direction is 0.
int nextBookmark(const BookmarkRows &bookmarks, int gridRow, int direction, int rowCount)
{
    if (direction == 0)
        return -1;
    for (int row = gridRow + direction; row >= 0 && row < rowCount; row += direction) {
        if (std::find(bookmarks.begin(), bookmarks.end(), row + 1) != bookmarks.end())
            return row;
    }
    return -1;
}

} // namespace Quadrel
