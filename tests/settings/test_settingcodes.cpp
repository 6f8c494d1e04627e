#include "settings/settingsmodel.h"

#include <QSet>

#include <iterator>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// Every named setting with the stored code it has in every saved project,
// written down from the dialog's captions. A name moved to another number
// would read or write another setting of every existing project; this table
// is what catches it.
struct Named
{
    SettingCode code;
    const char *stored;
};

const Named kNamed[] = {
    {SettingCode::of(Combo::Client), "C0"},           // 建设单位
    {SettingCode::of(Combo::Contractor), "C1"},       // 施工单位
    {SettingCode::of(Combo::CompilingUnit), "C2"},    // 编制单位
    {SettingCode::of(Combo::ContractMode), "C3"},     // 项目承包方式
    {SettingCode::of(Combo::ContractorGrade), "C4"},  // 施工企业资质
    {SettingCode::of(Combo::ProjectType), "C5"},      // 工程类型
    {SettingCode::of(Combo::ProjectClass), "C6"},     // 工程类别
    {SettingCode::of(Combo::RegionAdjustment), "C7"}, // 施工地区调整
    {SettingCode::of(Combo::Altitude), "C8"},         // 海拔高度
    {SettingCode::of(Combo::Compiler), "C9"},         // 编制人
    {SettingCode::of(Combo::Reviewer), "C10"},        // 审核人
    {SettingCode::of(Combo::ProjectLead), "C11"},     // 工程负责人
    {SettingCode::of(Combo::InstrumentStation), "C12"},
    {SettingCode::of(Combo::FileType), "C13"},                // 文件类型
    {SettingCode::of(Combo::InstallationType), "C14"},        // 设备安装类型
    {SettingCode::of(Combo::CurrencyName), "C15"},            // 外币名称
    {SettingCode::of(Combo::Province), "C16"},                // 选择省份
    {SettingCode::of(Text::ProjectCode), "T0"},               // 项目编号
    {SettingCode::of(Text::ConstructionProjectName), "T1"},   // 建设项目名称
    {SettingCode::of(Text::UnitItemName), "T2"},              // 单项工程名称
    {SettingCode::of(Text::CompileDate), "T3"},               // 编制日期
    {SettingCode::of(Text::DispatchDistance), "T4"},          // 施工调遣里程
    {SettingCode::of(Text::OrganisedLabourDays), "T5"},       // 成建制普工
    {SettingCode::of(Text::OpticalCableDistance), "T6"},      // 运距: 光缆
    {SettingCode::of(Text::ElectricCableDistance), "T7"},     // 电缆
    {SettingCode::of(Text::SteelDistance), "T8"},             // 钢材
    {SettingCode::of(Text::PlasticDistance), "T9"},           // 塑料
    {SettingCode::of(Text::TimberDistance), "T10"},           // 木材
    {SettingCode::of(Text::CementDistance), "T11"},           // 水泥
    {SettingCode::of(Text::EquipmentDistance), "T12"},        // 设备
    {SettingCode::of(Text::Table3jDiscount), "T13"},          // 表三甲折扣
    {SettingCode::of(Text::NewStaff), "T14"},                 // 新增定员人数
    {SettingCode::of(Text::InstrumentStationCount), "T15"},   // 数量
    {SettingCode::of(Text::MachineDispatchTonnage), "T16"},   // 机械调遣总吨位
    {SettingCode::of(Text::SkilledDayRate), "T17"},           // 技工
    {SettingCode::of(Text::OrganisedLabourDayRate), "T18"},   // 成建制普工
    {SettingCode::of(Text::UnorganisedLabourDayRate), "T19"}, // 非成建制普工
    {SettingCode::of(Text::ForeignAmount), "T20"},
    {SettingCode::of(Text::ExchangeRate), "T21"},
    {SettingCode::of(Text::CableCores), "T22"},           // 光缆芯数
    {SettingCode::of(Text::CableRelays), "T23"},          // 电缆中继数
    {SettingCode::of(Text::Table3yDiscount), "T24"},      // 表三乙折扣
    {SettingCode::of(Text::PreparationPerPerson), "T25"}, // 生产准备指标
    {SettingCode::of(Text::Table2Discount), "T26"},       // 表二折扣
    {SettingCode::of(Text::Table1Discount), "T27"},       // 表一折扣
    {SettingCode::of(Text::Table3bDiscount), "T28"},      // 表三丙折扣
    {SettingCode::of(Text::SpecialityCode), "T29"},       // 专业代号
    {SettingCode::of(Check::MainSupplyFee), "K0"},
    {SettingCode::of(Check::MainFreight), "K1"},
    {SettingCode::of(Check::MainInsurance), "K2"},
    {SettingCode::of(Check::MainPurchaseStorage), "K3"},
    {SettingCode::of(Check::IssuedSupplyFee), "K4"},
    {SettingCode::of(Check::IssuedFreight), "K5"},
    {SettingCode::of(Check::IssuedInsurance), "K6"},
    {SettingCode::of(Check::IssuedPurchaseStorage), "K7"},
    {SettingCode::of(Check::ToolsSupplyFee), "K8"},
    {SettingCode::of(Check::ToolsFreight), "K9"},
    {SettingCode::of(Check::ToolsInsurance), "K10"},
    {SettingCode::of(Check::ToolsPurchaseStorage), "K11"},
    {SettingCode::of(Check::ReserveFee), "K12"},  // 计取预备费
    {SettingCode::of(Check::ContractFee), "K13"}, // 计取施工项目承包费
    {SettingCode::of(Check::DomesticEquipmentInstalled), "K14"},
    {SettingCode::of(Check::DomesticEquipmentLoose), "K15"},
    {SettingCode::of(Check::ImportedEquipmentInstalled), "K16"},
    {SettingCode::of(Check::ImportedEquipmentLoose), "K17"},
    {SettingCode::of(Check::NewTechnologyTraining), "K18"}, // 计取新技术培训费
    {SettingCode::of(Check::IssuedMaterialFee), "K19"},     // 计取局领材料费
    {SettingCode::of(Check::InstrumentFee), "K20"},         // 计取仪器仪表使用费
    {SettingCode::of(Check::SmallLabourAdjustment), "K21"}, // 调整小工日
    {SettingCode::of(Check::SpecialAreaFee), "K22"},        // 计取特殊地区施工增加费
    {SettingCode::of(Check::TaxOnMaterialsAndMachines), "K23"},
    {SettingCode::of(Check::SupervisionFee), "K24"}, // 计取监理费
    {SettingCode::of(Check::TaxWithoutCables), "K25"},
    {SettingCode::of(Check::LongDistanceLine), "K26"},     // 长途线路工程
    {SettingCode::of(Check::OutdoorAntennaFeeder), "K27"}, // 室外天线、馈线部分
    {SettingCode::of(Check::PreparatoryOffice), "K28"},    // 成立筹建机构
    {SettingCode::of(Check::CablesAsEquipment), "K29"},    // 将光电缆计入需安装设备中
    {SettingCode::of(Check::DisturbedArea), "K30"},        // 干扰地区
    {SettingCode::of(Check::NightWork), "K31"},            // 夜间施工
    {SettingCode::of(Check::ConstructionInterest), "K32"}, // 计取建设利息
    {SettingCode::of(Check::SiteBeyond35Km), "K33"},
    {SettingCode::of(Check::MainMaterialsByHand), "K34"},       // 不自动根据定额生成主材
    {SettingCode::of(Check::MainMaterialsUndiscounted), "K35"}, // 主材不打折
    {SettingCode::of(Check::SeparateSupplyFee), "K36"},
    {SettingCode::of(Check::SeparatePurchaseStorage), "K37"},
    {SettingCode::of(Check::RegenerateMainMaterials), "K38"}, // 自动根据定额重新生成主材
    {SettingCode::of(Check::SeparateInsurance), "K39"},
    {SettingCode::of(Check::CablesAsIssuedMaterials), "K40"}, // 将光电缆设置为局领主材
    {SettingCode::of(Check::ImportedProject), "K41"},         // 工程为引进工程
    {SettingCode::of(Option::TwoStageTransfer), "O1-0"},
    {SettingCode::of(Option::NoTransfer), "O1-1"},
    {SettingCode::of(Option::NewWork), "O2-0"},
    {SettingCode::of(Option::Extension), "O2-1"},
    {SettingCode::of(Option::BuriedLine), "O3-0"},
    {SettingCode::of(Option::AerialLine), "O3-1"},
    {SettingCode::of(Option::UpTo24Cores), "O3-2"},
    {SettingCode::of(Option::Over24Cores), "O3-3"},
};

