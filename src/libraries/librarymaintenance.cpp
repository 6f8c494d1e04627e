/*
 * Edits a quota library in place: quota items in dek with their material lines (dezck) and machine
 * lines (jxk's partner dejxk), the material tables clk and clk_yh, the machine table jxk, a
 * chapter's work content, and imports of user rows from another library. Writes go through Writer,
 * which runs statements inside one Transaction, skips everything after the first failure and then
 * commits or reports. Public edits return an EditOutcome: an empty {} when there is nothing to do,
 * refused with a message for input the rules turn down, failed with a database error. Consumption
 * lines point at items by 定额编号 and at resources by code, so code changes are carried into those
 * tables in the same transaction.
 */
#include "libraries/librarymaintenance.h"

#include "common/quotalibrary.h"
#include "libraries/codeseries.h"
#include "libraries/librarybrowser.h"
#include "libraries/libraryschema.h"
#include "platform/base/utf8.h"
#include "platform/db/database.h"
#include "platform/grid/columnlayout.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace Quadrel {

namespace {

using Result = EditOutcome::Result;

const Qt::Alignment centre = Qt::AlignCenter;

// The columns of a library row the windows write, by resource kind.
struct ResourceColumns
{
    // The names are UTF-8 literals; callers pass them through utf8() before splicing them into
    // SQL, since only bound values can be parameters.
    const char *code;
    const char *name;
    const char *unit;
    const char *price;
    // Only writeConsumptionCell writes this column, for column 5.
    const char *quantity;
    // The per-item line table, tied to an item by 定额编号.
    const char *consumptionTable;
};

const ResourceColumns materialColumns {"材料编号", "材料名称", "单位", "单价", "数量", "dezck"};
const ResourceColumns machineColumns {"机械编号", "机械名称", "单位", "台班单价", "台班数量", "dejxk"};

const ResourceColumns &columnsOf(ResourceKind kind)
{
    // Every kind other than Material gets the machine columns.
    return kind == ResourceKind::Material ? materialColumns : machineColumns;
}

// Both this file and librarybrowser.cpp keep this helper in an anonymous namespace, so the two
// copies do not clash at link time.
bool isMaterialTable(const QString &table)
{
    return table == QLatin1String("clk") || table == QLatin1String("clk_yh");
}

QString kindWord(ResourceKind kind)
{
    return kind == ResourceKind::Material ? utf8("材料") : utf8("机械");
}

EditOutcome commitOrFail(Transaction &transaction)
{
    QString error;
    if (!transaction.commit(&error))
        return EditOutcome::failed(error);
    return EditOutcome::ok();
}

// Runs statements in one transaction; the first that fails rolls all back.
struct Writer
{
    explicit Writer(Database &db) : db(db), transaction(db) {}

    bool exec(const QString &sql, const QVariantList &values)
    {
        // Once an error is held, later calls do nothing and return false, so callers can chain
        // exec calls and check once in finish().
        if (!error.isEmpty())
            return false;
        return db.exec(sql, values, &error);
    }
    EditOutcome finish()
    {
        // A held error returns failed without committing.
        if (!error.isEmpty())
            return EditOutcome::failed(error);
        return commitOrFail(transaction);
    }

