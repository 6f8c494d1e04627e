/*
 * Describes every table of a quota library and creates that schema, with its indexes and triggers,
 * inside one transaction. librarySpecs builds the table specs for an era, and the era changes only
 * the material column list. createLibrarySchema creates the tables, then the indexes and triggers
 * that refer to them, and commits only if every statement ran. libraryTableNames lists the tables
 * from the same specs. isQuotaLibrary recognises an existing file by the presence of a fixed set
 * of tables.
 */
#include "libraries/libraryschema.h"

#include "libraries/tablespec.h"

namespace Quadrel {

namespace {

// Builds a fresh spec list on each call. The era affects only the material columns, which clk and
// clk_yh both receive as identical copies, so the two material tables always have the same columns
// in the same order.
QVector<TableSpec> librarySpecs(LibraryEra era)
{
    using namespace ColumnType;
    // These columns are shared by clk and clk_yh, so a column added here appears in both tables at
    // once.
    QVector<ColumnSpec> materialColumns {
        {QStringLiteral("id"), key()},
        {QStringLiteral("序号"), text()},       // category node (cjsyb.syid)
        {QStringLiteral("材料编号"), text()},
        {QStringLiteral("材料名称"), text()},
        {QStringLiteral("规格程式"), text()},
        {QStringLiteral("单位"), text()},
        {QStringLiteral("单价"), number(0)},
        {QStringLiteral("type"), integer()},
        // New user rows are added without naming the flag: they must count
        // as the user's, so the shipped rows carry 1 explicitly.
        {QStringLiteral("标志"), flag(false)},
    };
    // In the Vat era 税率 is appended after 标志, which makes it the last column of both material
    // tables; earlier eras have no 税率 column at all.
    if (era == LibraryEra::Vat)
        materialColumns.append({QStringLiteral("税率"), number()});

    // Every era gets this same set and order of tables. The order here is also the order
    // libraryTableNames reports. Apart from gs, each table has id as its first column.
    return {
        {QStringLiteral("desyb"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("内容"), text()},
            {QStringLiteral("parent"), integer()},
            {QStringLiteral("起始定额编号"), text()},
            {QStringLiteral("工作内容"), text()},
            {QStringLiteral("章号"), text()},
        }},
        {QStringLiteral("dek"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("编号"), text()},
            {QStringLiteral("名称"), text()},
            {QStringLiteral("单位"), text()},
            {QStringLiteral("技工工日"), number(0)},
            {QStringLiteral("普工工日"), number(0)},
            {QStringLiteral("说明"), text()},
            {QStringLiteral("标志"), flag(false)},
            {QStringLiteral("索引"), text()},
            {QStringLiteral("参数"), number(0)},
        }},
        {QStringLiteral("dezck"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("定额编号"), text()},
            {QStringLiteral("材料编号"), text()},
            {QStringLiteral("材料名称"), text()},
            {QStringLiteral("规格程式"), text()},
            {QStringLiteral("单位"), text()},
            {QStringLiteral("数量"), number(0)},
            {QStringLiteral("单价"), number(0)},
            {QStringLiteral("TYPE"), integer()},
            {QStringLiteral("备注"), text()},
        }},
        {QStringLiteral("dejxk"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("定额编号"), text()},
            {QStringLiteral("机械编号"), text()},
            {QStringLiteral("机械名称"), text()},
            {QStringLiteral("单位"), text()},
            {QStringLiteral("台班单价"), number(0)},
            {QStringLiteral("台班数量"), number(0)},
        }},
        {QStringLiteral("dehs"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("定额编号"), text()},
            {QStringLiteral("换算名称"), text()},
            {QStringLiteral("类别"), integer()},
            {QStringLiteral("换算内容"), text()},
        }},
        {QStringLiteral("jxk"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("机械编号"), text()},
            {QStringLiteral("机械名称"), text()},
            {QStringLiteral("单位"), text()},
            {QStringLiteral("台班单价"), number(0)},
            {QStringLiteral("备注"), text()},
            {QStringLiteral("标志"), flag(false)},
            {QStringLiteral("吨位"), number(0)},
        }},
        {QStringLiteral("clk"), materialColumns},
        {QStringLiteral("clk_yh"), materialColumns},
        {QStringLiteral("cjsyb"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("syid"), text()},
            {QStringLiteral("mc"), text()},
            {QStringLiteral("lb"), text()},
        }},
        {QStringLiteral("feilv"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("PARENT"), integer()},
            {QStringLiteral("syid"), text()},
            {QStringLiteral("编号"), integer()},
            {QStringLiteral("费率名称"), text()},
            {QStringLiteral("费率"), number()},
            {QStringLiteral("依据和算法"), text()},
            {QStringLiteral("MainIndex"), text()},
            {QStringLiteral("SubIndex"), integer()},
            {QStringLiteral("SubIndex1"), integer()},
            {QStringLiteral("SubIndex2"), integer()},
            {QStringLiteral("ImageIndex"), number()},
            {QStringLiteral("sc"), flag(false)},
            {QStringLiteral("sc1"), flag(false)},
            {QStringLiteral("sc2"), flag(false)},
            {QStringLiteral("单位"), text()},
        }},
        {QStringLiteral("xtbl"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("syid"), text()},
            {QStringLiteral("bl"), text()},
            {QStringLiteral("mc"), text()},
            {QStringLiteral("je"), number()},
        }},
        // The group name is read as the first column, so the row key goes last.
        {QStringLiteral("gs"), {
            {QStringLiteral("组名"), text()},
            {QStringLiteral("gsmc"), text()},
            {QStringLiteral("jsgs"), text()},
            {QStringLiteral("bt1"), text()},
            {QStringLiteral("pic"), blob()},
            {QStringLiteral("id"), key()},
        }},
        {QStringLiteral("yssc"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("syid"), text()},
            {QStringLiteral("mc"), text()},
            {QStringLiteral("txt"), text()},
            {QStringLiteral("pic"), blob()},
            {QStringLiteral("cc"), text()},
        }},
        {QStringLiteral("list_gs"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("类别"), integer(0)},
            {QStringLiteral("公司名称"), text()},
        }},
        {QStringLiteral("list_bz"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("姓名"), text()},
            {QStringLiteral("资格证号"), text()},
        }},
        {QStringLiteral("list_dw"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("单位"), text()},
        }},
        {QStringLiteral("Variants"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("name"), text()},
        }},
    };
}

