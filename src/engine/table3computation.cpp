#include "engine/table3computation.h"

#include "common/numberformat.h"
#include "common/rounding.h"
#include "engine/rowkinds.h"
#include "settings/bands.h"
#include "settings/feeratetree.h"

#include <QHash>
#include <QVector>

#include <algorithm>
#include <map>

namespace Quadrel {

namespace {

// An empty sum or field counts as 0 wherever these computations add up.
double number(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toDouble() : 0.0;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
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
double smallLabourRate(const AppState &state, const QString &bandName)
{
    const double fallback = bandName == QStringLiteral("总工日小于100") ? 15.0 : 10.0;
    const FeeRateTree tree(state.libraryConnection);
    if (!tree.isAvailable())
        return fallback;
    const qint64 parent = smallLabourParent(workKindOf(itemProjectType(state)));
    const std::optional<FeeRateRow> row = parent != 0
        ? tree.childByName(parent, bandName)
        : tree.rowByCategoryAndName(QStringLiteral("小工日调整"), bandName);
    if (!row || !row->rate)
        return fallback;
    return *row->rate;
}

} // namespace

bool jsb3(AppState &state, FeeTotals &totals, QString *error)
{
    Database &db = state.projectConnection;
    state.table2Dirty = true;
    const QString item = state.currentItemCode;
    const bool broadcast = state.editionFamily == QStringLiteral("2");

    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }

    // One pass over the item's rows, through its index and without
    // sorting: the quota rows are summed by chapter (章号, compared without
    // case as the column is) for the chapter rows, the broadcast
    // small-labour basis (chapters 5YD…) and the totals; the structure rows
    // are kept to be computed. A quantity typed in a long item costs one
    // read of it, not a grouping and a second read.
    Statement itemRows = db.prepareCached(QStringLiteral(
        "SELECT MainSORT, SUBSORT, 结算技工, 结算普工, 章号, option1=1, id, rate, rate1, 定额编号1, 项目名称 "
        "FROM b3j WHERE 项目编号=?"), error);
    if (!itemRows.isValid())
        return false;
    itemRows.bindAll({item});
    // The sums of one chapter; an empty sum counts as 0 like every other.
    struct ChapterRows
    {
        QString name;
        double skilled = 0, ordinary = 0, both = 0, antennaSkilled = 0, antennaOrdinary = 0;
    };
    std::map<QString, ChapterRows> byChapter;
    // Rows come in screen order, so a chapter's rows mostly follow each
    // other: its sums are looked up again only when the chapter changes.
    QVariant lastChapter;
    ChapterRows *sums = nullptr;
    QVector<LabourRow> rows;
    const auto isSet = [](const QVariant &value, double than) {
        return !value.isNull() && value.toDouble() != than;
    };
    while (itemRows.next()) {
        const QVariant mainSort = itemRows.value(0);
        const QVariant subSort = itemRows.value(1);
        const double skilled = number(itemRows.value(2));
        const double ordinary = number(itemRows.value(3));
        if (!mainSort.isNull() && mainSort.toDouble() == B3jMainSort::Quota) {
            const QVariant chapter = itemRows.value(4);
            if (!sums || chapter != lastChapter) {
                const QString name = chapter.toString();
                sums = &byChapter[name.toLower()];
                if (sums->name.isEmpty())
                    sums->name = name;
                lastChapter = chapter;
            }
            sums->skilled += skilled;
            sums->ordinary += ordinary;
            sums->both += skilled + ordinary;
            if (number(itemRows.value(5)) != 0) {
                sums->antennaSkilled += skilled;
                sums->antennaOrdinary += ordinary;
            }
        }
        if (isSet(mainSort, B3jMainSort::Quota) || isSet(subSort, B3jSubSort::Quota)) {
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
            rows.append(row);
        }
    }
    if (!itemRows.errorString().isEmpty())
        return failed(itemRows, error);
    // The structure rows are computed in the order they were written.
    std::sort(rows.begin(), rows.end(), [](const LabourRow &a, const LabourRow &b) { return a.id < b.id; });

