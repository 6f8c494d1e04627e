// Damaged files from outside, taken through the commands that read them: the
// user gets "文件已损坏或格式不对" naming the file within seconds, the
// window keeps being painted and nothing is written. The damaged files are
// copies of the fixtures with a byte or two changed here.

#include "conversionfixture.h"

#include "exchange/foreignjet.h"
#include "exchange/foreignparadox.h"
#include "exchange/ui/frmex.h"
#include "libraries/pricetable.h"
#include "platform/tables/outsidereader.h"
#include "platform/tables/tabletext.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Texts in failure messages as text, not as bytes (test_foreignjet.cpp).
void PrintTo(const QString &text, std::ostream *os);

using namespace Quadrel;
using namespace ConversionTest;

namespace {

// Ends the test program when a read does not come back: a reader that loops
// in this process fails its test instead of hanging the run.
class HangGuard
{
public:
    explicit HangGuard(const char *what, int seconds = 30)
    {
        m_thread = std::thread([this, what, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_released; })) {
                std::fprintf(stderr, "%s did not come back within %d s\n", what, seconds);
                std::_Exit(3);
            }
        });
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_released = false;
    std::thread m_thread;
};

// Limits low enough that a reader that hangs fails in a few seconds, and a
// temporary folder of the test's own so that the reader's scratch files can
// be counted.
class OutsideFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.seeded);
        ASSERT_TRUE(temp.isValid());
        m_limits = outsideReaderLimits();
        setOutsideReaderLimits({kSeconds, qint64(512) << 20});
        m_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        QDir().mkpath(h.home.file(u("我的工程")));
    }
    void TearDown() override
    {
        setOutsideReaderLimits(m_limits);
        if (m_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
        qunsetenv("QUADREL_TABLEREADER_FAULT");
    }

    // A copy of from at name in the program folder with the bytes changed.
    QString damagedCopy(const QString &from, const QString &name, const std::vector<std::pair<qint64, int>> &bytes)
    {
        const QString path = h.home.file(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(from, path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        for (const auto &[offset, value] : bytes) {
            EXPECT_LT(offset, file.size());
            file.seek(offset);
            file.write(QByteArray(1, char(value)));
        }
        return path;
    }

    QString shengfaTable()
    {
        const QString path = h.home.file(u("盛发原样.db"));
        QString error;
        EXPECT_TRUE(writeShengfaTable(path, shengfaRows(), &error)) << qPrintable(error);
        return path;
    }

    QStringList myProjects() const { return QDir(h.home.file(u("我的工程"))).entryList(QDir::Files); }
    QStringList scratchLeft() const { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    static constexpr int kSeconds = 3;
    ConversionHome h;
    QTemporaryDir temp;

private:
    OutsideReaderLimits m_limits;
    QByteArray m_tmpdir;
};

// What the user reads about a file that could not be read.
QString damaged(const QString &path)
{
    return u("文件已损坏或格式不对：") + path;
}

QString jetFixture()
{
    return QStringLiteral(QUADREL_SHARED_FIXTURES "/jet/DateTestDatabase.mdb");
}

} // namespace

// The 盛发 table (60 fields in records of 746 bytes) with its header
// changed: byte 217, the length of field 49 (a number, 8 bytes), made 10
// has pxlib copy 10 bytes into an 8-byte double; byte 199, the length of
// field 40 (text, 8 bytes), made 30 has the fields outrun the record by 22
// bytes; byte 40 made 0x62 sends pxlib's open round for ever. The command
// names the damaged file, makes no project, and leaves no scratch file.
TEST_F(OutsideFiles, DamagedShengfaTableIsNamedAndNoProjectIsMade)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<qint64, int>> bytes;
    };
    const Case cases[] = {
        {"盛发短整数.db", {{217, 10}, {7910, 110}}},
        {"盛发超长.db", {{199, 30}}},
        {"盛发打不开.db", {{40, 0x62}}},
    };
    const QString sound = shengfaTable();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = damagedCopy(sound, u(c.name), c.bytes);
        h.prompter.clear();
        h.dialogs.queuePath(path);
        {
            // The reader's time limit ends a read that loops; the guard only
            // ends a test that would otherwise never come back.
            HangGuard guard(c.name);
            EXPECT_FALSE(ImportForeignParadoxProject(h.state, h.session, h.dialogs, h.prompter));
        }
        EXPECT_EQ(h.prompter.texts(), QStringList {damaged(path)});
        EXPECT_FALSE(h.state.projectConnection.isOpen());
        EXPECT_TRUE(myProjects().isEmpty()) << qPrintable(myProjects().join(u(",")));
        EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
    }
}

