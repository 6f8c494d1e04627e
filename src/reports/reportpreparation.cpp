#include "reports/reportpreparation.h"

#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "engine/feebasis.h"
#include "engine/formnumbers.h"
#include "engine/printedforms.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "platform/base/utf8.h"
#include "reports/reportparameters.h"

#include <QRegularExpression>

namespace Quadrel {

namespace {

int columnIndex(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool isMaterialTable(const QString &table)
{
    return table.contains(QLatin1String("B4"));
}

bool isShiftTable(const QString &table)
{
    return table == QLatin1String("B3Y") || table == QLatin1String("B3B");
}

// The column the query gains so that the rows to number are known whatever
// the template selects: 1 on the rows that take the next 序号.
const QString numberedColumn = QStringLiteral("_numbered");

// Which rows of a table take a running 序号: 表四's materials (rows with a
// 材料编号), 表三乙/表三丙's machine rows (subsort 1). Empty for the others.
QString numberedRowsExpression(const QString &table)
{
    if (isMaterialTable(table))
        return QStringLiteral("(ifnull(材料编号,'')<>'')");
    if (isShiftTable(table))
        return QStringLiteral("(subsort=1)");
    return QString();
}

// 表三乙/表三丙 keep the machine's own unit (台班) on each line, but the
// form's 单位 stands beside the quota's quantity: it is the unit of the
// quota row the line came from, read into a column of its own.
const QString quotaUnitColumn = QStringLiteral("_quotaUnit");

} // namespace

QString shiftLineQuotaUnit(const QString &table)
{
    // SQLite takes the outer row in a subquery's WHERE, not in its ORDER BY:
    // hence one lookup with the quantity, then one without.
    const QString lookup = QStringLiteral("(SELECT q.单位 FROM b3j q WHERE q.项目编号=%1.项目编号 AND q.SUBSORT=1"
                                          " AND q.定额编号=%1.定额编号 AND ifnull(q.定额编号,'')<>''%2"
                                          " ORDER BY q.sort, q.id LIMIT 1)");
    return QStringLiteral("coalesce(") + lookup.arg(table, QStringLiteral(" AND q.数量=%1.数量").arg(table))
        + QStringLiteral(", ") + lookup.arg(table, QString()) + QStringLiteral(")");
}

namespace {

// The lines of 表三乙/表三丙 (the rows marked in numberedColumn) show their
// quota's unit; a line without a quota row shows none.
void showQuotaUnits(ReportData &data)
{
    const int unit = columnIndex(data.columns, utf8("单位"));
    const int quotaUnit = columnIndex(data.columns, quotaUnitColumn);
    const int marked = columnIndex(data.columns, numberedColumn);
    if (unit < 0 || quotaUnit < 0 || marked < 0)
        return;
    for (QVariantList &row : data.rows) {
        if (row.value(marked).toInt() == 1)
            row[unit] = row.value(quotaUnit).isNull() ? QVariant(QString()) : row.value(quotaUnit);
    }
}

// The column 表四's queries gain to tell its closing rows: the rows from
// 分类小计 to 总计 that end a print table.
const QString closingColumn = QStringLiteral("_closing");

// The column 表四's queries gain to tell each row's kind (PrintSubsort), by
// which its closing rows are named.
const QString subsortColumn = QStringLiteral("_subsort");

// How many rows at the end are closing rows.
int countClosingRows(const ReportData &data)
{
    const int marked = columnIndex(data.columns, closingColumn);
    if (marked < 0)
        return 0;
    int count = 0;
    for (auto row = data.rows.crbegin(); row != data.rows.crend() && row->value(marked).toInt() == 1; ++row)
        ++count;
    return count;
}

// 表四's master list holds materials only: the form ends with their total,
// a closing row of its own.
void closeMasterList(ReportData &data)
{
    appendMaterialTotal(data.columns, data.rows);
    const int marked = columnIndex(data.columns, closingColumn);
    if (marked >= 0 && !data.rows.isEmpty() && marked < data.rows.last().size())
        data.rows.last()[marked] = 1;
}

// A form prints an amount of nothing blank, never 0.00, so that one table
// never shows both: a heading or a fee not charged has no amount, and a zero
// beside it would say otherwise. Only the template's number columns are
// touched, as their format rounds them.
void blankZeroAmounts(ReportData &data, const ReportTemplate &report)
{
    for (const ReportColumn &column : report.detail.columns) {
        const int decimals = column.decimals();
        const int field = columnIndex(data.columns, column.field);
        if (decimals < 0 || field < 0)
            continue;
        for (QVariantList &row : data.rows) {
            bool ok = false;
            const double value = row.value(field).toDouble(&ok);
            if (ok && roundHalfAway(value, decimals) == 0)
                row[field] = QVariant();
        }
    }
}

// 序号 1, 2, … over the rows marked in numberedColumn, in the order read.
void numberRows(ReportData &data)
{
    const int serial = columnIndex(data.columns, utf8("序号"));
    const int marked = columnIndex(data.columns, numberedColumn);
    if (serial < 0 || marked < 0)
        return;
    int next = 1;
    for (QVariantList &row : data.rows) {
        if (row.value(marked).toInt() == 1)
            row[serial] = QString::number(next++);
    }
}

// The item tree's single items (索引 of 4 characters) get the sum of their
// unit items, the root the sum of the single items. Only amounts that
// differ are written, so a tree already summed up stays untouched.
void sumItemTree(Database &db)
{
    const QVector<QVariantList> rows =
        db.queryRows(QStringLiteral("SELECT 索引 FROM gcxx WHERE 索引 IS NOT NULL ORDER BY 索引"));
    if (rows.isEmpty())
        return;
    Transaction transaction(db);
    if (!transaction.isActive())
        return;
    const QString root = rows.first().value(0).toString();
    double total = 0;
    for (const QVariantList &row : rows) {
        const QString index = row.value(0).toString();
        if (index.size() != 4)
            continue;
        const QVariant sum = db.queryValue(
            QStringLiteral("SELECT sum(造价) FROM gcxx WHERE substr(索引, 1, 4)=? AND 索引<>?"), {index, index});
        const double value = sum.isNull() ? 0.0 : sum.toDouble();
        db.exec(QStringLiteral("UPDATE gcxx SET 造价=? WHERE 索引=? AND 造价 IS NOT ?"), {value, index, value});
        total += value;
    }
    db.exec(QStringLiteral("UPDATE gcxx SET 造价=? WHERE 索引=? AND 造价 IS NOT ?"), {total, root, total});
    transaction.commit();
}

// The 表一 columns the project summary adds up over the tree.
const char *const table1Amounts[] = {"建筑工程",      "需要安装的设备", "不需安装的设备", "安装工程",
                                     "其他费用",      "预备费",         "总价值_人民币",  "总价值_增值税",
                                     "总价值_含税价", "总价值_外币",    "生产准备及开办费"};

bool isUnitItem(const QString &index)
{
    return index.size() > 4;
}

} // namespace

QString emptyAdjustmentRows(const QString &table)
{
    const QString upper = table.trimmed().toUpper();
    const auto nothing = [](const char *column) -> QString {
        return QStringLiteral("abs(ifnull(") + utf8(column) + QStringLiteral(",0))<0.005");
    };
    if (upper == QLatin1String("B3J"))
        return QStringLiteral("(ifnull(mainsort,0) IN (%1,%2,%3) AND %4 AND %5)")
            .arg(B3jMainSort::Adjustment)
            .arg(B3jMainSort::SmallLabour)
            .arg(B3jMainSort::Discount)
            .arg(nothing("结算技工"), nothing("结算普工"));
    if (isShiftTable(upper))
        return QStringLiteral("(ifnull(subsort,0) IN (%1,%2) AND %3)")
            .arg(ShiftSubsort::RegionalAdjustment)
            .arg(ShiftSubsort::Discount)
            .arg(nothing("结算合价"));
    return QString();
}

bool isItemTreeQuery(const QString &table)
{
    const QString upper = table.trimmed().toUpper();
    return upper == QLatin1String("GCXX") || upper.startsWith(QLatin1String("GCXX "));
}

void summariseProjectRows(const Database &db, const Database &library, const QStringList &columns,
                          QVector<QVariantList> &rows)
{
    const int index = columnIndex(columns, utf8("索引"));
    if (index < 0)
        return;
    const int code = columnIndex(columns, utf8("项目编号"));
    const int serial = columnIndex(columns, utf8("序号"));
    const int tableNumber = columnIndex(columns, utf8("表格编号"));
    const int preparation = columnIndex(columns, utf8("生产准备及开办费"));
    for (QVariantList &row : rows) {
        if (code < 0 || !isUnitItem(row.value(index).toString()))
            continue;
        const QVariant item = row.value(code);
        if (tableNumber >= 0)
            row[tableNumber] = itemFormNumber(db, library, item.toString(), QStringLiteral("B1"));
        if (preparation >= 0)
            row[preparation] = db.queryValue(
                QStringLiteral("SELECT sum(合计) FROM B5j WHERE 项目编号=? AND 费用名称 LIKE '%生产准备%'"), {item});
    }

    QVector<int> amounts;
    for (const char *name : table1Amounts) {
        const int c = columnIndex(columns, utf8(name));
        if (c >= 0)
            amounts.append(c);
    }
    int single = 0;
    int unit = 0;
    for (QVariantList &row : rows) {
        const QString own = row.value(index).toString();
        if (serial >= 0) {
            if (own.size() == 4) {
                ++single;
                unit = 0;
                row[serial] = QString::number(single);
            } else if (isUnitItem(own)) {
                row[serial] = QStringLiteral("%1.%2").arg(single).arg(++unit);
            }
        }
        if (isUnitItem(own))
            continue;
        // A column none of its unit items fills stays as blank as theirs.
        for (int c : amounts) {
            double sum = 0;
            bool any = false;
            for (const QVariantList &other : rows) {
                const QString under = other.value(index).toString();
                if (isUnitItem(under) && under.startsWith(own) && !other.value(c).isNull()) {
                    sum += other.value(c).toDouble();
                    any = true;
                }
            }
            row[c] = any ? QVariant(sum) : QVariant();
        }
    }
}

QString reportWithoutTableMessage()
{
    return utf8("报表的数据查询没有指定数据表（from），报表不显示数据。");
}

QString reportQueryRefusedMessage(const QString &reason)
{
    return utf8("报表的数据查询无法执行，报表不显示数据：") + reason;
}

QString reportQueryCancelledMessage()
{
    return utf8("报表查询已取消");
}

QString reportQueryStepText()
{
    return utf8("正在查询报表数据，请稍候……");
}

ReportQuery rewriteReportQuery(const QString &query, const QString &itemCode, double exchangeRate, bool allItems)
{
    ReportQuery result;
    QString q = query;
    q.replace(utf8("汇率"), plainDecimal(exchangeRate == 0 ? 1.0 : exchangeRate), Qt::CaseInsensitive);

    static const QRegularExpression from(QStringLiteral("\\bfrom\\b"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch fromMatch = from.match(q);
    if (!fromMatch.hasMatch()) {
        result.sql = q;
        return result;
    }
    result.hasData = true;
    const QString head = q.left(fromMatch.capturedEnd());
    QString tail = q.mid(fromMatch.capturedEnd());
    QString order;
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch orderMatch = orderBy.match(tail);
    if (orderMatch.hasMatch()) {
        order = tail.mid(orderMatch.capturedStart());
        tail = tail.left(orderMatch.capturedStart());
    }
    tail = tail.trimmed();
    result.table = tail.toUpper();

    QStringList conditions;
    if (!allItems && !isItemTreeQuery(result.table)) {
        if (q.contains(QLatin1String("gcl."), Qt::CaseInsensitive)) {
            conditions << QStringLiteral("b3j.项目编号=? AND b3j.SUBSORT=1");
        } else {
            conditions << QStringLiteral("项目编号=?");
        }
        result.params << itemCode;
    }
    const QString emptyAdjustments = emptyAdjustmentRows(result.table);
    if (!emptyAdjustments.isEmpty())
        conditions << QStringLiteral("NOT ifnull(") + emptyAdjustments + QStringLiteral(", 0)");
    // Empty material rows and fee rows without an amount are not printed.
    if (isMaterialTable(result.table))
        conditions << QStringLiteral("NOT ifnull((subsort=1 AND 数量=0) OR (subsort>1 AND abs(ifnull(合计,0))<0.005), 0)");

    // The rows to number are marked in a column of their own, after the
    // columns the template selects.
    QString select = head;
    const QString marker = numberedRowsExpression(result.table);
    QString hidden;
    if (!marker.isEmpty())
        hidden += QStringLiteral(", ") + marker + QStringLiteral(" AS ") + numberedColumn;
    if (isShiftTable(result.table))
        hidden += QStringLiteral(", ") + shiftLineQuotaUnit(tail) + QStringLiteral(" AS ") + quotaUnitColumn;
    if (isMaterialTable(result.table))
        hidden += QStringLiteral(", (ifnull(subsort,0)>=") + QString::number(PrintSubsort::Subtotal)
            + QStringLiteral(") AS ") + closingColumn + QStringLiteral(", ifnull(subsort,0) AS ") + subsortColumn;
    if (!hidden.isEmpty())
        select.insert(fromMatch.capturedStart(), hidden + QLatin1Char(' '));

    result.sql = select + QLatin1Char(' ') + tail;
    if (!conditions.isEmpty())
        result.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!order.isEmpty())
        result.sql += QLatin1Char(' ') + order;
    return result;
}

PreparedReport prepareReport(AppState &state, const FeeTotals &totals, const ReportTemplate &report,
                             Canceller *canceller)
{
    PreparedReport prepared;
    const ReportQuery query =
        rewriteReportQuery(report.query, state.currentItemCode, state.exchangeRate, report.allItems);
    const QString table = query.table;

    if (query.hasData && state.projectConnection.isOpen()) {
        QString error;
        const std::function<bool()> stop = [&] {
            prepared.cancelled = prepared.cancelled || (canceller && canceller->stopRequested());
            return prepared.cancelled;
        };
        const auto read = [&] {
            prepared.data = ReportData();
            return state.projectConnection.queryReadOnly(query.sql, query.params, &prepared.data.rows,
                                                         &prepared.data.columns, &error,
                                                         canceller ? stop : std::function<bool()>());
        };
        // 表三甲's numbers and the tree's totals are brought up to date only
        // for a query that reads, then read again: a refused query changes
        // nothing at all.
        bool ok = read();
        // Restating what the computations left is no edit of the user's:
        // looking at a report must not make the close ask to save.
        const quint64 changes = state.projectChangeCount;
        if (ok && table == QLatin1String("B3J")) {
            newbh(state.projectConnection, state.currentItemCode, QString(Tables::b3j), Renumbering::Whole, 0);
            ok = read();
        } else if (ok && isItemTreeQuery(table)) {
            sumItemTree(state.projectConnection);
            ok = read();
        }
        state.projectChangeCount = changes;
        if (ok) {
            showQuotaUnits(prepared.data);
            if (isItemTreeQuery(table))
                summariseProjectRows(state.projectConnection, state.libraryConnection, prepared.data.columns,
                                     prepared.data.rows);
            numberRows(prepared.data);
            if (isMaterialTable(table)) {
                printMaterialRowNames(prepared.data.columns, prepared.data.rows, subsortColumn);
                if (table == QLatin1String("B4"))
                    closeMasterList(prepared.data);
                prepared.data.closingRows = countClosingRows(prepared.data);
            }
            blankZeroAmounts(prepared.data, report);
            if (table == QLatin1String("B5J"))
                describeFeeBases(prepared.data.columns, prepared.data.rows);
            else if (table == QLatin1String("B2"))
                printTable2Rows(prepared.data.columns, prepared.data.rows);
            else if (table == QLatin1String("B3J") || isShiftTable(table))
                describeQuotaNames(prepared.data.columns, prepared.data.rows);
            else if (table == QLatin1String("B1"))
                describeFormNumbers(state.projectConnection, state.libraryConnection, state.currentItemCode,
                                    prepared.data.columns, prepared.data.rows);
        } else {
            prepared.data = ReportData();
            prepared.message = prepared.cancelled ? reportQueryCancelledMessage() : reportQueryRefusedMessage(error);
        }
    } else if (!query.hasData) {
        prepared.message = reportWithoutTableMessage();
    }

    prepared.table = report.table.isEmpty() ? table : report.table.toUpper();
    prepared.parameters = loadbl(state, totals, prepared.table);
    return prepared;
}

} // namespace Quadrel
