#include "projectfiles/projectschema.h"

#include "libraries/tablespec.h"
#include "platform/base/errortext.h"

#include <QSet>
#include <QVector>

namespace Quadrel {

namespace {

// Ranks of the format versions; a column or table exists from its rank on.
enum Rank { NoVersion = 0, V25 = 1, V3 = 2, V4 = 3, V5 = 4, V6 = 5 };

struct VersionedColumn
{
    QString name;
    QString declaration;
    int since = NoVersion;
};

struct VersionedTable
{
    QString name;
    QVector<VersionedColumn> columns;
    int since = NoVersion;
};

struct ItemTable
{
    const char *name;
    unsigned roles;
};

constexpr unsigned operator|(ItemTableRole a, ItemTableRole b)
{
    return unsigned(a) | unsigned(b);
}
constexpr unsigned operator|(unsigned a, ItemTableRole b)
{
    return a | unsigned(b);
}

// The per-item tables in schema order, each with the roles it takes part in
// and, beside it, the area whose statements write its rows.
constexpr ItemTable itemTableCatalog[] = {
    // The item tree: projectfiles/itemtree.
    {"gcxx", ItemTableRole::Item | ItemTableRole::TemplatePrepared},
    // The item's settings: settings (settings rows), written by the windows through it.
    {"xtbl", ItemTableRole::Item | ItemTableRole::Copied},
    // 表一, 表二: engine (table computations), settings/feerows (fee rows).
    {"b1", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared},
    {"b2", ItemTableRole::Item | ItemTableRole::Copied},
    // 表三甲 and its machine and instrument tables: engine (quota entry, rows, computations).
    {"b3j", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared},
    {"b3y", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared},
    {"b3b", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared | ItemTableRole::LaterFamilies},
    // 表四's master list and its print tables: engine (material tables).
    {"b4", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared
               | ItemTableRole::DomesticMaterials},
    {"B4j", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared
                | ItemTableRole::DomesticMaterials | ItemTableRole::Print},
    {"B4j_JL", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared
                   | ItemTableRole::DomesticMaterials | ItemTableRole::Print},
    {"B4j_XY", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared
                   | ItemTableRole::DomesticMaterials | ItemTableRole::Print},
    {"B4j_BX", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared
                   | ItemTableRole::DomesticMaterials | ItemTableRole::Print},
    {"B4y_ZC", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared | ItemTableRole::Print},
    {"B4y", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared | ItemTableRole::Print},
    {"B4y_BX", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::TemplatePrepared | ItemTableRole::Print},
    // 表五甲, 表五乙: engine (table computations), settings/feerows (fee rows).
    {"B5j", ItemTableRole::Item | ItemTableRole::Copied},
    {"B5y", ItemTableRole::Item | ItemTableRole::Copied},
    // The consumption list, pointing into 表三甲 (bh): engine (consumption lists).
    {"hlb", ItemTableRole::Item | ItemTableRole::Copied | ItemTableRole::LaterFamilies},
    // The material fee settings of 表四: settings/feerows.
    {"yfset", ItemTableRole::Item | ItemTableRole::Copied},
};

bool isImportedPrintTable(const QString &table)
{
    return table == QLatin1String("B4y_ZC") || table == QLatin1String("B4y") || table == QLatin1String("B4y_BX");
}

// The VAT columns, table by table, in the order the upgrade adds them.
struct VatColumns
{
    QString table;
    QStringList columns;
};

QVector<VatColumns> vatColumns()
{
    const QStringList materialColumns {QStringLiteral("增值税"), QStringLiteral("税率"), QStringLiteral("含税价"),
                                       QStringLiteral("合计_增值税"), QStringLiteral("合计_含税价")};
    return {
        {QStringLiteral("hlb"), {QStringLiteral("税率")}},
        {QStringLiteral("B1"), {QStringLiteral("总价值_增值税"), QStringLiteral("税率"), QStringLiteral("总价值_含税价")}},
        {QStringLiteral("B4"), materialColumns},
        {QStringLiteral("B4j"), materialColumns},
        {QStringLiteral("B4j_BX"), materialColumns},
        {QStringLiteral("B4j_JL"), materialColumns},
        {QStringLiteral("B4j_XY"), materialColumns},
        {QStringLiteral("B4y"), materialColumns},
        {QStringLiteral("B4y_BX"), materialColumns},
        {QStringLiteral("B4y_ZC"), materialColumns},
        {QStringLiteral("B5j"), {QStringLiteral("合计_增值税"), QStringLiteral("税率"), QStringLiteral("合计_含税价")}},
        {QStringLiteral("B5y"), {QStringLiteral("单价_增值税"), QStringLiteral("税率"), QStringLiteral("单价_含税价"),
                                 QStringLiteral("合计_增值税"), QStringLiteral("合计_含税价")}},
    };
}

void appendVatColumns(VersionedTable &table)
{
    for (const VatColumns &vat : vatColumns()) {
        if (vat.table.compare(table.name, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &column : vat.columns)
            table.columns.append({column, ColumnType::number(), V6});
    }
}

// The master list of 表四 and its print tables share their leading columns.
QVector<VersionedColumn> materialListColumns(bool automaticByDefault)
{
    using namespace ColumnType;
    return {
        {QStringLiteral("id"), key()},
        {QStringLiteral("项目编号"), text()},
        {QStringLiteral("序号"), text()},
        {QStringLiteral("材料编号"), text()},
        {QStringLiteral("名称"), text()},
        {QStringLiteral("规格程式"), text()},
        {QStringLiteral("单位"), text()},
        {QStringLiteral("数量"), number()},
        {QStringLiteral("单价"), number()},
        {QStringLiteral("合计"), number()},
        {QStringLiteral("TYPE"), text()},
        {QStringLiteral("SOURCE"), text()},
        {QStringLiteral("备注"), text()},
        {QStringLiteral("auto"), flag(automaticByDefault)},
        // Material rows are entered without naming it; they are the subsort-1 rows.
        {QStringLiteral("subsort"), integer(1)},
        {QStringLiteral("sort"), integer()},
    };
}

// 表三乙 and 表三丙 have the same columns in the same order: instrument rows
// are copied from one to the other by position.
QVector<VersionedColumn> shiftTableColumns()
{
    using namespace ColumnType;
    return {
        {QStringLiteral("id"), key()},
        {QStringLiteral("项目编号"), text()},
        {QStringLiteral("序号"), text()},
        {QStringLiteral("定额编号"), text()},
        {QStringLiteral("项目名称"), text()},
        {QStringLiteral("机械名称"), text()},
        {QStringLiteral("单位"), text()},
        {QStringLiteral("数量"), number()},
        {QStringLiteral("单位数量"), number()},
        {QStringLiteral("单位单价"), number()},
        {QStringLiteral("结算数量"), number()},
        {QStringLiteral("结算合价"), number()},
        {QStringLiteral("吨位"), number()},
        {QStringLiteral("运距"), number()},
        {QStringLiteral("备注"), text()},
        {QStringLiteral("auto"), flag(false)},
        {QStringLiteral("subsort"), integer(1)},
        {QStringLiteral("sort"), integer()},
        {QStringLiteral("机械编号"), text(), V4},
    };
}

QVector<VersionedTable> projectTables()
{
    using namespace ColumnType;
    QVector<VersionedTable> tables {
        {QStringLiteral("gcxx"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("索引"), text()},
            {QStringLiteral("项目编号"), text()},
            {QStringLiteral("项目名称"), text()},
            {QStringLiteral("造价"), number()},
        }},
        {QStringLiteral("xtxx"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("mc"), text()},
            {QStringLiteral("nr"), text()},
        }},
        // Fixed ids 1 to 15, one per estimate table.
        {QStringLiteral("bgset"), {
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("显示"), flag(true)},
            {QStringLiteral("表格名称"), text()},
            {QStringLiteral("报表标题"), text()},
            {QStringLiteral("表格编号"), text()},
            {QStringLiteral("数据表"), text()},
        }},
        {QStringLiteral("bb"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("syid"), text()},
            {QStringLiteral("lb"), integer()},
            {QStringLiteral("mc"), text()},
            {QStringLiteral("path"), text()},
            {QStringLiteral("bg"), text()},
            {QStringLiteral("note"), text()},
        }},
        {QStringLiteral("xtbl"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("项目编号"), text()},
            {QStringLiteral("变量"), text()},
            {QStringLiteral("编号"), integer()},
            {QStringLiteral("值"), text()},
        }},
        {QStringLiteral("b1"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("项目编号"), text()},
            {QStringLiteral("序号"), text()},
            {QStringLiteral("表编号"), text()},
            {QStringLiteral("工程或费用名称"), text()},
            {QStringLiteral("建筑工程"), number()},
            {QStringLiteral("需要安装的设备"), number()},
            {QStringLiteral("安装工程"), number()},
            {QStringLiteral("不需安装的设备"), number()},
            {QStringLiteral("其他费用"), number()},
            {QStringLiteral("预备费"), number()},
            {QStringLiteral("总价值_人民币"), number()},
            {QStringLiteral("总价值_外币"), number()},
            {QStringLiteral("RecType"), integer()},
            {QStringLiteral("subsort"), integer()},
            {QStringLiteral("auto"), flag(true)},
            {QStringLiteral("sort"), integer()},
        }},
        {QStringLiteral("b2"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("项目编号"), text()},
            {QStringLiteral("序号"), text()},
            {QStringLiteral("费用名称"), text()},
            {QStringLiteral("依据和算法"), text()},
            {QStringLiteral("技工费"), number()},
            {QStringLiteral("普工费"), number()},
            {QStringLiteral("合计"), number()},
            {QStringLiteral("备注"), text()},
            {QStringLiteral("OPTION"), integer()},
            {QStringLiteral("subsort"), integer()},
            {QStringLiteral("base"), integer()},
            {QStringLiteral("sort"), integer()},
        }},
        {QStringLiteral("b3j"), {
            {QStringLiteral("id"), key()},
            {QStringLiteral("项目编号"), text()},
            {QStringLiteral("序号"), text()},
            {QStringLiteral("定额编号"), text()},
            {QStringLiteral("项目名称"), text()},
            {QStringLiteral("单位"), text()},
            {QStringLiteral("数量"), number()},
            {QStringLiteral("单位技工"), number()},
            {QStringLiteral("单位普工"), number()},
            {QStringLiteral("结算技工"), number()},
            {QStringLiteral("结算普工"), number()},
            // Quota entry writes the coefficients only when they differ from 1.
            {QStringLiteral("rate"), number(1)},
            {QStringLiteral("rate1"), number(1)},
            {QStringLiteral("备注"), text()},
            {QStringLiteral("定额编号1"), text()},
            {QStringLiteral("章号"), text()},
            {QStringLiteral("option1"), number()},
            {QStringLiteral("MainSORT"), integer(0)},
            {QStringLiteral("SUBSORT"), integer(1)},
            {QStringLiteral("sort"), integer()},
        }},
        {QStringLiteral("b3y"), shiftTableColumns()},
        {QStringLiteral("b3b"), shiftTableColumns()},
        {QStringLiteral("b4"), materialListColumns(false)},
    };

    for (const QString &name : itemTables(ItemTableRole::Print)) {
        VersionedTable table {name, materialListColumns(true)};
        // Fee rows copied from the material fee settings do not name it and
        // must sort with the ordinary rows, ahead of the reused materials (2).
        table.columns.append({QStringLiteral("sort1"), integer(1)});
        table.columns.append({QStringLiteral("rate"), number()});
        if (isImportedPrintTable(table.name))
            table.columns.append({QStringLiteral("外文名称"), text()});
        tables.append(table);
    }

    tables.append({QStringLiteral("B5j"), {
        {QStringLiteral("id"), key()},
        {QStringLiteral("项目编号"), text()},
        {QStringLiteral("序号"), text()},
        {QStringLiteral("费用名称"), text()},
        {QStringLiteral("单位"), text()},
        {QStringLiteral("数量"), number()},
        {QStringLiteral("单价"), number()},
        {QStringLiteral("合计"), number()},
        {QStringLiteral("备注"), text()},
        {QStringLiteral("note"), text()},
        // Generated fee rows leave both unnamed: computed, and children of the total row.
        {QStringLiteral("NEEDED"), flag(true)},
        {QStringLiteral("option"), integer()},
        {QStringLiteral("subsort"), integer(1)},
        {QStringLiteral("sort"), integer()},
        {QStringLiteral("base"), integer(), V5},
    }});
    tables.append({QStringLiteral("B5y"), {
        {QStringLiteral("id"), key()},
        {QStringLiteral("项目编号"), text()},
        {QStringLiteral("序号"), text()},
        {QStringLiteral("费用名称"), text()},
        {QStringLiteral("单位"), text()},
        {QStringLiteral("数量"), number()},
        {QStringLiteral("单价_外币"), number()},
        {QStringLiteral("单价_折合人民币"), number()},
        {QStringLiteral("合计_外币"), number()},
        {QStringLiteral("合计_折合人民币"), number()},
        {QStringLiteral("备注"), text()},
        {QStringLiteral("NEEDED"), flag(false)},
        {QStringLiteral("subsort"), integer(1)},
        {QStringLiteral("sort"), integer()},
    }});
    tables.append({QStringLiteral("hlb"), {
        {QStringLiteral("id"), key()},
        {QStringLiteral("bh"), integer()},
        {QStringLiteral("项目编号"), text()},
        {QStringLiteral("材料编号"), text()},
        {QStringLiteral("材料名称"), text()},
        {QStringLiteral("规格程式"), text()},
        {QStringLiteral("单位"), text()},
        {QStringLiteral("单价"), number(0)},
        {QStringLiteral("数量"), number(0)},
        {QStringLiteral("类别"), text()},
        {QStringLiteral("来源"), text()},
        {QStringLiteral("输出"), flag(true)},
        {QStringLiteral("备注"), text(QString())},
        {QStringLiteral("系数"), number(1), V4},
    }, V25});
    tables.append({QStringLiteral("yfset"), {
        {QStringLiteral("id"), key()},
        {QStringLiteral("项目编号"), text()},
        {QStringLiteral("费用名称"), text()},
        {QStringLiteral("费率"), number()},
        {QStringLiteral("材料类别"), text()},
        {QStringLiteral("来源"), text()},
        {QStringLiteral("subsort"), integer()},
        {QStringLiteral("数量"), number()},
        {QStringLiteral("是否"), flag(false)},
    }});
    tables.append({QStringLiteral("gcl"), {
        {QStringLiteral("id"), key()},
        {QStringLiteral("记录号"), integer()},
        {QStringLiteral("行号"), integer()},
        {QStringLiteral("图号"), text()},
        {QStringLiteral("计算式"), text()},
        {QStringLiteral("工程量"), number()},
        {QStringLiteral("备注"), text()},
        {QStringLiteral("公式"), text()},
    }});

    for (VersionedTable &table : tables)
        appendVatColumns(table);
    return tables;
}

