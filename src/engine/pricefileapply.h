#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"
#include "libraries/pricefile.h"
#include "libraries/pricetable.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

namespace Quadrel {

// The rows of 表四 the window shows, as its grid holds them, and where
// their code and price stand.
struct ShownPrices
{
    const QVector<QVariantList> &rows;
    int codeColumn = -1;
    int priceColumn = -1;
};

// 采用信息价: the market prices of a price file (code -> price) go into the
// materials of item itemCode. Each shown row with a code the file prices,
// and whose 单价 differs from that price (an empty one always does), sets
// the price of that code in b4, B4j, B4j_JL, B4j_XY, B4j_BX (with 合计 and,
// in the VAT layout, 增值税, 含税价, 合计_增值税, 合计_含税价 from each row's
// own rate and quantity) and hlb; it counts once a row, so a code shown
// twice counts twice. When any price changed the four domestic print
// tables are computed again. One transaction: a failure rolls everything
// back, leaves totals as they were and is returned in error. updated gets
// the count.
// The memory it takes does not grow with the materials beyond the prices
// and the rows shown, held as they are.
bool applyMarketPrices(const ProjectContext &ctx, FeeTotals &totals, const QString &itemCode,
                       const MarketPrices &prices, const ShownPrices &shown, int *updated, QString *error = nullptr);
// The same with the prices and the shown rows as lists.
bool applyMarketPrices(const ProjectContext &ctx, FeeTotals &totals, const QString &itemCode,
                       const QHash<QString, double> &prices, const QVector<ShownMaterial> &rows, int *updated,
                       QString *error = nullptr);

// The price of a candidate: dj trimmed, which must be wholly a number.
bool priceTableEntryPrice(const PriceTableEntry &entry, double *price);
// "价格[" + dj + "]不是数字，不能替换材料！"
QString priceTableEntryNotNumberMessage(const PriceTableEntry &entry);

// 选择价格表生成材料, one replacement: the rows of material code of item
// itemCode in b4 and
// the four domestic print tables take the entry's name, model and size, unit
// and price (with 合计 and the VAT amounts as applyMarketPrices writes
// them), the consumption lines (hlb) its name, model and size, unit and
// price; the code stays. A price that is no number is refused before
// anything is written. One transaction; a failure rolls back and is
// returned in error.
bool replaceMaterial(const ProjectContext &ctx, const QString &itemCode, const QString &code,
                     const PriceTableEntry &entry, QString *error = nullptr);

// The four domestic print tables of item itemCode computed again (jsb4 with
// no category and no source), as one transaction, after replacements.
bool recomputeDomesticPrintTables(const ProjectContext &ctx, FeeTotals &totals,
                                  const QString &itemCode, QString *error = nullptr);

// "更新价格完成！本次共更新[" + count + "]项价格!"
QString pricesUpdatedMessage(int count);

// The tables whose materials 采用信息价 prices, by the key of the table on
// screen: the 表四 master list and the four domestic print tables (but41 …
// but45). On any other table the prices would reach nothing shown, so the
// command says so instead.
bool pricesTableOf(const QString &tableKey);
// Why 采用信息价 does nothing on the table shown.
QString tableNotPricedMessage();

} // namespace Quadrel
