/*
 * Builds test projects and writes their tables the way the settings dialog does, for the
 * computation tests. ComputeProject copies the shipped library into a temporary folder, creates a
 * version-6 project and selects that library on its AppState; it is usable only when isReady() is
 * true. Every writer goes through insertRow, which fills 项目编号 with the current item, so rows land
 * on whatever item state.currentItemCode names at the call. writeTable2 and writeTable5FromTree
 * insert all their rows before calling sjfyb to link parents.
 */
#include "computeproject.h"

#include "common/quotalibrary.h"
#include "engine/feeformulas.h"
#include "engine/feeparents.h"
#include "common/rowkinds.h"
#include "projectfiles/applyvatrate.h"
#include "projectfiles/projectschema.h"
#include "feerules/feeratetree.h"
#include "support/projectfixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include "support/text.h"

namespace ComputeTest {

using namespace Quadrel;
using namespace QuadrelTest;

// Keys are converted from UTF-8; a repeated key keeps the last value, since QMap::insert replaces.
QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap map;
    for (const auto &entry : values)
        map.insert(QString::fromUtf8(entry.first), entry.second);
    return map;
}

ComputeProject::ComputeProject()
{
    // The settings regeneration writes marks into the library: tests work on
    // a copy in their own program folder.
    const QString libraries = home.file(u("定额文件"));
    QDir().mkpath(libraries);
    // QFile::copy does not overwrite an existing file; on failure m_ready stays false and
    // errorText() carries the reason.
    if (!QFile::copy(shareDir() + u("/定额文件/db.qdlb"), libraries + u("/db.qdlb"))) {
        m_error = u("library not copied");
        return;
    }
    const QString project = home.file(u("compute.qdrp"));
    // The chain stops at its first failing step, leaving that step's message in m_error and
    // m_ready false.
    if (!createProjectAtVersion(project, u("6"), &m_error) || !openProjectDatabase(state.projectConnection, project, &m_error)
        || !SelectQuotaLibrary(state, u("db"), &m_error))
        return;
    state.currentItemCode = u("T1");
    state.currentTableName = u("b3j");
    state.vatMode = u("营改增");
    m_ready = true;
}

qint64 insertRow(AppState &state, const char *table, const QVariantMap &values, QString *error)
{
    // A caller can target another item by passing 项目编号 itself; otherwise the current item fills
    // it.
    QVariantMap all = values;
    if (!all.contains(u("项目编号")))
        all.insert(u("项目编号"), state.currentItemCode);
    QStringList columns, marks;
    QVariantList params;
    // Columns, placeholders and parameters come from one pass over the map, so they stay in the
    // same key-sorted order; values are bound, not spliced into the SQL.
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        columns << quoteIdentifier(it.key());
        marks << u("?");
        params << it.value();
    }
    if (!state.projectConnection.exec(u("INSERT INTO ") + quoteIdentifier(QString::fromUtf8(table)) + u(" (")
                                          + columns.join(QLatin1Char(',')) + u(") VALUES (") + marks.join(QLatin1Char(','))
                                          + u(")"),
                                      params, error))
        return 0;
    // The id of the row just inserted on this connection; 0 stands for failure, which the writers
    // test.
    return state.projectConnection.lastInsertId();
}

qint64 ComputeProject::insert(const char *table, const QVariantMap &values)
{
    return insertRow(state, table, values, &m_error);
}

QVariant ComputeProject::value(const char *table, qint64 id, const char *column)
{
    return state.projectConnection.queryValue(u("SELECT ") + quoteIdentifier(QString::fromUtf8(column)) + u(" FROM ")
                                                  + quoteIdentifier(QString::fromUtf8(table)) + u(" WHERE id=?"),
                                              {id});
}

void ComputeProject::setSetting(const char *kind, int number, const QString &value)
{
    // Removing any earlier row with the same kind and number first keeps one value per setting for
    // readers that take the first row by id.
    state.projectConnection.exec(u("DELETE FROM xtbl WHERE 项目编号=? AND 变量=? AND 编号=?"),
                                 {state.currentItemCode, QString::fromUtf8(kind), number});
    insert("xtbl", row({{"变量", QString::fromUtf8(kind)}, {"编号", number}, {"值", value}}));
}

