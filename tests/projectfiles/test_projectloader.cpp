/*
 * Tests the project-loading layer against small SQLite projects, some built in memory by
 * createProjectSchema and some written as files under a SeededHome. The tests cover which item
 * becomes current, and how readItemViewState and refreshCurrentItem turn xtbl, B5j and b3j rows
 * into status texts, a fee total and the exchange rate. They also cover which hidden bgset tables
 * are reported, and how loadProjectFile resolves the quota library, names a new project and
 * rejects missing or foreign files. The loading tests pair an AppState with a ScriptedPrompter, so
 * both the messages shown and the state left behind can be checked.
 */
#include "common/quotalibrary.h"
#include "projectfiles/itemsettings.h"
#include "projectfiles/projectloader.h"
#include "projectfiles/projectschema.h"

#include "sessionfixture.h"
#include "support/staleness.h"

#include <gtest/gtest.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

// Each row gives 索引, 项目编号 and 项目名称 in that order, and row.value gives an empty QString for a
// missing position. ASSERT_TRUE returns only from this void helper, so a failed insert skips the
// remaining rows while the calling test still records the failure.
void insertItems(Database &db, const QVector<QStringList> &rows)
{
    for (const QStringList &row : rows)
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO gcxx (索引, 项目编号, 项目名称) VALUES (?, ?, ?)"),
                            {row.value(0), row.value(1), row.value(2)}));
}

} // namespace

TEST(CurrentItem, TheRememberedItemElseTheFirstUnitItemElseTheFirstItem)
{
    Database tree;
    ASSERT_TRUE(tree.openMemory());
    ASSERT_TRUE(createProjectSchema(tree, QStringLiteral("6")));
    // 索引 nests by two digits: 01 is the root, 0101 and 0102 sit under it, and the six-digit rows
    // sit under 0101. A2 is inserted before A1 although A1 has the smaller 索引, so a fallback that
    // yields A1 shows the choice follows 索引 and not insertion order.
    insertItems(tree, {{QStringLiteral("01"), QString(), QStringLiteral("光缆工程")},
                       {QStringLiteral("0101"), QStringLiteral("S1"), QStringLiteral("单项甲")},
                       {QStringLiteral("010102"), QStringLiteral("A2"), QStringLiteral("[A2]甲二")},
                       {QStringLiteral("010101"), QStringLiteral("A1"), QStringLiteral("[A1]甲一")},
                       {QStringLiteral("0102"), QStringLiteral("S2"), QStringLiteral("单项乙")}});
    // wanted is the remembered name, code the expected 项目编号, and found whether that remembered
    // name itself was matched.
    struct Case
    {
        const char *wanted;
        const char *code;
        bool found;
    };
    // A remembered name may be a non-unit item (单项乙 gives S2), while a deleted or empty name falls
    // back to A1 with found false.
    for (const Case &c : {Case {"[A2]甲二", "A2", true}, Case {"单项乙", "S2", true}, Case {"已删除的项目", "A1", false},
                          Case {"", "A1", false}}) {
        const CurrentItemChoice choice = chooseCurrentItem(tree, QString::fromUtf8(c.wanted));
        EXPECT_EQ(choice.code, QString::fromUtf8(c.code)) << c.wanted;
        EXPECT_EQ(choice.found, c.found) << c.wanted;
        // The root name comes from the 01 row in every case, whichever item is chosen.
        EXPECT_EQ(choice.rootName, QStringLiteral("光缆工程"));
    }

    // Without unit items the first item is current; a row without a name
    // never is.
    Database bare;
    ASSERT_TRUE(bare.openMemory());
    ASSERT_TRUE(createProjectSchema(bare, QStringLiteral("6")));
    // With gcxx empty there is nothing to choose, so any stays false.
    EXPECT_FALSE(chooseCurrentItem(bare, QString()).any);
    insertItems(bare, {{QStringLiteral("01"), QStringLiteral("R"), QString()},
                       {QStringLiteral("0101"), QStringLiteral("S1"), QStringLiteral("单项甲")},
                       {QStringLiteral("010101"), QStringLiteral("X"), QString()}});
    // The remembered name is absent, and both the root 01 and the only six-digit row have no name,
    // so the named row 0101 is chosen.
    const CurrentItemChoice choice = chooseCurrentItem(bare, QStringLiteral("[A1]甲一"));
    EXPECT_EQ(choice.code, QStringLiteral("S1"));
    EXPECT_EQ(choice.name, QStringLiteral("单项甲"));
}

