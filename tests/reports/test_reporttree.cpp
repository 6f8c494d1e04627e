// The project's report list: the tree built from bb, finding a report's
// template, adding and renaming reports.
#include "common/programfolder.h"
#include "platform/db/database.h"
#include "reports/reporttree.h"
#include "support/projectfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// One bb row, given in the column order add() inserts it; path and bg are QString, so a case can
// pass {} for an empty value.
struct Entry
{
    const char *syid;
    int lb;
    const char *mc;
    QString path;
    QString bg;
};

// A fresh project whose bb holds only the given entries.
class ReportTreeTest : public ::testing::Test
{
protected:
    // A fresh project is created at version 6 in the temporary directory and opened, and bb is
    // emptied, so each test sees only the rows it adds; a failed ASSERT here ends the test before
    // its body runs.
    void SetUp() override
    {
        const QString path = m_dir.filePath(QStringLiteral("tree.qdrp"));
        QString error;
        ASSERT_TRUE(QuadrelTest::createProjectAtVersion(path, QStringLiteral("6"), &error)) << qPrintable(error);
        ASSERT_TRUE(db.open(path, &error)) << qPrintable(error);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM bb")));
    }

    // The note column is always written as an empty string; the returned id lets a test later
    // refer to this exact row.
    qint64 add(const Entry &entry)
    {
        EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO bb (syid, lb, mc, path, bg, note) VALUES (?, ?, ?, ?, ?, '')"),
                            {QString::fromUtf8(entry.syid), entry.lb, QString::fromUtf8(entry.mc), entry.path,
                             entry.bg}));
        return db.lastInsertId();
    }

    // Finds the row by mc; with no match the invalid QVariant turns into 0, an id no row has.
    qint64 idOf(const char *name) const
    {
        return db.queryValue(QStringLiteral("SELECT id FROM bb WHERE mc=?"), {QString::fromUtf8(name)}).toLongLong();
    }

    // "name<parent" for every node in tree order ("name" at the top level).
    QStringList outline() const
    {
        // Reloads from the database on every call, so the outline always shows bb as it is after
        // the last edit.
        ReportTree tree;
        EXPECT_TRUE(LoadReportTree(db, &tree));
        QStringList lines;
        for (const ReportTreeNode &node : tree.nodes)
            lines.append(node.parent < 0 ? node.name : node.name + QLatin1Char('<') + tree.nodes.at(node.parent).name);
        return lines;
    }

    // Members are destroyed in reverse order, so db closes before m_dir removes the directory that
    // holds the project file.
    QuadrelTest::TestHome home;
    QTemporaryDir m_dir;
    Database db;
};

QStringList split(const char *text)
{
    // Names are split on single spaces, so the expected outlines can hold no name with a space in
    // it.
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

// A template whose table names where it was read from.
QByteArray templateNamed(const QString &table)
{
    // Only the table is set, so the table of a loaded template tells which source it was read
    // from.
    ReportTemplate report;
    report.table = table;
    return report.toText();
}

void writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders are created first, since QFile does not create them; the file is closed and
    // flushed when it goes out of scope.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

} // namespace

// Each node hangs under the nearest shorter syid that is its prefix: 020101 under 0201, 02010101
// under 020101, and 030101, having no 0301, under 03.
TEST_F(ReportTreeTest, NodesHangByOutlineLengthInOutlineOrder)
{
    // Stored in bg of 表一, this text is what makes its picture StoredTemplate, while 表二, with only
    // a path, gets TemplateFile.
    const QString stored = QString::fromUtf8(templateNamed(QStringLiteral("B1")));
    // Entered out of order: the tree follows syid, not the row order.
    add({"02", 2, "乙夹", {}, {}});
    add({"0102", 1, "表二", QStringLiteral("表二.qdrt"), {}});
    add({"01", 2, "甲夹", {}, {}});
    const qint64 first = add({"0101", 1, "表一", QStringLiteral("表一.qdrt"), stored});
    add({"020101", 1, "深三", QStringLiteral("x.qdrt"), {}});
    add({"0201", 2, "子夹", {}, {}});
    add({"02010101", 1, "深四", QStringLiteral("x.qdrt"), {}});
    add({"0202", 1, "", QStringLiteral("x.qdrt"), {}}); // no name: not shown
    // Nothing of length 4 since the top node 03: hangs under 03 itself.
    add({"03", 2, "丙夹", {}, {}});
    add({"030101", 1, "孤儿", QStringLiteral("x.qdrt"), {}});

    EXPECT_EQ(outline(), split("甲夹 表一<甲夹 表二<甲夹 乙夹 子夹<乙夹 深三<子夹 深四<深三 丙夹 孤儿<丙夹"));

    ReportTree tree;
    ASSERT_TRUE(LoadReportTree(db, &tree));
    // After loading, selected is index 1, the node after the folder at index 0.
    EXPECT_EQ(tree.selected, 1);
    const ReportTreeNode &folder = tree.nodes.at(0);
    EXPECT_TRUE(folder.isFolder());
    EXPECT_EQ(folder.picture, ReportTreePicture::Folder);
    EXPECT_EQ(folder.selectedPicture, ReportTreePicture::FolderSelected);
    // Nodes keep their row.
    EXPECT_EQ(tree.nodes.at(1).id, first);
    EXPECT_EQ(tree.nodes.at(1).picture, ReportTreePicture::StoredTemplate);
    EXPECT_EQ(tree.nodes.at(2).picture, ReportTreePicture::TemplateFile);
    EXPECT_EQ(tree.nodes.at(2).selectedPicture, ReportTreePicture::TemplateFileSelected);
}

