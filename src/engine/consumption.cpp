#include "engine/consumption.h"

#include "platform/numbers/rounding.h"
#include "engine/quotacode.h"
#include "common/rowkinds.h"
#include "common/staleness.h"
#include "platform/base/errortext.h"

#include <initializer_list>
#include <optional>

#include <sqlite3.h>

namespace Quadrel {

namespace {

// A stored coefficient: empty or 0 means "unchanged", that is 1.
double coefficientOrOne(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return (!ok || value.isNull() || number == 0) ? 1.0 : number;
}

struct CodePart
{
    QString code;
    double factor = 1;
};

} // namespace

ConsumptionContext ConsumptionContext::of(const Edition &edition)
{
    ConsumptionContext context;
    context.vatLayout = edition.isVatLayout();
    context.vatEraLibrary = edition.isVatEraLibrary();
    return context;
}

struct ConsumptionBuilder::Statements
{
    Database &project;
    const Database &library;
    ConsumptionContext context;
    // The tables the breakdown under way makes stale.
    bool materialsStale = false;
    bool machinesStale = false;
    bool withRates = false;         // hlb gets 税率
    bool libraryRates = false;      // clk carries 税率
    bool projectRates = false;      // b4 carries 税率
    bool hasCoefficient = false;    // hlb.系数 (format 3 on)
    bool shiftCodes = false;        // b3y/b3b.机械编号

    Statement deleteLines, lineExists, materials, projectPrice, machines, machinePrice, instrumentPrice, insert;
    bool prepared = false;
    QString prepareError;

    Statements(Database &p, const Database &l, const ConsumptionContext &c)
        : project(p), library(l), context(c)
    {
    }

    bool prepare()
    {
        if (prepared)
            return prepareError.isEmpty();
        prepared = true;
        libraryRates = library.hasColumn(QStringLiteral("clk"), QStringLiteral("税率"));
        projectRates = project.hasColumn(QString(Tables::b4), QStringLiteral("税率"));
        withRates = context.vatLayout && context.vatEraLibrary
            && project.hasColumn(QString(Tables::hlb), QStringLiteral("税率"));
        hasCoefficient = project.hasColumn(QString(Tables::hlb), QStringLiteral("系数"));
        shiftCodes = project.hasColumn(QString(Tables::b3y), QStringLiteral("机械编号"))
            && project.hasColumn(QString(Tables::b3b), QStringLiteral("机械编号"));

        QString error;
        auto need = [&](Statement &statement, const Database &db, const QString &sql) {
            if (!error.isEmpty())
                return;
            statement = db.prepareCached(sql, &error);
        };
        need(deleteLines, project, QStringLiteral("DELETE FROM hlb WHERE bh = ?"));
        need(lineExists, project, QStringLiteral("SELECT 1 FROM hlb WHERE bh = ? LIMIT 1"));
        // Materials resolve in clk first, then among the user rows of clk_yh.
        const QString rate = libraryRates ? QStringLiteral(", COALESCE(c.税率, y.税率)") : QStringLiteral(", NULL");
        need(materials, library,
             QStringLiteral("SELECT z.材料编号, COALESCE(c.材料名称, y.材料名称), COALESCE(c.规格程式, y.规格程式), "
                            "COALESCE(c.单位, y.单位), COALESCE(c.单价, y.单价), COALESCE(c.type, y.type), z.数量")
                 + rate
                 + QStringLiteral(" FROM dezck z LEFT JOIN clk c ON c.材料编号 = z.材料编号 "
                                  "LEFT JOIN clk_yh y ON y.材料编号 = z.材料编号 AND c.id IS NULL "
                                  "WHERE z.定额编号 = ? AND (c.id IS NOT NULL OR y.id IS NOT NULL) "
                                  "ORDER BY z.材料编号, z.id"));
        need(projectPrice, project,
             QStringLiteral("SELECT 单价, TYPE, SOURCE") + (projectRates ? QStringLiteral(", 税率") : QStringLiteral(", NULL"))
                 + QStringLiteral(" FROM b4 WHERE 项目编号 = ? AND 材料编号 = ? ORDER BY id LIMIT 1"));
        need(machines, library,
             QStringLiteral("SELECT x.机械编号, j.机械名称, j.单位, j.台班单价, j.备注, x.台班数量 "
                            "FROM dejxk x JOIN jxk j ON j.机械编号 = x.机械编号 WHERE x.定额编号 = ? ORDER BY x.id"));
        if (shiftCodes) {
            need(machinePrice, project,
                 QStringLiteral("SELECT 单位单价 FROM b3y WHERE 项目编号 = ? AND 机械编号 = ? ORDER BY id LIMIT 1"));
            need(instrumentPrice, project,
                 QStringLiteral("SELECT 单位单价 FROM b3b WHERE 项目编号 = ? AND 机械编号 = ? ORDER BY id LIMIT 1"));
        }
        QString columns = QStringLiteral("bh, 项目编号, 材料编号, 材料名称, 规格程式, 单位, 单价, 数量, 类别, 来源, 输出");
        QString values = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
        if (hasCoefficient) {
            columns += QStringLiteral(", 系数");
            values += QStringLiteral(", ?");
        }
        if (withRates) {
            columns += QStringLiteral(", 税率");
            values += QStringLiteral(", ?");
        }
        need(insert, project, QStringLiteral("INSERT INTO hlb (") + columns + QStringLiteral(") VALUES (") + values
                                  + QStringLiteral(")"));
        prepareError = error;
        return error.isEmpty();
    }

