#include "engine/shifttables.h"

#include "common/staleness.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "platform/base/errortext.h"
#include "platform/numbers/rounding.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <QStringList>

#include <algorithm>

namespace Quadrel {

namespace {

// The transport distance and tonnage typed on a machine's lines.
struct MachineTransport
{
    QVariant distance;
    QVariant tonnage;
};

// SQLite's NOCASE folds only the ASCII letters.
char16_t foldedAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// A machine's code as NOCASE tells codes apart, for the keys of the
// machines looked up or typed.
QString foldedAscii(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded)
        c = QChar(foldedAscii(c.unicode()));
    return folded;
}

bool equalFoldingAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldedAscii(a[i].unicode()) != foldedAscii(b[i].unicode()))
            return false;
    }
    return true;
}

bool isNumber(const QVariant &value)
{
    const int type = value.metaType().id();
    return type == QMetaType::LongLong || type == QMetaType::Double;
}

// Whether two values fall in one group as GROUP BY tells values apart:
// numbers by their value, texts by their characters (the ASCII letters
// folded where the column is NOCASE), NULL with NULL.
bool sameInGroup(const QVariant &a, const QVariant &b, bool folded)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumber(a) || isNumber(b))
        return isNumber(a) && isNumber(b) && a.toDouble() == b.toDouble();
    if (folded && a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString)
        return equalFoldingAscii(a.toString(), b.toString());
    return a == b;
}

// How ORDER BY puts two values of a column with the BINARY collation in
// order: NULL first, then numbers by value, texts by their bytes, blobs.
int compareAsSqlite(const QVariant &a, const QVariant &b)
{
    const auto rank = [](const QVariant &v) {
        return v.isNull() ? 0 : isNumber(v) ? 1 : v.metaType().id() == QMetaType::QString ? 2 : 3;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        if (a.metaType().id() == QMetaType::LongLong && b.metaType().id() == QMetaType::LongLong)
            return a.toLongLong() < b.toLongLong() ? -1 : a.toLongLong() > b.toLongLong() ? 1 : 0;
        return a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
    }
    const QByteArray x = ra == 2 ? a.toString().toUtf8() : a.toByteArray();
    const QByteArray y = ra == 2 ? b.toString().toUtf8() : b.toByteArray();
    return x < y ? -1 : x > y ? 1 : 0;
}

// One generated line: a quota row's use of one machine or instrument.
struct ShiftLine
{
    QVariant quotaCode, quotaName, unit, quantity; // the quota row's
    QVariant code, name, price;                    // the machine's, from its first consumption row
    double quantityValue = 0, priceValue = 0;      // as SQLite's arithmetic reads the two
    double shifts = 0;
    QVariant tonnage;
    QVariant rowOrder;     // the quota row's sort
    qint64 firstUse = 0;   // the first consumption row's id

    double settledShifts() const { return quantityValue * shifts; }
    double settledAmount() const { return roundHalfAway(quantityValue * shifts * priceValue, 2); }
};