    Database &db;
    Transaction transaction;
    // The first error met; copyRows also lets source queries write into it.
    QString error;
};

// The first row of a query, or an empty list (with *error set when the
// query could not run).
QVariantList firstRow(const Database &db, const QString &sql, const QVariantList &values, QString *error)
{
    // No row and a failed query both give an empty list; only *error tells them apart.
    const auto rows = db.queryRows(sql, values, error);
    return rows.isEmpty() ? QVariantList() : rows.first();
}

bool exists(const Database &db, const QString &sql, const QVariantList &values, QString *error)
{
    // EXISTS yields 1 or 0, so a value other than 1 counts as not there.
    return db.queryValue(QStringLiteral("SELECT EXISTS(") + sql + QLatin1Char(')'), values, nullptr, error).toInt()
           == 1;
}

GridQuery withKeyLast(GridQuery query)
{
    // The hidden id column goes last so the visible column indices stay as the select list gives
    // them; the grid can still address a row by its id.
    GridColumn key;
    key.field = QStringLiteral("id");
    key.caption = QStringLiteral("rowid");
    key.editable = false;
    key.hidden = true;
    query.columns.append(key);
    // This replaces any order the query had before.
    query.orderBy = {QStringLiteral("id")};
    return query;
}

QVariant containing(const QString &text)
{
    return QVariant(QLatin1Char('%') + escapeLike(text) + QLatin1Char('%'));
}

// A query that lists rows whose codeField contains text, or else those whose
// nameField does; an empty text lists every row.
GridQuery codeThenName(const Database &library, GridQuery query, const QString &codeField, const QString &nameField,
                       const QString &text, bool *found)
{
    // The original filters are kept so the name filter replaces the code filter instead of being
    // added to it.
    const QVector<GridFilter> base = query.filters;
    if (!text.isEmpty()) {
        query.filters = base;
        query.filters.append({codeField, GridFilter::Op::Like, containing(text)});
    }
    QVariantList params;
    QString sql = query.sql(&params);
    // Example: text "01" with no code containing "01" sends the query on to names containing "01";
    // an empty text runs a single check with only the original filters.
    bool any = exists(library, sql, params, nullptr);
    if (!any && !text.isEmpty()) {
        query.filters = base;
        query.filters.append({nameField, GridFilter::Op::Like, containing(text)});
        params.clear();
        sql = query.sql(&params);
        any = exists(library, sql, params, nullptr);
    }
    // found is optional; the query comes back either way.
    if (found)
        *found = any;
    return query;
}

// The library row of material or machine cjid: name, unit, price and, for
// a material, its category. Materials are looked for in clk, then clk_yh.
QVariantList libraryResource(const Database &library, ResourceKind kind, const QString &cjid, QString *error)
{
    // A machine row has three values (名称, 单位, 台班单价); a material row adds type as a fourth, which
    // refreshRow and addRow read as value(3).
    if (kind == ResourceKind::Machine)
        return firstRow(library,
                        QStringLiteral("SELECT 机械名称, 单位, 台班单价 FROM jxk WHERE 机械编号 = ? ORDER BY id LIMIT 1"),
                        {cjid}, error);
    QVariantList row = firstRow(
        library, QStringLiteral("SELECT 材料名称, 单位, 单价, type FROM clk WHERE 材料编号 = ? ORDER BY id LIMIT 1"),
        {cjid}, error);
    // A code absent from clk is looked up in clk_yh before giving up.
    if (row.isEmpty())
        row = firstRow(library,
                       QStringLiteral("SELECT 材料名称, 单位, 单价, type FROM clk_yh WHERE 材料编号 = ? ORDER BY id LIMIT 1"),
                       {cjid}, error);
    return row;
}

bool itemHasRow(const Database &library, const QString &itemCode, ResourceKind kind, const QString &code,
                QString *error)
{
    const ResourceColumns &c = columnsOf(kind);
    // Table and column names come from the fixed ResourceColumns; the item and resource codes are
    // bound values.
    return exists(library,
                  QStringLiteral("SELECT 1 FROM %1 WHERE 定额编号 = ? AND %2 = ?").arg(utf8(c.consumptionTable), utf8(c.code)),
                  {itemCode, code}, error);
}

// Sets code, name, unit, price (and a material's category) of the item's
// row that has code `row` from the library row.
bool refreshRow(Writer &writer, const QString &itemCode, ResourceKind kind, const QString &row, const QString &cjid,
                const QVariantList &source)
{
    const ResourceColumns &c = columnsOf(kind);
    // The code column is set too, so the line changes from `row` to cjid; every line of the item
    // with that code is updated.
    QString sql = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ?")
                      .arg(utf8(c.consumptionTable), utf8(c.code), utf8(c.name), utf8(c.unit), utf8(c.price));
    // Value order follows the placeholders: cjid, name, unit, price, the material's type when
    // added below, then itemCode and row.
    QVariantList values {cjid, source.value(0), source.value(1), source.value(2)};
    if (kind == ResourceKind::Material) {
        sql += QStringLiteral(", TYPE = ?");
        values.append(source.value(3));
    }
    sql += QStringLiteral(" WHERE 定额编号 = ? AND %1 = ?").arg(utf8(c.code));
    values << itemCode << row;
    return writer.exec(sql, values);
}

bool addRow(Writer &writer, const QString &itemCode, ResourceKind kind, const QString &cjid,
            const QVariantList &source)
{
    const ResourceColumns &c = columnsOf(kind);
    // A new line gets no quantity; only the name, unit, price and, for materials, TYPE come from
    // the library row.
    if (kind == ResourceKind::Material)
        return writer.exec(QStringLiteral("INSERT INTO dezck (定额编号, 材料编号, 材料名称, 单位, 单价, TYPE) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           {itemCode, cjid, source.value(0), source.value(1), source.value(2), source.value(3)});
    return writer.exec(QStringLiteral("INSERT INTO %1 (定额编号, %2, %3, %4, %5) VALUES (?, ?, ?, ?, ?)")
                           .arg(utf8(c.consumptionTable), utf8(c.code), utf8(c.name), utf8(c.unit), utf8(c.price)),
                       {itemCode, cjid, source.value(0), source.value(1), source.value(2)});
}

QString alreadyHasMessage(ResourceKind kind, const QString &code)
{
    return utf8("对不起！该子目中已有编号为[") + code + utf8("]的") + kindWord(kind) + utf8("！");
}

// A code in use elsewhere: "对不起！编号[" + code + "]已经存在！"
QString codeInUseMessage(const QString &code)
{
    return utf8("对不起！编号[") + code + utf8("]已经存在！");
}

bool openSource(const QString &sourcePath, Database *source, QString *error)
{
    // For "a/b/lib.v2.db" the name shown in the message is "lib.v2".
    const QString name = QFileInfo(sourcePath).completeBaseName();
    // The source is opened read-only and must also pass isQuotaLibrary; either failure gives the
    // same message.
    if (!source->open(sourcePath, nullptr, Database::Access::ReadOnly) || !isQuotaLibrary(*source)) {
        *error = libraryOpenFailedMessage(name);
        return false;
    }
    return true;
}

// The fields of fields that the source table has, so an older library
// without a newer column still imports.
QStringList sharedFields(const Database &source, const Database &target, const QString &table,
                         const QStringList &fields)
{
    QStringList shared;
    for (const QString &field : fields) {
        // A field must exist on both sides, so a column only the target has is left to its default
        // too.
        if (source.hasColumn(table, field) && target.hasColumn(table, field))
            shared.append(field);
    }
    return shared;
}

// placeholders(3) gives "?,?,?"; a count of 0 gives an empty string.
QString placeholders(int count)
{
    QStringList marks;
    for (int n = 0; n < count; ++n)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

QString quotedList(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(quoteIdentifier(field));
    return quoted.join(QLatin1Char(','));
}

// Copies the source rows of table that fit where (with values) into the
// target, field for field.
bool copyRows(const Database &source, Writer &writer, const QString &table, const QStringList &fields,
              const QString &where, const QVariantList &values)
{
    const QStringList shared = sharedFields(source, writer.db, table, fields);
    // With no field in common nothing is copied and the table counts as done.
    if (shared.isEmpty())
        return true;
    const auto rows = source.queryRows(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid").arg(quotedList(shared), quoteIdentifier(table), where),
        values, &writer.error);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoteIdentifier(table), quotedList(shared), placeholders(int(shared.size())));
    for (const QVariantList &row : rows) {
        // Each row's values come in the order of shared, which is also the insert's column order.
        if (!writer.exec(insert, row))
            return false;
    }
    // A failed select leaves its error in writer.error, so this returns false even when no row was
    // read.
    return writer.error.isEmpty();
}

// What an import of user rows from another library takes: the codes the
// source offers, the test that a code is taken here already, and the tables
// whose rows of that code come with it.
struct ImportPlan
{
    struct Table
    {
        QString name;
        QStringList fields;
        QString where; // selects a code's rows, its one parameter the code
    };
    // Its first column is the code; it takes no parameter.
    QString codesQuery;
    // Takes the code as its one parameter; any row means the code is taken.
    QString takenQuery;
    std::vector<Table> tables;
};

// Copies every offered code that is not taken yet, with its rows of each
// table, in one transaction; *count says how many came, 0 when it rolled back.
EditOutcome importNewCodes(const Database &source, Database &library, const ImportPlan &plan, int *count)
{
    QString error;
    // A failure here returns before any transaction is opened.
    const auto codes = source.queryRows(plan.codesQuery, {}, &error);
    if (!error.isEmpty())
        return EditOutcome::failed(error);
    Writer writer(library);
    for (const QVariantList &row : codes) {
        // The single-value list serves both the taken test and each table's where.
        const QVariantList key {row.value(0).toString()};
        // A code already in use here is skipped, never overwritten; an error of the test goes into
        // writer.error, so finish() reports it.
        if (exists(library, plan.takenQuery, key, &writer.error))
            continue;
        // all_of stops at the first table that fails, leaving the remaining tables of that code
        // uncopied.
        const bool copied = std::all_of(plan.tables.begin(), plan.tables.end(), [&](const ImportPlan::Table &table) {
            return copyRows(source, writer, table.name, table.fields, table.where, key);
        });
        // After a failure no further code is tried; finish() will report it and roll back.
        if (!copied)
            break;
        ++*count;
    }
    const EditOutcome outcome = writer.finish();
    // A rolled-back import copied nothing, so the count is reset.
    if (!outcome.done())
        *count = 0;
    return outcome;
}

} // namespace

ResourceKind resourceKindOf(const QString &lb)
{
    // Only "0" means material; any other value, the empty one included, means machine.
    return lb == QLatin1String("0") ? ResourceKind::Material : ResourceKind::Machine;
}

QString numbersOnlyMessage(const QString &column)
{
    return utf8("对不起！[") + column + utf8("]只能输入数字！");
}

bool cellNumber(const QVariant &value, double *number)
{
    bool ok = false;
    double result = 0;
    // Numeric variants convert directly; anything else is read as text with surrounding spaces
    // trimmed.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::LongLong) {
        result = value.toDouble(&ok);
    } else {
        result = value.toString().trimmed().toDouble(&ok);
    }
    // Example: " 12.5 " gives 12.5 and true; "" or "abc" gives false and leaves *number untouched.
    if (ok && number)
        *number = result;
    return ok;
}

QString fullSeriesMessage(const QString &prefix)
{
    // With prefix "BC-" the message names BC-001 and BC-999.
    return utf8("对不起！编号") + prefix + utf8("001至") + prefix + utf8("999已全部使用，无法再增加！");
}

// ---- quota items

GridQuery chapterItemsQuery(const QString &chapterKey)
{
    GridQuery query;
    query.table = QStringLiteral("dek");
    // Indices: 0 序号 (the id), 1 编号, 2 名称, 3 单位, 4 and 5 the 工日 columns, 6 说明, 7 标志; withKeyLast
    // adds the hidden id as 8.
    query.columns = parseSelectList("id as 序号,编号,名称,单位,技工工日,普工工日,说明,标志");
    query.filters = {{QStringLiteral("索引"), GridFilter::Op::Equals, chapterKey}};
    // 序号 is the row's id; 标志 marks shipped items, which stay shipped.
    query.columns[0].editable = false;
    query.columns[7].check = true;
    query.columns[7].editable = false;
    ColumnLayout(query.columns)
        .align(0, centre)
        .align(3, centre)
        .width(1, 1000)
        .width(2, 5000)
        .width(3, 5, 1000)
        .hide(6);
    return withKeyLast(query);
}

GridQuery itemSearchQuery(const Database &library, const QString &text, bool *found)
{
    // The chapter layout is reused and its 索引 filter dropped, so a search spans every chapter.
    GridQuery query = chapterItemsQuery(QString());
    query.filters.clear();
    return codeThenName(library, query, QStringLiteral("编号"), QStringLiteral("名称"), text, found);
}

QVector<ConsumptionLine> consumptionLines(const Database &library, const QString &itemCode, QString *error)
{
    QVector<ConsumptionLine> lines;
    QString why;
    // Material lines come first, then machine lines, each in id order.
    const auto materials = library.queryRows(
        QStringLiteral("SELECT 材料编号, 材料名称, 单位, 单价, 数量, TYPE FROM dezck WHERE 定额编号 = ? ORDER BY id"),
        {itemCode}, &why);
    for (const QVariantList &row : materials)
        lines.append({ResourceKind::Material, row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                      row.value(3), row.value(4), row.value(5)});
    const auto machines = library.queryRows(
        QStringLiteral("SELECT 机械编号, 机械名称, 单位, 台班单价, 台班数量 FROM dejxk WHERE 定额编号 = ? ORDER BY id"),
        {itemCode}, why.isEmpty() ? &why : nullptr);
    for (const QVariantList &row : machines)
        lines.append({ResourceKind::Machine, row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                      row.value(3), row.value(4), QVariant()});
    // *error is always written, empty on success.
    if (error)
        *error = why;
    return lines;
}

EditOutcome addjg(Database &library, const QString &itemCode, ResourceKind kind, const QString &replacedCode,
                  const QString &cjid)
{
    if (itemCode.isEmpty() || cjid.isEmpty())
        return {};
    QString error;
    const QVariantList source = libraryResource(library, kind, cjid, &error);
    if (!error.isEmpty())
        return EditOutcome::failed(error);
    // A code the library does not know changes nothing.
    if (source.isEmpty())
        return {};
    const bool hasNew = itemHasRow(library, itemCode, kind, cjid, &error);
    // Replacing needs an old code that differs from cjid ignoring case and is on the item; "m01"
    // replaced by "M01" therefore refreshes instead of replacing.
    const bool replaces = !replacedCode.isEmpty() && replacedCode.compare(cjid, Qt::CaseInsensitive) != 0
                          && itemHasRow(library, itemCode, kind, replacedCode, &error);
    if (!error.isEmpty())
        return EditOutcome::failed(error);
    // Two lines of one code would count its consumption twice.
    if (replaces && hasNew)
        return EditOutcome::refused(alreadyHasMessage(kind, cjid));
    Writer writer(library);
    // Replace: the old line takes the new code and library data but keeps its quantity. Existing
    // code: the line is refreshed from the library. Otherwise a new line is inserted. A failure
    // here lands in writer and is reported by finish().
    if (replaces)
        refreshRow(writer, itemCode, kind, replacedCode, cjid, source);
    else if (hasNew)
        refreshRow(writer, itemCode, kind, cjid, cjid, source);
    else
        addRow(writer, itemCode, kind, cjid, source);
    return writer.finish();
}

EditOutcome newUserItem(Database &library, const QString &chapterKey, QString *code)
{
    QString error;
    const QString next = nextUserQuotaCode(library, &error);
    // An empty code while dek exists means the BC- series is used up; without dek the error is a
    // database one.
    if (next.isEmpty())
        return library.hasTable(QStringLiteral("dek")) ? EditOutcome::refused(fullSeriesMessage(utf8("BC-")))
                                                        : EditOutcome::failed(error);
    Writer writer(library);
    // 标志 0 marks a user item; name, unit and quantities start empty.
    writer.exec(QStringLiteral("INSERT INTO dek (编号, 索引, 标志) VALUES (?, ?, 0)"), {next, chapterKey});
    const EditOutcome outcome = writer.finish();
    // code is set only after a successful commit.
    if (outcome.done() && code)
        *code = next;
    return outcome;
}

EditOutcome deleteItem(Database &library, const QString &itemCode)
{
    QString error;
    const QVariantList row = firstRow(library, QStringLiteral("SELECT 标志 FROM dek WHERE 编号 = ? ORDER BY id LIMIT 1"),
                                      {itemCode}, &error);
    if (!error.isEmpty())
        return EditOutcome::failed(error);
    if (row.isEmpty())
        return {};
    // A row whose 标志 is a yes value is a shipped item and stays.
    if (isYesValue(row.value(0)))
        return EditOutcome::refused(utf8("警告！该记录为系统记录,不能删除"));
    Writer writer(library);
    // The item's lines go in the same transaction as the item, so a failure leaves all three
    // tables as they were.
    writer.exec(QStringLiteral("DELETE FROM dezck WHERE 定额编号 = ?"), {itemCode});
    writer.exec(QStringLiteral("DELETE FROM dejxk WHERE 定额编号 = ?"), {itemCode});
    writer.exec(QStringLiteral("DELETE FROM dek WHERE 编号 = ?"), {itemCode});
    return writer.finish();
}

EditOutcome deleteConsumption(Database &library, const QString &itemCode, const QVector<ConsumptionKey> &rows)
{
    if (rows.isEmpty())
        return {};
    Writer writer(library);
    // Each key removes every line of that code on the item.
    for (const ConsumptionKey &row : rows) {
        const ResourceColumns &c = columnsOf(row.kind);
        writer.exec(QStringLiteral("DELETE FROM %1 WHERE 定额编号 = ? AND %2 = ?").arg(utf8(c.consumptionTable), utf8(c.code)),
                    {itemCode, row.code});
    }
    return writer.finish();
}

EditOutcome writeItemCell(Database &library, qint64 rowId, const QString &field, const QVariant &value)
{
    // Fields outside these lists and 编号 change nothing.
    static const QStringList textFields {utf8("名称"), utf8("单位"), utf8("说明")};
    static const QStringList numberFields {utf8("技工工日"), utf8("普工工日")};
    QString error;
    const QVariantList row = firstRow(library, QStringLiteral("SELECT 编号, 标志 FROM dek WHERE id = ?"), {rowId}, &error);
    if (!error.isEmpty())
        return EditOutcome::failed(error);
    if (row.isEmpty())
        return {};
    const QString oldCode = row.value(0).toString();
    Writer writer(library);
    if (textFields.contains(field)) {
        writer.exec(QStringLiteral("UPDATE dek SET %1 = ? WHERE id = ?").arg(quoteIdentifier(field)),
                    {value.toString(), rowId});
    } else if (numberFields.contains(field)) {
        double number = 0;
        // A refusal returns before anything is executed; the Writer then ends without a commit.
        if (!cellNumber(value, &number))
            return EditOutcome::refused(numbersOnlyMessage(field));
        writer.exec(QStringLiteral("UPDATE dek SET %1 = ? WHERE id = ?").arg(quoteIdentifier(field)), {number, rowId});
    } else if (field == utf8("编号")) {
        const QString code = value.toString().trimmed();
        // A shipped item keeps its code; an empty or unchanged code changes nothing.
        if (isYesValue(row.value(1)) || code.isEmpty() || code == oldCode)
            return {};
        // The item's own row is excluded, so only another item holding the code blocks the change.
        if (exists(library, QStringLiteral("SELECT 1 FROM dek WHERE 编号 = ? AND id <> ?"), {code, rowId}, &error))
            return EditOutcome::refused(codeInUseMessage(code));
        // The consumption rows belong to the item by its code.
        writer.exec(QStringLiteral("UPDATE dezck SET 定额编号 = ? WHERE 定额编号 = ?"), {code, oldCode});
        writer.exec(QStringLiteral("UPDATE dejxk SET 定额编号 = ? WHERE 定额编号 = ?"), {code, oldCode});
        // The item row is found by id, so it is renamed even while its old code is still spelled
        // the same elsewhere.
        writer.exec(QStringLiteral("UPDATE dek SET 编号 = ? WHERE id = ?"), {code, rowId});
    } else {
        return {};
    }
    return writer.finish();
}

EditOutcome writeConsumptionCell(Database &library, const QString &itemCode, const ConsumptionKey &row, int column,
                                 const QVariant &value)
{
    const ResourceColumns &c = columnsOf(row.kind);
    QString field;
    bool numeric = false;
    // Columns: 2 name, 3 unit, 4 price, 5 quantity, 6 TYPE for materials only; every other column
    // changes nothing.
    switch (column) {
    case 2: field = utf8(c.name); break;
    case 3: field = utf8(c.unit); break;
    case 4: field = utf8(c.price); numeric = true; break;
    case 5: field = utf8(c.quantity); numeric = true; break;
    case 6:
        if (row.kind == ResourceKind::Machine)
            return {};
        field = QStringLiteral("TYPE");
        numeric = true;
        break;
    default:
        return {};
    }
    // Text columns are stored as strings; numeric ones are replaced by the parsed number below.
    QVariant stored = value.toString();
    if (numeric) {
        double number = 0;
        if (!cellNumber(value, &number))
            return EditOutcome::refused(numbersOnlyMessage(field == QLatin1String("TYPE") ? utf8("类别") : field));
        stored = number;
    }
    Writer writer(library);
    // Every line of that code on the item gets the value.
    writer.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE 定额编号 = ? AND %3 = ?")
                    .arg(utf8(c.consumptionTable), quoteIdentifier(field), utf8(c.code)),
                {stored, itemCode, row.code});
    return writer.finish();
}

