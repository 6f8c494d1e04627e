/*
 * Tests the browser's file and folder operations inside a temporary home directory. They cover
 * deleting with a backup in 备份文件, creating, renaming and deleting folders, renaming and listing
 * project files, turning typed names into one path component, and copying without ever replacing a
 * file. Prompts go through ScriptedPrompter, which records every text and answers from a queue or
 * a default. Each test checks both the disk and the texts the user would have seen. The POSIX
 * headers let one test hold a copy mid-write by reading from a named pipe.
 */
#include "common/programfolder.h"
#include "projectfiles/filelock.h"
#include "common/frmfs.h"
#include "projectfiles/projectbrowser.h"
#include "projectfiles/projectfileutil.h"

#include "sessionfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quadrel;
using namespace QuadrelTest;

namespace {

using Answer = Prompter::Answer;

// Creates the parent folders first. Opening WriteOnly truncates any existing file. An ASSERT
// failure here returns only from this helper, but it still marks the test as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(BrowserFiles, DeletingKeepsABackupCopyAndNeverLosesTheFile)
{
    TestHome home;
    const QString folder = home.file(QStringLiteral("我的工程"));
    const QString file = folder + QStringLiteral("/报价.qdrp");
    const QString backup = home.file(QStringLiteral("备份文件/报价.qdrp"));
    writeFile(file, "新的报价");
    ScriptedPrompter prompter;

    // Without the folder 备份文件 there is no backup, so the file stays.
    prompter.queueAnswer(Answer::Yes);
    // The answer is Yes, but with no backup folder the delete stops and shows a second text, so
    // the file is never lost.
    EXPECT_FALSE(deleteProjectFile(prompter, folder, QStringLiteral("报价"), QStringLiteral("qdrp")));
    EXPECT_EQ(prompter.texts(), (QStringList {QStringLiteral("是否删除当前[报价]工程文件？"),
                                              QStringLiteral("对不起！不能删除当前文件！")}));
    EXPECT_EQ(fileBytes(file), QByteArray("新的报价"));

    // With it: an older backup of that title is replaced, then the file goes.
    writeFile(backup, "旧的备份");
    prompter.clear();
    // A No answer keeps the file even though a backup could now be made.
    prompter.queueAnswer(Answer::No);
    EXPECT_FALSE(deleteProjectFile(prompter, folder, QStringLiteral("报价"), QStringLiteral("qdrp")));
    EXPECT_TRUE(QFileInfo::exists(file));
    prompter.queueAnswer(Answer::Yes);
    // The older backup is replaced by the current bytes before the file is removed.
    EXPECT_TRUE(deleteProjectFile(prompter, folder, QStringLiteral("报价"), QStringLiteral("qdrp")));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(fileBytes(backup), QByteArray("新的报价"));

    // Inside 备份文件 the delete is for good and makes no further copy.
    prompter.clear();
    prompter.queueAnswer(Answer::Yes);
    // Inside the backup folder a different, final confirmation is shown and no copy is made.
    EXPECT_TRUE(deleteProjectFile(prompter, home.file(QStringLiteral("备份文件")), QStringLiteral("报价"),
                                  QStringLiteral("qdrp")));
    EXPECT_EQ(prompter.texts(), QStringList {QStringLiteral("是否完全删除当前[报价]工程文件,不可恢复？")});
    EXPECT_FALSE(QFileInfo::exists(backup));

    // A name that is not one file name reaches nothing.
    writeFile(home.file(QStringLiteral("外面.qdrp")), "外面");
    prompter.clear();
    prompter.setDefaultAnswer(Answer::Yes);
    // ../外面 is not a single file name, so it is refused and the file outside the folder survives.
    EXPECT_FALSE(deleteProjectFile(prompter, folder, QStringLiteral("../外面"), QStringLiteral("qdrp")));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("外面.qdrp"))));
}

