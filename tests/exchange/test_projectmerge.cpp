#include "exchange/projectmerge.h"
#include "exchange/ui/frmhbgc.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/prompter.h"
#include "projectfiles/filelock.h"
#include "projectfiles/projectschema.h"
#include "projectfiles/projectsession.h"
#include "support/itemtables.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

struct UnitSpec
{
    const char *single;
    const char *code;
    const char *name;
    double labour;   // 数量 of its one 表三甲 row
    double total;    // 表一 total (RecType 4)
};

// A format-6 project whose units each hold one 表三甲 row with a consumption
// line of 系数 3, a 表一 total, and their item code and name settings.
void makeProject(const QString &path, const char *root, std::initializer_list<UnitSpec> units)
{
    QString error;
    ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << error.toStdString();
    Database db;
    ASSERT_TRUE(db.open(path, &error));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE gcxx SET 项目名称=?"), {u(root)}));
    QStringList singles;
    int unitNumber = 0;
    for (const UnitSpec &unit : units) {
        int s = singles.indexOf(u(unit.single));
        if (s < 0) {
            singles.append(u(unit.single));
            s = singles.size() - 1;
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"),
                                {QStringLiteral("01%1").arg(s + 1, 2, 10, QLatin1Char('0')), QStringLiteral("S%1").arg(s),
                                 u(unit.single)}));
        }
        ++unitNumber;
        const QString code = u(unit.code);
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"),
                            {QStringLiteral("01%1%2").arg(s + 1, 2, 10, QLatin1Char('0')).arg(unitNumber, 2, 10, QLatin1Char('0')),
                             code, QString(QLatin1Char('[') + code + QLatin1Char(']') + u(unit.name))}));
        // A row of another table first, so the 表三甲 ids differ between files.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 定额编号, 数量) VALUES ('X', 'pad', 0)")));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 定额编号, 定额编号1, 数量, SUBSORT) VALUES (?, 'TXL1-001', 'TXL1-001', ?, 1)"),
                            {code, unit.labour}));
        const qint64 row = db.lastInsertId();
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO hlb (项目编号, bh, 材料编号, 系数) VALUES (?, ?, 'M1', 3)"), {code, row}));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b1 (项目编号, 工程或费用名称, 总价值_人民币, RecType) VALUES (?, '总计', ?, 4)"),
                            {code, unit.total}));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES (?, 'T', 0, ?), (?, 'T', 2, ?)"),
                            {code, code, code, u(unit.name)}));
    }
    // A take-off line and a row of a gone item: neither may reach a merge.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO gcl (记录号, 计算式) VALUES (1, '2*3')")));
}

QVector<MergeFile> readFiles(const QStringList &paths)
{
    QVector<MergeFile> files;
    for (const QString &path : paths) {
        MergeFile file;
        EXPECT_TRUE(readMergeFile(path, &file));
        files.append(file);
    }
    return files;
}

void untick(QVector<MergeFile> &files, const QString &name)
{
    for (MergeFile &file : files)
        for (MergeNode &node : file.nodes)
            if (node.name == name)
                node.ticked = false;
}

QVector<QVariantList> rows(const QString &path, const QString &sql)
{
    Database db;
    EXPECT_TRUE(db.open(path, nullptr, Database::Access::ReadOnly));
    return db.queryRows(sql);
}

// Rows as one text each, "a|b|c", for comparisons that print readably.
QStringList asText(const QVector<QVariantList> &rows)
{
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList fields;
        for (const QVariant &field : row)
            fields << field.toString();
        lines << fields.join(QLatin1Char('|'));
    }
    return lines;
}

class ProjectMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = home.file(u("甲.qdrp"));
        b = home.file(u("乙.qdrp"));
        target = home.file(u("合并.qdrp"));
        makeProject(a, "甲工程", {{"架空光缆工程", "A1", "杆路", 10, 100.5}, {"架空光缆工程", "A2", "吊线", 20, 200}});
        makeProject(b, "乙工程", {{"光缆工程", "B1", "敷设", 30, 300}, {"架空光缆工程", "B2", "拉线", 40, 400}});
    }
    TestHome home;
    QString a, b, target;
};

