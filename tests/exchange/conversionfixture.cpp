/*
 * Builds the inputs for the conversion tests from code. writeStandIn turns StandInTable
 * descriptions into SQL tables in a Database, and huangyeTables supplies the 黄叶通信 tables to feed
 * it. writeShengfaTable writes rows keyed by column name into a Paradox file through pxlib.
 * shengfaRows supplies those rows, and shengfaColumns lists the column names. Both the field
 * definitions and each record's byte layout are driven by the single shengfaTableColumns array, so
 * its order and lengths must stay the same for both. Text bound for the Paradox file is encoded by
 * gbk before it is stored.
 */
#include "conversionfixture.h"

#include <QFile>
#include <QStringEncoder>

// pxlib's header declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}

namespace ConversionTest {

using Quadrel::Database;
using Quadrel::quoteIdentifier;

// Creates and fills one table per entry, in the order given, and stops at the first exec that
// fails, returning false with the earlier tables left in place. Each row must hold one value per
// column, since the insert has exactly one placeholder per column and binds the row's values by
// position.
bool writeStandIn(Database &db, const std::vector<StandInTable> &tables)
{
    for (const StandInTable &table : tables) {
        // quoted and marks are built in step, so the CREATE and INSERT statements always agree on
        // the column count.
        QStringList quoted;
        QStringList marks;
        for (const QString &column : table.columns) {
            quoted << quoteIdentifier(column);
            marks << QStringLiteral("?");
        }
        // The columns get no declared types, so in SQLite one column can hold text in one row and
        // a number in another. For example, 调整小工日 is null for P2 but the text "abc" for P1.
        if (!db.exec(QStringLiteral("CREATE TABLE ") + quoteIdentifier(u(table.name)) + QStringLiteral(" (")
                     + quoted.join(QStringLiteral(", ")) + QStringLiteral(")")))
            return false;
        for (const QVariantList &row : table.rows) {
            if (!db.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(u(table.name)) + QStringLiteral(" VALUES (")
                             + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                         row))
                return false;
        }
    }
    return true;
}

namespace {

// Turns a braced list of string literals into a QStringList with one entry per item, in order, so
// that long column lists can be written as plain literals.
QStringList list(std::initializer_list<const char *> items)
{
    QStringList names;
    for (const char *item : items)
        names << u(item);
    return names;
}

// A default-constructed QVariant, used in rows for cells that are given no value.
const QVariant null;

} // namespace

