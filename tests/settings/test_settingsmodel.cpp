/*
 * Tests the model behind the project settings dialog and the free functions around it. A blank
 * project fixture supplies the application state. Each test loads a SettingsModel from that state,
 * either from the edition's defaults or from rows hand-stored in the item's xtbl table, and then
 * checks values(), captions, visibility, enabled state or the rebuild flags an edit raises. The
 * later tests cover writeSettingsRows, saveSettingsLists, applySettingsToState, settingsItemName
 * and the bgset table settings. Every model test calls load() before reading anything, so values
 * and lists exist only after a successful load.
 */
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "settings/settingsmodel.h"
#include "support/settingsproject.h"

#include <QDate>

#include <functional>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

using Code = SettingCode;
// One-letter kind aliases let a setting code be written compactly as {K, 26} or {C, 16}, matching
// the stored text "K26" or "C16".
constexpr SettingKind C = SettingKind::Combo;
constexpr SettingKind T = SettingKind::Text;
constexpr SettingKind K = SettingKind::Check;
constexpr SettingKind O = SettingKind::Option;

// The blank project of the fixture with helpers for the item's rows.
class SettingsProject : public QuadrelTest::SettingsProject
{
public:
    using QuadrelTest::SettingsProject::SettingsProject;

    // Returns the item's rows as (变量, 编号, 值) triples in insertion order; the ORDER BY id is what
    // lets two saves be compared row for row.
    QVector<QVariantList> rows(const QString &item = QStringLiteral("T1")) const
    {
        return state.projectConnection.queryRows(u("SELECT 变量, 编号, 值 FROM xtbl WHERE 项目编号=? ORDER BY id"), {item});
    }
    // Inserts one raw row beside the model, so load() can be tested against values the model never
    // wrote. The kind is the stored 变量 text, such as "C", "K" or "O2".
    void store(const char *kind, int number, const QString &value, const QString &item = QStringLiteral("T1"))
    {
        ASSERT_TRUE(state.projectConnection.exec(u("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES (?, ?, ?, ?)"),
                                                 {item, QString::fromUtf8(kind), number, value}, &error))
            << qPrintable(error);
    }
};

// Turns the seven rebuild flags into the list of set indices, so an expectation reads as {1, 5}.
// With only flags 1 and 5 set, the result is {1, 5}; no flags gives an empty vector.
std::vector<int> setFlags(const SettingsRebuildFlags &flags)
{
    std::vector<int> out;
    for (int i = 0; i < 7; ++i)
        if (flags.flags[size_t(i)])
            out.push_back(i);
    return out;
}

