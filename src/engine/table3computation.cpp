#include "engine/table3computation.h"

#include "common/staleness.h"
#include "common/exactsum.h"
#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "common/rowkinds.h"
#include "platform/base/errortext.h"
#include "projectfiles/settingcodes.h"
#include "feerules/bands.h"
#include "feerules/feeratetree.h"

#include <QHash>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <map>
#include <optional>
#include <vector>

// The pre-update hook is declared only where the library was built with it,
// as the system's is.
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK
#endif
#include <sqlite3.h>

namespace Quadrel {

namespace {

// An empty sum or field counts as 0 wherever these computations add up.
double number(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toDouble() : 0.0;
}

// A value stored as a number, not as text or nothing.
bool isNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
}

bool failed(const Statement &statement, QString *error)
{
    setError(error, statement.errorString());
    return false;
}

// One structure or chapter row of 表三甲 as it is read and written back.
struct LabourRow
{
    qint64 id = 0;
    int mainSort = 0;
    int subSort = 0;
    double rate = 0;
    double rate1 = 0;
    double skilled = 0;
    double ordinary = 0;
    QString chapterKey;     // 定额编号1 of a chapter row
    QString name;           // rewritten on the small-labour row only
    // The row holds these as numbers (text): what jsb3 would write
    // again, and need not.
    bool amountsStored = false;
    bool ratesStored = false;
    bool nameStored = false;
};

// Labour sums of the quota rows of one chapter (章号).
struct ChapterSums
{
    double skilled = 0;
    double ordinary = 0;
};

// The small-labour rate in percent for a labour total below 250 days: the
// row of the band under the parent the settings chose by 工程类型, so the
// computed rate is the one the settings named the row after. An item
// without a known 工程类型 takes the first row of the band; a missing or
// empty rate counts as the rules' 15 % and 10 %.
double smallLabourRate(const ProjectContext &ctx, const QString &item, const QString &bandName)
{
    const double fallback = bandName == QStringLiteral("总工日小于100") ? 15.0 : 10.0;
    const FeeRateTree tree(ctx.library);
    if (!tree.isAvailable())
        return fallback;
    const qint64 parent = smallLabourParent(workKindOf(itemProjectType(ctx.project, item)));
    const std::optional<FeeRateRow> row = parent != 0
        ? tree.childByName(parent, bandName)
        : tree.rowByCategoryAndName(QStringLiteral("小工日调整"), bandName);
    if (!row || !row->rate)
        return fallback;
    return *row->rate;
}

// The small-labour rate as its row's name shows it. Every entry names the
// row again, nearly always at the rate it had.
QString percentText(double percent)
{
    static double lastPercent = 0;
    static QString lastText = plainDecimal(0);
    if (percent != lastPercent || std::signbit(percent) != std::signbit(lastPercent)) {
        lastText = plainDecimal(percent);
        lastPercent = percent;
    }
    return lastText;
}

// A MainSORT or SUBSORT as these rules read it: set or empty, and the
// number it holds (text counts as Qt reads it).
struct RowKind
{
    bool set = false;
    double value = 0;
};

RowKind rowKind(const QVariant &value)
{
    return value.isNull() ? RowKind() : RowKind {true, value.toDouble()};
}

RowKind rowKind(const Statement &row, int column)
{
    if (row.isNull(column))
        return {};
    return {true, row.holdsNumber(column) ? row.number(column) : row.value(column).toDouble()};
}

// A column summed as number() sums it, without a QVariant for a stored number.
double numberAt(const Statement &row, int column)
{
    return row.holdsNumber(column) ? row.number(column) : number(row.value(column));
}

// 章号 is a text column; anything else in it reads as Qt shows it.
QString chapterAt(const Statement &row, int column)
{
    return row.holdsNumber(column) ? row.value(column).toString() : row.text(column);
}

bool isQuotaRow(RowKind mainSort)
{
    return mainSort.set && mainSort.value == B3jMainSort::Quota;
}

// The rows jsb3 computes or reads beside the quota rows: chapter rows,
// 小计 … 总计, and whatever else the user gave a kind of its own.
bool isStructureRow(RowKind mainSort, RowKind subSort)
{
    return (mainSort.set && mainSort.value != B3jMainSort::Quota)
        || (subSort.set && subSort.value != B3jSubSort::Quota);
}

// The labour of the quota rows of one chapter, kept exactly: sums brought up
// to date row by row are then the sums a fresh count gives, to the last bit.
struct ChapterLabour
{
    ExactSum skilled, ordinary, both, antennaSkilled, antennaOrdinary;
    // The chapter's rounded sums as the item's totals hold them.
    double inSkilled = 0, inOrdinary = 0, inBoth = 0, inAntennaSkilled = 0, inAntennaOrdinary = 0;
    bool changed = false;   // since the totals last took it in
};

// What jsb3 reads of one item: its quota rows summed by chapter (章号,
// without case as the column compares), the totals over the chapters of
// their rounded sums, and its structure rows in the order they were written.
struct ItemLabour
{
    using Chapters = std::map<QString, ChapterLabour>;
    Chapters byChapter;
    QVector<LabourRow> structure;
    // Every chapter's, and the pole-line chapters' (5YD…) the broadcast
    // small labour counts. Exact sums: a chapter's old share taken out and
    // its new one put in leaves what a fresh count over the chapters gives.
    ExactSum allSkilled, allOrdinary, allBoth, poleSkilled, poleOrdinary, poleBoth, antennaSkilled, antennaOrdinary;
    std::vector<Chapters::iterator> changed;

