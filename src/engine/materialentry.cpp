/*
 * Library lookups and consumption-list (hlb) edits for the quota rows of an item.
 * findLibraryMachine and findLibraryMaterial read the first library row with a code, by id. addjg
 * uses them to overwrite or add an hlb row under a b3j row, then marks the machine and/or material
 * tables stale. newcjid decides whether an edited material keeps its base code or needs a variant
 * code.
 */
#include "engine/materialentry.h"

#include "common/rowkinds.h"
#include "common/staleness.h"
#include "libraries/codeseries.h"
#include "platform/base/errortext.h"

namespace Quadrel {

bool findLibraryMachine(const Database &library, const QString &code, LibraryMachine *machine)
{
    // Among duplicate codes the lowest id wins; with no row, machine is left untouched.
    const QVector<QVariantList> rows = library.queryRows(
        QStringLiteral("SELECT 机械编号, 机械名称, 单位, 台班单价, 备注 FROM jxk WHERE 机械编号 = ? ORDER BY id LIMIT 1"),
        {code});
    if (rows.isEmpty())
        return false;
    const QVariantList &row = rows.first();
    *machine = {row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), row.value(3).toDouble(),
                row.value(4).toString()};
    return true;
}

bool entersVatRate(const Edition &edition)
{
    // Both the layout and the library edition must be of the VAT kind.
    return edition.isVatLayout() && edition.isVatEraLibrary();
}

bool findLibraryMaterial(const Database &library, const QString &code, bool withRate, LibraryMaterial *material)
{
    // clk is searched before clk_yh, and the first table holding the code wins.
    for (const char *table : {"clk", "clk_yh"}) {
        // The rate is read only from a table that has the column; otherwise NULL is selected in
        // its place.
        const bool rate = withRate && library.hasColumn(QLatin1String(table), QStringLiteral("税率"));
        const QVector<QVariantList> rows = library.queryRows(
            QStringLiteral("SELECT 材料编号, 材料名称, 规格程式, 单位, 单价, type, ")
                + (rate ? QStringLiteral("税率") : QStringLiteral("NULL")) + QStringLiteral(" FROM ")
                + QLatin1String(table) + QStringLiteral(" WHERE 材料编号 = ? ORDER BY id LIMIT 1"),
            {code});
        if (rows.isEmpty())
            continue;
        const QVariantList &row = rows.first();
        material->code = row.value(0).toString();
        material->name = row.value(1).toString();
        material->modelSize = row.value(2).toString();
        material->unit = row.value(3).toString();
        material->price = row.value(4).toDouble();
        material->category = categoryName(row.value(5).toInt());
        // With withRate set but no column in that table, NULL converts to 0.0, so rate is 0 rather
        // than empty.
        material->rate = withRate ? QVariant(row.value(6).toDouble()) : QVariant();
        return true;
    }
    return false;
}

