// The reports an export takes when none is ticked.
#include "reports/reportselection.h"

#include <gtest/gtest.h>

using namespace Quadrel;

// The cases become flat nodes in this order, so index i of the result matches cases[i]; the choice
// depends on the kind and the name and, for covers and 表五甲 工程其他费用, on whether an earlier node
// already matched.
TEST(ReportSelection, TheDefaultSetTakesTheStandardTablesAndTheFirstCoverAndOtherFees)
{
    struct Case
    {
        const char *name;
        ReportEntryKind kind;
        bool taken;
    };
    const Case cases[] = {
        {"表一 汇总", ReportEntryKind::Folder, false}, // a folder never
        {"封面", ReportEntryKind::Report, true},
        {"编制说明", ReportEntryKind::Report, false},
        {"表一", ReportEntryKind::Report, true},
        {"表二", ReportEntryKind::Report, true},
        {"表三甲", ReportEntryKind::Report, true},
        {"表四甲 国内主要材料表", ReportEntryKind::Report, true},
        {"表四甲 局领材料表", ReportEntryKind::Report, false},
        {"表五甲 工程其他费用", ReportEntryKind::Report, true},
        {"封面 (横)", ReportEntryKind::Report, false},            // only the first cover
        {"表五甲 工程其他费用 (引进)", ReportEntryKind::Report, false}, // only the first
        {"另一表三", ReportEntryKind::Report, true},              // every 表三
    };
    // No node has a parent set, so the tree is a plain list and no folder holds any of the
    // reports.
    ReportTree tree;
    for (const Case &c : cases) {
        ReportTreeNode node;
        node.name = QString::fromUtf8(c.name);
        node.kind = c.kind;
        tree.nodes.append(node);
    }
    const QVector<bool> taken = defaultExportReports(tree);
    // One flag per node, folders included, so the indexes never shift.
    ASSERT_EQ(taken.size(), tree.nodes.size());
    for (int i = 0; i < taken.size(); ++i)
        EXPECT_EQ(taken.at(i), cases[i].taken) << cases[i].name;
}