    ChapterLabour &chapter(const QString &chapter)
    {
        const Chapters::iterator at = byChapter.try_emplace(chapter.toLower()).first;
        if (!at->second.changed) {
            at->second.changed = true;
            changed.push_back(at);
        }
        return at->second;
    }

    // Counts one quota row in (sign 1) or out (sign -1), at the days it
    // prints: the subtotals are the sums of what the rows print, so the
    // form adds up on paper.
    static void count(ChapterLabour &sums, double skilled, double ordinary, bool antenna, int sign)
    {
        skilled = roundHalfAway(skilled);
        ordinary = roundHalfAway(ordinary);
        sums.skilled += sign * skilled;
        sums.ordinary += sign * ordinary;
        sums.both += sign * (skilled + ordinary);
        if (antenna) {
            sums.antennaSkilled += sign * skilled;
            sums.antennaOrdinary += sign * ordinary;
        }
    }

    // Brings the totals up to date with the chapters counted since.
    void settle()
    {
        for (const Chapters::iterator &at : changed) {
            ChapterLabour &sums = at->second;
            const bool pole = at->first.startsWith(QLatin1String("5yd"));
            const auto move = [pole](ExactSum &all, ExactSum *poleLine, double &held, double now) {
                if (held == now && std::signbit(held) == std::signbit(now))
                    return;
                all -= held;
                all += now;
                if (pole && poleLine) {
                    *poleLine -= held;
                    *poleLine += now;
                }
                held = now;
            };
            move(allSkilled, &poleSkilled, sums.inSkilled, sums.skilled.value());
            move(allOrdinary, &poleOrdinary, sums.inOrdinary, sums.ordinary.value());
            move(allBoth, &poleBoth, sums.inBoth, sums.both.value());
            move(antennaSkilled, nullptr, sums.inAntennaSkilled, sums.antennaSkilled.value());
            move(antennaOrdinary, nullptr, sums.inAntennaOrdinary, sums.antennaOrdinary.value());
            sums.changed = false;
        }
        changed.clear();
    }
};

// One read of the item's rows, through its index and without sorting.
bool readItemLabour(Database &db, const QString &item, ItemLabour *labour, QString *error)
{
    Statement itemRows = db.prepareCached(QStringLiteral(
        "SELECT MainSORT, SUBSORT, 结算技工, 结算普工, 章号, option1=1, id, rate, rate1, 定额编号1, 项目名称 "
        "FROM b3j WHERE 项目编号=?"), error);
    if (!itemRows.isValid())
        return false;
    itemRows.bindAll({item});
    // Rows come in screen order, so a chapter's rows mostly follow each
    // other: its sums are looked up again only when the chapter changes.
    QString lastChapter;
    ChapterLabour *sums = nullptr;
    while (itemRows.next()) {
        const RowKind mainSort = rowKind(itemRows, 0);
        const RowKind subSort = rowKind(itemRows, 1);
        const double skilled = numberAt(itemRows, 2);
        const double ordinary = numberAt(itemRows, 3);
        if (isQuotaRow(mainSort)) {
            const QString chapter = chapterAt(itemRows, 4);
            if (!sums || chapter != lastChapter) {
                sums = &labour->chapter(chapter);
                lastChapter = chapter;
            }
            ItemLabour::count(*sums, skilled, ordinary, numberAt(itemRows, 5) != 0, 1);
        }
        if (isStructureRow(mainSort, subSort)) {
            LabourRow row;
            row.id = itemRows.integer(6);
            row.mainSort = int(mainSort.value);
            row.subSort = int(subSort.value);
            row.rate = numberAt(itemRows, 7);
            row.rate1 = numberAt(itemRows, 8);
            row.skilled = skilled;
            row.ordinary = ordinary;
            row.chapterKey = itemRows.value(9).toString();
            const QVariant name = itemRows.value(10);
            row.name = name.toString();
            row.amountsStored = itemRows.holdsNumber(2) && itemRows.holdsNumber(3);
            row.ratesStored = itemRows.holdsNumber(7) && itemRows.holdsNumber(8);
            row.nameStored = name.typeId() == QMetaType::QString;
            labour->structure.append(row);
        }
    }
    if (!itemRows.errorString().isEmpty())
        return failed(itemRows, error);
    std::sort(labour->structure.begin(), labour->structure.end(),
              [](const LabourRow &a, const LabourRow &b) { return a.id < b.id; });
    return true;
}

// Entering one quota or typing one quantity must not read the whole item
// again. The last item computed keeps its labour here, and SQLite's
// pre-update hook on the project connection notes every row of the item's
// 表三甲 that changes since, whoever writes it: each row once, with what it
// held when first changed. The next jsb3 reads those rows again and counts
// the difference. A hook, not temporary triggers: a trigger is compiled into
// every statement that writes the table and run as a program of its own for
// each row, which cost each structure row written more than the write itself.
// What a rollback takes back the hook does not see: rows noted are read as
// they stand, so a change taken back counts as none, and any rollback on the
// connection since the labour was kept (the connection counts them, its
// savepoints' among them) may have taken back jsb3's own work. A rollback,
// another connection or item, or a changed kind, rate or chapter of a
// structure row sends jsb3 back to reading the item whole.
struct NotedRow
{
    qint64 id = 0;
    bool inItem = false;      // the row belonged to the item before its first change
    RowKind mainSort, subSort;
    QString chapter;
    double skilled = 0;
    double ordinary = 0;
    bool antenna = false;
};

struct KeptLabour
{
    quint64 connection = 0;
    QString item;
    QByteArray itemText;
    bool keeping = false;
    quint64 rollbacks = 0;  // the connection's count when the labour was kept
    ItemLabour labour;

