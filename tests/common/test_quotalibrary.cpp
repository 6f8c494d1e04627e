/*
 * Tests how a quota library is chosen by name inside the program's 定额文件 folder. SelectQuotaLibrary
 * opens the file and sets the edition fields of AppState from its Variants row. OpenQuotaLibrary
 * only swaps the connection. SelectQuotaLibraryKeepingOpen keeps an existing connection when it is
 * still the same file. The tests build library files from a LibrarySpec, so a missing table or row
 * can be produced on purpose. Each refusal is checked to leave the connection, edition fields and
 * unit list exactly as they were before.
 */
#include "common/quotalibrary.h"
#include "common/programfolder.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>

#include <gtest/gtest.h>

#include <optional>

#include <cstdio>

using namespace Quadrel;
using QuadrelTest::TestHome;

namespace {

struct LibrarySpec
{
    // False leaves out the Variants table entirely, which is a different case from a table with no
    // row.
    bool variantsTable = true;
    std::optional<QString> variantName; // no value: the table has no row
    // Turned off only to build a library that must be refused.
    bool dekTable = true;
    bool unitTable = true;
    // (id, 单位); inserted in this order, read back in id order.
    QVector<QPair<int, QString>> units;
};

// Libraries are looked up only in this folder. Files written elsewhere serve to test that they
// stay out of reach.
QString libraryFolder()
{
    return programFile(QStringLiteral("定额文件"));
}

// The parent folder is made first, so libraries can also be written into subfolders or outside the
// library folder.
void makeLibraryAt(const QString &path, const LibrarySpec &spec)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Database db;
    ASSERT_TRUE(db.create(path));
    if (spec.variantsTable) {
        ASSERT_TRUE(db.exec(QStringLiteral(
            "CREATE TABLE Variants (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT COLLATE NOCASE)")));
        // Without a name the table stays empty, which is the "norow" case.
        if (spec.variantName)
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Variants (name) VALUES (?)"), {*spec.variantName}));
    }
    if (spec.dekTable)
        ASSERT_TRUE(db.exec(QStringLiteral(
            "CREATE TABLE dek (id INTEGER PRIMARY KEY AUTOINCREMENT, 定额编号 TEXT, 定额名称 TEXT)")));
    if (spec.unitTable) {
        ASSERT_TRUE(db.exec(QStringLiteral(
            "CREATE TABLE list_dw (id INTEGER PRIMARY KEY AUTOINCREMENT, 单位 TEXT COLLATE NOCASE)")));
        // The explicit ids are inserted out of order, so the read-back test can tell id order from
        // insertion order.
        for (const auto &unit : spec.units)
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO list_dw (id, 单位) VALUES (?, ?)"),
                                {unit.first, unit.second}));
    }
}

void makeLibrary(const QString &name, const LibrarySpec &spec)
{
    makeLibraryAt(libraryFolder() + QLatin1Char('/') + name + QStringLiteral(".qdlb"), spec);
}

// The result has all three tables and one Variants row, but no units.
LibrarySpec withVariant(const QString &name)
{
    LibrarySpec spec;
    spec.variantName = name;
    return spec;
}

// The three passwords differ, so the case table can tell which one ended up in projectPassword:
// "first-library" appears only for 通信定额2017, and "project" for every other library.
Configuration testConfiguration()
{
    Configuration config;
    config.libraryPassword1 = QStringLiteral("first-library");
    config.libraryPassword2 = QStringLiteral("second-library");
    config.projectPassword = QStringLiteral("project");
    return config;
}

// These are the five AppState fields that a selection sets, which lets them be compared together.
struct EditionValues
{
    QString family, code, extension, word, password;
};

EditionValues values(const char *family, const char *code, const char *extension, const char *word,
                     const char *password)
{
    return {QString::fromUtf8(family), QString::fromUtf8(code), QString::fromUtf8(extension),
            QString::fromUtf8(word), QString::fromUtf8(password)};
}

EditionValues editionOf(const AppState &state)
{
    return {state.editionFamily, state.quotaStandardCode, state.projectExtension, state.editionWord,
            state.projectPassword};
}

void expectEdition(const AppState &state, const EditionValues &expected, const std::string &context)
{
    SCOPED_TRACE(context);
    EXPECT_EQ(state.editionFamily, expected.family);
    EXPECT_EQ(state.quotaStandardCode, expected.code);
    EXPECT_EQ(state.projectExtension, expected.extension);
    EXPECT_EQ(state.editionWord, expected.word);
    EXPECT_EQ(state.projectPassword, expected.password);
}

} // namespace