// An item with no stored rows takes the defaults of the project's edition family. The first case
// ("") differs from "1" and "2" in day rates, K25/K29 and the K4 caption; among the last two, only
// "1" shows C4, C12 and K26.
TEST(SettingsModel, ItemWithoutRowsShowsTheDefaultsOfItsEdition)
{
    struct Case
    {
        const char *family;
        const char *projectType;   // 工程类型: empty where the default is not in the list
        bool k25, k29;
        const char *t17, *t18, *k0Caption;
        bool c4Shown, c12Shown, longDistanceShown;
    };
    // Family "2" has no 工程类型 default in its list, so the combo comes back empty instead of 通信线路工程.
    const Case cases[] = {
        {"", "通信线路工程", true, false, "48", "19", "采购代理服务费", false, false, false},
        {"1", "通信线路工程", false, true, "24", "16.8", "供销部门手续费", true, true, true},
        {"2", "", false, true, "24", "16.8", "供销部门手续费", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        SettingsProject project(u(c.family));
        // A fixture that failed to build ends the whole test, because no later case could load.
        ASSERT_TRUE(project.ready) << qPrintable(project.error);
        SettingsModel model(project.state);
        ASSERT_TRUE(model.load());
        const SettingsValues &v = model.values();
        EXPECT_EQ(v.combo(Combo::FileType), u("预算"));
        EXPECT_EQ(v.combo(Combo::ContractMode), u("包工包料"));
        EXPECT_EQ(v.combo(Combo::ContractorGrade), u("三级施工企业"));
        EXPECT_EQ(v.combo(Combo::ProjectType), u(c.projectType));
        EXPECT_EQ(v.combo(Combo::ProjectClass), u("三类工程"));
        EXPECT_EQ(v.combo(Combo::RegionAdjustment), u("市区丘陵"));
        EXPECT_TRUE(v.combo(Combo::Altitude).isEmpty());
        EXPECT_TRUE(v.check(Check::DomesticEquipmentInstalled) && v.check(Check::DomesticEquipmentLoose) && v.check(Check::SmallLabourAdjustment));
        EXPECT_FALSE(v.check(Check::ReserveFee) || v.check(Check::InstrumentFee) || v.check(Check::LongDistanceLine));
        EXPECT_EQ(v.check(Check::TaxWithoutCables), c.k25);
        EXPECT_EQ(v.check(Check::CablesAsEquipment), c.k29);
        EXPECT_EQ(v.text(Text::SkilledDayRate), u(c.t17));
        EXPECT_EQ(v.text(Text::OrganisedLabourDayRate), u(c.t18));
        EXPECT_EQ(v.text(Text::OpticalCableDistance), u("0"));
        EXPECT_EQ(v.text(Text::EquipmentDistance), u("0"));
        EXPECT_EQ(v.text(Text::ExchangeRate), u("1"));
        // The compile date defaults to the day of loading, formatted the same way the dialog shows
        // it.
        EXPECT_EQ(v.text(Text::CompileDate), compileDateText(QDate::currentDate()));
        // Defaults pick O1-1 and O2-0, plus two of the four group-3 options: O3-0 and O3-2. Group
        // 3 behaves as two independent pairs, which is why both of its entries are set.
        EXPECT_TRUE(v.o1[1] && v.o2[0] && v.o3[0] && v.o3[2]);
        EXPECT_EQ(model.caption({K, 4}), u(c.k0Caption));
        EXPECT_EQ(model.isShown({C, 4}), c.c4Shown);
        EXPECT_EQ(model.isShown({C, 12}), c.c12Shown);
        EXPECT_EQ(model.isShown({K, 26}), c.longDistanceShown);
        // T17 and T29 stay hidden in every family, even though both hold values.
        EXPECT_FALSE(model.isShown({T, 17}));
        EXPECT_FALSE(model.isShown({T, 29}));
        // Companies of their own 类别, persons in all three boxes.
        EXPECT_EQ(model.comboItems(1), QStringList({u("清河通信工程有限公司"), u("清河信息网络建设有限公司")}));
        // The person boxes list every person of the library (four), while the company boxes list
        // only companies of their own 类别.
        EXPECT_EQ(model.comboItems(11).size(), 4);
        // K29 checked asks for 表二 at once; nothing else is flagged by loading.
        EXPECT_EQ(setFlags(model.flags()), c.k29 ? std::vector<int>{1} : std::vector<int>{});
    }
}

// One model is reloaded after each change to quotaStandardCode, so load() must re-read the
// standard. Only "#3" shows the province box.
TEST(SettingsModel, ProvinceOnlyUnderTheVatStandard)
{
    SettingsProject project;
    ASSERT_TRUE(project.ready);
    SettingsModel model(project.state);
    for (const char *standard : {"#3", "#2", ""}) {
        project.state.quotaStandardCode = u(standard);
        ASSERT_TRUE(model.load());
        EXPECT_EQ(model.isShown({C, 16}), QByteArray(standard) == "#3") << standard;
    }
}

// Maps each single edit to the rebuild flags it raises. Each case builds a fresh model on the same
// unsaved project and first asserts that no flag is set, so the flags come from that edit alone.
TEST(SettingsModel, EachChangeSetsItsFlags)
{
    struct Case
    {
        QString name;
        std::function<void(SettingsModel &)> edit;
        std::vector<int> flags;
    };
    std::vector<Case> cases;
    // Text cases write "7", which differs from each box's loaded value, so every one counts as a
    // change.
    const auto text = [&](std::initializer_list<int> numbers, std::vector<int> flags) {
        for (int t : numbers)
            cases.push_back({u("T") + QString::number(t), [t](SettingsModel &m) { m.setText(t, u("7")); }, flags});
    };
    // Check cases invert the loaded state, so the edit is a change whether the box starts on or
    // off.
    const auto check = [&](std::initializer_list<int> numbers, std::vector<int> flags) {
        for (int k : numbers)
            cases.push_back({u("K") + QString::number(k), [k](SettingsModel &m) { m.setChecked(k, !m.values().k[size_t(k)]); },
                             flags});
    };
    // Combo cases pick a listed value and expect the model to accept it; a rejected choice would
    // fail here, not in the flag comparison.
    const auto choose = [&](int c, const char *value, std::vector<int> flags) {
        cases.push_back({u("C") + QString::number(c), [c, value](SettingsModel &m) { EXPECT_TRUE(m.selectCombo(c, u(value))); },
                         flags});
    };
    text({4}, {1, 5});
    text({5, 15, 17, 18, 19, 26}, {1});
    text({6, 7, 8, 9, 10, 11, 12}, {4});
    text({13}, {2});
    text({14, 25, 27}, {0});
    text({16}, {5});
    text({20, 21}, {6});
    text({24, 28}, {3});
    text({0, 1, 2, 3, 22, 23}, {});
    check({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 29, 34, 36, 37, 39}, {4});
    check({12, 13, 14, 15, 16, 17, 32, 41}, {0});
    check({18, 19, 20, 22, 23, 25, 26, 27, 30, 31, 33, 35}, {1});
    check({21}, {2});
    check({24, 28}, {5});
    check({38, 40}, {});
    choose(3, "包工不包料", {0});
    choose(4, "一级施工企业", {1});
    choose(5, "设备安装工程", {1});
    choose(6, "一类工程", {1});
    choose(14, "无线通信", {1});
    choose(16, "广东", {1});
    choose(12, "不计取费用", {1});
    choose(7, "高原地区", {1, 2, 3});   // 1 through K22
    choose(8, "海拔3000米以上", {2, 3});
    // Names of companies and persons, plus C13 and C15, raise no flag. "新名称" is accepted even
    // though it is not in those lists.
    for (int c : {0, 1, 2, 9, 10, 11, 13, 15})
        choose(c, "新名称", {});
    // Typing a province raises nothing, while selecting the same province (C16 above) raises flag
    // 1.
    cases.push_back({u("typed C16"), [](SettingsModel &m) { EXPECT_TRUE(m.typeCombo(Combo::Province, u("广东"))); }, {}});
    // Of the option buttons, only O2-1 raises a flag (2); the O1 and O3 choices touch no table.
    cases.push_back({u("O2-1"), [](SettingsModel &m) { m.setOption(2, 1); }, {2}});
    cases.push_back({u("O1-0"), [](SettingsModel &m) { m.setOption(1, 0); }, {}});
    cases.push_back({u("O3-1"), [](SettingsModel &m) { m.setOption(3, 1); }, {}});
    cases.push_back({u("O3-3"), [](SettingsModel &m) { m.setOption(3, 3); }, {}});

    SettingsProject project;
    ASSERT_TRUE(project.ready);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        SettingsModel model(project.state);
        ASSERT_TRUE(model.load());
        ASSERT_TRUE(setFlags(model.flags()).empty());
        c.edit(model);
        EXPECT_EQ(setFlags(model.flags()), c.flags);
    }
}

