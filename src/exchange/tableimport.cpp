/*
 * Imports the rows of a mapped external table into the current item, either as 表三甲 quota rows
 * (b3j, with library lookups and hlb consumption lines) or as 表四 main materials (b4). importRows
 * first checks the mapping, then opens one project transaction and hands the rows to importTable3
 * or importTable4. For 表三甲 it also marks the materials and machines stale before it commits, and
 * on any failure it puts the fee totals back. importTable3 prepares its two statements once and
 * reuses them for every row, reading the library inside its own read transaction. appendedNumbers
 * decides whether the rows can be written already numbered, which lets the final renumbering be
 * skipped.
 */
#include "exchange/tableimport.h"

#include "common/staleness.h"
#include "common/appstate.h"
#include "engine/consumption.h"
#include "engine/feetotals.h"
#include "engine/materialtables.h"
#include "engine/rowedits.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "libraries/codeseries.h"
#include "platform/base/errortext.h"
#include "platform/db/rawstatement.h"
#include "projectfiles/itemsettings.h"
#include "projectfiles/settingcodes.h"
#include "projectfiles/projectschema.h"

#include <QVariant>

#include <sqlite3.h>

namespace Quadrel {

namespace {

// A number as the file writes it; ok false for text that is none.
double numberOf(const QString &text, bool *ok)
{
    // The text is trimmed before parsing. Empty or non-numeric text sets ok to false and returns
    // 0.
    return text.trimmed().toDouble(ok);
}

// Reads the trimmed cell of a mapped field from one row. Unmapped fields and rows too short for
// the column read as empty. It holds references, so the hash and the row must outlive it.
class RowReader
{
public:
    RowReader(const QHash<QString, int> &columns, const QStringList &row) : m_columns(columns), m_row(row) {}
    QString operator()(const char *field) const
    {
        const int column = m_columns.value(QString::fromUtf8(field), -1);
        return column < 0 ? QString() : m_row.value(column).trimmed();
    }

private:
    const QHash<QString, int> &m_columns;
    const QStringList &m_row;
};

// Runs the renumbering of 表三甲 whatever table is on screen.
bool renumberTable3(AppState &state, QString *error)
{
    return newbh(state.projectConnection, state.currentItemCode, QString(Tables::b3j), Renumbering::Whole, 0, {}, 0,
                 error);
}

// The cell of a field in a row; empty when the field is not mapped or the
// row is short. The columns are looked up once for all rows.
class FieldColumns
{
public:
    explicit FieldColumns(const QHash<QString, int> &columns) : m_columns(columns) {}
    // Unmapped fields give -1, which cellOf reads as an empty cell.
    int operator()(const char *field) const { return m_columns.value(QString::fromUtf8(field), -1); }

private:
    const QHash<QString, int> &m_columns;
};

QString cellOf(const QStringList &row, int column)
{
    // QStringList::value returns an empty string past the end of a short row.
    return column < 0 ? QString() : row.value(column).trimmed();
}

// A unit labour the library holds, read as the file's text of it would be:
// a stored number as it is, text as written, nothing as 0.
double libraryNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return value.toDouble();
    bool ok = false;
    const double number = numberOf(value.toString(), &ok);
    return ok ? number : 0;
}

// Where the imported rows go after every quota row of the item and those
// are numbered 1 … count in their order, the renumbering that ends the
// import gives the n-th imported row sort count + n and, the coded rows
// counted, 序号 coded + n: the rows are written so at once, and the
// renumbering finds nothing to write. Otherwise the rows take the sort
// asked for and the renumbering numbers them.
struct AppendedNumbers
{
    // known is set when the imported rows can be written with their final sort and 序号.
    bool known = false;
    // count is the number of quota rows already in the item.
    qint64 count = 0;
    // coded is how many of those rows have a non-empty 定额编号.
    qint64 coded = 0;
};

AppendedNumbers appendedNumbers(const Database &db, const QString &item, int startSort, QString *error)
{
    AppendedNumbers numbers;
    // One query returns the row count, the lowest and highest sort, the number of distinct sorts,
    // and the number of coded rows. Each comparison sums as 1 or 0.
    const QVector<QVariantList> rows = db.queryRows(
        QStringLiteral("SELECT count(*), ifnull(min(sort),0), ifnull(max(sort),0), count(DISTINCT sort), "
                       "ifnull(sum(ifnull(定额编号,'')<>''),0) FROM b3j WHERE 项目编号=? AND SUBSORT=?"),
        {item, B3jSubSort::Quota}, error);
    // With no result row, known stays false and the rows take the sort that was asked for.
    if (rows.isEmpty())
        return numbers;
    const QVariantList &row = rows.first();
    numbers.count = row.value(0).toLongLong();
    const qint64 lowest = row.value(1).toLongLong();
    const qint64 highest = row.value(2).toLongLong();
    const qint64 distinct = row.value(3).toLongLong();
    numbers.coded = row.value(4).toLongLong();
    // known requires the start sort to be at or after the last existing sort, and the existing
    // sorts to run exactly 1…count with no gap or duplicate. Example: sorts 1, 2, 3 with startSort
    // 3 is known, and new rows start at 4. Sorts 1, 2, 4 have highest 4 but count 3, so they are
    // not known. An empty item is known whenever startSort ≥ 0.
    numbers.known = startSort >= highest
        && (numbers.count == 0 || (lowest == 1 && highest == numbers.count && distinct == numbers.count));
    return numbers;
}

int importTable3(AppState &state, FeeTotals &totals, const QHash<QString, int> &columns,
                 const std::vector<QStringList> &rows, const ImportOptions &options, QString *error)
{
    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    // hlb lines are deleted first, while their b3j rows still exist for the subquery. Only rows
    // with MainSORT <= 0 are deleted, and SQL never counts a null MainSORT as <= 0.
    if (options.clear) {
        if (db.hasTable(QStringLiteral("hlb"))
            && !db.exec(QStringLiteral("DELETE FROM hlb WHERE bh IN (SELECT id FROM b3j WHERE 项目编号=? AND MainSORT<=0)"),
                        {item}, error))
            return -1;
        if (!db.exec(QStringLiteral("DELETE FROM b3j WHERE 项目编号=? AND MainSORT<=0"), {item}, error))
            return -1;
    }
    QString failure;
    // The error goes into a local string because appendedNumbers returns defaults both on failure
    // and on an empty item. Only a non-empty message tells them apart.
    const AppendedNumbers appended = appendedNumbers(db, item, options.startSort, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return -1;
    }
    // One read of the library for the whole import: the quotas looked up
    // and their consumption lists share one lock and one check of the file.
    Transaction libraryRead(state.libraryConnection);
    // The library statement takes the first quota by id for a code. Both statements are reset and
    // rebound for each row.
    RawStatement quota(state.libraryConnection.handle(),
                       "SELECT 名称, 单位, 技工工日, 普工工日 FROM dek WHERE 编号=? ORDER BY id LIMIT 1");
    RawStatement insert(db.handle(),
                        "INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 项目名称, 单位, 数量, 单位技工, 单位普工, 备注, sort, "
                        "结算技工, 结算普工, 章号, MainSORT, SUBSORT, 序号) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!quota.isValid() || !insert.isValid()) {
        // When both statements fail, the library statement's error is the one reported.
        setError(error, (quota.isValid() ? insert : quota).errorText());
        return -1;
    }
    const FieldColumns column(columns);
    const int codeColumn = column("编码"), nameColumn = column("工程名称"), unitColumn = column("单位"),
              quantityColumn = column("数量"), skilledColumn = column("单位技工"), unskilledColumn = column("单位普工"),
              skilledTotalColumn = column("合计技工"), unskilledTotalColumn = column("合计普工"),
              noteColumn = column("备注");
    ConsumptionBuilder builder(db, state.libraryConnection, ConsumptionContext::of(state.edition()));
    const bool hasList = db.hasTable(QStringLiteral("hlb"));
    const QByteArray itemBytes = item.toUtf8();
    // With known numbering the first row gets count + 1; otherwise it gets the requested start
    // sort. sort then rises by one for each written row.
    qint64 sort = appended.known ? appended.count + 1 : options.startSort;
    int written = 0;
    for (const QStringList &row : rows) {
        const QString code = cellOf(row, codeColumn);
        // A row whose code leaves no library code is skipped, such as an empty cell or a code that
        // starts with 拆.
        const QString libraryCode = importLibraryCode(code);
        if (libraryCode.isEmpty())
            continue;
        // The statement is reset before it is rebound. row() steps to the first match and reports
        // whether one exists.
        quota.reset();
        quota.text(1, libraryCode);
        const bool inLibrary = quota.row();
        // With onlyCoded set, codes the library lacks are skipped. Otherwise they are written,
        // with any empty name, unit or labour left empty or 0.
        if (options.onlyCoded && !inLibrary)
            continue;
        QString name = cellOf(row, nameColumn);
        QString unit = cellOf(row, unitColumn);
        const QString skilled = cellOf(row, skilledColumn);
        const QString unskilled = cellOf(row, unskilledColumn);
        if (inLibrary) {
            // Library values fill only the cells the file leaves empty.
            if (name.isEmpty())
                name = columnValue(quota.get(), 0).toString();
            if (unit.isEmpty())
                unit = columnValue(quota.get(), 1).toString();
        }
        // A labour the file leaves empty is the library's (or 0).
        const auto unitLabour = [&](const QString &cell, int libraryColumn) {
            if (cell.isEmpty())
                return inLibrary ? libraryNumber(columnValue(quota.get(), libraryColumn)) : 0.0;
            // A non-empty cell that is not a number gives 0, not the library's value.
            bool ok = false;
            const double number = numberOf(cell, &ok);
            return ok ? number : 0.0;
        };
        bool ok = false;
        // A quantity that is missing or not a number is stored as 0.
        double quantity = numberOf(cellOf(row, quantityColumn), &ok);
        if (!ok)
            quantity = 0;
        const double skilledUnit = unitLabour(skilled, 2);
        const double unskilledUnit = unitLabour(unskilled, 3);
        // A total the file gives wins over quantity × unit labour.
        const double skilledTotalGiven = numberOf(cellOf(row, skilledTotalColumn), &ok);
        // Example: quantity 2, unit labour 1.5 and an empty 合计技工 give 3.
        const double skilledTotal = ok ? skilledTotalGiven : quantity * skilledUnit;
        const double unskilledTotalGiven = numberOf(cellOf(row, unskilledTotalColumn), &ok);
        const double unskilledTotal = ok ? unskilledTotalGiven : quantity * unskilledUnit;
        // 章号 is the library code before its first dash, so "TXL1-002" gives "TXL1". A code with no
        // dash stores null.
        const int dash = libraryCode.indexOf(QLatin1Char('-'));
        // The item code is bound as UTF-8 bytes that were converted once, before the loop.
        insert.bytes(1, itemBytes);
        insert.text(2, code);
        insert.text(3, libraryCode);
        insert.text(4, name);
        insert.text(5, unit);
        insert.number(6, quantity);
        insert.number(7, skilledUnit);
        insert.number(8, unskilledUnit);
        insert.text(9, cellOf(row, noteColumn));
        insert.integer(10, sort++);
        insert.number(11, skilledTotal);
        insert.number(12, unskilledTotal);
        if (dash >= 0)
            insert.text(13, libraryCode.left(dash));
        else
            insert.null(13);
        insert.integer(14, B3jMainSort::Quota);
        insert.integer(15, B3jSubSort::Quota);
        // Every imported row has a code, so each counts in 序号.
        if (appended.known)
            insert.bytes(16, QByteArray::number(appended.coded + written + 1));
        else
            insert.null(16);
        if (!insert.run()) {
            setError(error, insert.errorText());
            return -1;
        }
        // The id is read from the project handle straight after this insert, before addrcj can
        // insert anything else.
        const qint64 id = sqlite3_last_insert_rowid(db.handle());
        // Consumption lines are added only when hlb exists and the written code, not the library
        // code, holds no 拆.
        if (hasList && !code.contains(QStringLiteral("拆"))
            && !builder.addrcj(ConsumptionLines::KeepExisting, item, id, libraryCode, 1, 1, error))
            return -1;
        ++written;
    }
    // The library statement is reset so it no longer holds the read before the read transaction
    // commits.
    quota.reset();
    libraryRead.commit();
    // 表三甲's totals are recomputed once, after all rows are in.
    if (!jsb3(state.projectContext(), state.currentItemCode, totals, error))
        return -1;
    // Into an item without quota rows the rows came numbered as the
    // renumbering numbers them, and there is nothing else to number.
    if ((!appended.known || appended.count > 0) && !renumberTable3(state, error))
        return -1;
    return written;
}

int importTable4(AppState &state, FeeTotals &totals, const QHash<QString, int> &columns,
                 const std::vector<QStringList> &rows, const ImportOptions &options, QString *error)
{
    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    if (options.clear) {
        // Clearing deletes the item's rows from each domestic-materials table that exists.
        for (const QString &table : itemTables(ItemTableRole::DomesticMaterials)) {
            if (db.hasTable(table) && !deleteItemRows(db, table, item, error))
                return -1;
        }
    }
    // The codes gathered here, plus every new code, keep generated BC codes from repeating a code
    // already in use.
    QStringList codes;
    for (const QVariantList &row : db.queryRows(QStringLiteral("SELECT 材料编号 FROM b4 WHERE 项目编号=?"), {item}, error))
        codes.append(row.value(0).toString());
    // Materials are appended after the item's highest sort, numbered base + 1, base + 2, and so
    // on.
    const int base = db.queryValue(QStringLiteral("SELECT ifnull(max(sort),0) FROM b4 WHERE 项目编号=?"), {item}).toInt();
    const QString source = Sources::selfPurchased();
    int n = 0;
    for (const QStringList &row : rows) {
        const RowReader cell(columns, row);
        const QString name = cell("材料名称");
        const QString unit = cell("单位");
        // Skips rows without a name or unit, and repeated heading rows whose cells read 名称 or 单位.
        if (name.isEmpty() || unit.isEmpty() || name == QStringLiteral("名称") || unit == QStringLiteral("单位"))
            continue;
        QString code = cell("编码");
        if (code.isEmpty())
            code = nextCodeInSeries(codes, QStringLiteral("BC"), SeriesWidth::AtLeastThreeDigits);
        codes.append(code);
        QString type = cell("材料类型");
        if (type.isEmpty())
            type = QStringLiteral("钢材及其它");
        bool ok = false;
        double quantity = numberOf(cell("数量"), &ok);
        if (!ok)
            quantity = 0;
        const double price = numberOf(cell("单价"), &ok);
        // An unparsable price stores a null price and a null total rather than 0. Otherwise the
        // total is quantity × price, for example 4 × 2.5 = 10.
        const QVariant priceValue = ok ? QVariant(price) : QVariant(QMetaType(QMetaType::Double));
        const QVariant total = ok ? QVariant(quantity * price) : QVariant(QMetaType(QMetaType::Double));
        ++n;
        // auto is written as 0 and subsort as 1. The self-purchased source is passed to rercj as
        // both of its source arguments.
        if (!db.exec(QStringLiteral("INSERT INTO b4 (SORT, 项目编号, 材料编号, 名称, 单位, 单价, 数量, 备注, 规格程式, 合计, "
                                    "TYPE, SOURCE, auto, subsort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1)"),
                     {base + n, item, code, name, unit, priceValue, quantity, cell("备注"), cell("规格程式"), total, type,
                      source},
                     error)
            || !rercj(state.projectContext(), state.currentItemCode, totals, code, source, source, error))
            return -1;
    }
    // The imported list is the item's own: no materials made from the quotas.
    return storeItemSetting(db, item, Check::MainMaterialsByHand, QStringLiteral("1"), error) ? n : -1;
}

} // namespace

