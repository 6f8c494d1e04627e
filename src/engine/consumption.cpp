/*
 * Builds the consumption lines (hlb rows) of one quota row from the library: the quota's materials
 * come from dezck with clk or clk_yh, and its machines and instruments from dejxk with jxk. A
 * ConsumptionBuilder owns one Statements, which prepares its statements on first use and keeps
 * them for every later call. Their texts depend on which optional columns the two databases have,
 * found by knownColumns and cached per connection pair and schema version. addrcj clears or checks
 * the row's old lines, splits a merged code into base and step parts, and inserts a line per
 * material and machine, priced from the item's own 表四 or 表三乙/丙 rows where they exist. It then
 * marks stale the tables it affected. hbdeh fills the labour days of a merged row, and
 * makeUpgradeAddrcjHook keeps one builder across many rows.
 */
#include "engine/consumption.h"

#include "platform/numbers/rounding.h"
#include "engine/quotacode.h"
#include "common/rowkinds.h"
#include "common/staleness.h"
#include "platform/base/errortext.h"

#include <QHash>

#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

#include <sqlite3.h>

namespace Quadrel {

namespace {

// A stored coefficient: empty or 0 means "unchanged", that is 1.
double coefficientOrOne(const QVariant &value)
{
    // An unreadable value, NULL or 0 all give 1, so "abc" and 0 leave an amount as it is, while
    // 1.2 gives 1.2.
    bool ok = false;
    const double number = value.toDouble(&ok);
    return (!ok || value.isNull() || number == 0) ? 1.0 : number;
}

// One quota a code is made of and how many times it counts: the base with 1, the step quota with
// its step count.
struct CodePart
{
    QString code;
    double factor = 1;
};

} // namespace

ConsumptionContext ConsumptionContext::of(const Edition &edition)
{
    ConsumptionContext context;
    // Copied from the edition once, so a builder keeps the layout it was made with.
    context.vatLayout = edition.isVatLayout();
    context.vatEraLibrary = edition.isVatEraLibrary();
    return context;
}

namespace {

// The columns a builder looks for, as they stand on one pair of
// connections: each entry makes a builder of its own, and the two schema
// versions tell in two reads what six column lists would.
struct KnownColumns
{
    quint64 project = 0;
    quint64 library = 0;
    qint64 projectSchema = -1;
    qint64 librarySchema = -1;
    bool libraryRates = false;   // clk.税率
    bool projectRates = false;   // b4.税率
    bool lineRates = false;      // hlb.税率
    bool hasCoefficient = false; // hlb.系数
    bool shiftCodes = false;     // b3y.机械编号 and b3b.机械编号
};

KnownColumns knownColumns(const Database &project, const Database &library)
{
    // Kept per thread and shared by every builder on it; at most four connection pairs are
    // remembered.
    thread_local std::vector<KnownColumns> known;
    const quint64 projectSerial = project.connectionSerial();
    const quint64 librarySerial = library.connectionSerial();
    // SQLite raises schema_version on every schema change, so a column added to a table makes the
    // stored entry miss and the columns are looked up again.
    const qint64 projectSchema = project.queryValue(QStringLiteral("PRAGMA schema_version")).toLongLong();
    const qint64 librarySchema = library.queryValue(QStringLiteral("PRAGMA schema_version")).toLongLong();
    for (const KnownColumns &columns : known) {
        if (columns.project == projectSerial && columns.library == librarySerial
            && columns.projectSchema == projectSchema && columns.librarySchema == librarySchema)
            return columns;
    }
    KnownColumns columns;
    columns.project = projectSerial;
    columns.library = librarySerial;
    columns.projectSchema = projectSchema;
    columns.librarySchema = librarySchema;
    columns.libraryRates = library.hasColumn(QStringLiteral("clk"), QStringLiteral("税率"));
    columns.projectRates = project.hasColumn(QString(Tables::b4), QStringLiteral("税率"));
    columns.lineRates = project.hasColumn(QString(Tables::hlb), QStringLiteral("税率"));
    columns.hasCoefficient = project.hasColumn(QString(Tables::hlb), QStringLiteral("系数"));
    // shiftCodes needs the column on both tables, because machines are priced from b3y and
    // instruments from b3b.
    columns.shiftCodes = project.hasColumn(QString(Tables::b3y), QStringLiteral("机械编号"))
        && project.hasColumn(QString(Tables::b3b), QStringLiteral("机械编号"));
    // A connection closed never comes back under its serial: the oldest
    // entries go.
    if (known.size() >= 4)
        known.erase(known.begin());
    known.push_back(columns);
    return columns;
}

// The text of a statement that depends on the columns at hand, made once
// for each kind and combination of columns: every entry runs it again from
// the same text, which the statement cache then finds without reading it.
template<typename Build>
QString sqlOnce(int key, Build build)
{
    // The text is kept past this call, so build must return an owning QString.
    static_assert(std::is_same_v<decltype(build()), QString>, "build must make the text itself, not a view of temporaries");
    // Keys must differ for every distinct text: 0 and 1 for the material query, 2 and 3 for the
    // project price, and 4 to 7 for the insert, where hasCoefficient adds 1 and withRates 2 (both
    // together give 7).
    thread_local QHash<int, QString> texts;
    const auto known = texts.constFind(key);
    if (known != texts.constEnd())
        return *known;
    return *texts.insert(key, build());
}

} // namespace

// The prepared statements and per-call state behind one builder; library is only read, while
// project is also written.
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
    // prepared stays true after a failure, so prepare does not retry and keeps returning the first
    // error.
    bool prepared = false;
    QString prepareError;
    // The materials of the quota read last (quotaMaterials).
    bool materialsKept = false;
    QString keptCode;
    QVector<QuotaMaterial> keptMaterials;

