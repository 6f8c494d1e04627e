#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "support/testhome.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace ComputeTest {

// A version-6 project and a writable copy of the shipped telecom library in
// a temporary program folder, opened on an AppState with the current item
// "T1", for the table computations. Rows are inserted by the tests.
class ComputeProject
{
public:
    ComputeProject();

    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }

    // Inserts one row; the keys of values are column names. Returns the id.
    qint64 insert(const char *table, const QVariantMap &values);
    QVariant value(const char *table, qint64 id, const char *column);
    // A project setting of the current item (xtbl).
    void setSetting(const char *kind, int number, const QString &value);

    QuadrelTest::TestHome home;
    Quadrel::AppState state;
    Quadrel::FeeTotals totals;

private:
    bool m_ready = false;
    QString m_error;
};

// Column maps read more easily with UTF-8 literal keys.
QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values);
QString u(const char *text);

} // namespace ComputeTest