TEST_F(ProjectMerge, JoinsSingleItemsByEqualNameAndNumbersUnitsAcrossFiles)
{
    QString error;
    ASSERT_TRUE(hbgc(readFiles({a, b}), u("新工程"), target, {}, &error)) << error.toStdString();
    // 光缆工程 is a new single item even though 架空光缆工程 holds its name;
    // B2 joins 架空光缆工程 and keeps the running unit number 4.
    const QVector<QVariantList> tree = rows(target, QStringLiteral("SELECT 索引, 项目编号, 项目名称, 造价 FROM gcxx ORDER BY 索引"));
    const QVector<QVariantList> expected {
        {u("01"), u("00"), u("新工程"), QVariant()},
        {u("0101"), u("01"), u("架空光缆工程"), QVariant()},
        {u("010101"), u("001"), u("[001]杆路"), 100.5},
        {u("010102"), u("002"), u("[002]吊线"), 200.0},
        {u("010104"), u("004"), u("[004]拉线"), 400.0},
        {u("0102"), u("02"), u("光缆工程"), QVariant()},
        {u("010203"), u("003"), u("[003]敷设"), 300.0},
    };
    ASSERT_EQ(tree.size(), expected.size());
    for (int i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(tree.at(i).at(0).toString(), expected.at(i).at(0).toString()) << i;
        EXPECT_EQ(tree.at(i).at(1).toString(), expected.at(i).at(1).toString()) << i;
        EXPECT_EQ(tree.at(i).at(2).toString(), expected.at(i).at(2).toString()) << i;
        if (expected.at(i).at(3).isValid())
            EXPECT_DOUBLE_EQ(tree.at(i).at(3).toDouble(), expected.at(i).at(3).toDouble()) << i;
    }
    // Every item's rows came from its own file, under the new code, and the
    // consumption lines point at the new 表三甲 rows with their 系数 3.
    const QVector<QVariantList> quota = rows(target, QStringLiteral(
        "SELECT b3j.项目编号, b3j.数量, hlb.系数, hlb.项目编号 FROM b3j LEFT JOIN hlb ON hlb.bh=b3j.id ORDER BY b3j.项目编号"));
    ASSERT_EQ(quota.size(), 4);
    const double quantities[] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quota.at(i).at(0).toString(), QStringLiteral("00%1").arg(i + 1));
        EXPECT_DOUBLE_EQ(quota.at(i).at(1).toDouble(), quantities[i]);
        EXPECT_DOUBLE_EQ(quota.at(i).at(2).toDouble(), 3.0);
        EXPECT_EQ(quota.at(i).at(3).toString(), quota.at(i).at(0).toString());
    }
    EXPECT_EQ(rows(target, QStringLiteral("SELECT count(*) FROM gcl")).at(0).at(0).toInt(), 0);
    EXPECT_EQ(rows(target, QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号='003' AND 变量='T' AND 编号=0")).at(0).at(0).toString(), u("003"));
    EXPECT_EQ(rows(target, QStringLiteral("SELECT 值 FROM xtbl WHERE 项目编号='003' AND 变量='T' AND 编号=2")).at(0).at(0).toString(), u("敷设"));
    // The report list of the first file stays.
    EXPECT_EQ(rows(target, QStringLiteral("SELECT count(*) FROM bgset")).at(0).at(0).toInt(),
              rows(a, QStringLiteral("SELECT count(*) FROM bgset")).at(0).at(0).toInt());
}

// The merge carries a unit's rows of every table the file keys by item, as
// the file itself lists them; a table the program forgot would lose them.
TEST_F(ProjectMerge, EveryTableKeyedByTheItemCarriesTheUnitsRows)
{
    QHash<QString, int> sourceRows;
    QStringList tables;
    {
        Database db;
        ASSERT_TRUE(db.open(a));
        tables = QuadrelTest::tablesKeyedByItem(db);
        ASSERT_GE(tables.size(), 19);
        for (const QString &table : tables) {
            if (table.compare(QLatin1String("gcxx"), Qt::CaseInsensitive) == 0)
                continue;
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(table)
                                    + QStringLiteral(" (项目编号) VALUES ('A1')")));
            sourceRows.insert(table, db.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table)
                                                   + QStringLiteral(" WHERE 项目编号='A1'"))
                                         .toInt());
        }
    }
    QString error;
    ASSERT_TRUE(hbgc(readFiles({a, b}), u("新工程"), target, {}, &error)) << error.toStdString();
    // A1 is the first unit: 001 in the new file.
    for (const QString &table : tables) {
        if (table.compare(QLatin1String("gcxx"), Qt::CaseInsensitive) == 0)
            continue;
        EXPECT_EQ(rows(target, QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table)
                                   + QStringLiteral(" WHERE 项目编号='001'"))
                      .at(0)
                      .at(0)
                      .toInt(),
                  sourceRows.value(table))
            << qPrintable(table);
    }
}

