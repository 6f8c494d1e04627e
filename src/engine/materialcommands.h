#pragma once

#include "common/projectcontext.h"
#include "engine/feetotals.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace Quadrel {

class Prompter;

// Commands over many rows of the 表四 master list (b4) of item itemCode. The
// rows come as b4 ids in the order they are handled (top to bottom on
// screen). Each command is one transaction: a failure rolls every row back,
// leaves the fee totals as they were and is returned in error.

// 统一设置材料来源: every row with a 材料编号 gets source (editxx on SOURCE
// when it differs) and its print tables are brought in step (rercj), a row
// that already had the source being copied afresh. Marks 表二 and 表一 stale.
bool setMaterialSource(const ProjectContext &ctx, Prompter &prompter, FeeTotals &totals,
                       const QString &itemCode, const QVector<qint64> &rowIds, const QString &source,
                       QString *error = nullptr);

// A column the master list can be sorted by: the caption the sort dialog
// shows and the b4 column behind it.
struct MaterialSortColumn
{
    QString caption;
    QString column;
};

// 材料编码, 材料名称, 材料来源, 材料类别, 规格程式, in the dialog's order.
const QVector<MaterialSortColumn> &materialSortColumns();

// The master list b4 of the item gets sort 1, 2, … in the order of keys
// (columns of materialSortColumns; a column named twice counts once), rows
// equal in every key keeping their order. A key outside the list is
// refused. Always b4, whatever table is on screen.
bool sortMaterialList(Database &project, const QString &itemCode, const QStringList &keys, QString *error = nullptr);

// The VAT rate a text gives, in percent; false for an empty text or one
// that is no number.
bool vatRateValue(const QString &text, double *rate);
// "提示!请录入增值税率!"
QString vatRateMissingMessage();

// 批量设置营改增税率: each row gets 税率 rate and its amounts by vatAmounts
// from its own 单价 and 数量; its material in the consumption lists gets the
// rate and the master-list price, and its copy in the print table of its
// source the rate and amounts by that row's price and quantity. Every print
// table a handled row names is then computed again (jsb4). Marks 表二 and
// 表一 stale.
bool setVatRates(const ProjectContext &ctx, FeeTotals &totals, const QString &itemCode,
                 const QVector<qint64> &rowIds, double rate, QString *error = nullptr);

} // namespace Quadrel
