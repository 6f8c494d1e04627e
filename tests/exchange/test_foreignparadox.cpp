// 盛发通信 projects converted from their Paradox table: the table written
// with pxlib, the settings of the project row, the labour and where each
// material goes, and the whole command from the file dialog on.
#include "conversionfixture.h"

#include "engine/feetotals.h"
#include "engine/fullcomputation.h"
#include "exchange/foreignconversion.h"
#include "exchange/foreignparadox.h"
#include "platform/tables/tablesource.h"
#include "settings/settingsmodel.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ConversionTest;

namespace {

// Each test writes sample rows to a table file under its home, reads the file back through the
// generic table source, and parses the result into a ForeignProject. settingsOf applies the
// project row to a settings model, and lists keeps that model's combo lists for the expectations.
class ParadoxConversion : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(h.seeded); }

    // Every call without a name writes the same file; the default name is also what the command
    // test's project is named after.
    QString writeTable(const std::vector<ShengfaRow> &rows, const QString &name = u("盛发样例.db"))
    {
        const QString path = h.home.file(name);
        QString error;
        EXPECT_TRUE(writeShengfaTable(path, rows, &error)) << qPrintable(error);
        return path;
    }

    // Opens the file by path and reads its first table. When the open fails, the && keeps
    // readTable from running on a null source, and an empty TableData is returned.
    TableData readBack(const QString &path)
    {
        QString error;
        TableData table;
        std::unique_ptr<TableSource> source = openTableSource(path, &error);
        EXPECT_TRUE(source && source->readTable(0, &table, &error)) << qPrintable(error);
        return table;
    }

    // 盛发样例 is passed as the title, which the unit item's name falls back to.
    ForeignProject read(const std::vector<ShengfaRow> &rows)
    {
        ForeignProject project;
        QString error;
        EXPECT_TRUE(readForeignParadoxProject(readBack(writeTable(rows)), u("盛发样例"), &project, &error))
            << qPrintable(error);
        return project;
    }

    // The settings the project row gives, on a model of an item without rows.
    SettingsValues settingsOf(const ShengfaRow &changes, SettingsValues *before = nullptr)
    {
        // rows[1] is the project row, whose 项目名称 is 市区光缆工程; changes overwrite its keys.
        std::vector<ShengfaRow> rows = shengfaRows();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            rows[1].insert(it.key(), it.value());
        ForeignProject project = read(rows);
        // A blank project is opened only when none is open yet, so repeated calls in one test
        // reuse it.
        EXPECT_TRUE(h.state.projectConnection.isOpen() || h.openBlankProject(u("设置")));
        // The defaults are read before the settings are applied, so tests can compare the controls
        // the row leaves alone.
        if (before)
            *before = h.defaults(u("SF01"));
        h.state.currentItemCode = u("SF01");
        SettingsModel model(h.state);
        EXPECT_TRUE(model.load());
        // The first unit item's settings apply the project row onto this model.
        project.singles.at(0).units.at(0).settings(model);
        // In the same order as the field comment: lists[0] is entry 4 and lists[4] is entry 13.
        lists = {model.comboItems(4), model.comboItems(6), model.comboItems(7), model.comboItems(8),
                 model.comboItems(13)};
        return model.values();
    }

    // Runs the SQL and joins the cells of a row with spaces and the rows with '|'. Doubles go
    // through QString::number, so 4.0 prints as 4 and 7.92 stays 7.92.
    QString field(const char *sql)
    {
        QStringList values;
        for (const QVariantList &row : h.rows(QString::fromUtf8(sql))) {
            QStringList cells;
            for (const QVariant &cell : row)
                cells << (cell.typeId() == QMetaType::Double ? QString::number(cell.toDouble()) : cell.toString());
            values << cells.join(u(" "));
        }
        return values.join(u("|"));
    }

    ConversionHome h;
    // comboItems 4, 6, 7, 8 and 13 of the last model.
    std::vector<QStringList> lists;
};

} // namespace

