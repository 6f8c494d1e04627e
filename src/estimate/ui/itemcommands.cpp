#include "estimate/ui/itemcommands.h"

#include "common/programfolder.h"
#include "common/staleness.h"
#include "estimate/ui/frmys.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "platform/xlsx/workbookmerge.h"
#include "projectfiles/ui/frmtree.h"
#include "reports/outputfiles.h"
#include "reports/reportbatch.h"
#include "reports/reportexport.h"
#include "reports/reportpreparation.h"
#include "reports/ui/frmview.h"
#include "settings/feerows/applysettings.h"
#include "settings/ui/frmset.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QToolButton>

#include <memory>

namespace Quadrel {

ItemCommands::ItemCommands(Frmys &window, AppState &state, Prompter &prompter, FeeTotals &totals)
    : m_window(window), m_state(state), m_prompter(prompter), m_totals(totals)
{
}

void ItemCommands::newUnitItem(const NewUnitItemPreset &preset)
{
    SettingsDialogPreset dialogPreset;
    dialogPreset.mode = preset.mode;
    dialogPreset.page = preset.tab;
    dialogPreset.newItem = true;
    dialogPreset.projectName = preset.projectName;
    dialogPreset.compileDate = preset.compileDate;
    dialogPreset.itemCode = preset.itemCode;
    dialogPreset.itemName = preset.itemName;
    showSettings(dialogPreset);
}

namespace {

// However the settings dialog ends, 表二 is computed again at the next chance.
void markTable2Stale(AppState &state, Prompter &prompter)
{
    QString error;
    if (!Staleness(state.projectConnection).mark(StaleKind::Table2, &error))
        prompter.exclamation(error);
}

} // namespace

void ItemCommands::showSettings(const SettingsDialogPreset &preset)
{
    QString error;
    if (!openProjectLibraryForSettings(m_state, &error)) {
        markTable2Stale(m_state, m_prompter);
        m_prompter.exclamation(error);
        return;
    }
    Frmset dialog(m_state, &m_window);
    dialog.setMode(preset.mode);
    if (!dialog.load(&error)) {
        markTable2Stale(m_state, m_prompter);
        m_prompter.exclamation(error);
        return;
    }
    SettingsModel &model = dialog.model();
    if (preset.newItem) {
        // A new unit item starts from the settings of the item selected
        // before it, with its own code and name still to be typed.
        model.setText(Text::ProjectCode, preset.itemCode);
        model.setText(Text::UnitItemName, preset.itemName);
    }
    if (!preset.projectName.isEmpty())
        model.setText(Text::ConstructionProjectName, preset.projectName);
    if (!preset.compileDate.isEmpty())
        model.setText(Text::CompileDate, preset.compileDate);
    dialog.refresh();
    dialog.setCurrentPage(preset.page);
    dialog.tableToolVisibilityChanged = [this](const QString &tool, bool visible) {
        if (QToolButton *button = m_window.tableTool(tool))
            button->setVisible(visible);
    };
    bool created = false;
    dialog.apply = [this, &created](SettingsModel &edited) {
        SettingsApplyRequest request;
        request.mode = edited.mode();
        request.values = edited.values();
        request.flags = edited.flags();
        request.unifyFileType = edited.unifyFileType();
        request.selectedItemCode = m_window.itemTree()->selectedCode();
        SettingsApplyResult result;
        QString failure;
        if (!ApplySettings(m_state, m_window.itemTree()->items(), m_totals, request, &result, &failure)) {
            if (!failure.isEmpty())
                m_prompter.exclamation(failure);
            return false;
        }
        if (!failure.isEmpty())
            m_prompter.exclamation(failure);
        created = result.newItemCreated;
        m_window.applyStatusTexts(result.statusTexts);
        return true;
    };
    const bool accepted = dialogAccepted(dialog);
    markTable2Stale(m_state, m_prompter);
    if (!accepted)
        return;
    // The tree shows the new item or the new name; the window the rows the
    // settings wrote and computed.
    m_window.itemTree()->reload(m_state.currentItemCode);
    // The report on screen shows the new settings from its first page.
    if (m_state.currentTableKey == QLatin1String("but61"))
        m_state.pageNumber = 1;
    if (created)
        m_window.refreshItem();
    else
        m_window.showComputedTable();
}
void ItemCommands::outputReports(const QStringList &items, const QStringList &reports, bool excel, bool continuous)
{
    ReportBatch batch;
    QString error;
    const auto layout = [&] {
        // The box of the queries goes before anything is printed or written.
        const std::unique_ptr<Canceller> step = m_prompter.cancellableStep(reportQueryStepText());
        return layoutReportBatch(m_state, m_totals, items, reports, continuous, &batch, &error, step.get());
    };
    // The window's own pending computation first: it also drops a row left
    // holding only a code prefix and shows the computed table.
    if (m_window.zjs(&error) && layout()) {
        if (!batch.skipped.isEmpty())
            m_prompter.exclamation(unwrittenReportsMessage(batch.skipped));
        Frmview *view = m_window.reportView();
        if (excel) {
            const MergeFolders where {programFolder(), QCoreApplication::applicationDirPath()};
            const QStringList books = exportReportBatchExcel(batch, m_state.projectPath, where, &error);
            if (!books.isEmpty())
                offerWrittenFiles(m_prompter, books, QFileInfo(books.first()).absolutePath(),
                                  [view](const QString &path) { return view->openFile(path); });
        } else if (!batch.layouts().isEmpty()) {
            view->printLayouts(batch.layouts(), false, printFileTitle(outputBaseName(m_state.projectPath, QString()), {}));
        }
    }
    if (!error.isEmpty())
        m_prompter.exclamation(error);
}

} // namespace Quadrel
