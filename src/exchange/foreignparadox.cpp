/*
 * Converts one project from the other program's single-table file into a new project of ours.
 * ImportForeignParadoxProject asks for the file, reads its first table through TableSource and
 * passes it to readForeignParadoxProject. That reader turns each row into a record keyed by
 * lower-cased column name. It takes the first row with a 新建工程 value as the project row and the
 * jjjc of the first 折扣 row as the discount. It builds one single item with one unit item, whose
 * closure applies the project row through applyParadoxSettings. It then sorts the other rows by
 * 表格编号 into 表三甲 and 表三乙 rows and, in up to three passes, into 表四 materials.
 */
#include "exchange/foreignparadox.h"

#include "common/askfilename.h"
#include "common/fileutil.h"
#include "platform/numbers/numberformat.h"
#include "engine/quotacode.h"
#include "common/rowkinds.h"
#include "platform/base/utf8.h"
#include "platform/tables/outsidereader.h"
#include "platform/tables/tablesource.h"
#include "projectfiles/projectsession.h"
#include "settings/settingsmodel.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace Quadrel {

namespace {

// Maps one of the other program's material classes to our category code; foreignParadoxCategory
// looks it up.
struct ParadoxClass
{
    const char *materialClass;
    int category;   // library code of the category
};

const ParadoxClass classes[] = {
    {"光缆类", 2},           {"市话电缆类", 4},     {"钢材及其它材料类", 6}, {"塑料及其制品类", 8},
    {"木材及其制品类", 10}, {"水泥及其制品类", 12}, {"需安装的设备类", 14},
};

// The two classes that are moved between self-purchased materials and installed equipment,
// depending on cablesAsInstalledEquipment.
bool isCableClass(const QString &materialClass)
{
    return materialClass == utf8("光缆类") || materialClass == utf8("市话电缆类");
}

// A number column's value: empty or unreadable text stores nothing.
QVariant numberValue(const ForeignRecord &record, const char *column)
{
    // Used for the columns copied as shown. The computed columns use value_or defaults instead, so
    // that arithmetic always has a number.
    const std::optional<double> number = foreignNumber(record, column);
    return number ? QVariant(*number) : QVariant();
}

// The position of the value in "abcd" (a 0, b 1, …); -1 for anything else.
int letterPosition(const ForeignRecord &record, const char *column)
{
    // The value is trimmed and lower-cased, so " C " gives 2, while "ab", "" or "e" give -1.
    const QString text = foreignText(record, column).trimmed().toLower();
    if (text.size() != 1)
        return -1;
    return int(QStringLiteral("abcd").indexOf(text));
}

// For example, b picks the second entry. A position beyond the list, or -1, leaves the control as
// it is.
void selectLetterEntry(SettingsModel &model, Combo c, const ForeignRecord &row, const char *column)
{
    const int entry = letterPosition(row, column);
    const QStringList items = model.comboItems(c);
    if (entry >= 0 && entry < items.size())
        model.selectCombo(c, items.at(entry));
}

bool is(const ForeignRecord &row, const char *column, const char *value)
{
    // The comparison is trimmed and ignores case, so " Y " matches "y".
    return foreignText(row, column).trimmed().compare(utf8(value), Qt::CaseInsensitive) == 0;
}

// "n"/"y" checks: a missing column leaves the box.
void setWhen(SettingsModel &model, std::initializer_list<Check> checks, const ForeignRecord &row, const char *column,
             const char *ticked)
{
    // When the column is present, the boxes are ticked only if it equals ticked. Any other text,
    // empty included, clears every box in the list.
    if (!row.contains(QString::fromUtf8(column).toLower()))
        return;
    const bool on = is(row, column, ticked);
    for (Check k : checks)
        model.setChecked(k, on);
}

void setTextWhenGiven(SettingsModel &model, Text t, const ForeignRecord &row, const char *column)
{
    if (hasForeignValue(row, column))
        model.setText(t, foreignText(row, column));
}

// 施工地区 and 海拔 from 特殊地区类别, unless the project lies in an ordinary
// area.
void applyArea(SettingsModel &model, const ForeignRecord &row)
{
    // A y in 普通地区, or no 特殊地区类别 column, leaves the region, the altitude and the fee untouched.
    if (is(row, "普通地区", "y") || !row.contains(utf8("特殊地区类别")))
        return;
    const QString area = foreignText(row, "特殊地区类别");
    bool special = false;
    // A plateau class picks the second region entry and the first altitude entry. It then picks
    // each non-empty altitude whose text appears in the class, so the last match in the list wins.
    if (area.contains(utf8("高原"))) {
        const QStringList regions = model.comboItems(Combo::RegionAdjustment);
        const QStringList heights = model.comboItems(Combo::Altitude);
        if (regions.size() > 1)
            model.selectCombo(Combo::RegionAdjustment, regions.at(1));
        if (!heights.isEmpty())
            model.selectCombo(Combo::Altitude, heights.first());
        for (const QString &height : heights) {
            if (!height.isEmpty() && area.contains(height))
                model.selectCombo(Combo::Altitude, height);
        }
        special = true;
    } else {
        // Otherwise every non-empty region name found in the class text is selected. With several
        // matches, the last one in the list is the one that stays.
        for (const QString &region : model.comboItems(Combo::RegionAdjustment)) {
            if (!region.isEmpty() && area.contains(region)) {
                model.selectCombo(Combo::RegionAdjustment, region);
                special = true;
            }
        }
    }
    // Only an area found is charged as special: an empty or unknown class
    // would otherwise add the special-area fee to an ordinary project.
    if (special)
        model.setChecked(Check::SpecialAreaFee, true);
}

} // namespace