TEST_F(ReportTreeTest, EmptyListGivesEmptyTree)
{
    ReportTree tree;
    // A stale selection from before is set to -1 when nothing loads.
    tree.selected = 5;
    ASSERT_TRUE(LoadReportTree(db, &tree));
    EXPECT_TRUE(tree.nodes.isEmpty());
    EXPECT_EQ(tree.selected, -1);
}

TEST_F(ReportTreeTest, TemplateIsFoundWhereverThePathPoints)
{
    // Relative paths resolve against this 报表文件 folder, with backslashes accepted as separators.
    const QString folder = programFile(QStringLiteral("报表文件"));
    writeFile(folder + QStringLiteral("/表一.qdrt"), templateNamed(QStringLiteral("FILE1")));
    writeFile(folder + QStringLiteral("/子目录/表二.qdrt"), templateNamed(QStringLiteral("FILE2")));
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("外部.qdrt"));
    writeFile(outside, templateNamed(QStringLiteral("OUTSIDE")));
    const QString storedText = QString::fromUtf8(templateNamed(QStringLiteral("STORED")));

    struct Case
    {
        const char *name;
        QString path;
        QString bg;
        ReportLoadStatus status;
        QString table; // of the template read
        bool stored;
    };
    // Worked: a bg of up to 10 characters is ignored and the file is read, a longer one is used as
    // the template even when a path is given, and paths from another computer or an old program
    // folder are found again through the part after 报表文件.
    const Case cases[] = {
        {"relative", QStringLiteral("表一.qdrt"), {}, ReportLoadStatus::Loaded, QStringLiteral("FILE1"), false},
        {"relative in a sub-folder", QStringLiteral("子目录\\表二.qdrt"), {}, ReportLoadStatus::Loaded,
         QStringLiteral("FILE2"), false},
        // 1 to 10 characters are no template: the file is read.
        {"short bg 1", QStringLiteral("表一.qdrt"), QStringLiteral("x"), ReportLoadStatus::Loaded,
         QStringLiteral("FILE1"), false},
        {"short bg 10", QStringLiteral("表一.qdrt"), QStringLiteral("0123456789"), ReportLoadStatus::Loaded,
         QStringLiteral("FILE1"), false},
        {"stored text wins over the file", QStringLiteral("表一.qdrt"), storedText, ReportLoadStatus::Loaded,
         QStringLiteral("STORED"), true},
        {"stored text without a path", {}, storedText, ReportLoadStatus::Loaded, QStringLiteral("STORED"), true},
        {"another computer", QStringLiteral("D:\\旧电脑\\概预算\\报表文件\\子目录\\表二.qdrt"), {},
         ReportLoadStatus::Loaded, QStringLiteral("FILE2"), false},
        {"moved program folder", QStringLiteral("/home/old/.quadrel/报表文件/表一.qdrt"), {},
         ReportLoadStatus::Loaded, QStringLiteral("FILE1"), false},
        {"absolute outside", outside, {}, ReportLoadStatus::Loaded, QStringLiteral("OUTSIDE"), false},
        {"missing file", QStringLiteral("没有.qdrt"), {}, ReportLoadStatus::FileMissing, {}, false},
        {"missing everywhere", QStringLiteral("D:\\别处\\没有.qdrt"), {}, ReportLoadStatus::FileMissing, {}, false},
        {"no path", {}, QStringLiteral("short"), ReportLoadStatus::NoTemplate, {}, false},
        {"stored text of another program", QStringLiteral("表一.qdrt"), QStringLiteral("Object Report\n\tVersion='5.8'"),
         ReportLoadStatus::Invalid, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM bb")));
        // One entry per case, named 报表 and loaded under item code 0101, so a successful title is
        // always 报表[0101].
        add({"01", 1, "报表", c.path, c.bg});
        LoadedReport loaded;
        loaded.name = QStringLiteral("untouched");
        EXPECT_EQ(loadview(db, QStringLiteral("报表"), QStringLiteral("0101"), &loaded), c.status);
        if (c.status != ReportLoadStatus::Loaded) {
            // A failed load leaves the LoadedReport exactly as the caller passed it.
            EXPECT_EQ(loaded.name, QStringLiteral("untouched"));
            continue;
        }
        EXPECT_EQ(loaded.report.table, c.table);
        EXPECT_EQ(loaded.fromStoredText, c.stored);
        EXPECT_EQ(loaded.title, QStringLiteral("报表[0101]"));
    }
}