    // What the hook noted since the labour was kept.
    std::vector<NotedRow> noted;
    QSet<qint64> notedIds;
    bool overflow = false;
    // jsb3's own writes, which the next keep forgets anyway.
    bool paused = false;
    bool armed = false;     // the hook is in place
    // Where the hook finds the columns it reads, and how many b3j has.
    int columnCount = 0;
    int itemColumn = -1, mainSortColumn = -1, subSortColumn = -1, chapterColumn = -1, antennaColumn = -1,
        skilledColumn = -1, ordinaryColumn = -1;
};

// More rows than this changed since the last jsb3 are read whole.
constexpr int MostNotedRows = 4096;

// One for each of the last few connections that computed: a closed
// connection's serial never comes back, and its labour goes out with age.
// The hook finds its connection's by serial; one gone out with age sees its
// changes ignored, as nothing is kept for it any more.
std::vector<std::unique_ptr<KeptLabour>> &keptConnections()
{
    static std::vector<std::unique_ptr<KeptLabour>> kept;
    return kept;
}

KeptLabour *findKept(quint64 connection)
{
    for (const std::unique_ptr<KeptLabour> &labour : keptConnections()) {
        if (labour->connection == connection)
            return labour.get();
    }
    return nullptr;
}

KeptLabour &keptLabour(quint64 connection)
{
    if (KeptLabour *labour = findKept(connection))
        return *labour;
    std::vector<std::unique_ptr<KeptLabour>> &kept = keptConnections();
    if (kept.size() >= 4)
        kept.erase(kept.begin());
    kept.push_back(std::make_unique<KeptLabour>());
    kept.back()->connection = connection;
    return *kept.back();
}

// A value as the connection's statements hand it over.
QVariant variantOf(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                          sqlite3_value_bytes(value)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value)));
    default:
        return {};
    }
}

// A MainSORT or SUBSORT handed over by the hook, read as rowKind reads the
// column.
RowKind rowKind(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return {true, sqlite3_value_double(value)};
    default:
        return rowKind(variantOf(value));
    }
}

// 章号 handed over by the hook, as the item's read takes it.
QString textOf(sqlite3_value *value)
{
    if (sqlite3_value_type(value) == SQLITE_TEXT)
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    return variantOf(value).toString();
}

// 项目编号 = the item, as the item's read compares them (text, exactly).
bool isItem(sqlite3_value *value, const QByteArray &item)
{
    return sqlite3_value_type(value) == SQLITE_TEXT && sqlite3_value_bytes(value) == item.size()
        && std::memcmp(sqlite3_value_text(value), item.constData(), size_t(item.size())) == 0;
}

// option1=1, as the item's read asks it.
bool isAntenna(sqlite3_value *value)
{
    const int type = sqlite3_value_type(value);
    return (type == SQLITE_INTEGER || type == SQLITE_FLOAT) && sqlite3_value_double(value) == 1.0;
}

void note(KeptLabour &kept, qint64 id, sqlite3 *db, bool old, bool inItem)
{
    if (kept.notedIds.contains(id))
        return;
    if (kept.notedIds.size() >= MostNotedRows) {
        kept.overflow = true;
        return;
    }
    kept.notedIds.insert(id);
    NotedRow row;
    row.id = id;
    row.inItem = inItem;
    if (old && inItem) {
        const auto column = [db](int at) {
            sqlite3_value *value = nullptr;
            sqlite3_preupdate_old(db, at, &value);
            return value;
        };
        row.mainSort = rowKind(column(kept.mainSortColumn));
        row.subSort = rowKind(column(kept.subSortColumn));
        row.chapter = textOf(column(kept.chapterColumn));
        row.skilled = number(variantOf(column(kept.skilledColumn)));
        row.ordinary = number(variantOf(column(kept.ordinaryColumn)));
        row.antenna = isAntenna(column(kept.antennaColumn));
    }
    kept.noted.push_back(row);
}

