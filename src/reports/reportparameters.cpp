/*
 * Builds the text parameters a report template prints for the current item. loadbl collects them
 * under their parameter names: the item's settings, the item's 表一 total, the table's bgset title
 * and number, the item tree's total, the project code and name, the fee totals and the 表五乙 foreign
 * total. The helpers above it wrap the setting lookup, the certificate lookup in the library's
 * list_bz, the formatting of fee totals and the swap of the document kind into a title. A missing
 * row or a NULL value gives an empty text, except 项目总造价, which falls back to "0".
 */
#include "reports/reportparameters.h"
#include "projectfiles/itemsettings.h"

#include "common/capitals.h"
#include "engine/formnumbers.h"
#include "platform/numbers/numberformat.h"
#include "platform/base/utf8.h"
#include "platform/report/reportlayout.h"
#include "projectfiles/settingcodes.h"
#include "reports/compilationnotes.h"

#include <QVariant>

namespace Quadrel {

namespace {

// A setting of the current item: the first row's 值; found tells whether
// there is a row.
QString setting(const AppState &state, const SettingKey &key, bool *found = nullptr)
{
    return itemSetting(state.projectConnection, state.currentItemCode, key, found);
}

// The setting followed by its unit; empty without the setting.
QString settingWithUnit(const AppState &state, const SettingKey &key, const char *unit)
{
    bool found = false;
    const QString value = setting(state, key, &found);
    // The unit depends only on a row existing: a row whose 值 is empty still yields the unit alone,
    // such as "公里".
    return found ? value + utf8(unit) : QString();
}

QString certificateOf(const AppState &state, const QString &person)
{
    // An empty name or a closed library returns empty text without querying. When several rows
    // share the name, the lowest id wins.
    if (person.isEmpty() || !state.libraryConnection.isOpen())
        return QString();
    return state.libraryConnection
        .queryValue(QStringLiteral("SELECT 资格证号 FROM list_bz WHERE 姓名=? ORDER BY id LIMIT 1"), {person})
        .toString();
}

QString totalText(const FeeTotals &totals, int slot)
{
    // An empty slot prints as empty text rather than as 0, so the template leaves the cell blank.
    return totals.isEmpty(slot) ? QString() : plainDecimal(totals.value(slot));
}

// The report's title with the document kind in place of the first 预算, or
// of the first 决算 when there is no 预算. Without a kind the title stays.
QString titleForKind(QString title, const QString &kind)
{
    if (kind.isEmpty())
        return title;
    // 预算 is tried before 决算, and only the first occurrence is replaced. For example, "工程预算表" with
    // the kind "决算" becomes "工程决算表".
    for (const QString &word : {utf8("预算"), utf8("决算")}) {
        const int at = title.indexOf(word);
        if (at >= 0)
            return title.replace(at, word.size(), kind);
    }
    return title;
}

} // namespace

QHash<QString, QString> loadbl(const AppState &state, const FeeTotals &totals, const QString &table)
{
    QHash<QString, QString> p;
    const Database &db = state.projectConnection;
    // A later put with the same name replaces the earlier value, because QHash::insert overwrites.
    const auto put = [&p](const char *name, const QString &value) { p.insert(utf8(name), value); };

    const QString kind = setting(state, Combo::FileType);
    put("文件类型", kind);
    put("项目编号", setting(state, Text::ProjectCode));

    // 表一's grand total of the item.
    bool hasTotal = false;
    // 营改增 mode reads the tax-inclusive total and other modes read the RMB total. The name is
    // concatenated into SQL, so it goes through quoteIdentifier.
    const QString totalColumn =
        state.vatMode == utf8("营改增") ? QStringLiteral("总价值_含税价") : QStringLiteral("总价值_人民币");
    const QVariant total = db.queryValue(QStringLiteral("SELECT ") + quoteIdentifier(totalColumn)
                                             + QStringLiteral(" FROM b1 WHERE 项目编号=? AND RecType=4 ORDER BY id LIMIT 1"),
                                         {state.currentItemCode}, &hasTotal);
    // A missing total row or a NULL amount leaves both 总造价 and 总造价大写 empty instead of printing a
    // zero.
    const bool totalKnown = hasTotal && !total.isNull();
    put("总造价", totalKnown ? plainDecimal(total.toDouble()) : QString());
    put("总造价大写", totalKnown ? AmountInCapitals(total.toDouble()) : QString());

    put("建设项目名称", setting(state, Text::ConstructionProjectName));
    put("单项工程名称", setting(state, Text::UnitItemName));
    // 工程名称 repeats the same setting as 单项工程名称.
    put("工程名称", setting(state, Text::UnitItemName));
    put("编制日期", setting(state, Text::CompileDate));
    put("建设单位", setting(state, Combo::Client));
    // A non-empty state.compilingUnit overrides both the contractor and the compiling unit
    // settings. 注册单位 below reuses the compiler value.
    const QString contractor = state.compilingUnit.isEmpty() ? setting(state, Combo::Contractor) : state.compilingUnit;
    const QString compiler = state.compilingUnit.isEmpty() ? setting(state, Combo::CompilingUnit) : state.compilingUnit;
    put("施工单位", contractor);
    put("编制单位", compiler);
    const QString author = setting(state, Combo::Compiler);
    put("编制人", author);
    put("编制证号", certificateOf(state, author));
    const QString reviewer = setting(state, Combo::Reviewer);
    put("审核人", reviewer);
    put("审核证号", certificateOf(state, reviewer));
    put("注册单位", compiler);
    put("工程负责人", setting(state, Combo::ProjectLead));
    put("项目承包方式", setting(state, Combo::ContractMode));
    put("施工企业资质", setting(state, Combo::ContractorGrade));
    put("工程类别", setting(state, Combo::ProjectClass));
    put("工程类型", setting(state, Combo::ProjectType));
    put("施工地区调整", setting(state, Combo::RegionAdjustment));
    put("海拔高度", setting(state, Combo::Altitude));
    put("施工调遣里程", settingWithUnit(state, Text::DispatchDistance, "公里"));
    put("成建制普工", settingWithUnit(state, Text::OrganisedLabourDays, "工日"));
    put("外币名称", setting(state, Combo::CurrencyName));

    // The table's printed title and number.
    QString title, number;
    const QVector<QVariantList> form = db.queryRows(
        QStringLiteral("SELECT 报表标题, 表格编号 FROM bgset WHERE 数据表=? COLLATE NOCASE ORDER BY id LIMIT 1"),
        {table});
    // bgset is matched on the table name case-insensitively, and the lowest id wins. The number
    // joins the item's speciality code with the stored table number.
    if (!form.isEmpty()) {
        title = titleForKind(form.first().value(0).toString(), kind);
        number = itemFormNumber(itemSpecialityCode(db, state.libraryConnection, state.currentItemCode),
                                form.first().value(1).toString());
    } else if (table.toUpper().startsWith(QLatin1String("GCXX"))) {
        // The project summary has no row of its own in the table settings.
        title = titleForKind(utf8("建设项目总预算表（汇总表）"), kind);
        number = projectSummaryNumber();
    }
    put("表格编号", number);
    put("表格标题", title);
    put("总页", QString::number(state.pageNumber));

    // The project's total: the root of the item tree, or while the root has
    // none (an item not yet summed up) the sum over the tree.
    const QVariant root = db.queryValue(QStringLiteral("SELECT 造价 FROM gcxx WHERE 索引='01' ORDER BY id LIMIT 1"));
    // If the root's 造价 is NULL or 0, the total falls back to sum(造价) over all of gcxx. For
    // example, a root of 0 with children of 100 and 50 gives 150.
    double projectTotal = root.isNull() ? 0.0 : root.toDouble();
    bool summed = !root.isNull();
    if (projectTotal == 0) {
        const QVariant sum = db.queryValue(QStringLiteral("SELECT sum(造价) FROM gcxx"));
        projectTotal = sum.isNull() ? 0.0 : sum.toDouble();
        // A NULL sum, from no rows or all-NULL amounts, prints "0". The capitals are still built
        // from 0.0.
        summed = !sum.isNull();
    }
    // This value is formatted to two decimals, unlike the plainDecimal texts elsewhere.
    put("项目总造价", summed ? formatReportValue(projectTotal, 2) : QStringLiteral("0"));
    put("项目总造价大写", AmountInCapitals(projectTotal));

    const QVector<QVariantList> project =
        db.queryRows(QStringLiteral("SELECT 项目编号, 项目名称 FROM gcxx ORDER BY id LIMIT 1"));
    put("建设编号", project.isEmpty() ? QString() : project.first().value(0).toString());
    put("建设名称", project.isEmpty() ? QString() : project.first().value(1).toString());

    put("结算技工", totalText(totals, FeeTotals::SkilledDays));
    put("结算普工", totalText(totals, FeeTotals::OrdinaryDays));
    // The total is empty only when both slots are empty. Otherwise the two values are added, so
    // 12.5 skilled days and 3 ordinary days give 15.5.
    put("总工日", totals.isEmpty(FeeTotals::SkilledDays) && totals.isEmpty(FeeTotals::OrdinaryDays)
                    ? QString()
                    : plainDecimal(totals.value(FeeTotals::SkilledDays) + totals.value(FeeTotals::OrdinaryDays)));
    put("机械费", totalText(totals, FeeTotals::MachineUse));
    put("主材费", totalText(totals, FeeTotals::DomesticMaterials));
    put("不要安装主材", totalText(totals, FeeTotals::LooseEquipment));
    put("局领主材", totalText(totals, FeeTotals::IssuedMaterials));
    put("需要安装主材", totalText(totals, FeeTotals::InstalledEquipment));
    put("引进主材", totalText(totals, FeeTotals::ImportedMaterials));
    put("引进不要安装主材", totalText(totals, FeeTotals::ImportedLooseEquipment));
    put("引进需要安装主材", totalText(totals, FeeTotals::ImportedInstalledEquipment));
    put("建筑安装工程费", totalText(totals, FeeTotals::BuildingAndInstallation));
    put("工程其他费", totalText(totals, FeeTotals::OtherCosts));
    put("引进其他费(人民币)", totalText(totals, FeeTotals::ImportedOtherCosts));

    // 表五乙's total in foreign currency has no fee-total slot: its row holds it.
    const QVariant foreign = db.queryValue(
        QStringLiteral("SELECT 合计_外币 FROM B5y WHERE 项目编号=? AND 费用名称=? ORDER BY id LIMIT 1"),
        {state.currentItemCode, utf8("总计")});
    put("引进其他费(外币)", foreign.isNull() ? QString() : plainDecimal(foreign.toDouble()));
    // The compilation-note entries go into the same map last.
    putCompilationNotes(state, p);
    return p;
}

// Serves the GCXX branch above for the project summary's number.
QString projectSummaryNumber()
{
    return utf8("汇总表");
}

} // namespace Quadrel
