/*
 * Maps material categories and sources onto the 表四 print tables and their FeeTotals slots, and
 * works out the VAT amounts of one material row. Category and source names sit in fixed tables
 * that are built once, on first use. Each lookup walks those tables in order and compares names
 * exactly. A source's route gives both its print table and its slot, and unknown source text falls
 * back to the first route. vatAmounts builds on rowAmounts, which rounds a row's amount and
 * charges the tax on it.
 */
#include "common/rowkinds.h"

#include "platform/numbers/rounding.h"

#include <algorithm>

namespace Quadrel {

namespace Sources {
QString selfPurchased() { return QString::fromUtf8("自购主材"); }
QString issued() { return QString::fromUtf8("局领主材"); }
QString reused() { return QString::fromUtf8("利旧主材"); }
QString installedEquipment() { return QString::fromUtf8("需要安装设备"); }
QString looseEquipment() { return QString::fromUtf8("不需安装设备"); }
QString importedMaterial() { return QString::fromUtf8("引进主材"); }
QString importedEquipment() { return QString::fromUtf8("引进设备"); }
QString importedLoose() { return QString::fromUtf8("引进不需安装设备"); }
} // namespace Sources

namespace ConsumptionKinds {
QString machine() { return QString::fromUtf8("机械费"); }
QString instrument() { return QString::fromUtf8("仪表费"); }
} // namespace ConsumptionKinds

namespace {

QString equipmentCategory() { return QString::fromUtf8("设备"); }

// One source's destination: the print table its material rows go to, and the FeeTotals slot that
// table feeds.
struct SourceRoute
{
    QString source;
    QString printTable;
    int slot;
};

// The first entry is the fallback for unknown text, so it must stay 自购主材. 自购主材 and 利旧主材 share B4j
// and slot 3, and printSort1ForSource tells their rows apart.
const QVector<SourceRoute> &sourceRoutes()
{
    static const QVector<SourceRoute> routes = {
        {Sources::selfPurchased(), QString(Tables::b4j), 3},
        {Sources::reused(), QString(Tables::b4j), 3},
        {Sources::issued(), QString(Tables::b4jJL), 5},
        {Sources::installedEquipment(), QString(Tables::b4jXY), 6},
        {Sources::looseEquipment(), QString(Tables::b4jBX), 4},
        {Sources::importedMaterial(), QString(Tables::b4yZC), 7},
        {Sources::importedEquipment(), QString(Tables::b4y), 15},
        {Sources::importedLoose(), QString(Tables::b4yBX), 11},
    };
    return routes;
}

// A source that is none of the program's (an older version let any text be
// typed, such as 甲供) counts as 自购主材: the material stays in the item's
// tables and total until the user picks its source, and the opening of the
// project names it.
const SourceRoute *routeOf(const QString &source)
{
    for (const SourceRoute &route : sourceRoutes()) {
        if (route.source == source)
            return &route;
    }
    return &sourceRoutes().first();
}

} // namespace

// Codes run from 2 to 14 in steps of 2, which leaves 0 free to mean no category in categoryCode.
// Only 设备 defaults to an equipment source.
const QVector<MaterialCategory> &materialCategories()
{
    static const QVector<MaterialCategory> categories = {
        {2, QString::fromUtf8("光缆"), Sources::selfPurchased()},
        {4, QString::fromUtf8("电缆"), Sources::selfPurchased()},
        {6, QString::fromUtf8("钢材及其它"), Sources::selfPurchased()},
        {8, QString::fromUtf8("塑料及塑料制品"), Sources::selfPurchased()},
        {10, QString::fromUtf8("木材及木制品"), Sources::selfPurchased()},
        {12, QString::fromUtf8("水泥及水泥制品"), Sources::selfPurchased()},
        {14, equipmentCategory(), Sources::installedEquipment()},
    };
    return categories;
}

QString categoryName(int libraryCode)
{
    for (const MaterialCategory &category : materialCategories()) {
        if (category.code == libraryCode)
            return category.name;
    }
    return QString();
}

int categoryCode(const QString &name)
{
    for (const MaterialCategory &category : materialCategories()) {
        if (category.name == name)
            return category.code;
    }
    return 0;
}

QString defaultSourceForCategory(const QString &categoryName)
{
    return categoryName == equipmentCategory() ? Sources::installedEquipment() : Sources::selfPurchased();
}

// Gives eight names in route order, including 引进不需安装设备, which selectableSources leaves out.
QStringList materialSources()
{
    QStringList sources;
    for (const SourceRoute &route : sourceRoutes())
        sources.append(route.source);
    return sources;
}

// Lists every source except 引进不需安装设备, with 局领主材 placed before 利旧主材, unlike the route order.
QStringList selectableSources()
{
    return {Sources::selfPurchased(), Sources::issued(), Sources::reused(), Sources::installedEquipment(),
            Sources::looseEquipment(), Sources::importedMaterial(), Sources::importedEquipment()};
}

bool isMaterialSource(const QString &text)
{
    return std::any_of(sourceRoutes().cbegin(), sourceRoutes().cend(),
                       [&text](const SourceRoute &route) { return route.source == text; });
}

bool isMaterialCategory(const QString &text)
{
    return categoryCode(text) != 0;
}

QString printTableForSource(const QString &source)
{
    const SourceRoute *route = routeOf(source);
    return route ? route->printTable : QString();
}

int feeTotalSlotForSource(const QString &source)
{
    const SourceRoute *route = routeOf(source);
    return route ? route->slot : 0;
}

int printSort1ForSource(const QString &source)
{
    // Every source except 利旧主材, unknown text included, prints as Ordinary and so counts in the
    // subtotals.
    return source == Sources::reused() ? PrintSort1::Reused : PrintSort1::Ordinary;
}

QStringList printTables()
{
    return {QString(Tables::b4j), QString(Tables::b4jJL), QString(Tables::b4jXY), QString(Tables::b4jBX),
            QString(Tables::b4yZC), QString(Tables::b4y), QString(Tables::b4yBX)};
}

// For the seven categories the term reads WHEN '光缆' THEN 1 … WHEN '设备' THEN 7 WHEN '小计' THEN 9
// ELSE 8. An unknown type therefore lands after the categories and before the subtotal rows.
QString printCategoryPlace()
{
    // The names are the program's own constants, written as SQL literals so
    // that a report template can hold the same term as plain text.
    const auto literal = [](QString text) -> QString {
        // Each single quote is doubled, so a name that holds one still stays a single SQL string
        // literal.
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    };
    QString term = QStringLiteral("(CASE type");
    const QVector<MaterialCategory> &categories = materialCategories();
    for (int i = 0; i < categories.size(); ++i)
        term += QStringLiteral(" WHEN ") + literal(categories.at(i).name) + QStringLiteral(" THEN ") + QString::number(i + 1);
    term += QStringLiteral(" WHEN ") + literal(QString::fromUtf8("小计")) + QStringLiteral(" THEN ")
        + QString::number(categories.size() + 2) + QStringLiteral(" ELSE ") + QString::number(categories.size() + 1)
        + QStringLiteral(" END)");
    return term;
}

bool sameTableName(const QString &a, const QString &b)
{
    // QString compares case-insensitively, so b4j and B4J match.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Only 合计 and its tax are rounded, and 含税价 is left as their sum. For 8,160 at 13 %: 合计 is
// 8,160.00, the tax 1,060.80 and the amount with tax 9,220.80.
RowAmounts rowAmounts(double amount, double ratePercent)
{
    RowAmounts row;
    row.total = roundHalfAway(amount, 2);
    row.vat = roundHalfAway(row.total * ratePercent / 100.0, 2);
    row.withTax = row.total + row.vat;
    return row;
}

// For price 10, rate 13 and quantity 3: the unit tax is 1.30 and 含税价 11.30, then 合计 is 30.00,
// 合计_增值税 3.90 and 合计_含税价 33.90.
VatAmounts vatAmounts(double price, double ratePercent, double quantity)
{
    VatAmounts amounts;
    amounts.vat = roundHalfAway(price * ratePercent / 100.0, 2);
    // The unit price comes in as given, and only the tax is cut to cents before it is added.
    amounts.withTax = price + amounts.vat;
    // The row's tax is charged on its amount, not summed from a unit tax
    // rounded first: 13 % of 8,160.00 is 1,060.80, where a unit tax of 0.14
    // on 0.96 × 8,500 gave 1,190.00.
    const RowAmounts row = rowAmounts(price * quantity, ratePercent);
    amounts.total = row.total;
    amounts.totalVat = row.vat;
    amounts.totalWithTax = row.withTax;
    return amounts;
}

QString vatLayoutMode()
{
    return QString::fromUtf8("营改增");
}

} // namespace Quadrel
