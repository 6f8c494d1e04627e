/*
 * Converts every project in the other program's Access file into one new project of ours.
 * ImportForeignJetProject asks for the file and keeps only the wanted tables the file has,
 * matching names without regard to case. It opens them as a Database and passes that to
 * readForeignJetProject, which fills a ForeignProject and returns it for convertIntoNewProject.
 * The reader first builds the tree from projinfo, then collects rows from b3j, b3y, the seven 表四
 * tables and b5y, keeping only rows whose 项目编号 names an item of that tree. Each unit item carries
 * a closure that applies its projinfo row through applyJetSettings when the conversion calls it.
 * Column lists are our own lists cut down to what the source table has, plus the columns the
 * reader overwrites.
 */
#include "exchange/foreignjet.h"

#include "common/askfilename.h"
#include "platform/numbers/numberformat.h"
#include "engine/quotacode.h"
#include "common/rowkinds.h"
#include "platform/base/utf8.h"
#include "platform/db/database.h"
#include "platform/tables/outsidereader.h"
#include "projectfiles/projectsession.h"
#include "settings/settingsmodel.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace Quadrel {

namespace {

// Our columns each table takes from the other program's table of the same
// name; only these are ever named in SQL.
const QStringList &quotaColumns()
{
    // Built once on the first call. Its order is the order of the values in every converted 表三甲
    // row, because valuesOf and put both index by the list that sharedColumns keeps from it.
    static const QStringList columns {utf8("项目编号"), utf8("序号"),     utf8("定额编号"),  utf8("项目名称"), utf8("单位"),
                                      utf8("数量"),     utf8("单位技工"), utf8("单位普工"),  utf8("结算技工"), utf8("结算普工"),
                                      utf8("rate"),     utf8("rate1"),    utf8("备注"),      utf8("定额编号1"), utf8("章号"),
                                      utf8("option1"),  utf8("MainSORT"), utf8("SUBSORT"),   utf8("sort")};
    return columns;
}

// The columns of b3y rows, in the order sharedColumns keeps them when it drops those the source
// table lacks.
const QStringList &shiftColumns()
{
    static const QStringList columns {utf8("项目编号"), utf8("序号"),     utf8("定额编号"), utf8("项目名称"), utf8("机械名称"),
                                      utf8("单位"),     utf8("数量"),     utf8("单位数量"), utf8("单位单价"), utf8("结算数量"),
                                      utf8("结算合价"), utf8("吨位"),     utf8("运距"),     utf8("备注"),     utf8("auto"),
                                      utf8("subsort"),  utf8("sort"),     utf8("机械编号")};
    return columns;
}

// The columns of each of the seven 表四 tables. TYPE, SOURCE, subsort and auto are set by the reader
// even when the source table lacks them.
const QStringList &materialColumns()
{
    static const QStringList columns {utf8("项目编号"), utf8("序号"), utf8("材料编号"), utf8("名称"), utf8("规格程式"),
                                      utf8("单位"),     utf8("数量"), utf8("单价"),     utf8("合计"), utf8("TYPE"),
                                      utf8("SOURCE"),   utf8("备注"), utf8("auto"),     utf8("subsort"), utf8("sort")};
    return columns;
}

// The columns of b5y, the one table whose rows are copied without any value being overwritten.
const QStringList &otherCostColumns()
{
    static const QStringList columns {utf8("项目编号"),   utf8("序号"),         utf8("费用名称"),         utf8("单位"),
                                      utf8("数量"),       utf8("单价_外币"),    utf8("单价_折合人民币"), utf8("合计_外币"),
                                      utf8("合计_折合人民币"), utf8("备注"),    utf8("NEEDED"),           utf8("subsort"),
                                      utf8("sort"),       utf8("单价_增值税"),  utf8("税率"),             utf8("单价_含税价"),
                                      utf8("合计_增值税"), utf8("合计_含税价")};
    return columns;
}

// One source table of materials and the source name its rows are tagged with in SOURCE; that name
// also chooses their print table.
struct JetMaterialTable
{
    const char *table;
    const char *source;
};

// In the order the conversion reads them.
const JetMaterialTable materialTables[] = {
    {"B4J", "自购主材"},     {"B4J_BX", "不需安装设备"}, {"B4J_JL", "局领主材"},        {"B4J_XY", "需要安装设备"},
    {"B4Y_ZC", "引进主材"}, {"B4Y", "引进设备"},        {"B4Y_BX", "引进不需安装设备"},
};

// The rows of one source table: every column of the select by lower-case
// name. A missing table or column reads as no rows.
std::vector<ForeignRecord> readRecords(const Database &source, const QString &table, const QString &filter,
                                       const QVariantList &params)
{
    std::vector<ForeignRecord> records;
    // An absent table gives an empty list, so every later loop simply finds no rows.
    if (!source.hasTable(table))
        return records;
    // A non-empty filter must begin with a space, as in " WHERE subsort=?". Rows come back in
    // rowid order, which the first-code-wins rule in the reader depends on.
    Statement select = source.prepare(QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) + filter
                                      + QStringLiteral(" ORDER BY rowid"));
    if (!select.isValid())
        return records;
    select.bindAll(params);
    // Names are lower-cased here so that lookups by our names match whatever case the source used.
    QStringList names;
    for (int i = 0; i < select.columnCount(); ++i)
        names << select.columnName(i).toLower();
    while (select.next()) {
        ForeignRecord record;
        for (int i = 0; i < names.size(); ++i)
            record.insert(names.at(i), select.value(i));
        records.push_back(record);
    }
    return records;
}