    Statements(Database &p, const Database &l, const ConsumptionContext &c)
        : project(p), library(l), context(c)
    {
    }

    bool prepare()
    {
        if (prepared)
            return prepareError.isEmpty();
        prepared = true;
        const KnownColumns known = knownColumns(project, library);
        libraryRates = known.libraryRates;
        projectRates = known.projectRates;
        // Lines carry 税率 only when all three hold: the VAT layout, a library of the VAT era, and
        // an hlb with the column.
        withRates = context.vatLayout && context.vatEraLibrary && known.lineRates;
        hasCoefficient = known.hasCoefficient;
        shiftCodes = known.shiftCodes;

        QString error;
        // After the first failure the remaining statements are not prepared, so error keeps the
        // first message.
        auto need = [&](Statement &statement, const Database &db, const QString &sql) {
            if (!error.isEmpty())
                return;
            statement = db.prepareCached(sql, &error);
        };
        need(deleteLines, project, QStringLiteral("DELETE FROM hlb WHERE bh = ?"));
        need(lineExists, project, QStringLiteral("SELECT 1 FROM hlb WHERE bh = ? LIMIT 1"));
        // Materials resolve in clk first, then among the user rows of clk_yh.
        const QString rate = libraryRates ? QStringLiteral(", COALESCE(c.税率, y.税率)") : QStringLiteral(", NULL");
        need(materials, library, sqlOnce(libraryRates ? 1 : 0, [&]() -> QString {
                 // clk_yh is joined only for codes clk lacks, and codes found in neither are
                 // dropped; rows come ordered by material code, then by dezck id.
                 return QStringLiteral("SELECT z.材料编号, COALESCE(c.材料名称, y.材料名称), COALESCE(c.规格程式, y.规格程式), "
                                       "COALESCE(c.单位, y.单位), COALESCE(c.单价, y.单价), COALESCE(c.type, y.type), z.数量")
                     + rate
                     + QStringLiteral(" FROM dezck z LEFT JOIN clk c ON c.材料编号 = z.材料编号 "
                                      "LEFT JOIN clk_yh y ON y.材料编号 = z.材料编号 AND c.id IS NULL "
                                      "WHERE z.定额编号 = ? AND (c.id IS NOT NULL OR y.id IS NOT NULL) "
                                      "ORDER BY z.材料编号, z.id");
             }));
        need(projectPrice, project, sqlOnce(projectRates ? 3 : 2, [&]() -> QString {
                 return QStringLiteral("SELECT 单价, TYPE, SOURCE")
                     + (projectRates ? QStringLiteral(", 税率") : QStringLiteral(", NULL"))
                     + QStringLiteral(" FROM b4 WHERE 项目编号 = ? AND 材料编号 = ? ORDER BY id LIMIT 1");
             }));
        need(machines, library,
             QStringLiteral("SELECT x.机械编号, j.机械名称, j.单位, j.台班单价, j.备注, x.台班数量 "
                            "FROM dejxk x JOIN jxk j ON j.机械编号 = x.机械编号 WHERE x.定额编号 = ? ORDER BY x.id"));
        // Without 机械编号 the shift tables cannot be matched, so these two statements stay unprepared
        // and addMachines never uses them.
        if (shiftCodes) {
            need(machinePrice, project,
                 QStringLiteral("SELECT 单位单价 FROM b3y WHERE 项目编号 = ? AND 机械编号 = ? ORDER BY id LIMIT 1"));
            need(instrumentPrice, project,
                 QStringLiteral("SELECT 单位单价 FROM b3b WHERE 项目编号 = ? AND 机械编号 = ? ORDER BY id LIMIT 1"));
        }
        need(insert, project, sqlOnce(4 + (hasCoefficient ? 1 : 0) + (withRates ? 2 : 0), [&]() -> QString {
                 // The column and placeholder lists grow in step, in the order insertLine binds
                 // them: the eleven fixed ones, then 系数, then 税率.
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
                 return QStringLiteral("INSERT INTO hlb (") + columns + QStringLiteral(") VALUES (") + values
                     + QStringLiteral(")");
             }));
        prepareError = error;
        return error.isEmpty();
    }

