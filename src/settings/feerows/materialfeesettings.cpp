/*
 * Builds the complete list of material fee rows (yfset) for the current item from the dialog's
 * settings and the library's fee rate tree, then replaces the item's stored rows with it.
 * MaterialFeeRows::build appends rows in a fixed order: for each category a heading, a subtotal
 * and freight rows; then the source subtotals; then the insurance, purchase-and-storage,
 * purchasing-agency and supply fees; then the totals. Library look-ups report through the shared
 * m_failure, which build checks and turns into the returned error. writeMaterialFeeSettings runs
 * build before opening the transaction, then deletes the item's rows and inserts the built ones in
 * order.
 */
#include "settings/feerows/feerowphases.h"

#include "common/formula.h"
#include "common/rowkinds.h"
#include "platform/base/utf8.h"
#include "feerules/bands.h"
#include "feerules/feeratetree.h"
#include "settings/feerows/phaseerror.h"

#include <QVariant>
#include <QVector>

#include <optional>

namespace Quadrel {

namespace {

// The library's numbers of the categories the fees treat apart.
constexpr int OpticalCableCode = 2;
constexpr int ElectricCableCode = 4;
constexpr int EquipmentCode = 14;

// One row of the material fee settings as it is written.
struct MaterialFeeRow
{
    QString name;                   // 费用名称
    std::optional<double> rate;     // 费率 in percent
    QString category;               // 材料类别, or 小计 for a whole source
    QString source;                 // 来源; "0" on the category rows
    int subsort = 0;
    bool charged = false;           // 是否
};

// The check box of one fee in each frame (主要材料, 局领材料设备,
// 设备工具购置费).
bool selfPurchasedBox(const SettingsValues &values, MaterialFee box)
{
    return values.check(materialFeeCheck(MaterialFeeFrame::MainMaterials, box));
}
bool issuedBox(const SettingsValues &values, MaterialFee box)
{
    return values.check(materialFeeCheck(MaterialFeeFrame::IssuedMaterials, box));
}
bool equipmentBox(const SettingsValues &values, MaterialFee box)
{
    return values.check(materialFeeCheck(MaterialFeeFrame::EquipmentTools, box));
}

// Issued-material rows repeat the self-purchased name with a prefix, e.g. 分类小计 becomes (局领)分类小计.
QString issuedName(const QString &name)
{
    return utf8("(局领)") + name;
}

// Appends the library row's formula in parentheses: name 运输保险费 with formula F gives 运输保险费(F).
QString withBasis(const QString &name, const FeeRateRow &row)
{
    return name + QLatin1Char('(') + row.formula + QLatin1Char(')');
}

// Collects rows in build order. It keeps references to the values and the tree, so both must
// outlive the object, and it records look-up failures in m_failure rather than stopping at once.
class MaterialFeeRows
{
public:
    MaterialFeeRows(const SettingsValues &values, const FeeRateTree &tree, const QString &editionFamily)
        : m_values(values), m_tree(tree), m_family(editionFamily)
    {
    }

    bool build(QString *error);
    const QVector<MaterialFeeRow> &rows() const { return m_rows; }

private:
    void add(const QString &name, std::optional<double> rate, const QString &category, const QString &source,
             int subsort, bool charged)
    {
        m_rows.append({name, rate, category, source, subsort, charged});
    }
    void freight(const MaterialCategory &category, const QString &distance);
    // A fee on the materials of both sources: per category (equipment
    // aside) or one row on each source's subtotal.
    void materialFee(const FeeRateRow &row, const QString &name, bool perCategory, MaterialFee box);
    void equipmentFee(const QString &name, const FeeRateRow &row, MaterialFee box);

