/*
 * Brings an open project database from the format version in its xtxx 版本 row up the version chain,
 * all inside one transaction. inspectProjectUpgrade reads the version and asks planProjectUpgrade
 * which steps it needs. upgradeProject then runs the schema steps, the lookup indexes and the data
 * conversions: the instrument copy, the consumption lists through addrcj, the fee parent links
 * through sjfyb and the VAT rate. It writes the new version last and rolls everything back on any
 * failure. Afterwards describeFile reports the VAT mode and whether hlb exists, and the AppState
 * overload copies both into the state.
 */
#include "projectfiles/projectupgrade.h"

#include "platform/base/errortext.h"
#include "projectfiles/applyvatrate.h"
#include "projectfiles/projectschema.h"

namespace Quadrel {

namespace {

const QString kVersionRow = QStringLiteral("版本");
const QString kVatMode = QStringLiteral("营改增");

QString missingProcedureMessage(const QString &name)
{
    return QStringLiteral("升级工程文件格式需要的计算过程[") + name + QStringLiteral("]不可用！");
}

// The version as the file holds it; found tells whether it has the row.
QString readVersion(const Database &project, bool *found)
{
    // Only the first 版本 row by id counts, and trimming lets a stored " 5 " match the exact
    // comparisons in planProjectUpgrade.
    return project
        .queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc = ? ORDER BY id LIMIT 1"), {kVersionRow}, found)
        .toString()
        .trimmed();
}

bool writeVersion(Database &project, const QString &version, QString *error)
{
    if (!project.exec(QStringLiteral("UPDATE xtxx SET nr = ? WHERE mc = ?"), {version, kVersionRow}, error))
        return false;
    // If the UPDATE touched no row, the file had no 版本 row yet, so one is inserted instead.
    if (project.changes() > 0)
        return true;
    return project.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES (?, ?)"), {kVersionRow, version}, error);
}

QStringList columnsWithoutKey(const Database &db, const QString &table)
{
    QStringList columns = db.tableColumns(table);
    // Dropping id lets the INSERT … SELECT in CopyInstrumentRows leave b3b's key to b3b instead of
    // reusing b3y's.
    columns.removeIf([](const QString &name) { return name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0; });
    return columns;
}

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(quoteIdentifier(name));
    return quoted.join(QStringLiteral(", "));
}

bool hasRows(const Database &db, const QString &table)
{
    bool found = false;
    // The table name goes through quoteIdentifier because it is spliced into the SQL text; found
    // tells whether any row came back.
    db.queryValue(QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(table) + QStringLiteral(" LIMIT 1"), {}, &found);
    return found;
}

// State of the file as it is now, for the opening that goes on with it.
void describeFile(const Database &project, UpgradeResult *result)
{
    bool found = false;
    // Only a version of exactly "6" counts as VAT mode; the found flag is not used.
    result->vatMode = readVersion(project, &found) == QLatin1String("6") ? kVatMode : QString();
    result->hasConsumptionList = project.hasTable(QStringLiteral("hlb"));
}

} // namespace

UpgradePlan planProjectUpgrade(const QString &version, bool vatEraLibrary)
{
    UpgradePlan plan;
    plan.fromVersion = version;
    QString current = version;
    // Example: an empty version sets createConsumptionList and falls into the "2.5" block, which
    // sets A, B and C and moves on to "5". With vatEraLibrary it then reaches "6" with D, giving
    // fromVersion "" and toVersion "6". A version of "6" or any unknown string passes every test,
    // so changesFile() is false.
    if (current.isEmpty()) {
        plan.createConsumptionList = true;
        current = QStringLiteral("2.5");
    }
    if (current == QLatin1String("2.5")) {
        current = QStringLiteral("5");
        plan.copyInstruments = plan.rebuildConsumption = plan.feeParentLinks = true;
    }
    // This block cannot fire after the 2.5 block, because that block has already moved current to
    // "5".
    if (current == QLatin1String("3")) {
        current = QStringLiteral("5");
        plan.rebuildConsumption = plan.feeParentLinks = true;
    }
    if (current == QLatin1String("4")) {
        current = QStringLiteral("5");
        plan.feeParentLinks = true;
    }
    if (current == QLatin1String("5") && vatEraLibrary) {
        current = QStringLiteral("6");
        plan.vatLayout = true;
    }
    plan.toVersion = current;
    return plan;
}

