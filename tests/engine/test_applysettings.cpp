// The settings' OK as a whole: a new unit item with every generated table,
// the checks that stop it, values typed together, the order of 表二 and
// 表五甲, the rename and the roll-back of a failing phase.
#include "computeproject.h"

#include "common/quotalibrary.h"
#include "engine/feetotals.h"
#include "engine/quotaentry.h"
#include "support/projectfixture.h"
#include "platform/ui/prompter.h"
#include "projectfiles/itemtree.h"
#include "feerules/bands.h"
#include "feerules/managementfee.h"
#include "settings/feerows/applysettings.h"
#include "settings/settingsmodel.h"
#include "support/staleness.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

namespace {

// ComputeProject's item T1 in a tree: the project, a single item and T1,
// named "[T1]旧名" and remembered by xtxx as the item to show.
class SettingsOk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(p.isReady()) << qPrintable(p.errorText());
        ASSERT_TRUE(db().exec(u("DELETE FROM gcxx")));
        ASSERT_TRUE(db().exec(u("DELETE FROM xtxx WHERE mc='工程名称'")));
        p.insert("gcxx", row({{"索引", u("01")}, {"项目编号", u("P")}, {"项目名称", u("光缆工程")}}));
        p.insert("gcxx", row({{"索引", u("0101")}, {"项目编号", u("S1")}, {"项目名称", u("一标段")}}));
        p.insert("gcxx", row({{"索引", u("010101")}, {"项目编号", u("T1")}, {"项目名称", u("[T1]旧名")}}));
        ASSERT_TRUE(db().exec(u("INSERT INTO xtxx (mc, nr) VALUES ('工程名称', '[T1]旧名')")));
        p.state.currentItemName = u("[T1]旧名");
        p.state.rootItemName = u("光缆工程");
    }

    Database &db() { return p.state.projectConnection; }
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db().queryValue(sql, params).toInt();
    }

    // The dialog loaded for the current item, as the OK receives it.
    SettingsApplyRequest load(SettingsMode mode, const std::function<void(SettingsModel &)> &edit = {})
    {
        SettingsModel model(p.state);
        EXPECT_TRUE(model.load());
        model.setMode(mode);
        if (edit)
            edit(model);
        SettingsApplyRequest request;
        request.mode = model.mode();
        request.values = model.values();
        request.flags = model.flags();
        request.unifyFileType = model.unifyFileType();
        request.selectedItemCode = u("T1");
        return request;
    }

    bool apply(SettingsApplyRequest request, SettingsApplyResult *result = nullptr, QString *error = nullptr)
    {
        return ApplySettings(p.state, tree, p.totals, request, result, error);
    }

    ComputeProject p;
    ScriptedPrompter prompter;
    ItemTree tree {p.state, prompter};
};

} // namespace

TEST_F(SettingsOk, NewUnitItemGetsEveryGeneratedTableAndBecomesCurrent)
{
    SettingsApplyResult result;
    ASSERT_TRUE(apply(load(SettingsMode::NewItem,
                           [](SettingsModel &m) {
                               m.setText(Text::ProjectCode, u("A1"));
                               m.setText(Text::UnitItemName, u("管道\r\n第二行"));
                           }),
                      &result));
    EXPECT_TRUE(result.newItemCreated);
    EXPECT_TRUE(result.refreshItem);
    EXPECT_EQ(p.state.currentItemCode, u("A1"));
    // The third child of nothing but T1: 010102; the name loses its second line.
    EXPECT_EQ(db().queryValue(u("SELECT 索引 || 项目名称 FROM gcxx WHERE 项目编号='A1'")).toString(), u("010102[A1]管道"));

    const QVariantList a1 {u("A1")};
    EXPECT_EQ(count(u("SELECT count(*) FROM b1 WHERE 项目编号=?"), a1), 7);
    EXPECT_EQ(count(u("SELECT count(*) FROM b2 WHERE 项目编号=?"), a1), 38);
    EXPECT_EQ(count(u("SELECT count(*) FROM B5j WHERE 项目编号=?"), a1), 17);
    EXPECT_EQ(count(u("SELECT count(*) FROM yfset WHERE 项目编号=?"), a1), 32);
    EXPECT_EQ(db().queryValue(u("SELECT group_concat(项目名称, '|') FROM (SELECT 项目名称 FROM b3j WHERE 项目编号=? "
                                "ORDER BY SUBSORT, MainSORT)"),
                              a1)
                  .toString(),
              u("小计|小工日调整(小计×15%)|合计|总计"));
    EXPECT_EQ(count(u("SELECT count(*) FROM b3y WHERE 项目编号=?"), a1), 3);
    EXPECT_EQ(count(u("SELECT count(*) FROM b3b WHERE 项目编号=?"), a1), 3);
    // The settings rows, the distance the 表二 phase turned into "0" included.
    EXPECT_EQ(db().queryValue(u("SELECT 值 FROM xtbl WHERE 项目编号=? AND 变量='C' AND 编号=5"), a1).toString(),
              u("通信线路工程"));
    EXPECT_EQ(db().queryValue(u("SELECT 值 FROM xtbl WHERE 项目编号=? AND 变量='T' AND 编号=4"), a1).toString(), u("0"));
    // The VAT rates of the new item's 表五甲 follow its own 工程类型: the
    // 通信线路工程 rate (6 %) reaches the fees no rate row names.
    EXPECT_DOUBLE_EQ(
        db().queryValue(u("SELECT 税率 FROM B5j WHERE 项目编号=? AND 费用名称='可行性研究费'"), a1).toDouble(), 6);
    EXPECT_DOUBLE_EQ(db().queryValue(u("SELECT 税率 FROM B5j WHERE 项目编号=? AND 费用名称='安全生产费'"), a1).toDouble(),
                     9);
    EXPECT_TRUE(stale(p.state, StaleKind::Table1));
    EXPECT_TRUE(stale(p.state, StaleKind::Table2));
    EXPECT_TRUE(prompter.messages().isEmpty()) << qPrintable(prompter.texts().join(u("|")));
}

