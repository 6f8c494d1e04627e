#include "settings/feerows/feerowphases.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"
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

// One structure row; rate stays unset on the rows the computation sums
// without a factor, so that they keep the column's default.
struct StructureRow
{
    QString name;
    int subsort = 0;
    int mainSort = 0;               // 表三甲 only
    std::optional<double> rate;     // 表三甲 rate and rate1; 表三乙/丙 数量
};

// The factor of the special region the item lies in, as the settings choose
// it: for 高原地区 the altitude row of the labour (1) or machine (2) factor,
// for any other region but 市区丘陵 the row of that region's name. No row for
// 市区丘陵, an altitude not chosen, or a library without the row.
std::optional<FeeRateRow> regionRow(const FeeRateTree &tree, const SettingsValues &values, int altitudeSelector,
                                    QString *failure)
{
    const QString &region = values.combo(Combo::RegionAdjustment);
    if (region == utf8("市区丘陵"))
        return std::nullopt;
    const QString name = region == utf8("高原地区") ? values.combo(Combo::Altitude) : region;
    if (name.isEmpty())
        return std::nullopt;
    if (region == utf8("高原地区"))
        return tree.rowByNameAndSelector(name, FeeRateTree::Selector::SubIndex2, altitudeSelector, failure);
    return tree.rowByName(name, failure);
}

// The region row's name: the region and the factor as the library states it.
QString regionRowName(const QString &region, const char *what, const FeeRateRow &row)
{
    return region + utf8(what) + utf8("[系数×") + (row.rate ? plainDecimal(*row.rate) : QString())
        + QLatin1Char(']');
}

// A discount row of the percentage typed, when it counts; a text that is no
// number gives none.
std::optional<StructureRow> discountRow(const QString &percent, bool counts, int subsort, int mainSort)
{
    double value = 0;
    if (!counts || !toFiniteNumber(percent, &value))
        return std::nullopt;
    return StructureRow {utf8("折扣(") + percent + utf8("%)"), subsort, mainSort, value / 100};
}

// The labour days the small-labour adjustment is charged on: every quota row
// of the item, in the broadcast family only those of the pole-line chapters
// (5YD…), as the 表三甲 computation counts them.
bool smallLabourDays(const AppState &state, double *days, QString *error)
{
    QString sql = QStringLiteral("SELECT sum(ifnull(结算技工,0)+ifnull(结算普工,0)) FROM b3j "
                                 "WHERE 项目编号=? AND MainSORT=?");
    QVariantList params {state.currentItemCode, B3jMainSort::Quota};
    if (state.editionFamily == QStringLiteral("2")) {
        sql += QStringLiteral(" AND 章号 LIKE ?");
        params.append(QStringLiteral("5YD%"));
    }
    QString failure;
    const QVariant sum = state.projectConnection.queryValue(sql, params, nullptr, &failure);
    if (!failure.isEmpty())
        return phaseFailed(error, failure);
    *days = sum.isNull() ? 0.0 : sum.toDouble();
    return true;
}

// The small-labour row. It is written whatever the labour days are: the
// 表三甲 computation rates it anew from the days of the moment (0 % from 250
// days on), so the adjustment comes back when quota rows are removed. Until
// the computation runs it carries the library row of the band, or 0 % from
// 250 days and where the library has no row.
bool smallLabourRow(const AppState &state, const FeeRateTree &tree, const SettingsValues &values, StructureRow *row,
                    QString *error)
{
    double days = 0;
    if (!smallLabourDays(state, &days, error))
        return false;
    row->subsort = B3jSubSort::Subtotal;
    row->mainSort = B3jMainSort::SmallLabour;
    row->name = utf8("小工日调整(小计×0%)");
    row->rate = 0.0;
    const QString band = smallLabourRowName(days);
    const qint64 parent = smallLabourParent(workKindOf(values.combo(Combo::ProjectType)));
    if (band.isEmpty() || parent == 0)
        return true;
    QString failure;
    const std::optional<FeeRateRow> rate = tree.childByName(parent, band, &failure);
    if (!failure.isEmpty())
        return phaseFailed(error, failure);
    if (rate) {
        row->name = rate->formula;
        row->rate = rate->rate.value_or(0) / 100;
    }
    return true;
}

// Deletes the item's structure rows of a 表三 table (subsort 2 and above;
// quota, chapter and line rows stay) and writes rows in their place.
bool replaceStructureRows(Database &db, const QString &table, const QString &item, const QVector<StructureRow> &rows,
                          QString *error)
{
    const bool quotaTable = table == QString(Tables::b3j);
    const QString quoted = quoteIdentifier(table);
    if (!db.exec(QStringLiteral("DELETE FROM ") + quoted + QStringLiteral(" WHERE 项目编号=? AND subsort>=?"),
                 {item, quotaTable ? B3jSubSort::Subtotal : ShiftSubsort::Subtotal}, error))
        return false;
    Statement plain, rated;
    if (quotaTable) {
        plain = db.prepare(QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, SUBSORT, MainSORT) VALUES (?, ?, ?, ?)"),
                           error);
        rated = db.prepare(QStringLiteral("INSERT INTO b3j (项目编号, 项目名称, SUBSORT, MainSORT, rate, rate1) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           error);
    } else {
        plain = db.prepare(QStringLiteral("INSERT INTO ") + quoted
                               + QStringLiteral(" (项目编号, 项目名称, subsort) VALUES (?, ?, ?)"),
                           error);
        rated = db.prepare(QStringLiteral("INSERT INTO ") + quoted
                               + QStringLiteral(" (项目编号, 项目名称, subsort, 数量) VALUES (?, ?, ?, ?)"),
                           error);
    }
    if (!plain.isValid() || !rated.isValid())
        return false;
    for (const StructureRow &row : rows) {
        Statement &insert = row.rate ? rated : plain;
        QVariantList params {item, row.name, row.subsort};
        if (quotaTable)
            params.append(row.mainSort);
        if (row.rate) {
            params.append(*row.rate);
            if (quotaTable)
                params.append(*row.rate);
        }
        insert.reset();
        insert.bindAll(params);
        if (!insert.exec(error))
            return false;
    }
    return true;
}

} // namespace