// Edits to the value already loaded (distance "0", a checked K14, O2-0) raise no flag. A type not
// in the list is refused both by selection and by typing, leaving 通信线路工程 in place.
TEST(SettingsModel, EditsThatChangeNothingOrDoNotFitSetNoFlag)
{
    SettingsProject project;
    ASSERT_TRUE(project.ready);
    SettingsModel model(project.state);
    ASSERT_TRUE(model.load());
    model.setText(Text::OpticalCableDistance, u("0"));
    model.setChecked(Check::DomesticEquipmentInstalled, true);
    model.setOption(2, 0);
    EXPECT_FALSE(model.selectCombo(Combo::ProjectType, u("无此类型")));
    EXPECT_FALSE(model.typeCombo(Combo::ProjectType, u("无此类型")));
    EXPECT_EQ(model.values().combo(Combo::ProjectType), u("通信线路工程"));
    EXPECT_TRUE(setFlags(model.flags()).empty());
}

// Changing 工程类型 refills the station-type list (C12), shows or hides C14, and recomputes the 专业代号
// from the type and the installation type.
TEST(SettingsModel, ProjectTypeRefillsStationTypesClearsEquipmentTypeAndFillsSpecialityCode)
{
    SettingsProject project;
    ASSERT_TRUE(project.ready);
    SettingsModel model(project.state);
    ASSERT_TRUE(model.load());
    EXPECT_EQ(model.values().text(Text::SpecialityCode), u("TXL"));
    ASSERT_TRUE(model.selectCombo(Combo::ProjectType, u("设备安装工程")));
    // K20 was off and stays off, but the list is that of installation work
    // (the 15 rows under 130).
    EXPECT_FALSE(model.values().check(Check::InstrumentFee));
    // Installation work lists 15 station types; entry 8 is the base-station type reused below.
    EXPECT_EQ(model.comboItems(12).size(), 15);
    EXPECT_EQ(model.comboItems(12).at(8), u("移动通信设备安装工程－基站（站）"));
    EXPECT_TRUE(model.isShown({C, 14}));
    // The default 通信线路工程 gave TXL at loading; no 专业代号 is named
    // 设备安装工程 alone, so the prefix goes with the type it belonged to.
    EXPECT_EQ(model.values().text(Text::SpecialityCode), QString());

    // Picking an installation type completes the 专业代号 that plain 设备安装工程 left empty, here TSW.
    ASSERT_TRUE(model.selectCombo(Combo::InstallationType, u("无线通信")));
    EXPECT_EQ(model.values().text(Text::SpecialityCode), u("TSW"));
    ASSERT_TRUE(model.selectCombo(Combo::InstrumentStation, u("移动通信设备安装工程－基站（站）")));

    // Returning to line work clears both dependent boxes, hides C14 again and narrows C12 to the
    // single line-work entry.
    ASSERT_TRUE(model.selectCombo(Combo::ProjectType, u("通信线路工程")));
    EXPECT_TRUE(model.values().combo(Combo::InstallationType).isEmpty());
    EXPECT_TRUE(model.values().combo(Combo::InstrumentStation).isEmpty());
    EXPECT_FALSE(model.isShown({C, 14}));
    EXPECT_EQ(model.comboItems(12), QStringList({u("通信线路工程－光(电)缆中继段测试（中继段）")}));
    EXPECT_EQ(model.values().text(Text::SpecialityCode), u("TXL"));

    // K20 survives a type change. With K20 checked, 通信管道工程 offers only 不计取费用.
    model.setChecked(Check::InstrumentFee, true);
    ASSERT_TRUE(model.selectCombo(Combo::ProjectType, u("通信管道工程")));
    EXPECT_TRUE(model.values().check(Check::InstrumentFee));
    EXPECT_EQ(model.comboItems(12), QStringList({u("不计取费用")}));
    EXPECT_EQ(model.values().text(Text::SpecialityCode), u("TGD"));
}

