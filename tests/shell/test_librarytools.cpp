// The main window's settings and library tools: 生成勘察及设计费, 常用信息维护,
// 工程变量说明 and 预算手册速查 reach their windows and their work.
#include "common/appstate.h"
#include "common/configuration.h"
#include "common/programfolder.h"
#include "libraries/ui/frmsc.h"
#include "platform/db/database.h"
#include "platform/ui/prompter.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "settings/surveydesignfee.h"
#include "settings/ui/frmgcbl.h"
#include "settings/ui/frmsjf.h"
#include "settings/ui/frmxx.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/projectcontroller.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// The main window on a project whose item A1 has the 表五甲 row 勘察设计费,
// answering questions from a script.
struct OpenProgram
{
    // Builds the fixture in a fixed order. It seeds the program folder and writes a version 6
    // project holding the single item S1, the unit item A1 and one 表五甲 row named 勘察设计费. Then it
    // loads the main window and swaps in a scripted prompter before opening the project, so the
    // questions the opening and later commands ask are answered by the script.
    OpenProgram()
    {
        EXPECT_TRUE(seedProgramFolder());
        const QString path = home.file(u("我的工程/勘察.qdrp"));
        EXPECT_TRUE(QuadrelTest::createProjectAtVersion(path, u("6")));
        {
            // The rows go in through a separate connection. That connection closes at the end of
            // the block, before the main window opens the same file.
            Database db;
            EXPECT_TRUE(db.open(path));
            for (const char *sql :
                 {"INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('0101', 'S1', '单项一')",
                  "INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES ('010101', 'A1', '[A1]线路')",
                  "INSERT INTO B5j (项目编号, 费用名称, option, subsort, sort) VALUES ('A1', '勘察设计费', 1, 1, 1)",
                  "UPDATE xtxx SET nr='[A1]线路' WHERE mc='工程名称'"})
                EXPECT_TRUE(db.exec(u(sql))) << sql;
        }
        main = std::make_unique<MDIForm1>(state, StartupSettings());
        main->load();
        // The raw pointer is taken before the prompter is moved into the window, which then owns
        // it; answers stays valid only while main lives.
        auto scripted = std::make_unique<ScriptedPrompter>();
        answers = scripted.get();
        main->setPrompter(std::move(scripted));
        EXPECT_EQ(main->projects().openProject(path, false), ProjectSession::OpenOutcome::Opened);
    }
    // Reads 合计 of the 表五甲 row with the given name from the open project's connection, rows ordered
    // by id; an empty QVariant comes back when no row matches.
    QVariant fee(const char *name)
    {
        return state.projectConnection.queryValue(u("SELECT 合计 FROM B5j WHERE 费用名称=? ORDER BY id"), {u(name)});
    }

    // Members are built in declaration order, so home exists before state loads its configuration.
    // They are destroyed in reverse, so main goes before the state it works on.
    TestHome home;
    ScriptedDialogs scripts;
    AppState state {Configuration::load()};
    std::unique_ptr<MDIForm1> main;
    ScriptedPrompter *answers = nullptr;
};

} // namespace

// Opened on a project without saved inputs both fees come from the
// defaults: 长途光缆线路, 1 km on the first bracket (1, 2400): 1*2400; stage
// 一阶段设计勘察 100 %: 2400. The design base typed as 2000000 sits on the
// first bound: 90000. Yes: 勘察设计费 = 2400 + 90000 = 92400.
TEST(LibraryTools, SurveyFeesReachTable5ThroughTheMenu)
{
    OpenProgram p;
    ASSERT_NE(p.main->projects().window(), nullptr);
    ASSERT_EQ(p.state.currentItemCode, u("A1"));
    QString survey;
    // The handler keeps the survey fee shown before any edit. It types the design base and also
    // emits textEdited, because setText alone never emits that signal and the dialog would not
    // recompute.
    p.scripts.answerAny([&](QDialog &dialog) {
        auto *fees = qobject_cast<Frmsjf *>(&dialog);
        EXPECT_NE(fees, nullptr);
        if (fees) {
            survey = fees->box(SurveyDesignFee::SurveyFee)->text();
            fees->box(SurveyDesignFee::DesignBaseFormula)->setText(u("2000000"));
            emit fees->box(SurveyDesignFee::DesignBaseFormula)->textEdited(u("2000000"));
        }
        return int(QDialog::Accepted);
    });
    // Yes answers 是否生成勘察设计费, which writes the fees into 表五甲.
    p.answers->queueAnswer(Prompter::Answer::Yes);
    p.main->OnToolClick(u("mifsjf"));
    EXPECT_EQ(survey, u("2400"));
    EXPECT_EQ(p.answers->texts(), QStringList {u("是否生成勘察设计费!")});
    EXPECT_DOUBLE_EQ(p.fee("勘察设计费").toDouble(), 92400);
    // No answers the question closing the changed project asks.
    p.answers->queueAnswer(Prompter::Answer::No);
    EXPECT_TRUE(p.main->projects().session().closeProject());
}

TEST(LibraryTools, TheDialogsOpenFromTheirToolsAndTheHandbookHidesUntilShutdown)
{
    OpenProgram p;
    QStringList shown;
    QVector<QDialog *> macroDialogs;
    // Every dialog is rejected; titles are recorded in order, and each Frmgcbl is kept so the two
    // showings can be compared as objects.
    p.scripts.answerAny([&](QDialog &dialog) {
        shown << dialog.windowTitle();
        if (qobject_cast<Frmgcbl *>(&dialog))
            macroDialogs << &dialog;
        return int(QDialog::Rejected);
    });
    p.main->OnToolClick(u("midxxk"));
    p.main->OnToolClick(u("miEgcbl"));
    p.main->OnToolClick(u("miEgcbl"));
    EXPECT_EQ(shown, (QStringList {Frmxx::caption(), Frmgcbl::caption(), Frmgcbl::caption()}));
    ASSERT_EQ(macroDialogs.size(), 2);
    EXPECT_EQ(macroDialogs.at(0), macroDialogs.at(1)) << "the macro variables are kept between showings";

    // The handbook is shown modeless: closing it only hides it, and the second click shows the
    // same window again, so one Frmsc child remains.
    p.main->OnToolClick(u("mifys"));
    auto *handbook = p.main->findChild<Frmsc *>();
    ASSERT_NE(handbook, nullptr);
    EXPECT_TRUE(handbook->isVisible());
    EXPECT_GT(handbook->tree()->topLevelItemCount(), 0) << "the shipped library has handbook pages";
    handbook->close();
    EXPECT_TRUE(handbook->isHidden());
    p.main->OnToolClick(u("mifys"));
    EXPECT_EQ(p.main->findChildren<Frmsc *>().size(), 1);
    p.answers->queueAnswer(Prompter::Answer::No);
    // Closing the main window records close in appClosing.
    p.main->close();
    EXPECT_EQ(p.state.appClosing, u("close"));
}
