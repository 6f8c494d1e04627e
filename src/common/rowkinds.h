#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVector>

// The codes that tell the kinds of rows apart inside one table. Every writer
// and computation of the engine, the table views and the reports read rows by
// these values, so they are named once here and nowhere typed as bare numbers.

namespace Quadrel {

// Project tables by their stored names. Print-table names compare without
// regard to case (B4j and B4J are one table): use sameTableName().
namespace Tables {
inline constexpr QLatin1String b1{"b1"};
inline constexpr QLatin1String b2{"b2"};
inline constexpr QLatin1String b3j{"b3j"};
inline constexpr QLatin1String b3y{"b3y"};
inline constexpr QLatin1String b3b{"b3b"};
inline constexpr QLatin1String b4{"b4"};
inline constexpr QLatin1String b4j{"B4j"};
inline constexpr QLatin1String b4jJL{"B4j_JL"};
inline constexpr QLatin1String b4jXY{"B4j_XY"};
inline constexpr QLatin1String b4jBX{"B4j_BX"};
inline constexpr QLatin1String b4yZC{"B4y_ZC"};
inline constexpr QLatin1String b4y{"B4y"};
inline constexpr QLatin1String b4yBX{"B4y_BX"};
inline constexpr QLatin1String b5j{"B5j"};
inline constexpr QLatin1String b5y{"B5y"};
inline constexpr QLatin1String hlb{"hlb"};
} // namespace Tables

// Tool ids of the tables (CurrentTableKey).
namespace TableKeys {
inline constexpr QLatin1String b1{"but11"};
inline constexpr QLatin1String b2{"but21"};
inline constexpr QLatin1String b3j{"but31"};
inline constexpr QLatin1String b3y{"but32"};
inline constexpr QLatin1String b3b{"but33"};
inline constexpr QLatin1String b4{"but41"};
inline constexpr QLatin1String b5j{"but51"};
inline constexpr QLatin1String b5y{"but52"};
inline constexpr QLatin1String reports{"but61"};
} // namespace TableKeys

// 表三甲: MainSORT is the row kind, SUBSORT the group the totals add up.
namespace B3jMainSort {
inline constexpr int Quota = 0;          // 定额子目 (column default)
inline constexpr int Chapter = -1;       // chapter subtotal row
inline constexpr int Subtotal = 1;       // 小计
inline constexpr int Total = 2;          // 合计
inline constexpr int GrandTotal = 3;     // 总计
inline constexpr int Discount = 6;       // 折扣(x%)
inline constexpr int Adjustment = 7;     // 扩建工程调整系数, regional labour adjustment
inline constexpr int SmallLabour = 8;    // 小工日调整
} // namespace B3jMainSort

namespace B3jSubSort {
inline constexpr int Quota = 1;          // quota and chapter rows (column default)
inline constexpr int Subtotal = 2;       // 小计 and the adjustments on it
inline constexpr int Total = 3;          // 合计 and the discount
inline constexpr int GrandTotal = 4;     // 总计
} // namespace B3jSubSort

// 表三乙 and 表三丙 (subsort); auto True marks lines generated from the
// consumption lists, False the user's own lines.
namespace ShiftSubsort {
inline constexpr int Line = 1;
inline constexpr int Subtotal = 2;
inline constexpr int RegionalAdjustment = 3;   // 表三乙 only; coefficient in 数量
inline constexpr int Total = 4;
inline constexpr int Discount = 5;             // rate in 数量, amount negative
inline constexpr int GrandTotal = 6;
} // namespace ShiftSubsort

// The 表四 master list: every row is one material (subsort 1).
namespace B4Subsort {
inline constexpr int Material = 1;
} // namespace B4Subsort

// The 表四 print tables (subsort; type holds the category, or 小计 from 4 on).
namespace PrintSubsort {
inline constexpr int CategoryHeading = 0;
inline constexpr int Material = 1;
inline constexpr int CategorySubtotal = 2;
inline constexpr int CategoryFee = 3;
inline constexpr int Subtotal = 4;       // 分类小计
inline constexpr int SubtotalFee = 5;
inline constexpr int FeeTotal = 6;       // 合计 of the fees
inline constexpr int GrandTotal = 7;     // 总计
} // namespace PrintSubsort

// sort1 of print-table material rows: reused materials are printed but stay
// out of every subtotal.
namespace PrintSort1 {
inline constexpr int Ordinary = 1;
inline constexpr int Reused = 2;         // 利旧主材
} // namespace PrintSort1

// 表一: RecType marks a subtotal row that sums the rows whose subsort equals
// it; subsort is the group a row belongs to.
namespace B1RecType {
inline constexpr int WorksSubtotal = 2;  // 工程费
inline constexpr int WorksAndOther = 3;  // 小计(工程费+其他费)
inline constexpr int GrandTotal = 4;     // 总计: the item's cost
inline constexpr int Operating = 5;      // 企业运营费
} // namespace B1RecType

namespace B1Subsort {
inline constexpr int GrandTotal = 0;     // the 总计 row itself
} // namespace B1Subsort

// 表二: OPTION 0 is the root (建筑安装工程费), 1 to 4 the outline level;
// subsort is the parent's sort and base the parent's id (0: no parent).
namespace B2Option {
inline constexpr int Root = 0;
inline constexpr int FirstLevel = 1;
inline constexpr int LastLevel = 4;
} // namespace B2Option

// 表五甲: option 0 is the root 总计, 2 a stage sub-row; subsort 1 a child of
// the root, 0 listed but not counted, n > 1 the parent's sort.
namespace B5jOption {
inline constexpr int Root = 0;
inline constexpr int Stage = 2;
} // namespace B5jOption

namespace B5jSubsort {
inline constexpr int NotCounted = 0;
inline constexpr int RootChild = 1;
} // namespace B5jSubsort

// 表五乙 (subsort).
namespace B5ySubsort {
inline constexpr int Detail = 1;
inline constexpr int Total = 2;          // 费用名称 总计, NEEDED True
} // namespace B5ySubsort

// base (表二, 表五甲) when no parent is linked.
inline constexpr int NoParentBase = 0;

// A material category: the library's number, the name the project stores and
// the source a material of that category gets when entered from a library.
struct MaterialCategory
{
    int code = 0;
    QString name;
    QString defaultSource;
};

// The seven categories, in the order of the yfset category rows.
const QVector<MaterialCategory> &materialCategories();
// The name of a library category code; empty for any other code.
QString categoryName(int libraryCode);
// The library code of a category name; 0 when the name is none of them.
int categoryCode(const QString &name);
// 需要安装设备 for 设备, 自购主材 for everything else.
QString defaultSourceForCategory(const QString &categoryName);

// Source names.
namespace Sources {
QString selfPurchased();     // 自购主材
QString issued();            // 局领主材
QString reused();            // 利旧主材
QString installedEquipment();// 需要安装设备
QString looseEquipment();    // 不需安装设备
QString importedMaterial();  // 引进主材
QString importedEquipment(); // 引进设备
QString importedLoose();     // 引进不需安装设备
} // namespace Sources

// All eight sources that have a print table.
QStringList materialSources();
// The seven a user picks from, in list order.
QStringList selectableSources();
// The print table of a source. A text that is no source (empty, or typed
// in an older version) counts as 自购主材.
QString printTableForSource(const QString &source);
// The FeeTotals slot a source's print table feeds.
int feeTotalSlotForSource(const QString &source);
// Whether a text is one of the sources or categories a material may have.
bool isMaterialSource(const QString &text);
bool isMaterialCategory(const QString &text);
// The sort1 a material row of that source takes in its print table.
int printSort1ForSource(const QString &source);
// The seven print tables, in the order of the table keys but42 … but48.
QStringList printTables();
// An ORDER BY term that places a 表四 row by its category (type) as the
// form lists them: the categories in the order above, any other category
// after them, the 小计 rows (分类小计 … 总计) last. The shipped 表四 report
// templates carry this very text; text order would put 分类小计 between
// 塑料 and 木材, as 小 falls between their first characters.
QString printCategoryPlace();
// True when a and b name the same table, case aside.
bool sameTableName(const QString &a, const QString &b);

// Consumption list (hlb): 输出 True marks machine and instrument lines,
// whose 类别 tells which.
namespace ConsumptionKinds {
QString machine();           // 机械费
QString instrument();        // 仪表费
} // namespace ConsumptionKinds

// The VAT layout (VatMode 营改增) amounts of one 表四 material row.
struct VatAmounts
{
    double vat = 0;          // 增值税
    double withTax = 0;      // 含税价
    double totalVat = 0;     // 合计_增值税
    double totalWithTax = 0; // 合计_含税价
    double total = 0;        // 合计
};

// A row's amounts as its form prints them, each to the cent: 合计 (除税价),
// 合计_增值税 = 合计 × 税率 / 100, 合计_含税价 = their sum, so that every
// row foots on paper.
struct RowAmounts
{
    double total = 0;     // 合计
    double vat = 0;       // 合计_增值税
    double withTax = 0;   // 合计_含税价
};
RowAmounts rowAmounts(double amount, double ratePercent);

// The unit 增值税 = 单价 × 税率 / 100 to two decimals and 含税价 = 单价 + 增值税;
// the row's amounts are rowAmounts of 单价 × 数量, so 合计 = 单价 × 数量 to the
// cent holds in every layout. The rounding is the program's one half-away
// rounding, as for every other amount.
VatAmounts vatAmounts(double price, double ratePercent, double quantity);

// The VatMode value of the VAT layout.
QString vatLayoutMode();

} // namespace Quadrel
