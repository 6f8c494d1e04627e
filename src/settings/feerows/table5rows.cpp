#include "settings/feerows/feerowphases.h"

#include "common/formula.h"
#include "platform/numbers/numberformat.h"
#include "platform/numbers/rounding.h"
#include "engine/feeformulas.h"
#include "engine/feeparents.h"
#include "common/rowkinds.h"
#include "platform/base/utf8.h"
#include "feerules/bands.h"
#include "feerules/crewdispatch.h"
#include "feerules/feeratetree.h"
#include "feerules/managementfee.h"

#include <optional>

namespace Quadrel {

namespace {

using Selector = FeeRateTree::Selector;

void fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// A setting typed as a number; anything else is no quantity at all.
std::optional<double> settingNumber(const QString &text)
{
    double value = 0;
    if (toFiniteNumber(text, &value))
        return value;
    return std::nullopt;
}

// A setting bound into a fee formula in place of its variable: a text that
// is no number would break the formula, so it counts as 0.
QString formulaOperand(const QString &text)
{
    const std::optional<double> value = settingNumber(text);
    return value ? plainDecimal(*value) : QStringLiteral("0");
}

QVariant amountOrEmpty(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// 成建制普工 has a dispatch of its own, in the same words.
using Dispatch = CrewDispatch;

// The formulas chosen by the item's quantities for this regeneration.
struct BandFormulas
{
    bool dispatchShown = false;   // 施工调遣里程 given: the dispatch rows carry their texts
    Dispatch crew;                // 技工调遣费
    Dispatch organisedLabour;     // 成建制普工, 通信线路工程 only
    bool organisedLabourShown = false;
    QString management;           // 项目建设管理费 (建设单位管理费 in older trees)
    QString designSupervision;    // 监理费, design stage
    QString constructionSupervision;
    QString qualitySupervision;   // 工程质量监督费
};

bool chooseDispatch(const AppState &state, const FeeRateTree &tree, const SettingsValues &values,
                    BandFormulas &formulas, QString *error)
{
    formulas.dispatchShown = !values.text(Text::DispatchDistance).isEmpty();
    if (!formulas.dispatchShown)
        return true;
    QString failure;
    const QVariant days = state.projectConnection.queryValue(
        QStringLiteral("SELECT SUM(结算技工) FROM b3j WHERE 项目编号=? AND MainSORT=?"),
        {state.currentItemCode, B3jMainSort::Quota}, nullptr, &failure);
    if (!failure.isEmpty()) {
        fail(error, failure);
        return false;
    }
    // Whole days choose the band and stand for n; an item without quota
    // rows has no days and takes the first band.
    const double labourDays = days.isNull() ? 0.0 : roundHalfAway(days.toDouble(), 0);
    const WorkKind kind = workKindOf(values.combo(Combo::ProjectType));
    const double distance = settingNumber(values.text(Text::DispatchDistance)).value_or(0);

    formulas.crew = crewDispatch(tree, kind, labourDays, distance, &failure);

    formulas.organisedLabourShown = values.combo(Combo::ProjectType) == utf8("通信线路工程");
    if (formulas.organisedLabourShown && failure.isEmpty()) {
        // No 成建制 days typed: nobody is dispatched, even though the first
        // band starts at 0.
        const double organisedDays = settingNumber(values.text(Text::OrganisedLabourDays)).value_or(0);
        if (organisedDays > 0)
            formulas.organisedLabour.people =
                tree.bandValue(FeeRateId::OrganisedLabourPeople, Selector::SubIndex2,
                               organisedLabourPeopleBand(organisedDays), organisedDays, &failure);
        if (failure.isEmpty())
            formulas.organisedLabour.feePerPerson =
                tree.bandValue(FeeRateId::OrganisedLabourFeePerPerson, Selector::SubIndex,
                               organisedLabourDistanceBand(distance, true), distance, &failure);
    }
    if (!failure.isEmpty()) {
        fail(error, failure);
        return false;
    }
    return true;
}

// The formulas chosen by the 表二 amount in 万元, as the item's 表二 root
// holds it now, and the quality supervision by 工程类型.
bool chooseAmountFormulas(const AppState &state, const FeeRateTree &tree, const SettingsValues &values,
                          BandFormulas &formulas, QString *error)
{
    QString failure;
    const QVariant root = state.projectConnection.queryValue(
        QStringLiteral("SELECT 合计 FROM b2 WHERE 项目编号=? AND sort=? ORDER BY id LIMIT 1"),
        {state.currentItemCode, 1}, nullptr, &failure);
    const double amount = root.isNull() ? 0.0 : root.toDouble() / 10000;
    const WorkKind kind = workKindOf(values.combo(Combo::ProjectType));

    // A first choice only: 表五甲's computation picks these bands again from
    // the computed 工程费 each time it runs.
    if (failure.isEmpty())
        formulas.management = ManagementFeeTable(tree, state.editionFamily, kind).formulaFor(amount, &failure);
    if (values.check(Check::SupervisionFee) && failure.isEmpty()) {
        formulas.designSupervision
            = SupervisionFeeTable(tree, SupervisionStage::Design, kind).formulaFor(amount, &failure);
        if (failure.isEmpty())
            formulas.constructionSupervision
                = SupervisionFeeTable(tree, SupervisionStage::Construction, kind).formulaFor(amount, &failure);
    }
    // The 计算依据 says which column of 工程费 the fee is charged on.
    if (state.isVatLayout()) {
        for (QString *formula :
             {&formulas.management, &formulas.designSupervision, &formulas.constructionSupervision})
            *formula = withWorksCostColumn(*formula);
    }
    if (failure.isEmpty()) {
        const std::optional<FeeRateRow> found
            = tree.childByName(FeeRateId::QualitySupervision, values.combo(Combo::ProjectType), &failure);
        if (found)
            formulas.qualitySupervision = found->formula;
    }
    if (!failure.isEmpty()) {
        fail(error, failure);
        return false;
    }
    return true;
}

// One row of 表五甲 as the phase writes it. Columns the rules leave alone
// carry the table's own defaults: computed from 备注, a child of the total.
struct Table5Row
{
    QVariant number;        // 序号
    QString name;           // 费用名称
    QString note;           // 备注, the formula the computation reads
    QVariant quantity;      // 数量
    QVariant price;         // 单价
    QVariant total;         // 合计
    bool needed = true;     // NEEDED
    QVariant option;
    int subsort = B5jSubsort::RootChild;
    int sort = 0;
};

} // namespace

bool writeTable5Rows(AppState &state, const SettingsValues &values, FeeTotals &totals, QString *error)
{
    Database &db = state.projectConnection;
    const FeeRateTree tree(state.libraryConnection);
    QString failure;
    const QVector<FeeRateRow> fees = tree.table5Rows(&failure);
    if (!failure.isEmpty()) {
        fail(error, failure);
        return false;
    }
    // A library without 表五甲 fee rows leaves the item's table as it is.
    if (fees.isEmpty())
        return true;

    BandFormulas formulas;
    if (!chooseDispatch(state, tree, values, formulas, error) || !chooseAmountFormulas(state, tree, values, formulas, error))
        return false;

    Transaction transaction(db);
    if (!db.exec(QStringLiteral("DELETE FROM B5j WHERE 项目编号=?"), {state.currentItemCode}, error))
        return false;
    Statement insert = db.prepare(
        QStringLiteral("INSERT INTO B5j (项目编号, 序号, 费用名称, 备注, 数量, 单价, 合计, NEEDED, option, subsort, sort) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        error);
    if (!insert.isValid())
        return false;

    const bool telecomFamily = state.editionFamily.isEmpty();
    const bool familyOne = state.editionFamily == QStringLiteral("1");
    const QString stagePrefixes[] = {QStringLiteral("(1)"), QStringLiteral("(2)")};
    FeeFormulas feeFormulas(state.projectContext(), state.currentItemCode, totals);
    int number = 0;
    int sort = 1;
    int previousSort = 0;
    int stageParent = 0;
    // 生产准备费 stands below 总计 and outside it, as the rules list it: it
    // is written last, numbered after every fee the total counts.
    std::optional<Table5Row> preparation;
    const auto write = [&](const Table5Row &out) {
        insert.reset();
        insert.bindAll({state.currentItemCode, out.number, out.name, out.note, out.quantity, out.price, out.total,
                        out.needed ? 1 : 0, out.option, out.subsort, out.sort});
        return insert.exec(error);
    };
    for (int i = 0; i < fees.size(); ++i) {
        const FeeRateRow &fee = fees.at(i);
        Table5Row out;
        if (i == 0) {
            out.name = utf8("总计");
            out.option = B5jOption::Root;
            out.subsort = B5jSubsort::NotCounted;
            out.sort = int(fees.size()) + 1;
            out.note = fee.formula;
            ++number;
        } else {
            out.number = QString::number(number);
            out.name = fee.name;
            out.sort = sort++;
            out.note = fee.formula;
            bool numbered = true;
            const auto stageRow = [&](int stage, const QString &note) {
                out.number = QVariant();
                out.name = stagePrefixes[stage] + fee.name;
                out.note = note;
                out.option = B5jOption::Stage;
                if (stage == 0)
                    stageParent = previousSort;
                out.subsort = stageParent;
                numbered = false;
            };
            if (fee.name == utf8("生产准备费")) {
                // This OK's staff count and index, not the rows saved before it.
                out.total = textAfterZero(values.text(Text::NewStaff)) ? feeFormulas.jsgs(
                                fee.formula,
                                {{utf8("新增定员人数"), formulaOperand(values.text(Text::NewStaff))},
                                 {utf8("设计定员"), formulaOperand(values.text(Text::NewStaff))},
                                 {utf8("生产准备费指标"), formulaOperand(values.text(Text::PreparationPerPerson))}})
                                                                       : 0.0;
                out.needed = false;
                out.subsort = B5jSubsort::NotCounted;
                out.sort = int(fees.size()) + 2;
                --sort;
                preparation = out;
                continue;
            } else if (fee.name == utf8("大型施工机械调遣费")) {
                // The longer name goes first: 总吨位 is part of it.
                out.total
                    = values.text(Text::MachineDispatchTonnage).isEmpty()
                          ? 0.0
                          : feeFormulas.jsgs(
                              fee.formula, {{utf8("大型施工机械调遣总吨位"),
                                             formulaOperand(values.text(Text::MachineDispatchTonnage))},
                                            {utf8("总吨位"), formulaOperand(values.text(Text::MachineDispatchTonnage))},
                                            {utf8("调遣里程"), formulaOperand(values.text(Text::DispatchDistance))},
                                            {utf8("调遣运距"), formulaOperand(values.text(Text::DispatchDistance))}});
                out.needed = false;
            } else if (fee.name == utf8("技工调遣费")) {
                stageRow(0, formulas.dispatchShown ? formulas.crew.text(true) : QString());
                if (formulas.dispatchShown) {
                    out.quantity = amountOrEmpty(formulas.crew.people);
                    out.price = amountOrEmpty(formulas.crew.feePerPerson);
                }
            } else if (fee.name == utf8("成建制普工")) {
                const bool shown = formulas.dispatchShown && formulas.organisedLabourShown;
                stageRow(1, shown ? formulas.organisedLabour.text(false) : QString());
                if (shown) {
                    out.quantity = amountOrEmpty(formulas.organisedLabour.people);
                    out.price = amountOrEmpty(formulas.organisedLabour.feePerPerson);
                }
            } else if (fee.name == utf8("设计阶段(含设计招标)")) {
                stageRow(0, formulas.designSupervision);
            } else if (fee.name == utf8("施工(含施工招标)及保修阶段")) {
                stageRow(1, formulas.constructionSupervision);
            } else if (fee.name == utf8("项目建设管理费") || fee.name == utf8("建设单位管理费")) {
                // 项目建设管理费 since the 2016 rules; older trees keep the old name.
                // The oldest rules charge half without a project office of
                // the owner's own; an empty formula stays empty.
                out.note = formulas.management;
                if (familyOne && !values.check(Check::PreparatoryOffice) && !out.note.isEmpty())
                    out.note += utf8("×50%");
            } else if (fee.name == utf8("工程质量监督费")) {
                out.note = formulas.qualitySupervision;
                if (!telecomFamily) {
                    // Listed within the fee above it, not numbered nor counted.
                    out.number = QVariant();
                    out.name = utf8("其中:") + fee.name;
                    out.subsort = B5jSubsort::NotCounted;
                    numbered = false;
                }
            }
            if (numbered)
                ++number;
        }
        previousSort = out.sort;
        if (!write(out))
            return false;
    }
    if (preparation) {
        preparation->number = QString::number(number);
        if (!write(*preparation))
            return false;
    }
    if (!sjfyb(state.projectConnection, FeeParentScope::Table5j, state.currentItemCode, error))
        return false;
    return transaction.commit(error);
}

} // namespace Quadrel