std::vector<StandInTable> huangyeTables()
{
    // writeStandIn creates these tables in this order, and each row's values line up by position
    // with its table's column list. P9 has a null 建设项目名称 while P0 has an empty one, so both kinds
    // of missing project name are covered.
    std::vector<StandInTable> tables;
    // Stored out of tree order: the tree sorts by 建设项目名称 and 项目编号.
    tables.push_back({"projinfo",
                      list({"项目编号", "建设项目名称", "单项工程名称", "编制日期", "建设单位", "改扩建工程", "企业资质",
                            "工程类型", "工程类别", "施工地区", "施工企业与工地距离", "折扣_表三甲", "折扣_表三乙",
                            "供销部门手续费", "运杂费", "预备费", "长途线路工程", "仪器仪表_设备_数量",
                            "仪器仪表_设备_工程类型", "两级中转", "调整小工日", "计取监理费"}),
                      {
                          {u("P2"), u("光缆工程"), u("管道光缆"), null, null, 0, 1, 1, 1, 1, null, null, null, null,
                           null, null, -1, null, null, null, null, null},
                          {u("P1"), u("光缆工程"), u("架空光缆"), u("2024年5月3日"), u("某市电信分公司"), -1, 2, 1, 3,
                           99, u("35"), 95, 100, u("true"), 0, 1, 0, 2, u("不计取该费用"), 1, u("abc"), u("FALSE")},
                          {u("P9"), null, u("无名乙"), null, null, null, null, null, null, null, null, null, null,
                           null, null, null, null, null, null, null, null, null},
                          {u("P0"), u(""), u("无名甲"), null, null, null, null, null, null, null, null, null, null,
                           null, null, null, null, null, null, null, null, null},
                      }});
    // For each quota, 数量 × unit labour gives the settled labour: 10 × 0.61 = 6.1 and 2 × 3.5 = 7
    // skilled, and 6.1 and 2 × 1.5 = 3 plain. The subtotal row adds these up: 6.1 + 7 = 13.1 and
    // 6.1 + 3 = 9.1. The 说明 row has an empty 定额编号 and a null 编号.
    tables.push_back({"b3j",
                      list({"id", "项目编号", "序号", "定额编号", "编号", "项目名称", "单位", "数量", "单位技工",
                            "单位普工", "结算技工", "结算普工", "subsort", "groupindex"}),
                      {
                          {1, u("P1"), u("1"), u("TXL3-001"), u("TXL3-001"), u("立9米以下水泥杆"), u("根"), 10, 0.61,
                           0.61, 6.1, 6.1, 1, 7},
                          {2, u("P1"), u("2"), u("TXL4-010"), u("TXL4-010"), u("架设吊线"), u("千米条"), 2, 3.5, 1.5,
                           7, 3, 1, 7},
                          // Their subtotal row and a row without a quota stay behind.
                          {3, u("P1"), null, u("TXL9-999"), u("TXL9-999"), u("小计"), null, null, null, null, 13.1, 9.1,
                           2, 7},
                          {4, u("P1"), u("3"), u(""), null, u("说明"), null, null, null, null, null, null, 1, 7},
                          {5, u("P2"), u("1"), u("TXL4-010"), u("TXL4-010"), u("架设吊线"), u("千米条"), 1, 3.5, 1.5,
                           3.5, 1.5, 1, 7},
                      }});
    // The 合计 row repeats the single machine line's 160, because P1 has only one machine line.
    tables.push_back({"b3y",
                      list({"id", "项目编号", "定额编号", "项目名称", "机械名称", "单位", "数量", "单位数量", "单位单价",
                            "结算数量", "结算合价", "sort", "subsort"}),
                      {
                          // 10 × 0.04 = 0.4 台班, × 400 = 160.
                          {1, u("P1"), u("TXL3-001"), u("立9米以下水泥杆"), u("汽车起重机"), u("台班"), 10, 0.04, 400,
                           0.4, 160, 1, 5},
                          {2, u("P1"), null, u("合计"), null, null, null, null, null, null, 160, 2, 5},
                      }});
    // Every B4* table shares these columns. B4Y appends 外文名称 at the end, so its row carries one
    // extra value in last place.
    const QStringList materialColumns =
        list({"id", "项目编号", "材料编号", "名称", "规格程式", "单位", "数量", "单价", "合计", "type", "sort",
              "subsort", "groupindex"});
    // 合计 is 数量 × 单价 in every priced row: 4 × 25 = 100, 20 × 5.5 = 110, 1 × 285 = 285, and for P2 2
    // × 25 = 50. The first row has an empty 材料编号 while the third has a null one.
    tables.push_back({"B4J", materialColumns,
                      {
                          // Two dezck rows carry 镀锌钢绞线: GC010 comes first.
                          {1, u("P1"), u(""), u("镀锌钢绞线"), u("7/2.2"), u("kg"), 4, 25, 100, null, 6, 1, 1},
                          {2, u("P1"), u("GL-12"), u("光缆"), u("GYTA-12"), u("m"), 20, 5.5, 110, null, 2, 1, 1},
                          // GC032 is the code of the next material: not given twice.
                          {3, u("P1"), null, u("光缆接头盒"), u("36芯"), u("套"), 1, 285, 285, null, 6, 1, 1},
                          {4, u("P1"), u("GC032"), u("接头盒(自备)"), null, u("套"), 1, 100, 100, u("钢材及其它"), 99,
                           1, 1},
                          // Their fee row.
                          {5, u("P1"), null, u("运杂费"), null, null, null, null, 12, null, 6, 20, 1},
                          {6, u("P2"), null, u("镀锌钢绞线"), u("7/2.2"), u("kg"), 2, 25, 50, null, 6, 1, 1},
                      }});
    // These tables are created with all the columns but no rows, so they exist and are empty.
    tables.push_back({"B4J_BX", materialColumns, {}});
    tables.push_back({"B4J_JL", materialColumns, {}});
    tables.push_back({"B4J_XY", materialColumns,
                      {{1, u("P1"), u("SB-1"), u("光端机"), u("SDH"), u("台"), 1, 3000, 3000, null, 14, 1, 1}}});
    tables.push_back({"B4Y_ZC", materialColumns, {}});
    // 2 × 1000 = 2000; the row has fourteen values, one for each column including 外文名称.
    tables.push_back({"B4Y", materialColumns + list({"外文名称"}),
                      {{1, u("P1"), null, u("水泥"), u("C32.5"), u("kg"), 2, 1000, 2000, null, 12, 1, 1,
                        u("Cement")}}});
    tables.push_back({"B4Y_BX", materialColumns, {}});
    // 1 × 500 = 500 in 合计_折合人民币.
    tables.push_back({"b5y",
                      list({"id", "项目编号", "序号", "费用名称", "单位", "数量", "单价_折合人民币", "合计_折合人民币",
                            "subsort", "sort"}),
                      {{1, u("P1"), u("1"), u("引进设备国外运输费"), u("元"), 1, 500, 500, 1, 1}}});
    return tables;
}