TEST_F(SettingsOk, NewUnitItemChecksStopBeforeAnythingIsWritten)
{
    struct Case
    {
        const char *code;
        const char *name;
        const char *message;
    };
    const Case cases[] = {
        {"", "管道", "请输入项目编号!"},
        {"A1", "", "请输入项目名称!"},
        {"S1", "管道", "项目编号已存在,请重新输入!"},
    };
    for (const Case &c : cases) {
        prompter.clear();
        setStale(p.state, StaleKind::Table2, false);
        QString error;
        EXPECT_FALSE(apply(load(SettingsMode::NewItem,
                                [&c](SettingsModel &m) {
                                    m.setText(Text::ProjectCode, QString::fromUtf8(c.code));
                                    m.setText(Text::UnitItemName, QString::fromUtf8(c.name));
                                }),
                           nullptr, &error))
            << c.message;
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(prompter.texts(), QStringList {QString::fromUtf8(c.message)});
        EXPECT_EQ(count(u("SELECT count(*) FROM gcxx")), 3);
        EXPECT_EQ(count(u("SELECT count(*) FROM xtbl")), 0);
        EXPECT_EQ(count(u("SELECT count(*) FROM b1")), 0);
        EXPECT_EQ(p.state.currentItemCode, u("T1"));
        EXPECT_TRUE(stale(p.state, StaleKind::Table2));
    }
}

// 新增定员人数 10 and 生产准备指标 1000 typed in one visit: both 生产准备费 rows
// are valued with this OK's values, 10 × 1000 = 10,000, not with the rows
// saved before (none).
TEST_F(SettingsOk, ValuesTypedTogetherReachTheFeeRows)
{
    ASSERT_TRUE(apply(load(SettingsMode::Import, [](SettingsModel &m) {
        m.setText(Text::NewStaff, u("10"));
        m.setText(Text::PreparationPerPerson, u("1000"));
    })));
    EXPECT_DOUBLE_EQ(db().queryValue(u("SELECT 合计 FROM B5j WHERE 项目编号='T1' AND 费用名称='生产准备费'")).toDouble(),
                     10000);
    EXPECT_DOUBLE_EQ(
        db().queryValue(u("SELECT 其他费用 FROM b1 WHERE 项目编号='T1' AND 工程或费用名称 LIKE '生产准备费%'")).toDouble(),
        10000);
}

// With 表二 regenerated in the same OK, the supervision band goes by the 表二
// the item's tables give: 5,000,000 of main materials put the 表二 root far
// above 500万, so band 1 (×3.3%) must not be chosen. (Hidden, as the
// converters press OK, so that no full computation follows and the root
// keeps what the OK saw.)
TEST_F(SettingsOk, Table5BandsReadTheTable2ComputedInTheSameOk)
{
    p.insert("B4j", row({{"名称", u("总计")}, {"合计", 5000000.0}}));
    SettingsApplyRequest request = load(SettingsMode::Properties, [](SettingsModel &m) {
        m.setChecked(Check::SupervisionFee, true);   // 计取监理费: 表五甲
        m.setChecked(Check::SpecialAreaFee, true);   // 特殊地区施工增加费: 表二
    });
    ASSERT_TRUE(request.flags[RebuildFlag::Table2]);
    ASSERT_TRUE(request.flags[RebuildFlag::Table5j]);
    request.dialogVisible = false;
    ASSERT_TRUE(apply(request));
    const double root = db().queryValue(u("SELECT 合计 FROM b2 WHERE 项目编号='T1' AND sort=1")).toDouble();
    ASSERT_GT(root, 5000000);
    const int band = supervisionFeeBand(root / 10000);
    EXPECT_GE(band, 5);
    const QString expected = p.state.libraryConnection
                                 .queryValue(u("SELECT 依据和算法 FROM feilv WHERE PARENT=1015 AND SubIndex1=? ORDER BY id"),
                                             {band})
                                 .toString();
    // Its 计算依据 says the base is 工程费 without tax.
    EXPECT_EQ(db().queryValue(u("SELECT 备注 FROM B5j WHERE 项目编号='T1' AND 费用名称 LIKE '(2)施工%'")).toString(),
              withWorksCostColumn(expected));
    EXPECT_TRUE(withWorksCostColumn(expected).contains(u("工程费(除税价)")));
}

