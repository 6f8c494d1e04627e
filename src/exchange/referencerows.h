#pragma once

#include "platform/db/database.h"
#include "platform/grid/gridquery.h"

#include <QString>
#include <QVector>

namespace Quadrel {

struct AppState;
class FeeTotals;

// An item of the reference project's tree (gcxx in 索引 order).
struct ReferenceItem
{
    int level = 0;   // 0 the root, 1 a single item, 2 a unit item
    QString code;    // 项目编号: the node's own item, whatever its name
    QString name;
};

// The reference project's items with a name, in 索引 order.
QVector<ReferenceItem> readReferenceTree(const Database &reference, QString *error = nullptr);

// ShowReferenceRows: the 表三甲 rows of item as the window shows them, 系数1
// and 系数2 being rate and rate1, the row's id last.
GridQuery referenceRowsQuery(const QString &itemCode);

struct TakeRowsOptions
{
    bool join = true;            // 合并相同定额
    bool syncMaterials = true;   // 同步表四主材表
    int currentRow = 0;          // the estimate window's current row (1 = first)
};

// One row picked in the reference grid: its id and its grid row (1 = first).
struct PickedRow
{
    qint64 id = 0;
    int gridRow = 0;
};

// Takes the picked rows of the reference item into the current item, as one
// transaction: quota rows only (summary and chapter rows are passed over).
// A row joins an existing row of the current item (its 数量 added, its labour
// totals following) when join is set and both have the same 定额编号, rate
// and rate1; otherwise it is copied with its consumption lines, which keep
// their 系数. With syncMaterials the reference item's 表四 materials the
// current item lacks are added after its own and filed into their print
// tables (rercj). Marks 表四 and 表三乙/丙 for rebuilding and renumbers 表三甲.
bool takeReferenceRows(AppState &state, FeeTotals &totals, const Database &reference, const QString &referenceItem,
                       const QVector<PickedRow> &rows, const TakeRowsOptions &options, QString *error = nullptr);

} // namespace Quadrel
