#include "exchange/templateexport.h"

#include "common/appstate.h"
#include "engine/feebasis.h"
#include "engine/formnumbers.h"
#include "engine/printedforms.h"
#include "engine/feetotals.h"
#include "platform/base/errortext.h"
#include "platform/xlsx/templateworkbook.h"
#include "platform/xlsx/workbookmerge.h"
#include "projectfiles/projectschema.h"
#include "engine/fullcomputation.h"
#include "common/rowkinds.h"
#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "reports/outputfiles.h"
#include "reports/reportparameters.h"
#include "reports/reportpreparation.h"

#include <QDir>
#include <QMap>
#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace Quadrel {

namespace {

constexpr int scanRows = 20;
// Title and footer cells may stand right of the query's columns (表二's
// second block, a 编制 cell over the last column): placeholders are filled
// that far.
constexpr int scanColumns = 26;
constexpr int footerRows = 4;
// A 表二 page ends at this sheet row.
constexpr int table2PageEnd = 30;

// The tables a template may prepare, by their upper-case names: the
// program's own spelling of each.
QString preparedTable(const QString &upper)
{
    static const QStringList known = itemTables(ItemTableRole::TemplatePrepared);
    for (const QString &name : known) {
        if (name.toUpper() == upper)
            return name;
    }
    return QString();
}

// 表四's closing rows in a temporary copy named as the form prints them.
bool nameClosingRows(Database &db, const QString &copy, QString *error)
{
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT rowid, subsort, 名称 FROM ") + copy + QStringLiteral(" WHERE subsort IN (?, ?)"),
        {PrintSubsort::Subtotal, PrintSubsort::FeeTotal}, error);
    for (const QVariantList &row : rows) {
        const QString stored = row.value(2).toString();
        const QString printed = printedMaterialRowName(row.value(1).toInt(), stored);
        if (printed != stored
            && !db.exec(QStringLiteral("UPDATE ") + copy + QStringLiteral(" SET 名称=? WHERE rowid=?"),
                        {printed, row.value(0)}, error))
            return false;
    }
    return error == nullptr || error->isEmpty();
}