// Our columns the source table has, matched by lower-case name.
QStringList sharedColumns(const Database &source, const QString &table, const QStringList &ours)
{
    // Only the source's names are lower-cased into the set, and ours keep their case. For example,
    // a source column "mainsort" still returns "MainSORT", which is the name written to our table.
    QSet<QString> theirs;
    for (const QString &column : source.tableColumns(table))
        theirs.insert(column.toLower());
    QStringList shared;
    for (const QString &column : ours) {
        if (theirs.contains(column.toLower()))
            shared << column;
    }
    return shared;
}

// The result is aligned with columns, so index i belongs to columns[i]; put relies on this
// alignment to overwrite a single value.
QVariantList valuesOf(const ForeignRecord &record, const QStringList &columns)
{
    QVariantList values;
    for (const QString &column : columns)
        values << record.value(column.toLower());
    return values;
}

// Appends a column the source lacks, so that put has a slot to fill. For such a column, valuesOf
// gives whatever record.value returns for an absent key.
void ensureColumn(QStringList &columns, const QString &column)
{
    if (!columns.contains(column))
        columns << column;
}

// Precondition: column is in columns, and values was built from that same list. Every caller calls
// ensureColumn on each column it puts, so indexOf always finds it.
void put(const QStringList &columns, QVariantList &values, const QString &column, const QVariant &value)
{
    values[int(columns.indexOf(column))] = value;
}

// list entry: the (value − 1)-th entry of the control's list.
void selectEntry(SettingsModel &model, Combo c, const ForeignRecord &row, const char *column)
{
    // Only whole numbers are used: 2.5 or text that is not a number leaves the control as it is.
    // For example, 3 picks items.at(2), while 0 or a value beyond the list's length picks nothing.
    const std::optional<double> number = foreignNumber(row, column);
    if (!number || *number != double(qint64(*number)))
        return;
    const QStringList items = model.comboItems(c);
    const qint64 entry = qint64(*number) - 1;
    if (entry >= 0 && entry < items.size())
        model.selectCombo(c, items.at(int(entry)));
}

void setText(SettingsModel &model, Text t, const ForeignRecord &row, const char *column)
{
    if (hasForeignValue(row, column))
        model.setText(t, foreignText(row, column));
}

// The text is passed to selectCombo unchanged; no check is made that it is one of the list's
// entries.
void setCombo(SettingsModel &model, Combo c, const ForeignRecord &row, const char *column)
{
    if (hasForeignValue(row, column))
        model.selectCombo(c, foreignText(row, column));
}

// foreignFlag gives no value when the column is missing or unreadable, and in that case the box
// keeps its state.
void setCheck(SettingsModel &model, Check k, const ForeignRecord &row, const char *column)
{
    if (const std::optional<bool> flag = foreignFlag(row, column))
        model.setChecked(k, *flag);
}