bool ComputeProject::writeTable5FromTree()
{
    return ComputeTest::writeTable5FromTree(state, totals, &m_error);
}

bool writeTable5FromTree(AppState &state, FeeTotals &totals, QString *error)
{
    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    // The library connection supplies the fee-rate tree; the loop below treats the first of its
    // table5 rows as the root.
    const FeeRateTree tree(state.libraryConnection);
    const QVector<FeeRateRow> fees = tree.table5Rows(error);
    // No tree rows counts as failure; otherwise the item's old 表五甲 is cleared so the rows below
    // replace it.
    if (fees.isEmpty() || !db.exec(u("DELETE FROM B5j WHERE 项目编号=?"), {item}, error))
        return false;

    // The 表二 root's 合计 in 万元: 1,250,000 gives 125, which then picks the 建设单位管理费 band.
    const double amount =
        db.queryValue(u("SELECT 合计 FROM b2 WHERE 项目编号=? AND sort=1 ORDER BY id LIMIT 1"), {item}).toDouble() / 10000;
    const std::optional<FeeRateRow> band =
        tree.rowByCategoryAndSelector(u("建设单位管理费"), FeeRateTree::Selector::SubIndex1, managementFeeBand(amount));
    const auto setting = [&](int number) {
        return db.queryValue(u("SELECT 值 FROM xtbl WHERE 项目编号=? AND 变量='T' AND 编号=? ORDER BY id LIMIT 1"),
                             {item, number})
            .toString();
    };

    // number is the next 序号 to show, sort the next sort of a non-root row, previousSort the sort
    // last written, and stageParent the sort the stage rows hang under.
    int number = 0, sort = 1, previousSort = 0, stageParent = 0;
    for (const FeeRateRow &fee : fees) {
        QVariantMap values;
        // The root is found by address as the first element; its sort lies past all others (12
        // tree rows give 13), and number moves to 1 so the first fee is numbered 1.
        if (&fee == &fees.first()) {
            values = row({{"费用名称", u("总计")}, {"option", B5jOption::Root}, {"subsort", B5jSubsort::NotCounted},
                          {"sort", int(fees.size()) + 1}, {"备注", fee.formula}});
            ++number;
        } else {
            values = row({{"序号", QString::number(number)}, {"费用名称", fee.name}, {"sort", sort}, {"备注", fee.formula}});
            bool counted = true;
            // 生产准备费 is valued from T14 as 新增定员人数, with NEEDED false and subsort NotCounted, though
            // it still takes a 序号; T14 is compared as text, so empty or "0" gives 合计 0.
            if (fee.name == u("生产准备费")) {
                const QString staff = setting(14);
                FeeFormulas formulas(state.projectContext(), state.currentItemCode, totals);
                values.insert(u("合计"), staff <= u("0") ? 0.0 : formulas.jsgs(fee.formula, {{u("新增定员人数"), staff}}));
                values.insert(u("NEEDED"), false);
                values.insert(u("subsort"), B5jSubsort::NotCounted);
            } else if (fee.name == u("设计阶段(含设计招标)") || fee.name == u("施工(含施工招标)及保修阶段")) {
                const bool first = fee.name.startsWith(u("设计"));
                if (first)
                    stageParent = previousSort;
                values.insert(u("序号"), QString());
                values.insert(u("费用名称"), QString((first ? u("(1)") : u("(2)")) + fee.name));
                values.insert(u("备注"), QString());
                values.insert(u("option"), B5jOption::Stage);
                values.insert(u("subsort"), stageParent);
                counted = false;
            } else if (fee.name == u("项目建设管理费") || fee.name == u("建设单位管理费")) {
                values.insert(u("备注"), band ? band->formula : QString());
            }
            if (counted)
                ++number;
            // Every non-root row advances sort, counted or not, so sorts stay contiguous while 序号
            // skips the stage rows.
            previousSort = sort++;
        }
        if (insertRow(state, "B5j", values, error) == 0)
            return false;
    }
    // Parent links are set only once all rows exist; in the VAT layout the tree's rates are then
    // applied with 税金 at 9, otherwise the call ends here with success.
    if (!sjfyb(state.projectConnection, FeeParentScope::Table5j, state.currentItemCode, error))
        return false;
    return state.vatMode != vatLayoutMode() || ApplyVatRate(state, item, 9, error);
}

