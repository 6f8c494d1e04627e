#pragma once

#include "common/projectcontext.h"
#include "libraries/librarymaintenance.h"

#include <QString>
#include <QVariant>

namespace Quadrel {

// A material of the library (clk, else the user materials clk_yh).
struct LibraryMaterial
{
    QString code;       // 材料编号
    QString name;       // 材料名称
    QString modelSize;  // 规格程式
    QString unit;       // 单位
    double price = 0;   // 单价
    QString category;   // the category name of its type; empty for an unknown type
    QVariant rate;      // 税率; null outside the VAT layout of a "#" standard
};

// The library material of code, first in clk, then in clk_yh. The rate is
// read only when withRate (an empty rate reads 0). False when neither holds it.
bool findLibraryMaterial(const Database &library, const QString &code, bool withRate, LibraryMaterial *material);

// A machine or instrument of the library (jxk).
struct LibraryMachine
{
    QString code;       // 机械编号
    QString name;       // 机械名称
    QString unit;       // 单位
    double price = 0;   // 台班单价
    QString kind;       // 备注: 机械费 or 仪表费
};

// The library machine or instrument of code; false when jxk lacks it.
bool findLibraryMachine(const Database &library, const QString &code, LibraryMachine *machine);

// Whether materials entered now carry their VAT rate: the VAT layout under a
// library whose quota standard holds "#".
bool entersVatRate(const Edition &edition);

// addjg: the picker's target. Puts library material or library machine
// cjid (as kind says) into the consumption list of the 表三甲 row
// quotaRowId of item itemCode: it replaces the row of code replacedCode
// (keeping its quantity and coefficient) when the list holds one, else adds
// a row with 系数 1 and 数量 0. A code the library does not hold, or a quota
// row that is not the item's, changes nothing. 表四 (for a material) or
// 表三乙/丙 (for a machine) is marked for rebuilding, and so is the table of
// the row replaced (StaleKind::Materials, Machines). One transaction; false
// with the reason on failure.
bool addjg(const ProjectContext &ctx, const QString &itemCode, ResourceKind kind, qint64 quotaRowId,
           const QString &replacedCode, const QString &cjid, QString *error = nullptr);

// The text a consumption material is matched by: its name and 规格程式
// joined by a blank, trimmed. The caller of newcjid passes the edited row's
// text in this form, and the rows of the list are compared in it too.
QString materialDescription(const QString &name, const QString &spec);

// newcjid: the code for consumption row bh of item itemCode after its name, 规格程式 or
// price was edited. cjid is cut to its base code (before the first "-"), for
// the caller too. Another row of the item carrying the base code itself with
// the same description (materialDescription) and price gives the base code;
// otherwise the next variant base + "-" + at least three digits after the
// highest variant number the item's other rows use (C-999 and C-1000 give
// C-1001). Empty when a look-up fails.
QString newcjid(const Database &project, const QString &itemCode, qint64 bh, QString &cjid, const QString &mc,
                double dj, QString *error = nullptr);

} // namespace Quadrel
