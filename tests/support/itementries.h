#pragma once

#include "estimate/ui/frmhs.h"
#include "estimate/ui/frmtycl.h"
#include "estimate/ui/frmys.h"
#include "estimate/ui/librarypanel.h"
#include "platform/grid/sqltablemodel.h"
#include "platform/ui/widgets/dialogrunner.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <initializer_list>

namespace QuadrelTest {

// What a user enters into an item through the estimate window: a library
// code and the quantity typed for it.
struct Entry
{
    const char *code;
    const char *quantity;
};

// Quotas double-clicked in the library panel, each quantity typed into the
// quantity dialog.
inline void enterQuotas(Quadrel::Frmys *window, std::initializer_list<Entry> quotas)
{
    Quadrel::ScriptedDialogs scripts;
    window->openTableBand(QStringLiteral("but3"));
    for (const Entry &quota : quotas) {
        scripts.answer<Quadrel::Frmhs>([&quota](Quadrel::Frmhs &d) {
            d.quantityBox()->setText(QString::fromUtf8(quota.quantity));
            d.okButton()->click();
            return true;
        });
        emit window->libraryPanel()->quotaActivated(QString::fromUtf8(quota.code));
    }
}

// The grid row whose code column (1) holds code; -1 without one.
inline int rowOfCode(Quadrel::Frmys *window, const char *code)
{
    const Quadrel::SqlTableModel &model = window->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 1).data().toString() == QString::fromUtf8(code))
            return row;
    }
    return -1;
}

// A library material taken into 表四's list, its quantity typed, then given
// a source through 统一设置材料来源 (the option's place in the dialog's list).
inline void enterEquipment(Quadrel::Frmys *window, const Entry &material, int sourceOption)
{
    Quadrel::ScriptedDialogs scripts;
    window->clickTableTool(QStringLiteral("but41"));
    window->addh(QString::fromUtf8(material.code), Quadrel::EntryMode::ListMaterial);
    const int row = rowOfCode(window, material.code);
    ASSERT_GE(row, 0) << material.code;
    QTableView *grid = window->grid();
    ASSERT_TRUE(window->model().setData(window->model().index(row, grid->currentIndex().column()),
                                        QString::fromUtf8(material.quantity)))
        << material.code;
    grid->setCurrentIndex(window->model().index(row, 1));
    grid->selectionModel()->select(window->model().index(row, 1), QItemSelectionModel::ClearAndSelect);
    scripts.answer<Quadrel::Frmtycl>([sourceOption](Quadrel::Frmtycl &dialog) {
        dialog.option(sourceOption)->setChecked(true);
        dialog.okButton()->click();
        return dialog.result() == QDialog::Accepted;
    });
    window->setMaterialSource();
}

} // namespace QuadrelTest