bool addjg(const ProjectContext &ctx, const QString &itemCode, ResourceKind kind, qint64 quotaRowId,
           const QString &replacedCode, const QString &cjid, QString *error)
{
    Database &db = ctx.project;
    const QString item = itemCode;
    const bool machine = kind == ResourceKind::Machine;
    bool found = false;
    // A quota row of another item, or one that is gone, returns true with nothing written.
    db.queryValue(QStringLiteral("SELECT id FROM b3j WHERE id = ? AND 项目编号 = ?"), {quotaRowId, item}, &found);
    if (!found)
        return true;

    // The consumption row's new values, from the library.
    QString columns;
    QVariantList values;
    if (machine) {
        LibraryMachine m;
        // A code unknown to the library likewise returns true without writing.
        if (!findLibraryMachine(ctx.library, cjid, &m))
            return true;
        // A machine has no 规格程式: one that replaces a material keeps none.
        columns = QStringLiteral("输出, 材料编号, 材料名称, 规格程式, 单位, 单价, 类别");
        // Machines are written with 输出 true and their kind in 类别; 输出 later tells the replaced
        // row's kind apart.
        values = {true, m.code, m.name, QString(), m.unit, m.price, m.kind};
    } else {
        // The rate is written only when the edition enters rates and hlb can hold them.
        const bool withRate = entersVatRate(ctx.edition) && db.hasColumn(QStringLiteral("hlb"), QStringLiteral("税率"));
        LibraryMaterial m;
        if (!findLibraryMaterial(ctx.library, cjid, withRate, &m))
            return true;
        columns = QStringLiteral("输出, 材料编号, 材料名称, 规格程式, 单位, 单价, 类别, 来源");
        // The default source is derived from the library category.
        values = {false, m.code, m.name, m.modelSize, m.unit, m.price, m.category, defaultSourceForCategory(m.category)};
        if (withRate) {
            columns += QStringLiteral(", 税率");
            values.append(m.rate);
        }
    }

    Transaction transaction(db);
    QString failure;
    // With no replacedCode the library row is always added; otherwise the first matching row under
    // bh is overwritten.
    const QVector<QVariantList> replaced = replacedCode.isEmpty()
        ? QVector<QVariantList>()
        : db.queryRows(QStringLiteral("SELECT id, 输出 FROM hlb WHERE bh = ? AND 项目编号 = ? AND 材料编号 = ? "
                                      "ORDER BY id LIMIT 1"),
                       {quotaRowId, item, replacedCode}, &failure);
    if (!failure.isEmpty()) {
        setFirstError(error, failure);
        return false;
    }
    // UPDATE and INSERT take their column names from the same list, so values stay in step; for a
    // machine, seven assignments come first and the row id is bound last.
    const QStringList names = columns.split(QStringLiteral(", "));
    if (!replaced.isEmpty()) {
        QString assignments;
        for (const QString &name : names)
            assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) + name + QStringLiteral(" = ?");
        QVariantList all = values;
        all.append(replaced.first().value(0));
        if (!db.exec(QStringLiteral("UPDATE hlb SET ") + assignments + QStringLiteral(" WHERE id = ?"), all, error))
            return false;
    } else {
        QString marks;
        for (int i = 0; i < names.size(); ++i)
            marks += QStringLiteral(", ?");
        // A new row starts with 系数 1 and 数量 0 ahead of the library values, which is why there are
        // four fixed placeholders.
        QVariantList all {item, quotaRowId, 1.0, 0.0};
        all += values;
        if (!db.exec(QStringLiteral("INSERT INTO hlb (项目编号, bh, 系数, 数量, ") + columns
                         + QStringLiteral(") VALUES (?, ?, ?, ?") + marks + QStringLiteral(")"),
                     all, error))
            return false;
    }
    // Whichever kind the list gained or lost, its table is now stale.
    const bool replacedMachine = !replaced.isEmpty() && replaced.first().value(1).toBool();
    // When a machine replaces a material, both Machines and Materials are marked stale.
    const bool replacedMaterial = !replaced.isEmpty() && !replaced.first().value(1).toBool();
    Staleness staleness(db);
    if ((machine || replacedMachine) && !staleness.mark(StaleKind::Machines, error))
        return false;
    if ((!machine || replacedMaterial) && !staleness.mark(StaleKind::Materials, error))
        return false;
    return transaction.commit(error);
}

QString materialDescription(const QString &name, const QString &spec)
{
    // An empty spec leaves just the name, without a trailing space.
    return QString(name + QLatin1Char(' ') + spec).trimmed();
}

QString newcjid(const Database &project, const QString &itemCode, qint64 bh, QString &cjid, const QString &mc,
                double dj, QString *error)
{
    // cjid is cut in place to its base, so "C001-2" becomes "C001" for the caller too.
    cjid = cjid.section(QLatin1Char('-'), 0, 0);
    const Database &db = project;
    const QString item = itemCode;
    QString failure;
    // The row with id bh is excluded, so the row being edited is never compared with itself.
    const QVector<QVariantList> sameBase = db.queryRows(
        QStringLiteral("SELECT 材料名称, 规格程式, 单价 FROM hlb WHERE 项目编号 = ? AND id <> ? AND 材料编号 = ?"),
        {item, bh, cjid}, &failure);
    if (!failure.isEmpty()) {
        setFirstError(error, failure);
        return QString();
    }
    const QString wanted = mc.trimmed();
    for (const QVariantList &row : sameBase) {
        // A row with the same trimmed description and exactly the same price keeps the base code;
        // otherwise nextVariantCode picks a new one.
        if (materialDescription(row.value(0).toString(), row.value(1).toString()) == wanted
            && row.value(2).toDouble() == dj)
            return cjid;
    }
    return nextVariantCode(db, item, cjid, bh, error);
}

} // namespace Quadrel
