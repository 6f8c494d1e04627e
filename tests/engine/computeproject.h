#pragma once

#include "common/appstate.h"
#include "engine/feetotals.h"
#include "support/testhome.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <optional>
#include <vector>
#include "support/text.h"

namespace ComputeTest {

// The settings that decide which 表一 rows the settings dialog writes, by
// their codes; the defaults are the dialog's (K14 and K15 checked).
struct Table1Settings
{
    bool k14 = true;           // (国内)需要安装的设备
    bool k15 = true;           // (国内)不需安装的设备
    bool k16 = false;          // (引进)需要安装的设备
    bool k17 = false;          // (引进)不需安装的设备
    bool k41 = false;          // 引进工程建设其它费
    QString t27;               // 表一折扣 in percent; empty: no discount row
    bool k13 = false;          // 施工项目承包费 with contractFormula
    QString contractFormula;
    bool k12 = false;          // 预备费 with reserveFormula
    QString reserveFormula;
    bool k32 = false;          // 建设期利息
};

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
    // Writes the current item's 表一 as the settings dialog does: the
    // candidate rows in their fixed order, 序号 = sort = running number, with
    // 表编号, subsort, RecType and auto (False only on 总计). The ids by row
    // name, a formula row by the name before its "[" (折扣, 预备费, ...).
    QHash<QString, qint64> writeTable1(const Table1Settings &settings = {});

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

// The writers below fill the current item of any open project (the tests'
// ComputeProject, the benchmarks' project) as the settings write it.

// Inserts one row, 项目编号 defaulting to the current item. Returns the id, 0
// on a failure.
qint64 insertRow(Quadrel::AppState &state, const char *table, const QVariantMap &values, QString *error = nullptr);
// See ComputeProject::writeTable1 and writeTable5FromTree.
QHash<QString, qint64> writeTable1(Quadrel::AppState &state, const Table1Settings &settings, QString *error = nullptr);
bool writeTable5FromTree(Quadrel::AppState &state, Quadrel::FeeTotals &totals, QString *error = nullptr);

// One 表二 row; sort is its place in the list (1, 2, …), parent the sort of
// its parent (0: none, the root).
struct FeeRowSpec
{
    int option;         // -1: left empty, as in a row typed by hand
    const char *number;
    const char *name;
    const char *formula;
    int parent;
    std::optional<double> total = std::nullopt;   // 合计 before the computation
};

// Writes the 表二 rows for the current item and links them (sjfyb); ids gets
// their ids in list order.
bool writeTable2(Quadrel::AppState &state, const std::vector<FeeRowSpec> &rows, QVector<qint64> *ids,
                 QString *error = nullptr);

// The 表二 of a telecom line item as the settings write it, cut to the fees
// that show every rule.
const std::vector<FeeRowSpec> &standardTable2();

// The material fee settings (yfset) as the settings write them for a
// 通信线路工程 item of the telecom family with K1–K3 checked (see the
// definition for the rates).
bool writeFeeSettings(Quadrel::AppState &state, QString *error = nullptr);

// Column maps read more easily with UTF-8 literal keys.
QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values);
} // namespace ComputeTest