TEST(ItemView, StatusTextsAndItemValuesFollowTheEditionFamily)
{
    AppState state;
    ASSERT_TRUE(state.projectConnection.openMemory());
    Database &db = state.projectConnection;
    ASSERT_TRUE(createProjectSchema(db, QStringLiteral("6")));
    // Settings of item A1 keyed by 变量 and 编号, written in the comments as C7 or T21: C4 to C7 are
    // texts, T4 is the distance and T21 the exchange rate.
    for (const QVariantList &row : QVector<QVariantList> {
             {QStringLiteral("C"), 4, QStringLiteral("甲级")},
             {QStringLiteral("C"), 5, QStringLiteral("通信线路工程")},
             {QStringLiteral("C"), 6, QStringLiteral("一类工程")},
             {QStringLiteral("C"), 7, QStringLiteral("非特殊地区")},
             {QStringLiteral("T"), 4, QStringLiteral("150")},
             {QStringLiteral("T"), 21, QStringLiteral("6.9")},
             {QStringLiteral("K"), 29, QStringLiteral("1")},
             {QStringLiteral("K"), 40, QStringLiteral("0")},
         })
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES ('A1', ?, ?, ?)"), row));
    // The 总计 row of B5j supplies feeTotal13.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO B5j (项目编号, 费用名称, 合计) VALUES ('A1', '总计', 12345.6)")));
    // This single b3j row is what makes hasQuotaRows true.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO b3j (项目编号, 定额编号) VALUES ('A1', 'TXL1-001')")));
    // 工程名称 starts empty, so the later refresh can be seen writing the item name into it.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO xtxx (mc, nr) VALUES ('工程名称', '')")));
    state.currentItemCode = QStringLiteral("A1");
    state.currentItemName = QStringLiteral("[A1]光缆线路");
    // Both tables start stale, and one read of the view is expected to clear both flags.
    setStale(state, StaleKind::Table1, true);
    setStale(state, StaleKind::Table2, true);

    // Telecom and broadcast: the T4 distance, no C14 row (that text keeps
    // what it showed).
    ItemViewState view = readItemViewState(state);
    // In the default family, key 2 is the item name, 3 the C7 text, 4 the T4 value with 公里
    // appended and 5 the C5 text; C4 and C6 are not shown.
    const QMap<int, QString> telecom {{2, QStringLiteral("工程名称:[A1]光缆线路")},
                                      {3, QStringLiteral("非特殊地区")},
                                      {4, QStringLiteral("150公里")},
                                      {5, QStringLiteral("通信线路工程")}};
    EXPECT_EQ(view.statusTexts, telecom);
    EXPECT_DOUBLE_EQ(view.feeTotal13, 12345.6);
    EXPECT_TRUE(view.hasQuotaRows);
    // The rate is parsed from the T21 text "6.9" and stored on the state, not in the view.
    EXPECT_DOUBLE_EQ(state.exchangeRate, 6.9);
    EXPECT_FALSE(stale(state, StaleKind::Table1) || stale(state, StaleKind::Table2));

    // Family "1" shows C4, C5, C6 and C7 at keys 3 to 6 instead, and no distance.
    state.editionFamily = QStringLiteral("1");
    view = readItemViewState(state);
    const QMap<int, QString> oldest {{2, QStringLiteral("工程名称:[A1]光缆线路")},
                                     {3, QStringLiteral("甲级")},
                                     {4, QStringLiteral("通信线路工程")},
                                     {5, QStringLiteral("一类工程")},
                                     {6, QStringLiteral("非特殊地区")}};
    EXPECT_EQ(view.statusTexts, oldest);

    // Another item: no rows, no quota rows; loadfile("") remembers it.
    state.currentItemCode = QStringLiteral("B2");
    state.currentItemName = QStringLiteral("[B2]管道");
    // B2 has no xtbl, B5j or b3j rows, so only the name text at key 2 remains, and the total and
    // rate drop to 0 rather than keeping A1's values.
    view = refreshCurrentItem(state);
    EXPECT_EQ(view.statusTexts.keys(), QList<int> {2});
    EXPECT_FALSE(view.hasQuotaRows);
    EXPECT_DOUBLE_EQ(view.feeTotal13, 0);
    EXPECT_DOUBLE_EQ(state.exchangeRate, 0);
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT nr FROM xtxx WHERE mc = '工程名称'")).toString(),
              QStringLiteral("[B2]管道"));
}

