#include "settings/feerows/applysettings.h"

#include "common/staleness.h"
#include "common/formula.h"
#include "common/quotalibrary.h"
#include "engine/quotaentry.h"
#include "engine/feeformulas.h"
#include "engine/fullcomputation.h"
#include "engine/materialtables.h"
#include "engine/table2computation.h"
#include "platform/db/database.h"
#include "projectfiles/applyvatrate.h"
#include "projectfiles/itemtree.h"
#include "settings/feerows/feerowphases.h"
#include "settings/settingsmodel.h"

namespace Quadrel {

namespace {


bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The name of an item as the tree shows it, cut at its first line break: a
// name pasted with several lines would otherwise break the tree and the
// reports.
void cutAtLineBreak(QString &text)
{
    const int at = text.indexOf(QStringLiteral("\r\n"));
    if (at >= 0)
        text.truncate(at);
}

// The phases in their order: the 表五甲 bands read 表二's total, and 表二 may
// turn an empty distance into "0", which 表五甲 must then see too.
bool runPhases(AppState &state, FeeTotals &totals, SettingsApplyRequest &request, const QString &taxRate,
               QString *error)
{
    SettingsValues &values = request.values;
    SettingsRebuildFlags &flags = request.flags;
    if (flags[RebuildFlag::Table1] && !writeTable1Rows(state, values, totals, error))
        return false;
    const bool table2Rewritten = flags[RebuildFlag::Table2];
    if (table2Rewritten && !writeTable2Rows(state, values, flags, taxRate, error))
        return false;
    if (flags[RebuildFlag::Table5j]) {
        // The management and supervision bands go by 表二's amount. Freshly
        // written 表二 rows have none yet: compute them on the totals the item's
        // tables give, or a 6,000,000 表二 would be charged at the first band.
        if (table2Rewritten) {
            if (!LoadFeeTotals(state.projectConnection, state.currentItemCode, totals, error)
                || !jsb2(state.projectContext(), state.currentItemCode, totals, error))
                return false;
        }
        if (!writeTable5Rows(state, values, totals, error))
            return false;
    }
    if (flags[RebuildFlag::Table3j] && !writeTable3jRows(state, values, error))
        return false;
    if (flags[RebuildFlag::Table3yb] && !writeTable3ybRows(state, values, error))
        return false;
    if (flags[RebuildFlag::MaterialFees] && !writeMaterialFeeSettings(state, values, error))
        return false;
    return true;
}

} // namespace

bool openProjectLibraryForSettings(AppState &state, QString *error)
{
    if (state.projectLibraryName.isEmpty() || isProjectLibraryOpen(state.libraryConnection, state.projectLibraryName))
        return true;
    return OpenQuotaLibrary(state, state.projectLibraryName, error);
}

QMap<int, QString> settingsStatusTexts(const QString &editionFamily, const SettingsValues &values)
{
    QMap<int, QString> texts;
    if (editionFamily == QStringLiteral("1")) {
        texts.insert(3, values.combo(Combo::ContractorGrade));
        texts.insert(4, values.combo(Combo::ProjectType));
        texts.insert(5, values.combo(Combo::ProjectClass));
        texts.insert(6, values.combo(Combo::RegionAdjustment));
    } else {
        texts.insert(3, values.combo(Combo::RegionAdjustment));
        texts.insert(4, values.text(Text::DispatchDistance) + QStringLiteral("公里"));
        texts.insert(5, values.combo(Combo::ProjectType));
        texts.insert(6, values.combo(Combo::InstallationType));
    }
    return texts;
}

bool ApplySettings(AppState &state, ItemTree &items, FeeTotals &totals, SettingsApplyRequest &request,
                   SettingsApplyResult *result, QString *error)
{
    SettingsApplyResult outcome;
    SettingsValues &values = request.values;
    cutAtLineBreak(values.text(Text::UnitItemName));
    // Whatever the OK does, 表二 is recomputed at the next chance: marked
    // outside the OK's transaction, which a failure rolls back.
    QString marking;
    if (!Staleness(state.projectConnection).mark(StaleKind::Table2, &marking))
        return fail(error, marking);

    const bool newItem = request.mode == SettingsMode::NewItem;
    if (newItem) {
        // The item that is still current is brought up to date before another
        // one takes its place.
        items.runPendingRecomputation();
        if (!items.checkNewItem(values.text(Text::ProjectCode), values.text(Text::UnitItemName), ItemKind::UnitItem))
            return false;
    }
    if (newItem || request.mode == SettingsMode::Import)
        request.flags.setAllTables();
    if (request.mode == SettingsMode::VatUpgrade)
        request.flags[RebuildFlag::Table2] = true;

    const QString taxRate = settingsTaxRate(state);
    const QString previousCode = state.currentItemCode;
    const QString previousName = state.currentItemName;
    FeeTotals computed = totals;

    Transaction projectTransaction(state.projectConnection);
    Transaction libraryTransaction(state.libraryConnection);
    if (!projectTransaction.isActive())
        return fail(error, state.projectConnection.errorString());
    if (!libraryTransaction.isActive())
        return fail(error, state.libraryConnection.errorString());

    auto rollBack = [&](const QString &message) {
        state.currentItemCode = previousCode;
        state.currentItemName = previousName;
        return fail(error, message);
    };

    if (newItem) {
        if (!items.newUnitItem(request.selectedItemCode, values.text(Text::ProjectCode),
                               values.text(Text::UnitItemName)))
            return rollBack(QString());   // the tree has said why
        outcome.newItemCreated = true;
    }
    Staleness staleness(state.projectConnection);
    if (!staleness.mark(StaleKind::Table1, &marking))
        return rollBack(marking);

    const QString unified = request.unifyFileType ? values.combo(Combo::FileType) : QString();
    QString failure;
    // The settings rows first: the fee formulas of the phases read the item's
    // settings (生产准备费指标, 调遣运距, …) and must see this OK's values.
    if (!writeSettingsRows(state.projectConnection, state.currentItemCode, values, unified, &failure)
        || !runPhases(state, computed, request, taxRate, &failure))
        return rollBack(failure);
    outcome.statusTexts = settingsStatusTexts(state.editionFamily, values);

    double rate = 0;
    if (state.isVatLayout() && !taxRate.isEmpty() && toFiniteNumber(taxRate, &rate)
        && !ApplyVatRate(state, state.currentItemCode, rate, &failure))
        return rollBack(failure);

    // Saved again: the 表二 phase may have changed the distance.
    if (!writeSettingsRows(state.projectConnection, state.currentItemCode, values, unified, &failure)
        || !saveSettingsLists(state, values, &failure))
        return rollBack(failure);
    if (!newItem) {
        const QString name = settingsItemName(values);
        if (!values.text(Text::ProjectCode).trimmed().isEmpty() && !values.text(Text::UnitItemName).trimmed().isEmpty()
            && name != state.currentItemName && !items.renameItem(state.currentItemCode, name))
            return rollBack(QString());   // the tree has said why
    }

    if (newItem) {
        outcome.refreshItem = true;
    } else {
        if (request.flags[RebuildFlag::MaterialFees]
            && !rcj(state.projectContext(), state.currentItemCode, computed, &failure))
            return rollBack(failure);
        if (request.flags.anyTable() && request.dialogVisible
            && !jsall(state.projectContext(), state.currentItemCode, state.exchangeRate, computed, &failure))
            return rollBack(failure);
    }

    if (!staleness.mark(StaleKind::Table2, &failure) || !projectTransaction.commit(&failure))
        return rollBack(failure);
    // The lists and the 表二 marks are the library's own: losing them loses
    // no project data, but the user hears of it.
    if (!libraryTransaction.commit(&failure))
        fail(error, failure);
    applySettingsToState(state, values);
    totals = computed;
    if (result)
        *result = outcome;
    return true;
}

} // namespace Quadrel
