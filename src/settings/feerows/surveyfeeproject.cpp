/*
 * Holds the two prompt texts and saves the results of the survey and design fee calculator. Its
 * input rows go into xtxx, then the sum of both fees goes into the first 勘察设计费 row of the item's
 * 表五甲, followed by jsb5, all in one transaction.
 */
#include "settings/feerows/surveyfeeproject.h"

#include "platform/numbers/numberformat.h"
#include "engine/table5computation.h"

namespace Quadrel {

QString surveyFeeFaultyMessage()
{
    return QStringLiteral("提示!勘察费或设计费的计算式有错误,未写入表五甲!");
}

QString surveyFeeNoRowMessage()
{
    return QStringLiteral("提示!本单位工程表五甲中没有[勘察设计费],勘察设计费未写入!");
}

namespace {

// Updates the xtxx row named name, and inserts one only when the update touched no row.
bool writeStateRow(Database &project, const QString &name, const QString &text, QString *error)
{
    if (!project.exec(QStringLiteral("UPDATE xtxx SET nr = ? WHERE mc = ?"), {text, name}, error))
        return false;
    if (project.changes() > 0)
        return true;
    return project.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES (?, ?)"), {name, text}, error);
}

} // namespace

bool saveSurveyDesignFee(AppState &state, FeeTotals &totals, const SurveyDesignFee &fees, const QString &typeText,
                         SurveyFeeWrite *outcome, QString *error)
{
    Database &project = state.projectConnection;
    Transaction transaction(project);
    for (const auto &row : fees.savedRows(typeText))
        if (!writeStateRow(project, row.first, row.second, error))
            return false;
    double survey = 0;
    double design = 0;
    // A fee that does not compute still commits the inputs already written. outcome is
    // dereferenced without a check here and below, so it must not be null.
    if (!fees.surveyFee(&survey) || !fees.designFee(&design)) {
        *outcome = SurveyFeeWrite::FaultyFee;
        return transaction.commit(error);
    }
    bool found = false;
    QString why;
    const QVariant id = project.queryValue(
        QStringLiteral("SELECT id FROM B5j WHERE 项目编号 = ? AND 费用名称 = ? ORDER BY id LIMIT 1"),
        {state.currentItemCode, QStringLiteral("勘察设计费")}, &found, &why);
    // why separates a failed query from a missing row; a failure returns before commit.
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    if (!found) {
        *outcome = SurveyFeeWrite::NoFeeRow;
        return transaction.commit(error);
    }
    const QString note = QStringLiteral("勘察费:") + plainDecimal(survey) + QStringLiteral("+设计费:") + plainDecimal(design);
    // With survey 1200 and design 3400, 合计 becomes 4600 and 备注 names both parts.
    if (!project.exec(QStringLiteral("UPDATE B5j SET 备注 = ?, 合计 = ? WHERE id = ?"), {note, survey + design, id},
                      error)
        || !jsb5(state.projectContext(), state.currentItemCode, totals, error))
        return false;
    *outcome = SurveyFeeWrite::Written;
    return transaction.commit(error);
}

} // namespace Quadrel
