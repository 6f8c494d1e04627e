#include "engine/feeformulas.h"

#include "engine/table1computation.h"

#include "common/formula.h"
#include "common/texthelpers.h"
#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "common/rowkinds.h"
#include "platform/base/utf8.h"
#include "projectfiles/settingcodes.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace Quadrel {

namespace {

// An empty field counts as 0 wherever a fee variable or a total is read.
double number(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toDouble() : 0.0;
}

// The first field of a query on item (its 项目编号 is the first parameter):
// 0 when there is no row, the field is empty or the query fails.
double itemValue(const Database &project, const QString &item, const QString &sql, const QVariantList &params,
                 bool *found = nullptr, QString *error = nullptr)
{
    QString failure;
    const QVariant value = project.queryValue(sql, QVariantList {item} + params, found, &failure);
    if (!failure.isEmpty()) {
        if (error && error->isEmpty())
            *error = failure;
        if (found)
            *found = false;
        return 0;
    }
    return number(value);
}

// The rows of a query on item; none when it fails.
QVector<QVariantList> itemRows(const Database &project, const QString &item, const QString &sql,
                               const QVariantList &params, QString *error)
{
    QString failure;
    const QVector<QVariantList> rows = project.queryRows(sql, QVariantList {item} + params, &failure);
    if (!failure.isEmpty() && error && error->isEmpty())
        *error = failure;
    return failure.isEmpty() ? rows : QVector<QVariantList>();
}

// SELECT column FROM table WHERE 项目编号=? AND <condition>, first row in table
// order. Table, column and condition are the program's own texts.
QString firstRowSql(const QString &table, const char *column, const char *condition)
{
    return QStringLiteral("SELECT ") + quoteIdentifier(utf8(column)) + QStringLiteral(" FROM ")
        + quoteIdentifier(table) + QStringLiteral(" WHERE 项目编号=? AND ") + utf8(condition)
        + QStringLiteral(" ORDER BY id LIMIT 1");
}

// A fee variable read from one saved row (or the sum of two): the query and
// its parameters after the item code.
struct RowLookup
{
    QString sql;
    QVariantList params;
    // A 表二 row by its 费用名称 (the one parameter).
    bool table2 = false;
};

const QHash<QString, QVector<RowLookup>> &rowVariables()
{
    static const QHash<QString, QVector<RowLookup>> variables = [] {
        QHash<QString, QVector<RowLookup>> map;
        // The VAT part of a 表四 print table stays out of the slots: its 总计 row keeps it.
        const struct {
            const char *name;
            QLatin1String table;
        } vatTotals[] = {
            {"国内主材_增值税", Tables::b4j},
            {"局领主材_增值税", Tables::b4jJL},
            {"需要安装设备_增值税", Tables::b4jXY},
            {"不需安装设备_增值税", Tables::b4jBX},
        };
        for (const auto &entry : vatTotals)
            map.insert(utf8(entry.name),
                       {{firstRowSql(QString(entry.table), "合计_增值税", "subsort=?"), {PrintSubsort::GrandTotal}}});

        // The labour days before the table's discount: its 合计 row.
        map.insert(utf8("技工总工日_折扣前"),
                   {{firstRowSql(QString(Tables::b3j), "结算技工", "SUBSORT=? AND 项目名称=?"),
                     {B3jSubSort::Total, utf8("合计")}}});
        map.insert(utf8("普工总工日_折扣前"),
                   {{firstRowSql(QString(Tables::b3j), "结算普工", "SUBSORT=? AND 项目名称=?"),
                     {B3jSubSort::Total, utf8("合计")}}});

        const QString b2Row = firstRowSql(QString(Tables::b2), "合计", "费用名称=?");
        map.insert(utf8("建安费_除税价"), {{b2Row, {utf8("建安工程费(除税价)")}, true}});
        map.insert(utf8("建安费_含税价"), {{b2Row, {utf8("建安工程费(含税价)")}, true}});
        map.insert(utf8("建安费_增值税"), {{b2Row, {utf8("销项税额")}, true}});
        map.insert(utf8("销项税额"), {{b2Row, {utf8("销项税额")}, true}});

        map.insert(utf8("其它费_增值税"),
                   {{firstRowSql(QString(Tables::b5j), "合计_增值税", "费用名称=?"), {utf8("总计")}}});
        map.insert(utf8("其它费_含税价"),
                   {{firstRowSql(QString(Tables::b5j), "合计_含税价", "费用名称=?"), {utf8("总计")}}});

        // Project settings of the item (xtbl, kind T).
        const QString setting = firstRowSql(QStringLiteral("xtbl"), "值", "变量=? AND 编号=?");
        const struct {
            const char *name;
            Text code;
        } settings[] = {
            {"调遣运距", Text::DispatchDistance},
            {"总吨位", Text::MachineDispatchTonnage},
            {"设计定员", Text::NewStaff},
            {"新增定员人数", Text::NewStaff},
            {"生产准备费指标", Text::PreparationPerPerson},
        };
        for (const auto &entry : settings)
            map.insert(utf8(entry.name), {{setting, {storedKind(entry.code), storedNumber(entry.code)}}});

        // Optical and electric cable: the two category subtotals of a print table.
        const auto cables = [](QLatin1String table) {
            const QString sql = firstRowSql(QString(table), "合计", "名称=?");
            return QVector<RowLookup> {{sql, {utf8("光缆(小计)")}}, {sql, {utf8("电缆(小计)")}}};
        };
        map.insert(utf8("光电缆费"), cables(Tables::b4j));
        map.insert(utf8("光电缆设备费"), cables(Tables::b4jXY));
        return map;
    }();
    return variables;
}

// "一+一": the first 一 was replaced by the caller, the second stays a name.
QString replaceFirst(QString text, const QString &name, const QString &replacement)
{
    const int at = text.indexOf(name);
    if (at >= 0)
        text.replace(at, name.size(), replacement);
    return text;
}

// The columns a VAT-layout amount is printed in, as a name may ask for one.
enum class AmountColumn { WithoutTax = 0, Vat = 1, WithTax = 2 };

struct ColumnQualifier
{
    const char *text;
    AmountColumn column;
};

const ColumnQualifier columnQualifiers[] = {
    {"(除税价)", AmountColumn::WithoutTax},
    {"(增值税)", AmountColumn::Vat},
    {"(含税价)", AmountColumn::WithTax},
};

// The length of the column qualifier that starts at text[at], 0 for none.
int columnQualifierLength(const QString &text, int at)
{
    for (const ColumnQualifier &qualifier : columnQualifiers) {
        const QString written = utf8(qualifier.text);
        if (QStringView(text).mid(at).startsWith(written))
            return int(written.size());
    }
    return 0;
}

// Splits 工程费(除税价) into its name and column; false for a plain name.
bool splitQualifiedName(const QString &name, QString *base, AmountColumn *column)
{
    for (const ColumnQualifier &qualifier : columnQualifiers) {
        const QString written = utf8(qualifier.text);
        if (name.size() > written.size() && name.endsWith(written)) {
            *base = name.left(name.size() - written.size());
            *column = qualifier.column;
            return true;
        }
    }
    return false;
}

// The part of a fee formula text that counts (see jsgs).
QString countedPart(QString text)
{
    // Leading blanks are no note: a formula typed with a blank in front
    // still counts.
    int start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    text = text.mid(start);
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            text.truncate(i);
            break;
        }
    }
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        text.truncate(slash);
    const int open = text.indexOf(QLatin1Char('['));
    if (open >= 0)
        text = text.mid(open + 1);
    const int close = text.indexOf(QLatin1Char(']'));
    if (close >= 0)
        text.truncate(close);
    return text;
}

} // namespace

