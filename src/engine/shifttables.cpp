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
// rows serves both tables. With tonnage, each machine line is written with
// the library's tonnage of its machine, looked up once per machine.
bool rebuildLines(Database &db, const QString &item, Statement *tonnage, QString *error)
{
    const QString tables[] = {QString(Tables::b3y), QString(Tables::b3b)};
    for (const QString &table : tables) {
        if (!db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table)
                         + QStringLiteral(" WHERE 项目编号=? AND auto<>0 AND subsort=?"),
                     {item, ShiftSubsort::Line}, error))
            return false;
    }
    // An empty consumption coefficient counts as 1 and an empty quantity as
    // 0, so a line never loses its amount to a missing value. 单位 stands
    // beside the quota row's quantity, as the form has it: the quota row's
    // unit, not the machine's 台班, which the form's heads already say.
    // A machine a quota row uses more than once (a step quota's base and
    // step both use the splicer) is one line of its summed shifts.
    Statement rows = db.prepareCached(QStringLiteral(
        "SELECT h.类别=?2, j.定额编号, j.项目名称, h.材料编号, h.材料名称, j.单位, j.数量, "
        "sum(ifnull(h.数量,0)*ifnull(h.系数,1)), h.单价 FROM hlb h JOIN b3j j ON j.id=h.bh "
        "WHERE j.项目编号=?1 AND h.输出<>0 AND h.类别 IN (?2, ?3) "
        "GROUP BY j.id, h.类别, h.材料编号, h.材料名称, h.单价 ORDER BY j.sort, min(h.id)"), error);
    Statement inserts[2];
    for (int t = 0; t < 2; ++t) {
        inserts[t] = db.prepareCached(
            QStringLiteral("INSERT INTO ") + quoteIdentifier(tables[t])
                + QStringLiteral(" (序号, 项目编号, sort, 定额编号, 项目名称, 机械编号, 机械名称, 单位, 数量, 单位数量, "
                                 "单位单价, 结算数量, 结算合价, subsort, auto, 吨位) VALUES (?1, ?2, ?1, ?3, ?4, ?5, ?6, ?7, "
                                 "?8, ?9, ?10, ifnull(?8,0)*?9, cent(ifnull(?8,0)*?9*ifnull(?10,0)), ?11, 1, ?12)"),
            error);
        if (!inserts[t].isValid())
            return false;
    }
    if (!rows.isValid())
        return false;
    rows.bindText(1, item);
    rows.bindText(2, ConsumptionKinds::machine());
    rows.bindText(3, ConsumptionKinds::instrument());
    QHash<QString, QVariant> tonnages;
    qint64 numbers[2] = {0, 0};
    while (rows.next()) {
        const int t = rows.integer(0) != 0 ? 0 : 1;
        Statement &insert = inserts[t];
        insert.bindInteger(1, ++numbers[t]);
        insert.bindText(2, item);
        for (int column = 1; column <= 8; ++column)
            insert.bindColumn(column + 2, rows, column);
        insert.bindInteger(11, ShiftSubsort::Line);
        if (t == 0 && tonnage && !rows.isNull(3)) {
            const QString code = rows.text(3);
            auto known = tonnages.constFind(code);
            if (known == tonnages.constEnd()) {
                tonnage->reset();
                tonnage->bindText(1, code);
                known = tonnages.insert(code, tonnage->next() ? tonnage->value(0) : QVariant());
                tonnage->reset();
            }
            insert.bind(12, *known);
        } else {
            insert.bindNull(12);
        }
        if (!insert.exec(error))
            return false;
    }
    if (!rows.errorString().isEmpty()) {
        setError(error, rows.errorString());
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
