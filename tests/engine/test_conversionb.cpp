/*
 * Upgrades a version-3 project to version 6 and checks what the upgrade's addrcj hook writes into
 * hlb for each quota row. A row with no consumption lines gets them from the library. A row that
 * already has a hand-typed line keeps only that line. The test also checks the 税率 that GC032's
 * line takes and that both recompute flags are set afterwards.
 */
#include "entryfixture.h"

#include "engine/consumption.h"
#include "projectfiles/projectupgrade.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace QuadrelTest;

TEST(ConversionB, UpgradeRebuildsMissingListsThroughTheEngine)
{
    EntryProject p(QStringLiteral("3"));
    ASSERT_TRUE(p.ready());
    p.projectExec(u("INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 数量) VALUES "
                    "('01', 'TXL5-003', 'TXL5-003', 1), ('02', 'TXL3-010拆', 'TXL3-010拆', 2), "
                    "('02', 'TXL3-001', 'TXL3-001', 1), ('02', 'TX-1', NULL, 1)"));
    const auto ids = p.state.projectConnection.queryRows(u("SELECT id FROM b3j ORDER BY id"));
    // The third row already has a line typed by hand: it keeps it alone.
    p.projectExec(u("INSERT INTO hlb (bh, 项目编号, 材料编号, 数量, 输出) VALUES (?, '02', 'ZC01', 4, 0)"),
                  {ids.at(2).value(0)});

    UpgradeHooks hooks;
    hooks.addrcj = makeUpgradeAddrcjHook(p.state.projectContext());
    UpgradeResult result;
    QString error;
    ASSERT_TRUE(upgradeProject(p.state, p.state.isVatEraLibrary(), hooks, &result, &error)) << error.toStdString();
    EXPECT_EQ(result.plan.toVersion, QStringLiteral("6"));

    // Joins the lines of the index-th b3j row as code*column3@column7, separated by blanks, so one
    // row's lines compare as a single string.
    auto codes = [&](int index) {
        QStringList out;
        for (const QVariantList &line : p.lines(ids.at(index).value(0).toLongLong()))
            out << line.value(0).toString() + QLatin1Char('*') + line.value(3).toString() + QLatin1Char('@')
                    + line.value(7).toString();
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(codes(0), u("GC032*1@01 TXJ001*1@01 TXJ003*1@01 TXJ005*1@01 TXY001*1@01"));
    EXPECT_EQ(codes(1), u("TXJ008*1@02"));   // demolition: the crane without the pole
    EXPECT_EQ(codes(2), u("ZC01*1@02"));
    // TX-1 was inserted with 定额编号1 NULL, and the upgrade gives it no lines at all.
    EXPECT_EQ(codes(3), QString());
    // The library's rate of the joint box: goods at today's 13 %.
    EXPECT_DOUBLE_EQ(p.state.projectConnection
                         .queryValue(u("SELECT 税率 FROM hlb WHERE 材料编号 = 'GC032'"))
                         .toDouble(),
                     13);
    EXPECT_TRUE(stale(p.state, StaleKind::Materials));
    EXPECT_TRUE(stale(p.state, StaleKind::Machines));
}