FeeFormulas::FeeFormulas(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals)
    : m_ctx(ctx)
    , m_item(itemCode)
    , m_totals(totals)
    , m_engineDispatch(true)
{
}

FeeFormulas::FeeFormulas(const ProjectContext &ctx, const QString &itemCode, FeeTotals &totals,
                         DispatchComputation dispatch)
    : m_ctx(ctx)
    , m_item(itemCode)
    , m_totals(totals)
    , m_dispatch(std::move(dispatch))
{
}

double FeeFormulas::jsgs(const QString &gs, const QVector<FormulaReplacement> &replacements)
{
    QString text = countedPart(gs);
    for (const FormulaReplacement &replacement : replacements) {
        if (!replacement.name.isEmpty())
            text = replaceFirst(text, replacement.name, replacement.text);
    }

    // Names become their values in place; the arithmetic is left to
    // EvaluateFormula.
    QString expression;
    QString pending;
    const auto flushName = [&] {
        if (!pending.isEmpty()) {
            expression += plainDecimal(jsbl(pending));
            pending.clear();
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('(') && !pending.isEmpty()) {
            // 工程费(除税价): the column a name means belongs to the name.
            const int length = columnQualifierLength(text, i);
            if (length > 0) {
                pending += text.mid(i, length);
                i += length - 1;
                continue;
            }
        }
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // A label directly before a number (运价:120) is no variable.
            pending.clear();
            expression += c;
        } else if (c == QChar(0x00D7) || c == QLatin1Char('*')) {   // ×
            flushName();
            expression += QLatin1Char('*');
        } else if (c == QChar(0x5143)) {   // 元
            continue;
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')')
                   || c == QLatin1Char('.')) {
            flushName();
            expression += c;
        } else if (c == QLatin1Char('%')) {
            flushName();
            expression += QStringLiteral("*0.01");
        } else {
            pending += c;
        }
    }
    flushName();

    if (expression.isEmpty())
        return 0;
    double value = 0;
    // A product or a bracket is never one number: reading the text as one
    // first would only fail, and reading it costs as much as evaluating it.
    const bool arithmetic = expression.contains(QLatin1Char('*')) || expression.contains(QLatin1Char('('))
        || expression.contains(QLatin1Char(')'));
    if (!arithmetic && toFiniteNumber(expression, &value))
        return value;
    bool ok = false;
    const QString result = EvaluateFormula(expression, &ok);
    return ok && toFiniteNumber(result, &value) ? value : 0;
}

