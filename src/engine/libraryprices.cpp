/*
 * Writes the prices of one item's material table back into the quota library. saveLibraryPrices
 * first checks that the table is one of the b4 material tables and that the library is open. It
 * then reads the rows in sort order and, inside one library transaction, updates codes already in
 * dezck (and clk). A code found in none of dezck, clk or clk_yh is added to clk_yh, and codes
 * found only in clk or clk_yh are left as they are. Counts reach the caller only after the commit
 * succeeds.
 */
#include "engine/libraryprices.h"

#include "common/rowkinds.h"
#include "platform/base/errortext.h"

#include <QVector>

namespace Quadrel {

namespace {

bool isMaterialTable(const QString &table)
{
    // Matches by sameTableName against the eight material tables; anything else, such as b3j, is
    // refused before the library is touched.
    for (QLatin1String name : {Tables::b4, Tables::b4j, Tables::b4jJL, Tables::b4jXY, Tables::b4jBX, Tables::b4yZC,
                               Tables::b4y, Tables::b4yBX}) {
        if (sameTableName(table, name))
            return true;
    }
    return false;
}

bool exists(const Database &library, const QString &sql, const QString &code, QString *error)
{
    bool found = false;
    QString failure;
    // A query failure leaves found false; the failure text goes to error, and callers compare that
    // text rather than trust the false result.
    library.queryValue(sql, {code}, &found, &failure);
    if (!failure.isEmpty())
        setError(error, failure);
    return found;
}

} // namespace

QString saveLibraryPricesQuestion()
{
    return QStringLiteral("是否把当前工程的单价及来源信息保存到库中?");
}

bool saveLibraryPrices(const Database &project, Database &library, const QString &itemCode, const QString &table,
                       LibraryPriceOutcome *outcome, QString *error)
{
    if (!isMaterialTable(table)) {
        setError(error, QStringLiteral("不是材料表：%1").arg(table));
        return false;
    }
    if (!library.isOpen()) {
        setError(error, QStringLiteral("没有打开定额库"));
        return false;
    }
    QString readError;
    const QVector<QVariantList> rows = project.queryRows(
        QStringLiteral("SELECT 材料编号, 名称, 规格程式, 单位, 单价, TYPE, SOURCE FROM ") + quoteIdentifier(table)
            + QStringLiteral(" WHERE 项目编号=? ORDER BY sort, id"),
        {itemCode}, &readError);
    // A read failure stops the command before any library transaction is opened.
    if (!readError.isEmpty()) {
        setError(error, readError);
        return false;
    }

    // Counts are kept locally and copied to outcome only after commit, so a failed run leaves
    // outcome unchanged.
    LibraryPriceOutcome done;
    Transaction transaction(library);
    if (!transaction.isActive()) {
        setError(error, library.errorString());
        return false;
    }
    for (const QVariantList &row : rows) {
        const QString code = row.value(0).toString().trimmed();
        // A blank or whitespace-only code cannot be matched in the library, so the row is skipped.
        if (code.isEmpty())
            continue;
        const double price = row.value(4).toDouble();
        const QString source = row.value(6).toString();
        QString failure;
        // If this probe fails, failure is set and the following block skips every insert; the loop
        // then reports the failure below.
        if (exists(library, QStringLiteral("SELECT 1 FROM dezck WHERE 材料编号=? LIMIT 1"), code, &failure)) {
            // Both dezck and clk get the price; an update of a clk code that does not exist
            // changes no row.
            if (!library.exec(QStringLiteral("UPDATE dezck SET 单价=? WHERE 材料编号=?"), {price, code}, error)
                || !library.exec(QStringLiteral("UPDATE clk SET 单价=? WHERE 材料编号=?"), {price, code}, error))
                return false;
            // An empty SOURCE keeps the 备注 dezck already has.
            if (!source.isEmpty()
                && !library.exec(QStringLiteral("UPDATE dezck SET 备注=? WHERE 材料编号=?"), {source, code}, error))
                return false;
            ++done.updated;
            continue;
        }
        // A code of clk or clk_yh is the library's already; the two share
        // their codes, so it could not be added twice anyway.
        if (failure.isEmpty()
            && !exists(library, QStringLiteral("SELECT 1 FROM clk WHERE 材料编号=? LIMIT 1"), code, &failure)
            && failure.isEmpty()
            && !exists(library, QStringLiteral("SELECT 1 FROM clk_yh WHERE 材料编号=? LIMIT 1"), code, &failure)
            && failure.isEmpty()) {
            // The row's category text becomes the library type, and type 0 is stored as NULL.
            const int type = categoryCode(row.value(5).toString());
            if (!library.exec(QStringLiteral("INSERT INTO clk_yh (序号, 材料编号, 材料名称, 规格程式, 单位, 单价, type) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              {QStringLiteral("05"), code, row.value(1), row.value(2), row.value(3), price,
                               type == 0 ? QVariant() : QVariant(type)},
                              error))
                return false;
            ++done.added;
        }
        // A failure of any of the three probes ends the command with that text.
        if (!failure.isEmpty()) {
            setError(error, failure);
            return false;
        }
    }
    if (!transaction.commit(error))
        return false;
    if (outcome)
        *outcome = done;
    return true;
}

} // namespace Quadrel
