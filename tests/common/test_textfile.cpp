/*
 * Checks that readTextFile decodes UTF-8 with or without a byte order mark and GB18030, keeps line
 * endings as they are, gives empty text for an empty file, and reports a missing file through its
 * ok flag.
 */
#include "common/textfile.h"

#include "support/testhome.h"

#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

using Quadrel::readTextFile;

namespace {

// The QFile closes when this returns, so the bytes are on disk before readTextFile opens the path;
// a failed open is recorded by EXPECT_TRUE and the path is still returned.
QString writeFile(const QuadrelTest::TestHome &home, const QString &name, const QByteArray &bytes)
{
    const QString path = home.file(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

struct TextFileCase
{
    const char *name;
    QByteArray bytes;
    const char *expected;
};

} // namespace

TEST(TextFile, Utf8WithOrWithoutMarkOrGb18030)
{
    // Without a GB18030 codec in the Qt build the GB cases cannot decode, so the test stops here
    // instead of failing case by case.
    ASSERT_TRUE(QStringDecoder("GB18030").isValid());
    const TextFileCase cases[] = {
        {"utf8.txt", QByteArray("ver=\xE7\x89\x88\xE6\x9C\xAC\n"), "ver=版本\n"},
        {"bom.txt", QByteArray("\xEF\xBB\xBF\xE7\x89\x88\xE6\x9C\xAC"), "版本"},
        {"gb.txt", QByteArray("\xB0\xE6\xB1\xBE"), "版本"},
        {"gbmixed.txt", QByteArray("[Tip]\r\n\xB0\xE6\xB1\xBE=5.8\r\n"), "[Tip]\r\n版本=5.8\r\n"},
        {"empty.txt", QByteArray(), ""},
    };
    QuadrelTest::TestHome home;
    for (const TextFileCase &c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        const QString text = readTextFile(writeFile(home, QString::fromLatin1(c.name), c.bytes), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(text.toStdString(), c.expected);
    }
}

TEST(TextFile, MissingFile)
{
    QuadrelTest::TestHome home;
    // ok starts true so the check shows that the missing file turned it false.
    bool ok = true;
    EXPECT_TRUE(readTextFile(home.file(QStringLiteral("none.txt")), &ok).isEmpty());
    EXPECT_FALSE(ok);
}