double FeeFormulas::runDispatchThenRead(int slot)
{
    if (m_engineDispatch) {
        if (!m_dispatchRun) {
            ComputeDispatchTotals(m_ctx, m_item, m_totals);
            m_dispatchPeople = slotValue(FeeTotals::DispatchPeople);
            m_dispatchFeePerPerson = slotValue(FeeTotals::DispatchFeePerPerson);
            m_dispatchRun = true;
        } else {
            m_totals.set(FeeTotals::DispatchPeople, m_dispatchPeople);
            m_totals.set(FeeTotals::DispatchFeePerPerson, m_dispatchFeePerPerson);
        }
    } else if (m_dispatch) {
        m_dispatch(m_totals);
    }
    return slotValue(slot);
}

double FeeFormulas::jsbl(const QString &bl)
{
    if (bl.isEmpty())
        return 0;

    if (bl == QStringLiteral("人工费")) {
        const double labour = slotValue(FeeTotals::LabourFee);
        if (labour != 0)
            m_totals.labourCostSkilledShare = roundHalfAway(slotValue(FeeTotals::SkilledLabourFee) / labour);
        return labour;
    }
    if (bl == QStringLiteral("总工日")) {
        const double days = slotValue(FeeTotals::SkilledDays) + slotValue(FeeTotals::OrdinaryDays);
        if (days != 0)
            m_totals.workdaySkilledShare = roundHalfAway(slotValue(FeeTotals::SkilledDays) / days);
        return days;
    }
    const auto given = m_variables.constFind(bl);
    if (given != m_variables.constEnd())
        return *given;
    QString base;
    AmountColumn column = AmountColumn::WithoutTax;
    if (splitQualifiedName(bl, &base, &column)) {
        if (base == QStringLiteral("工程费"))
            return worksCostColumn(int(column));
        if (base == QStringLiteral("建筑安装工程费") && m_ctx.edition.isVatLayout()) {
            static const char *const columns[] = {"建安费_除税价", "建安费_增值税", "建筑安装工程费"};
            return jsbl(utf8(columns[int(column)]));
        }
        return jsbl(base);
    }
    // The 工程费 a reviewer reads on 表一, in its 除税价 column where there is one.
    if (bl == QStringLiteral("工程费"))
        return worksCostColumn(int(AmountColumn::WithoutTax));
    // Both dispatch names compute first, so a formula reads the same amount
    // whichever of the two it names first (调遣人数×单位调遣费定额×2).
    if (bl == QStringLiteral("单位调遣费定额"))
        return runDispatchThenRead(FeeTotals::DispatchFeePerPerson);
    if (bl == QStringLiteral("调遣人数"))
        return runDispatchThenRead(FeeTotals::DispatchPeople);

    const int slot = FeeTotals::slotOfVariable(bl);
    if (slot >= 0)
        return slotValue(slot);

    const auto lookups = rowVariables().constFind(bl);
    if (lookups != rowVariables().constEnd()) {
        double sum = 0;
        for (const RowLookup &lookup : *lookups)
            sum += lookup.table2 ? table2Row(lookup.params.first().toString())
                                 : itemValue(m_ctx.project, m_item, lookup.sql, lookup.params);
        return sum;
    }

    double value = 0;
    if (toFiniteNumber(bl, &value))
        return value;

    // Any other name is a fee of 表二 (其它, 辅助材料费, …), or nothing.
    return table2Row(bl);
}