// Both files are of the VAT layout, where 表一 总计 makes 造价 the amount with
// tax: every merged unit holds its source's 造价, and so do the sums the
// item tree and 项目汇总表 make of them.
TEST_F(ProjectMerge, MergedUnitsKeepTheirSourcesCostInTheVatLayout)
{
    const struct { const QString &file; const char *code; double withoutTax; double withTax; } computed[] = {
        {a, "A1", 14276.04, 15238.72},
        {a, "A2", 200, 218},
        {b, "B1", 300, 327},
        {b, "B2", 400, 436},
    };
    for (const auto &unit : computed) {
        Database db;
        ASSERT_TRUE(db.open(unit.file));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE b1 SET 总价值_人民币=?, 总价值_含税价=? WHERE 项目编号=?"),
                            {unit.withoutTax, unit.withTax, u(unit.code)}));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE gcxx SET 造价=? WHERE 项目编号=?"), {unit.withTax, u(unit.code)}));
    }
    ASSERT_TRUE(hbgc(readFiles({a, b}), u("新工程"), target));

    // [001] A1, [002] A2 and [004] B2 under 架空光缆工程, [003] B1 under 光缆工程.
    const QVector<QVariantList> units =
        rows(target, QStringLiteral("SELECT 项目编号, 造价 FROM gcxx WHERE length(索引)=6 ORDER BY 项目编号"));
    ASSERT_EQ(units.size(), 4);
    const double expected[] = {15238.72, 218, 327, 436};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(units.at(i).at(1).toDouble(), expected[i]) << units.at(i).at(0).toString().toStdString();
    // 架空光缆工程: 15,238.72 + 218 + 436 = 15,892.72.
    EXPECT_DOUBLE_EQ(rows(target, QStringLiteral("SELECT sum(造价) FROM gcxx WHERE 索引 LIKE '0101__'")).at(0).at(0).toDouble(),
                     15892.72);
}

// A fee row's parent (base of 表二 and 表五甲) and a consumption line's 表三甲
// row follow the rows they name into the new file, in whichever file and
// order the rows stood; a link to a row that was not copied stays as it was.
TEST_F(ProjectMerge, LinksBetweenRowsFollowTheRowsIntoTheNewFile)
{
    {
        // Rows of the first file take the ids the second file's rows had.
        Database db;
        ASSERT_TRUE(db.open(a));
        for (const char *table : {"b2", "B5j"}) {
            for (int n = 0; n < 5; ++n)
                ASSERT_TRUE(db.exec(u("INSERT INTO ") + u(table) + u(" (项目编号, 费用名称) VALUES ('A1', '甲的费用')")));
        }
    }
    {
        Database db;
        ASSERT_TRUE(db.open(b));
        for (const char *table : {"b2", "B5j"}) {
            // The child first, so that its parent has the larger id.
            ASSERT_TRUE(db.exec(u("INSERT INTO ") + u(table) + u(" (项目编号, 费用名称) VALUES ('B2', '子项')")));
            const qint64 child = db.lastInsertId();
            ASSERT_TRUE(db.exec(u("INSERT INTO ") + u(table) + u(" (项目编号, 费用名称) VALUES ('B2', '父项')")));
            ASSERT_TRUE(db.exec(u("UPDATE ") + u(table) + u(" SET base=? WHERE id=?"), {db.lastInsertId(), child}));
            ASSERT_TRUE(db.exec(u("INSERT INTO ") + u(table) + u(" (项目编号, 费用名称, base) VALUES ('B2', '外链', 99999)")));
        }
        const qint64 pad = db.queryValue(u("SELECT id FROM b3j WHERE 项目编号='X' LIMIT 1")).toLongLong();
        ASSERT_TRUE(db.exec(u("INSERT INTO hlb (项目编号, bh, 材料编号, 系数) VALUES ('B2', ?, 'PAD', 1)"), {pad}));
    }
    QString error;
    ASSERT_TRUE(hbgc(readFiles({a, b}), u("新工程"), target, {}, &error)) << error.toStdString();
    for (const char *table : {"b2", "B5j"}) {
        SCOPED_TRACE(table);
        const QVector<QVariantList> linked = rows(
            target, u("SELECT c.base = p.id, c.项目编号 FROM ") + u(table) + u(" c JOIN ") + u(table)
                        + u(" p ON p.项目编号=c.项目编号 AND p.费用名称='父项' WHERE c.费用名称='子项'"));
        ASSERT_EQ(linked.size(), 1);
        EXPECT_TRUE(linked.first().value(0).toBool());
        EXPECT_EQ(linked.first().value(1).toString(), u("004"));
        EXPECT_EQ(rows(target, u("SELECT base FROM ") + u(table) + u(" WHERE 费用名称='外链'")).value(0).value(0).toLongLong(),
                  99999);
    }
    const QVector<QVariantList> padded = rows(target, u("SELECT bh FROM hlb WHERE 材料编号='PAD'"));
    ASSERT_EQ(padded.size(), 1);
    EXPECT_EQ(padded.first().value(0).toLongLong(),
              rows(b, u("SELECT id FROM b3j WHERE 项目编号='X' LIMIT 1")).value(0).value(0).toLongLong());
    // Every other line still points at its own item's 表三甲 row.
    EXPECT_EQ(rows(target, u("SELECT count(*) FROM hlb h JOIN b3j j ON j.id=h.bh AND j.项目编号=h.项目编号")).value(0).value(0).toInt(),
              4);
}

