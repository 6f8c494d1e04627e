#include "engine/shifttables.h"

#include "common/staleness.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "platform/base/errortext.h"

#include <QHash>
#include <QStringList>

namespace Quadrel {

namespace {

// The transport distance and tonnage typed on a machine's lines.
struct MachineTransport
{
    QVariant distance;
    QVariant tonnage;
};

// The generated lines of 表三乙 and 表三丙, from the machine and the
// instrument consumption rows, each table numbered in the order of the quota
// rows and then of their consumption rows. One ordered read of the item's
// rows serves both tables, into a table of the connection's own, from which
// one statement writes each table's lines: a statement per line cost a
// fifth of an item's 造价计算. The read is stored in its order, so a line's
// number is its place among its table's rows there (numbering in the read
// itself, by a window, cost as much again). With tonnage, the machine lines
// take the library's tonnage of their machine, looked up once per machine.
bool rebuildLines(Database &db, const QString &item, Statement *tonnage, QString *error)
{
    // An empty consumption coefficient counts as 1 and an empty quantity as
    // 0, so a line never loses its amount to a missing value. 单位 stands
    // beside the quota row's quantity, as the form has it: the quota row's
    // unit, not the machine's 台班, which the form's heads already say.
    // A machine a quota row uses more than once (a step quota's base and
    // step both use the splicer) is one line of its summed shifts.
    if (!db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS consumedshifts (kind INTEGER, 定额编号, 项目名称, "
                                "机械编号 COLLATE NOCASE, 机械名称, 单位, 数量, shifts, 单价)"),
                 {}, error)
        || !db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS shifttonnage (code TEXT COLLATE NOCASE PRIMARY KEY, tons)"),
                    {}, error)
        || !db.exec(QStringLiteral("DELETE FROM temp.consumedshifts"), {}, error)
        || !db.exec(QStringLiteral("DELETE FROM temp.shifttonnage"), {}, error)
        || !db.exec(QStringLiteral("INSERT INTO temp.consumedshifts SELECT h.类别<>?2, j.定额编号, j.项目名称, h.材料编号, "
                                   "h.材料名称, j.单位, j.数量, sum(ifnull(h.数量,0)*ifnull(h.系数,1)), h.单价 FROM hlb h "
                                   "JOIN b3j j ON j.id=h.bh WHERE j.项目编号=?1 AND h.输出<>0 AND h.类别 IN (?2, ?3) "
                                   "GROUP BY j.id, h.类别, h.材料编号, h.材料名称, h.单价 ORDER BY 1, j.sort, min(h.id)"),
                    {item, ConsumptionKinds::machine(), ConsumptionKinds::instrument()}, error))
        return false;
    if (tonnage) {
        const QVector<QVariantList> machines = db.queryRows(
            QStringLiteral("SELECT DISTINCT 机械编号 FROM temp.consumedshifts WHERE kind=0 AND 机械编号 IS NOT NULL"), {}, error);
        if (error && !error->isEmpty())
            return false;
        Statement keep = db.prepareCached(QStringLiteral("INSERT OR IGNORE INTO temp.shifttonnage VALUES (?, ?)"), error);
        if (!keep.isValid())
            return false;
        for (const QVariantList &machine : machines) {
            tonnage->reset();
            tonnage->bind(1, machine.value(0));
            const QVariant tons = tonnage->next() ? tonnage->value(0) : QVariant();
            tonnage->reset();
            keep.reset();
            keep.bindAll({machine.value(0), tons});
            if (!keep.exec(error))
                return false;
        }
    }
    // The rows of each table, stored one after the other: the first row of
    // each, for the numbers.
    const QVector<QVariantList> firsts = db.queryRows(
        QStringLiteral("SELECT min(CASE WHEN kind=0 THEN rowid END), min(CASE WHEN kind=1 THEN rowid END) "
                       "FROM temp.consumedshifts"),
        {}, error);
    if (error && !error->isEmpty())
        return false;
    const qint64 first[2] = {firsts.value(0).value(0).toLongLong(), firsts.value(0).value(1).toLongLong()};
    const QString tables[] = {QString(Tables::b3y), QString(Tables::b3b)};
    for (int t = 0; t < 2; ++t) {
        const QString name = quoteIdentifier(tables[t]);
        if (!db.exec(QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE 项目编号=?1 AND auto<>0 AND subsort=?2"),
                     {item, ShiftSubsort::Line}, error)
            || !db.exec(QStringLiteral("INSERT INTO ") + name
                            + QStringLiteral(" (序号, 项目编号, sort, 定额编号, 项目名称, 机械编号, 机械名称, 单位, 数量, 单位数量, 单位单价, "
                                             "结算数量, 结算合价, subsort, auto, 吨位) "
                                             "SELECT l.rowid-?4, ?1, l.rowid-?4, l.定额编号, l.项目名称, l.机械编号, l.机械名称, l.单位, l.数量, "
                                             "l.shifts, l.单价, ifnull(l.数量,0)*l.shifts, "
                                             "cent(ifnull(l.数量,0)*l.shifts*ifnull(l.单价,0)), ?2, 1, ")
                            + (t == 0 ? QStringLiteral("(SELECT tons FROM temp.shifttonnage WHERE code=l.机械编号)")
                                      : QStringLiteral("NULL"))
                            + QStringLiteral(" FROM temp.consumedshifts l WHERE l.kind=?3 ORDER BY l.rowid"),
                        {item, ShiftSubsort::Line, t, first[t] - 1}, error))
            return false;
    }
    return true;
}

} // namespace

bool rebuildShiftLines(const ProjectContext &ctx, const QString &itemCode, QString *error)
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
    if (!rebuildLines(db, item, tonnage.isValid() ? &tonnage : nullptr, error))
        return false;

    if (largeMachines) {
        Statement restore = db.prepareCached(
            QStringLiteral("UPDATE b3y SET 运距=?, 吨位=? WHERE 项目编号=? AND 机械编号=?"), error);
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
    if (!rebuildShiftLines(ctx, itemCode, error) || !jsb32(ctx, itemCode, computed, error)
        || !transaction.commit(error))
        return false;
    totals = computed;
    return true;
}

} // namespace Quadrel