// The preparation of the step before the query, on a temporary copy of the
// rows the query reads: unqualified names find temp tables first. The caller
// rolls everything back afterwards.
bool prepareTable(Database &db, const QString &upper, const QString &item, QString *error)
{
    const QString table = preparedTable(upper);
    if (table.isEmpty() || !db.hasTable(table))
        return true;
    const QString copy = QStringLiteral("temp.") + quoteIdentifier(table);
    const bool wholeTree = table == QLatin1String("gcxx");
    if (!db.exec(QStringLiteral("CREATE TEMP TABLE ") + quoteIdentifier(table) + QStringLiteral(" AS SELECT * FROM main.")
                     + quoteIdentifier(table) + (wholeTree ? QString() : QStringLiteral(" WHERE 项目编号=?")),
                 wholeTree ? QVariantList() : QVariantList {item}, error))
        return false;

    // 表一 prints as computed: 生产准备费 below 总计 is a cost outside the
    // total, not a deduction, and its row foots like every other.
    if (table == QLatin1String("b1"))
        return true;
    const QString emptyAdjustments = emptyAdjustmentRows(table);
    if (!emptyAdjustments.isEmpty()
        && !db.exec(QStringLiteral("DELETE FROM ") + copy + QStringLiteral(" WHERE ") + emptyAdjustments, {}, error))
        return false;
    if (table == QLatin1String("b3j")) {
        return db.exec(QStringLiteral(
                           "WITH o AS (SELECT rowid AS r, ROW_NUMBER() OVER w AS k,"
                           "  CASE WHEN ifnull(定额编号,'')<>'' THEN"
                           "   sum(CASE WHEN ifnull(定额编号,'')<>'' THEN 1 ELSE 0 END) OVER w END AS n"
                           "  FROM temp.b3j WHERE SUBSORT=1"
                           "  WINDOW w AS (ORDER BY SUBSORT, sort, id ROWS UNBOUNDED PRECEDING)) "
                           "UPDATE temp.b3j SET sort=o.k, 序号=CASE WHEN o.n IS NULL THEN 序号 ELSE o.n END FROM o "
                           "WHERE temp.b3j.rowid=o.r"),
                       {}, error);
    }
    if (table == QLatin1String("b3y") || table == QLatin1String("b3b")) {
        // The unit beside the quota quantity is the quota row's, also on
        // lines written before they carried it.
        return db.exec(QStringLiteral("UPDATE ") + copy + QStringLiteral(" SET 单位=") + shiftLineQuotaUnit(table)
                           + QStringLiteral(" WHERE subsort=1 AND ") + shiftLineQuotaUnit(table)
                           + QStringLiteral(" IS NOT NULL"),
                       {}, error)
               && (table != QLatin1String("b3y")
                   || db.exec(QStringLiteral("WITH o AS (SELECT rowid AS r, ROW_NUMBER() OVER (ORDER BY SUBSORT, SORT, id) "
                                             "AS k FROM temp.b3y WHERE subsort=1) "
                                             "UPDATE temp.b3y SET 序号=o.k FROM o WHERE temp.b3y.rowid=o.r"),
                              {}, error));
    }
    if (table == QLatin1String("gcxx")) {
        // A single item's total is what its items add up to; the root's the
        // single items'.
        return db.exec(QStringLiteral("UPDATE temp.gcxx AS s SET 造价=(SELECT ifnull(sum(ifnull(u.造价,0)),0) FROM temp.gcxx u "
                                      "WHERE length(u.索引)>4 AND substr(u.索引,1,4)=s.索引) WHERE length(s.索引)=4"),
                       {}, error)
               && db.exec(QStringLiteral("UPDATE temp.gcxx SET 造价=(SELECT ifnull(sum(ifnull(造价,0)),0) FROM temp.gcxx "
                                         "WHERE length(索引)=4) WHERE rowid=(SELECT rowid FROM temp.gcxx ORDER BY 索引, id LIMIT 1)"),
                          {}, error);
    }
    // 表四 and its print tables: rows of nothing are left out, the rest
    // numbered in the form's order: the categories in their place on the
    // form, each with its materials by name, then its subtotal and fee rows;
    // the totals over all categories (分类小计 to 总计) at the foot. Only
    // materials with a code get a printed number.
    const QString formOrder = QStringLiteral("ORDER BY ") + printCategoryPlace() + QStringLiteral(", type, subsort, 名称, id");
    return db.exec(QStringLiteral("DELETE FROM ") + copy + QStringLiteral(" WHERE ifnull(数量,0)=0 AND subsort=1"), {}, error)
           && db.exec(QStringLiteral("DELETE FROM ") + copy
                          + QStringLiteral(" WHERE abs(ifnull(合计,0))<0.005 AND subsort>1"),
                      {}, error)
           && nameClosingRows(db, copy, error)
           && db.exec(QStringLiteral("WITH o AS (SELECT rowid AS r, ROW_NUMBER() OVER (") + formOrder
                          + QStringLiteral(") AS k FROM ") + copy + QStringLiteral(") UPDATE ") + copy
                          + QStringLiteral(" SET sort=o.k FROM o WHERE ") + copy + QStringLiteral(".rowid=o.r"),
                      {}, error)
           && db.exec(QStringLiteral("WITH o AS (SELECT rowid AS r, ROW_NUMBER() OVER (") + formOrder
                          + QStringLiteral(") AS k FROM ") + copy + QStringLiteral(" WHERE ifnull(材料编号,'')<>'') UPDATE ")
                          + copy + QStringLiteral(" SET 序号=o.k FROM o WHERE ") + copy + QStringLiteral(".rowid=o.r"),
                      {}, error);
}

// The height of a line of the forms' 9-point text in a spreadsheet, points.
constexpr double formLinePoints = 12;

