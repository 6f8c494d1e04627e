// The small-labour adjustment of a radio-and-TV item, worked on the shipped
// broadcast library: quotas are entered from it as a user would, so the
// chapter keys come from its own codes, and only its pole-line volume (codes
// 5YD…) makes up the labour the adjustment is charged on.
#include "common/quotalibrary.h"
#include "engine/quotaentry.h"
#include "common/rowkinds.h"
#include "engine/table3computation.h"
#include "platform/ui/prompter.h"
#include "feerules/bands.h"
#include "feerules/feeratetree.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

namespace {

// A version-6 project on a writable copy of the built 广电定额2016 library,
// item "01" open on 表三甲.
class BroadcastProject
{
public:
    BroadcastProject()
    {
        const QString libraries = m_home.file(u("定额文件"));
        QDir().mkpath(libraries);
        const QString library = libraries + u("/广电定额2016.qdlb");
        if (!QFile::copy(QuadrelTest::shareDir() + u("/定额文件/广电定额2016.qdlb"), library)) {
            m_error = u("library not copied");
            return;
        }
        QFile::setPermissions(library, QFile::ReadOwner | QFile::WriteOwner);
        const QString project = m_home.file(u("gd.qdrv"));
        if (!QuadrelTest::createProjectAtVersion(project, u("6"), &m_error)
            || !state.projectConnection.open(project, &m_error) || !SelectQuotaLibrary(state, u("广电定额2016"), &m_error))
            return;
        state.projectLibraryName = u("广电定额2016");
        state.currentItemCode = u("01");
        state.currentTableKey = TableKeys::b3j;
        state.currentTableName = Tables::b3j;
        state.vatMode = u("营改增");
        m_ready = true;
    }

    bool ready() const { return m_ready; }
    std::string error() const { return m_error.toStdString(); }

    // The quota entered after the anchor with the quantity typed in the dialog.
    qint64 enter(const char *code, double quantity, qint64 anchor)
    {
        EntryServices services;
        services.dialog = [quantity](const QuotaEntryDialogInput &) {
            QuotaEntryDialogResult result;
            result.accepted = true;
            result.quantity = QString::number(quantity);
            return result;
        };
        EntryOutcome outcome;
        QString error;
        EXPECT_TRUE(addh(state.projectContext(), m_prompter,
                         EntryTarget {state.currentItemCode, state.currentTableKey, state.projectLibraryName},
                         EntryAnchor {anchor}, u(code), EntryMode::Insert, services, &outcome, &error))
            << error.toStdString();
        EXPECT_TRUE(outcome.written) << code;
        return outcome.rowId;
    }

    void setProjectType(const char *type)
    {
        exec("DELETE FROM xtbl WHERE 项目编号=? AND 变量='C' AND 编号=5", {state.currentItemCode});
        exec("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES (?, 'C', 5, ?)", {state.currentItemCode, u(type)});
    }

    // The structure rows the settings write with 调整小工日 ticked and no
    // other adjustment or discount: 小计, the small-labour row when the
    // labour of the pole-line chapters is below 250 days (named and rated
    // from the row of its band under the table of the 工程类型), 合计, 总计.
    void writeSettingsRows()
    {
        const QString item = state.currentItemCode;
        exec("DELETE FROM b3j WHERE 项目编号=? AND SUBSORT>=?", {item, B3jSubSort::Subtotal});
        insertStructureRow(u("小计"), B3jMainSort::Subtotal, B3jSubSort::Subtotal);
        const double lineLabour = state.projectConnection
                                      .queryValue(u("SELECT sum(ifnull(结算技工,0)+ifnull(结算普工,0)) FROM b3j "
                                                    "WHERE 项目编号=? AND MainSORT=? AND 章号 LIKE '5YD%'"),
                                                  {item, B3jMainSort::Quota})
                                      .toDouble();
        const QString band = smallLabourRowName(lineLabour);
        if (!band.isEmpty()) {
            const QString type = state.projectConnection
                                     .queryValue(u("SELECT 值 FROM xtbl WHERE 项目编号=? AND 变量='C' AND 编号=5 "
                                                   "ORDER BY id LIMIT 1"),
                                                 {item})
                                     .toString();
            const auto rate = FeeRateTree(state.libraryConnection)
                                  .childByName(smallLabourParent(workKindOf(type)), band);
            ASSERT_TRUE(rate && rate->rate) << qPrintable(band);
            insertStructureRow(rate->formula, B3jMainSort::SmallLabour, B3jSubSort::Subtotal, *rate->rate / 100);
        }
        insertStructureRow(u("合计"), B3jMainSort::Total, B3jSubSort::Total);
        insertStructureRow(u("总计"), B3jMainSort::GrandTotal, B3jSubSort::GrandTotal);
    }

