#pragma once

#include <QString>

#include <array>
#include <optional>

namespace Quadrel {

// The 22 running totals the table computations publish for one another, for
// the fee formulas and for the reports. A slot is a number or empty; an empty
// slot reads as 0. The estimate window owns one instance per open project.
class FeeTotals
{
public:
    static constexpr int SlotCount = 22;

    // Slot numbers; the comment names the fee variables that read the slot.
    enum Slot {
        SkilledDays = 0,                    // 技工总工日 (表三甲 总计)
        OrdinaryDays = 1,                   // 普工总工日
        MachineUse = 2,                     // 机械费合计, 机械费, 机械使用费 (表三乙 总计)
        DomesticMaterials = 3,              // 国内主材, 材料费, 主要材料费 (B4j)
        LooseEquipment = 4,                 // 不需安装设备 (B4j_BX)
        IssuedMaterials = 5,                // 局领主材 (B4j_JL)
        InstalledEquipment = 6,             // 需要安装设备 (B4j_XY)
        ImportedMaterials = 7,              // 引进主材 (B4y_ZC)
        MainMaterialFee = 8,                // 主材费 (表二)
        SkilledLabourFee = 9,               // 技工费 (表二)
        OrdinaryLabourFee = 10,             // 普工费 (表二)
        ImportedLooseEquipment = 11,        // 引进不需安装设备 (B4y_BX)
        BuildingAndInstallation = 12,       // 建筑安装工程费, M (表二)
        OtherCosts = 13,                    // 工程建设其它费, 其它费, 其他费 (表五甲)
        ImportedOtherCosts = 14,            // 引进其它费 (表五乙)
        ImportedInstalledEquipment = 15,    // 引进需要安装设备 (B4y)
        DispatchPeople = 16,                // 调遣人数
        DispatchFeePerPerson = 17,          // 单位调遣费定额
        InstrumentUse = 18,                 // 仪表费合计, 仪表使用费 (表三丙 总计)
        AntennaSkilledDays = 19,            // 天馈线技工日
        AntennaOrdinaryDays = 20,           // 天馈线普工日
        LabourFee = 21,                     // 人工费 (表二)
    };

    // The slot a fee variable name reads directly; -1 for any other name
    // (工程费 and 总工日 are sums of slots, not slots of their own).
    static int slotOfVariable(const QString &name);

    double value(int slot) const;
    std::optional<double> slot(int slot) const;
    bool isEmpty(int slot) const { return !this->slot(slot).has_value(); }
    void set(int slot, double value);
    void clear(int slot);
    // Every slot empty and both shares 0: the state LoadFeeTotals starts from.
    void reset();

    // The labour shares the fee variables 人工费 and 总工日 leave behind for the
    // 表二 computation: 技工费 in 人工费 and skilled days in 总工日.
    double labourCostSkilledShare = 0;
    double workdaySkilledShare = 0;

private:
    std::array<std::optional<double>, SlotCount> m_slots {};
};

} // namespace Quadrel
