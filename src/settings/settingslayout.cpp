// The controls of the settings dialog as data: pages, frames, cells, labels,
// tooltips and the rebuild flags each change sets. The window builds itself
// from these tables; the model's reactions read the flags from them.

#include "settings/settingsmodel.h"

namespace Quadrel {

namespace {

// Turns a rebuild flag into a one-bit mask, so one control can name several tables at once: a flag
// whose value is 2 gives 1u << 2 = 4. The shift is only defined while flag values stay below the
// bit width of unsigned.
constexpr unsigned bit(RebuildFlag flag)
{
    return 1u << unsigned(flag);
}

// Short masks for the table entries. A control's flags are their OR, as T3j | T3yb on 施工地区调整 and
// 海拔高度, or 0 when a change rebuilds nothing.
constexpr unsigned T1 = bit(RebuildFlag::Table1);
constexpr unsigned T2 = bit(RebuildFlag::Table2);
constexpr unsigned T3j = bit(RebuildFlag::Table3j);
constexpr unsigned T3yb = bit(RebuildFlag::Table3yb);
// Set by every 材料运距 entry and by most of the other material check boxes.
constexpr unsigned Fees = bit(RebuildFlag::MaterialFees);
constexpr unsigned T5j = bit(RebuildFlag::Table5j);
// Only the two 人民币汇率 text boxes carry this flag; 外币名称 sets none.
constexpr unsigned Rate = bit(RebuildFlag::ExchangeRate);

// Frames in page order; the index is the frame number the controls use.
enum Frame {
    // Enumerator values are the frame numbers 0 to 15 and must follow the order of the list in
    // SettingsModel::frames(): BasicBody is its first entry and TableSettings its sixteenth. If a
    // frame is inserted here but not there, every later ControlRow.frame points at the wrong
    // frames() entry.
    BasicBody,
    ProjectBody,
    Distances,
    MainMaterials,
    IssuedMaterials,
    EquipmentTools,
    OtherMaterialOptions,
    EquipmentSupplyFee,
    Table1Options,
    Table2Options,
    Discounts,
    Table5Options,
    LongDistance,
    ExchangeRateFrame,
    DayRates,
    TableSettings,
};

// One control's place and behaviour as plain literals, which SettingsModel::controls() converts
// into a SettingControl. Trailing members have defaults, so an entry lists values only up to the
// last one it changes.
struct ControlRow
{
    SettingCode code;
    int frame;
    // Row within the frame's grid. Cell is the column in that row and stays below the frame's
    // cells per row, e.g. 0 to 2 in the three-cell 长途线路工程 frame.
    int row;
    int cell;
    // Encoded as UTF-8 and may be empty, as for the 仪器仪表 combo and the exchange-rate boxes. Suffix
    // holds units such as 公里 or 元/人.
    const char *label;
    const char *suffix = "";
    const char *tooltip = "";
    unsigned flags = 0;
    // The table sets this only on combo entries, and not on all of them: 工程类型 and 项目承包方式 stay
    // false.
    bool editable = false;
    // Cells the control takes in its row. A span of 2 lets a long label, such as the 干扰地区 check
    // box, fill a two-cell frame row.
    int span = 1;
};

// Table literals are UTF-8 Chinese text, so they are decoded with fromUtf8; a Latin-1 conversion
// would garble them.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Lets each entry name its code by its typed enum (Text, Combo, Check or Option) while still
// storing one SettingCode. The single 统一设置 entry builds its SettingCode directly instead.
template <typename Code>
SettingCode of(Code code)
{
    return SettingCode::of(code);
}

// Shared tooltip of 施工地区调整 and 海拔高度, so both controls show the same text.
const char *const kSpecialArea = "影响特殊地区施工增加费";

// Display order; the stored order is by code and lives in the writer.
const ControlRow kControls[] = {
    // 基本信息
    {of(Text::ProjectCode), BasicBody, 0, 0, "项目编号"},
    {of(Text::CompileDate), BasicBody, 0, 1, "编制日期"},
    {of(Text::ConstructionProjectName), BasicBody, 1, 0, "建设项目名称", "", "", 0, false, 2},
    {of(Text::UnitItemName), BasicBody, 2, 0, "单项工程名称", "", "", 0, false, 2},
    {of(Combo::Client), BasicBody, 3, 0, "建设单位", "", "", 0, true},
    {of(Combo::Compiler), BasicBody, 3, 1, "编制人", "", "", 0, true},
    {of(Combo::Contractor), BasicBody, 4, 0, "施工单位", "", "", 0, true},
    {of(Combo::Reviewer), BasicBody, 4, 1, "审核人", "", "", 0, true},
    {of(Combo::CompilingUnit), BasicBody, 5, 0, "编制单位", "", "", 0, true},
    {of(Combo::ProjectLead), BasicBody, 5, 1, "工程负责人", "", "", 0, true},
    {of(Combo::FileType), BasicBody, 6, 0, "文件类型", "", "", 0, true},
    {{SettingKind::Unify, 2, 0}, BasicBody, 6, 1, "统一设置", "", "统一设置所有工程的文件类型"},
    // 工程信息
    {of(Option::NewWork), ProjectBody, 0, 0, "新建工程", "", "", T3j},
    {of(Option::Extension), ProjectBody, 0, 1, "改扩建工程", "", "", T3j},
    {of(Combo::ContractMode), ProjectBody, 1, 0, "项目承包方式", "", "", T1},
    {of(Combo::ProjectType), ProjectBody, 1, 1, "工程类型", "", "", T2},
    {of(Combo::ContractorGrade), ProjectBody, 2, 0, "施工企业资质", "", "", T2},
    {of(Combo::ProjectClass), ProjectBody, 2, 1, "工程类别", "", "", T2},
    {of(Combo::InstallationType), ProjectBody, 3, 0, "设备安装类型", "", "影响车辆使用费", T2, true},
    {of(Combo::Province), ProjectBody, 3, 1, "选择省份:", "", "影响冬雨季施工费", T2, true},
    {of(Combo::RegionAdjustment), ProjectBody, 4, 0, "施工地区调整", "", kSpecialArea, T3j | T3yb},
    {of(Combo::Altitude), ProjectBody, 4, 1, "海拔高度(米)", "", kSpecialArea, T3j | T3yb},
    {of(Text::DispatchDistance), ProjectBody, 5, 0, "施工调遣里程", "公里", "影响施工队伍调遣费", T5j | T2},
    {of(Text::OrganisedLabourDays), ProjectBody, 5, 1, "成建制普工", "工日", "", T2},
    {of(Check::OutdoorAntennaFeeder), ProjectBody, 6, 0, "室外天线、馈线部分", "",
     "如是设备安装,选择后会影响冬雨季施工增加费", T2, false, 2},
    {of(Check::DisturbedArea), ProjectBody, 7, 0, "干扰地区(城区、高速公路隔离带、铁路路基边缘等施工地带)", "",
     "影响工程干扰费", T2, false, 2},
    {of(Check::NightWork), ProjectBody, 8, 0, "夜间施工:通信线路工程(城区部分)", "", "影响夜间施工增加费", T2, false,
     2},
    {of(Check::SiteBeyond35Km), ProjectBody, 9, 0, "施工现场与企业的距离超过35Km以外", "", "影响临时设施费", T2, false,
     2},
    {of(Text::SpecialityCode), ProjectBody, 10, 0, "专业代号"},
    // 材料选项
    {of(Text::OpticalCableDistance), Distances, 0, 0, "光缆", "", "", Fees},
    {of(Text::ElectricCableDistance), Distances, 0, 1, "电缆", "", "", Fees},
    {of(Text::SteelDistance), Distances, 1, 0, "钢材", "", "", Fees},
    {of(Text::PlasticDistance), Distances, 1, 1, "塑料", "", "", Fees},
    {of(Text::TimberDistance), Distances, 2, 0, "木材", "", "", Fees},
    {of(Text::CementDistance), Distances, 2, 1, "水泥", "", "", Fees},
    {of(Text::EquipmentDistance), Distances, 3, 0, "设备", "", "", Fees},
    {of(Check::MainSupplyFee), MainMaterials, 0, 0, "供销部门手续费", "", "", Fees},
    {of(Check::MainFreight), MainMaterials, 0, 1, "材料运杂费", "", "", Fees},
    {of(Check::MainInsurance), MainMaterials, 1, 0, "材料保险费", "", "", Fees},
    {of(Check::MainPurchaseStorage), MainMaterials, 1, 1, "采购及保管费", "", "", Fees},
    {of(Check::IssuedSupplyFee), IssuedMaterials, 0, 0, "供销部门手续费", "", "", Fees},
    {of(Check::IssuedFreight), IssuedMaterials, 0, 1, "材料运杂费", "", "", Fees},
    {of(Check::IssuedInsurance), IssuedMaterials, 1, 0, "材料保险费", "", "", Fees},
    {of(Check::IssuedPurchaseStorage), IssuedMaterials, 1, 1, "采购及保管费", "", "", Fees},
    {of(Check::ToolsSupplyFee), EquipmentTools, 0, 0, "供销部门手续费", "", "", Fees},
    {of(Check::ToolsFreight), EquipmentTools, 0, 1, "材料运杂费", "", "", Fees},
    {of(Check::ToolsInsurance), EquipmentTools, 1, 0, "材料保险费", "", "", Fees},
    {of(Check::ToolsPurchaseStorage), EquipmentTools, 1, 1, "采购及保管费", "", "", Fees},
    {of(Check::CablesAsEquipment), OtherMaterialOptions, 0, 0, "将光电缆计入需安装设备中", "", "", Fees},
    {of(Check::CablesAsIssuedMaterials), OtherMaterialOptions, 1, 0, "将光电缆设置为局领主材"},
    {of(Check::MainMaterialsByHand), OtherMaterialOptions, 2, 0, "不自动根据定额生成主材(录入主材)", "", "", Fees},
    {of(Check::RegenerateMainMaterials), OtherMaterialOptions, 3, 0, "自动根据定额重新生成主材"},
    {of(Check::SeparateSupplyFee), OtherMaterialOptions, 4, 0, "分别计取采购代理服务费", "", "", Fees},
    {of(Check::SeparatePurchaseStorage), OtherMaterialOptions, 5, 0, "分别计取采购及保管费", "", "", Fees},
    {of(Check::SeparateInsurance), OtherMaterialOptions, 6, 0, "分别计取材料保险费", "", "", Fees},
    {of(Option::TwoStageTransfer), EquipmentSupplyFee, 0, 0, "两级中转"},
    {of(Option::NoTransfer), EquipmentSupplyFee, 0, 1, "不需中转"},
    // 设置选项
    {of(Check::ReserveFee), Table1Options, 0, 0, "计取预备费", "", "", T1},
    {of(Check::ContractFee), Table1Options, 0, 1, "计取施工项目承包费", "", "", T1},
    {of(Check::DomesticEquipmentInstalled), Table1Options, 1, 0, "计取表三甲(需要安装设备)", "", "", T1},
    {of(Check::DomesticEquipmentLoose), Table1Options, 1, 1, "计取表三甲(不需要安装设备)", "", "", T1},
    {of(Check::ImportedEquipmentInstalled), Table1Options, 2, 0, "计取表三乙(需要安装设备)", "", "", T1},
    {of(Check::ImportedEquipmentLoose), Table1Options, 2, 1, "计取表三乙(不需要安装设备)", "", "", T1},
    {of(Check::ConstructionInterest), Table1Options, 3, 0, "计取建设利息", "", "", T1},
    {of(Check::ImportedProject), Table1Options, 3, 1, "工程为引进工程", "", "", T1},
    {of(Check::NewTechnologyTraining), Table2Options, 3, 0, "计取新技术培训费", "", "", T2},
    {of(Check::IssuedMaterialFee), Table2Options, 0, 0, "计取局领材料费", "", "", T2},
    {of(Check::SpecialAreaFee), Table2Options, 0, 1, "计取特殊地区施工增加费", "", "", T2},
    {of(Check::TaxOnMaterialsAndMachines), Table2Options, 1, 0, "计取税金(材料费+机械费)", "", "", T2},
    {of(Check::MainMaterialsUndiscounted), Table2Options, 1, 1, "主材不打折", "", "如表二进行打折时,主材不参与打折",
     T2},
    {of(Check::TaxWithoutCables), Table2Options, 2, 0, "设备安装工程为引进工程", "", "", T2, false, 2},
    {of(Check::InstrumentFee), Table2Options, 3, 1, "计取仪器仪表使用费", "", "", T2},
    {of(Combo::InstrumentStation), Table2Options, 4, 0, "", "", "", T2, true},
    {of(Text::InstrumentStationCount), Table2Options, 4, 1, "数量", "", "", T2},
    {of(Text::Table1Discount), Discounts, 0, 0, "表一折扣(%)", "", "", T1},
    {of(Text::Table2Discount), Discounts, 0, 1, "表二折扣(%)", "", "", T2},
    {of(Text::Table3jDiscount), Discounts, 1, 0, "表三甲折扣(%)", "", "如录入大于100的值,自动按增加百分比计算", T3j},
    {of(Text::Table3yDiscount), Discounts, 1, 1, "表三乙折扣(%)", "", "", T3yb},
    {of(Text::Table3bDiscount), Discounts, 2, 0, "表三丙折扣(%)", "", "", T3yb},
    {of(Check::SmallLabourAdjustment), Discounts, 2, 1, "调整小工日", "", "", T3j},
    {of(Check::SupervisionFee), Table5Options, 0, 0, "计取监理费", "", "", T5j},
    {of(Check::PreparatoryOffice), Table5Options, 0, 1, "成立筹建机构", "", "", T5j},
    {of(Text::NewStaff), Table5Options, 1, 0, "新增定员人数", "", "", T1},
    {of(Text::PreparationPerPerson), Table5Options, 1, 1, "生产准备指标", "元/人", "", T1},
    {of(Text::MachineDispatchTonnage), Table5Options, 2, 0, "机械调遣总吨位", "", "", T5j},
    {of(Check::LongDistanceLine), LongDistance, 0, 0, "长途线路工程", "", "", T2},
    {of(Text::CableCores), LongDistance, 0, 1, "光缆芯数"},
    {of(Text::CableRelays), LongDistance, 0, 2, "电缆中继数"},
    {of(Option::BuriedLine), LongDistance, 1, 0, "长途直埋光、电缆线路工程"},
    {of(Option::AerialLine), LongDistance, 1, 1, "长途架空线路工程"},
    {of(Option::UpTo24Cores), LongDistance, 2, 0, "24芯以下"},
    {of(Option::Over24Cores), LongDistance, 2, 1, "24芯以上"},
    // 高级选项
    {of(Text::ForeignAmount), ExchangeRateFrame, 0, 0, "", "外币兑换        人民币", "", Rate},
    {of(Text::ExchangeRate), ExchangeRateFrame, 0, 1, "", "", "", Rate},
    {of(Combo::CurrencyName), ExchangeRateFrame, 1, 0, "外币名称", "", "", 0, true},
    {of(Text::SkilledDayRate), DayRates, 0, 0, "技工", "", "", T2},
    {of(Text::OrganisedLabourDayRate), DayRates, 1, 0, "成建制普工", "", "", T2},
    {of(Text::UnorganisedLabourDayRate), DayRates, 2, 0, "非成建制普工", "", "", T2},
};

} // namespace

// Turns a code into its stored key: Combo 5 gives "C5", Text 5 gives "T5" and Check 5 gives "K5".
// An Option in group 1 with number 2 gives "O1-2"; it is the only case here that reads group.
QString SettingCode::text() const
{
    switch (kind) {
    case SettingKind::Combo:
        return QStringLiteral("C") + QString::number(number);
    case SettingKind::Text:
        return QStringLiteral("T") + QString::number(number);
    case SettingKind::Check:
        return QStringLiteral("K") + QString::number(number);
    case SettingKind::Option:
        return QStringLiteral("O%1-%2").arg(group).arg(number);
    // Unify, like any value the switch does not list, falls through to the fixed key after the
    // switch, and its group and number are not read.
    case SettingKind::Unify:
        break;
    }
    return QStringLiteral("Check2");
}

// Built once on the first call. Each caption's index is the page number held in the first field of
// every frames() entry, from 0 for 基本信息 to 4 for 高级选项.
const QStringList &SettingsModel::pageCaptions()
{
    static const QStringList pages {s("基本信息"), s("工程信息"), s("材料选项"), s("设置选项"), s("高级选项")};
    return pages;
}

const QVector<SettingFrame> &SettingsModel::frames()
{
    // page, caption, boxed, cells per row, place on the page (row, column,
    // span), the editions that show it
    using Shown = SettingFrame::Shown;
    // Static, so the list is built once and the reference returned stays valid. Entries that omit
    // the last field keep SettingFrame's default for it. Only 供销部门手续费(设备), 长途线路工程 and 自定义工日单价
    // restrict where they show.
    static const QVector<SettingFrame> list {
        {0, QString(), false, 2, 0, 0, 2},
        {1, QString(), false, 2, 0, 0, 2},
        {2, s("材料运距(公里)"), true, 2, 0, 0, 1},
        {2, s("主要材料选项"), true, 2, 1, 0, 1},
        {2, s("局领材料设备选项"), true, 2, 1, 1, 1},
        {2, s("设备工具购置费选项"), true, 2, 2, 0, 1},
        {2, s("其他选项"), true, 1, 0, 1, 1},
        {2, s("供销部门手续费(设备)"), true, 2, 2, 1, 1, Shown::OutsideTelecom},
        {3, s("表一(选项)"), true, 2, 0, 0, 1},
        {3, s("表二(选项)"), true, 2, 0, 1, 1},
        {3, s("折扣设置(选项)"), true, 2, 1, 0, 1},
        {3, s("表五甲(选项)"), true, 2, 1, 1, 1},
        {3, QString(), true, 3, 2, 0, 2, Shown::OldestFamily},   // 长途线路工程
        {4, s("人民币汇率"), true, 2, 0, 0, 1},
        {4, s("自定义工日单价"), true, 1, 0, 1, 1, Shown::Never},   // kept, never shown
        {4, s("表格设置"), true, 1, 1, 0, 2},
    };
    return list;
}

int SettingsModel::tableSettingsFrame()
{
    // The enumerator equals the frame's index in frames(). No kControls entry places a control in
    // this frame.
    return TableSettings;
}

const QVector<SettingControl> &SettingsModel::controls()
{
    // Built once by an immediately invoked lambda that converts each table entry in display order.
    // Being static, the vector outlives every caller, so pointers into it stay valid.
    static const QVector<SettingControl> list = [] {
        QVector<SettingControl> out;
        for (const ControlRow &row : kControls) {
            SettingControl control;
            control.code = row.code;
            control.frame = row.frame;
            control.row = row.row;
            control.cell = row.cell;
            control.span = row.span;
            control.label = s(row.label);
            control.suffix = s(row.suffix);
            control.tooltip = s(row.tooltip);
            control.editable = row.editable;
            control.flags = row.flags;
            out.append(control);
        }
        return out;
    }();
    return list;
}

// Linear search over controls(). With a duplicate code the first entry wins, and a code absent
// from the table gives nullptr, so callers must check the result before reading flags or labels.
const SettingControl *SettingsModel::control(const SettingCode &code)
{
    for (const SettingControl &entry : controls())
        if (entry.code == code)
            return &entry;
    return nullptr;
}

} // namespace Quadrel