// Only an exact match counts. An unknown class gives an empty string, which the reader passes to
// foreignCategoryOrDefault.
QString foreignParadoxCategory(const QString &materialClass)
{
    for (const ParadoxClass &c : classes) {
        if (materialClass == utf8(c.materialClass))
            return categoryName(c.category);
    }
    return QString();
}

// facts supply what the row may lack or what the reader worked out: the code, fallback names, the
// cable choice and the discount.
void applyParadoxSettings(SettingsModel &model, const ForeignRecord &row, const ParadoxItemFacts &facts)
{
    if (facts.discount) {
        // The discount is stored as a fraction and its sign is ignored, so -0.15 and 0.15 both set
        // 15 on both tables.
        const QString discount = plainDecimal(100 * std::fabs(*facts.discount));
        model.setText(Text::Table3jDiscount, discount);
        model.setText(Text::Table3yDiscount, discount);
    }
    selectLetterEntry(model, Combo::FileType, row, "概预决");
    // The code always comes from facts, never from the row, so it matches the code the unit item
    // and its rows were given.
    model.setText(Text::ProjectCode, facts.unitCode);
    const QString projectName = foreignText(row, "项目名称");
    model.setText(Text::ConstructionProjectName, projectName.isEmpty() ? facts.singleName : projectName);
    const QString itemName = foreignText(row, "工程名称");
    model.setText(Text::UnitItemName, itemName.isEmpty() ? facts.unitName : itemName);
    setTextWhenGiven(model, Text::CompileDate, row, "编制日期");
    if (hasForeignValue(row, "编制单位"))
        model.selectCombo(Combo::CompilingUnit, foreignText(row, "编制单位"));
    if (hasForeignValue(row, "编制人"))
        model.selectCombo(Combo::Compiler, foreignText(row, "编制人"));
    if (hasForeignValue(row, "审核人"))
        model.selectCombo(Combo::Reviewer, foreignText(row, "审核人"));
    if (hasForeignValue(row, "负责人"))
        model.selectCombo(Combo::ProjectLead, foreignText(row, "负责人"));
    // y means new work; any other text in a present column picks extension.
    if (row.contains(utf8("新建工程")))
        model.setOption(is(row, "新建工程", "y") ? Option::NewWork : Option::Extension);
    selectLetterEntry(model, Combo::ContractorGrade, row, "企业级别");
    if (row.contains(utf8("线路工程")))
        model.selectCombo(Combo::ProjectType, is(row, "线路工程", "y") ? utf8("通信线路工程") : utf8("设备安装工程"));
    selectLetterEntry(model, Combo::ProjectClass, row, "工程类别");
    setTextWhenGiven(model, Text::DispatchDistance, row, "人员里程");
    setTextWhenGiven(model, Text::OrganisedLabourDays, row, "B4clsl");
    applyArea(model, row);
    // These columns share their names with material classes, but they are read here as distances
    // from the project row, entry i filling materialDistance(i).
    const char *distances[] = {"光缆类", "电缆类", "钢材类", "塑料类", "木材类", "水泥类", "设备类"};
    for (int i = 0; i < 7; ++i)
        setTextWhenGiven(model, materialDistance(i), row, distances[i]);
    if (row.contains(utf8("设备需中转")))
        model.setOption(is(row, "设备需中转", "y") ? Option::TwoStageTransfer : Option::NoTransfer);
    // Each of these four columns sets one fee for all three material groups at once, ticked only
    // when it holds n.
    setWhen(model, {Check::MainSupplyFee, Check::IssuedSupplyFee, Check::ToolsSupplyFee}, row, "Bsyjxmc", "n");
    setWhen(model, {Check::MainFreight, Check::IssuedFreight, Check::ToolsFreight}, row, "Bsydw", "n");
    setWhen(model, {Check::MainInsurance, Check::IssuedInsurance, Check::ToolsInsurance}, row, "B4Cldm", "n");
    setWhen(model, {Check::MainPurchaseStorage, Check::IssuedPurchaseStorage, Check::ToolsPurchaseStorage}, row,
            "B4clmc", "n");
    // Set in every case. facts make it true when an2 is missing.
    model.setChecked(Check::CablesAsEquipment, facts.cablesAsInstalledEquipment);
    setWhen(model, {Check::SmallLabourAdjustment}, row, "Bsydebh", "n");
    setWhen(model, {Check::ReserveFee}, row, "Bsyxmmc", "n");
    setWhen(model, {Check::SupervisionFee}, row, "B4Clmcwb", "y");
    // Any value here sets the new staff count and ticks the reserve fee, which overrides the
    // Bsyxmmc result above; this call must therefore come after it.
    if (hasForeignValue(row, "B4clhj")) {
        model.setText(Text::NewStaff, foreignText(row, "B4clhj"));
        model.setChecked(Check::ReserveFee, true);
    }
    setWhen(model, {Check::NewTechnologyTraining}, row, "新技术培训", "y");
    setWhen(model, {Check::PreparatoryOffice}, row, "筹建机构", "y");
    // Long-distance line work ticks both boxes; any other value leaves them as they are.
    if (is(row, "线路工程类别", "长途")) {
        model.setChecked(Check::LongDistanceLine, true);
        model.setChecked(Check::InstrumentFee, true);
    }
    if (row.contains(utf8("长途工程类别"))) {
        // a means buried. The relay count then goes to CableRelays when buried and to CableCores
        // otherwise.
        const bool buried = is(row, "长途工程类别", "a");
        model.setOption(buried ? Option::BuriedLine : Option::AerialLine);
        if (row.contains(utf8("长途中继段数")))
            model.setText(buried ? Text::CableRelays : Text::CableCores, foreignText(row, "长途中继段数"));
    }
    if (row.contains(utf8("长途26公里")))
        model.setOption(is(row, "长途26公里", "a") ? Option::UpTo24Cores : Option::Over24Cores);
    setTextWhenGiven(model, Text::MachineDispatchTonnage, row, "机械吨位");
    // A zero or unreadable rate leaves the exchange rate as it is. Otherwise the text is set
    // exactly as written.
    const std::optional<double> rate = foreignNumber(row, "外币");
    if (rate && *rate != 0)
        model.setText(Text::ExchangeRate, foreignText(row, "外币"));
}

