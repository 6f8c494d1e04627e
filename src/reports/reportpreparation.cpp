#include "reports/reportpreparation.h"

#include "common/numberformat.h"
#include "common/rounding.h"
#include "engine/feebasis.h"
#include "engine/rowedits.h"
#include "engine/rowkinds.h"
#include "reports/reportparameters.h"

#include <QRegularExpression>

namespace Quadrel {

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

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

// The column 表四's queries gain to tell its closing rows: the rows from
// 分类小计 to 总计 that end a print table.
const QString closingColumn = QStringLiteral("_closing");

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

// 表四 prints an amount of nothing blank, never 0.00: a heading has no
// amount, and a zero beside it would say otherwise. Only the template's
// number columns are touched, as their format rounds them.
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

} // namespace

QString reportWithoutTableMessage()
{
    return utf8("报表的数据查询没有指定数据表（from），报表不显示数据。");
}

QString reportQueryRefusedMessage(const QString &reason)
{
    return utf8("报表的数据查询无法执行，报表不显示数据：") + reason;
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
    if (!allItems && result.table != QLatin1String("GCXX")) {
        if (q.contains(QLatin1String("gcl."), Qt::CaseInsensitive)) {
            conditions << QStringLiteral("b3j.项目编号=? AND b3j.SUBSORT=1");
        } else {
            conditions << QStringLiteral("项目编号=?");
        }
        result.params << itemCode;
    }
    // Empty material rows and fee rows without an amount are not printed.
    if (isMaterialTable(result.table))
        conditions << QStringLiteral("NOT ifnull((subsort=1 AND 数量=0) OR (subsort>1 AND 合计=0), 0)");

    // The rows to number are marked in a column of their own, after the
    // columns the template selects.
    QString select = head;
    QString markers;
    const QString marker = numberedRowsExpression(result.table);
    if (!marker.isEmpty())
        markers += QStringLiteral(", ") + marker + QStringLiteral(" AS ") + numberedColumn;
    if (isMaterialTable(result.table))
        markers += QStringLiteral(", (ifnull(subsort,0)>=") + QString::number(PrintSubsort::Subtotal)
            + QStringLiteral(") AS ") + closingColumn;
    if (!markers.isEmpty())
        select.insert(fromMatch.capturedStart(), markers + QLatin1Char(' '));

    result.sql = select + QLatin1Char(' ') + tail;
    if (!conditions.isEmpty())
        result.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!order.isEmpty())
        result.sql += QLatin1Char(' ') + order;
    return result;
}

PreparedReport prepareReport(AppState &state, const FeeTotals &totals, const ReportTemplate &report)
{
    PreparedReport prepared;
    const ReportQuery query =
        rewriteReportQuery(report.query, state.currentItemCode, state.exchangeRate, report.allItems);
    const QString table = query.table;

    if (query.hasData && state.projectConnection.isOpen()) {
        QString error;
        const auto read = [&] {
            prepared.data = ReportData();
            return state.projectConnection.queryReadOnly(query.sql, query.params, &prepared.data.rows,
                                                         &prepared.data.columns, &error);
        };
        // 表三甲's numbers and the tree's totals are brought up to date only
        // for a query that reads, then read again: a refused query changes
        // nothing at all.
        bool ok = read();
        // Restating what the computations left is no edit of the user's:
        // looking at a report must not make the close ask to save.
        const quint64 changes = state.projectChangeCount;
        if (ok && table == QLatin1String("B3J")) {
            const QString onScreen = state.currentTableName;
            state.currentTableName = QStringLiteral("b3j");
            newbh(state, 0, 0);
            state.currentTableName = onScreen;
            ok = read();
        } else if (ok && table == QLatin1String("GCXX")) {
            sumItemTree(state.projectConnection);
            ok = read();
        }
        state.projectChangeCount = changes;
        if (ok) {
            numberRows(prepared.data);
            if (isMaterialTable(table)) {
                prepared.data.closingRows = countClosingRows(prepared.data);
                blankZeroAmounts(prepared.data, report);
            }
            if (table == QLatin1String("B5J"))
                describeFeeBases(prepared.data.columns, prepared.data.rows);
        } else {
            prepared.data = ReportData();
            prepared.message = reportQueryRefusedMessage(error);
        }
    } else if (!query.hasData) {
        prepared.message = reportWithoutTableMessage();
    }

    prepared.table = report.table.isEmpty() ? table : report.table.toUpper();
    prepared.parameters = loadbl(state, totals, prepared.table);
    return prepared;
}

} // namespace Quadrel