EditOutcome writeWorkContent(Database &library, qint64 chapterRowId, const QString &text)
{
    Writer writer(library);
    writer.exec(QStringLiteral("UPDATE desyb SET 工作内容 = ? WHERE id = ?"), {text, chapterRowId});
    return writer.finish();
}

EditOutcome importUserItems(Database &library, const QString &sourcePath, int *count)
{
    *count = 0;
    Database source;
    QString error;
    // A source that will not open is refused with a message, not reported as a database failure.
    if (!openSource(sourcePath, &source, &error))
        return EditOutcome::refused(error);
    ImportPlan plan;
    // Only user items (标志 empty or 0) with a code are offered, in id order.
    plan.codesQuery =
        QStringLiteral("SELECT 编号 FROM dek WHERE (标志 IS NULL OR 标志 = 0) AND 编号 <> '' ORDER BY id");
    // An item code already in this library is skipped with all its lines.
    plan.takenQuery = QStringLiteral("SELECT 1 FROM dek WHERE 编号 = ?");
    // sharedFields trims each list to what both libraries have, so a missing 参数 column, for one,
    // does not stop the import.
    plan.tables = {
        {QStringLiteral("dek"),
         {utf8("编号"), utf8("名称"), utf8("单位"), utf8("技工工日"), utf8("普工工日"), utf8("说明"), utf8("标志"),
          utf8("索引"), utf8("参数")},
         QStringLiteral("编号 = ?")},
        {QStringLiteral("dezck"),
         {utf8("定额编号"), utf8("材料编号"), utf8("材料名称"), utf8("规格程式"), utf8("单位"), utf8("数量"),
          utf8("单价"), utf8("TYPE")},
         QStringLiteral("定额编号 = ?")},
        {QStringLiteral("dejxk"),
         {utf8("定额编号"), utf8("机械编号"), utf8("机械名称"), utf8("单位"), utf8("台班单价"), utf8("台班数量")},
         QStringLiteral("定额编号 = ?")},
    };
    return importNewCodes(source, library, plan, count);
}

