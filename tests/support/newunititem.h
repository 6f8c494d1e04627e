#pragma once

#include "estimate/ui/frmys.h"
#include "platform/ui/widgets/dialogrunner.h"
#include "projectfiles/projectbrowser.h"
#include "projectfiles/projectsession.h"
#include "projectfiles/ui/frmnewgc.h"
#include "projectfiles/ui/frmtree.h"
#include "shell/ui/projectcontroller.h"
#include "support/runningprogram.h"
#include "support/settingsrunner.h"
#include "support/testhome.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace QuadrelTest {

// A new project from the blank template, to be saved at target, with the
// single item 01 一标段 and, through the settings dialog's 新建工程, the unit
// item code with name and the settings edit gives it. Returns the estimate
// window, or null when the project did not open.
inline Quadrel::Frmys *newProjectWithUnitItem(RunningProgram &program, TestHome &home, const QString &target,
                                             const QString &code, const QString &name,
                                             const SettingsAnswer::Edit &edit = {})
{
    Quadrel::ProjectController &projects = program.main->projects();
    Quadrel::NewProjectPlan plan;
    plan.name = QFileInfo(target).completeBaseName();
    plan.target = target;
    plan.templatePath = home.file(QStringLiteral("模板文件/空白工程.qdrp"));
    EXPECT_TRUE(projects.session().createProject(plan));
    Quadrel::Frmys *window = projects.window();
    if (!window)
        return nullptr;
    Quadrel::Frmtree *tree = window->itemTree();
    Quadrel::ScriptedDialogs scripts;
    scripts.answer<Quadrel::Frmnewgc>([](Quadrel::Frmnewgc &d) {
        d.codeEdit()->setText(QStringLiteral("01"));
        d.nameEdit()->setText(QStringLiteral("一标段"));
        d.okButton()->click();
        return d.result() == QDialog::Accepted;
    });
    tree->tool(QStringLiteral("minew0"))->trigger();
    SettingsAnswer answer(code, name, edit);
    tree->tool(QStringLiteral("minew1"))->trigger();
    EXPECT_EQ(answer.shown, 1);
    return window;
}

} // namespace QuadrelTest