bool UpgradeProjectV25(Database &project, QString *error)
{
    return ensureProjectSchema(project, QStringLiteral("2.5"), error);
}

bool UpgradeProjectColumns(Database &project, QString *error)
{
    // Format 4 is where 系数 and 机械编号 come in; the schema adds exactly
    // what a file lacks of it, with 系数 defaulting to 1 for existing lines.
    return ensureProjectSchema(project, QStringLiteral("4"), error);
}

bool CopyInstrumentRows(Database &project, const Database &library, QString *error)
{
    // The library is checked before anything is read, since the jxk lookup below needs it.
    if (!library.isOpen()) {
        setError(error, QStringLiteral("没有打开定额库"));
        return false;
    }
    const QStringList sourceColumns = columnsWithoutKey(project, QStringLiteral("b3y"));
    const QStringList targetColumns = columnsWithoutKey(project, QStringLiteral("b3b"));
    // The copy goes by position; tables that differ would scramble the rows.
    if (sourceColumns.size() != targetColumns.size()) {
        setError(error, QStringLiteral("表三乙(b3y)与表三丙(b3b)的字段不一致"));
        return false;
    }
    const auto rows = project.queryRows(
        QStringLiteral("SELECT id, 机械名称 FROM b3y WHERE subsort = 1 ORDER BY id"), {}, error);
    Statement lookup = library.prepare(
        QStringLiteral("SELECT 备注 FROM jxk WHERE 机械名称 = ? ORDER BY id LIMIT 1"), error);
    if (!lookup.isValid())
        return false;
    const QString insert = QStringLiteral("INSERT INTO b3b (") + quotedList(targetColumns) + QStringLiteral(") SELECT ")
                           + quotedList(sourceColumns) + QStringLiteral(" FROM b3y WHERE id = ?");
    for (const QVariantList &row : rows) {
        // A single prepared lookup serves every row; reset clears the previous row's result before
        // the new name is bound.
        lookup.reset();
        lookup.bind(1, row.value(1));
        // A machine name that has no jxk row, or whose first row's 备注 is anything but exactly 仪表费,
        // is not copied.
        const bool instrument = lookup.next() && lookup.value(0).toString() == QStringLiteral("仪表费");
        if (instrument && !project.exec(insert, {row.value(0)}, error))
            return false;
    }
    return true;
}

bool RebuildConsumptionLists(Database &project, const AddrcjHook &addrcj, QString *error)
{
    const auto rows = project.queryRows(
        QStringLiteral("SELECT id, 项目编号, 定额编号1 FROM b3j WHERE 定额编号1 IS NOT NULL AND 定额编号1 <> '' "
                       "ORDER BY 项目编号, id"),
        {}, error);
    for (const QVariantList &row : rows) {
        bool hasLines = false;
        // A row that already has lines in hlb is skipped, so lines entered by hand are kept and
        // not doubled.
        project.queryValue(QStringLiteral("SELECT 1 FROM hlb WHERE bh = ? LIMIT 1"), {row.value(0)}, &hasLines);
        if (hasLines)
            continue;
        // The hook is only required once some row needs lines, so a file with no such rows
        // upgrades without addrcj.
        if (!addrcj) {
            setError(error, missingProcedureMessage(QStringLiteral("addrcj")));
            return false;
        }
        if (!addrcj(0, row.value(1).toString(), row.value(0).toLongLong(), row.value(2).toString(), 1, 1, error))
            return false;
    }
    return true;
}

bool applyLibraryVatRate(Database &project, const Database &library, const QString &editionFamily, QString *error)
{
    bool found = false;
    const QVariant rate = library.queryValue(
        QStringLiteral("SELECT 费率 FROM feilv WHERE MainIndex = ? ORDER BY id LIMIT 1"), {QStringLiteral("税金")},
        &found);
    // A missing or null rate is not a failure: the upgrade goes on without applying any rate.
    if (!found || rate.isNull())
        return true;
    // The whole project moves to the VAT layout, so every unit item gets the
    // rate, not only the one that happens to be current.
    const auto items = project.queryRows(
        QStringLiteral("SELECT 项目编号 FROM gcxx WHERE length(索引) > 4 AND 项目编号 <> '' ORDER BY 索引"), {}, error);
    for (const QVariantList &item : items) {
        // The loop stops at the first failure; what earlier items received is undone by the
        // caller's rollback.
        if (!ApplyVatRate(project, library, editionFamily, item.value(0).toString(), rate.toDouble(), error))
            return false;
    }
    return true;
}