namespace {

// One Paradox field: its name, whether it is stored as a number rather than as text, and its
// length in bytes within a record.
struct ShengfaColumn
{
    const char *name;
    bool number;
    int length;
};

// The order here is the field order in the file and also the order of the byte offsets within each
// record. A row key that is not named here is never read, so its value is not written.
const ShengfaColumn shengfaTableColumns[] = {
    {"表格编号", false, 12},   {"新建工程", false, 4},     {"an2", true, 8},          {"项目名称", false, 40},
    {"b2fymc", false, 12},     {"工程名称", false, 40},    {"概预决", false, 4},      {"编制日期", false, 20},
    {"编制单位", false, 40},   {"编制人", false, 12},      {"审核人", false, 12},     {"负责人", false, 12},
    {"企业级别", false, 4},    {"线路工程", false, 4},     {"工程类别", false, 4},    {"人员里程", false, 12},
    {"普通地区", false, 4},    {"特殊地区类别", false, 40}, {"光缆类", false, 8},     {"电缆类", false, 8},
    {"钢材类", false, 8},      {"塑料类", false, 8},       {"木材类", false, 8},      {"水泥类", false, 8},
    {"设备类", false, 8},      {"设备需中转", false, 4},   {"Bsyjxmc", false, 30},    {"Bsydw", false, 12},
    {"B4Cldm", false, 12},     {"B4clmc", false, 30},      {"Bsydebh", false, 12},    {"Bsyxmmc", false, 30},
    {"B4Clmcwb", false, 12},   {"新技术培训", false, 4},   {"筹建机构", false, 4},    {"线路工程类别", false, 8},
    {"长途工程类别", false, 4}, {"长途中继段数", false, 8}, {"长途26公里", false, 4},  {"机械吨位", false, 8},
    {"外币", true, 8},         {"定额编号", false, 16},    {"表三项目名称", false, 40}, {"表三单位", false, 12},
    {"表三数量", true, 8},     {"表三单位技工", true, 8},  {"表三单位普工", true, 8}, {"项目1", true, 8},
    {"项目2", true, 8},        {"Bsysl", true, 8},         {"BsytbslA", true, 8},     {"Bsyyj", true, 8},
    {"B4clgg", false, 16},     {"B4cldw", false, 8},       {"B4Clsl", true, 8},       {"B4Cldj", true, 8},
    {"B4Clhj", true, 8},       {"B4cllb", false, 20},      {"表三项目名称2", false, 8}, {"jjjc", true, 8},
};

// GB18030 is a superset of GBK, the code page 936 set on the file, so Chinese text encodes to the
// GBK bytes here.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

} // namespace

// The names come in field order, the same order in which writeShengfaTable lays out each record.
QStringList shengfaColumns()
{
    QStringList names;
    for (const ShengfaColumn &column : shengfaTableColumns)
        names << u(column.name);
    return names;
}