// Every library must give the same values whether it is opened at start-up, after gd or after
// tx2017, so no field may keep a value from the previous library.
TEST(QuotaLibrary, EditionValuesFollowTheLibraryAloneWhateverWasOpenBefore)
{
    TestHome home;
    makeLibrary(QStringLiteral("gd"), withVariant(QStringLiteral("广电定额")));
    makeLibrary(QStringLiteral("gd2016"), withVariant(QStringLiteral("广电定额2016")));
    makeLibrary(QStringLiteral("tx2016"), withVariant(QStringLiteral("通信定额2016")));
    makeLibrary(QStringLiteral("tx2017"), withVariant(QStringLiteral("通信定额2017")));
    makeLibrary(QStringLiteral("other"), withVariant(QStringLiteral("本地补充定额")));
    // The default spec has a Variants table but no row in it.
    LibrarySpec noRow;
    makeLibrary(QStringLiteral("norow"), noRow);
    LibrarySpec noTable;
    noTable.variantsTable = false;
    makeLibrary(QStringLiteral("notable"), noTable);

    const struct
    {
        const char *library;
        EditionValues expected;
    } cases[] = {
        {"gd", values("2", "9", "qdrv", "广电", "project")},
        {"gd2016", values("2", "#1", "qdrv", "广电", "project")},
        {"tx2016", values("", "#2", "qdrp", "通信", "project")},
        {"tx2017", values("", "#3", "qdrp", "通信", "first-library")},
        {"other", values("", "?8", "qdrp", "通信", "project")},
        {"norow", values("1", "?", "qdrp", "", "project")},
        {"notable", values("1", "?", "qdrp", "", "project")},
    };
    // Each library is opened at start-up and after the two libraries that
    // change the most: broadcast (family, extension) and 2017 (password).
    const char *before[] = {nullptr, "gd", "tx2017"};
    // Seven libraries times three prior states gives 21 fresh AppStates.
    for (const auto &c : cases) {
        for (const char *previous : before) {
            AppState state(testConfiguration());
            if (previous)
                ASSERT_TRUE(SelectQuotaLibrary(state, QString::fromUtf8(previous)));
            QString error;
            ASSERT_TRUE(SelectQuotaLibrary(state, QString::fromUtf8(c.library), &error)) << error.toStdString();
            expectEdition(state, c.expected,
                          std::string(c.library) + " after " + (previous ? previous : "start-up"));
            EXPECT_TRUE(state.libraryConnection.isOpen());
            EXPECT_TRUE(state.libraryConnection.path().endsWith(QString::fromUtf8(c.library) + QStringLiteral(".qdlb")));
        }
    }
}

// The four listed names come out in table order.
TEST(QuotaLibrary, EditionTableNamesEveryEditionOnce)
{
    QStringList names;
    for (const QuotaEdition &edition : namedQuotaEditions())
        names.append(edition.variantName);
    EXPECT_EQ(names, (QStringList {QStringLiteral("广电定额"), QStringLiteral("广电定额2016"),
                                   QStringLiteral("通信定额2016"), QStringLiteral("通信定额2017")}));
    // Names are compared exactly: a different case or spacing is another name.
    EXPECT_EQ(quotaEditionFor(true, QStringLiteral("广电定额 ")).quotaStandardCode, QStringLiteral("?8"));
    EXPECT_EQ(quotaEditionFor(true, QString()).quotaStandardCode, QStringLiteral("?8"));
    // "?" matches the norow and notable cases above.
    EXPECT_EQ(quotaEditionFor(false).quotaStandardCode, QStringLiteral("?"));
}

// The units were inserted with ids 3, 1 and 2 and come back in id order, each followed by '|'. The
// row numbers run from 1 to 500, each followed by '\r', so there are exactly 500 separators.
TEST(QuotaLibrary, UnitListInIdOrderAndRowNumbers)
{
    TestHome home;
    LibrarySpec spec = withVariant(QStringLiteral("通信定额2017"));
    spec.units = {{3, QStringLiteral("km")}, {1, QStringLiteral("m")}, {2, QStringLiteral("百米")}};
    makeLibrary(QStringLiteral("units"), spec);
    makeLibrary(QStringLiteral("nounits"), withVariant(QStringLiteral("通信定额2017")));

    AppState state(testConfiguration());
    ASSERT_TRUE(SelectQuotaLibrary(state, QStringLiteral("units")));
    EXPECT_EQ(state.unitList, QStringLiteral("m|百米|km|"));
    EXPECT_EQ(state.rowNumberList.count(QLatin1Char('\r')), 500);
    EXPECT_TRUE(state.rowNumberList.startsWith(QStringLiteral("1\r2\r3\r")));
    EXPECT_TRUE(state.rowNumberList.endsWith(QStringLiteral("\r499\r500\r")));

    // A library without units empties the list; the row numbers stay.
    ASSERT_TRUE(SelectQuotaLibrary(state, QStringLiteral("nounits")));
    EXPECT_EQ(state.unitList, QString());
    EXPECT_EQ(state.rowNumberList.count(QLatin1Char('\r')), 500);
}