// Every cell becomes text under its lower-cased column name; row.value(i) gives an empty string
// for cells past the end of a short row.
bool readForeignParadoxProject(const TableData &table, const QString &title, ForeignProject *project,
                               QString *error)
{
    *project = ForeignProject();
    project->title = title;
    std::vector<ForeignRecord> records;
    records.reserve(table.rows.size());
    for (const QStringList &row : table.rows) {
        ForeignRecord record;
        for (int i = 0; i < table.columns.size(); ++i)
            record.insert(table.columns.at(i).toLower(), row.value(i));
        records.push_back(record);
    }

    // One pass finds both values, and for each only the first match counts.
    const ForeignRecord *projectRow = nullptr;
    std::optional<double> discount;
    for (const ForeignRecord &record : records) {
        if (!projectRow && hasForeignValue(record, "新建工程"))
            projectRow = &record;
        if (!discount && foreignText(record, "表三项目名称2") == utf8("折扣"))
            discount = foreignNumber(record, "jjjc");
    }
    if (!projectRow) {
        if (error)
            *error = utf8("对不起！没有发现相关工程或文件被打开！");
        return false;
    }
    // Copied, because projectRow points into records, and the closure below outlives that vector.
    const ForeignRecord row = *projectRow;

    // The tree: one single item with one unit item, whose name carries its
    // code from the start.
    const QString projectName = foreignText(row, "项目名称");
    const QString itemName = foreignText(row, "工程名称");
    ParadoxItemFacts facts;
    facts.unitCode = foreignText(row, "b2fymc");
    if (facts.unitCode.isEmpty())
        facts.unitCode = utf8("0001");
    facts.singleName = projectName.isEmpty() ? title : projectName;
    facts.unitName = itemName.isEmpty() ? title : itemName;
    const std::optional<double> an2 = foreignNumber(row, "an2");
    // A missing an2 or a value of 1 makes cables count as installed equipment; any other number, 0
    // for example, does not.
    facts.cablesAsInstalledEquipment = !an2 || *an2 == 1;
    facts.discount = discount;
    ForeignUnitItem unit;
    unit.code = facts.unitCode;
    unit.name = QLatin1Char('[') + facts.unitCode + QLatin1Char(']') + facts.unitName;
    unit.settings = [row, facts](SettingsModel &model) { applyParadoxSettings(model, row, facts); };
    project->singles.push_back({facts.singleName, {unit}});
    const QString code = facts.unitCode;

    // 表三甲: labour as settled there, 单位 × 数量 × both coefficients; an
    // empty coefficient is 1, as a quota row without one.
    ForeignTableRows quotas {utf8("b3j"),
                             {utf8("项目编号"), utf8("定额编号"), utf8("定额编号1"), utf8("项目名称"), utf8("单位"), utf8("数量"),
                              utf8("单位技工"), utf8("单位普工"), utf8("结算技工"), utf8("结算普工"), utf8("rate"), utf8("rate1"),
                              utf8("MainSORT"), utf8("sort"), utf8("章号")},
                             {}};
    // 表三乙: lines typed in the other program.
    ForeignTableRows shifts {utf8("b3y"),
                             {utf8("项目编号"), utf8("定额编号"), utf8("项目名称"), utf8("机械名称"), utf8("单位"), utf8("数量"),
                              utf8("单位数量"), utf8("单位单价"), utf8("结算数量"), utf8("结算合价"), utf8("subsort"), utf8("sort"),
                              utf8("auto")},
                             {}};
    // The counters rise before the empty-quota check, so sort numbers keep gaps where rows were
    // skipped. For example, rows 1, 2 (no quota) and 3 get sort 1 and 3.
    int quotaCount = 0;
    int shiftCount = 0;
    for (const ForeignRecord &record : records) {
        const QString kind = foreignText(record, "表格编号");
        if (kind == utf8("表三甲")) {
            const int k = ++quotaCount;
            const QString quota = foreignText(record, "定额编号");
            if (quota.isEmpty())
                continue;
            const double quantity = foreignNumber(record, "表三数量").value_or(0);
            const double skilled = foreignNumber(record, "表三单位技工").value_or(0);
            const double ordinary = foreignNumber(record, "表三单位普工").value_or(0);
            // 项目1 and 项目2 are the two coefficients, and a missing value counts as 1.
            const double rate = foreignNumber(record, "项目1").value_or(1);
            const double rate1 = foreignNumber(record, "项目2").value_or(1);
            const QString chapter = quotaChapter(quota);
            // Values line up with the columns of quotas. For example, 单位技工 0.5, 数量 10 and rates
            // 1.2 and 1 give 结算技工 0.5 × 10 × 1.2 × 1 = 6.
            quotas.rows.push_back({code, quota, quota, foreignText(record, "表三项目名称"),
                                   foreignText(record, "表三单位"), numberValue(record, "表三数量"),
                                   numberValue(record, "表三单位技工"), numberValue(record, "表三单位普工"),
                                   skilled * quantity * rate * rate1, ordinary * quantity * rate * rate1, rate,
                                   rate1, 0, k, chapter.isEmpty() ? QVariant() : QVariant(chapter)});
        } else if (kind == utf8("表三乙")) {
            const int k = ++shiftCount;
            const QString quota = foreignText(record, "Bsydebh");
            if (quota.isEmpty())
                continue;
            const double quantity = foreignNumber(record, "Bsysl").value_or(0);
            const double perUnit = foreignNumber(record, "BsytbslA").value_or(0);
            const double price = foreignNumber(record, "Bsyyj").value_or(0);
            // For example, 数量 4 and 单位数量 0.5 settle as 2 shifts; at 单价 300 that gives a 结算合价 of
            // 600.
            const double settled = quantity * perUnit;
            shifts.rows.push_back({code, quota, foreignText(record, "Bsyxmmc"), foreignText(record, "Bsyjxmc"),
                                   foreignText(record, "Bsydw"), numberValue(record, "Bsysl"),
                                   numberValue(record, "BsytbslA"), numberValue(record, "Bsyyj"), settled,
                                   settled * price, 1, k, false});
        }
    }
    project->tables.push_back(quotas);
    project->tables.push_back(shifts);

    // 表四: main materials to 国内主要材料, equipment to 需要安装设备; cables
    // too when they count as installed equipment. A material without a price
    // is not converted. Written as not generated (auto False), so the rebuild
    // of 表四 keeps them.
    const QStringList materialColumns {utf8("项目编号"), utf8("材料编号"), utf8("名称"), utf8("规格程式"), utf8("单位"),
                                       utf8("数量"),     utf8("单价"),     utf8("合计"), utf8("TYPE"),     utf8("SOURCE"),
                                       utf8("subsort"),  utf8("auto")};
    // Each call scans all rows once. A row becomes a material of source only if its 表格编号 is kind,
    // it has a B4Cldj price and takes accepts its class. Its values must line up with
    // materialColumns.
    auto pass = [&](const char *kind, const QString &source, const std::function<bool(const QString &)> &takes) {
        for (const ForeignRecord &record : records) {
            if (foreignText(record, "表格编号") != utf8(kind) || !hasForeignValue(record, "B4Cldj"))
                continue;
            const QString materialClass = foreignText(record, "B4cllb");
            if (!takes(materialClass))
                continue;
            ForeignMaterial material;
            material.itemCode = code;
            material.printTable = printTableForSource(source);
            material.columns = materialColumns;
            material.values = {code,
                               foreignText(record, "B4Cldm"),
                               foreignText(record, "B4clmc"),
                               foreignText(record, "B4clgg"),
                               foreignText(record, "B4cldw"),
                               numberValue(record, "B4Clsl"),
                               numberValue(record, "B4Cldj"),
                               numberValue(record, "B4Clhj"),
                               foreignCategoryOrDefault(foreignParadoxCategory(materialClass)),
                               source,
                               1,
                               false};
            material.name = foreignText(record, "B4clmc");
            project->materials.push_back(material);
        }
    };
    const bool cables = facts.cablesAsInstalledEquipment;
    // b4jgl rows go to self-purchased materials, except cable classes when cables count as
    // installed equipment. Those are added by the third pass, after the b4jsb rows, so each b4jgl
    // row lands in exactly one source.
    pass("b4jgl", Sources::selfPurchased(), [cables](const QString &c) { return !cables || !isCableClass(c); });
    pass("b4jsb", Sources::installedEquipment(), [](const QString &) { return true; });
    if (cables)
        pass("b4jgl", Sources::installedEquipment(), [](const QString &c) { return isCableClass(c); });
    return true;
}