bool writeShengfaTable(const QString &path, const std::vector<ShengfaRow> &rows, QString *error)
{
    // Stores the name of the pxlib step that failed, if the caller passed a place for it, and
    // returns false so that each failure path ends in a single return.
    auto failed = [error](const char *what) {
        if (error)
            *error = u(what);
        return false;
    };
    pxdoc_t *doc = PX_new();
    if (!doc)
        return failed("PX_new");
    const int count = int(std::size(shengfaTableColumns));
    // pxlib frees the field list with the document: both come from it.
    auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, size_t(count) * sizeof(pxfield_t), "fields"));
    for (int i = 0; i < count; ++i) {
        const ShengfaColumn &c = shengfaTableColumns[i];
        // Each field gets its encoded name copied through the document, a number or alpha type
        // from the column entry, its byte length and no decimal places.
        fields[i] = {PX_strdup(doc, gbk(u(c.name)).constData()), char(c.number ? pxfNumber : pxfAlpha), c.length, 0};
    }
    // The file is created as a non-indexed table. On failure the document is deleted, which also
    // frees the field list it allocated.
    if (PX_create_file(doc, fields, count, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) != 0) {
        PX_delete(doc);
        return failed("PX_create_file");
    }
    // Records code page 936 for the file, the encoding that gbk produces for names and text.
    PX_set_value(doc, "codepage", 936.0f);
    // A Paradox record is its fields laid end to end, so this size is the sum of the column
    // lengths that the offsets below step through.
    const int size = PX_get_recordsize(doc);
    for (const ShengfaRow &row : rows) {
        // A field left as zeros is empty.
        QByteArray record(size, '\0');
        int offset = 0;
        for (const ShengfaColumn &c : shengfaTableColumns) {
            // A column missing from the row gives an invalid QVariant, so its bytes stay zero and
            // the field reads as empty.
            const QVariant value = row.value(u(c.name));
            char *data = record.data() + offset;
            if (value.isValid()) {
                if (c.number) {
                    PX_put_data_double(doc, data, c.length, value.toDouble());
                } else {
                    QByteArray bytes = gbk(value.toString());
                    PX_put_data_alpha(doc, data, c.length, bytes.data());
                }
            }
            // The offset advances even for fields left empty, so every later field stays at its
            // fixed place in the record.
            offset += c.length;
        }
        // After a failed record the file is closed before the document is deleted, the same order
        // used on success below.
        if (PX_put_record(doc, record.data()) < 0) {
            PX_close(doc);
            PX_delete(doc);
            return failed("PX_put_record");
        }
    }
    PX_close(doc);
    PX_delete(doc);
    return true;
}

