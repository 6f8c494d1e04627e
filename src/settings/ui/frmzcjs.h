#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "settings/feerows/materialfeerates.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace Quadrel {

// Frmzcjs: 材料价格计算费率设置, the transport distance and the four price
// fees of every material category in one grid. Value in, value out: it
// shows the rates it is given and hands back what the grid holds; the
// caller saves them. Cells the settings would not take are read-only.
class Frmzcjs : public QDialog
{
    Q_OBJECT

public:
    explicit Frmzcjs(QWidget *parent = nullptr);

    void setRates(const MaterialFeeRates &rates);
    // The rates as the grid holds them now.
    MaterialFeeRates rates() const;

    // The widgets a test drives. Grid columns: 类别名称, 运距(km), then the
    // four fees in MaterialFeeRates::Fee order; one row per category.
    QTableWidget *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // "材料价格计算费率设置"
    static QString caption();

    static constexpr int NameColumn = 0;
    static constexpr int DistanceColumn = 1;
    static constexpr int FirstFeeColumn = 2;

private:
    void fitToGrid();

    MaterialFeeRates m_rates;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// 材料计算费率设置 for the current item: reads the rates, runs the dialog and,
// after OK, saves them and rebuilds 表四 in one transaction
// (applyMaterialFeeRates). *accepted tells whether OK was pressed. False
// with error when reading or saving failed, which left the project as it
// was; the caller shows it and refreshes the table on view.
bool editMaterialFeeRates(QWidget *parent, AppState &state, FeeTotals &totals, bool *accepted,
                          QString *error = nullptr);

} // namespace Quadrel
