/*
 * Computes the survey fee and the design fee of the 勘察及设计费计算 calculator from the bracket tables of
 * dl.sjk. Every dialog box is kept as text in m_text, with a fault flag and message per box. The
 * survey side is a chain of three steps: a bracket formula on the quantity gives BasePrice, the
 * chosen factors turn it into AdjustedPrice, and the stage percent times the × box gives
 * SurveyFee. The design side evaluates the design base, interpolates the design price from the
 * design table, then evaluates the 13-row sheet, whose last row is DesignFee. All formulas go
 * through the one m_parser, into which computeSheet loads sjf, sfjj and the row amounts as
 * constants; inputs are saved as separator-joined xtxx rows and restored after setTables of the
 * saved type.
 */
#include "settings/surveydesignfee.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"
#include "common/programfolder.h"
#include "platform/numbers/rounding.h"
#include "platform/base/errortext.h"

namespace Quadrel {

namespace {

QString number(double value)
{
    return plainDecimal(value);
}

// The design sheet as a new dialog shows it: 序号, 项目名称, 计算基数, 金额.
QVector<SurveyDesignFee::SheetRow> defaultSheet()
{
    // Rows are numbered by position for the sheet's formulas: computeSheet names the amount of row
    // i+1 f<i+1>, so F3 is the 工程收费基价 row (sfjj) and F4 to F6 are its three coefficients. F7
    // applies them as sum minus count plus one, so 1.1, 1.0 and 1.2 give F3*1.3. Rows without a
    // formula start with their amount, which is why the coefficients default to 1.
    const char *const rows[SurveyDesignFee::SheetRows][4] = {
        {"1", "基本设计收费", "", ""},
        {"1.1", "工程设计收费的计费额", "sjf", ""},
        {"1.2", "工程收费基价", "sfjj", ""},
        {"1.3", "专业调整系数", "", "1"},
        {"1.4", "复杂程度调整系数", "", "1"},
        {"1.5", "附加调整系数", "", "1"},
        {"", "基本设计收费合计", "F3*(F4+F5+F6-3+1)", ""},
        {"2", "其他设计收费", "", ""},
        {"2.1", "非标准设备设计费", "F7*0/100", ""},
        {"2.2", "编制施工图预算费", "F7*0/100", ""},
        {"2.3", "竣工图编制费", "F7*0/100", ""},
        {"", "其他设计收费合计", "F9+F10+F11", ""},
        {"3", "工程设计收费基准价", "F7+F12", ""},
    };
    QVector<SurveyDesignFee::SheetRow> sheet;
    for (const auto &row : rows)
        sheet.append({QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), QString::fromUtf8(row[2]),
                      QString::fromUtf8(row[3]), false});
    return sheet;
}

} // namespace

QString surveyFeeDatabasePath()
{
    return programFile(QStringLiteral("dl.sjk"));
}

QString surveyFeeDatabaseMissingMessage()
{
    return QStringLiteral("对不起,没有找到勘察设计费文件!");
}

QStringList surveyProfessionalTypes()
{
    return {QStringLiteral("1-通信管道及光电缆线路"), QStringLiteral("2-微波卫星及移动通信设备安装")};
}

int surveyProfessionalType(const QString &text)
{
    // Only a number before a dash at position 1 or later counts. "2-微波…" gives 2, while text with
    // no dash, a leading dash or no number before the dash gives 1.
    const int dash = text.indexOf(QLatin1Char('-'));
    bool ok = false;
    const int type = dash > 0 ? text.left(dash).trimmed().toInt(&ok) : 0;
    return ok ? type : 1;
}

QStringList surveyFeeStateNames()
{
    return {QStringLiteral("电力类别"), QStringLiteral("勘察阶段"), QStringLiteral("工程类型"),
            QStringLiteral("设计表"),   QStringLiteral("附加系数"), QStringLiteral("设计数据")};
}

QMap<QString, QString> readSurveyFeeState(const Database &project, QString *error)
{
    QMap<QString, QString> saved;
    const QStringList names = surveyFeeStateNames();
    for (const QVariantList &row :
         project.queryRows(QStringLiteral("SELECT mc, nr FROM xtxx ORDER BY id"), {}, error)) {
        const QString name = row.at(0).toString();
        // Rows come in id order and only the first row of each calculator name is kept, so a later
        // duplicate is ignored; xtxx rows under other names are skipped.
        if (names.contains(name) && !saved.contains(name))
            saved.insert(name, row.at(1).toString());
    }
    return saved;
}