    // The line's own values are bound one by one, straight from the rows
    // read: a line is written for every material of every entry.
    bool insertLine(std::initializer_list<QVariant> fixed, double coefficient, const QVariant &rate, QString *error)
    {
        insert.reset();
        int parameter = 1;
        for (const QVariant &value : fixed)
            insert.bind(parameter++, value);
        if (hasCoefficient)
            insert.bind(parameter++, coefficient);
        if (withRates)
            insert.bind(parameter++, rate);
        return insert.exec(error);
    }

    bool addMaterials(const QString &itemCode, qint64 rowId, const CodePart &part, QString *error)
    {
        materials.reset();
        materials.bind(1, part.code);
        bool any = false;
        while (materials.next()) {
            any = true;
            const QString code = materials.value(0).toString();
            QVariant price = materials.value(4);
            QString category = categoryName(materials.value(5).toInt());
            QString source = defaultSourceForCategory(category);
            QVariant rate = materials.value(7).isNull() ? QVariant(0.0) : materials.value(7);

            projectPrice.reset();
            projectPrice.bindAll({itemCode, code});
            if (projectPrice.next()) {
                price = projectPrice.value(0);
                category = projectPrice.value(1).toString();
                source = projectPrice.value(2).toString();
                rate = projectPrice.value(3).isNull() ? QVariant(0.0) : projectPrice.value(3);
            }
            if (!insertLine({rowId, itemCode, code, materials.value(1), materials.value(2), materials.value(3), price,
                             materials.value(6), category, source, false},
                            part.factor, rate, error))
                return false;
        }
        if (any)
            materialsStale = true;
        return true;
    }

