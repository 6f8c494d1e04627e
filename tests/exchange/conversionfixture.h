#pragma once

// What the conversion tests share: a seeded program folder with a session
// that opens projects there, and the two vendors' tables written by code.

#include "common/appstate.h"
#include "common/programfolder.h"
#include "platform/db/database.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/projectbrowser.h"
#include "projectfiles/projectsession.h"
#include "settings/settingsmodel.h"
#include "support/testhome.h"

#include <QDir>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <vector>
#include "support/text.h"

namespace ConversionTest {

// The program folder of a first start (templates, the telecom library)
// with a session on it and scripted dialogs and questions.
struct ConversionHome
{
    ConversionHome()
    {
        QString error;
        seeded = Quadrel::seedProgramFolder(&error);
        EXPECT_TRUE(seeded) << qPrintable(error);
        state.defaultLibraryName = QStringLiteral("db");
    }

    // A new project from the blank template, open in the session.
    bool openBlankProject(const QString &name)
    {
        Quadrel::NewProjectPlan plan;
        plan.name = name;
        plan.target = myProjects(name + QStringLiteral(".qdrp"));
        plan.templatePath = home.file(u("模板文件/空白工程.qdrp"));
        QDir().mkpath(home.file(u("我的工程")));
        return session.createProject(plan);
    }
    // The settings of an item that has none yet, as the conversion starts
    // from them.
    Quadrel::SettingsValues defaults(const QString &itemCode)
    {
        state.currentItemCode = itemCode;
        Quadrel::SettingsModel model(state);
        EXPECT_TRUE(model.load());
        return model.values();
    }

    QString myProjects(const QString &name) const { return home.file(u("我的工程/") + name); }
    Quadrel::Database &project() { return state.projectConnection; }
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        return project().queryValue(sql, params);
    }
    QVector<QVariantList> rows(const QString &sql, const QVariantList &params = {})
    {
        return project().queryRows(sql, params);
    }

    QuadrelTest::TestHome home;
    bool seeded = false;
    Quadrel::AppState state;
    Quadrel::ScriptedPrompter prompter;
    Quadrel::ScriptedFileDialogs dialogs;
    Quadrel::ProjectSession session {state, prompter};
};

// One table of the other program, created with its own column names.
struct StandInTable
{
    const char *name;
    QStringList columns;
    std::vector<QVariantList> rows;
};

// Writes tables into db (an in-memory SQLite standing in for the other
// program's Access file, as the Jet layer hands it over).
bool writeStandIn(Quadrel::Database &db, const std::vector<StandInTable> &tables);

// 黄叶通信's tables with two single items and three unit items:
//  P1 "[P1]架空光缆" and P2 "[P2]管道光缆" under 光缆工程, P0 "[P0]无名" under
//  an empty project name (工程). P1 holds two quotas, one machine line,
//  materials in B4J (光缆 20 m × 5.5 = 110, 钢绞线 4 × 25 = 100), B4J_XY (设备
//  1 × 3000) and B4Y (引进设备 2 × 1000), and one 表五乙 row.
std::vector<StandInTable> huangyeTables();

// The 盛发 table: its columns, and rows given as column → text.
QStringList shengfaColumns();
using ShengfaRow = QVariantMap;
// Written with pxlib as a Paradox table of code page 936 (GBK).
bool writeShengfaTable(const QString &path, const std::vector<ShengfaRow> &rows, QString *error = nullptr);
// A project row, two 表三甲 rows (the second with the labour of the worked
// example), one 表三乙 row, main materials (a cable and steel wire) and one
// piece of equipment, and the discount row.
std::vector<ShengfaRow> shengfaRows(const char *an2 = "1");

} // namespace ConversionTest
