// Where the program looks for its report templates.
#include "common/programfolder.h"
#include "reports/reportfolder.h"
#include "support/testhome.h"

#include <gtest/gtest.h>

TEST(ReportFolder, TemplatesLiveInTheProgramFolder)
{
    QuadrelTest::TestHome home;
    EXPECT_EQ(Quadrel::reportTemplateFolder(), home.file(QStringLiteral("报表文件")));
}