QStringList importFields(ImportTarget target)
{
    if (target == ImportTarget::Table3)
        return QString::fromUtf8("无|编码|工程名称|单位|数量|单位技工|单位普工|合计技工|合计普工|备注").split(QLatin1Char('|'));
    return QString::fromUtf8("无|编码|材料名称|规格程式|单位|数量|单价|材料类型|备注").split(QLatin1Char('|'));
}

// Each marker cuts at its first occurrence in whatever the previous cut left, and the result is
// trimmed at the end. Example: "TXL1-002换 *1.2" gives "TXL1-002".
QString importLibraryCode(const QString &code)
{
    QString result = code;
    for (const QString &marker : {QStringLiteral("拆"), QStringLiteral("换"), QStringLiteral("*"), QStringLiteral("扩")}) {
        const int at = result.indexOf(marker);
        if (at >= 0)
            result = result.left(at);
    }
    return result.trimmed();
}

// 表三甲 needs only 编码. 表四 needs 材料名称 and then 单位, and the first one missing is the message returned.
QString importMappingMessage(ImportTarget target, const QStringList &mapping)
{
    const QHash<QString, int> columns = mappedColumns(mapping);
    if (target == ImportTarget::Table3)
        return columns.contains(QStringLiteral("编码")) ? QString() : QStringLiteral("请选择相关编码!");
    if (!columns.contains(QStringLiteral("材料名称")))
        return QStringLiteral("请选择相关名称列!");
    if (!columns.contains(QStringLiteral("单位")))
        return QStringLiteral("请选择相关单位列!");
    return QString();
}

QString importClearQuestion()
{
    return QStringLiteral("导入前将清除原有数据是否继续？");
}

int importRows(AppState &state, FeeTotals &totals, ImportTarget target, const QStringList &mapping,
               const std::vector<QStringList> &rows, const ImportOptions &options, QString *error)
{
    // The mapping is checked before the transaction opens, so a refused mapping changes nothing.
    const QString refused = importMappingMessage(target, mapping);
    if (!refused.isEmpty()) {
        setError(error, refused);
        return -1;
    }
    Database &db = state.projectConnection;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return -1;
    }
    const FeeTotals before = totals;
    const QHash<QString, int> columns = mappedColumns(mapping);
    const int written = target == ImportTarget::Table3 ? importTable3(state, totals, columns, rows, options, error)
                                                       : importTable4(state, totals, columns, rows, options, error);
    // Stale marks are set only for 表三甲, inside the transaction and before the commit. A failed
    // import, mark or commit puts the totals back and returns -1.
    if (written < 0
        || (target == ImportTarget::Table3
            && !Staleness(db).mark({StaleKind::Materials, StaleKind::Machines}, error))
        || !transaction.commit(error)) {
        totals = before;
        return -1;
    }
    return written;
}

} // namespace Quadrel
