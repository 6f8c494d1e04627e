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

    // 表五甲 of the current item as the settings write it from the library's
    // fee-rate tree (shown rows under 0102, in outline order): the root 总计
    // (option 0, subsort 0, sort = input rows + 1, 备注 its formula); each fee
    // with 序号, sort and its formula in 备注, leaving option empty, NEEDED and
    // subsort to the table's defaults; 建设单位管理费 with the formula of the
    // band the 表二 root (sort 1) picks in 万元; 生产准备费 valued from T14
    // and T25, not NEEDED and not counted (subsort 0); the stage rows of
    // 建设工程监理费 under it (option 2, empty 备注: 计取监理费 unchecked).
    // Then the parent links, and in the VAT layout the rates of the tree
    // with the 税金 rate 9. False with errorText() on a failure.
    bool writeTable5FromTree();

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