// With library row 131 deleted, checking K20 does not replace the station list: it keeps 15
// entries, the first being 不计取费用.
TEST(SettingsModel, StationTypesStayWhenTheLibraryHasNoRow)
{
    SettingsProject project;
    ASSERT_TRUE(project.ready);
    ASSERT_TRUE(project.state.libraryConnection.exec(u("DELETE FROM feilv WHERE id=131")));
    SettingsModel model(project.state);
    ASSERT_TRUE(model.load());
    model.setChecked(Check::InstrumentFee, true);
    EXPECT_EQ(model.comboItems(12).size(), 15);
    EXPECT_EQ(model.comboItems(12).first(), u("不计取费用"));
}

// Family "1" is used because only there is K26 shown (see the defaults table). The region sets K22
// and clears it again when the region goes back.
TEST(SettingsModel, RegionSetsSpecialAreaFeeAndLongDistanceEnablesItsChoices)
{
    SettingsProject project(u("1"));
    ASSERT_TRUE(project.ready);
    SettingsModel model(project.state);
    ASSERT_TRUE(model.load());
    ASSERT_TRUE(model.selectCombo(Combo::RegionAdjustment, u("高原地区")));
    EXPECT_TRUE(model.values().check(Check::SpecialAreaFee));
    ASSERT_TRUE(model.selectCombo(Combo::RegionAdjustment, u("市区丘陵")));
    EXPECT_FALSE(model.values().check(Check::SpecialAreaFee));

    // The long-distance choices O3-0, O3-3, T22 and T23 are disabled until K26 is checked, while
    // K26 itself stays enabled.
    for (const Code &code : {Code{O, 0, 3}, Code{O, 3, 3}, Code{T, 22}, Code{T, 23}})
        EXPECT_FALSE(model.isEnabled(code)) << qPrintable(code.text());
    EXPECT_TRUE(model.isEnabled({K, 26}));
    model.setChecked(Check::LongDistanceLine, true);
    for (const Code &code : {Code{O, 0, 3}, Code{O, 3, 3}, Code{T, 22}, Code{T, 23}})
        EXPECT_TRUE(model.isEnabled(code)) << qPrintable(code.text());
}