QHash<QString, qint64> ComputeProject::writeTable1(const Table1Settings &settings)
{
    return ComputeTest::writeTable1(state, settings, &m_error);
}

QHash<QString, qint64> writeTable1(AppState &state, const Table1Settings &settings, QString *error)
{
    // A row the dialog may write: written is its checkbox, code goes to 表编号, and a null subsort or
    // recType leaves that column unset.
    struct Candidate
    {
        bool written;
        QString name;
        QString code;
        QVariant subsort;
        QVariant recType;
    };
    const QVariant none;
    QString discountCode;
    bool isNumber = false;
    // A numeric t27 becomes a code such as 折扣*-0.05 for 5; a non-numeric t27 still writes the
    // discount row, only without 表编号.
    const double discount = settings.t27.toDouble(&isNumber);
    if (isNumber)
        discountCode = u("折扣*-") + QString::number(discount / 100, 'f', 2);
    const Candidate candidates[] = {
        {true, u("建筑安装工程费"), u("B2"), 2, none},
        {settings.k14, u("(国内)需要安装的设备"), u("B4J_XY"), 2, none},
        {settings.k15, u("(国内)不需安装的设备"), u("B4J_BX"), 2, none},
        {settings.k16, u("(引进)需要安装的设备"), u("B4Y_XY"), 2, none},
        {settings.k17, u("(引进)不需安装的设备"), u("B4Y_BX"), 2, none},
        {true, settings.k16 ? u("工程费(建筑安装工程费+设备费)") : u("小计(工程费)"), QString(), 3, 2},
        {true, u("工程建设其它费"), u("B5J"), 3, none},
        {settings.k41, u("引进工程建设其它费"), u("B5y"), 3, none},
        {true, u("小计(工程费+其他费)"), QString(), 4, 3},
        {!settings.t27.isEmpty(), u("折扣[(工程费+其他费)×") + settings.t27 + u("%]"), discountCode, 4, 3},
        {settings.k13, u("施工项目承包费[") + settings.contractFormula + u("]"), QString(), 4, none},
        {settings.k12, u("预备费[") + settings.reserveFormula + u("]"), QString(), 4, none},
        {settings.k32, u("建设期利息[(工程费+其他费)×0%]"), QString(), 4, none},
        {true, u("总计"), QString(), 0, 4},
    };
    QHash<QString, qint64> ids;
    // number counts written rows only, so 序号 and sort run 1, 2, 3 … whichever boxes are off.
    int number = 1;
    for (const Candidate &candidate : candidates) {
        if (!candidate.written)
            continue;
        QVariantMap values = row({{"序号", QString::number(number)}, {"sort", number}, {"工程或费用名称", candidate.name}});
        if (!candidate.code.isEmpty())
            values.insert(u("表编号"), candidate.code);
        if (!candidate.subsort.isNull())
            values.insert(u("subsort"), candidate.subsort);
        if (!candidate.recType.isNull())
            values.insert(u("RecType"), candidate.recType);
        // Only 总计 has RecType 4, so only it gets auto 0.
        if (candidate.recType == QVariant(4))
            values.insert(u("auto"), 0);
        // The key is the name before any '[': 预备费[...] is found as 预备费, and a name without '[' is
        // kept whole.
        ids.insert(candidate.name.section(QLatin1Char('['), 0, 0), insertRow(state, "b1", values, error));
        ++number;
    }
    return ids;
}