QString itemImportMessage(int count)
{
    // A count of 0 covers both an empty source and a rolled-back import.
    return count > 0 ? utf8("导入定额成功！共计导入[") + QString::number(count) + utf8("]项子目") : utf8("无法导入可能定额格式不对");
}

// ---- materials and machines

GridQuery materialMaintenanceQuery(const QString &table, const QString &syid, bool withTaxRate)
{
    // Only clk and clk_yh are accepted, because the name becomes the query's table.
    if (!isMaterialTable(table))
        return GridQuery();
    GridQuery query;
    query.table = table;
    // Indices: 0 序号 (the id), 1 code, 2 name, 3 规格程式, 4 单位, 5 单价, 6 类别, 7 标志, and 8 税率 when asked;
    // withKeyLast adds the hidden id after them.
    query.columns = parseSelectList(withTaxRate ? "id as 序号,材料编号,材料名称,规格程式,单位,单价,type as 类别,标志,税率"
                                                : "id as 序号,材料编号,材料名称,规格程式,单位,单价,type as 类别,标志");
    query.columns[0].editable = false;
    query.columns[7].check = true;
    query.columns[7].editable = false;
    // A null syid lists the whole table; an empty but non-null syid filters on 序号 = ''.
    if (!syid.isNull())
        query.filters = {{QStringLiteral("序号"), GridFilter::Op::Equals, syid}};
    ColumnLayout(query.columns).align(0, centre).align(4, centre).width(2, 4000).width(3, 2000).width(4, 6, 1000);
    return withKeyLast(query);
}

