// popdel's deletion: which consumption lines go, and that both recompute
// flags are set whatever is deleted.
#include "computeproject.h"

#include "engine/consumptionrows.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::setStale;
using QuadrelTest::stale;
using namespace ComputeTest;

TEST(ConsumptionRows, DeletesOnlyANumberedLineOfTheItemInAProjectWithLists)
{
    // Each case sets whether the project has consumption lists and which line's id is passed;
    // deleted says whether exactly one of the two lines should go.
    struct Case
    {
        const char *name;
        bool hasList;
        int line;        // 0: the item's line, 1: another item's line, -1: no id
        bool deleted;
    };
    for (const Case &c : {Case {"own line", true, 0, true}, Case {"no lists", false, 0, false},
                          Case {"another item's line", true, 1, false}, Case {"no id", true, -1, false}}) {
        ComputeProject p;
        ASSERT_TRUE(p.isReady());
        // Both lines are numbered 1 with material GC050; only the second is given item T2, so only
        // the item code tells them apart.
        const qint64 own = p.insert("hlb", row({{"bh", 1}, {"材料编号", u("GC050")}, {"输出", 0}}));
        const qint64 other = p.insert("hlb", row({{"项目编号", u("T2")}, {"bh", 1}, {"材料编号", u("GC050")}, {"输出", 0}}));
        p.state.hasConsumptionList = c.hasList;
        // Both flags are cleared first, so the checks below show the call set them, even in the
        // three cases that delete nothing.
        setStale(p.state, StaleKind::Materials, false);
        setStale(p.state, StaleKind::Machines, false);
        // The own line's id is passed as text and the other line's as a number; the no-id case
        // passes an empty string.
        const QVariant id = c.line == 0 ? QVariant(QString::number(own)) : c.line == 1 ? QVariant(other) : QVariant(u(""));
        QString error;
        EXPECT_TRUE(deleteConsumptionRow(p.state.projectConnection, p.state.currentItemCode,
                                         p.state.hasConsumptionList, id, &error))
            << c.name << error.toStdString();
        const int left = p.state.projectConnection.queryValue(u("SELECT count(*) FROM hlb")).toInt();
        // One deletion leaves one of the two lines; otherwise both remain.
        EXPECT_EQ(left, c.deleted ? 1 : 2) << c.name;
        EXPECT_TRUE(stale(p.state, StaleKind::Materials)) << c.name;
        EXPECT_TRUE(stale(p.state, StaleKind::Machines)) << c.name;
    }
}