bool readSurveyFeeTables(const Database &db, int type, SurveyFeeTables *out, QString *error)
{
    SurveyFeeTables tables;
    QString why;
    for (const QVariantList &row :
         db.queryRows(QStringLiteral("SELECT id, 等级, 容量, 收费基价 FROM 收费基价 WHERE 电力类型 = ? ORDER BY id"),
                      {type}, &why))
        tables.brackets.append({row.at(0).toLongLong(), row.at(1).toString(), row.at(2).toDouble(),
                                row.at(3).toDouble()});
    // Each query reports into why, which setFirstError passes on to *error; the other tables are
    // still filled with whatever their queries returned.
    setFirstError(error, why);
    for (const QVariantList &row :
         db.queryRows(QStringLiteral("SELECT 计费额, 收费基价 FROM 设计费基价 ORDER BY 计费额"), {}, &why))
        tables.design.append({row.at(0).toDouble(), row.at(1).toDouble()});
    setFirstError(error, why);
    for (const QVariantList &row :
         db.queryRows(QStringLiteral("SELECT 复杂程度, 因素 FROM 复杂程度 WHERE 电力类型 = ? ORDER BY rowid"), {type}, &why))
        tables.grades.append({row.at(0).toString(), row.at(1).toString()});
    setFirstError(error, why);
    for (const QVariantList &row : db.queryRows(
             QStringLiteral("SELECT 选用, 工作内容, 系数, 独立计算, 备注 FROM 附加调整系数表 WHERE 电力类型 = ? ORDER BY rowid"),
             {type}, &why))
        tables.factors.append({row.at(0).toInt() != 0, row.at(1).toString(), number(row.at(2).toDouble()),
                               row.at(3).toInt() != 0, row.at(4).toString()});
    setFirstError(error, why);
    for (const QVariantList &row : db.queryRows(
             QStringLiteral("SELECT InfoName, InfoCost FROM 准备费比例 WHERE 电力类型 = ? ORDER BY rowid"), {type}, &why))
        tables.stages.append({row.at(0).toString(), row.at(1).toDouble()});
    setFirstError(error, why);
    *out = tables;
    // The result is read only from *error, so a caller passing no error string gets true, and *out
    // is written in either case.
    return !error || error->isEmpty();
}

SurveyDesignFee::SurveyDesignFee()
    : m_sheet(defaultSheet())
{
    // Quantity and × start at 1 so the survey chain has numbers before any input; the design base
    // default is a formula for the evaluator set by setBaseEvaluator, and without one it goes to
    // the parser like any other formula.
    m_text[Quantity] = QStringLiteral("1");
    m_text[Multiplier] = QStringLiteral("1");
    m_text[DesignBaseFormula] = QStringLiteral("建筑安装工程费+需要安装设备");
}

void SurveyDesignFee::setTables(int type, const SurveyFeeTables &tables)
{
    m_type = type;
    m_tables = tables;
    // A type with no grades or no stages leaves the choice empty; gradeUnit and stagePercent then
    // give an empty unit and 0.
    m_grade = tables.grades.isEmpty() ? QString() : tables.grades.first().name;
    m_stage = tables.stages.isEmpty() ? QString() : tables.stages.first().name;
}

void SurveyDesignFee::setText(int box, const QString &text)
{
    // Writing a box clears its fault mark, so setValue uses this only for sound values, and
    // restore re-marks the survey value boxes after it.
    m_text[box] = text;
    m_faulty[box] = false;
    m_fault[box].clear();
}

QString SurveyDesignFee::gradeUnit() const
{
    for (const SurveyFeeTables::Grade &grade : m_tables.grades)
        if (grade.name == m_grade)
            return grade.unit;
    return QString();
}

double SurveyDesignFee::stagePercent() const
{
    for (const SurveyFeeTables::Stage &stage : m_tables.stages)
        if (stage.name == m_stage)
            return stage.percent;
    return 0;
}