// 100 − the other program's discount: it stores what is charged, we what is
// taken off.
void setDiscount(SettingsModel &model, Text t, const ForeignRecord &row, const char *column)
{
    // For example, a stored 85 becomes 15.
    if (const std::optional<double> charged = foreignNumber(row, column))
        model.setText(t, plainDecimal(100 - *charged));
}

} // namespace

// projinfo comes first, then b3j and b3y, then the seven material tables in materialTables order,
// and b5y last. Tables the file lacks are dropped by ImportForeignJetProject before the copy.
QStringList foreignJetTables()
{
    QStringList tables {utf8("projinfo"), utf8("b3j"), utf8("b3y")};
    for (const JetMaterialTable &t : materialTables)
        tables << utf8(t.table);
    tables << utf8("b5y");
    return tables;
}

QString foreignJetCategory(int sort)
{
    // Only the even values 2 to 14 are categories. For example, 7 or 16 gives an empty string, and
    // the material then keeps the TYPE read from its own row.
    if (sort < 2 || sort > 14 || sort % 2 != 0)
        return QString();
    return categoryName(sort);
}

void applyJetSettings(SettingsModel &model, const ForeignRecord &row)
{
    // Each setter skips a missing or unusable column. The order of the calls therefore matters
    // only where one control changes another, as with the instrument fee below.
    setCombo(model, Combo::FileType, row, "概预算类型");
    setText(model, Text::ProjectCode, row, "项目编号");
    setText(model, Text::ConstructionProjectName, row, "建设项目名称");
    setText(model, Text::UnitItemName, row, "单项工程名称");
    setText(model, Text::CompileDate, row, "编制日期");
    setCombo(model, Combo::Client, row, "建设单位");
    setCombo(model, Combo::Contractor, row, "施工单位");
    setCombo(model, Combo::CompilingUnit, row, "编制单位");
    setCombo(model, Combo::Compiler, row, "编制");
    setCombo(model, Combo::Reviewer, row, "审核");
    setCombo(model, Combo::ProjectLead, row, "工程负责人");
    // A readable flag picks one of two options: true gives Extension, false gives NewWork. A
    // missing flag leaves the option as it is.
    if (const std::optional<bool> extension = foreignFlag(row, "改扩建工程"))
        model.setOption(*extension ? Option::Extension : Option::NewWork);
    selectEntry(model, Combo::ContractMode, row, "承包方式");
    selectEntry(model, Combo::ContractorGrade, row, "企业资质");
    selectEntry(model, Combo::ProjectType, row, "工程类型");
    selectEntry(model, Combo::ProjectClass, row, "工程类别");
    setText(model, Text::DispatchDistance, row, "施工企业与工地距离");
    setText(model, Text::OrganisedLabourDays, row, "成建制普工");
    selectEntry(model, Combo::RegionAdjustment, row, "施工地区");
    selectEntry(model, Combo::Altitude, row, "海拔");
    // Seven distances, where entry i fills materialDistance(i).
    const char *distances[] = {"光缆运距", "电缆运距", "钢材运距", "塑料运距", "木材运距", "水泥运距", "设备运输里程"};
    for (int i = 0; i < 7; ++i)
        setText(model, materialDistance(i), row, distances[i]);
    if (const std::optional<bool> twoStage = foreignFlag(row, "两级中转"))
        model.setOption(*twoStage ? Option::TwoStageTransfer : Option::NoTransfer);
    const char *fees[] = {"供销部门手续费", "运杂费", "运输保险费", "采购及保管费"};
    const char *suffixes[] = {"", "_局领", "_设备"};
    // The column name is the fee name plus the group's suffix. For example, group 1 and fee 1 read
    // 运杂费_局领, and group and fee are passed on as MaterialFeeFrame(1) and MaterialFee(1).
    for (int group = 0; group < 3; ++group) {
        for (int i = 0; i < 4; ++i) {
            const QByteArray column = QByteArray(fees[i]) + suffixes[group];
            setCheck(model, materialFeeCheck(MaterialFeeFrame(group), MaterialFee(i)), row, column.constData());
        }
    }
    setCheck(model, Check::ReserveFee, row, "预备费");
    setCheck(model, Check::ContractFee, row, "计取施工承包费");
    setCheck(model, Check::DomesticEquipmentInstalled, row, "有国内需要安装的设备");
    setCheck(model, Check::DomesticEquipmentLoose, row, "有国内不需安装的设备");
    setCheck(model, Check::ImportedEquipmentInstalled, row, "有引进需要安装的设备");
    setCheck(model, Check::ImportedEquipmentLoose, row, "有引进不需安装的设备");
    setText(model, Text::NewStaff, row, "新增定员人数");
    setCheck(model, Check::NewTechnologyTraining, row, "计取新技术培训费");
    setCheck(model, Check::IssuedMaterialFee, row, "计取局领材料小计");
    setCheck(model, Check::TaxOnMaterialsAndMachines, row, "定制1");
    setCheck(model, Check::PreparatoryOffice, row, "委托监理");
    setCheck(model, Check::TaxWithoutCables, row, "表四乙_主材");
    setCheck(model, Check::SpecialAreaFee, row, "特殊地区");
    setCheck(model, Check::LongDistanceLine, row, "长途线路工程");
    // 计取仪器仪表使用费 before the station type: ticking it fills the list of
    // station types anew and empties the choice.
    const std::optional<double> instruments = foreignNumber(row, "仪器仪表_设备_数量");
    // LongDistanceLine is read back from the model after the setCheck above, so a box that was
    // already ticked before the import also counts. The instrument fee is only ever ticked here,
    // never cleared.
    if (model.isChecked(SettingCode::of(Check::LongDistanceLine)) || (instruments && *instruments > 0))
        model.setChecked(Check::InstrumentFee, true);
    const QString stationType = foreignText(row, "仪器仪表_设备_工程类型");
    // An empty value or the not-charged entry leaves the station type as it was after the list was
    // refilled.
    if (!stationType.isEmpty() && stationType != utf8("不计取该费用"))
        model.selectCombo(Combo::InstrumentStation, stationType);
    // The count comes from the same column as the instruments test above, so a positive count both
    // ticks the fee and fills this text.
    setText(model, Text::InstrumentStationCount, row, "仪器仪表_设备_数量");
    if (const std::optional<bool> buried = foreignFlag(row, "长途类型"))
        model.setOption(*buried ? Option::BuriedLine : Option::AerialLine);
    setText(model, Text::CableCores, row, "长途光缆芯公里");
    setText(model, Text::CableRelays, row, "长途电缆中继段");
    // True gives UpTo24Cores and false gives Over24Cores.
    if (const std::optional<bool> few = foreignFlag(row, "长途光缆纤芯"))
        model.setOption(*few ? Option::UpTo24Cores : Option::Over24Cores);
    setCheck(model, Check::SmallLabourAdjustment, row, "调整小工日");
    // Both discounts are turned from the share charged into the share taken off, for example 90
    // becomes 10.
    setDiscount(model, Text::Table3jDiscount, row, "折扣_表三甲");
    setDiscount(model, Text::Table3yDiscount, row, "折扣_表三乙");
    setCheck(model, Check::SupervisionFee, row, "计取监理费");
    setText(model, Text::MachineDispatchTonnage, row, "大型施工机械吨位");
    setText(model, Text::SkilledDayRate, row, "费率_技工单价");
    setText(model, Text::OrganisedLabourDayRate, row, "费率_普工单价_成建");
    setText(model, Text::UnorganisedLabourDayRate, row, "费率_普工单价_非成建");
}