bool writeTable2(AppState &state, const std::vector<FeeRowSpec> &rows, QVector<qint64> *ids, QString *error)
{
    // sort is incremented before use, so the first row has sort 1 and a spec's parent names the
    // sort of an earlier spec.
    int sort = 0;
    for (const FeeRowSpec &spec : rows) {
        ++sort;
        QVariantMap values = row({{"序号", u(spec.number)},
                                  {"费用名称", u(spec.name)},
                                  {"依据和算法", u(spec.formula)},
                                  {"sort", sort}});
        // Columns not given stay at the table's defaults: OPTION for -1, subsort for the root
        // (parent 0), 合计 without a total.
        if (spec.option >= 0)
            values.insert(u("OPTION"), spec.option);
        if (spec.parent > 0)
            values.insert(u("subsort"), spec.parent);
        if (spec.total)
            values.insert(u("合计"), *spec.total);
        const qint64 id = insertRow(state, "b2", values, error);
        // The first failed insert ends the call; ids keeps those already written.
        if (id == 0)
            return false;
        if (ids)
            ids->append(id);
    }
    return sjfyb(state.projectConnection, FeeParentScope::Table2, state.currentItemCode, error);
}

// Sorts in the comments.
const std::vector<FeeRowSpec> &standardTable2()
{
    // Built once and returned by reference; each spec is option, 序号, name, formula and parent
    // sort, and option rises by one per level: 技工费 (sort 5) has option 4 under 人工费 (sort 4, option
    // 3).
    static const std::vector<FeeRowSpec> rows = {
        {0, " (1)", "建筑安装工程费", "一+二+三+四", 0},                               // 1
        {1, "一", "直接费", "直接工程费+措施项目费", 1},                               // 2
        {2, "(一)", "直接工程费", "人工费+材料费+机械使用费+仪表使用费", 2},           // 3
        {3, "1.", "人工费", "技工费+普工费", 3},                                      // 4
        {4, " (1)", "技工费", "技工总工日×114", 4},                                   // 5
        {4, " (2)", "普工费", "普工总工日×61", 4},                                    // 6
        {3, "2.", "材料费", "主要材料费+辅助材料费", 3},                               // 7
        {4, " (1)", "主要材料费", "国内主材", 7},                                     // 8
        {4, " (2)", "辅助材料费", "主要材料费×0.3%", 7},                              // 9
        {3, "3.", "机械使用费", "机械费合计", 3},                                     // 10
        {3, "4.", "仪表使用费", "仪表费合计", 3},                                     // 11
        {2, "(二)", "措施项目费", "文明施工费+大型施工机械调遣费", 2},                 // 12
        {3, "1.", "文明施工费", "人工费×1.5%", 12},                                   // 13
        {3, "2.", "大型施工机械调遣费", "按实计列", 12},                               // 14
        {1, "二", "间接费", "规费+企业管理费", 1},                                     // 15
        {2, "(一)", "企业管理费", "人工费×27.4%", 15},                                // 16
        {1, "三", "利润", "人工费×20%", 1},                                           // 17
        {1, "四", "销项税额", "(一+二+三)×9%", 1},                                    // 18
    };
    return rows;
}

