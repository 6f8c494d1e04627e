/*
 * Loads and saves the material fee rate grid of the current item. Both directions start from
 * readLayout, which fetches the item's yfset fee rows, and FeeLayout::cellOf, which maps each row
 * to one grid cell or to none. readGrid then fills in names, distances from xtbl and the shown
 * rates. Saving rereads that layout and grid inside one transaction and compares them with what
 * was typed. It writes changed distances, and writes each changed rate into every row of its cell,
 * then runs rcj before committing. Only cells backed by at least one row become editable.
 */
#include "settings/feerows/materialfeerates.h"
#include "projectfiles/itemsettings.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"
#include "projectfiles/settingcodes.h"
#include "engine/materialtables.h"
#include "common/rowkinds.h"
#include "platform/base/utf8.h"

#include <QVector>

#include <optional>

namespace Quadrel {

namespace {

using Fee = MaterialFeeRates::Fee;

// The transport distances of the seven categories are stored one after
// another from the first category's.
constexpr int FirstDistanceSetting = storedNumber(materialDistance(0));

// yfset subsort codes the grid reaches.
constexpr int CategoryFee = 3;
constexpr int SubtotalFee = 5;

// A function-local static, built once on first use and shared by the query parameters and the row
// checks, so both compare the same text.
const QString &subtotalCategory()
{
    static const QString name = utf8("小计");
    return name;
}

// One yfset row as read back; rate stays a QVariant so that a NULL 费率 can reach rateText and show
// as an empty cell.
struct FeeSetting
{
    qint64 id = 0;
    QString name;
    QVariant rate;
    QString category;
    QString source;
    int subsort = 0;
};

// A grid position: row indexes materialCategories() (0 to 6), and fee picks one of that row's four
// rate columns.
struct Cell
{
    int row = -1;
    Fee fee = Fee::Freight;
};

// The item's material fee settings as the grid sees them: which cell each
// row takes its rate from. A fee charged on a source's subtotal (材料类别
// 小计) belongs to row 1, or to row 7 (设备) for an equipment source. The
// agency fee of the materials is charged per category when any category
// carries a fee besides its freight, and then its subtotal row is left alone.
class FeeLayout
{
public:
    explicit FeeLayout(QVector<FeeSetting> rows)
        : m_rows(std::move(rows))
    {
        // The flag is settled here over all rows, before any cellOf call, because the mapping of
        // the subtotal agency rows depends on it wherever they sit in id order.
        for (const FeeSetting &row : m_rows) {
            if (row.subsort == CategoryFee && categoryRow(row.category) >= 0 && !row.name.contains(utf8("运杂费")))
                m_categoryFeesBesidesFreight = true;
        }
    }

    const QVector<FeeSetting> &rows() const { return m_rows; }

    std::optional<Cell> cellOf(const FeeSetting &row) const
    {
        // Category rows are told apart by substrings of the name. A name holding none of the three
        // known words falls through to PurchasingAgency, and a category not found in
        // materialCategories() maps nowhere.
        if (row.subsort == CategoryFee) {
            const int r = categoryRow(row.category);
            if (r < 0)
                return std::nullopt;
            if (row.name.contains(utf8("运杂费")))
                return Cell {r, Fee::Freight};
            if (row.name.contains(utf8("保管费")))
                return Cell {r, Fee::PurchaseStorage};
            if (row.name.contains(utf8("保险费")))
                return Cell {r, Fee::TransportInsurance};
            return Cell {r, Fee::PurchasingAgency};
        }
        // A subtotal row whose name matches none of the checks below maps nowhere; a subtotal
        // freight row is one such case.
        if (row.subsort != SubtotalFee || row.category != subtotalCategory())
            return std::nullopt;
        const bool equipment = isEquipmentSource(row.source);
        // Equipment sources go to the last row (index 6 with CategoryCount 7), and every other
        // source goes to row 0.
        const int r = equipment ? MaterialFeeRates::CategoryCount - 1 : 0;
        if (row.name.contains(utf8("保管费")))
            return Cell {r, Fee::PurchaseStorage};
        if (row.name.contains(utf8("保险费")))
            return Cell {r, Fee::TransportInsurance};
        // For an equipment source this holds unconditionally; for a material source it holds only
        // while m_categoryFeesBesidesFreight is false.
        if ((row.name.contains(utf8("服务费")) || row.name.contains(utf8("手续费")))
            && (equipment || !m_categoryFeesBesidesFreight))
            return Cell {r, Fee::PurchasingAgency};
        return std::nullopt;
    }

    // Linear search by exact name. The index found is the grid row, so the order of
    // materialCategories() fixes the order of the grid. An unknown name gives -1.
    static int categoryRow(const QString &category)
    {
        const QVector<MaterialCategory> &categories = materialCategories();
        for (int i = 0; i < categories.size(); ++i) {
            if (categories.at(i).name == category)
                return i;
        }
        return -1;
    }