TEST_F(ReportTreeTest, FoldersAndUnknownNamesLoadNothing)
{
    // The entry has a path and the file exists, yet it still loads as a folder.
    add({"01", 2, "夹", QStringLiteral("表一.qdrt"), {}});
    writeFile(programFile(QStringLiteral("报表文件/表一.qdrt")), templateNamed(QStringLiteral("B1")));
    LoadedReport loaded;
    EXPECT_EQ(loadview(db, QStringLiteral("夹"), QStringLiteral("01"), &loaded), ReportLoadStatus::Folder);
    EXPECT_EQ(loadview(db, QStringLiteral("无"), QStringLiteral("01"), &loaded), ReportLoadStatus::NotFound);
    EXPECT_TRUE(loaded.name.isEmpty());
}

TEST(ReportTitle, ItemCodeIsAppendedOnce)
{
    EXPECT_EQ(reportDocumentTitle(QStringLiteral("表一"), QStringLiteral("0102")), QStringLiteral("表一[0102]"));
    // A name that already ends in a bracketed code keeps it, even a different code.
    EXPECT_EQ(reportDocumentTitle(QStringLiteral("表一[0101]"), QStringLiteral("0102")), QStringLiteral("表一[0101]"));
}

TEST_F(ReportTreeTest, NewReportLandsAfterTheSelectedEntryAtItsLevel)
{
    // The tree is rebuilt for every case because addReport renumbers bb; an ASSERT in this lambda
    // returns only from the lambda, not from the test.
    const auto setUpTree = [this] {
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM bb")));
        add({"01", 2, "甲夹", {}, {}});
        add({"0101", 1, "表一", QStringLiteral("x.qdrt"), {}});
        add({"0102", 1, "表二", QStringLiteral("x.qdrt"), {}});
        add({"02", 2, "乙夹", {}, {}});
        add({"0201", 1, "表三", QStringLiteral("x.qdrt"), {}});
        add({"0205", 1, "表五", QStringLiteral("x.qdrt"), {}});
        add({"03", 1, "封面", QStringLiteral("x.qdrt"), {}});
    };
    struct Case
    {
        const char *selected;
        const char *expected; // outline afterwards
        const char *syid;     // of the new report
    };
    // Worked: after 表三 at 0201 the next code, 0202, is free because 表五 sits at 0205; after 甲夹 at
    // 01 the new report takes 02 and everything from 乙夹 on moves up by one.
    const Case cases[] = {
        {"表一", "甲夹 表一<甲夹 新<甲夹 表二<甲夹 乙夹 表三<乙夹 表五<乙夹 封面", "0102"},
        {"表二", "甲夹 表一<甲夹 表二<甲夹 新<甲夹 乙夹 表三<乙夹 表五<乙夹 封面", "0103"},
        // A folder: next to it at its level; its children stay its own, and
        // the folders after it move with theirs.
        {"甲夹", "甲夹 表一<甲夹 表二<甲夹 新 乙夹 表三<乙夹 表五<乙夹 封面", "02"},
        // A gap after the selected code: nothing needs to move.
        {"表三", "甲夹 表一<甲夹 表二<甲夹 乙夹 表三<乙夹 新<乙夹 表五<乙夹 封面", "0202"},
        {"封面", "甲夹 表一<甲夹 表二<甲夹 乙夹 表三<乙夹 表五<乙夹 封面 新", "04"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        setUpTree();
        const qint64 selectedRow = idOf(c.selected);
        qint64 created = 0;
        // The input is name, template path and note; the new row gets lb 1, a null bg and the note
        // as given.
        ASSERT_EQ(addReport(db, selectedRow, {QStringLiteral("新"), QStringLiteral("新.qdrt"), QStringLiteral("备注")},
                            &created),
                  ReportEditStatus::Done);
        EXPECT_EQ(outline(), split(c.expected));
        const auto row = db.queryRows(QStringLiteral("SELECT syid, lb, path, bg, note FROM bb WHERE id=?"), {created});
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row.first(), (QVariantList {QString::fromUtf8(c.syid), 1, QStringLiteral("新.qdrt"), QString(),
                                              QStringLiteral("备注")}));
    }
    // The folder's move took its child along.
    setUpTree();
    ASSERT_EQ(addReport(db, idOf("甲夹"), {QStringLiteral("新"), QStringLiteral("新.qdrt"), {}}), ReportEditStatus::Done);
    // 乙夹 went from 02 to 03, so its child 0205 became 0305, and 封面 went from 03 to 04.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT syid FROM bb WHERE mc='表五'")).toString(), QStringLiteral("0305"));
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT syid FROM bb WHERE mc='封面'")).toString(), QStringLiteral("04"));
}

