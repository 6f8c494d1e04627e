// The printed 表一 of a computed item: the form numbers the rows cite, the
// equipment without installation inside the total, and 其中外币 only for
// what is paid abroad.
#include "computeproject.h"

#include "common/rowkinds.h"
#include "engine/table1computation.h"
#include "projectfiles/itemsettings.h"
#include "reports/reportexport.h"
#include "reports/reportpreparation.h"
#include "settings/feerows/feerowphases.h"
#include "support/pdftext.h"
#include "support/projectfixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ComputeTest;

namespace {

// Uses EXPECT, so a form that fails to load is still returned and the test goes on with it.
ReportTemplate shippedTable1()
{
    ReportTemplate form;
    QString error;
    EXPECT_TRUE(form.loadFromFile(QuadrelTest::shareDir() + u("/报表文件/表一.qdrt"), &error)) << error.toStdString();
    return form;
}

// indexOf gives -1 for a column that is absent, and row.value(-1) then gives an invalid QVariant,
// so a missing column fails the comparisons rather than crashing.
int columnOf(const ReportData &data, const char *name)
{
    return int(data.columns.indexOf(u(name)));
}

} // namespace

TEST(Table1Form, PrintsFormNumbersTheTotalWithAllEquipmentAndOnlyForeignParts)
{
    struct Case
    {
        const char *label;
        bool imported;
        // The rows as printed, in order: 表格编号 and 费用名称. Each cites the
        // number its form prints: the table settings' 表格编号 after the
        // 专业代号 of the item's 工程类型 (TXL, the settings kept as they came).
        std::vector<std::pair<const char *, const char *>> rows;
        // 总计's amount in RMB without tax, read from its 总价值_人民币 column.
        double total;       // 总计, 除税价
        // An invalid QVariant means the total's 其中外币 must be null, not merely zero.
        QVariant foreign;   // 总计, 其中外币
    };
    const QVariant empty;
    const Case cases[] = {
        // 100,000 + 20,000 + 5,000 of equipment without installation
        // = 125,000 of 工程费; + 3,000 其他费 = 128,000 in 总计. Nothing
        // imported: no foreign currency at all.
        {"domestic",
         false,
         {{"TXL-表二", "建筑安装工程费"},
          {"TXL-表四甲（需安装设备）", "(国内)需要安装的设备"},
          {"TXL-表四甲（不需安装设备）", "(国内)不需安装的设备"},
          {"", "小计(工程费)"},
          {"TXL-表五甲", "工程建设其它费"},
          {"", "小计(工程费+其他费)"},
          {"", "总计"}},
         128000,
         empty},
        // + imported equipment 13,000 (2,000 at 6.5) and 表五乙 650 (100
        // abroad): 128,000 + 13,000 + 650 = 141,650; abroad 2,000 + 100.
        {"imported",
         true,
         {{"TXL-表二", "建筑安装工程费"},
          {"TXL-表四甲（需安装设备）", "(国内)需要安装的设备"},
          {"TXL-表四甲（不需安装设备）", "(国内)不需安装的设备"},
          {"TXL-表四乙（需安装设备）", "(引进)需要安装的设备"},
          {"", "工程费(建筑安装工程费+设备费)"},
          {"TXL-表五甲", "工程建设其它费"},
          {"TXL-表五乙", "引进工程建设其它费"},
          {"", "小计(工程费+其他费)"},
          {"", "总计"}},
         141650,
         2100.0},
    };
    const ReportTemplate form = shippedTable1();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh project for each case, so the rows one case writes never reach the other.
        ComputeProject p;
        ASSERT_TRUE(p.isReady()) << p.errorText().toStdString();
        p.state.vatMode.clear();
        // At 6.5, the 2,000 abroad of imported equipment is the 13,000 set below, and the 100 of
        // 表五乙 is 650.
        p.state.exchangeRate = 6.5;
        // The rows as the settings dialog's OK writes them.
        SettingsValues settings;
        settings.combo(Combo::ContractMode) = u("包工包料");
        settings.combo(Combo::ProjectType) = u("通信线路工程");
        settings.check(Check::DomesticEquipmentInstalled) = settings.check(Check::DomesticEquipmentLoose) = true;
        settings.check(Check::ImportedEquipmentInstalled) = settings.check(Check::ImportedProject) = c.imported;
        QString error;
        // Writes the 表一 rows the settings call for before any totals are set; the imported case
        // adds the 表四乙 and 表五乙 rows.
        ASSERT_TRUE(writeTable1Rows(p.state, settings, p.totals, &error)) << error.toStdString();
        ASSERT_TRUE(storeItemSetting(p.state.projectConnection, p.state.currentItemCode, Combo::ProjectType,
                                     settings.combo(Combo::ProjectType), &error))
            << error.toStdString();
        p.totals.set(FeeTotals::BuildingAndInstallation, 100000);
        p.totals.set(FeeTotals::InstalledEquipment, 20000);
        p.totals.set(FeeTotals::LooseEquipment, 5000);
        p.totals.set(FeeTotals::OtherCosts, 3000);
        if (c.imported) {
            p.totals.set(FeeTotals::ImportedInstalledEquipment, 13000);
            p.totals.set(FeeTotals::ImportedOtherCosts, 650);
            // The 表五乙 total row carries 100 in foreign money and 650 in RMB (100 × 6.5).
            p.insert("B5y", row({{"费用名称", u("总计")}, {"合计_外币", 100}, {"合计_折合人民币", 650},
                                 {"subsort", B5ySubsort::Total}}));
        }
        // jsb1 computes the 表一 rows from these totals at the item's exchange rate.
        ASSERT_TRUE(
            jsb1(p.state.projectContext(), p.state.currentItemCode, p.state.exchangeRate, p.totals, &error))
            << error.toStdString();

        const PreparedReport prepared = prepareReport(p.state, p.totals, form);
        ASSERT_TRUE(prepared.message.isEmpty()) << prepared.message.toStdString();
        const int number = columnOf(prepared.data, "表编号");
        const int name = columnOf(prepared.data, "工程或费用名称");
        const int rmb = columnOf(prepared.data, "总价值_人民币");
        const int foreign = columnOf(prepared.data, "总价值_外币");
        ASSERT_EQ(prepared.data.rows.size(), int(c.rows.size()));
        for (int i = 0; i < prepared.data.rows.size(); ++i) {
            const QVariantList &row = prepared.data.rows.at(i);
            EXPECT_EQ(row.value(number).toString(), u(c.rows[size_t(i)].first)) << i;
            EXPECT_EQ(row.value(name).toString(), u(c.rows[size_t(i)].second)) << i;
        }
        const QVariantList &total = prepared.data.rows.back();
        EXPECT_DOUBLE_EQ(total.value(rmb).toDouble(), c.total);
        EXPECT_EQ(total.value(foreign).isNull(), c.foreign.isNull());
        EXPECT_DOUBLE_EQ(total.value(foreign).toDouble(), c.foreign.toDouble());

        // On paper: the numbers of the forms, none of the codes, and no
        // foreign amount on a domestic row.
        const ReportLayout layout = layoutReport(form, prepared.parameters, prepared.data);
        const QString pdf = reportExportPath(u("工程"), 1, u("表一"), ReportExportKind::Pdf);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pdf).path()));
        ASSERT_TRUE(exportReportFile({u("表一"), layout}, ReportExportKind::Pdf, pdf, &error)) << error.toStdString();
        const QString text = QuadrelTest::pdfText(pdf);
        // The table codes of the rows must not appear anywhere in the printed text; only the form
        // numbers do.
        for (const char *code : {"B2", "B4J", "B4Y", "B5J", "B5Y"})
            EXPECT_FALSE(text.contains(u(code), Qt::CaseInsensitive)) << code << "\n" << text.toStdString();
        QStringList printed;
        for (const ReportLaidPage &page : layout.pages) {
            for (const ReportLaidRow &laid : page.rows) {
                // The second cell prints the cited form number and the last one the foreign
                // amount; a row citing a form other than 表四乙 or 表五乙 must leave the foreign amount
                // empty, and subtotal rows with no number are skipped.
                const QString cited = laid.cells.value(1).text;
                printed << cited;
                const QString abroad = laid.cells.value(laid.cells.size() - 1).text;
                if (!cited.contains(u("表四乙")) && !cited.contains(u("表五乙")) && !cited.isEmpty())
                    EXPECT_TRUE(abroad.isEmpty()) << cited.toStdString() << " " << abroad.toStdString();
            }
        }
        // The equipment without installation is printed as a row of its own, citing its 表四甲 form.
        EXPECT_TRUE(printed.contains(u("TXL-表四甲（不需安装设备）"))) << printed.join(u("|")).toStdString();
    }
}
