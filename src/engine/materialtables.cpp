#include "engine/materialtables.h"

#include "common/staleness.h"
#include "platform/numbers/rounding.h"
#include "common/texthelpers.h"
#include "engine/computationtransaction.h"
#include "common/rowkinds.h"
#include "platform/base/errortext.h"
#include "projectfiles/itemsettings.h"
#include "projectfiles/projectschema.h"
#include "projectfiles/settingcodes.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <iterator>
#include <optional>

namespace Quadrel {

namespace {

double number(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toDouble() : 0.0;
}

QString equipmentCategory() { return QString::fromUtf8("设备"); }
QString wholeSourceType() { return QString::fromUtf8("小计"); }

// The stored name of a print table, case aside; empty for any other table.
QString printTableNamed(const QString &name)
{
    for (const QString &table : printTables()) {
        if (sameTableName(table, name))
            return table;
    }
    return QString();
}

// The fee-total slot of a print table's 总计; -1 for none.
int slotOfPrintTable(const QString &table)
{
    for (const QString &source : materialSources()) {
        if (sameTableName(printTableForSource(source), table))
            return feeTotalSlotForSource(source);
    }
    return -1;
}

// The print tables whose fee rows the rebuild regenerates: the imported
// ones keep theirs.
// The work of one computation on one item. Procedures call one
// another through here, inside the one transaction the public entry opened.
class MaterialTables
{
public:
    MaterialTables(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
        : m_db(ctx.project),
          m_totals(totals),
          m_item(itemCode),
          m_vat(ctx.edition.vatMode == vatLayoutMode()),
          m_error(error)
    {
    }

    bool jsb4(const QString &tname, const QString &lb, const QString &ly);
    bool rercj(const QString &cjid, const QString &mc1, const QString &mc2);
    bool rcj();
    QString *error() const { return m_error; }

private:
    bool exec(const QString &sql, const QVariantList &params) { return m_db.exec(sql, params, m_error); }
    // The amount columns every subtotal and total is computed for.
    QStringList amountColumns() const;
    // The fee rows jsb4 copies from the settings into one print table, for
    // one category or for all of an item's: worked out from one read of the
    // settings and of the table, then written with one DELETE and one
    // INSERT in the order they were copied. A statement per category and
    // fee would cost every item of a project some dozens.
    struct FeeRowCopy
    {
        QString table;
        // Categories with a computed row (subsort above the materials).
        QSet<QString> computedTypes;      // as NoCaseKey
        struct Copied
        {
            qint64 id;                    // of the settings row
            QString type;                 // NoCaseKey of its 材料类别
            bool computed;                // subsort above the materials
            bool other;                   // subsort other than the materials
        };
        QVector<Copied> copied;
        QStringList clearedTypes;         // whose non-material rows go
        bool wholeSourceCleared = false;  // the 小计 rows go
    };
    struct SettingRow
    {
        qint64 id = 0;
        QString category;                 // NoCaseKey of 材料类别; null for none
        QString source;                   // NoCaseKey of 来源; null for none
        bool charged = false;             // 是否<>0
        bool total = false;               // a 合计 or 总计 row
        bool computed = false;            // subsort above the materials
        bool other = false;               // subsort other than the materials
    };
    bool startFeeRowCopy(const QString &table, FeeRowCopy *copy);
    bool readSettingRows();
    void planFeeRows(FeeRowCopy &copy, const QString &lb, const QString &ly);
    void copyFeeRows(FeeRowCopy &copy, const QString &category, const QString &source, bool chargedOnly,
                     bool totalsOnly = false);
    void clearFeeRows(FeeRowCopy &copy, const QString &type, bool materialsToo);
    bool writeFeeRows(const FeeRowCopy &copy);
    QString copiedColumns() const;
    bool copyMaterial(const QString &table, const QString &cjid, QString *category);
    bool copyNewMaterials(const QString &table, const QVector<qint64> &ids);
    // The same for the item's rows of b4 after the row after whose sources
    // print in table.
    bool copyNewMaterials(const QString &table, qint64 after);
    // copyNewMaterials of the rows of b4 that rows picks: a condition on b4
    // of the item ?1 and of params, bound from ?5 on (?2 to ?4 are the
    // copy's own).
    bool copyMaterialsWhere(const QString &table, const QString &rows, const QVariantList &params);
    // Every material of the list into the print table of its source where
    // that table does not show it: an older version dropped a material
    // whose source was typed outside the list from every print table.
    bool copyUnshownMaterials();
    bool applyCableRule();
    bool regenerate();
    bool zeroComputedRows(const QString &name);
    // The subtotals, fees and totals of a print table from its materials;
    // zeroUncharged clears every such row nothing charges.
    bool computePrintTable(const QString &table, bool zeroUncharged);
    bool itemSettingIsOne(Check box) const;

    Database &m_db;
    FeeTotals &m_totals;
    const QString m_item;
    const bool m_vat;
    QString *m_error;
    QVector<SettingRow> m_settingRows;    // the item's yfset, read once
    bool m_settingRowsRead = false;
    // The ticks of the item's settings this computation reads, each its
    // first row's value, read together at the first asked.
    mutable std::optional<QVector<QString>> m_ticks;
};

QStringList MaterialTables::amountColumns() const
{
    QStringList columns {QStringLiteral("合计")};
    if (m_vat)
        columns << QStringLiteral("合计_增值税") << QStringLiteral("合计_含税价");
    return columns;
}

bool MaterialTables::readSettingRows()
{
    if (m_settingRowsRead)
        return true;
    // The comparisons of the copy's WHERE are SQLite's own; only the texts
    // are matched in memory, as NOCASE matches them.
    Statement rows = m_db.prepareCached(
        QStringLiteral("SELECT id, 材料类别, 来源, 是否<>0, subsort IN (?1,?2), subsort>?3, subsort<>?3 FROM yfset "
                       "WHERE 项目编号=?4 ORDER BY id"),
        m_error);
    if (!rows.isValid())
        return false;
    rows.bindAll({PrintSubsort::FeeTotal, PrintSubsort::GrandTotal, PrintSubsort::Material, m_item});
    m_settingRows.clear();
    while (rows.next()) {
        SettingRow row;
        row.id = rows.value(0).toLongLong();
        const QVariant category = rows.value(1);
        const QVariant source = rows.value(2);
        row.category = category.isNull() ? QString() : NoCaseKey(category.toString());
        row.source = source.isNull() ? QString() : NoCaseKey(source.toString());
        row.charged = rows.value(3).toInt() != 0;
        row.total = rows.value(4).toInt() != 0;
        row.computed = rows.value(5).toInt() != 0;
        row.other = rows.value(6).toInt() != 0;
        m_settingRows.append(row);
    }
    if (!rows.errorString().isEmpty()) {
        setError(m_error, rows.errorString());
        return false;
    }
    m_settingRowsRead = true;
    return true;
}

bool MaterialTables::startFeeRowCopy(const QString &table, FeeRowCopy *copy)
{
    *copy = FeeRowCopy();
    copy->table = table;
    Statement types = m_db.prepareCached(QStringLiteral("SELECT DISTINCT type FROM ") + quoteIdentifier(table)
                                             + QStringLiteral(" WHERE 项目编号=? AND subsort>? AND type IS NOT NULL"),
                                         m_error);
    if (!types.isValid())
        return false;
    types.bindAll({m_item, PrintSubsort::Material});
    while (types.next())
        copy->computedTypes.insert(NoCaseKey(types.value(0).toString()));
    if (!types.errorString().isEmpty()) {
        setError(m_error, types.errorString());
        return false;
    }
    return readSettingRows();
}

// The settings rows of category and source, in their order.
void MaterialTables::copyFeeRows(FeeRowCopy &copy, const QString &category, const QString &source, bool chargedOnly,
                                 bool totalsOnly)
{
    const QString categoryKey = NoCaseKey(category);
    const QString sourceKey = NoCaseKey(source);
    for (const SettingRow &row : qAsConst(m_settingRows)) {
        if (row.category.isNull() || row.source.isNull() || row.category != categoryKey || row.source != sourceKey
            || (chargedOnly && !row.charged) || (totalsOnly && !row.total))
            continue;
        copy.copied.append({row.id, row.category, row.computed, row.other});
        if (row.computed)
            copy.computedTypes.insert(row.category);
    }
}

// The rows of type go: with materialsToo every one, else those that are no
// material.
void MaterialTables::clearFeeRows(FeeRowCopy &copy, const QString &type, bool materialsToo)
{
    const QString key = NoCaseKey(type);
    if (materialsToo)
        copy.wholeSourceCleared = true;
    else if (!copy.clearedTypes.contains(type))
        copy.clearedTypes.append(type);
    auto gone = std::remove_if(copy.copied.begin(), copy.copied.end(), [&](const FeeRowCopy::Copied &row) {
        return row.type == key && (materialsToo || row.other);
    });
    copy.copied.erase(gone, copy.copied.end());
    // A category keeps a computed row only in what stays.
    if (copy.computedTypes.remove(key)) {
        for (const FeeRowCopy::Copied &row : qAsConst(copy.copied)) {
            if (row.type == key && row.computed)
                copy.computedTypes.insert(key);
        }
    }
}

void MaterialTables::planFeeRows(FeeRowCopy &copy, const QString &lb, const QString &ly)
{
    // A category's fee rows are copied once; later rate changes reach the
    // table only through the rebuild, which clears them first.
    if (!copy.computedTypes.contains(NoCaseKey(lb))) {
        clearFeeRows(copy, lb, false);
        // Only fees that are charged enter a table: an equipment fee the
        // settings left unchecked must not add to its total.
        if (lb == equipmentCategory())
            copyFeeRows(copy, lb,
                        ly == Sources::looseEquipment() ? Sources::looseEquipment() : Sources::installedEquipment(),
                        true);
        copyFeeRows(copy, lb, QStringLiteral("0"), false);
        copyFeeRows(copy, lb, ly == Sources::issued() ? Sources::issued() : Sources::selfPurchased(), true);
    }
    clearFeeRows(copy, wholeSourceType(), true);
    if (ly.contains(equipmentCategory())) {
        copyFeeRows(copy, wholeSourceType(),
                    ly == Sources::looseEquipment() ? Sources::looseEquipment() : Sources::installedEquipment(), true);
        copyFeeRows(copy, wholeSourceType(), Sources::selfPurchased(), true, true);
    } else {
        copyFeeRows(copy, wholeSourceType(), ly == Sources::issued() ? Sources::issued() : Sources::selfPurchased(),
                    true);
    }
}

bool MaterialTables::writeFeeRows(const FeeRowCopy &copy)
{
    const QString name = quoteIdentifier(copy.table);
    if (copy.wholeSourceCleared || !copy.clearedTypes.isEmpty()) {
        // Typed values travel as one JSON array, so one prepared statement
        // serves any number of categories.
        QJsonArray types;
        for (const QString &type : copy.clearedTypes)
            types.append(type);
        if (!exec(QStringLiteral("DELETE FROM ") + name
                      + QStringLiteral(" WHERE 项目编号=?1 AND ((type IN (SELECT value FROM json_each(?2)) AND subsort<>?3)"
                                       " OR (?4 AND type=?5))"),
                  {m_item, QString::fromUtf8(QJsonDocument(types).toJson(QJsonDocument::Compact)),
                   PrintSubsort::Material, copy.wholeSourceCleared ? 1 : 0, wholeSourceType()}))
            return false;
    }
    if (copy.copied.isEmpty())
        return true;
    QByteArray ids = "[";
    for (const FeeRowCopy::Copied &row : copy.copied) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(row.id);
    }
    ids += ']';
    return exec(QStringLiteral("INSERT INTO ") + name
                    + QStringLiteral(" (项目编号, 名称, rate, type, subsort, 数量) "
                                     "SELECT y.项目编号, y.费用名称, y.费率, y.材料类别, y.subsort, y.数量 "
                                     "FROM json_each(?) AS j CROSS JOIN yfset AS y ON y.id=j.value ORDER BY j.key"),
                {QString::fromLatin1(ids)});
}

bool MaterialTables::jsb4(const QString &tname, const QString &lb, const QString &ly)
{
    if (!Staleness(m_db).mark(StaleKind::Table2, m_error))
        return false;
    const QString table = printTableNamed(tname);
    if (table.isEmpty()) {
        setError(m_error, QStringLiteral("jsb4: %1 is no 表四 print table").arg(tname));
        return false;
    }

    // Fee rows a category gets below are left as they are copied when
    // nothing charges them; the rows the table had before are cleared.
    const bool copies = !lb.isEmpty();
    if (copies && !zeroComputedRows(quoteIdentifier(table)))
        return false;

    if (copies) {
        FeeRowCopy copy;
        if (!startFeeRowCopy(table, &copy))
            return false;
        planFeeRows(copy, lb, ly);
        if (!writeFeeRows(copy))
            return false;
    }

    return computePrintTable(table, !copies);
}

bool MaterialTables::zeroComputedRows(const QString &name)
{
    QStringList zeroed;
    for (const QString &column : amountColumns())
        zeroed << quoteIdentifier(column) + QStringLiteral("=0");
    return exec(QStringLiteral("UPDATE ") + name + QStringLiteral(" SET ") + zeroed.join(QLatin1Char(','))
                    + QStringLiteral(" WHERE 项目编号=? AND subsort>?"),
                {m_item, PrintSubsort::Material});
}

bool MaterialTables::computePrintTable(const QString &table, bool zeroUncharged)
{
    const QString name = quoteIdentifier(table);
    const QStringList columns = amountColumns();

    // Every amount of the table prints to the cent, and the form must add
    // up on paper: subtotals are the sums of the amounts their rows print,
    // each fee is rounded to the cent as it is charged, and a computed row's
    // 含税价 is its 除税价 plus its 增值税.
    const int count = int(columns.size());
    const bool withTax = count == 3;
    const auto settled = [withTax](QVector<double> amounts) {
        for (double &amount : amounts)
            amount = roundHalfAway(amount);
        if (withTax)
            amounts[2] = amounts.at(0) + amounts.at(1);
        return amounts;
    };

    // The item's rows of the table in one read, in the order they are
    // stored: a table of many categories costs one pass over it, not one
    // per category and fee. Only the computed rows are kept; a material is
    // settled and added to the sums as it is read, so that a table of many
    // thousand materials is not held in memory.
    QStringList read;
    for (const QString &column : columns)
        read << quoteIdentifier(column);
    Statement rows = m_db.prepareCached(
        QStringLiteral("SELECT id, type, subsort, ifnull(rate,0), ifnull(SOURCE,'')<>?, 材料编号, ")
            + (withTax ? QStringLiteral("ifnull(税率,0), ") : QStringLiteral("0, ")) + read.join(QLatin1Char(','))
            + QStringLiteral(" FROM ") + name + QStringLiteral(" WHERE 项目编号=? ORDER BY id"),
        m_error);
    if (!rows.isValid())
        return false;
    rows.bindAll({Sources::reused(), m_item});
    struct Row
    {
        qint64 id = 0;
        QVariant type;
        QVariant subsort;
        double rate = 0;
        QVariant code;            // 材料编号
        QVariantList amounts;     // as stored
        QVariantList computed;    // as written; empty: left as it stands
    };
    // A material row whose stored amounts are not those it prints.
    struct Settled
    {
        qint64 id = 0;
        double amounts[3] = {0, 0, 0};
    };
    const auto isSubsort = [](const QVariant &subsort, int kind) {
        return !subsort.isNull() && subsort.toDouble() == kind;
    };
    const auto isComputed = [](const QVariant &subsort) {
        return !subsort.isNull() && subsort.toDouble() > PrintSubsort::Material;
    };
    // An amount written stays as it is stored when it is the same number,
    // stored as one.
    const auto unchanged = [](const QVariant &stored, const QVariant &written) {
        if (written.typeId() == QMetaType::Double)
            return stored.typeId() == QMetaType::Double && stored.toDouble() == written.toDouble();
        return stored.typeId() == QMetaType::LongLong && stored.toLongLong() == written.toLongLong();
    };

    // Category subtotals and fees; reused materials are listed but paid
    // for by nobody, so they stay out of every sum.
    QVector<double> materialTotal(count, 0.0);
    QStringList categories;
    QHash<QString, QVector<double>> categorySums;
    QVector<Row> all;
    std::vector<Settled> settledMaterials;
    while (rows.next()) {
        const QVariant subsort = rows.value(2);
        if (isSubsort(subsort, PrintSubsort::Material)) {
            // A material row prints its amount to the cent and its tax
            // charged on that amount, whoever wrote the row (an import, an
            // older version): the row foots, and the sums below add what
            // it prints.
            Settled material;
            if (withTax) {
                const RowAmounts settledRow = rowAmounts(number(rows.value(7)), number(rows.value(6)));
                material.amounts[0] = settledRow.total;
                material.amounts[1] = settledRow.vat;
                material.amounts[2] = settledRow.withTax;
            } else {
                material.amounts[0] = roundHalfAway(number(rows.value(7)));
            }
            bool same = true;
            for (int i = 0; i < count && same; ++i)
                same = unchanged(rows.value(7 + i), material.amounts[i]);
            if (!same) {
                material.id = rows.integer(0);
                settledMaterials.push_back(material);
            }
            if (!rows.value(4).toBool())
                continue;
            QVector<double> *sums = nullptr;
            if (!rows.isNull(1)) {
                const QString key = rows.value(1).toString();
                if (!categorySums.contains(key)) {
                    categories << key;
                    categorySums.insert(key, QVector<double>(count, 0.0));
                }
                sums = &categorySums[key];
            }
            for (int i = 0; i < count; ++i) {
                materialTotal[i] += material.amounts[i];
                if (sums)
                    (*sums)[i] += material.amounts[i];
            }
            continue;
        }
        if (!isComputed(subsort))
            continue;
        Row row;
        row.subsort = subsort;
        row.id = rows.value(0).toLongLong();
        row.type = rows.value(1);
        row.rate = number(rows.value(3));
        row.code = rows.value(5);
        for (int i = 0; i < count; ++i)
            row.amounts << rows.value(7 + i);
        all.append(row);
    }
    if (!rows.errorString().isEmpty()) {
        setError(m_error, rows.errorString());
        return false;
    }
    const auto assign = [](Row &row, const QVector<double> &amounts) {
        row.computed.clear();
        for (const double amount : amounts)
            row.computed << amount;
    };
    if (zeroUncharged) {
        for (Row &row : all)
            row.computed = QVariantList(count, QVariant(0));
    }
    // Each charged row of subsort at its rate of base.
    const auto charge = [&](const QString *category, int subsort, const QVector<double> &base) {
        for (Row &row : all) {
            if (!isSubsort(row.subsort, subsort) || (category && (row.type.isNull() || row.type.toString() != *category)))
                continue;
            QVector<double> amounts(count);
            for (int i = 0; i < count; ++i)
                amounts[i] = base.at(i) * row.rate / 100.0;
            assign(row, settled(amounts));
        }
    };

    for (const QString &category : qAsConst(categories)) {
        QVector<double> sums = categorySums.value(category);
        for (double &sum : sums)
            sum = roundHalfAway(sum);
        for (Row &row : all) {
            if (isSubsort(row.subsort, PrintSubsort::CategorySubtotal) && !row.type.isNull() && row.type.toString() == category)
                assign(row, sums);
        }
        charge(&category, PrintSubsort::CategoryFee, sums);
    }

    for (double &total : materialTotal)
        total = roundHalfAway(total);
    for (Row &row : all) {
        if (isSubsort(row.subsort, PrintSubsort::Subtotal))
            assign(row, materialTotal);
    }
    charge(nullptr, PrintSubsort::SubtotalFee, materialTotal);

    // The fees add up in the order the table's index on 材料编号 gives them.
    QVector<const Row *> fees;
    for (const Row &row : qAsConst(all)) {
        if (isSubsort(row.subsort, PrintSubsort::CategoryFee) || isSubsort(row.subsort, PrintSubsort::SubtotalFee))
            fees.append(&row);
    }
    std::stable_sort(fees.begin(), fees.end(), [](const Row *a, const Row *b) {
        if (a->code.isNull() || b->code.isNull())
            return a->code.isNull() && !b->code.isNull();
        return a->code.toString().toUtf8() < b->code.toString().toUtf8();
    });
    QVector<double> feeTotal(count, 0.0);
    QVector<double> grand(count);
    for (const Row *fee : qAsConst(fees)) {
        const QVariantList &values = fee->computed.isEmpty() ? fee->amounts : fee->computed;
        for (int i = 0; i < count; ++i)
            feeTotal[i] += number(values.at(i));
    }
    for (int i = 0; i < count; ++i) {
        feeTotal[i] = roundHalfAway(feeTotal.at(i));
        grand[i] = roundHalfAway(materialTotal.at(i) + feeTotal.at(i));
    }
    for (Row &row : all) {
        if (!fees.isEmpty() && isSubsort(row.subsort, PrintSubsort::FeeTotal))
            assign(row, feeTotal);
        else if (isSubsort(row.subsort, PrintSubsort::GrandTotal))
            assign(row, grand);
    }

    // Only the rows whose amounts change are written: computed again, a
    // table mostly stays as it was.
    QStringList assigned;
    for (const QString &column : columns)
        assigned << quoteIdentifier(column) + QStringLiteral("=?");
    const QString update = QStringLiteral("UPDATE ") + name + QStringLiteral(" SET ")
        + assigned.join(QLatin1Char(',')) + QStringLiteral(" WHERE id=?");
    for (const Row &row : qAsConst(all)) {
        if (row.computed.isEmpty())
            continue;
        bool same = true;
        for (int i = 0; i < count && same; ++i)
            same = unchanged(row.amounts.at(i), row.computed.at(i));
        if (!same && !exec(update, row.computed + QVariantList {row.id}))
            return false;
    }
    for (const Settled &material : settledMaterials) {
        QVariantList values;
        for (int i = 0; i < count; ++i)
            values << material.amounts[i];
        if (!exec(update, values + QVariantList {material.id}))
            return false;
    }
    const double grandTotal = grand.first();
    const int slot = slotOfPrintTable(table);
    if (slot >= 0)
        m_totals.set(slot, grandTotal);
    return true;
}

QString MaterialTables::copiedColumns() const
{
    return m_vat ? QStringLiteral("序号, 项目编号, 材料编号, 名称, 规格程式, 单位, 数量, 单价, 税率, 增值税, 含税价, 合计, "
                                  "合计_增值税, 合计_含税价, TYPE, SOURCE, subsort, 备注, auto, sort")
                 : QStringLiteral("序号, 项目编号, 材料编号, 名称, 规格程式, 单位, 数量, 单价, 合计, TYPE, SOURCE, subsort, 备注, "
                                  "auto, sort");
}

// rercj's copy: the material's rows leave the table, then its first b4 row,
// when it has a name, enters it as it stands. category gets the copied row's
// category, or nothing when nothing was copied.
bool MaterialTables::copyMaterial(const QString &table, const QString &cjid, QString *category)
{
    category->clear();
    const QString name = quoteIdentifier(table);
    if (!exec(QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE 项目编号=? AND 材料编号=?"), {m_item, cjid}))
        return false;
    const QVector<QVariantList> rows = m_db.queryRows(
        QStringLiteral("SELECT id, 名称, TYPE FROM b4 WHERE 项目编号=? AND 材料编号=? ORDER BY id LIMIT 1"),
        {m_item, cjid}, m_error);
    if (rows.isEmpty())
        return !(m_error && !m_error->isEmpty());
    if (rows.first().value(1).toString().isEmpty())
        return true;
    const QString columns = copiedColumns();
    if (!exec(QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + columns
                  + QStringLiteral(", sort1) SELECT ") + columns
                  + QStringLiteral(", CASE WHEN SOURCE=? THEN ? ELSE ? END FROM b4 WHERE id=?"),
              {Sources::reused(), PrintSort1::Reused, PrintSort1::Ordinary, rows.first().value(0)}))
        return false;
    *category = rows.first().value(2).toString();
    return true;
}

// copyMaterial for rows b4 has just made, all of one print table in one go:
// none of them has a namesake in b4, so each copies itself. The ids come as
// a JSON array so that one prepared statement serves any number of them.
bool MaterialTables::copyNewMaterials(const QString &table, const QVector<qint64> &ids)
{
    QByteArray list = "[";
    for (qint64 id : ids) {
        if (list.size() > 1)
            list += ',';
        list += QByteArray::number(id);
    }
    list += ']';
    return copyMaterialsWhere(table, QStringLiteral("id IN (SELECT value FROM json_each(?5))"), {QString::fromLatin1(list)});
}

bool MaterialTables::copyNewMaterials(const QString &table, qint64 after)
{
    QString sources;
    QVariantList params {after};
    for (const QString &source : materialSources()) {
        if (printTableForSource(source) != table)
            continue;
        params << source;
        sources += (sources.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?")) + QString::number(params.size() + 4);
    }
    return copyMaterialsWhere(table, QStringLiteral("项目编号=?1 AND id>?5 AND SOURCE IN (") + sources + QLatin1Char(')'),
                              params);
}

bool MaterialTables::copyMaterialsWhere(const QString &table, const QString &rows, const QVariantList &params)
{
    const QString name = quoteIdentifier(table);
    const QString columns = copiedColumns();
    const QVariantList bound = QVariantList {m_item, Sources::reused(), PrintSort1::Reused, PrintSort1::Ordinary} + params;
    return exec(QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE 项目编号=?1 AND 材料编号 IN (SELECT 材料编号 FROM b4 WHERE ")
                    + rows + QLatin1Char(')'),
                bound)
        && exec(QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + columns + QStringLiteral(", sort1) SELECT ")
                    + columns + QStringLiteral(", CASE WHEN SOURCE=?2 THEN ?3 ELSE ?4 END FROM b4 WHERE ") + rows
                    + QStringLiteral(" AND ifnull(名称,'')<>'' ORDER BY id"),
                bound);
}

bool MaterialTables::copyUnshownMaterials()
{
    const QVector<QVariantList> materials = m_db.queryRows(
        QStringLiteral("SELECT id, 材料编号, SOURCE FROM b4 WHERE 项目编号=? AND ifnull(名称,'')<>'' ORDER BY id"),
        {m_item}, m_error);
    if (m_error && !m_error->isEmpty())
        return false;
    QHash<QString, QSet<QString>> shown;    // print table → the codes it holds
    QHash<QString, QVector<qint64>> missing;
    QStringList tables;
    for (const QVariantList &material : materials) {
        const QString table = printTableForSource(material.value(2).toString());
        if (!shown.contains(table)) {
            QSet<QString> &codes = shown[table];
            const QVector<QVariantList> rows = m_db.queryRows(
                QStringLiteral("SELECT 材料编号 FROM ") + quoteIdentifier(table)
                    + QStringLiteral(" WHERE 项目编号=? AND subsort=?"),
                {m_item, PrintSubsort::Material}, m_error);
            if (m_error && !m_error->isEmpty())
                return false;
            for (const QVariantList &row : rows)
                codes.insert(row.value(0).toString());
        }
        const QString code = material.value(1).toString();
        if (shown[table].contains(code))
            continue;
        shown[table].insert(code);
        if (!missing.contains(table))
            tables << table;
        missing[table].append(material.value(0).toLongLong());
    }
    for (const QString &table : qAsConst(tables)) {
        if (!copyNewMaterials(table, missing.value(table)))
            return false;
    }
    return true;
}

bool MaterialTables::rercj(const QString &cjid, const QString &mc1, const QString &mc2)
{
    const QString oldTable = printTableForSource(mc1);
    if (mc1 != mc2 && !oldTable.isEmpty()) {
        if (!cjid.isEmpty()
            && !exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(oldTable)
                         + QStringLiteral(" WHERE 项目编号=? AND 材料编号=?"),
                     {m_item, cjid}))
            return false;
        if (!jsb4(oldTable, QString(), mc1))
            return false;
    }
    const QString newTable = printTableForSource(mc2);
    if (newTable.isEmpty() || cjid.isEmpty())
        return true;
    QString category;
    return copyMaterial(newTable, cjid, &category) && jsb4(newTable, category, mc2);
}

bool MaterialTables::itemSettingIsOne(Check box) const
{
    // Each setting read alone scans all of the item's settings.
    static const Check read[] = {Check::MainMaterialsByHand, Check::RegenerateMainMaterials, Check::CablesAsEquipment,
                                 Check::CablesAsIssuedMaterials};
    const auto at = std::find(std::begin(read), std::end(read), box);
    if (at == std::end(read))
        return itemSetting(m_db, m_item, box).trimmed() == QLatin1String("1");
    if (!m_ticks) {
        // The database tells which setting a row is, as it does for one
        // read alone.
        QString flags;
        QString which;
        QVariantList params {m_item};
        for (size_t i = 0; i < std::size(read); ++i) {
            const QString is = QStringLiteral("(变量=?%1 AND 编号=?%2)").arg(2 * i + 2).arg(2 * i + 3);
            flags += is + QStringLiteral(", ");
            which += (i ? QStringLiteral(" OR ") : QString()) + is;
            const SettingKey key(read[i]);
            params << key.kind << key.number;
        }
        Statement rows = m_db.prepareCached(QStringLiteral("SELECT ") + flags
                                            + QStringLiteral("值 FROM xtbl WHERE 项目编号=?1 AND (") + which
                                            + QStringLiteral(") ORDER BY id"));
        rows.bindAll(params);
        QVector<QString> ticks(int(std::size(read)));
        QVector<bool> found(int(std::size(read)), false);
        while (rows.next()) {
            for (int i = 0; i < ticks.size(); ++i) {
                if (!found.at(i) && rows.integer(i) != 0) {
                    found[i] = true;
                    ticks[i] = rows.value(ticks.size()).toString();
                }
            }
        }
        m_ticks = ticks;
    }
    return m_ticks->at(int(at - std::begin(read))).trimmed() == QLatin1String("1");
}

// Cables follow the project's rule. Only cables bought or issued as
// materials or installed as equipment move; a cable the user set apart as
// loose equipment, reused or imported keeps its source, so no cable is ever
// counted in two print tables. The new source is written first, so the
// copy in the target table carries it.
bool MaterialTables::applyCableRule()
{
    // Read from the item's settings as they stand in this transaction, so a
    // settings OK rebuilding 表四 already follows its own ticks.
    const QString target = itemSettingIsOne(Check::CablesAsEquipment)         ? Sources::installedEquipment()
                           : itemSettingIsOne(Check::CablesAsIssuedMaterials) ? Sources::issued()
                                                                              : Sources::selfPurchased();
    const QVector<QVariantList> cables = m_db.queryRows(
        QStringLiteral("SELECT id, 材料编号, SOURCE FROM b4 WHERE 项目编号=? AND TYPE IN (?,?) AND SOURCE IN (?,?,?) "
                       "AND SOURCE<>? ORDER BY id"),
        {m_item, categoryName(2), categoryName(4), Sources::selfPurchased(), Sources::issued(),
         Sources::installedEquipment(), target},
        m_error);
    if (m_error && !m_error->isEmpty())
        return false;
    for (const QVariantList &cable : cables) {
        if (!exec(QStringLiteral("UPDATE b4 SET SOURCE=? WHERE id=?"), {target, cable.value(0)})
            || !rercj(cable.value(1).toString(), cable.value(2).toString(), target))
            return false;
    }
    return true;
}

// The automatic materials from the consumption lists: quantities of the
// materials b4 already has, new rows for the others. The fee rows the
// copies would get are cleared by the rebuild anyway, so the copies here
// skip rercj's recomputation.
bool MaterialTables::regenerate()
{
    // The materials consumed, one row each, worked out once into a table of
    // the connection's own: what the item consumes of each (ordered by the
    // first consumption row, whose name, price and source a new row takes),
    // and the row b4 already holds of it, the user's own first, else the
    // first generated one, with the print table of its source. Every
    // statement below works on all the materials at once: a statement per
    // material cost most of an item's 造价计算.
    QString routes;
    QVariantList params {m_item};
    for (const QString &source : materialSources()) {
        routes += QStringLiteral(" WHEN ? THEN ?");
        params << source << printTableForSource(source);
    }
    params << printTableForSource(QString());
    if (!exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS regenerated (code TEXT COLLATE NOCASE PRIMARY KEY, "
                             "quantity REAL, first INTEGER, held INTEGER, heldAuto INTEGER, heldTable TEXT)"),
              {})
        || !exec(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.regenerated_first ON regenerated (first)"), {})
        || !exec(QStringLiteral("DELETE FROM temp.regenerated"), {})
        || !exec(QStringLiteral("INSERT INTO temp.regenerated "
                                "WITH c AS (SELECT h.材料编号 AS code, total(ifnull(h.数量,0)*ifnull(h.系数,1)*ifnull(j.数量,0)) "
                                "AS quantity, min(h.id) AS first FROM hlb h JOIN b3j j ON j.id=h.bh WHERE j.项目编号=?1 "
                                "AND h.输出=0 AND ifnull(h.材料编号,'')<>'' GROUP BY h.材料编号), "
                                "h AS (SELECT c.*, (SELECT id FROM b4 WHERE 项目编号=?1 AND 材料编号=c.code "
                                "ORDER BY auto<>0 DESC, id LIMIT 1) AS held FROM c) "
                                "SELECT h.code, h.quantity, h.first, h.held, b.auto<>0, CASE b.SOURCE")
                     + routes + QStringLiteral(" ELSE ? END FROM h LEFT JOIN b4 b ON b.id=h.held"),
                 params))
        return false;

    // A generated row of a material consumed takes its quantity, and its
    // amounts from its own price and rate, in b4 and in its print table;
    // the user's own row of a material keeps its quantity. Every other
    // generated row comes to 数量 0, which rcj deletes.
    // A row that already holds its amounts is not written again: an item
    // computed again unchanged writes nothing here.
    QVector<std::pair<QString, QString>> assigned {
        {QStringLiteral("数量"), QStringLiteral("c.quantity")},
        {QStringLiteral("合计"), QStringLiteral("cent(ifnull(单价,0)*c.quantity)")}};
    if (m_vat) {
        assigned.append({QStringLiteral("合计_增值税"), QStringLiteral("cent(cent(ifnull(单价,0)*c.quantity)*ifnull(税率,0)/100.0)")});
        assigned.append({QStringLiteral("合计_含税价"),
                         QStringLiteral("cent(ifnull(单价,0)*c.quantity)+cent(cent(ifnull(单价,0)*c.quantity)*ifnull(税率,0)/100.0)")});
    }
    QString amounts = QStringLiteral(" SET ");
    QString changed = QStringLiteral(" AND (");
    for (const auto &[column, value] : assigned) {
        const bool first = column == assigned.constFirst().first;
        amounts += (first ? QString() : QStringLiteral(", ")) + column + QLatin1Char('=') + value;
        changed += (first ? QString() : QStringLiteral(" OR ")) + column + QStringLiteral(" IS NOT ") + value;
    }
    changed += QLatin1Char(')');
    if (!exec(QStringLiteral("UPDATE b4 SET 数量=0 WHERE 项目编号=?1 AND auto<>0 AND 数量 IS NOT 0 AND id NOT IN "
                             "(SELECT held FROM temp.regenerated WHERE heldAuto)"),
              {m_item})
        || !exec(QStringLiteral("UPDATE b4") + amounts
                     + QStringLiteral(" FROM temp.regenerated c WHERE b4.id=c.held AND c.heldAuto") + changed,
                 {}))
        return false;
    for (const QString &table : domesticPrintTables()) {
        const QString name = quoteIdentifier(table);
        if (!exec(QStringLiteral("UPDATE ") + name
                      + QStringLiteral(" SET 数量=0 WHERE 项目编号=?1 AND auto<>0 AND 数量 IS NOT 0 AND NOT (subsort IS ?2 AND "
                                       "ifnull(材料编号 IN (SELECT code FROM temp.regenerated WHERE heldAuto AND heldTable=?3), 0))"),
                  {m_item, PrintSubsort::Material, table})
            || !exec(QStringLiteral("UPDATE ") + name + amounts
                         + QStringLiteral(" FROM temp.regenerated c WHERE ") + name + QStringLiteral(".项目编号=?1 AND ")
                         + name + QStringLiteral(".材料编号=c.code AND ") + name + QStringLiteral(".auto<>0 AND ") + name
                         + QStringLiteral(".subsort=?2 AND c.heldAuto AND c.heldTable=?3") + changed,
                     {m_item, PrintSubsort::Material, table}))
            return false;
        // A material its print table lacks is copied there from b4.
        const QVector<QVariantList> missing = m_db.queryRows(
            QStringLiteral("SELECT code FROM temp.regenerated c WHERE heldAuto AND heldTable=?3 AND NOT EXISTS (SELECT 1 FROM ")
                + name + QStringLiteral(" t WHERE t.项目编号=?1 AND t.材料编号=c.code AND t.auto<>0 AND t.subsort=?2) "
                                        "ORDER BY first"),
            {m_item, PrintSubsort::Material, table}, m_error);
        if (m_error && !m_error->isEmpty())
            return false;
        for (const QVariantList &material : missing) {
            QString category;
            if (!copyMaterial(table, material.value(0).toString(), &category))
                return false;
        }
    }

    // The materials b4 does not hold get new rows in the order first
    // consumed, with the amounts their print tables show (a material
    // consumed at nothing would only be made to go again), numbered on
    // after the item's rows: one statement writes them in that order, so
    // that their ids follow it, and one numbers them by their ids (the
    // numbers worked out while writing cost twice the writing). Then each
    // print table takes the new rows of its sources.
    bool found = false;
    const qint64 last = m_db.queryValue(QStringLiteral("SELECT ifnull(max(id),0) FROM b4"), {}, &found, m_error).toLongLong();
    const QVariant next = m_db.queryValue(QStringLiteral("SELECT count(*) FROM b4 WHERE 项目编号=?"), {m_item}, &found, m_error);
    if (m_error && !m_error->isEmpty())
        return false;
    const QString made = QStringLiteral(" FROM (SELECT c.code, c.quantity, f.材料名称, f.规格程式, f.单位, f.单价, f.类别, f.来源, "
                                        "f.税率, ifnull(f.单价,0) AS price, ifnull(f.税率,0) AS rate FROM temp.regenerated c "
                                        "JOIN hlb f ON f.id=c.first WHERE c.held IS NULL AND c.quantity<>0 ORDER BY c.first)");
    const QString insert = m_vat
        ? QStringLiteral("INSERT INTO b4 (项目编号, 材料编号, 名称, 规格程式, 单位, 单价, TYPE, SOURCE, 数量, 合计, "
                         "auto, 税率, 增值税, 含税价, 合计_增值税, 合计_含税价) "
                         "SELECT ?1, code, 材料名称, 规格程式, 单位, 单价, 类别, 来源, quantity, "
                         "cent(price*quantity), 1, 税率, cent(price*rate/100.0), price+cent(price*rate/100.0), "
                         "cent(cent(price*quantity)*rate/100.0), cent(price*quantity)+cent(cent(price*quantity)*rate/100.0)")
            + made
        : QStringLiteral("INSERT INTO b4 (项目编号, 材料编号, 名称, 规格程式, 单位, 单价, TYPE, SOURCE, 数量, 合计, auto) "
                         "SELECT ?1, code, 材料名称, 规格程式, 单位, 单价, 类别, 来源, quantity, cent(price*quantity), 1")
            + made;
    if (!exec(insert, {m_item})
        || !exec(QStringLiteral("UPDATE b4 SET 序号=?3+id-(SELECT min(id) FROM b4 WHERE id>?2), "
                                "sort=?3+id-(SELECT min(id) FROM b4 WHERE id>?2) WHERE 项目编号=?1 AND id>?2"),
                 {m_item, last, next.toLongLong() + 1}))
        return false;
    if (m_db.changes() == 0)
        return true;
    const QVector<QVariantList> sources = m_db.queryRows(
        QStringLiteral("SELECT DISTINCT SOURCE FROM b4 WHERE 项目编号=? AND id>?"), {m_item, last}, m_error);
    if (m_error && !m_error->isEmpty())
        return false;
    QStringList tables;
    for (const QVariantList &source : sources) {
        const QString table = printTableForSource(source.value(0).toString());
        if (!table.isEmpty() && !tables.contains(table))
            tables.append(table);
    }
    for (const QString &table : tables) {
        if (!copyNewMaterials(table, last))
            return false;
    }
    return true;
}

bool MaterialTables::rcj()
{
    const bool noAutomatic = itemSettingIsOne(Check::MainMaterialsByHand);
    const bool makeAnew = itemSettingIsOne(Check::RegenerateMainMaterials);
    const QStringList materialTables = QStringList {QString(Tables::b4)} + domesticPrintTables();
    if (noAutomatic || makeAnew) {
        for (const QString &table : materialTables) {
            if (!exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table) + QStringLiteral(" WHERE 项目编号=? AND auto<>0"),
                      {m_item}))
                return false;
        }
    }
    if (!noAutomatic && !regenerate())
        return false;
    // After the regeneration, so that a cable the lists bring in for the
    // first time follows the rule in this same 造价计算, not only in the next.
    if (!applyCableRule())
        return false;
    // The list shows what the print tables print: each row's amount to the
    // cent and its tax on that amount, also on rows an import or an older
    // version wrote.
    const QString settled = m_vat
        ? QStringLiteral("UPDATE b4 SET 合计=cent(合计), 合计_增值税=cent(cent(合计)*ifnull(税率,0)/100.0), "
                         "合计_含税价=cent(合计)+cent(cent(合计)*ifnull(税率,0)/100.0) WHERE 项目编号=? AND 合计 IS NOT NULL "
                         "AND (合计 IS NOT cent(合计) OR 合计_增值税 IS NOT cent(cent(合计)*ifnull(税率,0)/100.0) "
                         "OR 合计_含税价 IS NOT cent(合计)+cent(cent(合计)*ifnull(税率,0)/100.0))")
        : QStringLiteral("UPDATE b4 SET 合计=cent(合计) WHERE 项目编号=? AND 合计 IS NOT cent(合计)");
    if (!exec(settled, {m_item}))
        return false;
    if (!copyUnshownMaterials())
        return false;

    // Materials consumed no more go; every generated heading, fee and total
    // of the domestic tables goes too and is copied anew from the settings.
    for (const QString &table : materialTables) {
        if (!exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table)
                      + QStringLiteral(" WHERE 项目编号=? AND auto<>0 AND subsort=? AND ifnull(数量,0)=0"),
                  {m_item, PrintSubsort::Material}))
            return false;
    }
    for (const QString &table : domesticPrintTables()) {
        if (!exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table)
                      + QStringLiteral(" WHERE 项目编号=? AND auto<>0 AND subsort<>?"),
                  {m_item, PrintSubsort::Material}))
            return false;
    }

    for (int slot : {FeeTotals::DomesticMaterials, FeeTotals::LooseEquipment, FeeTotals::IssuedMaterials,
                     FeeTotals::InstalledEquipment, FeeTotals::ImportedMaterials, FeeTotals::ImportedLooseEquipment,
                     FeeTotals::ImportedInstalledEquipment})
        m_totals.set(slot, 0);

    const QVector<QVariantList> rows = m_db.queryRows(
        QStringLiteral("SELECT SOURCE, TYPE FROM b4 WHERE 项目编号=? ORDER BY id"), {m_item}, m_error);
    if (m_error && !m_error->isEmpty())
        return false;
    // The fee rows of every pair of source and category once; then a source
    // whose first row has no category still has its table recomputed. Each
    // table is computed once, after all its categories have their rows: a
    // computation per category would redo the whole table each time.
    QSet<QPair<QString, QString>> done;
    QStringList touched;
    QHash<QString, FeeRowCopy> copies;
    for (const QVariantList &row : rows) {
        const QPair<QString, QString> pair {row.value(0).toString(), row.value(1).toString()};
        const QString table = printTableForSource(pair.first);
        if (pair.second.isEmpty() || table.isEmpty() || done.contains(pair))
            continue;
        done.insert(pair);
        if (!copies.contains(table) && !startFeeRowCopy(table, &copies[table]))
            return false;
        planFeeRows(copies[table], pair.second, pair.first);
        if (!touched.contains(table))
            touched << table;
    }
    for (const QString &table : qAsConst(touched)) {
        if (!writeFeeRows(copies.value(table)))
            return false;
    }
    QSet<QString> sources;
    for (const QVariantList &row : rows) {
        const QPair<QString, QString> pair {row.value(0).toString(), row.value(1).toString()};
        if (sources.contains(pair.first))
            continue;
        sources.insert(pair.first);
        const QString table = printTableForSource(pair.first);
        if (table.isEmpty() || done.contains(pair))
            continue;
        done.insert(pair);
        if (!touched.contains(table))
            touched << table;
    }
    for (const QString &table : touched) {
        if (!jsb4(table, QString(), QString()))
            return false;
    }
    return true;
}

// The 表四 computations share their statements through one MaterialTables
// made on the totals of the transaction.
template<typename Work>
bool inTables(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error,
              Work work)
{
    return runComputation(ctx.project, totals, error, [&](FeeTotals &computed, QString *failure) {
        MaterialTables tables(ctx, itemCode, computed, failure);
        return work(tables);
    });
}

} // namespace

bool jsb4(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, const QString &tname,
          const QString &lb, const QString &ly, QString *error)
{
    return inTables(ctx, itemCode, totals, error,
                    [&](MaterialTables &tables) { return tables.jsb4(tname, lb, ly); });
}

bool rercj(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, const QString &cjid,
           const QString &mc1, const QString &mc2, QString *error)
{
    return inTables(ctx, itemCode, totals, error,
                    [&](MaterialTables &tables) { return tables.rercj(cjid, mc1, mc2); });
}

bool rcj(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals, QString *error)
{
    return inTables(ctx, itemCode, totals, error, [&ctx](MaterialTables &tables) {
        return tables.rcj() && Staleness(ctx.project).clear(StaleKind::Materials, tables.error());
    });
}

} // namespace Quadrel