// The pre-update hook: notes a row of b3j that belonged or comes to belong
// to the kept item, before its first change.
void noteChange(void *connection, sqlite3 *db, int op, const char *database, const char *table, sqlite3_int64 oldKey,
                sqlite3_int64 newKey)
{
    KeptLabour *kept = findKept(quint64(reinterpret_cast<quintptr>(connection)));
    if (!kept || !kept->keeping || kept->paused || kept->overflow || sqlite3_stricmp(table, "b3j") != 0
        || sqlite3_stricmp(database, "main") != 0)
        return;
    if (sqlite3_preupdate_count(db) != kept->columnCount) {
        kept->overflow = true;
        return;
    }
    const auto itemOf = [db, kept](bool old) {
        sqlite3_value *value = nullptr;
        if ((old ? sqlite3_preupdate_old(db, kept->itemColumn, &value)
                 : sqlite3_preupdate_new(db, kept->itemColumn, &value))
            != SQLITE_OK)
            return false;
        return isItem(value, kept->itemText);
    };
    // A row noted once is read again whole: its later changes need no look.
    if (op == SQLITE_INSERT) {
        if (!kept->notedIds.contains(newKey) && itemOf(false))
            note(*kept, newKey, db, false, false);
    } else if (op == SQLITE_DELETE) {
        if (!kept->notedIds.contains(oldKey) && itemOf(true))
            note(*kept, oldKey, db, true, true);
    } else if (oldKey == newKey) {
        if (kept->notedIds.contains(oldKey))
            return;
        const bool oldInItem = itemOf(true);
        if (oldInItem || itemOf(false))
            note(*kept, oldKey, db, true, oldInItem);
    } else {
        if (!kept->notedIds.contains(oldKey) && itemOf(true))
            note(*kept, oldKey, db, true, true);
        if (!kept->notedIds.contains(newKey) && itemOf(false))
            note(*kept, newKey, db, false, false);
    }
}

// Once for each connection, before jsb3 prepares its first statement there:
// the hook, and every statement prepared on the connection before made to
// prepare again (a setting switched there and back does that): a statement
// prepared before the hook may empty a whole table without telling it. Done
// first, that costs jsb3's own statements nothing, and the entries after it
// find theirs ready.
void arm(Database &db, KeptLabour &kept)
{
    if (kept.armed)
        return;
    void *connection = reinterpret_cast<void *>(quintptr(kept.connection));
    if (sqlite3_preupdate_hook(db.handle(), noteChange, connection) != connection) {
        int setting = 0;
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRIGGER_EQP, -1, &setting);
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRIGGER_EQP, setting ? 0 : 1, nullptr);
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRIGGER_EQP, setting, nullptr);
    }
    kept.armed = true;
}

