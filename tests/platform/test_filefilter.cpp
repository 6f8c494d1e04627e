#include "platform/ui/filefilter.h"

#include <gtest/gtest.h>

using Quadrel::toQtFileFilter;

TEST(FileFilter, ConvertsPairsAndPatternLists)
{
    struct Case
    {
        const char *program;
        const char *qt;
    };
    const Case cases[] = {
        {"通信概预算|*.qdrp", "通信概预算 (*.qdrp)"},
        {"通信概预算|*.qdrp|表格|*.xls;*.xlsx", "通信概预算 (*.qdrp);;表格 (*.xls *.xlsx)"},
        {"表格| *.xls ; *.xlsx ;", "表格 (*.xls *.xlsx)"},
        // A description that already names its patterns keeps them; Qt reads the last parentheses.
        {"工程文件(*.qdrp)|*.qdrp", "工程文件(*.qdrp) (*.qdrp)"},
        {"|*.qdlb", "*.qdlb (*.qdlb)"},
        // Incomplete pairs are dropped.
        {"通信概预算|*.qdrp|", "通信概预算 (*.qdrp)"},
        {"通信概预算|*.qdrp|所有文件", "通信概预算 (*.qdrp)"},
        {"空|", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toQtFileFilter(QString::fromUtf8(c.program)), QString::fromUtf8(c.qt)) << c.program;
}
