#include "engine/pricefileapply.h"

#include "common/formula.h"
#include "engine/computationtransaction.h"
#include "engine/materialtables.h"
#include "common/rowkinds.h"
#include "platform/base/errortext.h"
#include "projectfiles/projectschema.h"

#include <algorithm>

namespace Quadrel {

namespace {

// The master list and the domestic print tables, whose material rows carry
// the price of their code.
QStringList priceTables()
{
    return itemTables(ItemTableRole::DomesticMaterials);
}

// Every row of code in table takes price, with 合计 and, in the VAT layout,
// the VAT amounts from the row's own rate and quantity.
bool writePrice(const ProjectContext &ctx, const QString &itemCode, const QString &table, const QString &code,
                double price, QString *error)
{
    Database &db = ctx.project;
    const QString name = quoteIdentifier(table);
    const QString rows = QStringLiteral(" WHERE 材料编号=? AND 项目编号=?");
    if (!ctx.edition.isVatLayout())
        return db.exec(QStringLiteral("UPDATE ") + name + QStringLiteral(" SET 单价=?1, 合计=cent(?1*ifnull(数量,0))")
                           + QStringLiteral(" WHERE 材料编号=?2 AND 项目编号=?3"),
                       {price, code, itemCode}, error);
    QString failure;
    const QVector<QVariantList> found =
        db.queryRows(QStringLiteral("SELECT id, 税率, 数量 FROM ") + name + rows, {code, itemCode}, &failure);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    for (const QVariantList &row : found) {
        const VatAmounts amounts = vatAmounts(price, row.value(1).toDouble(), row.value(2).toDouble());
        if (!db.exec(QStringLiteral("UPDATE ") + name
                         + QStringLiteral(" SET 单价=?, 增值税=?, 含税价=?, 合计=?, 合计_增值税=?, 合计_含税价=? WHERE id=?"),
                     {price, amounts.vat, amounts.withTax, amounts.total, amounts.totalVat, amounts.totalWithTax,
                      row.value(0)},
                     error))
            return false;
    }
    return true;
}

// A code as the tables compare it: 材料编号 ignores the case of ASCII
// letters.
QString codeKey(const QString &code)
{
    QString key = code;
    for (QChar &c : key) {
        if (c.unicode() < 128)
            c = c.toUpper();
    }
    return key;
}

// Every table of the item is read once along its item index, in the order
// its rows are stored, and its priced rows written by id a batch at a
// time, each price found in memory (changed holds the prices by codeKey).
// Joined in SQL on a table of the prices, every row cost a search of that
// table and of the item's index per code, which grew faster than the item;
// and rows written in code order land all over the table. In batches the
// memory does not grow with the table.
bool writePrices(const ProjectContext &ctx, const QString &item, const MarketPrices &changed, QString *error)
{
    constexpr size_t batch = 4096;
    Database &db = ctx.project;
    struct Priced
    {
        qint64 id = 0;
        double price = 0;
        double rate = 0;
        double quantity = 0;
    };
    const bool vat = ctx.edition.isVatLayout();
    const auto write = [&](const QString &table, bool amounts) {
        const QString name = quoteIdentifier(table);
        Statement read = db.prepareCached(QStringLiteral("SELECT id, 材料编号") + (amounts ? QStringLiteral(", 税率, 数量") : QString())
                                              + QStringLiteral(" FROM ") + name
                                              + QStringLiteral(" WHERE 项目编号=? ORDER BY id"),
                                          error);
        Statement update = db.prepareCached(
            !amounts ? QStringLiteral("UPDATE ") + name + QStringLiteral(" SET 单价=? WHERE id=?")
            : vat ? QStringLiteral("UPDATE ") + name
                    + QStringLiteral(" SET 单价=?, 增值税=?, 含税价=?, 合计=?, 合计_增值税=?, 合计_含税价=? WHERE id=?")
                  : QStringLiteral("UPDATE ") + name + QStringLiteral(" SET 单价=?1, 合计=cent(?1*ifnull(数量,0)) WHERE id=?2"),
            error);
        if (!read.isValid() || !update.isValid())
            return false;
        std::vector<Priced> rows;
        rows.reserve(batch);
        const auto flush = [&] {
            for (const Priced &row : rows) {
                update.reset();
                if (amounts && vat) {
                    // The VAT amounts round as every other writer of them does.
                    const VatAmounts vatAmounts = Quadrel::vatAmounts(row.price, row.rate, row.quantity);
                    update.bindAll({row.price, vatAmounts.vat, vatAmounts.withTax, vatAmounts.total,
                                    vatAmounts.totalVat, vatAmounts.totalWithTax, row.id});
                } else {
                    update.bindAll({row.price, row.id});
                }
                if (!update.exec(error))
                    return false;
            }
            rows.clear();
            return true;
        };
        read.bindAll({item});
        while (read.next()) {
            const int at = changed.indexOf(codeKey(read.text(1)));
            if (at < 0)
                continue;
            rows.push_back({read.integer(0), changed.price(at), amounts ? read.number(2) : 0.0,
                            amounts ? read.number(3) : 0.0});
            if (rows.size() == batch && !flush())
                return false;
        }
        if (!read.errorString().isEmpty()) {
            setError(error, read.errorString());
            return false;
        }
        return flush();
    };
    for (const QString &table : priceTables()) {
        if (!write(table, true))
            return false;
    }
    return write(QStringLiteral("hlb"), false);
}

bool recomputeDomestic(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
                       QString *error)
{
    for (const QString &table : domesticPrintTables()) {
        if (!jsb4(ctx, itemCode, totals, table, QString(), QString(), error))
            return false;
    }
    return true;
}

} // namespace

bool applyMarketPrices(const ProjectContext &ctx, FeeTotals &totals, const QString &itemCode,
                       const MarketPrices &prices, const ShownPrices &shown, int *updated, QString *error)
{
    // Which codes take which price is settled first, from the rows shown;
    // each table is then written once for all of them. A statement per
    // material would scan the item's rows once per material.
    MarketPrices changed;
    int count = 0;
    for (const QVariantList &row : shown.rows) {
        const QString code = row.value(shown.codeColumn).toString();
        if (code.isEmpty())
            continue;
        const int at = prices.indexOf(code);
        if (at < 0)
            continue;
        const double price = prices.price(at);
        double old = 0;
        const QString shownText = row.value(shown.priceColumn).toString().trimmed();
        if (!shownText.isEmpty() && toFiniteNumber(shownText, &old) && old == price)
            continue;
        changed.add(codeKey(code), price);
        ++count;
    }
    changed.finish();
    const bool ok = runComputation(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        if (changed.size() == 0)
            return true;
        return writePrices(ctx, itemCode, changed, failure) && recomputeDomestic(ctx, itemCode, computed, failure);
    });
    if (!ok)
        return false;
    // The committed prices mark the project changed, as every write does.
    if (updated)
        *updated = count;
    return true;
}

