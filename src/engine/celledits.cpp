/*
 * Recomputes what a saved cell of a project table drives, and writes the consumption-list cells
 * typed in the detail pane. AfterCellEdit keeps the context, the item code, the exchange rate, the
 * caller's fee totals and the quantity before the edit. run picks a helper by table; each helper
 * first derives the edited row's own amounts, then copies values to the row's pair table and to
 * hlb, and ends with the jsb computation of the table concerned. A helper's failure returns false
 * with the message in error, leaving the caller to undo the edit. storeConsumptionCell stands
 * apart: it validates, writes and renews one hlb row in a transaction of its own.
 */
#include "engine/celledits.h"

#include "platform/base/errortext.h"

#include "platform/numbers/rounding.h"
#include "common/formula.h"
#include "engine/materialentry.h"
#include "engine/materialtables.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "common/staleness.h"
#include "engine/table1computation.h"
#include "engine/table2computation.h"
#include "engine/table3computation.h"
#include "engine/table5computation.h"

#include <QStringList>

namespace Quadrel {

namespace {

// The comparison ignores case, so "id", "ID" and "Id" all match; Chinese field names compare as
// they stand.
bool isField(const QString &field, const char *name)
{
    return field.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
}

bool isAnyField(const QString &field, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (isField(field, name))
            return true;
    }
    return false;
}

// An empty number counts as 0.
double number(const QVariant &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

// The stored spelling of field in table; empty when the table has no such
// column (an edited caption that names no field of the pair changes nothing
// there).
QString columnOf(const Database &db, const QString &table, const QString &field)
{
    // id is never copied to the pair: each table keeps its own row keys.
    if (isField(field, "id"))
        return QString();
    for (const QString &column : db.tableColumns(table)) {
        // The table's own spelling is returned, so the UPDATE names the column as stored.
        if (column.compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return QString();
}

} // namespace

QString sourceOfPrintTable(const QString &table)
{
    // The first source whose print table matches wins.
    for (const QString &source : materialSources()) {
        if (sameTableName(printTableForSource(source), table))
            return source;
    }
    return QString();
}

AfterCellEdit::AfterCellEdit(const ProjectContext &ctx, const QString &itemCode, double exchangeRate, FeeTotals &totals,
                             double previousQuantity)
    : m_ctx(ctx),
      m_itemCode(itemCode),
      m_exchangeRate(exchangeRate),
      m_totals(totals),
      m_previousQuantity(previousQuantity)
{
}

bool AfterCellEdit::run(const QString &table, qint64 id, const QString &field, const QVariant &oldValue,
                        QString *error)
{
    // The checks run in this order and the first matching table decides; a table none of them
    // names needs nothing recomputed and gives true.
    if (sameTableName(table, Tables::b1))
        return jsb1(m_ctx, m_itemCode, m_exchangeRate, m_totals, error);
    // For 表二 only the 依据和算法 field feeds a computation; any other field is accepted as it is.
    if (sameTableName(table, Tables::b2))
        return !isField(field, "依据和算法")
            || jsb2(m_ctx, m_itemCode, m_totals, error);
    if (sameTableName(table, Tables::b3j))
        return afterQuotaCellEdit(m_ctx, m_itemCode, m_totals, id, field, m_previousQuantity, error);
    // The table constant is passed rather than the caller's spelling, so the SQL names the table
    // as the schema does.
    if (sameTableName(table, Tables::b3y) || sameTableName(table, Tables::b3b))
        return shiftLine(sameTableName(table, Tables::b3y) ? QString(Tables::b3y) : QString(Tables::b3b), id, field,
                         error);
    if (sameTableName(table, Tables::b4))
        return materialRow(Tables::b4, id, field, oldValue, error);
    // Every print table is handled like b4, with b4 as its pair.
    for (const QString &print : printTables()) {
        if (sameTableName(table, print))
            return materialRow(print, id, field, oldValue, error);
    }
    if (sameTableName(table, Tables::b5j))
        return table5Row(id, field, oldValue, error);
    if (sameTableName(table, Tables::b5y))
        return importedCostRow(id, field, error);
    return true;
}

bool AfterCellEdit::shiftLine(const QString &table, qint64 id, const QString &field, QString *error)
{
    // Only the three inputs of the settled amount trigger anything; other fields of the line
    // change nothing derived.
    const bool price = isField(field, "单位单价");
    if (!price && !isField(field, "数量") && !isField(field, "单位数量"))
        return true;
    Database &db = m_ctx.project;
    const QString name = quoteIdentifier(table);
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT 数量, 单位数量, 单位单价, 机械编号 FROM ") + name + QStringLiteral(" WHERE id=?"), {id},
        error);
    // A missing row is not an error unless the query itself reported one; with no error pointer it
    // counts as success.
    if (rows.isEmpty())
        return error == nullptr || error->isEmpty();
    const QVariantList &line = rows.first();
    // 结算数量 is 单位数量 × 数量, and 结算合价 is that times 单位单价, rounded to cents: 单位数量 0.5, 数量 4 and price
    // 120.555 give 2 and 241.11.
    const double settled = number(line.value(1)) * number(line.value(0));
    const double amount = roundHalfAway(number(line.value(2)) * settled, 2);
    if (!db.exec(QStringLiteral("UPDATE ") + name + QStringLiteral(" SET 结算数量=?, 结算合价=? WHERE id=?"),
                 {settled, amount, id}, error))
        return false;

    const QString machine = line.value(3).toString();
    if (price && !machine.isEmpty()) {
        // The consumption list holds the price the lines are rebuilt from:
        // without it the next rebuild brings the old price back.
        const QVariant newPrice = line.value(2);
        const QString item = m_itemCode;
        // The other lines of the same machine in this item, the edited one excluded, take the
        // price and have 结算合价 rebuilt from their stored 结算数量.
        if (!db.exec(QStringLiteral("UPDATE hlb SET 单价=? WHERE 材料编号=? AND 项目编号=?"),
                     {newPrice, machine, item}, error)
            || !db.exec(QStringLiteral("UPDATE ") + name
                            + QStringLiteral(" SET 单位单价=?, 结算合价=ifnull(结算数量,0)*? "
                                             "WHERE 机械编号=? AND 项目编号=? AND id<>?"),
                        {newPrice, number(newPrice), machine, item, id}, error))
            return false;
    }
    // jsb32 runs for every handled edit of 数量, 单位数量 or 单位单价, whether or not a price was spread.
    return jsb32(m_ctx, m_itemCode, m_totals, error);
}

bool AfterCellEdit::materialRow(const QString &table, qint64 id, const QString &field, const QVariant &oldValue,
                                QString *error)
{
    Database &db = m_ctx.project;
    const QString name = quoteIdentifier(table);
    const bool master = table == Tables::b4;
    const bool vat = m_ctx.edition.isVatLayout();
    const QString item = m_itemCode;

    // The VAT and SOURCE columns are selected only where they exist. NULL keeps the positions
    // fixed, so value(4), value(5) and value(6) mean the same in every layout.
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT 材料编号, 数量, 单价, TYPE, ") + (vat ? QStringLiteral("税率, 含税价") : QStringLiteral("NULL, NULL"))
            + (master ? QStringLiteral(", SOURCE") : QStringLiteral(", NULL")) + QStringLiteral(" FROM ") + name
            + QStringLiteral(" WHERE id=?"),
        {id}, error);
    if (rows.isEmpty())
        return error == nullptr || error->isEmpty();
    const QVariantList &row = rows.first();
    // A new code is looked for in the pair under the code it had.
    const QString code = isField(field, "材料编号") ? oldValue.toString() : row.value(0).toString();
    const QString type = row.value(3).toString();
    const QString source = row.value(6).toString();

    // Editing the source moves the material between print tables through rercj, with the old
    // source from oldValue and the new one just read; nothing else of this helper runs.
    if (master && isField(field, "SOURCE"))
        return rercj(m_ctx, m_itemCode, m_totals, code, oldValue.toString(),
                     source, error);

    // A b4 row's pair is the print table of its source, empty when that source has none; a print
    // table row's pair is always b4.
    const QString pair = master ? printTableForSource(source) : QString(Tables::b4);
    const QString pairName = pair.isEmpty() ? QString() : quoteIdentifier(pair);
    const QString pairColumn = pair.isEmpty() ? QString() : columnOf(db, pair, field);
    const QString inPair = QStringLiteral(" WHERE 材料编号=? AND 项目编号=?");
    // The pair takes the value through a subselect of the row just saved, so it receives the
    // stored value rather than the typed text. Matching by the old code also carries a changed
    // 材料编号 over to the pair.
    if (!pairColumn.isEmpty()) {
        const QString column = quoteIdentifier(pairColumn);
        if (!db.exec(QStringLiteral("UPDATE ") + pairName + QStringLiteral(" SET ") + column
                         + QStringLiteral("=(SELECT ") + quoteIdentifier(columnOf(db, table, field))
                         + QStringLiteral(" FROM ") + name + QStringLiteral(" WHERE id=?)") + inPair,
                     {id, code, item}, error))
            return false;
    }

    bool amounts = false;
    // Without VAT the tax rate is 0 here, so 合计 comes from 单价 and 数量 alone.
    if (!vat && isAnyField(field, {"数量", "单价"})) {
        amounts = true;
        const double quantity = number(row.value(1));
        const double price = number(row.value(2));
        if (!db.exec(QStringLiteral("UPDATE ") + name + QStringLiteral(" SET 合计=? WHERE id=?"),
                     {vatAmounts(price, 0, quantity).total, id}, error))
            return false;
        // Only a new price goes to hlb; a changed 数量 stays within 表四.
        if (isField(field, "单价")
            && !db.exec(QStringLiteral("UPDATE hlb SET 单价=?") + inPair, {row.value(2), code, item}, error))
            return false;
        // The pair's 合计 is rebuilt from its own 单价 and 数量, which the copy above has just brought
        // in line.
        if (!pair.isEmpty()
            && !db.exec(QStringLiteral("UPDATE ") + pairName + QStringLiteral(" SET 合计=cent(ifnull(单价,0)*ifnull(数量,0))")
                            + inPair,
                        {code, item}, error))
            return false;
    } else if (vat && isAnyField(field, {"数量", "单价", "税率", "含税价"})) {
        amounts = true;
        const double quantity = number(row.value(1));
        const double rate = number(row.value(4));
        double price = number(row.value(2));
        if (isField(field, "含税价")) {
            // A price typed with tax is turned back into the net price before the amounts are
            // derived from it: 含税价 113 at 税率 13 gives 单价 100.00.
            price = roundHalfAway(number(row.value(5)) / (1.0 + rate / 100.0), 2);
            if (!db.exec(QStringLiteral("UPDATE ") + name + QStringLiteral(" SET 单价=? WHERE id=?"), {price, id},
                         error))
                return false;
        }
        // The amounts always start from the net price, so an edit of 税率 or 数量 recomputes 增值税 and
        // the totals from the stored 单价.
        const VatAmounts vatRow = vatAmounts(price, rate, quantity);
        const double withTax = roundHalfAway(vatRow.withTax, 2);
        if (!db.exec(QStringLiteral("UPDATE ") + name
                         + QStringLiteral(" SET 增值税=?, 含税价=?, 合计=?, 合计_增值税=?, 合计_含税价=? WHERE id=?"),
                     {vatRow.vat, withTax, vatRow.total, vatRow.totalVat, vatRow.totalWithTax, id}, error))
            return false;
        // A price typed with tax is a new price too: the list the rows are
        // rebuilt from takes it.
        if (isAnyField(field, {"单价", "税率", "含税价"})) {
            // An hlb without a 税率 column gets the price only, and the parameter list drops the
            // rate so the placeholders stay matched.
            const bool hlbRate = db.hasColumn(QString(Tables::hlb), QStringLiteral("税率"));
            if (!db.exec(QStringLiteral("UPDATE hlb SET 单价=?") + (hlbRate ? QStringLiteral(", 税率=?") : QString())
                             + inPair,
                         hlbRate ? QVariantList {price, rate, code, item} : QVariantList {price, code, item}, error))
                return false;
        }
        // The pair first takes the unit values; its totals are then derived in a second statement,
        // so they read the new 单价.
        if (!pair.isEmpty()
            && (!db.exec(QStringLiteral("UPDATE ") + pairName + QStringLiteral(" SET 单价=?, 增值税=?, 含税价=?")
                             + inPair,
                         {price, vatRow.vat, withTax, code, item}, error)
                || !db.exec(QStringLiteral("UPDATE ") + pairName
                                + QStringLiteral(" SET 合计=cent(单价*数量), 合计_增值税=cent(cent(单价*数量)*ifnull(税率,0)/100.0), "
                                               "合计_含税价=cent(单价*数量)+cent(cent(单价*数量)*ifnull(税率,0)/100.0)")
                                + inPair,
                            {code, item}, error)))
            return false;
    }

    // The print table that shows the row is computed again; a new category
    // gets its fee rows there first.
    const bool category = isField(field, "TYPE");
    // Fields that change neither amounts nor category (a name, say) end after the copy to the
    // pair.
    if (!amounts && !category)
        return true;
    // A b4 row is shown in its pair, and a print table row where it stands. A b4 row whose source
    // has no print table has nothing to recompute.
    const QString printTable = master ? pair : table;
    if (printTable.isEmpty())
        return true;
    // Type and source go to jsb4 when the category changed or the row is in a print table; for an
    // amount edit made in b4 they stay empty.
    return jsb4(m_ctx, m_itemCode, m_totals, printTable,
                category || !master ? type : QString(),
                category || !master ? sourceOfPrintTable(printTable) : QString(), error);
}

bool AfterCellEdit::table5Row(qint64 id, const QString &field, const QVariant &oldValue, QString *error)
{
    Q_UNUSED(oldValue);
    const bool familyOne = m_ctx.edition.isOldestRules();
    // The number, the name (and in the oldest rules the unit) decide no amount.
    if (isAnyField(field, {"序号", "费用名称"}) || (familyOne && isField(field, "单位")))
        return true;
    Database &db = m_ctx.project;
    // Only a blank 备注 clears 合计 here; a new formula is left to jsb5.
    if (familyOne && isField(field, "备注")) {
        // Without its formula the row has no amount left.
        const QVariant formula = db.queryValue(QStringLiteral("SELECT 备注 FROM B5j WHERE id=?"), {id});
        if (formula.toString().trimmed().isEmpty()
            && !db.exec(QStringLiteral("UPDATE B5j SET 合计=0 WHERE id=?"), {id}, error))
            return false;
    }
    // Every other field of 表五甲 recomputes the whole table through jsb5.
    return jsb5(m_ctx, m_itemCode, m_totals, error);
}

bool AfterCellEdit::importedCostRow(qint64 id, const QString &field, QString *error)
{
    const bool vat = m_ctx.edition.isVatLayout();
    // In the VAT layout the RMB price is always derived from 单价_外币, so typing 单价_折合人民币 triggers
    // nothing. Without VAT it triggers the recomputation, which writes exchange × 单价_外币 into that
    // column.
    const bool inputs = vat ? isAnyField(field, {"数量", "单价_外币", "税率"})
                            : isAnyField(field, {"数量", "单价_外币", "单价_折合人民币"});
    if (!inputs)
        return true;
    Database &db = m_ctx.project;
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT 数量, 单价_外币, ") + (vat ? QStringLiteral("税率") : QStringLiteral("NULL"))
            + QStringLiteral(" FROM B5y WHERE id=?"),
        {id}, error);
    if (rows.isEmpty())
        return error == nullptr || error->isEmpty();
    const double quantity = number(rows.first().value(0));
    const double price = number(rows.first().value(1));
    // The rate comes from the constructor, not from the row.
    const double exchange = m_exchangeRate;
    bool ok = false;
    if (vat) {
        const VatAmounts amounts = vatAmounts(price, number(rows.first().value(2)), quantity);
        // In the VAT layout the RMB amounts and totals are rounded to cents: 单价_外币 10, exchange
        // 7.1 and 数量 3 give 单价_折合人民币 71.00 and 合计_折合人民币 213.00.
        ok = db.exec(QStringLiteral("UPDATE B5y SET 单价_增值税=?, 单价_含税价=?, 单价_折合人民币=?, 合计_外币=?,"
                                    " 合计_增值税=?, 合计_含税价=?, 合计_折合人民币=? WHERE id=?"),
                     {amounts.vat, amounts.withTax, roundHalfAway(exchange * price, 2),
                      roundHalfAway(amounts.total, 2), roundHalfAway(amounts.totalVat, 2),
                      roundHalfAway(amounts.totalWithTax, 2), roundHalfAway(quantity * exchange * price, 2), id},
                     error);
    } else {
        // Without VAT the products are written unrounded.
        const double rmbPrice = exchange * price;
        ok = db.exec(QStringLiteral("UPDATE B5y SET 合计_外币=?, 单价_折合人民币=?, 合计_折合人民币=? WHERE id=?"),
                     {price * quantity, rmbPrice, rmbPrice * quantity, id}, error);
    }
    // jsb52 runs only when the row's update succeeded.
    return ok && jsb52(m_ctx, m_itemCode, m_totals, error);
}