// Every project file has these, from the oldest format on.
const char *const requiredTables[] = {"gcxx", "xtxx", "xtbl", "bgset", "b1", "b2", "b3j", "b3y", "b4", "B5j", "B5y"};

} // namespace

QStringList itemTables(ItemTableRole role)
{
    QStringList names;
    for (const ItemTable &table : itemTableCatalog) {
        if (table.roles & unsigned(role))
            names.append(QString::fromUtf8(table.name));
    }
    return names;
}

QStringList domesticPrintTables()
{
    QStringList names;
    for (const ItemTable &table : itemTableCatalog) {
        if ((table.roles & unsigned(ItemTableRole::DomesticMaterials)) && (table.roles & unsigned(ItemTableRole::Print)))
            names.append(QString::fromUtf8(table.name));
    }
    return names;
}

bool deleteItemRows(Database &db, const QString &table, const QString &itemCode, QString *error)
{
    return db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table) + QStringLiteral(" WHERE 项目编号=?"),
                   {itemCode}, error);
}

bool moveItemRows(Database &db, const QString &table, const QString &itemCode, const QString &newCode,
                  QString *error)
{
    return db.exec(QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET 项目编号=? WHERE 项目编号=?"),
                   {newCode, itemCode}, error);
}

QStringList projectFormatVersions()
{
    return {QString(), QStringLiteral("2.5"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
            QStringLiteral("6")};
}

QString currentProjectFormat()
{
    return QStringLiteral("6");
}

namespace {

struct ProjectIndex
{
    const char *name;
    const char *table;
    const char *columns;
    // A partial index holds only the rows this condition picks.
    const char *where = nullptr;
};

// The lookups every entry and computation makes: an item's quota rows in
// screen order, a quota row's consumption lines, an item's materials by
// code and its shift lines, and every table an item's computation reads and
// writes by its item (the print tables by item and material code). Without
// them each statement scans the whole project, and computing every item
// costs the square of the project's size.
const ProjectIndex projectIndexes[] = {
    {"b3j_item_order", "b3j", "项目编号, SUBSORT, sort"},
    {"hlb_row", "hlb", "bh"},
    {"hlb_item", "hlb", "项目编号"},
    {"b4_item_code", "b4", "项目编号, 材料编号"},
    {"b3y_item", "b3y", "项目编号"},
    {"b3b_item", "b3b", "项目编号"},
    {"gcl_row", "gcl", "记录号"},
    {"b4j_item_code", "B4j", "项目编号, 材料编号"},
    {"b4j_jl_item_code", "B4j_JL", "项目编号, 材料编号"},
    {"b4j_xy_item_code", "B4j_XY", "项目编号, 材料编号"},
    {"b4j_bx_item_code", "B4j_BX", "项目编号, 材料编号"},
    {"b4y_item_code", "B4y", "项目编号, 材料编号"},
    {"b4y_zc_item_code", "B4y_ZC", "项目编号, 材料编号"},
    {"b4y_bx_item_code", "B4y_BX", "项目编号, 材料编号"},
    {"b1_item", "b1", "项目编号"},
    {"b2_item", "b2", "项目编号"},
    {"b5j_item", "B5j", "项目编号"},
    {"b5y_item", "B5y", "项目编号"},
    {"xtbl_item", "xtbl", "项目编号"},
    {"yfset_item", "yfset", "项目编号"},
    // Every opening looks for quota rows left holding only a code prefix:
    // the few there are, not the whole project.
    {"b3j_code_prefix", "b3j", "项目编号", "substr(trim(定额编号), -1) = '-'"},
    // Each item's total is written back to its tree row; without this a
    // project's 造价计算 reads the whole tree once per item.
    {"gcxx_item", "gcxx", "项目编号", nullptr},
};

QStringList indexColumns(const ProjectIndex &index)
{
    return QString::fromUtf8(index.columns).split(QStringLiteral(", "));
}

// An index applies to a file whose table has all of its columns.
bool appliesTo(const Database &db, const ProjectIndex &index)
{
    const QString table = QString::fromUtf8(index.table);
    if (!db.hasTable(table))
        return false;
    for (const QString &column : indexColumns(index)) {
        if (!db.hasColumn(table, column))
            return false;
    }
    return true;
}

} // namespace

bool hasProjectIndexes(const Database &db)
{
    // Every opening asks: the names in one read, and the tables looked at
    // only for an index that is missing.
    QSet<QString> present;
    for (const QVariantList &row : db.queryRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'")))
        present.insert(row.value(0).toString());
    for (const ProjectIndex &index : projectIndexes) {
        if (!present.contains(QString::fromUtf8(index.name)) && appliesTo(db, index))
            return false;
    }
    return true;
}

namespace {

// Makes each index of the schema that applies (by applies(index)).
template<typename Applies>
bool createProjectIndexes(Database &db, Applies applies, QString *error)
{
    for (const ProjectIndex &index : projectIndexes) {
        if (!applies(index))
            continue;
        QStringList quoted;
        for (const QString &column : indexColumns(index))
            quoted.append(quoteIdentifier(column));
        if (!db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + quoteIdentifier(QString::fromUtf8(index.name))
                         + QStringLiteral(" ON ") + quoteIdentifier(QString::fromUtf8(index.table)) + QLatin1Char('(')
                         + quoted.join(QStringLiteral(", ")) + QLatin1Char(')')
                         + (index.where ? QStringLiteral(" WHERE ") + QString::fromUtf8(index.where) : QString()),
                     {}, error))
            return false;
    }
    return true;
}

} // namespace

bool ensureProjectIndexes(Database &db, QString *error)
{
    return createProjectIndexes(db, [&db](const ProjectIndex &index) { return appliesTo(db, index); }, error);
}

bool createProjectSchema(Database &db, const QString &version, QString *error)
{
    const int rank = int(projectFormatVersions().indexOf(version));
    if (rank < 0) {
        setError(error, QStringLiteral("未知的工程文件版本：") + version);
        return false;
    }
    QVector<TableSpec> specs;
    for (const VersionedTable &table : projectTables()) {
        if (table.since > rank)
            continue;
        TableSpec spec {table.name, {}};
        for (const VersionedColumn &column : table.columns) {
            if (column.since <= rank)
                spec.columns.append({column.name, column.declaration});
        }
        specs.append(spec);
    }
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.isOpen() ? db.errorString() : QStringLiteral("数据库没有打开"));
        return false;
    }
    // The tables just made are those of the specs: whether an index applies
    // is read from them, not asked of the file after every index made.
    const auto applies = [&specs](const ProjectIndex &index) {
        const QString table = QString::fromUtf8(index.table);
        for (const TableSpec &spec : std::as_const(specs)) {
            if (spec.name.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            for (const QString &column : indexColumns(index)) {
                bool found = false;
                for (const auto &made : spec.columns)
                    found = found || made.name.compare(column, Qt::CaseInsensitive) == 0;
                if (!found)
                    return false;
            }
            return true;
        }
        return false;
    };
    if (!createTables(db, specs, error) || !createProjectIndexes(db, applies, error))
        return false;
    return transaction.commit(error);
}

