/*
 * Rates one item's fee tables inside a single Transaction: a flat rate goes on B1 and the counted
 * B5j and B5y rows, and then, when the library has 增值税率 rows, B5j and B5y are zeroed and rated
 * again row by row. feeTableFor turns each row's 依据和算法 into a fixed table and name column, so only
 * those literals are spliced into the SQL text. The item's kind of works is read before the
 * library rows, because the kind-of-works rows match against it.
 */
#include "projectfiles/applyvatrate.h"
#include "projectfiles/itemsettings.h"

#include "projectfiles/settingcodes.h"

#include <QVariantList>

namespace Quadrel {

namespace {

// Both members are set only from literals in feeTableFor, never from database text.
struct FeeTable
{
    QString table;
    QString nameColumn;
};

// The tables a 增值税率 row may name; nothing else reaches the SQL text.
bool feeTableFor(const QString &named, FeeTable *found)
{
    // The match is trimmed and case-insensitive, but the canonical spelling is stored: " b5J "
    // gives B5j.
    const QString table = named.trimmed();
    if (table.compare(QLatin1String("B1"), Qt::CaseInsensitive) == 0) {
        *found = {QStringLiteral("B1"), QStringLiteral("工程或费用名称")};
        return true;
    }
    if (table.compare(QLatin1String("B5j"), Qt::CaseInsensitive) == 0) {
        *found = {QStringLiteral("B5j"), QStringLiteral("费用名称")};
        return true;
    }
    if (table.compare(QLatin1String("B5y"), Qt::CaseInsensitive) == 0) {
        *found = {QStringLiteral("B5y"), QStringLiteral("费用名称")};
        return true;
    }
    // Any other name, empty included, returns false and leaves *found as it was.
    return false;
}

} // namespace

bool ApplyVatRate(Database &project, const Database &library, const QString &editionFamily,
                  const QString &itemCode, double rate, QString *error)
{
    // Every failure below returns false before commit is reached.
    Transaction transaction(project);
    if (!transaction.isActive()) {
        if (error)
            *error = project.isOpen() ? project.errorString() : QStringLiteral("没有打开的工程");
        return false;
    }
    const QVariantList item {itemCode};
    if (!project.exec(QStringLiteral("UPDATE B1 SET 税率=? WHERE 项目编号=?"), {rate, itemCode}, error)
        || !project.exec(QStringLiteral("UPDATE B5j SET 税率=? WHERE 项目编号=? AND subsort<>0"), {rate, itemCode},
                         error)
        || !project.exec(QStringLiteral("UPDATE B5y SET 税率=? WHERE 项目编号=? AND subsort<>0"), {rate, itemCode},
                         error))
        return false;

    // The item's kind of works: 工程类别 in the oldest family, 工程类型 otherwise.
    const bool oldestFamily = !editionFamily.isEmpty() && editionFamily != QLatin1String("2");
    // editionFamily "1" picks ProjectClass; "2" or an empty family picks ProjectType.
    const Combo kindSetting = oldestFamily ? Combo::ProjectClass : Combo::ProjectType;
    // The message, not the return value, signals failure here and after the query; error may be
    // null, so a local carries it.
    QString message;
    const QString kindOfWorks
        = itemSetting(project, itemCode, kindSetting, nullptr, &message);
    if (!message.isEmpty()) {
        if (error)
            *error = message;
        return false;
    }

    // The order decides the result: a later fee-named row overwrites an earlier one's matches,
    // while a kind-of-works row only fills rows still at 0.
    const auto rates = library.queryRows(
        QStringLiteral("SELECT 依据和算法, 费率名称, 费率 FROM feilv WHERE MainIndex=? ORDER BY syid, id"),
        {QStringLiteral("增值税率")}, &message);
    if (!message.isEmpty()) {
        if (error)
            *error = message;
        return false;
    }
    // With no rows, the flat rates written above stand.
    if (rates.isEmpty())
        return transaction.commit(error);

    // The whole table is cleared, subsort 0 rows included, so any B5 row that no library row
    // matches ends at 0; B1 keeps its flat rate.
    if (!project.exec(QStringLiteral("UPDATE B5j SET 税率=0 WHERE 项目编号=?"), item, error)
        || !project.exec(QStringLiteral("UPDATE B5y SET 税率=0 WHERE 项目编号=?"), item, error))
        return false;

    for (const QVariantList &row : rates) {
        FeeTable fee;
        // An unrecognised table aborts the whole item, not just this row.
        if (!feeTableFor(row.value(0).toString(), &fee)) {
            if (error)
                *error = QStringLiteral("增值税率 names no fee table: ") + row.value(0).toString();
            return false;
        }
        const QString name = row.value(1).toString();
        const QVariant feeRate = row.value(2);
        const QString table = quoteIdentifier(fee.table);
        // "监理工程费" contains 工程 but also 监理, so it is treated as a fee; "建筑工程" falls to the
        // kind-of-works branch.
        if (name.contains(QStringLiteral("监理")) || !name.contains(QStringLiteral("工程"))) {
            // escapeLike keeps % or _ in the fee name literal, and the appended % makes this a
            // prefix match on the name column.
            if (!project.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET 税率=? WHERE 项目编号=? AND ")
                                  + quoteIdentifier(fee.nameColumn) + QStringLiteral(" LIKE ? ESCAPE '\\'"),
                              {feeRate, itemCode, QString(escapeLike(name) + QLatin1Char('%'))}, error))
                return false;
        } else if (name == kindOfWorks) {
            // Every fee but the total: a fee listed outside the total
            // (生产准备费) pays its tax all the same.
            const QString fees = fee.table == QLatin1String("B5j") ? QStringLiteral("(subsort<>0 OR ifnull(option,1)<>0)")
                                                                   : QStringLiteral("subsort<>0");
            // The 税率=0 condition keeps rows already rated by an earlier library row; a
            // kind-of-works row whose name differs from the item's writes nothing.
            if (!project.exec(QStringLiteral("UPDATE ") + table
                                  + QStringLiteral(" SET 税率=? WHERE 项目编号=? AND 税率=0 AND ") + fees,
                              {feeRate, itemCode}, error))
                return false;
        }
    }
    return transaction.commit(error);
}

bool ApplyVatRate(AppState &state, const QString &itemCode, double rate, QString *error)
{
    return ApplyVatRate(state.projectConnection, state.libraryConnection, state.editionFamily, itemCode, rate,
                        error);
}

} // namespace Quadrel