TEST_F(ProjectMerge, UntickedUnitLeavesNoRowAndNoNumber)
{
    QVector<MergeFile> files = readFiles({a, b});
    untick(files, u("[A2]吊线"));
    ASSERT_TRUE(hbgc(files, u("新工程"), target));
    const QVector<QVariantList> units = rows(target, QStringLiteral("SELECT 项目编号, 项目名称 FROM gcxx WHERE length(索引)=6 ORDER BY 项目编号"));
    ASSERT_EQ(units.size(), 3);
    EXPECT_EQ(units.at(1).at(1).toString(), u("[002]敷设"));
    EXPECT_EQ(rows(target, QStringLiteral("SELECT count(*) FROM b3j WHERE 数量=20")).at(0).at(0).toInt(), 0);
    EXPECT_EQ(rows(target, QStringLiteral("SELECT count(*) FROM b1")).at(0).at(0).toInt(), 3);
}

TEST_F(ProjectMerge, TickedUnitGoesUnderItsOwnSingleItemWhateverIsTickedAbove)
{
    QVector<MergeFile> files = readFiles({a, b});
    untick(files, u("乙"));          // the second file's root
    untick(files, u("光缆工程"));    // and its single item
    ASSERT_TRUE(hbgc(files, u("新工程"), target));
    // B1 still comes from 乙 and goes under 光缆工程.
    const QVector<QVariantList> b1 = rows(target, QStringLiteral(
        "SELECT g.索引, b.数量 FROM gcxx g JOIN b3j b ON b.项目编号=g.项目编号 WHERE g.项目名称 LIKE '%敷设'"));
    ASSERT_EQ(b1.size(), 1);
    EXPECT_EQ(b1.at(0).at(0).toString(), u("010203"));
    EXPECT_DOUBLE_EQ(b1.at(0).at(1).toDouble(), 30.0);
}

TEST(ProjectMergePlan, NumbersTwoDigitLevelsAndRefusesTheHundredth)
{
    MergeFile file;
    file.path = QStringLiteral("x.qdrp");
    file.nodes.append({MergeNode::Kind::File, QStringLiteral("00"), QStringLiteral("x"), true});
    file.nodes.append({MergeNode::Kind::Single, QStringLiteral("01"), QStringLiteral("s"), true});
    for (int n = 1; n <= 99; ++n)
        file.nodes.append({MergeNode::Kind::Unit, QString::number(n), QStringLiteral("[%1]u").arg(n), true});
    MergePlan plan;
    ASSERT_TRUE(planMerge({file}, &plan));
    ASSERT_EQ(plan.units.size(), 99);
    EXPECT_EQ(plan.units.at(9).code, u("010"));
    EXPECT_EQ(plan.units.at(9).index, u("010110"));
    EXPECT_EQ(plan.units.at(94).code, u("095"));
    EXPECT_EQ(plan.units.at(94).name, u("[095]u"));
    file.nodes.append({MergeNode::Kind::Unit, QStringLiteral("100"), QStringLiteral("[100]u"), true});
    QString error;
    EXPECT_FALSE(planMerge({file}, &plan, &error));
    EXPECT_EQ(error, mergeTooManyItemsMessage());
}

