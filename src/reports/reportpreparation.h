#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "platform/report/reportlayout.h"
#include "platform/report/reporttemplate.h"
#include "platform/ui/canceller.h"

#include <QHash>
#include <QString>
#include <QVariantList>

namespace Quadrel {

// A template's query made into the query of the current item.
struct ReportQuery
{
    bool hasData = false;  // false: the query names no table ("from")
    QString sql;
    QVariantList params;   // bound in order: the item code when filtered
    QString table;         // the table (or table expression) read, upper case
};

// The rewrite of a template's query ("select … from table [order by …]",
// no where clause of its own) for one item:
//  - every "汇率" becomes the exchange rate as a plain decimal, 1 when the
//    rate is 0;
//  - "from" is found in any letter case; the item filter 项目编号=? (bound
//    to itemCode) goes in front of the order clause. A join with gcl
//    ("gcl.") is filtered on b3j.项目编号 and the quota rows (SUBSORT 1);
//    GCXX (the item tree) and a template with allItems are not filtered;
//  - 表三's adjustment and discount rows that come to nothing (a small-labour
//    adjustment at 0 %) are left out (emptyAdjustmentRows);
//  - the material tables (a table containing "B4") leave out material rows
//    with 数量 0 and fee and total rows (subsort above 1) whose 合计 prints
//    as nothing (0.00 or none).
// Without "from" there is nothing to read: hasData is false.
ReportQuery rewriteReportQuery(const QString &query, const QString &itemCode, double exchangeRate,
                               bool allItems = false);

// A report ready to lay out: its rows and its parameters.
struct PreparedReport
{
    ReportData data;
    QHash<QString, QString> parameters;
    QString table;   // the table the parameters keyed on
    // Why the report shows no data (no table in its query, a query refused
    // or failed, or stopped); empty when the query ran.
    QString message;
    // The user stopped the query: nothing of this report may be output.
    bool cancelled = false;
};

// Prepares report for the current item of state:
//  - the query rewritten (rewriteReportQuery) and run only as one read-only
//    statement (Database::queryReadOnly); anything else gives no rows and a
//    message, and changes nothing;
//  - before it runs, 表三甲 (B3J) is renumbered (newbh) and the item totals
//    of the item tree (GCXX) are summed up again: both only restate what the
//    computations left, so neither counts as a change of the project
//    (projectChangeCount stays as it was);
//  - in the rows read: 表三乙/表三丙 number 序号 1, 2, … over the machine
//    rows (subsort 1), the 表四 tables over the rows with a 材料编号, each in
//    the order of the query. Their query gains a last column "_numbered"
//    marking those rows, so the template need not select 材料编号 or subsort;
//  - 表四's closing rows say what they hold (printMaterialRowNames), and its
//    master list (B4) ends with its 总计 (appendMaterialTotal);
//  - 表二 (B2) lists its rows as the standard form does (printTable2Rows);
//    表三's quota names say their conversion in words (describeQuotaNames);
//  - 表一 (B1) prints the number the form each row's 表编号 names prints,
//    never the code the computation reads (describeFormNumbers);
//  - 表三乙/表三丙 print in 单位 of their lines the unit of the quota row the
//    line came from (the same 定额编号, of the same quantity first), read
//    into a last column "_quotaUnit" (lines an older program wrote with the
//    machine's 台班: rebuilt lines carry the quota's unit themselves);
//  - the item tree, alone (GCXX) or joined with 表一 ("gcxx left join b1
//    …"), is the project summary: each unit item shows the number its 表一
//    prints under (表格编号) and its 生产准备 fees of 表五甲; single items and
//    the root show the sums of their unit items' 表一 columns; single items
//    are numbered 1, 2, …, their unit items 1.1, 1.2, … (序号);
//  - the parameters (loadbl) for the template's table, else the table read.
// Generating a report never deletes or re-sorts the project's rows.
// A template's query may run for ever: canceller, when given, is asked
// while it runs, and a stop gives no rows, cancelled and
// reportQueryCancelledMessage.
PreparedReport prepareReport(AppState &state, const FeeTotals &totals, const ReportTemplate &report,
                             Canceller *canceller = nullptr);

// The SQL condition of the rows of table (B3J, B3Y, B3B) a form does not
// print: an adjustment or a discount that comes to nothing, as the
// small-labour adjustment at 0 % or above the days it applies to. Empty for
// any other table.
QString emptyAdjustmentRows(const QString &table);

// Whether a query's table is the item tree, alone (GCXX) or joined with
// each item's 表一 as the project summary reads it ("gcxx left join b1 …").
bool isItemTreeQuery(const QString &table);

// The project summary's rows (the item tree joined with 表一, read in tree
// order with the root last): each unit item shows the number its 表一
// prints under (表格编号) and its 生产准备 fees of 表五甲; single items and the
// root show the sums of their unit items' 表一 columns, so the total equals
// the sum of the items' 表一; single items are numbered 1, 2, …, their unit
// items 1.1, 1.2, … (序号).
void summariseProjectRows(const Database &project, const Database &library, const QStringList &columns,
                          QVector<QVariantList> &rows);

// The SQL expression of the unit a 表三乙/表三丙 line stands beside: the
// unit of the item's quota row of the line's 定额编号 (the row of the
// line's quantity first). table names the line's table as the statement
// does. Lines rebuilt since they carry that unit themselves; this serves
// the lines an older program wrote with the machine's 台班.
QString shiftLineQuotaUnit(const QString &table);

// "报表的数据查询没有指定数据表（from），报表不显示数据。"
QString reportWithoutTableMessage();
// "报表的数据查询无法执行，报表不显示数据：" + reason
QString reportQueryRefusedMessage(const QString &reason);
// "报表查询已取消"
QString reportQueryCancelledMessage();
// The text of the box that lets the user stop a report's query.
QString reportQueryStepText();

} // namespace Quadrel