    // The line's own values are bound one by one, straight from the rows
    // read: a line is written for every material of every entry. Every
    // parameter is bound anew, so nothing of the line before remains.
    struct Line
    {
        // The members are references to values the caller owns, so a Line only holds during the
        // insertLine call it is built for.
        qint64 rowId;
        const QString &itemCode;
        const QString &code;
        const QVariant &name, &modelSize, &unit, &price, &quantity;
        const QString &category, &source;
        bool output;
    };
    bool insertLine(const Line &line, double coefficient, const QVariant &rate, QString *error)
    {
        insert.bindInteger(1, line.rowId);
        insert.bindText(2, line.itemCode);
        insert.bindText(3, line.code);
        insert.bind(4, line.name);
        insert.bind(5, line.modelSize);
        insert.bind(6, line.unit);
        insert.bind(7, line.price);
        insert.bind(8, line.quantity);
        insert.bindText(9, line.category);
        insert.bindText(10, line.source);
        insert.bindInteger(11, line.output ? 1 : 0);
        // Parameter 12 is 系数 when hlb has it, and 税率 takes the next one, matching the order of the
        // insert text.
        int parameter = 12;
        if (hasCoefficient)
            insert.bindNumber(parameter++, coefficient);
        if (withRates)
            insert.bind(parameter++, rate);
        return insert.exec(error);
    }

    const QVector<QuotaMaterial> *materialsOf(const QString &quotaCode, QString *error)
    {
        // Only the quota read last is kept; asking for another one reads it afresh and drops the
        // previous list.
        if (materialsKept && keptCode == quotaCode)
            return &keptMaterials;
        materialsKept = false;
        keptMaterials.clear();
        materials.reset();
        materials.bind(1, quotaCode);
        while (materials.next()) {
            keptMaterials.append({materials.value(0), materials.value(1), materials.value(2), materials.value(3),
                                  materials.value(4), materials.value(5), materials.value(6), materials.value(7)});
        }
        // An error while stepping clears the list and leaves materialsKept false, so the next call
        // reads the quota again.
        if (!materials.errorString().isEmpty()) {
            setError(error, materials.errorString());
            keptMaterials.clear();
            return nullptr;
        }
        materials.reset();
        materialsKept = true;
        keptCode = quotaCode;
        // The pointer stays valid until the next call with another quota code.
        return &keptMaterials;
    }