TEST_F(SettingsOk, ItemNameFollowsCodeAndNameInTreeRecordsAndSavedName)
{
    ASSERT_TRUE(apply(load(SettingsMode::Properties, [](SettingsModel &m) {
        m.setText(Text::ProjectCode, u("A1"));
        m.setText(Text::UnitItemName, u("管道"));
    })));
    EXPECT_EQ(db().queryValue(u("SELECT 项目名称 FROM gcxx WHERE 项目编号='T1'")).toString(), u("[A1]管道"));
    EXPECT_EQ(db().queryValue(u("SELECT nr FROM xtxx WHERE mc='工程名称'")).toString(), u("[A1]管道"));
    EXPECT_EQ(p.state.currentItemName, u("[A1]管道"));
}

// A phase that fails (the material fee settings have no table) rolls back
// the whole OK: the rows of the earlier phases, the settings rows and the
// new name stay as they were.
TEST_F(SettingsOk, AFailingPhaseChangesNothing)
{
    ASSERT_TRUE(apply(load(SettingsMode::Import)));
    const auto before = db().queryRows(u("SELECT id, 工程或费用名称 FROM b1 ORDER BY id"));
    const auto settingsBefore = db().queryRows(u("SELECT id, 变量, 编号, 值 FROM xtbl ORDER BY id"));
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(db().exec(u("DROP TABLE yfset")));

    QString error;
    EXPECT_FALSE(apply(load(SettingsMode::Import,
                            [](SettingsModel &m) {
                                m.setText(Text::ProjectCode, u("A1"));
                                m.setText(Text::UnitItemName, u("管道"));
                                m.setText(Text::Table1Discount, u("5"));
                            }),
                       nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(db().queryRows(u("SELECT id, 工程或费用名称 FROM b1 ORDER BY id")), before);
    EXPECT_EQ(db().queryRows(u("SELECT id, 变量, 编号, 值 FROM xtbl ORDER BY id")), settingsBefore);
    EXPECT_EQ(db().queryValue(u("SELECT 项目名称 FROM gcxx WHERE 项目编号='T1'")).toString(), u("[T1]旧名"));
}

// After the upgrade to the VAT layout the OK regenerates 表二 even when
// nothing was changed; 表一 and 表五甲 are left as they were (the distance
// is given: an empty one would become "0" and regenerate 表五甲 too).
TEST_F(SettingsOk, TheVatUpgradeRegenerates表二Only)
{
    p.setSetting("T", 4, u("30"));
    const SettingsApplyRequest untouched = load(SettingsMode::VatUpgrade);
    ASSERT_FALSE(untouched.flags.anyTable());
    ASSERT_TRUE(apply(untouched));
    EXPECT_EQ(count(u("SELECT count(*) FROM b2 WHERE 项目编号='T1'")), 38);
    EXPECT_EQ(count(u("SELECT count(*) FROM b1 WHERE 项目编号='T1'")), 0);
    EXPECT_EQ(count(u("SELECT count(*) FROM B5j WHERE 项目编号='T1'")), 0);
}

// The settings read the project's own library: another library open gives
// way to it, and one that cannot be opened leaves the open one in place.
TEST_F(SettingsOk, TheProjectsOwnLibraryIsOpenedForTheSettings)
{
    ASSERT_TRUE(QFile::copy(QuadrelTest::shareDir() + u("/定额文件/广电定额2016.qdlb"), p.home.file(u("定额文件/广电定额2016.qdlb"))));
    ASSERT_TRUE(OpenQuotaLibrary(p.state, u("广电定额2016")));
    p.state.projectLibraryName = u("db");
    ASSERT_FALSE(isProjectLibraryOpen(p.state.libraryConnection, p.state.projectLibraryName));
    ASSERT_TRUE(openProjectLibraryForSettings(p.state));
    EXPECT_TRUE(isProjectLibraryOpen(p.state.libraryConnection, p.state.projectLibraryName));

    p.state.projectLibraryName = u("没有的库");
    QString error;
    EXPECT_FALSE(openProjectLibraryForSettings(p.state, &error));
    EXPECT_FALSE(error.isEmpty());
    p.state.projectLibraryName = u("db");
    EXPECT_TRUE(isProjectLibraryOpen(p.state.libraryConnection, p.state.projectLibraryName));
}