// Resets project first, so that a failed read leaves only a fresh project carrying its title.
bool readForeignJetProject(const Database &source, ForeignProject *project, QString *error)
{
    *project = ForeignProject();
    project->title = utf8("黄叶工程");

    // The tree: by 建设项目名称 and 项目编号; a unit item without a code could
    // not carry rows, and a code met twice would merge two items.
    std::vector<ForeignRecord> items = readRecords(source, utf8("projinfo"), QString(), {});
    // codes also backs ofKnownItem below: rows of other tables whose 项目编号 is not in it are
    // dropped.
    QSet<QString> codes;
    std::vector<ForeignRecord> usable;
    for (const ForeignRecord &item : items) {
        const QString code = foreignText(item, "项目编号");
        // With rows read in rowid order, the first row with a given code wins and later repeats
        // are skipped.
        if (code.isEmpty() || codes.contains(code))
            continue;
        codes.insert(code);
        usable.push_back(item);
    }
    // Without at least one usable item, no other table is read.
    if (usable.empty()) {
        if (error)
            *error = utf8("对不起！没有发现相关工程！");
        return false;
    }
    // Sorting by name and then by code makes the items of one construction project adjacent, so
    // the loop below opens a new single item only when the name changes.
    std::stable_sort(usable.begin(), usable.end(), [](const ForeignRecord &a, const ForeignRecord &b) {
        const QString nameA = foreignText(a, "建设项目名称");
        const QString nameB = foreignText(b, "建设项目名称");
        if (nameA != nameB)
            return nameA < nameB;
        return foreignText(a, "项目编号") < foreignText(b, "项目编号");
    });
    QString lastName;
    for (const ForeignRecord &item : usable) {
        const QString name = foreignText(item, "建设项目名称");
        // A new single item is opened at the first row, at each change of name, and for every row
        // with an empty name. For example, names "", "", A, A, B give single items 工程, 工程, A and
        // B, because lastName never takes an empty name.
        if (name.isEmpty() || name != lastName || project->singles.empty())
            project->singles.push_back({name.isEmpty() ? utf8("工程") : name, {}});
        if (!name.isEmpty())
            lastName = name;
        ForeignUnitItem unit;
        unit.code = foreignText(item, "项目编号");
        // For example, code 0003 with 单项工程名称 X gives [0003]X.
        unit.name = QLatin1Char('[') + unit.code + QLatin1Char(']') + foreignText(item, "单项工程名称");
        // item is captured by value, so the closure still holds the row when the conversion calls
        // it later, after items has gone out of scope.
        unit.settings = [item](SettingsModel &model) { applyJetSettings(model, item); };
        project->singles.back().units.push_back(unit);
    }
    // Captures codes by reference, so it is valid only while this function runs.
    auto ofKnownItem = [&](const ForeignRecord &record) {
        return codes.contains(foreignText(record, "项目编号"));
    };

    // 表三甲: the quota rows, without consumption lists.
    ForeignTableRows quotas {utf8("b3j"), sharedColumns(source, utf8("b3j"), quotaColumns()), {}};
    for (const char *column : {"MainSORT", "定额编号1", "章号"})
        ensureColumn(quotas.columns, utf8(column));
    // Only rows with subsort 1 are read. A row without a 定额编号, or belonging to an unknown item, is
    // dropped.
    for (const ForeignRecord &record : readRecords(source, utf8("b3j"), QStringLiteral(" WHERE subsort=?"), {1})) {
        const QString code = foreignText(record, "定额编号");
        if (code.isEmpty() || !ofKnownItem(record))
            continue;
        QVariantList values = valuesOf(record, quotas.columns);
        put(quotas.columns, values, utf8("MainSORT"), 0);
        put(quotas.columns, values, utf8("定额编号1"), code);
        // The chapter is taken from the source's 编号 column, not from 定额编号. An empty chapter leaves
        // whatever 章号 the row already carried.
        const QString chapter = quotaChapter(foreignText(record, "编号"));
        if (!chapter.isEmpty())
            put(quotas.columns, values, utf8("章号"), chapter);
        quotas.rows.push_back(values);
    }
    project->tables.push_back(quotas);

    // 表三乙: lines typed in the other program, never regenerated here.
    ForeignTableRows shifts {utf8("b3y"), sharedColumns(source, utf8("b3y"), shiftColumns()), {}};
    ensureColumn(shifts.columns, utf8("subsort"));
    ensureColumn(shifts.columns, utf8("auto"));
    // Only rows with sort 1 are read. Each is stored with subsort 1 and auto false, whatever the
    // source held.
    for (const ForeignRecord &record : readRecords(source, utf8("b3y"), QStringLiteral(" WHERE sort=?"), {1})) {
        if (!ofKnownItem(record))
            continue;
        QVariantList values = valuesOf(record, shifts.columns);
        put(shifts.columns, values, utf8("subsort"), 1);
        put(shifts.columns, values, utf8("auto"), false);
        shifts.rows.push_back(values);
    }
    project->tables.push_back(shifts);

    // 表四: each material once in b4 and once in the print table of the
    // source its table stands for. Written as not generated (auto False): no
    // consumption list makes them, so the rebuild of 表四 must keep them.
    for (const JetMaterialTable &t : materialTables) {
        const QString table = utf8(t.table);
        const QString sourceName = utf8(t.source);
        const QString printTable = printTableForSource(sourceName);
        QStringList columns = sharedColumns(source, table, materialColumns());
        for (const char *column : {"TYPE", "SOURCE", "subsort", "auto"})
            ensureColumn(columns, utf8(column));
        // 外文名称 is carried only when the table has that column and its source is one of the three
        // imported sources named by Sources. It goes to the print table only, not to the
        // material's columns.
        const bool imported = source.hasColumn(table, utf8("外文名称"))
            && (sourceName == Sources::importedMaterial() || sourceName == Sources::importedEquipment()
                || sourceName == Sources::importedLoose());
        // Only rows with subsort below 20 are read.
        for (const ForeignRecord &record : readRecords(source, table, QStringLiteral(" WHERE subsort<?"), {20})) {
            if (!ofKnownItem(record))
                continue;
            ForeignMaterial material;
            material.itemCode = foreignText(record, "项目编号");
            material.printTable = printTable;
            material.columns = columns;
            material.values = valuesOf(record, columns);
            const std::optional<double> sort = foreignNumber(record, "sort");
            // sort is truncated to an int. For example, 6.0 gives its category, while 5 or a
            // missing sort keeps the row's own TYPE.
            const QString category = sort ? foreignJetCategory(int(*sort)) : QString();
            if (!category.isEmpty())
                put(columns, material.values, utf8("TYPE"), category);
            put(columns, material.values, utf8("SOURCE"), sourceName);
            put(columns, material.values, utf8("subsort"), 1);
            put(columns, material.values, utf8("auto"), false);
            material.name = foreignText(record, "名称");
            material.lookUpCode = true;
            if (imported) {
                material.printColumns << utf8("外文名称");
                material.printValues << record.value(utf8("外文名称"));
            }
            project->materials.push_back(material);
        }
    }

    // The rows are read from b5y but stored under the name B5y, and copied unchanged for known
    // items.
    ForeignTableRows otherCosts {utf8("B5y"), sharedColumns(source, utf8("b5y"), otherCostColumns()), {}};
    for (const ForeignRecord &record : readRecords(source, utf8("b5y"), QString(), {})) {
        if (ofKnownItem(record))
            otherCosts.rows.push_back(valuesOf(record, otherCosts.columns));
    }
    project->tables.push_back(otherCosts);
    return true;
}