TEST(SettingsModel, LoadingAppliesStoredRowsWithoutFlags)
{
    SettingsProject project(u("1"));
    ASSERT_TRUE(project.ready);
    // K20 refills the station types and empties the box: the list is that
    // of the stored 工程类型 even when K20 comes first, and the stored
    // station type comes back. C7 stored as 高原地区 does not touch the
    // stored K22.
    project.store("K", 20, u("1"));
    project.store("C", 12, u("移动通信设备安装工程－基站（站）"));
    project.store("C", 5, u("设备安装工程"));
    project.store("C", 7, u("高原地区"));
    // A stored value outside the combo's list is dropped, leaving the box empty.
    project.store("C", 6, u("不在列表中"));
    project.store("T", 4, u("150"));
    project.store("K", 22, u("0"));
    project.store("K", 26, u("1"));
    project.store("K", 29, u("0"));
    project.store("K", 14, u("x"));
    // Options are stored as "True"/"False"; "-1" is also read as set (see O3-1 below).
    project.store("O2", 0, u("False"));
    project.store("O2", 1, u("True"));
    project.store("O3", 1, u("-1"));

    SettingsModel model(project.state);
    ASSERT_TRUE(model.load());
    const SettingsValues &v = model.values();
    EXPECT_EQ(v.combo(Combo::InstrumentStation), u("移动通信设备安装工程－基站（站）"));
    EXPECT_EQ(model.comboItems(12).size(), 15);
    EXPECT_EQ(v.combo(Combo::ProjectType), u("设备安装工程"));
    EXPECT_EQ(v.combo(Combo::RegionAdjustment), u("高原地区"));
    // Rows exist for the item, so edition defaults are not applied: C3, stored nowhere, stays
    // empty too.
    EXPECT_TRUE(v.combo(Combo::ProjectClass).isEmpty());   // no default with rows; not in the list
    EXPECT_TRUE(v.combo(Combo::ContractMode).isEmpty());
    EXPECT_EQ(v.text(Text::DispatchDistance), u("150"));
    EXPECT_TRUE(v.check(Check::InstrumentFee));
    EXPECT_FALSE(v.check(Check::SpecialAreaFee));
    EXPECT_TRUE(v.check(Check::DomesticEquipmentInstalled));   // "x" ignored: design state
    EXPECT_FALSE(v.check(Check::CablesAsEquipment));
    EXPECT_TRUE(v.o2[1] && !v.o2[0]);
    // Setting O3-1 clears its partner O3-0 but leaves O3-2 from the other pair.
    EXPECT_TRUE(v.o3[1] && !v.o3[0] && v.o3[2]);
    // The stored K26 enables T22 while loading, just as a click would.
    EXPECT_TRUE(model.isEnabled({T, 22}));
    EXPECT_TRUE(setFlags(model.flags()).empty());
}