TEST_F(ParadoxConversion, GeneratedTableReadsBackWithItsChineseTextAndNumbers)
{
    const TableData table = readBack(writeTable(shengfaRows()));
    EXPECT_EQ(table.columns, shengfaColumns());
    ASSERT_EQ(table.rows.size(), shengfaRows().size());
    const int name = int(table.columns.indexOf(u("项目名称")));
    const int discount = int(table.columns.indexOf(u("jjjc")));
    EXPECT_EQ(table.rows[1].value(name), u("市区光缆工程"));
    // The project row leaves jjjc empty, while the last row holds −0.05 as text.
    EXPECT_EQ(table.rows[1].value(discount), QString());
    EXPECT_EQ(table.rows.back().value(discount), u("-0.05"));
}

TEST_F(ParadoxConversion, NoProjectRowIsRefused)
{
    std::vector<ShengfaRow> rows = shengfaRows();
    // Removing rows 1 and 2 leaves no project row.
    rows.erase(rows.begin() + 1, rows.begin() + 3);
    ForeignProject project;
    QString error;
    EXPECT_FALSE(readForeignParadoxProject(readBack(writeTable(rows)), u("盛发样例"), &project, &error));
    EXPECT_EQ(error, u("对不起！没有发现相关工程或文件被打开！"));
}

TEST_F(ParadoxConversion, TheUnitItemCarriesItsCodeFromTheStart)
{
    struct Case
    {
        const char *code;
        const char *name;
        const char *unit;
        const char *t2;
    };
    // A code without a name gives the unit [code]title; a name without a code gives [0001]name. t2
    // is the same name without the bracket.
    const Case cases[] = {
        {"SF01", "", "[SF01]盛发样例", "盛发样例"},
        {"", "主干光缆", "[0001]主干光缆", "主干光缆"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        // settingsOf and read() each get the same two changes, one for the settings and one for
        // the tree.
        const SettingsValues v = settingsOf({{u("b2fymc"), u(c.code)}, {u("工程名称"), u(c.name)}});
        std::vector<ShengfaRow> rows = shengfaRows();
        rows[1].insert(u("b2fymc"), u(c.code));
        rows[1].insert(u("工程名称"), u(c.name));
        const ForeignProject project = read(rows);
        ASSERT_EQ(project.singles.size(), 1u);
        EXPECT_EQ(project.singles[0].name, u("市区光缆工程"));
        EXPECT_EQ(project.singles[0].units.at(0).name, u(c.unit));
        EXPECT_EQ(v.text(Text::UnitItemName), u(c.t2));
    }
}

TEST_F(ParadoxConversion, SettingsFollowTheProjectRow)
{
    SettingsValues before;
    const SettingsValues v = settingsOf({}, &before);
    EXPECT_EQ(v.text(Text::ProjectCode), u("SF01"));
    EXPECT_EQ(v.text(Text::ConstructionProjectName), u("市区光缆工程"));
    // Letters pick list entries: b the second 文件类型, c the third 资质.
    EXPECT_EQ(v.combo(Combo::FileType), lists[4].value(1));
    EXPECT_EQ(v.combo(Combo::ContractorGrade), lists[0].value(2));
    EXPECT_EQ(v.combo(Combo::ProjectClass), lists[1].value(0));
    // This entry is checked by its text, not by its place in a list.
    EXPECT_EQ(v.combo(Combo::ProjectType), u("通信线路工程"));
    EXPECT_EQ(v.text(Text::DispatchDistance), u("120"));
    EXPECT_TRUE(v.o2[0]);
    EXPECT_TRUE(v.o1[0]);
    // "n" ticks the three boxes of a fee, anything else clears them.
    EXPECT_TRUE(v.check(Check::MainSupplyFee) && v.check(Check::IssuedSupplyFee) && v.check(Check::ToolsSupplyFee));
    EXPECT_FALSE(v.check(Check::MainFreight) || v.check(Check::IssuedFreight) || v.check(Check::ToolsFreight));
    EXPECT_TRUE(v.check(Check::MainInsurance) && v.check(Check::IssuedInsurance) && v.check(Check::ToolsInsurance));
    EXPECT_FALSE(v.check(Check::MainPurchaseStorage) || v.check(Check::IssuedPurchaseStorage) || v.check(Check::ToolsPurchaseStorage));
    EXPECT_TRUE(v.check(Check::SmallLabourAdjustment));
    EXPECT_FALSE(v.check(Check::ReserveFee));
    EXPECT_TRUE(v.check(Check::SupervisionFee));
    EXPECT_FALSE(v.check(Check::NewTechnologyTraining));
    EXPECT_TRUE(v.check(Check::CablesAsEquipment));
    EXPECT_EQ(v.text(Text::MachineDispatchTonnage), u("12"));
    // 外币 0 leaves the rate.
    EXPECT_EQ(v.text(Text::ExchangeRate), before.text(Text::ExchangeRate));
    // jjjc −0.05: 100 × 0.05 = 5 in both discounts.
    EXPECT_EQ(v.text(Text::Table3jDiscount), u("5"));
    EXPECT_EQ(v.text(Text::Table3yDiscount), u("5"));
}

TEST_F(ParadoxConversion, AreaByTheSpecialAreaClass)
{
    SettingsValues before;
    settingsOf({}, &before);
    // lists[2] and lists[3] are combo lists 7 and 8, the region and the altitude.
    const QStringList regions = lists[2];
    const QStringList heights = lists[3];
    // With at least three regions, the last one differs from regions.at(1), which 高原 picks.
    ASSERT_GT(regions.size(), 2);
    ASSERT_FALSE(heights.isEmpty());
    const QString height = heights.last();
    const QString region = regions.last();

    struct Case
    {
        QString ordinary;
        QString special;
        QString c7;
        QString c8;
        bool k22;
    };
    const Case cases[] = {
        // An ordinary area leaves the controls, whatever the class says.
        {u("y"), u("高原地区 ") + height, before.combo(Combo::RegionAdjustment), before.combo(Combo::Altitude), before.check(Check::SpecialAreaFee)},
        // 高原: the second region, and the height the class names.
        {u("n"), u("高原地区 ") + height, regions.at(1), height, true},
        // Another special area: the region the class names.
        {u("n"), region, region, before.combo(Combo::Altitude), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.ordinary + u(" ") + c.special));
        // Each case sets both columns of the project row, and the settings come from a fresh
        // model.
        const SettingsValues v = settingsOf({{u("普通地区"), c.ordinary}, {u("特殊地区类别"), c.special}});
        EXPECT_EQ(v.combo(Combo::RegionAdjustment), c.c7);
        EXPECT_EQ(v.combo(Combo::Altitude), c.c8);
        EXPECT_EQ(v.check(Check::SpecialAreaFee), c.k22);
    }
}