void SurveyDesignFee::setFactorRow(int row, const SurveyFeeTables::Factor &factor)
{
    // Rows outside the type's factor table are ignored.
    if (row >= 0 && row < m_tables.factors.size())
        m_tables.factors[row] = factor;
}

void SurveyDesignFee::setSheetCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_sheet.size())
        return;
    // Only 计算基数 and 金额 take text; other columns are ignored. An amount typed on a row that has a
    // formula is overwritten by the next computeSheet.
    if (column == 2)
        m_sheet[row].formula = text;
    else if (column == 3)
        m_sheet[row].amount = text;
}

SurveyDesignFee::Value SurveyDesignFee::evaluate(const QString &formula)
{
    Value result;
    if (formula.trimmed().isEmpty()) {
        // An empty formula is what a faulty value box hands on.
        result.fault = QStringLiteral("公式为空");
        return result;
    }
    result.value = m_parser.ParseExpression(formula);
    if (m_parser.hasError()) {
        // The fault names the character position the parser reports, so the window can point at
        // the error.
        result.fault = QStringLiteral("公式错误(第%1个字符): %2")
                           .arg(m_parser.LastErrorPosition())
                           .arg(m_parser.lastError());
        return result;
    }
    result.ok = true;
    return result;
}

void SurveyDesignFee::setValue(int box, const Value &value, const QString &inheritedFault)
{
    // A value is written only when it parsed and its source box is sound, rounded half away from
    // zero to two places (0.125 becomes 0.13). Otherwise the box is emptied and marked, and an
    // upstream fault takes precedence over the parser's message so the user sees where the chain
    // broke.
    if (value.ok && inheritedFault.isEmpty()) {
        setText(box, number(roundHalfAway(value.value, 2)));
        return;
    }
    m_text[box].clear();
    m_faulty[box] = true;
    m_fault[box] = inheritedFault.isEmpty() ? value.fault : inheritedFault;
}

QString SurveyDesignFee::inherited(int box) const
{
    // Empty for a sound box, so passing it to setValue changes nothing for that box.
    return m_faulty.at(box) ? m_fault.at(box) : QString();
}

void SurveyDesignFee::chooseGrade(const QString &grade)
{
    m_grade = grade;
    computeSurvey();
}

void SurveyDesignFee::chooseStage(const QString &stage)
{
    m_stage = stage;
    computeStage();
}

void SurveyDesignFee::setFactor(int row, const SurveyFeeTables::Factor &factor)
{
    setFactorRow(row, factor);
    computeAdjusted();
    computeStage();
}

void SurveyDesignFee::editBox(int box, const QString &text)
{
    setText(box, text);
    // Each case reruns only the steps downstream of the edited box. An edited value box is taken
    // as typed rather than recomputed from its formula; SurveyFee and DesignFee feed nothing here.
    switch (box) {
    case Quantity:
        computeSurvey();
        break;
    case BaseFormula:
        // An edited formula counts at once: its value is what the next step reads.
        setValue(BasePrice, evaluate(text));
        computeAdjusted();
        computeStage();
        break;
    case BasePrice:
        computeAdjusted();
        computeStage();
        break;
    case AdjustedFormula:
        setValue(AdjustedPrice, evaluate(text));
        computeStage();
        break;
    case AdjustedPrice:
        computeStage();
        break;
    case StageFormula:
    // Both feed only the total; computeStage is not rerun, so a typed stage formula stays as
    // typed.
    case Multiplier:
        computeSurveyTotal();
        break;
    case DesignBaseFormula:
        computeDesign();
        break;
    // A typed base skips both its formula and the base evaluator and goes straight to the bracket
    // look-up.
    case DesignBase:
        computeDesignBracket();
        computeDesignPrice();
        break;
    case DesignPriceFormula:
        computeDesignPrice();
        break;
    case DesignPrice:
        computeSheet();
        break;
    default:
        break;
    }
}

void SurveyDesignFee::editSheet(int row, int column, const QString &text)
{
    setSheetCell(row, column, text);
    computeSheet();
}