    bool addMaterials(const QString &itemCode, qint64 rowId, const CodePart &part, QString *error)
    {
        const QVector<QuotaMaterial> *list = materialsOf(part.code, error);
        if (!list)
            return false;
        bool any = false;
        for (const QuotaMaterial &material : *list) {
            any = true;
            const QString code = material.code.toString();
            QVariant price = material.price;
            // These are the library defaults: category from the type number, source the default of
            // that category, and a missing rate 0.
            QString category = categoryName(material.type.toInt());
            QString source = defaultSourceForCategory(category);
            QVariant rate = material.rate.isNull() ? QVariant(0.0) : material.rate;

            projectPrice.reset();
            projectPrice.bindText(1, itemCode);
            projectPrice.bindText(2, code);
            // The first b4 row of the item for this material overrides price, category, source and
            // rate, so the lines follow what 表四 already holds.
            if (projectPrice.next()) {
                price = projectPrice.value(0);
                category = projectPrice.value(1).toString();
                source = projectPrice.value(2).toString();
                rate = projectPrice.value(3).isNull() ? QVariant(0.0) : projectPrice.value(3);
            }
            // part.factor goes to 系数: the step quota's materials count step-count times, the base
            // quota's once.
            if (!insertLine({rowId, itemCode, code, material.name, material.modelSize, material.unit, price,
                             material.quantity, category, source, false},
                            part.factor, rate, error))
                return false;
        }
        // Only a quota that gave at least one material marks the materials stale.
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
            // jxk.备注 tells a machine from an instrument; any other value than the machine word is
            // priced and weighted as an instrument.
            const bool isMachine = kind == ConsumptionKinds::machine();
            QVariant price = machines.value(3);
            // With 机械编号 columns, the first line of this machine in the item's 表三乙 or 表三丙 supplies
            // the price; otherwise the library's 台班单价 stays.
            if (shiftCodes) {
                Statement &lookup = isMachine ? machinePrice : instrumentPrice;
                lookup.reset();
                lookup.bindText(1, itemCode);
                lookup.bindText(2, code);
                if (lookup.next())
                    price = lookup.value(0);
            }
            // The row's coefficient and the part's factor multiply: an instrument coefficient of
            // 1.2 on a step part counted 3 gives 系数 3.6.
            const double coefficient = (isMachine ? machineCoefficient : instrumentCoefficient) * part.factor;
            // A machine has no 规格程式 and no source: both are empty text.
            const QVariant name = machines.value(1), unit = machines.value(2), quantity = machines.value(5);
            const QVariant noModelSize = QString();
            // The machine's kind is stored as its category, and the output flag is set, unlike for
            // materials.
            if (!insertLine({rowId, itemCode, code, name, noModelSize, unit, price, quantity, kind, QString(), true},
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
    // A row without a code or without a positive id has no lines to build, and that counts as
    // success.
    if (breakdownCode.trimmed().isEmpty() || rowId <= 0)
        return true;
    if (!m->prepare()) {
        setError(error, m->prepareError);
        return false;
    }
    QuotaCode code;
    // A text that does not parse is looked up whole, trimmed, as the base code, with no step part.
    if (!QuotaCode::parse(breakdownCode, &code)) {
        // Not a code this program writes: nothing in the library matches it.
        code = QuotaCode();
        code.base = breakdownCode.trimmed();
    }

    // Inside the caller's transaction (an entry, an import, an upgrade) the
    // lines are one step of its action, undone with it when this fails; a
    // savepoint of their own would copy every page they write once more.
    std::optional<Transaction> transaction;
    // sqlite3_get_autocommit returns nonzero only outside a transaction, so the builder opens its
    // own only then.
    if (sqlite3_get_autocommit(m->project.handle()) != 0)
        transaction.emplace(m->project);
    // The flags are reset per call, so each call marks only what it touched.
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
        // In the keep mode, a row that already has any line is left as it stands.
        if (m->lineExists.next())
            return true;
    }

    // A merged code adds the step quota with its count as factor: base first, then step.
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
    // Committed only when this call opened the transaction; inside the caller's, the lines stay
    // pending with its action.
    return !transaction || transaction->commit(error);
}

const QVector<ConsumptionBuilder::QuotaMaterial> *ConsumptionBuilder::quotaMaterials(const QString &quotaCode,
                                                                                     QString *error)
{
    if (!m->prepare()) {
        setError(error, m->prepareError);
        return nullptr;
    }
    // This shares the one-entry cache with addrcj, so the list may come from the previous call.
    return m->materialsOf(quotaCode, error);
}

bool addrcj(const ProjectContext &ctx, ConsumptionLines lines, const QString &itemCode, qint64 rowId,
            const QString &breakdownCode, double machineCoefficient, double instrumentCoefficient, QString *error)
{
    // A builder is made per call; its statements come through prepareCached, and the column check
    // and texts from the thread's caches.
    ConsumptionBuilder builder(ctx.project, ctx.library, ConsumptionContext::of(ctx.edition));
    return builder.addrcj(lines, itemCode, rowId, breakdownCode, machineCoefficient, instrumentCoefficient, error);
}

bool hbdeh(Database &project, const Database &library, const QString &mergedCode, qint64 rowId, QString *error)
{
    QuotaCode code;
    // Only a merged code, one with a step part, is accepted.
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
            // Each quota's dek labour counts by its factor, and a code missing from dek adds
            // nothing. A base 技工 of 2.0 and a step quota of 0.5 counted 3 give 单位技工 3.5.
            skilled += part.factor * rows.first().value(0).toDouble();
            ordinary += part.factor * rows.first().value(1).toDouble();
        }
    }
    const QVector<QVariantList> row =
        project.queryRows(QStringLiteral("SELECT 数量, rate, rate1 FROM b3j WHERE id = ?"), {rowId}, error);
    // A row that no longer exists gets nothing written and gives false.
    if (row.isEmpty())
        return false;
    const double quantity = row.first().value(0).toDouble();
    // Settled labour is unit labour × 数量 × coefficient, rounded to cents: 3.5 × 2 × rate 1.1 gives
    // 7.70, and an empty or zero rate counts as 1.
    const double settledSkilled = roundHalfAway(skilled * quantity * coefficientOrOne(row.first().value(1)), 2);
    const double settledOrdinary = roundHalfAway(ordinary * quantity * coefficientOrOne(row.first().value(2)), 2);
    return project.exec(QStringLiteral("UPDATE b3j SET 单位技工 = ?, 单位普工 = ?, 结算技工 = ?, 结算普工 = ? WHERE id = ?"),
                        {skilled, ordinary, settledSkilled, settledOrdinary, rowId}, error);
}

AddrcjFunction makeUpgradeAddrcjHook(const ProjectContext &ctx)
{
    ConsumptionContext context;
    // The layout is taken as VAT whatever the edition says, while the library era still comes from
    // the edition.
    context.vatLayout = true;
    context.vatEraLibrary = ctx.edition.isVatEraLibrary();
    // Every copy of the hook shares this builder, so its prepared statements and kept materials
    // live as long as any copy; ctx.project and ctx.library must outlive them.
    auto builder = std::make_shared<ConsumptionBuilder>(ctx.project, ctx.library, context);
    return [builder](ConsumptionLines lines, const QString &itemCode, qint64 rowId, const QString &code,
                     double machine, double instrument, QString *error) {
        return builder->addrcj(lines, itemCode, rowId, code, machine, instrument, error);
    };
}

} // namespace Quadrel