// The lengths are checked in this process before pxlib gets them, whatever
// process reads: the two tables whose lengths lie are refused by the reader
// itself, the sound one reads.
TEST_F(OutsideFiles, ParadoxLengthsAreCheckedBeforePxlibReads)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<qint64, int>> bytes;
        bool readable;
    };
    const Case cases[] = {
        {"原样.db", {}, true},
        {"短整数.db", {{217, 10}, {7910, 110}}, false},
        {"超长.db", {{199, 30}}, false},
    };
    const QString sound = shengfaTable();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = damagedCopy(sound, u(c.name), c.bytes);
        QString error;
        HangGuard guard(c.name);
        std::unique_ptr<TableSource> source = TableText::openTableSourceInProcess(path, &error);
        ASSERT_TRUE(source) << qPrintable(error);
        TableData table;
        EXPECT_EQ(source->readTable(0, &table, &error), c.readable);
        if (c.readable) {
            EXPECT_EQ(table.columns, shengfaColumns());
            EXPECT_EQ(table.rows.size(), shengfaRows().size());
        } else {
            EXPECT_EQ(error, damaged(path));
            EXPECT_TRUE(table.rows.empty());
        }
    }
}

// The Access file with byte 151354 cleared sends libmdb's catalogue reader
// round for ever, allocating as it goes. Each command that reads Access
// files names the file within seconds and keeps nothing.
TEST_F(OutsideFiles, DamagedAccessFileIsNamedByEveryCommandThatReadsIt)
{
    if (!QFileInfo::exists(jetFixture()))
        GTEST_SKIP() << "no shared fixture " << qPrintable(jetFixture());
    const QString path = damagedCopy(jetFixture(), u("hygysdb.mdb"), {{151354, 0x00}});
    const QString message = damaged(path);

    struct Case
    {
        const char *command;
        std::function<QString()> run;   // the message the user gets
    };
    const Case cases[] = {
        {"黄叶通信转换",
         [&] {
             h.prompter.clear();
             h.dialogs.queuePath(path);
             EXPECT_FALSE(ImportForeignJetProject(h.state, h.session, h.dialogs, h.prompter));
             return h.prompter.texts().join(u("|"));
         }},
        {"导入mdb、Excel数据文件",
         [&] {
             Frmex window(h.state, h.prompter);
             QString error;
             EXPECT_FALSE(window.openFile(path, &error));
             return error;
         }},
        {"选择价格表生成材料",
         [&] {
             QString error;
             EXPECT_FALSE(openPriceTable(path, &error));
             return error;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        QString shown;
        {
            HangGuard guard(c.command);
            shown = c.run();
        }
        EXPECT_EQ(shown, message);
        EXPECT_FALSE(h.state.projectConnection.isOpen());
        EXPECT_TRUE(myProjects().isEmpty()) << qPrintable(myProjects().join(u(",")));
        EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
    }
}

// However the reader fails (an abort, a crash, a hang, memory without end),
// a file of each kind opened in the import window gives the message, the
// event loop turns while the program waits, and the scratch folder goes.
// The reader fails before it reads: the files only need their extensions.
// Which limit stops the reader is shown by the limits each case runs under,
// not by the clock: the reader that hangs has only the time limit to stop
// it; the others run with a time limit far beyond the guard's, so that only
// their fault, or the memory limit, can have stopped them.
TEST_F(OutsideFiles, ReaderThatFailsGivesTheMessageAndTheWindowKeepsTurning)
{
    struct Case
    {
        const char *fault;
        const char *file;
        bool hangs;   // stopped by the time limit, the event loop seen turning meanwhile
    };
    const Case cases[] = {
        {"abort", "价格.xls", false},
        {"crash", "材料.dbf", false},
        {"hang", "hygysdb.mdb", true},
        {"allocate", "盛发.db", false},
    };
    constexpr int guardSeconds = 120;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        setOutsideReaderLimits({c.hangs ? kSeconds : 10 * guardSeconds, qint64(512) << 20});
        const QString path = h.home.file(u(c.file));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x01'));
        file.close();
        qputenv("QUADREL_TABLEREADER_FAULT", c.fault);
        Frmex window(h.state, h.prompter);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(100);
        QString error;
        {
            HangGuard guard(c.fault, guardSeconds);
            EXPECT_FALSE(window.openFile(path, &error));
        }
        EXPECT_EQ(error, damaged(path));
        if (c.hangs)
            EXPECT_GT(ticks, 0);
        EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
    }
    setOutsideReaderLimits({kSeconds, qint64(512) << 20});
    qunsetenv("QUADREL_TABLEREADER_FAULT");
    const QString sound = shengfaTable();
    Frmex window(h.state, h.prompter);
    QString error;
    EXPECT_TRUE(window.openFile(sound, &error)) << qPrintable(error);
    EXPECT_TRUE(scratchLeft().isEmpty()) << qPrintable(scratchLeft().join(u(",")));
}
