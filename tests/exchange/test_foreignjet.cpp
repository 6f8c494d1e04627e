// 黄叶通信 projects converted: the item tree, the settings taken from
// projinfo, where each 表四 row goes, what the computations leave of the
// converted rows, and the files the conversion never touches.
#include "conversionfixture.h"

#include "engine/feetotals.h"
#include "engine/fullcomputation.h"
#include "exchange/foreignconversion.h"
#include "exchange/foreignjet.h"
#include "projectfiles/workingcopies.h"
#include "settings/settingsmodel.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace ConversionTest;

// Prints a QString in gtest failure messages as quoted UTF-8 text. It sits in the global
// namespace, beside QString, so gtest finds it for the QString values that EXPECT_EQ compares
// here.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Each test gets a fresh ConversionHome and an in-memory source database filled with the sample
// tables. read() parses that database into a ForeignProject, and convert() turns it into a new
// project. projinfo() and material() read rows back for the checks.
class JetConversion : public ::testing::Test
{
protected:
    // The order matters: the home must be seeded, and the database opened in memory, before the
    // sample tables can be written. An ASSERT failure here stops the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(h.seeded);
        ASSERT_TRUE(source.openMemory());
        ASSERT_TRUE(writeStandIn(source, huangyeTables()));
    }

    // Each call reads the source again, so a row that a test deleted or changed before calling it
    // reaches the result. On failure the EXPECT records the error text and the test continues with
    // whatever the project holds.
    ForeignProject read()
    {
        ForeignProject project;
        QString error;
        EXPECT_TRUE(readForeignJetProject(source, &project, &error)) << qPrintable(error);
        return project;
    }

    // The conversion into a new project, as the command runs it after the
    // file was read.
    bool convert()
    {
        // Since read() runs here, convert() sees the source as it stands at the moment of the
        // call.
        return convertIntoNewProject(h.state, h.session, h.prompter, read());
    }

    // Builds the record that applyJetSettings takes: lower-cased column names mapped to the values
    // of the first row with that 项目编号. An unknown code gives an empty row, so every key maps to an
    // invalid QVariant.
    ForeignRecord projinfo(const QString &code)
    {
        ForeignRecord record;
        const QVector<QVariantList> rows =
            source.queryRows(QStringLiteral("SELECT * FROM projinfo WHERE 项目编号=?"), {code});
        const QStringList columns = source.tableColumns(QStringLiteral("projinfo"));
        // Pairs names and values by position, so it relies on SELECT * returning the columns in
        // the order tableColumns lists them.
        for (int i = 0; i < columns.size(); ++i)
            record.insert(columns.at(i).toLower(), rows.value(0).value(i));
        return record;
    }

    // Reads one column of the subsort 1 row named `name` under `item`. Identifiers are quoted
    // because several are Chinese or mixed case, while the values are bound. ifnull turns NULL
    // into '', so a missing code compares equal to an empty QString.
    QString material(const QString &table, const QString &item, const QString &name, const char *column)
    {
        return h.value(QStringLiteral("SELECT ifnull(") + quoteIdentifier(QString::fromUtf8(column))
                           + QStringLiteral(", '') FROM ") + quoteIdentifier(table)
                           + QStringLiteral(" WHERE 项目编号=? AND 名称=? AND subsort=1"),
                       {item, name})
            .toString();
    }

    // h carries the state, session, prompter and dialogs that the conversion uses; source is the
    // database the project is read from.
    ConversionHome h;
    Database source;
};

} // namespace

// Each level adds two digits: child 1 of 01 is 0101 and child 11 of 0103 is 010311. Child 100
// would need three digits, so the result is an empty string.
TEST(ForeignTree, IndexesAreTwoDigitsALevel)
{
    EXPECT_EQ(foreignChildIndex(u("01"), 1), u("0101"));
    EXPECT_EQ(foreignChildIndex(u("01"), 10), u("0110"));
    EXPECT_EQ(foreignChildIndex(u("0103"), 11), u("010311"));
    EXPECT_EQ(foreignChildIndex(u("01"), 100), QString());
}

