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

TEST(Utf8Text, ChineseLiteralsBecomeTheirCharacters)
{
    EXPECT_EQ(utf8("表三甲").size(), 3);
    EXPECT_EQ(utf8("表三甲"), QString(QChar(0x8868)) + QChar(0x4E09) + QChar(0x7532));
    EXPECT_TRUE(utf8("").isEmpty());
}
