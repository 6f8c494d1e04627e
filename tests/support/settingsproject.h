#pragma once

#include "common/appstate.h"
#include "common/quotalibrary.h"
#include "projectfiles/projectschema.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>

namespace QuadrelTest {

// A version-6 blank project with the current item "T1" on a writable copy
// of the shipped telecom library (the settings add to its lists), in the
// given edition family.
class SettingsProject
{
public:
    explicit SettingsProject(const QString &family = QString())
    {
        const QString libraries = home.file(QStringLiteral("定额文件"));
        QDir().mkpath(libraries);
        const QString project = home.file(QStringLiteral("settings.qdrp"));
        ready = QFile::copy(shareDir() + QStringLiteral("/定额文件/db.qdlb"), libraries + QStringLiteral("/db.qdlb"))
            && createProjectAtVersion(project, QStringLiteral("6"), &error)
            && Quadrel::openProjectDatabase(state.projectConnection, project, &error)
            && Quadrel::SelectQuotaLibrary(state, QStringLiteral("db"), &error);
        state.editionFamily = family;
        state.currentItemCode = QStringLiteral("T1");
    }

    TestHome home;
    Quadrel::AppState state;
    bool ready = false;
    QString error;
};

} // namespace QuadrelTest