    double allSkilled = 0, allOrdinary = 0;
    double basisSkilled = 0, basisOrdinary = 0, basisTotal = 0;
    double antennaSkilled = 0, antennaOrdinary = 0;
    QHash<QString, ChapterSums> chapters;
    for (const auto &[key, chapter] : byChapter) {
        allSkilled += chapter.skilled;
        allOrdinary += chapter.ordinary;
        antennaSkilled += chapter.antennaSkilled;
        antennaOrdinary += chapter.antennaOrdinary;
        if (!broadcast || chapter.name.startsWith(QStringLiteral("5YD"), Qt::CaseInsensitive)) {
            basisSkilled += chapter.skilled;
            basisOrdinary += chapter.ordinary;
            basisTotal += chapter.both;
        }
        if (!key.isEmpty())
            chapters.insert(key, {chapter.skilled, chapter.ordinary});
    }

    const double smallBaseSkilled = roundHalfAway(basisSkilled);
    const double smallBaseOrdinary = roundHalfAway(basisOrdinary);
    const double subtotalSkilled = roundHalfAway(allSkilled);
    const double subtotalOrdinary = roundHalfAway(allOrdinary);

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
                smallLabourPercent = band.isEmpty() ? 0.0 : smallLabourRate(state, band);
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

    Statement writeLabour = db.prepare(QStringLiteral("UPDATE b3j SET 结算技工=?, 结算普工=? WHERE id=?"), error);
    Statement writeSmallLabour = db.prepare(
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
            writeLabour.bindAll({row.skilled, row.ordinary, row.id});
            if (!writeLabour.exec(error))
                return false;
            break;
        case B3jMainSort::SmallLabour:
            writeSmallLabour.reset();
            writeSmallLabour.bindAll({row.name, row.rate, row.rate1, row.skilled, row.ordinary, row.id});
            if (!writeSmallLabour.exec(error))
                return false;
            break;
        default:
            break;
        }
    }
    if (!transaction.commit(error))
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

bool jsb32(AppState &state, FeeTotals &totals, QString *error)
{
    Database &db = state.projectConnection;
    state.table2Dirty = true;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }
    double machines = 0, instruments = 0;
    if (!computeShiftTable(db, Tables::b3y, state.currentItemCode, &machines, error)
        || !computeShiftTable(db, Tables::b3b, state.currentItemCode, &instruments, error)
        || !transaction.commit(error))
        return false;
    totals.set(FeeTotals::MachineUse, machines);
    totals.set(FeeTotals::InstrumentUse, instruments);
    return true;
}

bool recomputeQuotaLabour(AppState &state, qint64 rowId, QString *error)
{
    // Only stored numbers count: an empty cell is 0 (quantities, unit labour)
    // or 1 (coefficients), and so is a coefficient of 0, which would
    // otherwise wipe the row's labour without the user asking for it.
    return state.projectConnection.exec(QStringLiteral(
        "UPDATE b3j SET "
        "结算技工 = (CASE WHEN typeof(数量) IN ('integer','real') THEN 数量 ELSE 0 END)"
        " * (CASE WHEN typeof(单位技工) IN ('integer','real') THEN 单位技工 ELSE 0 END)"
        " * (CASE WHEN typeof(rate) IN ('integer','real') AND rate<>0 THEN rate ELSE 1 END), "
        "结算普工 = (CASE WHEN typeof(数量) IN ('integer','real') THEN 数量 ELSE 0 END)"
        " * (CASE WHEN typeof(单位普工) IN ('integer','real') THEN 单位普工 ELSE 0 END)"
        " * (CASE WHEN typeof(rate1) IN ('integer','real') AND rate1<>0 THEN rate1 ELSE 1 END) "
        "WHERE id=?"), {rowId}, error);
}

QString itemProjectType(const AppState &state)
{
    const QVariant value = state.projectConnection.queryValue(
        QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号=? AND 变量='C' AND 编号=5 ORDER BY id LIMIT 1"),
        {state.currentItemCode});
    return value.toString().trimmed();
}

} // namespace Quadrel
