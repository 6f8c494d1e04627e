#pragma once

#include "exchange/foreignconversion.h"

#include <QString>

#include <optional>

namespace Quadrel {

class SettingsModel;
struct TableData;

// 盛发通信 projects: the other program keeps each project as one Paradox
// table whose rows of several kinds share the columns: the project row, the
// 表三甲 and 表三乙 rows, main materials, equipment and a discount row.

// The category of the other program's material class (光缆类 → 光缆, …);
// empty for any other class.
QString foreignParadoxCategory(const QString &materialClass);

// What the settings of the one unit item take beside the project row.
struct ParadoxItemFacts
{
    QString unitCode;         // T0
    QString singleName;       // T1 when 项目名称 is empty
    QString unitName;         // T2 when 工程名称 is empty: the name without the code
    bool cablesAsInstalledEquipment = true;   // K29
    std::optional<double> discount;           // jjjc of the discount row
};

// The settings of the unit item from the project row. A missing column or a
// value that cannot be used leaves its control as it is.
void applyParadoxSettings(SettingsModel &model, const ForeignRecord &projectRow, const ParadoxItemFacts &facts);

// Reads the table (file title title) into a project of that title. False
// with "对不起！没有发现相关工程或文件被打开！" without a project row.
bool readForeignParadoxProject(const TableData &table, const QString &title, ForeignProject *project,
                               QString *error = nullptr);

} // namespace Quadrel