// Codes the program looks rows up by; a second row with the same code would
// make every look-up pick one of them at random.
const char *const uniqueIndexes[] = {
    "CREATE UNIQUE INDEX dek_code ON dek (编号)",
    "CREATE UNIQUE INDEX dezck_item_material ON dezck (定额编号, 材料编号)",
    "CREATE UNIQUE INDEX dejxk_item_machine ON dejxk (定额编号, 机械编号)",
    "CREATE UNIQUE INDEX jxk_code ON jxk (机械编号)",
    "CREATE UNIQUE INDEX clk_code ON clk (材料编号)",
    "CREATE UNIQUE INDEX clk_yh_code ON clk_yh (材料编号)",
    "CREATE UNIQUE INDEX gs_name ON gs (gsmc)",
    "CREATE UNIQUE INDEX yssc_name ON yssc (mc)",
    "CREATE INDEX dek_chapter ON dek (索引)",
    "CREATE INDEX dehs_code ON dehs (定额编号)",
    "CREATE INDEX feilv_parent ON feilv (PARENT)",
    "CREATE INDEX feilv_mainindex ON feilv (MainIndex)",
};

// A material code is looked up in clk first, then in clk_yh: a code in both
// would hide the user's row, so the two tables share one code space.
const char *const sharedCodeTriggers[] = {
    "CREATE TRIGGER clk_code_insert BEFORE INSERT ON clk "
    "WHEN EXISTS (SELECT 1 FROM clk_yh WHERE 材料编号 = NEW.材料编号) "
    "BEGIN SELECT RAISE(ABORT, 'material code already used in clk_yh'); END",
    "CREATE TRIGGER clk_code_update BEFORE UPDATE OF 材料编号 ON clk "
    "WHEN EXISTS (SELECT 1 FROM clk_yh WHERE 材料编号 = NEW.材料编号) "
    "BEGIN SELECT RAISE(ABORT, 'material code already used in clk_yh'); END",
    "CREATE TRIGGER clk_yh_code_insert BEFORE INSERT ON clk_yh "
    "WHEN EXISTS (SELECT 1 FROM clk WHERE 材料编号 = NEW.材料编号) "
    "BEGIN SELECT RAISE(ABORT, 'material code already used in clk'); END",
    "CREATE TRIGGER clk_yh_code_update BEFORE UPDATE OF 材料编号 ON clk_yh "
    "WHEN EXISTS (SELECT 1 FROM clk WHERE 材料编号 = NEW.材料编号) "
    "BEGIN SELECT RAISE(ABORT, 'material code already used in clk'); END",
};