// How many lines a text wraps to in a column width characters wide, as a
// spreadsheet sets it in the forms' 9-point font: a Chinese character takes
// about 1.7 widths of the column unit's "0", any other about 0.9. A
// spreadsheet keeps a row as high as the file says, so the rows of long
// texts are given their height here.
int wrappedLines(const QString &text, double width)
{
    const double room = std::max(1.0, width - 0.8);
    int lines = 0;
    for (const QString &part : text.split(QLatin1Char('\n'))) {
        double used = 0;
        int count = 1;
        for (const QChar ch : part) {
            const double advance = ch.unicode() >= 0x2E80 ? 1.7 : 0.9;
            if (used + advance > room && used > 0) {
                ++count;
                used = 0;
            }
            used += advance;
        }
        lines += count;
    }
    return lines;
}

// A value as a cell shows it: blank for empty and for a number equal to 0.
bool isBlankValue(const QVariant &value)
{
    if (value.isNull())
        return true;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool number = false;
        const double v = text.toDouble(&number);
        return text.isEmpty() || (number && v == 0);
    }
    return value.toDouble() == 0;
}

// A number is written as its cell's format shows it (to the cent under
// "0.00"), so that the sheet adds up what it prints.
void writeValue(TemplateWorkbook &book, int row, int column, const QVariant &value, int decimals)
{
    if (isBlankValue(value))
        return;
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong) {
        const double number = decimals >= 0 ? roundHalfAway(value.toDouble(), decimals) : value.toDouble();
        if (number != 0)
            book.setNumber(row, column, number);
    } else
        book.setText(row, column, value.toString());
}

} // namespace

QStringList exportTemplateNames(const QString &folder)
{
    QStringList names;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name))
        names.append(file.left(file.size() - 5));
    return names;
}

bool exportTemplateTickedAtStart(const QString &name)
{
    return !name.isEmpty() && QStringLiteral("ABCDEL").contains(name.at(0));
}

QString mcht(const QString &text, const QHash<QString, QString> &parameters)
{
    const int open = text.indexOf(QStringLiteral("[#"));
    if (open < 0)
        return QString();
    const int close = text.indexOf(QStringLiteral("#]"), open + 2);
    if (close < 0)
        return text.left(open);
    const QString name = text.mid(open + 2, close - open - 2);
    return text.left(open) + parameters.value(name) + text.mid(close + 2);
}

TemplateQuery splitTemplateQuery(const QString &a1)
{
    TemplateQuery query;
    const int from = a1.indexOf(QStringLiteral("from"));
    if (from < 0) {
        query.sql = a1;
        return query;
    }
    const QString head = a1.left(from + 5);
    const QString rest = a1.mid(from + 5);
    const int order = rest.indexOf(QStringLiteral("order"));
    const QString tail = order < 0 ? QString() : rest.mid(order);
    query.table = order < 0 ? rest.trimmed() : rest.left(order).trimmed().toUpper();
    // The whole tree's totals need the whole tree, alone or joined with
    // each item's 表一 (the project summary).
    query.filtered = !isItemTreeQuery(query.table);
    query.sql = head + QLatin1Char(' ') + query.table + (query.filtered ? QStringLiteral(" where 项目编号=? ") : QStringLiteral(" "))
                + tail;
    return query;
}

