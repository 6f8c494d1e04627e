#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"

#include <QVector>

namespace Quadrel {

class FileDialogs;
class Frmys;
class Prompter;
struct ShownMaterial;
struct SupplementaryMaterial;

// The dialogs of the 表四 tables: supplementary materials (bound into quota
// entry), 统一设置材料来源, the sort of the master list and batch VAT rates,
// which run on the master list (but41) only, on the grid's block from its
// upper to its lower row; the price files (采用信息价, 选择价格表生成材料)
// and the material fee rates of the current item. Each dialog gives its
// values; the engine writes them and this shows the table it left.
class MaterialListDialogs
{
public:
    MaterialListDialogs(Frmys &window, AppState &state, Prompter &prompter, FileDialogs &dialogs, FeeTotals &totals);

    // Frmbczc for a material entered on the master list; false when cancelled.
    bool enterSupplementaryMaterial(SupplementaryMaterial *material);
    void setMaterialSource();
    void sortMaterials();
    void setVatRates();
    void adoptMarketPrices();       // miEjg
    void replaceFromPriceTable();   // miEdrjg
    // The rows of the table on screen, read by field.
    QVector<ShownMaterial> shownMaterials() const;
    // 材料计算费率设置 (Frmzcjs), then 表四 shown again.
    void editMaterialFeeRates();

private:
    bool onMaterialList() const;
    QVector<qint64> selectedRowIds() const;

    Frmys &m_window;
    AppState &m_state;
    Prompter &m_prompter;
    FileDialogs &m_dialogs;
    FeeTotals &m_totals;
};

} // namespace Quadrel
