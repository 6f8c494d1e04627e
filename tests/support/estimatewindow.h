#pragma once

#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "estimate/ui/commandhost.h"
#include "estimate/ui/frmys.h"
#include "platform/db/database.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectsession.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace QuadrelTest {

// The main window's side of the estimate window, keeping what the window
// asked of it for the test to look at.
class RecordingHost : public Quadrel::CommandHost
{
public:
    void setToolEnabled(const QString &id, bool enabled) override { enabledTools[id] = enabled; }
    void setToolVisible(const QString &id, bool visible) override { visibleTools[id] = visible; }
    void closecd(int i, bool boo) override
    {
        closecdCalls.append(QString::number(i) + (boo ? QStringLiteral(",true") : QStringLiteral(",false")));
    }
    void setStatusText(int index, const QString &text) override { statusTexts[index] = text; }

    QHash<QString, bool> enabledTools;
    QHash<QString, bool> visibleTools;
    QStringList closecdCalls;
    QHash<int, QString> statusTexts;
};

// The estimate window as the program builds it, on the test's own program
// folder (QUADREL_HOME a temporary folder holding the shipped seeds) with the
// installation values the program loads; questions are answered by a
// scripted prompter, file dialogs by scripted ones, and a project opened
// through the session is shown in the window, as 打开工程 does. Host stands
// in for the main window.
template <class Host = RecordingHost>
struct EstimateWindowOf
{
    EstimateWindowOf()
    {
        EXPECT_TRUE(seeded);
        Quadrel::SessionHooks hooks;
        hooks.projectOpened = [this](const Quadrel::ProjectLoadResult &result) { window->projectOpened(result); };
        session.setHooks(hooks);
    }
    EstimateWindowOf(const EstimateWindowOf &) = delete;
    EstimateWindowOf &operator=(const EstimateWindowOf &) = delete;

    // A new project file of the current format at relative (inside the
    // program folder): the blank project's rows, then each of sql.
    QString createProject(const QString &relative, std::initializer_list<const char *> sql = {})
    {
        const QString file = home.file(relative);
        EXPECT_TRUE(createProjectAtVersion(file, QStringLiteral("6")));
        Quadrel::Database db;
        EXPECT_TRUE(db.open(file));
        for (const char *statement : sql)
            EXPECT_TRUE(db.exec(QString::fromUtf8(statement))) << statement;
        return file;
    }

    // Opens file as the open project; path remembers it.
    Quadrel::ProjectSession::OpenOutcome open(const QString &file)
    {
        path = file;
        return session.opengcfile(file);
    }

    TestHome home;
    const bool seeded = Quadrel::seedProgramFolder();
    QString path;
    Quadrel::AppState state {Quadrel::Configuration::load()};
    Quadrel::ScriptedPrompter prompter;
    Quadrel::ScriptedFileDialogs dialogs;
    Host host;
    Quadrel::ProjectSession session {state, prompter};
    std::unique_ptr<Quadrel::Frmys> window =
        std::make_unique<Quadrel::Frmys>(state, session, prompter, dialogs, host);
};

using EstimateWindow = EstimateWindowOf<>;

} // namespace QuadrelTest
