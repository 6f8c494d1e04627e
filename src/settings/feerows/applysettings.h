#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "settings/settingsvalues.h"

#include <QMap>
#include <QString>

namespace Quadrel {

class ItemTree;

// What the settings' OK works on: the dialog's values, its mode (the caption:
// "新建工程", "工程属性", "升级营改增取费", "导入工程" or the design caption
// "工程设置") and the rebuild flags its changes set.
struct SettingsApplyRequest
{
    SettingsMode mode = SettingsMode::Design;
    SettingsValues values;
    SettingsRebuildFlags flags;
    bool unifyFileType = false;   // 统一设置: C13 into every item
    bool dialogVisible = true;    // false when the converters press OK from code
    QString selectedItemCode;     // the node selected in the item tree (新建工程)
};

struct SettingsApplyResult
{
    bool newItemCreated = false;
    // The estimate window refreshes itself for the current item (loadfile "").
    bool refreshItem = false;
    // The status bar tools text3 … text6 by number.
    QMap<int, QString> statusTexts;
};

// ApplySettings: the settings' OK. For a new unit item the checks come
// first (a message, false and nothing written when one fails: the dialog
// stays open). Then, in one transaction on the project (and one on the
// library for its lists and the 表二 marks): the settings rows, the
// phases the flags ask for, the VAT rates, the item's new name, and for an
// existing item 表四 (after the material fee settings) and the full
// computation. A failure rolls everything back and returns the message.
// Whatever happens, 表二 is stale afterwards (StaleKind::Table2), as after Cancel.
bool ApplySettings(AppState &state, ItemTree &items, FeeTotals &totals, SettingsApplyRequest &request,
                   SettingsApplyResult *result, QString *error = nullptr);

// The settings of an item are those of its own library: the dialog opens
// the project's library unless that very file is open (a library of
// another name is not the project's, wherever it lies). False with the
// message when it cannot be opened; the library open before stays.
bool openProjectLibraryForSettings(AppState &state, QString *error = nullptr);

// The status texts of a settings OK: in the oldest family 资质, 工程类型,
// 工程类别 and 施工地区; in the others 施工地区, the distance, 工程类型 and
// 设备安装类型.
QMap<int, QString> settingsStatusTexts(const QString &editionFamily, const SettingsValues &values);

} // namespace Quadrel
