/*
 * Checks the file helpers against real files in a temporary folder and against tables of path
 * strings. writeFile and readFile set up and inspect file contents around each call under test.
 * The path tables cover Chinese names, backslash and mixed separators, network roots and the empty
 * string. The copy tests check that a successful copy fully replaces the target and leaves no
 * extra file, and that a failed copy reports an error and leaves both files as they were.
 */
#include "common/fileutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

// A failed open records a fatal failure, but the ASSERT returns only from this helper, so the
// calling test continues.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The QFile destructor closes the file, so the content is on disk before the test reads it or
    // calls the helper under test.
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker text makes a failed read show up plainly in a comparison instead of passing as an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Zero-length regular files count as existing. A folder, an empty path and a missing name do not.
TEST(FileUtil, FileExistsOnlyForReadableRegularFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("工程.qdrp"));
    writeFile(file, "x");
    const QString empty = dir.filePath(QStringLiteral("empty.qdrp"));
    writeFile(empty, QByteArray());

    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(empty));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("missing.qdrp"))));

    // Only the owner's write bit is left, so an ordinary user can no longer read the file.
    QFile::setPermissions(file, QFileDevice::WriteOwner);
    QFile probe(file);
    // The expectation is checked only when the open really fails, so the test passes whatever user
    // runs it.
    if (!probe.open(QIODevice::ReadOnly)) {  // root reads anything
        EXPECT_FALSE(FileExists(file));
    }
}

// Only the last extension is dropped, and a dot inside a folder name is not an extension:
// "/x/y.z/name" gives "name". Blanks around the title are trimmed.
TEST(FileUtil, FileTitleStripsFoldersAndLastExtension)
{
    const struct
    {
        const char *path;
        const char *title;
    } cases[] = {
        {"/home/user/我的工程/光缆工程.qdrp", "光缆工程"},
        {"a.b.qdrp", "a.b"},
        {"C:\\工程\\v1.2\\线路.qdrp", "线路"},
        {"/x/y.z/name", "name"},
        {"README", "README"},
        {"/a/b/c/d/e/f/g/h/i/j/k/l/m/deep.qdrp", "deep"},
        {"/tmp/  spaced name .qdrp", "spaced name"},
        {"mixed/sep\\file.txt", "file"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

// The result keeps a trailing '/' and turns backslashes into '/'. A doubled separator inside the
// path collapses, but a leading pair of separators marking a network root stays. A bare file name
// gives an empty folder.
TEST(FileUtil, FolderOfKeepsTheRootOfAbsolutePaths)
{
    const struct
    {
        const char *path;
        const char *folder;
    } cases[] = {
        {"/home/user/工程.qdrp", "/home/user/"},
        {"home//user/工程.qdrp", "home/user/"},
        {"/工程.qdrp", "/"},
        {"工程.qdrp", ""},
        {"/home/user/", "/home/user/"},
        {"\\\\server\\share\\a.qdrp", "//server/share/"},
        {"//server/share/a.qdrp", "//server/share/"},
        {"C:\\工程\\a.qdrp", "C:/工程/"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FolderOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder)) << c.path;
}

// The old target is longer than the source, so any leftover tail of the old content would show in
// the comparison.
TEST(FileUtil, CopyFileShellReplacesTheTarget)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.qdrp"));
    const QString target = dir.filePath(QStringLiteral("target.qdrp"));
    writeFile(source, "new content");
    writeFile(target, "old content that is longer");

    QString error;
    EXPECT_TRUE(CopyFileShell(source, target, &error)) << error.toStdString();
    EXPECT_EQ(readFile(target), QByteArray("new content"));
    EXPECT_EQ(readFile(source), QByteArray("new content"));
    // Nothing but the two files: no temporary left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Three failures are checked: the target's folder is missing, the source is missing, and the
// source is a folder. In each case no file is changed.
TEST(FileUtil, CopyFileShellReportsFailureAndLeavesFilesAlone)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.qdrp"));
    const QString target = dir.filePath(QStringLiteral("target.qdrp"));
    writeFile(source, "content");
    writeFile(target, "old");

    QString error;
    EXPECT_FALSE(CopyFileShell(source, dir.filePath(QStringLiteral("missing/folder/copy.qdrp")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(source), QByteArray("content"));

    error.clear();
    EXPECT_FALSE(CopyFileShell(dir.filePath(QStringLiteral("nothing.qdrp")), target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(target), QByteArray("old"));

    // The error pointer is omitted here, so the call must also work without one.
    EXPECT_FALSE(CopyFileShell(dir.path(), target));
    EXPECT_EQ(readFile(target), QByteArray("old"));
}