TEST(ProjectLoading, HiddenTablesAreNamedByTheirTools)
{
    Database db;
    ASSERT_TRUE(db.openMemory());
    ASSERT_TRUE(createProjectSchema(db, QStringLiteral("6")));
    // The rows with 显示 0 (ids 1, 12 and 15) are hidden, while id 2 has 显示 1 and must not be
    // reported; the expected tool names follow bgset id order.
    for (const QVariantList &row : QVector<QVariantList> {{1, 0, QStringLiteral("B1")},
                                                          {2, 1, QStringLiteral("B2")},
                                                          {12, 0, QStringLiteral("b4y_bx")},
                                                          {15, 0, QStringLiteral("B3B")}})
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO bgset (id, 显示, 数据表) VALUES (?, ?, ?)"), row));
    EXPECT_EQ(hiddenTableTools(db),
              (QStringList {QStringLiteral("but11"), QStringLiteral("but48"), QStringLiteral("but33")}));
}

TEST(ProjectLoading, TheProjectsLibraryResolvesOnlyInsideTheLibraryFolder)
{
    SeededHome home;
    const QString path = home.file(QStringLiteral("我的工程/外库.qdrp"));
    AppState state;
    state.defaultLibraryName = QStringLiteral("db");
    ScriptedPrompter prompter;
    // The old library is opened first, so the state holds a library other than the one the project
    // names.
    ASSERT_TRUE(SelectQuotaLibrary(state, oldLibraryName()));

    // A name that leaves 定额文件 is refused; the library open before stays
    // and, being no library of this project, does not move it to VAT.
    for (const QString &name : {QStringLiteral("../定额文件/db"), home.file(QStringLiteral("定额文件/db"))}) {
        // Both names are refused: the relative one climbs out through .., and the absolute one is
        // refused even though it points into 定额文件.
        QFile::remove(path);
        // The file is written at format 5, and a refused library must not carry it to format 6.
        ASSERT_TRUE(createProjectWithItem(path, QStringLiteral("5"), name));
        ASSERT_TRUE(SelectQuotaLibrary(state, QStringLiteral("db")));
        prompter.clear();
        ProjectLoadResult result;
        ASSERT_TRUE(loadProjectFile(state, prompter, path, UpgradeHooks(), &result));
        EXPECT_FALSE(result.libraryOpened);
        EXPECT_EQ(prompter.texts(), QStringList {libraryOpenFailedMessage(name)});
        EXPECT_EQ(state.quotaStandardCode, QStringLiteral("#3"));
        // toVersion 5 means the file keeps format 5, the format without the VAT columns.
        EXPECT_EQ(result.upgrade.plan.toVersion, QStringLiteral("5"));
        EXPECT_TRUE(state.vatMode.isEmpty());
        // The connection is closed because the next pass removes and rewrites the same file.
        state.projectConnection.close();
    }

    // No library named: the default one.
    QFile::remove(path);
    // The project is at format 6 with an empty library name, so the load has to fall back to
    // defaultLibraryName, which was set to "db" above.
    ASSERT_TRUE(createProjectWithItem(path, QStringLiteral("6"), QString()));
    // The old library is selected again, so the load has to switch to the default rather than find
    // it already open.
    ASSERT_TRUE(SelectQuotaLibrary(state, oldLibraryName()));
    ProjectLoadResult result;
    ASSERT_TRUE(loadProjectFile(state, prompter, path, UpgradeHooks(), &result));
    EXPECT_TRUE(result.libraryOpened);
    EXPECT_EQ(state.projectLibraryName, QStringLiteral("db"));
    EXPECT_EQ(state.quotaStandardCode, QStringLiteral("#3"));
}