// Where the hook finds the columns it reads; false when b3j lacks one.
bool findColumns(Database &db, KeptLabour &kept)
{
    const QStringList columns = db.tableColumns(QStringLiteral("b3j"));
    const auto at = [&columns](const char *name) {
        const QString wanted = QString::fromUtf8(name);
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    kept.columnCount = int(columns.size());
    kept.itemColumn = at("项目编号");
    kept.mainSortColumn = at("MainSORT");
    kept.subSortColumn = at("SUBSORT");
    kept.chapterColumn = at("章号");
    kept.antennaColumn = at("option1");
    kept.skilledColumn = at("结算技工");
    kept.ordinaryColumn = at("结算普工");
    for (int column : {kept.itemColumn, kept.mainSortColumn, kept.subSortColumn, kept.chapterColumn,
                       kept.antennaColumn, kept.skilledColumn, kept.ordinaryColumn}) {
        if (column < 0)
            return false;
    }
    return true;
}

void forgetNoted(KeptLabour &kept)
{
    kept.noted.clear();
    kept.notedIds.clear();
    kept.overflow = false;
}

bool isComputedRow(int mainSort)
{
    switch (mainSort) {
    case B3jMainSort::Chapter:
    case B3jMainSort::Subtotal:
    case B3jMainSort::Total:
    case B3jMainSort::GrandTotal:
    case B3jMainSort::Discount:
    case B3jMainSort::Adjustment:
    case B3jMainSort::SmallLabour:
        return true;
    default:
        return false;
    }
}

// A changed row as it stands, and whether it belongs to the item.
QString rereadSql()
{
    return QStringLiteral(
        "SELECT 项目编号=?2, MainSORT, SUBSORT, 结算技工, 结算普工, 章号, option1=1, rate, rate1, 定额编号1, 项目名称 "
        "FROM b3j WHERE id=?1");
}

// Brings the kept labour of the item up to date from the rows changed since
// the last jsb3, read as they stand now. False when it cannot be: the item
// is then read whole.
bool catchUp(Database &db, const QString &item, KeptLabour &kept)
{
    const bool keeping = kept.keeping;
    // Spent whatever happens next: only a jsb3 that gets through keeps again.
    kept.keeping = false;
    if (!keeping || kept.item != item || kept.overflow || kept.rollbacks != db.rollbacks())
        return false;
    if (kept.noted.empty())
        return true;
    Statement reread = db.prepareCached(rereadSql());
    if (!reread.isValid())
        return false;
    for (const NotedRow &was : kept.noted) {
        reread.reset();
        reread.bindInteger(1, was.id);
        reread.bindText(2, item);
        const bool nowInItem = reread.next() && reread.integer(0) == 1;
        if (!reread.errorString().isEmpty())
            return false;
        const bool wasStructure = was.inItem && isStructureRow(was.mainSort, was.subSort);
        const RowKind mainSort = nowInItem ? rowKind(reread, 1) : RowKind();
        const RowKind subSort = nowInItem ? rowKind(reread, 2) : RowKind();
        const bool isStructure = nowInItem && isStructureRow(mainSort, subSort);
        if (wasStructure || isStructure) {
            // Only what jsb3 writes itself may have changed: its amounts,
            // and the small-labour row's name and rates.
            if (!wasStructure || !isStructure || isQuotaRow(mainSort))
                return false;
            auto row = std::find_if(kept.labour.structure.begin(), kept.labour.structure.end(),
                                    [&was](const LabourRow &row) { return row.id == was.id; });
            if (row == kept.labour.structure.end() || row->mainSort != int(mainSort.value)
                || row->subSort != int(subSort.value) || !isComputedRow(row->mainSort)
                || row->chapterKey != reread.value(9).toString())
                return false;
            const QVariant rate = reread.value(7), rate1 = reread.value(8);
            if (row->mainSort != B3jMainSort::SmallLabour && (number(rate) != row->rate || number(rate1) != row->rate1))
                return false;
            const QVariant skilled = reread.value(3), ordinary = reread.value(4), name = reread.value(10);
            row->skilled = number(skilled);
            row->ordinary = number(ordinary);
            row->amountsStored = isNumber(skilled) && isNumber(ordinary);
            row->rate = number(rate);
            row->rate1 = number(rate1);
            row->ratesStored = isNumber(rate) && isNumber(rate1);
            row->name = name.toString();
            row->nameStored = name.typeId() == QMetaType::QString;
            continue;
        }
        if (was.inItem && isQuotaRow(was.mainSort))
            ItemLabour::count(kept.labour.chapter(was.chapter), was.skilled, was.ordinary, was.antenna, -1);
        if (nowInItem && isQuotaRow(mainSort))
            ItemLabour::count(kept.labour.chapter(chapterAt(reread, 5)), numberAt(reread, 3), numberAt(reread, 4),
                              numberAt(reread, 6) != 0, 1);
    }
    return true;
}

// Starts (fresh) or goes on keeping the item's labour. A connection that
// cannot keep it only costs the next jsb3 a whole read.
void keep(Database &db, const QString &item, bool fresh, KeptLabour &kept)
{
    forgetNoted(kept);
    // Without the hook, or with columns it cannot find, the next jsb3 reads
    // the item whole.
    if (!kept.armed || (fresh && !findColumns(db, kept)))
        return;
    // The statement the next entry asks first, prepared while the item is
    // computed rather than while the user waits for the entry.
    if (fresh)
        db.prepareCached(rereadSql());
    kept.item = item;
    kept.itemText = item.toUtf8();
    kept.rollbacks = db.rollbacks();
    kept.keeping = true;
}

} // namespace