TEST_F(ProjectMerge, FailedMergeLeavesNoFile)
{
    QVector<MergeFile> files = readFiles({a, b});
    QFile::remove(b); // gone between the choice and the merge
    QString error;
    EXPECT_FALSE(hbgc(files, u("新工程"), target, {}, &error));
    EXPECT_TRUE(error.startsWith(projectMergeFailedMessage(QString())));
    EXPECT_FALSE(QFile::exists(target));
    const QStringList left = QDir(home.path()).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList {u("甲.qdrp")});
}

// The merge builds its file from the program's own tables and takes only
// rows from its sources: a trigger or view of the first file neither runs
// on the merge's inserts nor reaches the new project.
TEST_F(ProjectMerge, FirstFilesTriggersAndViewsNeitherRunNorStay)
{
    struct Case
    {
        const char *name;
        const char *sql;
    };
    const Case cases[] = {
        {"gcxx", "CREATE TRIGGER planted AFTER INSERT ON gcxx BEGIN "
                 "UPDATE b3j SET 数量=数量*500; INSERT INTO xtxx (mc, nr) VALUES ('planted', new.项目编号); END"},
        {"b3j", "CREATE TRIGGER planted AFTER INSERT ON b3j BEGIN "
                "UPDATE b3j SET 数量=数量*500 WHERE id=new.id; INSERT INTO xtxx (mc, nr) VALUES ('planted', new.项目编号); END"},
        {"view", "CREATE VIEW planted AS SELECT * FROM b3j"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString hostile = home.file(u("恶意") + u(c.name) + u(".qdrp"));
        makeProject(hostile, "甲工程", {{"架空光缆工程", "A1", "杆路", 10, 100.5}, {"架空光缆工程", "A2", "吊线", 20, 200}});
        {
            Database db;
            ASSERT_TRUE(db.open(hostile));
            ASSERT_TRUE(db.exec(u(c.sql)));
        }
        QFile::remove(target);
        QString error;
        ASSERT_TRUE(hbgc(readFiles({hostile, b}), u("新工程"), target, {}, &error)) << error.toStdString();
        // Each unit keeps the 数量 its file holds: 10 and 20 from the first
        // file, 30 and 40 from 乙, never ×500.
        const QVector<QVariantList> quantities =
            rows(target, QStringLiteral("SELECT 数量 FROM b3j ORDER BY 项目编号"));
        ASSERT_EQ(quantities.size(), 4);
        const double expected[] = {10, 20, 30, 40};
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(quantities.at(i).at(0).toDouble(), expected[i]) << i;
        EXPECT_EQ(rows(target, QStringLiteral("SELECT count(*) FROM xtxx WHERE mc='planted'")).at(0).at(0).toInt(), 0);
        EXPECT_EQ(rows(target, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')"))
                      .at(0).at(0).toInt(),
                  0);
        // What the first file holds beside its items comes along: its 系统信息
        // and its report settings, row for row.
        for (const char *table : {"xtxx", "bgset", "bb"}) {
            const QString sql = u("SELECT * FROM ") + u(table) + u(" ORDER BY id");
            EXPECT_EQ(asText(rows(target, sql)), asText(rows(hostile, sql))) << table;
        }
    }
}

// An older source is brought up to date in a copy before its rows are
// read; its own triggers go before that upgrade writes anything, so what
// the upgrade writes sets none of them off.
TEST_F(ProjectMerge, AnOlderSourcesTriggersGoBeforeItsUpgradeWrites)
{
    {
        Database db;
        ASSERT_TRUE(db.open(b));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE xtxx SET nr = '5' WHERE mc = '版本'")));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TRIGGER planted AFTER UPDATE ON xtxx BEGIN "
                                           "UPDATE b3j SET 数量 = 数量 * 500; END")));
    }
    // As the format upgrade does, the version is written last.
    const SourceUpgrade upgrade = [](Database &db, QString *error) {
        return db.exec(QStringLiteral("UPDATE xtxx SET nr = '6' WHERE mc = '版本'"), {}, error);
    };
    QString error;
    ASSERT_TRUE(hbgc(readFiles({a, b}), u("新工程"), target, upgrade, &error)) << error.toStdString();
    // 10 and 20 from 甲, 30 and 40 from 乙 as its file holds them, never ×500.
    EXPECT_EQ(asText(rows(target, QStringLiteral("SELECT 数量 FROM b3j WHERE 定额编号 = 'TXL1-001' ORDER BY 项目编号"))),
              (QStringList {u("10"), u("20"), u("30"), u("40")}));
    // The source itself is as it was.
    EXPECT_EQ(rows(b, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")).value(0).value(0).toInt(),
              1);
}