// The lines of 表三乙 (0) and 表三丙 (1), each in the order of the quota rows
// and then of their consumption rows. An empty consumption coefficient
// counts as 1 and an empty quantity as 0, so a line never loses its amount
// to a missing value. 单位 stands beside the quota row's quantity, as the
// form has it: the quota row's unit, not the machine's 台班, which the
// form's heads already say. A machine a quota row uses more than once (a
// step quota's base and step both use the splicer) is one line of its
// summed shifts. With tonnage, the machine lines take the library's
// tonnage of their machine, looked up once per machine.
bool consumedLines(Database &db, const QString &item, Statement *tonnage, QVector<ShiftLine> (&lines)[2],
                   QString *error)
{
    Statement read = db.prepareCached(
        QStringLiteral("SELECT j.id, h.类别<>?2, j.定额编号, j.项目名称, j.单位, j.数量, ifnull(j.数量,0)*1, h.材料编号, "
                       "h.材料名称, ifnull(h.数量,0)*ifnull(h.系数,1), h.单价, ifnull(h.单价,0)*1, j.sort, h.id "
                       "FROM hlb h JOIN b3j j ON j.id=h.bh WHERE j.项目编号=?1 AND h.输出<>0 AND h.类别 IN (?2, ?3)"),
        error);
    if (!read.isValid())
        return false;
    read.bindAll({item, ConsumptionKinds::machine(), ConsumptionKinds::instrument()});
    // Rows come by quota row and, within one, in the order of its
    // consumption rows, which is the order a line sums its shifts in; the
    // lines are put in order after (sorting the read itself cost more than
    // the rest of it on a long item).
    QHash<qint64, QVarLengthArray<int, 4>> linesOfRow[2];
    while (read.next()) {
        const int kind = read.integer(1) != 0 ? 1 : 0;
        const QVariant code = read.value(7);
        const QVariant name = read.value(8);
        const QVariant price = read.value(10);
        QVarLengthArray<int, 4> &ofRow = linesOfRow[kind][read.integer(0)];
        int found = -1;
        for (int index : ofRow) {
            const ShiftLine &line = lines[kind].at(index);
            if (sameInGroup(line.code, code, true) && sameInGroup(line.name, name, true)
                && sameInGroup(line.price, price, false)) {
                found = index;
                break;
            }
        }
        if (found < 0) {
            ShiftLine line;
            line.quotaCode = read.value(2);
            line.quotaName = read.value(3);
            line.unit = read.value(4);
            line.quantity = read.value(5);
            line.quantityValue = read.number(6);
            line.code = code;
            line.name = name;
            line.price = price;
            line.priceValue = read.number(11);
            line.rowOrder = read.value(12);
            line.firstUse = read.integer(13);
            found = int(lines[kind].size());
            ofRow.append(found);
            lines[kind].append(line);
        }
        ShiftLine &line = lines[kind][found];
        line.shifts += read.number(9);
        line.firstUse = std::min(line.firstUse, read.integer(13));
    }
    if (!read.errorString().isEmpty()) {
        setError(error, read.errorString());
        return false;
    }
    // In the order of the quota rows, then of the first consumption row.
    for (QVector<ShiftLine> &table : lines) {
        std::sort(table.begin(), table.end(), [](const ShiftLine &a, const ShiftLine &b) {
            const int order = compareAsSqlite(a.rowOrder, b.rowOrder);
            return order != 0 ? order < 0 : a.firstUse < b.firstUse;
        });
    }
    if (!tonnage)
        return true;
    QHash<QString, QVariant> tons;
    for (ShiftLine &line : lines[0]) {
        if (line.code.isNull())
            continue;
        const QString machine = foldedAscii(line.code.toString());
        auto known = tons.constFind(machine);
        if (known == tons.constEnd()) {
            tonnage->reset();
            tonnage->bind(1, line.code);
            known = tons.insert(machine, tonnage->next() ? tonnage->value(0) : QVariant());
            tonnage->reset();
        }
        line.tonnage = *known;
    }
    return true;
}

// Whether column of the read row holds what binding expected to a text
// (or a number) column stores. Only the certain cases count as the same: a
// value SQLite would have to convert counts as changed and is written.
bool holdsText(const Statement &row, int column, const QVariant &expected)
{
    if (expected.isNull())
        return row.isNull(column);
    return expected.metaType().id() == QMetaType::QString && row.holdsText(column, expected.toString());
}

bool holdsNumber(const Statement &row, int column, const QVariant &expected)
{
    if (expected.isNull())
        return row.isNull(column);
    const int type = expected.metaType().id();
    return (type == QMetaType::Double || type == QMetaType::LongLong) && row.holdsNumber(column)
        && row.number(column) == expected.toDouble();
}