    bool addMachines(const QString &itemCode, qint64 rowId, const CodePart &part, double machineCoefficient,
                     double instrumentCoefficient, QString *error)
    {
        machines.reset();
        machines.bind(1, part.code);
        bool any = false;
        while (machines.next()) {
            any = true;
            const QString code = machines.value(0).toString();
            const QString kind = machines.value(4).toString();
            const bool isMachine = kind == ConsumptionKinds::machine();
            QVariant price = machines.value(3);
            if (shiftCodes) {
                Statement &lookup = isMachine ? machinePrice : instrumentPrice;
                lookup.reset();
                lookup.bindAll({itemCode, code});
                if (lookup.next())
                    price = lookup.value(0);
            }
            const double coefficient = (isMachine ? machineCoefficient : instrumentCoefficient) * part.factor;
            if (!insertLine({rowId, itemCode, code, machines.value(1), QString(), machines.value(2), price,
                             machines.value(5), kind, QString(), true},
                            coefficient, QVariant(), error))
                return false;
        }
        if (any)
            machinesStale = true;
        return true;
    }
};

ConsumptionBuilder::ConsumptionBuilder(Database &project, const Database &library, const ConsumptionContext &context)
    : m(std::make_unique<Statements>(project, library, context))
{
}

ConsumptionBuilder::~ConsumptionBuilder() = default;

bool ConsumptionBuilder::addrcj(ConsumptionLines lines, const QString &itemCode, qint64 rowId,
                                const QString &breakdownCode, double machineCoefficient, double instrumentCoefficient,
                                QString *error)
{
    if (breakdownCode.trimmed().isEmpty() || rowId <= 0)
        return true;
    if (!m->prepare()) {
        setError(error, m->prepareError);
        return false;
    }
    QuotaCode code;
    if (!QuotaCode::parse(breakdownCode, &code)) {
        // Not a code this program writes: nothing in the library matches it.
        code = QuotaCode();
        code.base = breakdownCode.trimmed();
    }

    // Inside the caller's transaction (an entry, an import, an upgrade) the
    // lines are one step of its action, undone with it when this fails; a
    // savepoint of their own would copy every page they write once more.
    std::optional<Transaction> transaction;
    if (sqlite3_get_autocommit(m->project.handle()) != 0)
        transaction.emplace(m->project);
    m->materialsStale = m->machinesStale = false;
    if (lines == ConsumptionLines::Replace) {
        m->deleteLines.reset();
        m->deleteLines.bind(1, rowId);
        if (!m->deleteLines.exec(error))
            return false;
        // The lines replaced may have fed 表四 and 表三乙/丙 alike.
        m->materialsStale = true;
        m->machinesStale = true;
    } else {
        m->lineExists.reset();
        m->lineExists.bind(1, rowId);
        if (m->lineExists.next())
            return true;
    }

    QVector<CodePart> parts {{code.base, 1.0}};
    if (code.hasStep())
        parts.append({code.stepCode, code.stepCount});
    for (const CodePart &part : parts) {
        // A demolition item charges no main materials, of either quota.
        if (!code.demolition && !m->addMaterials(itemCode, rowId, part, error))
            return false;
        if (!m->addMachines(itemCode, rowId, part, machineCoefficient, instrumentCoefficient, error))
            return false;
    }
    Staleness staleness(m->project);
    if ((m->materialsStale && !staleness.mark(StaleKind::Materials, error))
        || (m->machinesStale && !staleness.mark(StaleKind::Machines, error)))
        return false;
    return !transaction || transaction->commit(error);
}

bool addrcj(const ProjectContext &ctx, ConsumptionLines lines, const QString &itemCode, qint64 rowId,
            const QString &breakdownCode, double machineCoefficient, double instrumentCoefficient, QString *error)
{
    ConsumptionBuilder builder(ctx.project, ctx.library, ConsumptionContext::of(ctx.edition));
    return builder.addrcj(lines, itemCode, rowId, breakdownCode, machineCoefficient, instrumentCoefficient, error);
}

bool hbdeh(Database &project, const Database &library, const QString &mergedCode, qint64 rowId, QString *error)
{
    QuotaCode code;
    if (!QuotaCode::parse(mergedCode, &code) || !code.hasStep()) {
        setError(error, QStringLiteral("不是合并定额编号：") + mergedCode);
        return false;
    }
    double skilled = 0;
    double ordinary = 0;
    const QString sql = QStringLiteral("SELECT 技工工日, 普工工日 FROM dek WHERE 编号 = ? ORDER BY id LIMIT 1");
    const CodePart parts[] = {{code.base, 1.0}, {code.stepCode, code.stepCount}};
    for (const CodePart &part : parts) {
        const QVector<QVariantList> rows = library.queryRows(sql, {part.code}, error);
        if (!rows.isEmpty()) {
            skilled += part.factor * rows.first().value(0).toDouble();
            ordinary += part.factor * rows.first().value(1).toDouble();
        }
    }
    const QVector<QVariantList> row =
        project.queryRows(QStringLiteral("SELECT 数量, rate, rate1 FROM b3j WHERE id = ?"), {rowId}, error);
    if (row.isEmpty())
        return false;
    const double quantity = row.first().value(0).toDouble();
    const double settledSkilled = roundHalfAway(skilled * quantity * coefficientOrOne(row.first().value(1)), 2);
    const double settledOrdinary = roundHalfAway(ordinary * quantity * coefficientOrOne(row.first().value(2)), 2);
    return project.exec(QStringLiteral("UPDATE b3j SET 单位技工 = ?, 单位普工 = ?, 结算技工 = ?, 结算普工 = ? WHERE id = ?"),
                        {skilled, ordinary, settledSkilled, settledOrdinary, rowId}, error);
}

AddrcjFunction makeUpgradeAddrcjHook(const ProjectContext &ctx)
{
    ConsumptionContext context;
    context.vatLayout = true;
    context.vatEraLibrary = ctx.edition.isVatEraLibrary();
    auto builder = std::make_shared<ConsumptionBuilder>(ctx.project, ctx.library, context);
    return [builder](ConsumptionLines lines, const QString &itemCode, qint64 rowId, const QString &code,
                     double machine, double instrument, QString *error) {
        return builder->addrcj(lines, itemCode, rowId, code, machine, instrument, error);
    };
}

} // namespace Quadrel
