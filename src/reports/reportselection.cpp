/*
 * Picks the default export set from each report's name. The cover and other-fees flags latch after
 * their first match, so later copies stay unticked; folders stay false.
 */
#include "reports/reportselection.h"

namespace Quadrel {

QVector<bool> defaultExportReports(const ReportTree &tree)
{
    QVector<bool> ticked(tree.nodes.size(), false);
    bool cover = false;
    bool otherFees = false;
    for (int i = 0; i < tree.nodes.size(); ++i) {
        const ReportTreeNode &node = tree.nodes.at(i);
        if (node.isFolder())
            continue;
        const QString &name = node.name;
        bool tick = false;
        for (const char *part : {"表一", "表二", "表三", "国内主要材料表"})
            tick = tick || name.contains(QString::fromUtf8(part));
        if (!cover && name.contains(QStringLiteral("封面")))
            tick = cover = true;
        if (!otherFees && name.contains(QStringLiteral("工程其他费用")))
            tick = otherFees = true;
        ticked[i] = tick;
    }
    return ticked;
}

} // namespace Quadrel
