#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"

#include <QString>

#include <array>

namespace Quadrel {

// The grid of 材料价格计算费率设置: the transport distance and the four price
// fees of every material category of the current item, as the material fee
// settings (yfset) and the distance settings T6–T12 (xtbl) hold them.
//
// A fee charged on the subtotal of a source (材料类别 小计) has one rate for
// all categories: the 自购主材 rate shows in rows 1 to 6 and is edited in row
// 1 (it reaches every source other than equipment), the 需要安装设备 rate in
// row 7 (every equipment source). A cell that no row of the item would take
// on saving is not editable, so nothing typed is dropped.
struct MaterialFeeRates
{
    enum Fee { Freight, PurchaseStorage, TransportInsurance, PurchasingAgency };
    static constexpr int FeeCount = 4;
    static constexpr int CategoryCount = 7;

    struct Category
    {
        QString name;                               // 光缆 … 设备
        QString distance;                           // 运距(km): T (row + 6)
        std::array<QString, FeeCount> rates;        // percent, as the grid shows them
        std::array<bool, FeeCount> editable {};
    };

    std::array<Category, CategoryCount> categories;
};

// The column titles of the grid after its blank row header: 类别名称,
// 运距(km), 运杂费(%), 采购及保管费(%), 运输保险费(%), 采购代理服务费(%).
QStringList materialFeeRateColumns();

// Reads the grid of the current item. An item whose material fee settings
// were never generated gives the category names, its distances and no
// editable rate.
bool loadMaterialFeeRates(const AppState &state, MaterialFeeRates &rates, QString *error = nullptr);

// The OK: writes what differs from the item's present settings (a distance
// into its T row, created when missing; a rate into every row that takes the
// cell, a name such as 光缆运杂费(类小计×1.5%) following the rate), then
// rebuilds 表四 (rcj). One transaction: a failure, a rate that is no number
// included, rolls everything back and is returned in error.
bool applyMaterialFeeRates(AppState &state, FeeTotals &totals, const MaterialFeeRates &rates,
                           QString *error = nullptr);

} // namespace Quadrel