UpgradeResult inspectProjectUpgrade(const Database &project, bool vatEraLibrary)
{
    UpgradeResult result;
    bool hasVersionRow = false;
    result.plan = planProjectUpgrade(readVersion(project, &hasVersionRow), vatEraLibrary);
    // Missing indexes are planned apart from the version, so a current file can still get them.
    result.plan.lookupIndexes = !hasProjectIndexes(project);
    describeFile(project, &result);
    return result;
}

bool upgradeProject(Database &project, const Database &library, const QString &editionFamily, bool vatEraLibrary,
                    const UpgradeHooks &hooks, UpgradeResult *result, QString *error)
{
    UpgradeResult local;
    UpgradeResult &out = result ? *result : local;
    // The result is filled even when nothing runs, so callers always see the plan and the file's
    // state.
    out = inspectProjectUpgrade(project, vatEraLibrary);
    const UpgradePlan &plan = out.plan;
    // Nothing to do: no transaction is opened and the file is left untouched.
    if (!plan.changesFile() && !plan.createConsumptionList && !plan.lookupIndexes)
        return true;

    // A step's name is recorded only when it succeeds, and its result is passed on so the next
    // step's guard stops the chain.
    const auto step = [&out](const char *name, bool ok) {
        if (ok)
            out.steps.append(QString::fromLatin1(name));
        return ok;
    };
    bool ok = true;
    {
        // The transaction's scope ends before describeFile runs, so the file is read again after a
        // commit or rollback.
        Transaction transaction(project);
        ok = transaction.isActive();
        if (!ok)
            setError(error, project.isOpen() ? project.errorString() : QStringLiteral("数据库没有打开"));

        // Schema first, so that every conversion finds the columns it writes.
        if (ok && plan.createConsumptionList)
            ok = step("UpgradeProjectV25", UpgradeProjectV25(project, error));
        if (ok && plan.rebuildConsumption)
            ok = step("UpgradeProjectColumns", UpgradeProjectColumns(project, error));
        if (ok && plan.feeParentLinks)
            ok = step("B5j.base", ensureProjectSchema(project, QStringLiteral("5"), error));
        if (ok && plan.vatLayout)
            ok = step("AddVatColumns", AddVatColumns(project, error));
        // After every schema step: an index needs the columns it is on.
        if (ok && (plan.lookupIndexes || plan.changesFile() || plan.createConsumptionList))
            ok = step("ProjectIndexes", ensureProjectIndexes(project, error));

        if (ok && plan.copyInstruments)
            ok = step("CopyInstrumentRows", CopyInstrumentRows(project, library, error));
        if (ok && plan.rebuildConsumption) {
            // makeAddrcj is called only here, after the schema steps, so its statements see the
            // columns those steps added.
            const AddrcjHook addrcj = hooks.makeAddrcj ? hooks.makeAddrcj() : hooks.addrcj;
            ok = step("RebuildConsumptionLists", RebuildConsumptionLists(project, addrcj, error));
        }
        if (ok && plan.feeParentLinks) {
            // Without fee rows there are no parent links to rebuild.
            const bool needed = hasRows(project, QStringLiteral("b2")) || hasRows(project, QStringLiteral("B5j"));
            if (needed && !hooks.sjfyb) {
                setError(error, missingProcedureMessage(QStringLiteral("sjfyb")));
                ok = false;
            } else if (needed) {
                ok = step("sjfyb", hooks.sjfyb(0, error));
            }
        }
        if (ok && plan.vatLayout)
            ok = step("ApplyVatRate", applyLibraryVatRate(project, library, editionFamily, error));

        if (ok)
            ok = writeVersion(project, plan.toVersion, error) && transaction.commit(error);
        if (!ok)
            transaction.rollback();
    }
    if (!ok)
        out.steps.clear();
    describeFile(project, &out);
    return ok;
}

bool upgradeProject(AppState &state, bool vatEraLibrary, const UpgradeHooks &hooks, UpgradeResult *result,
                    QString *error)
{
    UpgradeResult local;
    UpgradeResult &out = result ? *result : local;
    const bool ok = upgradeProject(state.projectConnection, state.libraryConnection, state.editionFamily,
                                   vatEraLibrary, hooks, &out, error);
    // These are copied even after a failure, and then describe the file as it stayed.
    state.vatMode = out.vatMode;
    state.hasConsumptionList = out.hasConsumptionList;
    return ok;
}

} // namespace Quadrel
