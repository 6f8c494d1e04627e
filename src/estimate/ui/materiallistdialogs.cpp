/*
 * Runs the 表四 dialogs from the estimate window. Each command checks the table on screen, runs its
 * dialog, hands the values to an engine function along with the project context, the fee totals
 * and m_state.currentItemCode, reports any error through m_prompter.exclamation, and then shows
 * the table again with showComputedTable or loadbg. The batch commands act on row ids that
 * selectedRowIds reads from the grid's selection. The price-file commands read the model's rows
 * through fieldColumn, which finds a column by field name.
 */
#include "estimate/ui/materiallistdialogs.h"

#include "common/askfilename.h"
#include "common/programfolder.h"
#include "engine/materialcommands.h"
#include "engine/pricefileapply.h"
#include "common/rowkinds.h"
#include "engine/supplementarymaterial.h"
#include "estimate/ui/frmbczc.h"
#include "estimate/ui/frmsort.h"
#include "estimate/ui/frmtycl.h"
#include "estimate/ui/frmygz_xs.h"
#include "estimate/ui/frmys.h"
#include "libraries/pricefile.h"
#include "libraries/pricetable.h"
#include "libraries/ui/frmfindjg.h"
#include "libraries/ui/frmjg.h"
#include "platform/db/database.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "settings/ui/frmzcjs.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace Quadrel {

MaterialListDialogs::MaterialListDialogs(Frmys &window, AppState &state, Prompter &prompter, FileDialogs &dialogs,
                                         FeeTotals &totals)
    : m_window(window), m_state(state), m_prompter(prompter), m_dialogs(dialogs), m_totals(totals)
{
}

bool MaterialListDialogs::onMaterialList() const
{
    // Both checks must hold: the state's current table key is b4 and the view's table name matches
    // Tables::b4. Otherwise the three batch commands return without a message.
    return m_state.currentTableKey == TableKeys::b4 && sameTableName(m_window.currentView().table, Tables::b4);
}

// The block from the upper to the lower selected row, whichever way the
// selection was made.
QVector<qint64> MaterialListDialogs::selectedRowIds() const
{
    // Without a current row the result is empty, even if other cells are selected.
    const QModelIndex current = m_window.grid()->currentIndex();
    if (!current.isValid())
        return {};
    int upper = current.row();
    int lower = current.row();
    // The block always includes the current row and every row between the extremes, selected or
    // not. For example, a current row of 5 with selected rows 2 and 8 gives the ids of rows 2 to
    // 8, which is seven ids.
    for (const QModelIndex &index : m_window.grid()->selectionModel()->selectedIndexes()) {
        upper = qMin(upper, index.row());
        lower = qMax(lower, index.row());
    }
    QVector<qint64> ids;
    for (int row = upper; row <= lower; ++row)
        ids.append(m_window.model().rowId(row).toLongLong());
    return ids;
}

bool MaterialListDialogs::enterSupplementaryMaterial(SupplementaryMaterial *material)
{
    SupplementaryMaterialForm form(m_state.projectContext(), m_state.currentItemCode, m_prompter);
    Frmbczc dialog(form, &m_window);
    dialog.setMaterial(form.opening(m_state.copiedRowMarker));
    const bool accepted = dialogAccepted(dialog);
    // The material is written only on acceptance; on cancel the caller's value is left untouched.
    if (accepted)
        *material = dialog.material();
    return accepted;
}

void MaterialListDialogs::setMaterialSource()
{
    if (!onMaterialList())
        return;
    // The second argument tells the dialog whether the list has any rows.
    Frmtycl dialog(m_prompter, m_window.model().rowCount() > 0, &m_window);
    if (!dialogAccepted(dialog))
        return;
    QString error;
    // The table is shown again whether or not the engine call succeeded.
    if (!Quadrel::setMaterialSource(m_state.projectContext(), m_prompter, m_totals, m_state.currentItemCode,
                                    selectedRowIds(), dialog.source(), &error))
        m_prompter.exclamation(error);
    m_window.showComputedTable();
}

void MaterialListDialogs::sortMaterials()
{
    if (!onMaterialList())
        return;
    Frmsort dialog(m_prompter, &m_window);
    if (!dialogAccepted(dialog))
        return;
    QString error;
    // The sort takes the project connection rather than the project context, and the list is
    // reloaded with loadbg rather than recomputed.
    if (!sortMaterialList(m_state.projectConnection, m_state.currentItemCode, dialog.keys(), &error))
        m_prompter.exclamation(error);
    m_window.loadbg(m_state.currentTableKey);
}

void MaterialListDialogs::setVatRates()
{
    if (!onMaterialList())
        return;
    Frmygz_xs dialog(m_prompter, &m_window);
    if (!dialogAccepted(dialog))
        return;
    QVector<qint64> ids;
    // With all rows chosen, every model row's id is taken in model order; otherwise the selected
    // block is used, which is empty when there is no current row.
    if (dialog.allRows()) {
        for (int row = 0; row < m_window.model().rowCount(); ++row)
            ids.append(m_window.model().rowId(row).toLongLong());
    } else {
        ids = selectedRowIds();
    }
    QString error;
    if (!Quadrel::setVatRates(m_state.projectContext(), m_totals, m_state.currentItemCode, ids, dialog.rate(),
                              &error))
        m_prompter.exclamation(error);
    m_window.showComputedTable();
}