    qint64 rowOf(int mainSort)
    {
        return state.projectConnection
            .queryValue(u("SELECT id FROM b3j WHERE 项目编号=? AND MainSORT=? ORDER BY id LIMIT 1"),
                        {state.currentItemCode, mainSort})
            .toLongLong();
    }

    QVariant value(qint64 id, const char *column)
    {
        return state.projectConnection.queryValue(u("SELECT ") + u(column) + u(" FROM b3j WHERE id=?"), {id});
    }

    void exec(const char *sql, const QVariantList &values)
    {
        QString error;
        EXPECT_TRUE(state.projectConnection.exec(u(sql), values, &error)) << error.toStdString();
    }

    AppState state;
    FeeTotals totals;

private:
    void insertStructureRow(const QString &name, int mainSort, int subSort, double rate = 0)
    {
        exec("INSERT INTO b3j (项目编号, 项目名称, MainSORT, SUBSORT, rate, rate1) VALUES (?, ?, ?, ?, ?, ?)",
             {state.currentItemCode, name, mainSort, subSort, rate, rate});
    }

    QuadrelTest::TestHome m_home;
    ScriptedPrompter m_prompter;
    bool m_ready = false;
    QString m_error;
};

} // namespace

// An item of cable lines with a transmitter and trunk amplifiers: 357.9
// labour days in all, of which 77.9 on the pole lines. A telecom item that
// large is charged no small-labour adjustment; here the 15 % of the
// pole-line band below 100 days applies, to those 77.9 days only. More pole
// line moves it to the 10 % band, and from 250 pole-line days on nothing is
// charged.
TEST(BroadcastSmallLabour, CountsOnlyThePoleLineChaptersOfTheShippedLibrary)
{
    BroadcastProject p;
    ASSERT_TRUE(p.ready()) << p.error();
    ASSERT_EQ(p.state.editionFamily, u("2"));
    p.setProjectType("广电管道线路工程");

    // 挂钩法架设架空光缆 6.32 + 5.13 days a km: 4 km
    qint64 last = p.enter("5YD2-010", 4, 0);
    EXPECT_EQ(p.value(last, "章号").toString(), u("5YD2"));
    // 立9m以下水泥电杆 0.52 + 0.55 days a pole: 30 poles
    last = p.enter("5YD2-001", 30, last);
    // 安装、调测调频广播发射机 8 days each: 20
    last = p.enter("GFS1-001", 20, last);
    EXPECT_EQ(p.value(last, "章号").toString(), u("GFS1"));
    // 安装干线放大器(室外) 0.8 days each: 150
    last = p.enter("GYS2-005", 150, last);
    p.writeSettingsRows();

    const qint64 smallLabour = p.rowOf(B3jMainSort::SmallLabour);
    ASSERT_NE(smallLabour, 0) << "the settings left the small-labour row out";
    // The rate the settings name the row by: the 409 table of the library.
    EXPECT_EQ(p.value(smallLabour, "项目名称").toString(), u("小工日调整(小计×15%)"));

    struct Step
    {
        const char *addCode;        // a pole-line quota entered before this step; nullptr: none
        double addQuantity;
        const char *name;
        double rate;
        double smallSkilled, smallOrdinary;
        double subtotalSkilled, subtotalOrdinary;
        double totalSkilled, totalOrdinary;
    };
    const Step steps[] = {
        // Pole lines 40.88 + 37.02 = 77.9 days: 6.132 and 5.553.
        {nullptr, 0, "杆路工程小工日调整(小计×15%)", 0.15, 6.13, 5.55, 320.88, 37.02, 327.01, 42.57},
        // 水泥杆架设7/2.2吊线 3 + 3.25 days a km, 10 km: 70.88 + 69.52 = 140.4
        // days, 7.088 and 6.952.
        {"5YD2-005", 10, "杆路工程小工日调整(小计×10%)", 0.10, 7.09, 6.95, 350.88, 69.52, 357.97, 76.47},
        // 挂钩法架设同轴电缆 5.8 + 4.6 days a km, 20 km: 348.4 pole-line days.
        {"5YD2-011", 20, "杆路工程小工日调整(小计×0%)", 0.0, 0.0, 0.0, 466.88, 161.52, 466.88, 161.52},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.addCode)
            last = p.enter(step.addCode, step.addQuantity, last);
        QString error;
        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        EXPECT_EQ(p.value(smallLabour, "项目名称").toString(), u(step.name));
        EXPECT_DOUBLE_EQ(p.value(smallLabour, "rate").toDouble(), step.rate);
        EXPECT_DOUBLE_EQ(p.value(smallLabour, "rate1").toDouble(), step.rate);
        EXPECT_DOUBLE_EQ(p.value(smallLabour, "结算技工").toDouble(), step.smallSkilled);
        EXPECT_DOUBLE_EQ(p.value(smallLabour, "结算普工").toDouble(), step.smallOrdinary);
        const qint64 subtotal = p.rowOf(B3jMainSort::Subtotal);
        EXPECT_DOUBLE_EQ(p.value(subtotal, "结算技工").toDouble(), step.subtotalSkilled);
        EXPECT_DOUBLE_EQ(p.value(subtotal, "结算普工").toDouble(), step.subtotalOrdinary);
        const qint64 total = p.rowOf(B3jMainSort::Total);
        EXPECT_DOUBLE_EQ(p.value(total, "结算技工").toDouble(), step.totalSkilled);
        EXPECT_DOUBLE_EQ(p.value(total, "结算普工").toDouble(), step.totalOrdinary);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), step.totalSkilled);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OrdinaryDays), step.totalOrdinary);
    }
}

