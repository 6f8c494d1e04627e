#pragma once

#include "common/appstate.h"
#include "engine/quotaentry.h"
#include "platform/ui/prompter.h"
#include "support/testhome.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include "support/text.h"

namespace QuadrelTest {

// A version-6 project with item "01" open on 表三甲 and the shipped default
// library copied into the program folder (tests add library rows to it).
class EntryProject
{
public:
    explicit EntryProject(const QString &version = QStringLiteral("6"));

    bool ready() const { return m_ready; }
    Quadrel::AppState state;
    Quadrel::ScriptedPrompter prompter;

    // Library rows a test needs beside the shipped ones.
    void libraryExec(const QString &sql, const QVariantList &values = {});
    void projectExec(const QString &sql, const QVariantList &values = {});

    // addh with a dialog that answers result (accepted unless told).
    Quadrel::EntryOutcome enter(const QString &code, Quadrel::EntryMode mode,
                                const Quadrel::QuotaEntryDialogResult &answer, qint64 anchor = 0);
    // addh inserting, with an accepted dialog holding only the quantity.
    qint64 enterQuantity(const QString &code, double quantity);

    QVariantList row(const QString &columns, qint64 id, const QString &table = QStringLiteral("b3j")) const;
    // Consumption lines of a row: 材料编号, 单价, 数量, 系数, 类别, 来源, 输出 by 材料编号.
    QVector<QVariantList> lines(qint64 rowId) const;
    int count(const QString &table) const;

    Quadrel::QuotaEntryDialogInput lastInput;

private:
    TestHome m_home;
    bool m_ready = false;
};

Quadrel::QuotaEntryDialogResult accepted(const QString &quantity);

} // namespace QuadrelTest
