#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "settings/surveydesignfee.h"

#include <QString>

namespace Quadrel {

// What the closing of 勘察及设计费计算 did with the fees.
enum class SurveyFeeWrite {
    Written,     // 表五甲's 勘察设计费 holds survey + design fee, 表五甲 computed
    FaultyFee,   // a fee did not compute: 表五甲 left as it was
    NoFeeRow     // the item's 表五甲 has no 勘察设计费 row: nothing to write into
};

// "提示!勘察费或设计费的计算式有错误,未写入表五甲!"
QString surveyFeeFaultyMessage();
// "提示!本单位工程表五甲中没有[勘察设计费],勘察设计费未写入!"
QString surveyFeeNoRowMessage();

// The fee calculator's inputs into the project and its fees into 表五甲 of
// the current item, in one transaction: the six xtxx rows (made when
// missing), then the first 勘察设计费 row: 备注 "勘察费:" + survey + "+设计费:"
// + design with plain decimals, so that the fee formula jsb5 evaluates gives
// back the same sum, 合计 the sum; then jsb5. A faulty fee and a missing row
// still keep the inputs and say so in outcome. False with error when a
// statement failed; the project is then as it was.
bool saveSurveyDesignFee(AppState &state, FeeTotals &totals, const SurveyDesignFee &fees, const QString &typeText,
                         SurveyFeeWrite *outcome, QString *error = nullptr);

} // namespace Quadrel