// The rate comes from the small-labour table of the item's 工程类型: 409 for
// 广电管道线路工程, 406 for 广电网络设备安装工程. The library copy gets a
// rate of its own under 406, so the two tables can be told apart.
TEST(BroadcastSmallLabour, RateFollowsTheTableOfTheProjectType)
{
    struct Case
    {
        const char *projectType;
        const char *name;
        double smallSkilled, smallOrdinary;
    };
    // One pole-line quota: 测量 0.46 + 0.12 days per 百米, 100 百米: 46 + 12.
    const Case cases[] = {
        {"广电管道线路工程", "杆路工程小工日调整(小计×15%)", 6.9, 1.8},
        {"广电网络设备安装工程", "杆路工程小工日调整(小计×12%)", 5.52, 1.44},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.projectType);
        BroadcastProject p;
        ASSERT_TRUE(p.ready()) << p.error();
        QString error;
        ASSERT_TRUE(p.state.libraryConnection.exec(
            u("UPDATE feilv SET 费率=12 WHERE PARENT=? AND 费率名称='总工日小于100'"),
            {FeeRateId::SmallLabourEquipment}, &error))
            << error.toStdString();
        p.setProjectType(c.projectType);
        const qint64 line = p.enter("5YD1-001", 100, 0);
        // A transmitter is charged in 小计 but not in the small-labour base.
        p.enter("GFS1-001", 2, line);
        p.writeSettingsRows();

        ASSERT_TRUE(jsb3(p.state.projectContext(), p.state.currentItemCode, p.totals, &error))
            << error.toStdString();
        const qint64 smallLabour = p.rowOf(B3jMainSort::SmallLabour);
        ASSERT_NE(smallLabour, 0);
        EXPECT_EQ(p.value(smallLabour, "项目名称").toString(), u(c.name));
        EXPECT_DOUBLE_EQ(p.value(smallLabour, "结算技工").toDouble(), c.smallSkilled);
        EXPECT_DOUBLE_EQ(p.value(smallLabour, "结算普工").toDouble(), c.smallOrdinary);
        EXPECT_DOUBLE_EQ(p.value(p.rowOf(B3jMainSort::Subtotal), "结算技工").toDouble(), 62.0);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::SkilledDays), 62.0 + c.smallSkilled);
        EXPECT_DOUBLE_EQ(p.totals.value(FeeTotals::OrdinaryDays), 12.0 + c.smallOrdinary);
    }
}