bool fillExportTemplate(AppState &state, QHash<QString, QString> &parameters, const QString &templatePath,
                        const QString &output, TemplateFill *fill, QString *error)
{
    TemplateFill local;
    TemplateFill &result = fill ? *fill : local;
    result = TemplateFill();
    TemplateWorkbook book;
    if (!book.open(templatePath, error))
        return false;
    // 汇率 reads as the item's exchange rate, as in a report's query.
    QString a1 = book.text(1, 1);
    a1.replace(QStringLiteral("汇率"), plainDecimal(state.exchangeRate == 0 ? 1.0 : state.exchangeRate));
    const int blockRows = std::max(0, book.text(1, 2).trimmed().toInt());
    book.clear(1, 1);
    book.clear(1, 2);

    const TemplateQuery query = splitTemplateQuery(a1);
    const QString upper = query.table.toUpper();
    if (!a1.trimmed().isEmpty()) {
        Database &db = state.projectConnection;
        // Everything the preparation writes goes back with the rollback.
        Transaction scratch(db);
        QString reason;
        if (!scratch.isActive()) {
            result.queryError = db.errorString();
        } else if (!query.table.isEmpty() && !prepareTable(db, upper, state.currentItemCode, &reason)) {
            result.queryError = reason;
        } else if (!db.queryReadOnly(query.sql, query.filtered ? QVariantList {state.currentItemCode} : QVariantList(),
                                     &result.records, &result.columns, &reason)) {
            result.queryError = reason;
            result.records.clear();
        }
        scratch.rollback();
        if (upper == QLatin1String("B5J"))
            describeFeeBases(result.columns, result.records);
        else if (upper == QLatin1String("B2"))
            printTable2Rows(result.columns, result.records);
        else if (upper == QLatin1String("B4"))
            appendMaterialTotal(result.columns, result.records);
        else if (isItemTreeQuery(upper) && upper != QLatin1String("GCXX"))
            summariseProjectRows(state.projectConnection, state.libraryConnection, result.columns, result.records);
        else if (upper == QLatin1String("B3J") || upper == QLatin1String("B3Y") || upper == QLatin1String("B3B"))
            describeQuotaNames(result.columns, result.records);
        else if (upper == QLatin1String("B1"))
            describeFormNumbers(state.projectConnection, state.libraryConnection, state.currentItemCode,
                                result.columns, result.records);
        if (!query.table.isEmpty()) {
            const QHash<QString, QString> table = loadbl(state, FeeTotals(), upper);
            for (const char *name : {"表格标题", "表格编号"}) {
                const QString key = QString::fromUtf8(name);
                if (!table.value(key).isEmpty())
                    parameters.insert(key, table.value(key));
            }
        }
    }
    const bool table2 = upper == QLatin1String("B2");
    const int queryColumns = int(result.columns.size());
    const int scanned = table2 ? 2 * queryColumns : queryColumns + 1;

    // Header and footer cells: "∑" and the first placeholder.
    bool sigma = false;
    int dataRow = 0;
    QVector<QStringList> footers;
    QVector<QVector<int>> footerStyles;
    for (int row = 1; row <= scanRows; ++row) {
        if (book.text(row, 1).startsWith(QLatin1Char('&'))) {
            if (dataRow == 0) {
                dataRow = row;
                continue;
            }
        }
        QStringList texts;
        QVector<int> styles;
        for (int column = 1; column <= std::max(scanned, scanColumns); ++column) {
            QString text = book.text(row, column);
            if (text == QStringLiteral("∑") && column <= scanned) {
                sigma = true;
                text.clear();
                book.clear(row, column);
            } else if (text.contains(QStringLiteral("[#"))) {
                // Every placeholder: none may reach paper as written.
                for (int pass = 0; pass < 16 && text.contains(QStringLiteral("[#")); ++pass)
                    text = mcht(text, parameters);
                book.setText(row, column, text);
            }
            texts.append(text);
            styles.append(book.style(row, column));
        }
        if (dataRow > 0) {
            for (int column = 1; column <= texts.size(); ++column)
                book.clear(row, column);
            footers.append(texts);
            footerStyles.append(styles);
            if (footers.size() == footerRows)
                break;
        }
    }
    result.dataRow = dataRow;

    if (dataRow > 0) {
        // The data width ends before three empty cells in a row.
        int width = queryColumns + 1;
        for (int column = 1; column + 2 <= queryColumns + 1; ++column) {
            if (book.text(dataRow, column).isEmpty() && book.text(dataRow, column + 1).isEmpty()
                && book.text(dataRow, column + 2).isEmpty()) {
                width = column - 1;
                break;
            }
        }
        const int n = int(result.records.size());
        const int markedColumns = table2 ? 13 : width;
        // The table ends with its last marked column: the column after it
        // holds nothing and takes no border.
        int lastMarked = 0;
        for (int column = 1; column <= markedColumns; ++column) {
            if (book.text(dataRow, column).startsWith(QLatin1Char('&')))
                lastMarked = column;
        }
        // 表二's halves: the right one begins where the form has it, with
        // 二 (间接费), when the rows have it; else after B1 rows, B1 rows a
        // half, on whole pages.
        int rightStart = blockRows;
        int halfRows = blockRows;
        bool standardHalves = false;
        const int serial = int(result.columns.indexOf(QStringLiteral("序号")));
        for (int k = 1; table2 && serial >= 0 && k < n; ++k) {
            if (result.records.at(k).value(serial).toString().trimmed() == QStringLiteral("二")) {
                rightStart = k;
                halfRows = std::max(k, n - k);
                standardHalves = true;
                break;
            }
        }
        QVector<int> dataStyles;
        // The lines each filled row's wrapping texts take.
        QMap<int, int> lines;
        for (int column = 1; column <= markedColumns; ++column) {
            const QString marker = book.text(dataRow, column);
            dataStyles.append(book.style(dataRow, column));
            book.clear(dataRow, column);
            if (!marker.startsWith(QLatin1Char('&')))
                continue;
            const int field = result.columns.indexOf(marker.mid(1).trimmed());
            if (field < 0 || (table2 && field >= 6))
                continue;
            int first = 0;
            int last = n;
            if (table2) {
                first = column <= 6 ? 0 : rightStart;
                last = std::min(n, column <= 6 ? rightStart : first + halfRows);
            }
            const bool wrapping = book.wraps(dataStyles.last());
            for (int k = first; k < last; ++k) {
                const int row = dataRow + k - first;
                const QVariant value = result.records.at(k).value(field);
                book.setStyle(row, column, dataStyles.last());
                writeValue(book, row, column, value, book.decimals(dataStyles.last()));
                if (wrapping && value.typeId() == QMetaType::QString)
                    lines[row] = std::max(lines.value(row, 1), wrappedLines(value.toString(), book.columnWidth(column)));
            }
        }
        for (auto row = lines.cbegin(); row != lines.cend(); ++row) {
            if (row.value() > 1)
                book.setRowHeight(row.key(), row.value() * formLinePoints + 2);
        }
        int footerStart = dataRow + (table2 ? halfRows : n);
        if (lastMarked > 0)
            width = lastMarked;
        else if (table2)
            width = 2 * width - 1;
        if (sigma)
            ++footerStart;
        if (table2 && !standardHalves) {
            // Whole pages: the footer goes to the end of the last page the rows reach.
            const int used = footerStart - dataRow;
            const int page = table2PageEnd - dataRow;
            if (page > 0) {
                const int pages = std::max(1, (used + page - 1) / page);
                footerStart = dataRow + pages * page;
            }
        }
        const int lastColumn = std::min(std::max(width, 1), 26);
        for (int row = dataRow; row < footerStart; ++row) {
            for (int column = 1; column <= lastColumn; ++column)
                book.setStyle(row, column, book.borderedStyle(dataStyles.value(column - 1, book.style(row, column))));
        }
        for (int f = 0; f < footers.size(); ++f) {
            for (int column = 1; column <= footers.at(f).size(); ++column) {
                if (column > std::max(width, 1) && footers.at(f).at(column - 1).isEmpty())
                    continue;
                const int row = footerStart + f;
                book.setStyle(row, column, book.footerStyle(footerStyles.at(f).value(column - 1)));
                book.setText(row, column, footers.at(f).at(column - 1));
            }
        }
        result.footerStart = footerStart;
    }
    return book.save(output, error);
}