bool jsb3(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
{
    Database &db = ctx.project;
    const QString item = itemCode;
    const bool broadcast = ctx.edition.isBroadcast();

    // Called inside an action's transaction (an entry, an edit) jsb3 is one
    // step of it: a failure fails the action, which undoes every step. A
    // savepoint of its own would only make SQLite copy each page it writes
    // once more, on every entry.
    std::optional<Transaction> transaction;
    if (sqlite3_get_autocommit(db.handle()) != 0) {
        transaction.emplace(db);
        if (!transaction->isActive()) {
            setError(error, db.errorString());
            return false;
        }
    }
    KeptLabour &kept = keptLabour(db.connectionSerial());
    arm(db, kept);
    if (!Staleness(db).mark(StaleKind::Table2, error))
        return false;

    // The item's labour, brought up to date from the changes since the last
    // jsb3 or read whole.
    const bool fresh = !catchUp(db, item, kept);
    if (fresh) {
        kept.labour = ItemLabour();
        if (!readItemLabour(db, item, &kept.labour, error))
            return false;
    }

    // Each total is the exact sum of its chapters' sums, whichever chapters
    // came and went.
    kept.labour.settle();
    const ItemLabour &labour = kept.labour;
    QVector<LabourRow> rows = labour.structure;
    // Looked up by the chapter rows only, which most items have none of.
    QHash<QString, ChapterSums> chapters;
    if (std::any_of(rows.cbegin(), rows.cend(),
                    [](const LabourRow &row) { return row.mainSort == B3jMainSort::Chapter; })) {
        for (const auto &[key, chapter] : labour.byChapter) {
            if (!key.isEmpty())
                chapters.insert(key, {chapter.skilled.value(), chapter.ordinary.value()});
        }
    }
    const ExactSum &basisSkilled = broadcast ? labour.poleSkilled : labour.allSkilled;
    const ExactSum &basisOrdinary = broadcast ? labour.poleOrdinary : labour.allOrdinary;
    const double basisTotal = (broadcast ? labour.poleBoth : labour.allBoth).value();
    const double antennaSkilled = labour.antennaSkilled.value();
    const double antennaOrdinary = labour.antennaOrdinary.value();
    const ExactSum &allSkilled = labour.allSkilled;
    const ExactSum &allOrdinary = labour.allOrdinary;

    const double smallBaseSkilled = roundHalfAway(basisSkilled.value());
    const double smallBaseOrdinary = roundHalfAway(basisOrdinary.value());
    const double subtotalSkilled = roundHalfAway(allSkilled.value());
    const double subtotalOrdinary = roundHalfAway(allOrdinary.value());


    // The small-labour row stays when the total reaches 250 days, at rate 0,
    // so that it applies again as soon as the total falls below.
    const QString label = broadcast ? QStringLiteral("杆路工程") : QStringLiteral("市话工程");
    const QString band = smallLabourRowName(basisTotal);
    bool smallLabourRateKnown = false;
    double smallLabourPercent = 0;

    bool hasDiscount = false;
    double discountSkilled = 0, discountOrdinary = 0;
    for (LabourRow &row : rows) {
        switch (row.mainSort) {
        case B3jMainSort::Chapter: {
            const ChapterSums sums = chapters.value(row.chapterKey.toLower());
            row.skilled = roundHalfAway(sums.skilled);
            row.ordinary = roundHalfAway(sums.ordinary);
            break;
        }
        case B3jMainSort::Subtotal:
            row.skilled = subtotalSkilled;
            row.ordinary = subtotalOrdinary;
            break;
        case B3jMainSort::Adjustment:
            row.skilled = roundHalfAway(subtotalSkilled * row.rate);
            row.ordinary = roundHalfAway(subtotalOrdinary * row.rate1);
            break;
        case B3jMainSort::SmallLabour:
            if (!smallLabourRateKnown) {
                smallLabourPercent = band.isEmpty() ? 0.0 : smallLabourRate(ctx, item, band);
                smallLabourRateKnown = true;
            }
            row.name = label + QStringLiteral("小工日调整(小计×") + percentText(smallLabourPercent)
                + QStringLiteral("%)");
            row.rate = row.rate1 = smallLabourPercent / 100.0;
            row.skilled = roundHalfAway((broadcast ? smallBaseSkilled : subtotalSkilled) * row.rate);
            row.ordinary = roundHalfAway((broadcast ? smallBaseOrdinary : subtotalOrdinary) * row.rate1);
            break;
        case B3jMainSort::Discount:
            if (!hasDiscount) {
                hasDiscount = true;
                discountSkilled = row.rate;
                discountOrdinary = row.rate1;
            }
            break;
        default:
            break;
        }
    }

    double totalSkilled = 0, totalOrdinary = 0;
    for (const LabourRow &row : rows) {
        if (row.subSort == B3jSubSort::Subtotal) {
            totalSkilled += row.skilled;
            totalOrdinary += row.ordinary;
        }
    }
    totalSkilled = roundHalfAway(totalSkilled);
    totalOrdinary = roundHalfAway(totalOrdinary);

    // A rate above 1 is a surcharge of (rate - 1); both print, and add up,
    // to two decimals like every other row.
    const auto discounted = [](double total, double rate) {
        return rate > 1 ? roundHalfAway((rate - 1) * total) : -roundHalfAway(total * rate);
    };
    for (LabourRow &row : rows) {
        if (row.mainSort == B3jMainSort::Total) {
            row.skilled = totalSkilled;
            row.ordinary = totalOrdinary;
        } else if (row.mainSort == B3jMainSort::Discount) {
            row.skilled = discounted(totalSkilled, discountSkilled);
            row.ordinary = discounted(totalOrdinary, discountOrdinary);
        }
    }

    double grandSkilled = 0, grandOrdinary = 0;
    for (const LabourRow &row : rows) {
        if (row.subSort == B3jSubSort::Total) {
            grandSkilled += row.skilled;
            grandOrdinary += row.ordinary;
        }
    }
    grandSkilled = roundHalfAway(grandSkilled);
    grandOrdinary = roundHalfAway(grandOrdinary);
    for (LabourRow &row : rows) {
        if (row.mainSort == B3jMainSort::GrandTotal) {
            row.skilled = grandSkilled;
            row.ordinary = grandOrdinary;
        }
    }

    // One statement per row, each finding its row by id, and only for rows
    // whose stored amounts (name, rates) differ from the computed ones: the
    // kept rows hold what is stored, since any other writer's change of them
    // was noted and read again.
    Statement writeLabour = db.prepareCached(QStringLiteral("UPDATE b3j SET 结算技工=?, 结算普工=? WHERE id=?"), error);
    Statement writeSmallLabour = db.prepareCached(
        QStringLiteral("UPDATE b3j SET 项目名称=?, rate=?, rate1=?, 结算技工=?, 结算普工=? WHERE id=?"), error);
    if (!writeLabour.isValid() || !writeSmallLabour.isValid())
        return false;
    kept.paused = true;
    for (int n = 0; n < rows.size(); ++n) {
        LabourRow &row = rows[n];
        const LabourRow &stored = labour.structure.at(n);
        const bool sameAmounts = stored.amountsStored && row.skilled == stored.skilled && row.ordinary == stored.ordinary;
        switch (row.mainSort) {
        case B3jMainSort::Chapter:
        case B3jMainSort::Subtotal:
        case B3jMainSort::Adjustment:
        case B3jMainSort::Total:
        case B3jMainSort::Discount:
        case B3jMainSort::GrandTotal:
            if (sameAmounts)
                break;
            writeLabour.reset();
            writeLabour.bind(1, row.skilled);
            writeLabour.bind(2, row.ordinary);
            writeLabour.bind(3, row.id);
            if (!writeLabour.exec(error)) {
                kept.paused = false;
                return false;
            }
            row.amountsStored = true;
            break;
        case B3jMainSort::SmallLabour:
            if (sameAmounts && stored.ratesStored && row.rate == stored.rate && row.rate1 == stored.rate1
                && stored.nameStored && row.name == stored.name)
                break;
            writeSmallLabour.reset();
            writeSmallLabour.bind(1, row.name);
            writeSmallLabour.bind(2, row.rate);
            writeSmallLabour.bind(3, row.rate1);
            writeSmallLabour.bind(4, row.skilled);
            writeSmallLabour.bind(5, row.ordinary);
            writeSmallLabour.bind(6, row.id);
            if (!writeSmallLabour.exec(error)) {
                kept.paused = false;
                return false;
            }
            row.amountsStored = row.ratesStored = row.nameStored = true;
            break;
        default:
            break;
        }
    }
    kept.paused = false;
    kept.labour.structure = rows;
    keep(db, item, fresh, kept);
    if (transaction && !transaction->commit(error))
        return false;

    totals.set(FeeTotals::SkilledDays, grandSkilled);
    totals.set(FeeTotals::OrdinaryDays, grandOrdinary);
    // The antenna and feeder labour follows the table's discount or
    // surcharge: a rate above 1 raises it to rate times the days, like the
    // table's own surcharge row does.
    const auto factor = [hasDiscount](double rate) {
        if (!hasDiscount)
            return 1.0;
        return rate > 1 ? rate : 1 - rate;
    };
    totals.set(FeeTotals::AntennaSkilledDays, antennaSkilled * factor(discountSkilled));
    totals.set(FeeTotals::AntennaOrdinaryDays, antennaOrdinary * factor(discountOrdinary));
    return true;
}

namespace {

// 表三乙 or 表三丙: the structure rows chained from the sum of the lines.
bool computeShiftTable(Database &db, const QString &table, const QString &item, double *grandTotal,
                       QString *error)
{
    const QString name = quoteIdentifier(table);
    Statement lines = db.prepareCached(QStringLiteral("SELECT sum(cent(结算合价)) FROM ") + name
                                           + QStringLiteral(" WHERE 项目编号=? AND subsort=?"),
                                       error);
    Statement structure = db.prepareCached(QStringLiteral("SELECT id, subsort, 数量, 结算合价 FROM ") + name
                                               + QStringLiteral(" WHERE 项目编号=? AND subsort<>? ORDER BY id"),
                                           error);
    // A row that holds its amount is not written again: an unchanged item's
    // table stays unwritten, and the window does not read it again.
    Statement write = db.prepareCached(
        QStringLiteral("UPDATE ") + name + QStringLiteral(" SET 结算合价=?1 WHERE id=?2 AND 结算合价 IS NOT ?1"), error);
    if (!lines.isValid() || !structure.isValid() || !write.isValid())
        return false;

    lines.bindAll({item, ShiftSubsort::Line});
    if (!lines.next() && !lines.errorString().isEmpty())
        return failed(lines, error);
    const double subtotal = roundHalfAway(number(lines.value(0)));

    struct Row
    {
        qint64 id;
        int subsort;
        double factor;
        double amount;
    };
    QVector<Row> rows;
    structure.bindAll({item, ShiftSubsort::Line});
    while (structure.next())
        rows.append({structure.value(0).toLongLong(), int(number(structure.value(1))), number(structure.value(2)),
                     number(structure.value(3))});
    if (!structure.errorString().isEmpty())
        return failed(structure, error);

    const auto sumOf = [&rows](int subsort) {
        double sum = 0;
        for (const Row &row : rows) {
            if (row.subsort == subsort)
                sum += row.amount;
        }
        return roundHalfAway(sum);
    };
    for (Row &row : rows) {
        if (row.subsort == ShiftSubsort::Subtotal)
            row.amount = subtotal;
        else if (row.subsort == ShiftSubsort::RegionalAdjustment)
            row.amount = roundHalfAway(subtotal * row.factor);
    }
    const double total = roundHalfAway(sumOf(ShiftSubsort::RegionalAdjustment) + subtotal);
    for (Row &row : rows) {
        if (row.subsort == ShiftSubsort::Total)
            row.amount = total;
        else if (row.subsort == ShiftSubsort::Discount)
            row.amount = -roundHalfAway(total * row.factor);
    }
    const double grand = roundHalfAway(sumOf(ShiftSubsort::Discount) + total);
    for (Row &row : rows) {
        if (row.subsort == ShiftSubsort::GrandTotal)
            row.amount = grand;
    }

    for (const Row &row : rows) {
        if (row.subsort < ShiftSubsort::Subtotal || row.subsort > ShiftSubsort::GrandTotal)
            continue;
        write.reset();
        write.bindAll({row.amount, row.id});
        if (!write.exec(error))
            return false;
    }
    *grandTotal = grand;
    return true;
}

} // namespace

bool jsb32(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
{
    Database &db = ctx.project;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }
    if (!Staleness(db).mark(StaleKind::Table2, error))
        return false;
    double machines = 0, instruments = 0;
    if (!computeShiftTable(db, Tables::b3y, itemCode, &machines, error)
        || !computeShiftTable(db, Tables::b3b, itemCode, &instruments, error)
        || !transaction.commit(error))
        return false;
    totals.set(FeeTotals::MachineUse, machines);
    totals.set(FeeTotals::InstrumentUse, instruments);
    return true;
}

namespace {

// A product as SQLite's * works it out: two integers multiply as integers
// while they fit, anything else as reals.
QVariant product(const QVariant &a, const QVariant &b)
{
    qint64 whole = 0;
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong
        && !__builtin_mul_overflow(a.toLongLong(), b.toLongLong(), &whole))
        return QVariant(qlonglong(whole));
    return QVariant(a.toDouble() * b.toDouble());
}

} // namespace