GridQuery machineMaintenanceQuery()
{
    GridQuery query;
    query.table = QStringLiteral("jxk");
    query.columns = parseSelectList("id as 序号,机械编号,机械名称,单位,台班单价,备注,标志");
    query.columns[0].editable = false;
    query.columns[6].check = true;
    query.columns[6].editable = false;
    ColumnLayout(query.columns).align(0, centre).align(3, centre).width(2, 4000);
    return withKeyLast(query);
}

GridQuery resourceSearchQuery(const Database &library, ResourceKind kind, const QString &table, bool withTaxRate,
                              const QString &text, bool *found)
{
    // The show-all entry becomes an empty term, which lists every row.
    const QString term = text == showAllEntry() ? QString() : text;
    if (kind == ResourceKind::Machine)
        return codeThenName(library, machineMaintenanceQuery(), utf8("机械编号"), utf8("机械名称"), term, found);
    // A null syid gives no category filter, so the search covers the whole table.
    GridQuery query = materialMaintenanceQuery(table, QString(), withTaxRate);
    if (!query.isValid()) {
        // An invalid table finds nothing and returns the invalid query unchanged.
        if (found)
            *found = false;
        return query;
    }
    return codeThenName(library, query, utf8("材料编号"), utf8("材料名称"), term, found);
}