TEST(BrowserFolders, NamesStayOneComponentInsideTheirFolder)
{
    TestHome home;
    const QString parent = home.file(QStringLiteral("工程"));
    QDir().mkpath(parent);
    ScriptedPrompter prompter;

    // The typed name is made into one component, and ../外面 becomes _外面 inside parent.
    const QString created = createProjectFolder(prompter, parent, QStringLiteral("../外面"));
    EXPECT_EQ(created, parent + QStringLiteral("/_外面"));
    EXPECT_TRUE(QFileInfo(created).isDir());
    // A name that reduces to nothing is refused without a text. An existing name shows 对不起！.
    EXPECT_TRUE(createProjectFolder(prompter, parent, QStringLiteral("..")).isEmpty());
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(createProjectFolder(prompter, parent, QStringLiteral("_外面")).isEmpty());
    EXPECT_EQ(prompter.texts(), QStringList {QStringLiteral("对不起！")});

    prompter.clear();
    // A folder that does not exist returns empty with no text, because the texts checked below
    // come only from the blank name and the taken name.
    EXPECT_TRUE(renameProjectFolder(prompter, home.file(QStringLiteral("我的工程")), QStringLiteral("别的")).isEmpty());
    EXPECT_TRUE(renameProjectFolder(prompter, created, QStringLiteral("  ")).isEmpty());
    // The slash is replaced, so a/b becomes a_b.
    const QString renamed = renameProjectFolder(prompter, created, QStringLiteral("a/b"));
    EXPECT_EQ(renamed, parent + QStringLiteral("/a_b"));
    QDir().mkpath(parent + QStringLiteral("/占用"));
    EXPECT_TRUE(renameProjectFolder(prompter, renamed, QStringLiteral("占用")).isEmpty());
    EXPECT_EQ(prompter.texts(), (QStringList {QStringLiteral("对不起！输入名称不能为空！"),
                                              QStringLiteral("对不起！不能重命名当前项目！")}));
    EXPECT_TRUE(QFileInfo(renamed).isDir());

    // Only an empty folder can be deleted.
    writeFile(renamed + QStringLiteral("/报价.qdrp"), "工程");
    prompter.clear();
    prompter.setDefaultAnswer(Answer::Yes);
    // A folder with a file in it is refused after its confirmation.
    EXPECT_TRUE(deleteProjectFolder(prompter, renamed).isEmpty());
    EXPECT_EQ(prompter.texts(), (QStringList {QStringLiteral("是否删除当前项目文件夹？"),
                                              QStringLiteral("对不起！不能删除当前项目！")}));
    EXPECT_TRUE(QFileInfo::exists(renamed + QStringLiteral("/报价.qdrp")));
    // On success the call returns the parent folder.
    EXPECT_EQ(deleteProjectFolder(prompter, parent + QStringLiteral("/占用")), parent);
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/占用")));
}