// Every library has these; the edition record may be missing in the oldest.
const char *const requiredTables[] = {"desyb", "dek", "dezck", "dejxk", "jxk", "clk", "feilv"};

} // namespace

// Names no era, so a library created through this overload gets the Vat layout, including 税率 in
// clk and clk_yh.
bool createLibrarySchema(Database &db, QString *error)
{
    return createLibrarySchema(db, LibraryEra::Vat, error);
}

// The steps must run in this order: tables first, then indexes, then triggers, because the index
// and trigger statements name the tables and the ON table must exist. Any failing step returns
// false with error filled by that step, so commit is never reached for a partly built schema.
bool createLibrarySchema(Database &db, LibraryEra era, QString *error)
{
    // Opened before any statement so that tables, indexes and triggers are committed together by
    // the single commit at the end.
    Transaction transaction(db);
    // A transaction that cannot start is reported in two ways: a closed database gets the
    // program's own message, and an open one gets the database's error text.
    if (!transaction.isActive()) {
        if (error)
            *error = db.isOpen() ? db.errorString() : QStringLiteral("数据库没有打开");
        return false;
    }
    // createTables receives the full spec list, including both material tables, which the triggers
    // below depend on.
    if (!createTables(db, librarySpecs(era), error))
        return false;
    // The statements have no IF NOT EXISTS, so if an index of the same name already exists the
    // exec fails and the whole schema is left uncommitted.
    for (const char *sql : uniqueIndexes) {
        if (!db.exec(QString::fromUtf8(sql), {}, error))
            return false;
    }
    // Each trigger on one material table checks the other, so a code inserted into clk or clk_yh,
    // or renamed there, aborts when the other table already holds it. Both tables were created
    // above.
    for (const char *sql : sharedCodeTriggers) {
        if (!db.exec(QString::fromUtf8(sql), {}, error))
            return false;
    }
    // The commit's own result decides the return value; a failed commit reports through error like
    // any other step.
    return transaction.commit(error);
}

// Takes the names from the Vat specs. Because the era changes columns and not tables, the list
// holds for every era, in the order librarySpecs gives.
QStringList libraryTableNames()
{
    QStringList names;
    for (const TableSpec &spec : librarySpecs(LibraryEra::Vat))
        names.append(spec.name);
    return names;
}

// This only checks that tables exist, not their columns. A file holding every required table
// counts as a library even without clk_yh, cjsyb or the edition record. For example, a file that
// lacks only feilv returns false.
bool isQuotaLibrary(const Database &db)
{
    // A closed database is never a library, and nothing is queried for it.
    if (!db.isOpen())
        return false;
    // Stops at the first missing table, so the check is all or nothing across the seven names.
    for (const char *table : requiredTables) {
        if (!db.hasTable(QString::fromUtf8(table)))
            return false;
    }
    return true;
}

} // namespace Quadrel
