/*
 * Gives each test a project file, made by createItemFixture in a temporary folder, with item A1
 * current and an ItemTree that shares m_state and a ScriptedPrompter. The hooks append "zjs:" or
 * "changed:" plus whatever m_state.currentItemCode holds when each hook runs. The order of
 * m_events therefore shows which item was current at each recomputation and change.
 */
#pragma once

#include "common/appstate.h"
#include "platform/ui/prompter.h"
#include "projectfiles/itemtree.h"
#include "support/itemfixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace QuadrelTest {

// The item fixture opened with A1 current and an ItemTree whose hooks note
// the pending recomputations and item changes in m_events.
class ItemTreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QString error;
        // The Chinese file name means paths with non-ASCII text are exercised on every run.
        ASSERT_TRUE(createItemFixture(m_dir.filePath(QStringLiteral("项目.qdrp")), m_state.projectConnection, &error))
            << qPrintable(error);
        m_state.currentItemCode = QStringLiteral("A1");
        m_state.currentItemName = QStringLiteral("[A1]管道");
        Quadrel::ItemTreeHooks hooks;
        hooks.pendingRecomputation = [this] { m_events.append(QStringLiteral("zjs:") + m_state.currentItemCode); };
        hooks.currentItemChanged = [this] { m_events.append(QStringLiteral("changed:") + m_state.currentItemCode); };
        m_tree.setHooks(hooks);
    }

    Quadrel::Database &db() { return m_state.projectConnection; }

    void exec(const char *sql, const QVariantList &values = {}) { exec(QString::fromUtf8(sql), values); }
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        ASSERT_TRUE(db().exec(sql, values, &error)) << qPrintable(error);
    }

    QTemporaryDir m_dir;
    Quadrel::AppState m_state;
    Quadrel::ScriptedPrompter m_prompter;
    // m_tree takes references to m_state and m_prompter, so it must stay declared after them:
    // members are built in declaration order.
    Quadrel::ItemTree m_tree {m_state, m_prompter};
    QStringList m_events;
};

} // namespace QuadrelTest