EditOutcome newUserMaterial(Database &library, const QString &syid, QString *code)
{
    QString error;
    const QString next = nextUserMaterialCode(library, &error);
    // An empty code while clk_yh exists means the BCL- series is used up.
    if (next.isEmpty())
        return library.hasTable(QStringLiteral("clk_yh")) ? EditOutcome::refused(fullSeriesMessage(utf8("BCL-")))
                                                           : EditOutcome::failed(error);
    Writer writer(library);
    // User materials go to clk_yh with the category code in 序号 and a default name.
    writer.exec(QStringLiteral("INSERT INTO clk_yh (材料编号, 材料名称, 序号, 标志) VALUES (?, ?, ?, 0)"),
                {next, utf8("补充材料"), syid});
    const EditOutcome outcome = writer.finish();
    if (outcome.done() && code)
        *code = next;
    return outcome;
}

EditOutcome newUserMachine(Database &library, QString *code)
{
    QString error;
    const QString next = nextUserMachineCode(library, &error);
    if (next.isEmpty())
        return library.hasTable(QStringLiteral("jxk")) ? EditOutcome::refused(fullSeriesMessage(utf8("BJX-")))
                                                        : EditOutcome::failed(error);
    Writer writer(library);
    // A new machine starts with a default name and 标志 0.
    writer.exec(QStringLiteral("INSERT INTO jxk (机械编号, 机械名称, 标志) VALUES (?, ?, 0)"), {next, utf8("补充机械")});
    const EditOutcome outcome = writer.finish();
    if (outcome.done() && code)
        *code = next;
    return outcome;
}

