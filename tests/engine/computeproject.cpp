#include "computeproject.h"

#include "common/quotalibrary.h"
#include "engine/feeformulas.h"
#include "engine/feeparents.h"
#include "engine/rowkinds.h"
#include "projectfiles/applyvatrate.h"
#include "projectfiles/projectschema.h"
#include "settings/feeratetree.h"
#include "support/projectfixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace ComputeTest {

using namespace Quadrel;
using namespace QuadrelTest;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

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
    if (!QFile::copy(shareDir() + u("/定额文件/db.qdlb"), libraries + u("/db.qdlb"))) {
        m_error = u("library not copied");
        return;
    }
    const QString project = home.file(u("compute.qdrp"));
    if (!createProjectAtVersion(project, u("6"), &m_error) || !openProjectDatabase(state.projectConnection, project, &m_error)
        || !SelectQuotaLibrary(state, u("db"), &m_error))
        return;
    state.currentItemCode = u("T1");
    state.currentTableName = u("b3j");
    state.vatMode = u("营改增");
    m_ready = true;
}

qint64 ComputeProject::insert(const char *table, const QVariantMap &values)
{
    QVariantMap all = values;
    if (!all.contains(u("项目编号")))
        all.insert(u("项目编号"), state.currentItemCode);
    QStringList columns, marks;
    QVariantList params;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        columns << quoteIdentifier(it.key());
        marks << u("?");
        params << it.value();
    }
    if (!state.projectConnection.exec(u("INSERT INTO ") + quoteIdentifier(QString::fromUtf8(table)) + u(" (")
                                          + columns.join(QLatin1Char(',')) + u(") VALUES (") + marks.join(QLatin1Char(','))
                                          + u(")"),
                                      params, &m_error))
        return 0;
    return state.projectConnection.lastInsertId();
}

QVariant ComputeProject::value(const char *table, qint64 id, const char *column)
{
    return state.projectConnection.queryValue(u("SELECT ") + quoteIdentifier(QString::fromUtf8(column)) + u(" FROM ")
                                                  + quoteIdentifier(QString::fromUtf8(table)) + u(" WHERE id=?"),
                                              {id});
}

void ComputeProject::setSetting(const char *kind, int number, const QString &value)
{
    state.projectConnection.exec(u("DELETE FROM xtbl WHERE 项目编号=? AND 变量=? AND 编号=?"),
                                 {state.currentItemCode, QString::fromUtf8(kind), number});
    insert("xtbl", row({{"变量", QString::fromUtf8(kind)}, {"编号", number}, {"值", value}}));
}

bool ComputeProject::writeTable5FromTree()
{
    Database &db = state.projectConnection;
    const QString item = state.currentItemCode;
    const FeeRateTree tree(state.libraryConnection);
    const QVector<FeeRateRow> fees = tree.table5Rows(&m_error);
    if (fees.isEmpty() || !db.exec(u("DELETE FROM B5j WHERE 项目编号=?"), {item}, &m_error))
        return false;

    const double amount =
        db.queryValue(u("SELECT 合计 FROM b2 WHERE 项目编号=? AND sort=1 ORDER BY id LIMIT 1"), {item}).toDouble() / 10000;
    const std::optional<FeeRateRow> band =
        tree.rowByCategoryAndSelector(u("建设单位管理费"), FeeRateTree::Selector::SubIndex1, managementFeeBand(amount));
    const auto setting = [&](int number) {
        return db.queryValue(u("SELECT 值 FROM xtbl WHERE 项目编号=? AND 变量='T' AND 编号=? ORDER BY id LIMIT 1"),
                             {item, number})
            .toString();
    };

    int number = 0, sort = 1, previousSort = 0, stageParent = 0;
    for (const FeeRateRow &fee : fees) {
        QVariantMap values;
        if (&fee == &fees.first()) {
            values = row({{"费用名称", u("总计")}, {"option", B5jOption::Root}, {"subsort", B5jSubsort::NotCounted},
                          {"sort", int(fees.size()) + 1}, {"备注", fee.formula}});
            ++number;
        } else {
            values = row({{"序号", QString::number(number)}, {"费用名称", fee.name}, {"sort", sort}, {"备注", fee.formula}});
            bool counted = true;
            if (fee.name == u("生产准备费")) {
                const QString staff = setting(14);
                FeeFormulas formulas(state, totals);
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
            } else if (fee.name == u("建设单位管理费")) {
                values.insert(u("备注"), band ? band->formula : QString());
            }
            if (counted)
                ++number;
            previousSort = sort++;
        }
        if (insert("B5j", values) == 0)
            return false;
    }
    if (!sjfyb(state, 2, &m_error))
        return false;
    return state.vatMode != vatLayoutMode() || ApplyVatRate(state, item, 9, &m_error);
}

QHash<QString, qint64> ComputeProject::writeTable1(const Table1Settings &settings)
{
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
    const double discount = settings.t27.toDouble(&isNumber);
    if (isNumber)
        discountCode = u("折扣*-") + QString::number(discount / 100, 'f', 2);
    const Candidate candidates[] = {
        {true, u("建筑安装工程费"), u("B2"), 2, none},
        {settings.k14, u("(国内)需要安装的设备"), u("B4J_XY"), 2, none},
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
        {settings.k15, u("(国内)不需安装的设备"), u("B4J_BX"), 5, none},
        {settings.k15, u("企业运营费"), QString(), none, 5},
    };
    QHash<QString, qint64> ids;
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
        if (candidate.recType == QVariant(4))
            values.insert(u("auto"), 0);
        ids.insert(candidate.name.section(QLatin1Char('['), 0, 0), insert("b1", values));
        ++number;
    }
    return ids;
}

} // namespace ComputeTest
