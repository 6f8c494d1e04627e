/*
 * Tests SettingsDatabase against the settings file qdsy.sys in the program folder of a TestHome.
 * Most tests seed the shipped file, build an AppState, wrap it in a SettingsDatabase and call
 * open() before anything else. read() then fills the accessors and AppState fields from xtb rows,
 * and write() stores them back. The helpers reach the same xtb rows directly through
 * state.settingsConnection to set up each case. Opened projects go into filelist through
 * recordOpenedProject and come back out through loadRecentList.
 */
#include "projectfiles/settingsdatabase.h"
#include "common/programfolder.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

// Path of the settings file in the program folder. The first test checks that it is absent, and
// that a failed open() does not create it.
QString settingsFile()
{
    return programFile(QStringLiteral("qdsy.sys"));
}

// The shipped qdsy.sys, seeded as at a first start.
void seedSettings()
{
    QString error;
    // A fatal assertion in a void helper returns only from the helper, so the calling test carries
    // on after a seeding failure.
    ASSERT_TRUE(seedProgramFolder(&error)) << error.toStdString();
    ASSERT_TRUE(QFileInfo::exists(settingsFile()));
}

// Deleting before inserting leaves exactly one row for the key, whatever the seeded file held.
// "set" is quoted because SET is an SQL keyword.
void setXtb(Database &db, const QString &name, const QString &value)
{
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM xtb WHERE mc = ?"), {name}));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO xtb (mc, \"set\") VALUES (?, ?)"), {name, value}));
}

// Returns every value stored under the key, in insertion order, so a test can see duplicate rows
// that a repeated write() might leave.
QStringList xtbValues(const Database &db, const QString &name)
{
    QStringList values;
    for (const QVariantList &row :
         db.queryRows(QStringLiteral("SELECT \"set\" FROM xtb WHERE mc = ? ORDER BY rowid"), {name}))
        values.append(row.value(0).toString());
    return values;
}

// The size sets the KB text that loadRecentList reports: 1536 bytes show as 2KB. The cleaned
// absolute path is the form that filelist.path is compared against.
QString writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(int(size), 'x'));
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Only the minute varies, so each recording gets a distinct timer that sorts in call order: at(7)
// is stored with time 09:07:00.
QDateTime at(int minute)
{
    return QDateTime(QDate(2024, 5, 6), QTime(9, minute, 0));
}

// One filelist row with every column read as text, so the test compares exactly what was stored.
struct RecentRow
{
    int id;
    QString title;
    QString path;
    QString timer;
};

QVector<RecentRow> recentRows(const Database &db)
{
    QVector<RecentRow> rows;
    for (const QVariantList &row :
         db.queryRows(QStringLiteral("SELECT id, mc, path, timer FROM filelist ORDER BY id")))
        rows.append({row.value(0).toInt(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString()});
    return rows;
}

} // namespace

// With no settings file, each call falls back: nextRecentId is 1, the lists are empty, and write()
// and recordOpenedProject return false.
TEST(SettingsDatabase, MissingOrForeignFileLeavesTheConnectionClosed)
{
    TestHome home;
    AppState state;
    SettingsDatabase settings(state);
    EXPECT_FALSE(settings.open());
    EXPECT_FALSE(settings.isOpen());
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
    // read() on a closed connection is called only to show that it leaves the defaults in place.
    settings.read();
    EXPECT_EQ(settings.nextRecentId(), 1);
    EXPECT_TRUE(settings.loadRecentList().isEmpty());
    EXPECT_TRUE(settings.templates().isEmpty());
    EXPECT_FALSE(settings.write());
    EXPECT_FALSE(settings.recordOpenedProject(QStringLiteral("a"), home.file(QStringLiteral("a.qdrp"))));

    // An SQLite file without the settings tables is not ours.
    {
        // The inner block ends the lifetime of other before open() tries the same file.
        Database other;
        ASSERT_TRUE(other.create(settingsFile()));
        ASSERT_TRUE(other.exec(QStringLiteral("CREATE TABLE xtb (mc TEXT, \"set\" TEXT)")));
    }
    EXPECT_FALSE(settings.open());
    // A rejected file must not leave the shared connection in AppState open.
    EXPECT_FALSE(state.settingsConnection.isOpen());
}