TEST_F(ReportTreeTest, RefusalsChangeNothing)
{
    add({"01", 2, "夹", {}, {}});
    const qint64 first = add({"0101", 1, "表一", QStringLiteral("表一.qdrt"), QStringLiteral("kept text of the template")});
    add({"0102", 1, "表二", QStringLiteral("表二.qdrt"), {}});
    // Ordered by id, so two snapshots compare row for row.
    const auto snapshot = [this] { return db.queryRows(QStringLiteral("SELECT * FROM bb ORDER BY id")); };
    const auto before = snapshot();

    struct Case
    {
        const char *what;
        bool creating;
        ReportEntryInput input;
        qint64 row;
        ReportEditStatus status;
        const char *message;
    };
    // Names and paths are trimmed before the checks, so "  " counts as an empty name and " " as an
    // empty template; row 999 matches no entry and gives NoSelection with no message.
    const Case cases[] = {
        {"new: empty name", true, {QStringLiteral("  "), QStringLiteral("a.qdrt"), {}}, first,
         ReportEditStatus::EmptyName, "报表名称不能为空!"},
        {"new: empty template", true, {QStringLiteral("新"), {}, {}}, first, ReportEditStatus::EmptyTemplate,
         "报表模板不能为空!"},
        {"new: name taken", true, {QStringLiteral("表二"), QStringLiteral("a.qdrt"), {}}, first,
         ReportEditStatus::DuplicateName, "新建[表二],已经存在！"},
        {"new: folder's name", true, {QStringLiteral("夹"), QStringLiteral("a.qdrt"), {}}, first,
         ReportEditStatus::DuplicateName, "新建[夹],已经存在！"},
        {"new: nothing selected", true, {QStringLiteral("新"), QStringLiteral("a.qdrt"), {}}, 999,
         ReportEditStatus::NoSelection, ""},
        // Two reports of one name: the second could never be opened.
        {"rename onto another report", false, {QStringLiteral("表二"), QStringLiteral("a.qdrt"), {}}, first,
         ReportEditStatus::DuplicateName, "报表[表二],已经存在！"},
        {"rename onto a folder", false, {QStringLiteral("夹"), QStringLiteral("a.qdrt"), {}}, first,
         ReportEditStatus::DuplicateName, "报表[夹],已经存在！"},
        {"rename: empty template", false, {QStringLiteral("新"), QStringLiteral(" "), {}}, first,
         ReportEditStatus::EmptyTemplate, "报表模板不能为空!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ReportEditStatus status =
            c.creating ? addReport(db, c.row, c.input) : updateReport(db, c.row, c.input);
        EXPECT_EQ(status, c.status);
        // The message uses 新建 when adding and 报表 when renaming, with the trimmed name in brackets.
        EXPECT_EQ(reportEditMessage(status, c.creating, c.input.name.trimmed()), QString::fromUtf8(c.message));
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(ReportTreeTest, PropertiesRenameAndGiveUpTheStoredTemplate)
{
    const qint64 first = add({"01", 1, "表一", QStringLiteral("表一.qdrt"), QStringLiteral("kept text of the template")});
    add({"02", 1, "表二", QStringLiteral("表二.qdrt"), {}});
    // Its own name again is no clash.
    ASSERT_EQ(updateReport(db, first, {QStringLiteral("表一"), QStringLiteral("新表一.qdrt"), QStringLiteral("改")}),
              ReportEditStatus::Done);
    // Saving the properties clears bg, so the stored template text is given up and only the new
    // path remains.
    EXPECT_EQ(db.queryRows(QStringLiteral("SELECT mc, path, bg, note FROM bb WHERE id=?"), {first}).value(0),
              (QVariantList {QStringLiteral("表一"), QStringLiteral("新表一.qdrt"), QString(), QStringLiteral("改")}));
    ASSERT_EQ(updateReport(db, first, {QStringLiteral("总表"), QStringLiteral("新表一.qdrt"), {}}),
              ReportEditStatus::Done);
    // Both entries have two-character syids, so after the rename they stay at the top level, in
    // syid order.
    EXPECT_EQ(outline(), split("总表 表二"));
    ReportEntryInput shown;
    ASSERT_TRUE(readReportEntry(db, first, &shown));
    EXPECT_EQ(shown.name, QStringLiteral("总表"));
    EXPECT_EQ(shown.path, QStringLiteral("新表一.qdrt"));
    // An id with no row returns false.
    EXPECT_FALSE(readReportEntry(db, 999, &shown));
}