// The refused names cover several kinds: a missing file, a file that is not SQLite, a library
// without the dek table, and one without the list_dw table. They also include names that step
// outside the folder or into a subfolder, a hidden name, an empty name, "..", and a name
// containing "..".
TEST(QuotaLibrary, ALibraryThatCannotBeOpenedChangesNothing)
{
    TestHome home;
    LibrarySpec good = withVariant(QStringLiteral("广电定额"));
    good.units = {{1, QStringLiteral("m")}};
    makeLibrary(QStringLiteral("good"), good);

    QDir().mkpath(libraryFolder());
    QFile foreign(libraryFolder() + QStringLiteral("/foreign.qdlb"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("Standard Jet DB, not an SQLite database at all");
    foreign.close();
    LibrarySpec noDek = good;
    noDek.dekTable = false;
    makeLibrary(QStringLiteral("nodek"), noDek);
    LibrarySpec noUnits = good;
    noUnits.unitTable = false;
    makeLibrary(QStringLiteral("nounittable"), noUnits);
    // Valid libraries outside the library folder must stay out of reach.
    makeLibraryAt(programFile(QStringLiteral("outside.qdlb")), good);
    makeLibraryAt(libraryFolder() + QStringLiteral("/sub/inner.qdlb"), good);
    makeLibraryAt(libraryFolder() + QStringLiteral("/.hidden.qdlb"), good);

    const char *names[] = {"missing", "foreign", "nodek", "nounittable", "../outside", "sub/inner",
                           "sub\\inner", ".hidden", "", "..", "a..b"};
    for (const char *raw : names) {
        const QString name = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        AppState state(testConfiguration());
        // Each name starts from a new state with "good" selected, so a refusal can be compared
        // against that library.
        ASSERT_TRUE(SelectQuotaLibrary(state, QStringLiteral("good")));
        const QString openPath = state.libraryConnection.path();
        const EditionValues edition = editionOf(state);

        QString error;
        EXPECT_FALSE(SelectQuotaLibrary(state, name, &error));
        EXPECT_EQ(error, libraryOpenFailedMessage(name));
        EXPECT_TRUE(state.libraryConnection.isOpen());
        EXPECT_EQ(state.libraryConnection.path(), openPath);
        expectEdition(state, edition, "after the refused select");
        // "good" has one unit, and its list survives the refusal.
        EXPECT_EQ(state.unitList, QStringLiteral("m|"));

        error.clear();
        EXPECT_FALSE(OpenQuotaLibrary(state, name, &error));
        EXPECT_EQ(error, libraryOpenFailedMessage(name));
        EXPECT_EQ(state.libraryConnection.path(), openPath);
        // The query still answers from good's list_dw, which has one row, so the kept connection
        // works and is not just open.
        EXPECT_EQ(state.libraryConnection.queryValue(QStringLiteral("SELECT count(*) FROM list_dw")).toInt(), 1);
    }
    // Failed attempts do not create the missing file.
    EXPECT_FALSE(QFileInfo::exists(libraryFolder() + QStringLiteral("/missing.qdlb")));
}

TEST(QuotaLibrary, OpenLeavesTheEditionAlone)
{
    TestHome home;
    makeLibrary(QStringLiteral("gd"), withVariant(QStringLiteral("广电定额")));
    makeLibrary(QStringLiteral("tx"), withVariant(QStringLiteral("通信定额2017")));
    AppState state(testConfiguration());
    ASSERT_TRUE(SelectQuotaLibrary(state, QStringLiteral("gd")));
    ASSERT_TRUE(OpenQuotaLibrary(state, QStringLiteral("tx")));
    EXPECT_TRUE(state.libraryConnection.path().endsWith(QStringLiteral("定额文件/tx.qdlb")));
    // The edition fields stay gd's even though tx is the library that is open.
    expectEdition(state, values("2", "9", "qdrv", "广电", "project"), "open only");
}

// The default library's file db goes by its edition; every other library by
// the file name the library list offers.
TEST(QuotaLibrary, DisplayNameOfTheOpenLibrary)
{
    TestHome home;
    struct Case
    {
        const char *file;
        std::optional<QString> variantName;
        const char *shown;
    };
    const Case cases[] = {
        {"db", QStringLiteral("通信定额2017"), "通信定额2017"},
        {"DB", QStringLiteral("广电定额2016"), "广电定额2016"},
        {"db", std::nullopt, "db"},
        {"副本", QStringLiteral("通信定额2017"), "副本"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = QString::fromUtf8(c.file);
        // Each case starts from a new file. "db" occurs twice, and "DB" names the same file where
        // file names ignore case.
        QFile::remove(libraryFolder() + QLatin1Char('/') + file + QStringLiteral(".qdlb"));
        LibrarySpec spec;
        spec.variantName = c.variantName;
        makeLibrary(file, spec);
        AppState state(testConfiguration());
        ASSERT_TRUE(OpenQuotaLibrary(state, file));
        EXPECT_EQ(libraryDisplayName(state.libraryConnection), QString::fromUtf8(c.shown));
    }
    // A Database that was never opened gives an empty name.
    EXPECT_TRUE(libraryDisplayName(Database()).isEmpty());
}

TEST(QuotaLibrary, MessageText)
{
    EXPECT_EQ(libraryOpenFailedMessage(QStringLiteral("通信2017")), QStringLiteral("对不起！定额库[通信2017]无法打开！"));
}

// A project's opening keeps the library open when it is the project's, so
// whatever was read from it stays valid; the edition values are still set
// from it, as after OpenQuotaLibrary they belong to the library selected
// before. A file put over it under the same name is another library and is
// opened anew. SelectQuotaLibrary itself always opens the file anew.
TEST(QuotaLibrary, SelectingTheOpenLibraryAgainKeepsItsConnection)
{
    TestHome home;
    LibrarySpec telecom = withVariant(QStringLiteral("通信定额2017"));
    telecom.units = {{1, QStringLiteral("m")}};
    makeLibrary(QStringLiteral("tx"), telecom);
    makeLibrary(QStringLiteral("gd"), withVariant(QStringLiteral("广电定额")));
    const QString txPath = libraryFolder() + QStringLiteral("/tx.qdlb");

    AppState state(testConfiguration());
    ASSERT_TRUE(SelectQuotaLibrary(state, QStringLiteral("tx")));
    // The serial identifies a connection: an equal serial means the same connection was kept, and
    // a different one means the file was opened again.
    const quint64 first = state.libraryConnection.connectionSerial();
    ASSERT_TRUE(SelectQuotaLibraryKeepingOpen(state, QStringLiteral("tx")));
    EXPECT_EQ(state.libraryConnection.connectionSerial(), first);
    ASSERT_TRUE(SelectQuotaLibrary(state, QStringLiteral("tx")));
    EXPECT_NE(state.libraryConnection.connectionSerial(), first);
    EXPECT_EQ(state.unitList, QStringLiteral("m|"));

    // The edition of the library opened without selecting it.
    ASSERT_TRUE(SelectQuotaLibrary(state, QStringLiteral("gd")));
    ASSERT_TRUE(OpenQuotaLibrary(state, QStringLiteral("tx")));
    const quint64 opened = state.libraryConnection.connectionSerial();
    EXPECT_NE(opened, first);
    // After OpenQuotaLibrary the family is still "2", from gd.
    EXPECT_EQ(state.editionFamily, QStringLiteral("2"));
    // The connection is kept, yet the edition fields switch to tx's: empty family and code "#3".
    ASSERT_TRUE(SelectQuotaLibraryKeepingOpen(state, QStringLiteral("tx")));
    EXPECT_EQ(state.libraryConnection.connectionSerial(), opened);
    EXPECT_EQ(state.editionFamily, QString());
    EXPECT_EQ(state.quotaStandardCode, QStringLiteral("#3"));
    EXPECT_EQ(state.unitList, QStringLiteral("m|"));

    // Another file under the same name, with other units.
    const QString replacement = programFile(QStringLiteral("tx.new"));
    LibrarySpec other = telecom;
    other.units = {{1, QStringLiteral("km")}, {2, QStringLiteral("套")}};
    makeLibraryAt(replacement, other);
    // The rename puts a different library at the same path while the old connection is still open.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(txPath).constData()), 0);
    ASSERT_TRUE(SelectQuotaLibraryKeepingOpen(state, QStringLiteral("tx")));
    EXPECT_NE(state.libraryConnection.connectionSerial(), opened);
    EXPECT_EQ(state.unitList, QStringLiteral("km|套|"));

    // Gone: nothing to select, the connection open stays.
    const quint64 kept = state.libraryConnection.connectionSerial();
    ASSERT_TRUE(QFile::remove(txPath));
    // The file is gone, so the select fails and both the connection and the unit list stay as they
    // were.
    EXPECT_FALSE(SelectQuotaLibraryKeepingOpen(state, QStringLiteral("tx")));
    EXPECT_EQ(state.libraryConnection.connectionSerial(), kept);
    EXPECT_EQ(state.unitList, QStringLiteral("km|套|"));
}