TEST(SettingsDatabase, ShippedFileGivesLibraryAndTemplates)
{
    TestHome home;
    seedSettings();
    AppState state;
    SettingsDatabase settings(state);
    ASSERT_TRUE(settings.open());
    // readDefaultLibraryName both returns the 定额库 value and stores it in state.defaultLibraryName.
    EXPECT_EQ(settings.readDefaultLibraryName(), QStringLiteral("db"));
    EXPECT_EQ(state.defaultLibraryName, QStringLiteral("db"));
    EXPECT_EQ(settings.templates(), QStringList {QStringLiteral("空白工程")});
    settings.read();
    EXPECT_EQ(settings.barStyle(), 2);
    EXPECT_EQ(settings.nextRecentId(), 1);
    EXPECT_TRUE(settings.folderHistory().isEmpty());

    // Without a 定额库 row no library is configured and the state keeps its value.
    ASSERT_TRUE(state.settingsConnection.exec(QStringLiteral("DELETE FROM xtb WHERE mc = ?"),
                                              {QStringLiteral("定额库")}));
    // A sentinel value shows that a missing 定额库 row returns an empty string without overwriting
    // state.
    state.defaultLibraryName = QStringLiteral("kept");
    EXPECT_EQ(settings.readDefaultLibraryName(), QString());
    EXPECT_EQ(state.defaultLibraryName, QStringLiteral("kept"));
}

TEST(SettingsDatabase, FolderHistoryComparesWholeFolders)
{
    const struct
    {
        const char *stored;
        QStringList history;
    } cases[] = {
        // A folder and then its parent: both stay.
        {"/data/工程/2024/|/data/工程/|", {QStringLiteral("/data/工程/2024/"), QStringLiteral("/data/工程/")}},
        // The last folder counts without its closing "|".
        {"/data/a/|/data/b", {QStringLiteral("/data/a/"), QStringLiteral("/data/b")}},
        // One folder written three ways is one entry, the first spelling kept.
        {"/data/a/|/data/a|/data/./a/|/data/ab/|",
         {QStringLiteral("/data/a/"), QStringLiteral("/data/ab/")}},
        // An empty part ends the list.
        {"/data/a/||/data/b/|", {QStringLiteral("/data/a/")}},
        {"", {}},
    };
    // Each case gets a fresh home and a freshly seeded file, so no history carries over between
    // cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        TestHome home;
        seedSettings();
        AppState state;
        SettingsDatabase settings(state);
        ASSERT_TRUE(settings.open());
        // 浏览 holds the folder history as folders joined by "|".
        setXtb(state.settingsConnection, QStringLiteral("浏览"), QString::fromUtf8(c.stored));
        settings.read();
        EXPECT_EQ(settings.folderHistory(), c.history);
        // currentFolder is the first history entry. For the empty case, QStringList::value(0)
        // gives an empty string.
        EXPECT_EQ(settings.currentFolder(), c.history.value(0));
    }
}