// Writes the edited settings, reloads them, writes again and expects identical rows. This shows
// that a write replaces the item's rows rather than adding to them.
TEST(SettingsModel, SavingTwiceWritesTheSameRows)
{
    SettingsProject project;
    ASSERT_TRUE(project.ready);
    SettingsModel model(project.state);
    ASSERT_TRUE(model.load());
    model.setText(Text::ProjectCode, u("A1"));
    model.setText(Text::UnitItemName, u("管道"));
    model.setText(Text::DispatchDistance, u("150"));
    model.setChecked(Check::SupervisionFee, true);
    model.setOption(2, 1);
    model.setOption(3, 3);
    ASSERT_TRUE(model.selectCombo(Combo::Province, u("广东")));
    QString error;
    ASSERT_TRUE(writeSettingsRows(project.state.projectConnection, u("T1"), model.values(), QString(), &error))
        << qPrintable(error);
    const QVector<QVariantList> first = project.rows();

    // C: 3 4 5 6 7 13 16; T: 0 2 3 4 6–12 17–21 29 (the 专业代号 of the
    // default 通信线路工程, never picked in the box); every K; every option.
    ASSERT_EQ(first.size(), 7 + 17 + 42 + 8);
    EXPECT_EQ(first.at(0), (QVariantList{u("C"), 3, u("包工包料")}));
    EXPECT_EQ(first.at(6), (QVariantList{u("C"), 16, u("广东")}));
    EXPECT_EQ(first.at(7), (QVariantList{u("T"), 0, u("A1")}));
    // T29 is the 17th and last text written, at 7+16 = 23.
    EXPECT_EQ(first.at(7 + 16), (QVariantList{u("T"), 29, u("TXL")}));
    EXPECT_EQ(first.at(7 + 17), (QVariantList{u("K"), 0, u("0")}));
    // All 42 checks are written in number order, so K24 sits at 7+17+24 = 48 with "1".
    EXPECT_EQ(first.at(7 + 17 + 24), (QVariantList{u("K"), 24, u("1")}));
    EXPECT_EQ(first.at(66), (QVariantList{u("O1"), 0, u("False")}));
    EXPECT_EQ(first.at(69), (QVariantList{u("O2"), 1, u("True")}));
    EXPECT_EQ(first.at(73), (QVariantList{u("O3"), 3, u("True")}));

    SettingsModel again(project.state);
    ASSERT_TRUE(again.load());
    // The reload returns O3-3 set and O3-2 cleared, which shows the written pair state survives a
    // round trip.
    EXPECT_TRUE(again.values().o2[1] && again.values().o3[3] && !again.values().o3[2]);
    ASSERT_TRUE(writeSettingsRows(project.state.projectConnection, u("T1"), again.values(), QString(), &error));
    EXPECT_EQ(project.rows(), first);
}