bool ensureProjectSchema(Database &db, const QString &version, QString *error)
{
    const int rank = int(projectFormatVersions().indexOf(version));
    if (rank < 0) {
        setError(error, QStringLiteral("未知的工程文件版本：") + version);
        return false;
    }
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.isOpen() ? db.errorString() : QStringLiteral("数据库没有打开"));
        return false;
    }
    for (const VersionedTable &table : projectTables()) {
        if (table.since > rank)
            continue;
        if (!db.hasTable(table.name)) {
            TableSpec spec {table.name, {}};
            for (const VersionedColumn &column : table.columns) {
                if (column.since <= rank)
                    spec.columns.append({column.name, column.declaration});
            }
            if (!createTables(db, {spec}, error))
                return false;
            continue;
        }
        for (const VersionedColumn &column : table.columns) {
            if (column.since <= rank && !db.addColumnIfMissing(table.name, column.name, column.declaration, error))
                return false;
        }
    }
    if (!ensureProjectIndexes(db, error))
        return false;
    return transaction.commit(error);
}

bool AddVatColumns(Database &db, QString *error)
{
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.isOpen() ? db.errorString() : QStringLiteral("数据库没有打开"));
        return false;
    }
    for (const VatColumns &vat : vatColumns()) {
        for (const QString &column : vat.columns) {
            if (!db.addColumnIfMissing(vat.table, column, ColumnType::number(), error))
                return false;
        }
    }
    return transaction.commit(error);
}