int dcwj(AppState &state, const FeeTotals &totals, const QStringList &ticked, const QString &templateFolder,
         const QString &outputFolder, QString *error)
{
    QDir().mkpath(outputFolder);
    state.pageNumber = 0;
    QHash<QString, QString> parameters = loadbl(state, totals, QString());
    int filled = 0;
    for (const QString &name : ticked) {
        ++state.pageNumber;
        parameters.insert(QStringLiteral("总页"), QString::number(state.pageNumber));
        QString reason;
        if (!fillExportTemplate(state, parameters, QDir(templateFolder).filePath(name + QStringLiteral(".xlsx")),
                                QDir(outputFolder).filePath(name + QStringLiteral(".xlsx")), nullptr, &reason)) {
            setError(error, name + QStringLiteral(": ") + reason);
            continue;
        }
        ++filled;
    }
    state.pageNumber = 1;
    return filled;
}

QByteArray setdbIni(const QString &projectPath, const QString &outputPath, const QHash<QString, QString> &parameters,
                    const QStringList &ticked)
{
    QStringList lines {QStringLiteral("路径=") + projectPath, QStringLiteral("导出路径=") + outputPath};
    QStringList names = parameters.keys();
    names.sort();
    for (const QString &name : names) {
        if (!parameters.value(name).isEmpty())
            lines.append(name + QLatin1Char('=') + QString(parameters.value(name)).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')));
    }
    QStringList files;
    for (const QString &name : ticked)
        files.append(name + QStringLiteral(".xlsx"));
    lines.append(QStringLiteral("报表列表=") + files.join(QLatin1Char(';')));
    lines.append(QStringLiteral("报表标题=") + ticked.join(QLatin1Char(';')));
    QStringEncoder gb18030("GB18030");
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return gb18030.isValid() ? QByteArray(gb18030.encode(text)) : text.toUtf8();
}

bool exportByTemplates(AppState &state, FeeTotals &totals, const QStringList &ticked, const ExportPlaces &places,
                       QString *merged, QString *error, const std::function<bool(const QString &, const QString &)> &start)
{
    merged->clear();
    if (!zjs(state.projectContext(), state.currentItemCode, state.exchangeRate, totals, error))
        return false;
    state.pageNumber = 0;
    const QString mergedFolder = QDir(places.programFolder).filePath(QStringLiteral("我的工程"));
    const QString base = unusedOutputName(mergedFolder, templateWorkbookName(state.projectPath, state.currentItemName),
                                          QStringLiteral("xlsx"));
    const QString program = korrimatProgram(places.installFolder);
    if (!program.isEmpty()) {
        QSaveFile ini(QDir(places.programFolder).filePath(QStringLiteral("setdb.ini")));
        if (!ini.open(QIODevice::WriteOnly)
            || ini.write(setdbIni(state.workingCopyPath, mergedWorkbookPath(places.programFolder, base),
                                  loadbl(state, totals, QString()), ticked))
                   < 0
            || !ini.commit()) {
            setError(error, ini.errorString());
            return false;
        }
        const bool started = start ? start(program, places.installFolder) : startInBackground(program, places.installFolder);
        if (!started)
            setError(error, program);
        return started;
    }
    // The filled templates wait for the merge in a folder of their own, so
    // that nothing else in the output folder goes into the workbook or is
    // deleted by it.
    QDir().mkpath(places.outputFolder);
    QTemporaryDir filledFolder(QDir(places.outputFolder).filePath(QStringLiteral(".标准Excel-XXXXXX")));
    if (!filledFolder.isValid()) {
        setError(error, filledFolder.errorString());
        return false;
    }
    const int filled = dcwj(state, totals, ticked, places.templateFolder, filledFolder.path(), error);
    if (filled <= 0)
        return filled == 0 && ticked.isEmpty();
    MergeFolders where;
    where.programFolder = places.programFolder;
    where.installFolder = places.installFolder;
    QString reason;
    *merged = MergeExcelWorkbooks(filledFolder.path(), base, where, &reason);
    if (!reason.isEmpty()) {
        setError(error, reason);
        return false;
    }
    return true;
}

} // namespace Quadrel