double FeeFormulas::worksCostColumn(int column)
{
    if (!m_worksCost) {
        ColumnAmounts cost;
        // A 表一 that cannot be read counts as none: 工程费 is then the
        // building cost and every equipment total.
        worksCost(m_ctx, m_item, m_totals, &cost);
        m_worksCost = std::array<double, 3> {cost.withoutTax, cost.vat, cost.withTax};
    }
    return (*m_worksCost)[size_t(column)];
}

void FeeFormulas::readTable2Rows()
{
    // The first row of each name in the file's order, names compared as
    // their column's NOCASE collation compares them.
    Statement read = m_ctx.project.prepareCached(
        QStringLiteral("SELECT 费用名称, 合计 FROM b2 WHERE 项目编号=? ORDER BY id"));
    read.bindText(1, m_item);
    auto totals = std::make_shared<QHash<QString, double>>();
    while (read.next()) {
        if (read.isNull(0))
            continue;
        const QString key = NoCaseKey(read.text(0));
        if (!totals->contains(key))
            totals->insert(key, number(read.value(1)));
    }
    if (!read.errorString().isEmpty())
        return;
    m_table2Row = [totals](const QString &name) { return totals->value(NoCaseKey(name), 0.0); };
}

double FeeFormulas::table2Row(const QString &name)
{
    if (m_table2Row)
        return m_table2Row(name);
    static const QString b2Row = firstRowSql(QString(Tables::b2), "合计", "费用名称=?");
    return itemValue(m_ctx.project, m_item, b2Row, {name});
}