TEST(SettingCodes, everyNameKeepsItsStoredCode)
{
    for (const Named &named : kNamed)
        EXPECT_EQ(named.code.text(), QString::fromLatin1(named.stored));
}

// The names cover every stored control once: 17 combo boxes, 30 text
// boxes, 42 check boxes and 8 option buttons, none named twice.
TEST(SettingCodes, namesCoverEveryStoredCodeOnce)
{
    QSet<QString> codes;
    for (const Named &named : kNamed)
        codes.insert(QString::fromLatin1(named.stored));
    EXPECT_EQ(codes.size(), int(std::size(kNamed)));
    EXPECT_EQ(int(std::size(kNamed)), ComboCount + TextCount + CheckCount + 8);
    EXPECT_EQ(ComboCount, 17);
    EXPECT_EQ(TextCount, 30);
    EXPECT_EQ(CheckCount, 42);
    // Every control of the dialog is one of the named settings.
    for (const SettingControl &control : SettingsModel::controls()) {
        if (control.code.kind != SettingKind::Unify)
            EXPECT_TRUE(codes.contains(control.code.text())) << control.code.text().toStdString();
    }
}

// A name reads the value stored under its own number, and nothing else:
// the accessors and the arrays the dialog and the writer walk by number
// agree.
TEST(SettingCodes, accessorsReadTheValueOfTheirCode)
{
    for (const Named &named : kNamed) {
        const SettingCode &code = named.code;
        SettingsValues values;
        values.o1 = {false, false};
        values.o2 = {false, false};
        values.o3 = {false, false, false, false};
        const size_t n = size_t(code.number);
        switch (code.kind) {
        case SettingKind::Combo:
            values.c[n] = QStringLiteral("set");
            for (int c = 0; c < ComboCount; ++c)
                EXPECT_EQ(values.combo(Combo(c)) == QStringLiteral("set"), c == code.number) << named.stored;
            break;
        case SettingKind::Text:
            values.t[n] = QStringLiteral("set");
            for (int t = 0; t < TextCount; ++t)
                EXPECT_EQ(values.text(Text(t)) == QStringLiteral("set"), t == code.number) << named.stored;
            break;
        case SettingKind::Check:
            values.k[n] = true;
            for (int k = 0; k < CheckCount; ++k)
                EXPECT_EQ(values.check(Check(k)), k == code.number) << named.stored;
            break;
        case SettingKind::Option: {
            (code.group == 1 ? values.o1.data() : code.group == 2 ? values.o2.data() : values.o3.data())[n] = true;
            for (Option option : {Option::TwoStageTransfer, Option::NoTransfer, Option::NewWork, Option::Extension,
                                  Option::BuriedLine, Option::AerialLine, Option::UpTo24Cores, Option::Over24Cores})
                EXPECT_EQ(values.option(option), SettingCode::of(option) == code) << named.stored;
            break;
        }
        case SettingKind::Unify:
            break;
        }
    }
}

// The material fee boxes and the category distances are reached by
// position; both must land on the codes the dialog shows in those frames.
TEST(SettingCodes, materialFramesAndDistancesByPosition)
{
    const struct
    {
        MaterialFeeFrame frame;
        MaterialFee fee;
        const char *stored;
    } boxes[] = {
        {MaterialFeeFrame::MainMaterials, MaterialFee::SupplyFee, "K0"},
        {MaterialFeeFrame::MainMaterials, MaterialFee::PurchaseStorage, "K3"},
        {MaterialFeeFrame::IssuedMaterials, MaterialFee::Freight, "K5"},
        {MaterialFeeFrame::EquipmentTools, MaterialFee::SupplyFee, "K8"},
        {MaterialFeeFrame::EquipmentTools, MaterialFee::PurchaseStorage, "K11"},
    };
    for (const auto &box : boxes)
        EXPECT_EQ(SettingCode::of(materialFeeCheck(box.frame, box.fee)).text(), QString::fromLatin1(box.stored));
    EXPECT_EQ(SettingCode::of(materialDistance(0)).text(), QStringLiteral("T6"));
    EXPECT_EQ(SettingCode::of(materialDistance(MaterialDistanceCount - 1)).text(), QStringLiteral("T12"));
}

} // namespace