bool recomputeQuotaLabour(Database &project, qint64 rowId, QString *error)
{
    // Only stored numbers count: an empty cell is 0 (quantities, unit labour)
    // or 1 (coefficients), and so is a coefficient of 0, which would
    // otherwise wipe the row's labour without the user asking for it. The
    // write is the one jsb3 writes its amounts with, prepared once for both.
    Statement read = project.prepareCached(
        QStringLiteral("SELECT 数量, 单位技工, 单位普工, rate, rate1 FROM b3j WHERE id=?"), error);
    Statement write = project.prepareCached(QStringLiteral("UPDATE b3j SET 结算技工=?, 结算普工=? WHERE id=?"), error);
    if (!read.isValid() || !write.isValid())
        return false;
    read.bind(1, rowId);
    if (!read.next())
        return read.errorString().isEmpty() || failed(read, error);
    const auto amount = [](const QVariant &value) { return isNumber(value) ? value : QVariant(qlonglong(0)); };
    const auto coefficient = [](const QVariant &value) {
        return isNumber(value) && value.toDouble() != 0 ? value : QVariant(qlonglong(1));
    };
    const QVariant quantity = amount(read.value(0));
    const QVariant skilled = product(product(quantity, amount(read.value(1))), coefficient(read.value(3)));
    const QVariant ordinary = product(product(quantity, amount(read.value(2))), coefficient(read.value(4)));
    read.reset();
    write.bind(1, skilled);
    write.bind(2, ordinary);
    write.bind(3, rowId);
    return write.exec(error);
}

QString itemProjectType(const Database &project, const QString &itemCode)
{
    const QVariant value = project.queryValue(
        QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号=? AND 变量=? AND 编号=? ORDER BY id LIMIT 1"),
        {itemCode, storedKind(Combo::ProjectType), storedNumber(Combo::ProjectType)});
    return value.toString().trimmed();
}

} // namespace Quadrel