// A non-empty fourth argument pushes the file type to other items, but only to items that already
// store a C13 row: T2 is rewritten, while T3, which has only T13, is untouched.
TEST(SettingsModel, UnifiedFileTypeReachesOnlyItemsWithOne)
{
    SettingsProject project;
    ASSERT_TRUE(project.ready);
    project.store("C", 13, u("概算"), u("T2"));
    project.store("T", 13, u("T3"), u("T3"));
    SettingsModel model(project.state);
    ASSERT_TRUE(model.load());
    ASSERT_TRUE(model.selectCombo(Combo::FileType, u("结算")));
    QString error;
    ASSERT_TRUE(writeSettingsRows(project.state.projectConnection, u("T1"), model.values(), model.values().combo(Combo::FileType), &error))
        << qPrintable(error);
    EXPECT_EQ(project.rows(u("T2")), (QVector<QVariantList>{{u("C"), 13, u("结算")}}));
    EXPECT_EQ(project.rows(u("T3")), (QVector<QVariantList>{{u("T"), 13, u("T3")}}));

    // Without 统一设置 the others keep theirs.
    ASSERT_TRUE(model.selectCombo(Combo::FileType, u("决算")));
    // An empty fourth argument pushes nothing, so T2 keeps 结算.
    ASSERT_TRUE(writeSettingsRows(project.state.projectConnection, u("T1"), model.values(), QString(), &error));
    EXPECT_EQ(project.rows(u("T2")), (QVector<QVariantList>{{u("C"), 13, u("结算")}}));
}