TEST_F(ParadoxConversion, CablesGoToInstalledEquipmentByAn2)
{
    struct Case
    {
        const char *an2;
        const char *cableTable;
        const char *cableSource;
        bool k29;
    };
    const Case cases[] = {
        {"1", "B4j_XY", "需要安装设备", true},
        {"0", "B4j", "自购主材", false},
        // Unreadable: as 1.
        {"", "B4j_XY", "需要安装设备", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.an2);
        // The rows are built with this an2, for the material routing.
        const ForeignProject project = read(shengfaRows(c.an2));
        ShengfaRow an2;
        // An empty an2 inserts nothing, so settingsOf uses the default rows.
        if (*c.an2)
            an2.insert(u("an2"), QByteArray(c.an2).toDouble());
        EXPECT_EQ(settingsOf(an2).check(Check::CablesAsEquipment), c.k29);
        QStringList routed;
        for (const ForeignMaterial &m : project.materials) {
            const QString type = m.values.value(int(m.columns.indexOf(u("TYPE")))).toString();
            const QString source = m.values.value(int(m.columns.indexOf(u("SOURCE")))).toString();
            routed << m.name + u(" ") + m.printTable + u(" ") + source + u(" ") + type;
        }
        QStringList expected {u("镀锌钢绞线 B4j 自购主材 钢材及其它"), u("标石 B4j 自购主材 钢材及其它"),
                              u("光端机 B4j_XY 需要安装设备 设备")};
        const QString cable = u("光缆 ") + u(c.cableTable) + u(" ") + u(c.cableSource) + u(" 光缆");
        // When cables count as equipment the cable is routed after the other three materials;
        // otherwise it comes first.
        if (c.k29)
            expected.append(cable);   // the third pass
        else
            expected.prepend(cable);
        EXPECT_EQ(routed, expected);
    }
}

