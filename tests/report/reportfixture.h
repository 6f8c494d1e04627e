/*
 * Shared inputs for the report tests: a template loaded from the sample fixture under the source
 * directory, named values for its placeholders, and numbered detail rows whose five values follow
 * the five column names in order.
 */
#pragma once

#include "platform/report/reportlayout.h"
#include "platform/report/reporttemplate.h"
#include "support/testhome.h"

#include <QHash>

#include <gtest/gtest.h>

namespace QuadrelTest {

// fixtures/sample.qdrt: a 表三甲-like form on A4 with a two-row column head.
inline Quadrel::ReportTemplate sampleTemplate()
{
    Quadrel::ReportTemplate report;
    QString error;
    // A failed load is recorded as a non-fatal test failure with the loader's message, and the
    // template is still returned as the loader left it.
    EXPECT_TRUE(report.loadFromFile(sourceDir() + QStringLiteral("/fixtures/sample.qdrt"), &error))
        << error.toStdString();
    return report;
}

inline QHash<QString, QString> sampleParameters()
{
    return {{QStringLiteral("表格标题"), QStringLiteral("建筑安装工程量预算表（表三）甲")},
            {QStringLiteral("工程名称"), QStringLiteral("城区光缆线路工程")},
            {QStringLiteral("表格编号"), QStringLiteral("A-表三甲")},
            {QStringLiteral("编制人"), QStringLiteral("张三")}};
}

// count rows "项目1", "项目2", … with 数量 i and 金额 i × 1.5.
inline Quadrel::ReportData numberedRows(int count)
{
    Quadrel::ReportData data;
    data.columns = {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("单位"),
                    QStringLiteral("数量"), QStringLiteral("金额")};
    for (int i = 1; i <= count; ++i)
        data.rows.append({i, QStringLiteral("项目%1").arg(i), QStringLiteral("米"), i, i * 1.5});
    return data;
}

} // namespace QuadrelTest