// Typed names join the library lists once per 类别. Saving twice must not duplicate them, and a name
// already listed under another 类别 gets its own row.
TEST(SettingsModel, TypedCompaniesAndPersonsJoinTheLibraryLists)
{
    SettingsProject project;
    ASSERT_TRUE(project.ready);
    Database &library = project.state.libraryConnection;
    SettingsValues values;
    values.combo(Combo::Client) = u("新建设单位");
    values.combo(Combo::Contractor) = u("清河通信有限公司清河分公司");   // listed, but as 建设单位
    values.combo(Combo::CompilingUnit) = u("清河通信工程咨询有限公司");     // listed as 编制单位
    values.combo(Combo::Compiler) = u("新编制人");
    values.combo(Combo::Reviewer) = u("王建国");
    QString error;
    ASSERT_TRUE(saveSettingsLists(project.state, values, &error)) << qPrintable(error);
    ASSERT_TRUE(saveSettingsLists(project.state, values, &error));
    const auto count = [&](const char *sql, const QVariantList &params) {
        return library.queryValue(u(sql), params).toInt();
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM list_gs WHERE 类别=0 AND 公司名称=?", {values.combo(Combo::Client)}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM list_gs WHERE 类别=1 AND 公司名称=?", {values.combo(Combo::Contractor)}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM list_gs", {}), 8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM list_bz WHERE 姓名=?", {values.combo(Combo::Compiler)}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM list_bz", {}), 5);
    // Saving also makes the typed contractor the state's default contractor.
    EXPECT_EQ(project.state.defaultContractor, values.combo(Combo::Contractor));

    // A library without the persons' list still takes the companies.
    ASSERT_TRUE(library.exec(u("DROP TABLE list_bz")));
    values.combo(Combo::CompilingUnit) = u("又一编制单位");
    ASSERT_TRUE(saveSettingsLists(project.state, values, &error)) << qPrintable(error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM list_gs WHERE 类别=2 AND 公司名称=?", {values.combo(Combo::CompilingUnit)}), 1);
}

// T21 replaces the state's exchange rate only when it parses as a number after trimming. With the
// rate starting at 3, "abc" and "" leave 3, while " 6 " gives 6.
TEST(SettingsModel, StateTakesExchangeRateOnlyFromANumber)
{
    struct Case
    {
        const char *t21;
        double rate;
    };
    for (const Case &c : {Case{"7.1", 7.1}, Case{"abc", 3.0}, Case{"", 3.0}, Case{" 6 ", 6.0}}) {
        AppState state;
        state.exchangeRate = 3;
        SettingsValues values;
        values.text(Text::ExchangeRate) = u(c.t21);
        values.check(Check::CablesAsEquipment) = true;
        values.check(Check::CablesAsIssuedMaterials) = true;
        applySettingsToState(state, values);
        EXPECT_DOUBLE_EQ(state.exchangeRate, c.rate) << c.t21;
    }
}

// The item name is "[code]" followed by the name up to the first line break; a single-line name is
// used whole.
TEST(SettingsModel, ItemNameTakesTheFirstLineOfTheName)
{
    SettingsValues values;
    values.text(Text::ProjectCode) = u("A1");
    values.text(Text::UnitItemName) = u("管道\r\n第二行");
    EXPECT_EQ(settingsItemName(values), u("[A1]管道"));
    values.text(Text::UnitItemName) = u("管道");
    EXPECT_EQ(settingsItemName(values), u("[A1]管道"));
}

// editTableSetting refuses every column except 显示 and 表格名称, and refuses an unknown id. Each
// refusal sets an error and leaves the row as it was, so 数据表 stays B3B.
TEST(SettingsModel, TableSettingsWriteOnlyTheirColumns)
{
    SettingsProject project;
    ASSERT_TRUE(project.ready);
    Database &db = project.state.projectConnection;
    QString error;
    for (const char *column : {"数据表", "id", "显示=0,表格名称", "x"}) {
        error.clear();
        EXPECT_FALSE(editTableSetting(db, 15, u(column), u("B1"), &error)) << column;
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(db.queryValue(u("SELECT 数据表 FROM bgset WHERE id=15")).toString(), u("B3B"));
    EXPECT_FALSE(editTableSetting(db, 99, u("表格名称"), u("x"), &error));

    ASSERT_TRUE(editTableSetting(db, 15, u("显示"), false, &error)) << qPrintable(error);
    ASSERT_TRUE(editTableSetting(db, 15, u("表格名称"), u("仪表表"), &error));
    EXPECT_EQ(db.queryValue(u("SELECT 显示 FROM bgset WHERE id=15")).toInt(), 0);
    EXPECT_EQ(db.queryValue(u("SELECT 表格名称 FROM bgset WHERE id=15")).toString(), u("仪表表"));
    // Hiding id 15 hides its tool but33; showing it again empties the list.
    EXPECT_EQ(hiddenTableTools(db), QStringList({u("but33")}));
    ASSERT_TRUE(editTableSetting(db, 15, u("显示"), true, &error));
    EXPECT_TRUE(hiddenTableTools(db).isEmpty());

    // The tools by id agree with the tools the project loader hides by table.
    const QStringList expected {u("but11"), u("but21"), u("but31"), u("but32"), u("but41"),
                                u("but42"), u("but43"), u("but44"), u("but45"), u("but46"),
                                u("but47"), u("but48"), u("but51"), u("but52"), u("but33")};
    // Each id from 1 to 15 maps to its own tool, and hiding it hides exactly that tool. Each id is
    // shown again before the next, so only one is hidden at a time.
    for (int id = 1; id <= 15; ++id) {
        EXPECT_EQ(tableToolForSettingId(id), expected.at(id - 1));
        ASSERT_TRUE(editTableSetting(db, id, u("显示"), false, &error));
        EXPECT_EQ(hiddenTableTools(db), QStringList({tableToolForSettingId(id)})) << id;
        ASSERT_TRUE(editTableSetting(db, id, u("显示"), true, &error));
    }
    // Ids outside 1–15 have no tool.
    EXPECT_TRUE(tableToolForSettingId(0).isEmpty());
    EXPECT_TRUE(tableToolForSettingId(16).isEmpty());
}

} // namespace