EditOutcome deleteResource(Database &library, ResourceKind kind, const QString &table, const QString &code)
{
    const ResourceColumns &c = columnsOf(kind);
    const QString libraryTable = kind == ResourceKind::Machine ? QStringLiteral("jxk") : table;
    // A material kind with any table other than clk or clk_yh changes nothing.
    if (kind == ResourceKind::Material && !isMaterialTable(table))
        return {};
    QString error;
    const QVariantList row = firstRow(
        library, QStringLiteral("SELECT 标志 FROM %1 WHERE %2 = ? ORDER BY id LIMIT 1").arg(libraryTable, utf8(c.code)),
        {code}, &error);
    if (!error.isEmpty())
        return EditOutcome::failed(error);
    if (row.isEmpty())
        return {};
    // Shipped rows (标志 a yes value) are never deleted.
    if (isYesValue(row.value(0)))
        return EditOutcome::refused(utf8("警告！该记录为系统记录,不能删除"));
    // Entering an item whose consumption names a code the library lost
    // would drop that line without a word.
    const QVariantList user = firstRow(
        library,
        QStringLiteral("SELECT 定额编号 FROM %1 WHERE %2 = ? ORDER BY 定额编号 LIMIT 1").arg(utf8(c.consumptionTable), utf8(c.code)),
        {code}, &error);
    if (!error.isEmpty())
        return EditOutcome::failed(error);
    // The message names the first item, in 定额编号 order, whose lines use the code.
    if (!user.isEmpty())
        return EditOutcome::refused(utf8("对不起！定额子目[") + user.value(0).toString() + utf8("]使用了该") + kindWord(kind)
                                    + utf8("，不能删除！"));
    Writer writer(library);
    // Every row of that code in the table goes.
    writer.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(libraryTable, utf8(c.code)), {code});
    return writer.finish();
}