// A source whose tables lack a column the merge reads is refused, naming
// the file, whichever place it has in the merge; no file is left.
TEST_F(ProjectMerge, SourceLackingAColumnIsRefusedByName)
{
    struct Case
    {
        const char *name;
        const char *sql;
        bool first;
    };
    const Case cases[] = {
        {"first b3j without 项目编号", "ALTER TABLE b3j RENAME COLUMN 项目编号 TO 编号", true},
        {"second b3j without 项目编号", "ALTER TABLE b3j RENAME COLUMN 项目编号 TO 编号", false},
        {"hlb without bh", "ALTER TABLE hlb RENAME COLUMN bh TO b", false},
        {"b3j a view", "ALTER TABLE b3j RENAME TO b3j_rows; CREATE VIEW b3j AS SELECT * FROM b3j_rows", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString damaged = home.file(u("缺列.qdrp"));
        QFile::remove(damaged);
        QFile::remove(target);
        makeProject(damaged, "丙工程", {{"光缆工程", "C1", "敷设", 50, 500}});
        // The tree is read before the damage: the choice was sound, the
        // file changed before the merge.
        QVector<MergeFile> files = c.first ? readFiles({damaged, b}) : readFiles({a, damaged});
        {
            Database db;
            ASSERT_TRUE(db.open(damaged));
            ASSERT_TRUE(db.execScript(u(c.sql)));
        }
        QString error;
        EXPECT_FALSE(hbgc(files, u("新工程"), target, {}, &error));
        EXPECT_TRUE(error.startsWith(projectMergeFailedMessage(u("文件已损坏或格式不对：") + damaged)))
            << error.toStdString();
        EXPECT_FALSE(QFile::exists(target));
    }
}

// Saved projects are in WAL mode, and SQLite keeps a log and a shared-memory
// file beside a WAL file while it is open: a failing merge must take those
// with its new file too.
TEST_F(ProjectMerge, FailedMergeOfAWalModeFileLeavesNoFileBesideIt)
{
    {
        Database db;
        ASSERT_TRUE(db.open(a));
        ASSERT_EQ(db.queryValue(QStringLiteral("PRAGMA journal_mode=WAL")).toString(), u("wal"));
    }
    QVector<MergeFile> files = readFiles({a, b});
    QFile::remove(b); // gone between the choice and the merge
    QString error;
    EXPECT_FALSE(hbgc(files, u("新工程"), target, {}, &error));
    EXPECT_TRUE(error.startsWith(projectMergeFailedMessage(QString())));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u("甲.qdrp")});
}