// In the first phase one SettingsDatabase edits and writes. A second AppState and SettingsDatabase
// then reopen the file, so every expected value must have reached disk.
TEST(SettingsDatabase, WriteBackRoundTrip)
{
    TestHome home;
    seedSettings();
    {
        AppState state;
        SettingsDatabase settings(state);
        ASSERT_TRUE(settings.open());
        Database &db = state.settingsConnection;
        // 保存编号 feeds nextRecentId: "7" is read back as 7.
        setXtb(db, QStringLiteral("保存编号"), QStringLiteral("7"));
        setXtb(db, QStringLiteral("浏览"), QStringLiteral("/p/工程/|/p/|"));
        setXtb(db, QStringLiteral("施工单位"), QStringLiteral("省通信建设公司"));
        setXtb(db, QStringLiteral("编制人"), QStringLiteral("李工"));
        // With the XP row gone, barStyle falls back to 0.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM xtb WHERE mc = 'XP'")));
        settings.read();
        EXPECT_EQ(settings.nextRecentId(), 7);
        EXPECT_EQ(state.defaultContractor, QStringLiteral("省通信建设公司"));
        EXPECT_EQ(state.defaultCompiler, QStringLiteral("李工"));
        EXPECT_EQ(settings.barStyle(), 0);
        EXPECT_TRUE(state.backgroundColor.isEmpty());

        // Without a colour neither color row is written; XP is added.
        ASSERT_TRUE(settings.write());
        EXPECT_EQ(xtbValues(db, QStringLiteral("XP")), QStringList {QStringLiteral("0")});
        EXPECT_TRUE(xtbValues(db, QStringLiteral("color")).isEmpty());

        // Setting "/p/" as current moves it ahead of "/p/工程/". The new folder is appended, which
        // gives "/p/|/p/工程/|/q/新项目|".
        settings.setCurrentFolder(QStringLiteral("/p/"));
        EXPECT_TRUE(settings.addToFolderHistory(QStringLiteral("/q/新项目")));
        // The trailing slash names the same folder, so this second add is refused.
        EXPECT_FALSE(settings.addToFolderHistory(QStringLiteral("/q/新项目/")));
        settings.setNextRecentId(9);
        settings.setBarStyle(3);
        state.defaultCompiler = QStringLiteral("王工");
        state.backgroundColor = QStringLiteral("16777215");
        ASSERT_TRUE(settings.write());
        // Writing twice must update the rows in place: xtbValues would return two values if
        // write() appended.
        ASSERT_TRUE(settings.write());
        EXPECT_EQ(xtbValues(db, QStringLiteral("浏览")), QStringList {QStringLiteral("/p/|/p/工程/|/q/新项目|")});
        EXPECT_EQ(xtbValues(db, QStringLiteral("XP")), QStringList {QStringLiteral("3")});
        EXPECT_EQ(xtbValues(db, QStringLiteral("color")), QStringList {QStringLiteral("16777215")});
        // write() leaves the seeded library row as it was.
        EXPECT_EQ(xtbValues(db, QStringLiteral("定额库")), QStringList {QStringLiteral("db")});
        // close() closes the connection held in AppState, so the second phase opens its own.
        settings.close();
        EXPECT_FALSE(state.settingsConnection.isOpen());
    }
    AppState state;
    SettingsDatabase settings(state);
    ASSERT_TRUE(settings.open());
    settings.read();
    EXPECT_EQ(settings.nextRecentId(), 9);
    EXPECT_EQ(settings.currentFolder(), QStringLiteral("/p/"));
    EXPECT_EQ(settings.folderHistory(),
              (QStringList {QStringLiteral("/p/"), QStringLiteral("/p/工程/"), QStringLiteral("/q/新项目")}));
    EXPECT_EQ(state.defaultContractor, QStringLiteral("省通信建设公司"));
    EXPECT_EQ(state.defaultCompiler, QStringLiteral("王工"));
    EXPECT_EQ(settings.barStyle(), 3);
    EXPECT_EQ(state.backgroundColor, QStringLiteral("16777215"));
}