// Whether the generated lines table holds for the item are, value for
// value, those it would be written: an unchanged item's lines are then left
// as they are, and its pages unwritten. The distance and tonnage of the
// machines in typed are left out: the typed values go on their lines after;
// so are the settled amounts when the lines are settled after.
bool holdsLines(Database &db, const QString &table, const QString &item, const QVector<ShiftLine> &lines,
                const QSet<QString> &typed, bool settledAfter, bool &same, QString *error)
{
    Statement stored = db.prepareCached(
        QStringLiteral("SELECT 序号, 项目编号, sort, 定额编号, 项目名称, 机械编号, 机械名称, 单位, 数量, 单位数量, 单位单价, "
                       "结算数量, 结算合价, auto, 吨位, 运距, 备注 FROM ")
            + quoteIdentifier(table) + QStringLiteral(" WHERE 项目编号=?1 AND auto<>0 AND subsort=?2 ORDER BY id"),
        error);
    if (!stored.isValid())
        return false;
    stored.bindAll({item, ShiftSubsort::Line});
    same = true;
    int count = 0;
    while (same && stored.next()) {
        if (count == lines.size()) {
            same = false;
            break;
        }
        const ShiftLine &line = lines.at(count++);
        same = holdsText(stored, 0, QString::number(count)) && holdsText(stored, 1, item)
            && holdsNumber(stored, 2, qint64(count)) && holdsText(stored, 3, line.quotaCode)
            && holdsText(stored, 4, line.quotaName) && holdsText(stored, 5, line.code)
            && holdsText(stored, 6, line.name) && holdsText(stored, 7, line.unit)
            && holdsNumber(stored, 8, line.quantity) && holdsNumber(stored, 9, line.shifts)
            && holdsNumber(stored, 10, line.price)
            && (settledAfter
                || (holdsNumber(stored, 11, line.settledShifts()) && holdsNumber(stored, 12, line.settledAmount())))
            && holdsNumber(stored, 13, qint64(1))
            && holdsText(stored, 16, QVariant());
        if (same
            && !(!typed.isEmpty() && line.code.metaType().id() == QMetaType::QString
                 && typed.contains(foldedAscii(line.code.toString()))))
            same = holdsNumber(stored, 14, line.tonnage) && stored.isNull(15);
    }
    if (!stored.errorString().isEmpty()) {
        setError(error, stored.errorString());
        return false;
    }
    same = same && count == lines.size();
    return true;
}

// The values of a line, numbered for the place of the line in a statement
// that writes several.
constexpr int ValuesPerLine = 15;

QString insertLinesSql(const QString &name, int lines)
{
    // The same few texts for every item computed: each made once a thread
    // (a batch's runs to some thousand characters).
    thread_local QHash<QPair<QString, int>, QString> made;
    QString &kept = made[qMakePair(name, lines)];
    if (!kept.isEmpty())
        return kept;
    QString &sql = kept;
    sql = QStringLiteral("INSERT INTO ") + name
        + QStringLiteral(" (序号, 项目编号, sort, 定额编号, 项目名称, 机械编号, 机械名称, 单位, 数量, 单位数量, 单位单价, "
                         "结算数量, 结算合价, subsort, auto, 吨位) VALUES ");
    for (int line = 0; line < lines; ++line) {
        sql += line ? QStringLiteral(", (") : QStringLiteral("(");
        for (int value = 1; value <= ValuesPerLine; ++value) {
            if (value == ValuesPerLine)
                sql += QStringLiteral("1, ");   // auto
            sql += QLatin1Char('?') + QString::number(line * ValuesPerLine + value)
                + (value < ValuesPerLine ? QStringLiteral(", ") : QStringLiteral(")"));
        }
    }
    return sql;
}

void bindLine(Statement &insert, int place, int number, const QString &item, const ShiftLine &line)
{
    const int at = place * ValuesPerLine;
    insert.bindText(at + 1, QString::number(number));
    insert.bindText(at + 2, item);
    insert.bindInteger(at + 3, number);
    insert.bind(at + 4, line.quotaCode);
    insert.bind(at + 5, line.quotaName);
    insert.bind(at + 6, line.code);
    insert.bind(at + 7, line.name);
    insert.bind(at + 8, line.unit);
    insert.bind(at + 9, line.quantity);
    insert.bindNumber(at + 10, line.shifts);
    insert.bind(at + 11, line.price);
    insert.bindNumber(at + 12, line.settledShifts());
    insert.bindNumber(at + 13, line.settledAmount());
    insert.bindInteger(at + 14, ShiftSubsort::Line);
    insert.bind(at + 15, line.tonnage);
}

