#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "projectfiles/settingcodes.h"

#include <QString>
#include <QStringList>

namespace Quadrel {

class Frmys;
class Prompter;
struct NewUnitItemPreset;

// How the settings dialog opens: its mode (caption), page and, for a new
// unit item or a new project, the texts it starts from.
struct SettingsDialogPreset
{
    SettingsMode mode = SettingsMode::Design;
    int page = 0;
    bool newItem = false;
    QString itemCode;       // 项目编号
    QString itemName;       // 单项工程名称
    QString projectName;    // 建设项目名称; empty keeps the item's
    QString compileDate;    // 编制日期; empty keeps the item's
};

// What the item tree asks of the estimate window: the settings dialog
// (Frmset) of the current item or of a new unit item, whose OK regenerates
// and computes what changed, and the batch output of the ticked items'
// reports.
class ItemCommands
{
public:
    ItemCommands(Frmys &window, AppState &state, Prompter &prompter, FeeTotals &totals);

    void showSettings(const SettingsDialogPreset &preset);
    void newUnitItem(const NewUnitItemPreset &preset);
    // The reports ticked in the report pane for the items ticked in the
    // tree: printed as one job as the report pane prints (the print dialog
    // when no default printer takes it), or one merged workbook per item
    // in 我的工程, named and offered as every export is. Reports left out
    // are named first.
    void outputReports(const QStringList &items, const QStringList &reports, bool excel, bool continuous);

private:
    Frmys &m_window;
    AppState &m_state;
    Prompter &m_prompter;
    FeeTotals &m_totals;
};

} // namespace Quadrel