TEST_F(JetConversion, TreeGroupsEqualProjectNamesAndGivesEveryEmptyNameItsOwnSingleItem)
{
    const ForeignProject project = read();
    EXPECT_EQ(project.title, u("黄叶工程"));
    QStringList tree;
    // Flattens each single item to "name:code=name,..." so that the whole tree is compared in one
    // EXPECT. P1 and P2 share one single item, while P0 and P9 each get their own even though both
    // names are 工程.
    for (const ForeignSingleItem &single : project.singles) {
        QStringList units;
        for (const ForeignUnitItem &unit : single.units)
            units << unit.code + u("=") + unit.name;
        tree << single.name + u(":") + units.join(u(","));
    }
    // Sorted by name then code: the empty names first, each alone.
    EXPECT_EQ(tree, (QStringList {u("工程:P0=[P0]无名甲"), u("工程:P9=[P9]无名乙"),
                                  u("光缆工程:P1=[P1]架空光缆,P2=[P2]管道光缆")}));
}

TEST_F(JetConversion, EmptyProjectListIsRefusedBeforeAnythingIsMade)
{
    // Removes every projinfo row, so the read finds no project and reports the text the user sees.
    ASSERT_TRUE(source.exec(QStringLiteral("DELETE FROM projinfo")));
    ForeignProject project;
    QString error;
    EXPECT_FALSE(readForeignJetProject(source, &project, &error));
    EXPECT_EQ(error, u("对不起！没有发现相关工程！"));
}

TEST_F(JetConversion, SettingsFollowTheProjectRecord)
{
    // A blank project must be open so that the defaults and the SettingsModel have an item to
    // load. before keeps those defaults for the controls the record leaves alone.
    ASSERT_TRUE(h.openBlankProject(u("设置")));
    const SettingsValues before = h.defaults(u("P1"));
    SettingsModel model(h.state);
    ASSERT_TRUE(model.load());
    applyJetSettings(model, projinfo(u("P1")));
    const SettingsValues &v = model.values();

    EXPECT_EQ(v.text(Text::ProjectCode), u("P1"));
    EXPECT_EQ(v.text(Text::ConstructionProjectName), u("光缆工程"));
    EXPECT_EQ(v.text(Text::UnitItemName), u("架空光缆"));
    EXPECT_EQ(v.text(Text::CompileDate), u("2024年5月3日"));
    EXPECT_EQ(v.combo(Combo::Client), u("某市电信分公司"));
    // −1 is true: 改扩建工程.
    EXPECT_FALSE(v.o2[0]);
    EXPECT_TRUE(v.o2[1]);
    // List entries: value − 1 counted from 0; 99 lies outside the list.
    EXPECT_EQ(v.combo(Combo::ContractorGrade), model.comboItems(4).value(1));
    EXPECT_EQ(v.combo(Combo::ProjectType), model.comboItems(5).value(0));
    EXPECT_EQ(v.combo(Combo::ProjectClass), model.comboItems(6).value(2));
    // The record's value for this list falls past its end, so the combo keeps the default.
    EXPECT_EQ(v.combo(Combo::RegionAdjustment), before.combo(Combo::RegionAdjustment));
    EXPECT_EQ(v.text(Text::DispatchDistance), u("35"));
    // They store what is charged: 95 % charged is a 5 % discount.
    EXPECT_EQ(v.text(Text::Table3jDiscount), u("5"));
    EXPECT_EQ(v.text(Text::Table3yDiscount), u("0"));
    // Checks as 0/1, −1 and true/false; "abc" leaves the box.
    EXPECT_TRUE(v.check(Check::MainSupplyFee));
    EXPECT_FALSE(v.check(Check::MainFreight));
    EXPECT_TRUE(v.check(Check::ReserveFee));
    EXPECT_FALSE(v.check(Check::SupervisionFee));
    // This box is the one whose value is neither 0/1, −1 nor true/false, so it keeps its default.
    EXPECT_EQ(v.check(Check::SmallLabourAdjustment), before.check(Check::SmallLabourAdjustment));
    EXPECT_TRUE(v.o1[0]);
    // 计取仪器仪表使用费 follows two instruments; "不计取该费用" is no station type.
    EXPECT_TRUE(v.check(Check::InstrumentFee));
    EXPECT_NE(v.combo(Combo::InstrumentStation), u("不计取该费用"));
    EXPECT_EQ(v.text(Text::InstrumentStationCount), u("2"));
}