TEST(ProjectLoading, ANewProjectNamesItsRootAfterTheFile)
{
    SeededHome home;
    // The working copy has its own temporary name, while projectPath holds the name the project is
    // meant to take.
    const QString path = home.file(QStringLiteral("我的工程/~$新建-00000000.qdrp"));
    ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("模板文件/空白工程.qdrp")), path));
    AppState state;
    ScriptedPrompter prompter;
    state.projectPath = home.file(QStringLiteral("我的工程/管道工程.qdrp"));
    // With newProjectPending set, the root and the current item take the base name of projectPath
    // (管道工程), and the load clears the flag.
    state.newProjectPending = true;
    ProjectLoadResult result;
    ASSERT_TRUE(loadProjectFile(state, prompter, path, UpgradeHooks(), &result));
    EXPECT_FALSE(state.newProjectPending);
    EXPECT_EQ(state.rootItemName, QStringLiteral("管道工程"));
    EXPECT_EQ(state.currentItemName, QStringLiteral("管道工程"));
    EXPECT_EQ(state.workingCopyPath, path);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST(ProjectLoading, AMissingOrForeignFileChangesNothing)
{
    SeededHome home;
    const QString open = home.file(QStringLiteral("我的工程/已开.qdrp"));
    ASSERT_TRUE(createProjectWithItem(open, QStringLiteral("6"), QStringLiteral("db")));
    AppState state;
    ScriptedPrompter prompter;
    // This first good load gives the state an open connection, which the failing loads below must
    // leave in place.
    ASSERT_TRUE(loadProjectFile(state, prompter, open, UpgradeHooks()));

    const QString foreign = home.file(QStringLiteral("我的工程/别家.qdrp"));
    {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These bytes are not a SQLite project, so the test can check how a file that exists but
        // has the wrong format is rejected.
        file.write("PK\x03\x04 not ours");
    }
    const QByteArray foreignBytes = fileBytes(foreign);
    struct Case
    {
        QString path;
        QString message;
    };
    for (const Case &c : {Case {home.file(QStringLiteral("我的工程/没有.qdrp")), cannotOpenProjectMessage()},
                          Case {foreign, wrongFormatMessage()}}) {
        prompter.clear();
        ProjectLoadResult result;
        // Both failures return false, leave result.database empty and keep the connection on the
        // earlier file.
        EXPECT_FALSE(loadProjectFile(state, prompter, c.path, UpgradeHooks(), &result));
        EXPECT_EQ(prompter.texts(), QStringList {c.message});
        EXPECT_TRUE(result.database.isEmpty());
        EXPECT_TRUE(state.workingCopyPath.isEmpty());
        EXPECT_EQ(state.projectConnection.path(), open);
    }
    // Trying to open a missing path must not create it.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("我的工程/没有.qdrp"))));
    EXPECT_EQ(fileBytes(foreign), foreignBytes);
}

// Each item reads its own 汇率 (T21), the first row when there are two; an
// item without one, or with a text that is no number, has 0. Other settings
// of the item (K21, T20) are not the rate.
TEST(ItemSettings, ExchangeRateIsTheItemsOwnFirstValue)
{
    Database db;
    ASSERT_TRUE(db.openMemory());
    ASSERT_TRUE(createProjectSchema(db, QStringLiteral("6")));
    for (const QVariantList &row : QVector<QVariantList> {
             {QStringLiteral("A1"), QStringLiteral("T"), 21, QStringLiteral("5")},
             {QStringLiteral("A1"), QStringLiteral("T"), 21, QStringLiteral("7")},
             {QStringLiteral("B2"), QStringLiteral("K"), 21, QStringLiteral("1")},
             {QStringLiteral("B2"), QStringLiteral("T"), 20, QStringLiteral("3")},
             {QStringLiteral("C3"), QStringLiteral("T"), 21, QStringLiteral("6.5")},
             {QStringLiteral("D4"), QStringLiteral("T"), 21, QStringLiteral("美元")},
         })
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO xtbl (项目编号, 变量, 编号, 值) VALUES (?, ?, ?, ?)"), row));
    // B2 has a K21 row and a T20 row but no T21 row, and E5 has no xtbl rows at all.
    const struct
    {
        const char *item;
        double rate;
    } cases[] = {{"A1", 5}, {"B2", 0}, {"C3", 6.5}, {"D4", 0}, {"E5", 0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(itemExchangeRate(db, QString::fromUtf8(c.item)), c.rate) << c.item;
}