TEST(SettingsDatabase, RecentListIsKeyedByPath)
{
    TestHome home;
    seedSettings();
    AppState state;
    SettingsDatabase settings(state);
    ASSERT_TRUE(settings.open());
    settings.read();

    const QString first = writeFile(home.file(QStringLiteral("甲/报价.qdrp")), 1536);
    const QString second = writeFile(home.file(QStringLiteral("乙/报价.qdrp")), 1535);
    const QString broadcast = writeFile(home.file(QStringLiteral("乙/广电站.qdrv")), 0);
    // The 未命名工程 title is accepted, but no row is stored for it: the expected ids run 1 to 5 over
    // the five other files.
    const QString unnamed = writeFile(home.file(QStringLiteral("甲/未命名工程.qdrp")), 10);
    const QString gone = writeFile(home.file(QStringLiteral("丙/报价.qdrp")), 10);
    const QString notProject = writeFile(home.file(QStringLiteral("丙/说明.txt")), 10);

    const QString title = QStringLiteral("报价");
    ASSERT_TRUE(settings.recordOpenedProject(title, first, at(1)));
    ASSERT_TRUE(settings.recordOpenedProject(title, second, at(2)));
    ASSERT_TRUE(settings.recordOpenedProject(QStringLiteral("广电站"), broadcast, at(3)));
    ASSERT_TRUE(settings.recordOpenedProject(QStringLiteral("未命名工程"), unnamed, at(4)));
    ASSERT_TRUE(settings.recordOpenedProject(title, gone, at(5)));
    ASSERT_TRUE(settings.recordOpenedProject(QStringLiteral("说明"), notProject, at(6)));
    // The same file again, spelled another way, renews its row.
    ASSERT_TRUE(settings.recordOpenedProject(title, home.file(QStringLiteral("甲/../甲/报价.qdrp")), at(7)));
    // Recording marks the list as stale, and loadRecentList clears the flag.
    EXPECT_TRUE(settings.recentListNeedsReload());
    EXPECT_EQ(settings.nextRecentId(), 6);

    const QVector<RecentRow> rows = recentRows(state.settingsConnection);
    ASSERT_EQ(rows.size(), 5);
    const struct
    {
        int id;
        QString path;
        const char *timer;
    } expectedRows[] = {
        {1, first, "2024-05-06 09:07:00"},
        {2, second, "2024-05-06 09:02:00"},
        {3, broadcast, "2024-05-06 09:03:00"},
        {4, gone, "2024-05-06 09:05:00"},
        {5, notProject, "2024-05-06 09:06:00"},
    };
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, expectedRows[i].id);
        EXPECT_EQ(rows[i].path, expectedRows[i].path);
        EXPECT_EQ(rows[i].timer, QString::fromLatin1(expectedRows[i].timer));
    }

    ASSERT_TRUE(QFile::remove(gone));
    // Entries come newest timer first: first (09:07), broadcast (09:03), second (09:02). The row
    // of the removed file is dropped from the table. The .txt row stays stored but is not listed.
    const QVector<RecentProject> recent = settings.loadRecentList();
    EXPECT_FALSE(settings.recentListNeedsReload());
    ASSERT_EQ(recent.size(), 3);
    EXPECT_EQ(recent[0].path, first);
    EXPECT_EQ(recent[0].title, title);
    // Sizes round to whole KB: 1536 gives 2KB, 1535 gives 1KB and 0 gives 0KB.
    EXPECT_EQ(recent[0].sizeText, QStringLiteral("2KB"));
    EXPECT_EQ(recent[0].modified, QFileInfo(first).lastModified());
    EXPECT_EQ(recent[1].path, broadcast);
    EXPECT_EQ(recent[1].sizeText, QStringLiteral("0KB"));
    EXPECT_EQ(recent[2].path, second);
    EXPECT_EQ(recent[2].sizeText, QStringLiteral("1KB"));

    // Only the row of the missing file went; the other 报价 rows and the
    // text file's row stay.
    QStringList remaining;
    for (const RecentRow &row : recentRows(state.settingsConnection))
        remaining.append(row.path);
    EXPECT_EQ(remaining, (QStringList {first, second, broadcast, notProject}));
}

TEST(SettingsDatabase, RecentMenuShowsFourShortenedPaths)
{
    const QString path30 = QStringLiteral("/home/user/工程文件/abcdefghi.qdrp");
    const QString path31 = QStringLiteral("/home/user/工程文件/abcdefghij.qdrp");
    // Paths up to 30 characters are kept whole. At 31, the first 12 characters ("/home/user/工")
    // and the last 14 ("bcdefghij.qdrp") are joined by "...", which gives 29 characters.
    ASSERT_EQ(path30.size(), 30);
    ASSERT_EQ(path31.size(), 31);
    EXPECT_EQ(SettingsDatabase::shortenedPath(path30), path30);
    EXPECT_EQ(SettingsDatabase::shortenedPath(path31), QStringLiteral("/home/user/工...bcdefghij.qdrp"));

    QVector<RecentProject> entries;
    for (int i = 1; i <= 5; ++i)
        entries.append({QStringLiteral("p"), QStringLiteral("1KB"), QDateTime(),
                        QStringLiteral("/p%1.qdrp").arg(i)});
    entries[1].path = path31;
    // Only the first four of five entries are kept. Each caption is "&n " plus the shortened path,
    // where & marks the Qt menu shortcut, and the description holds the full path.
    const QVector<RecentMenuEntry> menu = SettingsDatabase::recentMenuEntries(entries);
    ASSERT_EQ(menu.size(), 4);
    EXPECT_EQ(menu[0].caption, QStringLiteral("&1 /p1.qdrp"));
    EXPECT_EQ(menu[1].caption, QStringLiteral("&2 /home/user/工...bcdefghij.qdrp"));
    EXPECT_EQ(menu[1].description, path31);
    EXPECT_EQ(menu[3].caption, QStringLiteral("&4 /p4.qdrp"));
}

TEST(SettingsDatabase, SizeTextRoundsToWholeKilobytes)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {{0, "0KB"}, {511, "0KB"}, {512, "1KB"}, {1535, "1KB"}, {1536, "2KB"}, {1048576, "1024KB"}};
    for (const auto &c : cases)
        EXPECT_EQ(projectFileSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}