ConsumptionEdit storeConsumptionCell(Database &project, const QString &itemCode, bool machines,
                                     qint64 id, const QString &field, const QVariant &value, QString *code,
                                     QString *error)
{
    // The two lists are the columns each tab shows; a field outside the list of its tab is
    // refused.
    static const char *const materialFields[] = {"材料编号", "材料名称", "规格程式", "单位", "单价",
                                                 "数量",     "系数",     "类别",     "来源", "税率"};
    static const char *const machineFields[] = {"材料编号", "材料名称", "单位", "单价", "数量", "系数", "类别"};
    static const char *const numberFields[] = {"单价", "数量", "系数", "税率"};
    Database &db = project;
    QString column;
    // Matching ignores case, but column takes the list's spelling, which is what the UPDATE names.
    for (const char *name : machines ? QVector<const char *>(std::begin(machineFields), std::end(machineFields))
                                     : QVector<const char *>(std::begin(materialFields), std::end(materialFields))) {
        if (isField(field, name))
            column = QString::fromUtf8(name);
    }
    // A column of the list may still be missing from hlb (税率 or 系数, for instance), and is then
    // refused as well.
    if (column.isEmpty() || !db.hasColumn(QString(Tables::hlb), column))
        return ConsumptionEdit::Refused;
    if (!machines) {
        // Only materials have listed values for 类别 and 来源; the refusal text becomes the error.
        const QString notListed = listedMaterialValueRefusal(QString(Tables::hlb), column, value);
        if (!notListed.isEmpty()) {
            setError(error, notListed);
            return ConsumptionEdit::NotInList;
        }
    }

    // Every non-empty value is stored as text unless its column is numeric.
    QVariant stored = value.isNull() ? QVariant() : QVariant(value.toString());
    bool numeric = false;
    for (const char *name : numberFields)
        numeric = numeric || column == QString::fromUtf8(name);
    // A numeric column stores NULL for blank input and the parsed number otherwise; text like
    // "abc" is refused before anything is written.
    if (numeric) {
        const QString text = value.toString().trimmed();
        double parsed = 0;
        if (text.isEmpty())
            stored = QVariant();
        else if (toFiniteNumber(text, &parsed))
            stored = parsed;
        else
            return ConsumptionEdit::Refused;
    }

    // Everything below commits together: the write, a new code and the stale mark. Each early
    // return leaves before the commit.
    Transaction transaction(db);
    if (!db.exec(QStringLiteral("UPDATE hlb SET ") + quoteIdentifier(column) + QStringLiteral("=? WHERE id=?"),
                 {stored, id}, error))
        return ConsumptionEdit::Refused;
    // The row is read back after the write, so the new code is derived from the values now stored.
    const QVector<QVariantList> rows =
        db.queryRows(QStringLiteral("SELECT 材料编号, 材料名称, 规格程式, 单价 FROM hlb WHERE id=?"), {id}, error);
    if (rows.isEmpty())
        return ConsumptionEdit::Refused;
    QString cjid = rows.first().value(0).toString();
    // A material's code follows its name, 规格程式 and price. newcjid gets the old code with the new
    // description and price, and an empty result refuses the edit.
    if (!machines && (column == QStringLiteral("材料名称") || column == QStringLiteral("规格程式")
                      || column == QStringLiteral("单价"))) {
        const QString renewed = newcjid(db, itemCode, id, cjid,
                                        materialDescription(rows.first().value(1).toString(),
                                                            rows.first().value(2).toString()),
                                        number(rows.first().value(3)), error);
        if (renewed.isEmpty()
            || !db.exec(QStringLiteral("UPDATE hlb SET 材料编号=? WHERE id=?"), {renewed, id}, error))
            return ConsumptionEdit::Refused;
        cjid = renewed;
    }
    // Machines mark the machine lists stale and materials the material ones; the mark belongs to
    // the same transaction.
    if (!Staleness(db).mark(machines ? StaleKind::Machines : StaleKind::Materials, error)
        || !transaction.commit(error))
        return ConsumptionEdit::Refused;
    // The code is reported only after the commit, renewed or not.
    if (code)
        *code = cjid;
    return ConsumptionEdit::Saved;
}

} // namespace Quadrel
