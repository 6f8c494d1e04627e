// 材料价格计算费率设置: the grid shows the rates it is given, lets the user
// type only where the settings take the value, and hands back what was
// typed; its OK saves through the material fee rate core.
#include "common/appstate.h"
#include "common/quotalibrary.h"
#include "common/rowkinds.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/projectschema.h"
#include "settings/ui/frmzcjs.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

using Fee = MaterialFeeRates::Fee;

// 光缆 with its freight and subtotal fees in row 1; 电缆 shows the subtotal
// storage rate without taking it.
MaterialFeeRates sampleRates()
{
    MaterialFeeRates rates;
    const char *names[] = {"光缆", "电缆", "钢材及其它", "塑料及塑料制品", "木材及木制品", "水泥及水泥制品", "设备"};
    for (int r = 0; r < MaterialFeeRates::CategoryCount; ++r)
        rates.categories[size_t(r)].name = u(names[r]);
    rates.categories[0].distance = u("150");
    rates.categories[0].rates = {u("1.5"), u("1.1"), u("0.1"), QString()};
    rates.categories[0].editable = {true, true, true, true};
    rates.categories[1].rates = {QString(), u("1.1"), u("0.1"), QString()};
    return rates;
}

bool editable(QTableWidget *grid, int row, int column)
{
    return grid->item(row, column)->flags().testFlag(Qt::ItemIsEditable);
}

// Types text into a cell through its editor, as the user does, and leaves
// the editor open.
void typeInto(Frmzcjs &dialog, int row, int column, const QString &text)
{
    QTableWidget *grid = dialog.grid();
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(editor, nullptr) << row << "," << column;
    ASSERT_NE(editor->validator(), nullptr) << "distances and rates take decimals only";
    editor->setText(text);
}

} // namespace

TEST(Frmzcjs, ShowsTheCategoriesAndLetsOnlyTakenCellsBeEdited)
{
    Frmzcjs dialog;
    dialog.setRates(sampleRates());
    QTableWidget *grid = dialog.grid();
    EXPECT_EQ(dialog.windowTitle(), u("材料价格计算费率设置"));
    ASSERT_EQ(grid->columnCount(), 6);
    ASSERT_EQ(grid->rowCount(), 7);
    const char *titles[] = {"类别名称", "运距(km)", "运杂费(%)", "采购及保管费(%)", "运输保险费(%)", "采购代理服务费(%)"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), u(titles[c]));
    EXPECT_EQ(grid->item(6, Frmzcjs::NameColumn)->text(), u("设备"));
    EXPECT_EQ(grid->item(0, Frmzcjs::DistanceColumn)->text(), u("150"));
    EXPECT_EQ(grid->item(1, Frmzcjs::FirstFeeColumn + Fee::PurchaseStorage)->text(), u("1.1"));

    for (int r = 0; r < 7; ++r) {
        EXPECT_FALSE(editable(grid, r, Frmzcjs::NameColumn));
        EXPECT_TRUE(editable(grid, r, Frmzcjs::DistanceColumn)) << "a missing distance row is created";
        for (int f = 0; f < MaterialFeeRates::FeeCount; ++f)
            EXPECT_EQ(editable(grid, r, Frmzcjs::FirstFeeColumn + f), r == 0) << r << "," << f;
    }
}

TEST(Frmzcjs, WhatIsTypedReachesTheRatesOnOk)
{
    Frmzcjs dialog;
    dialog.setRates(sampleRates());
    typeInto(dialog, 2, Frmzcjs::DistanceColumn, u("80"));
    typeInto(dialog, 0, Frmzcjs::FirstFeeColumn + Fee::Freight, u("2"));
    // A read-only cell changed behind the grid's back is not handed on.
    dialog.grid()->item(1, Frmzcjs::FirstFeeColumn + Fee::PurchaseStorage)->setText(u("9"));
    // OK while the last cell is still open: what it holds counts.
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const MaterialFeeRates rates = dialog.rates();
    EXPECT_EQ(rates.categories[0].rates[Fee::Freight], u("2"));
    EXPECT_EQ(rates.categories[2].distance, u("80"));
    EXPECT_EQ(rates.categories[0].distance, u("150"));
    EXPECT_EQ(rates.categories[1].rates[Fee::PurchaseStorage], u("1.1"));
    EXPECT_EQ(rates.categories[0].rates[Fee::PurchaseStorage], u("1.1"));
}

namespace {

// A version-6 project with a copy of the shipped library and the freight
// rows of 光缆 for the current item T1.
struct RatesProject
{
    RatesProject()
    {
        const QString libraries = home.file(u("定额文件"));
        QDir().mkpath(libraries);
        EXPECT_TRUE(QFile::copy(QuadrelTest::shareDir() + u("/定额文件/db.qdlb"), libraries + u("/db.qdlb")));
        const QString path = home.file(u("rates.qdrp"));
        EXPECT_TRUE(QuadrelTest::createProjectAtVersion(path, u("6")));
        EXPECT_TRUE(openProjectDatabase(state.projectConnection, path));
        EXPECT_TRUE(SelectQuotaLibrary(state, u("db")));
        state.currentItemCode = u("T1");
        for (const QString &source : {Sources::selfPurchased(), Sources::issued()})
            EXPECT_TRUE(state.projectConnection.exec(
                u("INSERT INTO yfset (项目编号, 费用名称, 费率, 材料类别, 来源, subsort) VALUES ('T1', ?, 1.5, ?, ?, 3)"),
                QVariantList {QString((source == Sources::issued() ? u("(局领)") : QString()) + u("光缆运杂费(类小计×1.5%)")),
                              u("光缆"), source}));
    }

    QStringList names()
    {
        QStringList list;
        for (const QVariantList &row :
             state.projectConnection.queryRows(u("SELECT 费用名称 || ':' || 费率 FROM yfset ORDER BY id")))
            list << row.value(0).toString();
        return list;
    }

    TestHome home;
    AppState state;
    FeeTotals totals;
};

} // namespace

TEST(Frmzcjs, OkSavesTheTypedRatesAndCancelWritesNothing)
{
    for (const bool ok : {true, false}) {
        RatesProject p;
        bool accepted = !ok;
        QString error;
        ScriptedDialogs scripts;
        scripts.answer<Frmzcjs>([&](Frmzcjs &dialog) {
            EXPECT_EQ(dialog.grid()->item(0, Frmzcjs::FirstFeeColumn)->text(), u("1.5"));
            typeInto(dialog, 0, Frmzcjs::FirstFeeColumn + Fee::Freight, u("2"));
            (ok ? dialog.okButton() : dialog.cancelButton())->click();
            return dialog.result() == QDialog::Accepted;
        });
        ASSERT_TRUE(editMaterialFeeRates(nullptr, p.state, p.totals, &accepted, &error)) << error.toStdString();
        EXPECT_EQ(accepted, ok);
        const QStringList expected = ok ? QStringList {u("光缆运杂费(类小计×2%):2.0"), u("(局领)光缆运杂费(类小计×2%):2.0")}
                                        : QStringList {u("光缆运杂费(类小计×1.5%):1.5"),
                                                       u("(局领)光缆运杂费(类小计×1.5%):1.5")};
        EXPECT_EQ(p.names(), expected);
    }
}
