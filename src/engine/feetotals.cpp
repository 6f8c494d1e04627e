/*
 * Maps fee variable names to slot numbers and stores the slots of one FeeTotals. Every accessor
 * checks the slot number against SlotCount. A read outside that range gives empty, or 0 through
 * value, and a set or clear outside it does nothing.
 */
#include "engine/feetotals.h"

#include <QHash>

namespace Quadrel {

int FeeTotals::slotOfVariable(const QString &name)
{
    // The table is built once, on the first call, by the static initializer. Several names can
    // share a slot: 机械费合计, 机械费 and 机械使用费 all give 2. A name that is not listed, such as 工程费 or
    // 总工日, gives -1.
    static const QHash<QString, int> variableSlots = [] {
        const struct {
            const char *name;
            int slot;
        } names[] = {
            {"技工总工日", SkilledDays},
            {"普工总工日", OrdinaryDays},
            {"机械费合计", MachineUse},
            {"机械费", MachineUse},
            {"机械使用费", MachineUse},
            {"国内主材", DomesticMaterials},
            {"材料费", DomesticMaterials},
            {"主要材料费", DomesticMaterials},
            {"不需安装设备", LooseEquipment},
            {"局领主材", IssuedMaterials},
            {"需要安装设备", InstalledEquipment},
            {"引进主材", ImportedMaterials},
            {"主材费", MainMaterialFee},
            {"技工费", SkilledLabourFee},
            {"普工费", OrdinaryLabourFee},
            {"引进不需安装设备", ImportedLooseEquipment},
            {"建筑安装工程费", BuildingAndInstallation},
            {"M", BuildingAndInstallation},
            {"工程建设其它费", OtherCosts},
            {"其它费", OtherCosts},
            {"其他费", OtherCosts},
            {"引进其它费", ImportedOtherCosts},
            {"引进需要安装设备", ImportedInstalledEquipment},
            {"调遣人数", DispatchPeople},
            {"单位调遣费定额", DispatchFeePerPerson},
            {"仪表费合计", InstrumentUse},
            {"仪表使用费", InstrumentUse},
            {"天馈线技工日", AntennaSkilledDays},
            {"天馈线普工日", AntennaOrdinaryDays},
            {"人工费", LabourFee},
        };
        QHash<QString, int> map;
        for (const auto &entry : names)
            map.insert(QString::fromUtf8(entry.name), entry.slot);
        return map;
    }();
    return variableSlots.value(name, -1);
}

double FeeTotals::value(int slot) const
{
    // An empty slot and an out-of-range slot both read 0 here. A caller that must tell them apart
    // from a stored 0 uses slot or isEmpty.
    return this->slot(slot).value_or(0.0);
}

std::optional<double> FeeTotals::slot(int slot) const
{
    if (slot < 0 || slot >= SlotCount)
        return std::nullopt;
    return m_slots[size_t(slot)];
}

void FeeTotals::set(int slot, double value)
{
    if (slot >= 0 && slot < SlotCount)
        m_slots[size_t(slot)] = value;
}

void FeeTotals::clear(int slot)
{
    if (slot >= 0 && slot < SlotCount)
        m_slots[size_t(slot)].reset();
}

void FeeTotals::reset()
{
    // Both labour shares go back to 0 together with the slots, so a later 表二 computation never
    // reads shares left by an earlier item.
    m_slots.fill(std::nullopt);
    labourCostSkilledShare = 0;
    workdaySkilledShare = 0;
}

} // namespace Quadrel