// The material fee settings as the settings write them for a 通信线路工程
// item of the telecom family with K1–K3 checked (freight, insurance and
// storage of bought materials charged; nothing else), distances 光缆 150 km
// (T6), 钢材及其它 80 km (T8) and 设备 50 km (T12), the others empty:
//   光缆 150 km: band 2 of parent 110 → 类小计×1.5%;
//   钢材及其它 80 km: band 1 of parent 112 → 类小计×3.6%;
//   设备 50 km: band 1 of parent 651 → 类小计×0.8%, charged only by K9
//     (unchecked here), so its rows are written but not charged;
//   insurance id 67 材料原价×0.1% (K2), equipment id 664 ×0.4% (K10 off);
//   storage of 通信线路工程 材料原价×1.1% (K3), equipment 666/667 (K11 off);
//   purchasing agency id 250 and the equipment supply fee id 1060 (按实计列,
//   K0 and K8 off).
bool writeFeeSettings(AppState &state, QString *error)
{
    // The source codes split each fee into self-purchased, issued (局领) and the two kinds of
    // equipment rows.
    const QString own = Sources::selfPurchased();
    const QString issued = Sources::issued();
    const QString installed = Sources::installedEquipment();
    const QString loose = Sources::looseEquipment();
    struct Fee
    {
        QString name;
        QVariant rate;
        QString category;
        QString source;
        int subsort;
        bool charged;
    };
    QVector<Fee> fees;
    // Each category first gets its own header and 小计 rows (subsort 0 and 2, source "0", rate
    // empty); only 光缆, 钢材及其它 and 设备 add freight rows at subsort 3.
    for (const MaterialCategory &category : materialCategories()) {
        const QString c = category.name;
        fees.append({c, QVariant(), c, u("0"), 0, false});
        fees.append({c + u("(小计)"), QVariant(), c, u("0"), 2, false});
        if (c == u("光缆") || c == u("钢材及其它")) {
            const QString rate = c == u("光缆") ? u("1.5") : u("3.6");
            const QString name = c + u("运杂费(类小计×") + rate + u("%)");
            // Only the self-purchased freight is charged; its rate is the text rate as a number,
            // 1.5 or 3.6.
            fees.append({name, rate.toDouble(), c, own, 3, true});
            fees.append({u("(局领)") + name, rate.toDouble(), c, issued, 3, false});
        } else if (c == u("设备")) {
            const QString name = u("设备运杂费(类小计×0.8%)");
            fees.append({name, 0.8, c, installed, 3, false});
            fees.append({name, 0.8, c, loose, 3, false});
            fees.append({u("(局领)") + name, 0.8, c, issued, 3, false});
        }
    }
    const QString total = u("小计");
    // The total rows use category 小计 and climb by subsort: 4 for the class subtotals, 5 for
    // insurance, storage and agency fees, 6 for 合计 and 7 for 总计; a null rate leaves 费率 empty for
    // the 按实计列 fees.
    fees += {
        {u("分类小计"), 1, total, own, 4, true},
        {u("(局领)分类小计"), 1, total, issued, 4, true},
        {u("运输保险费(材料原价×0.1%)"), 0.1, total, own, 5, true},
        {u("(局领)运输保险费(材料原价×0.1%)"), 0.1, total, issued, 5, false},
        {u("运输保险费(设备原价×0.4%)"), 0.4, total, installed, 5, false},
        {u("运输保险费(设备原价×0.4%)"), 0.4, total, loose, 5, false},
        {u("采购及保管费(材料原价×1.1%)"), 1.1, total, own, 5, true},
        {u("(局领)采购及保管费(材料原价×1.1%)"), 1.1, total, issued, 5, false},
        {u("采购及保管费(设备原价×0.82%)"), 0.82, total, installed, 5, false},
        {u("采购及保管费(设备原价×0.41%)"), 0.41, total, loose, 5, false},
        {u("采购代理服务费(按实计列)"), QVariant(), total, own, 5, false},
        {u("(局领)采购代理服务费(按实计列)"), QVariant(), total, issued, 5, false},
        {u("采购代理服务费(设备)(按实计列)"), QVariant(), total, installed, 5, false},
        {u("采购代理服务费(设备)(按实计列)"), QVariant(), total, loose, 5, false},
        {u("合计"), 1, total, own, 6, true},
        {u("(局领)合计"), 1, total, issued, 6, true},
        {u("总计"), 1, total, own, 7, true},
        {u("总计"), 1, total, issued, 7, true},
    };
    for (const Fee &fee : fees) {
        QVariantMap values = row({{"费用名称", fee.name}, {"费率", fee.rate}, {"材料类别", fee.category},
                                  {"来源", fee.source}, {"subsort", fee.subsort}});
        // Unchecked boxes leave 是否 at its default.
        if (fee.charged)
            values.insert(u("是否"), 1);
        // A failed insert ends the call with false; the rows already written stay.
        if (insertRow(state, "yfset", values, error) == 0)
            return false;
    }
    return true;
}

} // namespace ComputeTest
