#pragma once

#include "platform/db/database.h"

#include <QString>

namespace Quadrel {

// "是否把当前工程的单价及来源信息保存到库中?"
QString saveLibraryPricesQuestion();

// What saveLibraryPrices wrote into the library.
struct LibraryPriceOutcome
{
    int updated = 0;   // codes of the quota materials (dezck) whose price was written
    int added = 0;     // new user materials (clk_yh)
};

// 保存价格信息到库: item itemCode's rows of table (b4 or one of its print
// tables) of project go into library, row by row in the table's order. Rows
// without a 材料编号 are left out: a library material is found by its code.
// A code the quota materials (dezck) hold gets the row's 单价 there and in
// clk, and its SOURCE (when not empty) as dezck.备注. Any other code, unless
// the library knows it already (clk or clk_yh), becomes a user material
// under category "05" with the row's name, 规格程式, unit, price and the
// library type of its category. One transaction on the library.
bool saveLibraryPrices(const Database &project, Database &library, const QString &itemCode, const QString &table,
                       LibraryPriceOutcome *outcome = nullptr, QString *error = nullptr);

} // namespace Quadrel
