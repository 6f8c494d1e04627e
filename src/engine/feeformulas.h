#pragma once

#include "common/projectcontext.h"
#include "engine/dispatch.h"
#include "engine/feetotals.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

namespace Quadrel {

// A name in a fee formula replaced by a text before anything else is read:
// the 表二 computation passes the row numbers 一 … 四 with their amounts.
struct FormulaReplacement
{
    QString name;
    QString text;
};

// The fee formulas of one item (the item code given): the texts in which
// 表二 rows, fee rates, 表五甲 rows and 表一 names give their amounts, such as
// (一+二+三)×3.5%, 技工总工日×114 or 人工费×10%, and the fee variables those
// texts name. Values come from the fee totals and from queries on the
// project; nothing here reports an error: a formula that does not evaluate,
// a name that matches nothing or a query that fails gives 0.
//
// One instance is cheap; make one where formulas are evaluated:
//     FeeFormulas formulas(ctx, itemCode, totals);
//     const double v = formulas.jsgs(row.formula, {{"一", plainDecimal(one)}, ...});
class FeeFormulas
{
public:
    // Fills slots 16 (调遣人数) and 17 (单位调遣费定额) of the fee totals from the
    // item's labour days, the dispatch distance and the fee-rate tree.
    using DispatchComputation = std::function<void(FeeTotals &)>;

    // The names 调遣人数 and 单位调遣费定额 run the engine's own dispatch
    // computation (ComputeDispatchTotals) before they read their slots. It
    // reads the item's labour days and settings, which no formula changes,
    // so one instance runs it once and puts its two values back in the
    // slots each time a name asks again.
    FeeFormulas(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals);
    // dispatch instead of the engine's own, run every time a name asks. An
    // empty dispatch leaves both names reading their slots as they stand.
    FeeFormulas(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, DispatchComputation dispatch);

    // jsgs: the value of formula text gs.
    //  - Only one part of the text counts: what stands before the first blank
    //    (the basis of the fee may follow), then before the first "/" (a
    //    formula cannot divide: "/" starts a note such as 元/站), then, when
    //    there are brackets, what stands between "[" and "]" (表一 names carry
    //    their formula so: 预备费[(工程费+其他费)×4%]).
    //  - Each replacement with a non-empty name replaces the first occurrence
    //    of its name by its text, in order.
    //  - Numbers, + - × * ( ) . and % (a hundredth) are arithmetic, 元 is
    //    ignored, every other run of characters is a fee variable (jsbl). A
    //    label directly followed by a number vanishes, so 运价:120 is 120.
    // A text that reads as a single number gives that number unrounded; any
    // other gives the arithmetic rounded to two decimals (EvaluateFormula).
    double jsgs(const QString &gs, const QVector<FormulaReplacement> &replacements = {});

    // jsbl: the value of fee variable bl: a fee-total slot (FeeTotals::
    // slotOfVariable), 总工日 (a sum of slots), 工程费 as 表一 prints it
    // (worksCost: in the VAT layout its 除税价), a VAT or pre-discount
    // amount read from its table, a project setting, a number, or else the
    // 合计 of the item's 表二 row of that name. 人工费 and 总工日 leave their
    // labour shares in the fee totals for the 表二 computation.
    // A name may say which column of a VAT-layout amount it means, as a
    // 计算依据 is written for the reader: 工程费(除税价), 工程费(增值税),
    // 工程费(含税价), and the same of 建筑安装工程费; any other name reads
    // its one value whatever it says.
    double jsbl(const QString &bl);

    // The 合计 of the item's first 表二 row of a name, as the 表二
    // computation holds it while it computes: every name that reads a row
    // of 表二 then asks it, not the table. Unset, the table is read.
    using Table2Row = std::function<double(const QString &name)>;
    void setTable2Row(Table2Row row) { m_table2Row = std::move(row); }
    // For a computation that reads 表二 and never writes it: the item's rows
    // are read now, once, instead of once for each name a formula reads.
    // When they cannot be read, each name reads the table as before.
    void readTable2Rows();

    // A name that reads value instead of what jsbl would find: the 表一
    // computation gives 工程费 and 其他费 the amounts its own rows print.
    void setVariable(const QString &name, double value) { m_variables.insert(name, value); }
    void clearVariables() { m_variables.clear(); }

private:
    double table2Row(const QString &name);

    double slotValue(int slot) const { return m_totals.value(slot); }
    double worksCostColumn(int column);
    double runDispatchThenRead(int slot);

    // A copy: an instance may outlive the context it was made from.
    ProjectContext m_ctx;
    QString m_item;
    FeeTotals &m_totals;
    DispatchComputation m_dispatch;
    Table2Row m_table2Row;
    QHash<QString, double> m_variables;
    // 工程费 as 表一 prints it, in its three columns; read once an instance.
    std::optional<std::array<double, 3>> m_worksCost;
    bool m_engineDispatch = false;
    bool m_dispatchRun = false;
    double m_dispatchPeople = 0;
    double m_dispatchFeePerPerson = 0;
};

// LoadFeeTotals: rebuilds the fee totals of item itemCode from the totals
// saved with its tables, as a project is opened or another item becomes
// current, so that a formula evaluated before the next computation reads
// what the tables show. Both labour shares become 0. Each slot whose row is
// missing holds 0; the dispatch slots (16, 17) and the antenna and feeder
// days (19, 20), which no table keeps, stay empty until computed.
//  - 0, 1: 表三甲 总计; 2: 表三乙 总计; 18: 表三丙 总计;
//  - 3, 4, 5, 6, 7, 11, 15: the 总计 of B4j, B4j_BX, B4j_JL, B4j_XY, B4y_ZC,
//    B4y_BX and B4y (引进需要安装设备, read by 表一);
//  - 8, 9, 10, 21: the 表二 rows 主要材料费, 技工费, 普工费 (成建制 and
//    非成建制 too) and 人工费, as the 表二 computation publishes them;
//  - 12: the 表二 root, or 建安工程费(含税价) when the item has that row;
//  - 13: 表五甲 总计; 14: 表五乙 总计 in RMB. The foreign-currency total of
//    表五乙 has no slot: whoever needs it reads its row.
// Every query runs; false, with the first failure in error, when one did not
// (its slot then holds 0).
bool LoadFeeTotals(const Database &project, const QString &itemCode, FeeTotals &totals, QString *error = nullptr);

} // namespace Quadrel