TEST_F(JetConversion, LongDistanceLineChargesInstrumentsWithoutACount)
{
    ASSERT_TRUE(h.openBlankProject(u("设置")));
    const SettingsValues before = h.defaults(u("P2"));
    // If the default were already ticked, seeing InstrumentFee ticked afterwards would prove
    // nothing.
    ASSERT_FALSE(before.check(Check::InstrumentFee)) << "the default must leave room for the derived tick";
    ASSERT_FALSE(before.check(Check::LongDistanceLine));
    SettingsModel model(h.state);
    ASSERT_TRUE(model.load());
    applyJetSettings(model, projinfo(u("P2")));
    EXPECT_TRUE(model.values().check(Check::LongDistanceLine));
    EXPECT_TRUE(model.values().check(Check::InstrumentFee));

    // Neither long distance nor instruments: the box stays as it was.
    SettingsModel other(h.state);
    ASSERT_TRUE(other.load());
    applyJetSettings(other, projinfo(u("P9")));
    EXPECT_FALSE(other.values().check(Check::InstrumentFee));
}

TEST_F(JetConversion, ConvertedProjectHasEveryRowWhereItBelongsAndComputed)
{
    // The prompter's texts serve as the failure message, so any question the conversion asked
    // shows up.
    ASSERT_TRUE(convert()) << qPrintable(h.prompter.texts().join(u("|")));
    EXPECT_TRUE(h.prompter.messages().isEmpty()) << qPrintable(h.prompter.texts().join(u("|")));
    // The new project is named after the title read from the source and lands in the 我的工程 folder.
    EXPECT_EQ(h.state.projectPath, h.myProjects(u("黄叶工程.qdrp")));

    QStringList tree;
    for (const QVariantList &row : h.rows(QStringLiteral("SELECT 索引, 项目编号, 项目名称 FROM gcxx ORDER BY 索引")))
        tree << row.value(0).toString() + u(" ") + row.value(1).toString() + u(" ") + row.value(2).toString();
    // Root 01 is the title; single items are 0101 to 0103 and unit items add two more digits. Only
    // unit items carry a 项目编号.
    EXPECT_EQ(tree, (QStringList {u("01  黄叶工程"), u("0101  工程"), u("010101 P0 [P0]无名甲"), u("0102  工程"),
                                  u("010201 P9 [P9]无名乙"), u("0103  光缆工程"), u("010301 P1 [P1]架空光缆"),
                                  u("010302 P2 [P2]管道光缆")}));
    // The first unit item of the tree is on screen.
    EXPECT_EQ(h.state.currentItemCode, u("P0"));

    // 表三甲: the quota rows only, chapter from the code; labour computed,
    // 10 × 0.61 = 6.1 and 2 × 3.5 = 7.
    QStringList quotas;
    // SUBSORT=1 picks the typed quota rows. 定额编号1 repeats the code, and 章号 is its part before the
    // dash, so TXL3-001 gives TXL3.
    for (const QVariantList &row : h.rows(QStringLiteral("SELECT 定额编号, 定额编号1, 章号, MainSORT, 结算技工 FROM b3j "
                                                         "WHERE 项目编号='P1' AND SUBSORT=1 ORDER BY id")))
        quotas << row.value(0).toString() + u(" ") + row.value(1).toString() + u(" ") + row.value(2).toString()
                + u(" ") + row.value(3).toString() + u(" ") + QString::number(row.value(4).toDouble());
    EXPECT_EQ(quotas, (QStringList {u("TXL3-001 TXL3-001 TXL3 0 6.1"), u("TXL4-010 TXL4-010 TXL4 0 7")}));
    // The settings wrote the structure rows beside them.
    EXPECT_GT(h.value(QStringLiteral("SELECT count(*) FROM b3j WHERE 项目编号='P1' AND SUBSORT<>1")).toInt(), 0);

    // 表三乙: the typed line survives the rebuild of the machine lines.
    const QVector<QVariantList> lines = h.rows(
        QStringLiteral("SELECT 机械名称, auto, 结算合价 FROM b3y WHERE 项目编号='P1' AND subsort=1 ORDER BY id"));
    // Exactly one subsort 1 machine line remains: the typed crane, with auto 0 and its total of
    // 160.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].value(0).toString(), u("汽车起重机"));
    EXPECT_EQ(lines[0].value(1).toInt(), 0);
    EXPECT_DOUBLE_EQ(lines[0].value(2).toDouble(), 160);

    // 表四 routing: table → source and print table, sort → category, the
    // first dezck code by id, a code already taken not given twice.
    struct Routed
    {
        const char *table;
        const char *name;
        const char *code;
        const char *category;
        const char *source;
    };
    // Each entry gives the print table, the name, the expected 材料编号, TYPE and SOURCE.
    const Routed routed[] = {
        {"B4j", "镀锌钢绞线", "GC010", "钢材及其它", "自购主材"},
        // The library's code replaces theirs.
        {"B4j", "光缆", "GL003", "光缆", "自购主材"},
        {"B4j", "光缆接头盒", "", "钢材及其它", "自购主材"},
        {"B4j", "接头盒(自备)", "GC032", "钢材及其它", "自购主材"},
        {"B4j_XY", "光端机", "SB-1", "设备", "需要安装设备"},
        {"B4y", "水泥", "SN020", "水泥及水泥制品", "引进设备"},
    };
    for (const Routed &r : routed) {
        SCOPED_TRACE(r.name);
        // Each material is checked twice, in b4 and in its print table, and both rows must agree
        // on code, category, source and auto 0.
        for (const QString &table : {u("b4"), u(r.table)}) {
            EXPECT_EQ(material(table, u("P1"), u(r.name), "材料编号"), u(r.code)) << qPrintable(table);
            EXPECT_EQ(material(table, u("P1"), u(r.name), "TYPE"), u(r.category)) << qPrintable(table);
            EXPECT_EQ(material(table, u("P1"), u(r.name), "SOURCE"), u(r.source)) << qPrintable(table);
            EXPECT_EQ(material(table, u("P1"), u(r.name), "auto"), u("0")) << qPrintable(table);
        }
    }
    // P1 has exactly the six routed materials, and no item anywhere gets a 运杂费 row in b4.
    EXPECT_EQ(h.value(QStringLiteral("SELECT count(*) FROM b4 WHERE 项目编号='P1'")).toInt(), 6);
    EXPECT_EQ(h.value(QStringLiteral("SELECT count(*) FROM b4 WHERE 名称='运杂费'")).toInt(), 0);
    // The foreign name is carried into the B4y row.
    EXPECT_EQ(material(u("B4y"), u("P1"), u("水泥"), "外文名称"), u("Cement"));
    // Another item may carry the same code.
    EXPECT_EQ(material(u("b4"), u("P2"), u("镀锌钢绞线"), "材料编号"), u("GC010"));
    // VAT layout: priced without tax, 4 × 25 = 100 with tax too.
    EXPECT_EQ(material(u("b4"), u("P1"), u("镀锌钢绞线"), "税率"), u("0"));
    EXPECT_DOUBLE_EQ(material(u("B4j"), u("P1"), u("镀锌钢绞线"), "合计_含税价").toDouble(), 100);

    // 表五乙.
    EXPECT_DOUBLE_EQ(
        h.value(QStringLiteral("SELECT 合计_折合人民币 FROM B5y WHERE 项目编号='P1' AND 费用名称='引进设备国外运输费'"))
            .toDouble(),
        500);
    // Every unit item has its fee rows.
    for (const char *item : {"P0", "P9", "P1", "P2"})
        EXPECT_GT(h.value(QStringLiteral("SELECT count(*) FROM b2 WHERE 项目编号=?"), {u(item)}).toInt(), 0) << item;
}

