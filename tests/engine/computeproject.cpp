#include "computeproject.h"

#include "common/quotalibrary.h"
#include "projectfiles/projectschema.h"
#include "support/projectfixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace ComputeTest {

using namespace Quadrel;
using namespace QuadrelTest;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap map;
    for (const auto &entry : values)
        map.insert(QString::fromUtf8(entry.first), entry.second);
    return map;
}

ComputeProject::ComputeProject()
{
    // The settings regeneration writes marks into the library: tests work on
    // a copy in their own program folder.
    const QString libraries = home.file(u("定额文件"));
    QDir().mkpath(libraries);
    if (!QFile::copy(shareDir() + u("/定额文件/db.qdlb"), libraries + u("/db.qdlb"))) {
        m_error = u("library not copied");
        return;
    }
    const QString project = home.file(u("compute.qdrp"));
    if (!createProjectAtVersion(project, u("6"), &m_error) || !openProjectDatabase(state.projectConnection, project, &m_error)
        || !SelectQuotaLibrary(state, u("db"), &m_error))
        return;
    state.currentItemCode = u("T1");
    state.currentTableName = u("b3j");
    state.vatMode = u("营改增");
    m_ready = true;
}

qint64 ComputeProject::insert(const char *table, const QVariantMap &values)
{
    QVariantMap all = values;
    if (!all.contains(u("项目编号")))
        all.insert(u("项目编号"), state.currentItemCode);
    QStringList columns, marks;
    QVariantList params;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        columns << quoteIdentifier(it.key());
        marks << u("?");
        params << it.value();
    }
    if (!state.projectConnection.exec(u("INSERT INTO ") + quoteIdentifier(QString::fromUtf8(table)) + u(" (")
                                          + columns.join(QLatin1Char(',')) + u(") VALUES (") + marks.join(QLatin1Char(','))
                                          + u(")"),
                                      params, &m_error))
        return 0;
    return state.projectConnection.lastInsertId();
}

QVariant ComputeProject::value(const char *table, qint64 id, const char *column)
{
    return state.projectConnection.queryValue(u("SELECT ") + quoteIdentifier(QString::fromUtf8(column)) + u(" FROM ")
                                                  + quoteIdentifier(QString::fromUtf8(table)) + u(" WHERE id=?"),
                                              {id});
}

void ComputeProject::setSetting(const char *kind, int number, const QString &value)
{
    state.projectConnection.exec(u("DELETE FROM xtbl WHERE 项目编号=? AND 变量=? AND 编号=?"),
                                 {state.currentItemCode, QString::fromUtf8(kind), number});
    insert("xtbl", row({{"变量", QString::fromUtf8(kind)}, {"编号", number}, {"值", value}}));
}

} // namespace ComputeTest