TEST_F(ParadoxConversion, CommandConvertsTheTableIntoANewProject)
{
    const QString path = writeTable(shengfaRows());
    h.dialogs.queuePath(path);
    // The queued path answers the file dialog, so the command runs from the dialog to a saved
    // project.
    ASSERT_TRUE(ImportForeignParadoxProject(h.state, h.session, h.dialogs, h.prompter))
        << qPrintable(h.prompter.texts().join(u("|")));
    EXPECT_EQ(h.dialogs.titles(), QStringList {u("转换盛发通信概预算文件")});
    EXPECT_TRUE(h.prompter.messages().isEmpty()) << qPrintable(h.prompter.texts().join(u("|")));
    EXPECT_EQ(h.state.projectPath, h.myProjects(u("盛发样例.qdrp")));
    EXPECT_EQ(h.state.currentItemCode, u("SF01"));
    EXPECT_EQ(h.state.currentItemName, u("[SF01]盛发样例"));
    EXPECT_EQ(field("SELECT 索引, 项目编号, 项目名称 FROM gcxx ORDER BY 索引"),
              u("01  盛发样例|0101  市区光缆工程|010101 SF01 [SF01]盛发样例"));

    // 表三甲: the place among all 表三甲 rows; 2 × 3 × 1.2 × 1.1 = 7.92 and
    // 1 × 3 × 1.2 × 1.1 = 3.96, 10 × 0.61 = 6.1.
    EXPECT_EQ(field("SELECT 定额编号, 定额编号1, 章号, sort, rate, rate1, 结算技工, 结算普工 FROM b3j "
                    "WHERE SUBSORT=1 ORDER BY sort"),
              u("TXL3-001 TXL3-001 TXL3 2 1 1 6.1 6.1|TXL4-010 TXL4-010 TXL4 3 1.2 1.1 7.92 3.96"));
    EXPECT_EQ(field("SELECT 机械名称, 结算数量, 结算合价, sort, auto FROM b3y WHERE subsort=1"),
              u("汽车起重机 0.4 160 1 0"));

    const QString materials = QStringLiteral("SELECT 名称, 材料编号, 数量, 合计, TYPE, SOURCE, auto FROM b4 ORDER BY id");
    // With the default rows the cable counts as equipment: it goes to 需要安装设备 and is the last
    // material.
    const QString expected = u("镀锌钢绞线 GC010 4 100 钢材及其它 自购主材 0|标石 QT-1 5 40 钢材及其它 自购主材 0|"
                               "光端机 SB-1 1 3000 设备 需要安装设备 0|光缆 GL-12 20 110 光缆 需要安装设备 0");
    EXPECT_EQ(field(materials.toUtf8().constData()), expected);
    EXPECT_EQ(field("SELECT 名称 FROM B4j_XY WHERE subsort=1 ORDER BY id"), u("光端机|光缆"));
    // 分类小计 of 国内主要材料: 100 + 40 = 140, before and after 造价计算.
    const char *subtotal = "SELECT 合计 FROM B4j WHERE subsort=4 AND 名称='分类小计'";
    EXPECT_EQ(field(subtotal), u("140"));
    FeeTotals totals;
    QString error;
    ASSERT_TRUE(
        computeCost(h.state.projectContext(), h.state.currentItemCode, h.state.exchangeRate, totals, &error))
        << qPrintable(error);
    EXPECT_EQ(field(materials.toUtf8().constData()), expected);
    EXPECT_EQ(field(subtotal), u("140"));
    // The computation keeps the rated labour of TXL4-010 at 7.92.
    EXPECT_EQ(field("SELECT 结算技工 FROM b3j WHERE 定额编号='TXL4-010'"), u("7.92"));

    // 表一 as converted is what a full computation gives.
    const char *total = "SELECT 总价值_人民币 FROM b1 WHERE RecType=4";
    const QString converted = field(total);
    ASSERT_TRUE(jsall(h.state.projectContext(), h.state.currentItemCode, h.state.exchangeRate, totals, &error))
        << qPrintable(error);
    EXPECT_EQ(field(total), converted);
    // The total must exceed the equipment 3000, the cable 110 and the subtotal 140, that is 3250.
    EXPECT_GT(converted.toDouble(), 3000 + 110 + 140);

    // Saving, closing and opening the file again must bring back the same materials and total.
    ASSERT_TRUE(h.session.save());
    ASSERT_TRUE(h.session.closeProject());
    ASSERT_EQ(h.session.opengcfile(h.myProjects(u("盛发样例.qdrp"))), ProjectSession::OpenOutcome::Opened);
    EXPECT_EQ(field(materials.toUtf8().constData()), expected);
    EXPECT_EQ(field(total), converted);
}
