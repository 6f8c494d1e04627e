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
#include <QVector>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include <sqlite3.h>

namespace Quadrel {

namespace {

// An empty sum or field counts as 0 wherever these computations add up.
double number(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toDouble() : 0.0;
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

bool isQuotaRow(const QVariant &mainSort)
{
    return !mainSort.isNull() && mainSort.toDouble() == B3jMainSort::Quota;
}

// The rows jsb3 computes or reads beside the quota rows: chapter rows,
// 小计 … 总计, and whatever else the user gave a kind of its own.
bool isStructureRow(const QVariant &mainSort, const QVariant &subSort)
{
    const auto isSet = [](const QVariant &value, double than) { return !value.isNull() && value.toDouble() != than; };
    return isSet(mainSort, B3jMainSort::Quota) || isSet(subSort, B3jSubSort::Quota);
}

// The labour of the quota rows of one chapter, kept exactly: sums brought up
// to date row by row are then the sums a fresh count gives, to the last bit.
struct ChapterLabour
{
    ExactSum skilled, ordinary, both, antennaSkilled, antennaOrdinary;
};

// What jsb3 reads of one item: its quota rows summed by chapter (章号,
// without case as the column compares) and its structure rows in the order
// they were written.
struct ItemLabour
{
    std::map<QString, ChapterLabour> byChapter;
    QVector<LabourRow> structure;

    ChapterLabour &chapter(const QVariant &chapter) { return byChapter[chapter.toString().toLower()]; }

    // Counts one quota row in (sign 1) or out (sign -1).
    static void count(ChapterLabour &sums, double skilled, double ordinary, bool antenna, int sign)
    {
        sums.skilled += sign * skilled;
        sums.ordinary += sign * ordinary;
        sums.both += sign * (skilled + ordinary);
        if (antenna) {
            sums.antennaSkilled += sign * skilled;
            sums.antennaOrdinary += sign * ordinary;
        }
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
    QVariant lastChapter;
    ChapterLabour *sums = nullptr;
    while (itemRows.next()) {
        const QVariant mainSort = itemRows.value(0);
        const QVariant subSort = itemRows.value(1);
        const double skilled = number(itemRows.value(2));
        const double ordinary = number(itemRows.value(3));
        if (isQuotaRow(mainSort)) {
            const QVariant chapter = itemRows.value(4);
            if (!sums || chapter != lastChapter) {
                sums = &labour->chapter(chapter);
                lastChapter = chapter;
            }
            ItemLabour::count(*sums, skilled, ordinary, number(itemRows.value(5)) != 0, 1);
        }
        if (isStructureRow(mainSort, subSort)) {
            LabourRow row;
            row.id = itemRows.value(6).toLongLong();
            row.mainSort = int(number(mainSort));
            row.subSort = int(number(subSort));
            row.rate = number(itemRows.value(7));
            row.rate1 = number(itemRows.value(8));
            row.skilled = skilled;
            row.ordinary = ordinary;
            row.chapterKey = itemRows.value(9).toString();
            row.name = itemRows.value(10).toString();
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
// again. The last item computed keeps its labour here, and temporary
// triggers on the project connection log every change of its rows since,
// whoever writes them. The log and a token sit in the connection's temp
// schema, so a rollback takes them back together with the rows: a token that
// no longer matches, another connection or item, or a changed structure row
// sends jsb3 back to reading the item whole. jsb3's own writes (the computed
// amounts, the small-labour name and rates) are not logged; the update
// trigger tests the row's kind before it looks up the kept item, since every
// entry writes the structure rows and they need no lookup to be let pass.
// The kinds are compared one by one: a list of more than two after IN
// builds a temporary table at every firing, which cost each structure row
// written more than the write itself.
struct KeptLabour
{
    quint64 connection = 0;
    QString item;
    qint64 token = 0;   // 0: nothing kept
    ItemLabour labour;
};

// One for each of the last few connections that computed: a closed
// connection's serial never comes back, and its labour goes out with age.
KeptLabour &keptLabour(quint64 connection)
{
    static std::vector<KeptLabour> kept;
    for (KeptLabour &labour : kept) {
        if (labour.connection == connection)
            return labour;
    }
    if (kept.size() >= 4)
        kept.erase(kept.begin());
    kept.emplace_back();
    kept.back().connection = connection;
    return kept.back();
}

qint64 nextToken()
{
    static qint64 token = 0;
    return ++token;
}

const char keepLabourScript[] = R"(
CREATE TEMP TABLE IF NOT EXISTS b3j_kept (项目编号, token INTEGER);
CREATE TEMP TABLE IF NOT EXISTS b3j_changes (seq INTEGER PRIMARY KEY, sign INTEGER, MainSORT, SUBSORT, 章号,
    antenna, 结算技工, 结算普工);
CREATE TEMP TRIGGER IF NOT EXISTS b3j_kept_insert AFTER INSERT ON b3j
WHEN NEW.项目编号 = (SELECT 项目编号 FROM b3j_kept)
BEGIN
    INSERT INTO b3j_changes (sign, MainSORT, SUBSORT, 章号, antenna, 结算技工, 结算普工)
    VALUES (1, NEW.MainSORT, NEW.SUBSORT, NEW.章号, NEW.option1=1, NEW.结算技工, NEW.结算普工);
END;
CREATE TEMP TRIGGER IF NOT EXISTS b3j_kept_delete AFTER DELETE ON b3j
WHEN OLD.项目编号 = (SELECT 项目编号 FROM b3j_kept)
BEGIN
    INSERT INTO b3j_changes (sign, MainSORT, SUBSORT, 章号, antenna, 结算技工, 结算普工)
    VALUES (-1, OLD.MainSORT, OLD.SUBSORT, OLD.章号, OLD.option1=1, OLD.结算技工, OLD.结算普工);
END;
CREATE TEMP TRIGGER IF NOT EXISTS b3j_kept_update
AFTER UPDATE OF 项目编号, MainSORT, SUBSORT, 章号, option1, 定额编号1, 结算技工, 结算普工, rate, rate1 ON b3j
WHEN NOT ((ifnull(OLD.MainSORT, 0) = -1 OR ifnull(OLD.MainSORT, 0) = 1 OR ifnull(OLD.MainSORT, 0) = 2
              OR ifnull(OLD.MainSORT, 0) = 3 OR ifnull(OLD.MainSORT, 0) = 6 OR ifnull(OLD.MainSORT, 0) = 7
              OR ifnull(OLD.MainSORT, 0) = 8) AND OLD.MainSORT IS NEW.MainSORT
             AND OLD.SUBSORT IS NEW.SUBSORT AND OLD.项目编号 IS NEW.项目编号 AND OLD.定额编号1 IS NEW.定额编号1
             AND (OLD.MainSORT = 8 OR (OLD.rate IS NEW.rate AND OLD.rate1 IS NEW.rate1)))
    AND (OLD.项目编号 = (SELECT 项目编号 FROM b3j_kept) OR NEW.项目编号 = (SELECT 项目编号 FROM b3j_kept))
BEGIN
    INSERT INTO b3j_changes (sign, MainSORT, SUBSORT, 章号, antenna, 结算技工, 结算普工)
    SELECT -1, OLD.MainSORT, OLD.SUBSORT, OLD.章号, OLD.option1=1, OLD.结算技工, OLD.结算普工
    WHERE OLD.项目编号 = (SELECT 项目编号 FROM b3j_kept);
    INSERT INTO b3j_changes (sign, MainSORT, SUBSORT, 章号, antenna, 结算技工, 结算普工)
    SELECT 1, NEW.MainSORT, NEW.SUBSORT, NEW.章号, NEW.option1=1, NEW.结算技工, NEW.结算普工
    WHERE NEW.项目编号 = (SELECT 项目编号 FROM b3j_kept);
END;
)";

// Brings the kept labour of the item up to date from the logged changes.
// False when it cannot be: the item is then read whole.
bool catchUp(Database &db, const QString &item, KeptLabour &kept)
{
    const qint64 token = kept.token;
    // Spent whatever happens next: only a jsb3 that gets through keeps again.
    kept.token = 0;
    if (token == 0 || kept.item != item)
        return false;
    bool found = false;
    if (db.queryValue(QStringLiteral("SELECT token FROM temp.b3j_kept"), {}, &found).toLongLong() != token || !found)
        return false;
    Statement changes = db.prepareCached(QStringLiteral(
        "SELECT sign, MainSORT, SUBSORT, 章号, antenna, 结算技工, 结算普工 FROM temp.b3j_changes ORDER BY seq"));
    if (!changes.isValid())
        return false;
    while (changes.next()) {
        const QVariant mainSort = changes.value(1);
        if (isStructureRow(mainSort, changes.value(2)))
            return false;
        if (isQuotaRow(mainSort))
            ItemLabour::count(kept.labour.chapter(changes.value(3)), number(changes.value(5)),
                              number(changes.value(6)), number(changes.value(4)) != 0, changes.value(0).toInt());
    }
    return changes.errorString().isEmpty();
}

// Starts (fresh) or goes on keeping the item's labour under a new token. A
// connection that cannot keep it only costs the next jsb3 a whole read.
void keep(Database &db, const QString &item, bool fresh, KeptLabour &kept)
{
    const qint64 token = nextToken();
    const bool armed = fresh
        ? db.execScript(QString::fromUtf8(keepLabourScript)) && db.exec(QStringLiteral("DELETE FROM temp.b3j_kept"))
            && db.exec(QStringLiteral("INSERT INTO temp.b3j_kept (项目编号, token) VALUES (?, ?)"), {item, token})
        : db.exec(QStringLiteral("UPDATE temp.b3j_kept SET token=?"), {token});
    if (!armed || !db.exec(QStringLiteral("DELETE FROM temp.b3j_changes")))
        return;
    kept.item = item;
    kept.token = token;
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
    if (!Staleness(db).mark(StaleKind::Table2, error))
        return false;

    // The item's labour, brought up to date from the changes since the last
    // jsb3 or read whole.
    KeptLabour &kept = keptLabour(db.connectionSerial());
    const bool fresh = !catchUp(db, item, kept);
    if (fresh) {
        kept.labour = ItemLabour();
        if (!readItemLabour(db, item, &kept.labour, error))
            return false;
    }
    const ItemLabour &labour = kept.labour;
    QVector<LabourRow> rows = labour.structure;

    // Each total is the exact sum of its chapters' sums, whichever chapters
    // came and went.
    ExactSum allSkilled, allOrdinary, basisSkilled, basisOrdinary, basisBoth, antennaSkilledSum, antennaOrdinarySum;
    QHash<QString, ChapterSums> chapters;
    for (const auto &[key, chapter] : labour.byChapter) {
        const double skilled = chapter.skilled.value();
        const double ordinary = chapter.ordinary.value();
        allSkilled += skilled;
        allOrdinary += ordinary;
        antennaSkilledSum += chapter.antennaSkilled.value();
        antennaOrdinarySum += chapter.antennaOrdinary.value();
        if (!broadcast || key.startsWith(QLatin1String("5yd"))) {
            basisSkilled += skilled;
            basisOrdinary += ordinary;
            basisBoth += chapter.both.value();
        }
        if (!key.isEmpty())
            chapters.insert(key, {skilled, ordinary});
    }
    const double basisTotal = basisBoth.value();
    const double antennaSkilled = antennaSkilledSum.value();
    const double antennaOrdinary = antennaOrdinarySum.value();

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
            row.skilled = sums.skilled;
            row.ordinary = sums.ordinary;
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
            row.name = label + QStringLiteral("小工日调整(小计×") + plainDecimal(smallLabourPercent)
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

    // A rate above 1 is a surcharge of (rate - 1), kept unrounded as the
    // rules print it; a discount is rounded like every other amount.
    const auto discounted = [](double total, double rate) {
        return rate > 1 ? (rate - 1) * total : -roundHalfAway(total * rate);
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

    // One statement per row: each finds its row by id and fires the change
    // log's trigger once, where a statement for all rows would first collect
    // them into temporary tables.
    Statement writeLabour = db.prepareCached(QStringLiteral("UPDATE b3j SET 结算技工=?, 结算普工=? WHERE id=?"), error);
    Statement writeSmallLabour = db.prepareCached(
        QStringLiteral("UPDATE b3j SET 项目名称=?, rate=?, rate1=?, 结算技工=?, 结算普工=? WHERE id=?"), error);
    if (!writeLabour.isValid() || !writeSmallLabour.isValid())
        return false;
    for (const LabourRow &row : rows) {
        switch (row.mainSort) {
        case B3jMainSort::Chapter:
        case B3jMainSort::Subtotal:
        case B3jMainSort::Adjustment:
        case B3jMainSort::Total:
        case B3jMainSort::Discount:
        case B3jMainSort::GrandTotal:
            writeLabour.reset();
            writeLabour.bind(1, row.skilled);
            writeLabour.bind(2, row.ordinary);
            writeLabour.bind(3, row.id);
            if (!writeLabour.exec(error))
                return false;
            break;
        case B3jMainSort::SmallLabour:
            writeSmallLabour.reset();
            writeSmallLabour.bind(1, row.name);
            writeSmallLabour.bind(2, row.rate);
            writeSmallLabour.bind(3, row.rate1);
            writeSmallLabour.bind(4, row.skilled);
            writeSmallLabour.bind(5, row.ordinary);
            writeSmallLabour.bind(6, row.id);
            if (!writeSmallLabour.exec(error))
                return false;
            break;
        default:
            break;
        }
    }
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
    Statement lines = db.prepareCached(QStringLiteral("SELECT sum(结算合价) FROM ") + name
                                           + QStringLiteral(" WHERE 项目编号=? AND subsort=?"),
                                       error);
    Statement structure = db.prepareCached(QStringLiteral("SELECT id, subsort, 数量, 结算合价 FROM ") + name
                                               + QStringLiteral(" WHERE 项目编号=? AND subsort<>? ORDER BY id"),
                                           error);
    Statement write = db.prepareCached(
        QStringLiteral("UPDATE ") + name + QStringLiteral(" SET 结算合价=? WHERE id=?"), error);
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
    const double total = sumOf(ShiftSubsort::RegionalAdjustment) + subtotal;
    for (Row &row : rows) {
        if (row.subsort == ShiftSubsort::Total)
            row.amount = total;
        else if (row.subsort == ShiftSubsort::Discount)
            row.amount = -roundHalfAway(total * row.factor);
    }
    const double grand = sumOf(ShiftSubsort::Discount) + total;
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

bool recomputeQuotaLabour(Database &project, qint64 rowId, QString *error)
{
    // Only stored numbers count: an empty cell is 0 (quantities, unit labour)
    // or 1 (coefficients), and so is a coefficient of 0, which would
    // otherwise wipe the row's labour without the user asking for it.
    return project.exec(QStringLiteral(
        "UPDATE b3j SET "
        "结算技工 = (CASE WHEN typeof(数量) IN ('integer','real') THEN 数量 ELSE 0 END)"
        " * (CASE WHEN typeof(单位技工) IN ('integer','real') THEN 单位技工 ELSE 0 END)"
        " * (CASE WHEN typeof(rate) IN ('integer','real') AND rate<>0 THEN rate ELSE 1 END), "
        "结算普工 = (CASE WHEN typeof(数量) IN ('integer','real') THEN 数量 ELSE 0 END)"
        " * (CASE WHEN typeof(单位普工) IN ('integer','real') THEN 单位普工 ELSE 0 END)"
        " * (CASE WHEN typeof(rate1) IN ('integer','real') AND rate1<>0 THEN rate1 ELSE 1 END) "
        "WHERE id=?"), {rowId}, error);
}

QString itemProjectType(const Database &project, const QString &itemCode)
{
    const QVariant value = project.queryValue(
        QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号=? AND 变量=? AND 编号=? ORDER BY id LIMIT 1"),
        {itemCode, storedKind(Combo::ProjectType), storedNumber(Combo::ProjectType)});
    return value.toString().trimmed();
}

} // namespace Quadrel
