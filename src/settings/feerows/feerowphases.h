#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "settings/settingsvalues.h"

#include <QString>

namespace Quadrel {

// The phases of the settings' OK. Each replaces the generated rows of one
// table of the current item (CurrentItemCode) from the values of this OK and
// the fee-rate tree of the open library. They run inside the OK's
// transaction on the project: a statement that fails ends the phase with
// false and the database's message, and the OK rolls everything back. A
// library row that is missing is no failure: the row that needed it gets an
// empty formula or is left out.

// 表一 (rebuild flag 0). totals serve the 生产准备费 formula.
bool writeTable1Rows(AppState &state, const SettingsValues &values, FeeTotals &totals, QString *error = nullptr);

// 表二 (flag 1). taxRate is the text of the library's 税金 rate. An empty
// 施工调遣里程 (T4) becomes "0", which is a change of T4: values and flags
// (表二 and 表五甲) follow. Marks the shown rows in the library (sc2).
bool writeTable2Rows(AppState &state, SettingsValues &values, SettingsRebuildFlags &flags, const QString &taxRate,
                     QString *error = nullptr);

// 表五甲 (flag 5). Bands by the 表二 amount read the 表二 root's 合计 as it
// stands in the project; totals serve the formulas bound to the settings.
bool writeTable5Rows(AppState &state, const SettingsValues &values, FeeTotals &totals, QString *error = nullptr);

// The structure rows of 表三甲 (flag 2) and of 表三乙 and 表三丙 (flag 3).
bool writeTable3jRows(AppState &state, const SettingsValues &values, QString *error = nullptr);
bool writeTable3ybRows(AppState &state, const SettingsValues &values, QString *error = nullptr);

// The material fee settings yfset (flag 4).
bool writeMaterialFeeSettings(AppState &state, const SettingsValues &values, QString *error = nullptr);

// The library's 税金 rate as the phases write it into formulas: "0" when the
// tree has no 税金 row, empty when its 费率 is empty.
QString settingsTaxRate(const AppState &state);

} // namespace Quadrel
