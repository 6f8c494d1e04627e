#include "engine/rowedits.h"

#include "common/formula.h"
#include "engine/celledits.h"
#include "engine/quotacode.h"
#include "common/rowkinds.h"
#include "common/staleness.h"
#include "engine/table3computation.h"
#include "platform/base/errortext.h"

#include <QStringList>

#include <cmath>
#include <optional>

#include <sqlite3.h>

namespace Quadrel {

namespace {

// The tables a grid edits, as the project stores their names; made once,
// as every cell edit asks.
const QStringList &editableTables()
{
    static const QStringList tables = [] {
        QStringList list {Tables::b1, Tables::b2, Tables::b3j, Tables::b3y, Tables::b3b, Tables::b4};
        list += printTables();
        list << Tables::b5j << Tables::b5y;
        return list;
    }();
    return tables;
}

// The stored spelling of a table the grids show; empty for any other name.
QString knownTable(const QString &name)
{
    for (const QString &table : editableTables()) {
        if (sameTableName(table, name))
            return table;
    }
    return QString();
}

// The stored spelling of a column of table; empty when it has none. The row
// key is never written through a cell.
QString knownColumn(const Database &db, const QString &table, const QString &field)
{
    if (field.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
        return QString();
    const QStringList columns = db.tableColumns(table);
    for (const QString &column : columns) {
        if (column.compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return QString();
}

// A column holds numbers when its declared type gives it numeric or integer
// affinity (SQLite's rules: INT, then CHAR/CLOB/TEXT, then BLOB or nothing).
bool isNumericColumn(const Database &db, const QString &table, const QString &column)
{
    const QString type = db.columnType(table, column).toUpper();
    if (type.contains(QStringLiteral("INT")))
        return true;
    if (type.contains(QStringLiteral("CHAR")) || type.contains(QStringLiteral("CLOB"))
        || type.contains(QStringLiteral("TEXT")) || type.contains(QStringLiteral("BLOB")) || type.isEmpty())
        return false;
    return true;
}

bool isNumberType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The value a numeric cell stores, or false when the text is no finite
// number. In the quantity of 表三甲 a formula is evaluated instead.
bool numericValue(const QVariant &value, bool formulaAllowed, QVariant *stored, QString *shown)
{
    if (value.isNull() || !value.isValid()) {
        *stored = QVariant();
        shown->clear();
        return true;
    }
    if (value.typeId() == QMetaType::Bool) {
        *stored = value.toBool() ? 1 : 0;
        *shown = stored->toString();
        return true;
    }
    if (isNumberType(value)) {
        if (!std::isfinite(value.toDouble()))
            return false;
        *stored = value;
        *shown = value.toString();
        return true;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        *stored = QVariant();
        shown->clear();
        return true;
    }
    // "inf" and "nan" read as numbers but are none: one such quantity
    // would make every labour total after it infinite.
    bool ok = false;
    double number = 0;
    if (toFiniteNumber(text, &number)) {
        *stored = number;
        *shown = text;
        return true;
    }
    if (!formulaAllowed)
        return false;
    const QString result = EvaluateFormula(text, &ok);
    if (!ok)
        return false;
    *stored = result.toDouble();
    *shown = result;
    return true;
}

bool isField(const QString &field, const QString &name)
{
    return field.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

QString cellNotSavedMessage()
{
    return QStringLiteral("当前数据无法保存！请检查输入是否有误！");
}

namespace {

// The refusal of a source or category outside its list, naming the list.
QString notInListMessage(const QString &column)
{
    const bool source = column == QStringLiteral("SOURCE") || column == QStringLiteral("来源");
    QStringList choices;
    if (source) {
        choices = materialSources();
    } else {
        for (const MaterialCategory &category : materialCategories())
            choices.append(category.name);
    }
    return (source ? QStringLiteral("对不起！材料来源只能是下拉列表中的一项：")
                   : QStringLiteral("对不起！材料类别只能是下拉列表中的一项："))
        + choices.join(QStringLiteral("、"));
}

} // namespace

QString listedMaterialValueRefusal(const QString &table, const QString &column, const QVariant &value)
{
    const bool materialTable = sameTableName(table, Tables::b4) || printTables().contains(table, Qt::CaseInsensitive)
        || sameTableName(table, Tables::hlb);
    if (!materialTable)
        return QString();
    const QString text = value.toString();
    if (column == QStringLiteral("SOURCE") || column == QStringLiteral("来源"))
        return isMaterialSource(text) ? QString() : notInListMessage(column);
    if (column == QStringLiteral("TYPE") || column == QStringLiteral("类别"))
        return isMaterialCategory(text) ? QString() : notInListMessage(column);
    return QString();
}

QString cellNotWrittenMessage(const QString &reason)
{
    return QStringLiteral("当前数据无法保存！\n") + reason;
}

CellEditResult editxx(Database &project, Prompter &prompter, const QString &table, qint64 id, const QString &field,
                      const QVariant &value, QString *shown)
{
    if (id <= 0)
        return CellEditResult::NoRow;
    Database &db = project;
    const auto refuse = [&prompter] {
        prompter.info(cellNotSavedMessage());
        return CellEditResult::Refused;
    };

    const QString tableName = knownTable(table);
    const QString column = tableName.isEmpty() ? QString() : knownColumn(db, tableName, field);
    if (column.isEmpty())
        return refuse();
    // A source or category typed outside the list would take the material
    // out of every print table without a word.
    const QString notListed = listedMaterialValueRefusal(tableName, column, value);
    if (!notListed.isEmpty()) {
        prompter.exclamation(notListed);
        return CellEditResult::Refused;
    }

    QVariant stored = value;
    QString text = value.toString();
    if (isNumericColumn(db, tableName, column)) {
        if (!isNumberType(value) && hasTooManyDigits(text)) {
            prompter.exclamation(tooManyDigitsMessage());
            return CellEditResult::Refused;
        }
        const bool formula = tableName == Tables::b3j && column == QStringLiteral("数量");
        if (!numericValue(value, formula, &stored, &text))
            return refuse();
    } else if (value.isValid() && !value.isNull()) {
        stored = value.toString();
    }

    // One statement: it is written whole or not at all, in the caller's
    // transaction or one of its own.
    QString failure;
    if (!db.exec(QStringLiteral("UPDATE ") + quoteIdentifier(tableName) + QStringLiteral(" SET ")
                     + quoteIdentifier(column) + QStringLiteral("=? WHERE id=?"),
                 {stored, id}, &failure)) {
        prompter.exclamation(cellNotWrittenMessage(failure));
        return CellEditResult::Refused;
    }
    const bool updated = db.changes() > 0;
    if (!updated)
        return CellEditResult::NoRow;
    if (shown)
        *shown = text;
    return CellEditResult::Saved;
}

bool afterQuotaCellEdit(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
                        qint64 id, const QString &field, double previousQuantity, QString *error)
{
    Database &db = ctx.project;
    // Inside an action's transaction (a cell stored) this is one step of
    // it: a failure fails the action, which takes every step back. A
    // savepoint of its own would cost every keystroke for nothing.
    std::optional<Transaction> ownTransaction;
    if (sqlite3_get_autocommit(db.handle()) != 0) {
        ownTransaction.emplace(db);
        if (!ownTransaction->isActive()) {
            setError(error, db.errorString());
            return false;
        }
    }
    struct
    {
        std::optional<Transaction> &own;
        bool commit(QString *error) { return !own || own->commit(error); }
    } transaction {ownTransaction};

    if (isField(field, QStringLiteral("定额编号"))) {
        const QVector<QVariantList> rows =
            db.queryRows(QStringLiteral("SELECT 定额编号, 章号 FROM b3j WHERE id=?"), {id}, error);
        if (rows.isEmpty() || !rows.first().value(1).toString().isEmpty())
            return transaction.commit(error);
        QString chapter = quotaChapter(rows.first().value(0).toString());
        if (chapter.isEmpty())
            chapter = QStringLiteral("TX1");
        return db.exec(QStringLiteral("UPDATE b3j SET 章号=? WHERE id=?"), {chapter, id}, error)
            && transaction.commit(error);
    }

    const bool quantity = isField(field, QStringLiteral("数量"));
    const bool labour = isField(field, QStringLiteral("单位技工")) || isField(field, QStringLiteral("单位普工"))
        || isField(field, QStringLiteral("rate")) || isField(field, QStringLiteral("rate1"));
    if (!quantity && !labour)
        return transaction.commit(error);

    if (quantity) {
        // The statement the labour is read with next, so that an edit
        // prepares one statement, not two.
        const QVariant stored = db.queryValue(
            QStringLiteral("SELECT 数量, 单位技工, 单位普工, rate, rate1 FROM b3j WHERE id=?"), {id});
        const double newQuantity = stored.isNull() ? 0.0 : stored.toDouble();
        if (newQuantity == previousQuantity)
            return transaction.commit(error);
    }
    FeeTotals computed = totals;
    if (!recomputeQuotaLabour(db, id, error) || !jsb3(ctx, itemCode, computed, error)
        || (quantity && !Staleness(db).mark({StaleKind::Materials, StaleKind::Machines}, error))
        || !transaction.commit(error))
        return false;
    totals = computed;
    return true;
}

CellEditResult storeCell(const ProjectContext &ctx, Prompter &prompter, FeeTotals &totals,
                         const QString &itemCode, double exchangeRate, const QString &table, qint64 id,
                         const QString &field, const QVariant &value, double previousQuantity, QString *shown,
                         QString *error)
{
    // One transaction: a recomputation that fails takes the new value back
    // with it, so a quantity never stands beside the labour of the old one.
    Database &db = ctx.project;
    Transaction transaction(db);
    // What the cell held before: a moved material leaves the print table of
    // its old source, a new code is looked for under the old one.
    const QString tableName = knownTable(table);
    const QString column = tableName.isEmpty() ? QString() : knownColumn(db, tableName, field);
    const QVariant oldValue = column.isEmpty()
        ? QVariant()
        : db.queryValue(QStringLiteral("SELECT ") + quoteIdentifier(column) + QStringLiteral(" FROM ")
                            + quoteIdentifier(tableName) + QStringLiteral(" WHERE id=?"),
                        {id});
    const CellEditResult result = editxx(db, prompter, table, id, field, value, shown);
    if (result != CellEditResult::Saved)
        return result;
    const bool quotaTable = sameTableName(table, Tables::b3j);
    FeeTotals computed = totals;
    QString failure;
    // Any other table than 表三甲 feeds the tables computed from it, which
    // wait for their band to open.
    if (!AfterCellEdit(ctx, itemCode, exchangeRate, computed, previousQuantity)
             .run(tableName, id, field, oldValue, &failure)
        || (!quotaTable && !Staleness(db).mark({StaleKind::Table2, StaleKind::Table1}, &failure))
        || !transaction.commit(&failure)) {
        transaction.rollback();
        prompter.exclamation(cellNotSavedMessage() + QLatin1Char('\n') + failure);
        setError(error, failure);
        return CellEditResult::Refused;
    }
    totals = computed;
    return CellEditResult::Saved;
}

namespace {

// The running count of coded rows up to each row is its 序号; rows without
// a code keep theirs. Only rows whose numbers change are written.
bool renumberQuotaRows(Database &db, const QString &itemCode, QString *error)
{
    return db.exec(QStringLiteral(
        "WITH o AS (SELECT id, ROW_NUMBER() OVER w AS k,"
        "  CASE WHEN ifnull(定额编号,'')<>'' THEN"
        "   sum(CASE WHEN ifnull(定额编号,'')<>'' THEN 1 ELSE 0 END) OVER w END AS n"
        "  FROM b3j WHERE 项目编号=?1 AND SUBSORT=?2"
        "  WINDOW w AS (ORDER BY SUBSORT, sort, id ROWS UNBOUNDED PRECEDING)) "
        "UPDATE b3j SET sort=o.k, 序号=CASE WHEN o.n IS NULL THEN b3j.序号 ELSE o.n END FROM o "
        "WHERE b3j.id=o.id AND (b3j.sort IS NOT o.k OR (o.n IS NOT NULL AND b3j.序号 IS NOT CAST(o.n AS TEXT)))"),
        {itemCode, B3jSubSort::Quota}, error);
}

} // namespace

bool newbh(Database &project, const QString &itemCode, const QString &tableName, Renumbering how, int row,
           const QVector<qint64> &gridRowIds, int currentRow, QString *error)
{
    Database &db = project;
    const QString table = knownTable(tableName);
    if (table.isEmpty()) {
        setError(error, QStringLiteral("当前没有显示预算表"));
        return false;
    }

    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }

    if (table == Tables::b3j)
        return renumberQuotaRows(db, itemCode, error) && transaction.commit(error);

    Statement write = db.prepare(
        QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET sort=? WHERE id=?"), error);
    if (!write.isValid())
        return false;
    const auto setSort = [&write, error](qint64 id, int sort) {
        write.reset();
        write.bindAll({sort, id});
        return write.exec(error);
    };
    if (how == Renumbering::Whole) {
        int number = 1;
        for (int i = 1; i <= gridRowIds.size(); ++i) {
            if (row != 0 && i == row + 1)
                ++number;
            if (!setSort(gridRowIds.at(i - 1), number))
                return false;
            ++number;
        }
    } else {
        for (int i = currentRow + 1; i <= gridRowIds.size(); ++i) {
            if (i >= 1 && !setSort(gridRowIds.at(i - 1), i + 1))
                return false;
        }
    }
    return transaction.commit(error);
}

bool removePrefixRows(Database &db, const QString &itemCode, qint64 keepId, int *removed, QString *error)
{
    if (removed)
        *removed = 0;
    // The code is one piece ending in its only "-"; everything a user
    // could have typed or added to the row is empty. The test of the last
    // character is written as the file's partial index b3j_code_prefix has
    // it, so that the search reads that index instead of every row.
    QString rowIsPrefix = QStringLiteral(
        "(?1='' OR 项目编号=?1) AND id<>?2 AND ifnull(MainSORT,0)=?3 AND substr(trim(定额编号), -1) = '-'"
        " AND instr(trim(定额编号),'-')=length(trim(定额编号)) AND ifnull(定额编号1,'')=''"
        " AND ifnull(项目名称,'')='' AND ifnull(单位,'')='' AND ifnull(备注,'')='' AND ifnull(数量,0)=0"
        " AND ifnull(单位技工,0)=0 AND ifnull(单位普工,0)=0");
    if (db.hasTable(QStringLiteral("hlb")))
        rowIsPrefix += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM hlb WHERE hlb.bh=b3j.id)");
    if (db.hasTable(QStringLiteral("gcl")))
        rowIsPrefix += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM gcl WHERE gcl.记录号=b3j.id)");
    const QVariantList params {itemCode, keepId, B3jMainSort::Quota};

    QString failure;
    const QVector<QVariantList> items =
        db.queryRows(QStringLiteral("SELECT DISTINCT 项目编号 FROM b3j WHERE ") + rowIsPrefix, params, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    if (items.isEmpty())
        return true;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }
    if (!db.exec(QStringLiteral("DELETE FROM b3j WHERE ") + rowIsPrefix, params, error))
        return false;
    const int count = db.changes();
    for (const QVariantList &item : items) {
        if (!renumberQuotaRows(db, item.value(0).toString(), error))
            return false;
    }
    if (!transaction.commit(error))
        return false;
    if (removed)
        *removed = count;
    return true;
}

} // namespace Quadrel