    static bool isEquipmentSource(const QString &source) { return source.contains(utf8("设备")); }

private:
    QVector<FeeSetting> m_rows;
    bool m_categoryFeesBesidesFreight = false;
};

// layout is filled only on success. On a query failure it stays empty and the message goes to
// error when one is given, so callers must test the result before dereferencing layout. Rows come
// ordered by id, which readGrid relies on to decide which row a cell shows first.
bool readLayout(const AppState &state, std::optional<FeeLayout> &layout, QString *error)
{
    QString failure;
    const QVector<QVariantList> values = state.projectConnection.queryRows(
        QStringLiteral("SELECT id, 费用名称, 费率, 材料类别, 来源, subsort FROM yfset WHERE 项目编号=? "
                       "AND (subsort=? OR (subsort=? AND 材料类别=?)) ORDER BY id"),
        {state.currentItemCode, CategoryFee, SubtotalFee, subtotalCategory()}, &failure);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    QVector<FeeSetting> rows;
    rows.reserve(values.size());
    // value() on a short row gives an invalid QVariant, which converts to 0 or an empty string
    // rather than failing.
    for (const QVariantList &v : values)
        rows.append({v.value(0).toLongLong(), v.value(1).toString(), v.value(2), v.value(3).toString(),
                     v.value(4).toString(), v.value(5).toInt()});
    layout.emplace(std::move(rows));
    return true;
}

QString rateText(const QVariant &rate)
{
    // A NULL 费率 shows as an empty cell rather than as 0.
    if (rate.isNull() || !rate.isValid())
        return QString();
    return plainDecimal(rate.toDouble());
}

bool readGrid(const AppState &state, const FeeLayout &layout, MaterialFeeRates &rates, QString *error)
{
    // Every category is reset first, so rates, editable flags and distances left from an earlier
    // read are cleared. value() gives an empty name if the library lists fewer than seven
    // categories.
    const QVector<MaterialCategory> &categories = materialCategories();
    for (int r = 0; r < MaterialFeeRates::CategoryCount; ++r) {
        MaterialFeeRates::Category &category = rates.categories[size_t(r)];
        category = MaterialFeeRates::Category();
        category.name = categories.value(r).name;
    }

    QString failure;
    const QVector<QVariantList> distances = state.projectConnection.queryRows(
        QStringLiteral("SELECT 编号, 值 FROM xtbl WHERE 项目编号=? AND 变量=? AND 编号 BETWEEN ? AND ? ORDER BY id"),
        {state.currentItemCode, storedKind(Text::OpticalCableDistance), FirstDistanceSetting,
         FirstDistanceSetting + MaterialFeeRates::CategoryCount - 1},
        &failure);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    // The first row per 编号 wins, in id order. For example, 编号 FirstDistanceSetting + 2 fills row 2
    // (the third category), and a later duplicate of it is ignored. Numbers outside the seven are
    // skipped.
    std::array<bool, MaterialFeeRates::CategoryCount> distanceRead {};
    for (const QVariantList &v : distances) {
        const int r = v.value(0).toInt() - FirstDistanceSetting;
        if (r >= 0 && r < MaterialFeeRates::CategoryCount && !distanceRead[size_t(r)]) {
            distanceRead[size_t(r)] = true;
            rates.categories[size_t(r)].distance = v.value(1).toString();
        }
    }

    // A cell shows the first of its rows, the subtotal rate of 自购主材 or
    // 需要安装设备 before any other source.
    enum Shown { Nothing, SomeRow, PreferredSubtotal };
    std::array<std::array<Shown, MaterialFeeRates::FeeCount>, MaterialFeeRates::CategoryCount> shown {};
    for (const FeeSetting &row : layout.rows()) {
        const std::optional<Cell> cell = layout.cellOf(row);
        if (!cell)
            continue;
        MaterialFeeRates::Category &category = rates.categories[size_t(cell->row)];
        // Any mapped row makes its cell editable, even one whose rate is not the one shown.
        category.editable[cell->fee] = true;
        const bool preferred = row.subsort == SubtotalFee
            && (row.source == Sources::selfPurchased() || row.source == Sources::installedEquipment());
        const Shown rank = preferred ? PreferredSubtotal : SomeRow;
        Shown &current = shown[size_t(cell->row)][cell->fee];
        // Ranks only rise. The first mapped row fills an empty cell, a preferred subtotal replaces
        // it once, and a later row of equal rank never does. For the equipment row, a
        // loose-equipment rate read first is therefore replaced by the installed-equipment one.
        if (rank > current) {
            current = rank;
            category.rates[cell->fee] = rateText(row.rate);
        }
    }
    // The subtotal rate of the materials applies to the categories 2 to 6
    // too: they show it without taking it.
    for (int fee = 0; fee < MaterialFeeRates::FeeCount; ++fee) {
        if (shown[0][size_t(fee)] != PreferredSubtotal)
            continue;
        // r runs from 1 to 5, leaving out row 0 and the equipment row 6, and only cells that no
        // row filled take the copy. Such cells are never editable, so applyMaterialFeeRates skips
        // them and the copy is never written back.
        for (int r = 1; r < MaterialFeeRates::CategoryCount - 1; ++r) {
            if (shown[size_t(r)][size_t(fee)] == Nothing)
                rates.categories[size_t(r)].rates[size_t(fee)] = rates.categories[0].rates[size_t(fee)];
        }
    }
    return true;
}

// A fee name that states its rate follows the new one:
// 运杂费(原价×3.5%) with 4 becomes 运杂费(原价×4%).
QString nameWithRate(const QString &name, double rate)
{
    // U+00D7 is the multiplication sign. Everything after its first occurrence is dropped and
    // rebuilt, so a name like X(原价×3.5) also gains the closing %).
    const QChar times(0x00D7);
    const int at = name.indexOf(times);
    if (at < 0)
        return name;
    return name.left(at) + times + plainDecimal(rate) + QStringLiteral("%)");
}

QString feeTitle(int fee)
{
    // The offset 2 skips 类别名称 and 运距(km), so Freight (0) gives 运杂费(%); an index beyond the list
    // gives an empty string.
    return materialFeeRateColumns().value(fee + 2);
}

} // namespace

QStringList materialFeeRateColumns()
{
    return {utf8("类别名称"), utf8("运距(km)"), utf8("运杂费(%)"), utf8("采购及保管费(%)"), utf8("运输保险费(%)"),
            utf8("采购代理服务费(%)")};
}

bool loadMaterialFeeRates(const AppState &state, MaterialFeeRates &rates, QString *error)
{
    std::optional<FeeLayout> layout;
    // The && ensures *layout is dereferenced only after readLayout succeeded and emplaced it.
    return readLayout(state, layout, error) && readGrid(state, *layout, rates, error);
}

bool applyMaterialFeeRates(AppState &state, FeeTotals &totals, const MaterialFeeRates &rates, QString *error)
{
    Database &db = state.projectConnection;
    // Everything below runs inside this transaction, and each early return leaves before commit.
    Transaction transaction(db);
    std::optional<FeeLayout> layout;
    // The present grid is reread from the database inside the transaction, so the comparison is
    // against the stored values, not against what the dialog loaded earlier.
    MaterialFeeRates present;
    if (!readLayout(state, layout, error) || !readGrid(state, *layout, present, error))
        return false;

    // Only what the user changed is written: a cell that stands for rows of
    // different rates (the two equipment sources) keeps them unless edited.
    std::array<std::array<std::optional<double>, MaterialFeeRates::FeeCount>, MaterialFeeRates::CategoryCount> changed;
    for (int r = 0; r < MaterialFeeRates::CategoryCount; ++r) {
        const MaterialFeeRates::Category &now = present.categories[size_t(r)];
        const MaterialFeeRates::Category &typed = rates.categories[size_t(r)];
        for (int fee = 0; fee < MaterialFeeRates::FeeCount; ++fee) {
            // Typed text is trimmed before comparing, so surrounding spaces alone do not count as
            // an edit.
            const QString text = typed.rates[size_t(fee)].trimmed();
            if (!now.editable[size_t(fee)] || text == now.rates[size_t(fee)])
                continue;
            double value = 0;
            // An emptied cell passes this check with value still 0, so clearing a rate writes 0.
            if (!text.isEmpty() && !toFiniteNumber(text, &value)) {
                if (error)
                    *error = now.name + QLatin1Char(' ') + feeTitle(fee) + QStringLiteral(": \"") + text
                        + utf8("\" 不是数字");
                return false;
            }
            // changed holds a value only for edited editable cells; all others stay nullopt, and
            // their rows are left alone.
            changed[size_t(r)][size_t(fee)] = value;
        }
    }

    for (int r = 0; r < MaterialFeeRates::CategoryCount; ++r) {
        const QString &distance = rates.categories[size_t(r)].distance;
        // Distances are compared untrimmed and are written whether or not they are numbers.
        if (distance == present.categories[size_t(r)].distance)
            continue;
        if (!storeItemSetting(db, state.currentItemCode, materialDistance(r), distance, error))
            return false;
    }

    Statement update = db.prepare(QStringLiteral("UPDATE yfset SET 费率=?, 费用名称=? WHERE id=?"), error);
    if (!update.isValid())
        return false;
    // Every row that maps to a changed cell gets the same rate. Both equipment sources share row
    // 6, for example, so they end up with one rate once that cell is edited.
    for (const FeeSetting &row : layout->rows()) {
        const std::optional<Cell> cell = layout->cellOf(row);
        if (!cell)
            continue;
        const std::optional<double> rate = changed[size_t(cell->row)][cell->fee];
        if (!rate)
            continue;
        update.reset();
        update.bindAll({*rate, nameWithRate(row.name, *rate), row.id});
        if (!update.exec(error))
            return false;
    }

    // rcj runs with the new rates before commit, so a failure there also leaves everything
    // uncommitted.
    if (!rcj(state.projectContext(), state.currentItemCode, totals, error))
        return false;
    return transaction.commit(error);
}

} // namespace Quadrel