bool applyMarketPrices(const ProjectContext &ctx, FeeTotals &totals, const QString &itemCode,
                       const QHash<QString, double> &prices, const QVector<ShownMaterial> &rows, int *updated,
                       QString *error)
{
    MarketPrices listed;
    for (auto it = prices.cbegin(); it != prices.cend(); ++it)
        listed.add(it.key(), it.value());
    listed.finish();
    QVector<QVariantList> shown;
    for (const ShownMaterial &row : rows)
        shown.append({row.code, row.price});
    return applyMarketPrices(ctx, totals, itemCode, listed, ShownPrices {shown, 0, 1}, updated, error);
}

bool priceTableEntryPrice(const PriceTableEntry &entry, double *price)
{
    return toFiniteNumber(entry.price.trimmed(), price);
}

QString priceTableEntryNotNumberMessage(const PriceTableEntry &entry)
{
    return QStringLiteral("价格[") + entry.price.trimmed() + QStringLiteral("]不是数字，不能替换材料！");
}

bool replaceMaterial(const ProjectContext &ctx, const QString &itemCode, const QString &code,
                     const PriceTableEntry &entry, QString *error)
{
    double price = 0;
    if (!priceTableEntryPrice(entry, &price)) {
        if (error)
            *error = priceTableEntryNotNumberMessage(entry);
        return false;
    }
    Database &db = ctx.project;
    Transaction transaction(db);
    const QVariantList values {entry.name, entry.modelSize, entry.unit, price, code, itemCode};
    for (const QString &table : priceTables()) {
        if (!db.exec(QStringLiteral("UPDATE ") + quoteIdentifier(table)
                         + QStringLiteral(" SET 名称=?, 规格程式=?, 单位=? WHERE 材料编号=? AND 项目编号=?"),
                     {entry.name, entry.modelSize, entry.unit, code, itemCode}, error)
            || !writePrice(ctx, itemCode, table, code, price, error))
            return false;
    }
    if (!db.exec(QStringLiteral("UPDATE hlb SET 材料名称=?, 规格程式=?, 单位=?, 单价=? WHERE 材料编号=? AND 项目编号=?"),
                 values, error)
        || !transaction.commit(error))
        return false;
    return true;
}

bool recomputeDomesticPrintTables(const ProjectContext &ctx, FeeTotals &totals,
                                  const QString &itemCode, QString *error)
{
    return runComputation(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        return recomputeDomestic(ctx, itemCode, computed, failure);
    });
}

bool pricesTableOf(const QString &tableKey)
{
    for (const char *key : {"but41", "but42", "but43", "but44", "but45"}) {
        if (tableKey == QLatin1String(key))
            return true;
    }
    return false;
}

QString tableNotPricedMessage()
{
    return QStringLiteral("采用信息价只更新表四中国内材料及设备的单价，当前表没有可采用信息价的材料！\n"
                          "请打开表四(主材汇总表或国内器材表)后再采用信息价。");
}

QString pricesUpdatedMessage(int count)
{
    return QStringLiteral("更新价格完成！本次共更新[") + QString::number(count) + QStringLiteral("]项价格!");
}

} // namespace Quadrel
