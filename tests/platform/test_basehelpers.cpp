#include "platform/base/errortext.h"
#include "platform/base/utf8.h"

#include <gtest/gtest.h>

using namespace Quadrel;

// A chain of steps reports through one optional error text: setError keeps
// the latest failure, setFirstError the first; neither needs a caller that
// wants the text.
TEST(ErrorText, LatestOrFirstFailureAndNoTextWanted)
{
    struct Case
    {
        const char *name;
        void (*set)(QString *, const QString &);
        const char *expected; // after "打不开" then "写不进"
    };
    const Case cases[] = {
        {"setError", setError, "写不进"},
        {"setFirstError", setFirstError, "打不开"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        c.set(&error, utf8("打不开"));
        EXPECT_EQ(error, utf8("打不开"));
        c.set(&error, utf8("写不进"));
        EXPECT_EQ(error, utf8(c.expected));
        c.set(nullptr, utf8("无人要"));
    }
}

// The system's own words in a message come in Chinese, the system's text
// kept in brackets after them; a message said once passes again unchanged,
// and the words inside a longer phrase are that phrase's.
TEST(ErrorText, TheSystemsWordsComeInChinese)
{
    const struct
    {
        const char *text;
        const char *said;
    } cases[] = {
        {"对不起！工程文件[/a.qdrp]无法保存！\ndatabase or disk is full",
         "对不起！工程文件[/a.qdrp]无法保存！\n磁盘空间已满（database or disk is full）"},
        {"无法写入：Read-only file system", "无法写入：只读文件系统，不能写入（Read-only file system）"},
        {"write failed: No space left on device", "write failed: 磁盘空间已满（No space left on device）"},
        {"attempt to write a readonly database", "文件是只读的，不能写入（attempt to write a readonly database）"},
        {"access permission denied", "没有访问权限（access permission denied）"},
        {"Permission denied; DATABASE IS LOCKED", "没有访问权限（Permission denied）; 数据库被其他程序占用（DATABASE IS LOCKED）"},
        {"磁盘空间已满（database or disk is full）", "磁盘空间已满（database or disk is full）"},
        {"更新价格完成！本次共更新[2]项价格!", "更新价格完成！本次共更新[2]项价格!"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withSystemWordsInChinese(utf8(c.text)), utf8(c.said));
        EXPECT_EQ(withSystemWordsInChinese(withSystemWordsInChinese(utf8(c.text))), utf8(c.said));
    }
}

TEST(Utf8Text, ChineseLiteralsBecomeTheirCharacters)
{
    EXPECT_EQ(utf8("表三甲").size(), 3);
    EXPECT_EQ(utf8("表三甲"), QString(QChar(0x8868)) + QChar(0x4E09) + QChar(0x7532));
    EXPECT_TRUE(utf8("").isEmpty());
}
