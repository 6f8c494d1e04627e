#pragma once

#include <QString>

namespace Quadrel {

// The settings of a unit item, as the settings dialog edits them and xtbl
// keeps them: one row per control, 变量 its kind ("C" combo box, "T" text
// box, "K" check box, "O1".."O3" option group) and 编号 its number. The
// numbers are the stored format of every project ever saved, so each name
// keeps the number it has here; the program refers to a setting by name
// only. The Chinese is the dialog's caption.

// Combo boxes, C0–C16.
enum class Combo {
    Client = 0,             // 建设单位
    Contractor = 1,         // 施工单位
    CompilingUnit = 2,      // 编制单位
    ContractMode = 3,       // 项目承包方式
    ContractorGrade = 4,    // 施工企业资质
    ProjectType = 5,        // 工程类型
    ProjectClass = 6,       // 工程类别
    RegionAdjustment = 7,   // 施工地区调整
    Altitude = 8,           // 海拔高度(米)
    Compiler = 9,           // 编制人
    Reviewer = 10,          // 审核人
    ProjectLead = 11,       // 工程负责人
    InstrumentStation = 12, // the station type of 仪器仪表使用费 (no label)
    FileType = 13,          // 文件类型
    InstallationType = 14,  // 设备安装类型
    CurrencyName = 15,      // 外币名称
    Province = 16,          // 选择省份
};
constexpr int ComboCount = 17;

// Text boxes, T0–T29.
enum class Text {
    ProjectCode = 0,               // 项目编号
    ConstructionProjectName = 1,   // 建设项目名称
    UnitItemName = 2,              // 单项工程名称
    CompileDate = 3,               // 编制日期
    DispatchDistance = 4,          // 施工调遣里程 (公里)
    OrganisedLabourDays = 5,       // 成建制普工 (工日)
    OpticalCableDistance = 6,      // 材料运距: 光缆; the seven distances follow in category order
    ElectricCableDistance = 7,     // 电缆
    SteelDistance = 8,             // 钢材
    PlasticDistance = 9,           // 塑料
    TimberDistance = 10,           // 木材
    CementDistance = 11,           // 水泥
    EquipmentDistance = 12,        // 设备
    Table3jDiscount = 13,          // 表三甲折扣(%)
    NewStaff = 14,                 // 新增定员人数
    InstrumentStationCount = 15,   // 数量 (of C12's stations)
    MachineDispatchTonnage = 16,   // 机械调遣总吨位
    SkilledDayRate = 17,           // 技工 (自定义工日单价, never shown)
    OrganisedLabourDayRate = 18,   // 成建制普工 (the same)
    UnorganisedLabourDayRate = 19, // 非成建制普工 (the same)
    ForeignAmount = 20,            // 外币 left of "外币兑换 人民币"; nothing computes with it
    ExchangeRate = 21,             // 人民币 right of it: the exchange rate
    CableCores = 22,               // 光缆芯数
    CableRelays = 23,              // 电缆中继数
    Table3yDiscount = 24,          // 表三乙折扣(%)
    PreparationPerPerson = 25,     // 生产准备指标 (元/人)
    Table2Discount = 26,           // 表二折扣(%)
    Table1Discount = 27,           // 表一折扣(%)
    Table3bDiscount = 28,          // 表三丙折扣(%)
    SpecialityCode = 29,           // 专业代号 (hidden)
};
constexpr int TextCount = 30;

// Check boxes, K0–K41. K0–K11 are three frames of the same four fees, in
// the order of MaterialFee.
enum class Check {
    MainSupplyFee = 0,       // 主要材料选项: 供销部门手续费 (telecom: 采购代理服务费)
    MainFreight = 1,         // 材料运杂费
    MainInsurance = 2,       // 材料保险费
    MainPurchaseStorage = 3, // 采购及保管费
    IssuedSupplyFee = 4,     // 局领材料设备选项: the same four
    IssuedFreight = 5,
    IssuedInsurance = 6,
    IssuedPurchaseStorage = 7,
    ToolsSupplyFee = 8, // 设备工具购置费选项: the same four
    ToolsFreight = 9,
    ToolsInsurance = 10,
    ToolsPurchaseStorage = 11,
    ReserveFee = 12,                 // 计取预备费
    ContractFee = 13,                // 计取施工项目承包费
    DomesticEquipmentInstalled = 14, // 计取表三甲(需要安装设备): 表一's (国内)需要安装的设备
    DomesticEquipmentLoose = 15,     // 计取表三甲(不需要安装设备)
    ImportedEquipmentInstalled = 16, // 计取表三乙(需要安装设备): (引进)需要安装的设备
    ImportedEquipmentLoose = 17,     // 计取表三乙(不需要安装设备)
    NewTechnologyTraining = 18,      // 计取新技术培训费
    IssuedMaterialFee = 19,          // 计取局领材料费
    InstrumentFee = 20,              // 计取仪器仪表使用费
    SmallLabourAdjustment = 21,      // 调整小工日
    SpecialAreaFee = 22,             // 计取特殊地区施工增加费
    TaxOnMaterialsAndMachines = 23,  // 计取税金(材料费+机械费)
    SupervisionFee = 24,             // 计取监理费
    TaxWithoutCables = 25, // 设备安装工程为引进工程; telecom: 计算表二税金时扣除光缆电缆费用
    LongDistanceLine = 26, // 长途线路工程
    OutdoorAntennaFeeder = 27,      // 室外天线、馈线部分
    PreparatoryOffice = 28,         // 成立筹建机构
    CablesAsEquipment = 29,         // 将光电缆计入需安装设备中
    DisturbedArea = 30,             // 干扰地区(…)
    NightWork = 31,                 // 夜间施工:通信线路工程(城区部分)
    ConstructionInterest = 32,      // 计取建设利息
    SiteBeyond35Km = 33,            // 施工现场与企业的距离超过35Km以外
    MainMaterialsByHand = 34,       // 不自动根据定额生成主材(录入主材)
    MainMaterialsUndiscounted = 35, // 主材不打折
    SeparateSupplyFee = 36,         // 分别计取采购代理服务费
    SeparatePurchaseStorage = 37,   // 分别计取采购及保管费
    RegenerateMainMaterials = 38,   // 自动根据定额重新生成主材
    SeparateInsurance = 39,         // 分别计取材料保险费
    CablesAsIssuedMaterials = 40,   // 将光电缆设置为局领主材
    ImportedProject = 41,           // 工程为引进工程
};
constexpr int CheckCount = 42;

// The four fees of each material frame of K0–K11, in their frame's order.
enum class MaterialFee { SupplyFee = 0, Freight = 1, Insurance = 2, PurchaseStorage = 3 };
// The frames themselves: whose materials the four boxes charge.
enum class MaterialFeeFrame { MainMaterials = 0, IssuedMaterials = 1, EquipmentTools = 2 };

constexpr Check materialFeeCheck(MaterialFeeFrame frame, MaterialFee fee)
{
    return Check(int(frame) * 4 + int(fee));
}

// The transport distances T6–T12 of the material categories, in the
// library's category order.
constexpr int MaterialDistanceCount = 7;
constexpr Text materialDistance(int categoryIndex)
{
    return Text(int(Text::OpticalCableDistance) + categoryIndex);
}

// Option buttons: group O1..O3 and the button's number in it. O3 holds two
// groups of its own, buttons 0–1 and 2–3.
enum class Option {
    TwoStageTransfer, // O1-0 两级中转
    NoTransfer,       // O1-1 不需中转
    NewWork,          // O2-0 新建工程
    Extension,        // O2-1 改扩建工程
    BuriedLine,       // O3-0 长途直埋光、电缆线路工程
    AerialLine,       // O3-1 长途架空线路工程
    UpTo24Cores,      // O3-2 24芯以下
    Over24Cores,      // O3-3 24芯以上
};

struct OptionButton
{
    int group;
    int number;
};

constexpr OptionButton optionButton(Option option)
{
    switch (option) {
    case Option::TwoStageTransfer:
        return {1, 0};
    case Option::NoTransfer:
        return {1, 1};
    case Option::NewWork:
        return {2, 0};
    case Option::Extension:
        return {2, 1};
    case Option::BuriedLine:
        return {3, 0};
    case Option::AerialLine:
        return {3, 1};
    case Option::UpTo24Cores:
        return {3, 2};
    case Option::Over24Cores:
        return {3, 3};
    }
    return {0, 0};
}

// 变量 and 编号 of a setting's row.
inline QString storedKind(Combo)
{
    return QStringLiteral("C");
}
inline QString storedKind(Text)
{
    return QStringLiteral("T");
}
inline QString storedKind(Check)
{
    return QStringLiteral("K");
}
inline QString storedKind(Option option)
{
    return QStringLiteral("O") + QString::number(optionButton(option).group);
}
constexpr int storedNumber(Combo code)
{
    return int(code);
}
constexpr int storedNumber(Text code)
{
    return int(code);
}
constexpr int storedNumber(Check code)
{
    return int(code);
}
constexpr int storedNumber(Option option)
{
    return optionButton(option).number;
}

// The key of one setting's row (变量, 编号), for the statements that read or
// write a single setting; every named setting converts to it.
struct SettingKey
{
    template <typename Code>
    SettingKey(Code code)
        : kind(storedKind(code))
        , number(storedNumber(code))
    {
    }

    QString kind;
    int number;
};

// What the settings dialog is opened for. Its caption tells the user; the
// OK of a new item adds the item, and a new item, an imported one and the
// upgrade to VAT fees rebuild more of the item's tables.
enum class SettingsMode {
    Design,       // 工程设置: the item's settings, from the table bars
    NewItem,      // 新建工程
    Properties,   // 工程属性
    VatUpgrade,   // 升级营改增取费: an older project opened
    Import,       // 导入工程: a converted project, OK pressed from code
};

inline QString settingsModeCaption(SettingsMode mode)
{
    switch (mode) {
    case SettingsMode::NewItem:
        return QStringLiteral("新建工程");
    case SettingsMode::Properties:
        return QStringLiteral("工程属性");
    case SettingsMode::VatUpgrade:
        return QStringLiteral("升级营改增取费");
    case SettingsMode::Import:
        return QStringLiteral("导入工程");
    case SettingsMode::Design:
        break;
    }
    return QStringLiteral("工程设置");
}

} // namespace Quadrel
