/*
 * Builds a project for quota-entry tests. The constructor copies the shared db.qdlb library into
 * the test home, creates and opens a project at the given version, selects library "db" and opens
 * item "01" on b3j; ready() turns true only if every step succeeds. enter runs addh with a
 * scripted dialog that records its input in lastInput and returns a fixed answer, and
 * enterQuantity wraps it for inserts. row, lines and count read results back from the project
 * database.
 */
#include "entryfixture.h"

#include "common/quotalibrary.h"
#include "support/projectfixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "support/text.h"

namespace QuadrelTest {

using namespace Quadrel;

// Only accepted and quantity are set; every other field keeps its default.
QuotaEntryDialogResult accepted(const QString &quantity)
{
    QuotaEntryDialogResult result;
    result.accepted = true;
    result.quantity = quantity;
    return result;
}

EntryProject::EntryProject(const QString &version)
{
    const QString libraries = m_home.file(u("定额文件"));
    QDir().mkpath(libraries);
    const QString library = libraries + u("/db.qdlb");
    // A failed copy returns without recording a test failure, so tests must check ready().
    if (!QFile::copy(shareDir() + u("/定额文件/db.qdlb"), library))
        return;
    // Owner read/write on the copy lets libraryExec add rows to it.
    QFile::setPermissions(library, QFile::ReadOwner | QFile::WriteOwner);
    const QString project = m_home.file(QStringLiteral("p.qdrp"));
    QString error;
    if (!createProjectAtVersion(project, version, &error) || !state.projectConnection.open(project, &error)
        || !SelectQuotaLibrary(state, QStringLiteral("db"), &error)) {
        ADD_FAILURE() << error.toStdString();
        return;
    }
    state.projectLibraryName = QStringLiteral("db");
    state.currentItemCode = QStringLiteral("01");
    state.currentTableKey = QStringLiteral("but31");
    state.currentTableName = QStringLiteral("b3j");
    // Only version "6" gets the VAT mode.
    if (version == QLatin1String("6"))
        state.vatMode = u("营改增");
    m_ready = true;
}

void EntryProject::libraryExec(const QString &sql, const QVariantList &values)
{
    QString error;
    // ASSERT_TRUE here returns from this helper only, so the calling test carries on.
    ASSERT_TRUE(state.libraryConnection.exec(sql, values, &error)) << error.toStdString();
}

void EntryProject::projectExec(const QString &sql, const QVariantList &values)
{
    QString error;
    ASSERT_TRUE(state.projectConnection.exec(sql, values, &error)) << error.toStdString();
}

EntryOutcome EntryProject::enter(const QString &code, Quadrel::EntryMode mode, const QuotaEntryDialogResult &answer,
                                 qint64 anchor)
{
    EntryServices services;
    // The answer is captured by value, so every dialog call in this entry returns the same result.
    services.dialog = [this, answer](const QuotaEntryDialogInput &input) {
        lastInput = input;
        return answer;
    };
    EntryOutcome outcome;
    QString error;
    // EXPECT rather than ASSERT, so a failed addh still returns whatever outcome it left.
    EXPECT_TRUE(addh(state.projectContext(), prompter,
                     EntryTarget {state.currentItemCode, state.currentTableKey, state.projectLibraryName},
                     EntryAnchor {anchor}, code, mode, services, &outcome, &error))
        << error.toStdString();
    return outcome;
}

qint64 EntryProject::enterQuantity(const QString &code, double quantity)
{
    // QString::number keeps six significant digits by default, so 1234567.0 is typed as
    // "1.23457e+06".
    return enter(code, EntryMode::Insert, accepted(QString::number(quantity))).rowId;
}

QVariantList EntryProject::row(const QString &columns, qint64 id, const QString &table) const
{
    // columns and table are pasted into the SQL as given; only id is bound. No matching row gives
    // an empty list.
    const auto rows = state.projectConnection.queryRows(
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE id = ?"), {id});
    return rows.isEmpty() ? QVariantList() : rows.first();
}

QVector<QVariantList> EntryProject::lines(qint64 rowId) const
{
    // Rows are sorted by 输出 first, then 材料编号, with id breaking ties.
    return state.projectConnection.queryRows(
        QStringLiteral("SELECT 材料编号, 单价, 数量, 系数, 类别, 来源, 输出, 项目编号 FROM hlb WHERE bh = ? "
                       "ORDER BY 输出, 材料编号, id"),
        {rowId});
}

int EntryProject::count(const QString &table) const
{
    return state.projectConnection.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

} // namespace QuadrelTest