bool writeLines(Database &db, const QString &table, const QString &item, const QVector<ShiftLine> &lines,
                QString *error)
{
    const QString name = quoteIdentifier(table);
    if (!db.exec(QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE 项目编号=?1 AND auto<>0 AND subsort=?2"),
                 {item, ShiftSubsort::Line}, error))
        return false;
    // Lines go a batch to a statement, the rest one by one: a statement per
    // line cost twice as much a line as one statement for them all.
    constexpr int Batch = 32;
    const QString batch = lines.size() >= Batch ? insertLinesSql(name, Batch) : QString();
    const QString single = insertLinesSql(name, 1);
    for (int first = 0; first < lines.size();) {
        const int count = lines.size() - first >= Batch ? Batch : 1;
        Statement insert = db.prepareCached(count == Batch ? batch : single, error);
        if (!insert.isValid())
            return false;
        for (int place = 0; place < count; ++place)
            bindLine(insert, place, first + place + 1, item, lines.at(first + place));
        if (!insert.exec(error))
            return false;
        first += count;
    }
    return true;
}

} // namespace

bool rebuildShiftLines(const ProjectContext &ctx, const QString &itemCode, bool settledAfter, QString *error)
{
    Database &db = ctx.project;
    const QString item = itemCode;
    const bool largeMachines = ctx.edition.standardCode == QStringLiteral("#3");

    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }

    QHash<QString, MachineTransport> typed;
    QStringList typedOrder;
    if (largeMachines) {
        Statement read = db.prepareCached(QStringLiteral(
            "SELECT 机械编号, 运距, 吨位 FROM b3y WHERE 项目编号=? AND (运距>0 OR 吨位>0) ORDER BY id"), error);
        if (!read.isValid())
            return false;
        read.bindAll({item});
        while (read.next()) {
            const QString code = read.value(0).toString();
            if (code.isEmpty())
                continue;
            if (!typed.contains(code))
                typedOrder.append(code);
            typed.insert(code, {read.value(1), read.value(2)});
        }
        if (!read.errorString().isEmpty()) {
            setError(error, read.errorString());
            return false;
        }
    }

    // The library's tonnage of each machine goes on its new lines, then what
    // the user had typed for that machine on top of it.
    Statement tonnage;
    if (largeMachines)
        tonnage = ctx.library.prepareCached(
            QStringLiteral("SELECT 吨位 FROM jxk WHERE 机械编号=? ORDER BY id LIMIT 1"));
    QVector<ShiftLine> lines[2];
    if (!consumedLines(db, item, tonnage.isValid() ? &tonnage : nullptr, lines, error))
        return false;
    QSet<QString> typedCodes;
    for (const QString &code : std::as_const(typedOrder))
        typedCodes.insert(foldedAscii(code));
    const QString tables[] = {QString(Tables::b3y), QString(Tables::b3b)};
    for (int t = 0; t < 2; ++t) {
        bool same = false;
        if (!holdsLines(db, tables[t], item, lines[t], typedCodes, settledAfter, same, error)
            || (!same && !writeLines(db, tables[t], item, lines[t], error)))
            return false;
    }

    if (largeMachines) {
        // A line that already holds the typed values is not written again.
        Statement restore = db.prepareCached(
            QStringLiteral("UPDATE b3y SET 运距=?1, 吨位=?2 WHERE 项目编号=?3 AND 机械编号=?4 "
                           "AND (运距 IS NOT ?1 OR 吨位 IS NOT ?2)"),
            error);
        if (!restore.isValid())
            return false;
        for (const QString &code : typedOrder) {
            const MachineTransport &transport = typed.value(code);
            restore.reset();
            restore.bindAll({transport.distance, transport.tonnage, item, code});
            if (!restore.exec(error))
                return false;
        }
    }

    return Staleness(db).clear(StaleKind::Machines, error) && transaction.commit(error);
}

bool rejxb(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
{
    Transaction transaction(ctx.project);
    if (!transaction.isActive()) {
        setError(error, ctx.project.errorString());
        return false;
    }
    FeeTotals computed = totals;
    if (!rebuildShiftLines(ctx, itemCode, false, error) || !jsb32(ctx, itemCode, computed, error)
        || !transaction.commit(error))
        return false;
    totals = computed;
    return true;
}

} // namespace Quadrel