TEST(BrowserFiles, RenamingNeverReplacesAFile)
{
    TestHome home;
    const QString folder = home.file(QStringLiteral("工程"));
    writeFile(folder + QStringLiteral("/甲.qdrp"), "甲");
    writeFile(folder + QStringLiteral("/乙.qdrp"), "乙");
    ScriptedPrompter prompter;
    // The target 乙 exists, so the rename is refused and 乙's bytes stay as they were.
    EXPECT_FALSE(renameProjectFile(prompter, folder, QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("qdrp")));
    EXPECT_EQ(prompter.texts(), QStringList {QStringLiteral("对不起！")});
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/乙.qdrp")), QByteArray("乙"));
    // An empty new name fails without a text, which keeps the total message count at one.
    EXPECT_FALSE(renameProjectFile(prompter, folder, QStringLiteral("甲"), QString(), QStringLiteral("qdrp")));
    // ../丙 is reduced to one component and renames 甲 to _丙.
    EXPECT_TRUE(renameProjectFile(prompter, folder, QStringLiteral("甲"), QStringLiteral("../丙"), QStringLiteral("qdrp")));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/_丙.qdrp")), QByteArray("甲"));
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST(BrowserFiles, FolderListingsIgnoreCaseAndWorkingCopies)
{
    TestHome home;
    const QString folder = home.file(QStringLiteral("工程"));
    // Each file is 1500 bytes, which the listing shows as 1KB.
    for (const char *name : {"b.qdrp", "A.QDRP", "~$c-12345678.qdrp", "d.qdrv", "e.txt", "README"})
        writeFile(folder + QLatin1Char('/') + QString::fromUtf8(name), QByteArray(1500, 'x'));

    // Only the two .qdrp files count. The extension match ignores case, and the ~$ working copy is
    // skipped.
    const auto entries = listFolderProjects(folder, QStringLiteral("qdrp"));
    ASSERT_EQ(entries.size(), 2);
    // Entries sort by title regardless of case, so A comes before b.
    EXPECT_EQ(entries.at(0).title, QStringLiteral("A"));
    EXPECT_EQ(entries.at(1).title, QStringLiteral("b"));
    EXPECT_EQ(entries.at(0).sizeText, QStringLiteral("1KB"));
    EXPECT_EQ(entries.at(1).path, folder + QStringLiteral("/b.qdrp"));
    // The extension * matches no file here.
    EXPECT_TRUE(listFolderProjects(folder, QStringLiteral("*")).isEmpty());

    // Frmfs takes ';'-separated patterns, matches them regardless of case and includes the working
    // copy. The out-of-range List(9) returns an empty string.
    Frmfs lister(folder, QStringLiteral("*.QDRP;*.qdrv"));
    EXPECT_EQ(lister.names(), (QStringList {QStringLiteral("A.QDRP"), QStringLiteral("b.qdrp"),
                                            QStringLiteral("d.qdrv"), QStringLiteral("~$c-12345678.qdrp")}));
    EXPECT_EQ(lister.ListCount(), 4);
    EXPECT_EQ(lister.List(1), QStringLiteral("b.qdrp"));
    EXPECT_TRUE(lister.List(9).isEmpty());
    lister.setPattern(QStringLiteral("*.*"));
    // *.* counts all six files, README included. After setPath to a missing folder, Refresh lists
    // nothing.
    lister.Refresh();
    EXPECT_EQ(lister.ListCount(), 6);
    lister.setPath(home.file(QStringLiteral("没有")));
    lister.Refresh();
    EXPECT_EQ(lister.ListCount(), 0);
}

TEST(ProjectFileUtil, PathComponentsAndFreshNames)
{
    // The cases fit these steps: trim, replace both kinds of slash with _, then drop leading dots.
    // So " ../../etc/passwd" becomes .._.._etc_passwd and then _.._etc_passwd, and .. becomes
    // empty. Dots in the middle, as in a..b, stay.
    for (const auto &[typed, component] : {std::pair {"报价", "报价"}, {" ../../etc/passwd", "_.._etc_passwd"},
                                          {"..", ""}, {".隐藏", "隐藏"}, {"a\\b", "a_b"}, {"a..b", "a..b"}})
        EXPECT_EQ(pathComponent(QString::fromUtf8(typed)), QString::fromUtf8(component)) << typed;

    TestHome home;
    const QString folder = home.file(QStringLiteral("我的工程"));
    EXPECT_EQ(freshFilePath(folder, QStringLiteral("报价"), QStringLiteral("qdrp")), folder + QStringLiteral("/报价.qdrp"));
    writeFile(folder + QStringLiteral("/报价.qdrp"), "1");
    // With 报价 and 报价(2) taken, the next free name is 报价(3).
    writeFile(folder + QStringLiteral("/报价(2).qdrp"), "2");
    EXPECT_EQ(freshFilePath(folder, QStringLiteral("报价"), QStringLiteral("qdrp")),
              folder + QStringLiteral("/报价(3).qdrp"));
    // The copy is refused because the target exists, and the target keeps its bytes.
    EXPECT_FALSE(copyFileExclusive(folder + QStringLiteral("/报价.qdrp"), folder + QStringLiteral("/报价(2).qdrp")));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/报价(2).qdrp")), QByteArray("2"));
}

TEST(ProjectFileUtil, ATemporaryFileStillBeingWrittenIsNoLeftOver)
{
    TestHome home;
    const QString folder = home.file(QStringLiteral("工程"));
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/报价.qdrp");
    const QString pipe = home.file(QStringLiteral("管道"));
    // The FIFO stands in for a slow source: reading it blocks until the writer closes its end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Temporary copies of the target are hidden files named .~报价.qdrp followed by a suffix.
    const auto temporaries = [&] {
        return QDir(folder).entryList({QStringLiteral(".~报价.qdrp.*")}, QDir::Files | QDir::Hidden);
    };

    // A slow write of the target, as on a slow disk: its source is a pipe
    // that ends only when told.
    bool slowWritten = true;
    std::thread slow([&] { slowWritten = copyFileExclusive(pipe, target); });
    // Opening a FIFO for writing blocks until a reader opens it, here the copy in the thread.
    const int source = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
    EXPECT_EQ(::write(source, "slow", 4), 4);
    QString inProgress;
    // Polls for up to 500 rounds of 10 ms, about five seconds, until a single temporary file
    // exists and its lock is held.
    for (int wait = 0; wait < 500 && inProgress.isEmpty(); ++wait) {
        const QStringList names = temporaries();
        if (names.size() == 1 && isFileLockHeld(folder + QLatin1Char('/') + names.first()))
            inProgress = names.first();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Another write of the same file clears what killed writes left, but
    // never a temporary file that is being written.
    writeFile(home.file(QStringLiteral("快")), "fast");
    // The fast copy removes leftovers from killed writes but keeps the locked temporary file.
    EXPECT_TRUE(copyFileExclusive(home.file(QStringLiteral("快")), target));
    EXPECT_FALSE(inProgress.isEmpty());
    EXPECT_EQ(temporaries(), QStringList {inProgress});

    ::close(source);
    slow.join();
    // The slow write then finds the name taken: it never replaces a file,
    // and takes its temporary file with it.
    EXPECT_FALSE(slowWritten);
    EXPECT_EQ(fileBytes(target), QByteArray("fast"));
    EXPECT_TRUE(temporaries().isEmpty());
}

// A working copy skips the flush, nothing else: the copy is whole under its
// name, no temporary file stays, and an existing file is never replaced.
TEST(ProjectFileUtil, CopiesWithAndWithoutFlushAlike)
{
    TestHome home;
    const QString folder = home.file(QStringLiteral("我的工程"));
    // The source is 15 bytes repeated 10000 times, 150000 bytes, large enough to take more than
    // one write.
    const QByteArray content = QByteArray("SQLite format 3").repeated(10000);
    writeFile(folder + QStringLiteral("/源.qdrp"), content);
    for (const CopyFlush flush : {CopyFlush::ToDisk, CopyFlush::Scratch}) {
        const QString target = folder + QStringLiteral("/副本%1.qdrp").arg(int(flush));
        ASSERT_TRUE(copyFileExclusive(folder + QStringLiteral("/源.qdrp"), target, nullptr, flush));
        EXPECT_EQ(fileBytes(target), content);
        writeFile(folder + QStringLiteral("/占用.qdrp"), "kept");
        // Both flush modes refuse an existing target and leave its bytes as they were.
        EXPECT_FALSE(copyFileExclusive(target, folder + QStringLiteral("/占用.qdrp"), nullptr, flush));
        EXPECT_EQ(fileBytes(folder + QStringLiteral("/占用.qdrp")), QByteArray("kept"));
    }
    // The four files are the source, the two copies and 占用. QDir::Hidden also counts hidden
    // temporary files, so this proves none were left.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4);
}
