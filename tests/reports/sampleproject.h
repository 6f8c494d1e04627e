#pragma once

#include "common/appstate.h"
#include "common/configuration.h"
#include "common/quotalibrary.h"
#include "engine/feeformulas.h"
#include "engine/feetotals.h"
#include "platform/db/database.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectsession.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace ReportTest {

// The committed sample project (tests/fixtures/reports/报表样例.qdrp, made by
// ReportFixture.DISABLED_MakeTheReportSampleProject in the shell tests):
// a copy of it in a fresh program folder, opened as the program opens a
// project. Its items: A1 架空光缆 (a line item with priced materials and a
// cable) and A2 传输设备 (equipment to install and equipment without).
class SampleProject
{
public:
    SampleProject()
    {
        const QString copy = home.file(QStringLiteral("报表样例.qdrp"));
        if (!QFile::copy(QStringLiteral(QUADREL_TEST_REPORT_FIXTURES "/报表样例.qdrp"), copy)) {
            error = QStringLiteral("the sample project is missing: ") + QStringLiteral(QUADREL_TEST_REPORT_FIXTURES);
            return;
        }
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        // The library the program has open when it opens the project: its
        // fee-rate tree names the items' 专业代号.
        const QString libraries = home.file(QStringLiteral("定额文件"));
        QDir().mkpath(libraries);
        QFile::copy(QuadrelTest::shareDir() + QStringLiteral("/定额文件/db.qdlb"), libraries + QStringLiteral("/db.qdlb"));
        if (!Quadrel::SelectQuotaLibrary(state, QStringLiteral("db"), &error))
            return;
        state.openInPlace = false;
        ready = session.opengcfile(copy) == Quadrel::ProjectSession::OpenOutcome::Opened;
        if (!ready)
            error = prompter.texts().join(QLatin1Char('|'));
    }

    // Makes item code (A1 or A2) the one reports read, with its fee totals.
    bool selectItem(const QString &code)
    {
        bool found = false;
        const QVariant name = state.projectConnection.queryValue(
            QStringLiteral("SELECT 项目名称 FROM gcxx WHERE 项目编号=? ORDER BY id LIMIT 1"), {code}, &found);
        if (!found)
            return false;
        state.currentItemCode = code;
        state.currentItemName = name.toString();
        return Quadrel::LoadFeeTotals(state.projectConnection, state.currentItemCode, totals, &error);
    }

    QuadrelTest::TestHome home;
    Quadrel::AppState state {Quadrel::Configuration::load()};
    Quadrel::ScriptedPrompter prompter;
    Quadrel::ProjectSession session {state, prompter};
    Quadrel::FeeTotals totals;
    bool ready = false;
    QString error;
};

} // namespace ReportTest