bool LoadFeeTotals(const Database &project, const QString &itemCode, FeeTotals &totals, QString *error)
{
    QString failure;
    const auto value = [&](const QString &sql, const QVariantList &params, bool *found, QString *failed) {
        return itemValue(project, itemCode, sql, params, found, failed);
    };
    const auto rows = [&](const QString &sql, const QVariantList &params, QString *failed) {
        return itemRows(project, itemCode, sql, params, failed);
    };
    totals.reset();
    const QString grandTotal = utf8("总计");

    const QVector<QVariantList> labour
        = rows(QStringLiteral("SELECT 结算技工, 结算普工 FROM b3j WHERE 项目编号=? AND 项目名称=? ORDER BY id LIMIT 1"),
               {grandTotal}, &failure);
    totals.set(FeeTotals::SkilledDays, labour.isEmpty() ? 0.0 : number(labour.first().value(0)));
    totals.set(FeeTotals::OrdinaryDays, labour.isEmpty() ? 0.0 : number(labour.first().value(1)));

    totals.set(FeeTotals::MachineUse,
               value(firstRowSql(QString(Tables::b3y), "结算合价", "项目名称=?"), {grandTotal}, nullptr, &failure));
    totals.set(FeeTotals::InstrumentUse,
               value(firstRowSql(QString(Tables::b3b), "结算合价", "项目名称=?"), {grandTotal}, nullptr, &failure));

    // Each print table's 总计 goes to the slot its computation publishes to;
    // B4y's is 引进需要安装设备 (15), never 普工费.
    QSet<QString> printTablesRead;
    for (const QString &source : materialSources()) {
        const QString table = printTableForSource(source);
        if (table.isEmpty() || printTablesRead.contains(table.toLower()))
            continue;
        printTablesRead.insert(table.toLower());
        totals.set(feeTotalSlotForSource(source),
                   value(firstRowSql(table, "合计", "名称=?"), {grandTotal}, nullptr, &failure));
    }

    // 表二 as its computation leaves the fee totals: 建筑安装工程费 from the
    // root, or from 建安工程费(含税价) where the item has that row.
    bool withTax = false;
    const double withTaxTotal = value(firstRowSql(QString(Tables::b2), "合计", "费用名称=?"),
                                      {utf8("建安工程费(含税价)")}, &withTax, &failure);
    totals.set(FeeTotals::BuildingAndInstallation,
               withTax ? withTaxTotal
                       : value(QStringLiteral("SELECT 合计 FROM b2 WHERE 项目编号=? AND OPTION=? "
                                              "ORDER BY sort, id LIMIT 1"),
                               {B2Option::Root}, nullptr, &failure));

    // The labour and material fees of 表二, read the way its computation
    // meets them in sort order: 主要材料费 and 技工费 from the first row with an
    // amount; 普工费 as the sum of the rows 成建制普工费, 非成建制普工费 and
    // 普工费 up to and including the first 非成建制普工费; 人工费 from the row
    // its bottom-up pass meets last.
    const QString mainMaterial = utf8("主要材料费");
    const QString skilled = utf8("技工费");
    const QString labourFee = utf8("人工费");
    const QString crewOrdinary = utf8("成建制普工费");
    const QString otherOrdinary = utf8("非成建制普工费");
    const QString ordinary = utf8("普工费");
    const QVector<QVariantList> feeRows
        = rows(QStringLiteral("SELECT 费用名称, 合计 FROM b2 WHERE 项目编号=? AND 费用名称 IN (?, ?, ?, ?, ?) "
                              "ORDER BY sort, id"),
               {mainMaterial, skilled, crewOrdinary, otherOrdinary, ordinary}, &failure);
    double mainMaterialFee = 0, skilledFee = 0, ordinaryFee = 0;
    bool ordinaryClosed = false;
    for (const QVariantList &row : feeRows) {
        const QString name = row.value(0).toString();
        const QVariant amount = row.value(1);
        if (name == mainMaterial && mainMaterialFee == 0) {
            mainMaterialFee = number(amount);
        } else if (name == skilled && skilledFee == 0) {
            skilledFee = number(amount);
        } else if (!ordinaryClosed && (name == crewOrdinary || name == otherOrdinary || name == ordinary)) {
            ordinaryFee += number(amount);
            ordinaryClosed = name == otherOrdinary;
        }
    }
    totals.set(FeeTotals::MainMaterialFee, mainMaterialFee);
    totals.set(FeeTotals::SkilledLabourFee, skilledFee);
    totals.set(FeeTotals::OrdinaryLabourFee, ordinaryFee);
    totals.set(FeeTotals::LabourFee,
               value(QStringLiteral("SELECT 合计 FROM b2 WHERE 项目编号=? AND 费用名称=? "
                                    "ORDER BY OPTION ASC, sort DESC, id DESC LIMIT 1"),
                     {labourFee}, nullptr, &failure));

    totals.set(FeeTotals::OtherCosts,
               value(firstRowSql(QString(Tables::b5j), "合计", "费用名称=?"), {grandTotal}, nullptr, &failure));
    // 表五乙 in RMB only; its foreign-currency total has no slot.
    totals.set(
        FeeTotals::ImportedOtherCosts,
        value(firstRowSql(QString(Tables::b5y), "合计_折合人民币", "费用名称=?"), {grandTotal}, nullptr, &failure));

    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

} // namespace Quadrel