// The straight line through two brackets, or the price per unit.
QString SurveyDesignFee::bracketFormula(double quantity, const QString &q) const
{
    // Only the brackets of the current grade count, in the id order of the table.
    QVector<SurveyFeeTables::Bracket> rows;
    for (const SurveyFeeTables::Bracket &bracket : m_tables.brackets)
        if (bracket.grade == m_grade)
            rows.append(bracket);
    if (rows.isEmpty())
        return QString();
    const auto perUnit = [&](const SurveyFeeTables::Bracket &b) -> QString { return q + QLatin1Char('*') + number(b.price); };
    const auto line = [&](const SurveyFeeTables::Bracket &lower, const SurveyFeeTables::Bracket &upper) -> QString {
        return QStringLiteral("((") + number(upper.price) + QLatin1Char('-') + number(lower.price) + QStringLiteral(")*(")
               + q + QLatin1Char('-') + number(lower.capacity) + QStringLiteral("))/(") + number(upper.capacity)
               + QLatin1Char('-') + number(lower.capacity) + QStringLiteral(")+") + number(lower.price);
    };
    // The first bracket whose capacity reaches the quantity decides, and consecutive ids mark one
    // schedule. With brackets (id 5, capacity 10, price 100) and (id 6, capacity 20, price 180), a
    // quantity of 15 gives ((180-100)*(15-10))/(20-10)+100 = 140. A quantity of 5 hits the first
    // bracket and is priced per unit, 5*100 = 500; a gap in the ids is priced per unit in the same
    // way.
    for (int i = 0; i < rows.size(); ++i) {
        const SurveyFeeTables::Bracket &b = rows.at(i);
        if (b.capacity < quantity)
            continue;
        // A capacity of -1 is below any quantity above -1, so such a bracket matches here only for
        // a quantity of -1 or less; otherwise it is found after the loop.
        if (b.capacity == -1 || i == 0 || rows.at(i - 1).id != b.id - 1)
            return perUnit(b);
        return line(rows.at(i - 1), b);
    }
    // Above the last bracket: a grade priced per unit stays so; otherwise the
    // line through its last two brackets goes on, so the price keeps rising
    // as the schedule does instead of falling back to the first bracket.
    for (const SurveyFeeTables::Bracket &b : rows)
        if (b.capacity == -1)
            return perUnit(b);
    // A grade with a single bracket has no line to extend and stays priced per unit.
    if (rows.size() < 2)
        return perUnit(rows.first());
    return line(rows.at(rows.size() - 2), rows.last());
}

void SurveyDesignFee::computeSurveyBase()
{
    // A faulty quantity empties the bracket formula and carries its fault, prefixed with 勘察工程量,
    // into BasePrice.
    const Value q = evaluate(m_text[Quantity]);
    if (!q.ok) {
        setText(BaseFormula, QString());
        setValue(BasePrice, q, QStringLiteral("勘察工程量: ") + q.fault);
        return;
    }
    const QString formula = bracketFormula(q.value, number(q.value));
    setText(BaseFormula, formula);
    // When the grade has no brackets, the formula is empty and the base price becomes 0 rather
    // than a fault.
    if (formula.isEmpty()) {
        Value none;
        none.ok = true;
        setValue(BasePrice, none);
        return;
    }
    setValue(BasePrice, evaluate(formula));
}

void SurveyDesignFee::computeAdjusted()
{
    // p is BasePrice as text, so the adjusted formula is built from the shown rounded value. When
    // BasePrice is faulty p is empty, and its inherited fault replaces whatever the parser says
    // about the broken formula.
    const QString p = m_text[BasePrice];
    QStringList combined;
    QStringList separate;
    for (const SurveyFeeTables::Factor &factor : m_tables.factors) {
        if (!factor.chosen)
            continue;
        (factor.separate ? separate : combined).append(factor.factor);
    }
    QString formula;
    // Chosen factors that are not separate combine as p*(sum - count + 1), and each separate one
    // adds p*factor. With p 1000, combined 1.1 and 1.2 and separate 0.3, the formula is
    // 1000*(1.1+1.2-2+1)+1000*0.3 = 1600.
    if (!combined.isEmpty())
        formula = p + QStringLiteral("*(") + combined.join(QLatin1Char('+')) + QLatin1Char('-')
                  + QString::number(combined.size()) + QStringLiteral("+1)");
    for (const QString &d : separate) {
        if (!formula.isEmpty())
            formula += QLatin1Char('+');
        formula += p + QLatin1Char('*') + d;
    }
    // With no factor chosen, the adjusted price is the base price itself.
    if (combined.isEmpty() && separate.isEmpty())
        formula = p;
    setText(AdjustedFormula, formula);
    setValue(AdjustedPrice, evaluate(formula), inherited(BasePrice));
}

