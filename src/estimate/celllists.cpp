/*
 * Picks the drop-down entries for cells of the main grid and the detail grid from the field behind
 * the column and the table or tab on show; an empty list leaves the cell typed. Fields are matched
 * by name, case-insensitively.
 */
#include "estimate/celllists.h"

#include "common/rowkinds.h"

namespace Quadrel {

namespace {

QString fieldAt(const GridQuery &query, int column)
{
    // A negative or out-of-range column gives an empty field, which matches no name, so the cell
    // gets no list.
    return column >= 0 && column < query.columns.size() ? query.columns.at(column).field : QString();
}

bool isField(const QString &field, const char *name)
{
    return field.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
}

QStringList categoryChoices()
{
    QStringList names;
    for (const MaterialCategory &category : materialCategories())
        names.append(category.name);
    return names;
}

} // namespace

QStringList unitChoices(const QString &unitList)
{
    // SkipEmptyParts drops the empty piece after a trailing "|" and any "||": "m|km|" gives ["m",
    // "km", ""]; an empty unitList gives [""].
    QStringList units = unitList.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    units.append(QString());
    return units;
}

QStringList cellChoices(const TableView &view, int column, const QString &unitList)
{
    const QString field = fieldAt(view.query, column);
    const bool materials = isMaterialKey(view.key);
    // Units are offered in the material tables and in 表三甲, nowhere else in the main grid.
    if (isField(field, "单位") && (materials || view.key == TableKeys::b3j))
        return unitChoices(unitList);
    if (materials && isField(field, "TYPE"))
        return categoryChoices();
    if (view.key == TableKeys::b4 && isField(field, "SOURCE"))
        return selectableSources();
    return {};
}

QStringList detailCellChoices(DetailTab tab, const GridQuery &query, int column, const QString &unitList)
{
    if (tab != DetailTab::Materials && tab != DetailTab::Machines)
        return {};
    const QString field = fieldAt(query, column);
    if (isField(field, "单位"))
        return unitChoices(unitList);
    if (isField(field, "类别"))
        return tab == DetailTab::Materials ? categoryChoices()
                                           : QStringList {ConsumptionKinds::machine(), ConsumptionKinds::instrument()};
    if (tab == DetailTab::Materials && isField(field, "来源"))
        return selectableSources();
    return {};
}

} // namespace Quadrel