EditOutcome writeResourceCell(Database &library, ResourceKind kind, const QString &table, qint64 rowId,
                              const QString &field, const QVariant &value)
{
    const ResourceColumns &c = columnsOf(kind);
    const QString libraryTable = kind == ResourceKind::Machine ? QStringLiteral("jxk") : table;
    if (kind == ResourceKind::Material && !isMaterialTable(table))
        return {};
    const QStringList textFields = kind == ResourceKind::Material ? QStringList {utf8("材料名称"), utf8("规格程式"), utf8("单位")}
                                                                  : QStringList {utf8("机械名称"), utf8("单位"), utf8("备注")};
    // The material type column is written as lowercase "type" here, and its refusal message shows
    // 类别.
    const QStringList numberFields = kind == ResourceKind::Material ? QStringList {utf8("单价"), utf8("type"), utf8("税率")}
                                                                    : QStringList {utf8("台班单价")};
    QString error;
    // The current code is read by id; renaming needs it to carry the change into the line tables.
    const QVariantList row = firstRow(
        library, QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(utf8(c.code), libraryTable), {rowId}, &error);
    if (!error.isEmpty())
        return EditOutcome::failed(error);
    if (row.isEmpty())
        return {};
    Writer writer(library);
    // One statement serves text, number and code edits; field is quoted as an identifier.
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(libraryTable, quoteIdentifier(field));
    if (textFields.contains(field)) {
        writer.exec(update, {value.toString(), rowId});
    } else if (numberFields.contains(field)) {
        double number = 0;
        if (!cellNumber(value, &number))
            return EditOutcome::refused(numbersOnlyMessage(field == QLatin1String("type") ? utf8("类别") : field));
        writer.exec(update, {number, rowId});
    } else if (field == utf8(c.code)) {
        const QString oldCode = row.value(0).toString();
        const QString code = value.toString().trimmed();
        // An empty or unchanged code changes nothing.
        if (code.isEmpty() || code == oldCode)
            return {};
        // Materials of clk and clk_yh share one code space.
        const bool taken =
            kind == ResourceKind::Material
                ? exists(library,
                         QStringLiteral("SELECT 1 FROM clk WHERE 材料编号 = ?1 AND NOT (?2 = 'clk' AND id = ?3) "
                                        "UNION ALL SELECT 1 FROM clk_yh WHERE 材料编号 = ?1 AND NOT (?2 = 'clk_yh' AND id = ?3)"),
                         {code, table, rowId}, &error)
                : exists(library, QStringLiteral("SELECT 1 FROM jxk WHERE 机械编号 = ? AND id <> ?"), {code, rowId}, &error);
        if (!error.isEmpty())
            return EditOutcome::failed(error);
        if (taken)
            return EditOutcome::refused(codeInUseMessage(code));
        // Lines on every item that use the old code follow the new one, before the library row
        // itself changes.
        writer.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(utf8(c.consumptionTable), utf8(c.code)),
                    {code, oldCode});
        writer.exec(update, {code, rowId});
    } else {
        return {};
    }
    return writer.finish();
}

EditOutcome importUserMaterials(Database &library, const QString &sourcePath, int *count)
{
    *count = 0;
    Database source;
    QString error;
    // A source without clk_yh opens fine but leaves error empty, so the message is built here
    // instead.
    if (!openSource(sourcePath, &source, &error) || !source.hasTable(QStringLiteral("clk_yh")))
        return EditOutcome::refused(error.isEmpty() ? libraryOpenFailedMessage(QFileInfo(sourcePath).completeBaseName())
                                                    : error);
    ImportPlan plan;
    // Only user materials (标志 empty or 0) with a code are offered.
    plan.codesQuery = QStringLiteral(
        "SELECT 材料编号 FROM clk_yh WHERE (标志 IS NULL OR 标志 = 0) AND 材料编号 <> '' ORDER BY id");
    // clk and clk_yh share one code space: a code of either is taken.
    plan.takenQuery =
        QStringLiteral("SELECT 1 FROM clk_yh WHERE 材料编号 = ?1 UNION ALL SELECT 1 FROM clk WHERE 材料编号 = ?1");
    // 序号 is copied, so an imported material keeps its category code.
    plan.tables = {
        {QStringLiteral("clk_yh"),
         {utf8("序号"), utf8("材料编号"), utf8("材料名称"), utf8("规格程式"), utf8("单位"), utf8("单价"), utf8("type"),
          utf8("标志"), utf8("税率")},
         QStringLiteral("材料编号 = ?")},
    };
    return importNewCodes(source, library, plan, count);
}

QString materialImportMessage(int count)
{
    // A count of 0 covers both an empty source and a rolled-back import.
    return count > 0 ? utf8("导入补充材料成功！共计导入[") + QString::number(count) + utf8("]项") : utf8("无法导入可能材料格式不对");
}

} // namespace Quadrel