void SurveyDesignFee::computeStage()
{
    // The stage percent goes in over 100, for example 1600*3/100 = 48; an unknown stage gives a
    // percent of 0. An emptied × box is put back to 1 so the total does not fail on it.
    setText(StageFormula, m_text[AdjustedPrice] + QLatin1Char('*') + number(stagePercent()) + QStringLiteral("/100"));
    if (m_text[Multiplier].isEmpty())
        m_text[Multiplier] = QStringLiteral("1");
    computeSurveyTotal();
}

void SurveyDesignFee::computeSurveyTotal()
{
    const Value base = evaluate(m_text[StageFormula]);
    const Value times = evaluate(m_text[Multiplier]);
    Value total;
    total.ok = base.ok && times.ok;
    total.value = base.value * times.value;
    // Both operands are evaluated even when one fails. The stage's fault is reported first, and
    // only a sound stage with a bad × box gives the "×: " fault; with 48 and × 2 the fee is 96.
    total.fault = base.ok ? QStringLiteral("×: ") + times.fault : base.fault;
    setValue(SurveyFee, total);
}

void SurveyDesignFee::computeSurvey()
{
    computeSurveyBase();
    computeAdjusted();
    computeStage();
}

void SurveyDesignFee::computeDesign()
{
    Value base;
    // A base evaluator's result is always taken as sound; only the parser path can mark DesignBase
    // faulty.
    if (m_baseEvaluator) {
        base.value = m_baseEvaluator(m_text[DesignBaseFormula]);
        base.ok = true;
    } else {
        base = evaluate(m_text[DesignBaseFormula]);
    }
    setValue(DesignBase, base);
    computeDesignBracket();
    computeDesignPrice();
}

void SurveyDesignFee::computeDesignBracket()
{
    // Cleared first, so a failed look-up leaves no rows marked from an earlier base.
    m_usedDesignRows.clear();
    // A faulty DesignBase empties the price formula, and computeDesignPrice then reports that
    // formula as empty.
    const Value base = evaluate(m_text[DesignBase]);
    if (!base.ok) {
        setText(DesignPriceFormula, QString());
        return;
    }
    const double x = base.value;
    const QString xt = number(x);
    const QVector<SurveyFeeTables::DesignBracket> &rows = m_tables.design;
    const auto line = [&](int i) -> QString {
        const SurveyFeeTables::DesignBracket &lower = rows.at(i - 1);
        const SurveyFeeTables::DesignBracket &upper = rows.at(i);
        m_usedDesignRows = {i - 1, i};
        return QStringLiteral("((") + number(upper.price) + QLatin1Char('-') + number(lower.price) + QStringLiteral(")/(")
               + number(upper.bound) + QLatin1Char('-') + number(lower.bound) + QStringLiteral("))*(") + xt
               + QLatin1Char('-') + number(lower.bound) + QStringLiteral(")+") + number(lower.price);
    };
    const QString firstBracket = xt + QStringLiteral("*4.5/100");
    QString formula;
    int i = 0;
    // The design rows are in ascending 计费额 order (the query's ORDER BY), so i ends at the first
    // bound not below x.
    while (i < rows.size() && rows.at(i).bound < x)
        ++i;
    // An exact bound takes its price as is, and a base below the first bound is charged 4.5 per
    // cent of itself. Between bounds the price is interpolated: with bounds 200 at 10 and 500 at
    // 25, a base of 300 gives ((25-10)/(500-200))*(300-200)+10 = 15.
    if (i < rows.size()) {
        if (rows.at(i).bound == x) {
            m_usedDesignRows = {i};
            formula = number(rows.at(i).price);
        } else if (i == 0) {
            m_usedDesignRows = {0};
            formula = firstBracket;
        } else {
            formula = line(i);
        }
    } else {
        // Beyond the last bound the line through the last two bounds goes on;
        // the formula of an earlier base must not stay standing.
        formula = rows.size() >= 2 ? line(int(rows.size()) - 1) : firstBracket;
    }
    setText(DesignPriceFormula, formula);
}