bool ImportForeignParadoxProject(AppState &state, ProjectSession &session, FileDialogs &dialogs, Prompter &prompter)
{
    // There is no default file name, unlike the .mdb import. An empty path ends the import with
    // false.
    const QString path = AskFileName(dialogs, prompter, QString(), FileDialogMode::Open, QDir::currentPath(),
                                     utf8("转换盛发通信概预算文件"), utf8("盛发通信|*.db|"), utf8("db"), utf8("db"));
    if (path.isEmpty())
        return false;
    const QString notFound = utf8("对不起！没有发现相关工程或文件被打开！");
    QString error;
    std::unique_ptr<TableSource> source = openTableSource(path, &error);
    TableData table;
    // Only the file's first table is read.
    if (!source || !source->readTable(0, &table, &error)) {
        // A damaged table is named as such; anything else is a table that
        // holds no project of theirs.
        prompter.exclamation(error == damagedFileMessage(path) ? error : notFound);
        return false;
    }
    ForeignProject project;
    // The file's title becomes the project title, and it also serves as the fallback for an empty
    // project or item name.
    if (!readForeignParadoxProject(table, FileTitle(path), &project, &error)) {
        prompter.exclamation(error);
        return false;
    }
    return convertIntoNewProject(state, session, prompter, project);
}

} // namespace Quadrel
