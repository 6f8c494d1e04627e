/*
 * Checks the helpers that name, number and offer the files a report run writes. outputBaseName
 * joins the project file's base name and an item name with "_", dropping a leading bracketed code
 * and any character a file name cannot hold. unusedOutputName and unusedOutputPath look in a
 * folder and number a name already taken there. offerWrittenFiles asks one question through a
 * Prompter and passes the target to an OutputOpener only on Yes, adding a second message when
 * opening fails.
 */
#include "reports/outputfiles.h"

#include "platform/ui/prompter.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "support/text.h"

using namespace Quadrel;

// Edge cases traced: "[A1]" alone leaves only the project part "甲" with no trailing "_", and an
// empty project path leaves only the item part "线路".
TEST(OutputFiles, NamesAreOneSafePathComponentOfProjectAndItem)
{
    const struct
    {
        const char *project;
        const char *item;
        const char *base;
    } cases[] = {
        {"/home/a/光缆工程.qdrp", "[010101]管道部分", "光缆工程_管道部分"},
        {"/home/a/光缆工程.qdrp", "管道部分", "光缆工程_管道部分"},
        // Every character a file name cannot hold goes, and so does the
        // leading dot that would hide the file.
        {"/p/甲.qdrp", "[A1]a/b\\c:d*e?f\"g<h>i|j", "甲_abcdefghij"},
        {"/p/甲.qdrp", "[A1]../上级", "甲_上级"},
        {"/p/甲.qdrp", "[A1]", "甲"},
        {"", "[A1]线路", "线路"},
    };
    // SCOPED_TRACE puts the item text into any failure, so a failing row of the table can be told
    // apart.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(outputBaseName(u(c.project), u(c.item)), u(c.base));
    }
    // The template workbook name is the same base with "_标准Excel" appended.
    EXPECT_EQ(templateWorkbookName(u("/p/甲.qdrp"), u("[A1]线路")), u("甲_线路_标准Excel"));
}

TEST(OutputFiles, ATakenNameIsNumbered)
{
    QuadrelTest::TestHome home;
    const QString folder = home.path();
    // In an empty folder the base comes back unchanged and without the extension.
    EXPECT_EQ(unusedOutputName(folder, u("甲_线路"), u("pdf")), u("甲_线路"));
    // Empty files take both the plain name and the "(2)" name, so the next free one must be "(3)".
    for (const char *taken : {"甲_线路.pdf", "甲_线路(2).pdf"}) {
        QFile file(QDir(folder).filePath(u(taken)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(unusedOutputName(folder, u("甲_线路"), u("pdf")), u("甲_线路(3)"));
    // Another extension is another file.
    EXPECT_EQ(unusedOutputPath(folder, u("甲_线路"), u("xlsx")), QDir(folder).filePath(u("甲_线路.xlsx")));
}

TEST(OutputFiles, TheUserIsAskedBeforeAnythingOpensAndToldWhenItCannot)
{
    QuadrelTest::TestHome home;
    const QString file = home.file(u("甲_线路.xlsx"));
    QStringList opened;
    bool works = true;
    // A fake opener records each target and returns the current value of works, so no real program
    // is started.
    const OutputOpener open = [&](const QString &target) {
        opened << target;
        return works;
    };
    // Each case gives the queued answer, whether the opener succeeds, and how many prompter
    // messages are expected.
    const struct
    {
        const char *name;
        Prompter::Answer answer;
        bool opens;
        int messages;
    } cases[] = {
        {"No", Prompter::Answer::No, true, 1},
        {"Yes", Prompter::Answer::Yes, true, 1},
        {"Yes without a program", Prompter::Answer::Yes, false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        prompter.queueAnswer(c.answer);
        opened.clear();
        works = c.opens;
        // The question always comes first; a failed open adds cannotOpenMessage, which names both
        // the file and its folder.
        offerWrittenFiles(prompter, {file}, file, open);
        ASSERT_EQ(prompter.messages().size(), c.messages);
        EXPECT_EQ(prompter.texts().first(), writtenFilesQuestion({file}, false));
        EXPECT_EQ(opened, c.answer == Prompter::Answer::Yes ? QStringList {file} : QStringList());
        if (c.messages == 2)
            EXPECT_EQ(prompter.texts().at(1), cannotOpenMessage(file, home.path()));
    }
    // Nothing written: nothing said.
    ScriptedPrompter quiet;
    // With an empty list nothing is asked, even though an opener is supplied.
    offerWrittenFiles(quiet, {}, home.path(), open);
    EXPECT_TRUE(quiet.messages().isEmpty());
    // With true, the question names the folder in native separators.
    EXPECT_TRUE(writtenFilesQuestion({file}, true).contains(QDir::toNativeSeparators(home.path())));
}