TEST_F(JetConversion, ConvertedMaterialsSurviveTheCostComputationAndTheTotalsHold)
{
    ASSERT_TRUE(convert());
    // computeCost works on the current item, and the conversion left P0 current, so P1 is set
    // first.
    h.state.currentItemCode = u("P1");
    const QString materials =
        QStringLiteral("SELECT group_concat(名称 || ':' || 数量 || ':' || 合计, '|') FROM (SELECT 名称, 数量, 合计 FROM "
                       "b4 WHERE 项目编号='P1' ORDER BY id)");
    const QString expected = u("镀锌钢绞线:4.0:100.0|光缆:20.0:110.0|光缆接头盒:1.0:285.0|接头盒(自备):1.0:100.0|"
                               "光端机:1.0:3000.0|水泥:2.0:2000.0");
    // 分类小计 of 国内主要材料: 100 + 110 + 285 + 100 = 595.
    const QString subtotal =
        QStringLiteral("SELECT 合计 FROM B4j WHERE 项目编号='P1' AND subsort=4 AND 名称='分类小计'");
    EXPECT_EQ(h.value(materials).toString(), expected);
    EXPECT_DOUBLE_EQ(h.value(subtotal).toDouble(), 595);

    // The cost computation must leave the converted rows as they were: the same list, still four
    // subsort 1 rows in B4j, and the same subtotal.
    FeeTotals totals;
    QString error;
    ASSERT_TRUE(
        computeCost(h.state.projectContext(), h.state.currentItemCode, h.state.exchangeRate, totals, &error))
        << qPrintable(error);
    EXPECT_EQ(h.value(materials).toString(), expected);
    EXPECT_EQ(h.value(QStringLiteral("SELECT count(*) FROM B4j WHERE 项目编号='P1' AND subsort=1")).toInt(), 4);
    EXPECT_DOUBLE_EQ(h.value(subtotal).toDouble(), 595);

    // 表一 as converted equals a full computation run again.
    const QString total = QStringLiteral("SELECT 总价值_人民币 FROM b1 WHERE 项目编号='P1' AND RecType=4");
    // The 表一 total must exceed equipment 3000, cement 2000 and domestic materials 595, that is
    // 5595.
    const double converted = h.value(total).toDouble();
    EXPECT_GT(converted, 3000 + 2000 + 595);
    // jsall recomputes the whole item, and its total must equal the converted one.
    ASSERT_TRUE(jsall(h.state.projectContext(), h.state.currentItemCode, h.state.exchangeRate, totals, &error))
        << qPrintable(error);
    EXPECT_DOUBLE_EQ(h.value(total).toDouble(), converted);

    // Saved and opened again: the same.
    ASSERT_TRUE(h.session.save());
    ASSERT_TRUE(h.session.closeProject());
    ASSERT_EQ(h.session.opengcfile(h.myProjects(u("黄叶工程.qdrp"))), ProjectSession::OpenOutcome::Opened);
    EXPECT_EQ(h.value(materials).toString(), expected);
    EXPECT_DOUBLE_EQ(h.value(total).toDouble(), converted);
}

