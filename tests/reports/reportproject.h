#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "platform/db/database.h"
#include "projectfiles/projectschema.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QStringList>
#include <QVariantMap>

#include <initializer_list>
#include <utility>
#include "support/text.h"

namespace ReportTest {

inline QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap map;
    for (const auto &entry : values)
        map.insert(QString::fromUtf8(entry.first), entry.second);
    return map;
}

// A version-6 project (root item "01" of the blank project, its bgset rows)
// in a temporary program folder, with current item "T1", and a library with
// only the list of persons (list_bz).
class ReportProject
{
public:
    ReportProject()
    {
        const QString project = home.file(u("report.qdrp"));
        if (!QuadrelTest::createProjectAtVersion(project, u("6"), &error)
            || !Quadrel::openProjectDatabase(state.projectConnection, project, &error))
            return;
        if (!state.libraryConnection.create(home.file(u("lib.qdlb")), &error)
            || !state.libraryConnection.exec(u("CREATE TABLE list_bz (id INTEGER PRIMARY KEY, 姓名 TEXT, 资格证号 TEXT)"),
                                             {}, &error))
            return;
        state.currentItemCode = u("T1");
        ready = true;
    }

    // Inserts one row (项目编号 of the current item unless given, except in
    // gcl, which has none); its id.
    qint64 insert(const char *table, QVariantMap values)
    {
        if (!values.contains(u("项目编号")) && qstrcmp(table, "gcl") != 0)
            values.insert(u("项目编号"), state.currentItemCode);
        QStringList columns, marks;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            columns << Quadrel::quoteIdentifier(it.key());
            marks << u("?");
            params << it.value();
        }
        if (!state.projectConnection.exec(u("INSERT INTO ") + Quadrel::quoteIdentifier(QString::fromUtf8(table)) + u(" (")
                                              + columns.join(u(",")) + u(") VALUES (") + marks.join(u(",")) + u(")"),
                                          params, &error))
            return 0;
        return state.projectConnection.lastInsertId();
    }

    void setSetting(const char *kind, int number, const QString &value)
    {
        insert("xtbl", row({{"变量", QString::fromLatin1(kind)}, {"编号", number}, {"值", value}}));
    }

    // Every row of table, all columns, in id order: to see that nothing changed.
    QVector<QVariantList> snapshot(const char *table)
    {
        return state.projectConnection.queryRows(u("SELECT * FROM ") + Quadrel::quoteIdentifier(QString::fromUtf8(table))
                                                 + u(" ORDER BY id"));
    }

    QuadrelTest::TestHome home;
    Quadrel::AppState state;
    Quadrel::FeeTotals totals;
    bool ready = false;
    QString error;
};

} // namespace ReportTest