void SurveyDesignFee::computeDesignPrice()
{
    setValue(DesignPrice, evaluate(m_text[DesignPriceFormula]));
    computeSheet();
}

void SurveyDesignFee::computeSheet()
{
    m_parser.clsConstant();
    // A faulty base defines nothing: the rows that use it fail in turn.
    const Value sjf = evaluate(m_text[DesignBase]);
    if (sjf.ok && !m_faulty[DesignBase])
        m_parser.AddConstant(QStringLiteral("sjf"), sjf.value);
    const Value sfjj = evaluate(m_text[DesignPrice]);
    if (sfjj.ok && !m_faulty[DesignPrice])
        m_parser.AddConstant(QStringLiteral("sfjj"), sfjj.value);
    // Rows are evaluated top to bottom, and a sound amount becomes the constant f<row number> only
    // after its own row. A formula can therefore draw on rows above it; a failed formula empties
    // its amount, defines nothing, and makes the rows that use it fail in turn.
    for (int i = 0; i < m_sheet.size(); ++i) {
        SheetRow &row = m_sheet[i];
        row.faulty = false;
        if (!row.formula.trimmed().isEmpty()) {
            const Value v = evaluate(row.formula);
            row.faulty = !v.ok;
            row.amount = v.ok ? number(roundHalfAway(v.value, 2)) : QString();
        }
        if (row.amount.trimmed().isEmpty())
            continue;
        double amount = 0;
        // A typed amount that is not a finite number marks the row and defines no constant.
        if (!toFiniteNumber(row.amount, &amount)) {
            row.faulty = true;
            continue;
        }
        m_parser.AddConstant(QStringLiteral("f") + QString::number(i + 1), amount);
    }
    // Row 13, 工程设计收费基准价, is the design fee; its fault text is fixed rather than taken from the
    // parser.
    const SheetRow &last = m_sheet.last();
    if (last.faulty || last.amount.trimmed().isEmpty()) {
        m_text[DesignFee].clear();
        m_faulty[DesignFee] = true;
        m_fault[DesignFee] = QStringLiteral("设计费计算表第13行: 公式错误");
    } else {
        setText(DesignFee, last.amount);
    }
}

bool SurveyDesignFee::surveyFee(double *value) const
{
    // A fee counts only when its box is not marked and its text reads as a finite number, so an
    // empty box gives false as well.
    return !m_faulty[SurveyFee] && toFiniteNumber(m_text[SurveyFee], value);
}

bool SurveyDesignFee::designFee(double *value) const
{
    return !m_faulty[DesignFee] && toFiniteNumber(m_text[DesignFee], value);
}