TEST_F(JetConversion, AnExistingProjectOfThatNameIsNeverTouched)
{
    QDir().mkpath(h.home.file(u("我的工程")));
    const QString existing = h.myProjects(u("黄叶工程.qdrp"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Arbitrary bytes, not a project; after the conversion the file must still hold them byte for
    // byte.
    const QByteArray bytes("the user's own project, whatever it holds");
    file.write(bytes);
    file.close();
    // A crash's working copy of the next name waits for recovery.
    const QString second = h.myProjects(u("黄叶工程(2).qdrp"));
    // A working copy of the (2) name makes that name taken as well, so the next free name is (3).
    const QString leftOver = workingCopyPath(second, u("qdrp"));
    QFile copy(leftOver);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("left over");
    copy.close();

    // The target is worked out before converting, and the conversion must then use that same path.
    EXPECT_EQ(foreignProjectTarget(u("黄叶工程"), u("qdrp")), h.myProjects(u("黄叶工程(3).qdrp")));
    ASSERT_TRUE(convert());
    EXPECT_EQ(h.state.projectPath, h.myProjects(u("黄叶工程(3).qdrp")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("left over"));
}

TEST_F(JetConversion, CancelToTheOpenProjectsQuestionWritesNothing)
{
    ASSERT_TRUE(h.openBlankProject(u("甲")));
    h.prompter.clear();
    // The queued Cancel answers the question about saving the open project 甲.
    h.prompter.queueAnswer(Prompter::Answer::Cancel);
    EXPECT_FALSE(convert());
    EXPECT_EQ(h.prompter.texts(), QStringList {u("打开新文件,是否保存[甲]工程？")});
    EXPECT_EQ(h.state.projectPath, h.myProjects(u("甲.qdrp")));
    EXPECT_FALSE(QFileInfo::exists(h.myProjects(u("黄叶工程.qdrp"))));
    // Only the open blank project's single gcxx row is there, so nothing of the source was
    // written.
    EXPECT_EQ(h.value(QStringLiteral("SELECT count(*) FROM gcxx")).toInt(), 1);
}

TEST_F(JetConversion, AFailingWriteRollsTheWholeConversionBack)
{
    ASSERT_TRUE(h.openBlankProject(u("乙")));
    // The conversion is written into the open project 乙 rather than a new file.
    ForeignProject project = read();
    // A table of rows that cannot be written, after the tree and before the
    // materials.
    project.tables.push_back({u("b3j"), {u("没有的列")}, {{1}}});
    QString error;
    EXPECT_FALSE(writeForeignProject(h.state, h.prompter, project, &error));
    EXPECT_FALSE(error.isEmpty());
    // Every table is back to the blank project's contents. The tree, written before the failing
    // table, was rolled back too.
    EXPECT_EQ(h.value(QStringLiteral("SELECT count(*) FROM gcxx")).toInt(), 1);
    EXPECT_EQ(h.value(QStringLiteral("SELECT count(*) FROM b3j")).toInt(), 0);
    EXPECT_EQ(h.value(QStringLiteral("SELECT count(*) FROM b4")).toInt(), 0);
    EXPECT_EQ(h.value(QStringLiteral("SELECT count(*) FROM xtbl")).toInt(), 0);
}

TEST_F(JetConversion, CommandRefusesWhatIsNoProjectListBeforeMakingAProject)
{
    QDir().mkpath(h.home.file(u("我的工程")));
    // Cancel in the file dialog: nothing.
    EXPECT_FALSE(ImportForeignJetProject(h.state, h.session, h.dialogs, h.prompter));
    EXPECT_EQ(h.dialogs.titles(), QStringList {u("转换黄叶通信概预算文件")});

    const QString notJet = h.home.file(u("hygysdb.mdb"));
    QFile file(notJet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' carry no database header, and the message names the refused path.
    file.write(QByteArray(4096, 'x'));
    file.close();
    h.dialogs.queuePath(notJet);
    EXPECT_FALSE(ImportForeignJetProject(h.state, h.session, h.dialogs, h.prompter));
    EXPECT_EQ(h.prompter.texts(), QStringList {u("不是Access(Jet)数据库文件：") + notJet});

    // Used only where the shared sample exists: a readable database without projects gives the
    // same refusal as an empty projinfo.
    const QString dateTest = QStringLiteral(QUADREL_SHARED_FIXTURES "/jet/DateTestDatabase.mdb");
    if (QFileInfo::exists(dateTest)) {
        h.prompter.clear();
        h.dialogs.queuePath(dateTest);
        EXPECT_FALSE(ImportForeignJetProject(h.state, h.session, h.dialogs, h.prompter));
        EXPECT_EQ(h.prompter.texts(), QStringList {u("对不起！没有发现相关工程！")});
    }
    // After all three refusals no project is open and no file was created in the folder.
    EXPECT_FALSE(h.state.projectConnection.isOpen());
    EXPECT_TRUE(QDir(h.home.file(u("我的工程"))).entryList(QDir::Files).isEmpty());
}
