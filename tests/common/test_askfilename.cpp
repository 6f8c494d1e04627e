/*
 * Runs AskFileName against a scripted dialog and prompter inside a temporary folder, checking both
 * the returned path and the exact prompts in the order they were raised. Each ask queues one
 * dialog answer. Yes/No answers must be queued on the prompter before the ask that needs them.
 * Prompts pile up across asks until clear() is called, so each test clears before it checks a
 * later ask.
 */
#include "common/askfilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

const FileDialogMode OpenMode = FileDialogMode::Open;
const FileDialogMode SaveMode = FileDialogMode::Save;

using Kind = ScriptedPrompter::Kind;
using Answer = Prompter::Answer;

class AskFileNameTest : public ::testing::Test
{
protected:
    // Creates an empty file, making any parent folders first, so that names with nested folders
    // exist on disk.
    QString existing(const QString &relative)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    // Only builds the path; nothing is created, so the file is known not to exist.
    QString missing(const QString &relative) const { return m_dir.filePath(relative); }

    // Asks once with the dialog answering path (empty = Cancel).
    QString ask(FileDialogMode mode, const QString &path, const QString &ext1 = QStringLiteral("qdrp"),
                const QString &ext2 = QStringLiteral("qdrp"))
    {
        if (!path.isEmpty())
            m_dialogs.queuePath(path);
        // Both modes pass the same title, which is why the cancel test sees it twice; ext1 and
        // ext2 are the two extensions accepted.
        return AskFileName(m_dialogs, m_prompter, QString(), mode, m_dir.path(), QStringLiteral("打开工程"),
                           QString::fromUtf8("通信概预算|*.qdrp"), ext1, ext2);
    }

    QTemporaryDir m_dir;
    ScriptedFileDialogs m_dialogs;
    ScriptedPrompter m_prompter;
};

const QString missingText = QString::fromUtf8("对不起！你要打开的文件不存在！");
const QString overwriteText = QString::fromUtf8("请注意！当前文件已存在,是否覆盖");

// The bracketed name is the file name without its last extension only: "a.qdrp.bak" shows as
// "a.qdrp".
QString invalidText(const char *title)
{
    return QString::fromUtf8("对不起！当前[") + QString::fromUtf8(title) + QString::fromUtf8("]文件不是有效文件！");
}

} // namespace

TEST_F(AskFileNameTest, CancelReturnsEmptyWithoutMessages)
{
    EXPECT_TRUE(ask(OpenMode, QString()).isEmpty());
    EXPECT_TRUE(ask(SaveMode, QString()).isEmpty());
    EXPECT_TRUE(m_prompter.messages().isEmpty());
    // Cancelling still opens the dialog each time; only the prompter stays silent.
    EXPECT_EQ(m_dialogs.titles(), QStringList({QStringLiteral("打开工程"), QStringLiteral("打开工程")}));
}

TEST_F(AskFileNameTest, OpenMode)
{
    const QString project = existing(QStringLiteral("光缆.qdrp"));
    EXPECT_EQ(ask(OpenMode, project), project);
    EXPECT_TRUE(m_prompter.messages().isEmpty());

    EXPECT_TRUE(ask(OpenMode, missing(QStringLiteral("没有.qdrp"))).isEmpty());
    ASSERT_EQ(m_prompter.messages().size(), 1);
    EXPECT_EQ(m_prompter.messages().at(0).kind, Kind::Exclamation);
    EXPECT_EQ(m_prompter.messages().at(0).text, missingText);

    // A folder is not a file to open.
    m_prompter.clear();
    // A folder gets the "does not exist" message, not the invalid-file one.
    EXPECT_TRUE(ask(OpenMode, m_dir.path()).isEmpty());
    EXPECT_EQ(m_prompter.texts(), QStringList({missingText}));

    m_prompter.clear();
    EXPECT_TRUE(ask(OpenMode, existing(QStringLiteral("表格.xls"))).isEmpty());
    ASSERT_EQ(m_prompter.messages().size(), 1);
    EXPECT_EQ(m_prompter.messages().at(0).kind, Kind::Exclamation);
    EXPECT_EQ(m_prompter.messages().at(0).text, invalidText("表格"));
}