bool writeTable3jRows(AppState &state, const SettingsValues &values, QString *error)
{
    const FeeRateTree tree(state.libraryConnection);
    QVector<StructureRow> rows;
    rows.append({utf8("小计"), B3jSubSort::Subtotal, B3jMainSort::Subtotal, std::nullopt});

    QString failure;
    if (values.option(Option::Extension)) {
        const std::optional<FeeRateRow> extension = tree.firstRowOfCategory(utf8("扩建工程调整系数"), &failure);
        if (extension)
            rows.append({extension->formula, B3jSubSort::Subtotal, B3jMainSort::Adjustment,
                         extension->rate.value_or(0) / 100});
    }
    if (failure.isEmpty()) {
        // The region's factor is the share added, as stored (0.3 adds 30 %).
        const std::optional<FeeRateRow> region = regionRow(tree, values, 1, &failure);
        if (region)
            rows.append({regionRowName(values.combo(Combo::RegionAdjustment), "人工调整", *region),
                         B3jSubSort::Subtotal, B3jMainSort::Adjustment, region->rate.value_or(0)});
    }
    if (!failure.isEmpty())
        return phaseFailed(error, failure);

    Database &db = state.projectConnection;
    Transaction transaction(db);
    if (!transaction.isActive())
        return phaseFailed(error, db.errorString());
    if (values.check(Check::SmallLabourAdjustment)) {
        StructureRow smallLabour;
        if (!smallLabourRow(state, tree, values, &smallLabour, error))
            return false;
        rows.append(smallLabour);
    }
    rows.append({utf8("合计"), B3jSubSort::Total, B3jMainSort::Total, std::nullopt});
    const QString &discount = values.text(Text::Table3jDiscount);
    if (const auto row = discountRow(discount, !discount.isEmpty() && discount != QStringLiteral("0"),
                                     B3jSubSort::Total, B3jMainSort::Discount))
        rows.append(*row);
    rows.append({utf8("总计"), B3jSubSort::GrandTotal, B3jMainSort::GrandTotal, std::nullopt});

    if (!replaceStructureRows(db, QString(Tables::b3j), state.currentItemCode, rows, error))
        return false;
    return transaction.commit(error);
}

bool writeTable3ybRows(AppState &state, const SettingsValues &values, QString *error)
{
    const FeeRateTree tree(state.libraryConnection);
    QString failure;
    const std::optional<FeeRateRow> region = regionRow(tree, values, 2, &failure);
    if (!failure.isEmpty())
        return phaseFailed(error, failure);

    QVector<StructureRow> machines {{utf8("小计"), ShiftSubsort::Subtotal, 0, std::nullopt}};
    if (region)
        machines.append({regionRowName(values.combo(Combo::RegionAdjustment), "机械调整", *region),
                         ShiftSubsort::RegionalAdjustment, 0, region->rate.value_or(0)});
    machines.append({utf8("合计"), ShiftSubsort::Total, 0, std::nullopt});
    if (const auto row = discountRow(values.text(Text::Table3yDiscount),
                                     textAfterZero(values.text(Text::Table3yDiscount)), ShiftSubsort::Discount, 0))
        machines.append(*row);
    machines.append({utf8("总计"), ShiftSubsort::GrandTotal, 0, std::nullopt});

    // 表三丙 has no regional row.
    QVector<StructureRow> instruments {{utf8("小计"), ShiftSubsort::Subtotal, 0, std::nullopt},
                                       {utf8("合计"), ShiftSubsort::Total, 0, std::nullopt}};
    if (const auto row = discountRow(values.text(Text::Table3bDiscount),
                                     textAfterZero(values.text(Text::Table3bDiscount)), ShiftSubsort::Discount, 0))
        instruments.append(*row);
    instruments.append({utf8("总计"), ShiftSubsort::GrandTotal, 0, std::nullopt});

    Database &db = state.projectConnection;
    Transaction transaction(db);
    if (!transaction.isActive())
        return phaseFailed(error, db.errorString());
    if (!replaceStructureRows(db, QString(Tables::b3y), state.currentItemCode, machines, error)
        || !replaceStructureRows(db, QString(Tables::b3b), state.currentItemCode, instruments, error))
        return false;
    return transaction.commit(error);
}

} // namespace Quadrel