// Price files: 采用信息价 and 选择价格表生成材料.

namespace {

// The grid column showing field, or -1.
int fieldColumn(const SqlTableModel &model, const char *field)
{
    // Matches the query's field names case-insensitively. The first match wins, and -1 is returned
    // when no column shows the field.
    const QVector<GridColumn> &columns = model.query().columns;
    for (int column = 0; column < columns.size(); ++column) {
        if (columns.at(column).field.compare(QString::fromUtf8(field), Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

} // namespace

QVector<ShownMaterial> MaterialListDialogs::shownMaterials() const
{
    const SqlTableModel &model = m_window.model();
    const int code = fieldColumn(model, "材料编号");
    const int name = fieldColumn(model, "名称");
    const int modelSize = fieldColumn(model, "规格程式");
    const int unit = fieldColumn(model, "单位");
    const int price = fieldColumn(model, "单价");
    // A missing column gives an empty string, but a missing price column gives a null QVariant, so
    // no price stays apart from an empty one.
    const auto text = [](const QVariantList &row, int column) {
        return column < 0 ? QString() : row.value(column).toString();
    };
    QVector<ShownMaterial> materials;
    for (const QVariantList &row : m_window.model().rows())
        materials.append({text(row, code), text(row, name), text(row, modelSize), text(row, unit),
                          price < 0 ? QVariant() : row.value(price)});
    return materials;
}

void MaterialListDialogs::adoptMarketPrices()
{
    // For a table without prices, only an info message is shown and no dialog opens.
    if (!pricesTableOf(m_window.currentView().key)) {
        m_prompter.info(tableNotPricedMessage());
        return;
    }
    Frmjg dialog(m_dialogs, m_prompter, programFile(QStringLiteral("价格文件")), &m_window);
    if (!dialogAccepted(dialog))
        return;
    const QString path = dialog.chosenFile();
    // An accepted dialog with no file chosen does nothing.
    if (path.isEmpty())
        return;
    PriceFile file;
    QString error;
    if (!file.open(path, &error)) {
        m_prompter.exclamation(error);
        return;
    }
    MarketPrices prices;
    int updated = 0;
    // The grid's own rows: a list of hundreds of thousands of materials is
    // not copied.
    const ShownPrices shown {m_window.model().rows(), fieldColumn(m_window.model(), "材料编号"),
                             fieldColumn(m_window.model(), "单价")};
    // Reading and applying share one error string. When the read fails, the apply is not run.
    if (!file.readMarketPrices(&prices, &error)
        || !applyMarketPrices(m_state.projectContext(), m_totals, m_state.currentItemCode, prices, shown, &updated,
                              &error)) {
        m_prompter.exclamation(error);
        return;
    }
    // With zero updates there is neither a message nor a reload.
    if (updated == 0)
        return;
    m_prompter.info(pricesUpdatedMessage(updated));
    m_window.loadbg(m_state.currentTableKey);
}

void MaterialListDialogs::replaceFromPriceTable()
{
    // An empty path means the file dialog was cancelled.
    const QString path = AskFileName(m_dialogs, m_prompter, QString(), FileDialogMode::Open, QString(), QStringLiteral("打开价格表"),
                                     QStringLiteral("价格表|*.mdb|"), QStringLiteral("mdb"), QString());
    if (path.isEmpty())
        return;
    QString error;
    const std::unique_ptr<Database> table = openPriceTable(path, &error);
    // A file that cannot be read is said so; one without a 价格表 shows
    // empty lists, as an empty one would.
    if (!table) {
        m_prompter.exclamation(error);
        return;
    }
    // Each replacement is written through the callback while the dialog is still open, and the
    // dialog counts them. The recompute below happens only after it closes.
    Frmfindjg dialog(m_prompter, *table, shownMaterials(),
                     [this](const QString &code, const PriceTableEntry &entry, QString *failure) {
                         return replaceMaterial(m_state.projectContext(), m_state.currentItemCode, code, entry, failure);
                     },
                     &m_window);
    runDialog(dialog);
    // When nothing was replaced, nothing is recomputed or reloaded.
    if (dialog.replacements() == 0)
        return;
    // On failure the error is shown instead of the count, and the table is reloaded in both cases.
    if (!recomputeDomesticPrintTables(m_state.projectContext(), m_totals, m_state.currentItemCode, &error))
        m_prompter.exclamation(error);
    else
        m_prompter.info(pricesUpdatedMessage(dialog.replacements()));
    m_window.loadbg(m_state.currentTableKey);
}

void MaterialListDialogs::editMaterialFeeRates()
{
    // The error and the acceptance are independent, so an error is reported and a reload can still
    // follow if the dialog was accepted.
    bool accepted = false;
    QString error;
    if (!Quadrel::editMaterialFeeRates(&m_window, m_state, m_totals, &accepted, &error))
        m_prompter.exclamation(error);
    if (accepted)
        m_window.loadbg(m_state.currentTableKey);
}
} // namespace Quadrel