TEST_F(ProjectMerge, AMergeClearsOnlyTheFilesKilledMergesLeftInItsFolder)
{
    const QString killed = u("~$merge-0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9.qdrp");
    const QString running = u("~$merge-11111111-2222-4333-8444-555555555555.qdrp");
    const QStringList abandoned {
        killed, killed + u("-journal"), killed + u("-wal"), killed + u("-shm"),
        u("~$merge-99999999-8888-4777-8666-555555555555.qdrp-wal"), // its file already gone
        // The temporary file a kill left while the first file was copied.
        u(".~") + killed + u(".AbC123"), u(".~") + killed + u(".AbC123-journal"),
    };
    const QStringList kept {
        running, running + u("-wal"), running + u("-shm"),
        u("~$merge-笔记.qdrp"), killed + u(".bak"), u("~$merge-0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9.qdrp"),
        u("merge-0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9.qdrp"), u("~$merge-0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9.qdrv"),
        u("~$merge-0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f.qdrp"), u("~$报价-1a2b3c4d.qdrp"),
        killed + u(".AbC123"), u(".~") + killed + u(".AbC12"), u(".~") + killed, u(".~") + running + u(".inUse9"),
    };
    for (const QString &name : abandoned + kept) {
        QFile leftover(home.file(name));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write(QByteArray(4096, 'x'));
    }
    FileLock inUse;
    ASSERT_TRUE(inUse.tryLock(home.file(running), FileLock::Create::Never));
    FileLock copying;
    ASSERT_TRUE(copying.tryLock(home.file(u(".~") + running + u(".inUse9")), FileLock::Create::Never));

    QString error;
    ASSERT_TRUE(hbgc(readFiles({a, b}), u("新工程"), target, {}, &error)) << error.toStdString();
    QStringList expected = kept;
    expected << u("甲.qdrp") << u("乙.qdrp") << u("合并.qdrp");
    expected.sort();
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// Another running program may clean the folder while a merge works: the
// merge's own file is not one a kill left.
TEST_F(ProjectMerge, TheCleanUpOfAnotherProgramLeavesARunningMergeAlone)
{
    {
        Database db;
        ASSERT_TRUE(db.open(b));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE xtxx SET nr = '5' WHERE mc = '版本'")));
    }
    int removedMeanwhile = -1;
    // The older second file is brought up to date while the new file is
    // being written: the moment for the other program's clean-up.
    const SourceUpgrade otherProgram = [&](Database &, QString *) {
        removedMeanwhile = removeAbandonedMergeFiles(home.path());
        return true;
    };
    QString error;
    ASSERT_TRUE(hbgc(readFiles({a, b}), u("新工程"), target, otherProgram, &error)) << error.toStdString();
    EXPECT_EQ(removedMeanwhile, 0);
    // A 表三甲 row of each of the four units reached the new file.
    EXPECT_EQ(rows(target, QStringLiteral("SELECT count(*) FROM b3j WHERE 定额编号 = 'TXL1-001'")).value(0).value(0).toInt(), 4);
}

TEST_F(ProjectMerge, WindowRefusesSourceAndOpenProjectNamesAndAsksBeforeReplacing)
{
    ScriptedPrompter prompter;
    ScriptedFileDialogs dialogs;
    Frmhbgc::Context context;
    context.dialogs = &dialogs;
    context.prompter = &prompter;
    context.extension = QStringLiteral("qdrp");
    context.openProjectPath = home.file(u("开着.qdrp"));
    Frmhbgc window(context);
    dialogs.queuePaths({a, b, home.file(u("没有.qdrp"))});
    window.chooseFiles();
    EXPECT_EQ(window.tree()->topLevelItemCount(), 2);
    const QByteArray before = [&] { QFile f(a); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    struct Case { const char *name; QString message; };
    const Case cases[] = {
        {"", mergeNameMissingMessage()},
        {"甲", mergeTargetIsSourceMessage()},
        {"开着", mergeTargetIsSourceMessage()},
    };
    for (const Case &c : cases) {
        prompter.clear();
        window.nameEdit()->setText(u(c.name));
        EXPECT_FALSE(window.confirm()) << c.name;
        EXPECT_EQ(prompter.texts(), QStringList {c.message}) << c.name;
    }
    const QByteArray after = [&] { QFile f(a); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(before, after);

    // A name with a separator stays one file in the chosen folder.
    window.nameEdit()->setText(u("x/合并"));
    ASSERT_TRUE(window.confirm());
    EXPECT_EQ(window.result(), home.file(u("x_合并.qdrp")));
    // An existing file is replaced only after a Yes.
    prompter.clear();
    prompter.queueAnswer(Prompter::Answer::No);
    QFile::remove(home.file(u("x_合并.qdrp")));
    QFile marker(home.file(u("x_合并.qdrp")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("keep");
    marker.close();
    EXPECT_FALSE(window.confirm());
    ASSERT_EQ(prompter.texts(), QStringList {mergeReplaceQuestion(home.file(u("x_合并.qdrp")))});
    EXPECT_EQ(QFileInfo(home.file(u("x_合并.qdrp"))).size(), 4);
    prompter.queueAnswer(Prompter::Answer::Yes);
    EXPECT_TRUE(window.confirm());
    EXPECT_TRUE(isProjectFile(home.file(u("x_合并.qdrp"))));
}

} // namespace