    const SettingsValues &m_values;
    const FeeRateTree &m_tree;
    const QString m_family;
    QVector<MaterialFeeRow> m_rows;
    QString m_failure;
};

// The freight rows of one category, by the band of its transport distance.
// A distance that is no number has no band and gives no row.
void MaterialFeeRows::freight(const MaterialCategory &category, const QString &distance)
{
    double km = 0;
    if (!toFiniteNumber(distance, &km))
        return;
    const bool equipment = category.code == EquipmentCode;
    // The band picks a child row of the category's freight parent; equipment selects by SubIndex,
    // and every other category by SubIndex1.
    const int band = freightDistanceBand(km);
    const std::optional<FeeRateRow> row = m_tree.childByBand(
        freightParent(category.code),
        equipment ? FeeRateTree::Selector::SubIndex : FeeRateTree::Selector::SubIndex1, band, &m_failure);
    // No child for this band gives no rows. Whether that is a failure shows only in m_failure,
    // which build checks after this category.
    if (!row)
        return;
    QString name = category.name + utf8("运杂费");
    std::optional<double> rate = row->rate;
    // Only the open-ended band computes its rate from the distance. The formula is evaluated with
    // km, and the result becomes both the rate and the percentage in the name. If evaluation
    // fails, the rate is written as NULL while the name still carries the returned text.
    if (band == OpenEndedBand) {
        bool ok = false;
        const QString value = evaluateBandFormula(row->formula, km, &ok);
        rate = ok ? std::optional<double>(value.toDouble()) : std::nullopt;
        name += utf8("(类小计×") + value + utf8("%)");
    } else {
        name += QLatin1Char('(') + row->formula + QLatin1Char(')');
    }
    // Equipment freight goes to both equipment sources under the equipment frame's box, while
    // other categories get one self-purchased row. Every category, equipment included, also gets
    // an issued row under the issued frame's box.
    if (equipment) {
        add(name, rate, category.name, Sources::installedEquipment(), PrintSubsort::CategoryFee,
            equipmentBox(m_values, MaterialFee::Freight));
        add(name, rate, category.name, Sources::looseEquipment(), PrintSubsort::CategoryFee,
            equipmentBox(m_values, MaterialFee::Freight));
    } else {
        add(name, rate, category.name, Sources::selfPurchased(), PrintSubsort::CategoryFee,
            selfPurchasedBox(m_values, MaterialFee::Freight));
    }
    add(issuedName(name), rate, category.name, Sources::issued(), PrintSubsort::CategoryFee,
        issuedBox(m_values, MaterialFee::Freight));
}

void MaterialFeeRows::materialFee(const FeeRateRow &row, const QString &name, bool perCategory, MaterialFee box)
{
    const QString subtotal = utf8("小计");
    // Without separate charging there are two rows on 小计 with SubtotalFee, one per source, each
    // under its own frame's box.
    if (!perCategory) {
        const QString text = withBasis(name, row);
        add(text, row.rate, subtotal, Sources::selfPurchased(), PrintSubsort::SubtotalFee,
            selfPurchasedBox(m_values, box));
        add(issuedName(text), row.rate, subtotal, Sources::issued(), PrintSubsort::SubtotalFee,
            issuedBox(m_values, box));
        return;
    }
    // Cables counted as equipment are charged with the equipment.
    const bool cablesAsEquipment = m_values.check(Check::CablesAsEquipment);
    // Per-category rows are named from the library row's main index, not from name.
    const QString text = withBasis(row.mainIndex, row);
    // All self-purchased category rows come before all issued ones. Equipment is skipped, and so
    // are the cables (codes 2 and 4) when they count as equipment.
    for (const QString &source : {Sources::selfPurchased(), Sources::issued()}) {
        const bool charged = source == Sources::issued() ? issuedBox(m_values, box) : selfPurchasedBox(m_values, box);
        for (const MaterialCategory &category : materialCategories()) {
            if (category.code == EquipmentCode)
                continue;
            if (cablesAsEquipment && (category.code == OpticalCableCode || category.code == ElectricCableCode))
                continue;
            add(text, row.rate, category.name, source, PrintSubsort::CategoryFee, charged);
        }
    }
}

void MaterialFeeRows::equipmentFee(const QString &name, const FeeRateRow &row, MaterialFee box)
{
    // Both equipment sources get the same name and rate, and both follow the equipment frame's
    // box.
    const QString text = withBasis(name, row);
    for (const QString &source : {Sources::installedEquipment(), Sources::looseEquipment()})
        add(text, row.rate, utf8("小计"), source, PrintSubsort::SubtotalFee, equipmentBox(m_values, box));
}

bool MaterialFeeRows::build(QString *error)
{
    const QString subtotal = utf8("小计");
    const QVector<MaterialCategory> &categories = materialCategories();
    // Categories run in library order, and i is also the distance setting index, the same index
    // the grid uses for its rows.
    for (int i = 0; i < categories.size(); ++i) {
        const MaterialCategory &category = categories[i];
        add(category.name, std::nullopt, category.name, QStringLiteral("0"), PrintSubsort::CategoryHeading, false);
        add(category.name + utf8("(小计)"), std::nullopt, category.name, QStringLiteral("0"),
            PrintSubsort::CategorySubtotal, false);
        const QString &distance = m_values.text(materialDistance(i));
        // Freight rows are built only when a distance is entered and the self-purchased or the
        // equipment freight box is checked; the issued freight box alone builds none.
        if (!distance.isEmpty()
            && (selfPurchasedBox(m_values, MaterialFee::Freight) || equipmentBox(m_values, MaterialFee::Freight)))
            freight(category, distance);
        // Stops at the first category whose look-up failed, before any later category adds rows.
        if (!m_failure.isEmpty())
            return phaseFailed(error, m_failure);
    }
    // The source subtotal rows carry rate 1.0 and are always charged.
    add(utf8("分类小计"), 1.0, subtotal, Sources::selfPurchased(), PrintSubsort::Subtotal, true);
    add(issuedName(utf8("分类小计")), 1.0, subtotal, Sources::issued(), PrintSubsort::Subtotal, true);

    const QString insurance = utf8("运输保险费");
    const QString purchaseStorage = utf8("采购及保管费");
    // A look-up that yields no row adds nothing. Failures from all of these look-ups accumulate in
    // m_failure and are checked once below, before the totals are added.
    if (const auto row = m_tree.row(FeeRateId::MaterialTransportInsurance, &m_failure))
        materialFee(*row, insurance, m_values.check(Check::SeparateInsurance), MaterialFee::Insurance);
    if (const auto row = m_tree.row(FeeRateId::EquipmentTransportInsurance, &m_failure))
        equipmentFee(insurance, *row, MaterialFee::Insurance);
    if (const auto row
        = m_tree.childByName(FeeRateId::MaterialPurchaseStorage, m_values.combo(Combo::ProjectType), &m_failure))
        materialFee(*row, purchaseStorage, m_values.check(Check::SeparatePurchaseStorage),
                    MaterialFee::PurchaseStorage);
    // Installed and not-installed equipment take their purchase-and-storage rates from two
    // different library rows, so the two equipment sources can hold different rates.
    if (const auto row = m_tree.row(FeeRateId::EquipmentPurchaseStorageInstalled, &m_failure))
        add(withBasis(purchaseStorage, *row), row->rate, subtotal, Sources::installedEquipment(),
            PrintSubsort::SubtotalFee, equipmentBox(m_values, MaterialFee::PurchaseStorage));
    if (const auto row = m_tree.row(FeeRateId::EquipmentPurchaseStorageNotInstalled, &m_failure))
        add(withBasis(purchaseStorage, *row), row->rate, subtotal, Sources::looseEquipment(), PrintSubsort::SubtotalFee,
            equipmentBox(m_values, MaterialFee::PurchaseStorage));
    if (const auto row = m_tree.row(FeeRateId::PurchasingAgency, &m_failure))
        materialFee(*row, row->mainIndex, m_values.check(Check::SeparateSupplyFee), MaterialFee::SupplyFee);
    // The supply department's fee on equipment: the oldest rules by the
    // transfer kind, the others from one row.
    qint64 supplyFee = FeeRateId::EquipmentSupplyFee;
    // Edition family "1" chooses between two library rows by the two-stage transfer option; every
    // other family uses EquipmentSupplyFee.
    if (m_family == QStringLiteral("1"))
        supplyFee
            = m_values.option(Option::TwoStageTransfer) ? FeeRateId::SupplyFeeTwoStage : FeeRateId::SupplyFeeDirect;
    if (const auto row = m_tree.row(supplyFee, &m_failure))
        equipmentFee(row->mainIndex, *row, MaterialFee::SupplyFee);
    if (!m_failure.isEmpty())
        return phaseFailed(error, m_failure);

    // Totals close the list. Both 总计 rows share one name, with no 局领 prefix on the issued one.
    add(utf8("合计"), 1.0, subtotal, Sources::selfPurchased(), PrintSubsort::FeeTotal, true);
    add(issuedName(utf8("合计")), 1.0, subtotal, Sources::issued(), PrintSubsort::FeeTotal, true);
    add(utf8("总计"), 1.0, subtotal, Sources::selfPurchased(), PrintSubsort::GrandTotal, true);
    add(utf8("总计"), 1.0, subtotal, Sources::issued(), PrintSubsort::GrandTotal, true);
    return true;
}

} // namespace

bool writeMaterialFeeSettings(AppState &state, const SettingsValues &values, QString *error)
{
    // The look-ups use the library connection and finish before the project transaction begins, so
    // a failed build leaves the stored rows untouched.
    const FeeRateTree tree(state.libraryConnection);
    MaterialFeeRows fees(values, tree, state.editionFamily);
    if (!fees.build(error))
        return false;

    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    Transaction transaction(db);
    if (!transaction.isActive())
        return phaseFailed(error, db.errorString());
    // All of the item's existing rows go, including rates edited through the grid; the new rows
    // take their rates from the library again.
    if (!db.exec(QStringLiteral("DELETE FROM yfset WHERE 项目编号=?"), {item}, error))
        return false;
    Statement insert = db.prepare(QStringLiteral("INSERT INTO yfset (项目编号, 费用名称, 费率, 材料类别, 来源, subsort, 是否) "
                                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                  error);
    if (!insert.isValid())
        return false;
    for (const MaterialFeeRow &row : fees.rows()) {
        insert.reset();
        // An empty optional rate is bound as a null QVariant, so it is stored as NULL and shows
        // empty in the grid.
        insert.bindAll({item, row.name, row.rate ? QVariant(*row.rate) : QVariant(), row.category, row.source,
                        row.subsort, row.charged});
        if (!insert.exec(error))
            return false;
    }
    return transaction.commit(error);
}

} // namespace Quadrel