TEST_F(AskFileNameTest, SaveModeAsksBeforeOverwriting)
{
    const QString fresh = missing(QStringLiteral("新工程.qdrp"));
    EXPECT_EQ(ask(SaveMode, fresh), fresh);
    EXPECT_TRUE(m_prompter.messages().isEmpty());

    const QString project = existing(QStringLiteral("旧工程.qdrp"));
    // Queued before asking, because the overwrite question is raised inside AskFileName.
    m_prompter.queueAnswer(Answer::Yes);
    EXPECT_EQ(ask(SaveMode, project), project);
    ASSERT_EQ(m_prompter.messages().size(), 1);
    EXPECT_EQ(m_prompter.messages().at(0).kind, Kind::YesNo);
    EXPECT_EQ(m_prompter.messages().at(0).text, overwriteText);

    m_prompter.clear();
    m_prompter.queueAnswer(Answer::No);
    EXPECT_TRUE(ask(SaveMode, project).isEmpty());
    EXPECT_EQ(m_prompter.texts(), QStringList({overwriteText}));
}

TEST_F(AskFileNameTest, SaveModeOverwriteQuestionComesBeforeTheExtensionCheck)
{
    const QString sheet = existing(QStringLiteral("报表.xls"));
    m_prompter.queueAnswer(Answer::Yes);
    // Saying Yes to overwrite does not pass the extension check: the save is still refused, with
    // both messages in that order.
    EXPECT_TRUE(ask(SaveMode, sheet).isEmpty());
    EXPECT_EQ(m_prompter.texts(), QStringList({overwriteText, invalidText("报表")}));
}

TEST_F(AskFileNameTest, SaveModeAddsTheExtensionToABareName)
{
    EXPECT_EQ(ask(SaveMode, missing(QStringLiteral("新工程"))), missing(QStringLiteral("新工程.qdrp")));
    EXPECT_TRUE(m_prompter.messages().isEmpty());

    // The overwrite question concerns the file that would really be written.
    existing(QStringLiteral("旧工程.qdrp"));
    m_prompter.queueAnswer(Answer::No);
    // The bare name becomes 旧工程.qdrp, which exists, so the question is asked; answering No returns
    // empty.
    EXPECT_TRUE(ask(SaveMode, missing(QStringLiteral("旧工程"))).isEmpty());
    EXPECT_EQ(m_prompter.texts(), QStringList({overwriteText}));

    // In a folder with dots the name itself still lacks an extension.
    m_prompter.clear();
    EXPECT_EQ(ask(SaveMode, missing(QStringLiteral("v1.2/新工程"))), missing(QStringLiteral("v1.2/新工程.qdrp")));

    // Opening never guesses a name: a bare name is not a project file.
    m_prompter.clear();
    EXPECT_TRUE(ask(OpenMode, existing(QStringLiteral("无扩展名"))).isEmpty());
    EXPECT_EQ(m_prompter.texts(), QStringList({invalidText("无扩展名")}));
}

TEST_F(AskFileNameTest, ExtensionIsTheLastOneOfTheFileName)
{
    const QString dotted = existing(QStringLiteral("v1.2.3/备份.2024.01/工程.qdrp"));
    EXPECT_EQ(ask(OpenMode, dotted), dotted);

    const QString upper = existing(QStringLiteral("线路.QDRP"));
    EXPECT_EQ(ask(OpenMode, upper), upper);
    // The extension matches without regard to case, whichever side is upper case.
    EXPECT_EQ(ask(OpenMode, upper, QStringLiteral("QDRP"), QStringLiteral("QDRP")), upper);

    const QString xlsx = existing(QStringLiteral("价格.xlsx"));
    // Either of the two extensions is accepted.
    EXPECT_EQ(ask(OpenMode, xlsx, QStringLiteral("xls"), QStringLiteral("xlsx")), xlsx);
    EXPECT_TRUE(m_prompter.messages().isEmpty());

    // "qdrp" in the middle of a name is not its extension.
    EXPECT_TRUE(ask(OpenMode, existing(QStringLiteral("a.qdrp.bak"))).isEmpty());
    EXPECT_EQ(m_prompter.texts(), QStringList({invalidText("a.qdrp")}));
}
