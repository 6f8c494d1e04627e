#include "libraries/libraryschema.h"
#include "libraries/tsvloader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quadrel;

namespace {

class TsvLoader : public ::testing::Test
{
protected:
    // The schema must exist before any load, because the loader refuses tables and columns the
    // schema does not have.
    void SetUp() override
    {
        ASSERT_TRUE(m_db.openMemory());
        ASSERT_TRUE(createLibrarySchema(m_db));
    }

    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void. The path is returned even if the write failed.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir m_dir;
    Database m_db;
};

} // namespace

TEST(TsvField, Escapes)
{
    // written is the raw field text as it stands in the file, meant is the decoded value, and
    // isNull is expected true only for a lone \N.
    struct Case { const char *written; const char *meant; bool isNull; };
    const Case cases[] = {
        {"plain", "plain", false},
        {"", "", false},
        {"\\N", "", true},
        {"a\\tb", "a\tb", false},
        {"line\\nnext\\r", "line\nnext\r", false},
        {"C:\\\\dir", "C:\\dir", false},
        {"\\N\\N", "\\N\\N", false},      // only "\N" alone is NULL
        {"\\x\\", "\\x\\", false},        // anything else stays as written
        {"\\\\N", "\\N", false},
    };
    for (const Case &c : cases) {
        // Reset for each case, so a true left by an earlier case cannot pass for this one.
        bool isNull = false;
        EXPECT_EQ(unescapeTsvField(QString::fromUtf8(c.written), &isNull), QString::fromUtf8(c.meant)) << c.written;
        EXPECT_EQ(isNull, c.isNull) << c.written;
    }
}

TEST_F(TsvLoader, LoadsRowsWithCommentsBlanksDefaultsAndNulls)
{
    // One file covers a comment before the header, a blank line, a CRLF header, an escaped newline
    // inside a field, a comment between rows, and a row with \N and two empty trailing fields.
    const QString path = write(QStringLiteral("dek.tsv"),
                               "# quota items\n"
                               "\n"
                               "编号\t名称\t单位\t技工工日\t说明\r\n"
                               "TXL1-001\t施工测量\t百米\t0.56\t第一行\\n第二行\n"
                               "# between rows\n"
                               "TXL1-002\t\\N\t百米\t\t\n");
    QString error;
    ASSERT_TRUE(loadTsvFile(m_db, path, &error)) << qPrintable(error);
    // 普工工日 and 标志 are not in the file, so they must come back as the schema's defaults.
    const auto rows = m_db.queryRows(QStringLiteral("SELECT id, 编号, 名称, 技工工日, 说明, 普工工日, 标志 FROM dek ORDER BY id"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(0).toInt(), 1);     // ids follow the file
    EXPECT_EQ(rows.at(0).at(3).toDouble(), 0.56);
    EXPECT_EQ(rows.at(0).at(4).toString(), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(rows.at(0).at(5).toDouble(), 0.0); // left out: the schema default
    EXPECT_EQ(rows.at(0).at(6).toInt(), 0);
    EXPECT_EQ(rows.at(1).at(0).toInt(), 2);
    EXPECT_TRUE(rows.at(1).at(2).isNull());
    // The two empty fields of row 2 differ: in the number column 技工工日 empty gives NULL, while in
    // the text column 说明 it stays an empty, non-NULL string.
    EXPECT_TRUE(rows.at(1).at(3).isNull());      // an empty number is NULL
    EXPECT_EQ(rows.at(1).at(4).toString(), QString());
    EXPECT_FALSE(rows.at(1).at(4).isNull());
}

TEST_F(TsvLoader, KeepsExplicitIdsAndTextThatLooksLikeNumbers)
{
    // An explicit id column is kept as given (7 and 9, not 1 and 2), and syid "0101" stays text
    // with its leading zero.
    const QString path = write(QStringLiteral("cjsyb.tsv"), "id\tsyid\tmc\n7\t0101\t光缆\n9\t05\t用户主材\n");
    QString error;
    ASSERT_TRUE(loadTsvFile(m_db, path, &error)) << qPrintable(error);
    const auto rows = m_db.queryRows(QStringLiteral("SELECT id, syid FROM cjsyb ORDER BY id"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(0).toInt(), 7);
    EXPECT_EQ(rows.at(0).at(1).toString(), QStringLiteral("0101"));
    EXPECT_EQ(rows.at(1).at(0).toInt(), 9);
}

TEST_F(TsvLoader, RefusesMalformedSourcesNamingFileAndLine)
{
    struct Case { const char *file; const char *content; const char *where; };
    const Case cases[] = {
        {"nosuchtable.tsv", "a\n1\n", "nosuchtable.tsv: unknown table"},
        {"Dek.tsv", "编号\nX\n", "Dek.tsv: unknown table"},
        {"dek.tsv", "# c\n编号\t价格\nX\t1\n", "dek.tsv:2: unknown column"},
        {"dek.tsv", "编号\t编号\nX\tY\n", "dek.tsv:1: column"},
        {"dek.tsv", "编号\t名称\nX\ty\nZ\n", "dek.tsv:3: 1 fields"},
        {"dek.tsv", "编号\t技工工日\nX\tabc\n", "dek.tsv:2: column 技工工日 needs a number"},
        {"dek.tsv", "编号\nX\nx\n", "dek.tsv:3:"},   // codes are unique without case
        {"dek.tsv", "# only a comment\n", "dek.tsv: no header"},
        {"dek.tsv", "编号\n\xff\xfe\n", "dek.tsv: not UTF-8"},
    };
    for (const Case &c : cases) {
        // A fresh database for each case, so rows from an earlier case cannot cause or hide a
        // failure.
        Database db;
        ASSERT_TRUE(db.openMemory());
        ASSERT_TRUE(createLibrarySchema(db));
        const QString path = write(QString::fromUtf8(c.file), c.content);
        QString error;
        EXPECT_FALSE(loadTsvFile(db, path, &error)) << c.content;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.where))) << qPrintable(error);
        QFile::remove(path);
    }
}

TEST_F(TsvLoader, AFolderLoadsWhollyOrNotAtAll)
{
    QTemporaryDir folder;
    auto put = [&](const char *name, const QByteArray &content) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    put("Variants.tsv", "name\n通信定额2017\n");
    put("dek.tsv", "编号\nA-1\n");
    // readme.txt is not a .tsv file, and the folder still loads, so it is skipped.
    put("readme.txt", "not a table\n");
    QString error;
    ASSERT_TRUE(loadTsvFolder(m_db, folder.path(), &error)) << qPrintable(error);
    EXPECT_EQ(m_db.queryValue(QStringLiteral("SELECT name FROM Variants")).toString(), QStringLiteral("通信定额2017"));

    Database other;
    ASSERT_TRUE(other.openMemory());
    ASSERT_TRUE(createLibrarySchema(other));
    put("list_dw.tsv", "单位\nm\n单位\t多余\n");
    EXPECT_FALSE(loadTsvFolder(other, folder.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("list_dw.tsv:3:"))) << qPrintable(error);
    // The files loaded before the broken one are gone as well.
    EXPECT_EQ(other.queryValue(QStringLiteral("SELECT count(*) FROM dek")).toInt(), 0);
    EXPECT_EQ(other.queryValue(QStringLiteral("SELECT count(*) FROM Variants")).toInt(), 0);

    QTemporaryDir empty;
    // A folder with no .tsv files at all is refused as well.
    EXPECT_FALSE(loadTsvFolder(other, empty.path(), &error));
}