bool isProjectDatabase(const Database &db)
{
    if (!db.isOpen())
        return false;
    // One look at the schema for all of them: table names are unique
    // whatever their case, so every table found is another one required.
    QString sql = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name COLLATE NOCASE IN (");
    QVariantList names;
    for (const char *table : requiredTables) {
        sql += names.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        names.append(QString::fromUtf8(table));
    }
    sql += QLatin1Char(')');
    bool found = false;
    const QVariant count = db.queryValue(sql, names, &found);
    return found && count.toLongLong() == names.size();
}

QHash<QString, QStringList> projectTableColumns(const Database &db, const QString &schema)
{
    QHash<QString, QStringList> tables;
    const QString quoted = quoteIdentifier(schema);
    for (const QVariantList &row : db.queryRows(
             QStringLiteral("SELECT m.name, p.name FROM ") + quoted
                 + QStringLiteral(".sqlite_master m JOIN pragma_table_info(m.name, ?) p "
                                  "WHERE m.type='table' ORDER BY m.rowid, p.cid"),
             {schema}))
        tables[row.value(0).toString().toLower()].append(row.value(1).toString());
    return tables;
}

QStringList missingProjectColumns(const Database &db, const QString &version)
{
    return missingProjectColumns(projectTableColumns(db), version);
}

QStringList missingProjectColumns(const QHash<QString, QStringList> &tables, const QString &version)
{
    const int rank = qMax(int(projectFormatVersions().indexOf(version)), int(NoVersion));
    QStringList missing;
    for (const VersionedTable &table : projectTables()) {
        const auto held = tables.constFind(table.name.toLower());
        if (held == tables.constEnd()) {
            for (const char *required : requiredTables) {
                if (table.name.compare(QString::fromUtf8(required), Qt::CaseInsensitive) == 0)
                    missing << table.name;
            }
            continue;
        }
        const QStringList &present = *held;
        for (const VersionedColumn &column : table.columns) {
            if (column.since > qMax(rank, table.since))
                continue;
            bool found = false;
            for (const QString &name : present)
                found = found || name.compare(column.name, Qt::CaseInsensitive) == 0;
            if (!found)
                missing << table.name + QLatin1Char('.') + column.name;
        }
    }
    return missing;
}

bool removeForeignSchemaObjects(Database &db, QString *error)
{
    // Columns computed by the file's own expressions, and tables whose rows
    // some module makes: no program of ours ever wrote such a file, and
    // there is nothing of it to take away without changing the rows.
    bool found = false;
    QString failure;
    db.queryValue(QStringLiteral("SELECT 1 FROM sqlite_master m JOIN pragma_table_xinfo(m.name) p "
                                 "WHERE m.type = 'table' AND (p.hidden IN (2, 3) OR m.sql LIKE 'CREATE VIRTUAL%') "
                                 "LIMIT 1"),
                  {}, &found, &failure);
    if (found || !failure.isEmpty()) {
        setError(error, QStringLiteral("工程文件中有本软件不会建立的表：") + db.path());
        return false;
    }
    // A trigger would run the file's own statements on every edit of the
    // user's, a view stand where a table is looked for: the program makes
    // neither in a project file, so every one there came from elsewhere.
    const QVector<QVariantList> objects = db.queryRows(
        QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY type, name"),
        {}, &failure);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    if (objects.isEmpty())
        return true;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        setError(error, db.errorString());
        return false;
    }
    for (const QVariantList &object : objects) {
        const QString drop = object.value(0).toString() == QLatin1String("trigger") ? QStringLiteral("DROP TRIGGER ")
                                                                                   : QStringLiteral("DROP VIEW ");
        if (!db.exec(drop + QStringLiteral("main.") + quoteIdentifier(object.value(1).toString()), {}, error))
            return false;
    }
    return transaction.commit(error);
}

bool openProjectDatabase(Database &db, const QString &path, QString *error)
{
    if (!db.open(path, error))
        return false;
    if (!isProjectDatabase(db)) {
        db.close();
        setError(error, QStringLiteral("不是工程文件：") + path);
        return false;
    }
    if (!removeForeignSchemaObjects(db, error)) {
        db.close();
        return false;
    }
    return true;
}

} // namespace Quadrel
