// The controls of the settings dialog as data: pages, frames, cells, labels,
// tooltips and the rebuild flags each change sets. The window builds itself
// from these tables; the model's reactions read the flags from them.

#include "settings/settingsmodel.h"

namespace Quadrel {

namespace {

constexpr unsigned bit(RebuildFlag flag)
{
    return 1u << unsigned(flag);
}

constexpr unsigned T1 = bit(RebuildFlag::Table1);
constexpr unsigned T2 = bit(RebuildFlag::Table2);
constexpr unsigned T3j = bit(RebuildFlag::Table3j);
constexpr unsigned T3yb = bit(RebuildFlag::Table3yb);
constexpr unsigned Fees = bit(RebuildFlag::MaterialFees);
constexpr unsigned T5j = bit(RebuildFlag::Table5j);
constexpr unsigned Rate = bit(RebuildFlag::ExchangeRate);

// Frames in page order; the index is the frame number the controls use.
enum Frame {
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

struct ControlRow
{
    SettingKind kind;
    int number;
    int group;
    int frame;
    int row;
    int cell;
    const char *label;
    const char *suffix = "";
    const char *tooltip = "";
    unsigned flags = 0;
    bool editable = false;
    int span = 1;
};

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

constexpr SettingKind C = SettingKind::Combo;
constexpr SettingKind T = SettingKind::Text;
constexpr SettingKind K = SettingKind::Check;
constexpr SettingKind O = SettingKind::Option;

const char *const kSpecialArea = "影响特殊地区施工增加费";

// Display order; the stored order is by code and lives in the writer.
const ControlRow kControls[] = {
    // 基本信息
    {T, 0, 0, BasicBody, 0, 0, "项目编号"},
    {T, 3, 0, BasicBody, 0, 1, "编制日期"},
    {T, 1, 0, BasicBody, 1, 0, "建设项目名称", "", "", 0, false, 2},
    {T, 2, 0, BasicBody, 2, 0, "单项工程名称", "", "", 0, false, 2},
    {C, 0, 0, BasicBody, 3, 0, "建设单位", "", "", 0, true},
    {C, 9, 0, BasicBody, 3, 1, "编制人", "", "", 0, true},
    {C, 1, 0, BasicBody, 4, 0, "施工单位", "", "", 0, true},
    {C, 10, 0, BasicBody, 4, 1, "审核人", "", "", 0, true},
    {C, 2, 0, BasicBody, 5, 0, "编制单位", "", "", 0, true},
    {C, 11, 0, BasicBody, 5, 1, "工程负责人", "", "", 0, true},
    {C, 13, 0, BasicBody, 6, 0, "文件类型", "", "", 0, true},
    {SettingKind::Unify, 2, 0, BasicBody, 6, 1, "统一设置", "", "统一设置所有工程的文件类型"},
    // 工程信息
    {O, 0, 2, ProjectBody, 0, 0, "新建工程", "", "", T3j},
    {O, 1, 2, ProjectBody, 0, 1, "改扩建工程", "", "", T3j},
    {C, 3, 0, ProjectBody, 1, 0, "项目承包方式", "", "", T1},
    {C, 5, 0, ProjectBody, 1, 1, "工程类型", "", "", T2},
    {C, 4, 0, ProjectBody, 2, 0, "施工企业资质", "", "", T2},
    {C, 6, 0, ProjectBody, 2, 1, "工程类别", "", "", T2},
    {C, 14, 0, ProjectBody, 3, 0, "设备安装类型", "", "影响车辆使用费", T2, true},
    {C, 16, 0, ProjectBody, 3, 1, "选择省份:", "", "影响冬雨季施工费", T2, true},
    {C, 7, 0, ProjectBody, 4, 0, "施工地区调整", "", kSpecialArea, T3j | T3yb},
    {C, 8, 0, ProjectBody, 4, 1, "海拔高度(米)", "", kSpecialArea, T3j | T3yb},
    {T, 4, 0, ProjectBody, 5, 0, "施工调遣里程", "公里", "影响施工队伍调遣费", T5j | T2},
    {T, 5, 0, ProjectBody, 5, 1, "成建制普工", "工日", "", T2},
    {K, 27, 0, ProjectBody, 6, 0, "室外天线、馈线部分", "", "如是设备安装,选择后会影响冬雨季施工增加费", T2, false, 2},
    {K, 30, 0, ProjectBody, 7, 0, "干扰地区(城区、高速公路隔离带、铁路路基边缘等施工地带)", "", "影响工程干扰费", T2, false, 2},
    {K, 31, 0, ProjectBody, 8, 0, "夜间施工:通信线路工程(城区部分)", "", "影响夜间施工增加费", T2, false, 2},
    {K, 33, 0, ProjectBody, 9, 0, "施工现场与企业的距离超过35Km以外", "", "影响临时设施费", T2, false, 2},
    {T, 29, 0, ProjectBody, 10, 0, "专业代号"},
    // 材料选项
    {T, 6, 0, Distances, 0, 0, "光缆", "", "", Fees},
    {T, 7, 0, Distances, 0, 1, "电缆", "", "", Fees},
    {T, 8, 0, Distances, 1, 0, "钢材", "", "", Fees},
    {T, 9, 0, Distances, 1, 1, "塑料", "", "", Fees},
    {T, 10, 0, Distances, 2, 0, "木材", "", "", Fees},
    {T, 11, 0, Distances, 2, 1, "水泥", "", "", Fees},
    {T, 12, 0, Distances, 3, 0, "设备", "", "", Fees},
    {K, 0, 0, MainMaterials, 0, 0, "供销部门手续费", "", "", Fees},
    {K, 1, 0, MainMaterials, 0, 1, "材料运杂费", "", "", Fees},
    {K, 2, 0, MainMaterials, 1, 0, "材料保险费", "", "", Fees},
    {K, 3, 0, MainMaterials, 1, 1, "采购及保管费", "", "", Fees},
    {K, 4, 0, IssuedMaterials, 0, 0, "供销部门手续费", "", "", Fees},
    {K, 5, 0, IssuedMaterials, 0, 1, "材料运杂费", "", "", Fees},
    {K, 6, 0, IssuedMaterials, 1, 0, "材料保险费", "", "", Fees},
    {K, 7, 0, IssuedMaterials, 1, 1, "采购及保管费", "", "", Fees},
    {K, 8, 0, EquipmentTools, 0, 0, "供销部门手续费", "", "", Fees},
    {K, 9, 0, EquipmentTools, 0, 1, "材料运杂费", "", "", Fees},
    {K, 10, 0, EquipmentTools, 1, 0, "材料保险费", "", "", Fees},
    {K, 11, 0, EquipmentTools, 1, 1, "采购及保管费", "", "", Fees},
    {K, 29, 0, OtherMaterialOptions, 0, 0, "将光电缆计入需安装设备中", "", "", Fees},
    {K, 40, 0, OtherMaterialOptions, 1, 0, "将光电缆设置为局领主材"},
    {K, 34, 0, OtherMaterialOptions, 2, 0, "不自动根据定额生成主材(录入主材)", "", "", Fees},
    {K, 38, 0, OtherMaterialOptions, 3, 0, "自动根据定额重新生成主材"},
    {K, 36, 0, OtherMaterialOptions, 4, 0, "分别计取采购代理服务费", "", "", Fees},
    {K, 37, 0, OtherMaterialOptions, 5, 0, "分别计取采购及保管费", "", "", Fees},
    {K, 39, 0, OtherMaterialOptions, 6, 0, "分别计取材料保险费", "", "", Fees},
    {O, 0, 1, EquipmentSupplyFee, 0, 0, "两级中转"},
    {O, 1, 1, EquipmentSupplyFee, 0, 1, "不需中转"},
    // 设置选项
    {K, 12, 0, Table1Options, 0, 0, "计取预备费", "", "", T1},
    {K, 13, 0, Table1Options, 0, 1, "计取施工项目承包费", "", "", T1},
    {K, 14, 0, Table1Options, 1, 0, "计取表三甲(需要安装设备)", "", "", T1},
    {K, 15, 0, Table1Options, 1, 1, "计取表三甲(不需要安装设备)", "", "", T1},
    {K, 16, 0, Table1Options, 2, 0, "计取表三乙(需要安装设备)", "", "", T1},
    {K, 17, 0, Table1Options, 2, 1, "计取表三乙(不需要安装设备)", "", "", T1},
    {K, 32, 0, Table1Options, 3, 0, "计取建设利息", "", "", T1},
    {K, 41, 0, Table1Options, 3, 1, "工程为引进工程", "", "", T1},
    {K, 18, 0, Table2Options, 3, 0, "计取新技术培训费", "", "", T2},
    {K, 19, 0, Table2Options, 0, 0, "计取局领材料费", "", "", T2},
    {K, 22, 0, Table2Options, 0, 1, "计取特殊地区施工增加费", "", "", T2},
    {K, 23, 0, Table2Options, 1, 0, "计取税金(材料费+机械费)", "", "", T2},
    {K, 35, 0, Table2Options, 1, 1, "主材不打折", "", "如表二进行打折时,主材不参与打折", T2},
    {K, 25, 0, Table2Options, 2, 0, "设备安装工程为引进工程", "", "", T2, false, 2},
    {K, 20, 0, Table2Options, 3, 1, "计取仪器仪表使用费", "", "", T2},
    {C, 12, 0, Table2Options, 4, 0, "", "", "", T2, true},
    {T, 15, 0, Table2Options, 4, 1, "数量", "", "", T2},
    {T, 27, 0, Discounts, 0, 0, "表一折扣(%)", "", "", T1},
    {T, 26, 0, Discounts, 0, 1, "表二折扣(%)", "", "", T2},
    {T, 13, 0, Discounts, 1, 0, "表三甲折扣(%)", "", "如录入大于100的值,自动按增加百分比计算", T3j},
    {T, 24, 0, Discounts, 1, 1, "表三乙折扣(%)", "", "", T3yb},
    {T, 28, 0, Discounts, 2, 0, "表三丙折扣(%)", "", "", T3yb},
    {K, 21, 0, Discounts, 2, 1, "调整小工日", "", "", T3j},
    {K, 24, 0, Table5Options, 0, 0, "计取监理费", "", "", T5j},
    {K, 28, 0, Table5Options, 0, 1, "成立筹建机构", "", "", T5j},
    {T, 14, 0, Table5Options, 1, 0, "新增定员人数", "", "", T1},
    {T, 25, 0, Table5Options, 1, 1, "生产准备指标", "元/人", "", T1},
    {T, 16, 0, Table5Options, 2, 0, "机械调遣总吨位", "", "", T5j},
    {K, 26, 0, LongDistance, 0, 0, "长途线路工程", "", "", T2},
    {T, 22, 0, LongDistance, 0, 1, "光缆芯数"},
    {T, 23, 0, LongDistance, 0, 2, "电缆中继数"},
    {O, 0, 3, LongDistance, 1, 0, "长途直埋光、电缆线路工程"},
    {O, 1, 3, LongDistance, 1, 1, "长途架空线路工程"},
    {O, 2, 3, LongDistance, 2, 0, "24芯以下"},
    {O, 3, 3, LongDistance, 2, 1, "24芯以上"},
    // 高级选项
    {T, 20, 0, ExchangeRateFrame, 0, 0, "", "外币兑换        人民币", "", Rate},
    {T, 21, 0, ExchangeRateFrame, 0, 1, "", "", "", Rate},
    {C, 15, 0, ExchangeRateFrame, 1, 0, "外币名称", "", "", 0, true},
    {T, 17, 0, DayRates, 0, 0, "技工", "", "", T2},
    {T, 18, 0, DayRates, 1, 0, "成建制普工", "", "", T2},
    {T, 19, 0, DayRates, 2, 0, "非成建制普工", "", "", T2},
};

} // namespace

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
    case SettingKind::Unify:
        break;
    }
    return QStringLiteral("Check2");
}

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
    return TableSettings;
}

const QVector<SettingControl> &SettingsModel::controls()
{
    static const QVector<SettingControl> list = [] {
        QVector<SettingControl> out;
        for (const ControlRow &row : kControls) {
            SettingControl control;
            control.code = {row.kind, row.number, row.group};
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

const SettingControl *SettingsModel::control(const SettingCode &code)
{
    for (const SettingControl &entry : controls())
        if (entry.code == code)
            return &entry;
    return nullptr;
}

} // namespace Quadrel