namespace {

// Fields within an entry are split on the fullwidth semicolon and entries on '|', in both
// savedRows and restore.
const QChar fieldSeparator(0xFF1B);   // "；"
const QChar entrySeparator(u'|');

QString checkState(bool ticked)
{
    return ticked ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QVector<QPair<QString, QString>> SurveyDesignFee::savedRows(const QString &typeText) const
{
    QString sheet;
    for (const SheetRow &row : m_sheet)
        sheet += row.formula + fieldSeparator + row.amount + entrySeparator;
    QString factors;
    for (int r = 0; r < m_tables.factors.size(); ++r) {
        const SurveyFeeTables::Factor &f = m_tables.factors.at(r);
        // Only ticked factors are saved, numbered from 1 by table row, so their chosen field is
        // always 1; the 备注 is not saved.
        if (!f.chosen)
            continue;
        factors += QString::number(r + 1) + fieldSeparator + checkState(f.chosen) + fieldSeparator + f.content
                   + fieldSeparator + f.factor + fieldSeparator + checkState(f.separate) + entrySeparator;
    }
    QString boxes;
    // The 13 boxes in Box order, each followed by '|'.
    for (const QString &text : m_text)
        boxes += text + entrySeparator;
    const QStringList names = surveyFeeStateNames();
    // Pairs follow surveyFeeStateNames, which readSurveyFeeState and restore use to find them
    // again.
    return {{names.at(0), typeText}, {names.at(1), m_stage}, {names.at(2), m_grade},
            {names.at(3), sheet},    {names.at(4), factors}, {names.at(5), boxes}};
}

void SurveyDesignFee::restore(const QMap<QString, QString> &saved)
{
    const QStringList names = surveyFeeStateNames();
    // Rows beyond the saved entries keep their current text; a missing 设计表 still splits into one
    // empty entry, which clears row 1.
    const QStringList sheet = saved.value(names.at(3)).split(entrySeparator);
    for (int i = 0; i < m_sheet.size() && i < sheet.size(); ++i) {
        const QStringList parts = sheet.at(i).split(fieldSeparator);
        m_sheet[i].formula = parts.value(0);
        m_sheet[i].amount = parts.value(1);
    }
    if (saved.contains(names.at(2)))
        m_grade = saved.value(names.at(2));
    if (saved.contains(names.at(1)))
        m_stage = saved.value(names.at(1));
    // Only ticked rows are kept, so a row missing from a saved list was not
    // ticked. The 单独计算 marks of the table stay: clearing them would add a
    // separate factor into the combined one the next time it is ticked.
    if (saved.contains(names.at(4))) {
        for (SurveyFeeTables::Factor &factor : m_tables.factors)
            factor.chosen = false;
        // Entry numbers are 1-based rows of the current table, and an entry naming no such row is
        // dropped, which is why setTables of the saved type must come first.
        for (const QString &entry : saved.value(names.at(4)).split(entrySeparator, Qt::SkipEmptyParts)) {
            const QStringList parts = entry.split(fieldSeparator);
            const int row = parts.value(0).toInt() - 1;
            if (row < 0 || row >= m_tables.factors.size())
                continue;
            SurveyFeeTables::Factor &factor = m_tables.factors[row];
            factor.chosen = parts.value(1) == QLatin1String("1");
            factor.content = parts.value(2);
            factor.factor = parts.value(3);
            factor.separate = parts.value(4) == QLatin1String("1");
        }
    }
    if (saved.contains(names.at(5))) {
        // Boxes go in through setText, which clears every fault mark. Only the survey value boxes
        // are marked again below, since openSurveyDesignFee recomputes the design side but not the
        // survey side.
        const QStringList boxes = saved.value(names.at(5)).split(entrySeparator);
        for (int box = 0; box < BoxCount && box < boxes.size(); ++box)
            setText(box, boxes.at(box));
    }
    // A value box saved empty held a faulty formula's value: it stays marked.
    for (int box : {BasePrice, AdjustedPrice, SurveyFee}) {
        double value = 0;
        if (!toFiniteNumber(m_text[box], &value)) {
            m_faulty[box] = true;
            m_fault[box] = QStringLiteral("公式错误");
        }
    }
}

void chooseSurveyProfessionalType(SurveyDesignFee &fees, const Database &sjk, const QString &typeText)
{
    // Read errors are dropped here: a type whose tables fail to load gets whatever rows were read,
    // possibly none.
    const int type = surveyProfessionalType(typeText);
    SurveyFeeTables tables;
    readSurveyFeeTables(sjk, type, &tables);
    fees.setTables(type, tables);
}

QString openSurveyDesignFee(SurveyDesignFee &fees, const Database &sjk, bool projectOpen,
                            const QMap<QString, QString> &saved)
{
    const QString typeName = surveyFeeStateNames().first();
    // Saved inputs are used only with a project open and 电力类别 among them. The order setTables,
    // restore, computeDesign matters: restore needs the saved type's factor rows, and the design
    // chain is rebuilt from the restored boxes.
    if (projectOpen && saved.contains(typeName)) {
        const QString typeText = saved.value(typeName);
        chooseSurveyProfessionalType(fees, sjk, typeText);
        fees.restore(saved);
        fees.computeDesign();
        return typeText;
    }
    const QString typeText = surveyProfessionalTypes().first();
    chooseSurveyProfessionalType(fees, sjk, typeText);
    // Without a project, the boxes keep their constructor defaults and nothing is evaluated.
    if (projectOpen) {
        fees.computeSurvey();
        fees.computeDesign();
    }
    return typeText;
}

} // namespace Quadrel