// an2 is parsed as text into the project row's number field; the default "1" gives 1.0. An empty
// string leaves an2 out of the row, so that field is written empty.
std::vector<ShengfaRow> shengfaRows(const char *an2)
{
    ShengfaRow project {
        {u("新建工程"), u("y")},   {u("项目名称"), u("市区光缆工程")}, {u("b2fymc"), u("SF01")},
        {u("工程名称"), u("")},     {u("概预决"), u("b")},           {u("编制日期"), u("2024年6月1日")},
        {u("企业级别"), u("c")},   {u("线路工程"), u("y")},          {u("工程类别"), u("a")},
        {u("人员里程"), u("120")}, {u("普通地区"), u("n")},          {u("特殊地区类别"), u("高原地区 海拔4000米以上")},
        {u("设备需中转"), u("y")}, {u("Bsyjxmc"), u("n")},           {u("Bsydw"), u("y")},
        {u("B4Cldm"), u("n")},     {u("B4clmc"), u("y")},            {u("Bsydebh"), u("n")},
        {u("Bsyxmmc"), u("y")},    {u("B4Clmcwb"), u("y")},          {u("新技术培训"), u("n")},
        {u("机械吨位"), u("12")},  {u("外币"), 0.0},
    };
    if (QByteArray(an2) != "")
        project.insert(u("an2"), QByteArray(an2).toDouble());
    // Rows are written in this order. A 表三甲 row with an empty 定额编号 comes before the project row.
    // The priced b4jgl rows follow 数量 × 单价 = 合计: 20 × 5.5 = 110, 4 × 25 = 100 and 5 × 8 = 40. The
    // last row has no 表格编号, only 表三项目名称2 and jjjc.
    return {
        ShengfaRow {{u("表格编号"), u("表三甲")}, {u("定额编号"), u("")}, {u("表三项目名称"), u("(说明)")}},
        project,
        // A second project row is never used.
        ShengfaRow {{u("新建工程"), u("n")}, {u("项目名称"), u("另一工程")}},
        ShengfaRow {{u("表格编号"), u("表三甲")}, {u("定额编号"), u("TXL3-001")}, {u("表三项目名称"), u("立9米以下水泥杆")},
                    {u("表三单位"), u("根")}, {u("表三数量"), 10.0}, {u("表三单位技工"), 0.61},
                    {u("表三单位普工"), 0.61}, {u("项目1"), 1.0}, {u("项目2"), 1.0}},
        // 2 × 3 × 1.2 × 1.1 = 7.92 skilled days; 1 × 3 × 1.2 × 1.1 = 3.96.
        ShengfaRow {{u("表格编号"), u("表三甲")}, {u("定额编号"), u("TXL4-010")}, {u("表三项目名称"), u("架设吊线")},
                    {u("表三单位"), u("千米条")}, {u("表三数量"), 3.0}, {u("表三单位技工"), 2.0},
                    {u("表三单位普工"), 1.0}, {u("项目1"), 1.2}, {u("项目2"), 1.1}},
        // 10 × 0.04 = 0.4 台班, × 400 = 160.
        ShengfaRow {{u("表格编号"), u("表三乙")}, {u("Bsydebh"), u("TXL3-001")}, {u("Bsyxmmc"), u("立9米以下水泥杆")},
                    {u("Bsyjxmc"), u("汽车起重机")}, {u("Bsydw"), u("台班")}, {u("Bsysl"), 10.0},
                    {u("BsytbslA"), 0.04}, {u("Bsyyj"), 400.0}},
        ShengfaRow {{u("表格编号"), u("b4jgl")}, {u("B4Cldm"), u("GL-12")}, {u("B4clmc"), u("光缆")},
                    {u("B4clgg"), u("GYTA-12")}, {u("B4cldw"), u("m")}, {u("B4Clsl"), 20.0}, {u("B4Cldj"), 5.5},
                    {u("B4Clhj"), 110.0}, {u("B4cllb"), u("光缆类")}},
        ShengfaRow {{u("表格编号"), u("b4jgl")}, {u("B4Cldm"), u("GC010")}, {u("B4clmc"), u("镀锌钢绞线")},
                    {u("B4clgg"), u("7/2.2")}, {u("B4cldw"), u("kg")}, {u("B4Clsl"), 4.0}, {u("B4Cldj"), 25.0},
                    {u("B4Clhj"), 100.0}, {u("B4cllb"), u("钢材及其它材料类")}},
        // A class none of the seven: 钢材及其它.
        ShengfaRow {{u("表格编号"), u("b4jgl")}, {u("B4Cldm"), u("QT-1")}, {u("B4clmc"), u("标石")},
                    {u("B4cldw"), u("个")}, {u("B4Clsl"), 5.0}, {u("B4Cldj"), 8.0}, {u("B4Clhj"), 40.0},
                    {u("B4cllb"), u("其他类")}},
        // No price: not converted.
        ShengfaRow {{u("表格编号"), u("b4jgl")}, {u("B4Cldm"), u("QT-2")}, {u("B4clmc"), u("无价材料")},
                    {u("B4Clsl"), 1.0}, {u("B4cllb"), u("钢材及其它材料类")}},
        ShengfaRow {{u("表格编号"), u("b4jsb")}, {u("B4Cldm"), u("SB-1")}, {u("B4clmc"), u("光端机")},
                    {u("B4cldw"), u("台")}, {u("B4Clsl"), 1.0}, {u("B4Cldj"), 3000.0}, {u("B4Clhj"), 3000.0},
                    {u("B4cllb"), u("需安装的设备类")}},
        ShengfaRow {{u("表三项目名称2"), u("折扣")}, {u("jjjc"), -0.05}},
    };
}

} // namespace ConversionTest