bool ImportForeignJetProject(AppState &state, ProjectSession &session, FileDialogs &dialogs, Prompter &prompter)
{
    // An empty path returned by the dialog ends the import with false.
    const QString path = AskFileName(dialogs, prompter, utf8("hygysdb.mdb"), FileDialogMode::Open, QDir::currentPath(),
                                     utf8("转换黄叶通信概预算文件"), utf8("黄叶通信|*.mdb|"), utf8("mdb"), utf8("mdb"));
    if (path.isEmpty())
        return false;
    QString error;
    const QStringList present = accessTableNames(path, &error);
    // An empty list with no error carries on, and then fails at the check below with the not-found
    // message.
    if (present.isEmpty() && !error.isEmpty()) {
        prompter.exclamation(error);
        return false;
    }
    QStringList tables;
    // The file's own spelling of each wanted name is kept. The list follows the order of
    // foreignJetTables, and any case-insensitive duplicate in the file is added once per match.
    for (const QString &wanted : foreignJetTables()) {
        for (const QString &table : present) {
            if (table.compare(wanted, Qt::CaseInsensitive) == 0)
                tables << table;
        }
    }
    if (tables.isEmpty()) {
        prompter.exclamation(utf8("对不起！没有发现相关工程！"));
        return false;
    }
    std::unique_ptr<Database> source = openAccessAsDatabase(path, tables, &error);
    if (!source) {
        prompter.exclamation(error);
        return false;
    }
    ForeignProject project;
    if (!readForeignJetProject(*source, &project, &error)) {
        prompter.exclamation(error);
        return false;
    }
    // The source is closed before the conversion, since project now holds copies of every row and
    // value it needs.
    source.reset();
    return convertIntoNewProject(state, session, prompter, project);
}

} // namespace Quadrel
